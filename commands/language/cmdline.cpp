// The interactive command line (`cli`, and `interp` after its script) and the commands
// around it: `prompt` sets the prompt's format, `logo` prints the banner, `load` reads a
// script file into memory (or a variable) and `run` runs the kept script with its own argv
// and argc.
//
// Lines are read from descriptor 0 a byte at a time, so nothing is read ahead of the line
// (the key source reads the same descriptor).
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/language/script.h"
#include "core/dovek.h"
#include "core/host.h"
#include "core/lists.h"
#include "core/literals.h"
#include "core/preproc.h"
#include "platform/console.h"
#include "support/console.h"
#include "support/crtnum.h"
#include "support/files.h"
#include "support/ini.h"
#include "support/macros.h"
#include "support/numtext.h"
#include "support/strings.h"

namespace {

// With the codes that dovekCommandLinePrompt knows, user "me", host "box" and a command counter of
// 12 this shows "me@box 12>".
const char kDefaultPrompt[] = "$u@$h$s$k$g";

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not expanded again. The searched text must not be empty: with an empty replacement the loop
// would then never end.
void replaceAll(std::string& s, const char* find, const std::string& repl) {
    size_t n = strlen(find);
    for (size_t at = s.find(find); at != std::string::npos; at = s.find(find, at + repl.size()))
        s.replace(at, n, repl);
}

// LINE_END and LINE_FAILED are given only when no byte of a line was read. A last line without a
// line end still counts as LINE_READ.
enum LineRead { LINE_READ, LINE_END, LINE_FAILED };

// One line without its line end. The whole line is read however long it is, so no tail of
// it is ever run as a command of its own.
LineRead readLine(std::string& line) {
    line.clear();
    for (;;) {
        char c;
        ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n == 1) {
            if (c == '\n') break;
            line += c;
            continue;
        }
        // A signal that interrupts the read is no failure; the same byte is asked for again.
        if (n < 0 && errno == EINTR) continue;
        // Input that ends or fails in the middle of a line still delivers what was read. The next
        // call then meets the end or the failure with an empty line and reports it.
        if (!line.empty()) break;
        return n == 0 ? LINE_END : LINE_FAILED;
    }
    // One carriage return goes, so "exit\r\n" from a file with CRLF line ends is read as "exit".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return LINE_READ;
}

// A line that starts the command `source` (after blanks, tabs, "{" and "[").
bool startsSource(const std::string& line) {
    size_t i = line.find_first_not_of(" \t{[");
    // A match proves that six characters follow i, so the index i + 6 below reaches the terminator
    // at worst.
    if (i == std::string::npos || str_nicmp(line.c_str() + i, "source", 6) != 0) return false;
    // "[source a.tcl]" matches at i = 1 and has a blank next, so it counts. "sourced x" has a "d"
    // there, and a bare "source" has the terminator, so neither does.
    char next = line.c_str()[i + 6];
    return next == ' ' || next == '\t' || next == '}' || next == ']';
}

bool hasEscapeSequence(const std::string& line) {
    // Stops one short of the end because a backslash is judged by the character after it; a
    // backslash that ends the line does not count.
    for (size_t i = 0; i + 1 < line.size(); i++)
        if (line[i] == '\\' && strchr("tn\"\\", line[i + 1])) return true;
    return false;
}

// Called just before a line or a script is evaluated, so that what the variables show afterwards
// comes from that evaluation and not from an earlier one.
void resetErrorVariables(dovekInterp* interp) {
    dovekSetVar(interp, "::errorCode", "0");
    dovekSetVar(interp, "::errorInfo", "");
    dovekSetVar(interp, "::errorLine", "0");
    dovekSetVar(interp, "::errorMsg", "");
}

// Puts the option escape back on every way out.
struct EscapeSaved {
    // The value is taken when the object is created, so it must be declared before the first
    // change to _option_escape.
    unsigned short saved = _option_escape;
    ~EscapeSaved() { _option_escape = saved; }
};

}  // namespace

