// Whole-array commands: array and its subcommands, dim, array_set, array_to_string and
// string_to_array. Many subcommands treat an array as a vector with the decimal subscripts
// 0, 1, 2 ...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/language/containers.h"
#include "core/dovek.h"
#include "core/lists.h"
#include "support/console.h"
#include "support/crtnum.h"
#include "support/hash_table.h"
#include "support/strings.h"

using namespace dovekcontainers;

#define AT dovekFrameLevel(interp), dovekProcName(interp)

namespace {

constexpr int kSetIntBuckets = 100;

std::string num(long i) {
    char buf[32];
    snprintf(buf, sizeof buf, "%li", i);
    return buf;
}

// The array record a name gives, with its table; NULL when missing or without a table.
dovekVar* arrayVar(dovekInterp* interp, const char* name, hash_table** table) {
    dovekVar* v = dovekGetVar(interp, name, -1);
    hash_table* t = v ? dovekVarTable(v) : nullptr;
    if (table) *table = t;
    return t ? v : nullptr;
}

dovekVar* isArray(dovekInterp* interp, const char* name, hash_table** table) {
    dovekVar* v = arrayVar(interp, name, table);
    return v && dovekVarOwner(v)->type == VT_ARRAY ? v : nullptr;
}

// Makes a new array variable with a table of size buckets. NULL when the variable or its
// table can't be made (nothing is left behind then).
dovekVar* makeArray(dovekInterp* interp, const char* name, int size) {
    if (dovekSetVar(interp, name, "<array>") != 0) return nullptr;
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (!v) return nullptr;
    if (v->parent) dovekUnlinkVar(v);
    hash_table* t = new (std::nothrow) hash_table(size, 0);
    if (!t || !t->buckets()) {
        delete t;
        dovekUnsetVar(interp, name);
        return nullptr;
    }
    v->table = t;
    v->type = VT_ARRAY;
    v->changed = 1;
    return v;
}

long elementCount(dovekInterp* interp, const char* name) {
    hash_table* t = nullptr;
    return arrayVar(interp, name, &t) ? t->count() : 0;
}

// Element "%li" of a table (exact: subscripts are unique under the exact compare).
const char* element(hash_table* t, long i) {
    char* v = nullptr;
    return t && t->get(num(i).c_str(), &v) ? v : nullptr;
}

struct Flags {
    bool complain = true, pair = false, nocase = false;
};

int arrayGetNames(dovekInterp* interp, int argc, char** argv, const Flags& f, bool get) {
    const char* name = argv[2];
    const char* pattern = nullptr;
    bool exact = false;
    for (int i = 3; i < argc; i++) {
        if (strcmp(argv[i], "-exact") == 0) exact = true;
        else if (argv[i][0] != '-' && !pattern) pattern = argv[i];
    }
    hash_table* t = nullptr;
    dovekVar* v = arrayVar(interp, name, &t);
    if (!v) {
        if (get && f.complain)
            dovekSetErrorMsg(interp, "%s %s: No array variable '%s' at level %i in %s\r\n", argv[0], argv[1], name,
                             AT);
        else if (!get && f.complain && verboseOn())
            dovekSetErrorMsg(interp, "%s %s: No such array variable '%s' at level %i in %s\r\n", argv[0], argv[1],
                             name, AT);
        return DOVEK_ERROR;
    }
    bool nocase = f.nocase || v->ignore_case || dovekVarOwner(v)->ignore_case;
    std::string out;
    long total = t->count(), seen = 0;
    hash_node** b = t->buckets();
    for (int i = 0; b && i < t->table_size; i++)
        for (hash_node* nd = b[i]; nd; nd = nd->next) {
            bool last = ++seen == total;
            bool take = !pattern || (exact && (nocase ? str_icmp(nd->key, pattern) == 0 : strcmp(nd->key, pattern) == 0)) ||
                        WildcardMatch(nd->key, pattern, nocase ? 1 : 0);
            if (!take) continue;
            if (get) {
                if (f.pair) {
                    out += '{';
                    out += nd->key;
                    out += ' ';
                    out += nd->value;
                    out += "} ";
                } else {
                    out += bracedOrNothing(nd->key);
                    out += ' ';
                    out += bracedOrNothing(nd->value);
                    if (!last) out += ' ';
                }
            } else if (f.pair) {
                out += '{';
                out += nd->key;
                out += " } ";
            } else {
                out += nd->key;
                out += ' ';
                if (!last) out += ' ';
            }
        }
    dovekSetResult(interp, out.c_str());
    return DOVEK_OK;
}

int arraySort(dovekInterp* interp, int argc, char** argv, bool sort) {
    const char* target = nullptr;
    bool names = false, numeric = false, reverse = false;
    std::vector<int> plain;  // positions of the words not beginning with "-"
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "-array") == 0 && i + 1 < argc) {
            target = argv[++i];
            continue;
        }
        if (strcmp(argv[i], "-names") == 0) names = true;
        else if (strcmp(argv[i], "-numeric") == 0) numeric = true;
        else if (argv[i][0] != '-') plain.push_back(i);
    }
    if (sort)
        for (int i = 2; i < argc; i++) {
            if (strcmp(argv[i], "-normal") == 0) break;
            if (strcmp(argv[i], "-reverse") == 0) reverse = true;
        }
    hash_table* t = nullptr;
    if (!isArray(interp, argv[2], &t)) {
        if (verboseOn())
            dovekSetErrorMsg(interp, "%s %s: No such array variable '%s' at level %i in %s\r\n", argv[0], argv[1],
                             argv[2], AT);
        return DOVEK_ERROR;
    }
    std::vector<std::string> texts;
    hash_node** b = t->buckets();
    for (int i = 0; b && i < t->table_size; i++)
        for (hash_node* nd = b[i]; nd; nd = nd->next)
            if (nd->value && *nd->value) texts.emplace_back(names ? nd->key : nd->value);
    if (sort) {
        if (numeric) {
            std::stable_sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& c) {
                return atoll(a.c_str()) < atoll(c.c_str());
            });
        } else {
            std::stable_sort(texts.begin(), texts.end(), [reverse](const std::string& a, const std::string& c) {
                int r = str_icmp(a.c_str(), c.c_str());
                return reverse ? r > 0 : r < 0;
            });
        }
    }
    if (target) {
        for (size_t i = 0; i < texts.size(); i++)
            if (dovekSetArrayElement(interp, target, num((long)i).c_str(), texts[i].c_str()) != 0) {
                dovekSetErrorMsg(interp, "array sort: Failed to write %s(%li) at level %i in %s\r\n", target, (long)i,
                                 AT);
                return DOVEK_ERROR;
            }
        dovekSetResult(interp, num((long)texts.size()).c_str());
        return DOVEK_OK;
    }
    std::string out;
    for (size_t i = 0; i < texts.size(); i++) {
        if (i) out += ' ';
        out += bracedOrNothing(texts[i].c_str());
    }
    if (plain.size() >= 4) {
        if (dovekSetVar(interp, argv[plain[3]], out.c_str()) != 0) return DOVEK_ERROR;
        dovekSetResult(interp, num((long)texts.size()).c_str());
        return DOVEK_OK;
    }
    dovekSetResult(interp, out.c_str());
    return DOVEK_OK;
}

