// The arithmetic and logical operators as commands (`+`, `-`, `*`, `/`, `**`, `>>`, `<<`,
// `%`, `&`, `|`, `^`, `&&`, `||`, one handler that looks at its command word) and the small
// number commands `ceil`, `atof`, `ftoa`, `max`/`min` and `precision`.
//
// Operands are text. An operand written as a decimal with exactly one point switches the
// operator to floating point; everything else is a signed 64-bit integer with the radix
// prefixes of ParseInteger. Integer arithmetic wraps in 64 bits: it is done in unsigned
// arithmetic so that overflow is defined, and the cases the processor traps on
// (INT64_MIN / -1, INT64_MIN % -1) and shift counts of 64 or more are answered explicitly.
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/commands.h"
#include "support/crtnum.h"
#include "support/numtext.h"

namespace {

int setInt(dovekInterp* interp, int64_t v) {
    char buf[32];
    snprintf(buf, sizeof buf, "%" PRId64, v);
    return dovekSetResult(interp, buf);
}

int setUnsigned(dovekInterp* interp, uint64_t v) {
    char buf[32];
    snprintf(buf, sizeof buf, "%" PRIu64, v);
    return dovekSetResult(interp, buf);
}

// Floating-point results are written with fifteen decimals, nothing trimmed.
int setFloat(dovekInterp* interp, double v) {
    std::string text = crt_strprintf("%.15f", v);
    return dovekSetResult(interp, text.c_str());
}

// An operand that makes the operator work in floating point: a decimal with one point.
bool isFloatOperand(const char* text) {
    char c = text[0];
    if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-')) return false;
    return isfloat(text) != 0;
}

// An integer operand: radix prefixes, other "&" text counts as 0, else decimal.
int64_t readInteger(const char* text) {
    int64_t v = 0;
    ParseInteger(nullptr, text, &v);  // a failed read leaves 0
    return v;
}

int64_t wrapAdd(int64_t a, int64_t b) { return (int64_t)((uint64_t)a + (uint64_t)b); }
int64_t wrapSub(int64_t a, int64_t b) { return (int64_t)((uint64_t)a - (uint64_t)b); }
int64_t wrapMul(int64_t a, int64_t b) { return (int64_t)((uint64_t)a * (uint64_t)b); }

uint64_t shiftLeft(uint64_t a, int64_t b) { return b >= 64 ? 0 : a << b; }
uint64_t shiftRightLogical(uint64_t a, int64_t b) { return b >= 64 ? 0 : a >> b; }
// Arithmetic right shift: counts of 64 or more fill with the sign.
int64_t shiftRightArith(int64_t a, int64_t b) {
    if (b >= 64) return a < 0 ? -1 : 0;
    // Right shift of a negative value is arithmetic on this compiler (and defined in C++20).
    return a >> b;
}

// a to the power b, wrapping in 64 bits: exponent 0 gives 1, 1 gives a, a negative exponent
// the integer part of 1 / a^-b. Squaring keeps the time logarithmic in b with the same
// wrapped result as b - 1 plain multiplications (arithmetic modulo 2^64 is a ring).
int64_t power(int64_t a, int64_t b) {
    if (b >= INT_MIN && b <= INT_MAX) return pow64(a, (int)b);
    if (b < 0) return pow64(a, (b % 2) ? -1 : -2);  // only the parity matters for |a| <= 1
    uint64_t result = 1, base = (uint64_t)a;
    for (uint64_t e = (uint64_t)b; e; e >>= 1) {
        if (e & 1u) result *= base;
        base *= base;
    }
    return (int64_t)result;
}

int floatMath(dovekInterp* interp, char** argv) {
    const char* op = argv[0];
    const char* ta = argv[1];
    const char* tb = argv[2];
    double a = isFloatOperand(ta) ? crt_atof(ta) : (double)readInteger(ta);
    double b = isFloatOperand(tb) ? crt_atof(tb) : (double)readInteger(tb);
    double r = 0.0;
    switch (op[0]) {
        case '+':
            r = a + b;
            break;
        case '-':
            r = a - b;
            break;
        case '*':
            if (op[1] == '*') {
                r = std::pow(a, b);
            } else if (op[1] == 0) {
                if (a >= 2147483647.0 && b >= 2147483647.0) {
                    int64_t parts[2];
                    int digits = mulsplit(a, b, parts);
                    // An integer part beyond 64 bits gives no split: the plain product then.
                    if (parts[0] != 0 || parts[1] != 0) {
                        char buf[64];
                        snprintf(buf, sizeof buf, "%" PRId64 ".%0*" PRId64, parts[0], digits,
                                 parts[1]);
                        return dovekSetResult(interp, buf);
                    }
                }
                r = a * b;
            }
            break;
        case '/':
            if (b == 0.0) {
                dovekSetErrorMsg(interp, "Float division by zero (%s / %s) at level %i in %s\r\n",
                                 ta, tb, dovekFrameLevel(interp), dovekProcName(interp));
                dovekSetResult(interp, "0");
                return DOVEK_ERROR;
            }
            r = a / b;
            break;
        case '&':
            r = (double)(crt_atoi64(ta) & crt_atoi64(tb));
            break;
        case '|':
            r = (double)(crt_atoi64(ta) | crt_atoi64(tb));
            break;
        case '^':
            r = (double)(crt_atoi64(ta) ^ crt_atoi64(tb));
            break;
        case '>':
        case '<':
            if (op[1] == op[0]) {
                int64_t ia = crt_atoi64(ta), ib = crt_atoi64(tb);
                if (ib < 0) {
                    dovekReportException(op, "Negative shift argument");
                    return DOVEK_ERROR;
                }
                r = op[0] == '>' ? (double)shiftRightArith(ia, ib)
                                 : (double)(int64_t)shiftLeft((uint64_t)ia, ib);
            }
            break;
        case '%':
            if (op[1] == 0) {
                if (b == 0.0) {
                    dovekReportException(op, "Division by zero");
                    return DOVEK_ERROR;
                }
                // The quotient is truncated to 32 bits as the processor converts it.
                r = a - b * (double)crt_dtoi32(a / b);
            }
            break;
        default:
            break;
    }
    return setFloat(interp, r);
}

int integerMath(dovekInterp* interp, int argc, char** argv) {
    const char* op = argv[0];
    int64_t a = readInteger(argv[1]);
    int64_t b = readInteger(argv[2]);
    int64_t r = 0;
    switch (op[0]) {
        case '+':
            r = wrapAdd(a, b);
            break;
        case '-':
            r = wrapSub(a, b);
            break;
        case '*':
            if (op[1] == '*') {
                r = power(a, b);
                if (r == INT64_MIN) {
                    dovekReportException(op, "** Math overflow");
                    return DOVEK_ERROR;
                }
            } else if (op[1] == 0) {
                r = wrapMul(a, b);
            }
            break;
        case '/':
            if (b == 0) {
                dovekSetErrorMsg(interp,
                                 "Integer division by zero (%s / %s) at level %i in %s\r\n",
                                 argv[1], argv[2], dovekFrameLevel(interp), dovekProcName(interp));
                dovekSetResult(interp, "0");
                return DOVEK_ERROR;
            }
            r = (a == INT64_MIN && b == -1) ? INT64_MIN : a / b;
            break;
        case '%':
            if (op[1] == 0) {
                if (b == 0) {
                    dovekReportException(op, "Division by zero");
                    return DOVEK_ERROR;
                }
                r = b == -1 ? 0 : a % b;
            }
            break;
        case '&':
            r = op[1] == '&' ? (a != 0 && b != 0) : (a & b);
            break;
        case '|':
            r = op[1] == '|' ? (a != 0 || b != 0) : (a | b);
            break;
        case '^':
            r = a ^ b;
            break;
        case '>':
        case '<': {
            if (op[1] != op[0]) break;
            if (b < 0) {
                dovekReportException(op, "Negative shift argument");
                return DOVEK_ERROR;
            }
            int width = argc > 3 ? crt_atol(argv[3]) : 64;
            if (width == 8 || width == 16 || width == 32) {
                uint64_t mask = (1ull << width) - 1;
                if (op[0] == '<')
                    return setUnsigned(interp, b >= width ? 0 : ((uint64_t)a << b) & mask);
                return setUnsigned(interp, (uint64_t)shiftRightArith(a, b) & mask);
            }
            return setUnsigned(interp, op[0] == '<' ? shiftLeft((uint64_t)a, b)
                                                    : shiftRightLogical((uint64_t)a, b));
        }
        default:
            break;
    }
    return setInt(interp, r);
}

}  // namespace

