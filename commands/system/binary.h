// Binary values and the commands that make and read them: `binary` and the encoding
// commands md5, md5_file, base64, encrypt and decrypt.
//
// A binary value is a variable of type auto whose size field holds its byte count; its
// value buffer holds those bytes (NULs allowed) and one NUL after them. Size 0 means a
// plain text measured by strlen.
#pragma once
#include <cstddef>

#include "core/dovek.h"

int dovekCommandBinary(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandMd5(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandMd5File(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandBase64(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandEncrypt(dovekInterp* interp, int argc, char** argv, void* privdata);  // encrypt decrypt

// The record that holds var's bytes: the end of its link chain, or var itself when the
// chain passes through an array element (whose value has no size of its own).
dovekVar* dovekBinaryHolder(dovekVar* var);
// The bytes of a variable's value: *length = its size when that is 1 or more, else the
// strlen of the value. "" (length 0) for a record without value.
const char* dovekBinaryBytes(dovekVar* var, size_t* length);
// Stores length bytes (plus a NUL) as var's binary value, in var and in every record along
// its link chain, with size = length; sets the changed flags when changed is not 0.
// 0 done; 1 no memory or a length the size field cannot hold (nothing changed).
int dovekSetBinaryValue(dovekVar* var, const char* bytes, size_t length, int changed);
