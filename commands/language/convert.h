// Conversions and type casts: fixed-width integer and floating reinterpretations, number
// bases, characters and codes, IPv4 texts, date texts and truth values.
#pragma once
#include <cstdint>

#include "core/dovek.h"

// Reads a cast's value word: "0x", "0b", "0o" after a leading "0" (any case), "&h" or "&b",
// else a signed 64-bit decimal. Another "&" form reports "Unknown type" (with cmd) and
// answers 1. integer (may be NULL) tells whether the value counts as an integer (a prefix,
// or no "." in the word).
int dovekReadCastValue(dovekInterp* interp, const char* cmd, const char* v, int64_t* out,
                       bool* integer);

// char double float int long short signed uchar uint ulong unsigned ushort wide
int dovekCommandTypeCast(dovekInterp* interp, int argc, char** argv, void* privdata);
// bool false sbool true
int dovekCommandTruth(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIntToHex(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIntToBin(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIntToOct(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandBinToInt(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandOctToInt(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandHexToInt(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandConvBase(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandBaseConv(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandToHex(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandFromHex(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandAsc(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandChr(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandComma(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIpToLong(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLongToIp(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsoToDouble(dovekInterp* interp, int argc, char** argv, void* privdata);
