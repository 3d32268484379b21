// Dialogs without a display, system information, the clipboard of the process, and the
// dialog, clipboard and sound commands.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "harness.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "support/base64.h"
#include "support/dialogs.h"
#include "support/files.h"
#include "support/sysinfo.h"
#include "test_plugin_harness.h"

using dovektest::owned;

namespace {

// Every case runs without a display (never the user's) and with an empty clipboard.
class NoDisplay {
 public:
  NoDisplay() {
    const char* d = getenv("DISPLAY");
    if (d) had_ = true, old_ = d;
    unsetenv("DISPLAY");
    plat::window_system_reset();
    plat::clipboard_reset();
  }
  ~NoDisplay() {
    if (had_) setenv("DISPLAY", old_.c_str(), 1);
    plat::window_system_reset();
    plat::clipboard_reset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

std::string ole(char* s) {
  if (!s) return "<null>";
  std::string r(s, ole_len(s));
  ole_free(s);
  return r;
}

class RecordingSink : public plat::SoundSink {
 public:
  bool play(const plat::WavFormat& w, bool) override {
    plays++;
    bytes = w.bytes;
    data.assign(reinterpret_cast<const char*>(w.data), w.bytes);
    return true;
  }
  bool play_looped(const plat::WavFormat& w) override {
    loops++;
    return play(w, true);
  }
  void stop() override { stops++; }
  bool tone(unsigned f, unsigned ms) override {
    frequency = f;
    duration = ms;
    return true;
  }
  int plays = 0, loops = 0, stops = 0;
  size_t bytes = 0;
  std::string data;
  unsigned frequency = 0, duration = 0;
};

class DialogCommands : public dovektest::CommandsTest {
 protected:
  void SetUp() override { before_ = plat::set_sound_sink(&sink); }
  void TearDown() override { plat::set_sound_sink(before_); }
  NoDisplay nodisplay;
  RecordingSink sink;
  plat::SoundSink* before_ = nullptr;
};

}  // namespace

TEST(FilterMask, Table) {
  const std::string all = "All Files (*.*)|*.*||";
  struct Case {
    const char* filter;
    std::string mask;
  } cases[] = {
      {"*.bmp,*.jpg", "*.bmp|*.bmp|*.jpg|*.jpg|" + all},
      {"Images|*.bmp", "Images|*.bmp|" + all},
      {"Text|*.txt|", "Text|*.txt|" + all},
      {"", all},
      {nullptr, all},
      {",,*.a,,", "*.a|*.a|" + all},
      {"*.*", "*.*|*.*|" + all},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildFilterMask(c.filter), c.mask) << c.filter;
}

TEST(FilterMask, LongFiltersKeepWholePairsWithinTheLimit) {
  // 30 pairs of "Dnn|*.nnn|" (10 characters each): 300 characters.
  std::string piped, commas;
  for (int i = 0; i < 30; i++) {
    char p[16];
    snprintf(p, sizeof p, "D%02d|*.%03d|", i, i);
    piped += p;
    snprintf(p, sizeof p, "*.%04d,", i);
    commas += p;
  }
  std::string m = BuildFilterMask(piped.c_str());
  EXPECT_EQ(m, piped.substr(0, 260));  // 26 whole pairs, no "All Files" (not under 239)
  // Items of 6 characters make pairs of 14: the first 18 fit.
  std::string pairs;
  for (int i = 0; i < 18; i++) {
    char p[32];
    snprintf(p, sizeof p, "*.%04d|*.%04d|", i, i);
    pairs += p;
  }
  EXPECT_EQ(BuildFilterMask(commas.c_str()), pairs);
  // A pattern cut in the middle is dropped, never kept in part.
  std::string cut = "Name|" + std::string(300, 'x');
  EXPECT_EQ(BuildFilterMask(cut.c_str()), "All Files (*.*)|*.*||");
}

TEST(InputBoxGeometry, SizesAndPlaces) {
  struct Case {
    int x, y, w, h;
    int ex, ey, ew, eh;
  } cases[] = {
      {10, 20, 0, 0, 10, 20, 576, 130},
      {10, 20, 100, 100, 10, 20, 250, 120},
      {10, 20, 1, 1, 10, 20, 576, 130},
      {0, 0, 300, 200, 0, 0, 300, 200},
      {-1, -1, 301, 201, 960 - 150, 540 - 100, 301, 201},
  };
  for (const Case& c : cases) {
    int x = c.x, y = c.y, w = c.w, h = c.h;
    InputBoxGeometry(1920, 1080, &x, &y, &w, &h);
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({c.ex, c.ey, c.ew, c.eh}))
        << c.w << "x" << c.h;
  }
}

TEST(MessageBoxButtons, SetsDefaultsAndEscape) {
  int d = -1;
  EXPECT_EQ(plat::message_box_buttons(0x24, &d), (std::vector<int>{6, 7}));
  EXPECT_EQ(d, 0);
  EXPECT_EQ(plat::message_box_buttons(0x123, &d), (std::vector<int>{6, 7, 2}));
  EXPECT_EQ(d, 1);
  EXPECT_EQ(plat::message_box_buttons(6, &d), (std::vector<int>{2, 10, 11}));
  EXPECT_EQ(plat::message_box_buttons(0x301, &d).size(), 2u);
  EXPECT_EQ(d, 0);  // no fourth button: the first
  EXPECT_EQ(plat::message_box_escape(0x40), 1);
  EXPECT_EQ(plat::message_box_escape(0x23), 2);
  EXPECT_EQ(plat::message_box_escape(0x24), 0);
}

TEST(Dialogs, WithoutDisplayOrTerminalAnswerAtOnce) {
  NoDisplay nd;
  if (isatty(0)) GTEST_SKIP() << "standard input is a terminal";
  dovektest::Capture cap;
  EXPECT_EQ(InputBoxDialog(0, "p", "t", "T", -1, -1, 0, 0, 0xFFFFFFFF, 0), nullptr);
  EXPECT_NE(cap.text().find("CreateWindowEx failed 0x0 err:"), std::string::npos);
  // Nothing is left registered: the next box fails the same way, not at registration.
  EXPECT_EQ(InputBoxDialog(0, "p", "t", "T", -1, -1, 0, 0, 0xFFFFFFFF, 0), nullptr);
  EXPECT_EQ(cap.text().find("RegisterClassEx"), std::string::npos);
  EXPECT_EQ(ShowMessageBox("text", "caption", 0x40), 0);
  EXPECT_EQ(ole(FileOpenDialog(0, "*.txt", "", "", 0)), "<null>");
  EXPECT_EQ(ole(FileSaveDialog(0, "", "", "", "new.txt", 0)), "new.txt");
  EXPECT_EQ(ole(FileSaveDialog(0, "", "", "", "", 0)), "<null>");
  EXPECT_EQ(ole(BrowseForFolder(0, 0, "/tmp", nullptr)), "<null>");
}

TEST(SysInfo, VersionAnswers) {
  EXPECT_STREQ(GetWinVersionText(), "10.0");
  EXPECT_STREQ(GetWinVersionName(), "Unknown Version");
  EXPECT_EQ(ole(GetWinVersionBstr()), "10.0");
  int major = 0, minor = 1, build = 1;
  EXPECT_EQ(GetWinVersion(&major, &minor, &build), 1);
  EXPECT_EQ(std::vector<int>({major, minor, build}), std::vector<int>({10, 0, 0}));
  EXPECT_STREQ(GetWinServicePack(), "");
  EXPECT_EQ(IsWow64(), 0);
}

TEST(SysInfo, AccountsAndRights) {
  EXPECT_EQ(owned(GetAccountSid("root")), "S-1-22-1-0");
  EXPECT_EQ(owned(GetAccountSid("no-such-account-here")), "<null>");
  EXPECT_EQ(IsElevated(), geteuid() == 0 ? -1 : 0);
  EXPECT_EQ(IsUserAdmin(), IsElevated());
  if (geteuid() != 0) GTEST_SKIP() << "the privilege drop needs root";
  EXPECT_EQ(ole(GetUserNameBstr()), "root");
  pid_t pid = fork();
  if (pid == 0) {
    if (setresgid(65534, 65534, 65534) || setresuid(65534, 65534, 65534)) _exit(2);
    _exit(IsElevated() == 0 && IsUserAdmin() == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Already root: started at once, nothing run.
  char* argv[] = {(char*)"drawlet", (char*)"x", nullptr};
  EXPECT_EQ(RunElevated(0, 2, argv), 1);
}

TEST(SysInfo, MemoryFigures) {
  EXPECT_GT(ProcessWorkingSetSize(getpid()), 0);
  EXPECT_GT(PrivateWorkingSetKB(0), 0);
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(ProcessWorkingSetSize(pid), -3);
  EXPECT_EQ(PrivateWorkingSetKB(pid), 0);
}

TEST(SysInfo, TextConversionAndNetworkRecords) {
  EXPECT_EQ(owned(WideToNarrow(L"a\u00e9\u20ac\u4e2d", 0)), "a\xe9\x80?");
  EXPECT_EQ(WideToNarrow(nullptr, 0), nullptr);
  NetParams np;
  AdapterRecord ar;
  EXPECT_EQ(GetNetParams(&np), 2);
  EXPECT_EQ(GetAdapterRecord(0, &ar), 2);
  EXPECT_EQ(AdapterCount(), 0);
}

TEST(SysInfo, ProcessClipboard) {
  NoDisplay nd;
  EXPECT_EQ(ClipboardIsEmpty(), -1);
  EXPECT_EQ(ole(ClipboardGetText()), "<null>");
  EXPECT_EQ(ClipboardSetText("", 0), 0);
  EXPECT_EQ(ClipboardSetText(nullptr, 1), 0);
  EXPECT_EQ(ClipboardSetText("a", 0), -1);
  EXPECT_EQ(ClipboardSetText("b", 1), -1);
  EXPECT_EQ(ole(ClipboardGetText()), "ab");
  EXPECT_EQ(ClipboardIsEmpty(), 0);
  EXPECT_EQ(ClipboardClear(), -1);
  EXPECT_EQ(ClipboardIsEmpty(), -1);
}

TEST_F(DialogCommands, ClipboardForms) {
  EXPECT_EQ(eval("clipboard settext abc"), 0);
  EXPECT_EQ(result(), "1");
  eval("clipboard get");
  EXPECT_EQ(result(), "abc");
  eval("clipboard settext def -append; clipboard get");
  EXPECT_EQ(result(), "abcdef");
  eval("clipboard clear; clipboard isempty");
  EXPECT_EQ(result(), "1");
  eval("set r keep; clipboard get");
  EXPECT_EQ(result(), "keep");  // no text: the result stays
  auto r = evalCaptured("clipboard x");
  EXPECT_NE(r.code, 0);
  EXPECT_NE(evalCaptured("clipboard").code, 0);
}

TEST_F(DialogCommands, PlayWavFromFilesAndVariables) {
  std::string wav = plugin_test::makeWav(1, 1, 8000, 16, std::string("\0\0\1\0\0\0\2\0", 8));
  char tmpl[] = "/tmp/dovek-wav-XXXXXX";
  int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, wav.data(), wav.size()), (ssize_t)wav.size());
  close(fd);
  std::string path = tmpl;
  eval(("play_wav " + path).c_str());
  EXPECT_EQ(result(), "1");
  EXPECT_EQ(sink.bytes, 8u);
  eval(("play_wav " + path + " -loop").c_str());
  EXPECT_EQ(sink.loops, 1);
  eval("stop_wav");
  EXPECT_EQ(result(), "1");
  EXPECT_EQ(sink.stops, 1);
  eval("play_wav nosuch.wav");
  EXPECT_EQ(result(), "0");
  unlink(tmpl);

  // The decoded image holds NULs: all of it is played.
  char* text = nullptr;
  EncodeString64(wav.data(), &text, (int)wav.size(), 0, 0);
  dovekSetVar(I, "v", text);
  free(text);
  sink.bytes = 0;
  EXPECT_EQ(eval("play_wav x -var v"), 0);
  EXPECT_EQ(result(), "1");
  EXPECT_EQ(sink.data, std::string("\0\0\1\0\0\0\2\0", 8));

  auto r = evalCaptured("play_wav x -var missing");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(errorMsg().find("play_wav: Invalid variable 'missing' at level 0"),
            std::string::npos);
  eval("set w !!");
  r = evalCaptured("play_wav x -var w");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(errorMsg().find("Invalid variable contents 'w'"), std::string::npos);
}

TEST_F(DialogCommands, BeepAndDoeventsWait) {
  plat::ManualClock clock;
  plat::ScopedClock scoped(clock);
  eval("beep - 50");
  EXPECT_EQ(sink.frequency, 700u);
  EXPECT_EQ(sink.duration, 50u);
  eval("beep");
  EXPECT_EQ(sink.duration, 200u);
  eval("beep 20 -5");  // refused frequency, negative length: silence, no wait
  EXPECT_EQ(clock.slept_ms, 0u);
  eval("beep 20 30");
  EXPECT_EQ(clock.slept_ms, 30u);
  eval("set r keep; doevents 5 -sleep");
  EXPECT_EQ(clock.slept_ms, 30u + 50u);
  EXPECT_EQ(result(), "keep");
  eval("doevents -3 -sleep");
  EXPECT_EQ(clock.slept_ms, 80u);
}

TEST_F(DialogCommands, InputboxWords) {
  auto r = evalCaptured("inputbox -z");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out.rfind("inputbox: Unknown option '-z' at level 0 in root", 0), 0u) << r.out;
  if (isatty(0)) return;
  r = evalCaptured("inputbox Prompt Title default -w");  // an option last is a plain word
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.result, "");
  r = evalCaptured("msgbox {} Title 0");
  EXPECT_EQ(r.result, "0");
}

