// The plug-in loader: the `lib` command, the table of loaded plug-ins and the routine table
// handed to them.
//
// A plug-in is a shared library found by name. The loader asks it for its command names and
// the exported handler of each, registers those handlers like built-in commands in the
// interpreter that ran `lib`, and hands it the 17 interpreter routines of plugin_abi.h.
// Library names without an extension get ".so". A name without a folder is looked for in the
// program's folder first, then through the system's library search; the current folder is
// never searched implicitly (a script can still name "./plugin").
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <exception>
#include <string>
#include <unistd.h>
#include <vector>

#include "commands/commands.h"
#include "core/lists.h"
#include "core/plugin_abi.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "support/files.h"
#include "support/strings.h"

// The 17 routines in hand-over order. Each entry is the core's own function; the casts only
// spell out the overload and default arguments of the core's declarations.
static const dovekCommonRoutines kCommonRoutines = {
    static_cast<dovekGetVarFn>(dovekGetVar),
    static_cast<dovekSetVarFn>(dovekSetVar),
    static_cast<dovekAppendStrFn>(appendstr),
    static_cast<dovekFreeStrFn>(freestr),
    static_cast<dovekFrameAtLevelFn>(dovekFrameAtLevel),
    static_cast<dovekFindCommandFn>(dovekFindCommand),
    static_cast<dovekGetCommandFn>(dovekGetCommand),
    static_cast<dovekTokeniseFn>(TclTokenised3),
    static_cast<dovekFreeArgvFn>(freeargv),
    static_cast<dovekSetResultFn>(dovekSetResult),
    static_cast<dovekMallocFn>(malloc),
    static_cast<dovekFreeFn>(free),
    static_cast<dovekGetArrayElementFn>(dovekGetArrayElement),
    static_cast<dovekSetArrayElementFn>(dovekSetArrayElement),
    static_cast<dovekAddArgvFn>(addargv),
    static_cast<dovekUnsetVarFn>(dovekUnsetVar),
    static_cast<dovekSetEngineFn>(dovekSetEngine),
};

const dovekCommonRoutines& dovekHostRoutines() { return kCommonRoutines; }

namespace {

struct Options {
    bool nocomplain = false;
    bool verbose = false;
    bool list = false;
    bool unload = false;
    bool replace = false;
    bool info = false;
    bool modules = false;
    bool commands = false;
    bool description = false;
    bool loaded = false;
};

// Reports a failure through the error reporter, or stays silent under -nocomplain. Answers
// the code the command ends with: 1, or 0 under -nocomplain.
__attribute__((format(printf, 3, 4))) int report(dovekInterp* interp, const Options& opt,
                                                 const char* format, ...) {
    if (opt.nocomplain) return 0;
    va_list ap;
    va_start(ap, format);
    va_list copy;
    va_copy(copy, ap);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? (size_t)n : 0, '\0');
    if (n > 0) vsnprintf(text.data(), text.size() + 1, format, ap);
    va_end(ap);
    dovekSetErrorMsg(interp, "%s", text.c_str());
    return 1;
}

// ---- The table of loaded plug-ins --------------------------------------------------------

// Index of a non-empty base name matched without regard to case, or -1.
int findModule(const char* name) {
    for (int i = 0; i < _global_lib_module_count; i++) {
        const char* have = _global_lib_modules[i].name;
        if (have && *have && str_icmp(have, name) == 0) return i;
    }
    return -1;
}

bool addModule(const char* name, void* handle) {
    char* copy = strdup(name);
    if (!copy) return false;
    auto* grown = static_cast<dovekLibModule*>(
        realloc(_global_lib_modules, sizeof(dovekLibModule) * (_global_lib_module_count + 1)));
    if (!grown) {
        free(copy);
        return false;
    }
    _global_lib_modules = grown;
    _global_lib_modules[_global_lib_module_count].name = copy;
    _global_lib_modules[_global_lib_module_count].handle = handle;
    _global_lib_module_count++;
    return true;
}

void removeModule(int index) {
    if (index < 0 || index >= _global_lib_module_count) return;
    free(_global_lib_modules[index].name);
    for (int i = index; i + 1 < _global_lib_module_count; i++)
        _global_lib_modules[i] = _global_lib_modules[i + 1];
    _global_lib_module_count--;
    if (_global_lib_module_count == 0) {
        free(_global_lib_modules);
        _global_lib_modules = nullptr;
    } else {
        auto* shrunk = static_cast<dovekLibModule*>(
            realloc(_global_lib_modules, sizeof(dovekLibModule) * _global_lib_module_count));
        if (shrunk) _global_lib_modules = shrunk;
    }
}

// ---- Finding and opening the library -----------------------------------------------------

