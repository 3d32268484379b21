// The screensaver end to end: build/bin/drawlet started as a process of its own on the
// private X server, with a home folder of the test's own, watched and driven from the
// test's own display connection (windows found by their place in the tree, pixels read
// back, keys sent to the window).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/host.h"
#include "platform/clock.h"
#include "tests/gui/x_events.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

extern char** environ;
extern const char dovek_embedded_script[];

namespace {

using Clock = std::chrono::steady_clock;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A started drawlet: its pid, its standard output in a file, and its exit status.
struct Child {
  pid_t pid = -1;
  std::string out;
  int status = -1;

  bool running() {
    if (pid < 0) return false;
    int st;
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) {
      status = st;
      pid = -1;
      return false;
    }
    return true;
  }
  // Waits up to ms milliseconds for the end; answers the exit code, or -1 when it did not
  // end by itself (it is then killed).
  int wait(int ms) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (running() && Clock::now() < end) usleep(10000);
    if (running()) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      pid = -1;
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

class DrawletGui : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/drawlet-gui-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    home = tmpl;
    dataHome = home + "/share";
    mkdir(dataHome.c_str(), 0700);
    iniPath = dataHome + "/DovekVarivari/DovekVarivari.ini";
    if (getenv("DISPLAY") && *getenv("DISPLAY")) {
      auto deadline = Clock::now() + std::chrono::seconds(30);
      while (!dpy && Clock::now() < deadline) {
        dpy = XOpenDisplay(nullptr);
        if (!dpy) usleep(50000);
      }
      ASSERT_NE(nullptr, dpy);
      root = DefaultRootWindow(dpy);
      rootW = DisplayWidth(dpy, DefaultScreen(dpy));
      rootH = DisplayHeight(dpy, DefaultScreen(dpy));
    }
  }
  void TearDown() override {
    for (Window w : ownWindows) XDestroyWindow(dpy, w);
    if (dpy) XCloseDisplay(dpy);
    std::string cmd = "rm -rf '" + home + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << "could not remove " << home;
  }

  bool needDisplay() { return dpy != nullptr; }

  // Starts program (drawlet of the build by default) with the words given, argv[0] as
  // given, the test's home folders, and extra environment entries (NAME=VALUE; "NAME="
  // with nothing after it removes NAME).
  void start(Child& run, const std::vector<std::string>& words,
             const std::vector<std::string>& extraEnv = {}, std::string program = "",
             std::string arg0 = "") {
    if (program.empty()) program = std::string(DOVEK_BIN_DIR) + "/drawlet";
    if (arg0.empty()) arg0 = program;
    run.out = home + "/out" + std::to_string(runs++) + ".txt";
    std::vector<std::string> env = {"HOME=" + home, "XDG_DATA_HOME=" + dataHome};
    for (const std::string& e : extraEnv) env.push_back(e);
    std::vector<std::string> all;
    for (char** e = environ; *e; e++) {
      std::string entry = *e;
      std::string name = entry.substr(0, entry.find('='));
      bool replaced = false;
      for (const std::string& x : env)
        if (x.substr(0, x.find('=')) == name) replaced = true;
      if (!replaced) all.push_back(entry);
    }
    for (const std::string& x : env)
      if (x.back() != '=') all.push_back(x);
    std::vector<char*> envp, argv;
    for (std::string& s : all) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {arg0};
    for (const std::string& w : words) args.push_back(w);
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    ASSERT_EQ(0, posix_spawn(&run.pid, program.c_str(), &fa, nullptr, argv.data(),
                             envp.data()));
    posix_spawn_file_actions_destroy(&fa);
  }

  // Waits for a viewable child of parent that satisfies test; answers it or 0.
  Window findWindow(Window parent, const std::function<bool(Window, XWindowAttributes&)>& test,
                    int ms = 10000) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      Window r, p, *kids = nullptr;
      unsigned n = 0;
      Window found = 0;
      if (XQueryTree(dpy, parent, &r, &p, &kids, &n)) {
        for (unsigned i = 0; i < n && !found; i++) {
          XWindowAttributes wa;
          if (XGetWindowAttributes(dpy, kids[i], &wa) && wa.map_state == IsViewable &&
              test(kids[i], wa))
            found = kids[i];
        }
        if (kids) XFree(kids);
      }
      if (found) return found;
      usleep(20000);
    }
    return 0;
  }
  Window findFullScreen(int ms = 10000) {
    return findWindow(root, [&](Window, XWindowAttributes& wa) {
      return wa.override_redirect && wa.width == rootW && wa.height == rootH;
    }, ms);
  }
  Window findTitled(const char* title, int ms = 10000) {
    return findWindow(root, [&](Window w, XWindowAttributes&) {
      char* name = nullptr;
      bool match = XFetchName(dpy, w, &name) && name && strcmp(name, title) == 0;
      if (name) XFree(name);
      return match;
    }, ms);
  }

  // The pixels of an area of a window as one text (for comparisons).
  std::string pixels(Window w, int x, int y, int width, int height) {
    XSync(dpy, False);
    XImage* img = XGetImage(dpy, w, x, y, (unsigned)width, (unsigned)height, AllPlanes,
                            ZPixmap);
    if (!img) return "";
    std::string s;
    for (int j = 0; j < height; j++)
      for (int i = 0; i < width; i++) {
        unsigned long p = XGetPixel(img, i, j) & 0xFFFFFF;
        s.append(reinterpret_cast<const char*>(&p), 3);
      }
    XDestroyImage(img);
    return s;
  }
  static bool hasColour(const std::string& px) {
    for (char c : px)
      if (c) return true;
    return false;
  }

  void sendKey(Window w, KeySym sym) {
    guitest::sendKeyEvent(dpy, root, w, sym, true);
    XFlush(dpy);
  }
  void sendMotion(Window w, int x, int y, unsigned state) {
    guitest::sendMotionEvent(dpy, root, w, x, y, state);
    XFlush(dpy);
  }
  Window testWindow(int x, int y, int w, int h) {
    Window win = guitest::mappedWindow(dpy, root, x, y, w, h);
    ownWindows.push_back(win);
    return win;
  }

  // A full-screen run: the window shows up and animates, Esc ends it with exit code 0.
  void fullScreenRunEndsOnEsc(Child& run) {
    Window w = findFullScreen();
    ASSERT_NE(0u, w) << readFile(run.out);
    std::string first;
    auto end = Clock::now() + std::chrono::seconds(3);
    do first = pixels(w, 0, 0, rootW, rootH);
    while (!hasColour(first) && Clock::now() < end);
    EXPECT_TRUE(hasColour(first)) << "nothing drawn";
    usleep(500000);
    EXPECT_NE(first, pixels(w, 0, 0, rootW, rootH)) << "the polygons do not move";
    sendKey(w, XK_Escape);
    EXPECT_EQ(0, run.wait(5000)) << readFile(run.out);
  }

  Display* dpy = nullptr;
  Window root = 0;
  int rootW = 0, rootH = 0;
  std::vector<Window> ownWindows;
  std::string home, dataHome, iniPath;
  int runs = 0;
};

}  // namespace

