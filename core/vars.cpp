// Variables and call frames.
//
// A frame owns a singly linked list of variable records, newest first. A link record
// (upvar, global, static, element links) names its target in `parent`; the target keeps a
// list of the records that link to it (`links`, chained through `link_next`), so that when
// the target is freed every link to it is cut and becomes a plain variable holding its last
// value. Nothing ever reaches a freed record through a link.
//
// Reads through a link show the target's current value: every lookup that finds a link
// refreshes it from the end of its chain (an element link from the array's element).
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "core/dovek.h"
#include "core/memcheck.h"
#include "support/hash_table.h"
#include "support/kvlist.h"
#include "support/stack.h"
#include "support/strings.h"

int dovekStructUnset(dovekInterp*, const char*, int) __attribute__((weak));

const char* const _type_name[12] = {"auto",    "const",      "array", "struct",
                                    "field",   "pointer",    "variant", "dictionary",
                                    "stack",   "unknown",    "list",  "error"};

namespace {

char* copyOrEmpty(const char* s) { return strdup(s && *s ? s : ""); }

int isGlobalName(const char* name) { return name && name[0] == ':' && name[1] == ':'; }

// The frame a name addresses and the name without its "::" prefix.
dovekCallFrame* frameForName(dovekInterp* interp, const char*& name) {
    if (isGlobalName(name)) {
        name += 2;
        return interp->root ? interp->root : dovekFrameAtLevel(interp, 0);
    }
    return interp->callframe;
}

// Removes link from the list of records that link to its target.
void leaveTarget(dovekVar* link) {
    dovekVar* t = link->parent;
    if (!t) return;
    for (dovekVar** pp = &t->links; *pp; pp = &(*pp)->link_next) {
        if (*pp == link) {
            *pp = link->link_next;
            break;
        }
    }
    link->parent = nullptr;
    link->link_next = nullptr;
}

// The target is going away: every link to it becomes a plain variable with its last value.
void cutIncomingLinks(dovekVar* target) {
    dovekVar* l = target->links;
    while (l) {
        dovekVar* next = l->link_next;
        l->parent = nullptr;
        l->link_next = nullptr;
        free(l->subscript);
        l->subscript = nullptr;
        // A link never owns a table, stack or member list; drop any copied pointer.
        l->table = nullptr;
        l->stack = nullptr;
        l->list = nullptr;
        if (target->type == VT_FIELD || target->type == VT_STRUCT) {
            // The former link held the address of a struct's memory; that address means
            // nothing once the struct is gone, so it becomes a plain empty variable.
            dovekMemValTextChanged(l, 0);
            free(l->val);
            l->val = strdup("");
            l->is_pointer = 0;
            l->size = 0;
            l->type = VT_AUTO;
        } else if (l->type != VT_AUTO && l->type != VT_FIELD) {
            l->type = VT_AUTO;
        }
        l = next;
    }
    target->links = nullptr;
}

// Replaces var->val with a copy of text (NULL -> ""). Assignments of short values follow
// one another in loops: a text that fits the present block is moved into it (memmove: it may
// be part of the old value); a block more than twice the size needed is not kept for a
// short text. 0 ok, 1 no memory (the old value stays).
int replaceVal(dovekVar* var, const char* text) {
    var->text_block = nullptr;
    if (!text) text = "";
    size_t n = strlen(text);
    size_t have = var->val ? malloc_usable_size(var->val) : 0;
    if (n < have && (have <= 256 || n >= have / 2)) {
        memmove(var->val, text, n);
        var->val[n] = 0;
        dovekMemValTextChanged(var, 1);
        return 0;
    }
    char* c = (char*)malloc(n + 1);
    if (!c) return 1;
    memcpy(c, text, n + 1);
    dovekMemValTextChanged(var, 0);
    free(var->val);
    var->val = c;
    return 0;
}

// Replaces var->val with a copy of text unless it already holds it.
int setValText(dovekVar* var, const char* text) {
    if (!text) text = "";
    if (var->val && strcmp(var->val, text) == 0) return 0;
    return replaceVal(var, text);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Records

dovekVar* dovekNewVar(dovekCallFrame* frame, const char* name, const char* value) {
    if (!frame || !name) return nullptr;
    dovekVar* v = (dovekVar*)calloc(1, sizeof(dovekVar));
    if (!v) return nullptr;
    v->name = strdup(name);
    v->val = copyOrEmpty(value);
    if (!v->name || !v->val) {
        free(v->name);
        free(v->val);
        free(v);
        return nullptr;
    }
    v->level = frame->level;
    v->next = frame->variables;
    frame->variables = v;
    dovekMemAddRecord(v);
    return v;
}

int dovekDetachVar(dovekCallFrame* frame, dovekVar* var) {
    if (!frame || !var) return 0;
    for (dovekVar** pp = &frame->variables; *pp; pp = &(*pp)->next) {
        if (*pp == var) {
            *pp = var->next;
            var->next = nullptr;
            return 1;
        }
    }
    return 0;
}

void dovekFreeVar(dovekVar* var) {
    if (!var) return;
    cutIncomingLinks(var);
    int isLink = var->parent != nullptr;
    leaveTarget(var);
    dovekMemDropRecord(var);
    free(var->val);
    free(var->name);
    free(var->subscript);
    if (!isLink) {
        delete var->table;
        delete var->stack;
        delete var->list;
    }
    free(var);
}

int dovekAssignVal(dovekVar* var, const char* text) {
    if (!var) return 1;
    return replaceVal(var, text);
}

int dovekAppendVal(dovekVar* var, const char* text, size_t n) {
    if (!var) return 1;
    if (!var->val && replaceVal(var, "")) return 1;
    size_t have = malloc_usable_size(var->val);
    // The cached length holds only for the block it was measured in, while it still ends
    // the text there (writers outside the core replace the block or keep `size` in step).
    size_t len;
    if (var->text_block == var->val && var->text_len < have && var->val[var->text_len] == 0 &&
        (var->type != VT_AUTO || (size_t)var->size == var->text_len))
        len = var->text_len;
    else
        len = strlen(var->val);
    if (len + n + 1 > have) {
        size_t want = len + n + 1;
        if (want < have * 2) want = have * 2;
        if (want < 32) want = 32;
        char* c = (char*)realloc(var->val, want);
        if (!c) return 1;
        var->val = c;
    }
    memcpy(var->val + len, text, n);
    var->val[len + n] = 0;
    var->text_block = var->val;
    var->text_len = len + n;
    if (var->type == VT_AUTO) var->size = (int)var->text_len;
    return 0;
}

dovekVar* dovekFindVarInFrame(dovekCallFrame* frame, const char* name) {
    if (!frame || !name || !*name) return nullptr;
    // The first two characters sift the list in line (name is not empty, so a record whose
    // first character matches has a second one, maybe its terminator, to look at).
    char first = name[0], second = name[1];
    for (dovekVar* v = frame->variables; v; v = v->next) {
        const char* n = v->name;
        if (n && n[0] == first && n[1] == second && (!second || strcmp(n + 2, name + 2) == 0))
            return v;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Links

void dovekLinkVar(dovekVar* link, dovekVar* target) {
    if (!link || link == target) return;
    leaveTarget(link);
    if (!target) return;
    // Refuse a cycle: the target's chain must not lead back to the link.
    for (dovekVar* r = target; r; r = r->parent)
        if (r == link) return;
    link->parent = target;
    link->link_next = target->links;
    target->links = link;
    link->table = nullptr;
    link->stack = nullptr;
    link->list = nullptr;
}

void dovekUnlinkVar(dovekVar* link) {
    if (!link) return;
    leaveTarget(link);
    free(link->subscript);
    link->subscript = nullptr;
}

dovekVar* dovekVarOwner(dovekVar* var) {
    while (var && var->parent) var = var->parent;
    return var;
}

hash_table* dovekVarTable(dovekVar* var) {
    dovekVar* o = dovekVarOwner(var);
    return o ? o->table : nullptr;
}

Stack* dovekVarStack(dovekVar* var) {
    dovekVar* o = dovekVarOwner(var);
    return o ? o->stack : nullptr;
}

KeyValueList* dovekVarMembers(dovekVar* var) {
    dovekVar* o = dovekVarOwner(var);
    return o ? o->list : nullptr;
}

void dovekRefreshLink(dovekInterp* interp, dovekVar* var) {
    if (!var || !var->parent) return;
    const char* value = nullptr;
    int elementLink = 0;
    dovekVar* r = var;
    while (r->parent) {
        if (r->subscript) {
            // An element link: the value lives in the array's element table.
            elementLink = 1;
            hash_table* t = dovekVarTable(r->parent);
            char* ev = nullptr;
            if (t && t->get(r->subscript, &ev)) value = ev;
            break;
        }
        r = r->parent;
    }
    dovekVar* owner = nullptr;
    if (!elementLink) {
        owner = r;
        value = owner->val;
    }
    if (!value) return;  // a vanished element: the link keeps its last value
    int currentLevel = interp && interp->callframe ? interp->callframe->level : var->level;
    if (!*value && var->level != currentLevel) value = "{}";
    setValText(var, value);
    if (owner) {
        var->type = owner->type;
        var->size = owner->size;
        // A plain value with a byte length (a binary value, NULs included) is copied whole,
        // so the link's length never counts past its own copy.
        if (owner->type == VT_AUTO && !owner->is_pointer && owner->size > 0 &&
            (size_t)owner->size > strlen(owner->val)) {
            char* copy = (char*)malloc((size_t)owner->size + 1);
            if (copy) {
                memcpy(copy, owner->val, (size_t)owner->size);
                copy[owner->size] = 0;
                free(var->val);
                var->val = copy;
            } else {
                var->size = (int)strlen(var->val);
            }
        }
    }
}

void dovekPropagateLinksChain(dovekVar* var) {
    if (!var) return;
    const char* value = var->val ? var->val : "";
    for (dovekVar* r = var; r->parent; r = r->parent) {
        if (r->subscript) {
            hash_table* t = dovekVarTable(r->parent);
            if (t) t->set(r->subscript, *value ? value : "{}", 1);
            r->parent->changed = 1;
            break;
        }
        setValText(r->parent, value);
        r->parent->changed = 1;
        r->parent->size = (int)strlen(value);
    }
    var->changed = 1;
}

// ---------------------------------------------------------------------------------------
// Frames

dovekCallFrame* dovekFrameAtLevel(dovekInterp* interp, int level) {
    if (!interp) return nullptr;
    if (level < 0) level = 0;
    dovekCallFrame* f = interp->callframe;
    while (f && f->level > level && f->level != 0 && f->parent) f = f->parent;
    return f;
}

dovekCallFrame* dovekPushCallFrame(dovekInterp* interp) {
    if (!interp) return nullptr;
    dovekCallFrame* f = (dovekCallFrame*)calloc(1, sizeof(dovekCallFrame));
    if (!f) return nullptr;
    f->level = interp->callframe ? interp->callframe->level + 1 : 0;
    f->parent = interp->callframe;
    interp->callframe = f;
    return f;
}

void dovekDropCallFrame(dovekInterp* interp) {
    if (!interp || !interp->callframe) return;
    dovekCallFrame* f = interp->callframe;
    try {
        free(f->name);
        f->name = nullptr;
        // Structs first: their routine also removes their field records and memory block.
        if (dovekStructUnset) {
            for (;;) {
                dovekVar* s = nullptr;
                for (dovekVar* v = f->variables; v; v = v->next)
                    if (v->type == VT_STRUCT && !v->parent && v->list) {
                        s = v;
                        break;
                    }
                if (!s) break;
                char* name = strdup(s->name);
                int rc = name ? dovekStructUnset(interp, name, 0) : 1;
                free(name);
                // Never loop on a struct its routine refused: free it with the rest.
                if (rc != 0 && dovekDetachVar(f, s)) dovekFreeVar(s);
            }
        }
        dovekVar* v = f->variables;
        f->variables = nullptr;
        while (v) {
            dovekVar* next = v->next;
            dovekFreeVar(v);
            v = next;
        }
    } catch (const std::exception& e) {
        dovekReportException("dovekDropCallFrame", e.what());
    } catch (...) {
        dovekReportException("dovekDropCallFrame", nullptr);
    }
    interp->callframe = f->parent;
    if (interp->root == f) interp->root = nullptr;
    free(f);
}

// ---------------------------------------------------------------------------------------
// Lookup

dovekVar* dovekGetVar(dovekInterp* interp, const char* name, int level) {
    if (!interp || !name || !*name) return nullptr;
    if (!interp->callframe) {
        dovekSetErrorMsg(interp, "getvar: NULL callframe at level %i in %s\r\n", interp->level,
                         dovekProcName(interp));
        return nullptr;
    }
    try {
        dovekCallFrame* f;
        if (isGlobalName(name)) {
            f = frameForName(interp, name);
        } else if (level == -1) {
            f = interp->callframe;
        } else {
            f = interp->root ? interp->root : dovekFrameAtLevel(interp, 0);
        }
        dovekVar* v = dovekFindVarInFrame(f, name);
        if (v && v->parent) dovekRefreshLink(interp, v);
        return v;
    } catch (const std::exception& e) {
        dovekReportException("dovekGetVar", e.what());
    } catch (...) {
        dovekReportException("dovekGetVar", nullptr);
    }
    return nullptr;
}

dovekVar* dovekGetVarGlob(dovekInterp* interp, const char* pattern, int nocase, int level) {
    if (!interp || !pattern || !*pattern) return nullptr;
    if (!interp->callframe) {
        dovekSetErrorMsg(interp, "getVarGlob: NULL callframe at level %i in %s\r\n",
                         interp->level, dovekProcName(interp));
        return nullptr;
    }
    try {
        dovekCallFrame* f;
        if (isGlobalName(pattern)) {
            f = frameForName(interp, pattern);
        } else if (level == -1) {
            f = interp->callframe;
        } else {
            f = interp->root ? interp->root : dovekFrameAtLevel(interp, 0);
        }
        for (dovekVar* v = f ? f->variables : nullptr; v; v = v->next) {
            if (v->name && WildcardMatch(v->name, pattern, nocase)) {
                if (v->parent) dovekRefreshLink(interp, v);
                return v;
            }
        }
    } catch (const std::exception& e) {
        dovekReportException("dovekGetVarGlob", e.what());
    } catch (...) {
        dovekReportException("dovekGetVarGlob", nullptr);
    }
    return nullptr;
}

int dovekVarExists(dovekInterp* interp, const char* name) {
    return dovekGetVar(interp, name, -1) ? 1 : 0;
}

int dovekSetVarType(dovekInterp* interp, const char* name, int type) {
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (!v) return 0;
    v->type = type;
    return 1;
}

int dovekSetVarSize(dovekInterp* interp, const char* name, int size) {
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (!v) return 0;
    v->size = size;
    return 1;
}

int dovekSetVarIsPointer(dovekInterp* interp, const char* name, int on) {
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (!v) return 0;
    v->is_pointer = on ? 1 : 0;
    return 1;
}

// ---------------------------------------------------------------------------------------
// Assignment and removal

int dovekSetVar(dovekInterp* interp, const char* name, const char* value, int) {
    if (!interp || !name || !*name || !interp->callframe) return 1;
    return dovekSetVarFound(interp, dovekGetVar(interp, name, -1), name, value);
}

int dovekSetVarFound(dovekInterp* interp, dovekVar* v, const char* name, const char* value) {
    if (!interp || !name || !*name || !interp->callframe) return 1;
    if (!value) value = "";
    if (v) {
        if (v->type != VT_AUTO) {
            if (v->type == VT_DICT)
                dovekSetErrorMsg(interp,
                                 "set_var: Can't assign to '%s' (type %s) at level %i in %s\r\n",
                                 name, dovekTypeName(v->type), interp->level,
                                 dovekProcName(interp));
            else
                dovekSetErrorMsg(interp,
                                 "set_var: Bad variable type '%s' (type %s) at level %i in %s\r\n",
                                 name, dovekTypeName(v->type), interp->level,
                                 dovekProcName(interp));
            return 1;
        }
        if (v->parent) {
            // Along the chain: plain records take the value; an element link writes the
            // array's element and ends the walk.
            for (dovekVar* r = v; r->parent; r = r->parent) {
                if (r->subscript) {
                    hash_table* t = dovekVarTable(r->parent);
                    if (t) t->set(r->subscript, *value ? value : "{}", 1);
                    r->parent->changed = 1;
                    break;
                }
                if (setValText(r->parent, value)) return 1;
                r->parent->changed = 1;
                r->parent->size = (int)strlen(value);
            }
        }
        if (setValText(v, value)) return 1;
        // A new plain value is a text: a binary length left from the old value would make
        // the binary readers read past the new, shorter buffer.
        v->size = 0;
        v->changed = 1;
        return 0;
    }
    const char* bare = name;
    dovekCallFrame* f = frameForName(interp, bare);
    dovekVar* nv = dovekNewVar(f, bare, value);
    if (!nv) return 1;
    nv->changed = 1;
    return 0;
}

int dovekUnsetVar(dovekInterp* interp, const char* name) {
    if (!interp || !name || !*name || !interp->callframe) return 0;
    const char* bare = name;
    dovekCallFrame* f = frameForName(interp, bare);
    dovekVar* v = dovekFindVarInFrame(f, bare);
    if (!v) return 0;
    if (v->type != VT_AUTO && v->type != VT_STRUCT && v->type != VT_FIELD) return 0;
    if (!v->parent) {
        // A field belongs to its struct's member list: removing it alone would leave the
        // list naming a freed record. A struct root is released whole (block, fields, root).
        if (v->type == VT_FIELD) return 0;
        if (v->type == VT_STRUCT) {
            if (!dovekStructUnset) return 0;
            return dovekStructUnset(interp, name, 0) == 0 ? 1 : 0;
        }
    }
    dovekDetachVar(f, v);
    dovekFreeVar(v);
    return 1;
}

int dovekCreateConst(dovekInterp* interp, const char* name, const char* value,
                     unsigned char is_protected, int replace) {
    if (!interp || !name || !*name || !interp->callframe) return 1;
    const char* bare = name;
    dovekCallFrame* f = frameForName(interp, bare);
    dovekVar* v = dovekFindVarInFrame(f, bare);
    if (!v) {
        v = dovekNewVar(f, bare, value);
        if (!v) return 1;
        v->is_constant = 1;
        v->is_protected = is_protected;
        v->level = 0;
        v->changed = 0;
        return 0;
    }
    if (!replace) {
        dovekSetErrorMsg(interp, "%s: Variable '%s' already exists at level %i in %s\r\n",
                         "const", name, interp->callframe->level, dovekProcName(interp));
        return 1;
    }
    if (dovekAssignVal(v, value)) return 1;
    v->is_constant = 1;
    v->is_pointer = 0;
    v->is_protected = is_protected;
    v->changed = 0;
    return 0;
}

// ---------------------------------------------------------------------------------------
// Small classifiers

int dovekIsArrayRef(const char* text) {
    if (!text) return 0;
    if (*text == '$') text++;
    unsigned char c = (unsigned char)text[0];
    if (!(isalpha(c) || c == '.' || c == '_' || c == '&')) return 0;
    const char* open = strchr(text + 1, '(');
    if (!open) return 0;
    // a ")" after it, other than one directly after the "("
    return open[1] && strchr(open + 2, ')') ? 1 : 0;
}

const char* dovekTypeName(int type) {
    if (type < 0 || type > 10) return "error";
    return _type_name[type];
}

int dovekValueType(const char* value, char* out, int outSize) {
    if (!value || !out || outSize < 256) return 0;
    const char* cls = "string";
    const char* s = value;
    auto allOf = [](const char* p, const char* set) {
        for (; *p; p++)
            if (!strchr(set, *p)) return false;
        return true;
    };
    if (!*s) {
        cls = "empty";
    } else {
        // float: optional sign, digits, exactly one point, at least one digit
        const char* p = s;
        if (*p == '+' || *p == '-') p++;
        int digits = 0, points = 0, other = 0;
        for (const char* q = p; *q; q++) {
            if (isdigit((unsigned char)*q))
                digits++;
            else if (*q == '.')
                points++;
            else
                other++;
        }
        size_t n = strlen(s);
        auto lower2 = [&](const char* pre) {
            return n >= 2 && tolower((unsigned char)s[0]) == pre[0] &&
                   tolower((unsigned char)s[1]) == pre[1];
        };
        if (!other && points == 1 && digits >= 1) {
            cls = "float";
        } else if ((lower2("0x") || lower2("&h")) && allOf(s + 2, "0123456789abcdefABCDEF")) {
            cls = "hexint";
        } else if ((lower2("0b") || lower2("&b")) && allOf(s + 2, "01")) {
            cls = "binary";
        } else if (lower2("0o") && allOf(s + 2, "01234567")) {
            cls = "octal";
        } else {
            const char* q = s;
            while (*q == ' ') q++;
            if (*q == '+' || *q == '-') q++;
            const char* d = q;
            while (isdigit((unsigned char)*q)) q++;
            if (q > d && !*q) {
                errno = 0;
                long long x = strtoll(s, nullptr, 10);
                bool fits = errno == 0 && x >= INT32_MIN && x <= INT32_MAX;
                cls = fits ? "integer" : "int64";
            } else if (s[0] == '{' && s[n - 1] == '}') {
                cls = "list";
            } else {
                const char* e = s;
                while (*e && strchr("0123456789+-.", *e)) e++;
                if (e > s && (*e == 'e' || *e == 'E') && e[1] && allOf(e + 1, "0123456789+-."))
                    cls = "sci";
            }
        }
    }
    snprintf(out, (size_t)outSize, "%s", cls);
    return 1;
}