// Runs unset on one name: `unset name ?-nocomplain? ?-const?`.
int runUnset(dovekInterp* interp, const std::string& name, bool complain, bool allowConst) {
    std::vector<std::string> w = {"unset", name};
    if (!complain) w.push_back("-nocomplain");
    if (allowConst) w.push_back("-const");
    std::vector<char*> a;
    for (std::string& s : w) a.push_back(s.data());
    a.push_back(nullptr);
    return dovekCommandUnset(interp, (int)w.size(), a.data(), nullptr);
}

int arrayUnset(dovekInterp* interp, int argc, char** argv, const Flags& f) {
    bool allowConst = false;
    for (int i = 3; i < argc; i++)
        if (strcmp(argv[i], "-const") == 0) allowConst = true;
    long removed = 0;
    for (int i = 2; i < argc; i++) {
        if (argv[i][0] == '-') continue;
        std::string word = argv[i];
        size_t open = word.find('(');
        if (open != std::string::npos) {
            size_t close = word.find(')', open);
            if (close == std::string::npos || close < open + 2) {
                dovekSetErrorMsg(interp, "%s %s: %s Syntax error at level %i in %s\r\n", argv[0], argv[1],
                                 word.c_str(), AT);
                dovekSetResult(interp, "0");
                return DOVEK_ERROR;
            }
            int code = runUnset(interp, word, f.complain, false);
            if (code == DOVEK_OK && strcmp(dovekResultText(interp), "1") == 0) {
                removed++;
            } else if (f.complain) {
                dovekSetResult(interp, "0");
                return DOVEK_ERROR;
            }
            continue;
        }
        dovekVar* v = dovekGetVar(interp, word.c_str(), -1);
        if (!v) {
            if (f.complain) {
                dovekSetResult(interp, "0");
                if (verboseOn()) {
                    dovekSetErrorMsg(interp, "%s %s: No such array '%s' at level %i in %s\r\n", argv[0], argv[1],
                                     word.c_str(), AT);
                    return DOVEK_ERROR;
                }
            }
            continue;
        }
        int code;
        if (v->type == VT_STRUCT || v->type == VT_FIELD || v->type == VT_STACK) {
            // These follow unset's own type rules: a field stays with its struct, a struct is
            // released whole, a stack is refused.
            code = runUnset(interp, word, f.complain, allowConst);
        } else {
            if (v->is_constant && !allowConst && f.complain) {
                if (verboseOn())
                    dovekSetErrorMsg(interp, "%s: Can't unset a const '%s' at level %i in %s\r\n", argv[0],
                                     word.c_str(), AT);
                dovekSetResult(interp, "0");
                return DOVEK_ERROR;
            }
            if (v->is_protected && f.complain) {
                // unset refuses a protected record once its constant flag is gone: say so
                // before the table is destroyed.
                dovekSetErrorMsg(interp, "%s: Static variable '%s' is protected at level %i in %s\r\n", "unset",
                                 v->name, AT);
                dovekSetResult(interp, "0");
                return DOVEK_ERROR;
            }
            if (v->parent) {
                // A link's table belongs to its target and stays: only the link goes.
                code = dropLinkRecord(interp, word.c_str()) ? DOVEK_OK : DOVEK_ERROR;
            } else {
                delete v->table;
                v->table = nullptr;
                v->type = VT_AUTO;
                v->is_constant = 0;
                code = runUnset(interp, word, f.complain, allowConst);
            }
        }
        if (code != DOVEK_OK) {
            dovekSetResult(interp, "0");
            return DOVEK_ERROR;
        }
        removed++;
    }
    dovekSetResult(interp, num(removed).c_str());
    return DOVEK_OK;
}

