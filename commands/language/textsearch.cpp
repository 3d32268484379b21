// Small text commands that find things in a text (instr, strstr, cmp, sc ...), cut a part out
// of it (stripto, strto, extract, content, filter, chomp), split it into an array or a list
// (chartok, strtok, strsplit) or build a text (concat, tab).
//
// Options are exact words. Positions are 1-based with 0 for "not found", except `index`,
// which counts from 0. Only `chomp` and `content` change a variable.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/language/strings.h"
#include "commands/language/values.h"
#include "core/lists.h"
#include "platform/console.h"
#include "support/crtnum.h"
#include "support/strings.h"

namespace {

int setNumber(dovekInterp* interp, long n) {
    char buf[32];
    // The longest 64-bit value takes 20 characters with its sign, so 32 bytes leave room for the
    // terminator and the number isn't cut.
    snprintf(buf, sizeof buf, "%li", n);
    dovekSetResult(interp, buf);
    return DOVEK_OK;
}

// The result is handed over as a C string, so it ends at the first zero byte even if s is longer.
int setText(dovekInterp* interp, const std::string& s) {
    dovekSetResult(interp, s.c_str());
    return DOVEK_OK;
}

// 1 when word is among argv[from..argc-1].
bool hasWord(int argc, char** argv, int from, const char* word) {
    // Words are compared whole and with case, so -NoCase doesn't match. When from lies at or
    // beyond argc the loop doesn't run and the answer is false, which lets callers ask for options
    // without first checking that optional words were given.
    for (int i = from; i < argc; i++)
        if (strcmp(argv[i], word) == 0) return true;
    return false;
}

int notFound(dovekInterp* interp, const char* cmd, const char* name) {
    dovekSetErrorMsg(interp, "%s: Variable '%s' not found at level %i in %s\r\n", cmd, name,
                     dovekFrameLevel(interp), dovekProcName(interp));
    return DOVEK_ERROR;
}

// The text an operand stands for: the word itself, or with -var the value of the variable it
// names (NULL after reporting a missing one).
const char* operandText(dovekInterp* interp, const char* cmd, const char* word, bool byVar) {
    if (!byVar) return word;
    dovekVar* v = dovekGetVar(interp, word, -1);
    if (!v) {
        notFound(interp, cmd, word);
        return nullptr;
    }
    // The pointer leads straight into the variable's own storage, so it is good only until that
    // variable is assigned again. A variable without a value reads as empty text, which keeps NULL
    // free to mean that an error was already reported.
    return v->val ? v->val : "";
}

// -var for the cut commands that accept only a plain variable.
const char* plainOperand(dovekInterp* interp, const char* cmd, const char* word, bool byVar) {
    if (!byVar) return word;
    dovekVar* v = dovekGetVar(interp, word, -1);
    if (!v) {
        notFound(interp, cmd, word);
        return nullptr;
    }
    // operandText hands out the value of whatever record it finds; here a record that isn't plain
    // ends in an error naming the type of its owner, which for a link is the record it leads to.
    if (!dovekIsPlainRecord(v)) {
        dovekSetErrorMsg(interp, "%s: Variable '%s', object type %s not handled at level %i in %s\r\n",
                         cmd, word, dovekTypeName(dovekVarOwner(v)->type), dovekFrameLevel(interp),
                         dovekProcName(interp));
        return nullptr;
    }
    return v->val ? v->val : "";
}

// Callers test for the end of their text before asking about a character. An empty set matches
// nothing. With nocase both sides are upper-cased, so neither the set nor the text needs
// preparing.
bool inSet(char c, const char* set, bool nocase) {
    for (const char* s = set; *s; s++)
        if (*s == c || (nocase && upchar(*s) == upchar(c))) return true;
    return false;
}

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Search for the last or first occurrence of a needle, both operands possibly variables.
int searchText(dovekInterp* interp, int argc, char** argv, bool last) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    // A missing needle counts as "not found" and answers 0; only a missing text is an argument
    // error.
    if (argc < 3) return setNumber(interp, 0);
    // One -var covers both operands: the text and the needle are then both variable names, and a
    // missing variable on either side ends the command.
    bool byVar = hasWord(argc, argv, 3, "-var");
    bool nocase = hasWord(argc, argv, 3, "-nocase");
    const char* text = operandText(interp, argv[0], argv[1], byVar);
    if (!text) return DOVEK_ERROR;
    const char* needle = operandText(interp, argv[0], argv[2], byVar);
    if (!needle) return DOVEK_ERROR;
    int pos = last ? (nocase ? strripos(text, needle) : strrpos(text, needle))
                   : (nocase ? stripos(text, needle) : strpos(text, needle));
    return setNumber(interp, pos);
}

