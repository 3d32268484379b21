// List conversion and generation: join, split, range, lmap, lrand, array_to_list and
// list_to_array.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/language/lists.h"
#include "core/lists.h"
#include "support/hash_table.h"
#include "support/random.h"
#include "support/strings.h"

// Builds lists out of text, ranges, arrays and lambda results, and turns lists back into text and
// arrays. The commands share a pattern: words are read into vectors that free them on return, the
// output is gathered in a string, and that string becomes the interpreter's result. The readers
// differ between commands, so the same text may be cut differently by two of them. The index below
// is the one value kept from call to call; it holds the position last drawn by lrand with
// -norepeat.
long dovekLastLrandIndex = -1;

// ---- join ------------------------------------------------------------------------------

int dovekCommandJoin(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    // An empty separator counts as none, so the elements are then joined with a blank.
    const char* sep = argc > 2 && *argv[2] ? argv[2] : " ";
    dovekWordVector w;
    w.n = TclTokenised3(argv[1], &w.v, 0);
    // An element written as "{}" appears in the joined text as one blank.
    auto piece = [](const char* p) { return strcmp(p, "{}") == 0 ? " " : p; };
    std::string s;
    for (int i = 0; i < w.n; i++) {
        if (i) s += sep;
        if (w.v[i][0] == '{') {
            // One level of nesting is flattened.
            dovekWordVector inner;
            // An inner list without words adds nothing, though the separator before it has already
            // been written.
            inner.n = TclTokenised3(w.v[i], &inner.v, 0);
            for (int j = 0; j < inner.n; j++) {
                if (j) s += sep;
                s += piece(inner.v[j]);
            }
        } else {
            s += piece(w.v[i]);
        }
    }
    dovekSetResult(interp, s.c_str());
    return DOVEK_OK;
}

// ---- split -----------------------------------------------------------------------------

namespace {

int arrayExists(dovekInterp* interp, const char* name) {
    // A variable of whatever type counts as existing, not just an array. The message is set here,
    // so callers only need to return the error.
    if (!dovekGetVar(interp, name, -1)) return 0;
    dovekSetErrorMsg(interp, "%s: Array variable '%s' exists at level %i in %s\r\n", "split", name,
                     dovekFrameLevel(interp), dovekProcName(interp));
    return 1;
}

// Returns 0 when stored and 1 when it failed, with the message already set.
int storeField(dovekInterp* interp, const char* array, long i, const char* value) {
    std::string sub = std::to_string(i);
    if (dovekSetArrayElement(interp, array, sub.c_str(), value) == 0) return 0;
    dovekSetErrorMsg(interp, "%s: Failed to set array %s(%s)=%s at level %i in %s\r\n", "split", array,
                     sub.c_str(), value, dovekFrameLevel(interp), dovekProcName(interp));
    return 1;
}

}  // namespace

// Has three forms. Without split characters and without an array the text comes back unchanged;
// with empty split characters, or with an array alone, each byte becomes an element; otherwise the
// text is cut into fields.
int dovekCommandSplit(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    bool literal = false;
    const char* array = nullptr;
    const char* chars = nullptr;
    for (int k = 2; k < argc; k++) {
        if (strcmp(argv[k], "-literal") == 0) literal = true;
        else if (strcmp(argv[k], "-array") == 0 && k + 1 < argc) array = argv[++k];
        else if (!chars) chars = argv[k];
    }
    const char* text = argv[1];
    if (!chars && !array) {
        dovekSetResult(interp, text);
        return DOVEK_OK;
    }
    if (!chars || !*chars) {
        if (!*text) {
            dovekSetResult(interp, "");
            return DOVEK_OK;
        }
        long n = (long)strlen(text);
        if (array) {
            // Asked before the first element is stored, so an existing variable is left untouched.
            if (arrayExists(interp, array)) return DOVEK_ERROR;
            for (long i = 0; i < n; i++) {
                // Cuts by byte, so a character encoded in several bytes is spread over several
                // elements.
                char c[2] = {text[i], 0};
                if (storeField(interp, array, i, c)) return DOVEK_ERROR;
            }
            dovekSetResult(interp, std::to_string(n).c_str());
            return DOVEK_OK;
        }
        std::string s;
        for (long i = 0; i < n; i++) {
            if (i) s += ' ';
            // Braces keep white space, quotes and "$" as elements of their own: "a b" gives "a { }
            // b". The loop stops before the terminating zero, which strchr would otherwise report
            // as found.
            if (strchr("\b\t\n\r \"$", text[i])) s.append("{").append(1, text[i]).append("}");
            else s += text[i];
        }
        dovekSetResult(interp, s.c_str());
        return DOVEK_OK;
    }
    dovekWordVector w;
    w.n = literal ? splitstr(text, &w.v, chars, 1) : splitevery(text, &w.v, chars);
    if (w.n == 0) {
        if (array) {
            if (arrayExists(interp, array)) return DOVEK_ERROR;
            dovekSetArrayElement(interp, array, "0", "");
        }
        return DOVEK_ERROR;
    }
    // The splitters leave an empty field as a NULL slot.
    for (int i = 0; i < w.n; i++)
        if (!w.v[i]) w.v[i] = strdup("");
    if (array) {
        if (arrayExists(interp, array)) return DOVEK_ERROR;
        for (int i = 0; i < w.n; i++)
            if (storeField(interp, array, i, w.v[i])) return DOVEK_ERROR;
        return DOVEK_OK;
    }
    // A single field is returned as it stands, without braces, so a text with no split character
    // in it comes back unchanged even if it holds blanks.
    if (w.n == 1) {
        dovekSetResult(interp, w.v[0]);
        return DOVEK_OK;
    }
    std::string s;
    for (int i = 0; i < w.n; i++) {
        if (i) s += ' ';
        // Empty fields are written as "{}" to keep their place: the fields a, empty and b give "a
        // {} b".
        if (!w.v[i] || !*w.v[i]) s += "{}";
        else dovekAppendBlankRule(s, w.v[i]);
    }
    dovekSetResult(interp, s.c_str());
    return DOVEK_OK;
}

