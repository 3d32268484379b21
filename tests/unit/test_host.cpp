// The host program (switches, exit codes, start-up variables, the registration table) and
// the commands set, echo and puts at the level of the interpreter.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
// The sanitizer build's optimiser misreads std::function inside <regex> as uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/host.h"
#include "core/memcheck.h"
#include "core/register.h"
#include "platform/console.h"
#include "support/hash_table.h"
#include "support/kvlist.h"
#include "tests/unit/harness.h"

// POSIX leaves this declaration to the program. runDrawlet walks the array, up to its null entry,
// to build the child's environment.
extern char** environ;

namespace {

using dovektest::Capture;
using dovektest::ScratchDataHome;

struct ProgramRun {
    // Stays -1 when the pipe or the spawn fails, a value that no test expects, so a program that
    // did not start cannot pass as a normal exit.
    int code = -1;
    std::string out;
};

// Runs build/bin/drawlet with args (XDG_DATA_HOME pointed at a scratch folder).
ProgramRun runDrawlet(const std::vector<std::string>& args) {
    std::string exe = std::string(DOVEK_BIN_DIR) + "/drawlet";
    std::vector<char*> argv{exe.data()};
    // posix_spawn wants writable char pointers, so the arguments are copied. The copy is complete
    // before its addresses go into argv and lives until the function returns, which keeps those
    // pointers valid.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    // The inherited XDG_DATA_HOME is left out because a second one is added below; with two
    // entries of the same name, the child could pick up the real data folder.
    for (char** e = environ; *e; e++)
        if (strncmp(*e, "XDG_DATA_HOME=", 14) != 0) envText.push_back(*e);
    envText.push_back("XDG_DATA_HOME=" + std::string(testing::TempDir()) + "host-xdg");
    // Addresses are taken in a second pass, once envText has stopped growing. A push_back can move
    // the strings, and a short string keeps its characters inside the object, so earlier pointers
    // would dangle.
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    int fds[2];
    ProgramRun r;
    if (pipe(fds) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The actions run in the child in the order they are added: standard output becomes the pipe's
    // write end, then the unused read end is closed. Standard error is not redirected, so out
    // holds standard output alone.
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    // With /dev/null as standard input, a child that reads gets end of file at once instead of
    // waiting for a terminal.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // The parent's write end must be closed before reading. While it is open the pipe has a
    // writer, so read would block for good after the child exits instead of returning 0.
    close(fds[1]);
    if (rc == 0) {
        // The output is drained to end of file before waitpid. Waiting first could deadlock: a
        // child that fills the pipe blocks in its write and does not exit.
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, (size_t)n);
        int status = 0;
        waitpid(pid, &status, 0);
        // A death by signal is folded into the code the way shells do it, 128 plus the signal
        // number, so SIGABRT (6) gives 134 and cannot be mistaken for the small codes the tests
        // expect.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(fds[0]);
    return r;
}

// Arguments that are neither switches nor quoted: plainArgs(3) gives p1, p2, p3.
std::vector<std::string> plainArgs(int n) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; i++) v.push_back("p" + std::to_string(i));
    return v;
}

// This message and the next end in a bare line feed, while usage lines end in carriage return and
// line feed. The comparisons are exact, so the difference matters.
const std::string kQuoteText =
    "Syntax error: Embedded \" found. Don't end quoted paths with a \\ character\n";
const std::string kTooMany = "Too many parameters: use Drawlet /? for help\n";

std::string usageText() {
    std::string s;
    char title[128];
    snprintf(title, sizeof title, "%-79s", dovekUsageLines[0]);  // the pager's title bar
    s += std::string(title) + "\r\n";
    for (int i = 1; i < kUsageLineCount; i++) s += std::string(dovekUsageLines[i]) + "\r\n";
    return s;
}

