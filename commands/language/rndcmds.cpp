// The random-number commands: srand (the runtime generator's seed), rnd and rnd64 (integers
// between two bounds), rndseq (no value twice in a row) and randomstr (random strings).
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/language/lists.h"
#include "support/crtnum.h"
#include "support/numtext.h"
#include "support/random.h"

long long dovekLastRndseq = 0;

namespace {

// A bound must look like a number: the radix-aware reader takes any text, reading "abc" as 0.
bool readBound(dovekInterp* interp, const char* cmd, const char* text, int64_t* out) {
    const char* p = text;
    bool prefixed = strncasecmp(p, "0x", 2) == 0 || strncasecmp(p, "&h", 2) == 0 ||
                    strncasecmp(p, "0b", 2) == 0 || strncasecmp(p, "&b", 2) == 0 ||
                    strncasecmp(p, "0o", 2) == 0;
    if (!prefixed && (*p == '-' || *p == '+')) p++;
    if ((!prefixed && !isdigit((unsigned char)*p)) || ParseInteger(interp, text, out) != 0) {
        dovekSetErrorMsg(interp, "%s: Unknown type %s at level %i in %s\r\n", cmd, text, dovekFrameLevel(interp),
                         dovekProcName(interp));
        return false;
    }
    return true;
}

// The absolute value of the low 32 bits; the one value without a positive counterpart
// (-2147483648) counts as 2147483647.
int abs32(int64_t v) {
    int32_t low = (int32_t)(uint32_t)(uint64_t)v;
    return low == INT32_MIN ? INT32_MAX : low < 0 ? -low : low;
}

int64_t abs64clamped(int64_t v) { return v == INT64_MIN ? INT64_MAX : v < 0 ? -v : v; }

// One full 32-bit output of MT19937 (seeding it from the time first, as every draw does).
uint64_t draw32() { return (uint32_t)MTRandRange(INT32_MIN, INT32_MAX) ^ 0x80000000u; }

// A uniform value in [lo, hi] (0 <= lo <= hi) from two 32-bit outputs per try, rejecting the
// top partial block so that every value is equally likely.
int64_t uniform64(int64_t lo, int64_t hi) {
    uint64_t width = (uint64_t)(hi - lo) + 1;  // at most 2^63
    uint64_t limit = UINT64_MAX - UINT64_MAX % width;
    uint64_t r;
    do r = (draw32() << 32) | draw32();
    while (r >= limit);
    return lo + (int64_t)(r % width);
}

void setNumber(dovekInterp* interp, long long v) { dovekSetResult(interp, std::to_string(v).c_str()); }

}  // namespace

int dovekCommandSrand(dovekInterp* interp, int argc, char** argv, void*) {
    (void)interp;
    RandSeed(argc > 1 ? (uint32_t)crt_atol(argv[1]) : 0);
    return DOVEK_OK;
}

int dovekCommandRnd(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 3) return dovekArgCountError(interp, argc, argv);
    int64_t a, b;
    if (!readBound(interp, argv[0], argv[1], &a) || !readBound(interp, argv[0], argv[2], &b))
        return DOVEK_ERROR;
    setNumber(interp, MTRandRange(abs32(a), abs32(b)));
    return DOVEK_OK;
}

int dovekCommandRnd64(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 3) return dovekArgCountError(interp, argc, argv);
    int64_t a, b;
    if (!readBound(interp, argv[0], argv[1], &a) || !readBound(interp, argv[0], argv[2], &b))
        return DOVEK_ERROR;
    a = abs64clamped(a);
    b = abs64clamped(b);
    if (a > b) std::swap(a, b);
    if (b < 0x80000000LL) setNumber(interp, MTRandRange((int)a, (int)b));
    else setNumber(interp, uniform64(a, b));
    return DOVEK_OK;
}

int dovekCommandRndseq(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 3) return dovekArgCountError(interp, argc, argv);
    auto bound = [](const char* s) {
        long v = crt_atol(s);
        return v < 0 || v > 2147483646 ? 2147483647 : (int)v;
    };
    int lo = bound(argv[1]), hi = bound(argv[2]);
    long long v = MTRandRange(lo, hi);
    for (int tries = 0; v == dovekLastRndseq && tries < 1000 && lo != hi; tries++) v = MTRandRange(lo, hi);
    dovekLastRndseq = v;
    setNumber(interp, v);
    return DOVEK_OK;
}

int dovekCommandRandomstr(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    long length = crt_atol(argv[1]);
    if (length < 1) length = 0;
    long cls = argc > 2 ? crt_atol(argv[2]) : 0;
    if (cls > 16) cls = 16;
    bool nocomplain = false;
    const char* name = nullptr;
    for (int k = 2; k < argc; k++) {
        if (strcmp(argv[k], "-nocomplain") == 0) nocomplain = true;
        else if (strcmp(argv[k], "-var") == 0 && k + 1 < argc) name = argv[++k];
    }
    char* s = (char*)malloc((size_t)length + 1);
    if (!s) return DOVEK_ERROR;
    RandomString(s, (int)length, (int)cls, 1);
    if (!name) {
        dovekSetResult(interp, s, (int)length);
        free(s);
        return DOVEK_OK;
    }
    if (dovekGetVar(interp, name, -1) && !nocomplain) {
        free(s);
        dovekSetErrorMsg(interp, "%s: Variable '%s' exists at level %i in %s\r\n", argv[0], name,
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    dovekVar* v = dovekSetVar(interp, name, "") == 0 ? dovekGetVar(interp, name, -1) : nullptr;
    if (!v) {
        free(s);
        dovekSetErrorMsg(interp, "%s: Failed to set '%s' at level %i in %s\r\n", argv[0], name,
                         dovekFrameLevel(interp), dovekProcName(interp));
        dovekSetResult(interp, "0");
        return DOVEK_ERROR;
    }
    // The value takes the string's whole length: the byte class may hold zero bytes.
    free(v->val);
    v->val = s;
    v->size = (int)length;
    v->changed = 1;
    if (v->parent) dovekPropagateLinks(v);
    dovekSetResult(interp, "1");
    return DOVEK_OK;
}
