// unset and inspect: removing variables of every kind by the rules of their type, and a
// field listing of one variable record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/language/containers.h"
#include "core/dovek.h"
#include "core/lists.h"
#include "support/console.h"
#include "support/hash_table.h"
#include "support/stack.h"
#include "support/strings.h"

namespace dovekcontainers {

bool verboseOn() { return _option_verbose || _global_debug; }

// Quotes one word for use in a list. Null or empty text becomes "{}" so the element keeps its
// place, a word with a blank or tab is wrapped in braces, and other words pass unchanged.
std::string braced(const char* word) {
    if (!word || !*word) return "{}";
    if (strchr(word, ' ') || strchr(word, '\t')) return std::string("{") + word + "}";
    return word;
}

// Differs from braced only for null or empty text, which gives nothing at all instead of "{}".
std::string bracedOrNothing(const char* word) {
    if (!word || !*word) return std::string();
    return braced(word);
}

// Flattens a table into "key value key value" text. The pairs come in bucket order, then chain
// order, so the order follows the hash and not the insertion. The key "a b" with an empty value is
// written as "{a b} {}".
std::string tableString(hash_table* table) {
    std::string out;
    if (!table) return out;
    hash_node** b = table->buckets();
    for (int i = 0; b && i < table->table_size; i++)
        for (hash_node* nd = b[i]; nd; nd = nd->next) {
            if (!out.empty()) out += ' ';
            out += braced(nd->key);
            out += ' ';
            out += braced(nd->value);
        }
    return out;
}

// Calls a command handler directly with a null privdata. The words are copied into w first, so the
// handler gets writable text. The pointers are taken only once w is complete, and the closing null
// is not counted in argc.
int runWords(dovekInterp* interp, dovekCmdFunc func, std::initializer_list<std::string> words) {
    std::vector<std::string> w(words);
    std::vector<char*> argv;
    for (std::string& s : w) argv.push_back(s.data());
    argv.push_back(nullptr);
    return func(interp, (int)w.size(), argv.data(), nullptr);
}

// Removes a link's own record and leaves the variable it points to alone. A record without a
// parent is no link and is refused with false, as is a name that is not found or a record that
// can't be detached.
bool dropLinkRecord(dovekInterp* interp, const char* name) {
    dovekCallFrame* frame = interp->callframe;
    // Records are stored under bare names, so the "::" is stripped as the frame at level 0 is
    // chosen.
    if (name[0] == ':' && name[1] == ':') {
        name += 2;
        frame = dovekFrameAtLevel(interp, 0);
    }
    dovekVar* v = dovekFindVarInFrame(frame, name);
    if (!v || !v->parent || !dovekDetachVar(frame, v)) return false;
    dovekFreeVar(v);
    return true;
}

}  // namespace dovekcontainers

using namespace dovekcontainers;

namespace {

// The position of the ")" that closes the first "(" of name when that "(" is at the second
// character or later and the brackets enclose at least one character; npos otherwise.
size_t elementClose(const std::string& name, size_t* open) {
    size_t o = name.find('(');
    if (o == std::string::npos || o == 0) return std::string::npos;
    // Brackets are counted so that an inner pair does not end the subscript: in "a(b(c))" the "("
    // is at 1 and the result is 6, not 5. Text after the closing bracket is not looked at.
    int depth = 0;
    for (size_t i = o; i < name.size(); i++) {
        if (name[i] == '(') depth++;
        else if (name[i] == ')' && --depth == 0) {
            // "a()" has nothing between its brackets, so it is no element reference and the caller
            // treats it as a plain name.
            if (i == o + 1) return std::string::npos;
            *open = o;
            return i;
        }
    }
    return std::string::npos;
}

// Subscript as written in an unset reference: double quotes trimmed from both ends, "\ " a
// blank.
std::string cleanSubscript(const std::string& raw) {
    // When the text is nothing but quotes, no other character is found and the subscript becomes
    // empty.
    size_t first = raw.find_first_not_of('"');
    std::string t = first == std::string::npos ? std::string() : raw.substr(first);
    while (!t.empty() && t.back() == '"') t.pop_back();
    std::string sub;
    for (size_t i = 0; i < t.size(); i++) {
        if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == ' ') continue;
        sub += t[i];
    }
    return sub;
}

