// Result codes, the error reporter, core error codes, the wrong-argument routine and the
// exception report.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/dovek.h"
#include "platform/console.h"
#include "support/console.h"
#include "support/stack.h"

// Turns result and error codes into text, records failures in the script variables ::errorCode and
// ::errorMsg, and prints reports to the console. A formatted message goes through
// dovekSetErrorMsg, which stores it, offers it to the script's on_error command and prints only
// when no such command ran. Two flags, _global_in_on_error and g_recordingMessage, mute messages
// raised while one is already being handled. The evaluator asks dovekLastReportPrinted afterwards
// whether the text reached the console, and only then adds its context line.
int dovekCommandHelp(dovekInterp*, int, char**, void*) __attribute__((weak));

namespace {

// Indexed by result code, so the order is fixed; dovekResultName's upper bound of 8 must change
// along with the table.
const char* const kResultNames[9] = {"ok",   "error", "return", "break",  "continue",
                                     "exit", "stop",  "goto",   "defined"};

const char* const kErrorTexts[8] = {"No error",
                                    "Syntax error",
                                    "Expected integer",
                                    "Stack overflow",
                                    "Error calling Velement",
                                    "Memory allocation",
                                    "Can't unset a struct member",
                                    "Error"};

int g_lastReportPrinted = 0;
int g_recordingMessage = 0;  // ::errorMsg is being assigned (its own failure is not reported)

void setErrorCodeVar(dovekInterp* interp, int code) {
    char buf[16];
    snprintf(buf, sizeof buf, "%d", code);
    dovekSetVar(interp, "::errorCode", buf);
}

// Prints the call trace, newest entry first.
void printCallTrace() {
    // With no trace stack the count is 0 and nothing is printed.
    Stack* st = _global_call_trace;
    int n = st ? st->count() : 0;
    for (int i = n - 1; i >= 0; i--) {
        const char* entry = (const char*)st->item(i);
        if (i == n - 1) {
            SetTextColour(14);
            ConsolePrintf("   At:");
        } else {
            SetTextColour(6);
            ConsolePrintf("   In:");
        }
        ResetTextColour();
        if (entry) {
            // Only the printed length shrinks; the text held by the stack is left unmodified.
            size_t len = strlen(entry);
            while (len > 0 && strchr("\r\n\t ", entry[len - 1])) len--;
            ConsolePrintf(" %.*s", (int)len, entry);
        } else {
            ConsolePrintf("[???]");
        }
        FillToEol(' ');
        ConsolePrintf("\r\n");
    }
}

}  // namespace

int dovekLastReportPrinted() { return g_lastReportPrinted; }

// Passing an interpreter also writes the code to ::errorCode; pass null to get the name alone. An
// out-of-range code leaves the variable untouched.
const char* dovekResultName(dovekInterp* interp, int code) {
    if (code < 0 || code > 8) return "Unhandled error";
    if (interp) setErrorCodeVar(interp, code);
    return kResultNames[code];
}

// Unlike dovekResultName, this answers null for a code outside 0 to 7, so callers must check.
const char* dovekErrorText(int code) {
    if (code < 0 || code > 7) return nullptr;
    return kErrorTexts[code];
}

// Answers 1 when a handler ran, whatever that handler returned.
int dovekCallOnError(dovekInterp* interp) {
    int ran = 0;
    _global_in_on_error = 1;
    dovekCmd* cmd = interp ? dovekGetCommand(interp, "on_error") : nullptr;
    if (cmd && cmd->func) {
        // Copied out first, so the call does not depend on the command record should the handler
        // redefine on_error.
        dovekCmdFunc f = cmd->func;
        void* pd = cmd->privdata;
        char w0[] = "on_error";
        char* argv[] = {w0, nullptr};
        try {
            f(interp, 1, argv, pd);
        } catch (...) {
            // Left set, the flag would mute every later dovekSetErrorMsg call.
            _global_in_on_error = 0;
            throw;
        }
        ran = 1;
    }
    _global_in_on_error = 0;
    return ran;
}

