// The core list commands: list, args, llength, lcount, is_list, lindex, lrange, lappend,
// lassign, lset, lreplace, lremove, lreverse and the queue-like lpush, lpop, lpeek, ltail.
// Each command reads its list with the reader its users rely on and writes elements back
// with its own rule; those choices are deliberate and differ from command to command.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/language/lists.h"
#include "core/lists.h"
#include "support/numtext.h"
#include "platform/console.h"
#include "support/strings.h"

// Edits lists that exist only as text: a command splits its argument or a variable's value into
// words, works on those, and writes new text. Words are held by vectors that own them, and this
// destructor frees them on each return path. Text is written back by one of a few helpers, which
// differ in what they quote, and commands that change a variable store it through a shared
// assignment routine that also updates links. Commands check and build the new text first and
// assign last, so an error found on the way leaves the variable's value as it was.
dovekWordVector::~dovekWordVector() { freeargv(&v, n); }

// Braces are added for a blank or a tab alone. Line ends, quotes and empty text are written as
// they are, so a caller that must keep an empty element writes "{}" itself.
void dovekAppendBlankRule(std::string& out, const char* element) {
    if (strpbrk(element, " \t")) {
        out += '{';
        out += element;
        out += '}';
    } else {
        out += element;
    }
}

// Returns 0 on success and 1 if the value could not be stored, in which case size and change mark
// stay as they were.
int dovekAssignInPlace(dovekVar* var, const std::string& text) {
    if (dovekAssignVal(var, text.c_str())) return 1;
    var->size = (int)text.size();
    var->changed = 1;
    // A link is refreshed from the end of its chain on lookup, so a value stored in the link alone
    // would be lost. It has to be passed on to the target.
    if (var->parent) dovekPropagateLinks(var);
    return 0;
}

// With a last index of 4, "end" gives 4, "end-1" gives 3 and "end-9" stops at 0. Other text after
// "end" also gives 0. Plain numbers are returned unchecked, so callers must deal with negative
// ones and with those past the end.
long dovekParseEndIndex(const char* text, long lastIndex) {
    if (strncasecmp(text, "end", 3) != 0) return atol(text);
    if (text[3] == '\0') return lastIndex;
    if (text[3] != '-') return 0;
    long i = lastIndex - atol(text + 4);
    return i < 0 ? 0 : i;
}

// Works in the caller's buffer, which must be writable, and returns the same pointer. The text
// between the first "{" and the last "}" is kept and what lies outside is dropped: " {a {b c}} "
// becomes "a {b c}".
char* dovekStripElementBraces(char* text) {
    char* open = strchr(text, '{');
    if (!open) return text;
    char* lastBrace = nullptr;
    for (char* p = text; *p; p++)
        if (*p == '{' || *p == '}') lastBrace = p;
    // If the last brace opens, the braces do not enclose anything and the text stays whole. The
    // pointer is set by now, since at least one "{" was found.
    if (*lastBrace != '}') return text;
    *lastBrace = '\0';
    // Source and target overlap, which memmove allows. The extra byte carries the terminating zero
    // along.
    memmove(text, open + 1, strlen(open + 1) + 1);
    return text;
}

namespace {

// The list text of count items written by dovekMakeList ("" for none).
std::string makeList(char* const* items, int count, int max = 0) {
    if (count < 1) return "";
    // The returned text is on the heap and is freed here after copying; a null return is treated
    // as an empty list. A max of 0 sets no limit.
    char* s = dovekMakeList(items, count, max);
    std::string r = s ? s : "";
    free(s);
    return r;
}

void setResult(dovekInterp* interp, const std::string& s) { dovekSetResult(interp, s.c_str()); }

// The option word among argv[from..].
bool hasWord(int argc, char** argv, int from, const char* word) {
    for (int k = from; k < argc; k++)
        if (strcmp(argv[k], word) == 0) return true;
    return false;
}

void trimTrailing(std::string& s, const char* set) {
    size_t e = s.find_last_not_of(set);
    // If the text holds nothing but characters from the set, it is emptied completely.
    s.erase(e == std::string::npos ? 0 : e + 1);
}

const char kQuoteFlagMessage[] =
    "%s: List element in quotes followed by \"\\r\\n\" instead of space\r\n";

// Writes a list's elements with the blank rule, one blank between.
std::string blankRuleJoin(char* const* v, int from, int to) {
    // The range is half open: from is included, to is not, and a range without elements gives
    // empty text.
    std::string s;
    for (int i = from; i < to; i++) {
        if (i > from) s += ' ';
        dovekAppendBlankRule(s, v[i]);
    }
    return s;
}

}  // namespace

