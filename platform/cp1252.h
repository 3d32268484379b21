// Code page 1252, the 8-bit text of the program's interfaces, and Unicode.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

// The Unicode character of a code page 1252 byte (undefined bytes stand for themselves).
uint32_t cp1252_to_unicode(unsigned char c);
// The byte of a Unicode character; '?' when the code page has none.
unsigned char cp1252_from_unicode(uint32_t u);
std::string cp1252_to_utf8(const std::string& text);
// Malformed sequences give '?' per byte.
std::string utf8_to_cp1252(const std::string& text);

}  // namespace plat