// Builds the prompt by replacing one "$" code after another in the format. Text put in by one step
// is searched by the later steps, so the order of the steps matters. The result is a heap string
// that the caller frees.
char* dovekCommandLinePrompt(dovekInterp* interp, const char* hostName, const char* format) {
    const char* host = hostName ? hostName : "";
    std::string user = dovekUserName();
    std::string p;
    // Without a format the prompt is "user@host>", or "Dovek>" when either name is empty.
    if (!format || !*format) {
        if (!user.empty() && *host) p = user + "@" + host + ">";
        else p = "Dovek>";
        return strdup(p.c_str());
    }
    p = format;
    // "$s" and "$h" have to be replaced before "$t" brings in "$hh:$ii:$ss". Later they would take
    // the front of "$hh" and "$ss" and spoil the time.
    replaceAll(p, "$s", " ");
    replaceAll(p, "$c", "(");
    replaceAll(p, "$f", ")");
    replaceAll(p, "$g", ">");
    replaceAll(p, "$h", host);
    // The date and the time go through the marks "<D>" and "<T>", so a format that holds these
    // marks literally shows the date or the time as well.
    replaceAll(p, "$d", "<D>");
    replaceAll(p, "<D>", "$dd-$mm-$yyyy");
    replaceAll(p, "$t", "<T>");
    replaceAll(p, "<T>", "$hh:$ii:$ss");
    // The macro call gets the address of the pointer and may exchange the buffer, so it works on a
    // heap copy. If it leaves a null pointer, p keeps its text from before the call.
    char* expanded = strdup(p.c_str());
    ExpandDollarMacrosNow(&expanded);
    if (expanded) p = expanded;
    free(expanded);
    char counter[32];
    snprintf(counter, sizeof counter, "%lu", (unsigned long)interp->cmd_counter);
    replaceAll(p, "$k", counter);
    // Done after the "<D>" and "<T>" steps, so a "<" that comes from "$l" cannot form one of these
    // marks.
    replaceAll(p, "$l", "<");
    char cwd[4096];
    // When the folder cannot be read, "$p" stays in the prompt as it was typed.
    if (getcwd(cwd, sizeof cwd)) replaceAll(p, "$p", cwd);
    // A folder here never starts with a drive letter: "$n" shows nothing.
    replaceAll(p, "$n", "");
    replaceAll(p, "$u", user);
    replaceAll(p, "$_", "\n");
    return strdup(p.c_str());
}

// Prompts, reads and evaluates until exit or the end of the input. It returns the number read from
// the last result that was not empty: a line with the result "3" followed by lines without a
// result gives 3.
int dovekCommandLineLoop(dovekInterp* interp, const char* hostName, const char* promptFormat) {
    EscapeSaved escape;
    _global_script_path[0] = 0;
    ShowConsoleCursor();
    const bool terminal = isatty(STDIN_FILENO) != 0;
    int value = 0;
    int code = DOVEK_OK;
    std::string line;
    for (;;) {
        // A `source` line sets the mark further down and nothing else in the loop takes it back,
        // so it is cleared before each prompt. Otherwise `load` and `run` would stay refused.
        _global_script_running = 0;
        int on = 0;
        // Read again for every prompt, so a changed setting counts from the next line on. Unless
        // the call returns 1, the option stays as it is.
        if (ReadIniBool(_global_settings_path, "Config", "BackslashEscapes", &on) == 1)
            _option_escape = on ? 1 : 0;
        // Comes after the setting is read because autoexec overrules it.
        if (_option_autoexec) _option_escape = 0;
        interp->nested_code = 0;

        char* prompt = dovekCommandLinePrompt(interp, hostName, promptFormat);
        ConsolePrintf("%s ", prompt ? prompt : "");
        free(prompt);
        // The prompt has no line end and readLine reads the descriptor directly, so the prompt
        // must be written out here before the read waits.
        plat::console_flush();
        dovekSetConsoleTitle(_global_script_path);

        LineRead got = readLine(line);
        // End of input of a pipe or file ends the command line as exit does; on a terminal
        // Ctrl-D is an empty line, and a failing read ends it too.
        if (got == LINE_FAILED || (got == LINE_END && !terminal)) return value;
        // An empty line evaluates nothing. It only prints the status line again, with the code of
        // the last evaluated line.
        if (!line.empty()) {
            // A heap copy, because the preprocessor and the literal conversion take the pointer's
            // address and may exchange the text.
            char* text = strdup(line.c_str());
            if (!text) return value;
            if (_option_preprocessor && dovekPreprocessScript(&text, "cli", 1) > 0)
                dovekConvertNumericLiterals(&text);
            // Preprocessing may leave no text; then nothing is evaluated and the code stays that
            // of an earlier line.
            if (text && *text) {
                if (!_option_escape && hasEscapeSequence(text))
                    ConsolePrintf("Note: Backslash escapes are disabled in the CLI with autoexec "
                                  "ON + escape OFF\n");
                resetErrorVariables(interp);
                // Must be set before the evaluation: `load` and `run` test the mark and refuse
                // while the sourced file is running.
                if (startsSource(text)) _global_script_running = 1;
                code = dovekEval(interp, text);
                ResetTextColour();
                if (_option_autoexec) _option_escape = 0;
                const char* result = dovekResultText(interp);
                // An empty result keeps the earlier value, while the result "0" sets it back to
                // zero. This stands before the exit test, so the result text of an exit counts
                // too.
                if (*result) value = crt_atol(result);
                if (code == DOVEK_EXIT) {
                    free(text);
                    return value;
                }
                if (_option_console_echo && *result) ConsolePrintf("%s\r\n", result);
            }
            free(text);
        }
        ConsolePrintf("[%d:%s]\r\n", code, dovekResultName(interp, code));
    }
}

