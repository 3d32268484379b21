// The evaluator and the command table, driven through small test commands registered here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include "core/dovek.h"
#include "platform/console.h"
#include "support/stack.h"
#include "tests/unit/harness.h"

namespace {

using dovektest::Capture;
using dovektest::cmdCode;

std::string g_out;   // what the test `puts` printed
int g_lastTag = -1;  // result tag seen by the test `set`
int g_frameArgc = -1;

int cmdSet(dovekInterp* in, int argc, char** argv, void*) {
    g_lastTag = in->result_tag;
    if (argc == 2) {
        char* ev = nullptr;
        if (dovekIsArrayRef(argv[1])) {
            if (!dovekGetArrayElementByRef(in, argv[1], &ev, 0)) return 1;
            return dovekSetResult(in, ev);
        }
        dovekVar* v = dovekGetVar(in, argv[1], -1);
        if (!v) return 1;
        return dovekSetResult(in, v->val);
    }
    if (argc != 3) return dovekArgCountError(in, argc, argv);
    int rc = dovekIsArrayRef(argv[1]) ? dovekSetArrayElementByRef(in, argv[1], argv[2])
                                      : dovekSetVar(in, argv[1], argv[2]);
    dovekSetResult(in, argv[2]);
    return rc;
}

int cmdPuts(dovekInterp*, int argc, char** argv, void*) {
    for (int i = 1; i < argc; i++) g_out += std::string(i > 1 ? " " : "") + argv[i];
    g_out += "\n";
    return 0;
}

int cmdEv(dovekInterp* in, int argc, char** argv, void*) {
    return argc > 1 ? dovekEval(in, argv[1]) : 0;
}

// words ...: the words it received joined with "|".
int cmdWords(dovekInterp* in, int argc, char** argv, void*) {
    std::string r;
    for (int i = 1; i < argc; i++) r += std::string(i > 1 ? "|" : "") + argv[i];
    return dovekSetResult(in, r.c_str());
}

int cmdLevel(dovekInterp* in, int, char**, void*) {
    return dovekSetResult(in, std::to_string(in->callframe->level).c_str());
}

// A procedure: binds argv[1] to "a", runs its body in a frame of its own, return -> ok.
int cmdProc(dovekInterp* in, int argc, char** argv, void* pd) {
    dovekProcData* p = (dovekProcData*)pd;
    dovekRetainProcData(p);
    dovekPushCallFrame(in);
    if (argc > 1) dovekSetVar(in, "a", argv[1]);
    in->callframe->name = strdup(argv[0]);
    int rc = dovekEval(in, p->body);
    dovekDropCallFrame(in);
    dovekReleaseProcData(p);
    return rc == DOVEK_RETURN ? DOVEK_OK : rc;
}

int cmdDict(dovekInterp* in, int, char**, void*) {
    dovekSetResult(in, "a 1");
    in->result_tag = DOVEK_TAG_DICT;
    return 0;
}

int cmdThrow(dovekInterp*, int, char**, void*) { throw dovekFault("boom"); }

int cmdFrameArgc(dovekInterp* in, int, char**, void*) {
    g_frameArgc = in->callframe->argc;
    return 0;
}

int cmdUnknown(dovekInterp* in, int argc, char** argv, void*) { return cmdWords(in, argc, argv, nullptr); }

void addProc(dovekInterp* in, const char* name, const char* body) {
    dovekProcData* pd = dovekNewProcData();
    pd->body = strdup(body);
    ASSERT_EQ(0, dovekRegisterCommand(in, name, cmdProc, pd, DOVEK_CMD_PROC));
}

class CoreEval : public dovektest::InterpTest {
protected:
    void SetUp() override {
        _option_autoexec = 0;
        g_out.clear();
        ASSERT_TRUE(addCommands({{"set", cmdSet},    {"puts", cmdPuts},   {"code", cmdCode},
                                 {"ev", cmdEv},      {"words", cmdWords}, {"lvl", cmdLevel},
                                 {"dictc", cmdDict}, {"throw", cmdThrow},
                                 {"fargc", cmdFrameArgc}}));
    }
};

TEST_F(CoreEval, SubstitutionAndWords) {
    struct {
        const char* script;
        const char* result;
    } cases[] = {
        {"set a 1; set b [set a]; set b", "1"},
        {"set a 1; set b 2; words $a$b x", "12|x"},
        {"words [12]", "12"},                      // a bracket starting with a digit is not run
        {"set r x; 12", "12"},                     // a number is its own result
        {"-1.5", "-1.5"},
        {"words {*}{a b c}", "a|b|c"},
        {"words {*}{} z", "z"},
        {"words {*}{a {} b}", "a|{}|b"},
        {"words {*}abc", "abc"},
        {"set l {p q}; words {*}$l", "p|q"},
        {"words a[words b]c", "abc"},
        {"set x 5; words ${x}", "5"},
        {"set p q; set q 7; words $$p", "7"},
        {"set {a b} 3; words ${a b}", "3"},
        {"words [code 3 brk] after", "brk|after"},  // break inside a word goes on
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(0, eval(c.script));
        EXPECT_EQ(c.result, result());
    }
}

TEST_F(CoreEval, CodesFromBracketsAndCommands) {
    EXPECT_EQ(4, eval("words [code 4 x] y"));  // continue inside a word ends it
    EXPECT_EQ(1, eval("words [code 1] y"));
    EXPECT_EQ(5, eval("code 5; puts never"));
    EXPECT_EQ("", g_out);
    EXPECT_EQ(3, eval("code 3"));
    // return from a built-in at the outermost level ends the script with ok
    EXPECT_EQ(0, eval("code 2 r; puts never"));
    EXPECT_EQ("", g_out);
    // inside a handler the built-in's return passes on (ev answers 2), and at the top it
    // ends the script
    EXPECT_EQ(0, eval("ev {code 2 r; puts never}; puts never"));
    EXPECT_EQ("", g_out);
}

TEST_F(CoreEval, ReturnFromProcedureVersusBuiltin) {
    addProc(I, "p", "puts in; code 2 val; puts never");
    EXPECT_EQ(0, eval("p; puts top"));
    EXPECT_EQ("in\ntop\n", g_out);
    g_out.clear();
    // a procedure command answering return (2) lets the evaluation go on; the code stays 2
    // outside the global frame when nothing follows
    ASSERT_EQ(0, dovekRegisterCommand(I, "k2", cmdCode, dovekNewProcData(), DOVEK_CMD_PROC));
    EXPECT_EQ(0, eval("k2 2; puts goes-on"));
    EXPECT_EQ("goes-on\n", g_out);
    EXPECT_EQ(0, eval("k2 2"));
    dovekPushCallFrame(I);
    EXPECT_EQ(2, eval("k2 2"));
    EXPECT_EQ(0, eval("k2 2; set z 1"));
    dovekDropCallFrame(I);
    // break inside a body reaches the caller unchanged
    addProc(I, "b", "code 3");
    EXPECT_EQ(3, eval("b; puts never"));
}

TEST_F(CoreEval, GlobalPrefixRunsInGlobalFrameAndRestores) {
    addProc(I, "p", "set r1 [lvl]; set r2 [::lvl]; set ::out \"$r1 $r2 [lvl]\"");
    EXPECT_EQ(0, eval("p"));
    EXPECT_EQ("1 0 1", var("out"));
    // the frame is restored even when the handler throws
    dovekCallFrame* f = dovekPushCallFrame(I);
    _option_verbose = 0;
    EXPECT_THROW(eval("::throw"), dovekFault);
    EXPECT_EQ(f, I->callframe);
    EXPECT_EQ(0, _global_eval_nesting);
    dovekDropCallFrame(I);
}

TEST_F(CoreEval, FallbacksForUnknownCommands) {
    Capture cap;
    EXPECT_EQ(1, eval("nosuch a b"));
    EXPECT_NE(std::string::npos,
              cap.text().find("eval: Command, proc or sub 'nosuch' was not found at level 0 in "
                              "root (autoexec is OFF)"));
    ASSERT_EQ(0, dovekRegisterCommand(I, "unknown", cmdUnknown, nullptr, 0));
    EXPECT_EQ(0, eval("nosuch a {b c}"));
    EXPECT_EQ("nosuch|a|b c", result());
    // autoexec: the words run through the command interpreter; its exit code is the result
    dovekUnregisterCommand(I, "unknown");
    _option_autoexec = 1;
    setenv("COMSPEC", "/bin/sh", 1);
    EXPECT_EQ(0, eval("exit 3"));
    EXPECT_EQ("3", result());
    unsetenv("COMSPEC");
}

TEST_F(CoreEval, MissingVariableReport) {
    Capture cap;
    EXPECT_EQ(1, eval("set r keep; puts   $nope tail"));
    EXPECT_EQ("", result());
    std::string out = cap.text();
    EXPECT_NE(std::string::npos,
              out.find("(11738) eval: No variable 'nope' at level 0 in root near term:\r\n'"));
    EXPECT_NE(std::string::npos, out.find("puts $nope'\r\n"));  // blanks collapsed
    // inside brackets the context ends with the bracketed text
    Capture inner;
    EXPECT_EQ(1, eval("words [puts $nope]tail"));
    EXPECT_NE(std::string::npos, inner.text().find("' puts $nope'\r\n")) << inner.text();
    // verbose off: nothing printed, not even a stray context line
    _option_verbose = 0;
    Capture quiet;
    EXPECT_EQ(1, eval("puts $nope"));
    EXPECT_EQ("", quiet.text());
    EXPECT_NE(std::string::npos, var("::errorMsg").find("No variable 'nope'"));
}

TEST_F(CoreEval, ParseErrorIsBoundedAndRecorded) {
    std::string name(5000, 'p');
    addProc(I, name.c_str(), "puts $(");
    Capture cap;
    EXPECT_EQ(1, eval(name.c_str()));
    EXPECT_EQ("1", var("::errorCode"));
    EXPECT_EQ("Syntax error", var("::errorMsg"));
    std::string out = cap.text();
    EXPECT_EQ(0u, out.find("eval: Parse error in ppp"));
    EXPECT_LE(out.size(), 255u + strlen(": Syntax error\r\n"));
    // inside brackets the context ends with the bracketed text
    Capture inner;
    EXPECT_EQ(1, eval("words [puts $(]tail"));
    EXPECT_EQ("eval: Parse error in root near term:\r\n'puts $('...: Syntax error\r\n",
              inner.text());
}

struct DeepRun {
    dovekInterp* in;
    const char* text;
    int rc;
};

void* deepThread(void* arg) {
    DeepRun* r = (DeepRun*)arg;
    r->rc = dovekEval(r->in, r->text);
    return nullptr;
}

// Evaluates text on a thread with a stack of the given size; answers the code (-1 when
// no thread could be made).
int evalOnThread(dovekInterp* in, const std::string& text, size_t stackSize) {
    DeepRun run{in, text.c_str(), -1};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackSize);
    pthread_t t;
    if (pthread_create(&t, &attr, deepThread, &run) == 0) pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
    return run.rc;
}

