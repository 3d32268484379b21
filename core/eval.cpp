// The evaluator: tokenises a script text, substitutes variables and bracketed commands,
// assembles each command's words, expands {*} words, finds the command and calls its
// handler. It also hosts the debugging hooks (tracing, the call trace, single-stepping with
// watches) and the autoexec and `unknown` fallbacks.
//
// The word vector is reused from command to command (strings keep their capacity), and
// from one evaluation to the next at the same nesting level (loop bodies, procedure calls,
// bracketed commands), so dispatch allocates only when a word outgrows its previous size. A
// bracketed command is evaluated in place, as a range of the enclosing text: nesting
// [ ] n deep costs n evaluation frames, not n copies of ever shorter texts.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pthread.h>
#include <string>
#include <vector>

#include "core/dovek.h"
#include "core/evalplan.h"
#include "core/lists.h"
#include "core/memcheck.h"
#include "core/parser.h"
#include "platform/console.h"
#include "support/console.h"
#include "support/numtext.h"
#include "support/stack.h"
#include "support/strings.h"

int dovekCommandExec(dovekInterp*, int, char**, void*) __attribute__((weak));
int dovekCommandVars(dovekInterp*, int, char**, void*) __attribute__((weak));
int dovekCommandStructItem(dovekInterp*, int, char**, void*) __attribute__((weak));
char* dovekDictToString(dovekInterp*, dovekVar*) __attribute__((weak));
char* resolveStructMember(dovekInterp*, const char*, const char*) __attribute__((weak));

