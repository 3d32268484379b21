// Base64 with the standard alphabet and "=" padding: an encoder that can break its output
// into lines of a chosen width, and a decoder that skips every character outside the
// alphabet, so wrapped or indented text decodes as it stands.
#pragma once
#include <cstdint>

// Encodes length bytes into a new heap string in *out, which must be NULL on entry; returns
// that string (the caller frees it). A width below 4 writes no breaks; other widths are
// rounded up to a multiple of 4, and a break (CR LF when crlf is set, else LF) follows every
// complete group that ends a line. No break follows a padded last group. Returns 0 when
// *out was not NULL, bytes is NULL, length is negative or no memory is left.
char* EncodeString64(const void* bytes, char** out, int length, int width, uint16_t crlf);

// Decodes text into a new heap buffer in *out (NUL-terminated after the last byte; the
// caller frees it) and returns the number of bytes decoded. A group with "=" in its first
// or second place ends the decoding; values after the last complete group are ignored.
// Answers 0 and leaves *out alone when *out was not NULL, text is NULL or the text is
// shorter than 4 characters; otherwise *out is set even when no byte came out.
int DecodeString64(const char* text, char** out);

// Encodes the first 3 bytes of block in place into 4 alphabet characters.
void Base64Triplet(char block[4]);