TEST_F(CoreEval, UnboundedNestingFailsWithReport) {
    _option_verbose = 0;
    // Nested deeper than a small stack holds, evaluated on a 1 MB thread: brackets, and
    // ${...} references (braces, and array elements whose subscripts are references).
    const size_t small = 1 << 20;
    std::string deep = std::string(20000, '[') + "words x" + std::string(20000, ']');
    EXPECT_EQ(1, evalOnThread(I, deep, small));
    EXPECT_NE(std::string::npos, var("::errorMsg").find("Stack overflow"));
    ASSERT_EQ(0, eval("set x 1; set a(1) 1"));
    std::string braces = "words ${" + std::string(20000, '{') + "x" + std::string(20000, '}') + "}";
    EXPECT_EQ(1, evalOnThread(I, braces, small));
    EXPECT_NE(std::string::npos, var("::errorMsg").find("No variable reference"));
    std::string elements = "words ${a(";
    for (int i = 0; i < 20000; i++) elements += "$a(";
    elements += "1" + std::string(20001, ')') + "}";
    EXPECT_EQ(1, evalOnThread(I, elements, small));
    EXPECT_NE(std::string::npos, var("::errorMsg").find("No variable reference"));
    // evaluation that recurses through a command
    EXPECT_EQ(1, eval("set s {ev $s}; ev $s"));
    EXPECT_EQ(0, _global_eval_depth);
    EXPECT_EQ(0, _global_eval_nesting);
    EXPECT_EQ(0, eval("set ok 1"));  // the interpreter is still usable
}

