// The stream commands: open, close, eof, gets, read, rewind, tell, input_csv, and the
// workers that `file` reaches (seek) and that CSV readers share.
#pragma once
#include "core/dovek.h"

int dovekCommandOpen(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandClose(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandEof(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandGets(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandRead(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandRewind(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandTell(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandInputCsv(dovekInterp* interp, int argc, char** argv, void* privdata);
// `file seek`: words from "seek" on (handle|stdin, offset, ?origin?).
int dovekFileSeek(dovekInterp* interp, int argc, char** argv, void* privdata);

// One CSV line as a list: fields split by splitcsv (at most maxfields when >= 1), trailing
// blanks trimmed, a field that held a blank in braces, joined by one blank, "\r\n" after
// with crlf. New heap string (free); *count (may be null) receives the field count.
char* dovekCsvLineToList(const char* line, long maxfields, int crlf, long* count);
