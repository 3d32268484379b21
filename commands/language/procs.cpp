// Procedures and subroutines: defining them (`proc`, `sub`, `apply`), calling them by name
// (`gosub`, `call`), managing their command entries (`alias`, `rename`, `undef`), the result
// codes (`return`, `result`) and where the script stands (`level`, `is_active`).
//
// A procedure is a command entry of kind DOVEK_CMD_PROC whose handler is
// dovekCommandCallProc and whose private data is its dovekProcData record; aliases share
// the record, and the core frees it with the last entry (or the last running call).
#include <sys/random.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/lists.h"
#include "core/proc.h"
#include "support/crtnum.h"
#include "support/strings.h"

namespace {

const char* const kCodeNames[9] = {"ok",   "error", "return", "break",  "continue",
                                   "exit", "stop",  "goto",   "defined"};

const char* withoutGlobalPrefix(const char* name) {
    if (name && name[0] == ':' && name[1] == ':') return name + 2;
    return name;
}

bool hasWordFrom(int argc, char** argv, int from, const char* word) {
    for (int i = from; i < argc; i++)
        if (argv[i] && strcmp(argv[i], word) == 0) return true;
    return false;
}

// A parameter word: a text longer than one character that begins and ends with a double
// quote loses the quotes.
std::string unquoted(const char* w) {
    std::string s = w ? w : "";
    if (s.size() > 1 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// A default value as the procedure keeps it. The empty forms give the empty text; any other
// default is substituted once, with commands but without variables, so that `[...]` in a
// default is fixed when the procedure is defined; a failed substitution keeps the text as
// written. The argument-list reader writes a bracketed default as "{[...]}"; those braces
// are its own marking, not part of the value, and are removed before the substitution.
std::string defaultValue(dovekInterp* interp, const char* w) {
    std::string d = unquoted(w);
    if (d.empty() || d == "{}" || d == "\"\"") return std::string();
    if (d.size() >= 4 && d.compare(0, 2, "{[") == 0 && d.compare(d.size() - 2, 2, "]}") == 0)
        d = d.substr(1, d.size() - 2);
    char* s = dovekSubst(interp, d.c_str(), 0, 1, 1);
    if (!s) return d;
    std::string out = s;
    free(s);
    return out;
}

void freeParams(dovekProcParam* params, int count) {
    if (!params) return;
    for (int i = 0; i < count; i++) {
        free(params[i].name);
        free(params[i].defval);
    }
    free(params);
}

// A new GUID in the registry's text form (random, version 4).
std::string newGuid() {
    unsigned char b[16] = {0};
    size_t got = 0;
    while (got < sizeof b) {
        ssize_t n = getrandom(b + got, sizeof b - got, 0);
        if (n <= 0) break;
        got += (size_t)n;
    }
    if (got < sizeof b) {
        // No kernel random source: fall back on the clock and the address space layout.
        unsigned long long seed = (unsigned long long)(uintptr_t)&got ^
                                  (unsigned long long)time(nullptr) * 6364136223846793005ull;
        for (unsigned char& c : b) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            c = (unsigned char)(seed >> 56);
        }
    }
    b[6] = (unsigned char)((b[6] & 0x0F) | 0x40);
    b[8] = (unsigned char)((b[8] & 0x3F) | 0x80);
    unsigned long d1 = ((unsigned long)b[0] << 24) | ((unsigned long)b[1] << 16) |
                       ((unsigned long)b[2] << 8) | b[3];
    unsigned d2 = ((unsigned)b[4] << 8) | b[5];
    unsigned d3 = ((unsigned)b[6] << 8) | b[7];
    char buf[40];
    snprintf(buf, sizeof buf, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", d1, d2,
             d3, b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return buf;
}

// Writable argument vector for calling a handler with words of our own.
struct Words {
    std::vector<std::string> text;
    std::vector<char*> ptrs;
    void add(const char* w) { text.emplace_back(w ? w : ""); }
    char** argv() {
        ptrs.clear();
        for (std::string& s : text) ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
        return ptrs.data();
    }
    int argc() const { return (int)text.size(); }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// proc, sub

int dovekCommandProc(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return dovekArgCountError(interp, argc, argv);
    const char* cmd = argv[0];
    const char* name = argv[1] ? argv[1] : "";
    const char* arglist = argv[2];  // absent for `sub`
    const char* body = argv[3] ? argv[3] : "";

    char** entries = nullptr;
    int count = arglist && *arglist ? TclTokenised3(arglist, &entries, 0) : 0;
    dovekProcParam* params =
        count > 0 ? (dovekProcParam*)calloc((size_t)count, sizeof(dovekProcParam)) : nullptr;
    if (count > 0 && !params) {  // no memory
        freeargv(&entries, count);
        return DOVEK_ERROR;
    }
    for (int i = 0; i < count; i++) {
        char* entry = entries[i] ? entries[i] : nullptr;
        if (entry) rtrimset(entry, " \t");
        char** words = nullptr;
        int n = entry && *entry ? TclTokenised3(entry, &words, 0) : 0;
        if (n > 2) {
            dovekSetErrorMsg(interp, "%s: Invalid argument '%s' at level %i in %s\r\n", cmd, entry,
                             dovekFrameLevel(interp), dovekProcName(interp));
            freeargv(&words, n);
            freeargv(&entries, count);
            freeParams(params, count);
            return DOVEK_ERROR;
        }
        params[i].items = n;
        params[i].name = strdup(n >= 1 ? unquoted(words[0]).c_str() : "");
        params[i].defval = n == 2 ? strdup(defaultValue(interp, words[1]).c_str()) : nullptr;
        freeargv(&words, n);
    }
    freeargv(&entries, count);

    dovekProcData* pd = dovekNewProcData();
    if (!pd) {
        freeParams(params, count);
        return DOVEK_ERROR;
    }
    pd->arglist = strdup(arglist ? arglist : "");
    pd->body = strdup(body);
    pd->count = count;
    pd->params = params;

    int rc = dovekRegisterCommand(interp, name, dovekCommandCallProc, pd, DOVEK_CMD_PROC);
    if (rc == DOVEK_DEFINED) {
        dovekSetErrorMsg(interp, "%s: '%s' is already defined at level %i in %s\r\n", cmd, name,
                         dovekFrameLevel(interp), dovekProcName(interp));
        dovekFreeProcData(pd);
        return DOVEK_ERROR;
    }
    if (rc != 0) {
        dovekFreeProcData(pd);
        return rc;
    }
    dovekSetResult(interp, "");
    return DOVEK_OK;
}

int dovekCommandSub(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    if (!argv[1] || !*argv[1]) {
        dovekSetErrorMsg(interp, "%s: Name may not be empty at level %i in %s\r\n", argv[0],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    char w0[] = "sub";
    char* words[] = {w0, argv[1], nullptr, argv[2], nullptr};
    return dovekCommandProc(interp, 4, words, nullptr) != DOVEK_OK ? DOVEK_ERROR : DOVEK_OK;
}

// ---------------------------------------------------------------------------------------
// gosub, call

int dovekCommandGosub(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    for (int i = 0; i < interp->count; i++) {
        const dovekCmd& c = interp->commands[i];
        if (c.kind != DOVEK_CMD_PROC || strcmp(c.name, argv[1]) != 0) continue;
        dovekCmdFunc f = c.func;
        void* pd = c.privdata;
        if (!f) break;
        char* words[] = {argv[1], nullptr};
        int rc = f(interp, 1, words, pd);
        return rc == DOVEK_RETURN ? DOVEK_OK : rc;
    }
    dovekSetErrorMsg(interp, "%s: '%s' is not a valid proc or sub at level %i in %s\r\n", argv[0],
                     argv[1], dovekFrameLevel(interp), dovekProcName(interp));
    return DOVEK_ERROR;
}

int dovekCommandCall(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    dovekCmd* c = dovekGetCommand(interp, argv[1]);
    if (c && c->kind == DOVEK_CMD_PROC && c->func) {
        dovekCmdFunc f = c->func;
        void* pd = c->privdata;
        int rc = f(interp, argc - 1, argv + 1, pd);
        return rc == DOVEK_ERROR ? DOVEK_ERROR : DOVEK_OK;
    }
    std::string script;
    try {
        for (int i = 1; i < argc; i++) {
            if (i > 1) script += ' ';
            script += argv[i] ? argv[i] : "";
        }
    } catch (const std::bad_alloc&) {
        dovekSetErrorMsg(interp, "call: Error calling command at level %i in %s\r\n",
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    return dovekEval(interp, script.c_str(), 0, 0);
}

// ---------------------------------------------------------------------------------------
// return, result, level, is_active

int dovekCommandReturn(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc > 4) return dovekArgCountError(interp, argc, argv);
    int code = DOVEK_RETURN;
    const char* value = argc > 1 ? argv[1] : "";
    if (argc > 2) {
        for (int i = 1; i < argc; i++) {
            if (strcmp(argv[i], "-code") != 0) continue;
            if (i == 1) value = argc > 3 ? argv[3] : "";
            if (i + 1 < argc) {
                const char* w = argv[i + 1];
                int found = -1;
                for (int k = 0; k < 9; k++)
                    if (str_icmp(w, kCodeNames[k]) == 0) {
                        found = k;
                        break;
                    }
                code = found >= 0 ? found : (int)crt_atoi(w);
            }
            break;
        }
    }
    dovekSetResult(interp, value ? value : "");
    return code;
}

int dovekCommandResult(dovekInterp* interp, int argc, char** argv, void*) {
    long code = interp->nested_code;
    if (argc < 2) {
        if (code >= 0 && code <= 8) {
            dovekSetResult(interp, kCodeNames[code]);
            return DOVEK_OK;
        }
        dovekSetResult(interp, "");
        dovekSetErrorMsg(interp, "%s: Unknown error code %li at level %i in %s\r\n", argv[0], code,
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (strcmp(argv[1], "-code") == 0) {
        char buf[24];
        snprintf(buf, sizeof buf, "%li", code);
        dovekSetResult(interp, buf);
        return DOVEK_OK;
    }
    dovekSetErrorMsg(interp, "%s: Unknown option '%s' at level %i in %s\r\n", argv[0], argv[1],
                     dovekFrameLevel(interp), dovekProcName(interp));
    return DOVEK_ERROR;
}

int dovekCommandLevel(dovekInterp* interp, int, char**, void*) {
    char buf[24];
    snprintf(buf, sizeof buf, "%li", (long)dovekFrameLevel(interp));
    dovekSetResult(interp, buf);
    return DOVEK_OK;
}

int dovekCommandIsActive(dovekInterp* interp, int argc, char** argv, void*) {
    int a = argc > 1 ? dovekIsProcActive(interp, argv[1]) : 0;
    dovekSetResult(interp, a == 1 ? "1" : a == 2 ? "2" : "0");
    return DOVEK_OK;
}

// ---------------------------------------------------------------------------------------
// apply

int dovekCommandApply(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    char** items = nullptr;
    int n = dovekSplitList(argv[1], &items, nullptr, 0, 1);
    if (n < 2 || n > 3) {
        freeargv(&items, n);
        dovekSetErrorMsg(interp, "apply: 1st argument must be a list pair ?namespace? at level %i in %s\r\n",
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    std::string name = newGuid();
    if (n == 3) name = std::string(items[2] ? items[2] : "") + "::" + name;

    Words def;
    def.add("proc");
    def.add(name.c_str());
    def.add(items[0]);
    def.add(items[1]);
    freeargv(&items, n);
    if (dovekCommandProc(interp, def.argc(), def.argv(), nullptr) != DOVEK_OK) return DOVEK_ERROR;

    int code = DOVEK_ERROR;
    dovekCmd* c = dovekGetCommand(interp, name.c_str());
    if (c && c->func) {
        dovekCmdFunc f = c->func;
        void* pd = c->privdata;
        Words call;
        call.add(name.c_str());
        for (int i = 2; i < argc; i++) call.add(argv[i]);
        code = f(interp, call.argc(), call.argv(), pd);
    }

    Words un;
    un.add("undef");
    un.add(name.c_str());
    int rc = dovekCommandUndef(interp, un.argc(), un.argv(), nullptr);
    if (rc != DOVEK_OK) {
        dovekSetErrorMsg(interp, "apply: Failed to undefine temporary proc %s at level %i in %s\r\n",
                         name.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
        return rc;
    }
    return code;
}

// ---------------------------------------------------------------------------------------
// alias, rename, undef

int dovekCommandAlias(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    bool nocomplain = hasWordFrom(argc, argv, 3, "-nocomplain");
    const char* alias = argv[1];
    const char* existing = argv[2];
    dovekSetResult(interp, "0");
    dovekCmd* c = dovekGetCommand(interp, existing);
    if (!c) {
        if (nocomplain) return DOVEK_OK;
        dovekSetErrorMsg(interp, "%s: Command '%s' not found at level %i in %s\r\n", "alias",
                         existing, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (dovekGetCommand(interp, alias)) {
        if (nocomplain) return DOVEK_OK;
        dovekSetErrorMsg(interp, "alias: Alias '%s' already exists at level %i in %s\r\n", alias,
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (!c->func) {
        dovekSetErrorMsg(interp, "%s: Error retrieving '%s' at level %i in %s\r\n", "alias",
                         existing, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // The entry moves when the table grows: take its fields before registering.
    dovekCmdFunc f = c->func;
    void* pd = c->privdata;
    int kind = c->kind;
    if (dovekRegisterCommand(interp, alias, f, pd, kind) != 0) {
        dovekSetErrorMsg(interp, "alias: Failed to register '%s' as alias for '%s' at level %i in %s\r\n",
                         alias, existing, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    dovekSetResult(interp, "1");
    return DOVEK_OK;
}

int dovekCommandRename(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    const char* oldName = argv[1];
    const char* newName = argv[2];
    int active = dovekIsProcActive(interp, oldName);
    if (active == 1) {
        dovekSetErrorMsg(interp, "%s: Can't rename the active proc '%s' at level %i in %s\r\n",
                         argv[0], oldName, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (active == 2) {
        dovekSetErrorMsg(interp, "%s: Can't rename active proc's parent: '%s' at level %i in %s\r\n",
                         argv[0], oldName, dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    bool nocomplain = hasWordFrom(argc, argv, 3, "-nocomplain");
    bool oldExists = dovekGetCommand(interp, oldName) != nullptr;
    bool newExists = *newName && dovekGetCommand(interp, newName) != nullptr;
    bool done = false;
    if (oldExists && !newExists) {
        if (!*newName) {
            done = dovekUnregisterCommand(interp, oldName) == 1;
        } else {
            int idx = dovekFindCommand(interp->commands, interp->count, oldName);
            // The table strips one leading "::" from every name it holds.
            char* copy = strdup(withoutGlobalPrefix(newName));
            if (idx > 0 && copy) {
                interp->sorted = 0;
                free(interp->commands[idx - 1].name);
                interp->commands[idx - 1].name = copy;
                qsort(interp->commands, (size_t)interp->count, sizeof(dovekCmd),
                      dovekCompareCommands);
                interp->sorted = 1;
                done = true;
            } else {
                free(copy);
            }
        }
    }
    if (done) {
        dovekSetResult(interp, "1");
        return DOVEK_OK;
    }
    if (!nocomplain && (_global_debug || _option_verbose))
        dovekSetErrorMsg(interp, "%s: Command '%s' not found at level %i in %s\r\n", argv[0],
                         oldName, dovekFrameLevel(interp), dovekProcName(interp));
    dovekSetResult(interp, "0");
    return DOVEK_ERROR;
}

namespace {

// Removes one name for `undef`. Answers 0 removed, 1 skipped in silence, or -1 after a
// reported failure (the command then answers 1). The message for a procedure on the chain
// differs by one blank between the name and the glob form.
int undefOne(dovekInterp* interp, const char* cmd, const char* name, bool nocomplain,
             bool globForm) {
    int active = dovekIsProcActive(interp, name);
    if (active) {
        if (nocomplain) return 1;
        if (active == 1)
            dovekSetErrorMsg(interp, "%s: Can't undef the active proc '%s' at level %i in %s\r\n",
                             cmd, name, dovekFrameLevel(interp), dovekProcName(interp));
        else if (globForm)
            dovekSetErrorMsg(interp,
                             "%s: Can't undef active proc's parent: '%s' at level %i in %s\r\n",
                             cmd, name, dovekFrameLevel(interp), dovekProcName(interp));
        else
            dovekSetErrorMsg(interp,
                             "%s: Can't undef active proc's parent:'%s' at level %i in %s\r\n",
                             cmd, name, dovekFrameLevel(interp), dovekProcName(interp));
        return -1;
    }
    if (dovekUnregisterCommand(interp, name) == 1) return 0;
    if (nocomplain) return 1;
    std::string msg = std::string("undef: Error unregistering proc '") + name + "'";
    dovekSetResult(interp, msg.c_str());
    dovekSetErrorMsg(interp, "%s at level %i in %s\r\n", msg.c_str(), dovekFrameLevel(interp),
                     dovekProcName(interp));
    return -1;
}

}  // namespace

int dovekCommandUndef(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* cmd = argv[0];
    bool nocomplain = strcmp(argv[argc - 1], "-nocomplain") == 0;
    const char* pattern = nullptr;
    for (int i = 1; i + 1 < argc; i++)
        if (strcmp(argv[i], "-glob") == 0) {
            pattern = argv[i + 1];
            break;
        }
    bool procOnly = hasWordFrom(argc, argv, 1, "-proc");

    if (!pattern) {
        int end = nocomplain ? argc - 1 : argc;
        for (int i = 1; i < end; i++) {
            int r = undefOne(interp, cmd, argv[i], nocomplain, false);
            if (r < 0) return DOVEK_ERROR;
        }
        return DOVEK_OK;
    }

    if (!*pattern) {
        dovekSetErrorMsg(interp, "%s: -glob requires a filter argument at level %i in %s\r\n", cmd,
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    std::vector<std::string> names;
    for (int i = 0; i < interp->count; i++)
        if (!procOnly || interp->commands[i].kind == DOVEK_CMD_PROC)
            names.emplace_back(interp->commands[i].name);
    std::string removed;
    for (const std::string& nm : names) {
        if (!WildcardMatch(nm.c_str(), pattern, 1)) continue;
        int r = undefOne(interp, cmd, nm.c_str(), nocomplain, true);
        if (r < 0) return DOVEK_ERROR;
        if (r > 0) continue;
        if (nm.empty())
            removed += "{}";
        else if (nm.find(' ') != std::string::npos)
            removed += "{" + nm + "}";
        else
            removed += nm;
        removed += ' ';
    }
    while (!removed.empty() && removed.back() == ' ') removed.pop_back();
    dovekSetResult(interp, removed.c_str());
    return DOVEK_OK;
}
