// The interpreter record and the command table.
//
// The table is a contiguous array kept in unsigned byte order of the names. A registration
// inserts its entry at its sorted place (the same order a full re-sort would give); lookups
// bisect. One leading "::" is stripped from names on registration, lookup and removal alike,
// so "::foo" and "foo" always name the same entry.
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "core/dovek.h"
#include "support/hash_table.h"

// Routines of the command modules, used when they are linked in.
int dovekCommandUnset(dovekInterp*, int, char**, void*) __attribute__((weak));
int dovekStructUnset(dovekInterp*, const char*, int) __attribute__((weak));

namespace {

const char* stripGlobalPrefix(const char* name) {
    if (name && name[0] == ':' && name[1] == ':') return name + 2;
    return name;
}

// strcmp's order (bytes as unsigned char), compared inline: command names are short and
// most probes of a lookup differ in their first byte, where a library call costs more than
// the comparison.
inline int nameOrder(const char* a, const char* b) {
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return (int)(unsigned char)*a - (int)(unsigned char)*b;
}

int compareNames(const char* a, const char* b) {
    int c = strcmp(a, b);  // strcmp compares as unsigned char
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Frees a procedure record unless a running call still holds it (the last call frees it).
void releaseOrphanedProc(dovekProcData* pd) {
    if (!pd) return;
    if (pd->running > 0) {
        pd->orphaned = 1;
        return;
    }
    dovekFreeProcData(pd);
}

// Removes entry i (0-based) of the table, freeing its procedure data when no other entry
// holds it.
void removeEntry(dovekInterp* interp, int i) {
    dovekCmd* e = &interp->commands[i];
    dovekProcData* pd = (dovekProcData*)e->privdata;
    char* name = e->name;
    memmove(&interp->commands[i], &interp->commands[i + 1],
            sizeof(dovekCmd) * (size_t)(interp->count - i - 1));
    interp->count--;
    free(name);
    if (pd && dovekCountCommandsWithProc(interp, pd) == 0) releaseOrphanedProc(pd);
    if (interp->count == 0) {
        free(interp->commands);
        interp->commands = nullptr;
        interp->cmd_capacity = 0;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Procedure records

dovekProcData* dovekNewProcData() {
    return (dovekProcData*)calloc(1, sizeof(dovekProcData));
}

void dovekFreeProcData(dovekProcData* pd) {
    if (!pd) return;
    free(pd->arglist);
    free(pd->body);
    if (pd->params) {
        for (int i = 0; i < pd->count; i++) {
            free(pd->params[i].name);
            free(pd->params[i].defval);
        }
        free(pd->params);
    }
    free(pd);
}

void dovekRetainProcData(dovekProcData* pd) {
    if (pd) pd->running++;
}

void dovekReleaseProcData(dovekProcData* pd) {
    if (!pd) return;
    if (pd->running > 0) pd->running--;
    if (pd->running == 0 && pd->orphaned) dovekFreeProcData(pd);
}

// ---------------------------------------------------------------------------------------
// Set-up and teardown

int dovekInitInterp(dovekInterp* interp) {
    if (!interp) return 1;
    interp->level = 0;
    dovekCallFrame* root = (dovekCallFrame*)calloc(1, sizeof(dovekCallFrame));
    interp->callframe = root;
    interp->root = root;
    interp->commands = nullptr;
    interp->count = 0;
    interp->cmd_capacity = 0;
    interp->sorted = 0;
    interp->cmd_counter = 0;
    interp->traced_line = nullptr;
    interp->trace_on = 0;
    interp->trace_filter = nullptr;
    interp->trace_filter_count = 0;
    interp->result = strdup("");
    interp->result_len = 0;
    _pglobal_interp = interp;
    return root ? 0 : 1;
}

int dovekSetResult(dovekInterp* interp, const char* text, int len) {
    if (!interp) return 0;
    char* old = interp->result;
    if (!text) {
        free(old);
        interp->result = nullptr;
        interp->result_len = 0;
        return 0;
    }
    if (old && len < 1 && !*text) {
        // The empty result, set before and after nearly every command: the block stays.
        old[0] = 0;
        interp->result_len = 0;
        return 0;
    }
    size_t n = len < 1 ? strlen(text) : (size_t)len;
    // Most results are short and follow one another on every command: a text that fits the
    // present block is moved into it (memmove: the text may lie inside the old result, its
    // tail, say). A block more than twice the size needed is not kept for a short text.
    size_t have = old ? malloc_usable_size(old) : 0;
    if (n < have && (have <= 256 || n >= have / 2)) {
        memmove(old, text, n);
        old[n] = 0;
        interp->result_len = (int)n;
        return 0;
    }
    // Otherwise a new block; the copy is made before the old result goes.
    char* copy = (char*)malloc(n + 1);
    if (copy) {
        memcpy(copy, text, n);
        copy[n] = 0;
    }
    free(old);
    interp->result = copy;
    interp->result_len = copy ? (int)n : 0;
    return 0;
}

const char* dovekProcName(dovekInterp* interp) {
    if (!interp || !interp->callframe || !interp->callframe->name) return "root";
    return interp->callframe->name;
}

// ---------------------------------------------------------------------------------------
// Command table

int dovekCompareCommands(const void* a, const void* b) {
    const dovekCmd* x = (const dovekCmd*)a;
    const dovekCmd* y = (const dovekCmd*)b;
    return compareNames(x->name, y->name);
}

int dovekFindCommand(dovekCmd* table, int count, const char* name) {
    name = stripGlobalPrefix(name);
    if (!table || count < 1 || !name) return 0;
    if (nameOrder(table[0].name, name) == 0) return 1;
    if (nameOrder(table[count - 1].name, name) == 0) return count;
    if (count < 3) return 0;
    int low = 0, high = count - 1;
    while (high - low > 1) {
        int middle = (low + high) / 2;
        int c = nameOrder(table[middle].name, name);
        if (c == 0) return middle + 1;
        if (c > 0)
            high = middle;
        else
            low = middle;
    }
    return 0;
}

namespace {

// Where recent lookups found their names, by a hash of the name. A slot only says where to
// look first: it is used when the entry there still carries exactly that name, and names in
// the table are unique, so a hit is the entry the bisection would find however the table
// changed meanwhile (registrations, removals, renames). Anything else bisects.
constexpr unsigned kLookupSlots = 64;
thread_local int t_lookupSlot[kLookupSlots];

// From the first three characters: enough to tell apart the few names a loop runs.
inline unsigned lookupHash(const char* name) {
    const unsigned char* q = (const unsigned char*)name;
    unsigned h = q[0];
    if (q[0]) {
        h = h * 31u + q[1];
        if (q[1]) h = h * 31u + q[2];
    }
    return (h ^ (h >> 6)) & (kLookupSlots - 1);
}

}  // namespace

dovekCmd* dovekGetCommand(dovekInterp* interp, const char* name) {
    if (!interp || !name || !interp->commands || interp->count < 1 || !interp->sorted)
        return nullptr;
    try {
        const char* bare = stripGlobalPrefix(name);
        int& slot = t_lookupSlot[lookupHash(bare)];
        if (slot > 0 && slot <= interp->count && interp->commands[slot - 1].name &&
            strcmp(interp->commands[slot - 1].name, bare) == 0)
            return &interp->commands[slot - 1];
        int i = dovekFindCommand(interp->commands, interp->count, name);
        if (i) slot = i;
        return i ? &interp->commands[i - 1] : nullptr;
    } catch (const std::exception& e) {
        dovekReportException("dovekGetCommand", e.what());
        throw;
    } catch (...) {
        dovekReportException("dovekGetCommand", nullptr);
        throw;
    }
}

int dovekRegisterCommand(dovekInterp* interp, const char* name, dovekCmdFunc func,
                         void* privdata, int kind) {
    if (!interp || !name) return 1;
    name = stripGlobalPrefix(name);
    if (dovekGetCommand(interp, name)) return DOVEK_DEFINED;
    char* copy = strdup(name);
    if (!copy) return 1;
    if (interp->count >= interp->cmd_capacity) {
        int cap = interp->cmd_capacity < 16 ? 64 : interp->cmd_capacity * 2;
        dovekCmd* grown = (dovekCmd*)realloc(interp->commands, sizeof(dovekCmd) * (size_t)cap);
        if (!grown) {
            free(copy);
            return 1;
        }
        interp->commands = grown;
        interp->cmd_capacity = cap;
    }
    interp->sorted = 0;
    // Sorted insert: first entry whose name is greater than the new one.
    int low = 0, high = interp->count;
    while (low < high) {
        int mid = (low + high) / 2;
        if (compareNames(interp->commands[mid].name, copy) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    memmove(&interp->commands[low + 1], &interp->commands[low],
            sizeof(dovekCmd) * (size_t)(interp->count - low));
    dovekCmd* e = &interp->commands[low];
    e->name = copy;
    e->func = func;
    e->privdata = privdata;
    e->kind = (unsigned short)kind;
    interp->count++;
    interp->sorted = 1;
    return 0;
}

int dovekUnregisterCommand(dovekInterp* interp, const char* name) {
    if (!interp || !name) return 0;
    name = stripGlobalPrefix(name);
    for (int i = 0; i < interp->count; i++) {
        if (strcmp(interp->commands[i].name, name) == 0) {
            removeEntry(interp, i);
            return 1;
        }
    }
    return 0;
}

const char* dovekFindCommandByHandler(dovekInterp* interp, dovekCmdFunc func) {
    if (!interp) return nullptr;
    for (int i = 0; i < interp->count; i++)
        if (interp->commands[i].func == func) return interp->commands[i].name;
    return nullptr;
}

int dovekCountCommandsWithProc(dovekInterp* interp, const dovekProcData* pd) {
    if (!interp) return 0;
    int n = 0;
    for (int i = 0; i < interp->count; i++)
        if (interp->commands[i].privdata == pd) n++;
    return n;
}

int dovekUnregisterCommandsByHandler(dovekInterp* interp, dovekCmdFunc func) {
    if (!interp || !func) return 0;
    for (;;) {
        int found = -1;
        for (int i = 0; i < interp->count; i++) {
            if (interp->commands[i].func == func) {
                found = i;
                break;
            }
        }
        if (found < 0) return 1;
        removeEntry(interp, found);
    }
}

int dovekFreeCommands(dovekInterp* interp) {
    if (!interp) return 1;
    for (int i = 0; i < interp->count; i++) {
        dovekProcData* pd = (dovekProcData*)interp->commands[i].privdata;
        free(interp->commands[i].name);
        interp->commands[i].name = nullptr;
        if (pd) {
            // Once per distinct record: clear every later reference to it first.
            for (int j = i + 1; j < interp->count; j++)
                if (interp->commands[j].privdata == pd) interp->commands[j].privdata = nullptr;
            releaseOrphanedProc(pd);
        }
    }
    free(interp->commands);
    interp->commands = nullptr;
    interp->cmd_capacity = 0;
    return 0;
}

// ---------------------------------------------------------------------------------------
// Teardown

void dovekForceUnsetVar(dovekInterp* interp, const char* name) {
    if (!interp || !interp->callframe || !name) return;
    dovekVar* v = dovekFindVarInFrame(interp->callframe, name);
    if (!v) return;
    if (v->type == VT_ARRAY && !v->parent) {
        delete v->table;
        v->table = nullptr;
        v->type = VT_AUTO;
    }
    if (dovekCommandUnset) {
        char w0[] = "unset", w2[] = "-nocomplain", w3[] = "-const";
        char* w1 = strdup(name);
        if (!w1) return;
        char* argv[] = {w0, w1, w2, w3, nullptr};
        dovekCommandUnset(interp, 4, argv, nullptr);
        free(w1);
        return;
    }
    // Without the unset command: release structs through their routine, drop the rest.
    if (v->type == VT_STRUCT && !v->parent && dovekStructUnset) {
        dovekStructUnset(interp, name, 0);
        return;
    }
    if (dovekDetachVar(interp->callframe, v)) dovekFreeVar(v);
}

int dovekFreeInterp(dovekInterp* interp) {
    if (!interp) return 0;
    static const char* const names[] = {
        "argc", "argv", "argv0", "env", "eof", "exe_name", "false", "NAN",
        "pi", "qbf", "autoexec_ran", "tcl_cli", "tcl_cgi", "tcl_date", "tcl_precision",
        "tcl_threaded", "tcl_config", "tcl_version", "true", "win64", "errorCode",
        "errorInfo", "errorLine", "errorMsg"};
    for (const char* n : names) dovekForceUnsetVar(interp, n);
    while (interp->callframe) dovekDropCallFrame(interp);
    interp->root = nullptr;
    if (interp->commands) dovekFreeCommands(interp);
    free(interp->result);
    free(interp->traced_line);
    for (int i = 0; i < interp->trace_filter_count; i++) free(interp->trace_filter[i]);
    free(interp->trace_filter);
    for (int i = 0; i < interp->watch_count; i++) free(interp->watch_list[i]);
    free(interp->watch_list);
    memset(interp, 0, sizeof *interp);
    return 0;
}
