// The process commands and the reader of a child's captured output.
#pragma once
#include <string>

#include "core/dovek.h"

// exec and @ (and the evaluator's autoexec fallback, with the unknown word as word 0).
int dovekCommandExec(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandShell(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandSpawn(dovekInterp* interp, int argc, char** argv, void* privdata);

// Reads fd to its end in blocks of up to 4096 bytes; with echo each block is also written to
// standard output as it arrives (a failed write ends the reading).
std::string dovekReadPipeOutput(int fd, bool echo);
