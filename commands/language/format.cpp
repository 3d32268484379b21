// format, printf and scan.
//
// No script text ever reaches a formatter or reader as a format. format reads each specifier
// itself and hands the number module one conversion that it built from the parts it kept,
// with an argument of an explicit type (int32_t, int64_t, double, text). scan reads every
// conversion with a reader of its own and writes each value as growable text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "commands/language/strings.h"
#include "core/lists.h"
#include "platform/console.h"
#include "support/crtnum.h"
#include "support/numtext.h"
#include "support/strings.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A run of decimal digits, saturating at INT32_MAX.
int readDigits(const char*& p) {
    // The check before each step keeps v far inside 64 bits: it stops growing once it reaches
    // INT32_MAX, while p still moves past the remaining digits. With no digit at p the answer is
    // 0.
    long long v = 0;
    while (isDigit(*p)) {
        if (v < INT32_MAX) v = v * 10 + (*p - '0');
        ++p;
    }
    return v > INT32_MAX ? INT32_MAX : (int)v;
}

// A numeric, character or binary conversion yields at most this many characters.
constexpr int kConversionLimit = 1024;
// Widths and precisions beyond this cannot change the first kConversionLimit characters of a
// number (e, f and g build every digit of their precision, so it is clamped).
constexpr int kNumericClamp = kConversionLimit + 64;

// One specifier as format keeps it.
struct FormatSpec {
    bool left = false;
    bool zero = false;
    int width = -1;      // -1: none
    int precision = -1;  // -1: none (also a negative "*" precision)
    bool point = false;
    bool wide = false;   // "ll" or "I64": 64-bit integers
};

// Rebuilds one conversion from the kept parts, in the order flags, width, precision, length,
// letter. A left-justified width of 8 with length "I64" and letter d becomes "%-8I64d". Only
// numeric conversions are clamped, because their output goes to a fixed buffer; text is padded or
// cut to the full width and precision.
std::string buildSpec(const FormatSpec& s, bool numeric, const char* length, char conv) {
    std::string spec = "%";
    if (s.left) spec += '-';
    if (s.zero) spec += '0';
    auto clamp = [&](int v) { return numeric && v > kNumericClamp ? kNumericClamp : v; };
    if (s.width >= 0) spec += std::to_string(clamp(s.width));
    // "%.d" has a point but no digits, so readDigits gave 0 and ".0" is written. A precision of -1
    // is left out together with its point.
    if (s.point && s.precision >= 0) spec += "." + std::to_string(clamp(s.precision));
    spec += length;
    spec += conv;
    return spec;
}

