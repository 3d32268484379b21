// Small number commands: Fibonacci numbers, fractional and integral parts, rounding, vulgar
// fractions, bit reversal, floating remainder, mode, median and mean, truth tests over
// lists of numbers and a tolerance test.
//
// Integers are read as decimal text (positions, counts and places 32-bit, values 64-bit),
// reals with the runtime's text-to-double conversion; doubles are written in the runtime's
// forms (support/crtnum.h).
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/language/convert.h"
#include "commands/language/values.h"
#include "support/crtnum.h"
#include "support/numtext.h"

namespace {

int setText(dovekInterp* interp, const std::string& s) {
    dovekSetResult(interp, s.c_str());
    return DOVEK_OK;
}

int fib(dovekInterp* interp, int argc, char** argv) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    long n = crt_atol(argv[1]);
    if (n < 0) n = 0;
    // With F(1) = F(2) = 1, F(93) is 12200160415121876738, the last Fibonacci number that fits in
    // 64 unsigned bits.
    if (n > 93) {
        dovekSetErrorMsg(interp, "%s: %li Overflow at level %i in %s\r\n", argv[0], n,
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    return setText(interp, crt_strprintf("%" PRIu64, fib64((int)n)));
}

// Answers the digits after the decimal point, rounded to 1 to 10 places. With 2 places, -3.25 has
// the fraction "-0.25"; the sign, the leading zero and the point are stripped in that order,
// leaving "25". Zeros after the point survive because the zero loop stops at the point: 0.05 gives
// "05".
int fpart(dovekInterp* interp, int argc, char** argv) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    long places = argc > 2 ? crt_atol(argv[2]) : 10;
    if (places < 1) places = 1;
    if (places > 10) places = 10;
    double ip;
    double frac = std::modf(crt_atof(argv[1]), &ip);
    std::string s = crt_strprintf("%-.*f", (int)places, frac);
    size_t i = 0;
    while (i < s.size() && s[i] == '-') i++;
    while (i < s.size() && s[i] == '0') i++;
    while (i < s.size() && s[i] == '.') i++;
    return setText(interp, s.substr(i));
}

// Runs a handler inside a catch-all that reports a fault as an exception of where.
template <typename F>
int guarded(const char* where, F&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        dovekReportException(where, e.what());
    } catch (...) {
        dovekReportException(where, nullptr);
    }
    return DOVEK_ERROR;
}

}  // namespace

int dovekCommandFib(dovekInterp* interp, int argc, char** argv, void*) {
    return guarded("dovekCommandFib", [&] { return fib(interp, argc, argv); });
}

int dovekCommandFPart(dovekInterp* interp, int argc, char** argv, void*) {
    return guarded("dovekCommandFPart", [&] { return fpart(interp, argc, argv); });
}

// Serves two commands told apart by argv[0]: "integral" answers the whole part, any other name the
// fraction. modf cuts toward zero and both parts keep the sign, so -2.75 splits into -2 and -0.75.
int dovekCommandFraction(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    double ip;
    double frac = std::modf(crt_atof(argv[1]), &ip);
    if (strcmp(argv[0], "integral") == 0) return setText(interp, crt_strprintf("%.0f", ip));
    return setText(interp, crt_strprintf("%.15f", frac));
}

int dovekCommandRound(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    long places = argc > 2 ? crt_atol(argv[2]) : 0;
    if (places < 0) places = 0;
    double x = crt_atof(argv[1]);
    // Beyond 308 places the scale is infinite for every value: no rounding step applies.
    double scaled = x * std::pow(10.0, (double)places);
    // A finite product also proves that places is at most 308, so the narrowing to unsigned short
    // loses nothing. Infinite or NaN input fails the test too and is printed unrounded.
    double r = std::isfinite(scaled) ? roundto(x, (unsigned short)places) : x;
    return setText(interp, crt_strprintf("%.*f", (int)places, r));
}

// Searches for the fraction with the smallest denominator that equals the fractional part of the
// number. The sign and the whole part are dropped: 2.75 answers "3/4", or "3.0/4.0" with -float.
// Any other extra word is read as the precision, and the last one wins.
int dovekCommandVfract(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    bool asFloat = false;
    long precision = 6;
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "-float") == 0) asFloat = true;
        else precision = crt_atol(argv[i]);
    }
    if (precision < 1) precision = 1;
    if (precision > 15) precision = 15;
    std::string t = argv[1];
    size_t b = 0;
    while (b < t.size() && t[b] == '-') b++;
    while (b < t.size() && t[b] == '+') b++;
    t.erase(0, b);
    while (!t.empty() && t.back() == '0') t.pop_back();
    double ip;
    double frac = std::modf(std::fabs(crt_atof(t.c_str())), &ip);
    double r = roundto(frac, (unsigned short)precision);
    // Written as a negated test so that NaN is caught along with zero. The upper bound catches
    // fractions that round up to a whole, such as 0.9999999 at 6 places.
    if (!(r > 0.0) || r >= 1.0) return setText(interp, "");
    // For each denominator only the numerators next to r * d can give r exactly.
    for (long d = 2; d <= 10000; d++) {
        // The product may land just beside a whole number, hence the neighbours on both sides. For
        // r = 0.75, d = 2 and d = 3 give no equal quotient; d = 4 gives mid = 3, and 3/4 matches.
        // Denominators rise, so the first match is already in lowest terms.
        long mid = (long)std::floor(r * (double)d);
        for (long n = mid - 1; n <= mid + 1; n++) {
            if (n < 1 || n >= d) continue;
            if ((double)n / (double)d == r)
                return setText(interp, asFloat ? crt_strprintf("%li.0/%li.0", n, d)
                                               : crt_strprintf("%li/%li", n, d));
        }
    }
    // No denominator up to 10000 fits, so the argument comes back as typed. 0.333333 ends here,
    // because it is not exactly 1/3.
    return setText(interp, argv[1]);
}

