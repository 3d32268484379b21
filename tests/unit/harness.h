// Helpers shared by the unit tests: console capture, fresh interpreters over reset
// process-wide state, scratch folders, files and descriptor pressure.
#pragma once
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>

#include "core/dovek.h"
#include "core/register.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/paths.h"

namespace dovektest {

// ---- Output ------------------------------------------------------------------------------

// Console output goes into a temporary file while it lives; text() reads it back. The end
// puts the console back on standard output.
class Capture {
public:
    Capture() : f_(tmpfile()) { plat::console_reset(fileno(f_)); }
    ~Capture() {
        plat::console_reset();
        fclose(f_);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::string text() {
        plat::console_flush();
        struct stat st {};
        fstat(fileno(f_), &st);
        std::string s((size_t)st.st_size, '\0');
        if (pread(fileno(f_), s.data(), s.size(), 0) < 0) s.clear();
        return s;
    }

private:
    FILE* f_;
};

// Console output goes to a pseudo-terminal while it lives, so the console works as on a
// terminal (raw output modes: what the console sends arrives unchanged); read() collects
// what the terminal received. The end puts the console back on standard output.
class TerminalCapture {
public:
    TerminalCapture() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            master_ = slave_ = -1;
            return;
        }
        struct termios t;
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        plat::console_reset(slave_);
    }
    ~TerminalCapture() {
        plat::console_reset();
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    TerminalCapture(const TerminalCapture&) = delete;
    TerminalCapture& operator=(const TerminalCapture&) = delete;
    bool ok() const { return master_ >= 0 && plat::console_is_terminal(); }
    int master() const { return master_; }
    int slave() const { return slave_; }
    // Everything the console sent up to now: a marker written behind it shows where it ends.
    std::string read() {
        static const char kMark[] = "\x01<end>";
        EXPECT_EQ(write(slave_, kMark, sizeof kMark - 1), (ssize_t)(sizeof kMark - 1));
        std::string out;
        char buf[4096];
        while (out.find(kMark) == std::string::npos) {
            struct pollfd p = {master_, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) break;
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, (size_t)n);
        }
        size_t at = out.find(kMark);
        EXPECT_NE(at, std::string::npos);
        return at == std::string::npos ? out : out.substr(0, at);
    }

private:
    int master_ = -1, slave_ = -1;
};

// The console writes to standard output; death tests read standard error.
inline void stdoutToStderr() {
    fflush(stdout);
    dup2(2, 1);
}

// ---- Strings -----------------------------------------------------------------------------

// The text of a heap string handed to the caller, which frees it; ifNull when there is none.
inline std::string owned(char* s, const char* ifNull = "<null>") {
    std::string r = s ? s : ifNull;
    free(s);
    return r;
}

// A copy of text in a block of exactly its size, so that the sanitizer build catches any
// read past the terminator.
inline std::unique_ptr<char[]> exactCopy(const std::string& text) {
    std::unique_ptr<char[]> buf(new char[text.size() + 1]);
    memcpy(buf.get(), text.c_str(), text.size() + 1);
    return buf;
}

// ---- Interpreters ------------------------------------------------------------------------

// Builds an interpreter with every built-in command registered.
inline int initWithCommands(dovekInterp* in) {
    int rc = dovekInitInterp(in);
    dovekRegisterCommands(in, 0);
    return rc;
}

// Every command and the start-up variables, as the host builds its interpreter.
inline int initWithStartupVars(dovekInterp* in) {
    int rc = initWithCommands(in);
    char w0[] = "", w1[] = "prog";
    char* words[] = {w0, w1};
    dovekSetStartupVars(in, 2, words);
    return rc;
}

// What a script did: its code, the result afterwards and what it printed.
struct ScriptRun {
    int code;
    std::string result;
    std::string out;
};

// A test command. code N ?text?: answers N with the result text.
inline int cmdCode(dovekInterp* in, int argc, char** argv, void*) {
    dovekSetResult(in, argc > 2 ? argv[2] : "");
    return argc > 1 ? atoi(argv[1]) : 0;
}

struct TestCommand {
    const char* name;
    dovekCmdFunc func;
};

// A fresh interpreter on process-wide state put back to its start, made by build
// (dovekInitInterp alone unless told otherwise). When it goes the interpreter is freed and
// the process-wide state reset again.
class Interp {
public:
    explicit Interp(int (*build)(dovekInterp*) = dovekInitInterp) {
        dovekResetGlobals();
        build(I);
    }
    ~Interp() {
        dovekFreeInterp(I);
        dovekResetGlobals();
    }
    Interp(const Interp&) = delete;
    Interp& operator=(const Interp&) = delete;

    dovekInterp interp{};
    dovekInterp* const I = &interp;

