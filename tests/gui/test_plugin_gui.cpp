// The graphics plug-in on a real X server (a private Xvfb started by run-under-xvfb.sh): its
// window in each mode, the rules that end a screensaver run, the cursor, paint counting,
// waits, the preview pane, and every drawing subcommand checked by reading pixels back.
//
// The test has a display connection of its own to look at windows and to send events. An
// event sent from there has reached the plug-in's queue once both connections have made a
// round trip (settle()), so each step is deterministic without sleeping.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/host.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/window.h"
#include "tests/gui/x_events.h"
#include "tests/unit/test_plugin_harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

using plugin_test::Plugin;

namespace {

// Colours are written as 0xRRGGBB, the same form Image::at answers after masking a pixel to 24
// bits, so the two can be compared directly.
constexpr unsigned long kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000,
                        kBlue = 0x0000FF;

// A key source that hands out the keys queued in it.
class QueuedKeys : public plat::KeySource {
 public:
  // Takes the oldest key first. With nothing queued it answers 27, the code of Esc, instead of
  // blocking, so a read beyond the queued keys returns at once.
  int read_key() override {
    if (keys.empty()) return 27;
    int k = keys.front();
    keys.erase(keys.begin());
    return k;
  }
  bool key_waiting() override { return !keys.empty(); }
  void discard() override { keys.clear(); }
  // Open to the tests, which replace the whole list between steps; Snooze sets it to one key to
  // see what that key does to a wait.
  std::vector<int> keys;
};

// The fixture works over two connections: dpy belongs to the test and sends events and reads
// pixels, while the program's own sits behind the plat functions. settle() brings the two into
// step. A skip or fatal failure in SetUp keeps the test body from running, but TearDown still
// runs.
class PluginGui : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    p.keySource = &keys;
    // A busy server now and then refuses a connection for a moment: keep asking, for the
    // test's own connection and for the program's, until both stand (or long past any
    // reasonable delay).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!dpy && std::chrono::steady_clock::now() < deadline) {
      dpy = XOpenDisplay(nullptr);
      if (!dpy) usleep(50000);
    }
    ASSERT_NE(nullptr, dpy);
    ASSERT_TRUE(reconnect());
    root = DefaultRootWindow(dpy);
    ASSERT_TRUE(p.load());
  }
  // Also runs after SetUp gave up early, when dpy may still be null. ownWindows is empty in that
  // case, so the loop makes no Xlib call with a null connection.
  void TearDown() override {
    p.unload();
    // Destroying a window destroys its subwindows too, so a preview window still sitting inside
    // one of these parents goes with it.
    for (Window w : ownWindows) XDestroyWindow(dpy, w);
    if (dpy) XCloseDisplay(dpy);
    plat::window_system_reset();
  }

  // Gives the program a fresh connection of its own (the previous one closed, its windows
  // gone), asking again while the server refuses.
  bool reconnect() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      // The reset stands inside the loop so that display_available() is asked afresh on each
      // round, not on top of a refused attempt. The deadline is looked at after the attempt, so at
      // least one is made.
      plat::window_system_reset();
      if (plat::display_available()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      usleep(50000);
    }
  }

  // Both connections have made a round trip: what the test sent has been handled by the
  // server and sits in the plug-in's queue; what the plug-in drew is on the screen.
  void settle() {
    // The test's connection has to go first. The server must have handled the sent events before
    // the program's round trip begins, or that trip could come back without them.
    XSync(dpy, False);
    plat::sync_display();
  }

  // Opens the window through the plug-in's command and answers its X window id, which the command
  // returns as decimal text and which dpy can use directly. A refused create is recorded as a
  // non-fatal failure and answers 0, so callers that go on to use the id should assert it first.
  Window create(const std::string& options) {
    int code = p.run("win create " + options);
    EXPECT_EQ(0, code) << p.output;
    if (code != 0) return 0;
    Window w = std::stoul(p.result());
    settle();
    p.run("win active");  // takes what the mapping brought (focus, exposure)
    return w;
  }

  // A window of the test's own, mapped and viewable.
  Window testWindow(int x, int y, int w, int h) {
    Window win = guitest::mappedWindow(dpy, root, x, y, w, h);
    // Recorded so that TearDown destroys it; a test must not destroy it by itself, or the second
    // destroy would name a window that is gone.
    ownWindows.push_back(win);
    return win;
  }

  void sendKey(Window w, KeySym sym) { guitest::sendKeyEvent(dpy, root, w, sym, false); }
  void sendMotion(Window w, int x, int y, unsigned state = 0) {
    guitest::sendMotionEvent(dpy, root, w, x, y, state);
  }
  // Builds the client message by which a window manager asks a window to close; format 32 means
  // the data is read as longs. With NoEventMask the server delivers it to the client that created
  // the window, here the program. Nothing is flushed here, so a settle() has to follow.
  void sendCloseRequest(Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
  }
  // X refuses the focus to a window that is not viewable, so the new holder comes from
  // testWindow(), which answers a mapped one.
  void moveFocusAway() {
    Window other = testWindow(0, 0, 20, 20);
    XSetInputFocus(dpy, other, RevertToParent, CurrentTime);
  }

  // The command answers the state as it was and handles waiting messages afterwards. The effect of
  // an event therefore shows in the second call after settle(): the first takes the event in, the
  // next reports what came of it.
  std::string active() { return p.value("win active"); }

  // Asking for the attributes of a destroyed window raises an X error, and Xlib's default handler
  // would end the process on it. This check relies on a handler that returns being in place;
  // handlers are process-wide, not per connection.
  bool windowExists(Window w) {
    settle();  // what the program asked of the server (a destroy, say) is carried out
    XWindowAttributes wa;
    bool ok = XGetWindowAttributes(dpy, w, &wa) != 0;
    XSync(dpy, False);
    return ok;
  }

  // The window's pixels, read back after everything drawn has reached the screen.
  struct Image {
    XImage* img = nullptr;
    // Image owns the XImage and frees it here; grab() hands it out in a unique_ptr, so it is not
    // copied and not freed twice.
    ~Image() {
      if (img) XDestroyImage(img);
    }
    // Needs a loaded image and a point inside the grabbed area. The mask drops bits above the 24
    // colour bits, which would spoil a comparison with the constants.
    unsigned long at(int x, int y) const { return XGetPixel(img, x, y) & 0xFFFFFF; }
  };
  // The default size is that of the whole test screen. The area must lie inside the window, or
  // XGetImage fails, so callers with a smaller window pass its size, as with grab(parent, 200,
  // 150). Visible subwindows are part of the picture.
  std::unique_ptr<Image> grab(Window w, int width = 1024, int height = 768) {
    settle();
    auto im = std::make_unique<Image>();
    im->img = XGetImage(dpy, w, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    return im;
  }

  Display* dpy = nullptr;
  Window root = 0;
  std::vector<Window> ownWindows;
  // Declared before p and so destroyed after it, because SetUp stores a pointer to this object in
  // p.keySource.
  QueuedKeys keys;
  Plugin p;
};

