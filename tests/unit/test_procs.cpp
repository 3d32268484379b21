// Procedure calls, the procedure commands and the option commands, run through the
// evaluator on a fresh interpreter with the full command set.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/dovek.h"
#include "core/proc.h"
#include "core/register.h"
#include "tests/unit/harness.h"

namespace {

using namespace dovektest;

// Test commands: `throw` raises a core fault; `up script` evaluates script with the global
// frame current, as a command that reaches another frame does.
int cmdThrow(dovekInterp*, int, char**, void*) { throw dovekFault("test fault"); }

// Stands in for `break` while the flow commands are not linked in (refused when they are).
int cmdBreak(dovekInterp*, int, char**, void*) { return DOVEK_BREAK; }

// The frame is put back only on a normal return. A fault thrown inside dovekEval passes straight
// through, so the global frame stays current, and the "swapped" row of FrameDroppedOnEveryPath
// depends on that. Adding a try/catch or a scope guard here would take away the case that row
// tests.
int cmdUp(dovekInterp* in, int argc, char** argv, void*) {
    if (argc < 2) return 1;
    dovekCallFrame* saved = in->callframe;
    in->callframe = in->root;
    int rc = dovekEval(in, argv[1]);
    in->callframe = saved;
    return rc;
}

class Procs : public CommandsTest {
public:
    // Lives as long as the fixture, so messages from all the scripts of a test pile up here and
    // can be searched after the whole table has run.
    Capture cap;
    void SetUp() override {
        dovekRegisterCommand(I, "throw", cmdThrow, nullptr, DOVEK_CMD_BUILTIN);
        dovekRegisterCommand(I, "up", cmdUp, nullptr, DOVEK_CMD_BUILTIN);
        // The return value is not looked at, so a refusal because `break` already exists does not
        // stop the setup.
        dovekRegisterCommand(I, "break", cmdBreak, nullptr, DOVEK_CMD_BUILTIN);
        // With autoexec on, an unknown word would be handed to the system's command interpreter.
        // Off, a row such as `nosuchcommand` fails with code 1 inside the evaluator.
        _option_autoexec = 0;
    }
    // The test for a non-null root matters because two null pointers would also compare equal.
    bool atRoot() { return I->callframe == I->root && I->root && I->root->level == 0; }
};

// One script with the code and result text it must give. The codes are those seen in the tables
// below: 0 ok, 1 error, 2 return, 3 break, 4 continue, 5 exit.
struct Case {
    const char* script;
    int code;
    const char* result;
};

// Rows run in order on the same interpreter, so a row may rely on what earlier ones defined or
// removed. EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the trace
// names the script that failed.
void runTable(Procs* t, const Case* cases, size_t n) {
    for (size_t i = 0; i < n; i++) {
        SCOPED_TRACE(cases[i].script);
        EXPECT_EQ(cases[i].code, t->eval(cases[i].script));
        EXPECT_EQ(cases[i].result, std::string(dovekResultText(t->I)));
    }
}

// Takes the row count from sizeof, so the argument must be a real array and not a pointer. It also
// uses `this`, which ties it to the body of a Procs test.
#define RUN_TABLE(cases) runTable(this, cases, sizeof cases / sizeof cases[0])

TEST_F(Procs, ParameterBinding) {
    ASSERT_EQ(0, eval("proc p {a {b 2}} {return \"$a|$b\"}\n"
                      "proc q {a args} {return \"$a|$args\"}\n"
                      "proc r {x} {return $x}\n"
                      "proc s {{} y} {return $y}\n"
                      "proc u {{a \"x y\"}} {return $a}\n"
                      "proc w {a {b {}} {c \"\"}} {return \"$a|$b|$c\"}\n"));
    // A missing word without a default binds as empty, so `p` gives "|2", and surplus words are
    // dropped. `args` holds a lone word as it stands, so {x y} arrives as "x y", while two or more
    // words become a list in which {x y} keeps its braces.
    static const Case cases[] = {
        {"p 1", 0, "1|2"},
        {"p", 0, "|2"},
        {"p 1 3 surplus", 0, "1|3"},
        {"q 1 {x y} z", 0, "1|{x y} z"},
        {"q 1 {x y}", 0, "1|x y"},
        {"q 1", 0, "1|"},
        {"q 1 a\\tb c", 0, "1|a\\tb c"},
        {"q 1 {} x", 0, "1|{} x"},
        {"r one two", 0, "one"},
        {"s first", 0, "first"},  // the empty entry takes no word
        {"u", 0, "x y"},
        {"w 1", 0, "1||"},
    };
    RUN_TABLE(cases);
    EXPECT_TRUE(atRoot());
}

// A bracketed command in a default runs once, when the procedure is defined: a stays 1 although v
// is 2 by the time of the call. A variable reference is not substituted at all, so b is the
// literal text $v. Words given in the call replace both.
TEST_F(Procs, DefaultsAreFixedAtDefinition) {
    ASSERT_EQ(0, eval("set v 1\n"
                      "proc p {{a [set ::v]} {b $v}} {return \"$a|$b\"}\n"
                      "set v 2"));
    EXPECT_EQ(0, eval("p"));
    EXPECT_EQ("1|$v", result());
    EXPECT_EQ(0, eval("p x y"));
    EXPECT_EQ("x|y", result());
}

TEST_F(Procs, DefinitionFailures) {
    // Order matters here. The refused second `proc p` must leave the first body in place, which
    // the plain `p` row shows by answering 1; only after `undef p` can the name be defined again.
    static const Case cases[] = {
        {"proc p {{a b c}} {}", 1, ""},
        {"proc p {} {return 1}", 0, ""},
        {"proc p {} {return 2}", 1, ""},
        {"p", 0, "1"},
        {"undef p; proc p {} {return 3}; p", 0, "3"},
        {"sub s {return 5}", 0, ""},
        {"sub s {}", 1, ""},
        {"sub {} {}", 1, ""},
    };
    RUN_TABLE(cases);
    std::string out = cap.text();
    EXPECT_NE(std::string::npos, out.find("proc: Invalid argument 'a b c' at level 0 in root"));
    EXPECT_NE(std::string::npos, out.find("proc: 'p' is already defined at level 0 in root"));
    EXPECT_NE(std::string::npos, out.find("sub: 's' is already defined at level 0 in root"));
    EXPECT_NE(std::string::npos, out.find("sub: Name may not be empty at level 0 in root"));
}

// The codes a procedure hands back, and what gosub and call make of them.
TEST_F(Procs, ResultCodes) {
    ASSERT_EQ(0, eval("proc ret {} {return r}\n"
                      "proc brk {} {return -code break b}\n"
                      "proc err {} {return -code error m}\n"
                      "proc ext {} {return -code exit}\n"
                      "proc bare {} {break}\n"
                      "proc arg {a} {return $a}\n"));
    // Called directly, a procedure turns a plain return into 0 but hands break (3), error (1) and
    // exit (5) to its caller. `call` also turns break and exit into 0 while keeping the value, and
    // leaves an error as 1. `gosub` lets break through and does not pass its extra words on, so
    // `gosub arg 9` leaves a empty. `call` accepts a built-in such as set, which `gosub` refuses.
    static const Case cases[] = {
        {"ret", 0, "r"},
        {"brk", 3, "b"},
        {"err", 1, "m"},
        {"ext", 5, ""},
        {"bare", 3, ""},
        {"call brk 1 2", 0, "b"},
        {"call err", 1, "m"},
        {"call ext", 0, ""},
        {"call arg 7", 0, "7"},
        {"call set x 5", 0, "5"},
        {"gosub ret extra words", 0, "r"},
        {"gosub brk", 3, "b"},
        {"gosub arg 9", 0, ""},
        {"gosub set", 1, ""},
    };
    RUN_TABLE(cases);
    EXPECT_EQ("5", global("x"));
    EXPECT_NE(std::string::npos,
              cap.text().find("gosub: 'set' is not a valid proc or sub at level 0 in root"));
}

// return's words, handed to the handler directly: code and value.
TEST_F(Procs, ReturnWords) {
    // words includes the command name as its first entry. code is what the handler itself returns,
    // so a plain return shows as 2 here, before a procedure call turns it into 0.
    struct R {
        std::vector<std::string> words;
        int code;
        const char* value;
    };
    // -code may stand before or after the value, and the first plain word is the value. Code names
    // match in any case and numbers are taken as they are, while an unknown name gives 0. A -code
    // with nothing after it sets no code: after x it is ignored, and alone it becomes the value.
    const R cases[] = {
        {{"return"}, 2, ""},
        {{"return", "v"}, 2, "v"},
        {{"return", "a", "b"}, 2, "a"},
        {{"return", "-code", "error", "msg"}, 1, "msg"},
        {{"return", "x", "-code", "break"}, 3, "x"},
        {{"return", "-code", "3"}, 3, ""},
        {{"return", "-code", "nonsense"}, 0, ""},
        {{"return", "-code", "CONTINUE", "c"}, 4, "c"},
        {{"return", "x", "-code"}, 2, "x"},
        {{"return", "-code"}, 2, "-code"},
    };
    dovekCmd* c = dovekGetCommand(I, "return");
    // ASSERT, because c is dereferenced in the loop.
    ASSERT_NE(nullptr, c);
    for (const R& r : cases) {
        // The handler takes writable char pointers and the table is const, so each row is copied.
        // argv points into the strings of w, which must therefore stay alive and unchanged until
        // the call is over.
        std::vector<std::string> w = r.words;
        std::vector<char*> argv;
        for (auto& s : w) argv.push_back(s.data());
        // The closing null is not counted in argc, which comes from w.size().
        argv.push_back(nullptr);
        SCOPED_TRACE(w.size() > 1 ? w[1] : w[0]);
        EXPECT_EQ(r.code, c->func(I, (int)w.size(), argv.data(), nullptr));
        // No evaluator runs between rows, so a row expecting an empty value right after one that
        // left "x" also shows that the handler replaces the old result.
        EXPECT_EQ(r.value, result());
    }
}

// The frame a call pushed is gone after every way out of the body.
TEST_F(Procs, FrameDroppedOnEveryPath) {
    // arr is made an array first so that binding the parameter ::arr as a plain variable fails.
    // That gives a call which ends after its frame is pushed but before its body runs.
    ASSERT_EQ(0, eval("set arr(1) 1\n"
                      "proc ok {a} {set loc 1; return $a}\n"
                      "proc fail {} {set loc 1; nosuchcommand}\n"
                      "proc brk {} {set loc 1; return -code break}\n"
                      "proc boom {} {set loc 1; throw}\n"
                      "proc swapped {} {set loc 1; up {throw}}\n"
                      "proc bind {::arr} {return never}\n"
                      "proc nobody {} {}\n"));
    // `fail` and `boom` still show "1", the result of `set loc 1`, because neither the unknown
    // command nor the fault replaces it. In `swapped` the current frame is no longer the
    // procedure's own when the fault arrives, so the cleanup cannot rely on the current frame to
    // find the one it must drop.
    static const Case cases[] = {
        {"ok 1", 0, "1"},
        {"fail", 1, "1"},
        {"brk", 3, ""},
        {"boom", 1, "1"},
        {"swapped", 1, ""},  // the fault leaves the global frame current in its place
        {"bind 5", 1, ""},
    };
    RUN_TABLE(cases);
    EXPECT_TRUE(atRoot());
    // Had a frame been left behind or mixed up with the root, these locals could still be found
    // from here.
    EXPECT_EQ(nullptr, dovekGetVar(I, "loc", -1));
    EXPECT_EQ(nullptr, dovekGetVar(I, "a", -1));
    std::string out = cap.text();
    EXPECT_NE(std::string::npos,
              out.find("proc 'bind' Failed to set variable '::arr' at level 1 in root"));
    EXPECT_NE(std::string::npos, out.find("proc: Exception calling 'bind' at level 1 in root"));
}

// Removing a procedure's entries while it runs leaves the running call intact; the record
// goes with the end of the call.
TEST_F(Procs, RemovedWhileRunning) {
    // The refusal to remove a running procedure goes by the current frame: `undef r` from within r
    // fails, but the same request through `up`, with the global frame current, succeeds. In the
    // first row p is gone from the table before b is worked out, yet the call still computes 4 + 1
    // and returns "4 5".
    static const Case cases[] = {
        {"proc p {a} {up {undef p}; set b [+ $a 1]; return \"$a $b\"}; p 4", 0, "4 5"},
        {"proc q {} {up {rename q {}}; return [level]}; q", 0, "1"},
        {"proc r {} {undef r}; r", 1, ""},
        {"proc s {} {rename s t}; s", 1, ""},
        // An alias keeps the shared record alive after the original name goes.
        {"proc o {} {undef o -nocomplain; return alive}; alias k o; k", 0, "alive"},
        {"k", 0, "alive"},
    };
    RUN_TABLE(cases);
    EXPECT_EQ(nullptr, dovekGetCommand(I, "p"));
    EXPECT_EQ(nullptr, dovekGetCommand(I, "q"));
    // r survives because its own undef was refused.
    EXPECT_NE(nullptr, dovekGetCommand(I, "r"));
    EXPECT_EQ(nullptr, dovekGetCommand(I, "o"));
    EXPECT_TRUE(atRoot());
    std::string out = cap.text();
    EXPECT_NE(std::string::npos, out.find("undef: Can't undef the active proc 'r' at level 1 in r"));
    EXPECT_NE(std::string::npos, out.find("rename: Can't rename the active proc 's' at level 1 in s"));
}

TEST_F(Procs, Activity) {
    // Each top procedure calls a middle one that tries to remove it, so the target is a caller of
    // the running procedure and not the running one itself.
    ASSERT_EQ(0, eval("proc inner {} {return \"[is_active inner] [is_active outer] [is_active x]\"}\n"
                      "proc outer {} {inner}\n"
                      "proc top {} {middle}\nproc middle {} {undef top}\n"
                      "proc top2 {} {mid2}\nproc mid2 {} {undef -glob top2}\n"
                      "proc top3 {} {mid3}\nproc mid3 {} {undef -glob top* -nocomplain}\n"));
    // is_active counts outward from the running procedure: inside inner, inner is 1, its caller
    // outer is 2, and a name not on the chain is 0. The `top` and `top2` rows must come before
    // `top3`, whose pattern top* removes both of them and returns their names.
    static const Case cases[] = {
        {"outer", 0, "1 2 0"},
        {"is_active outer", 0, "0"},
        {"is_active", 0, "0"},
        {"top", 1, ""},
        {"top2", 1, ""},
        {"top3", 0, "top top2"},  // top3 is on the chain and skipped in silence
    };
    RUN_TABLE(cases);
    EXPECT_NE(nullptr, dovekGetCommand(I, "top3"));
    EXPECT_EQ(nullptr, dovekGetCommand(I, "top2"));
    std::string out = cap.text();
    // The two messages differ by a space after "parent:", depending on whether the name was given
    // plainly or through -glob. Both spellings are pinned.
    EXPECT_NE(std::string::npos, out.find("undef: Can't undef active proc's parent:'top' at level 2 in middle"));
    EXPECT_NE(std::string::npos, out.find("undef: Can't undef active proc's parent: 'top2' at level 2 in mid2"));
}

TEST_F(Procs, AliasRenameUndef) {
    // The rows build on each other. A repeated alias with -nocomplain answers 0 without failing.
    // `rename p q` is refused because q exists, which leaves p for the next row, and the leading
    // :: of a new name is dropped, so ::aa is called as aa. The pattern tmp* matches without
    // regard to case, and the removed names come back in byte order, capitals first: TMPb, tmp,
    // tmpA.
    static const Case cases[] = {
        {"alias class set -nocomplain", 0, "1"},
        {"alias class set -nocomplain", 0, "0"},
        {"alias k nosuch -nocomplain", 0, "0"},
        {"alias k nosuch", 1, "0"},
        {"class z 3", 0, "3"},
        {"proc p {} {return P}; proc q {} {return Q}; rename p q", 1, "0"},
        {"rename p zz", 0, "1"},
        {"zz", 0, "P"},
        {"rename zz ::aa", 0, "1"},
        {"aa", 0, "P"},
        {"rename aa {}", 0, "1"},
        {"rename aa {} -nocomplain", 1, "0"},
        {"proc tmpA {} {}; proc TMPb {} {}; proc tmp {} {}; proc other {} {}; set r x", 0, "x"},
        {"undef -glob tmp* -proc", 0, "TMPb tmp tmpA"},
        {"undef -glob tmp* -proc", 0, ""},
        {"undef other q", 0, ""},
        {"undef other -nocomplain", 0, ""},
        {"undef other", 1, "undef: Error unregistering proc 'other'"},
        {"undef -glob {}", 1, ""},
    };
    RUN_TABLE(cases);
    EXPECT_EQ(nullptr, dovekGetCommand(I, "q"));
    // The renamed entries keep the table in order: every name is still found by bisection.
    for (int i = 0; i < I->count; i++) EXPECT_EQ(&I->commands[i], dovekGetCommand(I, I->commands[i].name));
    std::string out = cap.text();
    EXPECT_NE(std::string::npos, out.find("alias: Command 'nosuch' not found at level 0 in root"));
    EXPECT_NE(std::string::npos, out.find("rename: Command 'p' not found at level 0 in root"));
    EXPECT_NE(std::string::npos, out.find("undef: Error unregistering proc 'other' at level 0 in root"));
    EXPECT_NE(std::string::npos, out.find("undef: -glob requires a filter argument at level 0 in root"));
}

TEST_F(Procs, ApplyLeavesNothingBehind) {
    // The size of the command table is taken before the first row, so an entry left behind by a
    // row, whether it succeeds or fails, shows as a difference at the end.
    int before = I->count;
    // The body runs in a frame of its own, hence level 1, and surplus words are dropped as in a
    // procedure call. A break code passes through unchanged. The last two rows fail on a list that
    // is not a pair and on a parameter with three parts.
    static const Case cases[] = {
        {"apply {{a b} {+ $a $b}} 2 3", 0, "5"},
        {"apply {{a} {return -code break $a} ns} 7", 3, "7"},
        {"apply {{} {level}} x", 0, "1"},
        {"apply {onlyone} x", 1, ""},
        {"apply {{{a b c}} {}} x", 1, ""},
    };
    RUN_TABLE(cases);
    EXPECT_EQ(before, I->count);
    EXPECT_NE(std::string::npos,
              cap.text().find("apply: 1st argument must be a list pair ?namespace? at level 0 in root"));
}

TEST_F(Procs, LevelAndResult) {
    ASSERT_EQ(0, eval("proc p {} {return [level]}\nproc brk {} {return -code break}"));
    // `result` reports how the last bracketed command ended, not how the command around it did:
    // `set x [brk]` itself succeeds, yet the answer is "break", or 3 with -code.
    static const Case cases[] = {
        {"level", 0, "0"},
        {"p", 0, "1"},
        {"set x [brk]; result", 0, "break"},
        {"set x [brk]; result -code", 0, "3"},
        {"set x [level]; result", 0, "ok"},
        {"result -x", 1, ""},
    };
    RUN_TABLE(cases);
    // Planted directly in the interpreter to reach the branch for a code that has no name, which
    // must fail with an empty result.
    I->nested_code = 42;
    EXPECT_EQ(1, eval("result"));
    EXPECT_EQ("", result());
    std::string out = cap.text();
    EXPECT_NE(std::string::npos, out.find("result: Unknown option '-x' at level 0 in root"));
    EXPECT_NE(std::string::npos, out.find("result: Unknown error code 42 at level 0 in root"));
}

// Deep recursion on a thread with a large stack, as the host runs scripts.
struct DeepRun {
    // Borrowed from the test, which waits for the thread to end, so the fixture outlives its use
    // here. A code still at -1 would mean the thread never stored its answer.
    Procs* t;
    int code = -1;
    std::string deepest;
};

void* deepThread(void* arg) {
    DeepRun* d = static_cast<DeepRun*>(arg);
    // r records its level before calling itself, so when the recursion is refused, the global d
    // holds the deepest level that was really entered.
    d->code = d->t->eval("proc r {} {set ::d [level]; r}\nr");
    d->deepest = d->t->global("d");
    return nullptr;
}

TEST_F(Procs, RecursionLimit) {
    DeepRun d{this, -1, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 1 << 30 bytes is 1 GiB, there so that the interpreter's own limit stops the recursion before
    // the native stack runs out.
    pthread_attr_setstacksize(&attr, (size_t)1 << 30);
    pthread_t th;
    // ASSERT, because joining a thread that was never created is undefined.
    ASSERT_EQ(0, pthread_create(&th, &attr, deepThread, &d));
    // d is written by the other thread and is a local of this test, so the join must come before
    // it is read or goes out of scope. It also keeps the two threads from using the interpreter at
    // the same time.
    pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(1, d.code);
    // Level 1000 still runs its body; the next call is the one refused, and the message
    // accordingly names level 1000.
    EXPECT_EQ("1000", d.deepest);
    EXPECT_TRUE(atRoot());
    EXPECT_NE(std::string::npos,
              cap.text().find("Stack overflow in proc 'r' at level 1000 (check recursion) in r"));
}

// ---------------------------------------------------------------------------------------
// Options

class Options : public Procs {};

// A snapshot of the option flags. The tables fill it by position, so the member order must stay in
// step with flagsNow and with the column heading in ActionsAndCrossEffects.
struct Flags {
    unsigned autoexec, echo, verbose, escape, flow, pre, stack, bp;
    bool operator==(const Flags&) const = default;
};

Flags flagsNow() {
    return {_option_autoexec, _option_console_echo, _option_verbose, _option_escape,
            _option_flow_eval, _option_preprocessor, _option_stacktrace, _option_breakpoint};
}

// Lets gtest print a mismatch as named values. It has to be in the same namespace as Flags to be
// found.
std::ostream& operator<<(std::ostream& os, const Flags& f) {
    return os << "ae" << f.autoexec << " echo" << f.echo << " verb" << f.verbose << " esc"
              << f.escape << " flow" << f.flow << " pre" << f.pre << " st" << f.stack << " bp"
              << f.bp;
}

TEST_F(Options, InitialAnswers) {
    // SetUp turned autoexec off, so it is set again to match the initial state. Note that
    // `expression` answers OFF while the flow flag is 1: that option reads the flag inverted.
    _option_autoexec = 1;
    static const Case cases[] = {
        {"option autoexec", 0, "ON"},     {"option escape", 0, "ON"},
        {"option preprocessor", 0, "ON"}, {"option expression", 0, "OFF"},
        {"option stacktrace", 0, "OFF"},  {"option breakpoint", 0, "OFF"},
        {"option echo", 0, "OFF"},        {"option ECHO junk", 0, "OFF"},
    };
    RUN_TABLE(cases);
}

// Each action sequence from the initial states, and the flags it leaves.
TEST_F(Options, ActionsAndCrossEffects) {
    //                            ae echo verb esc flow pre st bp
    const Flags start{1, 0, 1, 1, 1, 1, 0, 0};
    struct A {
        const char* script;
        Flags after;
    };
    // Some actions reach beyond their own flag. Turning escape on turns autoexec off, but turning
    // escape off leaves it alone. Echo off also clears verbose, and a later pop restores echo but
    // not verbose. Breakpoint on brings echo and stacktrace with it, and both stay when breakpoint
    // goes off. When on and off are given together, on wins. For the `autoexec` command, a single
    // word other than on, such as Yes, means off.
    const A cases[] = {
        {"option escape on", {0, 0, 1, 1, 1, 1, 0, 0}},
        {"option escape off", {1, 0, 1, 0, 1, 1, 0, 0}},
        {"option escape reset", {0, 0, 1, 1, 1, 1, 0, 0}},
        {"option autoexec reset", start},
        {"option echo reset", start},
        {"option breakpoint reset", {1, 1, 1, 1, 1, 1, 1, 1}},
        {"option breakpoint on; option breakpoint off", {1, 1, 1, 1, 1, 1, 1, 0}},
        {"option echo on", {1, 1, 1, 1, 1, 1, 0, 0}},
        {"option echo off", {1, 0, 0, 1, 1, 1, 0, 0}},
        {"option EXPRESSION ON", {1, 0, 1, 1, 0, 1, 0, 0}},
        {"option expression on off", {1, 0, 1, 1, 0, 1, 0, 0}},
        {"option expression push on", {1, 0, 1, 1, 0, 1, 0, 0}},
        {"option expression push on; option expression pop", start},
        {"option stacktrace on; option stacktrace push pop off", {1, 0, 1, 1, 1, 1, 0, 0}},
        {"option preprocessor reset off", {1, 0, 1, 1, 1, 0, 0, 0}},
        {"option preprocessor push; option preprocessor off; option preprocessor reset pop", {1, 0, 1, 1, 1, 0, 0, 0}},
        {"option autoexec off; option autoexec reset", {0, 0, 1, 1, 1, 1, 0, 0}},
        {"option echo on; option echo push; option echo off; option echo pop", {1, 1, 0, 1, 1, 1, 0, 0}},
        {"autoexec off", {0, 0, 1, 1, 1, 1, 0, 0}},
        {"autoexec off; autoexec ON", start},
        {"autoexec Yes", {0, 0, 1, 1, 1, 1, 0, 0}},
    };
    for (const A& a : cases) {
        SCOPED_TRACE(a.script);
        // Each row starts again from `start`, whatever the row before it left. The reset also
        // undoes the autoexec setting made in SetUp, which is why the autoexec column starts at 1.
        // The interpreter pointer is set again afterwards, before the script runs.
        dovekResetGlobals();
        _pglobal_interp = I;
        EXPECT_EQ(0, eval(a.script));
        EXPECT_EQ(a.after, flagsNow());
    }
}

// Unlike a query, which answers ON or OFF, an action must leave the previous command's result as
// it was.
TEST_F(Options, ActionsLeaveResult) {
    EXPECT_EQ(0, eval("set x kept; option escape push on"));
    EXPECT_EQ("kept", result());
    EXPECT_EQ(0, eval("set x kept; autoexec on"));
    EXPECT_EQ("kept", result());
}

// Push slots are filled from the flags by the first `option` call, whatever its words.
TEST_F(Options, SlotsFilledOnFirstCall) {
    // The bare `option` stores 1 in the stacktrace slot. The flag is then cleared behind its back,
    // so the pop can bring back 1 only if the slot was filled by that first call and not by the
    // pop itself.
    _option_stacktrace = 1;
    EXPECT_EQ(0, eval("option"));
    _option_stacktrace = 0;
    EXPECT_EQ(0, eval("option stacktrace pop"));
    EXPECT_EQ(1u, _option_stacktrace);
}

TEST_F(Options, UnknownOption) {
    EXPECT_EQ(1, eval("option nosuch"));
    // The text is both the result and the printed message, and the result includes its line
    // ending.
    EXPECT_EQ("option: Unknown option 'nosuch'\r\n", result());
    EXPECT_NE(std::string::npos, cap.text().find("option: Unknown option 'nosuch'"));
}

TEST_F(Options, ListingAndAutoexecText) {
    EXPECT_EQ(0, eval("option echo on; option expression on; option"));
    // `autoexec off` and `autoexec on` print nothing. The state is printed when no word is given
    // and also when there are two, so `a b` reports ON and changes nothing.
    EXPECT_EQ(0, eval("autoexec off; autoexec; autoexec on; autoexec a b"));
    // The rule of 75 dashes ends in a bare newline, while the other lines end in \r\n.
    std::string expected =
        "Option Settings:\r\n\r\nSubcommand    Arg  Comment\r\n" + std::string(75, '-') +
        "\n"
        "autoexec      off: Autoexec unknown (disables CLI C-like escapes if ON)\r\n"
        "echo           on: Echo command and error results\r\n"
        "escape         on: C-like escapes. (Disabled in CLI by autoexec ON)\r\n"
        "expression     on: Flow control uses [expr]\r\n"
        "preprocessor   on: Macro preprocessor\r\n"
        "stacktrace    off: Debug stack trace\r\n"
        "breakpoint    off: Debugging Breakpoints\r\n"
        "Autoexec is OFF\r\nAutoexec is ON\r\n";
    // The whole capture is compared, so stray output from the setting commands, even with echo
    // turned on, would fail the test.
    EXPECT_EQ(expected, cap.text());
}

}  // namespace