// Every value other than zero is an error here, so a command line whose last result was "5" makes
// `cli` fail.
int dovekCommandCli(dovekInterp* interp, int, char**, void*) {
    int value = dovekCommandLineLoop(interp, _global_host_name, _global_cli_prompt);
    return value != 0 ? DOVEK_ERROR : DOVEK_OK;
}

// Writes into the same text that `cli` hands to its loop, and the loop builds the prompt anew for
// each line, so a change shows at the next prompt. "-reset" wins in whatever position it stands.
int dovekCommandPrompt(dovekInterp*, int argc, char** argv, void*) {
    if (argc < 2) return DOVEK_OK;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-reset") == 0) {
            copystr(_global_cli_prompt, kDefaultPrompt, 256);
            return DOVEK_OK;
        }
    }
    copystr(_global_cli_prompt, argv[1], 256);
    return DOVEK_OK;
}

// Words 0, 2 and 3 give the colour, the column and the row, and "-" keeps a default. `logo - - 10
// 5` prints at column 10, row 5 in the default colour.
int dovekCommandLogo(dovekInterp*, int argc, char** argv, void*) {
    // Backslash escapes are applied to each line before it is printed.
    static const char* const kBanner[4] = {
        " ___               _",
        "|   \\\\ _____ _____| |__",
        "| |) / _ \\\\ V / -_) / /",
        "|___/\\\\___/\\\\_/\\\\___|_\\\\_\\\\",
    };
    // A shade of -1 means that none was given; then the last banner line has the same colour as
    // the others.
    int colour = 14, shade = -1;
    int col = WhereX(), row = WhereY();
    std::vector<const char*> words;
    for (int i = 1; i < argc; i++) {
        // The option and its value are taken out before positions are counted: `logo 12 -shade 8 -
        // 10` leaves the words 12, "-" and 10, so the column is 10.
        if (strcmp(argv[i], "-shade") == 0) {
            if (i + 1 < argc) shade = ColourValue(argv[++i]);
            continue;
        }
        words.push_back(argv[i]);
    }
    auto given = [&](size_t i) { return i < words.size() && strcmp(words[i], "-") != 0; };
    if (given(0)) colour = ColourValue(words[0]);
    if (given(2)) col = crt_atol(words[2]);
    if (given(3)) row = crt_atol(words[3]);
    if (col < 1) col = 1;
    if (row < 1) row = 1;
    // The cursor is moved only on a terminal. Into a pipe or a file the four lines simply follow
    // each other.
    const bool positioned = plat::console_is_terminal();
    for (int i = 0; i < 4; i++) {
        std::string text = kBanner[i];
        // Unescaping shortens the text in place, but the string keeps its old size, so it is cut
        // to the new terminator afterwards.
        dovekUnescape(text.data());
        text.resize(strlen(text.c_str()));
        if (positioned) GotoXY(col, row + i);
        SetTextColour(i == 3 && shade >= 0 ? shade : colour);
        ConsolePrintf("%s\r\n", text.c_str());
    }
    ResetTextColour();
    return DOVEK_OK;
}