// strto and strtor: cut at the first (or last) character of a set.
int cutAtSet(dovekInterp* interp, int argc, char** argv, bool fromRight) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    bool byVar = hasWord(argc, argv, 3, "-var");
    bool nocase = hasWord(argc, argv, 3, "-nocase");
    bool right = hasWord(argc, argv, 3, "-right");
    const char* text = operandText(interp, argv[0], argv[1], byVar);
    if (!text) return DOVEK_ERROR;
    // Without a set there is nowhere to cut, so the whole text comes back. Compare the empty
    // result below, when a set was given but none of its characters occurs.
    const char* set = argc > 2 ? argv[2] : "";
    if (!*set) return setText(interp, text);
    int pos = fromRight ? (nocase ? anyripos(text, set) : anyrpos(text, set))
                        : (nocase ? anyipos(text, set) : anypos(text, set));
    if (pos < 1) return setText(interp, "");
    // pos is 1-based, so pos - 1 characters precede the cut and text + pos starts just behind it;
    // the cut character itself is in neither part. For "a.b.c" and set ".", strto finds pos 2 and
    // gives "a", or "b.c" with -right; strtor finds pos 4 and gives "c", or "a.b" with -right.
    std::string before(text, (size_t)pos - 1), after(text + pos);
    // strto gives the part before by default, strtor the part after; -right swaps them.
    bool wantAfter = fromRight != right;
    return setText(interp, wantAfter ? after : before);
}

// stripto and striptor.
int stripToNeedle(dovekInterp* interp, int argc, char** argv, bool last) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    bool byVar = hasWord(argc, argv, 3, "-var");
    bool nocase = hasWord(argc, argv, 3, "-nocase");
    bool remove = hasWord(argc, argv, 3, "-remove");
    // The needle comes first and the text second, the reverse of the order in searchText and
    // cutAtSet. With -var only the text is looked up; the needle is taken literally.
    const char* needle = argv[1];
    const char* text = plainOperand(interp, argv[0], argv[2], byVar);
    if (!text) return DOVEK_ERROR;
    int pos = last ? (nocase ? strripos(text, needle) : strrpos(text, needle))
                   : (nocase ? stripos(text, needle) : strpos(text, needle));
    // No match leaves the text whole, whereas cutAtSet answers with empty text. The test for an
    // empty needle keeps the result independent of what the search functions answer for one.
    if (pos < 1 || !*needle) return setText(interp, text);
    size_t at = (size_t)pos - 1, n = strlen(needle);
    // The forward form keeps everything from the needle on: "=" in "k=v" has at 1 and gives "=v",
    // or "v" with -remove.
    if (!last) return setText(interp, remove ? std::string(text + at + n) : std::string(text + at));
    // The backward form keeps everything up to the last needle: "/" in "a/b/c" has at 3 and gives
    // "a/b/", or "a/b" with -remove.
    std::string keep(text, remove ? at : at + n);
    // keep is empty only when -remove was given and the last needle opens the text; the full text
    // is then returned in place of an empty one.
    return setText(interp, keep.empty() ? std::string(text) : keep);
}

