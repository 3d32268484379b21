#include "support/scramble.h"

#include <cstdint>
#include <cstring>

#include "support/random.h"

int StringChecksum(const char* key) {
    if (!key) return 0;
    // Unsigned arithmetic: long keys wrap around in 32 bits instead of overflowing.
    uint32_t sum = 0;
    for (uint32_t i = 0; key[i]; i++) sum += i * (uint32_t)(int32_t)(signed char)key[i];
    if (sum == 0) return (signed char)key[0];
    return (int32_t)sum;
}

char* XorScramble(char* bytes, int length, const char* key) {
    if (!bytes || !key || !*key || length < 1) return bytes;
    size_t L = strlen(key);
    for (int k = 0; k < length; k++) {
        unsigned char keyByte = (unsigned char)key[L % (size_t)(k + 1)];
        unsigned char r = (unsigned char)(RandMod(254) + 1);
        bytes[k] = (char)((unsigned char)bytes[k] ^ keyByte ^ r);
    }
    return bytes;
}