// ---- range -----------------------------------------------------------------------------

namespace {

// Adds the characters from code a to code b (either direction). A text cannot hold code 0:
// it is passed over together with its separator.
void addCodes(std::string& out, int a, int b, const char* sep) {
    int step = a <= b ? 1 : -1;
    // The test sits at the end of the loop, so both ends are included and equal ends give one
    // character. From 99 down to 97 this writes "cba".
    for (int c = a;; c += step) {
        if ((unsigned char)c != 0) {
            out += (char)c;
            // The separator follows each character, the last one too: "a-c" with "," gives
            // "a,b,c,".
            if (sep) out += sep;
        }
        if (c == b) break;
    }
}

// Holds typed numbers within one byte, which also bounds the number of rounds in addCodes.
long clampCode(long v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

}  // namespace

int dovekCommandRange(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* sep = nullptr;
    int last = argc;
    // Wants at least one range word in front of the option; with fewer words the option text is
    // read as a range itself.
    if (argc > 3 && strcmp(argv[argc - 2], "-separator") == 0) {
        sep = argv[argc - 1];
        last = argc - 2;
    }
    std::string out;
    for (int k = 1; k < last; k++) {
        dovekWordVector specs;
        specs.n = splitstr(argv[k], &specs.v, " ", 0);
        for (int i = 0; i < specs.n; i++) {
            const char* s = specs.v[i];
            // A dash in second place means a range of characters, so "1-5" gives the digits 1 to
            // 5. Character codes need two or more digits in front of the dash: "65-70" gives
            // "ABCDEF". Words without a dash add nothing.
            if (s[0] && s[1] == '-') {
                // Character codes compare as signed bytes; a missing end is code 255.
                int from = (signed char)s[0];
                int to = s[2] ? (signed char)s[2] : (signed char)0xFF;
                addCodes(out, from, to, sep);
            } else if (const char* dash = strchr(s, '-')) {
                std::string before(s, (size_t)(dash - s));
                addCodes(out, (int)clampCode(atol(before.c_str())), (int)clampCode(atol(dash + 1)), sep);
            }
        }
    }
    dovekSetResult(interp, out.c_str());
    return DOVEK_OK;
}

// ---- lmap ------------------------------------------------------------------------------

int dovekCommandLmap(dovekInterp* interp, int argc, char** argv, void* pd) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    dovekWordVector w;
    w.n = TclTokenised3(argv[2], &w.v, 0);
    std::string lambda = argv[1], s;
    for (int i = 0; i < w.n; i++) {
        // The words are copied afresh for each element, because apply receives writable text and
        // could change it.
        std::string apply = "apply", fn = lambda, element = w.v[i];
        char* words[3] = {apply.data(), fn.data(), element.data()};
        // Only an error ends the loop; with other return codes the result text is still taken as
        // the new element.
        if (dovekCommandApply(interp, 3, words, pd) == DOVEK_ERROR) return DOVEK_ERROR;
        const char* r = dovekResultText(interp);
        if (!s.empty()) s += ' ';
        // An empty result is written as "{}", so the new list keeps one element for each old one.
        // It also means that s is empty only before the first element.
        if (!*r) s += "{}";
        else dovekAppendBlankRule(s, r);
    }
    dovekSetResult(interp, s.empty() ? "{}" : s.c_str());
    return DOVEK_OK;
}