// The one-character comparison of sc: -nocase compares upper-cased characters.
bool sameChar(char a, char b, bool nocase) { return nocase ? upchar(a) == upchar(b) : a == b; }

}  // namespace

// ---- Search -------------------------------------------------------------------------------

int dovekCommandInstr(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    bool nocase = false;
    long start = 1;
    // Options and the start position may come in either order: a word other than -nocase is read
    // as the start, and the last such word wins.
    for (int i = 3; i < argc; i++) {
        if (strcmp(argv[i], "-nocase") == 0) nocase = true;
        else start = crt_atol(argv[i]);
    }
    if (start < 1) start = 1;
    const char* text = argv[1];
    const char* needle = argv[2];
    // This test must come before the pointer arithmetic: it keeps from inside the text. It also
    // means that an empty text, or an empty needle, answers 0 without a search.
    if (!*needle || (size_t)start > strlen(text)) return setNumber(interp, 0);
    const char* from = text + start - 1;
    return setNumber(interp, nocase ? stripos(from, needle) : strpos(from, needle));
}

int dovekCommandStrchr(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    bool nocase = hasWord(argc, argv, 3, "-nocase");
    // Only the first character of the second word counts, so "xyz" searches for x. An empty word
    // has none and answers 0.
    char c = argv[2][0];
    if (!c) return setNumber(interp, 0);
    return setNumber(interp, nocase ? charipos(argv[1], c) : charpos(argv[1], c));
}

int dovekCommandStrstr(dovekInterp* interp, int argc, char** argv, void*) {
    return searchText(interp, argc, argv, false);
}

int dovekCommandRinstr(dovekInterp* interp, int argc, char** argv, void*) {
    return searchText(interp, argc, argv, true);
}

int dovekCommandCharcount(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    // The option is recognised only as the word right after the set; further along it has no
    // effect.
    bool nocase = argc > 3 && strcmp(argv[3], "-nocase") == 0;
    return setNumber(interp, nocase ? charsetcounti(argv[1], argv[2]) : charsetcount(argv[1], argv[2]));
}

int dovekCommandCmp(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    bool nocase = false;
    const char* startWord = nullptr;
    const char* lengthWord = nullptr;
    // The first word that isn't -nocase is the start, the second is the length, and further ones
    // are ignored. -nocase may stand anywhere among them.
    for (int i = 3; i < argc; i++) {
        if (strcmp(argv[i], "-nocase") == 0) nocase = true;
        else if (!startWord) startWord = argv[i];
        else if (!lengthWord) lengthWord = argv[i];
    }
    // The left operand is tried as a variable name first and used literally when no such variable,
    // or no value, exists. A literal that happens to match a variable name is therefore replaced
    // by that variable's value. The right operand is taken as it stands.
    dovekVar* v = dovekGetVar(interp, argv[1], -1);
    const char* a = v && v->val ? v->val : argv[1];
    const char* b = argv[2];
    size_t la = strlen(a), lb = strlen(b);
    long start = 1;
    if (startWord) {
        // A start or length below 1 is an error here, not clamped as in instr; the result is still
        // set to "0" so that a script that carries on reads "not equal".
        start = crt_atol(startWord);
        if (start < 1) {
            dovekSetErrorMsg(interp, "%s: Bad start index %s at level %i in %s\r\n", argv[0],
                             startWord, dovekFrameLevel(interp), dovekProcName(interp));
            dovekSetResult(interp, "0");
            return DOVEK_ERROR;
        }
    }
    // The default length is that of the shorter whole text; never more than b's length.
    size_t n = la < lb ? la : lb;
    if (lengthWord) {
        long len = crt_atol(lengthWord);
        if (len < 1) {
            dovekSetErrorMsg(interp, "%s: Bad compare length %s at level %i in %s\r\n", argv[0],
                             lengthWord, dovekFrameLevel(interp), dovekProcName(interp));
            dovekSetResult(interp, "0");
            return DOVEK_ERROR;
        }
        n = (size_t)len;
    }
    if (n > lb) n = lb;
    // A start beyond the end of a compares an empty text.
    const char* from = (size_t)start - 1 <= la ? a + start - 1 : a + la;
    // The start moves only the left text; the right one is compared from its first character. With
    // "abcdef", "cd" and start 3, n is 2 and "cd" meets "cd", giving "1". Because the default
    // length is the shorter one, "abc" and "abcdef" also give "1".
    int diff = nocase ? str_nicmp(from, b, n) : strncmp(from, b, n);
    return setText(interp, diff == 0 ? "1" : "0");
}