// Reverses the order of the bits within the chosen width, 64 unless an option says otherwise; the
// last width option wins. Without a value it works on 0.
int dovekCommandBit(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    if (strcmp(argv[1], "invert") != 0) return DOVEK_ERROR;
    int64_t value = 0;
    if (argc > 2 && dovekReadCastValue(interp, argv[0], argv[2], &value, nullptr))
        return DOVEK_ERROR;
    int width = 64;
    for (int i = 3; i < argc; i++) {
        if (strcmp(argv[i], "-8") == 0) width = 8;
        else if (strcmp(argv[i], "-16") == 0) width = 16;
        else if (strcmp(argv[i], "-32") == 0) width = 32;
        else if (strcmp(argv[i], "-64") == 0) width = 64;
    }
    // The casts below keep only the low bits of the chosen width: 257 with -8 is cut to 1, whose
    // reversal is 128.
    uint64_t u = (uint64_t)value;
    switch (width) {
        case 8: return setText(interp, crt_strprintf("%u", (unsigned)revbits8((uint8_t)u)));
        case 16: return setText(interp, crt_strprintf("%u", (unsigned)revbits16((uint16_t)u)));
        case 32: return setText(interp, crt_strprintf("%" PRIu32, revbits32((uint32_t)u)));
        default: return setText(interp, crt_strprintf("%" PRIu64, revbits64(u)));
    }
}

// Negative operands are raised to 0 before the zero test, so a negative divisor is reported as a
// division by zero and a negative dividend gives 0.000000.
int dovekCommandFmod(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    double x = crt_atof(argv[1]), y = crt_atof(argv[2]);
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (y == 0) {
        dovekSetErrorMsg(interp, "%s: Division by zero at level %i in %s\r\n", argv[0],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    return setText(interp, crt_strprintf("%f", std::fmod(x, y)));
}

// Counts by comparing text, so "1" and "1.0" are different values. bestCount starts at 1, so a
// value must occur at least twice to be a mode. The strict comparison keeps the earliest value on
// a tie: 1 2 2 1 answers 1.
int dovekCommandMode(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    int best = -1, bestCount = 1;
    for (int i = 1; i < argc; i++) {
        int count = 0;
        for (int j = 1; j < argc; j++)
            if (strcmp(argv[i], argv[j]) == 0) count++;
        if (count > bestCount) {
            bestCount = count;
            best = i;
        }
    }
    if (best < 0) {
        dovekSetErrorMsg(interp, "%s: Series has no mode at level %i in %s\r\n", argv[0],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    return setText(interp, argv[best]);
}

// The argument check guarantees at least one value, so the index below cannot go under zero. Five
// values give (5 + 1) / 2 - 1 = 2, four give 5 / 2 - 1 = 1.
int dovekCommandMedian(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    std::vector<double> v;
    for (int i = 1; i < argc; i++) v.push_back(crt_atof(argv[i]));
    std::sort(v.begin(), v.end(), [](double a, double b) { return a < b; });
    // The lower middle value for an even count.
    return setText(interp, crt_strprintf("%15.15f", v[(v.size() + 1) / 2 - 1]));
}

// The argument check also keeps the divisor, argc - 1, at one or more.
int dovekCommandMean(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    double sum = 0;
    for (int i = 1; i < argc; i++) sum += crt_atof(argv[i]);
    return setText(interp, crt_strprintf("%15.15f", sum / (argc - 1)));
}

// Both answers are gathered in one pass and argv[0] picks one: "all" needs every value nonzero,
// any other name needs just one. Values are read as integers, so 0.5 counts as zero.
int dovekCommandAllAny(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    bool all = strcmp(argv[0], "all") == 0;
    bool any = false, every = true;
    for (int i = 1; i < argc; i++) {
        if (crt_atoi64(argv[i]) != 0) any = true;
        else every = false;
    }
    return setText(interp, (all ? every : any) ? "1" : "0");
}

// Tests whether a value lies within a percentage of a target, 10 percent by default and with both
// ends included: 95 against 100 is tested on 90 to 110 and answers 1.
int dovekCommandInrange(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    int64_t value = crt_atoi64(argv[1]);
    int64_t target = crt_atol(argv[2]);
    int64_t percent = argc > 3 ? crt_atol(argv[3]) : 10;
    if (percent < 0) percent = 0;
    // The magnitude keeps the tolerance from going negative, which would turn the range around: a
    // target of -100 gives -110 to -90.
    int64_t size = target < 0 ? -target : target;
    // Multiplying before dividing keeps small targets from losing their tolerance early. The
    // division still drops the remainder: 15 at 10 percent gives 150 / 100 = 1, so the range is 14
    // to 16.
    int64_t tolerance = size * percent / 100;
    return setText(interp, value >= target - tolerance && value <= target + tolerance ? "1" : "0");
}