namespace {

// ---------------------------------------------------------------------------------------
// Small RAII helpers: every "restore on every path" of the evaluator.

struct DepthGuard {
    DepthGuard() { _global_eval_depth++; }
    ~DepthGuard() { _global_eval_depth--; }
};

struct NestingGuard {
    NestingGuard() { _global_eval_nesting++; }
    ~NestingGuard() { _global_eval_nesting--; }
};

// Runs a "::"-prefixed command with the global frame current.
struct FrameSwap {
    dovekInterp* interp = nullptr;
    dovekCallFrame* saved = nullptr;
    void enter(dovekInterp* i) {
        interp = i;
        saved = i->callframe;
        i->callframe = dovekFrameAtLevel(i, 0);
    }
    void restore() {
        if (interp) interp->callframe = saved;
        interp = nullptr;
    }
    ~FrameSwap() { restore(); }
};

// The frame's view of the running command's words, put back when the command ends so that
// the frame never keeps pointers into a finished command's words.
struct FrameArgs {
    dovekCallFrame* frame = nullptr;
    int argc = 0;
    char** argv = nullptr;
    void set(dovekCallFrame* f, int c, char** v) {
        frame = f;
        if (!f) return;
        argc = f->argc;
        argv = f->argv;
        f->argc = c;
        f->argv = v;
    }
    ~FrameArgs() {
        if (frame) {
            frame->argc = argc;
            frame->argv = argv;
        }
    }
};

// One call-trace entry: popped only when this command's push succeeded.
struct CallTraceEntry {
    bool pushed = false;
    void push(int argc, char** argv) {
        Stack* st = dovekCallTrace();
        if (!st) return;
        std::string t(argv[0], strnlen(argv[0], 80));
        for (int i = 1; i < argc; i++) {
            size_t n = strlen(argv[i]);
            t += " {";
            t.append(argv[i], n < 80 ? n : 80);
            if (n >= 80) t += "...";
            t += '}';
        }
        int before = st->count();
        int idx = st->pushstr(t.c_str());
        pushed = idx >= 0 && st->count() == before + 1;
    }
    void pop() {
        if (!pushed) return;
        pushed = false;
        free(_global_call_trace ? _global_call_trace->popstr() : nullptr);
    }
    ~CallTraceEntry() { pop(); }
};

// A word buffer grown past this many bytes is given back when its evaluation ends.
constexpr size_t kLargeWord = 4096;

// The command being assembled: words kept from command to command.
struct WordVec {
    std::vector<std::string> words;
    std::vector<char*> argv;
    int argc = 0;
    int high = 0;       // the most words any command of the running evaluation was built with
    bool grown = false;  // a word built since the evaluation began holds a large block
    std::string& push() {
        if ((size_t)argc == words.size())
            words.emplace_back();
        else
            words[(size_t)argc].clear();
        return words[(size_t)argc++];
    }
    std::string& last() { return words[(size_t)argc - 1]; }
    char** build() {
        if (argc > high) high = argc;
        argv.resize((size_t)argc + 1);
        for (int i = 0; i < argc; i++) {
            std::string& w = words[(size_t)i];
            if (w.capacity() > kLargeWord) grown = true;
            argv[(size_t)i] = w.data();
        }
        argv[(size_t)argc] = nullptr;
        return argv.data();
    }
};

// What one running evaluation assembles its commands in: the word vector and the token
// and piece buffers.
struct EvalScratch {
    WordVec wv;
    std::string tok, piece;
    // The last two texts run from plans at this level (a loop's condition and body take
    // turns here), each with a hold on its plan: found again without the cache's lookup.
    struct Recent {
        const char* text = nullptr;
        int len = 0;
        dovekPlan* plan = nullptr;
    } recent[2];
    EvalScratch() = default;
    EvalScratch(const EvalScratch&) = delete;
    EvalScratch& operator=(const EvalScratch&) = delete;
    ~EvalScratch() {
        for (Recent& r : recent) dovekPlanRef::release(r.plan);
    }
    // The plan for text, held by one of the two entries when remember is set (nullptr: to
    // be evaluated live).
    dovekPlan* planFor(const char* text, int len, bool remember) {
        for (Recent& r : recent)
            if (r.text == text && r.len == len && r.plan &&
                memcmp(r.plan->text.data(), text, (size_t)len) == 0)
                return r.plan;
        dovekPlan* p = dovekPlanFor(text, len);
        if (!p || !remember) return p;
        Recent& out = recent[1];
        dovekPlanRef::release(out.plan);
        out = recent[0];
        recent[0].text = text;
        recent[0].len = len;
        recent[0].plan = p;
        p->refs++;
        return p;
    }
};

// The scratch records of the evaluations running on this thread, one per nesting level.
// Evaluations nest strictly, so level n always takes record n; a record outlives its
// evaluation so that the next evaluation at that level (the next turn of a loop body, the
// next call of a procedure) finds its buffers already grown. Records are held by pointer:
// an outer evaluation's record never moves when the list grows.
struct ScratchPool {
    std::vector<std::unique_ptr<EvalScratch>> records;
    size_t used = 0;
};
thread_local ScratchPool t_scratch;

// Only this many nesting levels keep their recent plans: deeper levels (deep recursion)
// find theirs through the cache, so held plans stay few however deep evaluations nest.
constexpr size_t kRecentLevels = 64;

// Takes this level's scratch record for the lifetime of one evaluation. On the way out a
// buffer grown past kLargeWord bytes (a huge word) is released rather than kept.
class ScratchLease {
 public:
    ScratchLease() {
        if (t_scratch.used == t_scratch.records.size())
            t_scratch.records.push_back(std::make_unique<EvalScratch>());
        s_ = t_scratch.records[t_scratch.used++].get();
        s_->wv.argc = 0;
        s_->wv.high = 0;
        s_->wv.grown = false;
    }
    ~ScratchLease() {
        // Only the words this evaluation filled can have grown (the others were trimmed
        // when the evaluation that filled them ended), and of those built into commands,
        // only when one was seen large. Words of an unfinished command are looked at.
        WordVec& wv = s_->wv;
        if (wv.grown || wv.argc > 0) {
            size_t filled = (size_t)(wv.high > wv.argc ? wv.high : wv.argc);
            if (filled > wv.words.size()) filled = wv.words.size();
            for (size_t i = 0; i < filled; i++) trim(wv.words[i]);
        }
        if (s_->wv.words.size() > kKeepWords) s_->wv.words.resize(kKeepWords);
        if (s_->wv.argv.capacity() > kKeepWords + 1) std::vector<char*>().swap(s_->wv.argv);
        trim(s_->tok);
        trim(s_->piece);
        t_scratch.used--;
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    EvalScratch& operator*() const { return *s_; }
    size_t level() const { return t_scratch.used - 1; }

 private:
    static constexpr size_t kKeepWords = 64;
    static void trim(std::string& s) {
        if (s.capacity() > kLargeWord) std::string().swap(s);
    }
    EvalScratch* s_;
};

// ---------------------------------------------------------------------------------------
// The native stack guard.

// The lowest frame address an evaluation may start at on this thread: the stack's low end
// plus the reserve kept for the handlers and library calls below the last evaluation.
// Null while unknown (no check then).
thread_local char* t_stackLimit = nullptr;
thread_local bool t_stackKnown = false;

__attribute__((noinline)) void learnStack() {
    t_stackKnown = true;
    pthread_attr_t a;
    if (pthread_getattr_np(pthread_self(), &a) != 0) return;
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&a, &addr, &size) == 0 && addr && size)
        t_stackLimit = (char*)addr + (DOVEK_STACK_RESERVE < size / 4 ? DOVEK_STACK_RESERVE : size / 4);
    pthread_attr_destroy(&a);
}

inline bool stackNearlyExhausted() {
    if (__builtin_expect(!t_stackKnown, 0)) learnStack();
    return (char*)__builtin_frame_address(0) < t_stackLimit;
}

// ---------------------------------------------------------------------------------------

// dovekEval over the len characters at text (defined below).
int evalRange(dovekInterp* interp, const char* text, int len, int wordsOnly, int keepVars);