// Reads the file, preprocesses it, converts its literals and trims its end. The text then becomes
// the kept script or, when a variable is named, that variable's value.
int dovekCommandLoad(dovekInterp* interp, int argc, char** argv, void*) {
    if (_global_script_running) {
        dovekSetErrorMsg(interp, "%s: Command is only available from the CLI at level %i in %s\r\n",
                         argv[0], dovekScriptLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (argc < 2) {
        if (!_global_script) ConsolePrintf("No script loaded\r\n");
        else
            ConsolePrintf("%s - %s byte(s)\r\n", _global_script_path,
                          FormatThousandsLong((int)strlen(_global_script), 0, ',', 3, 0));
        return DOVEK_OK;
    }
    // Cleared before the work starts, so a file that cannot be read leaves no script name behind.
    _global_script_path[0] = 0;
    if (strcmp(argv[1], "-clear") == 0) {
        free(_global_script);
        _global_script = nullptr;
        _global_script_loaded = 0;
        return DOVEK_OK;
    }
    bool quiet = false;
    const char* varName = nullptr;
    // The first word without a leading "-" names the variable. Other options are passed over
    // without an error.
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "-quiet") == 0) quiet = true;
        else if (argv[i][0] != '-' && !varName) varName = argv[i];
    }
    std::string file = argv[1];
    char ext[kPathBuf] = "";
    // getext is called only for a name shorter than ext. A longer name gets ".tcl" added and is
    // refused at the read.
    if (file.size() < (size_t)kPathBuf) getext(file.c_str(), ext);
    if (!ext[0]) file += ".tcl";
    // The old script goes before the new one is read. After a failed load, or a load into a
    // variable, no script is kept.
    free(_global_script);
    _global_script = nullptr;
    _global_script_loaded = 0;
    char* text = nullptr;
    // A name that does not fit the script-path text is refused whole, never cut.
    if (file.size() >= (size_t)kPathBuf || ReadFileBuffer(file.c_str(), &text, 0, "rb", 0) < 1) {
        free(text);
        dovekSetErrorMsg(interp, "%s: Error reading source file '%s' at level %i in %s\r\n",
                         argv[0], file.c_str(), dovekScriptLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    memcpy(_global_script_path, file.c_str(), file.size() + 1);
    // The escape option is on while the text is prepared and stored, and every return below puts
    // it back.
    EscapeSaved escape;
    _option_escape = 1;
    _global_ndebug = 0;
    if (_option_preprocessor) {
        int r = dovekPreprocessScript(&text, "load", 1);
        // DOVEK_PP_EXIT is no failure: loading goes on with the text as the preprocessor left it.
        if (r < 0 && r != DOVEK_PP_EXIT) {
            free(text);
            ResetTextColour();
            if (r == DOVEK_PP_FAILED)
                dovekSetErrorMsg(interp, "%s: %s File '%s' is empty at level %i in %s\r\n", argv[0],
                                 "Error", file.c_str(), dovekScriptLevel(interp),
                                 dovekProcName(interp));
            else
                dovekSetErrorMsg(interp, "%s: %s preprocessing file '%s' at level %i in %s\r\n",
                                 argv[0], "Error", file.c_str(), dovekScriptLevel(interp),
                                 dovekProcName(interp));
            return DOVEK_ERROR;
        }
    }
    // Done even without the preprocessor, unlike on the command line, where it follows only a
    // positive preprocessor result.
    dovekConvertNumericLiterals(&text);
    if (!text) text = strdup("");
    if (!text) return DOVEK_ERROR;
    // Trimmed before the count, so the size reported is that of the prepared text and not of the
    // file.
    rtrimset(text, "\r\n\t ");
    if (!quiet)
        ConsolePrintf("Loaded %s OK %s byte(s)\r\n", file.c_str(),
                      FormatThousandsLong((int)strlen(text), 0, ',', 3, 0));
    // Without a variable the heap text passes to _global_script, which frees it at the next load.
    // With one, it is freed here after the value is set.
    if (!varName) {
        _global_script = text;
        _global_script_loaded = 1;
        dovekSetConsoleTitle(_global_script_path);
        return DOVEK_OK;
    }
    int code = dovekSetVar(interp, varName, text);
    free(text);
    return code;
}

namespace {

// Removes the script's global variables, keeping the start-up constants and statics: the
// `clear` command when there is one, else the same walk over the global frame.
int clearGlobals(dovekInterp* interp) {
    if (dovekCmd* c = dovekGetCommand(interp, "clear"); c && c->func) {
        char w0[] = "clear";
        char* words[] = {w0, nullptr};
        return c->func(interp, 1, words, c->privdata);
    }
    if (interp->callframe != interp->root) {
        dovekSetErrorMsg(interp, "%s: Valid only at global level at level %i in %s\r\n", "clear",
                         dovekScriptLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // The names are collected first because removing a variable changes the list being walked.
    std::vector<std::string> names;
    for (dovekVar* v = interp->root->variables; v; v = v->next)
        if (v->name && !v->is_protected && v->type != VT_FIELD) names.push_back(v->name);
    for (const std::string& name : names) {
        // Looked up again by name, since an earlier removal may have taken this variable with it.
        dovekVar* v = dovekFindVarInFrame(interp->root, name.c_str());
        if (!v || v->is_protected) continue;
        // Constants that are not protected go too, so their flag is dropped before the removal.
        v->is_constant = 0;
        if (v->type == VT_STRUCT && !v->parent) dovekStructUnset(interp, name.c_str(), 0);
        else dovekForceUnsetVar(interp, name.c_str());
    }
    return DOVEK_OK;
}

// Holds the running mark for the length of a `run`, whichever return ends it.
struct RunningMark {
    RunningMark() { _global_script_running = 1; }
    ~RunningMark() { _global_script_running = 0; }
};

}  // namespace

// Loads the named file if there is one, sets up argv, argv0 and argc, clears the globals and
// evaluates the kept script. A failing script has its result printed, but `run` itself still
// returns DOVEK_OK.
int dovekCommandRun(dovekInterp* interp, int argc, char** argv, void*) {
    if (_global_script_running) {
        dovekSetErrorMsg(interp, "%s: A script is running. [run] is blocked. [run] is a CLI command\r\n",
                         argv[0]);
        return DOVEK_ERROR;
    }
    if (argc > 1) {
        free(_global_script);
        _global_script = nullptr;
        _global_script_loaded = 0;
        // A copy, so the script still finds the name as it was typed in element 0 of argv.
        std::string file = argv[1];
        for (char& c : file)
            if (c == '/') c = '\\';
        char w0[] = "load", w2[] = "-quiet", w3[] = "-clear";
        char* words[] = {w0, file.data(), w2, w3, nullptr};
        if (dovekCommandLoad(interp, 4, words, nullptr) != DOVEK_OK) {
            dovekSetResult(interp, "run: load program failed");
            return DOVEK_ERROR;
        }
    }
    // Created only after the load, because dovekCommandLoad refuses to work while the mark is set.
    RunningMark running;
    if (!_global_script || !_global_script[0]) {
        ConsolePrintf("No script loaded\r\n");
        return DOVEK_ERROR;
    }
    if (dovekCmd* store = dovekGetCommand(interp, "store"); store && store->func) {
        char w0[] = "store", w1[] = "clear";
        char* words[] = {w0, w1, nullptr};
        store->func(interp, 2, words, store->privdata);
    }
    // argv is protected: `unset` would refuse it, so it goes as teardown removes it.
    dovekForceUnsetVar(interp, "argv");
    // Both exist even when no file is named; the calls below replace them.
    dovekCreateConst(interp, "argv0", "", 1, 1);
    dovekCreateConst(interp, "argc", "0", 1, 1);
    if (argc > 1) {
        // `run demo a b` gives element 0 "demo", 1 "a" and 2 "b", and argc becomes 3, as the file
        // name is counted.
        dovekSetArrayElement(interp, "argv", "0", argv[1], 0, 1, 1);
        dovekCreateConst(interp, "argv0", argv[1], 1, 1);
        for (int i = 2; i < argc; i++) {
            char index[32];
            snprintf(index, sizeof index, "%i", i - 1);
            char* escaped = dovekEscapeSpecials(argv[i]);
            if (!escaped) continue;
            dovekSetArrayElement(interp, "argv", index, escaped, 0, 1, 1);
            free(escaped);
        }
        // The array is made constant only after its last element has been stored.
        dovekSetConst(interp, "argv");
        char count[32];
        snprintf(count, sizeof count, "%i", argc - 1);
        dovekCreateConst(interp, "argc", count, 1, 1);
    }
    int cleared = clearGlobals(interp);
    if (cleared != DOVEK_OK) {
        ConsolePrintf("%s: Failed to clear variable(s)\r\n", argv[0]);
        return cleared;
    }
    unsigned short autoexec = _option_autoexec, escape = _option_escape;
    _option_autoexec = 0;
    _option_escape = 1;
    resetErrorVariables(interp);
    // Path and text are copied because the script can change both: a `cli` started from it clears
    // the path and the running mark, and a `load` there frees the kept script.
    std::string path = _global_script_path;
    std::string script = _global_script;
    int code = dovekEval(interp, script.c_str());
    copystr(_global_script_path, path.c_str(), (int)sizeof _global_script_path - 1);
    _option_autoexec = autoexec;
    _option_escape = escape;
    if (code != DOVEK_OK && code != DOVEK_EXIT) ConsolePrintf("%s\r\n", dovekResultText(interp));
    return DOVEK_OK;
}