// A fresh interpreter as the host builds it, with the given process arguments.
struct HostInterp : dovektest::Interp {
    // The arguments are duplicated into writable memory and freed as soon as hostSetArguments
    // returns, so these pointers are valid during that call only. The vector has no closing null
    // entry; the count alone gives its length.
    explicit HostInterp(std::vector<std::string> args = {"/opt/dl/drawlet"})
        : Interp(hostCreateInterp) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(strdup(a.c_str()));
        hostSetArguments(&interp, (int)argv.size(), argv.data());
        for (char* a : argv) free(a);
    }
};

}  // namespace

// ---- The program's switches and exit codes (the real binary) ---------------------------

TEST(HostProgram, SwitchesAndExitCodes) {
    // Arguments are judged from left to right and the first one that decides ends the program: a
    // quote before "/?" gives code 4, while "/?" before the same quote gives the usage and code 0.
    // Eleven plain arguments are one over the limit.
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;
    } cases[] = {
        {{"/?"}, 0, usageText()},
        {{"/p", "/?"}, 0, usageText()},
        {{"a\"b", "/?"}, 4, kQuoteText},   // the earlier argument's failure wins
        {{"/?", "a\"b"}, 0, usageText()},
        {plainArgs(11), 1, kTooMany},
    };
    for (const Case& c : cases) {
        ProgramRun r = runDrawlet(c.args);
        EXPECT_EQ(r.code, c.code) << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
    // "/?" matches exactly: "/?x" shows no usage, so the quote after it is what ends the
    // program (and nothing runs the demo).
    ProgramRun r = runDrawlet({"/?x", "a\"b"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.out, kQuoteText);
}

TEST(HostProgram, TenPlainArgumentsAreAccepted) {
    // Ten pass; the quote after them is what ends the program (so the demo never runs).
    std::vector<std::string> args = plainArgs(10);
    args.push_back("a\"b");
    ProgramRun r = runDrawlet(args);
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.out, kQuoteText);
}

TEST(HostProgram, UsageHasTwentyEightLines) {
    ProgramRun r = runDrawlet({"/?"});
    size_t lines = 0;
    // Counts line endings, so an unterminated last line would not be included. Stepping by 2 moves
    // past the pair just found; without it find would return the same position forever.
    for (size_t p = 0; (p = r.out.find("\r\n", p)) != std::string::npos; p += 2) lines++;
    EXPECT_EQ(lines, 28u);
    // The leading line ending ties the text to the start of a line, so the same words further
    // along a line would not match.
    EXPECT_NE(r.out.find("\r\n /ECHO                  Extract and echo"), std::string::npos);
}

// ---- Start-up in-process ---------------------------------------------------------------

TEST(HostStart, EchoPrintsTheScriptInsteadOfRunningIt) {
    ScratchDataHome home("host-xdg");
    const char* script = "puts ran";
    for (const char* sw : {"/echo", "/ECHO"}) {
        Capture cap;
        // The arguments are arrays because argv needs writable characters, which a string literal
        // does not offer. They are built again in each round.
        char prog[] = "drawlet";
        char arg[16];
        snprintf(arg, sizeof arg, "%s", sw);
        char* argv[] = {prog, arg, nullptr};
        EXPECT_EQ(hostMainWithScript(2, argv, script), 0);
        // The output tells the two behaviours apart: echoing gives the script's own text and a
        // line feed, whereas running it would print "ran" with a carriage return and line feed.
        EXPECT_EQ(cap.text(), "puts ran\n") << sw;
    }
    dovekResetGlobals();
}

TEST(HostStart, RunsTheScriptAndAnswersZeroWhateverItsCode) {
    ScratchDataHome home("host-xdg");
    // The second script stops at its failing first line, as "after" is missing from the expected
    // output, and yet the host answers 0. A nonzero code here means that the script was refused,
    // not that it failed.
    struct Case {
        const char* script;
        int code;
        const char* out;
    } cases[] = {
        {"puts ran\n", 0, "ran\r\n"},
        {"set nope\nputs after\n", 0, "set: Variable 'nope' not found at level 0 in root \r\n"},
        {"", 1, ""},  // an empty script is refused
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that each case compares its own output and not the text of
        // the cases before it.
        Capture cap;
        char prog[] = "drawlet";
        char* argv[] = {prog, nullptr};
        EXPECT_EQ(hostMainWithScript(1, argv, c.script), c.code) << c.script;
        EXPECT_EQ(cap.text(), c.out) << c.script;
    }
    dovekResetGlobals();
}