bool isNumberWord(const char* w) {
    unsigned char c = (unsigned char)w[0];
    if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-')) return false;
    return isnumber(w) != 0;
}

// Runs a handler found by the fallbacks or the step prompt, or by function when linked.
int runHelper(dovekInterp* interp, dovekCmdFunc linked, const char* name, int argc,
              char** argv) {
    if (linked) return linked(interp, argc, argv, nullptr);
    dovekCmd* c = dovekGetCommand(interp, name);
    if (!c || !c->func) return -1;
    dovekCmdFunc f = c->func;
    void* pd = c->privdata;
    return f(interp, argc, argv, pd);
}

// The autoexec fallback: the words go to `exec` (word 0 the unknown name), which runs them
// through the command interpreter.
int autoexec(dovekInterp* interp, int argc, char** argv) {
    if (dovekCommandExec) return dovekCommandExec(interp, argc, argv, nullptr);
    dovekSetResult(interp, "");
    return DOVEK_ERROR;
}

// Number of characters from `from` that a "%-.30s" of the context may print without
// passing the end of the text being evaluated.
int upTo30(const char* from, const char* textEnd) {
    return textEnd - from < 30 ? (int)(textEnd - from) : 30;
}

// The parse-error report, formed in a 256-byte buffer (kept out of the evaluator's own
// frame, which every nesting level repeats).
__attribute__((noinline)) void reportParseError(dovekInterp* interp, const char* text,
                                                const char* textEnd, const char* at) {
    const char* from = at - text > 30 ? at - 30 : text;
    char buf[256];
    snprintf(buf, sizeof buf, "eval: Parse error in %s near term:\r\n'%-.*s'...",
             dovekProcName(interp), upTo30(from, textEnd), from);
    dovekSetErrorCode(interp, 1, buf);
}

// Prints the context of a "No variable" report: the text before the failing token, then
// the term itself highlighted.
void printContext(const char* text, const char* textEnd, const char* tokStart,
                  bool collapseBlanks) {
    const char* from = tokStart - text > 30 ? tokStart - 30 : text;
    std::string pre;
    for (const char* q = from; q < tokStart; q++) {
        char c = *q;
        if (collapseBlanks && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (pre.empty() || pre.back() != ' ') pre += ' ';
        } else if (!collapseBlanks && (c == '\r' || c == '\n')) {
            pre += ' ';
        } else {
            pre += c;
        }
    }
    std::string term;
    for (const char* q = tokStart; q < textEnd && *q && term.size() < 31; q++) {
        if (*q == ' ' || *q == '\t' || *q == '"') break;
        term += *q;
    }
    ConsolePrintf("%s", pre.c_str());
    SetTextColour(0xE0);
    ConsolePrintf("%s", term.c_str());
    ResetTextColour();
    ConsolePrintf("'\r\n");
}

// The "No variable" failure: reports, empties the result; the caller ends with code 1.
void noVariable(dovekInterp* interp, const char* text, const char* textEnd,
                const char* tokStart, const char* name, bool indirect) {
    ResetTextColour();
    long level = dovekFrameLevel(interp);
    const char* proc = dovekProcName(interp);
    if (indirect && _global_expand_line >= 1) {
        const char* from = tokStart - text > 30 ? tokStart - 30 : text;
        dovekSetErrorMsg(interp,
                         "(%li) eval: No variable '%s' at level %li in %s  near term:'%-.*s'"
                         "...\r\n\tPossible problem {*} was found after line %li\r\n",
                         11349L, name, level, proc, upTo30(from, textEnd), from,
                         _global_expand_line);
    } else {
        long site = indirect ? 11355L : (_global_expand_line < 1 ? 11738L : 11690L);
        dovekSetErrorMsg(interp, "(%li) eval: No variable '%s' at level %li in %s near term:\r\n'",
                         site, name, level, proc);
        // Only a printed message gets its context line.
        if (dovekLastReportPrinted()) {
            printContext(text, textEnd, tokStart, !indirect);
            if (!indirect && _global_expand_line >= 1)
                ConsolePrintf("Check for problematic {*} operator\r\n");
        }
    }
    dovekSetResult(interp, "");
}

