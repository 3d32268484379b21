// Handlers of the raw address commands, and the number reader of `setb`.
#pragma once
#include <cstdint>

#include "core/dovek.h"

int dovekCommandAddressOf(dovekInterp* interp, int argc, char** argv, void* privdata);
// addressofb and strptr
int dovekCommandAddressOfb(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandOfAddress(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandOfAddressb(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandSetb(dovekInterp* interp, int argc, char** argv, void* privdata);

// What dovekParseSetbNumber found.
enum dovekSetbKind {
    SETB_TEXT = 0,     // not a number
    SETB_DECIMAL = 1,  // only number characters; byte count 0
    SETB_HEX = 2,      // "0x" / "&h"
    SETB_BINARY = 3,   // "0b" / "&b"
    SETB_OCTAL = 4     // "0o", or a leading "0"
};

// Reads a setb value: the kind, the 64-bit number and how many bytes the digits written
// need (prefix letters in either case). Both outputs are set (0 for text).
int dovekParseSetbNumber(const char* text, int64_t* value, int* bytes);