TEST(HostStart, CreatesTheSettingsFolder) {
    std::string base = std::string(testing::TempDir()) + "host-settings";
    ScratchDataHome home("host-settings");
    // Removes the folder an earlier run may have left; otherwise stat would succeed even if
    // hostReadSettings created nothing. The result is ignored because the folder is usually
    // absent, and rmdir removes a folder only when it is empty.
    rmdir((base + "/drawlet").c_str());
    hostReadSettings();
    struct stat st {};
    EXPECT_EQ(stat((base + "/drawlet").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(HostStart, ExceptionLeavingTheEvaluationEndsWithCode3) {
    // Meant for EXPECT_EXIT, which runs it in a child process, so the exit does not end the test
    // program. The command throws an int, which a handler for std::exception alone would not
    // catch.
    auto run = [] {
        dovekInterp interp{};
        hostCreateInterp(&interp);
        dovekRegisterCommand(&interp, "boom",
                             [](dovekInterp*, int, char**, void*) -> int { throw 42; }, nullptr, 0);
        char* script = strdup("boom\n");
        hostRunScript(&interp, &script, "", 0);
    };
    // A return from run() without an exit counts as a failure. The empty pattern accepts whatever
    // was written to standard error.
    EXPECT_EXIT(run(), testing::ExitedWithCode(3), "");
    // Without the handlers, abort would end the child by SIGABRT, and ExitedWithCode does not
    // accept a death by signal. The code of 3 therefore shows that the handlers were installed and
    // took effect.
    auto failAssertion = [] {
        hostInstallFaultHandlers();
        abort();  // what a failed assertion ends in
    };
    EXPECT_EXIT(failAssertion(), testing::ExitedWithCode(3), "");
}

TEST(HostStart, StartupVariables) {
    // Set before the interpreter is built, so that its env array can include it. The dollar sign
    // is there to show escaping: v$1 has to come back with a backslash before the sign.
    setenv("DOVEK_HOST_TEST", "v$1", 1);
    HostInterp h({"C:\\dl\\drawlet", "/p", "123"});
    struct Case {
        const char* name;
        const char* value;
    } plain[] = {
        {"argc", "3"},
        {"argv0", "C:\\dl\\drawlet"},
        {"tcl_precision", "2"},
        {"tcl_version", "1.27"},
        {"tcl_threaded", "0"},
        {"tcl_cli", "0"},
        {"win64", "False"},
        {"NAN", "-1.#IND00000000000"},
        {"pi", "3.14159265358979323"},
        {"qbf", "The quick brown fox jumps over the lazy dog"},
        {"eof", "-1"},
        {"true", "1"},
        {"false", "0"},
        {"autoexec_ran", "0"},
        {"tcl_cgi", "0"},
        {"tcl_config", "<none>"},
    };
    // Scalars hold their text unescaped: argv0 keeps the single backslashes it was given, while
    // element 0 of argv, checked below, has them doubled.
    for (const Case& c : plain) EXPECT_EQ(h.var(c.name), c.value) << c.name;
    EXPECT_EQ(h.element("argv", "0"), "C:\\\\dl\\\\drawlet");
    EXPECT_EQ(h.element("argv", "1"), "/p");
    EXPECT_EQ(h.element("argv", "2"), "123");
    // Three arguments fill the indexes 0 to 2, so index 3 is the first one past the end.
    EXPECT_EQ(h.element("argv", "3"), "<none>");
    EXPECT_EQ(h.element("env", "dovek_host_test"), "v\\$1");  // any case, escaped
    // The value depends on the clock, so only its shape is checked: year, three-letter month name
    // and day, then an at sign and the time.
    EXPECT_TRUE(std::regex_match(h.var("tcl_date"),
                                 std::regex(R"(\d{4}/[A-Z][a-z]{2}/\d\d@\d\d:\d\d:\d\d)")));
    EXPECT_FALSE(h.var("exe_name").empty());

    for (const char* name : {"argc", "argv0", "pi", "argv", "env", "tcl_cli"}) {
        dovekVar* v = dovekGetVar(&h.interp, name, -1);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_TRUE(v->is_constant && v->is_protected) << name;
    }
    // This flag is the counterexample to the loop above: it starts at 0 but has to stay
    // assignable.
    EXPECT_FALSE(dovekGetVar(&h.interp, "autoexec_ran", -1)->is_constant);
    // The process environment is shared by the tests in this program, so the variable is taken out
    // again.
    unsetenv("DOVEK_HOST_TEST");
}

// With a count of 0 and a null vector, argc and argv0 still exist, as "0" and empty text, but no
// argv array is created. A script must therefore not assume that argv is there.
TEST(HostStart, StartupVariablesWithoutAVector) {
    dovektest::Interp h;
    dovekSetStartupVars(h.I, 0, nullptr);
    EXPECT_STREQ(dovekGetVar(h.I, "argc", -1)->val, "0");
    EXPECT_STREQ(dovekGetVar(h.I, "argv0", -1)->val, "");
    EXPECT_EQ(dovekGetVar(h.I, "argv", -1), nullptr);
    EXPECT_NE(dovekGetVar(h.I, "exe_name", -1), nullptr);  // from the system, not argv
}

// ---- The registration table ------------------------------------------------------------

TEST(HostRegister, OrderTable) {
    // The total, the first and last rows, the number of distinct names and the number of "stack"
    // rows are pinned together. 434 rows with 433 names leave room for one repeat, and the count
    // of 2 shows that "stack" is it.
    ASSERT_EQ(dovekBuiltinCommandCount, 434);
    EXPECT_STREQ(dovekBuiltinCommands[0].name, "+");
    EXPECT_STREQ(dovekBuiltinCommands[433].name, "exit");
    std::set<std::string> names;
    int stacks = 0;
    for (int i = 0; i < dovekBuiltinCommandCount; i++) {
        std::string n = dovekBuiltinCommands[i].name;
        if (n == "stack") stacks++;
        names.insert(n);
    }
    EXPECT_EQ(names.size(), 433u);
    EXPECT_EQ(stacks, 2);
}

TEST(HostRegister, EveryRowWithAHandlerIsRegistered) {
    dovektest::Interp h;
    EXPECT_EQ(dovekRegisterCommands(h.I, 0), 0);
    int withHandler = 0;
    for (int i = 0; i < dovekBuiltinCommandCount; i++) {
        const dovekBuiltinCommand& row = dovekBuiltinCommands[i];
        dovekCmd* c = dovekGetCommand(h.I, row.name);
        dovekCmdFunc func = dovekBuiltinHandler(row);
        // A row may have no handler anywhere; it is passed over before the lookup result is
        // examined, so a null command is no failure for it.
        if (!func) continue;
        withHandler++;
        ASSERT_NE(c, nullptr) << row.name;
        // Two rows carry this name but a lookup by name returns one command, so its function could
        // not match both rows if their handlers differ. Only its presence is checked.
        if (strcmp(row.name, "stack") != 0) {
            EXPECT_EQ(c->func, func) << row.name;
        }
    }
    EXPECT_GE(h.interp.count, 6);
    // An upper bound and not an equality, because withHandler counts rows: two rows with one name
    // can raise it by 2 while adding a single command.
    EXPECT_LE(h.interp.count, withHandler);
    EXPECT_EQ(dovekGetCommand(h.I, "set")->func, &dovekCommandSet);
}

// A module's row must name a row of the order table that has no handler of its own, and no
// two modules may supply the same name (a typo would leave a command silently unregistered).
TEST(HostRegister, ModuleRowsNameEmptyOrderRows) {
    // The or-assignment below merges rows of the same name, so the two "stack" rows give one
    // entry, which is 1 if either has a handler. A new entry starts at 0.
    std::map<std::string, int> orderRows;  // name -> 1 when the order table has its handler
    for (int i = 0; i < dovekBuiltinCommandCount; i++)
        orderRows[dovekBuiltinCommands[i].name] |= dovekBuiltinCommands[i].func ? 1 : 0;
    // Kept outside both loops, so a name repeated within one table is caught as well as one shared
    // by two tables.
    std::set<std::string> supplied;
    for (int t = 0; t < dovekModuleCommandTableCount; t++) {
        // Each module table ends with a row whose name is null, unlike the order table, which is
        // walked by count.
        for (const dovekBuiltinCommand* m = dovekModuleCommandTables[t]; m->name; m++) {
            auto row = orderRows.find(m->name);
            // An ASSERT and not an EXPECT, since the next check dereferences row, which is not
            // allowed for the end iterator.
            ASSERT_NE(row, orderRows.end()) << m->name << " is not in the order table";
            EXPECT_EQ(row->second, 0) << m->name << " has a handler in the order table";
            EXPECT_NE(m->func, nullptr) << m->name;
            EXPECT_TRUE(supplied.insert(m->name).second) << m->name << " supplied twice";
        }
    }
}

// ---- set ---------------------------------------------------------------------------------

TEST(HostSet, ScriptCases) {
    struct Case {
        const char* script;
        int code;
        // A null pointer here skips the output check too, for cases where only the code matters.
        const char* out;     // console output
        const char* result;  // result afterwards (nullptr: not checked)
    } cases[] = {
        {"set a 1; set a", 0, "", "1"},
        {"set a", 1, "set: Variable 'a' not found at level 0 in root \r\n", ""},
        {"set a()", 1, "set: Syntax error 'a()' at level 0 in root \r\n", nullptr},
        {"set a(1", 1, "set: Syntax error 'a(1' at level 0 in root \r\n", nullptr},
        {"set a(1) x; set a(2)", 1, "set: No such array element a(2) at level 0 in root \r\n",
         nullptr},
        {"set a(1) x; set a(\"1\") y; set a(1)", 0, "", "y"},
        {"set a(1) {}; set a(1)", 0, "", ""},
        {"set a(1) x; set a", 0, "", ""},  // an array read as a plain name
        {"set a 1; set a(k) v; set a(k)", 0, "", "v"},
        {"set {} 1", 1, "set: Variable name is empty at level 0 in root \r\n", nullptr},
        {"= {} 1", 1, "=: Variable name is empty at level 0 in root \r\n", nullptr},
        {"set pi 3", 1,
         "set: Variable 'pi', object type 'const' not handled at level 0 in root \r\n", nullptr},
        {"set pi(1) x", 1, "set: Variable 'pi' can't store an array at level 0 in root \r\n",
         nullptr},
        {"set argv(0) x", 1, "Can't assign to const array 'argv' at level 0 in root \r\n",
         nullptr},
        {"set $argv(0)", 1, nullptr, nullptr},
        {"set a\\tb 1; set \"a\tb\"", 0, "", "1"},  // a name with a backslash is unescaped
        {"set x 5; set - y", 0, "", "5"},         // "-" leaves the result alone
        {"variable v 7; = w $v; set w", 0, "", "7"},
        {"set", 6, nullptr, nullptr},
        {"set a b c", 6, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // A new interpreter for each case keeps variables apart: several scripts use the name a,
        // and "set a" has to fail in a case that has not set it.
        HostInterp h;
        dovektest::ScriptRun r = h.evalCaptured(c.script);
        EXPECT_EQ(r.code, c.code) << c.script;
        if (c.out) {
            EXPECT_EQ(r.out, c.out) << c.script;
        }
        if (c.result) {
            EXPECT_EQ(r.result, c.result) << c.script;
        }
    }
}

// The variable is only tagged as a stack, with no stack data behind it, so the tests depend on the
// type check alone. A write is refused with code 1, but a read, asked for with a null value,
// succeeds and gives empty text.
TEST(HostSet, TypesThatCannotBeAssigned) {
    HostInterp h;
    dovekVar* st = dovekNewVar(h.interp.callframe, "st", "<stack>");
    st->type = VT_STACK;
    Capture cap;
    EXPECT_EQ(dovekSetEngine(&h.interp, "st", "x", 1), 1);
    EXPECT_EQ(dovekSetEngine(&h.interp, "st(1)", "x", 1), 1);
    EXPECT_EQ(dovekSetEngine(&h.interp, "st", nullptr, 1), 0);  // read: empty
    EXPECT_EQ(h.result(), "");
    EXPECT_EQ(cap.text(),
              "set: Variable 'st', object type 'stack' not handled at level 0 in root \r\n"
              "set: Variable 'st' can't store an array at level 0 in root \r\n");
    // verbose 0 reports nothing
    EXPECT_EQ(dovekSetEngine(&h.interp, "nothing", nullptr, 0), 1);
    // The failed read still answers 1; the last argument silences the message and not the error.
    EXPECT_EQ(cap.text().find("nothing"), std::string::npos);
}

TEST(HostSet, AssignmentThroughLinks) {
    HostInterp h;
    dovekSetVar(&h.interp, "g", "old");
    dovekSetArrayElement(&h.interp, "arr", "k", "e1");
    dovekVar* g = dovekGetVar(&h.interp, "g", -1);
    dovekVar* arr = dovekGetVar(&h.interp, "arr", -1);
    // From here the links live in an inner frame and their targets in the outer one, so a write
    // has to cross frames to reach g and arr.
    dovekPushCallFrame(&h.interp);
    dovekVar* lg = dovekNewVar(h.interp.callframe, "lg", "old");
    dovekLinkVar(lg, g);
    dovekVar* le = dovekNewVar(h.interp.callframe, "le", "e1");
    dovekLinkVar(le, arr);
    // The subscript narrows the link from the array as a whole to its element k.
    le->subscript = strdup("k");

    EXPECT_EQ(dovekSetEngine(&h.interp, "lg", "new", 1), 0);
    EXPECT_STREQ(g->val, "new");
    EXPECT_EQ(h.result(), "new");

    // A marker text, so that a result left untouched can be told from one that was set to empty.
    dovekSetResult(&h.interp, "before");
    EXPECT_EQ(dovekSetEngine(&h.interp, "le", "", 1), 0);
    EXPECT_EQ(h.result(), "before");  // an element link leaves the result alone
    char* ev = nullptr;
    // The leading "::" is needed because the inner frame is still current and arr belongs to the
    // outer one.
    ASSERT_TRUE(dovekGetArrayElement(&h.interp, "::arr", "k", &ev, 0));
    // Empty text assigned to an element is stored as a pair of braces.
    EXPECT_STREQ(ev, "{}");
    dovekDropCallFrame(&h.interp);
}

TEST(HostSet, StructFieldsReadAtMostTheirWidth) {
    HostInterp h;
    // Two full fields of 4 bytes, back to back, no terminator in between.
    static char block[9] = "ABCDEFGH";
    // Registers 8 of the 9 bytes: the two fields are covered and the array's terminating zero lies
    // outside the block.
    ASSERT_EQ(dovekMemRegister(block, 8, nullptr), 1);  // field reads are checked
    char addr[32];
    dovekVar* root = dovekNewVar(h.interp.callframe, "s", "0");
    root->type = VT_STRUCT;
    root->list = new KeyValueList();
    for (int i = 0; i < 2; i++) {
        // A field variable holds the address of its data as decimal text, not the data: s.a points
        // at block and s.b at block + 4.
        snprintf(addr, sizeof addr, "%lu", (unsigned long)(uintptr_t)(block + 4 * i));
        dovekVar* f = dovekNewVar(h.interp.callframe, i == 0 ? "s.a" : "s.b", addr);
        f->type = VT_FIELD;
        f->is_pointer = 1;
        f->size = 4;
        // The list stores the field variables themselves as integers. The lookup from the inner
        // frame further down depends on it.
        root->list->addint((intptr_t)f);
    }
    EXPECT_EQ(dovekSetEngine(&h.interp, "s.a", nullptr, 1), 0);
    // The read has to stop after the field's size of 4; up to the terminator it would have
    // returned "ABCDEFGH".
    EXPECT_EQ(h.result(), "ABCD");
    EXPECT_EQ(dovekSetEngine(&h.interp, "s", nullptr, 1), 0);
    EXPECT_EQ(h.result(), "<struct>");
    {
        Capture cap;
        EXPECT_EQ(dovekSetEngine(&h.interp, "s.a", "x", 1), 1);  // fields are not assigned
        EXPECT_NE(cap.text().find("object type 'field' not handled"), std::string::npos);
    }

    // From a procedure frame holding only a link to the root, the member list finds it.
    dovekPushCallFrame(&h.interp);
    dovekVar* link = dovekNewVar(h.interp.callframe, "s", "0");
    dovekLinkVar(link, root);
    link->type = VT_STRUCT;
    EXPECT_EQ(dovekSetEngine(&h.interp, "s.b", nullptr, 1), 0);
    EXPECT_EQ(h.result(), "EFGH");
    dovekDropCallFrame(&h.interp);
    // The test created the list, so it deletes it, and resets the pointer and the type so that
    // nothing treats the root as a struct with a freed list. s.a stays a field in its own right,
    // which the last read uses.
    delete root->list;
    root->list = nullptr;
    root->type = VT_AUTO;
    // an address outside every live block reads as nothing, without touching it
    dovekMemUnregister(block);
    EXPECT_EQ(dovekSetEngine(&h.interp, "s.a", nullptr, 1), 0);
    // The code above is 0, so a field with an unregistered address counts as a successful read of
    // empty text and not as an error.
    EXPECT_EQ(h.result(), "");
}

TEST(HostSet, PlainValueTurnsADictIntoAPlainVariable) {
    HostInterp h;
    dovekVar* d = dovekNewVar(h.interp.callframe, "d", "<dict>");
    d->type = VT_DICT;
    // The table is handed over to the variable and the test does not delete it. The plain
    // assignment has to detach it, which the null check at the end confirms.
    d->table = new hash_table(50, 0);
    d->table->set("a", "1", 0);
    EXPECT_EQ(h.eval("set d x; set d"), 0);
    EXPECT_EQ(h.result(), "x");
    EXPECT_EQ(d->type, VT_AUTO);
    EXPECT_EQ(d->table, nullptr);
}

TEST(HostSet, StaleDictTagDoesNotTurnAPlainAssignmentIntoADict) {
    HostInterp h;
    dovekSetResult(&h.interp, "a 1 b 2");
    // Together with the result text, a well-formed list of keys and values, this looks just like a
    // finished dict command, so a set that trusted the tag would have something to turn into a
    // dict.
    h.interp.result_tag = DOVEK_TAG_DICT;  // left by an earlier dict command
    EXPECT_EQ(h.eval("set x foo"), 0);
    EXPECT_EQ(h.var("x"), "foo");
    // Set again because the evaluation in between may have changed it.
    h.interp.result_tag = DOVEK_TAG_DICT;
    EXPECT_EQ(h.eval("set x"), 0);  // a read stays a read
    EXPECT_EQ(dovekGetVar(&h.interp, "x", -1)->type, VT_AUTO);
}

// ---- echo and puts -----------------------------------------------------------------------

TEST(HostOutput, ScriptCases) {
    // The cases show how the two commands differ: echo leaves its text as the result and prints
    // backslash sequences as they stand, while puts leaves an empty result and expands them. With
    // -hex, "AB" prints as 4142, the codes 0x41 and 0x42, but the result stays "AB". A failed
    // flush shows in the result, 0 for 1, and not in the code.
    struct Case {
        const char* script;
        int code;
        const char* out;
        const char* result;
    } cases[] = {
        {"echo hello", 0, "hello\r\n", "hello"},
        {"echo AB -hex", 0, "4142\r\n", "AB"},
        {"set v abc; echo v -var -nonewline", 0, "abc", "abc"},
        {"echo", 0, "", nullptr},
        {"puts a b c d", 1, "puts: Too many arguments (4) at level 0 in root \r\n", nullptr},
        {"puts -nonewline a b c d", 1, "puts: Too many arguments (4) at level 0 in root \r\n",
         nullptr},
        {"puts 0 text", 1, "puts: Invalid stream handle '0' at level 0 in root \r\n", nullptr},
        {"puts 12345 text", 1, "puts: Invalid stream handle '12345' at level 0 in root \r\n",
         nullptr},
        {"puts x stdout text", 0, "text\r\n", ""},  // four words: the third names the stream
        {"puts x y text", 1, "puts: Invalid stream handle '0' at level 0 in root \r\n", nullptr},
        {"puts Sfile text", 0, "text\r\n", ""},
        {"puts -nonewline", 0, "", nullptr},
        {"puts {a\\tb}", 0, "a\tb\r\n", ""},
        {"echo {a\\tb}", 0, "a\\tb\r\n", "a\\tb"},
        {"flush; flush stdout", 0, "", "1"},
        {"flush stdin", 0, "", "0"},
        {"flush 99999", 0, "", "0"},
    };
    for (const Case& c : cases) {
        HostInterp h;
        dovektest::ScriptRun r = h.evalCaptured(c.script);
        EXPECT_EQ(r.code, c.code) << c.script;
        EXPECT_EQ(r.out, c.out) << c.script;
        if (c.result) {
            EXPECT_EQ(r.result, c.result) << c.script;
        }
    }
}

TEST(HostOutput, PutsKeepsEscapesWhileTheOptionIsOff) {
    HostInterp h;
    // The same script prints a real tab in the cases above; with the option at 0, the backslash
    // and the letter t come out as two characters.
    _option_escape = 0;
    Capture cap;
    EXPECT_EQ(h.eval("puts {a\\tb}"), 0);
    EXPECT_EQ(cap.text(), "a\\tb\r\n");
}

// ---- Host routines -----------------------------------------------------------------------

TEST(HostRoutines, ExeFolderAndConsoleTitle) {
    char* folder = GetExeFolder(nullptr);
    ASSERT_NE(folder, nullptr);
    char real[4096];
    // realpath resolves symbolic links and relative parts, so the comparison is with the folder's
    // canonical path.
    ASSERT_NE(realpath(DOVEK_BIN_DIR, real), nullptr);
    EXPECT_STREQ(folder, real);  // the test program's own folder, no trailing separator
    // The returned text is allocated memory that belongs to the caller.
    free(folder);

    std::string marker = geteuid() == 0 ? "Dovek [Elevated] - " : "Dovek ";
    dovekSetConsoleTitle(nullptr);
    std::string t = plat::console_title();
    // rfind with start 0 can match only at the beginning, which makes this a starts-with test.
    EXPECT_EQ(t.rfind(marker, 0), 0u) << t;
    // The ending is 12 characters long, 3 for the separator and 9 for "<No file>".
    EXPECT_EQ(t.substr(t.size() - 12), " - <No file>");
    std::string longName(100, 'n');
    dovekSetConsoleTitle(longName.c_str());
    t = plat::console_title();
    // The name of 100 characters is cut to 80, and with the separator that makes 83. Finding the
    // separator right before the 80 letters proves that no more of them were kept.
    EXPECT_EQ(t.substr(t.size() - 83), " - " + std::string(80, 'n'));
}
