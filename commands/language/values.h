// Text search, cut and split commands, number commands, variable value commands (append,
// swap, item, chain, clear, clearprocs, let, setat) and the packed-number commands.
#pragma once
#include "core/dovek.h"

// Search, cut and split
int dovekCommandInstr(dovekInterp* interp, int argc, char** argv, void* privdata);
// Each handler declared here has the same return type and parameter list as dovekCommandBinary and
// dovekCommandBase64, whose addresses sit beside their command names in dovekBinaryCommands. Keep
// the parameters identical, privdata included even where a body has no use for it: a function with
// another signature would not convert to the handler pointer that a dovekBuiltinCommand entry
// holds.
int dovekCommandStrchr(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandStrstr(dovekInterp* interp, int argc, char** argv, void* privdata);
// rinstr and strstrr
int dovekCommandRinstr(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandCharcount(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandCmp(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandSc(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIndex(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLastchar(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandStripto(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandStriptor(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandStrto(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandStrtor(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandExtract(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandContent(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandFilter(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandChomp(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandChartok(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandStrtok(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandStrsplit(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandConcat(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandTab(dovekInterp* interp, int argc, char** argv, void* privdata);

// Numbers
int dovekCommandFib(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandFPart(dovekInterp* interp, int argc, char** argv, void* privdata);
// fraction and integral
int dovekCommandFraction(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandRound(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandVfract(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandBit(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandFmod(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandMode(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandMedian(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandMean(dovekInterp* interp, int argc, char** argv, void* privdata);
// all and any
int dovekCommandAllAny(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandInrange(dovekInterp* interp, int argc, char** argv, void* privdata);

// Variables as values
int dovekCommandAppend(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandSwap(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandItem(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandChain(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandClear(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandClearprocs(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLet(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandSetat(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandSizeof(dovekInterp* interp, int argc, char** argv, void* privdata);
// mkn and cvn
int dovekCommandPacked(dovekInterp* interp, int argc, char** argv, void* privdata);