int arraySwap(dovekInterp* interp, int argc, char** argv) {
    dovekSetResult(interp, "0");
    hash_table* t = nullptr;
    if (argc < 5 || !arrayVar(interp, argv[2], &t)) {
        dovekSetErrorMsg(interp, "%s %s: Syntax error\r\n", argv[0], argv[1]);
        dovekSetResult(interp, "");
        return DOVEK_ERROR;
    }
    char *a = nullptr, *c = nullptr;
    for (int i : {3, 4}) {
        if (!t->get(argv[i], i == 3 ? &a : &c)) {
            dovekSetErrorMsg(interp, "%s %s: Subscript '%s' not found in %s at level %i in %s\r\n", argv[0], argv[1],
                             argv[i], argv[2], AT);
            return DOVEK_ERROR;
        }
    }
    std::string va = a, vc = c;
    if (!t->set(argv[3], vc.c_str(), 1) || !t->set(argv[4], va.c_str(), 1)) {
        dovekSetErrorMsg(interp, "%s %s: Failed to update %s at level %i in %s\r\n", argv[0], argv[1], argv[2], AT);
        return DOVEK_ERROR;
    }
    dovekSetResult(interp, "1");
    return DOVEK_OK;
}

int arrayWalk(dovekInterp* interp, int argc, char** argv) {
    bool integer = false;
    int bare = 0;
    long limit = 0;
    for (int i = 3; i < argc; i++) {
        if (strcmp(argv[i], "-integer") == 0) {
            integer = true;
            break;
        }
        if (strcmp(argv[i], "-bare") == 0) bare = 1;
        else limit = atol(argv[i]);
    }
    if (limit < 0) limit = 0;
    hash_table* t = nullptr;
    if (!arrayVar(interp, argv[2], &t)) {
        dovekSetErrorMsg(interp, "%s %s: Variable '%s' not found at level %i in %s\r\n", argv[0], argv[1], argv[2],
                         AT);
        return DOVEK_ERROR;
    }
    if (!integer) {
        t->dump((int)limit, 0, bare);
        return DOVEK_OK;
    }
    OpenConsole(0);
    long n = t->count();
    ConsolePrintf("ARRAY WALK: %s (%li elements)\r\n\r\n", argv[2], n);
    long end = limit > 0 && limit < n ? limit : n;
    for (long i = 0; i < end; i++)
        if (const char* v = element(t, i)) ConsolePrintf("%li:\t'%s'\r\n", i, v);
    return DOVEK_OK;
}

