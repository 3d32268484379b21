// Stream commands: handles go through the stream registry, open's retries on the manual
// clock, the seek worker, and the one reader of standard input.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "commands/system/streams.h"
#include "harness.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "support/streams.h"

namespace {

class Streams : public dovektest::ScratchDirTest, public dovektest::Interp {
 protected:
  Streams() : Interp(dovektest::initWithCommands) {}
  void SetUp() override {
    ScratchDirTest::SetUp();
    std::filesystem::current_path(dir_);
    dovektest::spit(at("f.txt"), "0123456789\n");
  }
  void TearDown() override {
    StreamCloseAll();
    ScratchDirTest::TearDown();
  }
  std::string run(const std::string& script, int* code) {
    dovektest::ScriptRun r = evalCaptured(script.c_str());
    *code = r.code;
    return r.result;
  }
};

}  // namespace

TEST_F(Streams, HandlesThatNameNoOpenStreamAreRefused) {
  int code;
  std::string h = run("open f.txt", &code);
  ASSERT_EQ(code, 0);
  std::string closed = run("set c [open f.txt]; close $c; set c", &code);
  ASSERT_EQ(code, 0);
  struct Case {
    const char* cmd;  // "%" stands for the handle
    int code;
    const char* result;  // nullptr: not checked
  };
  const Case cases[] = {
      {"close %", 1, nullptr}, {"eof %", 1, nullptr},       {"gets %", 1, nullptr},
      {"gets % v", 1, nullptr}, {"read %", 1, nullptr},     {"read % -line", 1, nullptr},
      {"rewind %", 1, nullptr}, {"tell %", 1, nullptr},     {"puts % x", 1, nullptr},
      {"flush %", 0, "0"},
  };
  for (const char* bad : {"12345", "0", "abc", closed.c_str(), "-1"}) {
    for (const Case& c : cases) {
      std::string cmd = c.cmd;
      cmd.replace(cmd.find('%'), 1, bad);
      if (std::string(bad) == "abc" && cmd.rfind("gets", 0) == 0) continue;  // a variable name
      int want = c.code;
      if (std::string(bad) == "0" || std::string(bad) == "abc") {
        if (cmd.rfind("eof", 0) == 0) want = 0;  // handle 0 is at its end
      }
      std::string result = run(cmd, &code);
      EXPECT_EQ(code, want) << cmd;
      if (c.result) {
        EXPECT_EQ(result, c.result) << cmd;
      }
    }
  }
  // The open stream is untouched by all of that and still works.
  EXPECT_EQ(run("gets " + h, &code), "0123456789");
  EXPECT_EQ(run("close " + h, &code), "1");
  EXPECT_EQ(run("catch {close " + h + "}", &code), "1");  // a second close is refused
}

TEST_F(Streams, OpenRetriesPauseASecondAfterEveryAttempt) {
  plat::ManualClock clock;
  plat::ScopedClock use(clock);
  int code;
  EXPECT_EQ(run("open missing.txt rb 3", &code), "0");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(clock.sleeps, 3);
  EXPECT_EQ(clock.slept_ms, 3000u);
  EXPECT_EQ(errorMsg().rfind("open: Failed to open 'missing.txt' (rb) after 3 retries", 0), 0u)
      << errorMsg();

  clock.sleeps = 0;
  run("open nofolder/f.txt wb 500", &code);
  EXPECT_EQ(clock.sleeps, 100);
  EXPECT_NE(errorMsg().find("after 100 retries"), std::string::npos);

  // A file that appears while open waits is opened at the next attempt.
  clock.sleeps = 0;
  clock.on_sleep = [&](int n) {
    if (n == 2) dovektest::spit(at("late.txt"), "x");
  };
  std::string h = run("open late.txt rb 10", &code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(h, "0");
  EXPECT_EQ(clock.sleeps, 2);
  clock.on_sleep = nullptr;

  // No retry count: one attempt, no pause. An access-denied error left from before is not
  // taken for this open's.
  clock.sleeps = 0;
  plat::set_last_error(plat::ERR_ACCESS_DENIED);
  run("open missing.txt", &code);
  EXPECT_EQ(clock.sleeps, 0);
  EXPECT_EQ(errorMsg().rfind("open: Failed to open 'missing.txt' (rb) at level 0", 0), 0u)
      << errorMsg();
}

TEST_F(Streams, SeekOrigins) {
  int code;
  std::string h = run("open f.txt", &code);
  struct Case {
    const char* offset;
    const char* origin;  // nullptr: not given
    const char* answer;
    const char* tell;
  } cases[] = {
      {"4", nullptr, "1", "4"}, {"2", "1", "1", "6"},   {"-3", "2", "1", "8"},
      {"1", "-5", "1", "1"},   {"-1", "7", "1", "10"}, {"-50", "0", "0", "10"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"seek", h, c.offset};
    if (c.origin) words.push_back(c.origin);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    EXPECT_EQ(dovekFileSeek(I, (int)argv.size(), argv.data(), nullptr), 0);
    EXPECT_EQ(result(), c.answer) << c.offset;
    EXPECT_EQ(run("tell " + h, &code), c.tell) << c.offset;
  }
  std::string bad[] = {"seek", "999", "0"};
  char* argv[] = {bad[0].data(), bad[1].data(), bad[2].data()};
  EXPECT_EQ(dovekFileSeek(I, 3, argv, nullptr), 1);
}

TEST_F(Streams, StandardInputHasOneReader) {
  // A line read by gets leaves the rest of standard input to the keyboard.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "first line\r\nXY", 14), 14);
  close(fds[1]);
  int saved = dup(0);
  dup2(fds[0], 0);
  close(fds[0]);
  clearerr(stdin);
  int code;
  EXPECT_EQ(run("gets", &code), "first line");
  EXPECT_EQ(plat::console_getch(), 'X');
  EXPECT_EQ(run("gets stdin v", &code), "1");
  EXPECT_EQ(var("v"), "Y");
  EXPECT_EQ(run("eof stdin", &code), "1");
  dup2(saved, 0);
  close(saved);
  clearerr(stdin);
}

TEST_F(Streams, ALineTypedOnATerminalMovesTheScreenModelAsItsEcho) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ASSERT_TRUE(plat::console_reset(slave));
  int saved = dup(0);
  dup2(slave, 0);
  clearerr(stdin);
  ASSERT_EQ(write(master, "typed\n", 6), 6);
  EXPECT_EQ(eval("gets"), 0);  // output stays on the terminal
  EXPECT_EQ(result(), "typed");
  int x = -1, y = -1;
  plat::console_cursor(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 1);
  char ch = 0;
  plat::console_cell(0, 0, &ch, nullptr);
  EXPECT_EQ(ch, 't');
  dup2(saved, 0);
  close(saved);
  clearerr(stdin);
  plat::console_reset();
  close(slave);
  close(master);
}
