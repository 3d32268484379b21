// Handlers of the script evaluation, text setter and builder, variable inspection, is_ test
// and command-line module, and the routines of that module that others call.
#pragma once
#include "core/dovek.h"

// Script evaluation
int dovekCommandSource(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandEval(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandExpand(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandInterp(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandDot(dovekInterp* interp, int argc, char** argv, void* privdata);  // .

// In-place setters and text builders
int dovekCommandSetc(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandSetl(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandSetr(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandMid(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandMakestr(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandWrap(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandAddslash(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandUnwrap(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandEscape(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandUnescape(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandSubst(dovekInterp* interp, int argc, char** argv, void* privdata);

// Variable inspection
int dovekCommandType(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandVarname(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandVars(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandWalk(dovekInterp* interp, int argc, char** argv, void* privdata);

// The is_ tests. The character classes share one handler and tell each other apart by
// word 0.
int dovekCommandIsMod(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsEmpty(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsSet(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsConst(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsNull(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsNumeric(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsProc(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsStatic(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsPointer(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsArray(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsClass(dovekInterp* interp, int argc, char** argv, void* privdata);

// The interactive command line, and the commands around it
int dovekCommandPrompt(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLogo(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLoad(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandRun(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandCli(dovekInterp* interp, int argc, char** argv, void* privdata);

// The command line: shows the prompt made from promptFormat (read again each round, so a
// `prompt` typed at it takes effect), reads a line from standard input, preprocesses and
// evaluates it and prints its code, until a command answers exit, or standard input ends
// when it is not a terminal (or fails). Answers the last non-empty result read as a 32-bit
// integer (0 when there was none).
int dovekCommandLineLoop(dovekInterp* interp, const char* hostName, const char* promptFormat);

// The prompt text that a format gives (without the blank printed after it).
char* dovekCommandLinePrompt(dovekInterp* interp, const char* hostName, const char* format);

// Level of the current frame, for the "at level %i" texts.
inline int dovekScriptLevel(dovekInterp* interp) {
    return interp->callframe ? interp->callframe->level : 0;
}
