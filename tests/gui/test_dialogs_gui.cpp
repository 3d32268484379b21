// The dialog windows and the clipboard on a private X server. The dialogs are modal, so
// a driver process with a connection of its own finds them and types into them while the
// test waits for the answer; what the driver saw comes back through a pipe.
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

#include "core/dovek.h"
#include "core/register.h"
#include "platform/clipboard.h"
#include "platform/console.h"
#include "platform/window.h"
#include "support/dialogs.h"
#include "support/files.h"
#include "support/sysinfo.h"

namespace {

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
  Window find(const char* cls, int seconds = 10) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    do {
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
    } while (Clock::now() < deadline);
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
  // Whether w is still a top-level window, asked without a request that could fail (an
  // error reply on this connection while the other thread works is best avoided).
  bool exists(Window w) {
    Window root_ret, parent, *kids = nullptr;
    unsigned n = 0;
    bool found = false;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root_ret, &parent, &kids, &n)) {
      for (unsigned i = 0; i < n; i++) found = found || kids[i] == w;
      if (kids) XFree(kids);
    }
    return found;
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
  std::string report;  // what the driver tells the test
};

class DialogsGui : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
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

  // Runs script in a program run of its own (its own connection, as a user's run has) while
  // drive works on its dialog from here; answers what the run printed. A dialog that the
  // keys did not end is closed, so a failing case never hangs; output that never ends (a
  // descriptor kept open by some child) is reported.
  std::string run(const std::string& script, std::function<void(Driver&)> drive) {
    std::string path = "/tmp/dovek-dialog-" + std::to_string(getpid()) + ".dvk";
    FILE* f = fopen(path.c_str(), "w");
    fputs(script.c_str(), f);
    fclose(f);
    int out[2];
    if (pipe(out) != 0) return "<no pipe>";
    pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      execl(DOVEK_BIN_DIR "/dovek-run", "dovek-run", path.c_str(), (char*)nullptr);
      _exit(127);
    }
    close(out[1]);
    driver.report.clear();
    drive(driver);
    std::string text;
    auto deadline = Clock::now() + std::chrono::seconds(5);
    auto limit = Clock::now() + std::chrono::seconds(20);
    for (;;) {
      if (Clock::now() > limit) {
        text += "<no end of output>";
        break;
      }
      struct pollfd p = {out[0], POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buf[4096];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, (size_t)n);
        continue;
      }
      if (Clock::now() > deadline) {
        for (const char* cls : {"InputBox", "MessageBox", "Chooser"})
          if (Window w = driver.find(cls, 0)) {
            text += "<left open>";
            driver.key(w, XK_Escape);
            driver.close(w);
          }
        deadline = Clock::now() + std::chrono::seconds(5);
      }
    }
    close(out[0]);
    waitpid(pid, nullptr, 0);
    unlink(path.c_str());
    return text;
  }

  // inputbox with the words given; the answer between < and >.
  std::string input(const std::string& words, std::function<void(Driver&, Window)> keys) {
    return run("puts <[inputbox " + words + "]>\n", [&](Driver& d) {
      if (Window w = d.find("InputBox")) keys(d, w);
    });
  }

  Driver driver;
};

}  // namespace

TEST_F(DialogsGui, InputBoxKeys) {
  auto typed = [](const std::string& keys) {
    return [keys](Driver& d, Window w) { d.type(w, keys); };
  };
  EXPECT_EQ(input("Count", typed("42\r")), "<42>\r\n");
  EXPECT_EQ(input("Count", typed("42\x1b")), "<>\r\n");
  EXPECT_EQ(input("Count", typed("\r")), "<>\r\n");
  // In the edit field o and c are text; on the buttons they confirm and cancel.
  EXPECT_EQ(input("Count Title x", typed("oc\to")), "<xoc>\r\n");
  EXPECT_EQ(input("Count", typed("ab\t\tc")), "<>\r\n");
  EXPECT_EQ(input("Count", typed("ab\tO\r")), "<ab>\r\n");
  // Tab goes round: edit, OK, Cancel, edit.
  EXPECT_EQ(input("Count", typed("a\t\t\tb\r")), "<ab>\r\n");
  std::string many(300, 'z');
  EXPECT_EQ(input("Count", typed(many + "\r")), "<" + std::string(255, 'z') + ">\r\n");
}

TEST_F(DialogsGui, InputBoxGeometryAndPassword) {
  input("Size -w 0", [&](Driver& d, Window w) {
    XWindowAttributes wa;
    XGetWindowAttributes(d.dpy, w, &wa);
    d.report = std::to_string(wa.width) + "x" + std::to_string(wa.height);
    d.type(w, "\x1b");
  });
  EXPECT_EQ(driver.report, "307x130");  // 30% of the 1024-pixel screen
  // The masked field shows what a plain field holding "***" shows.
  input("Secret", [&](Driver& d, Window w) {
    d.type(w, "***");
    usleep(300000);
    d.report = d.pixels(w, 5, 29, 200, 24);
    d.type(w, "\x1b");
  });
  std::string plain = driver.report;
  EXPECT_EQ(input("Secret -password", [&](Driver& d, Window w) {
    d.type(w, "xyz");
    usleep(300000);
    d.report = d.pixels(w, 5, 29, 200, 24);
    d.type(w, "\r");
  }), "<xyz>\r\n");
  EXPECT_FALSE(plain.empty());
  EXPECT_TRUE(plain == driver.report) << "the masked field differs from one showing ***";
}