// Pads to six digits so that a failed comparison prints colours as they are written in the tables:
// 0x000FFF comes out as 000fff.
std::string hex(unsigned long v) {
  char buf[16];
  snprintf(buf, sizeof buf, "%06lx", v);
  return buf;
}

}  // namespace

// ---- The window in each mode ------------------------------------------------------------

TEST_F(PluginGui, CreateModes) {
  // Columns and rows are the whole cells that fit plus one: with 10 x 18 pixel cells, 800 / 10 =
  // 80 gives 81 and 600 / 18 = 33 gives 34; -smallfont has 8 x 12 cells, so 1024 / 8 = 128 gives
  // 129. -center leaves (1024 - 300) / 2 = 362 and (768 - 200) / 2 = 284. Sizes below 1 become 1,
  // a negative or absent position becomes 0, and the later of two font switches wins.
  struct Case {
    const char* options;
    int x, y, w, h;
    bool popup;
    const char* columns;
    const char* rows;
    const char* className;
  } cases[] = {
      {"-fullscreen", 0, 0, 1024, 768, true, "103", "43", "Dovek"},
      {"", 0, 0, 800, 600, false, "81", "34", "WindowsScreenSaverClass"},
      {"-x 10 -y 20 -w 300 -h 200 -smallfont", 10, 20, 300, 200, false, "38", "17",
       "WindowsScreenSaverClass"},
      {"-w 300 -h 200 -center -largefont", 362, 284, 300, 200, false, "5", "2",
       "WindowsScreenSaverClass"},
      {"-w 0 -h -5 -x -7 -y", 0, 0, 1, 1, false, "1", "1", "WindowsScreenSaverClass"},
      {"-fullscreen -largefont -smallfont", 0, 0, 1024, 768, true, "129", "65", "Dovek"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // A fresh load for each case, because the class name and the placement outlive a window.
    // Without it the second case would inherit the full-screen size and class of the first.
    p.unload();
    ASSERT_TRUE(p.load());
    Window w = create(c.options);
    ASSERT_NE(0u, w);
    XWindowAttributes wa;
    ASSERT_TRUE(XGetWindowAttributes(dpy, w, &wa));
    EXPECT_EQ(IsViewable, wa.map_state);
    EXPECT_EQ(c.popup, wa.override_redirect != 0);
    EXPECT_EQ(c.w, wa.width);
    EXPECT_EQ(c.h, wa.height);
    int rx = -1, ry = -1;
    Window child;
    // The position in the attributes is relative to the parent window; translating the window's
    // origin to the root gives the place on the screen whatever the parent is.
    XTranslateCoordinates(dpy, w, root, 0, 0, &rx, &ry, &child);
    EXPECT_EQ(c.x, rx);
    EXPECT_EQ(c.y, ry);
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(dpy, w, &name));
    EXPECT_STREQ("Dovek Window", name);
    XFree(name);
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(dpy, w, &hint));
    EXPECT_STREQ(c.className, hint.res_class);
    // Xlib allocates the two strings separately, so each needs its own XFree; the hint itself
    // lives on the stack.
    XFree(hint.res_name);
    XFree(hint.res_class);
    // Window managers leave override-redirect windows alone, so the focus on such a window has to
    // come from the program itself.
    if (c.popup) {
      Window focus;
      int revert;
      XGetInputFocus(dpy, &focus, &revert);
      EXPECT_EQ(w, focus);
    }
    EXPECT_EQ(std::to_string(c.w), p.value("win width"));
    EXPECT_EQ(std::to_string(c.h), p.value("win height"));
    EXPECT_EQ(c.columns, p.value("win columns"));
    EXPECT_EQ(c.rows, p.value("win rows"));
    EXPECT_EQ("1", active());
    // While a window is open the plug-in reports itself busy and refuses a second create with code
    // 1, a message and an empty result. After the close the same cleanup call answers 0.
    EXPECT_EQ(DOVEK_LIB_BUSY, p.sym<dovekLibCleanupFn>("_lib_cleanup")(0));
    EXPECT_EQ(1, p.run("win create"));
    EXPECT_EQ("win create: A window is already open\r\n", p.output);
    EXPECT_EQ("", p.result());
    EXPECT_EQ(0, p.run("win close"));
    EXPECT_FALSE(windowExists(w));
    EXPECT_EQ(0, p.sym<dovekLibCleanupFn>("_lib_cleanup")(0));
  }
}

// Size and class stay with the loaded plug-in, not with the window. The full-screen create
// replaces the 320 x 240 left by the first one, and the last create, without options, takes over
// 1024 x 768 and the class but not override-redirect.
TEST_F(PluginGui, ClassNameAndPlacementOutliveTheWindow) {
  Window w = create("-x 30 -y 40 -w 320 -h 240");
  p.run("win close");
  w = create("-fullscreen");
  p.run("win close");
  w = create("");  // the full-screen placement is kept, and the class stays "Dovek"
  XWindowAttributes wa;
  ASSERT_TRUE(XGetWindowAttributes(dpy, w, &wa));
  EXPECT_EQ(1024, wa.width);
  EXPECT_EQ(768, wa.height);
  EXPECT_FALSE(wa.override_redirect);
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(dpy, w, &hint));
  EXPECT_STREQ("Dovek", hint.res_class);
  XFree(hint.res_name);
  XFree(hint.res_class);
}

// ---- The end of a run -------------------------------------------------------------------