// The formatting shared by format and printf. Answers 0 with the text in out, 1 when the
// formatter failed (reported).
int formatWords(dovekInterp*, int argc, char** argv, std::string& out) {
    char* fmt = argv[1];
    if (_option_escape) dovekUnescape(fmt);
    // With no words after the format, the format word itself serves as the first argument, so next
    // starts at 1.
    int next = argc > 2 ? 2 : 1;
    // Takes the next argument for a "*". When none is left it answers false and leaves v alone, so
    // the width or precision stays at -1.
    auto takeInt = [&](int& v) {
        if (next >= argc) return false;
        v = crt_atol(argv[next++]);
        return true;
    };
    try {
        // One byte more than the limit, for the terminating zero. Each numeric conversion
        // overwrites it and is appended to out before the next one.
        char buf[kConversionLimit + 1];
        const char* p = fmt;
        while (*p) {
            if (*p != '%') {
                out += *p++;
                continue;
            }
            if (p[1] == '%') {
                out += '%';
                p += 2;
                continue;
            }
            ++p;
            FormatSpec s;
            if (*p == '-') s.left = true, ++p;
            else if (*p == '+') ++p;  // numbers never get a forced sign
            if (*p == '0') s.zero = true, ++p;
            if (*p == '*') {
                ++p;
                int w;
                if (takeInt(w)) {
                    // A negative "*" width means left-justify by its absolute value: -6 acts like
                    // "-6" written in the format. INT32_MIN has no positive counterpart in 32
                    // bits, so it is mapped to INT32_MAX instead of being negated.
                    if (w < 0) {
                        s.left = true;
                        w = w == INT32_MIN ? INT32_MAX : -w;
                    }
                    s.width = w;
                }
            } else if (isDigit(*p)) {
                s.width = readDigits(p);
            }
            if (*p == '.') s.point = true, ++p;
            if (*p == '*') {
                ++p;
                int prec;
                // C's rule: a negative precision counts as omitted.
                if (takeInt(prec)) s.precision = prec < 0 ? -1 : prec;
            } else if (s.point) {
                s.precision = readDigits(p);
            }
            if ((p[0] == 'l' || p[0] == 'L') && (p[1] == 'l' || p[1] == 'L')) {
                s.wide = true;
                p += 2;
            } else if ((p[0] == 'I' || p[0] == 'i') && p[1] == '6' && p[2] == '4') {
                s.wide = true;
                p += 3;
            } else if (p[0] == 'l') {
                ++p;  // "l" is 32 bits on the platform these scripts were written for
            }
            char conv = *p;
            // This leaves the whole loop, not just the specifier, so everything after it is
            // dropped: "100% sure" yields "100".
            if (conv == '\0' || conv == ' ' || conv == '\t') break;
            ++p;
            // A percent sign after flags or a width, as in "%5%", prints nothing and takes no
            // argument.
            if (conv == '%') continue;
            // Once the arguments have run out, a specifier prints nothing, but the literal text
            // after it is still copied.
            if (next >= argc) continue;
            char* arg = argv[next++];
            switch (conv) {
                case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': {
                    // The length text and the cast must change together: "I64" makes the formatter
                    // fetch a 64-bit argument, the empty length a 32-bit one.
                    if (s.wide)
                        crt_snprintf(buf, sizeof buf, buildSpec(s, true, "I64", conv).c_str(),
                                     (int64_t)crt_atoi64(arg));
                    else
                        crt_snprintf(buf, sizeof buf, buildSpec(s, true, "", conv).c_str(),
                                     (int32_t)crt_atol(arg));
                    out += buf;
                    break;
                }
                case 'c': {
                    int code = s.wide ? (int)crt_atoi64(arg) : (int)crt_atol(arg);
                    crt_snprintf(buf, sizeof buf, buildSpec(s, true, "", 'c').c_str(), code);
                    out += buf;  // up to a character of code 0, which adds nothing
                    break;
                }
                case 'e': case 'f': case 'g': {
                    crt_format_double(buf, sizeof buf, buildSpec(s, true, "", conv).c_str(),
                                      crt_atof(arg));
                    out += buf;
                    break;
                }
                case 's': {
                    // Unescapes the argument word in place, so the caller's argv is changed.
                    if (_option_escape) dovekUnescape(arg);
                    // Text goes through a growable string instead of buf, so kConversionLimit does
                    // not apply to it.
                    out += crt_strprintf(buildSpec(s, false, "", 's').c_str(), (const char*)arg);
                    break;
                }
                case 'b': {
                    uint64_t v = (uint64_t)crt_atoi64(arg);
                    // Room for 64 binary digits and the terminating zero. Leading zeros are then
                    // skipped except for a last one, so 5 prints "101" and 0 prints "0". Flags,
                    // width and precision play no part here.
                    char bits[65];
                    i64tobin(v, bits, 64);
                    const char* b = bits;
                    while (*b == '0' && b[1]) ++b;
                    out += b;
                    break;
                }
                default:
                    // An unknown letter still uses up its argument and prints that argument's
                    // first character, if it has one.
                    if (arg[0]) out += arg[0];
                    break;
            }
        }
    } catch (const std::exception&) {
        dovekReportException(argv[0], "format string");
        // Drops the text built so far, so callers never see a half-formatted result.
        out.clear();
        return DOVEK_ERROR;
    }
    return DOVEK_OK;
}

}  // namespace

// format formatText ?arg ...?
int dovekCommandFormat(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    std::string out;
    int rc = formatWords(interp, argc, argv, out);
    dovekSetResult(interp, rc ? "" : out.c_str(), rc ? 0 : (int)out.size());
    return rc;
}

