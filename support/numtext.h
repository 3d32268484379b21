// Number text: integer literals with radix prefixes, hexadecimal, binary and octal readers and
// writers, quick tests of what a text looks like, rounding and splitting of doubles, 64-bit
// helpers, Fibonacci numbers, thousands separators, a packed form of numeric text, bit
// reversal and dotted IPv4 text.
//
// Radix prefixes, matched without regard to case: "0x" and "&h" hexadecimal, "0b" and "&b"
// binary, "0o" octal. A text starting with "0" without one of them is decimal. Output digits
// are upper case unless a function says otherwise. Functions keep no state, except the few
// that answer a static buffer (overwritten by the next call). Heap results are freed with
// free(). "Blanks" are spaces and tabs.
#pragma once
#include <cstdint>

struct dovekInterp;

// ---- Reading integers ----------------------------------------------------------------------

// out = 0; then "0x…"/"&h…" hextoi64, "0b…"/"&b…" bintoi64, "0o…" octtoi64 of the text after
// the prefix; any other text starting with "&" answers 1 (failure, out stays 0); everything
// else the runtime's _atoi64 (decimal, optional sign). Answers 0 on success; NULL text gives
// 0 with out 0. The interpreter is not used.
int ParseInteger(dovekInterp* interp, const char* text, int64_t* out);

// A text that is only an optional sign and 1 to 18 decimal digits: its value in *out
// (what ParseInteger gives for it, and numtype classes it as an integer). Answers false for
// any other text, *out untouched. Counters and bounds take this way.
inline bool ParsePlainDecimal(const char* text, int64_t* out) {
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    int64_t v = 0;
    int n = 0;
    for (; *p >= '0' && *p <= '9'; p++, n++) {
        if (n == 18) return false;  // longer: the general reader's wrapping applies
        v = v * 10 + (*p - '0');
    }
    if (*p || n == 0) return false;
    *out = negative ? -v : v;
    return true;
}

// Blanks, one "0x"/"&h", then the hex digits up to the first other character: more than 16
// digits or none give 0; otherwise their 64-bit pattern (the 16th digit lands in the sign bit).
int64_t hextoi64(const char* text);
// The 32-bit reader: the same prefix handling, at most the first 8 digits, their 32-bit
// pattern ("FFFFFFFF" answers -1); no digit gives 0.
int32_t hextoi(const char* text);
// One "0b"/"&b", then every character must be "0" or "1" (else 0); at most 64 digits (more
// give 0); the last digit is bit 0. An empty remainder gives 0.
int64_t bintoi64(const char* text);
// Blanks, one "0o", then the octal digits up to the first other character, at most the first
// 40; no digit gives 0; bits beyond 64 are lost.
int64_t octtoi64(const char* text);
// Blanks, then at most three octal digits; used (may be NULL) receives how many were read
// (0: none, the value then means nothing). The value is taken modulo 256 ("777" gives 255).
int octbyte(const char* text, int* used);
// Base 2..16 (else 0): trailing characters outside "0123456789ABCDEFX" (compared upper-cased)
// are skipped, then digits are read from the right end leftwards while they are digits of the
// base; those digits give the value (wrapping in 64 bits). No digit gives 0.
int64_t basetoi64(const char* text, short base);

// 0-15 for 0-9, a-f, A-F; -1 otherwise.
int hexdigitval(char c);
// The value of one or two leading hex digits; used (may be NULL) = digits taken; 0 with used 0
// when the first character is no hex digit.
int hexpairval(const char* text, int* used);
// The byte of two hex characters (a character that is no hex digit counts 0); 0 when either
// is NUL or a byte of 128 or more.
unsigned char hexpairtobyte(char high, char low);
// Pairs of hex characters to bytes, then a NUL; an odd last character gives a 0 byte. out
// receives at most max bytes besides the NUL (it must hold max + 1 bytes): nothing at all is
// written when the text is shorter than 2 characters or its bytes would exceed max.
// Returns out.
unsigned char* hextobytes(const char* hex, unsigned char* out, int max);
// min(n, max) bytes as pairs of upper-case hex digits, terminated (out holds 2 * that + 1);
// nothing when n or max is below 1. Returns out.
char* bytestohex(const unsigned char* bytes, int n, char* out, int max);
// Two upper-case hex digits in a static buffer.
const char* bytetohex(unsigned char byte);
int ishexchar(int c);
// 1 when every character is a hex digit (also for ""), 0 for NULL.
int ishexdigits(const char* text);

// ---- Writing integers ----------------------------------------------------------------------

// A 32-bit value in base 2..32 (lower-case letters above 9, "-" for negatives, the most
// negative value written in full) into buf; buflen below 32, a base outside 2..32 or a text
// that would not fit in buflen give "". Returns buf.
char* itostr(int value, char* buf, int buflen, int base);
// Base 2..16, upper-case digits, left-padded with "0" to width (capped at 65); a new heap
// string, or NULL for a base outside 2..16.
char* u64tobase(uint64_t value, short base, short width);
// The value's octal text followed by "\n" ("0o" in front with prefix set), new heap string.
char* i64tooct(int64_t value, int prefix);
// width (capped at 64) characters "0"/"1" for bits 63, 62, ... downwards, then a NUL.
char* i64tobin(uint64_t value, char* out, int width);