// The value of an array element written name(subscript) that the parser has delimited.
int evalResolveArray(dovekInterp* interp, dovekParser* p, const char* name, std::string& out) {
    if (!p->has_subscript || p->sub_len < 1 || !p->sub_start) {
        dovekSetErrorMsg(interp, "evalResolveArray: Unknown error parsing array at level %i in %s\r\n",
                         interp->level, dovekProcName(interp));
        return 1;
    }
    // Trimmed of blanks and tabs; a backslash-blank pair stands for a blank. Without such a
    // pair the subscript is substituted in place, as a range of the text.
    const char* raw = p->sub_start;
    size_t b = 0, e = (size_t)p->sub_len;
    while (b < e && (raw[b] == ' ' || raw[b] == '\t')) b++;
    while (e > b && (raw[e - 1] == ' ' || raw[e - 1] == '\t')) e--;
    const char* st = raw + b;
    size_t sn = e - b;
    std::string unescaped;
    if (sn > 1 && memmem(st, sn, "\\ ", 2)) {
        for (size_t i = 0; i < sn; i++) {
            if (st[i] == '\\' && i + 1 < sn && st[i + 1] == ' ') {
                unescaped += ' ';
                i++;
            } else {
                unescaped += st[i];
            }
        }
        st = unescaped.data();
        sn = unescaped.size();
    }
    // A subscript of plain characters is its own substitution; anything else is substituted
    // in words-only mode.
    bool plain = sn > 0 && st[0] != '#';
    for (size_t i = 0; plain && i < sn; i++)
        if (!(isalnum((unsigned char)st[i]) || strchr("_.-+:,", st[i]))) plain = false;
    std::string sub;
    if (plain) {
        sub.assign(st, sn);
    } else {
        int rc = sn == 0 ? 1 : evalRange(interp, st, (int)sn, 1, 0);
        if (rc != 0 || !*dovekResultText(interp)) {
            sub.assign(st, sn);
            dovekSetErrorMsg(interp, "eval: Error parsing array subscript '%s' at level %i in %s\r\n",
                             sub.c_str(), interp->level, dovekProcName(interp));
            return 1;
        }
        sub = dovekResultText(interp);
    }
    char* value = nullptr;
    if (!dovekGetArrayElement(interp, name, sub.c_str(), &value, 0)) {
        dovekSetErrorMsg(interp, "eval: No array item '%s(%s)' at level %i in %s\r\n", name,
                         sub.c_str(), interp->level, dovekProcName(interp));
        return 1;
    }
    std::string elem = value ? value : "";
    // An element followed by ".field": the element names a struct.
    if (p->len > 1 && p->p && *p->p == '.' && resolveStructMember) {
        int n = 0;
        // The field name ends before a blank, tab, CR, LF, backslash, double quote or ";",
        // or with the text itself (a reference at the end of a script or of a bracket).
        while (n + 1 < p->len && !strchr(" \t\r\n\\\";", p->p[1 + n])) n++;
        if (n > 0) {
            std::string field(p->p + 1, (size_t)n);
            char* m = resolveStructMember(interp, elem.c_str(), field.c_str());
            if (m) {
                out = m;
                free(m);
                dovekParserAdvance(p, n + 1);
                return 0;
            }
        }
    }
    out = elem;
    return 0;
}

// The step prompt. Answers 0 to run the command, 6 to stop.
int stepPrompt(dovekInterp* interp, const char* word0) {
    for (;;) {
        if (interp->watch_on && interp->watch_count > 0) {
            for (int i = 0; i < interp->watch_count; i++) {
                const char* wn = interp->watch_list[i] ? interp->watch_list[i] : "";
                SetTextColour(0xE0);
                ConsolePrintf("Watch:");
                ResetTextColour();
                ConsolePrintf(" ");
                dovekVar* v = dovekGetVar(interp, wn, -1);
                if (v) {
                    SetTextColour(0x3E);
                    ConsolePrintf("'%-.30s'->", wn);
                    const char* val = v->val ? v->val : "";
                    if (strlen(val) < 39)
                        ConsolePrintf("'%-.38s'", val);
                    else
                        ConsolePrintf("'%-.34s'...", val);
                } else {
                    SetTextColour(0x4F);
                    ConsolePrintf("'%s' is out of scope ", wn);
                }
                ResetTextColour();
                ConsolePrintf("\r\n");
            }
        }
        SetTextColour(0xE0);
        ConsolePrintf("(%lu): Next ", (unsigned long)interp->cmd_counter);
        SetTextColour(0x1F);
        ConsolePrintf("[%s]", word0);
        SetTextColour(0xE0);
        ConsolePrintf("  Info Next Trace Resume Vars Watch%s Quit ",
                      interp->watch_on ? "(ON) " : "(OFF)");
        ResetTextColour();
        int key = plat::console_getch();
        if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
        ConsolePrintf("\r");
        FillToEol(' ');
        ConsolePrintf("\r");
        switch (key) {
            case 'i':
                dovekSetErrorMsg(interp, "stack:\r\n");
                break;
            case 'n':
            case ' ':
                return 0;
            case 't':
                dovekSetErrorMsg(interp, "stack:\r\n");
                return 0;
            case 'r':
                _global_halt = 0;
                return 0;
            case 'v': {
                char w0[] = "vars";
                char* av[] = {w0, nullptr};
                runHelper(interp, dovekCommandVars, "vars", 1, av);
                break;
            }
            case 'w':
                interp->watch_on = interp->watch_on ? 0 : 1;
                break;
            case 'q':
            case 27:
            case 3:
            case -1:
                _global_halt = 0;
                return DOVEK_STOP;
            default:
                break;
        }
    }
}