size_t g_heapInnermost = 0;

int cmdHeap(dovekInterp* in, int, char**, void*) {
    g_heapInnermost = mallinfo2().uordblks;
    return dovekSetResult(in, "1");
}

// Runs text on a thread with a 256 MB stack; answers the code and the heap in use that the
// innermost `heap` command saw, relative to the start.
size_t heapAtInnermost(dovekInterp* in, const std::string& text, int* rc) {
    size_t before = mallinfo2().uordblks;
    g_heapInnermost = before;
    *rc = evalOnThread(in, text, 256u << 20);
    return g_heapInnermost > before ? g_heapInnermost - before : 0;
}

TEST_F(CoreEval, NestedBracketsAndSubscriptsAreEvaluatedInPlace) {
    // Holding a copy of each ever shorter inner text would take some 100 MB at the innermost
    // level of these; substituted in place they take next to nothing.
    ASSERT_EQ(0, dovekRegisterCommand(I, "heap", cmdHeap, nullptr, 0));
    ASSERT_EQ(0, dovekSetArrayElement(I, "a", "1", "1"));
    int rc = -1;
    const int depth = 10000;
    std::string brackets = "words " + std::string(depth, '[') + "heap" + std::string(depth, ']');
    EXPECT_LT(heapAtInnermost(I, brackets, &rc), size_t(16) << 20);
    EXPECT_EQ(0, rc);
    EXPECT_EQ("1", result());
    std::string subscripts = "words ";
    for (int i = 0; i < depth / 2; i++) subscripts += "$a(";
    subscripts += "[heap]" + std::string(depth / 2, ')');
    EXPECT_LT(heapAtInnermost(I, subscripts, &rc), size_t(16) << 20);
    EXPECT_EQ(0, rc);
    EXPECT_EQ("1", result());
}

