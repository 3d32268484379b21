// The set engine, the one routine that reads or assigns a variable in the general sense
// (plain names, array elements, struct fields, constants, "::" globals), and the commands
// `set`, `=` and `variable` built on it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/commands.h"
#include "core/lists.h"
#include "core/memcheck.h"
#include "support/hash_table.h"
#include "support/kvlist.h"
#include "support/strings.h"

// The dict command's handler and string form, when the dict commands are linked in.
int dovekCommandDict(dovekInterp*, int, char**, void*) __attribute__((weak));
char* dovekDictToString(dovekInterp*, dovekVar*) __attribute__((weak));

namespace {

// The text stored in a struct field: at most width bytes, up to the first NUL (a full
// field has no terminator). "" for address 0, a width below 1, or an address that names
// no live block (the checked read touches nothing then).
std::string fieldText(const char* address, int width) {
    std::string text;
    if (width < 1) return text;
    dovekMemReadText(text, dovekMemParseAddress(address), (size_t)width);
    return text;
}

bool isFieldPointer(const dovekVar* v) {
    return v->type == VT_FIELD || (v->type == VT_AUTO && v->is_pointer);
}

// A missing name "s.f" may be a field of a struct "s" whose member records live in
// another frame (a struct reached through a link): its member list is searched for a
// member named like the whole name.
bool readStructMember(dovekInterp* interp, const char* name, std::string& out) {
    const char* dot = strchr(name + 1, '.');
    if (!name[0] || !dot) return false;
    std::string structName(name, (size_t)(dot - name));
    dovekVar* root = dovekGetVar(interp, structName.c_str(), -1);
    if (!root) return false;
    KeyValueList* members = dovekVarMembers(root);
    if (!members) return false;
    const char* wanted = name;
    if (wanted[0] == ':' && wanted[1] == ':') wanted += 2;
    for (KeyValueNode* n = members->head; n; n = n->next) {
        if (!n->key.is_int()) continue;
        dovekVar* member = reinterpret_cast<dovekVar*>(n->key.word());
        if (!member || !member->name) continue;
        const char* memberName = member->name;
        if (const char* colons = strstr(memberName, "::")) memberName = colons + 2;
        if (strcmp(memberName, wanted) == 0) {
            out = fieldText(member->val, member->size);
            return true;
        }
    }
    return false;
}

int readElement(dovekInterp* interp, const std::string& array, const std::string& sub,
                int verbose) {
    char* value = nullptr;
    if (!dovekGetArrayElement(interp, array.c_str(), sub.c_str(), &value, 0)) {
        if (verbose)
            dovekSetErrorMsg(interp, "%s: No such array element %s(%s) at level %i in %s\r\n",
                             "set", array.c_str(), sub.c_str(), dovekFrameLevel(interp),
                             dovekProcName(interp));
        return 1;
    }
    if (!value) {
        if (verbose)
            dovekSetErrorMsg(interp, "set: Error in set '%s' at level %i in %s\r\n",
                             array.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    dovekSetResult(interp, value);
    return 0;
}

int elementEngine(dovekInterp* interp, const char* name, const char* value, int verbose) {
    const char* open = strchr(name, '(');
    const char* close = strchr(open + 1, ')');
    if (!close || close == open + 1) {
        if (verbose)
            dovekSetErrorMsg(interp, "%s: Syntax error '%s' at level %i in %s\r\n", "set", name,
                             dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    std::string array(name, (size_t)(open - name));
    dovekVar* existing = array.empty() ? nullptr : dovekGetVar(interp, array.c_str(), -1);
    // A constant plain variable is no more turned into an array than it is reassigned.
    bool constantPlain = existing && existing->type == VT_AUTO && existing->is_constant;
    if (existing && ((existing->type != VT_ARRAY && existing->type != VT_AUTO) ||
                     (constantPlain && value))) {
        if (verbose)
            dovekSetErrorMsg(interp, "%s: Variable '%s' can't store an array at level %i in %s\r\n",
                             "set", array.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    // The subscript loses all its surrounding double quotes; "\ " stands for a blank.
    std::string raw(open + 1, (size_t)(close - open - 1));
    size_t first = raw.find_first_not_of('"');
    std::string trimmed = first == std::string::npos ? std::string() : raw.substr(first);
    while (!trimmed.empty() && trimmed.back() == '"') trimmed.pop_back();
    std::string sub;
    for (size_t i = 0; i < trimmed.size(); i++) {
        if (trimmed[i] == '\\' && i + 1 < trimmed.size() && trimmed[i + 1] == ' ') continue;
        sub += trimmed[i];
    }

    if (!value) return readElement(interp, array, sub, verbose);
    int code = dovekSetArrayElement(interp, array.c_str(), sub.c_str(), value);
    dovekSetResult(interp, code == 0 ? value : "");
    return code;
}

int readPlain(dovekInterp* interp, const char* name, int verbose) {
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (v) {
        if (isFieldPointer(v)) {
            dovekSetResult(interp, fieldText(v->val, v->size).c_str());
        } else if (v->type == VT_AUTO) {
            dovekSetResult(interp, v->val ? v->val : "");
        } else if (v->type == VT_STRUCT) {
            dovekSetResult(interp, "<struct>");
        } else if (v->type == VT_DICT) {
            char* text = dovekDictToString ? dovekDictToString(interp, v) : nullptr;
            dovekSetResult(interp, text ? text : "");
            free(text);
        } else {
            dovekSetResult(interp, "");
        }
        return 0;
    }
    std::string member;
    if (readStructMember(interp, name, member)) {
        dovekSetResult(interp, member.c_str());
        return 0;
    }
    if (verbose)
        dovekSetErrorMsg(interp, "%s: Variable '%s' not found at level %i in %s\r\n", "set", name,
                         dovekFrameLevel(interp), dovekProcName(interp));
    dovekSetResult(interp, "");
    return 1;
}

// A dict record given a plain value becomes a plain variable (through a link, the record
// that owns the table becomes one too).
void dropDict(dovekVar* v) {
    dovekVar* owner = dovekVarOwner(v);
    for (dovekVar* r : {v, owner}) {
        if (r->table && !r->parent) {
            delete r->table;
            r->table = nullptr;
        }
        if (r->type == VT_DICT) r->type = VT_AUTO;
    }
    dovekAssignVal(v, "");
    free(v->subscript);
    v->subscript = nullptr;
}

int assignPlain(dovekInterp* interp, const char* name, const char* value, int verbose) {
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (!v) {
        if (dovekSetVar(interp, name, value) != 0) {
            if (verbose)
                dovekSetErrorMsg(interp, "%s: Unexpected error at level %i in %s\r\n", "set",
                                 dovekFrameLevel(interp), dovekProcName(interp));
            return 1;
        }
        dovekSetResult(interp, value);
        return 0;
    }
    if (v->type == VT_AUTO && v->parent && v->subscript &&
        dovekVarOwner(v->parent)->type == VT_ARRAY) {
        // A link to an array element writes the element; the result stays as it was.
        dovekAssignVal(v, value);
        v->size = (int)strlen(value);
        v->changed = 1;
        if (hash_table* t = dovekVarTable(v->parent)) t->set(v->subscript, *value ? value : "{}", 1);
        v->parent->changed = 1;
        return 0;
    }
    if (v->type == VT_AUTO && !v->is_constant && !v->is_pointer) {
        if (dovekAssignVal(v, value)) return 1;
        v->size = (int)strlen(value);
        v->changed = 1;
        if (v->parent) dovekPropagateLinks(v);
        dovekSetResult(interp, value);
        return 0;
    }
    if (v->type == VT_DICT && !v->is_constant) {
        dropDict(v);
        return assignPlain(interp, name, value, verbose);
    }
    if (verbose)
        dovekSetErrorMsg(interp, "%s: Variable '%s', object type '%s' not handled at level %i in %s\r\n",
                         "set", name, v->is_constant ? "const" : dovekTypeName(v->type),
                         dovekFrameLevel(interp), dovekProcName(interp));
    dovekSetResult(interp, "");
    return 1;
}

// ---- Assigning a dict value (the result tag marks it) ------------------------------------

// Makes name an empty dict variable: an existing dict is emptied, a plain variable turned
// into one, a missing name created. buckets sizes a new table. 0 ok, 1 reported failure.
int makeEmptyDict(dovekInterp* interp, const char* cmd, const char* name, int buckets) {
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (v && v->type == VT_DICT) {
        hash_table* t = dovekVarTable(v);
        if (t && !t->clear()) {
            dovekSetErrorMsg(interp, "%s: Failed to clear dictionary '%s' at level %i in %s\r\n",
                             cmd, name, dovekFrameLevel(interp), dovekProcName(interp));
            return 1;
        }
    } else if (v && (v->type != VT_AUTO || v->is_constant || v->is_pointer)) {
        dovekSetErrorMsg(interp, "%s: Variable '%s', object type '%s' not handled at level %i in %s\r\n",
                         cmd, name, v->is_constant ? "const" : dovekTypeName(v->type),
                         dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    } else if (!v) {
        dovekSetVar(interp, name, "<dict>");
        v = dovekGetVar(interp, name, -1);
        if (!v) {
            dovekSetErrorMsg(interp, "%s: Failed to create dictionary '%s' at level %i in %s\r\n",
                             cmd, name, dovekFrameLevel(interp), dovekProcName(interp));
            return 1;
        }
    }
    if (v->parent) dovekUnlinkVar(v);
    if (!v->table) v->table = new hash_table(buckets, 0);
    dovekAssignVal(v, "<dict>");
    v->type = VT_DICT;
    v->changed = 1;
    return 0;
}

int assignDict(dovekInterp* interp, const char* cmd, const char* name, const char* value) {
    interp->result_tag = 0;
    if (!*value || strcmp(value, "{}") == 0) return makeEmptyDict(interp, cmd, name, 50);

    dovekVar* v = dovekGetVar(interp, name, -1);
    if (v && makeEmptyDict(interp, cmd, name, 100) != 0) return 1;

    char** items = nullptr;
    int n = TclTokenised3(value, &items, 0);
    if (n % 2 != 0) {
        if (dovekGetVar(interp, value, -1))
            dovekSetErrorMsg(interp,
                             "%s: Received varname '%s', expected dict list rvalue at level %i in %s\r\n",
                             cmd, value, dovekFrameLevel(interp), dovekProcName(interp));
        else
            dovekSetErrorMsg(interp,
                             "%s: Mismatched dictionary pairs in '%s' (%li found, expected 2) at level %i in %s\r\n",
                             cmd, name, (long)n, dovekFrameLevel(interp), dovekProcName(interp));
        freeargv(&items, n);
        return 1;
    }
    int code = 0;
    if (!dovekCommandDict) code = 1;
    for (int i = 0; code == 0 && i + 1 < n; i += 2) {
        std::string w0 = "dict", w1 = "set", w2 = name, w3 = items[i] ? items[i] : "",
                    w4 = items[i + 1] ? items[i + 1] : "";
        char* words[6] = {w0.data(), w1.data(), w2.data(), w3.data(), w4.data(), nullptr};
        code = dovekCommandDict(interp, 5, words, nullptr);
    }
    freeargv(&items, n);
    return code;
}

}  // namespace

int dovekSetEngine(dovekInterp* interp, const char* name, const char* value, int verbose) {
    if (!interp) return 1;
    if (!name) {
        if (verbose)
            dovekSetErrorMsg(interp, "%s: Unexpected error at level %i in %s\r\n", "set",
                             dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    if (strchr(name, '(')) return elementEngine(interp, name, value, verbose);
    if (!value) return readPlain(interp, name, verbose);
    return assignPlain(interp, name, value, verbose);
}

int dovekCommandSet(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2 || argc > 3) return dovekArgCountError(interp, argc, argv);
    const char* name = argv[1];
    if (strcmp(name, "-") == 0) return 0;
    if (!*name) {
        dovekSetErrorMsg(interp, "%s: Variable name is empty at level %i in %s\r\n", argv[0],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    std::string unescaped;
    if (strchr(name, '\\')) {
        unescaped = name;
        dovekUnescape(unescaped.data());
        unescaped.resize(strlen(unescaped.c_str()));
        name = unescaped.c_str();
    }
    const char* value = argc == 3 ? argv[2] : nullptr;
    // The tag says the last result is a dict's key-value list; it counts only when that
    // list is the value being assigned, so a tag left over from an earlier command line
    // never turns a plain assignment or a read into a dict.
    if (interp->result_tag == DOVEK_TAG_DICT && value &&
        strcmp(value, dovekResultText(interp)) == 0)
        return assignDict(interp, argv[0], name, value);
    interp->result_tag = 0;
    return dovekSetEngine(interp, name, value, 1);
}
