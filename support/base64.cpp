// Base64 encoder and decoder.
#include "support/base64.h"

#include <cstdlib>
#include <cstring>

#include "platform/console.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kPad = 64;    // the value "=" collects as
constexpr int kSkip = -1;   // characters the decoder passes over

struct DecodeTable {
  signed char v[256];
  DecodeTable() {
    memset(v, kSkip, sizeof v);
    for (int i = 0; i < 64; i++) v[(unsigned char)kAlphabet[i]] = (signed char)i;
    v[(unsigned char)'='] = kPad;
  }
};
const DecodeTable kDecode;

// The four characters of up to three bytes (n = 1..3); missing places are "=".
void encodeGroup(const unsigned char* in, int n, char* dst) {
  unsigned b0 = in[0], b1 = n > 1 ? in[1] : 0, b2 = n > 2 ? in[2] : 0;
  dst[0] = kAlphabet[b0 >> 2];
  dst[1] = kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
  dst[2] = n > 1 ? kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=';
  dst[3] = n > 2 ? kAlphabet[b2 & 0x3F] : '=';
}

}  // namespace

void Base64Triplet(char block[4]) {
  unsigned char in[3];
  memcpy(in, block, 3);
  encodeGroup(in, 3, block);
}

char* EncodeString64(const void* bytes, char** out, int length, int width, uint16_t crlf) {
  if (out == nullptr || *out != nullptr || bytes == nullptr || length < 0) return nullptr;
  const unsigned char* in = static_cast<const unsigned char*>(bytes);
  size_t groups = (size_t)length / 3, rest = (size_t)length % 3;
  size_t lineWidth = width < 4 ? 0 : ((size_t)width + 3) / 4 * 4;
  size_t breakLen = crlf ? 2 : 1;
  // The exact size, so that no write can pass the end of the block.
  size_t breaks = lineWidth ? groups * 4 / lineWidth : 0;
  size_t size = groups * 4 + (rest ? 4 : 0) + breaks * breakLen + 1;
  char* s = static_cast<char*>(malloc(size));
  if (s == nullptr) {
    plat::console_printf("FATAL: Memory allocation in EncodeString64\n");
    return nullptr;
  }
  char* p = s;
  size_t written = 0;  // characters so far, breaks not counted
  for (size_t g = 0; g < groups; g++, in += 3) {
    encodeGroup(in, 3, p);
    p += 4;
    written += 4;
    if (lineWidth && written % lineWidth == 0) {
      if (crlf) *p++ = '\r';
      *p++ = '\n';
    }
  }
  if (rest) {
    encodeGroup(in, (int)rest, p);
    p += 4;
  }
  *p = '\0';
  *out = s;
  return s;
}

int DecodeString64(const char* text, char** out) {
  if (out == nullptr || *out != nullptr || text == nullptr) return 0;
  size_t len = strlen(text);
  if (len < 4) return 0;
  unsigned char* buf = static_cast<unsigned char*>(malloc(len + 1));
  if (buf == nullptr) return 0;
  size_t n = 0;
  int group[4];
  int have = 0;
  for (const unsigned char* c = (const unsigned char*)text; *c; c++) {
    int v = kDecode.v[*c];
    if (v == kSkip) continue;
    group[have++] = v;
    if (have < 4) continue;
    have = 0;
    // "=" can only pad the last two places; a group padded earlier has no bytes to give,
    // and the text after it is not base64 this decoder can place.
    if (group[0] == kPad || group[1] == kPad) break;
    unsigned bits = ((unsigned)group[0] << 18) | ((unsigned)group[1] << 12);
    buf[n++] = (unsigned char)(bits >> 16);
    if (group[2] == kPad) continue;
    bits |= (unsigned)group[2] << 6;
    buf[n++] = (unsigned char)(bits >> 8);
    if (group[3] == kPad) continue;
    bits |= (unsigned)group[3];
    buf[n++] = (unsigned char)bits;
  }
  buf[n] = '\0';
  *out = reinterpret_cast<char*>(buf);
  return (int)n;
}