TEST_F(CoreEval, CallTracePopsOnlyItsOwnPush) {
    _option_stacktrace = 1;
    _option_verbose = 0;
    Stack* st = dovekCallTrace();
    EXPECT_EQ(0, eval("ev {ev {words a}}"));
    EXPECT_EQ(0, st->count());
    EXPECT_THROW(eval("ev {throw}"), dovekFault);
    EXPECT_EQ(0, st->count());
    // a full trace refuses pushes; the entries of others must survive the pops
    for (int i = 0; i < 100; i++) st->pushstr(("e" + std::to_string(i)).c_str());
    EXPECT_EQ(0, eval("words x"));
    ASSERT_EQ(100, st->count());
    EXPECT_STREQ("e99", (const char*)st->item(99));
    st->clear();
}

TEST_F(CoreEval, DictTagBelongsToTheCommandThatSetIt) {
    EXPECT_EQ(0, eval("set x [dictc]"));
    EXPECT_EQ(DOVEK_TAG_DICT, g_lastTag);
    EXPECT_EQ(0, eval("dictc; set x foo"));
    EXPECT_EQ(0, g_lastTag);
    EXPECT_EQ(0, eval("dictc\nset x foo"));
    EXPECT_EQ(0, g_lastTag);
}

TEST_F(CoreEval, WordsOnlyModeAndEmptyText) {
    EXPECT_EQ(0, eval("set x 1; set y {p q}"));
    EXPECT_EQ(0, dovekEval(I, "a $x [set y] a\\tb\nnever", 1, 0));
    EXPECT_EQ("a 1 {p q} a\tb", result());
    EXPECT_EQ(0, dovekEval(I, "words $x", 0, 1));
    EXPECT_EQ("$x", result());
    dovekSetResult(I, "kept");
    EXPECT_EQ(0, eval(""));
    EXPECT_EQ("kept", result());
}

TEST_F(CoreEval, FrameArgumentsRestoredAfterCommand) {
    // The inner command's words must not stay in the frame after it ends.
    EXPECT_EQ(0, eval("ev {fargc a b}; fargc"));
    EXPECT_EQ(1, g_frameArgc);
    EXPECT_EQ(0, I->callframe->argc);
    EXPECT_EQ(nullptr, I->callframe->argv);
}

