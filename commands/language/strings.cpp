// The string command and the family of stand-alone text commands (slice, match, replacechar,
// tolower, toupper, trimprefix, trimsuffix, trim, trunc, len, left, mids, right, map and the
// wide-text pair).
//
// In-place edits touch only plain records (see dovekIsPlainRecord): a struct's root, a field
// or a pointer record holds an address as its value text, which is never rewritten here.
#include "commands/language/strings.h"

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/lists.h"
#include "support/crtnum.h"
#include "support/hash_table.h"
#include "support/numtext.h"
#include "support/strings.h"

namespace {

// Each command takes its text from a word or from a plain variable, works on it byte by byte in a
// std::string and leaves the answer in the interpreter's result. dovekCommandString does the short
// edits itself and passes slice, left, mids, match, right, map and to_wchar on to the stand-alone
// commands with the words shifted by one. Edits go back through writePassedOn or writeLocal, which
// expect a record that dovekIsPlainRecord has accepted; plainVar makes that test. The wide-text
// commands instead work directly on the 2-byte units in a variable's value block.
void setNumber(dovekInterp* interp, long n) {
    char buf[32];
    snprintf(buf, sizeof buf, "%li", n);
    dovekSetResult(interp, buf);
}

void setText(dovekInterp* interp, const std::string& s) { dovekSetResult(interp, s.c_str()); }

bool isVarWord(const char* w) { return strcmp(w, "-var") == 0; }

// The plain variable a name word stands for, or NULL.
dovekVar* plainVar(dovekInterp* interp, const char* name) {
    // A missing name needs no test here, because dovekIsPlainRecord answers false for NULL;
    // callers therefore cannot tell it from a variable that is not plain.
    dovekVar* v = dovekGetVar(interp, name, -1);
    return dovekIsPlainRecord(v) ? v : nullptr;
}

// Writes an edited value and copies it along the link chain, marking every record changed.
void writePassedOn(dovekVar* var, const std::string& text) {
    // On a failed assignment the function stops before touching size, so size never describes a
    // text that was not stored.
    if (dovekAssignVal(var, text.c_str())) return;
    var->size = (int)text.size();
    dovekPropagateLinks(var);
}

// Writes an edited value that is not passed on along links. A link record is refreshed from
// its target at every lookup, so through a link the owning record (or the array element) is
// written as well, or the edit would be lost at the next read.
void writeLocal(dovekVar* var, const std::string& text, bool markChanged) {
    if (dovekAssignVal(var, text.c_str())) return;
    var->size = (int)text.size();
    if (markChanged) var->changed = 1;
    // Looks up the chain for a record with a subscript, which stands for an array element. Its
    // parent is then the array, and writing the element completes the edit, so the owner step
    // below is not reached.
    for (dovekVar* r = var; r->parent; r = r->parent)
        if (r->subscript) {
            // An empty element is written as "{}", as the set engine does too.
            if (hash_table* t = dovekVarTable(r->parent))
                t->set(r->subscript, text.empty() ? "{}" : text.c_str(), 1);
            if (markChanged) r->parent->changed = 1;
            return;
        }
    dovekVar* owner = dovekVarOwner(var);
    // A record that is its own owner is not a link and was already written above.
    if (owner == var || dovekAssignVal(owner, text.c_str())) return;
    owner->size = (int)text.size();
    if (markChanged) owner->changed = 1;
}

std::string lowered(std::string s) {
    for (char& c : s) c = lowchar(c);
    return s;
}

std::string uppered(std::string s) {
    for (char& c : s) c = upchar(c);
    return s;
}

// strchr also finds the terminating NUL, so a NUL byte has to be ruled out first or it would
// belong to every set.
bool inSet(char c, const char* set) { return c && strchr(set, c) != nullptr; }

// When all bytes are in the set, the left scan moves b up to e, the right scan stops at once, and
// the result is empty.
std::string trimmedBy(const std::string& s, const char* set, bool left, bool right) {
    size_t b = 0, e = s.size();
    if (left)
        while (b < e && inSet(s[b], set)) ++b;
    if (right)
        while (e > b && inSet(s[e - 1], set)) --e;
    return s.substr(b, e - b);
}

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Bytes outside ASCII are not counted as letters, so in initCaps a letter right after one starts a
// new word.
bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Lowers everything, then raises the first byte that is not white space: "  hELLO wORLD" becomes "
// Hello world".
std::string titled(const std::string& in) {
    std::string s = lowered(in);
    for (char& c : s)
        if (!isWhite(c)) {
            c = upchar(c);
            break;
        }
    return s;
}

// A letter is raised at the start and after anything but an ASCII letter or digit, so "o'neil x2y"
// becomes "O'Neil X2y".
std::string initCaps(const std::string& in) {
    std::string s = lowered(in);
    for (size_t i = 0; i < s.size(); ++i)
        if (i == 0 || !isAsciiAlnum(s[i - 1])) s[i] = upchar(s[i]);
    return s;
}

// A field of slice: written in braces when it holds a blank or tab, then one blank.
void emitField(std::string& out, const std::string& field) {
    if (field.find_first_of(" \t") != std::string::npos) out += "{" + field + "}";
    else out += field;
    out += ' ';
}

// Trailing blanks go, trailing tabs stay. A field with nothing left is written as "{}", so that
// later fields keep their position in the list.
void emitTrimmedField(std::string& out, std::string field) {
    while (!field.empty() && field.back() == ' ') field.pop_back();
    if (field.empty()) out += "{} ";
    else emitField(out, field);
}

// Length in 2-byte units of a wide value, bounded by the block that holds it: a value that
// to_wchar did not make may lack the 2-byte zero.
size_t wideUnits(const dovekVar* v) {
    if (!v || !v->val) return 0;
    // Whole units only, so that reading both bytes of a unit never passes the end of the block.
    size_t units = malloc_usable_size(v->val) / 2;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(v->val);
    size_t n = 0;
    while (n < units && (p[2 * n] | p[2 * n + 1])) ++n;
    return n;
}

int unhandled(dovekInterp* interp, char** argv) {
    dovekSetErrorMsg(interp, "%s %s: Unhandled command at level %i in %s\r\n", argv[0], argv[1],
                     dovekFrameLevel(interp), dovekProcName(interp));
    return DOVEK_ERROR;
}

// ---- string subcommands -------------------------------------------------------------------

int stringRange(dovekInterp* interp, char** argv) {
    // Both indexes count from 0 and the last one is included: "hello" with 1 and 3 gives "ell".
    std::string text = argv[2];
    long len = (long)text.size();
    long first = crt_atol(argv[3]);
    auto invalid = [&](const char* word) {
        dovekSetErrorMsg(interp, "%s: Invalid argument '%s' at level %i in %s\r\n", argv[0], word,
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    };
    if (first < 0) return invalid(argv[3]);
    const char* w = argv[4];
    long last;
    if (str_icmp(w, "end") == 0) {
        last = len - 1;
    } else if (str_nicmp(w, "end", 3) == 0 && w[3] == '-') {
        last = len - crt_atol(w + 4);
        if (last < 0) last = 0;
    } else {
        last = crt_atol(w);
    }
    // Also reached by an empty text with "end", where last is -1; that is reported as an invalid
    // argument, not answered with an empty result.
    if (last < 0) return invalid(w);
    // A last index past the text is cut back, while a first index past it gives an empty result:
    // on "hello", 1 to 99 gives "ello" and 7 to 9 gives "".
    if (last > len - 1) last = len - 1;
    if (first <= last && first < len) setText(interp, text.substr(first, last - first + 1));
    else dovekSetResult(interp, "");
    return DOVEK_OK;
}

int stringReplace(dovekInterp* interp, int argc, char** argv) {
    bool glob = false, noescape = false;
    // With exactly five words there is no room for an option, so a text or replacement that reads
    // "-glob" is then taken literally.
    if (argc > 5)
        for (int i = 0; i < argc; ++i) {
            if (strcmp(argv[i], "-glob") == 0) glob = true;
            if (strcmp(argv[i], "-noescape") == 0) noescape = true;
        }
    if (glob) {
        dovekSetErrorMsg(interp, "%s %s: %s not implemented\r\n", argv[0], argv[1], argv[argc - 1]);
        return DOVEK_ERROR;
    }
    std::string find = argv[3], repl = argv[4];
    // Escapes are decoded in private copies of the find and replacement words; the text itself is
    // not unescaped.
    if (!noescape) {
        find = dovekUnescape(find.data());
        repl = dovekUnescape(repl.data());
        find.resize(strlen(find.c_str()));
        repl.resize(strlen(repl.c_str()));
    }
    const char* text = argv[2];
    // Besides answering the simple cases, this makes sure of at least one match. The test after
    // the replacement relies on it: an unchanged text with an empty replacement can then only mean
    // that the helper kept the old one.
    if (find.empty() || !strstr(text, find.c_str())) {
        dovekSetResult(interp, text);
        return DOVEK_OK;
    }
    // The helper gets the address of a heap copy, never the command word, and the string it
    // returns is freed at the end.
    char* s = strdup(text);
    if (!s) return DOVEK_ERROR;
    s = replaces_all_dynamic(&s, find.c_str(), repl.c_str());
    // The helper keeps the old text when the new one would be empty; the result is empty then.
    if (s && repl.empty() && strcmp(s, text) == 0) dovekSetResult(interp, "");
    else dovekSetResult(interp, s ? s : "");
    free(s);
    return DOVEK_OK;
}

int stringToArray(dovekInterp* interp, char** argv) {
    const char* name = argv[3];
    // A variable of any type under this name stops the command, so lines are never mixed with
    // older elements.
    if (dovekGetVar(interp, name, -1)) {
        dovekSetErrorMsg(interp, "%s %s: Array '%s' exists at level %i in %s\r\n", argv[0], argv[1],
                         name, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    std::string text = argv[2];
    long count = 0;
    if (text.empty()) {
        setNumber(interp, 0);
        return DOVEK_ERROR;
    }
    size_t pos = 0;
    // One element per line with keys from 0. "a\n\nb" gives three elements, the middle one empty,
    // while the newline ending "a\nb\n" adds none, since pos then equals the text size.
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        std::string line = text.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
        char key[32];
        snprintf(key, sizeof key, "%li", count);
        if (dovekSetArrayElement(interp, name, key, line.c_str())) {
            // The elements stored so far stay in the array, and the result tells how many there
            // are.
            setNumber(interp, count);
            return DOVEK_ERROR;
        }
        ++count;
        if (lf == std::string::npos) break;
        pos = lf + 1;
    }
    setNumber(interp, count);
    return DOVEK_OK;
}

}  // namespace

// Checks the whole link chain, not just the first record, because an edit is carried along it.
// NULL gives false.
bool dovekIsPlainRecord(dovekVar* var) {
    for (dovekVar* r = var; r; r = r->parent) {
        if (r->type != VT_AUTO || r->is_pointer) return false;
        // The walk has to stop here: the next record is the array, whose type would fail the test
        // above.
        if (r->subscript) return true;  // the rest of the chain is the array
    }
    return var != nullptr;
}

// Subcommands that need no more than a text come first; the others pass the two tables below,
// which check name and word count before any further word is read.
int dovekCommandString(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    const char* sub = argv[1];
    auto is = [&](const char* name) { return str_icmp(sub, name) == 0; };

    // The -var convention: the last word "-var" makes the third word a variable name when a
    // plain variable of that name exists; otherwise the name itself is the text.
    auto target = [&](int minWords) -> dovekVar* {
        // minWords keeps an operand from being taken as the option: equal asks for five words, so
        // "string equal abc -var" compares abc with the text "-var".
        if (argc >= minWords && isVarWord(argv[argc - 1])) return plainVar(interp, argv[2]);
        return nullptr;
    };
    dovekVar* var = target(4);
    std::string text = var ? var->val : argv[2];
    // Stores the new value when a variable was named and makes it the result in either case.
    // passOn selects the write that marks linked records as changed; the other one leaves the
    // marks alone.
    auto finish = [&](const std::string& value, bool passOn) {
        if (var) {
            if (passOn) writePassedOn(var, value);
            else writeLocal(var, value, false);
        }
        setText(interp, value);
        return DOVEK_OK;
    };

    // Here -var stands before the name, not at the end. If no plain variable has that name, the
    // word "-var" itself is the text, and its lower-case form is the same.
    if (is("tolower")) {
        if (argc >= 4 && isVarWord(argv[2])) {
            var = plainVar(interp, argv[3]);
            if (!var) {
                dovekSetResult(interp, "-var");
                return DOVEK_OK;
            }
            return finish(lowered(var->val), true);
        }
        // Drops a variable found through a trailing -var, so "string tolower Name -var" answers
        // "name" and edits nothing.
        var = nullptr;
        return finish(lowered(argv[2]), true);
    }
    if (is("isempty")) return dovekSetResult(interp, text.empty() ? "1" : "0"), DOVEK_OK;
    if (is("toupper")) return finish(uppered(text), true);
    if (is("length")) return setNumber(interp, (long)text.size()), DOVEK_OK;
    if (is("trim") || is("trimleft") || is("trimright")) {
        // In a four-word command a final -var is the option; with five words the fourth is always
        // the set.
        bool hasSet = argc >= 4 && !(argc == 4 && isVarWord(argv[3]));
        if (is("trim")) {
            // trim falls back to blank and tab for a missing or an empty set. trimleft and
            // trimright below default to the blank alone, and an empty set makes them trim
            // nothing.
            const char* set = hasSet && *argv[3] ? argv[3] : " \t";
            return finish(trimmedBy(text, set, true, true), false);
        }
        const char* set = hasSet ? argv[3] : " ";
        return finish(trimmedBy(text, set, is("trimleft"), is("trimright")), true);
    }
    if (is("totitle")) return finish(titled(text), true);
    if (is("initcaps")) return finish(initCaps(text), true);
    if (is("is_alpha")) return dovekSetResult(interp, isalphastr(text.c_str()) ? "1" : "0"), DOVEK_OK;
    if (is("is_alnum")) return dovekSetResult(interp, isalnumstr(text.c_str()) ? "1" : "0"), DOVEK_OK;
    // Repeats just the first byte of the text, with the separator between copies: "ab", 3 and "-"
    // give "a-a-a". A count below 1 gives an empty result.
    if (is("repeat")) {
        long count = argc >= 4 ? crt_atol(argv[3]) : 1;
        const char* sep = argc >= 5 ? argv[4] : "";
        std::string out;
        if (argv[2][0])
            for (long i = 0; i < count; ++i) {
                if (i) out += sep;
                out += argv[2][0];
            }
        setText(interp, out);
        return DOVEK_OK;
    }
    if (is("reverse")) return finish(std::string(text.rbegin(), text.rend()), true);

    // The tables separate an unknown subcommand from a known one with too few words, so each gets
    // its own error.
    static const char* const fourWords[] = {"equal", "to_wchar", "slice", "index", "left", "mids",
                                            "match", "right", "map", "toarray"};
    static const char* const fiveWords[] = {"replace", "range"};
    bool known4 = false, known5 = false;
    for (const char* n : fourWords) known4 = known4 || is(n);
    for (const char* n : fiveWords) known5 = known5 || is(n);
    if (!known4 && !known5) return unhandled(interp, argv);
    if (argc < (known5 ? 5 : 4)) return dovekArgCountError(interp, argc, argv);

    if (is("equal")) {
        dovekVar* v = target(5);
        const char* a = v ? v->val : argv[2];
        return dovekSetResult(interp, strcmp(a, argv[3]) == 0 ? "1" : "0"), DOVEK_OK;
    }
    // Shifting by one makes the subcommand word argv[0] of the called command, which puts the
    // operands where that command expects them and its name into the messages.
    if (is("to_wchar")) return dovekCommandStringToWchar(interp, argc - 1, argv + 1, nullptr);
    if (is("slice")) return dovekCommandSlice(interp, argc - 1, argv + 1, nullptr);
    if (is("left")) return dovekCommandLeft(interp, argc - 1, argv + 1, nullptr);
    if (is("mids")) return dovekCommandMids(interp, argc - 1, argv + 1, nullptr);
    if (is("match")) return dovekCommandMatch(interp, argc - 1, argv + 1, nullptr);
    if (is("right")) return dovekCommandRight(interp, argc - 1, argv + 1, nullptr);
    if (is("map")) return dovekCommandMap(interp, argc - 1, argv + 1, nullptr);
    if (is("index")) {
        dovekVar* v = target(5);
        std::string t = v ? v->val : argv[2];
        long pos = crt_atol(argv[3]);
        // Valid positions run from 0 to the length less one, so an empty text has none and is
        // reported as an error.
        if (pos < 0 || pos >= (long)t.size()) {
            dovekSetErrorMsg(interp, "%s %s: Invalid argument at level %i in %s\r\n", argv[0],
                             argv[1], dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        setText(interp, t.substr(pos, 1));
        return DOVEK_OK;
    }
    if (is("toarray")) return stringToArray(interp, argv);
    if (is("replace")) return stringReplace(interp, argc, argv);
    // Only range can get this far, since the tables let no other name through.
    return stringRange(interp, argv);
}

// slice text ?stop ...?
int dovekCommandSlice(dovekInterp* interp, int argc, char** argv, void*) {
    // Cuts each line at the given columns, counted from 1 with the stop column included. "ab
    // cdef" with stops 3, 5 and 9 gives "ab {} cdef": columns 4 and 5 hold only blanks, so the
    // middle field is empty.
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    std::vector<long> stops;
    for (int i = 2; i < argc; ++i) {
        long s = crt_atol(argv[i]);
        // The scan moves forward and waits for one stop at a time, so a stop below the previous
        // one would never be met.
        if (!stops.empty() && s < stops.back()) {
            dovekSetErrorMsg(interp, "%s: stop value %li out of sequence at level %i in %s\r\n",
                             argv[0], s, dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        stops.push_back(s);
    }
    if (stops.empty()) {
        dovekSetResult(interp, argv[1]);
        return DOVEK_OK;
    }
    std::string out, field;
    size_t next = 0;
    long col = 0;
    for (const char* p = argv[1]; *p; ++p) {
        char c = *p;
        // Each line starts again at column 0 with the first stop; a field left open by the line
        // end is written first.
        if (c == '\n') {
            if (!field.empty()) emitTrimmedField(out, field);
            field.clear();
            next = 0;
            col = 0;
            continue;
        }
        ++col;
        if (c == '\r') continue;  // dropped, but it takes its column
        // Blanks and tabs at the start of a field are not stored, but they have already been
        // counted in col, so the stops keep their place.
        if (!(field.empty() && (c == ' ' || c == '\t'))) field += c;
        if (next < stops.size() && col == stops[next]) {
            emitTrimmedField(out, field);
            field.clear();
            ++next;
        }
    }
    if (!field.empty() && next < stops.size()) emitField(out, field);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    setText(interp, out);
    return DOVEK_OK;
}

// match ?-nocase? pattern text
int dovekCommandMatch(dovekInterp* interp, int argc, char** argv, void*) {
    // Leading words that start with a dash are passed over, so the pattern is the first word
    // without one.
    int i = 1;
    while (i < argc && argv[i][0] == '-') ++i;
    if (i + 1 >= argc) return dovekArgCountError(interp, argc, argv);
    int nocase = 0;
    for (int k = 1; k < argc; ++k)
        if (strcmp(argv[k], "-nocase") == 0) nocase = 1;
    // WildcardMatch takes the text before the pattern, the reverse of the command's own order.
    dovekSetResult(interp, WildcardMatch(argv[i + 1], argv[i], nocase) ? "1" : "0");
    return DOVEK_OK;
}

// replacechar name from to ?-mask?
int dovekCommandReplacechar(dovekInterp* interp, int argc, char** argv, void*) {
    // Edits a variable or array element in place and answers the number of bytes hit, not the new
    // text.
    if (argc < 4) return dovekArgCountError(interp, argc, argv);
    const char* name = argv[1];
    char from = argv[2][0], to = argv[3][0];
    bool mask = argc >= 5 && strcmp(argv[4], "-mask") == 0;
    // Builds the edited text apart from the old value. An empty replacement word leaves to at 0,
    // which deletes the hits: "a-b-c" with "-" and "" gives "abc" and a count of 2. With -mask,
    // any byte of the second operand is a hit.
    auto edit = [&](const char* value, long& count) {
        std::string out;
        for (const char* p = value; *p; ++p) {
            bool hit = mask ? inSet(*p, argv[2]) : (*p == from);
            if (!hit) {
                out += *p;
                continue;
            }
            ++count;
            if (to) out += to;
        }
        return out;
    };
    long count = 0;
    // An element has no record of its own to edit, so it is read from and written back to the
    // array's table.
    if (strchr(name, '(')) {
        dovekVar* arr = dovekGetArrayVarByRef(interp, name);
        if (!arr) {
            dovekSetErrorMsg(interp, "%s: '%s' not found at level %i in %s\r\n", argv[0], name,
                             dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        if (dovekVarOwner(arr)->type != VT_ARRAY) {
            dovekSetErrorMsg(interp, "%s: Variable '%s' is not a string at level %i in %s\r\n",
                             argv[0], name, dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        const char* open = strchr(name, '(');
        std::string key(open + 1);
        // Only the closing bracket at the very end is dropped; the rest is used as the key
        // unchanged.
        if (!key.empty() && key.back() == ')') key.pop_back();
        hash_table* t = dovekVarTable(arr);
        char* value = nullptr;
        if (!t || !t->get(key.c_str(), &value) || !value) {
            dovekSetErrorMsg(interp, "%s: Error processing array element '%s' at level %i in %s\r\n",
                             argv[0], name, dovekFrameLevel(interp), dovekProcName(interp));
            setNumber(interp, 0);
            return DOVEK_ERROR;
        }
        // The new text is complete before set replaces the value it was read from.
        std::string edited = edit(value, count);
        t->set(key.c_str(), edited.empty() ? "{}" : edited.c_str(), 1);
        setNumber(interp, count);
        return DOVEK_OK;
    }
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (!v) {
        dovekSetErrorMsg(interp, "%s: '%s' not found at level %i in %s\r\n", argv[0], name,
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // Keeps addresses held as value text, and values of other types, from being edited as if they
    // were strings.
    if (!dovekIsPlainRecord(v)) {
        dovekSetErrorMsg(interp, "%s: Variable '%s' is not a string at level %i in %s\r\n", argv[0],
                         name, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    std::string edited = edit(v->val, count);
    writeLocal(v, edited, false);
    setNumber(interp, count);
    return DOVEK_OK;
}

// tolower text / toupper text (further words are ignored)
int dovekCommandTolower(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    setText(interp, lowered(argv[1]));
    return DOVEK_OK;
}

int dovekCommandToupper(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    setText(interp, uppered(argv[1]));
    return DOVEK_OK;
}

namespace {

// The plain variable that trimprefix and trimsuffix edit, or NULL after the report.
dovekVar* affixTarget(dovekInterp* interp, char** argv) {
    dovekVar* v = plainVar(interp, argv[1]);
    if (!v)
        dovekSetErrorMsg(interp, "%s: %s not found at level %i in %s\r\n", argv[0], argv[1],
                         dovekFrameLevel(interp), dovekProcName(interp));
    return v;
}

// Starting at from keeps the operands out of the search, so a prefix or suffix that reads
// "-nocase" is not taken for the option.
bool anyNocase(int argc, char** argv, int from) {
    for (int i = from; i < argc; ++i)
        if (strcmp(argv[i], "-nocase") == 0) return true;
    return false;
}

bool sameOver(const char* a, const char* b, size_t n, bool nocase) {
    return nocase ? str_nicmp(a, b, n) == 0 : strncmp(a, b, n) == 0;
}

}  // namespace

// trimprefix name prefix ?-nocase?
int dovekCommandTrimprefix(dovekInterp* interp, int argc, char** argv, void*) {
    // Removes the prefix in the variable itself and answers the number of bytes removed: a value
    // "foobar" with "foo" becomes "bar" and the result is 3.
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    dovekVar* v = affixTarget(interp, argv);
    if (!v) return DOVEK_ERROR;
    std::string value = v->val;
    size_t n = strlen(argv[2]);
    if (n == 0 || n > value.size() || !sameOver(value.c_str(), argv[2], n, anyNocase(argc, argv, 3))) {
        dovekSetResult(interp, "0");
        return DOVEK_OK;
    }
    writePassedOn(v, value.substr(n));
    setNumber(interp, (long)n);
    return DOVEK_OK;
}

// trimsuffix name suffix ?-nocase?
int dovekCommandTrimsuffix(dovekInterp* interp, int argc, char** argv, void*) {
    // Unlike trimprefix, the answer after a cut is the length that remains: "file.txt" without
    // ".txt" leaves "file" and gives 4. An empty suffix changes nothing and gives the full length.
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    dovekVar* v = affixTarget(interp, argv);
    if (!v) return DOVEK_ERROR;
    std::string value = v->val;
    size_t n = strlen(argv[2]);
    if (n == 0) {
        setNumber(interp, (long)value.size());
        return DOVEK_OK;
    }
    // The length test has to come first, since the subtraction below it would wrap around for a
    // suffix longer than the value.
    if (n > value.size() ||
        !sameOver(value.c_str() + value.size() - n, argv[2], n, anyNocase(argc, argv, 3))) {
        dovekSetResult(interp, "0");
        return DOVEK_OK;
    }
    value.resize(value.size() - n);
    writePassedOn(v, value);
    setNumber(interp, (long)value.size());
    return DOVEK_OK;
}

// trim text ?set? ?-var?
int dovekCommandTrim(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    bool useVar = false;
    for (int i = 2; i < argc; ++i)
        if (isVarWord(argv[i])) useVar = true;
    // The default set also holds CR and LF, which the trim of the string command does not remove
    // by default.
    const char* set = argc >= 3 && !isVarWord(argv[2]) && *argv[2] ? argv[2] : " \t\r\n";
    if (!useVar) {
        setText(interp, trimmedBy(argv[1], set, true, true));
        return DOVEK_OK;
    }
    dovekVar* v = plainVar(interp, argv[1]);
    // With -var a missing variable is an error here, whereas the string command would trim the
    // name itself.
    if (!v) {
        dovekSetErrorMsg(interp, "%s: Variable '%s' not found at level %i in %s\r\n", argv[0], argv[1],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    std::string value = trimmedBy(v->val, set, true, true);
    writeLocal(v, value, false);
    setText(interp, value);
    return DOVEK_OK;
}

// trunc number places
int dovekCommandTrunc(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    // The number is handled as text, so digits are cut off and not rounded.
    if (!isnumber(argv[1])) {
        dovekSetErrorMsg(interp, "%s: Expected real number. Got %s at level %i in %s\r\n", argv[0],
                         argv[1], dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    long places = crt_atol(argv[2]);
    if (places < 0) places = 0;
    std::string text = argv[1];
    size_t point = text.find('.');
    // Cuts only when there are more decimals than asked for: "3.14159" with 2 has five, so the
    // length becomes 1 + 1 + 2 and "3.14" is left.
    if (point != std::string::npos && text.size() - point - 1 > (size_t)places)
        text.resize(point + 1 + places);
    setText(interp, text);
    return DOVEK_OK;
}

// len text
int dovekCommandLen(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    setNumber(interp, (long)strlen(argv[1]));
    return DOVEK_OK;
}

namespace {

// The text of left and right: the word, or with four or more words the plain variable named
// by the second word when the last word is -var; NULL for an empty result.
const char* cutSource(dovekInterp* interp, int argc, char** argv) {
    // The pointer belongs to the word or to the variable, so callers copy the text into a
    // std::string before they set a result. Four or more words without a final -var give NULL.
    if (argc < 4) return argv[1];
    if (!isVarWord(argv[argc - 1])) return nullptr;
    dovekVar* v = plainVar(interp, argv[1]);
    return v ? v->val : nullptr;
}

}  // namespace

// left text count ?-var?
int dovekCommandLeft(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    const char* text = cutSource(interp, argc, argv);
    long count = crt_atol(argv[2]);
    if (!text || count < 1) return dovekSetResult(interp, ""), DOVEK_OK;
    // substr stops at the end of the text, so a count that is too large gives the whole text.
    setText(interp, std::string(text).substr(0, count));
    return DOVEK_OK;
}

// right text count ?-var?
int dovekCommandRight(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    const char* text = cutSource(interp, argc, argv);
    long count = crt_atol(argv[2]);
    if (!text || count < 1) return dovekSetResult(interp, ""), DOVEK_OK;
    std::string s = text;
    // Needed because the start is found by subtraction, which would wrap around for a count above
    // the length. "hello" with 2 starts at 3 and gives "lo".
    if ((size_t)count > s.size()) count = (long)s.size();
    setText(interp, s.substr(s.size() - count));
    return DOVEK_OK;
}

// mids text start ?length? ?-var?
int dovekCommandMids(dovekInterp* interp, int argc, char** argv, void*) {
    // Start counts from 1: "hello" with start 2 and length 3 gives "ell".
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    int n = argc;
    const char* text = argv[1];
    if (argc >= 4 && isVarWord(argv[argc - 1])) {
        // Leaves the option out of the word count, so that it is not read as the length further
        // down.
        n = argc - 1;
        dovekVar* v = plainVar(interp, argv[1]);
        text = v ? v->val : nullptr;
    }
    // An empty text is an error here, while left and right answer it with an empty result.
    if (!text || !*text) {
        dovekSetErrorMsg(interp, "%s %s: Improper argument at level %i in %s\r\n", argv[0], argv[1],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    std::string s = text;
    long start = crt_atol(argv[2]);
    if (start < 1) start = 1;
    if ((size_t)start > s.size()) return dovekSetResult(interp, ""), DOVEK_OK;
    long length = n >= 4 ? crt_atol(argv[3]) : (long)s.size();
    // A negative length would become a huge unsigned count in substr and return the rest of the
    // text.
    if (length < 0) length = 0;
    setText(interp, s.substr(start - 1, length));
    return DOVEK_OK;
}

// map ?-nocase? pairs text
int dovekCommandMap(dovekInterp* interp, int argc, char** argv, void*) {
    int pi = argc > 1 && strcmp(argv[1], "-nocase") == 0 ? 2 : 1;
    if (argc < pi + 2) return dovekArgCountError(interp, argc, argv);
    bool nocase = pi == 2;
    // No -var is needed here: a last word that names a plain variable means its value is mapped
    // and the outcome written back.
    dovekVar* var = plainVar(interp, argv[argc - 1]);
    std::string text = var ? var->val : argv[argc - 1];
    char** items = nullptr;
    int count = dovekSplitList(argv[pi], &items, nullptr, 0, 0);
    int rc = DOVEK_OK;
    if (count == 0 || count % 2) {
        dovekSetErrorMsg(interp, "%s: %s unpaired arglist:'%.25s...' argcount:%i at level %i in %s\r\n",
                         argv[0], "Error", argv[pi], count, dovekFrameLevel(interp), dovekProcName(interp));
        rc = DOVEK_ERROR;
    }
    // An empty key would match at every position without moving i forward, and the loop below
    // would never end.
    for (int k = 0; rc == DOVEK_OK && k < count; k += 2)
        if (!items[k] || !*items[k]) {
            dovekSetErrorMsg(interp, "%s: %s list lvalue %i is empty: {} at level %i in %s\r\n",
                             argv[0], "Error", k, dovekFrameLevel(interp), dovekProcName(interp));
            rc = DOVEK_ERROR;
        }
    if (rc == DOVEK_OK) {
        std::string out;
        size_t i = 0;
        // One pass from left to right in which the first matching pair wins and replaced text is
        // not looked at again. Pairs "a b b a" turn "ab" into "ba", and pairs "a 1 ab 2" turn it
        // into "1b".
        while (i < text.size()) {
            bool hit = false;
            for (int k = 0; k < count; k += 2) {
                size_t n = strlen(items[k]);
                // Comparing the length first keeps a key from matching beyond the end of the text.
                if (n <= text.size() - i && sameOver(text.c_str() + i, items[k], n, nocase)) {
                    out += items[k + 1] ? items[k + 1] : "";
                    i += n;
                    hit = true;
                    break;
                }
            }
            if (!hit) out += text[i++];
        }
        if (var) writeLocal(var, out, true);
        setText(interp, out);
    }
    // Errors are carried in rc instead of returning early, so the split list is freed on every
    // path.
    freeargv(&items, count);
    return rc;
}

// string to_wchar source target: each byte becomes the 2-byte little-endian unit of the same
// value, with a 2-byte zero at the end.
int dovekCommandStringToWchar(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    // The source is looked for in the current frame; a word that names no variable there is itself
    // the text.
    dovekVar* src = dovekFindVarInFrame(interp->callframe, argv[1]);
    // A copy is needed because source and target may be the same variable, whose old value is
    // freed further down.
    std::string text = src && src->val ? src->val : argv[1];
    if (text.empty()) {
        dovekSetErrorMsg(interp, "%s: %s getting string length at level %i in %s\r\n", "to_wchar",
                         "Error", dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    const char* name = argv[2];
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (v && !dovekIsPlainRecord(v)) {
        dovekSetErrorMsg(interp, "%s: Variable '%s' is not a string at level %i in %s\r\n", "to_wchar",
                         name, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    size_t n = text.size();
    // Zeroed memory already supplies the high bytes and the final 2-byte zero, so the loop fills
    // in the low bytes alone. "Hi" becomes 48 00 69 00 00 00.
    char* wide = static_cast<char*>(calloc(2 * n + 2, 1));
    if (!wide) return DOVEK_ERROR;
    for (size_t i = 0; i < n; ++i) wide[2 * i] = text[i];
    if (!v) {
        // Make the variable without touching the interpreter's result.
        char* saved = interp->result ? strdup(interp->result) : nullptr;
        int rc = dovekSetVar(interp, name, "");
        dovekSetResult(interp, saved);
        free(saved);
        v = rc ? nullptr : dovekGetVar(interp, name, -1);
    }
    if (!v) {
        free(wide);
        return DOVEK_ERROR;
    }
    // The block is put in place directly: dovekAssignVal takes a text without a length and so
    // could not carry the zero bytes inside it. From here the record owns the block.
    free(v->val);
    v->val = wide;
    v->changed = 1;
    return DOVEK_OK;
}

// wchar_to_string name
int dovekCommandWcharToString(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    dovekVar* v = dovekFindVarInFrame(interp->callframe, argv[1]);
    if (!v) {
        dovekSetErrorMsg(interp, "%s: Variable '%s' not found at level %i in %s\r\n", argv[0], argv[1],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    size_t units = wideUnits(v);
    if (units == 0) return DOVEK_ERROR;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(v->val);
    std::string out;
    // Stops at the first unit above 255, which has no single-byte form here: 41 00 AC 20 gives
    // just "A".
    for (size_t i = 0; i < units && p[2 * i + 1] == 0; ++i) out += (char)p[2 * i];
    setText(interp, out);
    return DOVEK_OK;
}

// wchar_length name
int dovekCommandWcharLength(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    dovekVar* v = dovekGetVar(interp, argv[1], -1);
    if (!v || !v->val) {
        dovekSetErrorMsg(interp, "%s: '%s' not found at level %i in %s\r\n", argv[0], argv[1],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // Counts 2-byte units and not bytes, so a value made by to_wchar from "Hi" gives 2.
    setNumber(interp, (long)wideUnits(v));
    return DOVEK_OK;
}
