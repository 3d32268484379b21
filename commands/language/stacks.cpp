// stack: fixed-capacity string stacks held in variables; store: named text accumulators
// kept for the life of the process, outside all variables and frames.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "commands/language/containers.h"
#include "core/dovek.h"
#include "core/globals.h"
#include "core/lists.h"
#include "support/buffer.h"
#include "support/stack.h"
#include "support/strings.h"

using namespace dovekcontainers;

// Two commands share one pattern: the entry functions at the end check the word count, and
// runStack or runStore picks the subcommand and leaves the answer in the interpreter's result. A
// stack lives in a Stack object hung on a variable record, so it is looked up by name on each
// command and may be reached through a link. The stores live in the process-wide array
// _global_stores with its count, kept without gaps; an index from findStore holds only until an
// entry is taken out. AT supplies the last two arguments of the error messages and needs a local
// named interp.
#define AT dovekFrameLevel(interp), dovekProcName(interp)

namespace {

// Returned by value, so the c_str() a caller passes on stays valid until the end of that call.
std::string num(long i) {
    char buf[32];
    snprintf(buf, sizeof buf, "%li", i);
    return buf;
}

// The search starts behind the variable name, so a stack that is itself called "-nocomplain" does
// not switch the option on.
bool hasNocomplain(int argc, char** argv) {
    for (int i = 3; i < argc; i++)
        if (strcmp(argv[i], "-nocomplain") == 0) return true;
    return false;
}

// A live stack variable of that name and its Stack, found afresh.
Stack* liveStack(dovekInterp* interp, const char* name) {
    // The type is read from the owning record, so a name that links to a stack counts as one too.
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (!v || dovekVarOwner(v)->type != VT_STACK) return nullptr;
    return dovekVarStack(v);
}

// Reached from runStack only when the name is not yet known, so no existing value is overwritten
// here.
int stackCreate(dovekInterp* interp, int argc, char** argv) {
    if (argc < 4) return dovekArgCountError(interp, argc, argv);
    const char* name = argv[2];
    // The variable is first made as a plain empty one and then looked up, because the record
    // itself is needed to hang the Stack on.
    dovekSetVar(interp, name, "");
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (!v) {
        dovekSetErrorMsg(interp, "%s create: '%s' failed at level %i in %s\r\n", argv[0], name, AT);
        return DOVEK_ERROR;
    }
    v->type = VT_STACK;
    // atol gives 0 for a word that is no number, so "abc", "0" and "-5" all end up as capacity 1.
    // The upper bound keeps the cast to int below from changing the value.
    long cap = atol(argv[3]);
    if (cap < 1) cap = 1;
    if (cap > INT_MAX) cap = INT_MAX;
    Stack* s = new (std::nothrow) Stack(1, 1);
    if (!s) {
        dovekSetErrorCode(interp, 5, argv[0]);
        dovekSetResult(interp, "0");
        return DOVEK_ERROR;
    }
    // Until the record takes the Stack over, this function owns it and has to delete it on
    // failure.
    if (!s->init((int)cap, 1) || !s->valid()) {
        delete s;
        dovekSetErrorMsg(interp, "%s create failed at level %i in %s\r\n", argv[0], AT);
        return DOVEK_ERROR;
    }
    dovekAssignVal(v, "<stack>");
    // From here on the record owns the Stack, and stackUnset is where it is deleted.
    v->stack = s;
    v->changed = 1;
    dovekSetResult(interp, "1");
    return DOVEK_OK;
}

// Removes the variable in two stages: the Stack is released here, then the ordinary unset command
// removes the record. The result is "1" or "0" to match the returned code.
int stackUnset(dovekInterp* interp, int argc, char** argv, dovekVar* v) {
    bool complain = !hasNocomplain(argc, argv);
    // The Stack belongs to the record that owns it: through a link only the link goes.
    if (v->parent) {
        bool gone = dropLinkRecord(interp, argv[2]);
        dovekSetResult(interp, gone ? "1" : "0");
        return gone ? DOVEK_OK : DOVEK_ERROR;
    }
    // The record is turned back into a plain variable before unset runs, so that command meets
    // neither a stack type nor a pointer to a deleted Stack.
    delete v->stack;
    v->stack = nullptr;
    v->type = VT_AUTO;
    std::string name = argv[2];
    int code = complain ? runWords(interp, dovekCommandUnset, {"unset", name})
                        : runWords(interp, dovekCommandUnset, {"unset", name, "-nocomplain"});
    dovekSetResult(interp, code == DOVEK_OK ? "1" : "0");
    return code;
}

// Walks by index rather than by pointer, from 0 upwards or, with a word starting "-r", from the
// last index down. A body that pops one item per pass over three items runs twice going up (index
// 2 is past the one item left) but three times going down.
int stackForeach(dovekInterp* interp, int argc, char** argv) {
    bool reverse = false;
    for (int i = 5; i < argc; i++)
        if (strncmp(argv[i], "-r", 2) == 0) reverse = true;
    // Own copies, because the loop still needs these words after the body has run arbitrary
    // commands.
    std::string name = argv[2], var = argv[3], body = argv[4];
    Stack* s = liveStack(interp, name.c_str());
    // A missing stack gives -1 in reverse, which ends the loop at its first test.
    long idx = reverse ? (s ? s->count() - 1 : -1) : 0;
    while (true) {
        // The body may pop, clear or remove the stack: find it again before every item.
        s = liveStack(interp, name.c_str());
        if (!s || idx < 0 || idx >= s->count()) break;
        const char* item = (const char*)s->item((int)idx);
        // The item text is copied before the variable is set and the body runs, since the pointer
        // belongs to the Stack and the body may free it.
        std::string text = item ? item : "";
        dovekSetVar(interp, var.c_str(), text.c_str());
        int code = dovekEval(interp, body.c_str());
        // A return in the body ends the loop with DOVEK_OK; other codes that are not DOVEK_OK go
        // to the caller unchanged.
        if (code == DOVEK_RETURN) return DOVEK_OK;
        if (code != DOVEK_OK) return code;
        idx += reverse ? -1 : 1;
    }
    return DOVEK_OK;
}

// The checks build on each other: the name exists, it is a stack, it has a Stack object, and only
// then are items touched. A known subcommand with an unsuitable number of words matches no branch
// and ends at the "Unknown argument" report, as in "stack peek s extra".
int runStack(dovekInterp* interp, int argc, char** argv) {
    const char* sub = argv[1];
    const char* name = argv[2];
    auto is = [sub](const char* s) { return str_icmp(sub, s) == 0; };
    // count, clear and the second create test want a lower-case first letter.
    auto isLowerC = [sub](const char* s) { return sub[0] == 'c' && str_icmp(sub, s) == 0; };
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (!v) {
        if (is("create")) return stackCreate(interp, argc, argv);
        // With -nocomplain, a missing stack counts as success for any subcommand but create, not
        // just for unset.
        if (hasNocomplain(argc, argv)) {
            dovekSetResult(interp, "1");
            return DOVEK_OK;
        }
        dovekSetResult(interp, "0");
        dovekSetErrorMsg(interp, "%s %s: '%s' not found at level %i in %s\r\n", argv[0], sub, name, AT);
        return DOVEK_ERROR;
    }
    if (is("create")) {
        dovekSetResult(interp, "0");
        dovekSetErrorMsg(interp, "%s %s: Variable '%s' already exists at level %i in %s\r\n", argv[0], sub, name, AT);
        return DOVEK_ERROR;
    }
    if (dovekVarOwner(v)->type != VT_STACK) {
        dovekSetErrorMsg(interp, "%s %s: '%s' exists and is not a stack variable at level %i in %s\r\n", argv[0], sub,
                         name, AT);
        return DOVEK_ERROR;
    }
    // Handled before the Stack pointer is required, so a stack variable that holds no Stack can
    // still be removed.
    if (is("unset")) return stackUnset(interp, argc, argv, v);
    Stack* s = dovekVarStack(v);
    if (!s) {
        dovekSetResult(interp, "0");
        dovekSetErrorMsg(interp, "%s %s: Stack '%s' not initialised at level %i in %s\r\n", argv[0], sub, name, AT);
        return DOVEK_ERROR;
    }
    if (argc == 3) {
        if (is("peek")) {
            // The peeked text stays the property of the Stack, whereas popstr below hands over a
            // string that has to be freed here.
            const char* top = (const char*)s->peek();
            dovekSetResult(interp, top ? top : "");
            return DOVEK_OK;
        }
        if (is("pop")) {
            char* top = s->popstr();
            dovekSetResult(interp, top ? top : "");
            free(top);
            return DOVEK_OK;
        }
        if (is("is_empty")) {
            dovekSetResult(interp, s->empty() ? "1" : "0");
            return DOVEK_OK;
        }
        // size answers the capacity fixed at creation; count answers how many items are held now.
        if (is("size")) {
            dovekSetResult(interp, num(s->capacity()).c_str());
            return DOVEK_OK;
        }
        // "count" and "cOUNT" match, while "Count" falls through to the unknown argument report.
        if (isLowerC("count")) {
            dovekSetResult(interp, num(s->count()).c_str());
            return DOVEK_OK;
        }
        if (isLowerC("clear")) {
            s->clear();
            dovekSetResult(interp, "1");
            return DOVEK_OK;
        }
        if (isLowerC("create")) {
            dovekSetResult(interp, "0");
            dovekSetErrorMsg(interp, "%s %s: Variable '%s' already exists at level %i in %s\r\n", argv[0], sub, name,
                             AT);
            return DOVEK_ERROR;
        }
        // list runs from the highest index down, listr from 0 up. Empty items are left out, and
        // the collected pointers still belong to the Stack, so nothing may change it before the
        // list is built.
        if (is("list") || is("listr")) {
            bool top = is("list");
            std::vector<const char*> items;
            for (int i = 0; i < s->count(); i++) {
                const char* it = (const char*)s->item(top ? s->count() - 1 - i : i);
                if (it && *it) items.push_back(it);
            }
            char* list = items.empty() ? nullptr : dovekMakeList(items.data(), (int)items.size(), 0);
            dovekSetResult(interp, list ? list : "");
            free(list);
            return DOVEK_OK;
        }
    }
    // Words are pushed one at a time, and those pushed before an overflow stay. With capacity 3
    // and two items held, pushing x and y stores x, then reports "Stack overflow" for y.
    if (is("push") && argc >= 4) {
        for (int i = 3; i < argc; i++) {
            // Empty words are skipped, so they neither take a place nor cause an overflow.
            if (!*argv[i]) continue;
            if (s->count() >= s->capacity()) {
                dovekSetResult(interp, "Stack overflow");
                return DOVEK_ERROR;
            }
            s->pushstr(argv[i]);
        }
        dovekSetResult(interp, num(s->count()).c_str());
        return DOVEK_OK;
    }
    if (is("item") && argc >= 4) {
        long idx = atol(argv[3]);
        bool end = strcmp(argv[argc - 1], "-end") == 0;
        // On an empty stack this gives -1, which the next line raises to 0; the bounds test then
        // fails and the default is returned.
        if (end) idx = s->count() - 1;
        if (idx < 0) idx = 0;
        // A final "-end" is the option, never the default.
        const char* def = argc > 4 && !(end && argc == 5) ? argv[4] : "{}";
        // With three items, "stack item s 9 none" gives "none", and without the last word "{}".
        const char* it = idx < s->count() ? (const char*)s->item((int)idx) : nullptr;
        dovekSetResult(interp, it ? it : def);
        return DOVEK_OK;
    }
    if (is("foreach") && argc >= 5) return stackForeach(interp, argc, argv);
    dovekSetErrorMsg(interp, "%s: Unknown argument '%s' at level %i in %s\r\n", argv[0], sub, AT);
    return DOVEK_ERROR;
}

// ---- store -------------------------------------------------------------------------------

constexpr long kStoreChunk = 1048576;
// Lower bound for -size; it also catches a size word that is no number, which atol turns into 0.
constexpr long kStoreMinChunk = 1024;

// Index of the store of that name (NULL or empty: the unnamed store), or -1.
int findStore(const char* name) {
    // The unnamed store is kept with a null name, so a null and an empty name both lead to the
    // same entry.
    bool unnamed = !name || !*name;
    for (int i = 0; i < _global_store_count; i++) {
        const char* n = _global_stores[i].name;
        if (unnamed ? n == nullptr : (n && strcmp(n, name) == 0)) return i;
    }
    return -1;
}

// Copies by the used length; a missing buffer or chunk counts as empty text.
std::string chunkText(Buffer* b) {
    const char* c = b ? b->chunk() : nullptr;
    return c ? std::string(c, (size_t)b->used()) : std::string();
}

// Puts text into the -var target: a missing variable is made, a plain one replaced.
int storeToVar(dovekInterp* interp, const char* var, const std::string& text) {
    return dovekSetVar(interp, var, text.c_str());
}

// A -var target that exists and is not plain would not take the text: 1 after a report.
int refuseTarget(dovekInterp* interp, const char* var) {
    if (!var) return 0;
    dovekVar* v = dovekGetVar(interp, var, -1);
    if (!v || (v->type == VT_AUTO && !v->is_constant && !v->is_pointer)) return 0;
    dovekSetErrorMsg(interp, "store: Variable '%s' is not a plain variable at level %i in %s\r\n", var, AT);
    return 1;
}

// Options are taken out first, so the number of remaining words alone decides what the third and
// fourth words mean. Subcommand names are compared with case here, unlike those of stack.
int runStore(dovekInterp* interp, int argc, char** argv) {
    long size = kStoreChunk;
    const char* var = nullptr;
    std::vector<const char*> w;
    for (int i = 0; i < argc; i++) {
        // An option needs a word after it; as the last word it is ordinary text, so "store add
        // -size" appends "-size".
        if (i >= 2 && i + 1 < argc && strcmp(argv[i], "-size") == 0) {
            size = atol(argv[++i]);
            continue;
        }
        if (i >= 2 && i + 1 < argc && strcmp(argv[i], "-var") == 0) {
            var = argv[++i];
            continue;
        }
        w.push_back(argv[i]);
    }
    if (size < kStoreMinChunk) size = kStoreMinChunk;
    if (size > INT_MAX - 1) size = INT_MAX - 1;
    size_t n = w.size();
    std::string sub = n > 1 ? w[1] : "";
    auto syntax = [&]() {
        dovekSetErrorMsg(interp, "%s: Syntax error '%s' at level %i in %s\r\n", "store", sub.c_str(), AT);
        return DOVEK_ERROR;
    };
    const char* name = nullptr;
    const char* text = nullptr;
    if (n == 2) {
        if (sub != "get" && sub != "length" && sub != "peek" && sub != "list" && sub != "clear" && sub != "exists")
            return syntax();
    } else if (n == 3) {
        // With three words, add takes the third as text for the unnamed store, while the reading
        // subcommands take it as a name.
        if (sub == "add") text = w[2];
        else if (sub == "get" || sub == "length" || sub == "peek" || sub == "exists") name = w[2];
        else return syntax();
    } else if (n == 4 && sub == "add") {
        name = w[2];
        text = w[3];
    } else {
        return syntax();
    }
    int at = findStore(name);
    if (sub == "add") {
        // The first add creates the store, so -size has an effect only then.
        if (at < 0) {
            dovekStoreEntry* grown = (dovekStoreEntry*)realloc(_global_stores,
                                                               sizeof(dovekStoreEntry) * (size_t)(_global_store_count + 1));
            if (!grown) return syntax();
            // The new pointer is kept at once, because realloc may already have freed the old
            // array. The count rises only when the entry is complete, so a failure in between
            // leaves just a spare slot.
            _global_stores = grown;
            Buffer* b = new (std::nothrow) Buffer((int)size);
            char* copy = name && *name ? strdup(name) : nullptr;
            if (!b || (name && *name && !copy)) {
                delete b;
                free(copy);
                return syntax();
            }
            _global_stores[_global_store_count++] = {copy, b};
            at = _global_store_count - 1;
        }
        _global_stores[at].buffer->addstr(text);
        return DOVEK_OK;
    }
    if (sub == "exists") {
        dovekSetResult(interp, at >= 0 ? "1" : "0");
        return DOVEK_OK;
    }
    if (sub == "list") {
        std::string out;
        // Writes name and length pairs, such as "log 5 {} 0" for a store log with five bytes and
        // an empty unnamed one.
        for (int i = 0; i < _global_store_count; i++) {
            if (i) out += ' ';
            const char* nm = _global_stores[i].name;
            out += !nm ? std::string("{}") : strchr(nm, ' ') ? "{" + std::string(nm) + "}" : std::string(nm);
            out += ' ';
            Buffer* b = _global_stores[i].buffer;
            out += num(b && b->chunk() ? b->used() : 0);
        }
        dovekSetResult(interp, out.c_str());
        return DOVEK_OK;
    }
    if (sub == "clear") {
        // Noted before the clearing, since the answer depends on whether there were stores.
        bool any = _global_store_count > 0;
        dovekClearStores();
        dovekSetResult(interp, any ? "0" : "");
        return DOVEK_OK;
    }
    if (sub == "length") {
        // With no stores at all the length is 0; once others exist, an unknown name is an error.
        if (_global_store_count == 0) {
            dovekSetResult(interp, "0");
            return DOVEK_OK;
        }
        if (at < 0) {
            dovekSetErrorMsg(interp, "store: Object not found at level %i in %s\r\n", AT);
            return DOVEK_ERROR;
        }
        dovekSetResult(interp, num(_global_stores[at].buffer->used()).c_str());
        return DOVEK_OK;
    }
    // get and peek
    if (_global_store_count == 0) {
        dovekSetResult(interp, "");
        return DOVEK_OK;
    }
    bool get = sub == "get";
    if (at < 0) {
        dovekSetErrorMsg(interp, get ? "store: Object not found\r\n" : "store: object not found\r\n");
        return DOVEK_ERROR;
    }
    // The target is examined before anything is taken out, so a refused one loses nothing.
    if (refuseTarget(interp, var)) return DOVEK_ERROR;
    std::string value;
    if (get) {
        // The copied entry keeps both pointers within reach while the array closes over its slot.
        // Taking index 0 of three moves two entries down.
        dovekStoreEntry e = _global_stores[at];
        char* all = e.buffer->detach();
        value = all ? all : "";
        free(all);
        free(e.name);
        delete e.buffer;
        memmove(_global_stores + at, _global_stores + at + 1,
                sizeof(dovekStoreEntry) * (size_t)(_global_store_count - at - 1));
        if (--_global_store_count == 0) {
            free(_global_stores);
            // Set to null so that the next add can start again through realloc.
            _global_stores = nullptr;
        }
    } else {
        value = chunkText(_global_stores[at].buffer);
    }
    if (var) return storeToVar(interp, var, value);
    dovekSetResult(interp, value.c_str());
    return DOVEK_OK;
}

}  // namespace

// The minimum of three words lets runStack read argv[1] and argv[2] without further tests.
int dovekCommandStack(dovekInterp* interp, int argc, char** argv, void*) {
    if (!interp || argc < 3) return dovekArgCountError(interp, argc, argv);
    return runStack(interp, argc, argv);
}

int dovekCommandStore(dovekInterp* interp, int argc, char** argv, void*) {
    if (!interp || argc < 2) return dovekArgCountError(interp, argc, argv);
    return runStore(interp, argc, argv);
}
