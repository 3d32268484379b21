/*
 * Converts between 8-bit code page text and UTF-8, one character at a time. The two string
 * functions do the UTF-8 encoding and decoding and leave the mapping of a single character to the
 * other two functions. Those share one table for bytes 0x80..0x9F; outside that range a byte and
 * its code point are equal.
 */
#include "platform/cp1252.h"

namespace plat {
namespace {

// 0x80..0x9F; 0 where the code page defines no character.
const uint16_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
    0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

}  // namespace

uint32_t cp1252_to_unicode(unsigned char c) {
  if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80]) return kHigh[c - 0x80];
  return c;
}

unsigned char cp1252_from_unicode(uint32_t u) {
  // Zero returns here, so it never reaches the search, where it would match an undefined slot.
  if (u < 0x80 || (u >= 0xA0 && u < 0x100)) return (unsigned char)u;
  for (int i = 0; i < 32; i++)
    if (kHigh[i] == u) return (unsigned char)(0x80 + i);
  return '?';
}

std::string cp1252_to_utf8(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    uint32_t u = cp1252_to_unicode(c);
    if (u < 0x80) {
      out += (char)u;
    } else if (u < 0x800) {
      out += (char)(0xC0 | (u >> 6));
      out += (char)(0x80 | (u & 0x3F));
    } else {
      // Three bytes are enough, as no table value exceeds 0xFFFF: 0x20AC becomes E2 82 AC.
      out += (char)(0xE0 | (u >> 12));
      out += (char)(0x80 | ((u >> 6) & 0x3F));
      out += (char)(0x80 | (u & 0x3F));
    }
  }
  return out;
}

std::string utf8_to_cp1252(const std::string& text) {
  std::string out;
  size_t i = 0, n = text.size();
  while (i < n) {
    unsigned char c = (unsigned char)text[i];
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    uint32_t u = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len > 0 && i + (size_t)len <= n;
    for (int k = 1; ok && k < len; k++) {
      unsigned char d = (unsigned char)text[i + (size_t)k];
      if ((d & 0xC0) != 0x80) ok = false;
      u = (u << 6) | (d & 0x3F);
    }
    if (!ok) {
      out += '?';
      // Skipping one byte keeps a valid character that follows a truncated sequence.
      i++;
      continue;
    }
    out += (char)cp1252_from_unicode(u);
    i += (size_t)len;
  }
  return out;
}

}  // namespace plat