// Chooses the frame a name belongs to and, through the reference, moves the caller's pointer past
// a leading "::". Afterwards the name is fit for dovekFindVarInFrame, which is given bare names.
dovekCallFrame* frameOf(dovekInterp* interp, const char*& name) {
    if (name[0] == ':' && name[1] == ':') {
        name += 2;
        return dovekFrameAtLevel(interp, 0);
    }
    return interp->callframe;
}

// The types that unset removes by just detaching and freeing the record. VT_DICT is left out on
// purpose for the -glob path, which skips dicts; the path for exact names admits it separately.
bool isPlainType(int type) {
    return type == VT_AUTO || type == VT_CONST || type == VT_POINTER || type == VT_VARIANT ||
           type == VT_UNKNOWN || type == VT_LIST;
}

// A record is freed only after it has left the frame's list. If detaching fails, it is left as it
// is.
void removeRecord(dovekCallFrame* frame, dovekVar* v) {
    if (dovekDetachVar(frame, v)) dovekFreeVar(v);
}

// Removes one element, setting the result to "1" when it went and "0" when it did not. A missing
// array, a variable of another type and a missing key all end the same way, and count as an error
// only when complain is set.
int unsetElement(dovekInterp* interp, const char* cmd, const std::string& word, size_t open,
                 size_t close, bool complain, bool nocase) {
    std::string arrayName = word.substr(0, open);
    std::string sub = cleanSubscript(word.substr(open + 1, close - open - 1));
    dovekVar* v = dovekGetVarGlob(interp, arrayName.c_str(), nocase ? 1 : 0, -1);
    // The name may be that of a link, so the type, the table and the changed flag are all taken
    // from the owner.
    dovekVar* owner = dovekVarOwner(v);
    bool removed = false;
    if (owner && owner->type == VT_ARRAY && owner->table) {
        hash_table* t = owner->table;
        // Case is ignored if either the command or the array asks for it. Where several stored
        // keys differ only in case, the first one in bucket order is removed and the others stay.
        if (nocase || owner->ignore_case) {
            // Find the stored spelling first; removal compares exactly.
            hash_node** b = t->buckets();
            std::string key;
            // The break below leaves only the current chain; the test on key is what ends the walk
            // over the buckets.
            for (int i = 0; b && key.empty() && i < t->table_size; i++)
                for (hash_node* nd = b[i]; nd; nd = nd->next)
                    if (str_icmp(nd->key, sub.c_str()) == 0) {
                        key = nd->key;
                        break;
                    }
            removed = !key.empty() && t->remove(key.c_str());
        } else {
            removed = t->remove(sub.c_str()) == 1;
        }
        if (removed) owner->changed = 1;
    }
    if (removed) {
        dovekSetResult(interp, "1");
        return DOVEK_OK;
    }
    dovekSetResult(interp, "0");
    if (!complain) return DOVEK_OK;
    dovekSetErrorMsg(interp, "%s: %s unsetting array element '%s' at level %i in %s\r\n", cmd,
                     "Error", word.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
    return DOVEK_ERROR;
}

int unhandledType(dovekInterp* interp, const char* cmd, dovekVar* v, const char* word) {
    dovekSetErrorMsg(interp, "%s: Unhandled var type '%s' for '%s' at level %i in %s\r\n", cmd,
                     dovekTypeName(v->type), word, dovekFrameLevel(interp), dovekProcName(interp));
    return DOVEK_ERROR;
}

}  // namespace