TEST_F(PluginGui, QuitRules) {
  enum Kind { Key, Motion, Close, FocusAway };
  // For Key, a holds the key symbol; for Motion, a and b are the position and state is the mask of
  // held buttons. Close and FocusAway use none of them.
  struct Event {
    Kind kind;
    int a = 0, b = 0;
    unsigned state = 0;
  };
  // The first move sets the reference point, and a step of 20 or more on either axis shows the
  // cursor: 100 to 120 does, 100 to 119 does not. The reference follows the pointer, so 100, 110,
  // 125 shows nothing though the whole way is 25, while 100, 130, 160 shows it twice. With
  // -movequit such a step ends the run, and an ending run shows the cursor once. Preview switches
  // off -movequit and the drag rule but keeps Esc.
  struct Case {
    const char* name;
    const char* options;
    bool preview;
    std::vector<Event> events;
    bool ends;
    int cursorShown;  // how often the cursor was shown
  } cases[] = {
      {"Esc", "-fullscreen", false, {{Key, XK_Escape}}, true, 1},
      {"space", "", false, {{Key, XK_space}}, true, 1},
      {"another key", "-fullscreen", false, {{Key, XK_a}, {Key, XK_Return}}, false, 0},
      {"close request", "", false, {{Close}}, true, 1},
      {"left button drag", "-fullscreen", false, {{Motion, 50, 50, Button1Mask}}, true, 1},
      {"right button drag", "-fullscreen", false, {{Motion, 50, 50, Button3Mask}}, true, 1},
      {"middle button drag", "-fullscreen", false, {{Motion, 50, 50, Button2Mask}}, false, 0},
      {"first move", "-fullscreen", false, {{Motion, 300, 300}}, false, 0},
      {"jump of 20", "-fullscreen", false, {{Motion, 100, 100}, {Motion, 120, 100}}, false, 1},
      {"jump of 19", "-fullscreen", false, {{Motion, 100, 100}, {Motion, 119, 100}}, false, 0},
      {"jump of 20 up", "-fullscreen", false, {{Motion, 100, 100}, {Motion, 100, 80}}, false, 1},
      {"far moves keep showing", "-fullscreen", false,
       {{Motion, 100, 100}, {Motion, 130, 100}, {Motion, 160, 100}}, false, 2},
      {"small steps move on", "-fullscreen", false,
       {{Motion, 100, 100}, {Motion, 110, 100}, {Motion, 125, 100}}, false, 0},
      {"-movequit jump", "-fullscreen -movequit", false,
       {{Motion, 100, 100}, {Motion, 100, 120}}, true, 1},
      {"-movequit small", "-fullscreen -movequit", false,
       {{Motion, 100, 100}, {Motion, 100, 119}}, false, 0},
      {"focus lost", "-fullscreen -closeonlostfocus", false, {{FocusAway}}, true, 1},
      {"focus lost, kept", "-fullscreen", false, {{FocusAway}}, false, 0},
      {"preview drag", "-fullscreen", true, {{Motion, 50, 50, Button1Mask}}, false, 0},
      {"preview Esc", "-fullscreen", true, {{Key, XK_Escape}}, true, 1},
      {"preview jump, -movequit cleared", "-fullscreen -movequit", true,
       {{Motion, 100, 100}, {Motion, 150, 100}}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.unload();
    // The cases that do not end their run leave the window open. Closing the old connection
    // removes it, so no focus or leftover event of one case reaches the next.
    ASSERT_TRUE(reconnect());
    ASSERT_TRUE(p.load());
    Window w = create(c.options);
    ASSERT_NE(0u, w);
    if (c.preview) {
      Window parent = testWindow(100, 100, 200, 150);
      // Preview acts on a window that already exists, so it comes after create. The settle() and
      // the call to active() after it take in the events of the move before the cursor count is
      // read.
      ASSERT_EQ(0, p.run("win preview " + std::to_string(parent)));
      settle();
      active();
    }
    // Just the change from here on is compared, since opening the window may have altered the
    // count already.
    int cursorBefore = plat::cursor_display_count();
    // Each event is settled and pumped before the next is sent. Motions waiting together are
    // merged into one move, so sending 100 and 120 in one go would leave no jump to notice.
    for (const Event& e : c.events) {
      if (e.kind == Key) sendKey(w, (KeySym)e.a);
      if (e.kind == Motion) sendMotion(w, e.a, e.b, e.state);
      if (e.kind == Close) sendCloseRequest(w);
      if (e.kind == FocusAway) moveFocusAway();
      settle();
      // The answer is taken before the messages are pumped.
      EXPECT_EQ("1", active());
    }
    // The loop's last call took in the last event, so this one reports the outcome. In the cases
    // that end, the ending event is the last in the list, which is why the loop can expect 1
    // throughout.
    EXPECT_EQ(c.ends ? "0" : "1", active());
    EXPECT_EQ(c.cursorShown, plat::cursor_display_count() - cursorBefore);
    EXPECT_EQ(!c.ends, windowExists(w));
    // Ending the run destroys the X window, yet the plug-in goes on counting it as open: create is
    // refused, cleanup reports busy, and a wait answers 1.
    if (c.ends) {
      // The window stays "open" until `win close`.
      EXPECT_EQ(1, p.run("win create"));
      EXPECT_EQ("win create: A window is already open\r\n", p.output);
      EXPECT_EQ(DOVEK_LIB_BUSY, p.sym<dovekLibCleanupFn>("_lib_cleanup")(0));
      EXPECT_EQ("1", p.value("win snooze 1000"));
    }
  }
}

// Here plat::do_events() handles the key before the command is asked, so the first call to
// active() already answers 0, unlike in QuitRules where the command's own pump does the work.
TEST_F(PluginGui, TheProgramsOwnPumpEndsTheRunToo) {
  Window w = create("-fullscreen");
  sendKey(w, XK_Escape);
  settle();
  EXPECT_TRUE(plat::do_events());
  EXPECT_EQ("0", active());
  // A quit message stops the pump and stays for the program's loop.
  plat::post_quit_message(4);
  // The pump answers false on meeting a quit message but leaves it queued; peek_message() then
  // takes it out with the value 4 it was posted with.
  EXPECT_FALSE(plat::do_events());
  plat::Message m;
  ASSERT_TRUE(plat::peek_message(&m));
  EXPECT_EQ(plat::Msg::Quit, m.type);
  EXPECT_EQ(4, m.param);
}

// The platform's queue as the program's own dialogs use it.
TEST_F(PluginGui, PlatformMessageQueue) {
  // Static because the callback captures nothing and can reach just static data. It outlives the
  // test, hence the clear() before use.
  static std::vector<plat::Message> seen;
  seen.clear();
  // Logs each message and passes it on to the default procedure, so the window still behaves
  // normally; the close request further down depends on that.
  auto record = [](const plat::Message& m, void*) -> long {
    seen.push_back(m);
    return plat::default_window_proc(m);
  };
  plat::WindowSpec spec;
  spec.class_name = "Test";
  spec.title = "T\xe9st";
  spec.width = 120;
  spec.height = 80;
  plat::WindowId w = plat::create_window(spec, record, nullptr);
  ASSERT_NE(0u, w);
  // Create is delivered from within create_window(), and Paint from within show_window(), both
  // before any pump has run. That leaves nothing waiting afterwards.
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(plat::Msg::Create, seen[0].type);
  ASSERT_TRUE(plat::show_window(w, true, true));
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(plat::Msg::Paint, seen[1].type);
  EXPECT_FALSE(plat::wait_message(0));

  // A key gives its key message, then the character it types; motion queued together
  // arrives as one move to the last position.
  sendKey(w, XK_a);
  sendMotion(w, 5, 5);
  sendMotion(w, 6, 7);
  sendMotion(w, 40, 30, Button1Mask);
  settle();
  // Waiting merely tells that something is there; the messages stay queued for do_events(). The
  // log is cleared in between so that it holds what the pump delivers: KeyDown with the capital
  // 'A', Char with the typed 'a', and one move in place of three.
  EXPECT_TRUE(plat::wait_message(100));
  seen.clear();
  EXPECT_TRUE(plat::do_events());
  ASSERT_EQ(3u, seen.size());
  EXPECT_EQ(plat::Msg::KeyDown, seen[0].type);
  EXPECT_EQ('A', seen[0].key);
  EXPECT_EQ(plat::Msg::Char, seen[1].type);
  EXPECT_EQ('a', seen[1].key);
  EXPECT_EQ(plat::Msg::MouseMove, seen[2].type);
  EXPECT_EQ(40, seen[2].x);
  EXPECT_EQ(30, seen[2].y);
  EXPECT_EQ(plat::kButtonLeft, seen[2].buttons);

  // The default procedure destroys a window asked to close.
  sendCloseRequest(w);
  settle();
  seen.clear();
  plat::do_events();
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(plat::Msg::Close, seen[0].type);
  EXPECT_EQ(plat::Msg::Destroy, seen[1].type);
  EXPECT_FALSE(plat::is_window(w));
  // A window that is already gone is answered with false, so destroying twice does no harm.
  EXPECT_FALSE(plat::destroy_window(w));
  EXPECT_FALSE(windowExists(w));
}

// The run is over but `win close` has not been called, so the plug-in still holds the old handle.
// Drawing commands must succeed without passing it to the server.
TEST_F(PluginGui, DrawingAfterTheRunEndedDoesNothing) {
  Window w = create("-fullscreen");
  sendKey(w, XK_space);
  settle();
  active();
  ASSERT_EQ("0", active());
  // Nothing is sent to the server for the stale handle.
  unsigned long errors = plat::x_error_count();
  for (const char* script :
       {"win para 10 10 40 20 90 90 white 1 -dot", "win cls red", "win puts Hello",
        "win box 1 1 4 4", "win circle 50 50 red 9 -fill", "win rect 5 5 9 9 red 1 -round",
        "win ellipse 5 5 9 9", "win pset 3 3 red", "win line 1 1 9 9 red 3"}) {
    SCOPED_TRACE(script);
    EXPECT_EQ(0, p.run(script));
  }
  // X errors come back asynchronously; without this round trip an error from the drawing above
  // might not be counted yet and the comparison would pass too early.
  settle();
  EXPECT_EQ(errors, plat::x_error_count());
  // Asking a window that is gone for its size is an X error, trapped.
  EXPECT_EQ("0", p.value("win width"));
  EXPECT_GT(plat::x_error_count(), errors);
  EXPECT_EQ(0, p.run("win close"));
}

// ---- Cursor, paint counting and waits ---------------------------------------------------

TEST_F(PluginGui, CursorDisplayCount) {
  create("-fullscreen");
  // The server reports the image of the cursor in effect at the pointer, so the pointer has to
  // stand over the window for its cursor to be the one examined.
  XWarpPointer(dpy, None, root, 0, 0, 0, 0, 500, 400);
  settle();
  active();
  // Loaded at run time, so the test also runs where the library is absent. The pixel checks are
  // then left out and just the display count is tested.
  void* lib = dlopen("libXfixes.so.3", RTLD_NOW | RTLD_LOCAL);
  auto getImage = lib ? reinterpret_cast<XFixesCursorImage* (*)(Display*)>(
                            dlsym(lib, "XFixesGetCursorImage"))
                      : nullptr;
  // Whether the pointer shows anything over the window.
  auto visible = [&]() {
    // Settles first so that a cursor change made by the program is in force. The top byte of each
    // 32-bit pixel is its opacity; one pixel above zero is enough to count as visible. No image at
    // all also counts as visible.
    settle();
    XFixesCursorImage* ci = getImage(dpy);
    if (!ci) return true;
    bool any = false;
    for (int i = 0; i < ci->width * ci->height; i++)
      if ((ci->pixels[i] >> 24) & 0xFF) any = true;
    XFree(ci);
    return any;
  };
  // One hide lowers the count by 2 and one show raises it by 1, so it takes two shows to get back.
  // At start - 1 the cursor is still invisible.
  int start = plat::cursor_display_count();
  p.run("win cursor hide");
  EXPECT_EQ(start - 2, plat::cursor_display_count());
  if (getImage) {
    EXPECT_FALSE(visible());
  }
  p.run("win cursor show");
  EXPECT_EQ(start - 1, plat::cursor_display_count());
  if (getImage) {
    EXPECT_FALSE(visible());
  }
  p.run("win cursor show");
  EXPECT_EQ(start, plat::cursor_display_count());
  if (getImage) {
    EXPECT_TRUE(visible());
  }
  // The word is case-sensitive, and a missing word is accepted; neither changes the count.
  p.run("win cursor Show");
  p.run("win cursor");
  EXPECT_EQ(start, plat::cursor_display_count());
  if (lib) dlclose(lib);
}

TEST_F(PluginGui, PaintCounter) {
  Window w = create("-fullscreen");
  EXPECT_EQ("0", p.value("win paint"));  // the first paint came before create answered
  // Zero width and height reach to the window's edges, and the last argument asks the server for
  // exposure events, which is what the plug-in counts as a paint.
  XClearArea(dpy, w, 0, 0, 0, 0, True);
  settle();
  active();
  // One paint has been counted. That is too few for 2, but -poll answers 1 for it and does not use
  // it up, since the next call still finds it. -5 is met by a single paint and uses it up, so the
  // last two calls answer 0.
  EXPECT_EQ("0", p.value("win paint 2"));
  EXPECT_EQ("1", p.value("win paint 2 -poll"));
  EXPECT_EQ("1", p.value("win paint -5"));
  EXPECT_EQ("0", p.value("win paint"));
  EXPECT_EQ("0", p.value("win paint -poll"));
  // Pumping after each clear keeps the exposures apart, so that they count as three paints.
  for (int i = 0; i < 3; i++) {
    XClearArea(dpy, w, 0, 0, 10, 10, True);
    settle();
    active();
  }
  // Reaching the wanted number uses up all three, not one, as the 0 after it shows.
  EXPECT_EQ("1", p.value("win paint 3"));
  EXPECT_EQ("0", p.value("win paint"));
}

TEST_F(PluginGui, Snooze) {
  Window w = create("-fullscreen");
  // Put in place of the real clock so that the waits take no time and slept_ms tells how long they
  // would have been. It is set back to 0 between steps.
  plat::ManualClock clock;
  plat::ScopedClock scoped(clock);
  // A wait of 50 sleeps 100, and a missing number means 1000.
  EXPECT_EQ("0", p.value("win snooze 50"));
  EXPECT_EQ(100u, clock.slept_ms);
  clock.slept_ms = 0;
  EXPECT_EQ("0", p.value("win snooze"));
  EXPECT_EQ(1000u, clock.slept_ms);
  clock.slept_ms = 0;
  // An ordinary key neither shortens the wait nor changes the answer, while the space below
  // answers 1 before any sleep.
  keys.keys = {'a'};
  EXPECT_EQ("0", p.value("win snooze 300"));
  EXPECT_EQ(300u, clock.slept_ms);
  clock.slept_ms = 0;
  keys.keys = {' '};
  EXPECT_EQ("1", p.value("win snooze 1000"));
  EXPECT_EQ(0u, clock.slept_ms);
  // A window message taken during the wait ends the run, and the next pass sees it.
  keys.keys.clear();
  sendKey(w, XK_Escape);
  settle();
  EXPECT_EQ("1", p.value("win snooze 5000"));
  // One pass of 500 of the 5000 milliseconds is slept: Esc is handled in that pass, and the
  // following one finds the run ended.
  EXPECT_EQ(500u, clock.slept_ms);
}

// ---- Preview ----------------------------------------------------------------------------

TEST_F(PluginGui, PreviewFillsTheParent) {
  Window w = create("-fullscreen");
  Window parent = testWindow(50, 60, 200, 150);
  EXPECT_EQ(0, p.run("win preview " + std::to_string(parent)));
  EXPECT_EQ("", p.result());
  settle();
  Window rootOut, parentOut, *children = nullptr;
  unsigned n = 0;
  // The parent reported by the server proves the window was moved into the pane and not just
  // placed over it. The child list is allocated by Xlib and stays null when there are no children.
  ASSERT_TRUE(XQueryTree(dpy, w, &rootOut, &parentOut, &children, &n));
  if (children) XFree(children);
  EXPECT_EQ(parent, parentOut);
  Window r;
  int x, y;
  unsigned width, height, bw, depth;
  ASSERT_TRUE(XGetGeometry(dpy, w, &r, &x, &y, &width, &height, &bw, &depth));
  EXPECT_EQ(0, x);
  EXPECT_EQ(0, y);
  EXPECT_EQ(200u, width);
  EXPECT_EQ(150u, height);
  char* name = nullptr;
  ASSERT_TRUE(XFetchName(dpy, w, &name));
  EXPECT_STREQ("Preview", name);
  XFree(name);
  EXPECT_EQ("200", p.value("win width"));
  p.run("win cls red");
  // Read from the parent, not from the plug-in's window, so that red pixels prove the drawing
  // shows inside the pane. (199,149) is the last pixel of 200 x 150.
  auto im = grab(parent, 200, 150);
  EXPECT_EQ(hex(kRed), hex(im->at(10, 10)));
  EXPECT_EQ(hex(kRed), hex(im->at(199, 149)));
  // A handle of 0 sets the preview rules only; a bad one fails quietly.
  EXPECT_EQ(0, p.run("win preview 0"));
  EXPECT_EQ(0, p.run("win preview 4000000000"));
  EXPECT_EQ("1", active());
}

// ---- Drawing ----------------------------------------------------------------------------

namespace {

struct Probe {
  int x, y;
  unsigned long colour;
};

// Colour tests on groups of pixels.
bool whiteish(unsigned long c) {
  // Smoothed glyph edges are not pure white, so each channel needs to be above 0xC0: 0xD0D0D0
  // counts, pure blue 0x0000FF does not.
  return ((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0xC0 && (c & 0xFF) > 0xC0;
}

}  // namespace

TEST_F(PluginGui, DrawingPixels) {
  struct Case {
    // In para the two numbers after the point are side lengths and the next two are angles in
    // degrees, turning clockwise on the screen, the second added to the first. For 40 20 90 90 the
    // first side runs 40 down from (100,100) to (100,140) and the second, at 180 degrees, 20 left
    // to (80,140).
    const char* script;
    // Probes sit on both sides of an edge to pin it to the pixel. An outlined rect at 20 with size
    // 30 reaches 50, while with pen 0 it stops at 49 and its inside takes the line colour, not the
    // fill. #fff is read as the number 0x000FFF, not as short for white.
    std::vector<Probe> probes;
  } cases[] = {
      {"win cls red", {{0, 0, kRed}, {1023, 767, kRed}}},
      {"win cls #123456", {{5, 5, 0x123456}}},
      {"win cls #fff", {{5, 5, 0x000FFF}}},
      {"win cls 5", {{5, 5, 0x808080}}},
      {"win cls blue", {{5, 5, kBlue}}},
      {"win cls darkblue", {{5, 5, 0x00008B}}},
      {"win cls 300", {{5, 5, 0x808080}}},
      // A line leaves out its end point.
      {"win line 10 10 50 10 white", {{10, 10, kWhite}, {49, 10, kWhite}, {50, 10, kBlack},
                                      {30, 11, kBlack}, {9, 10, kBlack}}},
      {"win line 10 20 10 60 white", {{10, 20, kWhite}, {10, 59, kWhite}, {10, 60, kBlack}}},
      {"win moveto 70 70\nwin lineto 30 70 white", {{30, 70, kWhite}, {69, 70, kWhite},
                                                     {70, 70, kBlack}}},
      {"win rect 20 20 30 30 white", {{20, 20, kWhite}, {49, 20, kWhite}, {50, 20, kWhite},
                                      {20, 50, kWhite}, {50, 49, kWhite}, {49, 50, kWhite},
                                      {50, 50, kBlack}, {35, 35, kBlack}}},
      {"win rect 20 20 30 30 white 0 -fill red", {{20, 20, kWhite}, {35, 35, kWhite},
                                                  {49, 49, kWhite}, {50, 35, kBlack},
                                                  {35, 50, kBlack}}},
      {"win rect 100 100 60 40 white 1 -round", {{130, 120, kBlack}, {130, 100, kWhite},
                                                 {100, 120, kWhite}, {100, 100, kBlack}}},
      {"win rect 100 100 60 40 white 1 -fill red -round 20", {{130, 120, kRed},
                                                              {130, 100, kWhite},
                                                              {101, 101, kBlack}}},
      // The parallelogram's corners: (100,100), (100,140), (80,140), (80,100).
      {"win para 100 100 40 20 90 90 white", {{100, 100, kWhite}, {100, 120, kWhite},
                                        {100, 140, kWhite}, {90, 140, kWhite},
                                        {80, 140, kWhite}, {80, 120, kWhite}, {90, 100, kWhite},
                                        {80, 100, kBlack}, {90, 120, kBlack}, {101, 120, kBlack}}},
      {"win para 200 200 40 20 0 90 white", {{220, 200, kWhite}, {240, 210, kWhite},
                                             {220, 220, kWhite}, {200, 210, kWhite},
                                             {220, 210, kBlack}}},
      // P2 and P3 are rounded: P1 (340,300), P2 (354.85,314.85) -> (355,315), P3 (315,315).
      {"win para 300 300 40 21 0 45 white", {{320, 300, kWhite}, {335, 315, kWhite},
                                             {355, 315, kWhite}, {335, 314, kBlack},
                                             {335, 316, kBlack}, {315, 315, kBlack}}},
      // P1 is truncated: (535.5,320.5) -> (535,320), P2 (535,340), P3 (499,320).
      {"win para 500 300 41 20 30 60 white", {{535, 320, kWhite}, {535, 330, kWhite},
                                              {535, 339, kWhite}, {536, 330, kBlack},
                                              {534, 330, kBlack}}},
      {"win circle 100 100 red 50 -fill red", {{100, 100, kRed}, {120, 100, kRed},
                                               {100, 80, kRed}, {131, 100, kBlack},
                                               {100, 131, kBlack}}},
      {"win circle 100 100 red 50 -fill blue", {{100, 100, kBlue}, {90, 100, kBlue},
                                                {130, 100, kBlack}}},
      {"win circle 100 100 red 50", {{100, 100, kBlack}, {130, 100, kBlack}}},
      {"win ellipse 10 10 40 20", {{30, 20, kBlue}, {52, 20, kBlack}, {30, 32, kBlack}}},
      {"win ellipse 10 10 40 20 red 1 -fill white", {{30, 20, kWhite}}},
      {"win pset 5 5 white", {{5, 5, kWhite}, {6, 5, kBlack}, {5, 6, kBlack}}},
      {"win textcolor yellow\nwin pset 8 8\nwin pset 0 0 white", {{8, 8, 0xFFFF00},
                                                                  {1, 1, kWhite}}},
      {"win line 0 60 200 60 white 5 -dash", {{5, 60, kWhite}, {50, 60, kWhite},
                                              {100, 60, kWhite}, {195, 60, kWhite}}},
  };
  Window w = create("-fullscreen");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // All cases share one window, so each starts from black. The text colours are reset as well,
    // because one case sets them to yellow and they last beyond the call.
    p.run("win cls black\nwin textcolor");
    ASSERT_EQ(0, p.run(c.script)) << p.output;
    auto im = grab(w);
    for (const Probe& pr : c.probes)
      EXPECT_EQ(hex(pr.colour), hex(im->at(pr.x, pr.y))) << "at " << pr.x << "," << pr.y;
  }
}

TEST_F(PluginGui, DrawingRowsAndOutlines) {
  Window w = create("-fullscreen");
  // Counts matching pixels with both ends of each range included. Counting suits shapes whose
  // exact pixels are left open, such as dash patterns and curves.
  auto countIn = [](const Image& im, int x0, int x1, int y0, int y1,
                    const std::function<bool(unsigned long)>& pred) {
    int n = 0;
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++)
        if (pred(im.at(x, y))) n++;
    return n;
  };
  auto is = [](unsigned long want) { return [want](unsigned long c) { return c == want; }; };

  // Dashed and dotted thin lines leave their gaps untouched.
  for (const char* style : {"-dash", "-dot", "-dotdash"}) {
    SCOPED_TRACE(style);
    p.run("win cls black");
    p.run(std::string("win line 0 50 200 50 white 1 ") + style);
    auto im = grab(w);
    // Out of 200 pixels more than 20 must be drawn and more than 20 left black, whatever the exact
    // pattern. From x = 200 on nothing may be white, since the end point is left out.
    EXPECT_GT(countIn(*im, 0, 199, 50, 50, is(kWhite)), 20);
    EXPECT_GT(countIn(*im, 0, 199, 50, 50, is(kBlack)), 20);
    EXPECT_EQ(0, countIn(*im, 200, 210, 50, 50, is(kWhite)));
  }
  // A circle's outline lies on its box (75,75)-(125,125).
  p.run("win cls black\nwin circle 100 100 red 50 -fill blue");
  auto im = grab(w);
  // A diameter of 50 puts the edge 25 from the centre, at 75. The narrow bands around it allow a
  // pixel or two of rounding, and the strips further out must hold no red.
  EXPECT_GT(countIn(*im, 74, 77, 95, 105, is(kRed)), 0);
  EXPECT_GT(countIn(*im, 95, 105, 74, 77, is(kRed)), 0);
  EXPECT_EQ(0, countIn(*im, 0, 72, 0, 200, is(kRed)));
  EXPECT_EQ(0, countIn(*im, 127, 300, 0, 200, is(kRed)));
}

TEST_F(PluginGui, DrawingText) {
  Window w = create("-fullscreen");
  // Sets all three counters anew, so results do not add up between calls. Blends that are neither
  // blue, whiteish nor black are counted nowhere, so the sum may be less than the area.
  auto region = [&](const Image& im, int x0, int x1, int y0, int y1, int* blue, int* white,
                    int* black) {
    *blue = *white = *black = 0;
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) {
        unsigned long c = im.at(x, y);
        if (c == kBlue) (*blue)++;
        else if (whiteish(c)) (*white)++;
        else if (c == kBlack) (*black)++;
      }
  };
  int blue, white, black;

  // A text cell: 10 x 18 pixels at cell size 20, counted from 1 by gotoxy.
  p.run("win cls black\nwin textcolor white blue\nwin gotoxy 3 2\nwin puts X");
  auto im = grab(w);
  // Column 3 begins at (3 - 1) * 10 = 20 and row 2 at (2 - 1) * 18 = 18, so the cell covers 20 to
  // 29 and 18 to 35. Blue is the cell's background, white the glyph.
  region(*im, 20, 29, 18, 35, &blue, &white, &black);
  EXPECT_GT(blue, 20);
  EXPECT_GT(white, 3);
  region(*im, 0, 19, 0, 60, &blue, &white, &black);
  EXPECT_EQ(0, blue + white);
  region(*im, 30, 60, 0, 60, &blue, &white, &black);
  EXPECT_EQ(0, blue + white);

  // setpos places text at pixels, counted from 1.
  p.run("win cls black\nwin setpos 10 10\nwin puts Hi");
  im = grab(w);
  // Position 10 is pixel 9, and two characters of 10 pixels end at 28. No black may be left there,
  // because the text paints its background too.
  region(*im, 9, 28, 9, 12, &blue, &white, &black);
  EXPECT_EQ(0, black);
  region(*im, 0, 8, 0, 8, &blue, &white, &black);
  EXPECT_EQ(0, blue + white);

  // A box: a double frame around blank cells in the background colour.
  p.run("win cls black\nwin textcolor grey black\nwin box 1 1 10 5 white blue");
  im = grab(w);
  // The box is 10 x 5 cells, or 100 x 90 pixels. Taking off one cell of frame on each side leaves
  // 10 to 89 and 18 to 71.
  region(*im, 10, 89, 18, 71, &blue, &white, &black);  // the blank cells inside
  EXPECT_EQ(0, white + black);
  region(*im, 0, 99, 0, 17, &blue, &white, &black);  // the top row
  EXPECT_GT(white, 50);
  region(*im, 100, 140, 0, 89, &blue, &white, &black);
  EXPECT_EQ(0, blue + white);
  EXPECT_EQ("0", p.value("win wherex"));
  EXPECT_EQ("4", p.value("win wherey"));
  // The box's colours were for the box only.
  p.run("win gotoxy 20 20\nwin puts X");
  im = grab(w);
  // Cell 20,20 begins at 19 * 10 = 190 and 19 * 18 = 342. Blue here would mean the box's
  // background had stayed in force.
  region(*im, 190, 199, 342, 359, &blue, &white, &black);
  EXPECT_EQ(0, blue);

  p.run("win cls black\nwin box 1 1 10 5 white blue -nofill");
  im = grab(w);
  // With -nofill the inside keeps what was there, here the black of the cls.
  region(*im, 10, 89, 18, 71, &blue, &white, &black);
  EXPECT_EQ(0, blue + white);
  p.run("win cls black\nwin box 1 1 10 1 white blue -solid");
  im = grab(w);
  region(*im, 0, 99, 0, 17, &blue, &white, &black);
  EXPECT_GT(white, 500);  // blocks fill their cells

  // Rotated text runs upwards from its position.
  p.run("win cls black\nwin textcolor white blue\nwin setpos 200 300\nwin puts Hello -rot 900");
  im = grab(w);
  // 900 is a quarter turn, so the angle counts tenths of a degree. Five 10-pixel characters rise
  // about 50 pixels from y = 299; the second region is where unrotated text would have gone.
  region(*im, 200, 210, 260, 295, &blue, &white, &black);
  EXPECT_EQ(0, black);
  region(*im, 215, 300, 300, 330, &blue, &white, &black);
  EXPECT_EQ(0, blue + white);

  // -size changes the cell size for the one call: cell size 12 has 8-pixel columns.
  p.run("win cls black\nwin gotoxy 1 1\nwin puts AB -size 12");
  im = grab(w);
  // Two characters of 8 pixels cover 0 to 15. The width of 10 reported further down shows that the
  // normal size is back after the call.
  region(*im, 0, 15, 0, 5, &blue, &white, &black);
  EXPECT_EQ(0, black);
  region(*im, 17, 40, 0, 11, &blue, &white, &black);
  EXPECT_EQ(0, blue + white);
  EXPECT_EQ("10", p.value("win xpos 1"));

  // A named face at a cell size of 30 is 40 pixels high at 96 dots per inch.
  p.run("win cls black\nwin font -name {DejaVu Serif} -bold -size 30\nwin setpos 1 400\n"
        "win puts Big\nwin font -clear -size 20");
  im = grab(w);
  // Position 400 is pixel 399, so 40 pixels reach down to 438 and the region stays just inside.
  // The script ends by setting the font back to size 20.
  region(*im, 0, 20, 399, 436, &blue, &white, &black);
  EXPECT_EQ(0, black);
  region(*im, 0, 60, 460, 480, &blue, &white, &black);
  EXPECT_EQ(0, blue + white);
}

