// Debugging and introspection: the debug flag and its lines, the trace filter and the watch
// list that the evaluator consults, assertions, dumps of variables, memory and the loaded
// script, and questions about the command table.
//
// Memory shown by `dump` and `dumpmem` is read only inside blocks that the checked-memory
// registry knows as live (struct blocks, `malloc` blocks, value texts handed out by
// `addressofb`); positions past a block's end are shown blank, and an address in no live
// block is refused.
#include "commands/language/debug.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/language/script.h"
#include "core/expr.h"
#include "core/lists.h"
#include "core/memcheck.h"
#include "platform/console.h"
#include "support/console.h"
#include "support/crtnum.h"
#include "support/kvlist.h"
#include "support/pager.h"
#include "support/stack.h"
#include "support/strings.h"

// The `unset` command's handler removes assert's temporary variable when it is linked in.
int dovekCommandUnset(dovekInterp*, int, char**, void*) __attribute__((weak));

namespace {

// The detour through uintptr_t yields an unsigned long, which is the type the %lx and %lu
// conversions in the messages below expect.
unsigned long addr(const void* p) { return (unsigned long)(uintptr_t)p; }

// In place: the escapes \r, \n and \t become CR, LF and tab; nothing else changes.
char* unescapeControls(char* s) {
    // The write position never passes the read position, since two characters become one or one
    // stays one, so no extra room is needed. The four characters a, backslash, t, b end as three:
    // a, tab, b. A caller that holds the text in a std::string must shorten it afterwards, because
    // only the terminator moves.
    char* out = s;
    for (const char* p = s; *p; p++) {
        if (p[0] == '\\' && (p[1] == 'r' || p[1] == 'n' || p[1] == 't')) {
            *out++ = p[1] == 'r' ? '\r' : p[1] == 'n' ? '\n' : '\t';
            p++;
        } else {
            *out++ = *p;
        }
    }
    *out = 0;
    return s;
}

// A key waiting on a terminal (a pipe or the end of input never stops a listing).
bool keyWaiting() {
    // The terminal test comes first, so the console is not polled for keys when input is
    // redirected. The key is then read and dropped; left in place, it would also stop the next
    // listing.
    if (isatty(STDIN_FILENO) != 1 || !plat::console_kbhit()) return false;
    plat::console_getch();
    return true;
}

// The name is handed over as a one-element array, and the value returned by addargv becomes the
// new count. The list goes in by address, so callers must use the pointer stored there afterwards.
void appendEntry(char*** list, int* count, const char* name) {
    *count = addargv(list, *count, &name, 1, 0);
}

// freeargv needs the old count, so the entries are released before pointer and count are reset.
// Both must be reset together, because printList and the search loops rely on the count alone.
void clearList(char*** list, int* count) {
    freeargv(list, *count);
    *list = nullptr;
    *count = 0;
}

// The format must take an int index and then a string, in that order, as the trace and watch
// callers do. A null entry prints as empty text.
void printList(char** list, int count, const char* none, const char* format) {
    if (count <= 0) {
        ConsolePrintf("%s", none);
        return;
    }
    for (int i = 0; i < count; i++) ConsolePrintf(format, i, list[i] ? list[i] : "");
}

// ---- dump's pieces ----------------------------------------------------------------------

void hexView(const unsigned char* data, size_t size, uintptr_t shownAt) {
    // The two heading lines appear even for size 0, where the row loop does not run. The bytes are
    // read from data, while shownAt only supplies the printed addresses.
    ConsolePrintf("\r\n Address    0  1  2  3  4  5  6  7    8  9  A  B  C  D  E  F  ASCII\r\n");
    ConsolePrintf(" --------  -----------------------   -----------------------  ----------------\r\n");
    // With size 20 there are two rows, at offsets 0 and 16; the second shows four bytes and pads
    // the other twelve positions, so the text column stays aligned.
    for (size_t row = 0; row < size; row += 16) {
        // The keyboard is polled before and after each row, but a key noticed early only takes
        // effect at the row's end, so a row is never cut in the middle.
        bool stop = keyWaiting();
        ConsolePrintf(" %8.8lx  ", (unsigned long)(shownAt + row));
        for (size_t i = 0; i < 16; i++) {
            if (i == 8) ConsolePrintf("- ");
            // The data ends at size: the rest of a last row stays blank.
            if (row + i < size) ConsolePrintf("%2.2X ", data[row + i]);
            else ConsolePrintf("   ");
        }
        ConsolePrintf(" ");
        // A second pass over the same sixteen positions prints them as text, so the bounds test
        // has to be repeated here.
        for (size_t i = 0; i < 16; i++) {
            if (row + i >= size) {
                ConsolePrintf(" ");
                continue;
            }
            // CR and LF get marks of their own instead of being sent to the console, where they
            // would break the row. Zero bytes and other values outside 0x20 to 0x7F become dots,
            // told apart by colour.
            unsigned char c = data[row + i];
            if (c == '\r') ConsolePrintf("%c", 0x11);
            else if (c == '\n') ConsolePrintf("%c", 0xD9);
            else if (c == 0 || c < 0x20 || c > 0x7F) {
                // The colour in force is read and put back around each single dot, so the
                // characters after it and the caller's later output keep theirs.
                int before = GetTextColour();
                SetTextColour(c == 0 ? 12 : 15);
                ConsolePrintf(".");
                SetTextColour(before);
            } else {
                ConsolePrintf("%c", c);
            }
        }
        ConsolePrintf("\r\n");
        if (stop || keyWaiting()) break;
    }
}

// Follows the parent links from the nearest parent to the record that has none, printing two lines
// for each. The variable itself appears only in the heading, and the chain must end in a null
// parent for the loop to finish.
void parentsBox(dovekVar* v) {
    if (!v->parent) {
        ConsolePrintf("\r\n * Var %i::'%s' has no parents\n", v->level, v->name);
        return;
    }
    ConsolePrintf("\r\n%c Parents of %i::%s (0x%lx / %lu):\r\n", 0xDA, v->level, v->name,
                  addr(v), addr(v));
    // The precision cuts the value at 65 characters, which keeps a long text from flooding the
    // box.
    ConsolePrintf(" %c Value: '%-.65s'\r\n", 0xC3, v->val ? v->val : "");
    ConsolePrintf(" %c\r\n", 0xB3);
    ConsolePrintf(" %c Lvl::Variable Name           This       -> Parent      Type   Const\r\n", 0xB3);
    ConsolePrintf(" %c %s\r\n", 0xB3, std::string(68, '-').c_str());
    for (dovekVar* p = v->parent; p; p = p->parent) {
        // The last record is drawn with a closing mark and has no rail beside its value line; its
        // parent address prints as zero.
        bool lastOne = p->parent == nullptr;
        ConsolePrintf(" %c%c%3i::%-20.20s\t0x%8.8lx -> 0x%8.8lx  %-.10s   %s\r\n",
                      lastOne ? 0xC0 : 0xC3, 0xC4, p->level, p->name, addr(p), addr(p->parent),
                      dovekTypeName(p->type), p->is_constant ? "True" : "False");
        if (lastOne) ConsolePrintf("   ");
        else ConsolePrintf(" %c ", 0xB3);
        ConsolePrintf("  Value: '%-.65s'\r\n", p->val ? p->val : "");
    }
    ConsolePrintf("\r\n");
}

// The lines of a loaded script: cut at CR LF, empty lines kept.
std::vector<std::string> scriptLines(const char* text) {
    // The text "a", CR LF, CR LF, "b" gives three lines: "a", an empty one and "b". A text that
    // ends in CR LF gives a final empty line, an empty text gives one empty line, and a lone LF
    // does not cut.
    std::vector<std::string> lines;
    const char* p = text;
    for (;;) {
        const char* e = strstr(p, "\r\n");
        if (!e) {
            lines.emplace_back(p);
            break;
        }
        lines.emplace_back(p, (size_t)(e - p));
        p = e + 2;
    }
    return lines;
}

}  // namespace

