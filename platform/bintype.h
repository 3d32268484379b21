// The kind of program a file holds, read from its header (the public executable formats),
// standing in for the Windows binary-type query.
#pragma once
#include <cstdint>

namespace plat {

// The Windows binary type numbers.
enum : int32_t {
  BINARY_32BIT = 0,  // PE for i386
  BINARY_DOS = 1,    // plain MZ, or a .com file
  BINARY_WOW = 2,    // NE (16-bit Windows)
  BINARY_PIF = 3,    // a .pif file
  BINARY_POSIX = 4,
  BINARY_OS216 = 5,  // LE or LX
  BINARY_64BIT = 6,  // PE32+
};

// Sets *type and answers true when the file is a program of a known kind; false (and *type
// untouched) when it is none (ELF, scripts, data) or cannot be read.
bool binary_type(const char* path, int32_t* type);

}  // namespace plat