int dovekCommandSc(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    bool nocase = hasWord(argc, argv, 3, "-nocase");
    bool verbose = hasWord(argc, argv, 3, "-verbose");
    bool expand = hasWord(argc, argv, 3, "-expand");
    const char* a = argv[1];
    const char* b = argv[2];
    long i = 0;
    while (a[i] && b[i] && sameChar(a[i], b[i], nocase)) i++;
    // The result is 0 for equal texts, otherwise the 1-based position of the first difference. If
    // one text is a prefix of the other, that is the place just behind the shorter one: "abc"
    // against "abcd" stops at i 3 and gives 4.
    long pos = (!a[i] && !b[i]) ? 0 : i + 1;
    // The report goes to the console and leaves the result unchanged. Its three forms follow from
    // how the loop ended: both texts used up, both with characters left, or just one used up.
    if (verbose) {
        std::string line;
        if (!a[i] && !b[i]) {
            line = crt_strprintf("%s: Strings match at length %li\r\n", argv[0], i);
        } else if (a[i] && b[i]) {
            if (expand)
                line = crt_strprintf("%s: Mismatch at char %li, '%.20s...' != '%.20s...'\r\n", argv[0],
                                     pos, a + i, b + i);
            else
                line = crt_strprintf("%s: Mismatch at char %li, '%c' != '%c'\r\n", argv[0], pos, a[i],
                                     b[i]);
        } else {
            line = crt_strprintf("%s: String length mismatch: ", argv[0]);
            if (!a[i]) line += crt_strprintf("lvalue < rvalue, remaining '%.30s'...\r\n", b + i);
            else line += crt_strprintf("lvalue > rvalue, remaining '%.30s'...\r\n", a + i);
        }
        plat::console_write(line.data(), line.size());
    }
    return setNumber(interp, pos);
}

int dovekCommandIndex(dovekInterp* interp, int argc, char** argv, void*) {
    try {
        if (argc < 3) return dovekArgCountError(interp, argc, argv);
        const char* text = argv[1];
        if (hasWord(argc, argv, 3, "-var")) {
            dovekVar* v = dovekGetVar(interp, argv[1], -1);
            // A missing variable or one without a value isn't an error here: the word itself is
            // indexed instead.
            if (v && v->val) text = v->val;
        }
        long pos = crt_atol(argv[2]);
        if (pos < 0) pos = 0;
        // Negative positions were raised to 0 above, so the cast can't turn one into a huge
        // number. Positions run from 0, so one equal to the length is already outside: for "abc",
        // 2 gives "c" and 3 gives empty text.
        if ((size_t)pos >= strlen(text)) return setText(interp, "");
        return setText(interp, std::string(1, text[pos]));
    } catch (const std::exception& e) {
        dovekReportException("dovekCommandIndex", e.what());
    } catch (...) {
        dovekReportException("dovekCommandIndex", nullptr);
    }
    return DOVEK_ERROR;
}

int dovekCommandLastchar(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    size_t n = strlen(argv[1]);
    return setText(interp, n ? std::string(1, argv[1][n - 1]) : std::string());
}

// ---- Cut ----------------------------------------------------------------------------------