// ---- debug --------------------------------------------------------------------------------

int dovekCommandDebug(dovekInterp* interp, int argc, char** argv, void*) {
    bool quiet = false;
    // The words are matched exactly, so "on" in lower case changes nothing. If both ON and OFF are
    // given, the later one decides, and either of them suppresses the status line.
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-quiet") == 0) quiet = true;
        else if (strcmp(argv[i], "ON") == 0) {
            _global_debug = 1;
            quiet = true;
        } else if (strcmp(argv[i], "OFF") == 0) {
            _global_debug = 0;
            quiet = true;
        }
    }
    // Printing depends on _global_ndebug alone and not on the debug flag, so a line appears even
    // while debug is OFF. The command's result is left as it was.
    if (argc > 1 && strcmp(argv[1], "print") == 0) {
        if (_global_ndebug) return DOVEK_OK;
        if (argc > 2) {
            // The word is rewritten inside argv itself, which is possible because unescaping never
            // lengthens a text.
            if (_option_escape) unescapeControls(argv[2]);
            SafeWriteFile(argv[2]);
        }
        ConsolePrintf("\r\n");
        return DOVEK_OK;
    }
    if (!quiet) ConsolePrintf(_global_debug ? "Debug is ON\r\n" : "Debug is OFF\r\n");
    // The result is the state after the words were applied, so a script that says "debug ON" gets
    // 1 back.
    dovekSetResult(interp, _global_debug ? "1" : "0");
    return DOVEK_OK;
}