int dovekCommandMath(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    if (isFloatOperand(argv[1]) || isFloatOperand(argv[2])) return floatMath(interp, argv);
    return integerMath(interp, argc, argv);
}

int dovekCommandCeil(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    return setInt(interp, crt_dtoi64(std::ceil(crt_atof(argv[1]))));
}

int dovekCommandAtof(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    return setFloat(interp, crt_atof(argv[1]));
}

int dovekCommandFtoa(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    std::string text = crt_strprintf("%.15e", crt_atof(argv[1]));
    return dovekSetResult(interp, text.c_str());
}

// max and min: the first value is read as plain decimal, the others with radix prefixes.
int dovekCommandMaxMin(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    bool wantMax = strcmp(argv[0], "max") == 0;
    int64_t best = crt_atoi64(argv[1]);
    for (int i = 2; i < argc; i++) {
        int64_t v = 0;
        if (ParseInteger(interp, argv[i], &v) != 0) {
            dovekSetErrorMsg(interp, "%s: Unknown type %s at level %i in %s\r\n", argv[0],
                             argv[i], dovekFrameLevel(interp), dovekProcName(interp));
            // A failure even when on_error handled the report.
            return DOVEK_ERROR;
        }
        if (wantMax ? v > best : v < best) best = v;
    }
    return setInt(interp, best);
}

// The count of decimals up to the last non-zero digit: scanning from the end (trailing
// blanks passed over), the first digit 1..9 met and the first "." met; their distance.
int dovekCommandPrecision(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* text = argv[1];
    long end = (long)strlen(text);
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) end--;
    long digit = -1, point = -1;
    for (long i = end - 1; i >= 0; i--) {
        char c = text[i];
        if (c == '.') {
            point = i;
            break;
        }
        if (digit < 0 && c >= '1' && c <= '9') digit = i;
    }
    long n = (digit >= 0 && point >= 0) ? digit - point : 0;
    char buf[24];
    snprintf(buf, sizeof buf, "%li", n);
    return dovekSetResult(interp, buf);
}