// ---- lrand -----------------------------------------------------------------------------

int dovekCommandLrand(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    bool norepeat = false;
    for (int k = 2; k < argc; k++) {
        if (strcmp(argv[k], "-norepeat") != 0) return dovekArgCountError(interp, argc, argv);
        norepeat = true;
    }
    dovekWordVector w;
    w.n = dovekSplitList(argv[1], &w.v, nullptr, 0, 1);
    // An empty list has nothing to draw from: no draw, the remembered index stays.
    if (w.n == 0) {
        dovekSetResult(interp, "");
        return DOVEK_OK;
    }
    long i = MTRandRange(0, w.n - 1);
    // Positions are compared, not elements, and one remembered position serves all lists. Draws
    // without the option neither look at it nor change it. The limit on tries ends the loop even
    // if the same position keeps coming up.
    if (norepeat) {
        // A single element can only repeat: the retries would all draw it again.
        for (long tries = 0; w.n > 1 && i == dovekLastLrandIndex && tries < 10000000; tries++)
            i = MTRandRange(0, w.n - 1);
        dovekLastLrandIndex = i;
    }
    dovekSetResult(interp, w.v[i]);
    return DOVEK_OK;
}

// ---- array_to_list, list_to_array ------------------------------------------------------

int dovekCommandArrayToList(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    bool valuesOnly = false;
    const char* target = nullptr;
    for (int k = 2; k < argc; k++) {
        if (strcmp(argv[k], "-values") == 0) valuesOnly = true;
        else if (argv[k][0] != '-') target = argv[k];
    }
    dovekVar* v = dovekGetVar(interp, argv[1], -1);
    if (!v) {
        dovekSetErrorMsg(interp, "%s: Array '%s' does not exist at level %i in %s\r\n", argv[0], argv[1],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // The type is taken from the end of the chain, so an array reached through a link is accepted.
    if (dovekVarOwner(v)->type != VT_ARRAY) {
        dovekSetErrorMsg(interp, "%s: %s is not an array at level %i in %s\r\n", argv[0], argv[1],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    hash_table* t = dovekVarTable(v);
    if (!t) {
        dovekSetErrorMsg(interp, "%s: Array '%s' is empty at level %i in %s\r\n", argv[0], argv[1],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    dovekWordVector keys, values;
    // Both vectors are filled by one call and get the same count, so values.v[i] belongs to
    // keys.v[i], and each vector frees its own words.
    keys.n = values.n = t->items(&keys.v, &values.v);
    std::string s;
    for (int i = 0; i < keys.n; i++) {
        if (i) s += ' ';
        // Keys and values are written as pairs: a=1 and b="x y" give "{a 1} {b {x y}}". With
        // -values the same array gives "1 {x y}".
        if (!valuesOnly) {
            s += '{';
            dovekAppendBlankRule(s, keys.v[i]);
            s += ' ';
        }
        dovekAppendBlankRule(s, values.v[i]);
        if (!valuesOnly) s += '}';
    }
    if (s.empty()) s = "{}";
    // The list is stored in the variable and also returned as the result; a nonzero return here
    // means that the store failed.
    if (target && dovekSetVar(interp, target, s.c_str())) {
        dovekSetErrorMsg(interp, "%s: Failed to set variable '%s' at level %i in %s\r\n", argv[0], target,
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    dovekSetResult(interp, s.c_str());
    return DOVEK_OK;
}

int dovekCommandListToArray(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    long base = argc > 3 ? atol(argv[3]) : 0;
    // A negative start counts as 0.
    if (base < 0) base = 0;
    dovekWordVector w;
    w.n = dovekSplitListTrimmed(argv[1], &w.v, 0);
    for (long i = 0; i < w.n; i++) {
        // Subscripts run on from the start value: three elements with start 5 fill 5, 6 and 7, and
        // the result is 3. An array that exists already is written into, not refused as split
        // does.
        std::string sub = std::to_string(base + i);
        // Elements stored before a failure stay in the array.
        if (dovekSetArrayElement(interp, argv[2], sub.c_str(), w.v[i]) != 0) {
            dovekSetErrorMsg(interp, "%s: Failed to write %s(%li) at level %i in %s\r\n", argv[0], argv[2], i,
                             dovekFrameLevel(interp), dovekProcName(interp));
            dovekSetResult(interp, "");
            return DOVEK_ERROR;
        }
    }
    dovekSetResult(interp, std::to_string(w.n).c_str());
    return DOVEK_OK;
}