// ---- trace --------------------------------------------------------------------------------

int dovekCommandTrace(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* sub = argv[1];
    // list is handled before the second argument count test because it is the one subcommand that
    // needs no name.
    if (str_icmp(sub, "list") == 0) {
        printList(interp->trace_filter, interp->trace_filter_count, "No traces registered\r\n",
                  "trace %i: '%s'\r\n");
        return DOVEK_OK;
    }
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    const char* name = argv[2];
    if (str_icmp(sub, "add") == 0) {
        bool glob = false;
        for (int i = 2; i < argc; i++)
            if (strcmp(argv[i], "-glob") == 0) glob = true;
        if (glob) {
            // An empty pattern leaves before tracing is switched on, so it changes neither the
            // list nor the flag.
            if (!*name) return DOVEK_OK;
            interp->trace_on = 1;
            // Names first, then append: the table does not change meanwhile anyway.
            std::vector<std::string> hits;
            // The pattern is expanded into plain command names at this moment and is not stored
            // itself. A command defined later that would match is therefore not traced until the
            // pattern is added again.
            for (int i = 0; i < interp->count; i++)
                if (WildcardMatch(interp->commands[i].name, name, 1))
                    hits.emplace_back(interp->commands[i].name);
            for (const std::string& h : hits)
                appendEntry(&interp->trace_filter, &interp->trace_filter_count, h.c_str());
            return DOVEK_OK;
        }
        // Tracing is switched on before the search for a duplicate, so adding a name that is
        // already listed still turns it on.
        interp->trace_on = 1;
        for (int i = 0; i < interp->trace_filter_count; i++)
            if (interp->trace_filter[i] && strcmp(interp->trace_filter[i], name) == 0)
                return DOVEK_OK;
        appendEntry(&interp->trace_filter, &interp->trace_filter_count, name);
        return DOVEK_OK;
    }
    if (str_icmp(sub, "remove") == 0) {
        // A star empties the whole list here. Other names go to delargv, and the flag follows the
        // count: once the last entry is gone, tracing is off.
        if (strcmp(name, "*") == 0) {
            clearList(&interp->trace_filter, &interp->trace_filter_count);
            interp->trace_on = 0;
            return DOVEK_OK;
        }
        delargv(&interp->trace_filter, &interp->trace_filter_count, name, 0);
        if (interp->trace_filter_count == 0) interp->trace_on = 0;
        return DOVEK_OK;
    }
    if (str_icmp(sub, "log") == 0) {
        // Any word other than these two leaves the log flag unchanged.
        if (strcmp(name, "enabled") == 0) _global_trace_log = 1;
        else if (strcmp(name, "disabled") == 0) _global_trace_log = 0;
        return DOVEK_OK;
    }
    dovekSetErrorMsg(interp, "%s: Use trace add or trace remove at level %i in %s\r\n", argv[0],
                     dovekFrameLevel(interp), dovekProcName(interp));
    return DOVEK_OK;
}

// ---- watch --------------------------------------------------------------------------------