// printf formatText ?arg ...?: the formatted text, unchanged, on standard output.
int dovekCommandPrintf(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    std::string out;
    formatWords(interp, argc, argv, out);
    // After a failure out is empty, so nothing is written and the result becomes "0".
    if (!out.empty()) plat::console_write(out.data(), out.size());
    char count[32];
    snprintf(count, sizeof count, "%li", (long)out.size());
    dovekSetResult(interp, count);
    return DOVEK_OK;
}

// ---- scan ---------------------------------------------------------------------------------

int dovekScanSpecLength(const char* format) {
    // Measures from the "%" through the conversion letter. Flags, digits and length letters are
    // not in the set and are stepped over, so "%I64d" gives 5. If no letter from the set follows,
    // the length runs to the end of the format.
    if (!format || *format != '%') return 0;
    const char* p = format + 1;
    while (*p && !strchr("%cdefgiosxnCSXbq", *p)) ++p;
    return (int)(p - format) + (*p ? 1 : 0);
}

int dovekScanSpecWidth(const char* spec) {
    // Answers 0 when no width is written and -1 for a "-" or a ".", which scan rejects. A "*" is
    // stepped over first, so "%*5d" gives 5.
    if (!spec || *spec != '%') return 0;
    const char* p = spec + 1;
    if (*p == '*') ++p;
    if (*p == '-' || strchr(spec, '.')) return -1;
    return readDigits(p);
}

int dovekScanWordLength(const char* text) {
    // Only a space, a tab or the end of the text ends a word; a newline counts as part of it.
    int n = 0;
    while (text[n] && text[n] != ' ' && text[n] != '\t') ++n;
    return n;
}

int dovekScanSuppress(std::string& spec) {
    size_t star = spec.find('*');
    if (star == std::string::npos) return 0;
    spec.erase(star, 1);
    return 1;
}