int dovekCommandStripto(dovekInterp* interp, int argc, char** argv, void*) {
    return stripToNeedle(interp, argc, argv, false);
}

int dovekCommandStriptor(dovekInterp* interp, int argc, char** argv, void*) {
    return stripToNeedle(interp, argc, argv, true);
}

int dovekCommandStrto(dovekInterp* interp, int argc, char** argv, void*) {
    return cutAtSet(interp, argc, argv, false);
}

int dovekCommandStrtor(dovekInterp* interp, int argc, char** argv, void*) {
    return cutAtSet(interp, argc, argv, true);
}

int dovekCommandExtract(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    bool byVar = hasWord(argc, argv, 3, "-var");
    bool nocase = hasWord(argc, argv, 3, "-nocase");
    long offset = 0;
    // The loop stops one word early so that a closing -offset has no value to read past the end.
    // If the option is repeated, the last one wins.
    for (int i = 3; i + 1 < argc; i++)
        if (strcmp(argv[i], "-offset") == 0) offset = crt_atol(argv[i + 1]);
    // The default must be the fourth word and can't begin with '-', since it would then be taken
    // for an option.
    const char* def = argc > 3 && argv[3][0] != '-' ? argv[3] : "";
    const char* text = operandText(interp, argv[0], argv[1], byVar);
    if (!text) return DOVEK_ERROR;
    size_t len = strlen(text);
    if (offset < 0) offset = 0;
    // Clamping to the length puts the scan on the terminator, so an offset beyond the end yields
    // an empty run and thus the default.
    if ((size_t)offset > len) offset = (long)len;
    // Takes the unbroken run of set characters that starts at the offset, which counts from 0; it
    // doesn't search ahead for one. For "id=42;" with offset 3 and the ten digits as set, end
    // stops at 5 and the result is "42"; at offset 0 the default is returned.
    size_t end = (size_t)offset;
    while (text[end] && inSet(text[end], argv[2], nocase)) end++;
    if (end == (size_t)offset) return setText(interp, def);
    return setText(interp, std::string(text + offset, end - (size_t)offset));
}

int dovekCommandContent(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return dovekArgCountError(interp, argc, argv);
    // Both delimiters are unescaped in the argument words themselves, before their first
    // characters are read, so that an escape sequence can name a delimiter that is awkward to
    // type.
    dovekUnescape(argv[2]);
    dovekUnescape(argv[3]);
    char open = argv[2][0], close = argv[3][0];
    // -var takes the word after it; a final -var has none and is no option.
    const char* varName = nullptr;
    for (int i = 4; i + 1 < argc; i++)
        if (strcmp(argv[i], "-var") == 0) varName = argv[i + 1];
    char* text = argv[1];
    if (varName) {
        dovekVar* v = dovekGetVar(interp, varName, -1);
        if (!v) return notFound(interp, argv[0], varName);
        if (dovekIsPlainRecord(v)) {
            // Escapes are resolved in the variable's own value.
            std::string value = v->val ? v->val : "";
            dovekUnescape(value.data());
            // dovekUnescape works on the raw characters and doesn't tell the std::string about a
            // new length; without the resize the old tail would still count in the comparison and
            // in the size stored below.
            value.resize(strlen(value.c_str()));
            // The variable is written, and its links updated, only if unescaping changed
            // something. The stored size must follow the new text.
            if (value != v->val) {
                dovekAssignVal(v, value.c_str());
                v->size = (int)value.size();
                dovekPropagateLinks(v);
            }
        }
        text = v->val;
    } else {
        dovekUnescape(text);
    }
    std::string t = text;
    if (t.size() < 2) return setText(interp, "");
    // The test for a zero open is needed because strchr also finds the terminator of its list and
    // would take an absent delimiter for a bracket.
    if (open && strchr("[]{}()", open)) {
        size_t at = t.find(open);
        if (at == std::string::npos) return setText(interp, argv[1]);
        // Brackets are paired with nesting in mind. The match position counts from the opening
        // bracket as 1, so m - 2 characters lie between the two: in "f(a(b))c" at is 1, m is 6,
        // and four characters from index 2 give "a(b)". Without a partner the rest of the text is
        // returned.
        int m = matchbracket(t.c_str() + at, open, close);
        if (m < 1) return setText(interp, t.substr(at + 1));
        return setText(interp, t.substr(at + 1, (size_t)m - 2));
    }
    size_t at = open ? t.find(open) : std::string::npos;
    // Other delimiters don't nest. A missing opener starts at the beginning and a missing closer
    // runs to the end; the closer is sought behind the opener, so the same character can serve as
    // both. For "k=v;w" with '=' and ';', from is 2 and to is 3, giving "v".
    size_t from = at == std::string::npos ? 0 : at + 1;
    size_t to = close ? t.find(close, from) : std::string::npos;
    if (to == std::string::npos) return setText(interp, t.substr(from));
    return setText(interp, t.substr(from, to - from));
}