TEST_F(PluginGui, WithoutAWindowShapesGoOnTheScreen) {
  // Covers 300 to 349 on both axes, so the probe at (320,320) falls inside it and shows whether
  // drawing on the root also covers child windows.
  Window mine = testWindow(300, 300, 50, 50);
  p.run("win cls red\nwin puts Hello");
  auto im = grab(root);
  EXPECT_EQ(hex(kRed), hex(im->at(10, 10)));
  EXPECT_EQ(hex(kRed), hex(im->at(320, 320)));  // over other windows too
  (void)mine;
  create("-w 100 -h 100");
  // After `win close` drawing goes to the screen again. That differs from a run that has ended but
  // is not closed, where drawing does nothing.
  p.run("win close\nwin cls blue");
  im = grab(root);
  EXPECT_EQ(hex(kBlue), hex(im->at(500, 500)));
}

// ---- A server that goes away -----------------------------------------------------------

namespace {

// An X server of the test's own, started with -displayfd; ended by its pid.
class OwnServer {
 public:
  // Starts the server and waits until it has announced its display number. On failure display()
  // stays empty, which the caller has to check.
  OwnServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 3);
      // If the read end happened to be descriptor 3, dup2 has already replaced it with the write
      // end, and closing it would cut off the number's way back.
      if (fds[0] != 3) close(fds[0]);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "320x200x24", "-nolisten",
             "tcp", (char*)nullptr);
      // Leaves without running the exit handlers and destructors copied from the test process.
      _exit(127);
    }
    // The parent gives up its write end so that a server dying early shows as end of file.
    // Otherwise the loop below would go on until its deadline of 60 seconds.
    close(fds[1]);
    // The server writes its display number once it takes connections.
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      struct pollfd pfd = {fds[0], POLLIN, 0};
      // The short timeout brings the loop back to its deadline check even when nothing is written.
      if (poll(&pfd, 1, 100) <= 0) continue;
      char c;
      if (read(fds[0], &c, 1) != 1) break;
      // The number arrives digit by digit and a newline ends it: "12" and a newline make ":12". If
      // the pipe closes before that, display_ stays empty.
      if (c == '\n') {
        display_ = ":" + number;
        break;
      }
      number += c;
    }
    close(fds[0]);
  }
  ~OwnServer() { kill(); }
  const std::string& display() const { return display_; }
  void kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      // Waits for the process to be gone, so its connections are closed when this returns.
      // Resetting pid_ lets the destructor call kill() again without effect.
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace

