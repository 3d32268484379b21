// Windows and input events that GUI tests make on their own display connection.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace guitest {

// A black window of the test's own at x, y, mapped and viewable when this returns.
inline Window mappedWindow(Display* dpy, Window parent, int x, int y, int w, int h) {
  XSetWindowAttributes a{};
  a.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
  a.event_mask = StructureNotifyMask;
  Window win = XCreateWindow(dpy, parent, x, y, (unsigned)w, (unsigned)h, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
  XMapWindow(dpy, win);
  XEvent ev;
  do XWindowEvent(dpy, win, StructureNotifyMask, &ev);
  while (ev.type != MapNotify);
  return win;
}

// Sends a key press (and, with release, its release) for sym to window w.
inline void sendKeyEvent(Display* dpy, Window root, Window w, KeySym sym, bool release) {
  XEvent ev{};
  ev.xkey.type = KeyPress;
  ev.xkey.window = w;
  ev.xkey.root = root;
  ev.xkey.keycode = XKeysymToKeycode(dpy, sym);
  ev.xkey.same_screen = True;
  XSendEvent(dpy, w, False, KeyPressMask, &ev);
  if (release) {
    ev.xkey.type = KeyRelease;
    XSendEvent(dpy, w, False, KeyReleaseMask, &ev);
  }
}

// Sends a pointer move to x, y in w with the button state given.
inline void sendMotionEvent(Display* dpy, Window root, Window w, int x, int y, unsigned state) {
  XEvent ev{};
  ev.xmotion.type = MotionNotify;
  ev.xmotion.window = w;
  ev.xmotion.root = root;
  ev.xmotion.x = x;
  ev.xmotion.y = y;
  ev.xmotion.state = state;
  ev.xmotion.same_screen = True;
  XSendEvent(dpy, w, False, PointerMotionMask, &ev);
}

}  // namespace guitest