int arrayItem(dovekInterp* interp, int argc, char** argv, const Flags& f) {
    bool nocase = false;
    const char* def = "";
    for (int i = 4; i < argc; i++) {
        if (strcmp(argv[i], "-nocase") == 0) nocase = true;
        else if (strcmp(argv[i], "-nocomplain") != 0) def = argv[i];
    }
    dovekVar* v = dovekGetVar(interp, argv[2], -1);
    if (!v) {
        if (!f.complain) {
            dovekSetResult(interp, def);
            return DOVEK_OK;
        }
        dovekSetResult(interp, "");
        if (verboseOn())
            dovekSetErrorMsg(interp, "%s %s: Array '%s' not found (Use -nocomplain) at level %i in %s\r\n", argv[0],
                             argv[1], argv[2], AT);
        return DOVEK_ERROR;
    }
    hash_table* t = dovekVarTable(v);
    if (!t) {
        dovekSetErrorMsg(interp, "array item: Empty variable at level %i in %s\r\n", AT);
        dovekSetResult(interp, "");
        return DOVEK_ERROR;
    }
    char* found = nullptr;
    const char* sub = argv[3];
    int ok = !*sub ? 0 : nocase ? t->search(sub, &found, 1) : t->get(sub, &found);
    dovekSetResult(interp, ok && found ? found : def);
    return DOVEK_OK;
}

int arrayAppend(dovekInterp* interp, int argc, char** argv) {
    long n = argc > 4 ? atol(argv[4]) : 0;
    long t = elementCount(interp, argv[2]);
    hash_table* src = nullptr;
    long s = arrayVar(interp, argv[3], &src) ? src->count() : 0;
    if (n < 1 || n >= s) n = s;
    for (long i = 0; i < n; i++) {
        hash_table* cur = nullptr;
        arrayVar(interp, argv[3], &cur);  // found again: a store may change the tables
        const char* v = element(cur, i);
        std::string value = v ? v : "";
        if (dovekSetArrayElement(interp, argv[2], num(t + i).c_str(), value.c_str()) != 0) break;
    }
    dovekSetResult(interp, num(t + n).c_str());
    return DOVEK_OK;
}

int arrayBlank(dovekInterp* interp, int argc, char** argv) {
    long count = atol(argv[3]);
    if (count < 0) count = 0;
    const char* value = argc > 4 ? argv[4] : "";
    long start = 0;
    for (int i = 4; i + 1 < argc; i++)
        if (strcmp(argv[i], "-start") == 0) start = atol(argv[i + 1]);
    if (start < 0) start = 0;
    if (count == 0) return DOVEK_OK;
    long set = 0;
    int code = DOVEK_OK;
    while (set < count) {
        code = dovekSetArrayElement(interp, argv[2], num(start + set).c_str(), value);
        if (code != 0) break;
        set++;
    }
    dovekSetResult(interp, num(set).c_str());
    return code;
}

