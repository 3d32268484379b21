// The dialog, clipboard and sound commands.
#pragma once
#include "core/dovek.h"

int dovekCommandInputbox(dovekInterp* interp, int argc, char** argv, void* privdata);
// Answers the id given by ShowMessageBox, or 0 for an empty message.
int dovekCommandMsgbox(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandGetFolder(dovekInterp* interp, int argc, char** argv, void* privdata);
// get_fileopen and get_filesave.
int dovekCommandGetFile(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandClipboard(dovekInterp* interp, int argc, char** argv, void* privdata);
// Plays the file named by the first word, or with -var the base64 text held in a variable. A sound
// that does not start answers "0" without an error.
int dovekCommandPlayWav(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandStopWav(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandBeep(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandDoevents(dovekInterp* interp, int argc, char** argv, void* privdata);