namespace {

// Runs a script under a pseudo-terminal without a display, typing keys once the output
// shows wait_for; answers everything the run printed.
std::string runOnTerminal(const std::string& script, const std::string& wait_for,
                          const std::string& keys) {
  char path[] = "/tmp/dovek-pty-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return "<no script>";
  if (write(fd, script.data(), script.size()) != (ssize_t)script.size()) return "<no script>";
  close(fd);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    unsetenv("DISPLAY");
    execl(DOVEK_BIN_DIR "/dovek-run", "dovek-run", path, (char*)nullptr);
    _exit(127);
  }
  std::string out;
  bool typed = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      char buf[512];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;  // the run ended
      out.append(buf, (size_t)n);
    }
    if (!typed && out.find(wait_for) != std::string::npos) {
      typed = write(master, keys.data(), keys.size()) == (ssize_t)keys.size();
    }
  }
  close(master);
  waitpid(pid, nullptr, 0);
  unlink(path);
  return out;
}

}  // namespace

TEST(ConsoleDialogs, AskOnTheTerminalWithoutADisplay) {
  std::string out = runOnTerminal("puts <[inputbox {How many?} Configuration 10]>\n",
                                  "How many?", "0\r");
  EXPECT_NE(out.find("Configuration"), std::string::npos) << out;
  EXPECT_NE(out.find("<100>"), std::string::npos) << out;
  out = runOnTerminal("puts <[inputbox Secret Title -password]>\n", "Secret", "pw\r");
  EXPECT_NE(out.find("<pw>"), std::string::npos) << out;
  EXPECT_EQ(out.find("pw\r"), std::string::npos) << "typed text echoed: " << out;
  out = runOnTerminal("puts <[msgbox Hello Q 36]>\n", "[N]o", "n");
  EXPECT_NE(out.find("<7>"), std::string::npos) << out;
  out = runOnTerminal("puts <[msgbox Hi Q 35]>\n", "[C]ancel", "\x1b");
  EXPECT_NE(out.find("<2>"), std::string::npos) << out;
  out = runOnTerminal("puts <[get_filesave - - /tmp 0 keep.txt]>\n", "Select File", "\x1b");
  EXPECT_NE(out.find("<keep.txt>"), std::string::npos) << out;
}