// Tracing before a command: the first matching filter entry prints or logs the line.
void traceExec(dovekInterp* interp, int argc, char** argv, unsigned long counter) {
    for (int i = 0; i < interp->trace_filter_count; i++) {
        const char* f = interp->trace_filter[i];
        if (!f || (strcmp(f, argv[0]) != 0 && strcmp(f, "*") != 0)) continue;
        free(interp->traced_line);
        interp->traced_line = nullptr;
        dovekJoinArgs(&interp->traced_line, argc, argv);
        const char* line = interp->traced_line ? interp->traced_line : "";
        if (!_global_trace_log) {
            SetTextColour(11);
            ConsolePrintf("Exec %li (%d)> '%s'", (long)counter, interp->level, *line ? line : "{}");
            FillToEol(' ');
            ConsolePrintf("\r\n");
            ResetTextColour();
            plat::console_flush();
        } else if (*line) {
            // The log gets one word: the whole line, as the console would show it.
            dovekTraceLog("trace.log", &interp->traced_line, 1);
        }
        free(interp->traced_line);
        interp->traced_line = nullptr;
        return;
    }
}

void traceReturn(dovekInterp* interp, const std::string& word0, unsigned long counter) {
    if (_global_trace_log) return;
    for (int i = 0; i < interp->trace_filter_count; i++) {
        const char* f = interp->trace_filter[i];
        if (!f || (word0 != f && strcmp(f, "*") != 0)) continue;
        const char* r = dovekResultText(interp);
        SetTextColour(13);
        ConsolePrintf("Retn %li (%d)> '%s' -> '%s'", (long)counter, interp->level, word0.c_str(),
                      *r ? r : "{}");
        FillToEol(' ');
        ConsolePrintf("\r\n");
        ResetTextColour();
        plat::console_flush();
        return;
    }
}

// What the main loop does after a command.
enum Flow { GO_ON, END };

// Dispatches one assembled command. Sets code; answers END when the evaluation ends with
// code.
Flow dispatch(dovekInterp* interp, WordVec& wv, int& code) {
    char** argv = wv.build();
    int argc = wv.argc;
    FrameSwap swap;
    if (argv[0][0] == ':' && argv[0][1] == ':') swap.enter(interp);

    if (isNumberWord(argv[0])) {
        dovekSetResult(interp, argv[0]);
        return GO_ON;
    }

    dovekCmd* cmd = dovekGetCommand(interp, argv[0]);
    if (cmd) {
        dovekCmdFunc func = cmd->func;
        void* pd = cmd->privdata;
        int kind = cmd->kind;
        unsigned long counter = interp->cmd_counter;
        bool tracing = interp->trace_on && interp->trace_filter_count > 0;
        std::string word0;
        if (tracing) {
            word0 = argv[0];
            traceExec(interp, argc, argv, counter);
        }
        interp->cmd_counter++;
        FrameArgs frameArgs;
        frameArgs.set(interp->callframe, argc, argv);
        CallTraceEntry trace;
        if (_option_stacktrace) trace.push(argc, argv);
        if (_global_halt && stepPrompt(interp, argv[0]) == DOVEK_STOP) {
            code = DOVEK_STOP;
            return END;
        }
        const char* w0 = argv[0];
        if (!(w0[0] == 's' && w0[1] == 'e' && w0[2] == 't' && !w0[3])) interp->result_tag = 0;
        int rc;
        {
            NestingGuard nesting;
            _global_line = __LINE__;
            rc = func ? func(interp, argc, argv, pd) : DOVEK_ERROR;
        }
        swap.restore();
        trace.pop();
        if (tracing) traceReturn(interp, word0, counter);
        if (rc == DOVEK_OK) {
            code = DOVEK_OK;
            return GO_ON;
        }
        if (rc == DOVEK_RETURN) {
            if (kind == DOVEK_CMD_BUILTIN) {
                code = _global_eval_nesting == 0 ? DOVEK_OK : DOVEK_RETURN;
                return END;
            }
            code = dovekFrameLevel(interp) == 0 ? DOVEK_OK : DOVEK_RETURN;
            return GO_ON;
        }
        code = rc;
        return END;
    }

    if (_option_autoexec) {
        interp->cmd_counter++;
        int rc = autoexec(interp, argc, argv);
        code = rc;
        return rc ? END : GO_ON;
    }
    dovekCmd* unknown = dovekGetCommand(interp, "unknown");
    if (unknown && unknown->func) {
        dovekCmdFunc func = unknown->func;
        void* pd = unknown->privdata;
        std::vector<char*> shifted((size_t)argc + 2);
        char w0[] = "unknown";
        shifted[0] = w0;
        for (int i = 0; i < argc; i++) shifted[(size_t)i + 1] = argv[i];
        shifted[(size_t)argc + 1] = nullptr;
        interp->cmd_counter++;
        FrameArgs frameArgs;
        frameArgs.set(interp->callframe, argc + 1, shifted.data());
        int rc;
        {
            NestingGuard nesting;
            rc = func(interp, argc + 1, shifted.data(), pd);
        }
        code = rc;
        return rc ? END : GO_ON;
    }
    dovekSetErrorMsg(interp,
                     "eval: Command, proc or sub '%.50s' was not found at level %i in %s "
                     "(autoexec is OFF)\r\n",
                     argv[0], interp->level, dovekProcName(interp));
    code = DOVEK_ERROR;
    return END;
}

