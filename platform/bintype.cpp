#include "platform/bintype.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "platform/paths.h"

namespace plat {

namespace {

uint16_t le16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }
uint32_t le32(const unsigned char* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

bool has_ext(const char* path, const char* ext) {
  size_t n = strlen(path), e = strlen(ext);
  return n >= e && strcasecmp(path + n - e, ext) == 0;
}

}  // namespace

bool binary_type(const char* path, int32_t* type) {
  if (!path || !type) return false;
  FILE* f = open_file(path, "rb");
  if (!f) return false;
  unsigned char mz[64] = {};
  size_t got = fread(mz, 1, sizeof mz, f);
  int32_t kind = -1;
  if (got >= 2 && mz[0] == 'M' && mz[1] == 'Z') {
    kind = BINARY_DOS;
    // The new header's offset sits at 0x3C of the DOS header.
    uint32_t at = got >= 64 ? le32(mz + 0x3C) : 0;
    unsigned char nh[26] = {};
    if (at >= 64 && fseek(f, (long)at, SEEK_SET) == 0 && fread(nh, 1, sizeof nh, f) >= 2) {
      if (memcmp(nh, "PE\0\0", 4) == 0) {
        // The optional header's magic follows the 20-byte file header.
        uint16_t magic = le16(nh + 24);
        if (magic == 0x20B) kind = BINARY_64BIT;
        else if (magic == 0x10B && le16(nh + 4) == 0x14C) kind = BINARY_32BIT;
        else kind = -1;
      } else if (nh[0] == 'N' && nh[1] == 'E') {
        kind = BINARY_WOW;
      } else if (nh[0] == 'L' && (nh[1] == 'E' || nh[1] == 'X')) {
        kind = BINARY_OS216;
      }
    }
  } else if (has_ext(path, ".com") && got > 0) {
    kind = BINARY_DOS;
  } else if (has_ext(path, ".pif") && got > 0) {
    kind = BINARY_PIF;
  }
  fclose(f);
  if (kind < 0) return false;
  *type = kind;
  return true;
}

}  // namespace plat
