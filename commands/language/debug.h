// Handlers of the jump commands and of the debugging and introspection commands, and the
// routines of that module that other commands use (`info` lists commands and procedures
// through dovekCommandCommands and dovekCommandProcs).
#pragma once
#include <string>

#include "core/dovek.h"

// Labelled jumps
int dovekCommandGoto(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandGotoBlock(dovekInterp* interp, int argc, char** argv, void* privdata);

// Debugging
int dovekCommandDebug(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandTrace(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandWatch(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandAssert(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandDump(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandDumpmem(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandDummy(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandCheckheap(dovekInterp* interp, int argc, char** argv, void* privdata);

// Introspection of the command table
int dovekCommandDefined(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsCommand(dovekInterp* interp, int argc, char** argv, void* privdata);
// commands ?pattern?: every registered name (table order) matching the pattern without
// regard to case, blank-separated; the result is always set.
int dovekCommandCommands(dovekInterp* interp, int argc, char** argv, void* privdata);
// procs ?pattern?: the same for procedures and subroutines only; the result is left as it
// was when none matches.
int dovekCommandProcs(dovekInterp* interp, int argc, char** argv, void* privdata);

// The names of the registered commands (table order) that match pattern (NULL: all)
// without regard to case; procsOnly keeps procedures and subroutines only. Blank-separated.
std::string dovekCommandNames(dovekInterp* interp, const char* pattern, bool procsOnly);

// The script lister: shows count lines of script text through the pager, coloured, with the
// command names and the script's own procedure names as keywords. Answers the pager's
// answer (the last key read).
int dovekListProcs(dovekInterp* interp, char** lines, int count, int crlf, int flag);
// qsort order of the lister's keywords: longer ones first.
int dovekCompareProcLines(const void* a, const void* b);

// Shows a variable as `dump varname` does (header, bytes, parents). Answers a result code.
int dovekDumpVariable(dovekInterp* interp, const char* word0, const char* name);
