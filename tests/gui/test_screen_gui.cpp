// `screen` on a real X server (the private Xvfb of run-under-xvfb.sh): the display's size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/window.h"
#include "tests/unit/harness.h"

#include <X11/Xlib.h>

namespace {

TEST(ScreenGui, AnswersTheServersSize) {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display";
    Display* dpy = nullptr;
    for (int i = 0; i < 600 && !dpy; i++) {
        dpy = XOpenDisplay(nullptr);
        if (!dpy) usleep(50000);
    }
    ASSERT_NE(nullptr, dpy);
    std::string width = std::to_string(DisplayWidth(dpy, DefaultScreen(dpy)));
    std::string height = std::to_string(DisplayHeight(dpy, DefaultScreen(dpy)));
    XCloseDisplay(dpy);
    for (int i = 0; i < 600 && !plat::display_available(); i++) {
        plat::window_system_reset();
        usleep(50000);
    }
    ASSERT_TRUE(plat::display_available());

    dovektest::Interp in(dovektest::initWithCommands);
    dovektest::Capture cap;
    ASSERT_EQ(in.eval("screen WIDTH"), 0);
    EXPECT_EQ(in.result(), width);
    ASSERT_EQ(in.eval("screen height"), 0);
    EXPECT_EQ(in.result(), height);
    EXPECT_EQ(in.eval("screen depth"), 1);
    plat::window_system_reset();
}

}  // namespace
