// Comparison operators as commands, answering "1" or "0": the relational operators
// `>`, `>=`, `<`, `<=`, `==`, `!=` compare numbers when both operands are numbers and text
// otherwise; the word operators `eq` `ne` `lt` `gt` `le` `ge`, their case-insensitive forms
// ending in "i" and the length-limited `eqn` and `nen` always compare text.
#include <cstdint>
#include <cstring>

#include "commands/commands.h"
#include "support/crtnum.h"
#include "support/numtext.h"

namespace {

enum Relation { REL_NONE, REL_EQ, REL_NE, REL_LT, REL_GT, REL_LE, REL_GE };

// The relation of a relational operator word.
Relation relationOfSymbol(const char* op) {
    if (strcmp(op, "==") == 0) return REL_EQ;
    if (strcmp(op, "!=") == 0) return REL_NE;
    if (strcmp(op, "<") == 0) return REL_LT;
    if (strcmp(op, ">") == 0) return REL_GT;
    if (strcmp(op, "<=") == 0) return REL_LE;
    if (strcmp(op, ">=") == 0) return REL_GE;
    return REL_NONE;
}

// The relation of a word operator's first two letters ("eq", "nei" ...).
Relation relationOfWord(const char* op) {
    if (strncmp(op, "eq", 2) == 0) return REL_EQ;
    if (strncmp(op, "ne", 2) == 0) return REL_NE;
    if (strncmp(op, "lt", 2) == 0) return REL_LT;
    if (strncmp(op, "gt", 2) == 0) return REL_GT;
    if (strncmp(op, "le", 2) == 0) return REL_LE;
    if (strncmp(op, "ge", 2) == 0) return REL_GE;
    return REL_NONE;
}

// cmp is negative, zero or positive as a compares below, equal to or above b.
bool holds(Relation rel, int cmp) {
    switch (rel) {
        case REL_EQ: return cmp == 0;
        case REL_NE: return cmp != 0;
        case REL_LT: return cmp < 0;
        case REL_GT: return cmp > 0;
        case REL_LE: return cmp <= 0;
        case REL_GE: return cmp >= 0;
        default: return false;
    }
}

template <typename T>
int order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Comparison without regard to case: letters folded to lower case, bytes compared unsigned
// (so "_" sorts before letters). n < 0: the whole texts.
int foldCompare(const char* a, const char* b, long n) {
    for (long i = 0; n < 0 || i < n; i++) {
        unsigned char ca = (unsigned char)a[i], cb = (unsigned char)b[i];
        if (ca >= 'A' && ca <= 'Z') ca = (unsigned char)(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = (unsigned char)(cb - 'A' + 'a');
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) break;
    }
    return 0;
}

int64_t readInteger(const char* text) {
    int64_t v = 0;
    ParseInteger(nullptr, text, &v);  // other "&" text leaves 0
    return v;
}

double readNumber(const char* text, int type) {
    return type == 2 ? crt_atof(text) : (double)readInteger(text);
}

const char* emptyIfBraces(const char* text) { return strcmp(text, "{}") == 0 ? "" : text; }

}  // namespace

int dovekCommandRelational(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    bool isUnsigned = false;
    for (int i = 3; i < argc; i++)
        if (strcmp(argv[i], "-unsigned") == 0) isUnsigned = true;
    Relation rel = relationOfSymbol(argv[0]);
    const char* a = argv[1];
    const char* b = argv[2];
    int64_t ia, ib;
    if (ParsePlainDecimal(a, &ia) && ParsePlainDecimal(b, &ib)) {  // two plain integers
        int cmp = isUnsigned ? order((uint64_t)ia, (uint64_t)ib) : order(ia, ib);
        return dovekSetResult(interp, holds(rel, cmp) ? "1" : "0", 1);
    }
    int ta = numtype(a);
    int tb = ta ? numtype(b) : 0;
    int cmp;
    if (!ta || !tb) {
        cmp = strcmp(emptyIfBraces(a), emptyIfBraces(b));  // unsigned bytes
    } else if (ta == 2 || tb == 2) {
        cmp = order(readNumber(a, ta), readNumber(b, tb));
    } else if (isUnsigned) {
        cmp = order((uint64_t)readInteger(a), (uint64_t)readInteger(b));
    } else {
        cmp = order(readInteger(a), readInteger(b));
    }
    return dovekSetResult(interp, holds(rel, cmp) ? "1" : "0", 1);
}

int dovekCommandStrCompare(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    const char* op = argv[0];
    bool nocase = false;
    int last = 0;  // the last word that is neither an empty-text form nor "-nocase"
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "{}") == 0 || strcmp(argv[i], "\"\"") == 0) continue;
        if (strcmp(argv[i], "-nocase") == 0) {
            nocase = true;
            continue;
        }
        last = i;
    }
    auto operand = [argv](int i) -> const char* {
        return (strcmp(argv[i], "{}") == 0 || strcmp(argv[i], "\"\"") == 0) ? "" : argv[i];
    };
    const char* a = operand(1);
    const char* b = operand(2);
    Relation rel = relationOfWord(op);
    size_t opLen = strlen(op);
    bool plain = opLen == 2 && rel != REL_NONE;
    bool foldForm = opLen == 3 && op[2] == 'i' && rel != REL_NONE;
    bool lengthForm = strcmp(op, "eqn") == 0 || strcmp(op, "nen") == 0;
    int cmp;
    if (last > 2) {
        if (!lengthForm) return dovekArgCountError(interp, argc, argv);
        long n = crt_atol(argv[last]);
        if (n < 0) n = 0;
        cmp = nocase ? foldCompare(a, b, n) : strncmp(a, b, (size_t)n);
    } else if (nocase) {
        if (!plain) return dovekArgCountError(interp, argc, argv);
        cmp = foldCompare(a, b, -1);
    } else if (plain) {
        cmp = strcmp(a, b);
    } else if (foldForm) {
        cmp = foldCompare(a, b, -1);
    } else {
        return dovekArgCountError(interp, argc, argv);
    }
    return dovekSetResult(interp, holds(rel, cmp) ? "1" : "0", 1);
}
