// The dialog windows and the clipboard on a private X server. The dialogs are modal, so
// a driver thread with a connection of its own finds them and types into them while the
// test's main thread waits for the answer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "core/dovek.h"
#include "core/register.h"
#include "platform/clipboard.h"
#include "platform/console.h"
#include "platform/window.h"
#include "support/dialogs.h"
#include "support/files.h"
#include "support/sysinfo.h"

namespace {

// Two connections of the process are used from two threads.
const int kThreads = XInitThreads();

using Clock = std::chrono::steady_clock;

// The driver: a connection of its own that finds a dialog and sends it keys.
class Driver {
 public:
  Driver() {
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!dpy && Clock::now() < deadline) {
      dpy = XOpenDisplay(nullptr);
      if (!dpy) usleep(50000);
    }
  }
  ~Driver() {
    if (dpy) XCloseDisplay(dpy);
  }

  // The viewable top-level window of a class, waiting up to ten seconds for it.
  Window find(const char* cls) {
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      Window root_ret, parent, *kids = nullptr;
      unsigned n = 0;
      Window found = 0;
      if (XQueryTree(dpy, DefaultRootWindow(dpy), &root_ret, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n && !found; i++) {
          XClassHint ch{};
          if (!XGetClassHint(dpy, kids[i], &ch)) continue;
          XWindowAttributes wa;
          if (strcmp(ch.res_class, cls) == 0 && XGetWindowAttributes(dpy, kids[i], &wa) &&
              wa.map_state == IsViewable)
            found = kids[i];
          XFree(ch.res_name);
          XFree(ch.res_class);
        }
        if (kids) XFree(kids);
      }
      if (found) return found;
      usleep(20000);
    }
    return 0;
  }

  void key(Window w, KeySym sym, unsigned state = 0) {
    XEvent ev{};
    ev.xkey.type = KeyPress;
    ev.xkey.window = w;
    ev.xkey.root = DefaultRootWindow(dpy);
    ev.xkey.keycode = XKeysymToKeycode(dpy, sym);
    ev.xkey.state = state;
    ev.xkey.same_screen = True;
    XSendEvent(dpy, w, False, KeyPressMask, &ev);
    XSync(dpy, False);
  }
  void type(Window w, const std::string& text) {
    for (char c : text) {
      if (c >= 'A' && c <= 'Z') key(w, XK_a + (c - 'A'), ShiftMask);
      else if (c == '*') key(w, XK_asterisk, ShiftMask);
      else if (c == '\r') key(w, XK_Return);
      else if (c == '\t') key(w, XK_Tab);
      else if (c == '\x1b') key(w, XK_Escape);
      else key(w, (KeySym)(unsigned char)c);
    }
  }
  void close(Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XSync(dpy, False);
  }
  bool exists(Window w) {
    XWindowAttributes wa;
    return XGetWindowAttributes(dpy, w, &wa) != 0;
  }
  // The pixels of a part of a window, as text for comparing.
  std::string pixels(Window w, int x, int y, int width, int height) {
    XSync(dpy, False);
    XImage* img = XGetImage(dpy, w, x, y, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (!img) return "";
    std::string out;
    for (int j = 0; j < height; j++)
      for (int i = 0; i < width; i++) {
        unsigned long p = XGetPixel(img, i, j) & 0xFFFFFF;
        out.append(reinterpret_cast<const char*>(&p), 3);
      }
    XDestroyImage(img);
    return out;
  }
  // The CLIPBOARD's UTF-8 text as another client reads it; "<none>" without an answer.
  std::string clipboard() {
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    Atom prop = XInternAtom(dpy, "TEST_CLIP", False);
    XConvertSelection(dpy, XInternAtom(dpy, "CLIPBOARD", False),
                      XInternAtom(dpy, "UTF8_STRING", False), prop, w, CurrentTime);
    XSync(dpy, False);
    std::string out = "<none>";
    auto deadline = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < deadline) {
      XEvent ev;
      if (XCheckTypedWindowEvent(dpy, w, SelectionNotify, &ev)) {
        if (ev.xselection.property != None) {
          Atom type;
          int format;
          unsigned long n, after;
          unsigned char* data = nullptr;
          XGetWindowProperty(dpy, w, prop, 0, 65536, True, AnyPropertyType, &type, &format, &n,
                             &after, &data);
          out.assign(reinterpret_cast<char*>(data), n);
          XFree(data);
        }
        break;
      }
      usleep(10000);
    }
    XDestroyWindow(dpy, w);
    return out;
  }

  Display* dpy = nullptr;
};

