// Variables as named values: append (the script's string builder), swap, item and chain,
// multiple assignment with let, setat, sizeof and the packed-number pair mkn/cvn.
//
// A struct's root and its fields hold addresses as their value texts: append and setat
// refuse them rather than rewrite an address.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commands/language/records.h"
#include "commands/language/values.h"
#include "core/expr.h"
#include "core/lists.h"
#include "support/crtnum.h"
#include "support/numtext.h"
#include "support/strings.h"

namespace {

// Sets the result and answers DOVEK_OK, so a command can end with a single return.
int setText(dovekInterp* interp, const std::string& s) {
    dovekSetResult(interp, s.c_str());
    return DOVEK_OK;
}

int notFound(dovekInterp* interp, const char* cmd, const char* name) {
    dovekSetErrorMsg(interp, "%s: Variable '%s' not found at level %i in %s\r\n", cmd, name,
                     dovekFrameLevel(interp), dovekProcName(interp));
    return DOVEK_ERROR;
}

// A struct's root or field cannot take a new value text: reports and answers 1, else 0.
int refuseStructRecord(dovekInterp* interp, const char* cmd, const char* name, dovekVar* v) {
    // Records of other kinds fall through to DOVEK_OK. Callers use the answer as a condition and
    // must ask before they write anything.
    dovekRecordKind kind = dovekKindOf(v);
    if (kind == dovekRecordKind::Root) return dovekRefuseStructRoot(interp, cmd, name);
    if (kind == dovekRecordKind::Field) {
        dovekSetErrorMsg(interp, "%s: Variable '%s', object type '%s' not handled at level %i in %s\r\n",
                         cmd, name, dovekTypeName(VT_FIELD), dovekFrameLevel(interp),
                         dovekProcName(interp));
        return DOVEK_ERROR;
    }
    return DOVEK_OK;
}

// name(subscript) with at least one character between the brackets.
bool isElementName(const char* name, std::string* array, std::string* sub) {
    // Splits "m(k)" into "m" and "k"; "(k)" and "m()" are not elements. The first ")" after the
    // "(" ends the subscript. Either output may be null, and neither is touched when the answer is
    // false.
    const char* open = strchr(name, '(');
    if (!open || open == name) return false;
    const char* close = strchr(open + 1, ')');
    if (!close || close == open + 1) return false;
    if (array) array->assign(name, (size_t)(open - name));
    if (sub) sub->assign(open + 1, (size_t)(close - open - 1));
    return true;
}

// ---- append -------------------------------------------------------------------------------

int appendElement(dovekInterp* interp, char** argv, int last, const char* name) {
    // The caller has already found a "(" in name, so open can't be null here.
    const char* open = strchr(name, '(');
    const char* close = strchr(open + 1, ')');
    if (!close || close == open + 1) {
        dovekSetErrorMsg(interp, "%s: Exception at level %i in %s\r\n", argv[0], dovekFrameLevel(interp),
                         dovekProcName(interp));
        return DOVEK_ERROR;
    }
    std::string array(name, (size_t)(open - name));
    // The array's variable must exist already, unlike a plain variable, which append creates. The
    // type is read from the owner because the name may be a link, and a VT_AUTO variable is let
    // through as well.
    dovekVar* av = dovekGetVar(interp, array.c_str(), -1);
    int type = av ? dovekVarOwner(av)->type : VT_UNKNOWN;
    if (!av || (type != VT_ARRAY && type != VT_AUTO)) {
        dovekSetErrorMsg(interp, "%s: Variable '%s' can't store an array at level %i in %s\r\n",
                         argv[0], array.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    std::string sub(open + 1, (size_t)(close - open - 1));
    // Quotes are trimmed from both ends, so a subscript written with quotes around it reaches the
    // same key as one without. The test b < e keeps a subscript made only of quotes from running
    // past its end.
    size_t b = 0, e = sub.size();
    while (b < e && sub[b] == '"') b++;
    while (e > b && sub[e - 1] == '"') e--;
    sub = sub.substr(b, e - b);
    for (size_t i = 0; (i = sub.find("\\ ", i)) != std::string::npos; i++) sub.erase(i, 1);
    char* old = nullptr;
    if (!dovekGetArrayElement(interp, array.c_str(), sub.c_str(), &old, 0)) return DOVEK_ERROR;
    // The table writes an empty element as "{}".
    std::string text = old && strcmp(old, "{}") != 0 ? old : "";
    // The new text is put together in a separate string and stored once, so the pointer into the
    // old element is no longer used when the table is written. last already leaves out a closing
    // -return.
    for (int i = 2; i <= last; i++) text += argv[i];
    return dovekSetArrayElement(interp, array.c_str(), sub.c_str(), text.c_str());
}

// ---- chain --------------------------------------------------------------------------------

// What a chain step read: the record (and the element's subscript) behind a name, so that
// a walk that comes back to a variable it read stops.
std::pair<const void*, std::string> chainKey(dovekInterp* interp, const char* name) {
    // For an element the key is the array's owner plus the subscript, so the same element reached
    // through a link counts as the same place. A name that leads to no variable is keyed by its
    // own text with a null pointer.
    std::string array, sub;
    if (isElementName(name, &array, &sub)) {
        dovekVar* av = dovekGetVar(interp, array.c_str(), -1);
        if (av) return {dovekVarOwner(av), sub};
    } else if (dovekVar* v = dovekGetVar(interp, name, -1)) {
        return {v, std::string()};
    }
    return {nullptr, name};
}

// ---- let ----------------------------------------------------------------------------------

bool isLetOperator(const char* w) {
    return strcmp(w, "=") == 0 || strcmp(w, ":=") == 0 || strcmp(w, "++") == 0 ||
           strcmp(w, "--") == 0 || strcmp(w, "+=") == 0 || strcmp(w, "-=") == 0;
}

// The value a "$name" or "$name(subscript)" word refers to; false when there is none.
bool letReference(dovekInterp* interp, const char* word, std::string* out) {
    // Skips the "$", which the caller must have checked for.
    const char* name = word + 1;
    std::string array, sub;
    if (isElementName(name, &array, &sub)) {
        char* v = nullptr;
        // An empty element counts as no value here, whereas a plain variable with an empty text
        // does have one.
        if (!dovekGetArrayElement(interp, array.c_str(), sub.c_str(), &v, 0) || !v || !*v)
            return false;
        *out = v;
        return true;
    }
    dovekVar* v = dovekGetVar(interp, name, -1);
    // Only VT_AUTO variables with a text can be referred to; for other types the caller is told
    // there is no value.
    if (!v || v->type != VT_AUTO || !v->val) return false;
    *out = v->val;
    return true;
}

std::string formatInt64(int64_t v) { return crt_strprintf("%" PRId64, v); }

// ---- setat --------------------------------------------------------------------------------

// The substring of text from the 1-based start, at most length characters, with start
// limited to the last character.
std::string substringAt(const char* text, const char* startWord, const char* lengthWord) {
    // With "abcdef", start 3 and length 2, start becomes 2 and the result is "cd". With start 9 it
    // is limited to 5, the count to 1, and the result is "f".
    int64_t len = (int64_t)strlen(text);
    int64_t start = (int64_t)crt_atol(startWord) - 1;
    if (start > len - 1) start = len - 1;
    // A start of 0 or less means the first character. For an empty text start stays negative, and
    // the test before the return then answers with an empty string.
    if (start < 0 && len > 0) start = 0;
    int64_t count = crt_atol(lengthWord);
    // Limits the count to what is left of the text, so the string built below never reads past the
    // terminator.
    if (count > len - start) count = len - start;
    if (start < 0 || count < 1) return std::string();
    return std::string(text + start, (size_t)count);
}

// ---- clear and clearprocs -----------------------------------------------------------------

// Runs the command named by words[0] with copies of the words (handlers may edit them).
int runCommand(dovekInterp* interp, std::vector<std::string> words) {
    // The command is looked up by name for each call, so whatever is registered under that name at
    // the time is what runs. words must hold at least the command's name.
    dovekCmd* c = dovekGetCommand(interp, words[0].c_str());
    if (!c || !c->func) return DOVEK_ERROR;
    // Both fields are read out before the call because the handler may change the command table,
    // as rename does; c is not used after that.
    dovekCmdFunc f = c->func;
    void* pd = c->privdata;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return f(interp, (int)words.size(), argv.data(), pd);
}

// Compares addresses only and never reads through var, so it can be asked about a record that may
// have been freed.
bool inFrame(dovekCallFrame* frame, const dovekVar* var) {
    for (dovekVar* v = frame->variables; v; v = v->next)
        if (v == var) return true;
    return false;
}

// A name as a list element: "{}" when empty, in braces when it holds a blank.
std::string listWord(const std::string& name) {
    if (name.empty()) return "{}";
    if (name.find(' ') != std::string::npos) return "{" + name + "}";
    return name;
}

}  // namespace

// Removes the global variables and answers with their number or, with -list, their names.
// Protected variables stay, and so do those whose removal command fails; neither is counted or
// listed.
int dovekCommandClear(dovekInterp* interp, int argc, char** argv, void*) {
    // Refused inside a procedure, since the records walked below are those of the root frame.
    if (interp->callframe != interp->root) {
        dovekSetErrorMsg(interp, "%s: Valid only at global level at level %i in %s\r\n", argv[0],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    bool asList = argc > 1 && strcmp(argv[1], "-list") == 0;
    dovekCallFrame* frame = interp->root;
    // The records present now, newest first. A removal can free others (a struct's fields)
    // and make new ones (a report writes ::errorMsg) whose address may be a freed one, so
    // each is checked by address and name again before its turn.
    std::vector<std::pair<dovekVar*, std::string>> records;
    for (dovekVar* v = frame->variables; v; v = v->next)
        if (v->name) records.emplace_back(v, v->name);
    long count = 0;
    std::string list;
    for (auto& [var, name] : records) {
        // inFrame has to come first: until it has found the address in the list, var may point to
        // freed memory and its name can't be read. The name comparison then catches a new record
        // at an old address.
        if (!inFrame(frame, var) || !var->name || name != var->name) continue;
        if (var->is_protected) continue;
        // Without this, unset would pass over a const, because it is called without -const.
        var->is_constant = 0;
        int rc;
        if (var->type == VT_FIELD) continue;  // goes with its struct
        // A stack goes to its own command because unset rejects that type as unhandled. Arrays
        // need no case here, as unset passes them on to "array unset".
        if (var->type == VT_STRUCT) {
            rc = runCommand(interp, {"struct", "unset", name});
        } else if (var->type == VT_STACK) {
            rc = runCommand(interp, {"stack", "unset", name, "-nocomplain"});
        } else {
            rc = runCommand(interp, {"unset", name, "-nocomplain"});
        }
        if (rc != DOVEK_OK) continue;
        count++;
        list += listWord(name) + " ";
    }
    if (!asList) return setText(interp, std::to_string(count));
    // With no removals the list form answers "{}"; otherwise each name is followed by a blank,
    // including the last one.
    return setText(interp, count ? list : "{}");
}

// Removes the procedures whose names match a pattern, "*" by default and without regard to case,
// and answers how many went. Commands of other kinds are never chosen.
int dovekCommandClearprocs(dovekInterp* interp, int argc, char** argv, void*) {
    std::string pattern = argc > 1 ? argv[1] : "*";
    bool quiet = argc > 1 && strcmp(argv[argc - 1], "-nocomplain") == 0;
    // Names are copied before anything is removed, because each rename alters the table that this
    // loop walks by index.
    std::vector<std::string> names;
    for (int i = 0; i < interp->count; i++) {
        const dovekCmd& c = interp->commands[i];
        if (c.kind == DOVEK_CMD_PROC && c.name && WildcardMatch(c.name, pattern.c_str(), 1))
            names.emplace_back(c.name);
    }
    long count = 0;
    for (const std::string& name : names) {
        // Renaming a procedure to the empty name is what deletes it. The third word must therefore
        // be present, though empty.
        std::vector<std::string> words = {"rename", name, ""};
        if (quiet) words.push_back("-nocomplain");
        if (runCommand(interp, words) == DOVEK_OK) count++;
    }
    return setText(interp, std::to_string(count));
}

// Joins words onto a variable's text, creating the variable when it is missing. Names with a "("
// go to appendElement.
int dovekCommandAppend(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    int last = argc - 1;
    bool wantValue = false;
    // -return is recognised only as the last word. In "append x -return" last drops to 1, so
    // nothing is appended and the result is the current text of x.
    if (argv[last][0] == '-' && strcmp(argv[last], "-return") == 0) {
        wantValue = true;
        last--;
    }
    const char* name = argv[1];
    if (strchr(name, '(')) return appendElement(interp, argv, last, name);
    dovekVar* v = dovekGetVar(interp, name, -1);
    // Setting the variable returns no record, so it is looked up a second time; if it is still
    // missing, it could not be created.
    if (!v) {
        dovekSetVar(interp, name, "");
        v = dovekGetVar(interp, name, -1);
    }
    if (!v) {
        dovekSetResult(interp, "");
        return DOVEK_ERROR;
    }
    // Checked before the first word is appended, so a refused record keeps its text unchanged.
    if (refuseStructRecord(interp, argv[0], name, v)) return DOVEK_ERROR;
    for (int i = 2; i <= last; i++) {
        if (dovekAppendVal(v, argv[i], strlen(argv[i]))) {
            dovekSetResult(interp, "");
            return DOVEK_ERROR;
        }
    }
    // Linked records are brought up to date once, after the last word, instead of after each word.
    dovekPropagateLinks(v);
    if (wantValue)
        dovekSetResult(interp, v->val);
    else
        dovekClearResult(interp);
    return DOVEK_OK;
}

// Exchanges two variables in one of two ways: by names when both are in the same frame, by
// contents when they are not.
int dovekCommandSwap(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 3) return dovekArgCountError(interp, argc, argv);
    dovekVar* a = dovekGetVar(interp, argv[1], -1);
    dovekVar* b = dovekGetVar(interp, argv[2], -1);
    // Both lookups are done before this check, and the first missing name in argument order is the
    // one reported.
    for (int i = 1; i <= 2; i++) {
        if (!(i == 1 ? a : b)) {
            dovekSetErrorMsg(interp, "%s: Variable '%s' not found at level %i in '%s'\r\n", argv[0],
                             argv[i], interp->level, dovekProcName(interp));
            return DOVEK_ERROR;
        }
    }
    if (a->is_constant || b->is_constant) {
        dovekSetErrorMsg(interp, "%s: Can't swap const values at level %i in '%s'\r\n", argv[0],
                         interp->level, dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // Two names for one record leave nothing to exchange. Going on could reach the unlinking and
    // relinking below with the same record on both sides.
    if (a == b) return DOVEK_OK;
    dovekCallFrame* fa = strncmp(argv[1], "::", 2) == 0 ? interp->root : interp->callframe;
    dovekCallFrame* fb = strncmp(argv[2], "::", 2) == 0 ? interp->root : interp->callframe;
    if (fa == fb) {
        // Names are exchanged instead of values, so each record keeps its text, type and links.
        // With x holding 1 and y holding 2, the record with 1 is now called y, and a lookup of x
        // finds the one with 2.
        std::swap(a->name, b->name);
        return DOVEK_OK;
    }
    // Records of two frames stay in their frames and exchange what they hold instead. A
    // struct's members are named after their root in its frame, so structs stay put.
    if (refuseStructRecord(interp, argv[0], argv[1], a) ||
        refuseStructRecord(interp, argv[0], argv[2], b))
        return DOVEK_ERROR;
    // The parents are noted before the links are cut and are tied on crosswise after the exchange,
    // so that a link moves along with the contents it belongs to.
    dovekVar* pa = a->parent;
    dovekVar* pb = b->parent;
    dovekUnlinkVar(a);
    dovekUnlinkVar(b);
    // Names, levels and list positions stay with their records. is_constant is not exchanged
    // because the check above has ensured that it is zero in both.
    std::swap(a->val, b->val);
    std::swap(a->type, b->type);
    std::swap(a->size, b->size);
    std::swap(a->is_pointer, b->is_pointer);
    std::swap(a->is_protected, b->is_protected);
    std::swap(a->ignore_case, b->ignore_case);
    std::swap(a->list, b->list);
    std::swap(a->stack, b->stack);
    std::swap(a->table, b->table);
    std::swap(a->subscript, b->subscript);
    a->text_block = b->text_block = nullptr;
    if (pb) dovekLinkVar(a, pb);
    if (pa) dovekLinkVar(b, pa);
    a->changed = b->changed = 1;
    return DOVEK_OK;
}

// Reads a variable by reference and gives a default, or empty text, when there is none; a missing
// variable is no error.
int dovekCommandItem(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    bool literal = argc >= 3 && strcmp(argv[argc - 1], "-literal") == 0;
    const char* def = nullptr;
    // In "item x -literal" the third word is the option and not a default.
    if (argc > 2 && !(literal && argc == 3)) def = argv[2];
    // With -literal the first argument is itself the value and nothing is looked up. The default
    // takes its place only when that argument is empty and four words were given.
    if (literal) return setText(interp, argv[1][0] ? argv[1] : (argc == 4 ? argv[2] : ""));
    const char* found = dovekGetVarByRef(interp, argv[1]);
    if (!found) return setText(interp, def ? def : "");
    // "{}" is how an empty element is written, so it becomes empty text. The variable exists, so
    // the default is not used.
    std::string value = strcmp(found, "{}") == 0 ? "" : found;
    return setText(interp, value);
}

// Follows a value as the name of the next variable until a name leads nowhere. If a holds "b", b
// holds "c" and c holds "end", the answer is "end". With -depth 1 it is "b" and with -depth 2 it
// is "c".
int dovekCommandChain(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* def = argc > 2 ? argv[2] : nullptr;
    long limit = 0;
    for (int i = 2; i + 1 < argc; i++)
        if (strcmp(argv[i], "-depth") == 0) limit = crt_atol(argv[i + 1]);
    // Zero means no limit, and a negative depth is treated the same way.
    if (limit < 0) limit = 0;
    std::set<std::pair<const void*, std::string>> seen;
    // The starting variable is recorded too, so a circle back to it ends the walk: if a holds "b"
    // and b holds "a", the answer is "a".
    seen.insert(chainKey(interp, argv[1]));
    const char* first = dovekGetVarByRef(interp, argv[1]);
    // The default and the error apply only to the first name. Later on, a name that can't be read
    // just ends the walk with the last value found.
    if (!first) {
        if (def) return setText(interp, def);
        dovekSetErrorMsg(interp, "%s: No intermediate variable '%s' at level %i in %s\r\n", argv[0],
                         argv[1], dovekFrameLevel(interp), dovekProcName(interp));
        dovekSetResult(interp, "");
        return DOVEK_ERROR;
    }
    std::string value = first;
    // steps counts the reads done so far and starts at 1 because the first one was made above.
    for (long steps = 1; limit == 0 || steps < limit; steps++) {
        // A walk that comes back to a variable it already read would never end.
        if (!seen.insert(chainKey(interp, value.c_str())).second) break;
        const char* next = dovekGetVarByRef(interp, value.c_str());
        if (!next) break;
        value = next;
    }
    return setText(interp, value);
}

// Assigns to every name before the operator. The value for "=" and ":=" is worked out once, before
// any target is written, so all targets get the same text.
int dovekCommandLet(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    // The search begins at index 2, so at least one target comes before the operator. That leaves
    // 0 free to mean that no operator was found.
    int opAt = 0;
    for (int i = 2; i < argc && !opAt; i++)
        if (isLetOperator(argv[i])) opAt = i;
    if (!opAt) return dovekArgCountError(interp, argc, argv);
    std::string op = argv[opAt];
    bool increment = op == "++" || op == "--";
    bool compound = op == "+=" || op == "-=";
    int code = DOVEK_OK;
    bool hasValue = false;
    std::string value;
    if (opAt + 1 < argc) {
        // A word starting with "$" is fetched as a reference and its text is used as it is,
        // without evaluation.
        if (argv[opAt + 1][0] == '$') {
            hasValue = letReference(interp, argv[opAt + 1], &value);
        } else if (op == ":=") {
            // ":=" joins the remaining words into a list. The list is allocated for the caller, so
            // it is copied and then freed; free accepts the null of a failed merge.
            char* merged = dovekMergeList(argv, argc, opAt + 1);
            hasValue = merged != nullptr;
            if (merged) value = merged;
            free(merged);
        } else {
            std::string expr;
            // The words are joined with nothing between them: "1", "+" and "2" are evaluated as
            // "1+2".
            for (int i = opAt + 1; i < argc; i++) expr += argv[i];
            char* out = nullptr;
            code = dovekEvalExpression(interp, expr.c_str(), &out);
            hasValue = out != nullptr;
            if (out) value = out;
            free(out);
        }
    }
    // Cleared after the evaluation, which may have left a result of its own. Each successful
    // assignment below then sets it, so the command answers with the last value stored.
    dovekSetResult(interp, "");
    for (int i = 1; i < opAt; i++) {
        const char* name = argv[i];
        std::string array, sub;
        bool element = isElementName(name, &array, &sub);
        if (increment) {
            int64_t n = 0;
            if (element) {
                char* old = nullptr;
                // An element that can't be read is skipped and not created. A missing plain
                // variable instead counts from 0, so "++" creates it with 1 and "--" with -1.
                if (!dovekGetArrayElement(interp, array.c_str(), sub.c_str(), &old, 0) || !old)
                    continue;
                n = crt_atoi64(old);
            } else if (dovekVar* v = dovekGetVar(interp, name, -1)) {
                n = crt_atoi64(v->val);
            }
            // Wraps at the ends of the 64-bit range.
            n = (int64_t)((uint64_t)n + (op == "++" ? 1u : (uint64_t)-1));
            std::string text = formatInt64(n);
            int rc = element ? dovekSetArrayElement(interp, array.c_str(), sub.c_str(), text.c_str())
                             : dovekSetVar(interp, name, text.c_str());
            if (rc) code = DOVEK_ERROR;
            else dovekSetResult(interp, text.c_str());
        } else if (compound) {
            char* out = nullptr;
            // Evaluated again for each target, after the earlier ones have been written, so an
            // operand that depends on an earlier target sees its new value.
            int rc = dovekEvalExpression(interp, argv[argc - 1], &out);
            if (rc) {
                code = rc;
                free(out);
                continue;
            }
            if (!out) continue;
            double operand = crt_atof(out);
            free(out);
            // A target that does not exist yet counts as 0.
            double old = 0;
            if (element) {
                char* ev = nullptr;
                if (dovekGetArrayElement(interp, array.c_str(), sub.c_str(), &ev, 0) && ev)
                    old = crt_atof(ev);
            } else if (dovekVar* v = dovekGetVar(interp, name, -1)) {
                old = crt_atof(v->val);
            }
            // The sum is formatted with "%f", so it has six decimals even for whole numbers: 1 +=
            // 2 stores "3.000000".
            std::string text = crt_strprintf("%f", op == "+=" ? old + operand : old - operand);
            int rc2 = element ? dovekSetArrayElement(interp, array.c_str(), sub.c_str(), text.c_str())
                              : dovekSetVar(interp, name, text.c_str());
            if (rc2) code = DOVEK_ERROR;
            else dovekSetResult(interp, text.c_str());
        } else {
            // With no value found, the targets are set to empty text and not left as they were.
            const char* text = hasValue ? value.c_str() : "";
            int rc = element ? dovekSetArrayElement(interp, array.c_str(), sub.c_str(), text)
                             : dovekSetVar(interp, name, text);
            // A refused assignment fails the command, so catch and try learn of it.
            if (rc) code = DOVEK_ERROR;
            else dovekSetResult(interp, text);
        }
    }
    // A failure at one target does not keep the others from being handled; it only shows in this
    // code.
    return code;
}

// Sets a variable to a part of a given text: the arguments are the name, the text, a start counted
// from 1 and a length. "setat v abcdef 2 3" stores "bcd".
int dovekCommandSetat(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 5) return dovekArgCountError(interp, argc, argv);
    const char* name = argv[1];
    dovekVar* v;
    if (strchr(name, '(')) {
        // This finds the array's record, not the element; the element is addressed by the full
        // reference when it is written below.
        v = dovekGetArrayVarByRef(interp, name);
    } else {
        v = dovekGetVar(interp, name, -1);
        if (!v && dovekSetVar(interp, name, "") == 0) v = dovekGetVar(interp, name, -1);
    }
    if (!v) return notFound(interp, argv[0], name);
    std::string part = substringAt(argv[2], argv[3], argv[4]);
    // The owner's type is tested so that a link to an array takes this path too, and the text goes
    // into the table instead of the record.
    if (dovekVarOwner(v)->type == VT_ARRAY)
        return dovekSetArrayElementByRef(interp, name, part.c_str());
    if (refuseStructRecord(interp, argv[0], name, v)) return DOVEK_ERROR;
    // Constness is not consulted. Through a link the owning record is written too, or the
    // next read would refresh the old value from it.
    if (dovekAssignVal(v, part.c_str())) return DOVEK_ERROR;
    dovekPropagateLinks(v);
    return DOVEK_OK;
}

// Type names are compared without regard to case. Any name not listed gets "4", so an unknown type
// is not an error, and "float" has the same size as "double".
int dovekCommandSizeof(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    const char* t = argv[1];
    const char* size = "4";
    if (str_icmp(t, "char") == 0 || str_icmp(t, "byte") == 0) size = "1";
    else if (str_icmp(t, "short") == 0) size = "2";
    else if (str_icmp(t, "float") == 0 || str_icmp(t, "double") == 0 || str_icmp(t, "int64") == 0)
        size = "8";
    return setText(interp, size);
}

// Serves two commands and tells them apart by the name it was called with: "cvn" unpacks, any
// other name packs.
int dovekCommandPacked(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    bool unpack = strcmp(argv[0], "cvn") == 0;
    char* out = unpack ? UnpackNumeric(argv[1], (int)strlen(argv[1])) : PackNumeric(argv[1], 0);
    // A null from the conversion gives an empty result, still with DOVEK_OK. The text belongs to
    // this function and is freed once the result has been set.
    dovekSetResult(interp, out ? out : "");
    free(out);
    return DOVEK_OK;
}
