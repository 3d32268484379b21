// Start-up of the host program and the road of a script that enters from outside.
#include "core/host.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <pwd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "core/literals.h"
#include "core/preproc.h"
#include "core/register.h"
#include "platform/console.h"
#include "support/console.h"
#include "support/files.h"
#include "support/ini.h"
#include "support/pager.h"
#include "support/random.h"
#include "support/strings.h"
#include "support/sysinfo.h"

extern const char dovek_embedded_script[];

namespace {

[[noreturn]] void endProcess(int code) {
    plat::console_flush();
    fflush(stderr);
    exit(code);
}

void onAbortSignal(int) { hostAbnormalEnd(); }

struct ThreadCall {
    int (*fn)(int, char**);
    int argc;
    char** argv;
    int result;
};

void* threadMain(void* p) {
    ThreadCall* call = static_cast<ThreadCall*>(p);
    try {
        call->result = call->fn(call->argc, call->argv);
    } catch (...) {
        hostAbnormalEnd();
    }
    return nullptr;
}

// Builds the argument vector the script is given: slot 0 "drawlet.exe", then a copy of
// every process argument, the program path included. *count receives argc + 1.
char** buildArgVector(int argc, char** argv, int* count) {
    *count = 0;
    char** v = static_cast<char**>(calloc((size_t)argc + 1, sizeof(char*)));
    if (!v) return nullptr;
    v[0] = strdup("drawlet.exe");
    for (int i = 0; i < argc; i++) v[i + 1] = strdup(argv[i] ? argv[i] : "");
    *count = argc + 1;
    return v;
}

// out (kPathBuf bytes) becomes folder + "drawlet.ini", or "" when that does not fit.
void settingsFileIn(char* out, const char* folder) {
    out[0] = 0;
    std::string path = std::string(folder) + "drawlet" + ".ini";
    if (path.size() < (size_t)kPathBuf) memcpy(out, path.c_str(), path.size() + 1);
}

}  // namespace

// ---- The program -----------------------------------------------------------------------

[[noreturn]] void hostAbnormalEnd() {
    plat::fatal_exit("\r\nabnormal program termination\r\n");
}

void hostInstallFaultHandlers() {
    std::set_terminate([] { hostAbnormalEnd(); });
    signal(SIGABRT, onAbortSignal);
}

int hostRunWithLargeStack(int (*fn)(int, char**), int argc, char** argv) {
    ThreadCall call{fn, argc, argv, 0};
    pthread_attr_t attr;
    pthread_t thread;
    bool started = false;
    if (pthread_attr_init(&attr) == 0) {
        if (pthread_attr_setstacksize(&attr, kHostStackSize) == 0 &&
            pthread_create(&thread, &attr, threadMain, &call) == 0)
            started = true;
        pthread_attr_destroy(&attr);
    }
    if (!started) {
        threadMain(&call);
        return call.result;
    }
    pthread_join(thread, nullptr);
    return call.result;
}

int hostMain(int argc, char** argv) {
    return hostMainWithScript(argc, argv, dovek_embedded_script);
}

int hostMainWithScript(int argc, char** argv, const char* scriptText) {
    hostPrepareProcess();

    // Standard output has no text mode here: every message carries its own "\r\n".

    int echo = 0;
    for (int i = 1; i < argc; i++) {
        if (str_icmp(argv[i], "/echo") == 0) echo = 1;
        // "/debug" is accepted and changes nothing.
    }

    // Checked argument by argument, so an earlier failure wins over a later "/?".
    int plain = 0;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (strchr(arg, '"')) {
            plat::console_printf(
                "Syntax error: Embedded \" found. Don't end quoted paths with a \\ character\n");
            endProcess(4);
        }
        if (arg[0] != '/') {
            if (plain == 10) {
                plat::console_printf("%s%s", "Too many parameters", ": use Drawlet /? for help\n");
                endProcess(1);
            }
            plain++;
        }
        if (strcmp(arg, "/?") == 0) showUsageAndExit();
    }

    // The host's interpreter and its script live until the process ends. (A process that
    // starts the host more than once, as the tests do, gets the previous ones freed first.)
    static dovekInterp interp;
    static char* script = nullptr;
    if (interp.callframe) dovekFreeInterp(&interp);
    free(script);
    hostCreateInterp(&interp);
    hostReadSettings();

    script = strdup(scriptText ? scriptText : "");
    hostSetArguments(&interp, argc, argv);
    if (hostRunScript(&interp, &script, "", echo) < 0) return 1;
    plat::console_flush();
    return 0;
}

// ---- Start-up steps --------------------------------------------------------------------

void hostPrepareProcess() {
    OpenConsole(0);
    // The runtime's generator from the clock, then again from the first MT19937 draw.
    RandSeed(0);
    crt_srand((unsigned)MTRandRange(0, 32767));
}

int hostCreateInterp(dovekInterp* interp) {
    memset(interp, 0, sizeof *interp);
    if (dovekInitInterp(interp) != 0) return 1;
    dovekRegisterCommands(interp, 0);
    return 0;
}