class DialogsGui : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_NE(kThreads, 0);
    ASSERT_NE(driver.dpy, nullptr);
    auto deadline = Clock::now() + std::chrono::seconds(30);
    for (;;) {
      plat::window_system_reset();
      if (plat::display_available()) break;
      ASSERT_LT(Clock::now(), deadline);
      usleep(50000);
    }
  }
  void TearDown() override { plat::window_system_reset(); }

  // Runs the dialog on this thread while drive works on it from another.
  template <typename F>
  auto with_driver(std::function<void(Driver&)> drive, F dialog) {
    std::thread t([&] { drive(driver); });
    auto r = dialog();
    t.join();
    return r;
  }

  std::string input(const std::string& prompt, std::function<void(Driver&, Window)> keys,
                    int password = 0, const char* text = "", int width = -1) {
    char* answer = with_driver(
        [&](Driver& d) {
          Window w = d.find("InputBox");
          if (w) keys(d, w);
        },
        [&] {
          return InputBoxDialog(0, prompt.c_str(), text, "Title", -1, -1, width, -1,
                                0xFFFFFFFF, password);
        });
    std::string r = answer ? answer : "<none>";
    free(answer);
    return r;
  }

  Driver driver;
};

}  // namespace

TEST_F(DialogsGui, InputBoxKeys) {
  EXPECT_EQ(input("Count", [](Driver& d, Window w) { d.type(w, "42\r"); }), "42");
  EXPECT_EQ(input("Count", [](Driver& d, Window w) { d.type(w, "42\x1b"); }), "<none>");
  // Enter on an empty field answers nothing.
  EXPECT_EQ(input("Count", [](Driver& d, Window w) { d.type(w, "\r"); }), "<none>");
  // In the edit field o and c are text; on the buttons they confirm and cancel.
  EXPECT_EQ(input("Count", [](Driver& d, Window w) { d.type(w, "oc\to"); }, 0, "x"), "xoc");
  EXPECT_EQ(input("Count", [](Driver& d, Window w) { d.type(w, "ab\t\tc"); }), "<none>");
  EXPECT_EQ(input("Count", [](Driver& d, Window w) { d.type(w, "ab\tO\r"); }), "ab");
  // Tab goes round: edit, OK, Cancel, edit.
  EXPECT_EQ(input("Count", [](Driver& d, Window w) { d.type(w, "a\t\t\tb\r"); }), "ab");
  std::string many(300, 'z');
  EXPECT_EQ(input("Count", [&](Driver& d, Window w) { d.type(w, many + "\r"); }),
            std::string(255, 'z'));
}

TEST_F(DialogsGui, InputBoxGeometryAndPassword) {
  int width = 0;
  input("Size", [&](Driver& d, Window w) {
    XWindowAttributes wa;
    XGetWindowAttributes(d.dpy, w, &wa);
    width = wa.width;
    d.type(w, "\x1b");
  }, 0, "", 0);
  EXPECT_EQ(width, 307);  // 30% of the 1024-pixel screen
  // The masked field shows what a plain field holding "***" shows.
  std::string plain, masked;
  input("Secret", [&](Driver& d, Window w) {
    d.type(w, "***");
    usleep(200000);
    plain = d.pixels(w, 5, 29, 200, 24);
    d.type(w, "\x1b");
  });
  EXPECT_EQ(input("Secret", [&](Driver& d, Window w) {
    d.type(w, "xyz");
    usleep(200000);
    masked = d.pixels(w, 5, 29, 200, 24);
    d.type(w, "\r");
  }, 1), "xyz");
  EXPECT_FALSE(plain.empty());
  EXPECT_TRUE(plain == masked) << "the masked field differs from one showing ***";
}

TEST_F(DialogsGui, InputBoxOutlivesOtherWindowsCloseAndAFailedBox) {
  plat::WindowSpec spec;
  spec.class_name = "Other";
  spec.width = spec.height = 50;
  plat::WindowId other = plat::create_window(spec, nullptr, nullptr);
  ASSERT_NE(other, 0u);
  plat::show_window(other, false, true);
  bool boxStayed = false;
  EXPECT_EQ(input("Count", [&](Driver& d, Window w) {
    d.close(other);
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (d.exists(other) && Clock::now() < deadline) usleep(20000);
    boxStayed = !d.exists(other) && d.exists(w);
    d.type(w, "ok\r");
  }), "ok");
  EXPECT_TRUE(boxStayed);

  if (isatty(0)) return;  // the failed box would ask on the terminal
  std::string display = getenv("DISPLAY");
  setenv("DISPLAY", ":4095", 1);
  plat::window_system_reset();
  plat::console_reset(open("/dev/null", O_WRONLY | O_CLOEXEC));
  EXPECT_EQ(InputBoxDialog(0, "p", "", "t", -1, -1, 0, 0, 0xFFFFFFFF, 0), nullptr);
  plat::console_reset();
  setenv("DISPLAY", display.c_str(), 1);
  plat::window_system_reset();
  ASSERT_TRUE(plat::display_available());
  EXPECT_EQ(input("Again", [](Driver& d, Window w) { d.type(w, "1\r"); }), "1");
}