// ---- list, args, llength, lcount, is_list -------------------------------------------------

int dovekCommandList(dovekInterp* interp, int argc, char** argv, void*) {
    setResult(interp, makeList(argv + 1, argc - 1));
    return DOVEK_OK;
}

int dovekCommandArgs(dovekInterp* interp, int argc, char** argv, void* pd) {
    return dovekCommandList(interp, argc, argv, pd);
}

// Counts the text as it is given, while lcount cuts trailing white space first and uses a
// different reader.
int dovekCommandLlength(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    char buf[24];
    snprintf(buf, sizeof buf, "%d", dovekListCount(argv[1]));
    dovekSetResult(interp, buf);
    return DOVEK_OK;
}

namespace {

// lcount's work: the word count of the text (with useVar, of the variable it names, whose
// value loses its trailing white space). -1 when the variable is missing (reported).
long countWords(dovekInterp* interp, const char* cmd, char* text, bool useVar) {
    std::string s;
    dovekVar* v = nullptr;
    if (useVar) {
        v = dovekGetVar(interp, text, -1);
        if (!v) {
            dovekSetErrorMsg(interp, "%s: Value not found at level %i in %s\r\n", cmd, dovekFrameLevel(interp),
                             dovekProcName(interp));
            return -1;
        }
        // Works on a copy, so trimming changes neither the argument nor, at this point, the
        // variable.
        s = v->val;
    } else {
        s = text;
    }
    size_t before = s.size();
    trimTrailing(s, " \t\r\n");
    // With -var the trimmed text is stored back, so counting can change the variable. Nothing is
    // written if there was nothing to cut.
    if (v && s.size() != before) dovekAssignInPlace(v, s);
    // With no vector to fill, the reader only counts the words.
    return TclTokenised3(s.c_str(), nullptr, 1);
}

}  // namespace

int dovekCommandLcount(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    long n = countWords(interp, argv[0], argv[1], hasWord(argc, argv, 2, "-var"));
    // The count itself is not negative, so -1 is free to mean a missing variable, which countWords
    // has already reported.
    if (n < 0) return DOVEK_ERROR;
    char buf[24];
    snprintf(buf, sizeof buf, "%li", n);
    dovekSetResult(interp, buf);
    return DOVEK_OK;
}

int dovekCommandIsList(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    long n = countWords(interp, "lcount", argv[1], false);
    // A single word is already a list by this test; only text without words gives 0.
    dovekSetResult(interp, n >= 1 ? "1" : "0");
    return DOVEK_OK;
}

// ---- lindex ----------------------------------------------------------------------------

namespace {

int lindexEnd(dovekInterp* interp, char** argv) {
    dovekWordVector w;
    int flag = 0;
    w.n = dovekSplitList(argv[1], &w.v, &flag, 0, 1);
    if (flag) {
        dovekSetErrorMsg(interp, kQuoteFlagMessage, argv[0]);
        dovekSetResult(interp, "0");
        return DOVEK_ERROR;
    }
    if (w.n == 0) {
        dovekSetResult(interp, "");
        return DOVEK_OK;
    }
    long i = w.n - 1;
    // For three elements "end" gives index 2 and "end-1" gives 1. Text after "end" that does not
    // start with a dash is ignored.
    if (strncasecmp(argv[2], "end-", 4) == 0) i -= atol(argv[2] + 4);
    // Going back past the first element gives an empty result, not an error.
    if (i < 0) {
        dovekSetResult(interp, "");
        return DOVEK_OK;
    }
    // A negative offset such as "end--2" would lead past the last element, so the index is held at
    // the last one.
    if (i > w.n - 1) i = w.n - 1;
    dovekSetResult(interp, w.v[i]);
    return DOVEK_OK;
}

}  // namespace