// Answers 0 when the message was muted or on_error took it, otherwise 1, even if nothing was
// printed. The message is stored before on_error runs, so the handler can read it from ::errorMsg.
int dovekSetErrorMsg(dovekInterp* interp, const char* format, ...) {
    // Cleared ahead of the early return, so a muted call cannot leave the previous report's 1
    // behind.
    g_lastReportPrinted = 0;
    if (_global_in_on_error || g_recordingMessage) return 0;
    ShowConsole();
    if (!format || !*format) return 1;
    char msg[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(msg, sizeof msg, format, ap);
    va_end(ap);
    if (interp) {
        g_recordingMessage = 1;
        dovekSetVar(interp, "::errorMsg", msg);
        g_recordingMessage = 0;
    }
    // Quiet lasts for one message: it is still recorded, but neither on_error nor the console sees
    // it.
    if (_global_quiet) {
        _global_quiet = 0;
        return 1;
    }
    if (dovekCallOnError(interp)) return 0;
    // The message text itself needs verbose; halt or debug alone gives at most a heading and the
    // call trace.
    if (_global_halt || _global_debug || _option_verbose) {
        if (_global_halt) {
            SetTextColour(0xE0);
            ConsolePrintf("Breakpoint ");
        } else if (_option_stacktrace) {
            SetTextColour(0x4F);
            ConsolePrintf("Error: ");
        }
        ResetTextColour();
        if (_option_verbose) {
            size_t len = strlen(msg);
            int removed = 0;
            // "Bad\r\n" prints as "Bad ", then the colour reset, then one line break. A message
            // without a final newline leaves the line open, which noVariable relies on to append
            // its context.
            if (len > 0 && msg[len - 1] == '\n') {
                while (len > 0 && (msg[len - 1] == '\r' || msg[len - 1] == '\n')) len--;
                msg[len] = 0;
                removed = 1;
            }
            ConsolePrintf("%s ", msg);
            ResetTextColour();
            if (removed) ConsolePrintf("\r\n");
            g_lastReportPrinted = 1;
        }
        if (_option_stacktrace) {
            ConsolePrintf("\r\n");
            printCallTrace();
        }
        ResetTextColour();
    }
    return 1;
}

// The variables get the code and its fixed text, while where goes only to the console: a parse
// error stores "1" and "Syntax error". on_error is not run.
void dovekSetErrorCode(dovekInterp* interp, int code, const char* where) {
    if (code < 0 || code > 7) return;
    if ((_global_debug || _option_verbose) && where)
        ConsolePrintf("%s: %s\r\n", where, kErrorTexts[code]);
    if (!interp) return;
    setErrorCodeVar(interp, code);
    dovekSetVar(interp, "::errorMsg", kErrorTexts[code]);
}

// A last word of /? or --help turns the call into a help request: "foo a /?" runs "help foo" and
// answers with its result. Otherwise the words are listed and DOVEK_STOP ends the evaluation.
int dovekArgCountError(dovekInterp* interp, int argc, char** argv, const char*) {
    ResetTextColour();
    if (argc > 1 && argv && argv[argc - 1] &&
        (strcmp(argv[argc - 1], "/?") == 0 || strcasecmp(argv[argc - 1], "--help") == 0)) {
        // The `help` command as registered now (a script may have replaced it), else the
        // help module's own handler.
        dovekCmdFunc help = dovekCommandHelp;
        void* pd = nullptr;
        if (dovekCmd* c = interp ? dovekGetCommand(interp, "help") : nullptr) {
            help = c->func;
            pd = c->privdata;
        }
        // Null when the help module is not linked and no command replaces it; the ordinary report
        // follows then.
        if (help) {
            char w0[] = "help";
            char* hv[] = {w0, argv[0], nullptr};
            return help(interp, 2, hv, pd);
        }
    }
    if (argc < 1 || !argv) return 1;
    const char* cmd = argv[0] ? argv[0] : "";
    ConsolePrintf("Wrong number of args (%i) for '%.50s' in %s\r\n\r\n", argc, cmd,
                  dovekProcName(interp));
    ConsolePrintf("Arg\tValue\r\n");
    for (int i = 0; i < argc; i++) {
        const char* w = argv[i] ? argv[i] : "";
        if (strlen(w) < 30)
            ConsolePrintf("%li:\t%-.50s\r\n", (long)i, w);
        else
            ConsolePrintf("%li:\t%-.50s...\r\n", (long)i, w);
    }
    ConsolePrintf("\r\nArguments may need enclosing [] {} or \"\". Try: help %s\r\n", cmd);
    if (interp) {
        dovekSetVar(interp, "::errorCode", "6");
        dovekSetVar(interp, "::errorMsg", "Wrong number of arguments");
    }
    return DOVEK_STOP;
}

// Only prints; the evaluator rethrows the exception afterwards. The evaluator sets _global_line
// from its own C++ source line, so the number is not a script line.
void dovekReportException(const char* where, const char* detail) {
    if (!_option_verbose && !_global_debug) return;
    SetTextColour(12);
    ConsolePrintf("\r\nException in '%s' at line %li", where ? where : "", _global_line);
    if (detail && *detail) ConsolePrintf(" (%s)", detail);
    ResetTextColour();
    ConsolePrintf("\r\n");
}