int arraySetIntCmd(dovekInterp* interp, int argc, char** argv) {
    bool makeConst = false, nocase = false;
    long base = 0;
    std::vector<int> lists;
    for (int i = 3; i < argc; i++) {
        if (strcmp(argv[i], "-const") == 0) makeConst = true;
        else if (strcmp(argv[i], "-nocase") == 0) nocase = true;
        else if (strcmp(argv[i], "-base") == 0 && i + 1 < argc) base = atol(argv[++i]);
        else lists.push_back(i);
    }
    if (base < 0) base = 0;
    if (!*argv[3]) {
        dovekSetErrorMsg(interp, "%s %s: Requires at least 1 list item at level %i in %s\r\n", argv[0], argv[1], AT);
        return DOVEK_ERROR;
    }
    for (int i : lists) {
        long count = 0;
        if (dovekArraySetInt(interp, argv[2], argv[i], &count, base, makeConst ? 1 : 0, nocase ? 1 : 0) != 0) {
            dovekSetErrorMsg(interp, "%s %s: Error setting '%s' using '%.40s'... (arg %li) at level %i in %s\r\n",
                             argv[0], argv[1], argv[2], argv[i], (long)i, AT);
            return DOVEK_ERROR;
        }
        base += count;
    }
    dovekSetResult(interp, "");
    return DOVEK_OK;
}

int runArray(dovekInterp* interp, int argc, char** argv) {
    Flags f;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-nocomplain") == 0) f.complain = false;
        else if (strcmp(argv[i], "-pair") == 0) f.pair = true;
        else if (strcmp(argv[i], "-nocase") == 0) f.nocase = true;
    }
    const char* sub = argv[1];
    const char* name = argv[2];
    auto is = [sub](const char* s) { return str_icmp(sub, s) == 0; };
    if (is("create")) {
        long size = argc > 3 ? atol(argv[3]) : 1;
        if (size <= 0) {
            dovekSetErrorMsg(interp, "%s create: size <=0 (try: array set) at level %i in %s\r\n", argv[0], AT);
            return DOVEK_ERROR;
        }
        return runWords(interp, dovekCommandDim, {"dim", name, num(size)});
    }
    if (str_nicmp(sub, "exist", 5) == 0 || strcmp(sub, "is_set") == 0) {
        std::string n = name, s;
        size_t open = n.find('(');
        bool ref = open != std::string::npos && open > 0;
        if (ref) {
            int depth = 0;
            size_t close = std::string::npos;
            for (size_t i = open; i < n.size(); i++) {
                if (n[i] == '(') depth++;
                else if (n[i] == ')' && --depth == 0) {
                    close = i;
                    break;
                }
            }
            if (close == std::string::npos || close < open + 2) {
                dovekSetErrorMsg(interp, "%s %s: Syntax error '%s' at level %i in %s\r\n", argv[0], sub, name, AT);
                dovekSetResult(interp, "0");
                return DOVEK_ERROR;
            }
            s = n.substr(open + 1, close - open - 1);
            n.resize(open);
        }
        hash_table* t = nullptr;
        dovekVar* v = arrayVar(interp, n.c_str(), &t);
        bool yes = v != nullptr;
        if (v && ref) {
            char* found = nullptr;
            yes = (v->ignore_case || dovekVarOwner(v)->ignore_case) ? t->search(s.c_str(), &found, 1)
                                                                      : t->get(s.c_str(), &found);
        }
        dovekSetResult(interp, yes ? "1" : "0");
        return DOVEK_OK;
    }
    if (is("get")) return arrayGetNames(interp, argc, argv, f, true);
    if (is("names")) return arrayGetNames(interp, argc, argv, f, false);
    if (is("size")) {
        hash_table* t = nullptr;
        if (arrayVar(interp, name, &t)) dovekSetResult(interp, num(t->count()).c_str());
        return DOVEK_OK;
    }
    if (is("trim")) {
        hash_table* t = nullptr;
        if (!isArray(interp, name, &t)) {
            dovekSetErrorMsg(interp, "%s %s: Invalid array at level %i in %s\r\n", argv[0], sub, AT);
            return DOVEK_ERROR;
        }
        const char* set = nullptr;
        int mode = 0;
        auto side = [](const char* w) { return strcmp(w, "-left") == 0 ? 1 : strcmp(w, "-right") == 0 ? 2 : 0; };
        if (argc == 4) {
            mode = side(argv[3]);
            if (mode == 0) set = argv[3];
        } else if (argc == 5) {
            set = argv[3];
            mode = side(argv[4]);
        } else if (argc > 5) {
            mode = side(argv[argc - 1]);
        }
        t->trim_values(set, mode);
        return DOVEK_OK;
    }
    if (is("sort")) return arraySort(interp, argc, argv, true);
    if (is("list")) return arraySort(interp, argc, argv, false);
    if (is("foreach")) return dovekArrayForeach(interp, argc - 1, argv + 1, nullptr);
    if (is("statistics")) {
        hash_table* t = nullptr;
        if (!arrayVar(interp, name, &t)) {
            if (verboseOn())
                dovekSetErrorMsg(interp, "%s %s: No such array '%s' at level %i in %s\r\n", argv[0], sub, name, AT);
            return DOVEK_ERROR;
        }
        t->statistics();
        return DOVEK_OK;
    }
    if (is("unset")) return arrayUnset(interp, argc, argv, f);
    if (is("swap")) return arraySwap(interp, argc, argv);
    if (is("walk")) return arrayWalk(interp, argc, argv);
    static const char* const needFour[] = {"item", "find", "set", "setint", "append", "blank"};
    for (const char* s : needFour)
        if (is(s) && argc < 4) return dovekArgCountError(interp, argc, argv);
    if (is("item")) return arrayItem(interp, argc, argv, f);
    if (is("find")) {
        long nth = 0, len = 0;
        bool nocase = false;
        if (argc > 4 && argv[4][0] != '-') nth = atol(argv[4]);
        if (nth < 0) nth = 0;
        for (int i = 4; i < argc; i++) {
            if (strcmp(argv[i], "-nocase") == 0) nocase = true;
            else if (strcmp(argv[i], "-length") == 0 && i + 1 < argc) len = atol(argv[++i]);
        }
        hash_table* t = nullptr;
        if (!arrayVar(interp, name, &t)) {
            dovekSetErrorMsg(interp, "%s %s: Array '%s' not found at level %i in %s\r\n", argv[0], sub, name, AT);
            return DOVEK_ERROR;
        }
        const char* key = t->find_value(argv[3], nocase ? 1 : 0, len > 0 ? (int)len : 0, (int)nth);
        dovekSetResult(interp, key ? key : "");
        return DOVEK_OK;
    }
    if (is("set")) return dovekCommandArraySet(interp, argc - 1, argv + 1, nullptr);
    if (is("setint")) return arraySetIntCmd(interp, argc, argv);
    if (is("append")) return arrayAppend(interp, argc, argv);
    if (is("blank")) return arrayBlank(interp, argc, argv);
    dovekSetErrorMsg(interp, "array %s: Not implemented at level %i in %s\r\n", sub, AT);
    return DOVEK_ERROR;
}

}  // namespace