// The indexes lead down through nested lists, each one applied to the element that the one before
// it picked. They may stand in one word or in several: "1 0" takes the same path as 1 followed by
// 0.
int dovekCommandLindex(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    if (argc == 2) {
        dovekSetResult(interp, argv[1]);
        return DOVEK_OK;
    }
    if (strncasecmp(argv[2], "end", 3) == 0) return lindexEnd(interp, argv);
    std::string current = argv[1];
    for (int k = 2; k < argc; k++) {
        dovekWordVector idx;
        int flag = 0;
        idx.n = dovekSplitList(argv[k], &idx.v, &flag, 0, 0);
        if (flag) {
            dovekSetErrorMsg(interp, kQuoteFlagMessage, argv[0]);
            dovekSetResult(interp, "0");
            return DOVEK_ERROR;
        }
        // An index word that holds no index asks for the whole list, and the command ends with it.
        if (idx.n == 0) {
            dovekSetResult(interp, argv[1]);
            return DOVEK_OK;
        }
        if (!isnumchars(idx.v[0])) {
            dovekSetResult(interp, "");
            return DOVEK_ERROR;
        }
        for (int j = 0; j < idx.n; j++) {
            long i = atol(idx.v[j]);
            // A text with fewer than two elements is returned without its outer braces whatever
            // the index is, and the remaining indexes are not used: index 5 of "abc" gives "abc".
            if (dovekListCount(current.c_str()) < 2) {
                // Stripping works in place, so the text is first copied into a writable buffer
                // with its own terminating zero.
                std::vector<char> buf(current.begin(), current.end());
                buf.push_back('\0');
                dovekSetResult(interp, dovekStripElementBraces(buf.data()));
                return DOVEK_OK;
            }
            dovekWordVector el;
            el.n = dovekSplitList(current.c_str(), &el.v, nullptr, 0, 1);
            // A negative index lies before the list as surely as a large one lies after it.
            if (i < 0 || i >= el.n) {
                dovekSetResult(interp, "");
                return DOVEK_OK;
            }
            // Copied into current here, because el frees its words at the end of this round.
            current = el.v[i];
        }
    }
    setResult(interp, current);
    return DOVEK_OK;
}

// ---- lrange ----------------------------------------------------------------------------