int dovekCommandFilter(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    bool byVar = hasWord(argc, argv, 3, "-var");
    bool nocase = hasWord(argc, argv, 3, "-nocase");
    bool exclude = hasWord(argc, argv, 3, "-exclude");
    const char* text = operandText(interp, argv[0], argv[1], byVar);
    if (!text) return DOVEK_ERROR;
    std::string out;
    // Comparing membership with exclude serves both directions: "a1b2" with set "12" gives "12",
    // and "ab" with -exclude.
    for (const char* p = text; *p; p++)
        if (inSet(*p, argv[2], nocase) != exclude) out += *p;
    return setText(interp, out);
}

int dovekCommandChomp(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    dovekVar* v = dovekGetVar(interp, argv[1], -1);
    // The record found may be a link, so its owner is checked for being constant too; otherwise a
    // constant could be altered through another name.
    if (!v || !dovekIsPlainRecord(v) || v->is_constant || dovekVarOwner(v)->is_constant) {
        dovekSetErrorMsg(interp, "%s: Variable '%s' is invalid at level %i in %s\r\n", argv[0],
                         argv[1], dovekFrameLevel(interp), dovekProcName(interp));
        dovekSetResult(interp, "");
        return DOVEK_ERROR;
    }
    bool leave = hasWord(argc, argv, 2, "-leave");
    long count = argc > 2 ? crt_atol(argv[2]) : 0;
    std::string value = v->val ? v->val : "";
    if (value.empty()) return setText(interp, "");
    bool changed = false;
    // A count of 0, or none, means the next word. From "  ab cd" two blanks are dropped, w is 2,
    // the result is "ab" and " cd" stays for the next call. Leading white space is removed even
    // with -leave, which keeps just the word itself in place.
    if (count == 0) {
        size_t lead = 0;
        while (lead < value.size() && isWhite(value[lead])) lead++;
        if (lead) {
            value.erase(0, lead);
            changed = true;
        }
        size_t w = 0;
        while (w < value.size() && !isWhite(value[w])) w++;
        count = (long)w;
    }
    // A negative count, or one larger than the value, takes everything.
    if (count < 0 || (size_t)count > value.size()) count = (long)value.size();
    std::string head = value.substr(0, (size_t)count);
    if (!leave && count > 0) {
        value.erase(0, (size_t)count);
        changed = true;
    }
    if (changed) {
        // Value, size and links are updated together so that other names for the variable see the
        // shortened text.
        dovekAssignVal(v, value.c_str());
        v->size = (int)value.size();
        dovekPropagateLinks(v);
    }
    return setText(interp, head);
}

// ---- Split --------------------------------------------------------------------------------

