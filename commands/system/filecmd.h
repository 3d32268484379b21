// The file command (path text, tests and information, and the stream and file commands it
// hands its words to) and readfile.
#pragma once
#include "core/dovek.h"

int dovekCommandFile(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandReadfile(dovekInterp* interp, int argc, char** argv, void* privdata);
