// dict: dict variables (an element table from key text to value text) and dict values (a
// list of alternating keys and values), and the dict string form used system-wide.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/language/containers.h"
#include "core/dovek.h"
#include "core/lists.h"
#include "support/console.h"
#include "support/hash_table.h"
#include "support/strings.h"

using namespace dovekcontainers;

// Runs the dict command on two forms of data: variables that hold a hash table, and plain text of
// alternating keys and values. dovekCommandDict zeroes the result tag and calls runDict, which
// finds the subcommand, checks the word count and then does the work itself or passes it to a
// helper. The set, lappend, append, unset and clear subcommands change a variable's table in
// place, while merge, remove, replace and map fill a temporary table and answer its text. The
// functions after the namespace offer nested replacement, the string form and clearing to other
// code.
#define AT dovekFrameLevel(interp), dovekProcName(interp)

namespace {

// Temporary tables (merge, remove, replace, map) and the tables made for variables.
constexpr int kTempBuckets = 50;
constexpr int kVarBuckets = 100;

// Copies the tokeniser's words into strings and frees its C array at once, so callers have nothing
// to release. Null text is split as empty text, and a null word becomes an empty string.
std::vector<std::string> splitWords(const char* text) {
    std::vector<std::string> out;
    char** v = nullptr;
    int n = TclTokenised3(text ? text : "", &v, 0);
    for (int i = 0; i < n; i++) out.emplace_back(v && v[i] ? v[i] : "");
    freeargv(&v, n);
    return out;
}

// Covers the words from index from up to, but not including, to. Each one goes through braced, so
// that the joined text can be split into the same words again.
std::string joinBraced(char** words, int from, int to) {
    std::string out;
    for (int i = from; i < to; i++) {
        if (i > from) out += ' ';
        out += braced(words[i]);
    }
    return out;
}

// Words joined as dovekDictSetNested writes them: "{}" for empty, braces round a blank.
std::string joinNested(const std::vector<std::string>& words) {
    std::string out;
    for (size_t i = 0; i < words.size(); i++) {
        if (i) out += ' ';
        const std::string& w = words[i];
        // Only an empty word or one with a blank gets braces here; other text is written as it
        // stands. The nested form therefore does not go through braced as joinBraced does.
        if (w.empty()) out += "{}";
        else if (w.find(' ') != std::string::npos) out += "{" + w + "}";
        else out += w;
    }
    return out;
}

// Replaces the value at the end of a key path inside dict text, by recursion. The counter depth is
// shared by all levels and says how many keys of the path are matched so far. With text "a {b 1}",
// keys a and b and value 2, the word a raises depth to 1, the inner call turns "b 1" into "b 2",
// and out becomes "a {b 2}". The return value says only that out was rebuilt; replaced says
// whether the value was put in.
bool nestedInto(const char* text, char** keys, int keyCount, const char* value, int& depth,
                bool& replaced, std::string& out) {
    if (!keys || keyCount < 1 || depth >= keyCount || !text || !*text || !value) return false;
    // Each level of nesting uses a native stack frame, so the recursion gives up by exception
    // before the stack runs out. dovekDictSetNested and dovekCommandDict both catch it.
    if (dovekNativeStackLow()) throw dovekFault("dict nesting too deep");
    std::vector<std::string> words = splitWords(text);
    for (size_t i = 0; i < words.size(); i++) {
        if (depth < keyCount && words[i] == keys[depth]) {
            // A key that is the last word has no value to replace or descend into, so nothing
            // changes and replaced stays as it was.
            if (i + 1 < words.size()) {
                if (depth == keyCount - 1) {
                    words[i + 1] = value;
                    replaced = true;
                } else {
                    // The path goes on inside the value after the key, the last word too.
                    depth++;
                    // The inner call writes to its own string, and the word is overwritten only
                    // when that call succeeded. An empty value, for example, makes it return false
                    // and is kept.
                    std::string inner;
                    if (nestedInto(words[i + 1].c_str(), keys, keyCount, value, depth, replaced, inner))
                        words[i + 1] = inner;
                }
            }
            // The first match settles this level: words after it are not searched, even if the
            // rest of the path was not found below it.
            break;
        }
        // The last word is not searched when it does not match. This also ends the recursion for a
        // single word: "x" splits into "x" again, so descending into it would go on without end.
        if (i + 1 == words.size()) break;
        std::string inner;
        // A word that does not match may itself be a nested dict, so the same path position is
        // looked for inside it. Keys and values are both visited, as the loop moves one word at a
        // time.
        if (nestedInto(words[i].c_str(), keys, keyCount, value, depth, replaced, inner)) words[i] = inner;
        if (replaced) break;
    }
    out = joinNested(words);
    return true;
}

// Path position that dovekDictSetNested keeps between calls. A call with reset 0 goes on from the
// depth the previous one left; dictSet does not use it and has a counter of its own.
int g_nestedDepth = 0;

// Gives NULL both for an unknown name and for a variable of another type, so a caller that needs
// to tell them apart must look the variable up itself.
dovekVar* dictVar(dovekInterp* interp, const char* name) {
    dovekVar* v = dovekGetVar(interp, name, -1);
    return v && v->type == VT_DICT ? v : nullptr;
}

// The dict variable of `set`, `lappend` and `append`: found, or made with a new table.
// NULL (with made = false) when it exists and is no dict.
dovekVar* findOrMakeDict(dovekInterp* interp, const char* name, bool& isOther) {
    // Tells the two NULL answers apart: true means that the name is taken by another type, false
    // that the variable could not be made. dictSet and dictAppendish choose their error message by
    // it.
    isOther = false;
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (v) {
        if (v->type != VT_DICT) isOther = true;
        return v->type == VT_DICT ? v : nullptr;
    }
    // The variable is first created as an ordinary one with placeholder text, since dovekSetVar
    // deals in text. It is then looked up again and turned into a dict by setting its type and
    // giving it a table.
    if (dovekSetVar(interp, name, "<dict>") != 0) return nullptr;
    v = dovekGetVar(interp, name, -1);
    if (!v) return nullptr;
    if (v->parent) dovekUnlinkVar(v);
    v->type = VT_DICT;
    v->table = new hash_table(kVarBuckets, 0);
    v->changed = 1;
    return v;
}

// Marks the result as a dict besides setting its text. The tag is zeroed when dovekCommandDict
// starts, so a subcommand that answers a dict has to set it again.
void setDictResult(dovekInterp* interp, const std::string& text) {
    dovekSetResult(interp, text.c_str());
    interp->result_tag = DOVEK_TAG_DICT;
}

// Stores the pairs in word order and stops at the first one the table refuses. A last key without
// a value would get an empty one, but the callers reject odd word counts beforehand.
bool storePairs(hash_table& t, const std::vector<std::string>& w) {
    for (size_t i = 0; i < w.size(); i += 2)
        if (!t.set(w[i].c_str(), i + 1 < w.size() ? w[i + 1].c_str() : "", 1)) return false;
    return true;
}

// The buffer holds 70 dashes, a carriage return and the terminator, 72 bytes in all. The format
// adds the line feed, so the line ends in "\r\n" like the other console output here.
void rule70() {
    char line[72];
    memset(line, '-', 70);
    line[70] = '\r';
    line[71] = '\0';
    ConsolePrintf("%s\n", line);
}

// Goes through uintptr_t to reach the integer type that the %lx formats of debug and info expect.
unsigned long addr(const void* p) { return (unsigned long)(uintptr_t)p; }

// Here argv[3] is the key in the table, the words after it are the path inside that key's value,
// and the last word is the new value. runDict has made sure of at least five words, so argv[4]
// exists.
int dictSet(dovekInterp* interp, int argc, char** argv) {
    const char* cmd = argv[0];
    const char* name = argv[2];
    bool other = false;
    dovekVar* v = findOrMakeDict(interp, name, other);
    if (other) {
        dovekSetErrorMsg(interp, "%s %s: Variable '%s' is not a dictionary at level %i in %s\r\n", cmd,
                         argv[1], name, AT);
        return DOVEK_ERROR;
    }
    if (!v) {
        dovekSetErrorMsg(interp, "%s %s: Can't create dictionary var '%s' at level %i in %s\r\n", cmd,
                         argv[1], name, AT);
        return DOVEK_ERROR;
    }
    // Fetched separately from the variable, because a variable of dict type may still have no
    // table.
    hash_table* t = dovekVarTable(v);
    if (!t) {
        dovekSetErrorMsg(interp, "%s set:Unexpected error setting '%s' at level %i in %s\r\n", cmd, name,
                         AT);
        return DOVEK_ERROR;
    }
    const char* key = argv[3];
    std::string stored;
    char* old = nullptr;
    // Five words mean a key and a value with no path, so the value replaces whatever the key held
    // and the old text is not read.
    if (argc == 5) {
        stored = argv[4];
    } else if (!t->get(key, &old) || !old) {
        // A new first key: the rest of the words become a nested text under it.
        stored = argv[4];
        // Each middle word opens a brace and the last word is added without one. For the words a b
        // c 5, the key is a and the loop builds "b {c 5".
        for (int i = 5; i < argc; i++) {
            stored += ' ';
            if (i < argc - 1) stored += "{" + braced(argv[i]);
            else stored += argv[i];
        }
        // Closes the braces opened by the loop, one for each middle word. With a b c 5 there are
        // seven words, so one brace is added and the text is "b {c 5}"; with six words none was
        // opened and none is added.
        stored.append((size_t)(argc - 6), '}');
    } else {
        // An existing first key: the value at the rest of the path is replaced; a path that
        // is not there is added to the old value in the nested form.
        std::string oldText = old;
        int depth = 0;
        bool replaced = false;
        std::string out;
        // The path is argv[4] up to the word before the last, which makes argc - 5 keys. For six
        // words that is one key, with argv[5] as the value.
        bool ok = nestedInto(oldText.c_str(), argv + 4, argc - 5, argv[argc - 1], depth, replaced, out);
        // Both flags are needed: nestedInto also returns true when it rebuilt the text without
        // finding the path.
        if (ok && replaced) {
            stored = out;
        } else {
            // Builds the missing path in the same form as for a new first key and puts it after
            // the old text. If a holds "b 1", setting a c 2 finds no c and stores "b 1 c 2", while
            // setting a b 2 replaces the value and stores "b 2".
            std::string tail = argv[4];
            for (int i = 5; i < argc; i++) {
                tail += ' ';
                if (i < argc - 1) tail += "{" + braced(argv[i]);
                else tail += argv[i];
            }
            tail.append((size_t)(argc - 6), '}');
            stored = oldText.empty() ? tail : oldText + " " + tail;
        }
    }
    if (!t->set(key, stored.c_str(), 1)) {
        dovekSetErrorMsg(interp, "%s set:Unexpected error setting '%s' at level %i in %s\r\n", cmd, name,
                         AT);
        return DOVEK_ERROR;
    }
    v->changed = 1;
    // The answer is only the pair that was changed, with the value through braced, and not the
    // whole dict. It is not tagged as a dict.
    std::string res = std::string(key) + " " + braced(stored.c_str());
    dovekSetResult(interp, res.c_str());
    return DOVEK_OK;
}

// Follows the keys one level at a time: the value found for one key becomes the text that is split
// for the next. From "a {b 1}" the keys a and b give first "b 1" and then "1". The filter flag
// changes only the wording of the errors.
int dictGet(dovekInterp* interp, int argc, char** argv, bool filter) {
    // Without keys the dict text is answered as given, with no check that its words pair up.
    if (argc == 3) {
        dovekSetResult(interp, argv[2]);
        return DOVEK_OK;
    }
    std::string cur = argv[2];
    for (int k = 3; k < argc; k++) {
        std::vector<std::string> w = splitWords(cur.c_str());
        const char* key = argv[k];
        bool found = false;
        // A single word cannot hold a pair, so it skips the odd-count error and is reported as a
        // key that was not found. This is what happens when the path goes further than the
        // nesting, or when a variable name is passed.
        if (w.size() != 1) {
            if (w.size() % 2 != 0) {
                if (filter)
                    dovekSetErrorMsg(interp, "%s %s: Missing value to go with key at level %i in %s\r\n",
                                     argv[0], argv[1], AT);
                else
                    dovekSetErrorMsg(interp, "%s %s: Missing key value at level %i in %s\r\n", argv[0],
                                     argv[1], AT);
                dovekSetResult(interp, "");
                return DOVEK_ERROR;
            }
            // The first matching key wins if the text holds the same key twice, and the comparison
            // is exact, with regard to case.
            for (size_t j = 0; j + 1 < w.size(); j += 2)
                if (w[j] == key) {
                    found = true;
                    cur = w[j + 1];
                    break;
                }
        }
        if (!found) {
            // If the dict argument is also the name of a variable, the caller probably passed the
            // name instead of its value, so the message points to that before blaming the key.
            if (dovekGetVar(interp, argv[2], -1))
                dovekSetErrorMsg(interp,
                                 "%s %s: Received varname '%s', expected dict list rvalue at level %i in %s\r\n",
                                 argv[0], argv[1], argv[2], AT);
            else if (filter)
                dovekSetErrorMsg(interp, "%s %s: Key '%s' not known in dictionary at level %i in %s\r\n",
                                 argv[0], argv[1], key, AT);
            else
                dovekSetErrorMsg(interp, "%s %s: Key '%s' not in dictionary at level %i in %s\r\n", argv[0],
                                 argv[1], key, AT);
            dovekSetResult(interp, "");
            return DOVEK_ERROR;
        }
    }
    dovekSetResult(interp, cur.c_str());
    return DOVEK_OK;
}

// Searches dict text for one key and answers a default instead of failing. Options and the default
// may come in any order after the key; if several words are not options, the last is the default,
// and without one it is the empty string.
int dictItem(dovekInterp* interp, int argc, char** argv) {
    bool nocase = false, glob = false;
    const char* def = "";
    for (int i = 4; i < argc; i++) {
        if (strcmp(argv[i], "-nocase") == 0) nocase = true;
        else if (strcmp(argv[i], "-glob") == 0) glob = true;
        else def = argv[i];
    }
    std::vector<std::string> w = splitWords(argv[2]);
    // An odd number of words is accepted here, unlike in dictGet: a last key without a value
    // matches and answers an empty string.
    for (size_t j = 0; j < w.size(); j += 2) {
        bool hit = glob ? WildcardMatch(w[j].c_str(), argv[3], nocase ? 1 : 0) != 0
                        : (nocase ? str_icmp(w[j].c_str(), argv[3]) == 0 : w[j] == argv[3]);
        if (hit) {
            dovekSetResult(interp, j + 1 < w.size() ? w[j + 1].c_str() : "");
            return DOVEK_OK;
        }
    }
    dovekSetResult(interp, def);
    return DOVEK_OK;
}

// runDict demands exactly five words for this subcommand, so argv[4] is the body and argc needs no
// further look.
int dictFor(dovekInterp* interp, int argc, char** argv) {
    (void)argc;
    std::vector<std::string> vars = splitWords(argv[2]);
    if (vars.size() != 2) {
        dovekSetErrorMsg(interp, "%s %s: Incorrect number of iterator variables (%li) at level %i in %s\r\n",
                         argv[0], argv[1], (long)vars.size(), AT);
        dovekSetResult(interp, "");
        return DOVEK_ERROR;
    }
    for (int k = 0; k < 2; k++) {
        // Both names are checked before the first pass, so a loop that cannot run leaves both
        // variables untouched. A name that does not exist yet is fine, as dovekSetVar creates it.
        dovekVar* v = dovekGetVar(interp, vars[k].c_str(), -1);
        if (v && v->type != VT_AUTO) {
            dovekSetErrorMsg(interp, k == 0 ? "%s %s: keyVariable exists and is not an auto type at level %i in %s\r\n"
                                            : "%s %s: valueVariable exists and is not an auto type at level %i in %s\r\n",
                             argv[0], argv[1], AT);
            dovekSetResult(interp, "");
            return DOVEK_ERROR;
        }
    }
    // The pairs and the body are copied before anything is evaluated, so what the body does to its
    // variables cannot change which pairs are visited.
    std::vector<std::string> w = splitWords(argv[3]);
    std::string body = argv[4];
    int code = DOVEK_OK;
    for (size_t j = 0; j < w.size(); j += 2) {
        std::string val = j + 1 < w.size() ? w[j + 1] : "";
        if (dovekSetVar(interp, vars[0].c_str(), w[j].c_str()) != 0) {
            dovekSetErrorMsg(interp, "%s %s: Failed to set keyVariable '%s' at level %i in %s\r\n", argv[0],
                             argv[1], vars[0].c_str(), AT);
            dovekSetResult(interp, "");
            return DOVEK_ERROR;
        }
        if (dovekSetVar(interp, vars[1].c_str(), val.c_str()) != 0) {
            dovekSetErrorMsg(interp, "%s %s: Failed to set valueVariable '%s' at level %i in %s\r\n", argv[0],
                             argv[1], vars[1].c_str(), AT);
            dovekSetResult(interp, "");
            return DOVEK_ERROR;
        }
        code = dovekEval(interp, body.c_str());
        // These codes end the loop early and are handed to the caller as they are. With an empty
        // dict the body does not run and the code stays DOVEK_OK.
        if (code == DOVEK_BREAK || code == DOVEK_RETURN || code == DOVEK_EXIT || code == DOVEK_STOP) break;
    }
    // Drops whatever the last body run left as the result, so the loop itself answers an empty
    // string.
    dovekSetResult(interp, "");
    return code;
}

int dictKeysValues(dovekInterp* interp, int argc, char** argv, bool keys) {
    std::vector<std::string> w = splitWords(argv[2]);
    if (w.size() % 2 != 0) {
        dovekSetErrorMsg(interp, "%s %s: Mismatched key/value pairs (%li) at level %i in %s\r\n", argv[0],
                         argv[1], (long)w.size(), AT);
        return DOVEK_ERROR;
    }
    const char* pattern = argc > 3 ? argv[3] : nullptr;
    std::string out;
    for (size_t j = 0; j + 1 < w.size(); j += 2) {
        // The pattern is held against the key even when the values are listed, so values a* gives
        // the values whose keys match a*. Case is ignored.
        if (pattern && !WildcardMatch(w[j].c_str(), pattern, 1)) continue;
        out += braced((keys ? w[j] : w[j + 1]).c_str());
        out += ' ';
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    dovekSetResult(interp, out.c_str());
    return DOVEK_OK;
}

// Runs the body once for each entry and answers a new dict; the source text stays unchanged.
// Loading the pairs into a table first merges duplicate keys, and the order of the passes is the
// table's order, not that of the text.
int dictMap(dovekInterp* interp, int argc, char** argv) {
    (void)argc;
    std::vector<std::string> vars = splitWords(argv[2]);
    if (vars.size() != 2) {
        dovekSetErrorMsg(interp,
                         "%s %s: Expected keyVariable + valueVariable pair (found %li) at level %i in %s\r\n",
                         argv[0], argv[1], (long)vars.size(), AT);
        return DOVEK_ERROR;
    }
    hash_table t(kTempBuckets, 0);
    std::vector<std::string> w = splitWords(argv[3]);
    for (size_t j = 0; j < w.size(); j += 2)
        t.set(w[j].c_str(), j + 1 < w.size() ? w[j + 1].c_str() : "{}", 1);
    // The body may change the key variable and so add entries: walk a snapshot.
    char** keys = nullptr;
    char** vals = nullptr;
    // Hands over two arrays of n strings that belong to this function. They are copied and freed
    // before the body runs, so the early returns in the loop have nothing to release.
    int n = t.items(&keys, &vals);
    std::vector<std::string> ks, vs;
    for (int i = 0; i < n; i++) {
        ks.emplace_back(keys[i]);
        vs.emplace_back(vals[i]);
    }
    freeargv(&keys, n);
    freeargv(&vals, n);
    std::string body = argv[4];
    for (size_t i = 0; i < ks.size(); i++) {
        if (dovekSetVar(interp, vars[0].c_str(), ks[i].c_str()) != 0) {
            dovekSetErrorMsg(interp, "%s %s: Failed to set keyVariable '%s' at level %i in %s\r\n", argv[0],
                             argv[1], vars[0].c_str(), AT);
            dovekSetResult(interp, "");
            return DOVEK_ERROR;
        }
        if (dovekSetVar(interp, vars[1].c_str(), vs[i].c_str()) != 0) {
            dovekSetErrorMsg(interp, "%s %s: Failed to set valueVariable '%s' at level %i in %s\r\n", argv[0],
                             argv[1], vars[1].c_str(), AT);
            dovekSetResult(interp, "");
            return DOVEK_ERROR;
        }
        int code = dovekEval(interp, body.c_str());
        // A continue in the body keeps the entry as it was loaded. Any other code but DOVEK_OK
        // ends the whole command at once, and the entries changed so far are thrown away with the
        // table.
        if (code == DOVEK_CONTINUE) continue;
        if (code != DOVEK_OK) return code;
        // The variables are read again because the body may have set, or even unset, them. If it
        // changes the key variable from a to b, the entry b is added and a stays beside it.
        dovekVar* kv = dovekGetVar(interp, vars[0].c_str(), -1);
        if (!kv) {
            dovekSetErrorMsg(interp, "%s %s: Failed to access keyVariable '%s' at level %i in %s\r\n", argv[0],
                             argv[1], vars[0].c_str(), AT);
            return DOVEK_ERROR;
        }
        std::string k = kv->val ? kv->val : "";
        dovekVar* vv = dovekGetVar(interp, vars[1].c_str(), -1);
        if (!vv) {
            dovekSetErrorMsg(interp, "%s %s: Failed to access valueVariable '%s' at level %i in %s\r\n",
                             argv[0], argv[1], vars[1].c_str(), AT);
            return DOVEK_ERROR;
        }
        t.set(k.c_str(), vv->val ? vv->val : "", 1);
    }
    setDictResult(interp, tableString(&t));
    return DOVEK_OK;
}

// Turns each key into a variable with its value, runs the body and, with -unset, removes those
// variables afterwards. Changes the body makes to them are not written back to the dict.
int dictWith(dovekInterp* interp, int argc, char** argv) {
    bool unsetAfter = false;
    std::string body;
    for (int i = 3; i < argc; i++) {
        if (strcmp(argv[i], "-unset") == 0) unsetAfter = true;
        else body = argv[i];
    }
    dovekVar* v = dovekGetVar(interp, argv[2], -1);
    if (!v) {
        dovekSetErrorMsg(interp, "%s %s: Variable '%s' not found at level %i in %s\r\n", argv[0], argv[1],
                         argv[2], AT);
        return DOVEK_ERROR;
    }
    // The words are copied out of the variable before the body runs, so the list of names to unset
    // is the one that was set, even if the body changes or removes the dict variable.
    std::vector<std::string> w = splitWords(v->val);
    if (w.size() % 2 != 0) {
        dovekSetErrorMsg(interp, "%s %s: Mismatched key/value pairs (%li) at level %i in %s\r\n", argv[0],
                         argv[1], (long)w.size(), AT);
        return DOVEK_ERROR;
    }
    for (size_t j = 0; j + 1 < w.size(); j += 2)
        if (dovekSetVar(interp, w[j].c_str(), w[j + 1].c_str()) != 0) {
            dovekSetErrorMsg(interp, "%s %s: Failed to set '%s' at level %i in %s\r\n", argv[0], argv[1],
                             w[j].c_str(), AT);
            return DOVEK_ERROR;
        }
    int code = dovekEval(interp, body.c_str());
    if (unsetAfter) {
        // The unset commands run through the same interpreter and may overwrite its result, so the
        // body's result is saved here and put back when they are done.
        std::string result = dovekResultText(interp);
        // -nocomplain covers names that are already gone, because the body unset them or because
        // the same key appears twice in the list.
        for (size_t j = 0; j + 1 < w.size(); j += 2)
            if (runWords(interp, dovekCommandUnset, {"unset", w[j], "-nocomplain"}) != DOVEK_OK) {
                dovekSetErrorMsg(interp, "%s %s: Failed to unset '%s' at level %i in %s\r\n", argv[0], argv[1],
                                 w[j].c_str(), AT);
                return DOVEK_ERROR;
            }
        dovekSetResult(interp, result.c_str());
    }
    return code;
}

// Both forms create the dict if the name is free and treat a missing key as an empty value. They
// differ in how the words are joined and in what is answered.
int dictAppendish(dovekInterp* interp, int argc, char** argv, bool lappend) {
    const char* name = argv[2];
    bool other = false;
    dovekVar* v = findOrMakeDict(interp, name, other);
    if (other) {
        dovekSetErrorMsg(interp, "%s %s: Variable '%s' is not a dictionary at level %i in %s\r\n", argv[0],
                         argv[1], name, AT);
        return DOVEK_ERROR;
    }
    if (!v) {
        dovekSetErrorMsg(interp, "%s %s: Dictionary variable '%s' not found at level %i in %s\r\n", argv[0],
                         argv[1], name, AT);
        return DOVEK_ERROR;
    }
    hash_table* t = dovekVarTable(v);
    if (!t) return DOVEK_ERROR;
    const char* key = argv[3];
    char* old = nullptr;
    // The old value is copied into a string, so the table can replace its entry without touching
    // the text being built.
    std::string value = t->get(key, &old) && old ? old : "";
    if (lappend) {
        if (argc > 4) {
            // The blank goes in only if there is something before it, so a new key does not start
            // with an empty gap.
            if (!value.empty()) value += ' ';
            value += joinBraced(argv, 4, argc);
        }
    } else {
        // The words are glued on with nothing between them: a value of "ab" with the words c and d
        // becomes "abcd".
        for (int i = 4; i < argc; i++) value += argv[i];
    }
    if (!t->set(key, value.c_str(), 1)) {
        if (lappend) return DOVEK_ERROR;
        dovekSetErrorMsg(interp, "%s %s: Failed to set key '%s' in dictionary '%s' at level %i in %s\r\n",
                         argv[0], argv[1], key, name, AT);
        dovekSetResult(interp, "");
        return DOVEK_ERROR;
    }
    v->changed = 1;
    // lappend answers the whole dict, append only the key and its new value.
    setDictResult(interp, lappend ? tableString(t) : std::string(key) + " " + value);
    return DOVEK_OK;
}

// minWords counts the command and the subcommand as well, so 3 means one argument after the
// subcommand.
struct SubCommand {
    const char* name;
    int minWords;
};

// A new subcommand needs an entry here and a branch in runDict. Without a branch it would reach
// the code for clear, which stands last and has no test of its own.
const SubCommand kSubs[] = {{"create", 2},  {"set", 5},     {"get", 3},     {"item", 4},   {"walk", 3},
                            {"debug", 3},   {"info", 3},    {"exists", 3},  {"size", 3},   {"unset", 3},
                            {"merge", 3},   {"for", 5},     {"keys", 3},    {"values", 3}, {"remove", 3},
                            {"replace", 3}, {"lappend", 4}, {"append", 4},  {"filter", 3}, {"map", 5},
                            {"with", 4},    {"clear", 3}};

int runDict(dovekInterp* interp, int argc, char** argv) {
    const char* cmd = argv[0];
    const char* sub = argv[1];
    const SubCommand* s = nullptr;
    for (const SubCommand& c : kSubs)
        if (str_icmp(sub, c.name) == 0) {
            s = &c;
            break;
        }
    if (!s) {
        dovekSetErrorMsg(interp, "%s: Unknown option '%s' at level %i in %s\r\n", cmd, sub, AT);
        return DOVEK_ERROR;
    }
    // Takes the spelling from the table rather than from the script, so the comparisons below work
    // for any mix of case, such as "Set" or "SET".
    std::string which = s->name;
    // The table gives only a lower limit. size and for must match it exactly, and create is
    // refused with a single extra word, which could not form a pair.
    if (argc < s->minWords || (which == "create" && argc == 3) ||
        ((which == "size" || which == "for") && argc != s->minWords))
        return dovekArgCountError(interp, argc, argv);

    if (which == "create") {
        if (argc == 2) {
            dovekSetResult(interp, "");
            return DOVEK_OK;
        }
        if ((argc - 2) % 2 != 0) {
            dovekSetErrorMsg(interp, "%s %s: Mismatched key/value pair at level %i in %s\r\n", cmd, sub, AT);
            return DOVEK_ERROR;
        }
        setDictResult(interp, joinBraced(argv, 2, argc));
        return DOVEK_OK;
    }
    if (which == "set") return dictSet(interp, argc, argv);
    if (which == "get") return dictGet(interp, argc, argv, false);
    if (which == "filter") return dictGet(interp, argc, argv, true);
    if (which == "item") return dictItem(interp, argc, argv);
    if (which == "walk") {
        int bare = 0, limit = 0;
        for (int i = 3; i < argc; i++) {
            if (strcmp(argv[i], "-bare") == 0) bare = 1;
            else limit = (int)atol(argv[i]);
        }
        // atol gives 0 for a word that is no number, and a negative limit is brought to 0 too, so
        // the dump gets no negative value.
        if (limit < 0) limit = 0;
        dovekVar* v = dictVar(interp, argv[2]);
        hash_table* t = dovekVarTable(v);
        if (!v || !t) {
            dovekSetErrorMsg(interp, "%s %s: Dictionary variable '%s' not found at level %i in %s\r\n", cmd, sub,
                             argv[2], AT);
            return DOVEK_ERROR;
        }
        t->dump(limit, 0, bare);
        return DOVEK_OK;
    }
    if (which == "debug") {
        int count = argc > 3 ? (int)atol(argv[3]) : 0;
        if (count < 0) count = 0;
        // Looks up a variable of any type, unlike walk and info, so that one which is not a dict
        // can be inspected too. If the name is unknown, the header shows a zero address and the
        // details are skipped.
        dovekVar* v = dovekGetVar(interp, argv[2], -1);
        OpenConsole(0);
        SetTextColour(13);
        rule70();
        ConsolePrintf("Dict object\t0x%lx (%.40s)\r\n", addr(v), argv[2]);
        rule70();
        ResetTextColour();
        if (v) {
            ConsolePrintf("this->next\t0x%lx\r\n", addr(v->next));
            ConsolePrintf("this->parent\t0x%lx\r\n", addr(v->parent));
            ConsolePrintf("this->val\t%.50s\r\n", v->val ? v->val : "");
            ConsolePrintf("this->table\t0x%lx\r\n", addr(dovekVarTable(v)));
            if (hash_table* t = dovekVarTable(v)) t->print_info(count);
        }
        SetTextColour(13);
        rule70();
        ResetTextColour();
        return DOVEK_OK;
    }
    if (which == "info") {
        dovekVar* v = dictVar(interp, argv[2]);
        hash_table* t = dovekVarTable(v);
        if (!v || !t) return DOVEK_ERROR;
        OpenConsole(0);
        ConsolePrintf("Dictionary '%s' at address 0x%lx %i item(s)\r\n", argv[2], addr(v), t->count());
        t->statistics();
        return DOVEK_OK;
    }
    if (which == "exists") {
        dovekVar* v = dictVar(interp, argv[2]);
        hash_table* t = dovekVarTable(v);
        // Without keys the question is whether the name is a dict variable. With keys the answer
        // is 1 as soon as one of them is present, so they are alternatives and need not all exist.
        bool yes = v && t && argc == 3;
        for (int i = 3; v && t && !yes && i < argc; i++) yes = t->get(argv[i], nullptr) == 1;
        dovekSetResult(interp, yes ? "1" : "0");
        return DOVEK_OK;
    }
    if (which == "size") {
        char buf[32];
        // The argument is tried as a variable name first and taken as dict text only if no such
        // variable exists. A variable of another type is an error, even if its text would form
        // pairs.
        if (dovekVar* v = dovekGetVar(interp, argv[2], -1)) {
            hash_table* t = v->type == VT_DICT ? dovekVarTable(v) : nullptr;
            if (!t) {
                dovekSetErrorMsg(interp, "%s %s: Not a dictionary at level %i in %s\r\n", cmd, sub, AT);
                return DOVEK_ERROR;
            }
            snprintf(buf, sizeof buf, "%li", (long)t->count());
        } else {
            std::vector<std::string> w = splitWords(argv[2]);
            if (w.size() % 2 != 0) {
                dovekSetErrorMsg(interp, "%s %s: Mismatched key/value pair in '%s' at level %i in %s\r\n", cmd,
                                 sub, argv[2], AT);
                return DOVEK_ERROR;
            }
            // Two words make one entry, so "a 1 b 2" counts 2. A key that occurs twice is counted
            // twice here, as no table is built.
            snprintf(buf, sizeof buf, "%li", (long)(w.size() / 2));
        }
        dovekSetResult(interp, buf);
        return DOVEK_OK;
    }
    if (which == "unset") {
        dovekVar* v = dictVar(interp, argv[2]);
        if (!v) {
            dovekSetErrorMsg(interp, "%s %s: Variable '%s' is not a dictionary at level %i in %s\r\n", cmd, sub,
                             argv[2], AT);
            return DOVEK_ERROR;
        }
        hash_table* t = dovekVarTable(v);
        if (!t) return DOVEK_OK;
        // What remove answers is ignored, so a key that is not there is passed over in silence;
        // the remove subcommand treats that as an error.
        for (int i = 3; i < argc; i++) t->remove(argv[i]);
        v->changed = 1;
        setDictResult(interp, tableString(t));
        return DOVEK_OK;
    }
    if (which == "merge" || which == "remove" || which == "replace") {
        // With a single dict and nothing to apply to it, the text goes back unchanged and
        // unchecked.
        if (argc == 3) {
            dovekSetResult(interp, argv[2]);
            if (which == "merge") interp->result_tag = DOVEK_TAG_DICT;
            return DOVEK_OK;
        }
        hash_table t(kTempBuckets, 0);
        if (which == "merge") {
            // The dicts are stored from left to right in one table, so for a key found in several
            // the value of the last one stands: "a 1 b 2" with "b 3" gives b the value 3.
            for (int i = 2; i < argc; i++) {
                std::vector<std::string> w = splitWords(argv[i]);
                if (w.size() % 2 != 0) {
                    dovekSetErrorMsg(interp, "%s %s: Missing value to go with key in '%s' at level %i in %s\r\n",
                                     cmd, sub, argv[i], AT);
                    return DOVEK_ERROR;
                }
                storePairs(t, w);
            }
        } else {
            std::vector<std::string> w = splitWords(argv[2]);
            // Holds the count to report, or -1 if everything pairs up. replace with three words
            // after the dict has six words in all and reports 3; an odd dict text overrides this
            // with its own word count.
            long odd = which == "replace" && (argc - 3) % 2 != 0 ? argc - 3 : -1;
            if (w.size() % 2 != 0) odd = (long)w.size();
            if (odd >= 0) {
                dovekSetErrorMsg(interp, "%s %s: Mismatched key/value pairs (%li) at level %i in %s\r\n", cmd,
                                 sub, odd, AT);
                return DOVEK_ERROR;
            }
            storePairs(t, w);
            if (which == "replace") {
                for (int i = 3; i + 1 < argc; i += 2) t.set(argv[i], argv[i + 1], 1);
            } else {
                // A key that is not in the dict fails the whole command, and so does the same key
                // given twice, since the first removal has taken it away. Only the temporary table
                // has changed by then.
                for (int i = 3; i < argc; i++)
                    if (!t.remove(argv[i])) {
                        dovekSetErrorMsg(interp, "%s %s: Failed to remove key '%s' at level %i in %s\r\n", cmd,
                                         sub, argv[i], AT);
                        return DOVEK_ERROR;
                    }
            }
        }
        setDictResult(interp, tableString(&t));
        return DOVEK_OK;
    }
    if (which == "for") return dictFor(interp, argc, argv);
    if (which == "keys") return dictKeysValues(interp, argc, argv, true);
    if (which == "values") return dictKeysValues(interp, argc, argv, false);
    if (which == "lappend") return dictAppendish(interp, argc, argv, true);
    if (which == "append") return dictAppendish(interp, argc, argv, false);
    if (which == "map") return dictMap(interp, argc, argv);
    if (which == "with") return dictWith(interp, argc, argv);
    // clear
    bool complain = true;
    // The option is looked for in a pass of its own, so it also holds for names that stand before
    // it.
    for (int i = 2; i < argc; i++)
        if (strcmp(argv[i], "-nocomplain") == 0) complain = false;
    long cleared = 0;
    char buf[32];
    for (int i = 2; i < argc; i++) {
        // The first failure stops the command, and the names before it stay cleared. If the third
        // of four names is no dict, the result is 2 next to the error.
        if (!dovekDictClear(interp, argv[i]) && complain) {
            dovekSetErrorMsg(interp, "%s %s: Failed to clear dictionary '%s' at level %i in %s\r\n", cmd, sub,
                             argv[i], AT);
            snprintf(buf, sizeof buf, "%li", cleared);
            dovekSetResult(interp, buf);
            return DOVEK_ERROR;
        }
        cleared++;
    }
    snprintf(buf, sizeof buf, "%li", (long)(argc - 2));
    dovekSetResult(interp, buf);
    return DOVEK_OK;
}

}  // namespace

// Returns a new C string that the caller must release with free, or NULL if the text is empty, the
// path is used up or an argument is missing. A string also comes back when the path was not found,
// so it is no proof that the value was replaced.
char* dovekDictSetNested(const char* text, char** keys, int keyCount, const char* value, int reset) {
    if (reset) g_nestedDepth = 0;
    bool replaced = false;
    std::string out;
    try {
        if (!nestedInto(text, keys, keyCount, value, g_nestedDepth, replaced, out)) return nullptr;
    } catch (...) {
        return nullptr;  // nested deeper than the native stack allows
    }
    return strdup(out.c_str());
}

// An empty dict gives NULL just like a variable that is no dict, so callers cannot tell the two
// apart by the answer. Any other answer comes from strdup and must be released with free.
char* dovekDictToString(dovekInterp*, dovekVar* var) {
    if (!var || var->type != VT_DICT) return nullptr;
    hash_table* t = dovekVarTable(var);
    if (!t || t->count() < 1) return nullptr;
    return strdup(tableString(t).c_str());
}

// Empties the table but leaves the variable in place as a dict. It answers 1 as well for a dict
// that has no table, and 0 for a missing name or another type.
int dovekDictClear(dovekInterp* interp, const char* name) {
    if (!interp || !name || !*name) return 0;
    dovekVar* v = dictVar(interp, name);
    if (!v) return 0;
    if (hash_table* t = dovekVarTable(v)) t->clear();
    return 1;
}

// Entry point of the command, and the barrier for exceptions: whatever runDict throws, such as the
// fault for nesting too deep, becomes DOVEK_ERROR here. The word count is checked first, so the
// handler may use argv[1].
int dovekCommandDict(dovekInterp* interp, int argc, char** argv, void*) {
    if (!interp || argc < 2) return dovekArgCountError(interp, argc, argv);
    interp->result_tag = 0;
    try {
        return runDict(interp, argc, argv);
    } catch (...) {
        dovekReportException(argv[0], argv[1]);
        return DOVEK_ERROR;
    }
}