// ---- Testing texts (1 true, 0 false; NULL is 0) -------------------------------------------

// Blanks, an optional sign that must be followed by a digit or ".", then digits with at most
// one "."; at least one digit; nothing else (trailing blanks included).
int isnumber(const char* text);
// Blanks, an optional sign, then digits only, at least one.
int isinteger(const char* text);
// No blanks: an optional sign, digits and exactly one ".", at least one digit.
int isfloat(const char* text);
// Every character a digit, "+", "-" or "."; fewer than two points after the first character;
// "" answers 1.
int isnumchars(const char* text);
// 0 not a number, 1 integer, 2 decimal with one point: blanks, an optional sign, an optional
// ".", a digit; a following "b", "o", "x", "X" or "r" and a digit answer 1 at once; then
// digits and points (a second point ends the scan with 1), any other character answers 0.
int numtype(const char* text);
// Every character 0-7 / "0"-"1" / a hex digit; "" answers 1.
int isoctal(const char* text);
int isbinary(const char* text);
int ishex(const char* text);
// A mantissa of digits, signs and points (possibly empty), "e" or "E", then at least one
// character, all digits, signs or points.
int isscientific(const char* text);

// ---- Doubles and 64-bit helpers -----------------------------------------------------------

// x rounded to n decimals, halves away from zero; 0.0 and NaN unchanged.
double roundto(double x, unsigned short n);
// x minus x truncated to a 32-bit integer (as the processor converts).
double fracpart(double x);
// The integer part of x (modf).
double intpart(double x);
int sgn(double x);
// x truncated toward zero to 64 bits (INT64_MIN for NaN and out-of-range values).
int64_t trunc64(double x);
double absd(double x);
double sqr(double x);
// The length of the "%.15f" text of x after its leading "0" and "." characters.
int digitlen(double x);
// The product of two large positive numbers as an integer part out[0] and fraction digits
// out[1]. Answers the number of fraction digits out[1] stands for: written zero-padded to that
// width after the point ("%I64i.%0*I64i") it gives the fraction. An integer part beyond the
// 64-bit range gives {0, 0} and 0.
int mulsplit(double a, double b, int64_t out[2]);
// base to the power exp, wrapping: exp 0 gives 1, exp 1 base; a negative exp gives the
// integer part of 1 / base^-exp (1 for base 1, +-1 for base -1, 0 otherwise).
int64_t pow64(int64_t base, int exp);
// |value|; the most negative value gives 0.
int64_t abs64(int64_t value);
void swap64(int64_t* a, int64_t* b);
// F(n) by iteration, unsigned 64-bit (F(1) = F(2) = 1); 0 for n = 0 and for n >= 94; 1 for
// negative n.
uint64_t fib64(int n);
// F(n) from the table F(0)..F(80); beyond that as fib64 (0 from n = 94 on). 0 for n < 0.
uint64_t fibonacci(int n);
// The recursive definition's value (0 for n < 1, 1 for n = 1 and 2, F(n-1) + F(n-2) wrapping
// modulo 2^64), computed in logarithmic time.
uint64_t fibrec(int n);

// ---- Thousands separators, packed numbers, bits and IPv4 ----------------------------------

// The number text with sep between groups of group digits of its integer part, its fraction
// cut (not rounded) to decimals characters, a "+" in front when plus is set and the number
// has no sign. Writes into out (256 bytes, cleared first) and returns it; NULL when the
// grouped integer part exceeds 100 characters. An empty or blank number or group < 1 give "".
char* FormatThousands(const char* number, char* out, int decimals, char sep, int group,
                      short plus);
// The same into a static 256-byte buffer.
char* FormatThousandsText(const char* number, int decimals, char sep, int group, short plus);
// The decimal text of value through FormatThousandsText.
char* FormatThousandsLong(int value, int decimals, char sep, int group, short plus);

// The first min(maxlen, length) characters (all when maxlen < 1) packed two to a byte, high
// nibble first: digit d is d + 1, "+" 11, "," 12, "-" 13, "." 14, blank 15; packing stops at
// the first other character; a 0 byte follows. New heap buffer of length / 2 + 2 bytes; NULL
// for NULL or "" or no memory.
char* PackNumeric(const char* text, int maxlen);
// The inverse, over the bytes up to the first 0 byte (at most maxlen when maxlen >= 1): new
// heap string; NULL for NULL or an empty input or no memory.
char* UnpackNumeric(const char* packed, int maxlen);

uint8_t revbits8(uint8_t v);
uint16_t revbits16(uint16_t v);
uint32_t revbits32(uint32_t v);
uint64_t revbits64(uint64_t v);

// Dotted text, most significant byte first, into out (16 bytes); returns out.
char* IpToText(char* out, uint32_t address);
// The same into a static buffer.
const char* IpToTextStatic(uint32_t address);
// Dotted text to a 32-bit address (first octet most significant); 0 for NULL, "", more than
// 3 dots, an octet over 255, a non-octal octet of more than 3 digits, or a fifth octet.
// Octets with a leading "0" are octal. Missing octets leave the low bytes 0.
uint32_t TextToIp(const char* text);
// The octet after a leading "0": at most 4 decimal digits weighted by powers of 8; 0 for
// more than 4 characters or any non-digit.
int octaloctet(const char* text);
// Number of "." characters (0 for NULL).
int countdots(const char* text);