TEST_F(DialogsGui, MessageBoxCommands) {
  dovekResetGlobals();
  dovekInterp interp{};
  dovekInitInterp(&interp);
  dovekRegisterCommands(&interp, 0);
  auto run = [&](const char* script, const std::string& keys) {
    with_driver([&](Driver& d) {
      Window w = d.find("MessageBox");
      if (w) d.type(w, keys);
    }, [&] { return dovekEval(&interp, script); });
    return std::string(dovekResultText(&interp));
  };
  EXPECT_EQ(run("msgbox Hello - 36", "\r"), "6");
  EXPECT_EQ(run("msgbox Hello - 36", "\t\r"), "7");
  EXPECT_EQ(run("msgbox Hi - 35", "\x1b"), "2");
  EXPECT_EQ(run("msgbox Hi Caption 0x10", "\r"), "1");  // atoi: flags 0, an OK box
  dovekEval(&interp, "msgbox {}");
  EXPECT_STREQ(dovekResultText(&interp), "0");
  dovekFreeInterp(&interp);
  dovekResetGlobals();
}

TEST_F(DialogsGui, FileDialogs) {
  char tmpl[] = "/tmp/dovek-chooser-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  FILE* f = fopen((dir + "/a.txt").c_str(), "w");
  fclose(f);
  auto run = [&](std::function<char*()> dialog, const std::string& keys) {
    char* r = with_driver([&](Driver& d) {
      Window w = d.find("Chooser");
      if (w) d.type(w, keys);
    }, dialog);
    std::string s = r ? std::string(r, ole_len(r)) : "<none>";
    ole_free(r);
    return s;
  };
  EXPECT_EQ(run([&] { return FileSaveDialog(0, "", "", dir.c_str(), "new.txt", 0); }, "\x1b"),
            "new.txt");
  EXPECT_EQ(run([&] { return FileOpenDialog(0, "*.txt", "", dir.c_str(), 0); }, "a.txt\r"),
            dir + "/a.txt");
  // A name that must exist and does not keeps the dialog open.
  EXPECT_EQ(run([&] { return FileOpenDialog(0, "", "", dir.c_str(), 0x1000); },
                "b.txt\r\x1b"),
            "<none>");
  mkdir((dir + "/sub").c_str(), 0700);
  EXPECT_EQ(run([&] { return BrowseForFolder(0, 0, dir.c_str(), nullptr); }, "sub\r"),
            dir + "/sub");
  unlink((dir + "/a.txt").c_str());
  rmdir((dir + "/sub").c_str());
  rmdir(dir.c_str());
}

TEST_F(DialogsGui, ClipboardOutlivesTheSetter) {
  // A program run sets the clipboard and ends; its output pipe reaches end of file.
  std::string script = "/tmp/dovek-clip-" + std::to_string(getpid()) + ".dvk";
  FILE* f = fopen(script.c_str(), "w");
  fputs("puts [clipboard settext abc]\n", f);
  fclose(f);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    execl(DOVEK_BIN_DIR "/dovek-run", "dovek-run", script.c_str(), (char*)nullptr);
    _exit(127);
  }
  close(out[1]);
  std::string text;
  auto deadline = Clock::now() + std::chrono::seconds(10);
  bool eof = false;
  while (!eof && Clock::now() < deadline) {
    struct pollfd p = {out[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[256];
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) eof = true;
      else text.append(buf, (size_t)n);
    }
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  unlink(script.c_str());
  EXPECT_TRUE(eof) << "the clipboard's owner kept the output open";
  EXPECT_EQ(text, "1\r\n");
  EXPECT_EQ(driver.clipboard(), "abc");

  // This process reads another owner's text, then takes the selection over.
  char* got = ClipboardGetText();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::string(got, ole_len(got)), "abc");
  ole_free(got);
  EXPECT_EQ(ClipboardIsEmpty(), 0);
  EXPECT_EQ(ClipboardSetText("d\xe9" "f", 1), -1);
  EXPECT_EQ(driver.clipboard(), "abcd\xc3\xa9" "f");
  EXPECT_EQ(ClipboardClear(), -1);
  EXPECT_EQ(ClipboardIsEmpty(), -1);
  EXPECT_EQ(driver.clipboard(), "<none>");
  plat::clipboard_reset();
}