bool hasFolderPart(const char* name) {
    if (strchr(name, '\\') || strchr(name, '/')) return true;
    return ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
           name[1] == ':';
}

// The folder of the running program ("" when it cannot be read).
std::string programFolder() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    buf[n] = 0;
    char* slash = strrchr(buf, '/');
    if (!slash) return "";
    *slash = 0;
    return buf[0] ? buf : "/";
}

// Opens the library a file name names. An absolute path is opened as it is. A relative one
// is looked for in the program's folder first; then a bare name goes to the system's library
// search (which does not look in the current folder) and a path with a folder is taken
// relative to the current folder, as the script wrote it.
void* openLibrary(const char* fileName) {
    std::string native;
    if (!plat::to_native(fileName, native)) return nullptr;
    if (native[0] == '/') return dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    std::string dir = programFolder();
    if (!dir.empty()) {
        std::string candidate = dir + (dir.back() == '/' ? "" : "/") + native;
        if (void* h = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
    }
    if (!hasFolderPart(fileName)) return dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    std::string relative = native.find('/') == std::string::npos ? "./" + native : native;
    return dlopen(relative.c_str(), RTLD_NOW | RTLD_LOCAL);
}

template <typename Fn>
Fn lookup(void* handle, const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

void rtrimBlanks(std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
}

// ---- The command -------------------------------------------------------------------------

int commandLib(dovekInterp* interp, int argc, char** argv) {
    // 1. A name is needed.
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* cmd = argv[0];
    const int lvl = dovekFrameLevel(interp);
    const char* proc = dovekProcName(interp);

    // 2. Options, compared exactly with every word after the command word.
    Options opt;
    for (int i = 1; i < argc; i++) {
        const char* w = argv[i];
        if (strcmp(w, "-nocomplain") == 0) opt.nocomplain = true;
        else if (strcmp(w, "-verbose") == 0) opt.verbose = true;
        else if (strcmp(w, "-list") == 0) opt.list = true;
        else if (strcmp(w, "-unload") == 0) opt.unload = true;
        else if (strcmp(w, "-replace") == 0) opt.replace = true;
        else if (strcmp(w, "-info") == 0) opt.info = true;
        else if (strcmp(w, "-modules") == 0) opt.modules = true;
        else if (strcmp(w, "-commands") == 0) opt.commands = true;
        else if (strcmp(w, "-description") == 0) opt.description = true;
        else if (strcmp(w, "-loaded") == 0) opt.loaded = true;
    }
    const bool talk = opt.verbose || _global_debug;

    // 3. Is a plug-in of that name loaded? (names as written, without regard to case)
    if (opt.loaded && argc >= 3) {
        const char* name = strcmp(argv[1], "-loaded") == 0 ? argv[2] : argv[1];
        dovekSetResult(interp, findModule(name) >= 0 ? "1" : "0");
        return 0;
    }
    // 4. The loaded plug-ins in load order.
    if (opt.modules) {
        std::string names;
        for (int i = 0; i < _global_lib_module_count; i++) {
            if (i) names += ' ';
            names += _global_lib_modules[i].name ? _global_lib_modules[i].name : "";
        }
        dovekSetResult(interp, names.c_str());
        return 0;
    }

    // 5. File name and base name.
    std::string fileName;
    if (!hasFolderPart(argv[1])) {
        fileName = _global_lib_dir;
        if (!fileName.empty() && fileName.back() != '\\' && fileName.back() != '/')
            fileName += '\\';
        fileName += argv[1];
    } else {
        std::string word = argv[1];
        dovekUnescape(word.data());
        fileName = word.c_str();
    }
    char ext[kPathBuf];
    if (!*getext(fileName.c_str(), ext)) fileName += ".so";
    // A file name that does not fit the 260-byte buffer is refused, never cut.
    const bool tooLong = fileName.size() > (size_t)kPathBuf - 1;
    char baseName[kPathBuf + 1];
    getbasename(fileName.c_str(), baseName);

    // 6. Already in the table?
    int index = findModule(baseName);
    if (index >= 0 && opt.verbose && !opt.unload)
        plat::console_printf("lib: Module %s already loaded\r\n", baseName);

    // 7. Unload: only a loaded plug-in that does not report itself busy.
    if (opt.unload) {
        if (index < 0)
            return report(interp, opt, "%s: Module '%s' is not loaded at level %i in %s\r\n",
                          cmd, baseName, lvl, proc);
        auto cleanup = lookup<dovekLibCleanupFn>(_global_lib_modules[index].handle,
                                                 DOVEK_EXPORT_LIB_CLEANUP);
        if (cleanup && cleanup(0) == DOVEK_LIB_BUSY) {
            dovekSetResult(interp, "0");
            return report(interp, opt,
                          "%s: Module %s is busy. Can't be unloaded at level %i in %s\r\n", cmd,
                          baseName, lvl, proc);
        }
    }
    // 8. The command names a loaded plug-in lists.
    if (opt.commands) {
        if (index < 0)
            return report(interp, opt, "%s: Module '%s' is not loaded at level %i in %s\r\n",
                          cmd, baseName, lvl, proc);
        void* h = _global_lib_modules[index].handle;
        auto getList = lookup<dovekGetCommandListFn>(h, DOVEK_EXPORT_GET_COMMAND_LIST);
        auto getCount = lookup<dovekGetExportCountFn>(h, DOVEK_EXPORT_GET_EXPORT_COUNT);
        const char** names = getList && getCount ? getList() : nullptr;
        if (!names)
            return report(interp, opt,
                          "%s: Failed to link to exports in '%s' at level %i in %s\r\n", cmd,
                          baseName, lvl, proc);
        std::string text;
        int count = getCount();
        for (int i = 0; i < count; i++) {
            if (i) text += ' ';
            text += names[i] ? names[i] : "";
        }
        dovekSetResult(interp, text.c_str());
        return 0;
    }
    // 9. Version, date and handle.
    if (opt.info) {
        if (index < 0)
            return report(interp, opt, "%s: Module '%s' is not loaded at level %i in %s\r\n",
                          cmd, baseName, lvl, proc);
        void* h = _global_lib_modules[index].handle;
        auto version = lookup<dovekGetDllVersionFn>(h, DOVEK_EXPORT_GET_DLL_VERSION);
        auto date = lookup<dovekGetDllDateFn>(h, DOVEK_EXPORT_GET_DLL_DATE);
        if (!version || !date) return opt.nocomplain ? 0 : 1;
        const char* dateText = date();
        char text[43];
        snprintf(text, sizeof text, "%.2f %s 0x%" PRIxPTR, version() * 0.01,
                 dateText ? dateText : "", (uintptr_t)h);
        dovekSetResult(interp, text);
        return 0;
    }
    // 10. A loaded plug-in is loaded again only by -replace; -unload works on the loaded one.
    if (!opt.unload && !opt.replace && index >= 0) {
        if (opt.description) {
            auto comment = lookup<dovekGetDllCommentFn>(_global_lib_modules[index].handle,
                                                        DOVEK_EXPORT_GET_DLL_COMMENT);
            const char* text = comment ? comment() : nullptr;
            dovekSetResult(interp, text ? text : "");
            return 0;
        }
        return report(interp, opt, "%s: Library '%s' already loaded at level %i in %s\r\n", cmd,
                      baseName, lvl, proc);
    }

    // 11, 12. Load the library (a handle of 32 or less counts as a failure; it is checked
    // before the table entry is made so that a failed load leaves no entry behind).
    void* handle;
    if (index >= 0) {
        handle = _global_lib_modules[index].handle;
    } else {
        handle = tooLong ? nullptr : openLibrary(fileName.c_str());
        if (!handle)
            return report(interp, opt, "%s: Failed to link to library %s at level %i in %s\r\n",
                          cmd, fileName.c_str(), lvl, proc);
    }
    if ((uintptr_t)handle <= 32) {
        if (opt.unload)
            return report(interp, opt,
                          "%s: Can't find or unload library '%s' at level %i in %s\r\n", cmd,
                          fileName.c_str(), lvl, proc);
        return report(interp, opt,
                      "%s: Can't load library '%s' (Bad handle 0x%" PRIxPTR
                      ") at level %i in %s\r\n",
                      cmd, fileName.c_str(), (uintptr_t)handle, lvl, proc);
    }
    if (index < 0) {
        if (!addModule(baseName, handle)) {
            dlclose(handle);
            return report(interp, opt, "%s: Failed to link to library %s at level %i in %s\r\n",
                          cmd, fileName.c_str(), lvl, proc);
        }
        index = _global_lib_module_count - 1;
    }

    // 13. The exports.
    auto getFunctions = lookup<dovekGetFunctionListFn>(handle, DOVEK_EXPORT_GET_FUNCTION_LIST);
    auto getCommands = lookup<dovekGetCommandListFn>(handle, DOVEK_EXPORT_GET_COMMAND_LIST);
    auto getCount = lookup<dovekGetExportCountFn>(handle, DOVEK_EXPORT_GET_EXPORT_COUNT);
    auto exportRoutines =
        lookup<dovekExportCommonRoutinesFn>(handle, DOVEK_EXPORT_COMMON_ROUTINES);
    if (!opt.unload) {
        if (auto init = lookup<dovekLibInitFn>(handle, DOVEK_EXPORT_LIB_INIT)) init();
    }

    // 14. Register (or, for -unload, remove) the commands. Reports here do not end the
    // command. `registered` keeps the names this call registered, for a rollback.
    long count = 0;
    std::string listText;
    const char** names = nullptr;
    const char** functions = nullptr;
    int exportCount = 0;
    std::vector<std::string> registered;
    if (getFunctions && getCommands && getCount) {
        names = getCommands();
        functions = getFunctions();
        if (!names || !functions) {
            report(interp, opt, "%s: No exported functions found at level %i in %s\r\n", cmd,
                   lvl, proc);
            names = functions = nullptr;
        } else {
            exportCount = getCount();
        }
        for (int i = 0; i < exportCount; i++) {
            const char* fname = functions[i] ? functions[i] : "";
            const char* name = names[i] ? names[i] : "";
            auto handler = lookup<dovekCmdFunc>(handle, fname);
            if (!handler) {
                report(interp, opt,
                       "%s: No exported DLL function '%s' in library %s at level %i in %s\r\n",
                       cmd, fname, fileName.c_str(), lvl, proc);
                continue;
            }
            if (opt.unload) {
                if (dovekUnregisterCommandsByHandler(interp, handler)) count++;
                continue;
            }
            if (opt.replace) dovekUnregisterCommand(interp, name);
            int rc = dovekRegisterCommand(interp, name, handler, nullptr, DOVEK_CMD_BUILTIN);
            if (rc == DOVEK_DEFINED) {
                report(interp, opt, "lib: Command '%s' already defined at level %i in %s\r\n",
                       name, lvl, proc);
            } else if (rc != 0) {
                report(interp, opt,
                       "%s: Failed to register command '%s' -> '%s' at level %i in %s\r\n", cmd,
                       name, fname, lvl, proc);
            } else {
                if (talk) plat::console_printf("%s: Loaded command '%s'\r\n", cmd, name);
                listText += name;
                listText += ' ';
                registered.push_back(name);
                count++;
            }
        }
    }

    // 15. Unload: close the library and drop its entry.
    if (opt.unload) {
        dlclose(handle);
        removeModule(index);
        index = -1;
    }

    // 16. Result.
    if (opt.list && !opt.unload) {
        rtrimBlanks(listText);
        dovekSetResult(interp, listText.c_str());
    } else {
        if (talk) {
            if (opt.unload)
                plat::console_printf("%s: Unloaded '%s'\r\n", cmd, fileName.c_str());
            else
                plat::console_printf("%s: Loaded %s - %li command(s)'\r\n", cmd,
                                     fileName.c_str(), count);
        }
        char num[24];
        snprintf(num, sizeof num, "%li", count);
        dovekSetResult(interp, num);
    }

    // 17, 18. Hand the routines over; a plug-in that does not take all of them is removed
    // again: the commands this call registered, the library and its entry. Commands of the
    // same names that existed before (refused as already defined) stay.
    if (opt.unload || !exportRoutines) return 0;
    const dovekCommonRoutines& r = kCommonRoutines;
    int accepted = exportRoutines(r.getVar, r.setVar, r.appendStr, r.freeStr, r.frameAtLevel,
                                  r.findCommand, r.getCommand, r.tokenise, r.freeArgv,
                                  r.setResult, r.hostMalloc, r.hostFree, r.getArrayElement,
                                  r.setArrayElement, r.addArgv, r.unsetVar, r.setEngine);
    if (accepted == DOVEK_COMMON_ROUTINE_COUNT) return 0;
    for (const std::string& name : registered) dovekUnregisterCommand(interp, name.c_str());
    dlclose(handle);
    removeModule(index);
    // Nothing stays loaded, so the result must not claim registered commands.
    dovekSetResult(interp, "0");
    return report(interp, opt,
                  "lib: Error exporting common functions for '%s'. Check library version "
                  "(%li export(s))\r\n",
                  baseName, (long)accepted);
}

}  // namespace

int dovekCommandLib(dovekInterp* interp, int argc, char** argv, void*) {
    _global_line = __LINE__;
    try {
        return commandLib(interp, argc, argv);
    } catch (const std::exception& e) {
        std::string where = std::string(argc > 0 && argv[0] ? argv[0] : "lib") +
                            ": Unhandled exception";
        dovekReportException(where.c_str(), e.what());
        throw;
    } catch (...) {
        std::string where = std::string(argc > 0 && argv[0] ? argv[0] : "lib") +
                            ": Unhandled exception";
        dovekReportException(where.c_str(), nullptr);
        throw;
    }
}
