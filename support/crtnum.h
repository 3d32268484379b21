// Numbers as the Windows C runtime of the original platform read and wrote them.
//
// Reading: decimal text only (no hexadecimal floats, no "inf" or "nan" words), integers that
// wrap around instead of saturating, and double-to-integer conversion as the x86 processor
// does it (a value out of range, or NaN, gives the most negative integer).
//
// Writing: a printf-style formatter that understands the runtime's format syntax ("%I64i",
// "%I64u", "%I64x", "%I32d", "%Id" as well as "%lld", "%li", "%hd", "%zu") and writes doubles
// the way that runtime did:
//   - exponents have at least three digits: "1.234500000000000e+003", "1e+020";
//   - at most 17 significant digits are converted, further digits are zeros
//     ("%.20f" of 0.1 gives "0.10000000000000001000");
//   - the digit string is rounded half up ("%.2f" of 0.125 gives "0.13", "%.0f" of 0.5 "1");
//   - infinities and NaNs are written as the mantissa "1.#INF", "1.#IND" (the processor's
//     default NaN, sign bit set, so "-1.#IND"), "1.#QNAN" or "1.#SNAN", padded with zeros or
//     rounded like digits to the precision: "%.15f" of -NaN gives "-1.#IND00000000000",
//     "%f" of infinity "1.#INF00", "%e" "1.#INF00e+000", "%g" "1.#INF", "%.1f" "1.$".
//   - a "0" flag pads every conversion with zeros after the sign, texts included.
// Length modifiers name the argument's C type on this platform: "l" reads a `long`, "ll" a
// `long long`, "I64" an `int64_t`, "I32" an `int32_t`, "I" an `intptr_t`, "h"/"hh" a short or
// char value, "z"/"j"/"t" size_t/intmax_t/ptrdiff_t; "L" before a float conversion reads a
// `long double`; "l" before "s" or "c" changes nothing (texts are 8-bit). "%n" consumes its
// pointer and stores nothing. An unknown conversion letter is written as itself and consumes
// no argument; "%p" writes the full address in upper-case hex. The C locale's "." is the
// decimal point whatever the process locale.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

// ---- Reading -----------------------------------------------------------------------------

// The runtime's text-to-double conversion: leading white space (isspace), an optional sign,
// digits with at most one ".", at least one digit, then an optional exponent "e"/"E" with an
// optional sign and at least one digit. Reading stops at the first character that does not
// fit; no number gives 0. Overflow gives plus or minus infinity. NULL reads as 0.
// end (may be NULL) receives the position after the text read (text itself when none).
double crt_strtod(const char* text, const char** end);
double crt_atof(const char* text);

// The runtime's 32-bit `atol`/`atoi`: leading white space, an optional sign, decimal digits up
// to the first other character; no digit gives 0; values wrap modulo 2^32. NULL gives 0.
int32_t crt_atol(const char* text);
int32_t crt_atoi(const char* text);
// The runtime's `_atoi64`: the same rules in 64 bits (wrapping modulo 2^64).
int64_t crt_atoi64(const char* text);

// A 32-bit unsigned decimal count for waits: leading white space, an optional "+", then
// decimal digits. A text beginning with "-", or one without digits, gives 0, and larger
// values are capped at 4294967294, so that no reading means "wait forever". NULL gives 0.
uint32_t crt_atoul_wait(const char* text);

// Double to integer, truncating toward zero, as the x86 processor converts: NaN and values
// outside the target range give INT64_MIN (0x8000000000000000), respectively INT32_MIN
// (0x80000000). Never undefined behaviour.
int64_t crt_dtoi64(double value);
int32_t crt_dtoi32(double value);

// ---- Writing -----------------------------------------------------------------------------

// Formats one double with a single conversion spec such as "%.15f", "%15.15f", "%.15e",
// "%-10.3g", "%#G" or "%lf": "%", flags from "-+ #0", an optional width, an optional "."
// precision, an optional "l" or "L", and one of e E f g G. Writes at most size - 1 characters
// and a terminator (nothing when size is 0; buf may then be NULL). Returns the length of the
// whole text (which may exceed size - 1), or -1 when spec is not such a conversion (buf then
// receives "").
int crt_format_double(char* buf, size_t size, const char* spec, double value);

// printf into a buffer: never writes beyond size bytes, always terminates (size > 0), returns
// the length of the whole text as C's snprintf does.
int crt_snprintf(char* buf, size_t size, const char* fmt, ...);
int crt_vsnprintf(char* buf, size_t size, const char* fmt, va_list ap);

// printf into a std::string (the text may hold NUL bytes written by "%c" of 0).
std::string crt_strprintf(const char* fmt, ...);
std::string crt_vstrprintf(const char* fmt, va_list ap);