int dovekCommandArray(dovekInterp* interp, int argc, char** argv, void*) {
    if (!interp || argc < 3) return dovekArgCountError(interp, argc, argv);
    try {
        return runArray(interp, argc, argv);
    } catch (...) {
        dovekReportException("dovekCommandArray", argv[1]);
        return DOVEK_ERROR;
    }
}

int dovekCommandDim(dovekInterp* interp, int argc, char** argv, void*) {
    if (!interp || argc < 3) return dovekArgCountError(interp, argc, argv);
    long size = atol(argv[2]);
    if (size < 1) size = 1;
    if (size > INT32_MAX) size = INT32_MAX;
    if (dovekVar* v = dovekGetVar(interp, argv[1], -1)) {
        if (dovekVarOwner(v)->type == VT_ARRAY)
            dovekSetErrorMsg(interp, "%s: Array '%s' already exists at level %i in %s\r\n", argv[0], argv[1], AT);
        return DOVEK_ERROR;
    }
    return makeArray(interp, argv[1], (int)size) ? DOVEK_OK : DOVEK_ERROR;
}

int dovekArraySetInt(dovekInterp* interp, const char* name, const char* list, long* count, long base,
                     int makeConst, int nocase) {
    if (count) *count = 0;
    if (!interp || !name || !list || !*list) return 1;
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (!v) {
        v = makeArray(interp, name, kSetIntBuckets);
        if (!v) {
            dovekSetErrorMsg(interp, "array setint: Failed to create array variable '%s' at level %i in %s\r\n", name,
                             AT);
            return 1;
        }
    } else if (dovekVarOwner(v)->type != VT_ARRAY) {
        dovekSetErrorMsg(interp, "array setint: '%s' exists and is not an array at level %i in %s\r\n", name, AT);
        return 1;
    } else if (v->is_constant || dovekVarOwner(v)->is_constant) {
        dovekSetErrorMsg(interp, "%s: Can't assign to const '%s' at level %i in %s\r\n", "array setint", name, AT);
        return 1;
    }
    char** words = nullptr;
    int n = TclTokenised3(list, &words, 0);
    if (n < 1) {
        freeargv(&words, n);
        return 1;
    }
    for (int i = 0; i < n; i++)
        if (dovekSetArrayElement(interp, name, num(base + i).c_str(), words[i] ? words[i] : "") != 0) {
            dovekSetErrorMsg(interp, "array setint: Failed to create set array element for '%s' at level %i in %s\r\n",
                             name, AT);
            freeargv(&words, n);
            return 1;
        }
    freeargv(&words, n);
    if (count) *count = n;
    if (makeConst) dovekSetConst(interp, name);
    if (nocase)
        if (dovekVar* a = dovekGetVar(interp, name, -1)) a->ignore_case = 1;
    dovekSetResult(interp, "");
    return 0;
}

