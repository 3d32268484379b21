// Array elements: reading and writing single elements by name and subscript or by a
// reference written name(subscript), and the constant and case flags of variables.
//
// An array's element table lives in the record that owns it; a link reaches it through its
// chain (dovekVarTable), so reads and writes through links work on the target's table.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/dovek.h"
#include "support/hash_table.h"

namespace {

// Splits "name(subscript)..." (after an optional "$"): name before the first "(" (at least
// one character), subscript up to the matching ")" (parentheses counted, at least one
// character). rest receives the text after the ")".
bool splitRef(const char* ref, std::string& name, std::string& sub, const char** rest = nullptr) {
    if (!ref) return false;
    // Only one "$" is dropped, so the name handed on is bare.
    if (*ref == '$') ref++;
    const char* open = strchr(ref, '(');
    if (!open || open == ref) return false;
    // The depth falls back to 0 only at the parenthesis matching the first one, so "$a(b(1))x"
    // gives the name "a", the subscript "b(1)" and the rest "x".
    int depth = 0;
    const char* p = open;
    for (; *p; p++) {
        if (*p == '(')
            depth++;
        else if (*p == ')' && --depth == 0)
            break;
    }
    // The scan either ran off the end without a match or met "()" at once; name and sub are still
    // untouched in both cases.
    if (!*p || p == open + 1) return false;
    name.assign(ref, (size_t)(open - ref));
    sub.assign(open + 1, (size_t)(p - open - 1));
    if (rest) *rest = p + 1;
    return true;
}

}  // namespace

// Looks the name up in the current frame (or the global one for "::"), then searches the table of
// the record at the end of the link chain. The output is cleared first, so every failure leaves it
// NULL. The text handed out still belongs to the table and must not be freed.
int dovekGetArrayElement(dovekInterp* interp, const char* name, const char* subscript,
                         char** value, int nocase) {
    if (value) *value = nullptr;
    if (!interp || !name || !subscript || !*subscript) return 0;
    if (*name == '$') name++;
    if (!*name) return 0;
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (!v) return 0;
    dovekVar* owner = dovekVarOwner(v);
    if (owner->type != VT_ARRAY || !owner->table) return 0;
    char* found = nullptr;
    int ok;
    // One flag is enough to ignore case: the caller's, the link's or the owner's.
    if (nocase || v->ignore_case || owner->ignore_case)
        ok = owner->table->search(subscript, &found, 1);
    else
        ok = owner->table->get(subscript, &found);
    if (!ok) return 0;
    if (value) *value = found;
    return 1;
}

// Text after the closing parenthesis is ignored here: "a(1)x" reads the element "1" of a. A NULL
// reference is refused by splitRef.
int dovekGetArrayElementByRef(dovekInterp* interp, const char* ref, char** value, int nocase) {
    std::string name, sub;
    if (value) *value = nullptr;
    if (!splitRef(ref, name, sub)) return 0;
    return dovekGetArrayElement(interp, name.c_str(), sub.c_str(), value, nocase);
}