void hostReadSettings() {
    // The settings folder "drawlet" under the local application-data folder.
    char settingsFolder[kPathBuf] = "";
    if (char* appdata = GetSpecialFolder(28)) {
        std::string path = appdata;
        ole_free(appdata);
        if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
        path += "drawlet/";
        if (path.size() < (size_t)kPathBuf) {
            if (!FolderExists(path.c_str())) CreatePath(path.c_str());
            memcpy(settingsFolder, path.c_str(), path.size() + 1);
        }
    }

    // The program folder, as a full path with a trailing separator.
    char programFolder[kPathBuf] = "";
    if (char* folder = GetExeFolder(nullptr)) {
        FullPath(folder, programFolder);
        free(folder);
        if (programFolder[0] && strlen(programFolder) < kPathBuf - 1) addtrail(programFolder, '/');
    }

    // A path that does not fit is left empty (never cut), so no file is read.
    char settingsFile[kPathBuf] = "";
    settingsFileIn(settingsFile, programFolder);
    if (!FileExists(settingsFile) && settingsFolder[0]) settingsFileIn(settingsFile, settingsFolder);

    // Ten keys are read; none of them has a use yet.
    int flag = 0;
    ReadIniBool(settingsFile, "Config", "Silent", &flag);
    ReadIniBool(settingsFile, "Config", "Status", &flag);
    ReadIniBool(settingsFile, "Config", "NoBoxOpenSignal", &flag);
    ReadIniBool(settingsFile, "Config", "ShowDemo", &flag);
    static const char* const kStringKeys[] = {"Script",      "SoundLeft",    "SoundRight",
                                              "SoundNormal", "SoundReverse", "SoundAnnunciator"};
    char value[kPathBuf];
    for (const char* key : kStringKeys) ReadIniString(value, settingsFile, "Config", key);
}

int hostSetArguments(dovekInterp* interp, int argc, char** argv) {
    int count = 0;
    char** vector = buildArgVector(argc, argv, &count);
    int answer = dovekSetStartupVars(interp, count, vector);
    freeargv(&vector, count);
    return answer;
}

// ---- The road of a script from outside -------------------------------------------------

int hostPreprocess(char** script, const char* fileName) {
    return dovekPreprocessScript(script, fileName ? fileName : "", 1);
}

int hostConvertLiterals(char** script) {
    return dovekConvertNumericLiterals(script);
}

int hostRunScript(dovekInterp* interp, char** script, const char* fileName, int echo) {
    if (hostPreprocess(script, fileName) < 1) {
        if (script) {
            free(*script);
            *script = nullptr;
        }
        return -1;
    }
    hostConvertLiterals(script);
    if (echo) {
        plat::console_write(*script, strlen(*script));
        plat::console_write("\n", 1);
        plat::console_flush();
        return 0;
    }
    int code;
    try {
        code = dovekEval(interp, *script, 0, 0);
    } catch (...) {
        hostAbnormalEnd();
    }
    plat::console_flush();
    return code;
}

// ---- Host routines ---------------------------------------------------------------------

char* hostModulePath(void* module) {
    if (!module) {
        char buf[4096];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) return nullptr;
        buf[n] = 0;
        return strdup(buf);
    }
    struct link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name)
        return nullptr;
    return strdup(map->l_name);
}

char* GetExeFolder(void* module) {
    char* path = hostModulePath(module);
    if (!path) return nullptr;
    char* sep = strrchr(path, '/');
    char* back = strrchr(path, '\\');
    if (back && (!sep || back > sep)) sep = back;
    if (!sep) {
        free(path);
        return nullptr;
    }
    if (sep == path) sep++;  // the root folder keeps its one separator
    *sep = 0;
    if (!*path) {
        free(path);
        return nullptr;
    }
    return path;
}

void dovekSetConsoleTitle(const char* scriptName) {
    // Elevation (and membership of the administrators) means running as root here; any
    // other account shows its name, when it fits in 24 characters.
    char* title = nullptr;
    appendstr(&title, "Dovek");
    if (IsElevated()) {
        appendstr(&title, " [Elevated]");
    } else {
        char* account = GetUserNameBstr();
        appendstr(&title, " ");
        appendstr(&title, account ? account : "");
        ole_free(account);
    }
    appendstr(&title, " - ");
    if (scriptName && *scriptName) appendstr(&title, scriptName, 80);
    else appendstr(&title, "<No file>");
    plat::console_set_title(title ? title : "Dovek");
    freestr(&title);
}

void hostShowUsage() {
    // Through the pager with its title bar; it pages only on a terminal.
    PageText(const_cast<char**>(dovekUsageLines), kUsageLineCount, 0, 15, 0, 0, 1, 1, nullptr,
             0);
}

void showUsageAndExit() {
    hostShowUsage();
    ClearConsoleIcon();
    endProcess(0);
}
