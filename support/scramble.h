// The keyed scrambler behind encrypt and decrypt: every byte is combined by XOR with a byte
// of the key and with a value of the runtime generator (support/random.h) seeded from the
// key's checksum. Running it twice after the same seeding restores the input. This is
// obfuscation, not protection: the algorithm is fixed so that texts made elsewhere
// unscramble here and the other way round, and must never change.
#pragma once

// The sum over all positions i (from 0) of i times the signed 8-bit value of key[i], with
// 32-bit wrap-around; when that sum is 0, the signed value of the first character. 0 for a
// NULL key.
int StringChecksum(const char* key);
// Scrambles length bytes in place and answers them. With L the key's length, byte k is
// XORed with key[L mod (k + 1)] (the terminator, 0, for every k >= L) and with one
// generator value r = RandMod(254) + 1. Does nothing for NULL bytes, a NULL or empty key or
// a length below 1. The caller seeds first: RandSeed(StringChecksum(key)).
char* XorScramble(char* bytes, int length, const char* key);