int dovekCommandWatch(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* sub = argv[1];
    if (str_icmp(sub, "list") == 0) {
        printList(interp->watch_list, interp->watch_count, "No watches registered\r\n",
                  "watch %i: '%s'\r\n");
        return DOVEK_OK;
    }
    // These two switch watching without touching the list, so entries survive an "off" and work
    // again after "on". They need no name and so come before the next count test.
    if (str_icmp(sub, "on") == 0 || str_icmp(sub, "off") == 0) {
        interp->watch_on = str_icmp(sub, "on") == 0 ? 1 : 0;
        return DOVEK_OK;
    }
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    const char* name = argv[2];
    if (str_icmp(sub, "add") == 0) {
        // As with trace, the flag is set even when the name turns out to be covered already and
        // nothing is appended.
        interp->watch_on = 1;
        // An existing entry that the new name matches as a pattern covers it already.
        for (int i = 0; i < interp->watch_count; i++)
            if (interp->watch_list[i] && WildcardMatch(interp->watch_list[i], name, 0))
                return DOVEK_OK;
        appendEntry(&interp->watch_list, &interp->watch_count, name);
        return DOVEK_OK;
    }
    if (str_icmp(sub, "remove") == 0) {
        // The star clears all entries, and whichever way the list becomes empty, watching is
        // switched off with it.
        if (strcmp(name, "*") == 0) clearList(&interp->watch_list, &interp->watch_count);
        else delargv(&interp->watch_list, &interp->watch_count, name, 0);
        if (interp->watch_count == 0) interp->watch_on = 0;
        return DOVEK_OK;
    }
    // This form ignores the stored watch list: the name serves as a pattern that is tested at once
    // against the variables of the current frame.
    if (str_icmp(sub, "trace") == 0) {
        bool nocase = false, byValue = false, halt = false;
        const char* line = nullptr;
        for (int i = 3; i < argc; i++) {
            if (strcmp(argv[i], "-nocase") == 0) nocase = true;
            else if (strcmp(argv[i], "-value") == 0) byValue = true;
            else if (strcmp(argv[i], "-halt") == 0) halt = true;
            else if (strcmp(argv[i], "-line") == 0 && i + 1 < argc) line = argv[++i];
        }
        // Only the current frame's own variables are visited, not those of its callers; without a
        // frame there is nothing to show and the command succeeds.
        for (dovekVar* v = interp->callframe ? interp->callframe->variables : nullptr; v;
             v = v->next) {
            const char* val = v->val ? v->val : "";
            // With -value the pattern is held against the variable's text, otherwise against its
            // name. A missing text counts as empty.
            const char* subject = byValue ? val : (v->name ? v->name : "");
            if (!WildcardMatch(subject, name, nocase ? 1 : 0)) continue;
            SetTextColour(13);
            if (line)
                ConsolePrintf("%s: Line %s: '%s' -> '%.70s'", argv[0], line, v->name, val);
            else
                ConsolePrintf("%s: '%s' -> '%.60s'...", argv[0], v->name, *val ? val : "<empty>");
            // The first match ends the walk. Its name, or its value with -value, becomes the
            // result, and DOVEK_STOP tells the caller to halt. The colour must be reset here as
            // well, since this return skips the reset at the end of the loop.
            if (halt) {
                ConsolePrintf(" (* Break *)\r\n");
                ResetTextColour();
                dovekSetResult(interp, byValue ? val : v->name);
                return DOVEK_STOP;
            }
            ConsolePrintf("\r\n");
            ResetTextColour();
        }
        return DOVEK_OK;
    }
    return DOVEK_OK;
}

// ---- assert -------------------------------------------------------------------------------