TEST_F(DialogsGui, InputBoxOutlivesOtherWindowsCloseAndAFailedBox) {
  plat::WindowSpec spec;
  spec.class_name = "Other";
  spec.width = spec.height = 50;
  plat::WindowId other = plat::create_window(spec, nullptr, nullptr);
  ASSERT_NE(other, 0u);
  // The other window's Close goes to its own procedure (which destroys it) and the box
  // goes on; the Quit meant for the outer loop then ends the box and stays queued.
  plat::Message closing;
  closing.window = other;
  closing.type = plat::Msg::Close;
  plat::post_message(closing);
  plat::post_quit_message(3);
  plat::console_reset(open("/dev/null", O_WRONLY | O_CLOEXEC));
  EXPECT_EQ(InputBoxDialog(0, "p", "x", "t", -1, -1, 0, 0, 0xFFFFFFFF, 0), nullptr);
  EXPECT_FALSE(plat::is_window(other));
  plat::Message m;
  ASSERT_TRUE(plat::peek_message(&m));
  EXPECT_EQ(m.type, plat::Msg::Quit);
  EXPECT_EQ(m.param, 3);
  plat::console_reset();

  if (isatty(0)) return;  // the failed box would ask on the terminal
  std::string display = getenv("DISPLAY");
  setenv("DISPLAY", ":4095", 1);
  plat::window_system_reset();
  char name[] = "/tmp/dovek-box-XXXXXX";
  int fd = mkstemp(name);
  plat::console_reset(fd);
  EXPECT_EQ(InputBoxDialog(0, "p", "", "t", -1, -1, 0, 0, 0xFFFFFFFF, 0), nullptr);
  setenv("DISPLAY", display.c_str(), 1);
  plat::window_system_reset();
  ASSERT_TRUE(plat::display_available());
  // The next box opens: it ends by the posted Quit, not by failing.
  plat::post_quit_message(0);
  EXPECT_EQ(InputBoxDialog(0, "p", "", "t", -1, -1, 0, 0, 0xFFFFFFFF, 0), nullptr);
  plat::console_reset();
  std::string printed;
  char buf[512];
  ssize_t n;
  lseek(fd, 0, SEEK_SET);
  while ((n = read(fd, buf, sizeof buf)) > 0) printed.append(buf, (size_t)n);
  close(fd);
  unlink(name);
  size_t first = printed.find("CreateWindowEx failed");
  EXPECT_NE(first, std::string::npos) << printed;
  EXPECT_EQ(printed.find("CreateWindowEx failed", first + 1), std::string::npos) << printed;
  EXPECT_EQ(printed.find("RegisterClassEx"), std::string::npos) << printed;
}

TEST_F(DialogsGui, MessageBoxCommands) {
  auto box = [&](const std::string& words, const std::string& keys) {
    return run("puts <[msgbox " + words + "]>\n", [&](Driver& d) {
      if (Window w = d.find("MessageBox")) d.type(w, keys);
    });
  };
  EXPECT_EQ(box("Hello - 36", "\r"), "<6>\r\n");
  EXPECT_EQ(box("Hello - 36", "\t\r"), "<7>\r\n");
  EXPECT_EQ(box("Hi - 35", "\x1b"), "<2>\r\n");
  EXPECT_EQ(box("Hi Caption 0x10", "\r"), "<1>\r\n");  // atoi: flags 0, an OK box
}

TEST_F(DialogsGui, FileDialogs) {
  char tmpl[] = "/tmp/dovek-chooser-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  FILE* f = fopen((dir + "/a.txt").c_str(), "w");
  fclose(f);
  mkdir((dir + "/sub").c_str(), 0700);
  auto chosen = [&](const std::string& command, const std::string& keys) {
    return run("puts <[" + command + "]>\n", [&](Driver& d) {
      if (Window w = d.find("Chooser")) d.type(w, keys);
    });
  };
  EXPECT_EQ(chosen("get_filesave - - " + dir + " 0 new.txt", "\x1b"), "<new.txt>\r\n");
  EXPECT_EQ(chosen("get_fileopen *.txt - " + dir, "a.txt\r"), "<" + dir + "/a.txt>\r\n");
  // A name that must exist and does not keeps the dialog open.
  EXPECT_EQ(chosen("get_fileopen - - " + dir + " 4096", "b.txt\r\x1b"), "<>\r\n");
  EXPECT_EQ(chosen("get_folder -initdir " + dir, "sub\r"), "<" + dir + "/sub>\r\n");
  unlink((dir + "/a.txt").c_str());
  rmdir((dir + "/sub").c_str());
  rmdir(dir.c_str());
}

TEST_F(DialogsGui, ClipboardOutlivesTheSetter) {
  // A program run sets the clipboard and ends; its output pipe reaches end of file.
  EXPECT_EQ(run("puts [clipboard settext abc]\n", [](Driver&) {}), "1\r\n");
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