// The value of a plain variable (no subscript, no indirection) as a word piece: a view of
// its text in *pc/*pn, or of `piece` when it had to be built (a struct field, a dict).
// Answers 0, -1 when there is no such variable (nothing reported yet), or 1 after a failed
// field read. *ranCode is set when a command ran to build the piece.
int plainVarPiece(dovekInterp* interp, const char* name, std::string& piece, const char** pc,
                  size_t* pn, bool* ranCode) {
    dovekVar* v = dovekGetVar(interp, name, -1);
    if (!v) return -1;
    if (v->type == VT_FIELD) {
        *ranCode = true;
        char w0[] = "item";
        std::string nm = name;
        char* av[] = {w0, nm.data(), nullptr};
        int rc = runHelper(interp, dovekCommandStructItem, "->", 2, av);
        if (rc < 0) {
            // Without the struct module: the field's text up to its width.
            piece.clear();
            if (v->size > 0)
                dovekMemReadText(piece, dovekMemParseAddress(v->val), (size_t)v->size);
        } else if (rc != 0) {
            return 1;
        } else {
            piece = dovekResultText(interp);
        }
    } else if (v->type == VT_DICT && dovekDictToString) {
        *ranCode = true;
        char* d = dovekDictToString(interp, v);
        piece = d ? d : "";
        free(d);
    } else {
        *pc = v->val ? v->val : "";
        *pn = strlen(*pc);
        return 0;
    }
    *pc = piece.c_str();
    *pn = piece.size();
    return 0;
}

// A bracketed command of n characters at start, as a word piece: the result, viewed in
// *pc/*pn. Answers -1 to go on, or the code the evaluation ends with.
int bracketPiece(dovekInterp* interp, const char* start, int n, int& code, const char** pc,
                 size_t* pn) {
    int c;
    if (n > 0 && isdigit((unsigned char)start[0])) {
        dovekSetResult(interp, start, n);
        c = DOVEK_OK;
    } else {
        c = evalRange(interp, n > 0 ? start : "", n > 0 ? n : 0, 0, 0);
    }
    if (c != DOVEK_OK && c != DOVEK_RETURN && c != DOVEK_BREAK) return c;
    interp->nested_code = c;
    code = c;
    *pc = dovekResultText(interp);
    *pn = strlen(*pc);
    return -1;
}

// The evaluator's state between two tokens besides the parser and the words.
struct LiveState {
    int code = DOVEK_OK;
    bool expand = false;
    int prevtype = PT_EOL;
};