    int eval(const char* script) { return dovekEval(I, script); }
    std::string result() { return dovekResultText(I); }
    // Runs script with the console captured.
    ScriptRun evalCaptured(const char* script) {
        Capture cap;
        int code = dovekEval(I, script);
        return {code, dovekResultText(I), cap.text()};
    }
    // A variable as the current frame sees it, and one of the global frame ("<none>": none).
    std::string var(const char* name) { return value(dovekGetVar(I, name, -1)); }
    std::string global(const char* name) { return value(dovekGetVar(I, name, 0)); }
    std::string element(const char* array, const char* sub, int nocase = 0) {
        char* v = nullptr;
        return dovekGetArrayElement(I, array, sub, &v, nocase) && v ? v : "<none>";
    }
    // The last error report ("" before any).
    std::string errorMsg() {
        dovekVar* v = dovekGetVar(I, "::errorMsg", -1);
        return v && v->val ? v->val : "";
    }
    // Registers the test's own commands; false when one was refused.
    bool addCommands(std::initializer_list<TestCommand> cmds) {
        bool ok = true;
        for (const TestCommand& c : cmds) {
            int rc = dovekRegisterCommand(I, c.name, c.func, nullptr, 0);
            EXPECT_EQ(0, rc) << "registering " << c.name;
            ok = ok && rc == 0;
        }
        return ok;
    }

private:
    static std::string value(const dovekVar* v) { return v && v->val ? v->val : "<none>"; }
};

// Fixtures with a fresh interpreter per test: alone, or with every built-in command.
class InterpTest : public ::testing::Test, public Interp {};
class CommandsTest : public ::testing::Test, public Interp {
protected:
    CommandsTest() : Interp(initWithCommands) {}
};

// ---- Files and folders -------------------------------------------------------------------

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void spit(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// "/tmp/x/y" as a script written for Windows names it: "C:\tmp\x\y".
inline std::string windowsForm(const std::string& native) {
    std::string s = "C:" + native;
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

// A fixture with a fresh folder dir_ under /tmp. The platform's path state starts and ends
// reset, and the working folder is put back and the folder removed when the test ends.
class ScratchDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::paths_reset();
        char tmpl[] = "/tmp/dovek-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        cwd_ = std::filesystem::current_path();
    }
    void TearDown() override {
        std::filesystem::current_path(cwd_);
        std::error_code ec;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
        plat::paths_reset();
    }
    std::string at(const std::string& rel) const { return dir_ + "/" + rel; }
    std::string dir_;
    std::filesystem::path cwd_;
};

// Points XDG_DATA_HOME at testing::TempDir() + name while it lives, so that start-up makes
// its settings folder there.
class ScratchDataHome {
public:
    explicit ScratchDataHome(const std::string& name) {
        const char* old = getenv("XDG_DATA_HOME");
        had_ = old != nullptr;
        if (had_) saved_ = old;
        setenv("XDG_DATA_HOME", (std::string(testing::TempDir()) + name).c_str(), 1);
    }
    ~ScratchDataHome() {
        if (had_) setenv("XDG_DATA_HOME", saved_.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
    }
    ScratchDataHome(const ScratchDataHome&) = delete;
    ScratchDataHome& operator=(const ScratchDataHome&) = delete;

private:
    std::string saved_;
    bool had_;
};

// Makes every open fail with "too many open files" until release() (or the end): all
// descriptors below the limit are in use, as when a process runs out of them for a while.
class DescriptorSqueeze {
public:
    explicit DescriptorSqueeze(plat::ManualClock& clock) {
        // The sanitizers' type checks need descriptors of their own the first time they meet
        // a type: let them meet the clock before the squeeze.
        clock.advance(0);
        plat::current_clock().tick_ms();
        getrlimit(RLIMIT_NOFILE, &saved_);
        int lowest = dup(0);
        close(lowest);
        rlimit tight = saved_;
        tight.rlim_cur = (rlim_t)lowest;
        setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~DescriptorSqueeze() { release(); }
    DescriptorSqueeze(const DescriptorSqueeze&) = delete;
    DescriptorSqueeze& operator=(const DescriptorSqueeze&) = delete;
    void release() { setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

// ---- Tables of script cases -----------------------------------------------------------

// One script run on a fixture's interpreter: its code, the result afterwards and ::errorMsg
// without its line end ("" when none).
struct ScriptCase {
    const char* script;
    int code;
    const char* result;
    const char* error;
};

inline std::string withoutLineEnd(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// Runs each case after emptying ::errorMsg, with the console captured.
inline void expectScriptCases(Interp& in, const ScriptCase* cases, size_t n) {
    for (size_t i = 0; i < n; i++) {
        SCOPED_TRACE(cases[i].script);
        in.eval("set ::errorMsg {}");
        ScriptRun run = in.evalCaptured(cases[i].script);
        EXPECT_EQ(cases[i].code, run.code);
        EXPECT_EQ(cases[i].result, run.result);
        EXPECT_EQ(cases[i].error, withoutLineEnd(in.errorMsg()));
    }
}

}  // namespace dovektest
