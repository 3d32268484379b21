// The system information commands: rights, the account, the environment, the last error,
// raw blocks under the registry, util.
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "commands/system/sysinfo_cmds.h"
#include "core/memcheck.h"
#include "script_fixture.h"

namespace {


class SysCommands : public dovektest::ScriptTest {};

std::string bytesAt(const std::string& address, size_t n) {
    std::string s(n, '?');
    if (!dovekMemRead(s.data(), dovekMemParseAddress(address.c_str()), n)) return "<refused>";
    return s;
}

TEST_F(SysCommands, RawBlocksLiveOnlyInTheRegistry) {
    size_t before = dovekMemBlockCount();
    fails("malloc 0", "malloc: Invalid argument '0' at level 0 in root\r\n");
    fails("malloc -3", "malloc: Invalid argument '-3' at level 0 in root\r\n");
    fails("malloc 1 2", "malloc: Invalid argument(s) at level 0 in root\r\n");
    run("malloc");
    EXPECT_EQ(DOVEK_STOP, code);

    std::string a = run("malloc 10");
    EXPECT_EQ(0, code);
    EXPECT_EQ(std::string(11, '\0'), bytesAt(a, 11));
    std::string b = run("malloc 10");
    dovekMemWrite(dovekMemParseAddress(b.c_str()), "abcdef", 6);
    dovekSetVar(I, "a", a.c_str());
    dovekSetVar(I, "b", b.c_str());

    EXPECT_EQ("4", run("memcpy $a $b 4 -t"));
    EXPECT_EQ(std::string("abc\0\0", 5), bytesAt(a, 5));
    EXPECT_EQ("2", run("memcpy $a $b 2"));
    EXPECT_EQ(std::string("abc\0", 4), bytesAt(a, 4));
    fails("memcpy $a $b 1 -t", "memcpy: Error in arguments at level 0 in root\r\n");
    // A range that runs past the block is refused whole.
    fails("memcpy $a $b 12", "memcpy: Error in arguments at level 0 in root\r\n");
    EXPECT_EQ(std::string("abc\0", 4), bytesAt(a, 4));

    EXPECT_EQ("5", run("memset $a z 5"));
    EXPECT_EQ("zzzzz", bytesAt(a, 5));
    fails("memset 12345 z 1", "memset: Address 12345 not found at level 0 in root\r\n", "0");
    fails("memset $a z 12", "memset: Address " + a + " not found at level 0 in root\r\n", "0");
    // On a variable: never beyond its text, written through the core.
    run("set v hello");
    EXPECT_EQ("3", run("memset v x 3"));
    EXPECT_EQ("xxx", var("v"));
    EXPECT_EQ("3", run("memset v y 99"));
    EXPECT_EQ("yyy", var("v"));

    // Only blocks that malloc handed out are freed, each once.
    fails("free 12345", "free: Bad argument at level 0 in root\r\n", "0");
    void* owned = dovekMemAlloc(16, this);
    fails("free " + dovekMemAddressText(owned), "free: Bad argument at level 0 in root\r\n");
    EXPECT_EQ(1, dovekMemRelease(this));
    EXPECT_EQ("1", run("free $a"));
    fails("free $a", "free: Bad argument at level 0 in root\r\n", "0");
    EXPECT_EQ("1", run("free b -var"));
    EXPECT_EQ("0", var("b"));
    fails("free nosuch -var", "free: Variable 'nosuch' not found\r\n");
    EXPECT_EQ(before, dovekMemBlockCount());
}

TEST_F(SysCommands, SysfreeLeavesAValidValue) {
    run("set v text");
    EXPECT_EQ("1", run("sysfree v"));
    EXPECT_EQ("", var("v"));
    EXPECT_EQ("", run("set v"));
    fails("sysfree nosuch", "sysfree: Invalid variable name 'nosuch' at level 0 in root\r\n",
          "0");
}

// Esc for any wait, so that no test reads the terminal.
class EscKeys : public plat::KeySource {
public:
    int read_key() override { return 27; }
    bool key_waiting() override { return false; }
    void discard() override {}
};

TEST_F(SysCommands, UtilAnswersFromTheKeptScript) {
    EscKeys keys;
    plat::console_set_key_source(&keys);
    snprintf(_global_script_path, sizeof _global_script_path, "%s", "/tmp/x.dvk");
    _global_script = strdup("puts hi");
    EXPECT_EQ("/tmp/x.dvk", run("util -scriptname"));
    EXPECT_EQ("puts hi", run("util -source"));
    EXPECT_EQ("", run("set k kept; util -bogus"));
    EXPECT_EQ(0, code);
    EXPECT_EQ("util: Unknown test command '-bogus'\r\nPress a key...", out);
    plat::console_set_key_source(nullptr);
}

TEST_F(SysCommands, EnvironmentAndLastError) {
    std::string big(1000, 'q');
    EXPECT_EQ("1", run("setenv DOVEK_TEST_X " + big));
    EXPECT_EQ(big, run("getenv DOVEK_TEST_X"));
    EXPECT_EQ("1", run("setenv DOVEK_TEST_X {}"));
    EXPECT_EQ(nullptr, getenv("DOVEK_TEST_X"));
    EXPECT_EQ("0", run("setenv A=B 1"));
    setenv("DOVEK_TEST_Y", "C:\\dir", 1);
    EXPECT_EQ("C:\\\\dir", run("getenv DOVEK_TEST_Y"));
    unsetenv("DOVEK_TEST_Y");
    EXPECT_EQ("", run("getenv NOSUCH_DOVEK_VAR"));

    EXPECT_EQ("The system cannot find the file specified", run("win_error 2"));
    plat::set_last_error(5);
    EXPECT_EQ("5", run("get_win_error"));
    EXPECT_EQ("keep", run("set k keep; win_error clear"));
    EXPECT_EQ("0", run("get_win_error"));
}

TEST_F(SysCommands, ProcessAndAccount) {
    EXPECT_EQ(std::to_string(getpid()), run("pid"));
    EXPECT_EQ(run("pid"), run("pid"));
    EXPECT_EQ(std::to_string(gettid()), run("tid"));
    EXPECT_TRUE(std::regex_match(run("mem_used"), std::regex("[1-9][0-9]*")));
    EXPECT_TRUE(std::regex_match(run("mem_used 0 -ws"), std::regex("[0-9]+")));
    EXPECT_EQ("-3", run("mem_used 999999999"));
    EXPECT_EQ(geteuid() == 0 ? "1" : "0", run("is_elevated"));
    EXPECT_EQ(geteuid() == 0 ? "1" : "0", run("is_admin"));
    EXPECT_EQ("S-1-22-1-0", run("getsid root"));
    fails("getsid nosuch_dovek_user", "getsid: Failed at level 0 in root\r\n", "");
    if (geteuid() == 0) {
        EXPECT_EQ("1", run("elevate"));
    }
}

// A process that drops root asks again: not elevated then.
TEST_F(SysCommands, ElevationFollowsTheEffectiveUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setresuid(65534, 65534, 65534) != 0) _exit(2);
        dovekEval(I, "is_elevated");
        _exit(std::string(dovekResultText(I)) == "0" ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