namespace {

int hexDigit(char c, int base) {
    // A digit too large for the base ends the number just like a letter would: '8' gives -1 in
    // base 8.
    int v = hexdigitval(c);
    return v >= 0 && v < base ? v : -1;
}

// The standard integer reading over at most limit characters (limit < 1: no limit): an
// optional sign, for base 16 (or 0 with a "0x") an optional "0x", digits of the base (base 0:
// "0x" hexadecimal, a leading "0" octal, else decimal). Wraps in 64 bits. Answers false when
// no digit was read.
bool readInteger(const char* text, int limit, int base, uint64_t& value) {
    size_t n = strlen(text);
    if (limit > 0 && (size_t)limit < n) n = (size_t)limit;
    std::string s(text, n);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    bool prefix = i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X');
    if ((base == 16 || base == 0) && prefix) {
        base = 16;
        // The "0x" is skipped only when a hexadecimal digit follows within the limit. Otherwise
        // the "0" is read as the number and reading stops at the "x", so "0xg" gives 0.
        if (i + 2 < s.size() && hexDigit(s[i + 2], 16) >= 0) i += 2;
    } else if (base == 0) {
        base = i < s.size() && s[i] == '0' ? 8 : 10;
    }
    uint64_t v = 0;
    size_t start = i;
    for (int d; i < s.size() && (d = hexDigit(s[i], base)) >= 0; ++i) v = v * (uint64_t)base + (uint64_t)d;
    // A lone sign or a foreign character ends here, and value keeps what it had.
    if (i == start) return false;
    // Negates in unsigned arithmetic, where wrapping is defined. Callers cast the bits to a signed
    // type.
    value = negative ? ~v + 1u : v;
    return true;
}

bool hasLength64(const std::string& spec) {
    for (size_t i = 0; i + 1 < spec.size(); ++i) {
        if ((spec[i] == 'l' || spec[i] == 'L') && (spec[i + 1] == 'l' || spec[i + 1] == 'L')) return true;
        if ((spec[i] == 'I' || spec[i] == 'i') && spec.compare(i + 1, 2, "64") == 0) return true;
    }
    return false;
}

std::string decimal(int64_t v) { return crt_strprintf("%I64d", v); }

// lastName is the index in argv of the last name used; it starts at 2, the format word, so the
// first name is argv[3]. count becomes the command's result unless a value does.
struct ScanState {
    dovekInterp* interp;
    int argc;
    char** argv;
    int lastName = 2;
    long count = 0;
};

// Stores a value in the next name; answers true when the names had run out and the value
// became the result.
bool store(ScanState& st, const std::string& value) {
    // Callers must return at once on true, or the count set at the end of scanWords would replace
    // the value. Scanning "42" with "%d" and no names therefore answers 42.
    if (st.lastName + 1 >= st.argc) {
        dovekSetResult(st.interp, value.c_str());
        return true;
    }
    dovekSetVar(st.interp, st.argv[++st.lastName], value.c_str());
    ++st.count;
    return false;
}

// Walks format and input side by side. A conversion that reads nothing usable leaves its name
// unused, so the next value goes there.
int scanWords(dovekInterp* interp, int argc, char** argv) {
    ScanState st{interp, argc, argv};
    const char* in = argv[1];
    const char* f = argv[2];
    long passed = 0;
    auto skipBlanks = [&] {
        while (*in == ' ' || *in == '\t') ++in;
    };
    auto fail = [&](const char* what, const std::string& spec) {
        dovekSetErrorMsg(interp, "%s: %s '%s' at level %i in %s\r\n", argv[0], what, spec.c_str(),
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    };
    skipBlanks();
    while (*f) {
        if (*f != '%') {
            // A literal that differs from the input is passed over in the format only; the input
            // stays put and scanning goes on.
            if (*in && *in == *f) ++in;
            ++f;
            ++passed;
            continue;
        }
        int len = dovekScanSpecLength(f);
        std::string spec(f, (size_t)len);
        f += len;
        char conv = spec.size() > 1 ? spec.back() : '%';
        if (conv == '%' || conv == 'q') continue;
        // The length function also stops at e, C and S, but there is no reader for them, so they
        // end here with an error.
        if (!strchr("cdfgiosxXnb", conv)) {
            dovekSetErrorMsg(interp, "scan: Unhandled specifier %%%c at level %i in %s\r\n", conv,
                             dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        // Handled before the end-of-input check, so it works after all input is read. It stores
        // the number of literal format characters passed and is counted even when no name is left.
        if (conv == 'n') {
            if (st.lastName + 1 < argc) {
                dovekSetVar(interp, argv[++st.lastName], std::to_string(passed).c_str());
            }
            ++st.count;
            continue;
        }
        int width = dovekScanSpecWidth(spec.c_str());
        if (width < 0 || (conv == 'c' && width != 0) || spec.find('[') != std::string::npos)
            return fail("Invalid format specifier", spec);
        std::string plain = spec;
        bool suppress = spec.size() > 1 && spec[1] == '*';
        if (suppress) dovekScanSuppress(plain);
        skipBlanks();
        // Text is exempt: at the end of the input "%s" finds an empty word and stores nothing.
        if (!*in && conv != 's') return fail("String exhausted at", spec);
        bool wide = hasLength64(plain);
        switch (conv) {
            case 'b': {
                // At most 64 digits are taken, so the shifts below lose no bit. "101" gives 5, and
                // no digit at all gives 0.
                std::string digits;
                while (digits.size() < 64 && (*in == '0' || *in == '1')) digits += *in++;
                uint64_t v = 0;
                for (char c : digits) v = v << 1 | (uint64_t)(c - '0');
                if (!suppress && store(st, crt_strprintf("%I64u", v))) return DOVEK_OK;
                break;
            }
            case 'c': {
                if (suppress) {
                    ++st.count;  // c counts even when nothing is stored
                    break;
                }
                // Read as signed, so a byte above 127 gives a negative number: 0xE9 is stored as
                // -23.
                signed char c = (signed char)*in++;
                if (store(st, std::to_string((int)c))) return DOVEK_OK;
                break;
            }
            case 'd': {
                // The sign and digits are taken from the input whole, and the width then limits
                // only how much of them is read: "%2d" on "12345" gives 12 and moves past all five
                // digits.
                std::string collected;
                while (collected.size() < 64 && (*in == '+' || *in == '-')) collected += *in++;
                while (collected.size() < 64 && isDigit(*in)) collected += *in++;
                uint64_t v;
                if (suppress || !readInteger(collected.c_str(), width, 10, v)) break;
                // Printed with the same width (and "0" flag) as written.
                std::string digits;
                // The digits right after the "%" are reused for printing, so "%05d" on "42" stores
                // "00042".
                for (size_t i = 1; i < plain.size() && isDigit(plain[i]); ++i) digits += plain[i];
                std::string value = wide ? crt_strprintf(("%" + digits + "I64d").c_str(), (int64_t)v)
                                         : crt_strprintf(("%" + digits + "d").c_str(), (int32_t)v);
                if (store(st, value)) return DOVEK_OK;
                break;
            }
            case 'i': case 'x': case 'X': case 'o': {
                int base = conv == 'i' ? 0 : conv == 'o' ? 8 : 16;
                uint64_t v;
                if (suppress || !readInteger(in, width, base, v)) break;
                size_t rest = strlen(in);
                // The step does not depend on how many digits were read: it is the width, or else
                // the whole word, so "%i" on "12abc" gives 12 and passes all five characters.
                // Taking the smaller of step and rest keeps in from running beyond the terminating
                // zero.
                size_t step = width > 0 ? (size_t)width : (size_t)dovekScanWordLength(in);
                in += step < rest ? step : rest;
                if (store(st, wide ? decimal((int64_t)v) : decimal((int32_t)v))) return DOVEK_OK;
                break;
            }
            case 'f': case 'g': {
                // A width limits the text that is parsed, but the whole word is stepped over
                // afterwards.
                std::string field = width > 0 ? std::string(in, strnlen(in, (size_t)width)) : std::string(in);
                const char* end = nullptr;
                double d = crt_strtod(field.c_str(), &end);
                if (suppress || end == field.c_str()) break;
                bool dbl = plain.find('l') != std::string::npos;
                // Without an "l" the value is rounded to float: "16777217" becomes 16777216 with
                // "%f" and stays exact with "%lf".
                double value = dbl ? d : (double)(float)d;
                std::string text;
                std::string out;
                if (width > 0) {
                    // The width is used as precision too, which makes more digits than wanted; the
                    // cut below shortens them.
                    std::string s = "%" + std::to_string(width) + "." + std::to_string(width) + conv;
                    // The first call only measures. The second writes into a string with one extra
                    // byte for the terminating zero, which the resize then removes.
                    int n = crt_format_double(nullptr, 0, s.c_str(), value);
                    out.assign((size_t)n + 1, '\0');
                    crt_format_double(out.data(), out.size(), s.c_str(), value);
                    out.resize((size_t)n);
                    size_t point = out.find('.');
                    // Cuts only when the point lies inside the width, so no digit of the whole
                    // part is lost. "%4f" on "3.14159" parses "3.14", prints "3.1400" and keeps
                    // "3.14"; "%2f" on "12" keeps "12.00".
                    if (point != std::string::npos && point < (size_t)width && out.size() > (size_t)width)
                        out.resize((size_t)width);
                } else {
                    std::string s = std::string("%") + conv;
                    int n = crt_format_double(nullptr, 0, s.c_str(), value);
                    out.assign((size_t)n + 1, '\0');
                    crt_format_double(out.data(), out.size(), s.c_str(), value);
                    out.resize((size_t)n);
                }
                in += dovekScanWordLength(in);
                if (store(st, out)) return DOVEK_OK;
                break;
            }
            case 's': {
                int n = dovekScanWordLength(in);
                if (n == 0) break;
                // The width shortens only what is stored: "%3s" on "abcdef" stores "abc", and the
                // next conversion starts after the whole word.
                std::string word(in, (size_t)(width > 0 && width < n ? width : n));
                in += n;
                if (!suppress && store(st, word)) return DOVEK_OK;
                break;
            }
        }
    }
    // Reached when the format is used up without a value having become the result.
    dovekSetResult(interp, std::to_string(st.count).c_str());
    return DOVEK_OK;
}

}  // namespace

// scan input format ?name ...?
int dovekCommandScan(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    try {
        // Variables set before an error or exception keep their new values; nothing is rolled
        // back.
        return scanWords(interp, argc, argv);
    } catch (const std::exception&) {
        dovekReportException("dovekCommandScan", nullptr);
        return DOVEK_ERROR;
    }
}