namespace {

// Stores the pieces as elements "0", "1" ... of an array; answers how many were stored.
long storePieces(dovekInterp* interp, const char* array, char** pieces, int n, bool dropEmpty) {
    long stored = 0, k = 0;
    for (int i = 0; i < n; i++) {
        const char* piece = pieces[i] ? pieces[i] : "";
        // Dropped pieces don't use up a key, so "a", "", "b" become elements 0 and 1 with
        // dropEmpty, and 0 to 2 without it.
        if (dropEmpty && !*piece) continue;
        char key[32];
        snprintf(key, sizeof key, "%li", k++);
        // The key advances before the outcome is known, so a failed store leaves its number
        // unused, and the returned count can be lower than the highest key suggests.
        if (dovekSetArrayElement(interp, array, key, piece) == 0) stored++;
    }
    return stored;
}

}  // namespace

int dovekCommandChartok(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return dovekArgCountError(interp, argc, argv);
    bool nocase = hasWord(argc, argv, 4, "-nocase");
    char** pieces = nullptr;
    int n = splitany(argv[1], &pieces, argv[2], nocase ? 1 : 0);
    // Empty pieces are kept, so two separators in a row produce an empty element and the fields
    // keep their positions; strtok drops them. The elements are stored before freeargv releases
    // the pieces.
    long stored = storePieces(interp, argv[3], pieces, n, false);
    freeargv(&pieces, n);
    return setNumber(interp, stored);
}

int dovekCommandStrtok(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return dovekArgCountError(interp, argc, argv);
    bool nocase = argc > 4 && strcmp(argv[4], "-nocase") == 0;
    char** pieces = nullptr;
    int n = nocase ? splitstri(argv[1], &pieces, argv[2]) : splitstr(argv[1], &pieces, argv[2], 0);
    long stored = storePieces(interp, argv[3], pieces, n, true);
    freeargv(&pieces, n);
    return setNumber(interp, stored);
}

int dovekCommandStrsplit(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* sep = argc > 2 ? argv[2] : "{}\" ";
    char** pieces = nullptr;
    int n = splitstr(argv[1], &pieces, sep, 0);
    std::string list;
    int kept = 0;
    for (int i = 0; i < n; i++) {
        const char* p = pieces[i] ? pieces[i] : "";
        if (!*p) continue;
        if (kept++) list += ' ';
        // Braces keep a piece with a space together as one list element: "a,b c,,d" split at ","
        // becomes "a {b c} d", with the empty piece left out.
        if (strchr(p, ' ')) list += std::string("{") + p + "}";
        else list += p;
    }
    freeargv(&pieces, n);
    // Nothing but empty pieces is a failure; neither the result nor the target variable is touched
    // then.
    if (!kept) return DOVEK_ERROR;
    if (argc > 3) dovekSetVar(interp, argv[3], list.c_str());
    return setText(interp, list);
}

// ---- Builders -----------------------------------------------------------------------------

int dovekCommandConcat(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return setText(interp, "");
    std::string out;
    for (int i = 1; i < argc; i++) {
        const char* w = argv[i];
        size_t b = 0, e = strlen(w);
        while (b < e && (w[b] == ' ' || w[b] == '\t')) b++;
        while (e > b && (w[e - 1] == ' ' || w[e - 1] == '\t')) e--;
        // The separator is added for an empty word too, so "a", "", "b" join with two spaces
        // between a and b. Only blanks and tabs are trimmed from the words; line ends stay.
        if (i > 1) out += ' ';
        out.append(w + b, e - b);
    }
    // An empty joined text leaves the previous result standing.
    if (out.empty()) return DOVEK_OK;
    return setText(interp, out);
}

int dovekCommandTab(dovekInterp* interp, int argc, char** argv, void*) {
    long n = argc > 1 ? crt_atol(argv[1]) : 1;
    // Zero and negative counts give one space, like a missing count; the cast to size_t relies on
    // this lower bound.
    if (n < 1) n = 1;
    return setText(interp, std::string((size_t)n, ' '));
}