// The evaluation loop over the tokens of text, from wherever the parser p stands.
int evalLive(dovekInterp* interp, const char* text, int len, dovekParser& p, EvalScratch& scratch,
             LiveState st, int wordsOnly, int keepVars) {
    const char* textEnd = text + len;
    WordVec& wv = scratch.wv;
    std::string& tok = scratch.tok;
    std::string& piece = scratch.piece;
    int code = st.code;
    bool expand = st.expand;
    int prevtype = st.prevtype;
    // The piece to add to the words: a view of the token text, a variable's value or the
    // result (no copy), or of `piece` when it had to be built.
    const char* pc = nullptr;
    size_t pn = 0;

    for (;;) {
        if (dovekGetToken(&p)) {
            reportParseError(interp, text, textEnd, p.start ? p.start : (p.p ? p.p : text));
            return DOVEK_ERROR;
        }
        int type = p.type;
        if (type == PT_EOF) return code;

        // A new command begins: a dict tag left by an earlier command no longer applies.
        if (prevtype == PT_EOL && wv.argc == 0 && type != PT_EOL) interp->result_tag = 0;

        if (type == PT_EXPAND) {
            if (!(p.len > 0 && p.p && *p.p == '"')) {
                expand = true;
                prevtype = PT_SEP;
            } else {
                wv.push();  // the quoted word that follows is appended to this empty word
                prevtype = PT_EXPAND;
            }
            continue;
        }
        if (type == PT_SEP) {
            prevtype = PT_SEP;
            continue;
        }
        if (type == PT_EOL) {
            prevtype = PT_EOL;
            if (wordsOnly) {
                char** argv = wv.build();
                for (int i = 1; i < wv.argc; i++) dovekUnescape(argv[i]);
                char* joined = nullptr;
                dovekJoinArgs(&joined, wv.argc, argv);
                dovekSetResult(interp, joined ? joined : "");
                free(joined);
                return DOVEK_OK;
            }
            if (wv.argc == 0) continue;
            Flow f = dispatch(interp, wv, code);
            wv.argc = 0;
            if (f == END) return code;
            continue;
        }

        int n = dovekTokenLength(&p);
        bool built = true;  // the value was built in `piece`
        if (type == PT_ESC || type == PT_STR) {
            pc = n > 0 ? p.start : "";
            pn = (size_t)(n > 0 ? n : 0);
            built = false;
        } else if (type == PT_VAR) {
            tok.clear();
            tok.append(n > 0 ? p.start : "", (size_t)(n > 0 ? n : 0));
        } else if (type != PT_CMD) {
            piece.clear();  // a token of no other kind adds nothing
        }

        if (type == PT_VAR) {
            const char* tokStart = p.start;
            if (tok[0] == '$' || tok[0] == '{') {
                if (p.has_subscript) {
                    size_t dollars = 0;
                    while (dollars < tok.size() && tok[dollars] == '$') dollars++;
                    std::string name = tok.substr(dollars);
                    std::string elem;
                    if (evalResolveArray(interp, &p, name.c_str(), elem)) {
                        dovekSetErrorMsg(interp, "(%li) eval: No variable reference to '%s' at level %li\r\n",
                                         11397L, tok.c_str(), (long)dovekFrameLevel(interp));
                        dovekSetResult(interp, "");
                        return DOVEK_ERROR;
                    }
                    std::string ref(dollars > 0 ? dollars - 1 : 0, '$');
                    ref += elem;
                    const char* v = dovekGetVarByRef(interp, ref.c_str());
                    if (!v) {
                        noVariable(interp, text, textEnd, tokStart, ref.c_str(), true);
                        return DOVEK_ERROR;
                    }
                    piece = v;
                } else {
                    char* v = dovekDerefVarName(interp, tok.c_str());
                    if (!v) {
                        dovekSetErrorMsg(interp,
                                         "(%li) eval: No variable reference to '%s' at level %li in %s\r\n",
                                         11443L, tok.c_str(), (long)dovekFrameLevel(interp),
                                         dovekProcName(interp));
                        dovekSetResult(interp, "");
                        return DOVEK_ERROR;
                    }
                    piece = v;
                    free(v);
                }
            } else if (keepVars) {
                piece = "$" + tok;
            } else if (p.has_subscript) {
                std::string elem;
                if (evalResolveArray(interp, &p, tok.c_str(), elem)) {
                    dovekSetErrorMsg(interp,
                                     "(%li) eval: No variable reference to '%s' at level %li in %s\r\n",
                                     11627L, tok.c_str(), (long)dovekFrameLevel(interp),
                                     dovekProcName(interp));
                    dovekSetResult(interp, "");
                    return DOVEK_ERROR;
                }
                piece = elem;
            } else {
                bool ran = false;
                int rc = plainVarPiece(interp, tok.c_str(), piece, &pc, &pn, &ran);
                if (rc < 0) {
                    noVariable(interp, text, textEnd, tokStart, tok.c_str(), false);
                    return DOVEK_ERROR;
                }
                if (rc != 0) return DOVEK_ERROR;
                built = false;
            }
        } else if (type == PT_CMD) {
            int c = bracketPiece(interp, p.start, n, code, &pc, &pn);
            if (c >= 0) return c;
            built = false;
        }
        if (built) {
            pc = piece.c_str();
            pn = piece.size();
        }

        // Word assembly.
        if (prevtype == PT_SEP || prevtype == PT_EOL) {
            if (type == PT_ESC) expand = false;
            if (expand) {
                expand = false;
                if (pc != piece.c_str()) piece.assign(pc, pn);
                dovekSetResult(interp, piece.c_str());
                interp->nested_code = 0;
                if (!piece.empty()) {
                    char** items = nullptr;
                    int count = TclTokenised3(piece.c_str(), &items, 0);
                    for (int i = 0; i < count; i++)
                        wv.push() = items[i] && *items[i] ? items[i] : "{}";
                    freeargv(&items, count);
                }
            } else {
                wv.push().append(pc, pn);  // push() gives the word empty
            }
        } else if (wv.argc == 0) {
            wv.push().append(pc, pn);
        } else {
            wv.last().append(pc, pn);
        }
        prevtype = type;
    }
}

// Carries on with the ordinary evaluator from a point of a plan.
int resumeLive(dovekInterp* interp, const char* text, int len, EvalScratch& scratch,
               const dovekPlanResume& at, int code) {
    dovekParser p;
    dovekInitParserRange(&p, text, len);
    p.p = text + at.off;
    p.len = at.len;
    p.type = (dovekTokenType)at.type;
    p.insidequote = at.insidequote;
    LiveState st;
    st.code = code;
    st.prevtype = at.prevtype;
    return evalLive(interp, text, len, p, scratch, st, 0, 0);
}