int dovekCommandLRange(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return dovekArgCountError(interp, argc, argv);
    long first = atol(argv[2]);
    if (!*argv[1]) {
        dovekSetResult(interp, "{}");
        return DOVEK_OK;
    }
    dovekWordVector w;
    w.n = TclTokenised3(argv[1], &w.v, 0);
    if (w.n == 0) return DOVEK_OK;
    long last;
    if (strncmp(argv[3], "end", 3) == 0) {
        last = w.n - 1;
        if (argv[3][3] == '-') {
            // With five elements "end-1" gives 5 - 1 - 1 = 3. Going back too far stops at the
            // first element.
            last = w.n - atol(argv[3] + 4) - 1;
            if (last < 0) last = 0;
        }
    } else {
        last = atol(argv[3]);
    }
    // Ends are not cut to fit: with five elements, a last index of 5 is an error.
    if (first < 0 || last >= w.n) {
        dovekSetErrorMsg(interp, "%s: Invalid range value in %li %li at level %i in %s\r\n", argv[0],
                         first, last, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // A range that runs backwards is not an error; the command returns without setting a result.
    if (first > last) return DOVEK_OK;
    std::string s;
    for (long i = first; i <= last; i++) {
        if (i > first) s += ' ';
        if (strcmp(w.v[i], "{}") == 0) s += "{}";
        else dovekAppendBlankRule(s, w.v[i]);
    }
    setResult(interp, s);
    return DOVEK_OK;
}

// ---- lappend ---------------------------------------------------------------------------

int dovekCommandLappend(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    dovekVar* v = dovekGetVar(interp, argv[1], -1);
    // A missing variable is created empty, so lappend can start a list.
    if (!v) {
        dovekSetVar(interp, argv[1], "");
        v = dovekGetVar(interp, argv[1], -1);
    }
    if (!v) {
        if (_option_verbose || _global_debug)
            plat::console_printf("lappend: variable '%s' does not exist\r\n", argv[1]);
        return DOVEK_ERROR;
    }
    if (v->type != VT_AUTO) {
        dovekSetErrorMsg(interp, "lappend: Can't lappend to existing var type in %s at level %i in %s\r\n",
                         argv[1], dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // The new text is built in a copy, so a failure while escaping leaves the variable unchanged.
    std::string s = v->val;
    for (int k = 2; k < argc; k++) {
        // The separating blank is left out only before the first element of an empty list.
        if (k > 2 || !s.empty()) s += ' ';
        char* esc = dovekEscapeListChars(argv[k]);
        if (!esc) return DOVEK_ERROR;
        // An empty argument is written as "{}", since otherwise it would vanish among the blanks.
        if (!*esc) s += "{}";
        else if (strchr(esc, ' ')) s.append("{").append(esc).append("}");
        else s += esc;
        free(esc);
    }
    if (dovekAssignInPlace(v, s)) return DOVEK_ERROR;
    setResult(interp, s);
    return DOVEK_OK;
}

// ---- lassign ---------------------------------------------------------------------------

int dovekCommandLassign(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    dovekWordVector w;
    w.n = dovekSplitList(argv[1], &w.v, nullptr, 0, 1);
    int names = argc - 2;
    // Names beyond the end of the list are set to "{}", so they do not keep an older value.
    for (int k = 0; k < names; k++) dovekSetVar(interp, argv[2 + k], k < w.n ? w.v[k] : "{}");
    // Elements left over become the result: the list "a b c" with two names sets them to a and b
    // and returns c. When nothing is left over, the result is not touched.
    if (w.n > names) setResult(interp, makeList(w.v + names, w.n - names));
    return DOVEK_OK;
}

// ---- lset ------------------------------------------------------------------------------

std::string dovekListSetNested(const char* text, const long* indices, int count, int depth,
                               const char* value, int* status) {
    *status = 0;
    // Each call handles one level: it splits its text, replaces the element at indices[depth] and
    // writes its list anew. For indexes 1 and 0, depth 0 picks element 1 and depth 1 replaces
    // element 0 inside it. The status is 0 on success, 2 without an index, 1 for a bad index on
    // the way down, 3 for a bad last index and 4 if a copy fails; the returned text counts only
    // when it is 0.
    if (depth >= count) {
        *status = 2;
        return "";
    }
    std::string t = text;
    size_t b = t.find_first_not_of(" \t");
    t = b == std::string::npos ? "" : t.substr(b, t.find_last_not_of(" \t") - b + 1);
    dovekWordVector w;
    w.n = dovekSplitListTrimmed(t.c_str(), &w.v, 0);
    long i = indices[depth];
    if (i < 0 || i >= w.n) {
        *status = depth < count - 1 ? 1 : 3;
        return "";
    }
    std::string replacement;
    if (depth < count - 1) {
        // The inner call returns the whole rewritten element, which takes the old one's place
        // here. A failure below is passed up unchanged.
        replacement = dovekListSetNested(w.v[i], indices, count, depth + 1, value, status);
        if (*status) return "";
    } else {
        replacement = *value ? value : "{}";
    }
    // The vector frees its words itself, so the new word must be a heap copy of its own. It is
    // made before the old word is freed, so the slot never holds a freed pointer when this returns
    // early.
    char* r = strdup(replacement.c_str());
    if (!r) {
        *status = 4;
        return "";
    }
    free(w.v[i]);
    w.v[i] = r;
    return makeList(w.v, w.n);
}

int dovekCommandLset(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    dovekSetResult(interp, "");
    dovekVar* v = dovekGetVar(interp, argv[1], -1);
    if (!v) {
        if (dovekSetVar(interp, argv[1], "")) return DOVEK_ERROR;
        v = dovekGetVar(interp, argv[1], -1);
        if (!v) return DOVEK_ERROR;
    }
    if (v->type != VT_AUTO) {
        dovekSetErrorMsg(interp, "%s: Variable '%s', object type %s not handled at level %i in %s\r\n",
                         argv[0], argv[1], dovekTypeName(v->type), dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    std::string next;
    // Without an index, or with an empty one, the value replaces the whole variable: "lset v x"
    // and "lset v {} x" do the same.
    if (argc == 3 || (argc == 4 && !*argv[2])) {
        next = argv[argc - 1];
    } else {
        std::string index = argv[2];
        // Separate index words are joined, so "lset v 1 0 x" means the same as "lset v {1 0} x".
        for (int k = 3; k < argc - 1; k++) index.append(" ").append(argv[k]);
        const char* value = argv[argc - 1];
        std::vector<long> indices;
        if (index.compare(0, 3, "end") == 0) {
            // Called without a vector, the reader only returns the count, from which the end index
            // is worked out. For three elements "end" is 2, "end-1" is 1, and "end-3" gives -1 and
            // is refused below.
            long n = dovekSplitListTrimmed(v->val, nullptr, 1);
            long i = n - 1;
            const char* rest = index.c_str() + 3;
            bool ok = true;
            if (*rest == '-') {
                long back = atol(rest + 1);
                // A negative offset such as "end--1" would point past the end, so it is refused.
                ok = back >= 0;
                i -= back;
            } else if (*rest) {
                ok = false;
            }
            if (n == 0) {
                dovekSetErrorMsg(interp, "%s: Invalid index value %li at level %i in %s\r\n", argv[0],
                                 i + 1, dovekFrameLevel(interp), dovekProcName(interp));
                return DOVEK_ERROR;
            }
            if (!ok || i < 0) {
                dovekSetErrorMsg(interp, "%s: Invalid end argument at level %i in %s\r\n", argv[0],
                                 dovekFrameLevel(interp), dovekProcName(interp));
                return DOVEK_ERROR;
            }
            indices.push_back(i);
        } else {
            dovekWordVector w;
            w.n = dovekSplitListTrimmed(index.c_str(), &w.v, 0);
            for (int k = 0; k < w.n; k++) indices.push_back(atol(w.v[k]));
        }
        int status = 0;
        // An index text without words leaves the vector empty; the nested call then returns status
        // 2 before it reads an index.
        next = dovekListSetNested(v->val, indices.data(), (int)indices.size(), 0, value, &status);
        if (status) {
            const char* what = status == 1   ? "Element index > total list count"
                               : status == 2 ? "Invalid index into element list"
                               : status == 3 ? "Element index value >= list element count"
                                             : "Invalid argument";
            dovekSetErrorMsg(interp, "%s: %s at level %i in %s\r\n", argv[0], what, dovekFrameLevel(interp),
                             dovekProcName(interp));
            return DOVEK_ERROR;
        }
    }
    // Reached only with a complete new text, so a bad index leaves the old value in place.
    if (dovekAssignInPlace(v, next)) return DOVEK_ERROR;
    setResult(interp, next);
    return DOVEK_OK;
}

// ---- lreplace --------------------------------------------------------------------------

int dovekCommandLReplace(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return dovekArgCountError(interp, argc, argv);
    dovekWordVector w;
    w.n = TclTokenised3(argv[1], &w.v, 0);
    long lastIndex = w.n - 1;
    // A first index of "-1" means the start of the list, as do other negative numbers on the next
    // line.
    long first = strcmp(argv[2], "-1") == 0 ? 0 : dovekParseEndIndex(argv[2], lastIndex);
    if (first < 0) first = 0;
    // A last index of "-1" replaces nothing: the new elements go in front of the whole list,
    // whatever the first index says. "a b" with 0, -1 and x gives "x a b".
    bool insert = strcmp(argv[3], "-1") == 0;
    long last = insert ? -1 : dovekParseEndIndex(argv[3], lastIndex);
    std::string added = blankRuleJoin(argv, 4, argc);
    if (!*argv[1]) {
        // An empty list has just one place for new elements, position 0; a later start is an
        // error.
        if (first == 0) {
            setResult(interp, added);
            return DOVEK_OK;
        }
        dovekSetErrorMsg(interp, "%s: List doesn't contain element %li at level %i in %s\r\n", argv[0],
                         first, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (!insert && last < first) {
        dovekSetErrorMsg(interp, "%s: Error, start index (%li) > end index (%li) at level %i in %s\r\n",
                         argv[0], first, last, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (w.n == 0) {
        dovekSetErrorMsg(interp, "%s: Failed to process arguments at level %i in %s\r\n", argv[0],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    bool hasNew = argc > 4;
    std::string s;
    if (insert) {
        s = added;
        if (hasNew) s += ' ';
        s += makeList(w.v, w.n);
    } else {
        // The result is made of the elements before first, the new ones, and those after last. For
        // "a b c d" with 1, 2 and x these parts are a, x and d, which gives "a x d".
        if (first > 0) {
            // A first index beyond the list keeps the whole list.
            s = makeList(w.v, w.n, first < w.n ? (int)first : 0);
            if (hasNew) s += ' ';
        }
        s += added;
        // A last index at or past the end leaves no tail, so too large a value is accepted and
        // removes everything from first on.
        if (last < lastIndex) {
            s += ' ';
            s += blankRuleJoin(w.v, (int)last + 1, w.n);
        }
    }
    trimTrailing(s, " ");
    setResult(interp, s);
    return DOVEK_OK;
}

// ---- lremove ---------------------------------------------------------------------------

int dovekCommandLRemove(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    bool nocase = hasWord(argc, argv, 3, "-nocase");
    bool all = hasWord(argc, argv, 3, "-all");
    bool useVar = hasWord(argc, argv, 3, "-var");
    dovekVar* v = nullptr;
    const char* list = argv[1];
    if (useVar) {
        v = dovekGetVar(interp, argv[1], -1);
        if (v && v->type != VT_AUTO) {
            dovekSetErrorMsg(interp, "%s: Variable '%s', object type %s not handled at level %i in %s\r\n",
                             argv[0], argv[1], dovekTypeName(v->type), dovekFrameLevel(interp),
                             dovekProcName(interp));
            return DOVEK_ERROR;
        }
        // A missing variable reads as an empty list, so the command ends below with an empty
        // result and no error.
        list = v ? v->val : "";
    }
    if (!*list) {
        dovekSetResult(interp, "");
        return DOVEK_OK;
    }
    dovekWordVector w;
    w.n = TclTokenised3(list, &w.v, 0);
    std::string s;
    bool matched = false;
    for (int i = 0; i < w.n; i++) {
        // Without -all the first match turns the test off, and later equal elements are kept. The
        // comparison covers the whole element; there are no patterns.
        if ((all || !matched) && (nocase ? strcasecmp(w.v[i], argv[2]) : strcmp(w.v[i], argv[2])) == 0) {
            matched = true;
            continue;
        }
        dovekAppendBlankRule(s, w.v[i]);
        if (i < w.n - 1) s += ' ';
    }
    // With -var the new list is both stored and returned; w holds its own words, so replacing the
    // value does not disturb them.
    if (v && dovekAssignInPlace(v, s)) return DOVEK_ERROR;
    setResult(interp, s);
    return DOVEK_OK;
}

// ---- lreverse --------------------------------------------------------------------------

int dovekCommandLReverse(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    dovekWordVector w;
    w.n = TclTokenised3(argv[1], &w.v, 0);
    std::string s;
    // An empty list starts at -1, so the loop does not run and the result is empty.
    for (int i = w.n - 1; i >= 0; i--) {
        if (i < w.n - 1) s += ' ';
        if (strcmp(w.v[i], "{}") == 0) s += ' ';
        else dovekAppendBlankRule(s, w.v[i]);
    }
    setResult(interp, s);
    return DOVEK_OK;
}

// ---- lpush, lpop, lpeek, ltail ---------------------------------------------------------

int dovekCommandLPushPop(dovekInterp* interp, int argc, char** argv, void*) {
    dovekSetResult(interp, "");
    const char* cmd = argv[0];
    // One function serves four commands and tells them apart by the name it was called with; a
    // name that is none of these three is handled as ltail.
    bool push = strcmp(cmd, "lpush") == 0, pop = strcmp(cmd, "lpop") == 0;
    bool peek = strcmp(cmd, "lpeek") == 0;
    if (argc < (push ? 3 : 2)) return dovekArgCountError(interp, argc, argv);
    // For lpush the options start after the value, so a value that reads "-var" is still pushed as
    // an element.
    bool useVar = hasWord(argc, argv, push ? 3 : 2, "-var");
    dovekVar* v = nullptr;
    const char* list = argv[1];
    if (useVar) {
        v = dovekGetVar(interp, argv[1], -1);
        if (!v) {
            dovekSetErrorMsg(interp, "%s: Variable '%s' not found at level %i in %s\r\n", cmd, argv[1],
                             dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        // Reading a constant is allowed, so lpeek and ltail skip this test.
        if ((push || pop) && (v->is_constant || v->type == VT_CONST)) {
            dovekSetErrorMsg(interp, "%s: Can't assign to const '%s' at level %i in %s\r\n", cmd, argv[1],
                             dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        list = v->val;
    }
    dovekWordVector w;
    w.n = dovekSplitListTrimmed(list, &w.v, 0);
    if (push) {
        std::string s = blankRuleJoin(w.v, 0, w.n);
        if (w.n) s += ' ';
        // New elements go in at the end and lpop takes them from the front, so the first one
        // pushed is the first one out.
        dovekAppendBlankRule(s, argv[2]);
        // With -var the new list is only stored and the result stays empty; without it the new
        // list is the result.
        if (v) return dovekAssignInPlace(v, s) ? DOVEK_ERROR : DOVEK_OK;
        setResult(interp, s);
        return DOVEK_OK;
    }
    if (pop) {
        long count = 1;
        // The bound makes sure that a number follows, so "-n" as the last word is ignored. If it
        // is given more than once, the last one counts.
        for (int k = 2; k + 1 < argc; k++)
            if (strcmp(argv[k], "-n") == 0) count = atol(argv[k + 1]);
        if (count < 1) count = 1;
        if (w.n == 0) return DOVEK_OK;
        int taken = count < w.n ? (int)count : w.n;
        // The shortened list is stored first, so if that fails no elements are returned as taken.
        // For "a b c" with "-n 2" the variable keeps c and the result is "a b"; a count above the
        // length takes everything.
        if (v && dovekAssignInPlace(v, blankRuleJoin(w.v, taken, w.n))) return DOVEK_ERROR;
        setResult(interp, blankRuleJoin(w.v, 0, taken));
        return DOVEK_OK;
    }
    if (peek) {
        if (w.n) dovekSetResult(interp, w.v[0]);
        return DOVEK_OK;
    }
    // What is left is ltail: everything after the first element, with the variable unchanged. A
    // list of one element or none keeps the empty result set at the start.
    if (w.n > 1) setResult(interp, blankRuleJoin(w.v, 1, w.n));
    return DOVEK_OK;
}
