// The process commands: exec (and @, and the autoexec fallback) through the command
// interpreter named by COMSPEC, shell, and spawn with its captured output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/globals.h"
#include "platform/process.h"
#include "tests/unit/harness.h"

namespace {

using dovektest::slurp;
using dovektest::spit;

// Sets COMSPEC while it lives, and puts the test environment's back after.
class Comspec {
public:
    explicit Comspec(const std::string& value) {
        const char* old = getenv("COMSPEC");
        if (old) saved_ = old, had_ = true;
        if (value.empty()) unsetenv("COMSPEC");
        else setenv("COMSPEC", value.c_str(), 1);
    }
    ~Comspec() {
        if (had_) setenv("COMSPEC", saved_.c_str(), 1);
        else unsetenv("COMSPEC");
    }

private:
    std::string saved_;
    bool had_ = false;
};

// Standard input read from a pipe holding text while it lives.
class StdinText {
public:
    explicit StdinText(const std::string& text) {
        int fds[2];
        EXPECT_EQ(0, pipe(fds));
        EXPECT_EQ((ssize_t)text.size(), write(fds[1], text.data(), text.size()));
        close(fds[1]);
        saved_ = dup(0);
        dup2(fds[0], 0);
        close(fds[0]);
    }
    ~StdinText() {
        dup2(saved_, 0);
        close(saved_);
    }

private:
    int saved_;
};

class ProcessCommands : public dovektest::ScratchDirTest, public dovektest::Interp {
protected:
    ProcessCommands() : Interp(dovektest::initWithCommands) {}
    // A command interpreter that writes each line it is asked to run to a log.
    std::string recordingStub() {
        std::string stub = at("stub.sh");
        spit(stub, "#!/bin/sh\nshift\nprintf '%s\\n' \"$*\" >> '" + at("log") + "'\n");
        chmod(stub.c_str(), 0700);
        return stub;
    }
};

}  // namespace

TEST_F(ProcessCommands, ExecAtAndTheAutoexecFallbackAreOneRoad) {
    Comspec c(recordingStub());
    _option_autoexec = 1;
    dovektest::Capture cap;
    EXPECT_EQ(0, eval("exec a b"));
    EXPECT_EQ("0", result());
    EXPECT_EQ(0, eval("@ a b"));
    EXPECT_EQ(0, eval("EXEC {x  y} z"));
    EXPECT_EQ(0, eval("zzq a b"));
    EXPECT_EQ(0, eval("@dir"));
    EXPECT_EQ("a b\na b\nx  y z\nzzq a b\ndir\n", slurp(at("log")));
    EXPECT_EQ("", cap.text());
}

TEST_F(ProcessCommands, ExecAnswersTheExitCodeOrFailsQuietly) {
    dovektest::Capture cap;
    {
        Comspec c("/bin/sh");
        _option_autoexec = 1;
        EXPECT_EQ(0, eval("exec {exit 3}"));
        EXPECT_EQ("3", result());
        EXPECT_EQ(0, eval("zzq_nosuch"));
        EXPECT_EQ("127", result());
        EXPECT_EQ(0, eval("exec {kill -9 $$}"));
        EXPECT_EQ("137", result());
    }
    {
        Comspec c("/nonexistent/shell");
        eval("set keep 1");
        EXPECT_EQ(1, eval("exec true"));
        EXPECT_EQ("", result());
    }
    std::string out = cap.text();
    EXPECT_EQ(std::string::npos, out.find("nonexistent")) << out;
}

TEST_F(ProcessCommands, SpawnCapturesOutputThroughAnArgumentVector) {
    dovektest::Capture cap;
    EXPECT_EQ(0, eval("spawn out sh -c {printf 'a$b'}"));
    EXPECT_EQ("4", result());
    EXPECT_EQ("a\\$b", var("out"));
    EXPECT_EQ(0, eval("spawn - sh -c {echo hi}"));
    EXPECT_EQ("hi\n", result());
    // Words reach the program whole: blanks and backslashes re-split nothing.
    EXPECT_EQ(0, eval("spawn - sh -c {printf '%s|' \"$@\"} x {c d} {e\\\\}"));
    EXPECT_EQ("c d|e\\\\|", result());
    // Standard error is captured too; -echo also writes the output as it comes.
    EXPECT_EQ(0, eval("spawn - -echo sh -c {echo err >&2}"));
    EXPECT_EQ("err\n", result());
    EXPECT_NE(std::string::npos, cap.text().find("err\n"));
    EXPECT_EQ(0, eval("spawn quiet true"));
    EXPECT_EQ("0", result());
    EXPECT_EQ("", var("quiet"));
}

TEST_F(ProcessCommands, SpawnNowaitReturnsAtOnceAndItsChildIsReaped) {
    auto t0 = std::chrono::steady_clock::now();
    // Output nobody reads must not block the child.
    EXPECT_EQ(0, eval("spawn v -nowait sh -c {yes | head -c 200000; sleep 0.2}"));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
    EXPECT_EQ("", var("v"));
    int running = 1;
    for (int i = 0; i < 200 && running; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        eval("spawn - true");  // each start sweeps the children that have ended
        running = plat::sweep_children();
    }
    EXPECT_EQ(0, running);
}

TEST_F(ProcessCommands, SpawnFailures) {
    {
        dovektest::Capture cap;
        EXPECT_EQ(1, eval("spawn v nosuchprog_dovek {a b}"));
        EXPECT_EQ("spawn: Error creating child process for:\n'nosuchprog_dovek'\r\n"
                  "Command:'nosuchprog_dovek \"a b\"'\r\n"
                  "spawn: Try prefixing the command with: cmd.exe /c or $::env(COMSPEC) /c\r\n",
                  cap.text());
    }
    {
        dovektest::Capture cap;
        _option_verbose = 0;
        EXPECT_EQ(1, eval("spawn v nosuchprog_dovek"));
        EXPECT_EQ("", cap.text());
        _option_verbose = 1;
    }
    dovektest::Capture cap;
    EXPECT_EQ(6, eval("spawn v"));
}

TEST_F(ProcessCommands, ShellRunsTheInterpreterAndAnswersZero) {
    {
        Comspec c("/bin/sh");
        StdinText in("exit 4\n");
        dovektest::Capture cap;
        EXPECT_EQ(0, eval("shell"));
        EXPECT_EQ("0", result());
        EXPECT_NE(std::string::npos,
                  cap.text().find("Type EXIT to exit the shell and return to Dovek\r\n\r\n"));
    }
    // Words run first, and the line is never cut.
    Comspec c(recordingStub());
    std::string words(300, 'w');
    dovektest::Capture cap;
    EXPECT_EQ(0, eval(("shell " + words).c_str()));
    EXPECT_EQ("0", result());
    EXPECT_NE(std::string::npos, slurp(at("log")).find(words + "\nexec"));
    EXPECT_EQ(std::string::npos, cap.text().find("Type EXIT"));
}
