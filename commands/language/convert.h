// Conversions and type casts: fixed-width integer and floating reinterpretations, number
// bases, characters and codes, IPv4 texts, date texts and truth values.
#pragma once
#include "core/dovek.h"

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