TEST_F(DrawletGui, FullScreenAnimatesUntilEscAndStoresTheDefaultCount) {
  if (!needDisplay()) GTEST_SKIP() << "no display";
  Child run;
  start(run, {});
  fullScreenRunEndsOnEsc(run);
  std::string out = readFile(run.out);
  EXPECT_EQ(std::string::npos, out.find("rror")) << out;
  std::string ini = readFile(iniPath);
  EXPECT_NE(std::string::npos, ini.find("[Config]")) << ini;
  EXPECT_NE(std::string::npos, ini.find("PolygonCount=50")) << ini;
}

// A program path beginning with "/c" is not the configure switch.
TEST_F(DrawletGui, AProgramPathBeginningWithSlashCIsNoSwitch) {
  if (!needDisplay()) GTEST_SKIP() << "no display";
  Child run;
  start(run, {}, {}, "", "/cfake");
  fullScreenRunEndsOnEsc(run);
}

// The configure switch in its three spellings: the input box asks, and the count typed is
// stored clamped to 1..50, under the same section.
TEST_F(DrawletGui, ConfigureAsksForTheCountAndStoresIt) {
  if (!needDisplay()) GTEST_SKIP() << "no display";
  struct Case {
    const char* word;
    const char* stored;  // the count in the file before, nullptr for no file
    const char* typed;   // keys typed over the default text ("" keeps the default)
    const char* want;
  } cases[] = {
      {"/c", nullptr, "7", "PolygonCount=7"},
      {"/C", "0", "", "PolygonCount=1"},
      {"/c:1234", "99", "", "PolygonCount=50"},
      {"/c", "", "", "PolygonCount=50"},
      {"/C", nullptr, "99", "PolygonCount=50"},
      {"/c", nullptr, "0", "PolygonCount=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " stored " + (c.stored ? c.stored : "(none)"));
    if (c.stored) {
      mkdir((dataHome + "/DovekVarivari").c_str(), 0700);
      writeFile(iniPath, std::string("[Config]\r\nPolygonCount=") + c.stored + "\r\n");
    } else {
      unlink(iniPath.c_str());
    }
    Child run;
    start(run, {c.word});
    Window box = findTitled("Configuration");
    ASSERT_NE(0u, box) << readFile(run.out);
    if (*c.typed) {
      // The default text is selected or replaced by what is typed: clear it first.
      for (int i = 0; i < 4; i++) sendKey(box, XK_BackSpace);
      for (const char* k = c.typed; *k; k++) sendKey(box, XK_0 + (*k - '0'));
    }
    sendKey(box, XK_Return);
    EXPECT_EQ(0, run.wait(5000)) << readFile(run.out);
    EXPECT_EQ(0u, findFullScreen(0));
    std::string ini = readFile(iniPath);
    EXPECT_NE(std::string::npos, ini.find(c.want)) << ini;
    size_t first = ini.find("PolygonCount");
    EXPECT_EQ(std::string::npos, ini.find("PolygonCount", first + 1)) << ini;
  }
}

TEST_F(DrawletGui, ConfigureCancelledLeavesTheFile) {
  if (!needDisplay()) GTEST_SKIP() << "no display";
  mkdir((dataHome + "/DovekVarivari").c_str(), 0700);
  writeFile(iniPath, "[Config]\r\nPolygonCount=12\r\n");
  Child run;
  start(run, {"/c"});
  Window box = findTitled("Configuration");
  ASSERT_NE(0u, box) << readFile(run.out);
  sendKey(box, XK_Escape);
  EXPECT_EQ(0, run.wait(5000)) << readFile(run.out);
  EXPECT_EQ("[Config]\r\nPolygonCount=12\r\n", readFile(iniPath));
}

// Stored counts out of range still start the run (0 reads as 1, 99 as 50, junk as 1).
TEST_F(DrawletGui, StoredCountsOutOfRangeStillRun) {
  if (!needDisplay()) GTEST_SKIP() << "no display";
  for (const char* stored : {"0", "99", "abc"}) {
    SCOPED_TRACE(stored);
    mkdir((dataHome + "/DovekVarivari").c_str(), 0700);
    writeFile(iniPath, std::string("[Config]\r\nPolygonCount=") + stored + "\r\n");
    Child run;
    start(run, {});
    Window w = findFullScreen();
    ASSERT_NE(0u, w) << readFile(run.out);
    sendKey(w, XK_Escape);
    EXPECT_EQ(0, run.wait(5000)) << readFile(run.out);
  }
}

// Preview: the window becomes a child of the given window at 0,0 with its size, draws only
// there, is not ended by a drag with a button held, and Esc ends it.
TEST_F(DrawletGui, PreviewDrawsInsideTheGivenWindow) {
  if (!needDisplay()) GTEST_SKIP() << "no display";
  Window parent = testWindow(600, 400, 240, 180);
  std::string outside = pixels(root, 0, 0, 500, 300);
  Child run;
  start(run, {"/p", std::to_string(parent)});
  Window w = findWindow(parent, [](Window, XWindowAttributes&) { return true; });
  ASSERT_NE(0u, w) << readFile(run.out);
  Window r;
  int x, y;
  unsigned width, height, bw, depth;
  ASSERT_TRUE(XGetGeometry(dpy, w, &r, &x, &y, &width, &height, &bw, &depth));
  EXPECT_EQ(0, x);
  EXPECT_EQ(0, y);
  EXPECT_EQ(240u, width);
  EXPECT_EQ(180u, height);
  std::string first;
  auto end = Clock::now() + std::chrono::seconds(3);
  do first = pixels(parent, 0, 0, 240, 180);
  while (!hasColour(first) && Clock::now() < end);
  EXPECT_TRUE(hasColour(first));
  usleep(300000);
  EXPECT_NE(first, pixels(parent, 0, 0, 240, 180));
  sendMotion(w, 10, 10, Button1Mask);
  sendMotion(w, 60, 60, Button1Mask);
  usleep(300000);
  EXPECT_TRUE(run.running()) << "a drag ended the preview";
  EXPECT_EQ(outside, pixels(root, 0, 0, 500, 300)) << "drew outside the given window";
  sendKey(w, XK_Escape);
  EXPECT_EQ(0, run.wait(5000)) << readFile(run.out);
}

// "/p" with nothing after it is no preview: the full-screen run.
TEST_F(DrawletGui, PreviewSwitchWithoutAWindowRunsFullScreen) {
  if (!needDisplay()) GTEST_SKIP() << "no display";
  Child run;
  start(run, {"/p"});
  fullScreenRunEndsOnEsc(run);
}

namespace {

// A clock whose every reading is a second later than the one before.
class RacingClock : public plat::Clock {
 public:
  uint64_t tick_ms() override { return tick += 1000; }
  int64_t wall_ms() override { return (int64_t)tick; }
  void sleep_ms(uint32_t ms) override { tick += ms; }
  uint64_t tick = 1000;
};

}  // namespace

// The preview stops by itself after its minute: run in a child process of the test on a
// clock that races, so the minute passes after a few dozen frames.
TEST_F(DrawletGui, PreviewEndsByItselfAfterItsTimeout) {
  if (!needDisplay()) GTEST_SKIP() << "no display";
  Window parent = testWindow(10, 10, 200, 150);
  XSync(dpy, False);
  std::string id = std::to_string(parent);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    static RacingClock clock;
    plat::set_clock(&clock);
    std::string prog = std::string(DOVEK_BIN_DIR) + "/drawlet";
    char* argv[] = {prog.data(), const_cast<char*>("/p"), id.data(), nullptr};
    _exit(hostMainWithScript(3, argv, dovek_embedded_script));
  }
  Child run;
  run.pid = pid;
  EXPECT_EQ(0, run.wait(30000)) << "the preview did not end by itself";
}