namespace {

int runArraySet(dovekInterp* interp, int argc, char** argv) {
    bool makeConst = false, nocase = false;
    int count = argc;
    for (int i = 3; i < argc; i++) {
        if (strcmp(argv[i], "-const") == 0) {
            makeConst = true;
            count--;
        } else if (strcmp(argv[i], "-nocase") == 0) {
            nocase = true;
            count--;
        }
    }
    const char* name = argv[1];
    if (dovekVar* v = dovekGetVar(interp, name, -1))
        if (v->is_constant || dovekVarOwner(v)->is_constant) {
            dovekSetErrorMsg(interp, "%s: Can't assign to const '%s' at level %i in %s\r\n", "array set", name, AT);
            return DOVEK_ERROR;
        }
    std::vector<std::string> words;
    if (count == 3) {
        char** v = nullptr;
        int n = TclTokenised3(argv[2], &v, 0);
        for (int i = 0; i < n; i++) words.emplace_back(v[i] ? v[i] : "");
        freeargv(&v, n);
    } else {
        for (int i = 2; i < count; i++) words.emplace_back(argv[i]);
    }
    if (words.empty() || words.size() % 2 != 0) {
        dovekSetErrorMsg(interp, "array set: Bad list pair count (%i) for '%s' at level %i in %s\r\n",
                         (int)words.size(), name, AT);
        return DOVEK_ERROR;
    }
    int set = 0;
    for (size_t i = 0; i + 1 < words.size(); i += 2)
        if (dovekSetArrayElement(interp, name, words[i].c_str(), words[i + 1].c_str(), 0, 0, nocase ? 1 : 0) == 0)
            set++;
    if (makeConst) dovekSetConst(interp, name);
    char buf[16];
    snprintf(buf, sizeof buf, "%i", set);
    dovekSetResult(interp, buf);
    return DOVEK_OK;
}

}  // namespace

int dovekCommandArraySet(dovekInterp* interp, int argc, char** argv, void*) {
    if (!interp || argc < 3) return dovekArgCountError(interp, argc, argv);
    try {
        return runArraySet(interp, argc, argv);
    } catch (...) {
        dovekReportException("dovekCommandArraySet", argv[0]);
        return DOVEK_ERROR;
    }
}