// Handles each name in turn, by exact name or, with -glob, as a pattern. Options are read in a
// pass of their own first, so one written at the end also governs the names before it.
int dovekCommandUnset(dovekInterp* interp, int argc, char** argv, void*) {
    if (!interp || argc < 2) return dovekArgCountError(interp, argc, argv);
    bool glob = false, complain = true, allowConst = false, nocase = false;
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "-glob") == 0) glob = true;
        else if (strcmp(argv[i], "-nocomplain") == 0) complain = false;
        else if (strcmp(argv[i], "-const") == 0) allowConst = true;
        else if (strcmp(argv[i], "-nocase") == 0) nocase = true;
    }
    const char* cmd = argv[0];
    bool allRemoved = true, lastMatched = false;
    for (int i = 1; i < argc; i++) {
        if (argv[i][0] == '-') continue;
        std::string word = argv[i];
        // The text is unescaped in place and may get shorter. The string is then cut at its new
        // terminator, so that its length agrees with the text when elementClose scans it.
        if (word.find('\\') != std::string::npos) {
            dovekUnescape(word.data());
            word.resize(strlen(word.c_str()));
        }
        size_t open = 0, close = elementClose(word, &open);
        if (close != std::string::npos)
            return unsetElement(interp, cmd, word, open, close, complain, nocase);

        if (!glob) {
            dovekVar* v = dovekGetVar(interp, word.c_str(), -1);
            // A struct is removed as a whole by dovekStructUnset, where 0 means success. On
            // failure the name falls through to the not found report below.
            if (v && v->type == VT_STRUCT) {
                if (dovekStructUnset(interp, word.c_str(), 0) == 0) continue;
                v = nullptr;  // counts as not found
            }
            // A missing name does not stop the command. The names after it are still handled, and
            // allRemoved turns the final answer into "0" unless -nocomplain was given.
            if (!v) {
                allRemoved = false;
                if (complain)
                    dovekSetErrorMsg(interp, "%s: '%s' not found at level %i in %s\r\n", cmd,
                                     word.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
                continue;
            }
            // A field can't be removed apart from its struct. This ends the command even under
            // -nocomplain, and names already handled stay removed.
            if (v->type == VT_FIELD) {
                dovekSetErrorCode(interp, 6, cmd);
                return DOVEK_ERROR;
            }
            // bare points into word and is moved past a "::" by frameOf, so word must not change
            // while bare is in use.
            const char* bare = word.c_str();
            dovekCallFrame* frame = frameOf(interp, bare);
            // The record held in the frame itself is the one to check and remove; v serves only if
            // the bare name finds none there.
            dovekVar* rec = dovekFindVarInFrame(frame, bare);
            if (!rec) rec = v;
            // Under -nocomplain a const is passed over quietly and the next name is taken.
            if (rec->is_constant && !allowConst) {
                if (!complain) continue;
                dovekSetErrorMsg(interp, "%s %s: Can't unset const '%s' (use -const) at level %i in %s\r\n",
                                 cmd, word.c_str(), rec->name, dovekFrameLevel(interp), dovekProcName(interp));
                dovekSetResult(interp, "0");
                return DOVEK_ERROR;
            }
            // A const that gets this far came with -const, and that permission also overrides
            // protection. A protected variable that is not const can't be removed with any option.
            if (rec->is_protected && !rec->is_constant) {
                if (!complain) continue;
                dovekSetErrorMsg(interp, "%s: Static variable '%s' is protected at level %i in %s\r\n",
                                 cmd, rec->name, dovekFrameLevel(interp), dovekProcName(interp));
                dovekSetResult(interp, "0");
                return DOVEK_ERROR;
            }
            if (rec->type == VT_ARRAY) {
                // Arrays are handed to the array command as "array unset name", with the options
                // passed on. The words live in local strings because the handler takes writable
                // text.
                std::string w0 = "array", w1 = "unset", w2 = word, w3 = "-nocomplain",
                            w4 = "-const";
                std::vector<char*> a = {w0.data(), w1.data(), w2.data()};
                if (!complain) a.push_back(w3.data());
                if (allowConst) a.push_back(w4.data());
                a.push_back(nullptr);
                // The closing null is not an argument: with both options the vector holds 6
                // entries and argc is 5.
                int code = dovekCommandArray(interp, (int)a.size() - 1, a.data(), nullptr);
                if (code != DOVEK_OK && complain) {
                    dovekSetErrorMsg(interp, "%s: Failed to unset array '%s' at level %i in %s\r\n",
                                     cmd, word.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
                    dovekSetResult(interp, "0");
                    return DOVEK_ERROR;
                }
                continue;
            }
            if (isPlainType(rec->type) || rec->type == VT_DICT) {
                // A dict's table goes with its record; a link's table is its owner's and stays
                // (dovekFreeVar frees tables of non-links only).
                removeRecord(frame, rec);
                continue;
            }
            // A type not accepted above, such as a stack, ends the command with an error whether
            // or not -nocomplain was given.
            return unhandledType(interp, cmd, rec, word.c_str());
        }

        // -glob: the matches are taken first, then each is found again by name before it is
        // handled, so removals never disturb the walk.
        const char* pattern = word.c_str();
        // For "::a*" this picks the global frame and leaves "a*" as the pattern, since the names
        // compared are bare. A null frame gives no matches.
        dovekCallFrame* frame = frameOf(interp, pattern);
        std::vector<std::string> names;
        for (dovekVar* v = frame ? frame->variables : nullptr; v; v = v->next)
            if (v->name && WildcardMatch(v->name, pattern, nocase ? 1 : 0)) names.push_back(v->name);
        // A match is enough here: a pattern whose matches are all skipped for their type still
        // counts as matched.
        lastMatched = !names.empty();
        for (const std::string& n : names) {
            dovekVar* v = dovekFindVarInFrame(frame, n.c_str());
            if (!v) continue;
            // Under -nocomplain a const ends the work on this pattern, so the matches after it
            // stay; the next word is then taken.
            if (v->is_constant && !allowConst) {
                dovekSetResult(interp, "0");
                if (!complain) break;
                dovekSetErrorMsg(interp, "%s %s: Can't unset const '%s' (use -const) at level %i in %s\r\n",
                                 cmd, word.c_str(), v->name, dovekFrameLevel(interp), dovekProcName(interp));
                return DOVEK_ERROR;
            }
            // A pattern does not remove arrays, although an exact name does. Under -nocomplain the
            // array is skipped and the remaining matches go on.
            if (v->type == VT_ARRAY) {
                if (!complain) continue;
                dovekSetErrorMsg(interp, "%s: Can't unset array '%s' (use array unset) at level %i in %s\r\n",
                                 cmd, v->name, dovekFrameLevel(interp), dovekProcName(interp));
                return DOVEK_ERROR;
            }
            if (!isPlainType(v->type)) continue;  // structs, fields, dicts, stacks
            if (v->is_protected && !v->is_constant) {
                dovekSetResult(interp, "");
                if (!complain) break;
                dovekSetErrorMsg(interp, "%s: Static variable '%s' is protected at level %i in %s\r\n",
                                 cmd, v->name, dovekFrameLevel(interp), dovekProcName(interp));
                return DOVEK_ERROR;
            }
            removeRecord(frame, v);
        }
        if (names.empty() && complain)
            dovekSetErrorMsg(interp, "%s: '%s' not found at level %i in %s\r\n", cmd, word.c_str(),
                             dovekFrameLevel(interp), dovekProcName(interp));
    }
    // With -nocomplain, reaching this point means success. Otherwise exact names must all have
    // been removed, while with -glob the last pattern must have matched something.
    bool ok = !complain || (glob ? lastMatched : allRemoved);
    dovekSetResult(interp, ok ? "1" : "0");
    return ok ? DOVEK_OK : DOVEK_ERROR;
}

// ---------------------------------------------------------------------------------------
// inspect

namespace {

// Gives a pointer the integer type that "%lx" expects; a pointer wider than unsigned long shows
// its low bits.
unsigned long addr(const void* p) { return (unsigned long)(uintptr_t)p; }

// The buffer is filled exactly: dashes at 0 to 69, the newline at 70 and the terminator at 71.
void rule() {
    char line[72];
    memset(line, '-', 70);
    line[70] = '\n';
    line[71] = '\0';
    ConsolePrintf("%s", line);
}

}  // namespace

// Prints the fields of one record to the console. Elements have no listing of their own: "a(x)"
// shows the record of "a", with the name as typed in the heading and an optional second argument
// beside it.
int dovekCommandInspect(dovekInterp* interp, int argc, char** argv, void*) {
    if (!interp || argc < 2) return dovekArgCountError(interp, argc, argv);
    std::string name = argv[1];
    bool found = true;
    // The name is cut at its first "(" only when elementClose accepts the reference. "a(", "a()"
    // and "(x)" are reported as not found without a lookup.
    size_t paren = name.find('(');
    if (paren != std::string::npos) {
        size_t open = 0;
        if (elementClose(name, &open) != std::string::npos && open == paren)
            name.resize(paren);
        else
            found = false;
    }
    dovekVar* v = found ? dovekGetVar(interp, name.c_str(), -1) : nullptr;
    // A missing variable leaves an error message and the result "0", yet the command returns
    // DOVEK_OK, so the caller has to look at the result.
    if (!v) {
        dovekSetErrorMsg(interp, "%s: Variable '%s' not found at level %i in %s\r\n", argv[0], argv[1],
                         dovekFrameLevel(interp), dovekProcName(interp));
        dovekSetResult(interp, "0");
        return DOVEK_OK;
    }
    OpenConsole(0);
    SetTextColour(13);
    rule();
    ConsolePrintf("INSPECT Var '%s' at 0x%lx", argv[1], addr(v));
    if (argc > 2) ConsolePrintf(" (%s)", argv[2]);
    ConsolePrintf("\r\n");
    rule();
    ResetTextColour();
    ConsolePrintf("Level:          '%i'\r\n", v->level);
    ConsolePrintf("Name:           '%s'\r\n", v->name ? v->name : "");
    // At most 50 characters are shown, and control characters become "." so that a line break in
    // the value can't upset the layout.
    std::string shown;
    for (const char* p = v->val ? v->val : ""; *p && shown.size() < 50; p++)
        shown += (*p < 32) ? '.' : *p;  // a signed char: bytes from 0x80 show as "." too
    ConsolePrintf("Value:          '%s'\r\n", shown.c_str());
    // A type number outside 0 to 11 is printed in another colour to make it stand out.
    bool odd = v->type < 0 || v->type > 11;
    if (odd) SetTextColour(12);
    ConsolePrintf("Type:            %i (%s)\r\n", v->type, dovekTypeName(v->type));
    if (odd) ResetTextColour();
    // The precision limits the text to 50 characters; the dots are printed whatever its length.
    ConsolePrintf("Subscript:      '%-.50s'...\r\n", v->subscript ? v->subscript : "<NULL>");
    ConsolePrintf("Size:            %i\r\n", v->size);
    ConsolePrintf("List:          0x%lx\r\n", addr(dovekVarMembers(v)));
    ConsolePrintf("Stack:         0x%lx\r\n", addr(dovekVarStack(v)));
    ConsolePrintf("Table:         0x%lx\r\n", addr(dovekVarTable(v)));
    // Copies the first four bytes of the variant into an integer for display, which avoids reading
    // them through a pointer of another type.
    uint32_t variant = 0;
    memcpy(&variant, v->variant, sizeof variant);
    ConsolePrintf("Variant:       0x%lx\r\n", (unsigned long)variant);
    ConsolePrintf("Parent:        0x%lx\r\n", addr(v->parent));
    ConsolePrintf("Next->:        0x%lx\r\n", addr(v->next));
    ConsolePrintf("Changed:         %i\r\n", v->changed);
    ConsolePrintf("is_pointer       %i\r\n", v->is_pointer);
    ConsolePrintf("is_constant      %i\r\n", v->is_constant);
    ConsolePrintf("is_protected     %i\r\n", v->is_protected);
    ConsolePrintf("ignore_case      %i\r\n", v->ignore_case);
    SetTextColour(13);
    rule();
    ResetTextColour();
    ConsolePrintf("\r\n");
    dovekSetResult(interp, "1");
    return DOVEK_OK;
}
