// The math functions of expressions: name(arguments), each argument an expression of its
// own for the engine. Floating-point results are written with fifteen decimals, integer
// results as signed 64-bit decimal.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/expr.h"
#include "support/console.h"
#include "support/crtnum.h"
#include "support/numtext.h"
#include "support/random.h"
#include "support/strings.h"

namespace {

struct FunctEntry {
    const char* name;
    int arity;
};

// The forty functions in table order, then "error", which is an entry but no function.
const FunctEntry kFuncts[DOVEK_FUNCT_COUNT + 1] = {
    {"abs", 1},     {"acos", 1},     {"asin", 1},  {"atan", 1},    {"bool", 1},
    {"ceil", 1},    {"decr", 1},     {"div", 2},   {"cos", 1},     {"cosh", 1},
    {"degrees", 1}, {"double", 1},   {"exp", 1},   {"fib", 1},     {"fix", 1},
    {"floor", 1},   {"fmod", 2},     {"fraction", 1}, {"hypot", 2}, {"incr", 1},
    {"int", 1},     {"integral", 1}, {"log", 1},   {"log10", 1},   {"max", 2},
    {"min", 2},     {"mul", 2},      {"pow", 2},   {"rand", 0},    {"rnd", 2},
    {"round", 2},   {"sgn", 1},      {"sin", 1},   {"sinh", 1},    {"sqr", 1},
    {"sqrt", 1},    {"srand", 0},    {"tan", 1},   {"tanh", 1},    {"wide", 1},
    {"error", 1}};

// The largest n whose Fibonacci number fits a signed 64-bit integer.
constexpr int kFibLimit = 92;
// Decimal places that round(x, n) accepts; other counts are taken as the nearest of these.
constexpr int kRoundMaxDigits = 15;
// The conversion factor degrees() uses.
constexpr double kDegreesPerRadian = 57.29577951471995;

const char* const kZeroFloat = "0.000000000000000";

bool is(const char* name, const char* fn) { return str_icmp(name, fn) == 0; }

char* floatText(double x) { return strdup(crt_strprintf("%15.15f", x).c_str()); }

char* intText(int64_t v) {
    char buf[32];
    snprintf(buf, sizeof buf, "%" PRId64, v);
    return strdup(buf);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

char* domainError(dovekInterp* interp, const char* name, const char* arg) {
    dovekSetErrorMsg(interp, "%s(%s): Domain error at level %i in %s\r\n", name, arg,
                     dovekFrameLevel(interp), dovekProcName(interp));
    return nullptr;
}

// One argument. The text is read as a double (x), a 32-bit integer (l) or a 64-bit integer
// (ll), as each function needs.
char* oneArgument(dovekInterp* interp, const char* name, const std::string& arg) {
    const char* t = arg.c_str();
    double x = crt_atof(t);
    if (is(name, "abs")) return floatText(std::fabs(x));
    if (is(name, "bool")) {
        if (isnumber(t)) return intText(crt_atol(t) != 0 ? 1 : 0);
        return intText(str_icmp(t, "true") == 0 ? 1 : 0);
    }
    if (is(name, "srand")) {
        RandSeed((uint32_t)crt_atol(t));
        return intText(0);
    }
    if (is(name, "incr")) return intText((int64_t)((uint64_t)crt_atoi64(t) + 1u));
    if (is(name, "decr")) return intText((int64_t)((uint64_t)crt_atoi64(t) - 1u));
    if (is(name, "int") || is(name, "wide"))
        return intText(x >= 0 ? crt_atoi64(t) : crt_dtoi64(std::floor(x)));
    if (is(name, "acos") || is(name, "asin")) {
        if (x < -1.0 || x > 1.0) return domainError(interp, name, t);
        return floatText(is(name, "acos") ? std::acos(x) : std::asin(x));
    }
    if (is(name, "atan")) return floatText(std::atan(x));
    if (is(name, "ceil")) return floatText(std::ceil(x));
    if (is(name, "cos")) return floatText(std::cos(x));
    if (is(name, "cosh")) return floatText(std::cosh(x));
    if (is(name, "floor")) return floatText(std::floor(x));
    if (is(name, "exp")) return floatText(std::exp(x));
    if (is(name, "double")) return floatText(x);
    if (is(name, "fix")) return intText(trunc64(x));
    if (is(name, "fib")) {
        // Iterative and exact up to the last value that fits; larger n are refused.
        int32_t n = crt_atol(t);
        if (n < 1) return intText(0);
        if (n > kFibLimit) return domainError(interp, name, t);
        return intText((int64_t)fibonacci(n));
    }
    if (is(name, "fraction")) return floatText(fracpart(x));
    if (is(name, "integral")) return intText(crt_atol(t));
    if (is(name, "round")) return strdup(crt_strprintf("%.0f", roundto(x, 0)).c_str());
    if (is(name, "sin")) return floatText(std::sin(x));
    if (is(name, "sinh")) return floatText(std::sinh(x));
    if (is(name, "tan")) return floatText(std::tan(x));
    if (is(name, "tanh")) return floatText(std::tanh(x));
    if (is(name, "log") || is(name, "log10")) {
        if (x < 0) return domainError(interp, name, t);
        return floatText(is(name, "log") ? std::log(x) : std::log10(x));
    }
    if (is(name, "sqr")) return floatText(x * x);
    if (is(name, "sqrt")) {
        if (x < 0) return domainError(interp, name, t);
        return floatText(std::sqrt(x));
    }
    if (is(name, "sgn")) return intText(x > 0 ? 1 : (x < 0 ? -1 : 0));
    if (is(name, "degrees")) return floatText(x * kDegreesPerRadian);
    dovekSetErrorMsg(interp, "function: Error, wrong # of args (%li) for '%s' at level %i in %s\r\n",
                     1L, name, dovekFrameLevel(interp), dovekProcName(interp));
    return strdup(kZeroFloat);
}

// A bound of rnd: negative values are 0, values above 2147483646 are 2147483647.
int rndBound(const char* t) {
    int32_t v = crt_atol(t);
    if (v < 0) return 0;
    if (v > 2147483646) return 2147483647;
    return v;
}

char* twoArguments(dovekInterp* interp, const char* name, const std::string& sa,
                   const std::string& sb) {
    double a = crt_atof(sa.c_str()), b = crt_atof(sb.c_str());
    if (is(name, "div")) return floatText(b == 0 ? 0.0 : a / b);
    if (is(name, "mul")) return floatText(a * b);
    if (is(name, "fmod")) return floatText(std::fmod(a, b));
    if (is(name, "hypot")) return floatText(std::hypot(a, b));
    if (is(name, "max")) return floatText(b < a ? a : b);
    if (is(name, "min")) return floatText(a < b ? a : b);
    if (is(name, "pow")) {
        if (b > 1000) {
            dovekSetErrorMsg(interp, "Error: RValue overflow - pow(%s,%s) at level %i in %s\r\n",
                             sa.c_str(), sb.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
            return nullptr;
        }
        return floatText(std::pow(a, b));
    }
    if (is(name, "round")) {
        // The digit count is kept to what a double carries, so the rounding and the format
        // are always defined.
        int32_t n = crt_atol(sb.c_str());
        if (n < 0) n = 0;
        if (n > kRoundMaxDigits) n = kRoundMaxDigits;
        std::string fmt = "%." + std::to_string(n) + "f";
        char buf[512];
        crt_format_double(buf, sizeof buf, fmt.c_str(), roundto(a, (unsigned short)n));
        return strdup(buf);
    }
    if (is(name, "rnd")) return intText(MTRandRange(rndBound(sa.c_str()), rndBound(sb.c_str())));
    dovekSetErrorMsg(interp, "Error: Wrong number of arguments (%li) for function '%s' at level %i in %s\r\n",
                     2L, name, dovekFrameLevel(interp), dovekProcName(interp));
    return strdup("0");
}

// Evaluates one argument (blanks around it do not count). Answers false when the
// evaluation failed with a code; *has tells whether a value came back.
bool evalArgument(dovekInterp* interp, dovekExprText expr, size_t from, size_t to,
                  std::string& out, bool& has, int* code) {
    has = false;
    out.clear();
    while (from < to && isBlank(expr.text[from])) from++;
    while (to > from && isBlank(expr.text[to - 1])) to--;
    if (to <= from) return true;
    int c = 0;
    char* v = dovekEvalInfixText(
        interp, dovekExprText{expr.text + from, expr.mask ? expr.mask + from : nullptr, to - from},
        &c);
    if (c) {
        free(v);
        if (code) *code = c;
        return false;
    }
    if (v) {
        out = v;
        has = true;
        free(v);
    }
    return true;
}

}  // namespace

unsigned short dovekIsFunct(const char* name) {
    if (!name) return 0;
    for (int i = 0; i < DOVEK_FUNCT_COUNT; i++)
        if (str_icmp(name, kFuncts[i].name) == 0) return 1;
    return 0;
}

int dovekFunctArity(const char* name) {
    if (!name) return -1;
    for (const FunctEntry& f : kFuncts)
        if (strcmp(name, f.name) == 0) return f.arity;
    return -1;
}

const char* dovekFunctName(int index) {
    return index >= 0 && index < DOVEK_FUNCT_COUNT ? kFuncts[index].name : nullptr;
}

char* dovekEvalFunctText(dovekInterp* interp, const char* name, dovekExprText expr,
                         size_t* pos, int* code) {
    if (code) *code = 0;
    if (!interp || !name || !expr.text || !pos) {
        if (code) *code = DOVEK_ERROR;
        return nullptr;
    }
    size_t p = *pos;
    while (p < expr.len && isBlank(expr.text[p])) p++;
    if (p >= expr.len || expr.text[p] != '(') {
        dovekSetErrorMsg(interp, "Syntax error in '%s' at level %i in %s\r\n", name,
                         dovekFrameLevel(interp), dovekProcName(interp));
        if (code) *code = DOVEK_ERROR;
        return nullptr;
    }
    // The matching parenthesis; the first comma outside inner parentheses (and outside
    // pasted text) separates the two arguments.
    int depth = 0;
    size_t close = expr.len, comma = expr.len;
    for (size_t i = p; i < expr.len; i++) {
        char c = expr.text[i];
        if (c == '(') {
            depth++;
        } else if (c == ')') {
            if (--depth == 0) {
                close = i;
                break;
            }
        } else if (c == ',' && depth == 1 && comma == expr.len &&
                   !(expr.mask && expr.mask[i])) {
            comma = i;
        }
    }
    if (close >= expr.len) {
        if (_option_verbose || _global_debug) {
            std::string rest(expr.text + p, expr.len - p);
            ConsolePrintf("Expression in function '%s' '%s' has ", name, rest.c_str());
            ConsolePrintf("too many (");
            ConsolePrintf("\r\n");
        }
        if (code) *code = DOVEK_ERROR;
        return nullptr;
    }
    *pos = close;

    std::string a, b;
    bool hasA = false, hasB = false;
    char* r = nullptr;
    if (comma == expr.len) {
        if (!evalArgument(interp, expr, p + 1, close, a, hasA, code)) return nullptr;
        bool empty = true;
        for (size_t i = p + 1; i < close; i++) empty = empty && isBlank(expr.text[i]);
        if (empty) {
            if (is(name, "rand"))
                r = strdup(crt_strprintf("%.15f", MTRandRange(0, 2147483647) / 2147483647.0).c_str());
            else
                r = strdup(kZeroFloat);
        } else if (hasA) {
            r = oneArgument(interp, name, a);
        }
    } else {
        if (!evalArgument(interp, expr, p + 1, comma, a, hasA, code)) return nullptr;
        if (!evalArgument(interp, expr, comma + 1, close, b, hasB, code)) return nullptr;
        if (hasA && hasB) {
            r = twoArguments(interp, name, a, b);
        } else {
            dovekSetErrorMsg(interp, "Error: Improper argument for function %s(%s,%s) at level %i in %s\r\n",
                             name, a.c_str(), b.c_str(), dovekFrameLevel(interp),
                             dovekProcName(interp));
            r = strdup(kZeroFloat);
        }
    }
    if (r && !*r) {
        free(r);
        r = nullptr;
    }
    if (!r && code && !*code) *code = DOVEK_ERROR;
    return r;
}

char* dovekEvalFunct(dovekInterp* interp, const char* name, const char** position) {
    if (!position || !*position) return nullptr;
    size_t pos = 0;
    char* r = dovekEvalFunctText(interp, name,
                                 dovekExprText{*position, nullptr, strlen(*position)}, &pos,
                                 nullptr);
    if (r || pos > 0) *position += pos;
    return r;
}
