// The console commands: the console window (`console`, `screen`), text on the console
// (`textcolor`, `gotoxy`, `cls`, `clreol`, `newline`, `box`) and keyboard input (`inkey`,
// `getkey`, `waitkey`, `pause`, `input`).
#pragma once
#include "core/dovek.h"

// Console window
int dovekCommandConsole(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandScreen(dovekInterp* interp, int argc, char** argv, void* privdata);

// Console text
int dovekCommandTextColor(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandGotoXY(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandCls(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandClrEol(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandNewline(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandBox(dovekInterp* interp, int argc, char** argv, void* privdata);

// Keyboard input
int dovekCommandInkey(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandGetkey(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandWaitkey(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandPause(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandInput(dovekInterp* interp, int argc, char** argv, void* privdata);

// A colour word of these commands: a colour name or a number, as one of the 16 console
// colours (numbers wrap into 0..15, negative ones too).
int dovekConsoleColour(const char* word);

// Sets the result to value written with "%li" and answers 0.
int dovekConsoleAnswer(dovekInterp* interp, long value);