// Xlib's default answer to a lost connection is to end the process; here the run has to end while
// the process lives on. Just the program moves to the second server: dpy was opened in SetUp and
// stays on the first.
TEST_F(PluginGui, LosingTheServerEndsTheRunWithoutEndingTheProcess) {
  OwnServer server;
  ASSERT_FALSE(server.display().empty()) << "could not start a second X server";
  plugin_test::ScopedEnv env("DISPLAY", server.display().c_str());
  // The connection from SetUp belongs to the first server. It has to be reopened after DISPLAY has
  // changed, as the name is looked up when connecting.
  ASSERT_TRUE(reconnect());
  ASSERT_EQ(0, p.run("win create -fullscreen")) << p.output;
  // The width given to the second server on its command line, which proves that the window opened
  // there.
  EXPECT_EQ("320", p.value("win width"));
  server.kill();
  EXPECT_EQ("1", active());  // answered before the pump meets the lost connection
  EXPECT_EQ("0", active());
  EXPECT_EQ("1", p.value("win snooze 1000"));
  // With the connection gone these commands still answer 0, and `win close` frees the place for a
  // new window. The create after it fails for want of a server, not because a window is open.
  for (const char* script : {"win cls red", "win puts Hello", "win line 1 1 9 9 red",
                             "win preview 12345", "win cursor hide", "win close"}) {
    SCOPED_TRACE(script);
    EXPECT_EQ(0, p.run(script));
  }
  EXPECT_EQ(1, p.run("win create"));
  EXPECT_NE(std::string::npos, p.output.find("win create: Failed to create a window\r\n"))
      << p.output;
  plat::window_system_reset();
}