// Runs a text from its plan: each step does what the evaluation loop does for the token it
// stands for. After every step that ran commands the rest of the text is compared with the
// plan's copy; should a command have written over it, the ordinary evaluator takes the
// rest from there, as it would have read it.
int runPlan(dovekInterp* interp, const char* text, int len, const dovekPlan& plan,
            EvalScratch& scratch) {
    WordVec& wv = scratch.wv;
    const char* copy = plan.text.data();
    int code = DOVEK_OK;
    auto unchanged = [&](const dovekPlanResume& at) {
        return at.off >= len || memcmp(text + at.off, copy + at.off, (size_t)(len - at.off)) == 0;
    };
    auto add = [&](const dovekPlanStep& s, const char* pc, size_t pn) {
        if (s.fresh)
            wv.push().append(pc, pn);
        else
            wv.last().append(pc, pn);
    };
    for (const dovekPlanStep* s = plan.steps.data();; s++) {
        if (s->tag) interp->result_tag = 0;
        switch (s->kind) {
        case PLAN_LIT:
            add(*s, copy + s->off, (size_t)s->len);
            break;
        case PLAN_VAR: {
            const char* name = plan.names.data() + s->name;
            const char* pc = nullptr;
            size_t pn = 0;
            bool ran = false;
            int rc = plainVarPiece(interp, name, scratch.piece, &pc, &pn, &ran);
            if (rc < 0) {
                noVariable(interp, text, text + len, text + s->off, name, false);
                return DOVEK_ERROR;
            }
            if (rc != 0) return DOVEK_ERROR;
            add(*s, pc, pn);
            if (ran && !unchanged(s->at)) return resumeLive(interp, text, len, scratch, s->at, code);
            break;
        }
        case PLAN_CMD: {
            const char* pc = nullptr;
            size_t pn = 0;
            int c = bracketPiece(interp, text + s->off, s->len, code, &pc, &pn);
            if (c >= 0) return c;
            add(*s, pc, pn);
            if (!unchanged(s->at)) return resumeLive(interp, text, len, scratch, s->at, code);
            break;
        }
        case PLAN_DISPATCH: {
            Flow f = dispatch(interp, wv, code);
            wv.argc = 0;
            if (f == END) return code;
            if (!unchanged(s->at)) return resumeLive(interp, text, len, scratch, s->at, code);
            break;
        }
        case PLAN_END:
            return code;
        case PLAN_LIVE:
            return resumeLive(interp, text, len, scratch, s->at, code);
        }
    }
}

int evalBody(dovekInterp* interp, const char* text, int len, int wordsOnly, int keepVars) {
    ScratchLease lease;
    if (!wordsOnly && !keepVars && dovekPlansOn) {
        dovekPlanRef plan((*lease).planFor(text, len, lease.level() < kRecentLevels));
        if (plan) {
            dovekPlanRunCount++;
            return runPlan(interp, text, len, *plan.get(), *lease);
        }
    }
    dovekParser p;
    dovekInitParserRange(&p, text, len);
    return evalLive(interp, text, len, p, *lease, LiveState(), wordsOnly, keepVars);
}

// dovekEval over the len characters at text (len 0: nothing to do, the result is left).
int evalRange(dovekInterp* interp, const char* text, int len, int wordsOnly, int keepVars) {
    if (len <= 0) return DOVEK_OK;
    if (stackNearlyExhausted()) {
        dovekSetErrorMsg(interp,
                         "eval: Stack overflow: commands nested too deeply (%i evaluations) at "
                         "level %i in %s\r\n",
                         _global_eval_depth, dovekFrameLevel(interp), dovekProcName(interp));
        dovekSetResult(interp, "");
        return DOVEK_ERROR;
    }
    DepthGuard depth;
    _global_line = __LINE__;
    dovekClearResult(interp);
    try {
        return evalBody(interp, text, len, wordsOnly, keepVars);
    } catch (const std::exception& e) {
        dovekReportException("dovekEval", e.what());
        throw;
    } catch (...) {
        dovekReportException("dovekEval", nullptr);
        throw;
    }
}

}  // namespace

thread_local bool dovekPlansOn = true;
thread_local unsigned long long dovekPlanRunCount = 0;

int dovekNativeStackLow() { return stackNearlyExhausted() ? 1 : 0; }

int dovekEval(dovekInterp* interp, const char* text, int wordsOnly, int keepVars) {
    if (!interp)
        plat::fatal_exit("Assertion failed: i != NULL, file core/eval.cpp\r\n"
                         "\r\nabnormal program termination\r\n");
    if (!text || !*text) return DOVEK_OK;
    size_t n = strlen(text);
    return evalRange(interp, text, n > (size_t)INT_MAX ? INT_MAX : (int)n, wordsOnly, keepVars);
}
