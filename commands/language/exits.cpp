// Errors and exits: `error`, `catch`, `try`, `cmdcount`, `die`, `exit`, `stop`, `halt` and
// `resume`.
//
// The error variables are plain text variables: `::errorMsg` (also written by the error
// reporter), `::errorInfo`, `::errorCode` and `::errorLine`. `catch` and `cmdcount` turn
// every code of their script into ok; `try` runs its handler on error and on stop (a wrong
// argument count answers stop). `exit` and `die` answer the exit code and `stop` the stop
// code: they end the script, never the process.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/commands.h"
#include "core/lists.h"
#include "support/console.h"
#include "support/crtnum.h"
#include "support/strings.h"

namespace {

// Sets the quiet flag for the length of one evaluation and clears it on every way out.
struct QuietScope {
    bool on;
    explicit QuietScope(bool q) : on(q) {
        if (on) _global_quiet = 1;
    }
    ~QuietScope() {
        if (on) _global_quiet = 0;
    }
};

int evalQuiet(dovekInterp* interp, const char* script, bool quiet) {
    QuietScope q(quiet);
    return dovekEval(interp, script);
}

// Empties the error variables named prefix + "errorInfo" ... in interp.
void resetErrorVars(dovekInterp* interp, const char* prefix) {
    std::string p = prefix;
    dovekSetVar(interp, (p + "errorInfo").c_str(), "");
    dovekSetVar(interp, (p + "errorCode").c_str(), "0");
    dovekSetVar(interp, (p + "errorLine").c_str(), "0");
}

}  // namespace

// error message ?info? ?code? ?line?
int dovekCommandError(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    dovekInterp* cur = _pglobal_interp ? _pglobal_interp : interp;
    dovekSetVar(cur, "::errorMsg", argv[1]);
    if (argc > 2) dovekSetVar(cur, "::errorInfo", argv[2]);
    if (argc > 3) dovekSetVar(cur, "::errorCode", argv[3]);
    if (argc > 4) dovekSetVar(cur, "::errorLine", argv[4]);
    dovekSetResult(interp, argv[1]);
    return argc > 3 ? (int)crt_atol(argv[3]) : DOVEK_ERROR;
}

// catch script ?varname? ?-quiet?
int dovekCommandCatch(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* var = argc > 2 ? argv[2] : nullptr;
    bool quiet = false;
    for (int i = 2; i < argc; i++)
        if (strcmp(argv[i], "-quiet") == 0) quiet = true;
    if (var) dovekSetVar(interp, var, "");
    if (interp == _pglobal_interp) resetErrorVars(interp, "::");

    int code = evalQuiet(interp, argv[1], quiet);
    std::string copy = dovekResultText(interp);
    if (code == DOVEK_OK) {
        if (var && !copy.empty()) dovekSetVar(interp, var, copy.c_str());
    } else if (dovekGetVar(interp, "::errorMsg", -1)) {
        dovekSetVar(interp, "::errorMsg", copy.c_str());  // marks the variable changed
        if (var)
            dovekSetVar(interp, var,
                        copy.empty() ? "catch: Exception trapped setting variable arg"
                                     : copy.c_str());
    } else if (var) {
        dovekSetVar(interp, var, "catch: Exception accessing errorMsg");
    }
    char buf[16];
    snprintf(buf, sizeof buf, "%i", code);
    dovekSetResult(interp, buf);
    return DOVEK_OK;
}

// try script catch handler ?-quiet?
int dovekCommandTry(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return dovekArgCountError(interp, argc, argv);
    if (strcmp(argv[2], "catch") != 0) {
        dovekSetErrorMsg(interp,
                         "%s: Error: Syntax is: try {code} catch {code} at level %i in %s\r\n",
                         argv[0], dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    bool quiet = false;
    for (int i = 4; i < argc; i++)
        if (strcmp(argv[i], "-quiet") == 0) quiet = true;
    // Named without "::": inside a procedure these are variables of its frame.
    resetErrorVars(interp, "");
    int code = evalQuiet(interp, argv[1], quiet);
    if (code == DOVEK_ERROR || code == DOVEK_STOP) code = evalQuiet(interp, argv[3], quiet);
    return code;
}

// cmdcount, cmdcount -reset, cmdcount script ?varname?
int dovekCommandCmdcount(dovekInterp* interp, int argc, char** argv, void*) {
    char buf[64];
    if (argc < 2) {
        // The counter is shown as the 32-bit long it was.
        snprintf(buf, sizeof buf, "%li", (long)(int32_t)interp->cmd_counter);
        dovekSetResult(interp, buf);
        return DOVEK_OK;
    }
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-reset") == 0) {
            interp->cmd_counter = 0;
            dovekSetResult(interp, "0");
            return DOVEK_OK;
        }
    }
    const char* var = argc > 2 ? argv[2] : nullptr;
    if (var) dovekSetVar(interp, var, "");
    resetErrorVars(interp, "::");
    unsigned int before = interp->cmd_counter;
    int code = dovekEval(interp, argv[1]);
    unsigned int after = interp->cmd_counter;
    if (var) {
        if (code == DOVEK_OK) {
            std::string r = dovekResultText(interp);
            dovekSetVar(interp, var, r.c_str());
        } else if (dovekVar* m = dovekGetVar(interp, "::errorMsg", -1)) {
            std::string msg = m->val ? m->val : "";
            dovekSetVar(interp, var, msg.c_str());
        } else {
            snprintf(buf, sizeof buf, "%s: Exception (Code %i)", argv[0], code);
            dovekSetVar(interp, var, buf);
        }
    }
    snprintf(buf, sizeof buf, "%i", (int)(after - before));
    dovekSetResult(interp, buf);
    return DOVEK_OK;
}

// die ?message? ?-code value?
int dovekCommandDie(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc > 1) {
        dovekUnescape(argv[1]);
        SafeWriteFile(argv[1]);  // whole, however long
        SafeWriteFile("\r\n");
    }
    for (int i = 2; i < argc - 1; i++)
        if (strcmp(argv[i], "-code") == 0) dovekSetResult(interp, argv[i + 1]);
    SetTextColour(7);
    return DOVEK_EXIT;
}

// exit ?value?
int dovekCommandExit(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc > 1) dovekSetResult(interp, argv[1]);
    return DOVEK_EXIT;
}

// stop: leaves the result alone.
int dovekCommandStop(dovekInterp*, int, char**, void*) { return DOVEK_STOP; }

// halt sets single-stepping (only while the option breakpoint is on); resume clears it.
int dovekCommandHaltResume(dovekInterp*, int, char** argv, void*) {
    if (str_icmp(argv[0], "halt") == 0) {
        if (_option_breakpoint) _global_halt = 1;
    } else if (str_icmp(argv[0], "resume") == 0) {
        _global_halt = 0;
    }
    return DOVEK_OK;
}