int dovekCommandAssert(dovekInterp* interp, int argc, char** argv, void*) {
    // With assertions disabled nothing is evaluated, not even the argument count, and the result
    // stays as it was.
    if (_global_ndebug) return DOVEK_OK;
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    std::string varName = "_";
    long line = 0;
    bool hasLine = false, verbose = false, crlf = false, trace = false, unescape = false,
         debugWords = false;
    // The first word that is not taken as an option becomes the test, and later ones are dropped.
    // With no test and "-var x", the script built below is "!= $x 0".
    const char* testWord = nullptr;
    for (int i = 2; i < argc; i++) {
        const char* w = argv[i];
        if (strcmp(w, "-var") == 0 && i + 1 < argc) varName = argv[++i];
        else if (strcmp(w, "-line") == 0 && i + 1 < argc) {
            line = (long)crt_atoi64(argv[++i]);
            hasLine = true;
        } else if (strcmp(w, "-v") == 0) verbose = true;
        else if (strcmp(w, "-crlf") == 0) crlf = true;
        else if (strcmp(w, "-trace") == 0) trace = true;
        else if (strcmp(w, "-unescape") == 0) unescape = true;
        else if (strcmp(w, "-debug") == 0) debugWords = true;
        else if (!testWord) testWord = w;
    }
    // Without a test the value is checked against 0 through the variable it is held in.
    std::string test = testWord ? testWord : "!= $" + varName + " 0";

    if (debugWords) {
        SetTextColour(11);
        for (int i = 0; i < argc; i++) ConsolePrintf("assert %li: '%.30s'...\r\n", (long)i, argv[i]);
        ResetTextColour();
    }
    // The escapes are resolved in a copy, because the failure line at the end prints argv[1] as it
    // was given.
    std::string value = argv[1];
    // unescapeControls only moves the terminator inside the buffer, so the string's length has to
    // be brought back in line with it.
    if (unescape) unescapeControls(value.data()), value.resize(strlen(value.c_str()));
    if (trace) {
        ConsolePrintf("assert trace: lvalue '%.40s'...\r\n", value.c_str());
        ConsolePrintf("assert trace: setting var '%.40s'... to lvalue\r\n", varName.c_str());
    }
    // The variable is removed again after the test, so an existing local of that name would be
    // overwritten and then lost. The command refuses instead, and -var offers a way to pick
    // another name.
    if (dovekVar* old = dovekFindVarInFrame(interp->callframe, varName.c_str())) {
        dovekSetErrorMsg(interp,
                         old->is_constant
                             ? "%s: Local constant '%s' already exists at level %i in %s\r\n"
                             : "%s: Local variable '%s' already exists at level %i in %s\r\n",
                         argv[0], varName.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (dovekSetVar(interp, varName.c_str(), value.c_str()) != 0) {
        dovekSetErrorMsg(interp, "%s: Failed to set local variable '%s' at level %i in %s\r\n",
                         argv[0], varName.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // The test is evaluated from a copy, so test keeps its original spelling for the PASS and
    // failure messages.
    std::string script = test;
    if (unescape) unescapeControls(script.data()), script.resize(strlen(script.c_str()));
    if (trace) ConsolePrintf("assert trace: rvalue '%.40s'...\r\n", script.c_str());
    // Handlers take writable words, so the name is a local array rather than a literal. The count
    // of 2 leaves out the closing null pointer.
    char evalWord[] = "eval";
    char* evalArgv[] = {evalWord, script.data(), nullptr};
    int code = dovekCommandEval(interp, 2, evalArgv, nullptr);
    if (crlf) ConsolePrintf("\r\n");
    // The answer is copied before the variable is unset, because that call runs another command
    // handler, which may set a result of its own.
    std::string answer = dovekResultText(interp);

    std::string unsetName = varName;
    char unsetWord[] = "unset";
    char nocomplain[] = "-nocomplain";
    char* unsetArgv[] = {unsetWord, unsetName.data(), nocomplain, nullptr};
    // A weak function that is not linked in has a null address. In that case the variable is
    // removed directly, and the comma expression counts this as success.
    bool unsetOk = dovekCommandUnset ? dovekCommandUnset(interp, 3, unsetArgv, nullptr) == DOVEK_OK
                                     : (dovekUnsetVar(interp, varName.c_str()), true);
    // Removal is attempted whatever the test returned, so a failed evaluation does not leave the
    // variable behind. A failed removal is reported ahead of the test's own outcome.
    if (!unsetOk) {
        dovekSetErrorMsg(interp,
                         code == DOVEK_OK
                             ? "assert: Failed to unset temporary var '%s' at level %i in %s\r\n"
                             : "assert: Failed to unset temporary variable '%s' at level %i in %s\r\n",
                         varName.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    if (code != DOVEK_OK) {
        std::string msg = "assert: Failed to evaluate '" + test + "'";
        if (hasLine) msg += " at line " + std::to_string(line);
        msg += "\n";
        // The finished message goes through "%s" because the test text may contain percent signs.
        dovekSetErrorMsg(interp, "%s", msg.c_str());
        return DOVEK_ERROR;
    }
    // Only the exact text "1" passes; an answer such as "2" or "true" counts as a failed
    // assertion.
    if (answer == "1") {
        if (verbose) {
            SetTextColour(10);
            ConsolePrintf("assert: ");
            if (hasLine) ConsolePrintf("Line %li: ", line);
            ConsolePrintf("PASS '%s'\r\n", test.c_str());
            ResetTextColour();
        }
        dovekSetResult(interp, "1");
        return DOVEK_OK;
    }
    // A failed assertion is printed straight to the console, whether or not -v was given, and then
    // ends the command with an error code.
    SetTextColour(12);
    if (hasLine)
        ConsolePrintf("%s: Line %li: Assertion failed: '%s' != '%s'\r\n", argv[0], line, argv[1],
                      test.c_str());
    else
        ConsolePrintf("%s: Assertion failed: '%s' != '%s'\r\n", argv[0], argv[1], test.c_str());
    ResetTextColour();
    return DOVEK_ERROR;
}

// ---- dump ---------------------------------------------------------------------------------

int dovekDumpVariable(dovekInterp* interp, const char* word0, const char* nameWord) {
    // An element reference is reduced to its container: "a(x)" is looked up as "a".
    std::string name = nameWord;
    size_t paren = name.find('(');
    if (paren != std::string::npos) name.resize(paren);
    dovekVar* v = dovekGetVar(interp, name.c_str(), -1);
    if (!v) {
        dovekSetErrorMsg(interp, "%s: Variable '%-.60s' not found at level %i in %s\r\n", word0,
                         name.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // Type and struct block are taken from the owner record, while name, level and parent chain
    // are shown for the variable that was asked for. The two can differ for a variable that refers
    // to another.
    dovekVar* owner = dovekVarOwner(v);
    bool isStruct = owner->type == VT_STRUCT;
    const unsigned char* data;
    size_t size;
    if (isStruct) {
        // The struct's own block, as its root record owns it; the digits of its value
        // text are never followed.
        void* block = dovekMemBlockOf(owner, &size);
        // Both conditions must hold: the registry has a block for the struct, and its value text
        // gives a nonzero address.
        if (!block || !dovekMemParseAddress(owner->val)) {
            dovekSetErrorMsg(interp, "%s: Struct '%-.60s' has NULL %saddress at level %i in %s\r\n",
                             word0, name.c_str(), "block-", dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        data = static_cast<const unsigned char*>(block);
    } else {
        // Anything but a struct is shown as its value text, up to but not including the
        // terminating zero. A null value gives size 0 and a dump with headings only.
        data = reinterpret_cast<const unsigned char*>(v->val ? v->val : "");
        size = strlen(reinterpret_cast<const char*>(data));
    }
    // The owner's type is tested first, so a pointer to an array is called "array"; "pvar" is left
    // for pointers to the remaining kinds. A dictionary has no word of its own here.
    const char* kind = owner->type == VT_ARRAY ? "array"
                       : isStruct              ? "struct"
                       : owner->type == VT_STACK ? "stack"
                       : v->is_pointer           ? "pvar"
                                                 : "var";
    // This line is left open on purpose: each branch below adds its own details and the line end.
    ConsolePrintf("\r\n %s '%s' level %i (0x%lx) data @%lu (0x%lx)\n %c\t%li byte(s)", kind,
                  v->name, v->level, addr(v), addr(data), addr(data), 0xB3, (long)size);
    KeyValueList* members = dovekVarMembers(v);
    Stack* stack = dovekVarStack(v);
    if (isStruct) {
        ConsolePrintf(", %li member(s)\r\n", members ? (long)members->count : -1L);
        int index = 1;
        // Struct members are held by keys that carry the address of a member's dovekVar as an
        // integer. Other keys and null addresses are skipped, though they still use up an index.
        for (KeyValueNode* n = members ? members->head : nullptr; n; n = n->next, index++) {
            dovekVar* m = n->key.is_int() ? reinterpret_cast<dovekVar*>(n->key.word()) : nullptr;
            if (!m) continue;
            // The address comes from the member's value text and is only printed, never read
            // through.
            uintptr_t at = dovekMemParseAddress(m->val);
            ConsolePrintf(" %c %i:'->%s'\t=> %li (0x%lx) %li byte(s)\r\n",
                          n->next ? 0xC3 : 0xC0, index, m->name ? m->name : "", (long)at,
                          (unsigned long)at, (long)m->size);
        }
    } else if (owner->type == VT_DICT) {
        ConsolePrintf(" (Dictionary data not shown. Use: dict walk dictname)\r\n");
    } else if (owner->type == VT_ARRAY) {
        ConsolePrintf(" (Array data not shown. Use: array walk arrayname)\r\n");
    } else if (owner->type == VT_STACK && stack) {
        ConsolePrintf("%li size, %li item(s)\r\n", (long)stack->capacity(), (long)stack->count());
        ConsolePrintf("\r\n");
    } else {
        ConsolePrintf("\r\n");
    }
    hexView(data, size, (uintptr_t)data);
    parentsBox(v);
    return DOVEK_OK;
}

int dovekCommandDump(dovekInterp* interp, int argc, char** argv, void*) {
    bool echo = false, crlf = false;
    const char* name = nullptr;
    // The first word without a leading dash names the variable. Unknown options and further names
    // are ignored.
    for (int i = 1; i < argc; i++) {
        if (argv[i][0] == '-') {
            if (strcmp(argv[i], "-echo") == 0) echo = true;
            else if (strcmp(argv[i], "-crlf") == 0) crlf = true;
        } else if (!name) {
            name = argv[i];
        }
    }
    // A variable can be dumped with no script loaded; the test for a script matters only when no
    // name was given.
    if (name) return dovekDumpVariable(interp, argv[0], name);
    if (!_global_script_loaded || !_global_script) {
        dovekSetErrorMsg(interp, "No script loaded\r\n");
        return DOVEK_ERROR;
    }
    // With -echo the script becomes the command's result in one piece instead of being listed page
    // by page.
    if (echo) {
        dovekSetResult(interp, _global_script);
        return DOVEK_OK;
    }
    std::vector<std::string> lines = scriptLines(_global_script);
    std::vector<char*> ptrs;
    // The pointers lead into the strings held by lines, so that vector must neither change nor go
    // out of scope before the listing is done.
    for (std::string& l : lines) ptrs.push_back(l.data());
    dovekListProcs(interp, ptrs.data(), (int)ptrs.size(), crlf ? 1 : 0, 1);
    return DOVEK_OK;
}

// ---- The script lister ----------------------------------------------------------------------

int dovekCompareProcLines(const void* a, const void* b) {
    // qsort passes the address of each array element, hence the extra level of pointer. The longer
    // text sorts first: comparing "for" with "foreach" gives 7 - 3 = 4, which puts "foreach"
    // ahead. Null counts as length 0.
    const char* x = *static_cast<char* const*>(a);
    const char* y = *static_cast<char* const*>(b);
    return (int)strlen(y ? y : "") - (int)strlen(x ? x : "");
}

int dovekListProcs(dovekInterp* interp, char** lines, int count, int crlf, int) {
    // With an empty command table the script is paged without any keywords, not even its own
    // procedures.
    if (interp->count == 0) return PageText(lines, count, 0x40, 0x0F, 0, crlf, 1, 0, nullptr, 0);
    std::vector<std::string> words;
    // The keyword list starts with the names in the command table; names found in the script text
    // are added behind them.
    for (int i = 0; i < interp->count; i++) words.emplace_back(interp->commands[i].name);
    // The script's own procedures and subroutines: "#name" for "proc name " / "sub name ".
    std::string all;
    for (int i = 0; i < count; i++)
        if (lines[i] && *lines[i]) all += lines[i];
    for (size_t i = 0; i < all.size(); i++) {
        // skip covers the word and the blank after it, so i + skip is where the name starts. It
        // stays 0 where neither word is found.
        size_t skip = 0;
        if (all.compare(i, 4, "proc") == 0 && i + 4 < all.size() &&
            (all[i + 4] == ' ' || all[i + 4] == '\t'))
            skip = 5;
        else if (all.compare(i, 3, "sub") == 0 && i + 3 < all.size() &&
                 (all[i + 3] == ' ' || all[i + 3] == '\t'))
            skip = 4;
        if (!skip) continue;
        // The name runs to the next space: "proc add {a b}" gives "#add". Where no space follows,
        // nothing is recorded.
        size_t end = all.find(' ', i + skip);
        if (end == std::string::npos) continue;
        words.push_back("#" + all.substr(i + skip, end - (i + skip)));
    }
    // The pointers are taken only after words is complete, because a growing vector may move its
    // strings and leave earlier pointers dangling.
    std::vector<char*> keywords;
    for (std::string& w : words) keywords.push_back(w.data());
    qsort(keywords.data(), keywords.size(), sizeof(char*), dovekCompareProcLines);
    return PageText(lines, count, 0x40, 0x0F, 0, crlf, 1, 0, keywords.data(), (int)keywords.size());
}

// ---- dumpmem ------------------------------------------------------------------------------

int dovekCommandDumpmem(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    int64_t a = crt_atoi64(argv[1]);
    // Zero and negative numbers all become address 0 and then go through the same registry test as
    // any other address.
    uintptr_t address = a > 0 ? (uintptr_t)a : 0;
    int64_t len = argc > 2 ? crt_atoi64(argv[2]) : 1;
    // A negative length counts by its size, so -16 asks for 16 bytes. Subtracting in unsigned
    // arithmetic keeps this defined even for the smallest 64-bit number, which has no positive
    // counterpart.
    uint64_t length = len < 0 ? (uint64_t)0 - (uint64_t)len : (uint64_t)len;
    // Only memory of a live block is shown; its end ends the data.
    size_t have = dovekMemReadableAt(address);
    // The pointer below may be read only after this test, and only for the number of bytes it
    // returned.
    if (!have) {
        dovekReportException("dumpmem", nullptr);
        return DOVEK_ERROR;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(address);
    std::string rule(32, '-');
    ConsolePrintf("%s\r\n-- Memory Dump at @0x%lx --\r\n%s\r\n", rule.c_str(),
                  (unsigned long)address, rule.c_str());
    // The first row's address is printed together with the heading, so the loop adds an address
    // only from the second row on.
    ConsolePrintf("Address  0  1  2  3  4  5  6  7\r\n%lx\t", (unsigned long)address);
    // Rows stop with the block: positions of the last row past its end stay blank.
    uint64_t rows = (length + 7) / 8;
    // Lengths round up to whole rows of eight: 20 bytes ask for 3 rows. If just 10 bytes are
    // readable, this lowers it to 2, and the second row shows two bytes and six blanks.
    if (rows > (have + 7) / 8) rows = (have + 7) / 8;
    for (uint64_t r = 0; r < rows; r++) {
        if (r) ConsolePrintf("\r\n%lx\t", (unsigned long)(address + r * 8));
        for (uint64_t i = 0; i < 8; i++) {
            uint64_t off = r * 8 + i;
            if (off < have) ConsolePrintf("%2.2x ", p[off]);
            else ConsolePrintf("   ");
        }
        ConsolePrintf("  ");
        for (uint64_t i = 0; i < 8; i++) {
            // The text column repeats the bounds test, since a last row may reach past the
            // readable bytes.
            uint64_t off = r * 8 + i;
            if (off >= have) {
                ConsolePrintf(" ");
                continue;
            }
            unsigned char c = p[off];
            // CR and LF are swapped for visible marks so they cannot break the row. Unlike in
            // hexView, the dots start below 0x10, so 0x10 to 0x1F are sent as they are.
            if (c == '\r') c = 0x11;
            else if (c == '\n') c = 0xD9;
            else if (c < 0x10 || c > 0x7F) c = '.';
            ConsolePrintf("%c", c);
        }
    }
    ConsolePrintf("\r\n%s\r\n", rule.c_str());
    return DOVEK_OK;
}

// ---- dummy, checkheap ---------------------------------------------------------------------

int dovekCommandDummy(dovekInterp* interp, int argc, char** argv, void*) {
    bool ret = false, list = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-return") == 0) ret = true;
        else if (strcmp(argv[i], "-list") == 0) list = true;
    }
    // -return is tested before -list, so it wins when both are given.
    if (ret) {
        std::string out;
        // The option word is left out but its separating space is kept: "dummy -return a b" gives
        // " a b", with a leading space.
        for (int i = 1; i < argc; i++) {
            if (strcmp(argv[i], "-return") != 0) out += argv[i];
            if (i + 1 < argc) out += ' ';
        }
        dovekSetResult(interp, out.c_str());
        return DOVEK_OK;
    }
    if (list) {
        // The list covers all words after the command name, the -list option included. The text is
        // released here once the result has been set.
        char* l = argc > 1 ? dovekMakeList(argv + 1, argc - 1, 0) : nullptr;
        dovekSetResult(interp, l ? l : "");
        free(l);
        return DOVEK_OK;
    }
    ConsolePrintf("Enter: [%s] argc == %i\r\n", argv[0], argc);
    for (int i = 0; i < argc; i++) ConsolePrintf("\t%i='%s'\r\n", i, argv[i]);
    dovekSetResult(interp, std::to_string(argc).c_str());
    // The plain form passes on the interpreter's nested_code instead of a fixed DOVEK_OK, so its
    // return value depends on that state.
    return interp->nested_code;
}

int dovekCommandCheckheap(dovekInterp*, int argc, char** argv, void*) {
    bool verbose = false;
    for (int i = 1; i < argc; i++)
        if (strncmp(argv[i], "-v", 2) == 0) verbose = true;
    long line = argc > 1 ? (long)crt_atoi64(argv[1]) : 0;
    // A negative line number is shown as 0.
    if (line < 0) line = 0;
    if (verbose) ConsolePrintf("%s: Checking heap at line %li\r\n", argv[0], line);
    return DOVEK_OK;
}

// ---- The command table ----------------------------------------------------------------------

int dovekCommandDefined(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    bool proc = false, command = false, funct = false;
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "-proc") == 0) proc = true;
        else if (strcmp(argv[i], "-command") == 0) command = true;
        else if (strcmp(argv[i], "-funct") == 0) funct = true;
    }
    bool yes = false;
    // With -funct only the function names are searched, and the command table is not consulted. A
    // null name in that table is passed over.
    if (funct) {
        for (int i = 0; i < DOVEK_FUNCT_COUNT && !yes; i++) {
            const char* f = dovekFunctName(i);
            yes = f && strcmp(f, argv[1]) == 0;
        }
    } else if (dovekCmd* c = dovekGetCommand(interp, argv[1])) {
        // -proc takes precedence over -command; without either, a command of any kind counts as
        // defined.
        yes = proc ? c->kind == DOVEK_CMD_PROC : command ? c->kind == DOVEK_CMD_BUILTIN : true;
    }
    dovekSetResult(interp, yes ? "1" : "0");
    return DOVEK_OK;
}

int dovekCommandIsCommand(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    dovekSetResult(interp, dovekGetCommand(interp, argv[1]) ? "1" : "0");
    return DOVEK_OK;
}

// Names are joined by single spaces in table order, with none at the end. A null pattern lets
// every name through, and no match gives an empty string.
std::string dovekCommandNames(dovekInterp* interp, const char* pattern, bool procsOnly) {
    std::string out;
    for (int i = 0; i < interp->count; i++) {
        const dovekCmd& c = interp->commands[i];
        if (procsOnly && c.kind != DOVEK_CMD_PROC) continue;
        if (pattern && !WildcardMatch(c.name, pattern, 1)) continue;
        if (!out.empty()) out += ' ';
        out += c.name;
    }
    return out;
}

// The result is set even when nothing matches, so a script then reads an empty text.
int dovekCommandCommands(dovekInterp* interp, int argc, char** argv, void*) {
    dovekSetResult(interp, dovekCommandNames(interp, argc > 1 ? argv[1] : nullptr, false).c_str());
    return DOVEK_OK;
}

int dovekCommandProcs(dovekInterp* interp, int argc, char** argv, void*) {
    std::string names = dovekCommandNames(interp, argc > 1 ? argv[1] : nullptr, true);
    // Unlike the commands listing, an empty answer is not stored here, so the result that stood
    // before the call remains.
    if (!names.empty()) dovekSetResult(interp, names.c_str());
    return DOVEK_OK;
}
