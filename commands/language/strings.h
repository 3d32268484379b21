// The string command and its stand-alone family, format and printf, and scan.
#pragma once
#include <string>

#include "core/dovek.h"

// string and the family of stand-alone text commands
int dovekCommandString(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandSlice(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandMatch(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandReplacechar(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandTolower(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandToupper(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandTrimprefix(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandTrimsuffix(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandTrim(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandTrunc(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLen(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLeft(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandMids(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandRight(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandMap(dovekInterp* interp, int argc, char** argv, void* privdata);
// Reached only as `string to_wchar source target` (argv starts at the subcommand word).
int dovekCommandStringToWchar(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandWcharToString(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandWcharLength(dovekInterp* interp, int argc, char** argv, void* privdata);

// format and printf
int dovekCommandFormat(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandPrintf(dovekInterp* interp, int argc, char** argv, void* privdata);

// scan and its specifier helpers
int dovekCommandScan(dovekInterp* interp, int argc, char** argv, void* privdata);
// Length of the specifier that starts at the "%" of format: up to and including the first
// following character of "%cdefgiosxnCSXbq", or to the end of the format.
int dovekScanSpecLength(const char* format);
// Field width of a specifier: 0 none, -1 a "-" after the "%" (or after a leading "*") or a
// "." anywhere; a text that does not start with "%" gives 0.
int dovekScanSpecWidth(const char* spec);
// Characters up to the next blank, tab or end.
int dovekScanWordLength(const char* text);
// Removes the first "*" of spec; 1 when there was one.
int dovekScanSuppress(std::string& spec);

// A record that in-place editors may rewrite: an auto value that no struct or pointer owns,
// also through links (a link to an array element counts as the element).
bool dovekIsPlainRecord(dovekVar* var);