TEST_F(CoreEval, TraceLinesAndStepPrompt) {
    char star[] = "words";
    char* filter[] = {star};
    I->trace_on = 1;
    I->trace_filter = filter;
    I->trace_filter_count = 1;
    {
        Capture cap;
        EXPECT_EQ(0, eval("words a {b c}; set x 1"));
        std::string out = cap.text();
        EXPECT_EQ(0u, out.find("Exec 0 (0)> 'words a {b c}'"));
        EXPECT_NE(std::string::npos, out.find("Retn 0 (0)> 'words' -> 'a|b c'"));
        EXPECT_EQ(std::string::npos, out.find("'set"));
    }
    I->trace_on = 0;
    I->trace_filter = nullptr;
    I->trace_filter_count = 0;
    // single-stepping: "n" runs the first command, "q" stops before the second
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    ASSERT_EQ(2, write(fds[1], "nq", 2));
    close(fds[1]);
    auto keys = plat::make_fd_key_source(fds[0]);
    _global_halt = 1;
    {
        Capture cap;
        plat::console_set_key_source(keys.get());
        EXPECT_EQ(6, eval("puts one; puts two"));
        std::string out = cap.text();
        EXPECT_NE(std::string::npos, out.find("(3): Next [puts]  Info Next Trace")) << out;
    }
    EXPECT_EQ("one\n", g_out);
    EXPECT_EQ(0, _global_halt);
    plat::console_set_key_source(nullptr);
    close(fds[0]);
}

// ---------------------------------------------------------------------------------------

class CoreCommandTable : public CoreEval {};

int h1(dovekInterp*, int, char**, void*) { return 11; }
int h2(dovekInterp*, int, char**, void*) { return 22; }

TEST_F(CoreCommandTable, DuplicatesPrefixAndOrder) {
    EXPECT_EQ(DOVEK_DEFINED, dovekRegisterCommand(I, "set", h2, nullptr, 0));
    EXPECT_EQ((dovekCmdFunc)cmdSet, dovekGetCommand(I, "set")->func);
    EXPECT_EQ(0, dovekRegisterCommand(I, "::gfoo", h1, nullptr, 0));
    EXPECT_EQ(DOVEK_DEFINED, dovekRegisterCommand(I, "gfoo", h2, nullptr, 0));
    ASSERT_NE(nullptr, dovekGetCommand(I, "gfoo"));
    EXPECT_STREQ("gfoo", dovekGetCommand(I, "::gfoo")->name);
    // names with bytes of 128 and above sort and bisect alike
    const char* high[] = {"\xe9t\xe9", "\xc4pfel", "zz", "\xff", "\x80x", "aa", "\xe9tat"};
    for (const char* n : high) EXPECT_EQ(0, dovekRegisterCommand(I, n, h1, nullptr, 0)) << n;
    for (const char* n : high) {
        EXPECT_NE(nullptr, dovekGetCommand(I, n)) << n;
        EXPECT_EQ(DOVEK_DEFINED, dovekRegisterCommand(I, n, h2, nullptr, 0)) << n;
    }
    for (int i = 1; i < I->count; i++)
        EXPECT_LT(dovekCompareCommands(&I->commands[i - 1], &I->commands[i]), 0);
    // first and last entries with "::"
    std::string first = std::string("::") + I->commands[0].name;
    std::string last = std::string("::") + I->commands[I->count - 1].name;
    EXPECT_EQ(&I->commands[0], dovekGetCommand(I, first.c_str()));
    EXPECT_EQ(&I->commands[I->count - 1], dovekGetCommand(I, last.c_str()));
    EXPECT_EQ(1, dovekUnregisterCommand(I, "::gfoo"));
    EXPECT_EQ(nullptr, dovekGetCommand(I, "gfoo"));
}