// Works in two ways. A variable that already has a type other than VT_AUTO gets the element in its
// existing table. A missing or plain variable is first turned into an array, and only then do
// is_protected and nocase take effect. Unlike the read, the name is not stripped of a leading "$".
int dovekSetArrayElement(dovekInterp* interp, const char* name, const char* subscript,
                         const char* value, int, unsigned char is_protected,
                         unsigned char nocase) {
    if (!interp || !name || !*name || !subscript || !*subscript || !interp->callframe) return 1;
    if (!value) value = "";
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (v && v->parent && v->subscript) {
        // A link to one element cannot hold elements of its own: it becomes a plain
        // variable of its frame, which the steps below turn into an array.
        dovekUnlinkVar(v);
        v->type = VT_AUTO;
    }
    if (v && v->type != VT_AUTO) {
        dovekVar* owner = dovekVarOwner(v);
        // Either flag refuses the write, so a constant array cannot be changed through a link, and
        // a constant link refuses even when its target is writable.
        if (v->is_constant || owner->is_constant) {
            dovekSetErrorMsg(interp, "Can't assign to const array '%s' at level %i in %s\r\n",
                             name, dovekFrameLevel(interp), dovekProcName(interp));
            return 1;
        }
        hash_table* t = owner->table;
        if (!t) return 1;
        // A false answer from set counts as a failure only when the value is not empty.
        if (!t->set(subscript, value, 1) && *value) {
            dovekSetErrorMsg(interp, "array set: Failed to update element at level %i in %s\r\n",
                             dovekFrameLevel(interp), dovekProcName(interp));
            return 1;
        }
        // Both records are marked because `vwait` may be polling either name.
        v->changed = 1;
        owner->changed = 1;
        return 0;
    }
    if (!v) {
        const char* bare = name;
        dovekCallFrame* f = interp->callframe;
        // The record is stored under its bare name, since lookups remove the "::" and then search
        // the global frame.
        if (bare[0] == ':' && bare[1] == ':') {
            bare += 2;
            f = dovekFrameAtLevel(interp, 0);
        }
        v = dovekNewVar(f, bare, "<array>");
        if (!v) return 1;
        v->changed = 1;
    }
    // An existing plain variable loses its old text here and shows "<array>" from now on. This
    // runs while the record is still VT_AUTO; the type changes only after the table exists.
    if (dovekSetVar(interp, name, "<array>")) {
        dovekSetErrorMsg(interp, "Unexpected error setting array %s(%s) at level %i in %s\r\n",
                         name, subscript, dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    dovekVar* owner = dovekVarOwner(v);
    int throughLink = owner != v;
    // These flags go on the record that was named, while the table below goes on the owner.
    v->is_protected = is_protected;
    v->ignore_case = nocase;
    if (!owner->table) {
        // With nothrow, a failed allocation of the table object gives NULL and ends in code 1
        // without a report.
        owner->table = new (std::nothrow) hash_table();
        if (!owner->table) return 1;
    }
    // Both types are needed: reads test the owner's, while the next write tests the named record's
    // to choose the short path above.
    owner->type = VT_ARRAY;
    v->type = VT_ARRAY;
    // An empty first element written through a link is stored as "{}"; written directly it stays
    // "".
    const char* stored = *value ? value : (throughLink ? "{}" : "");
    if (!owner->table->set(subscript, stored, 1) && *value) {
        dovekSetErrorMsg(interp, "array set: Failed to update element at level %i in %s\r\n",
                         dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    v->changed = 1;
    owner->changed = 1;
    return 0;
}

int dovekSetArrayElementByRef(dovekInterp* interp, const char* ref, const char* value,
                              int reserved, unsigned char is_protected, unsigned char nocase) {
    std::string name, sub;
    if (!interp) return 1;
    if (!splitRef(ref, name, sub)) {
        dovekSetErrorMsg(interp, "array: Error in set array at level %i in %s\r\n",
                         dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    return dovekSetArrayElement(interp, name.c_str(), sub.c_str(), value, reserved,
                                is_protected, nocase);
}

// Needs only a name before "(", not a closing parenthesis, and does not check that the variable is
// an array. The record is borrowed and may be a link.
dovekVar* dovekGetArrayVarByRef(dovekInterp* interp, const char* ref) {
    if (!interp || !ref) return nullptr;
    if (*ref == '$') ref++;
    const char* open = strchr(ref, '(');
    if (!open || open == ref) return nullptr;
    std::string name(ref, (size_t)(open - ref));
    return dovekGetVar(interp, name.c_str(), -1);
}

namespace {

// dovekExpandArrayRefs over a view of the reference (which begins with "$"). A subscript
// that is itself a reference recurses on a view of the subscript, so nesting n deep costs
// n frames rather than n copies; nesting deeper than the native stack holds gives NULL.
char* expandArrayRefs(dovekInterp* interp, std::string_view ref) {
    if (dovekNativeStackLow()) return nullptr;
    std::string replaced;
    std::string_view text = ref;
    // If the parts of "${a}(${i})" resolve to "colors" and "2", the text becomes "colors(2)",
    // which no longer starts with "$".
    if (text.compare(0, 2, "${") == 0) {
        // Replace every "${...}" part, left to right, by what it resolves to.
        size_t i = 0;
        while (i < text.size()) {
            if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '{') {
                int depth = 0;
                size_t j = i + 1;
                for (; j < text.size(); j++) {
                    if (text[j] == '{')
                        depth++;
                    else if (text[j] == '}' && --depth == 0)
                        break;
                }
                // An unclosed "${" falls through and is copied literally, one character at a time.
                if (j < text.size()) {
                    std::string part(text.substr(i, j - i + 1));
                    char* r = dovekResolveVarRef(interp, part.c_str());
                    if (r) replaced += r;
                    free(r);
                    i = j + 1;
                    continue;
                }
            }
            replaced += text[i++];
        }
        // text is now a view into replaced, which therefore has to outlive this block.
        text = replaced;
    }
    size_t skip = !text.empty() && text[0] == '$' ? 1 : 0;
    size_t open = text.find('(', 1);
    if (open == std::string_view::npos) {
        std::string name(text.substr(skip));
        dovekVar* v = dovekGetVar(interp, name.c_str(), -1);
        if (!v) {
            dovekSetErrorMsg(interp, "array: '%s' not found in the current scope at level %i in %s\r\n",
                             name.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
            return nullptr;
        }
        // A plain variable gives its value; one of another type gives the reference text back,
        // with its "$" if it has one.
        if (v->type == VT_AUTO) return strdup(v->val ? v->val : "");
        return strdup(std::string(text).c_str());
    }
    int depth = 0;
    size_t close = open;
    for (; close < text.size(); close++) {
        if (text[close] == '(')
            depth++;
        else if (text[close] == ')' && --depth == 0)
            break;
    }
    // Without a matching ")" everything after "(" is the subscript, and the missing parenthesis is
    // supplied when full is built.
    std::string_view sub = close < text.size() ? text.substr(open + 1, close - open - 1)
                                               : text.substr(open + 1);
    std::string_view rest = close < text.size() ? text.substr(close + 1) : std::string_view();
    size_t b = 0;
    if (b < sub.size() && sub[b] == '"') b++;
    while (b < sub.size() && (sub[b] == ' ' || sub[b] == '\t')) b++;
    // Trailing blanks and quotes go in any mix, so a subscript written as " x " with its quotes
    // becomes x.
    size_t e = sub.size();
    while (e > b && (sub[e - 1] == ' ' || sub[e - 1] == '\t' || sub[e - 1] == '"')) e--;
    sub = sub.substr(b, e - b);
    std::string inner;
    // With i holding 2, "$a($i)" yields inner "2" and then reads a(2). A NULL from the recursion
    // becomes an empty subscript, which splitRef refuses, so the outer call gives NULL too.
    if (!sub.empty() && sub[0] == '$') {
        char* v = expandArrayRefs(interp, sub);
        inner = v ? v : "";
        free(v);
        sub = inner;
    }
    std::string full(text.substr(skip, open - skip));
    full += '(';
    full += sub;
    full += ')';
    full += rest;
    char* value = nullptr;
    // An empty element gives NULL just as a missing one does. A found value is copied because the
    // table owns it.
    if (!dovekGetArrayElementByRef(interp, full.c_str(), &value, 0) || !value || !*value)
        return nullptr;
    return strdup(value);
}

}  // namespace

char* dovekExpandArrayRefs(dovekInterp* interp, const char* ref) {
    if (!interp || !ref || *ref != '$') return nullptr;
    return expandArrayRefs(interp, ref);
}

// Marks the record found under this name, not the owner of a link, so other names for the same
// target stay writable.
int dovekSetConst(dovekInterp* interp, const char* name) {
    if (!name || !*name) return 1;
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (!v) return 1;
    v->is_constant = 1;
    return 0;
}

// Also drops the protection, so `clear` no longer spares the variable. A constant flag on a link's
// target stays in force.
int dovekClearConst(dovekInterp* interp, const char* name) {
    if (!name || !*name) return 1;
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (!v) return 1;
    v->is_constant = 0;
    v->is_protected = 0;
    return 0;
}

int dovekSetArrayNocase(dovekInterp* interp, const char* name) {
    if (!name || !*name) return 1;
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (!v || dovekVarOwner(v)->type != VT_ARRAY) return 1;
    // The owner's flag makes reads through other links ignore case as well.
    v->ignore_case = 1;
    dovekVarOwner(v)->ignore_case = 1;
    return 0;
}