// Without a display the script's own error path ends the run at once, with exit code 0.
TEST_F(DrawletGui, WithoutADisplayTheRunEndsAtOnce) {
  Child run;
  start(run, {}, {"DISPLAY="});
  EXPECT_EQ(0, run.wait(10000));
  EXPECT_NE(std::string::npos, readFile(run.out).find("win create: Failed to create a window"))
      << readFile(run.out);
}

// Without the plug-in beside the program: one message and the end, never a shell per word.
TEST_F(DrawletGui, WithoutThePluginOneMessageAndTheEnd) {
  std::string dir = home + "/bare";
  mkdir(dir.c_str(), 0700);
  for (const char* f : {"drawlet", "libdovek_platform.so"}) {
    std::string cmd = std::string("cp '") + DOVEK_BIN_DIR + "/" + f + "' '" + dir + "/'";
    ASSERT_EQ(0, system(cmd.c_str()));
  }
  std::string stub = home + "/stub.sh", count = home + "/stub-runs";
  writeFile(stub, "#!/bin/sh\necho run >> '" + count + "'\nexit 127\n");
  chmod(stub.c_str(), 0700);
  Child run;
  start(run, {}, {"COMSPEC=" + stub}, dir + "/drawlet");
  EXPECT_EQ(0, run.wait(10000));
  std::string out = readFile(run.out);
  EXPECT_NE(std::string::npos, out.find("dovek_win")) << out;
  EXPECT_LE(std::count(out.begin(), out.end(), '\n'), 2) << out;
  EXPECT_EQ("", readFile(count));
}

// /echo prints the script after the preprocessor and the numeric-literal pass.
TEST_F(DrawletGui, EchoShowsThePreprocessedScript) {
  Child run;
  start(run, {"/echo"}, {"DISPLAY="});
  EXPECT_EQ(0, run.wait(10000));
  std::string out = readFile(run.out);
  EXPECT_NE(std::string::npos, out.find("const CSIDL_LOCAL_APPDATA 28")) << out;
  EXPECT_EQ(std::string::npos, out.find("DEBUG")) << out;
  EXPECT_EQ(std::string::npos, out.find("win setpos")) << out;
}