// Lookups remember where a name was found; every change of the table must still be seen at
// once: a removed name, entries moved by insertions and removals, names that share a start.
TEST_F(CoreCommandTable, LookupsFollowEveryTableChange) {
    ASSERT_EQ(0, dovekRegisterCommand(I, "mq1", h1, nullptr, 0));
    ASSERT_EQ(0, dovekRegisterCommand(I, "mq1x", h2, nullptr, 0));
    for (int round = 0; round < 2; round++) {  // the second round finds remembered slots
        EXPECT_EQ((dovekCmdFunc)h1, dovekGetCommand(I, "mq1")->func);
        EXPECT_EQ((dovekCmdFunc)h2, dovekGetCommand(I, "::mq1x")->func);
        EXPECT_EQ(nullptr, dovekGetCommand(I, "mq"));
        EXPECT_EQ(nullptr, dovekGetCommand(I, "mq1y"));
    }
    ASSERT_EQ(1, dovekUnregisterCommand(I, "mq1"));
    EXPECT_EQ(nullptr, dovekGetCommand(I, "mq1"));  // its slot now holds mq1x
    EXPECT_EQ((dovekCmdFunc)h2, dovekGetCommand(I, "mq1x")->func);
    // Entries inserted before it move it along the table.
    for (const char* n : {"a1", "a2", "a3", "mq0"}) ASSERT_EQ(0, dovekRegisterCommand(I, n, h1, nullptr, 0));
    dovekCmd* c = dovekGetCommand(I, "mq1x");
    ASSERT_NE(nullptr, c);
    EXPECT_STREQ("mq1x", c->name);
    EXPECT_EQ((dovekCmdFunc)h2, c->func);
    ASSERT_EQ(0, dovekRegisterCommand(I, "mq1", h2, nullptr, 0));
    EXPECT_EQ((dovekCmdFunc)h2, dovekGetCommand(I, "mq1")->func);
    // In a script: a command removed between two runs of the same text is missed at once.
    ASSERT_EQ(22, eval("mq1x"));  // the handler's own code
    ASSERT_EQ(1, dovekUnregisterCommand(I, "mq1x"));
    EXPECT_EQ(DOVEK_ERROR, eval("mq1x"));
}

TEST_F(CoreCommandTable, SharedProcDataAndEmptyTable) {
    addProc(I, "p", "puts hi");
    dovekProcData* pd = (dovekProcData*)dovekGetCommand(I, "p")->privdata;
    ASSERT_EQ(0, dovekRegisterCommand(I, "alias", cmdProc, pd, DOVEK_CMD_PROC));
    EXPECT_EQ(2, dovekCountCommandsWithProc(I, pd));
    EXPECT_EQ(1, dovekUnregisterCommand(I, "p"));
    EXPECT_EQ(0, eval("alias"));  // the alias keeps the record alive
    EXPECT_EQ("hi\n", g_out);
    // a procedure that removes itself while it runs
    addProc(I, "self", "ev {}; unreg; puts still");
    ASSERT_EQ(0, dovekRegisterCommand(
                     I, "unreg",
                     [](dovekInterp* in, int, char**, void*) {
                         return 1 - dovekUnregisterCommand(in, "self");
                     },
                     nullptr, 0));
    EXPECT_EQ(0, eval("self"));
    EXPECT_EQ(nullptr, dovekGetCommand(I, "self"));
    EXPECT_EQ(1, dovekUnregisterCommandsByHandler(I, cmdProc));
    EXPECT_EQ(nullptr, dovekFindCommandByHandler(I, cmdProc));
    while (I->count) dovekUnregisterCommand(I, I->commands[0].name);
    EXPECT_EQ(nullptr, dovekGetCommand(I, "set"));
    EXPECT_EQ(0, dovekRegisterCommand(I, "set", cmdSet, nullptr, 0));
    EXPECT_NE(nullptr, dovekGetCommand(I, "set"));
}

TEST_F(CoreCommandTable, ResultSetterAndProcName) {
    dovekSetResult(I, "a\0b", 3);
    EXPECT_EQ(3, I->result_len);
    EXPECT_EQ(0, memcmp(I->result, "a\0b", 4));
    dovekSetResult(I, "abc", 0);
    EXPECT_EQ(3, I->result_len);
    dovekSetResult(I, I->result + 1);  // a text inside the old result is copied intact
    EXPECT_STREQ("bc", I->result);
    dovekSetResult(I, nullptr);
    EXPECT_EQ(nullptr, I->result);
    EXPECT_STREQ("", dovekResultText(I));
    EXPECT_STREQ("root", dovekProcName(I));
    EXPECT_STREQ("root", dovekProcName(nullptr));
}

}  // namespace