int dovekCommandArrayToString(dovekInterp* interp, int argc, char** argv, void*) {
    if (!interp || argc < 2) return dovekArgCountError(interp, argc, argv);
    const char *stopText = nullptr, *sep = nullptr;
    long stop = 0, first = 0;
    bool nocase = false;
    for (int i = 2; i < argc; i++) {
        const char* w = argv[i];
        bool hasValue = i + 1 < argc;
        if (strcmp(w, "-nocase") == 0) nocase = true;
        else if (strcmp(w, "-stopstr") == 0 && hasValue) stopText = argv[++i];
        else if (strcmp(w, "-stop") == 0 && hasValue) stop = atol(argv[++i]);
        else if (strcmp(w, "-start") == 0 && hasValue) first = atol(argv[++i]);
        else if (strcmp(w, "-join") == 0 && hasValue) sep = argv[++i];
        else {
            dovekSetErrorMsg(interp, "%s: Unknown option '%s' at level %i in %s\r\n", argv[0], w, AT);
            return DOVEK_ERROR;
        }
    }
    if (stop < 0) stop = 0;
    if (first < 0) first = 0;
    hash_table* t = nullptr;
    if (!isArray(interp, argv[1], &t)) {
        dovekSetErrorMsg(interp, "%s: Error accessing array '%s' at level %i in %s\r\n", argv[0], argv[1], AT);
        return DOVEK_ERROR;
    }
    long n = t->count();
    if (first > n - 1) first = n - 1;
    if (first < 0) first = 0;
    long end = stop > 0 && stop <= n ? stop : n;
    std::string out;
    for (long i = first; i < end; i++) {
        const char* v = element(t, i);
        if (!v) continue;
        if (stopText && (nocase ? str_icmp(v, stopText) == 0 : strcmp(v, stopText) == 0)) break;
        if (i > first && sep) out += sep;
        out += v;
    }
    dovekSetResult(interp, out.c_str());
    return DOVEK_OK;
}

int dovekCommandStringToArray(dovekInterp* interp, int argc, char** argv, void*) {
    if (!interp || argc < 3) return dovekArgCountError(interp, argc, argv);
    bool chars = false, asc = false, append = false;
    int stopChar = -1;
    long start = 0;
    for (int i = 3; i < argc; i++) {
        const char* w = argv[i];
        if (strcmp(w, "-chars") == 0) chars = true;
        else if (strcmp(w, "-asc") == 0) asc = true;
        else if (strcmp(w, "-append") == 0) append = true;
        else if (strcmp(w, "-stopchar") == 0 && i + 1 < argc) stopChar = (unsigned char)argv[++i][0];
        else if (strcmp(w, "-start") == 0 && i + 1 < argc) start = atol(argv[++i]);
        else {
            dovekSetErrorMsg(interp, "%s: Unknown option '%s' at level %i in %s\r\n", argv[0], w, AT);
            return DOVEK_ERROR;
        }
    }
    if (start < 0) start = 0;
    const char* name = argv[2];
    long base = 0;
    bool exists = dovekGetVar(interp, name, -1) != nullptr;
    if (append) {
        if (!exists) {
            dovekSetErrorMsg(interp, "%s: Array variable '%s' does not exist with -append at level %i in %s\r\n",
                             argv[0], name, AT);
            return DOVEK_ERROR;
        }
        base = elementCount(interp, name);
        start = 0;
    } else if (exists) {
        dovekSetErrorMsg(interp, "%s: Array variable '%s' exists at level %i in %s\r\n", argv[0], name, AT);
        return DOVEK_ERROR;
    }
    long stored = 0;
    auto store = [&](const char* value) {
        long idx = base + start + stored;
        if (dovekSetArrayElement(interp, name, num(idx).c_str(), value) != 0) {
            dovekSetErrorMsg(interp, "%s: Failed to write %s(%li) at level %i in %s\r\n", argv[0], name, idx, AT);
            return false;
        }
        stored++;
        return true;
    };
    if (chars) {
        for (const char* p = argv[1]; *p; p++) {
            unsigned char c = (unsigned char)*p;
            if (stopChar >= 0 && c == stopChar) break;
            char one[2] = {(char)c, 0};
            if (!store(asc ? num(c).c_str() : one)) {
                dovekSetResult(interp, "0");
                return DOVEK_ERROR;
            }
        }
    } else {
        std::string text = argv[1];
        if (stopChar >= 0) {
            size_t at = text.find((char)stopChar);
            if (at != std::string::npos) text.resize(at);
        }
        char** lines = nullptr;
        int n = splittok(text.c_str(), &lines, "\r\n");
        for (int k = 0; k < n; k++)
            if (!store(lines[k] ? lines[k] : "")) {
                freeargv(&lines, n);
                dovekSetResult(interp, "");
                return DOVEK_ERROR;
            }
        freeargv(&lines, n);
    }
    dovekSetResult(interp, num(stored).c_str());
    return DOVEK_OK;
}