// ---- Through the program's loader -----------------------------------------------------

TEST_F(PluginGui, UnloadIsRefusedWhileTheWindowIsOpen) {
  // The fixture's copy is dropped first, because here the program's own `lib` command has to load
  // and unload the plug-in.
  p.unload();
  dovekResetGlobals();
  dovekInterp in{};
  hostCreateInterp(&in);
  for (const char* name : plugin_test::kLinkedCommands)
    if (!dovekGetCommand(&in, name))
      dovekRegisterCommand(&in, name, plugin_test::standInCommand, nullptr, 0);
  // Evaluates one script with its printed output captured for that call alone, replacing the text
  // of the call before.
  auto run = [&](const char* script, std::string* out) {
    plugin_test::OutputCapture capture;
    int code = dovekEval(&in, script);
    *out = capture.text();
    return code;
  };
  std::string out;
  ASSERT_EQ(0, run("lib dovek_win", &out));
  EXPECT_STREQ("5", dovekResultText(&in));
  ASSERT_EQ(0, run("win create -w 200 -h 100", &out)) << out;
  // The plug-in is busy while its window is open, so the unload fails with a message and the
  // result 0, and the `win` command stays registered. Once the window is closed the same words
  // succeed and the command is gone.
  EXPECT_EQ(1, run("lib dovek_win -unload", &out));
  EXPECT_STREQ("0", dovekResultText(&in));
  EXPECT_NE(std::string::npos, out.find("Module dovek_win is busy")) << out;
  EXPECT_NE(nullptr, dovekGetCommand(&in, "win"));
  ASSERT_EQ(0, run("win close", &out));
  ASSERT_EQ(0, run("lib dovek_win -unload", &out));
  EXPECT_STREQ("5", dovekResultText(&in));
  EXPECT_EQ(nullptr, dovekGetCommand(&in, "win"));
  dovekFreeInterp(&in);
  dovekResetGlobals();
}
