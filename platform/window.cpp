// The window system over Xlib, with Xft for text. See window.h.
#include "platform/window.h"

#include "platform/cp1252.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace plat {
namespace {

struct WindowEntry {
  WindowProc proc = nullptr;
  void* user = nullptr;
  bool blank_cursor = false;  // the invisible cursor is defined on the window
  int width = 0;              // last size seen, for Size messages
  int height = 0;
};

// All state of the window system apart from g_typed. window_system_reset assigns a fresh State, so
// each field must have a default that means "not connected yet".
struct State {
  Display* dpy = nullptr;
  bool tried = false;            // the connection was attempted (kept until reset)
  bool dead = false;             // the server went away
  bool dead_handled = false;     // the windows were told so
  int screen = 0;
  Window root = 0;
  Visual* visual = nullptr;
  Colormap colormap = 0;
  bool true_colour = false;
  int shift[3] = {0, 0, 0};      // red, green, blue
  int bits[3] = {8, 8, 8};
  Atom wm_protocols = 0, wm_delete = 0, net_wm_name = 0, utf8_string = 0,
       net_frame_extents = 0;
  // Windows made by create_window and not yet destroyed. Messages are dispatched only to windows
  // found here.
  std::map<Window, WindowEntry> windows;
  // Messages made inside the process; peek_message serves them before the events of the X server.
  std::deque<Message> posted;
  // The cursor is hidden while this is below zero.
  int cursor_count = 0;
  Cursor blank_cursor = 0;
  unsigned long error_count = 0;
  unsigned long last_error_serial = 0;
  // Owned here and closed at the reset; callers of font_for must not close what they get.
  std::map<std::string, XftFont*> fonts;
  std::map<uint32_t, unsigned long> allocated;  // colours of a non-true-colour visual
};

State g;

// Errors of other connections in the process are ignored as well (never fatal).
int on_x_error(Display* d, XErrorEvent* e) {
  // Returning lets the process go on after a failed request. The error is only recorded, and
  // ErrorScope compares the numbers afterwards.
  if (d != g.dpy) return 0;
  g.error_count++;
  g.last_error_serial = e->serial;
  return 0;
}

int on_io_error(Display*) {
  g.dead = true;
  return 0;
}

// Called instead of ending the process when the connection breaks.
void on_io_exit(Display*, void*) { g.dead = true; }

// To be asked before any Xlib call on g.dpy: the pointer stays set after the connection breaks,
// but can no longer be used.
bool usable() { return g.dpy && !g.dead; }

// Finds where a colour's bits lie in a pixel: mask 0x07E0 gives shift 5 and 6 bits. A zero mask
// returns early, as the first loop would not end on it.
void mask_shift(unsigned long mask, int* shift, int* bits) {
  *shift = 0;
  *bits = 0;
  if (!mask) return;
  while (!(mask & 1)) {
    mask >>= 1;
    (*shift)++;
  }
  while (mask & 1) {
    mask >>= 1;
    (*bits)++;
  }
}

bool open_display() {
  // A failure is remembered like a success; only window_system_reset allows another attempt.
  if (g.tried) return usable();
  g.tried = true;
  const char* name = getenv("DISPLAY");
  if (!name || !*name) return false;
  XSetErrorHandler(on_x_error);
  XSetIOErrorHandler(on_io_error);
  // A server that is there now and then refuses a connection while it is busy with others
  // coming and going; a few quick tries get through.
  for (int attempt = 0; attempt < 5 && !g.dpy; attempt++) {
    // Four pauses of 10 ms at most, so a server that cannot be reached adds about 40 ms of
    // waiting.
    if (attempt) poll(nullptr, 0, 10);
    g.dpy = XOpenDisplay(nullptr);
  }
  if (!g.dpy) return false;
  XSetIOErrorExitHandler(g.dpy, on_io_exit, nullptr);
  g.screen = DefaultScreen(g.dpy);
  g.root = RootWindow(g.dpy, g.screen);
  g.visual = DefaultVisual(g.dpy, g.screen);
  g.colormap = DefaultColormap(g.dpy, g.screen);
  g.true_colour = g.visual->c_class == TrueColor || g.visual->c_class == DirectColor;
  if (g.true_colour) {
    mask_shift(g.visual->red_mask, &g.shift[0], &g.bits[0]);
    mask_shift(g.visual->green_mask, &g.shift[1], &g.bits[1]);
    mask_shift(g.visual->blue_mask, &g.shift[2], &g.bits[2]);
  }
  // Each name costs a round trip to the server, so the atoms are fetched once and kept.
  g.wm_protocols = XInternAtom(g.dpy, "WM_PROTOCOLS", False);
  g.wm_delete = XInternAtom(g.dpy, "WM_DELETE_WINDOW", False);
  g.net_wm_name = XInternAtom(g.dpy, "_NET_WM_NAME", False);
  g.utf8_string = XInternAtom(g.dpy, "UTF8_STRING", False);
  g.net_frame_extents = XInternAtom(g.dpy, "_NET_FRAME_EXTENTS", False);
  return true;
}

// Counts the X errors of the requests made while it lives. failed() waits for the server
// to answer everything sent so far.
class ErrorScope {
 public:
  // NextRequest is the serial number the scope's first request will carry. An error arriving late
  // from an older request raises the count too, but its serial is below start_ and it is not
  // blamed on this scope. Errors come in request order, so knowing the last serial is enough.
  ErrorScope() : start_(g.dpy ? NextRequest(g.dpy) : 0), count_(g.error_count) {}
  bool failed() {
    if (!usable()) return true;
    // Errors arrive asynchronously; without this round trip one could still be on its way when the
    // counters are compared.
    XSync(g.dpy, False);
    return g.dead || (g.error_count != count_ && g.last_error_serial >= start_);
  }

 private:
  unsigned long start_;
  unsigned long count_;
};

// Colours hold red in the lowest byte, then green, then blue. On a visual with 8 bits each and red
// at shift 16, 0x0000FF becomes pixel 0xFF0000.
unsigned long pixel_of(uint32_t colour) {
  unsigned r = colour & 0xFF, gr = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  if (g.true_colour) {
    unsigned v[3] = {r, gr, b};
    unsigned long p = 0;
    for (int i = 0; i < 3; i++) {
      // Fits the 8-bit value to the visual's width: with 5 bits, 255 >> 3 gives 31.
      unsigned c = g.bits[i] >= 8 ? v[i] << (g.bits[i] - 8) : v[i] >> (8 - g.bits[i]);
      p |= (unsigned long)c << g.shift[i];
    }
    return p;
  }
  // Without a true-colour visual each colour needs a request to the server, so answers are cached.
  // The top byte is no part of the colour and is masked off.
  auto it = g.allocated.find(colour & 0xFFFFFF);
  if (it != g.allocated.end()) return it->second;
  XColor xc{};
  // 257 stretches 0..255 evenly over 0..65535, as 255 * 257 = 65535.
  xc.red = (unsigned short)(r * 257);
  xc.green = (unsigned short)(gr * 257);
  xc.blue = (unsigned short)(b * 257);
  xc.flags = DoRed | DoGreen | DoBlue;
  // When the colormap has no room, black stands in and is cached like any other answer.
  unsigned long p = XAllocColor(g.dpy, g.colormap, &xc) ? xc.pixel
                                                       : BlackPixel(g.dpy, g.screen);
  g.allocated[colour & 0xFFFFFF] = p;
  return p;
}

XftColor xft_colour(uint32_t colour) {
  XftColor c{};
  // Xft takes a colour both as a pixel and as 16-bit components, so the two are filled from the
  // same value.
  c.pixel = pixel_of(colour);
  c.color.red = (unsigned short)((colour & 0xFF) * 257);
  c.color.green = (unsigned short)(((colour >> 8) & 0xFF) * 257);
  c.color.blue = (unsigned short)(((colour >> 16) & 0xFF) * 257);
  c.color.alpha = 0xFFFF;
  return c;
}

Cursor blank_cursor() {
  if (!g.blank_cursor) {
    char bits[1] = {0};
    // One zero bitmap serves as shape and as mask; with no mask bit set nothing of the cursor is
    // drawn. The pixmap can be freed once the cursor exists.
    Pixmap pm = XCreateBitmapFromData(g.dpy, g.root, bits, 1, 1);
    XColor black{};
    g.blank_cursor = XCreatePixmapCursor(g.dpy, pm, pm, &black, &black, 0, 0);
    XFreePixmap(g.dpy, pm);
  }
  return g.blank_cursor;
}

// Brings the windows in line with cursor_count. The flag in each entry limits the requests to
// windows whose state really changes; create_window sets it for new ones.
void apply_cursor() {
  if (!usable()) return;
  bool hide = g.cursor_count < 0;
  for (auto& [w, e] : g.windows) {
    if (hide && !e.blank_cursor) XDefineCursor(g.dpy, w, blank_cursor());
    if (!hide && e.blank_cursor) XUndefineCursor(g.dpy, w);
    e.blank_cursor = hide;
  }
  XFlush(g.dpy);
}

// Latin-1 text as UTF-8 (window titles).
std::string latin1_to_utf8(const char* text) {
  std::string out;
  for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
    if (*p < 0x80) {
      out += (char)*p;
    } else {
      // Two bytes for codes from 0x80 up: 0xE9 becomes C3 A9.
      out += (char)(0xC0 | (*p >> 6));
      out += (char)(0x80 | (*p & 0x3F));
    }
  }
  return out;
}

void store_title(Window w, const char* title) {
  // The title is stored twice: in the classic name property, and as UTF-8 in _NET_WM_NAME for
  // window managers that read that one.
  XStoreName(g.dpy, w, title);
  std::string utf8 = latin1_to_utf8(title);
  XChangeProperty(g.dpy, w, g.net_wm_name, g.utf8_string, 8, PropModeReplace,
                  (const unsigned char*)utf8.data(), (int)utf8.size());
}

// Small and capital letters give the same code, that of the capital; which one was typed is told
// by the Char message. 0 stands for a key without a code.
int virtual_key(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return (int)(sym - XK_a) + 'A';
  if (sym >= XK_A && sym <= XK_Z) return (int)(sym - XK_A) + 'A';
  if (sym >= XK_0 && sym <= XK_9) return (int)(sym - XK_0) + '0';
  if (sym >= XK_F1 && sym <= XK_F12) return kKeyF1 + (int)(sym - XK_F1);
  switch (sym) {
    case XK_BackSpace: return kKeyBack;
    case XK_Tab: return kKeyTab;
    case XK_Return:
    case XK_KP_Enter: return kKeyReturn;
    case XK_Shift_L:
    case XK_Shift_R: return kKeyShift;
    case XK_Control_L:
    case XK_Control_R: return kKeyControl;
    case XK_Alt_L:
    case XK_Alt_R: return kKeyMenu;
    case XK_Escape: return kKeyEscape;
    case XK_space: return kKeySpace;
    case XK_Prior: return kKeyPrior;
    case XK_Next: return kKeyNext;
    case XK_End: return kKeyEnd;
    case XK_Home: return kKeyHome;
    case XK_Left: return kKeyLeft;
    case XK_Up: return kKeyUp;
    case XK_Right: return kKeyRight;
    case XK_Down: return kKeyDown;
    case XK_Insert: return kKeyInsert;
    case XK_Delete: return kKeyDelete;
    default: return 0;
  }
}

unsigned held_buttons(unsigned state) {
  unsigned b = 0;
  // X numbers the buttons left, middle, right, so Button3 is the right one and Button2 the middle
  // one.
  if (state & Button1Mask) b |= kButtonLeft;
  if (state & Button3Mask) b |= kButtonRight;
  if (state & Button2Mask) b |= kButtonMiddle;
  return b;
}

// Characters typed by the last KeyDown turned into a message, for translate_message.
std::map<Window, std::string> g_typed;

// Turns one X event into a message; false for events that make none.
bool event_to_message(XEvent& ev, Message* m) {
  *m = Message{};
  m->window = ev.xany.window;
  switch (ev.type) {
    case KeyPress:
    case KeyRelease: {
      char buf[16];
      KeySym sym = 0;
      // The text comes without a terminating zero, so its length must be taken from n.
      int n = XLookupString(&ev.xkey, buf, sizeof buf, &sym, nullptr);
      m->type = ev.type == KeyPress ? Msg::KeyDown : Msg::KeyUp;
      m->key = virtual_key(sym);
      m->x = ev.xkey.x;
      m->y = ev.xkey.y;
      if (ev.type == KeyPress) {
        std::string typed(buf, n > 0 ? (size_t)n : 0);
        // Stored even when empty, so that translate_message cannot send the characters of an
        // earlier key press.
        g_typed[m->window] = typed;
        m->param = (long)sym;
        // A press with neither a code nor text, such as a key virtual_key does not list, makes no
        // message.
        if (m->key == 0 && typed.empty()) return false;
      }
      return true;
    }
    case MotionNotify: {
      // Merge the motion queued right behind this one for the same window.
      while (XEventsQueued(g.dpy, QueuedAlready) > 0) {
        XEvent next;
        XPeekEvent(g.dpy, &next);
        if (next.type != MotionNotify || next.xmotion.window != ev.xmotion.window) break;
        XNextEvent(g.dpy, &ev);
      }
      m->type = Msg::MouseMove;
      m->x = ev.xmotion.x;
      m->y = ev.xmotion.y;
      m->buttons = held_buttons(ev.xmotion.state);
      return true;
    }
    case ButtonPress:
    case ButtonRelease:
      m->type = ev.type == ButtonPress ? Msg::ButtonDown : Msg::ButtonUp;
      m->key = (int)ev.xbutton.button;
      m->x = ev.xbutton.x;
      m->y = ev.xbutton.y;
      // X reports the state from just before the event: a ButtonDown does not yet include its own
      // button, while a ButtonUp still does.
      m->buttons = held_buttons(ev.xbutton.state);
      return true;
    case FocusIn:
    case FocusOut:
      // Focus moving inside the window, to or from the pointer window, or with a grab, is
      // no change of the window's own focus.
      if (ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab) return false;
      if (ev.xfocus.detail == NotifyInferior || ev.xfocus.detail == NotifyPointer)
        return false;
      m->type = ev.type == FocusIn ? Msg::GotFocus : Msg::LostFocus;
      return true;
    case Expose:
      // count tells how many Expose events of the same batch follow. Only the last one makes a
      // Paint, so a batch leads to one repaint.
      if (ev.xexpose.count != 0) return false;
      m->type = Msg::Paint;
      return true;
    case ConfigureNotify: {
      auto it = g.windows.find(ev.xconfigure.window);
      if (it == g.windows.end()) return false;
      // This event also reports moves. Only a size different from the last one seen makes a
      // message, and as create_window stores the first size, an unchanged start stays silent.
      if (it->second.width == ev.xconfigure.width && it->second.height == ev.xconfigure.height)
        return false;
      it->second.width = ev.xconfigure.width;
      it->second.height = ev.xconfigure.height;
      m->window = ev.xconfigure.window;
      m->type = Msg::Size;
      m->x = ev.xconfigure.width;
      m->y = ev.xconfigure.height;
      return true;
    }
    case DestroyNotify: {
      // Destroyed from outside (with a parent of another program, say): the window stops
      // being ours and hears about it, as destroy_window would tell it.
      auto it = g.windows.find(ev.xdestroywindow.window);
      // destroy_window erases its entry before the server reports the destruction, so that report
      // ends here and the window hears Destroy only once.
      if (it == g.windows.end()) return false;
      WindowEntry e = it->second;
      g.windows.erase(it);
      g_typed.erase(ev.xdestroywindow.window);
      Message d;
      d.window = ev.xdestroywindow.window;
      d.type = Msg::Destroy;
      // The procedure is called directly, with the entry already copied and erased, because it may
      // change g.windows itself. No message is left for the pump, hence false.
      if (e.proc) e.proc(d, e.user);
      return false;
    }
    case ClientMessage:
      // This is a request: the window stays until something destroys it, as default_window_proc
      // does on Close.
      if (ev.xclient.message_type == g.wm_protocols && ev.xclient.format == 32 &&
          (Atom)ev.xclient.data.l[0] == g.wm_delete) {
        m->type = Msg::Close;
        return true;
      }
      return false;
    default:
      return false;
  }
}

// After the server went away: every window hears a close request once, and stops being a
// window of the display.
void handle_lost_display() {
  if (!g.dead || g.dead_handled) return;
  g.dead_handled = true;
  // The entries stay in the map, so dispatch_message can still deliver these requests and
  // destroy_window can still remove the windows, without calling Xlib.
  for (auto& [w, e] : g.windows) {
    Message m;
    m.window = w;
    m.type = Msg::Close;
    g.posted.push_back(m);
  }
}

// ---- Fonts ------------------------------------------------------------------------------

const char32_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020,
    0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B,
    0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036,
    0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041,
    0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C,
    0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062,
    0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D,
    0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078,
    0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4,
    0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1,
    0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551,
    0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568,
    0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588,
    0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5,
    0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1,
    0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F,
    0x00B2, 0x25A0, 0x00A0};

FcChar32 to_unicode(unsigned char c, bool oem) {
  if (oem) return kCp437[c];
  return cp1252_to_unicode(c);
}

// Opens the closest match for a description at a given size in pixels. xscale stretches the glyphs
// along the text. The caller owns the font returned; null means nothing could be opened.
XftFont* open_font_at(const FontSpec& f, double pixels, double xscale = 1.0) {
  FcPattern* p = FcPatternCreate();
  if (!p) return nullptr;
  // OEM text ignores the face and asks for a fixed-width font, with the generic monospace as
  // second choice.
  if (f.oem) {
    FcPatternAddString(p, FC_FAMILY, (const FcChar8*)"DejaVu Sans Mono");
    FcPatternAddString(p, FC_FAMILY, (const FcChar8*)"monospace");
    FcPatternAddInteger(p, FC_SPACING, FC_MONO);
  } else {
    FcPatternAddString(p, FC_FAMILY, (const FcChar8*)f.face.c_str());
  }
  FcPatternAddDouble(p, FC_PIXEL_SIZE, pixels < 1 ? 1 : pixels);
  FcPatternAddInteger(p, FC_WEIGHT, f.weight >= 700 ? FC_WEIGHT_BOLD : FC_WEIGHT_MEDIUM);
  FcPatternAddInteger(p, FC_SLANT, f.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (f.escapement % 3600 != 0 || xscale != 1.0) {
    // escapement counts tenths of a degree: 900 is 90 degrees, or pi / 2.
    double a = f.escapement / 10.0 * M_PI / 180.0;
    FcMatrix m;
    FcMatrixInit(&m);
    // Scaling comes before rotating, so the stretch follows the line of text and not the
    // horizontal of the screen.
    FcMatrixScale(&m, xscale, 1.0);
    if (f.escapement % 3600 != 0) FcMatrixRotate(&m, cos(a), sin(a));
    FcPatternAddMatrix(p, FC_MATRIX, &m);
  }
  FcResult result;
  FcPattern* match = XftFontMatch(g.dpy, g.screen, p, &result);
  FcPatternDestroy(p);
  if (!match) return nullptr;
  XftFont* font = XftFontOpenPattern(g.dpy, match);  // owns match on success
  if (!font) FcPatternDestroy(match);
  return font;
}

// The font of a description, opened once and kept. A cell height (height > 0) is met by
// scaling the face until its ascent and descent fill the cell.
XftFont* font_for(const FontSpec& f) {
  // The key holds what changes the opened font. Weight counts only as bold or not, the distinction
  // open_font_at makes, and full turns are taken off the escapement. Underline is left out because
  // text_out draws it itself.
  std::string key = (f.oem ? std::string("oem") : "face:" + f.face) + "/" +
                    std::to_string(f.height) + "/" + std::to_string(f.width) + "/" +
                    std::to_string(f.weight >= 700) + "/" +
                    std::to_string(f.italic) + "/" + std::to_string(f.escapement % 3600);
  auto it = g.fonts.find(key);
  if (it != g.fonts.end()) return it->second;
  // Metrics come from the face unrotated and at its natural width.
  FontSpec upright = f;
  upright.escapement = 0;
  // A negative height is the size of the face itself, so -12 asks for 12 pixels; a positive one is
  // the height of the cell, and 0 means 16.
  double pixels = f.height < 0 ? -(double)f.height : (f.height ? f.height : 16);
  XftFont* font = open_font_at(upright, pixels);
  // For a cell of 20 whose face measures 24, the size becomes 20 * 20 / 24, about 16.7. A face
  // that already fits is not enlarged. If the smaller one cannot be opened, the first stays in
  // use.
  if (font && f.height > 0 && font->ascent + font->descent > pixels) {
    pixels = pixels * pixels / (font->ascent + font->descent);
    XftFont* better = open_font_at(upright, pixels);
    if (better) {
      XftFontClose(g.dpy, font);
      font = better;
    }
  }
  double xscale = 1.0;
  // The advance of an M serves as the natural width: asked for 6 where M advances 8, the glyphs
  // are scaled by 0.75.
  if (font && f.width > 0) {
    FcChar32 m = 'M';
    XGlyphInfo ext{};
    XftTextExtents32(g.dpy, font, &m, 1, &ext);
    if (ext.xOff > 0) xscale = (double)f.width / ext.xOff;
  }
  if (font && (xscale != 1.0 || f.escapement % 3600 != 0)) {
    // Opened from f and not from upright, so this is where the rotation comes in. When it fails,
    // the upright font is used instead.
    XftFont* shaped = open_font_at(f, pixels, xscale);
    if (shaped) {
      XftFontClose(g.dpy, font);
      font = shaped;
    }
  }
  // A failure is not cached, so the next call tries again.
  if (font) g.fonts[key] = font;
  return font;
}

// The points must form a convex shape and n must not exceed 8, the room in xp; the callers pass 4.
void fill_polygon(Drawable d, GC gc, const double (*pts)[2], int n) {
  XPoint xp[8];
  for (int i = 0; i < n && i < 8; i++) {
    xp[i].x = (short)lround(pts[i][0]);
    xp[i].y = (short)lround(pts[i][1]);
  }
  XFillPolygon(g.dpy, d, gc, xp, n, Convex, CoordModeOrigin);
}

}  // namespace

// ---- Display ----------------------------------------------------------------------------

_XDisplay* display() { return open_display() ? g.dpy : nullptr; }

bool display_available() { return open_display(); }

int screen_count() {
  _XDisplay* d = display();
  return d ? ScreenCount(d) : 0;
}

void window_system_reset() {
  if (usable()) {
    // Fonts and cursor belong to the connection and have to be released before it is closed.
    for (auto& [key, font] : g.fonts) XftFontClose(g.dpy, font);
    if (g.blank_cursor) XFreeCursor(g.dpy, g.blank_cursor);
    XCloseDisplay(g.dpy);
  }
  // A connection lost to the server is not closed: Xlib cannot touch it any more. It stays
  // held here for the rest of the process rather than dropped.
  static auto* lost_connections = new std::vector<_XDisplay*>;
  if (g.dpy && g.dead) lost_connections->push_back(g.dpy);
  // Clears tried as well, so the next use connects anew. Windows, posted messages and the cursor
  // count are forgotten, and no procedure hears a Destroy.
  g = State{};
  g_typed.clear();
}

unsigned long x_error_count() { return g.error_count; }

// ---- Messages ---------------------------------------------------------------------------

long default_window_proc(const Message& msg) {
  if (msg.type == Msg::Close) destroy_window(msg.window);
  return 0;
}

// Serves posted messages first, then X events. Events that make no message are used up on the way,
// and false means nothing is waiting.
bool peek_message(Message* msg) {
  handle_lost_display();
  if (!g.posted.empty()) {
    *msg = g.posted.front();
    g.posted.pop_front();
    return true;
  }
  if (!usable()) return false;
  while (XPending(g.dpy) > 0) {
    XEvent ev;
    XNextEvent(g.dpy, &ev);
    if (event_to_message(ev, msg)) return true;
    if (g.dead) break;
  }
  // Reading events may be what uncovers a broken connection; asking again lets this same call
  // return the first Close request.
  handle_lost_display();
  if (!g.posted.empty()) {
    *msg = g.posted.front();
    g.posted.pop_front();
    return true;
  }
  return false;
}

void translate_message(const Message& msg) {
  if (msg.type != Msg::KeyDown) return;
  auto it = g_typed.find(msg.window);
  if (it == g_typed.end()) return;
  std::string typed = it->second;
  // Taken out before the characters are posted, so translating the same message twice types the
  // text once.
  g_typed.erase(it);
  // Pushed to the front from last to first: for "ab", b goes in before a, so a is read first and
  // both come ahead of messages already waiting.
  for (size_t i = typed.size(); i-- > 0;) {
    Message c;
    c.window = msg.window;
    c.type = Msg::Char;
    c.key = (unsigned char)typed[i];
    g.posted.push_front(c);
  }
}

long dispatch_message(const Message& msg) {
  auto it = g.windows.find(msg.window);
  if (msg.window == 0 || it == g.windows.end()) return 0;
  // The procedure may destroy the window (and so the entry) while it runs.
  WindowProc proc = it->second.proc;
  void* user = it->second.user;
  // A window without a procedure gets the default handling, so a Close destroys it.
  return proc ? proc(msg, user) : default_window_proc(msg);
}

void post_message(const Message& msg) { g.posted.push_back(msg); }

void post_quit_message(int code) {
  Message m;
  m.type = Msg::Quit;
  m.param = code;
  // Quit waits behind messages posted earlier but comes ahead of X events still unread, since
  // peek_message empties this queue first.
  g.posted.push_back(m);
}

bool do_events() {
  Message m;
  while (peek_message(&m)) {
    if (m.type == Msg::Quit) {
      // Put back so that an outer loop, or the next call, sees the Quit too.
      g.posted.push_front(m);
      return false;
    }
    translate_message(m);
    dispatch_message(m);
  }
  return true;
}

bool wait_message(int timeout_ms) {
  if (!g.posted.empty()) return true;
  if (!usable()) return false;
  // Events may already sit in Xlib's own queue, where poll on the socket would not notice them.
  if (XPending(g.dpy) > 0) return true;
  struct pollfd pfd = {ConnectionNumber(g.dpy), POLLIN, 0};
  // A negative timeout counts as 0: it looks once and does not wait.
  if (poll(&pfd, 1, timeout_ms < 0 ? 0 : timeout_ms) <= 0) return false;
  // Readable bytes need not be an event, and reading them may reveal that the server is gone, so
  // both are checked again.
  return usable() && XPending(g.dpy) > 0;
}

// ---- Windows ----------------------------------------------------------------------------

WindowId create_window(const WindowSpec& spec, WindowProc proc, void* user) {
  if (!open_display()) return 0;
  // X refuses a window with a side of zero.
  int width = spec.width < 1 ? 1 : spec.width;
  int height = spec.height < 1 ? 1 : spec.height;
  XSetWindowAttributes a{};
  a.background_pixel = pixel_of(spec.background);
  a.border_pixel = BlackPixel(g.dpy, g.screen);
  // A popup bypasses the window manager and so gets no frame and no placement from it.
  a.override_redirect = spec.popup ? True : False;
  a.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                 PointerMotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask |
                 VisibilityChangeMask;
  unsigned long mask = CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask;
  // A window made while the cursor is hidden starts with the blank one, in step with the flag
  // stored in its entry below.
  if (g.cursor_count < 0) {
    a.cursor = blank_cursor();
    mask |= CWCursor;
  }
  ErrorScope trap;
  Window parent = spec.parent ? spec.parent : g.root;
  Window w = XCreateWindow(g.dpy, parent, spec.x, spec.y, (unsigned)width, (unsigned)height, 0,
                           CopyFromParent, InputOutput, CopyFromParent, mask, &a);
  if (!w) return 0;
  if (XSizeHints* hints = XAllocSizeHints()) {
    // Marks position and size as chosen by the user, which window managers tend to respect more
    // than a program's wish.
    hints->flags = USPosition | USSize;
    hints->x = spec.x;
    hints->y = spec.y;
    hints->width = width;
    hints->height = height;
    XSetWMNormalHints(g.dpy, w, hints);
    XFree(hints);
  }
  if (XClassHint* ch = XAllocClassHint()) {
    ch->res_name = const_cast<char*>(spec.class_name ? spec.class_name : "");
    ch->res_class = const_cast<char*>(spec.class_name ? spec.class_name : "");
    XSetClassHint(g.dpy, w, ch);
    XFree(ch);
  }
  store_title(w, spec.title ? spec.title : "");
  // The window manager sends its delete message only to windows that list this protocol, so
  // without close_box no Close comes from there.
  if (spec.close_box) XSetWMProtocols(g.dpy, w, &g.wm_delete, 1);
  // XCreateWindow hands out an id before the server has judged the request; a bad parent, for
  // example, shows only after this round trip.
  if (trap.failed()) {
    XDestroyWindow(g.dpy, w);
    XFlush(g.dpy);
    return 0;
  }
  WindowEntry e;
  e.proc = proc;
  e.user = user;
  e.blank_cursor = g.cursor_count < 0;
  e.width = width;
  e.height = height;
  // Must precede the Create message, because a procedure that draws or dispatches for its window
  // needs to find it here.
  g.windows[w] = e;
  Message m;
  m.window = w;
  m.type = Msg::Create;
  // Called directly, so the procedure learns the id before create_window has returned it.
  if (proc) proc(m, user);
  return w;
}

bool destroy_window(WindowId w) {
  auto it = g.windows.find(w);
  if (w == 0 || it == g.windows.end()) return false;
  WindowEntry e = it->second;
  // Erased before the procedure runs, so a destroy_window for the same window from inside the
  // Destroy handler answers false instead of repeating itself.
  g.windows.erase(it);
  g_typed.erase(w);
  if (usable()) {
    XDestroyWindow(g.dpy, w);
    XFlush(g.dpy);
  }
  Message m;
  m.window = w;
  m.type = Msg::Destroy;
  if (e.proc) e.proc(m, e.user);
  return true;
}

// False for every window once the connection is lost, even while entries remain in the map.
bool is_window(WindowId w) { return w != 0 && usable() && g.windows.count(w) != 0; }

bool show_window(WindowId w, bool raise, bool wait) {
  if (!usable() || !w) return false;
  ErrorScope trap;
  if (raise) XMapRaised(g.dpy, w);
  else XMapWindow(g.dpy, w);
  if (trap.failed()) return false;
  if (!wait) return true;
  // Wait for the map, then for the first exposure (unless the window turns out to be hidden
  // behind others), taking only these kinds of event of this window off the queue
  // (everything else stays in order for the pump).
  struct Want {
    Window w;
    // Expose and visibility events are taken only after the map has been seen; earlier ones stay
    // in the queue.
    bool mapped;
  } want = {w, false};
  auto pred = [](Display*, XEvent* ev, XPointer arg) -> Bool {
    auto* wt = reinterpret_cast<Want*>(arg);
    if (ev->xany.window != wt->w) return False;
    bool later = wt->mapped && (ev->type == Expose || ev->type == VisibilityNotify);
    return ev->type == MapNotify || later ? True : False;
  };
  // Two seconds bound the wait when a window manager delays the map or never carries it out.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
  while (usable() && std::chrono::steady_clock::now() < deadline) {
    XEvent ev;
    if (XCheckIfEvent(g.dpy, &ev, pred, reinterpret_cast<XPointer>(&want))) {
      if (ev.type == MapNotify) {
        want.mapped = true;
        XWindowAttributes wa;
        // Mapped but not viewable means a parent is still unmapped: no exposure will come, so
        // waiting on would only use up the time.
        if (!XGetWindowAttributes(g.dpy, w, &wa) || wa.map_state != IsViewable) return true;
        continue;
      }
      if (ev.type == VisibilityNotify) {
        if (ev.xvisibility.state == VisibilityFullyObscured) return true;  // no paint comes
        continue;
      }
      // This exposure has left the queue and the pump will not see it, so the Paint is delivered
      // here. Earlier parts of a batch (count above 0) are passed over.
      if (ev.xexpose.count == 0) {
        Message m;
        m.window = w;
        m.type = Msg::Paint;
        dispatch_message(m);
        return true;
      }
      continue;
    }
    struct pollfd pfd = {ConnectionNumber(g.dpy), POLLIN, 0};
    poll(&pfd, 1, 20);
  }
  // Running out of time still counts as success as long as the connection lives, since the map
  // request itself was accepted.
  return usable();
}

bool raise_window(WindowId w) {
  if (!usable() || !w) return false;
  ErrorScope trap;
  XRaiseWindow(g.dpy, w);
  return !trap.failed();
}

bool set_focus(WindowId w) {
  if (!usable() || !w) return false;
  ErrorScope trap;
  // The server refuses the focus to a window that is not viewable, and failed() turns that into
  // false.
  XSetInputFocus(g.dpy, w, RevertToParent, CurrentTime);
  return !trap.failed();
}

bool set_window_title(WindowId w, const char* title) {
  if (!usable() || !w) return false;
  ErrorScope trap;
  store_title(w, title ? title : "");
  return !trap.failed();
}

bool move_window(WindowId w, int x, int y) {
  if (!usable() || !w) return false;
  ErrorScope trap;
  XMoveWindow(g.dpy, w, x, y);
  return !trap.failed();
}

bool move_resize_window(WindowId w, int x, int y, int width, int height) {
  if (!usable() || !w) return false;
  ErrorScope trap;
  XMoveResizeWindow(g.dpy, w, x, y, (unsigned)(width < 1 ? 1 : width),
                    (unsigned)(height < 1 ? 1 : height));
  return !trap.failed();
}

bool set_parent(WindowId w, WindowId parent) {
  if (!usable() || !w || !parent) return false;
  ErrorScope trap;
  // The window lands at the top left corner of its new parent. A parent of 0 is refused above and
  // does not stand for the root window.
  XReparentWindow(g.dpy, w, parent, 0, 0);
  return !trap.failed();
}

void sync_display() {
  if (usable()) XSync(g.dpy, False);
}

bool window_rect(WindowId w, Rect* r) {
  if (!usable() || !w || !r) return false;
  ErrorScope trap;
  XWindowAttributes wa;
  if (!XGetWindowAttributes(g.dpy, w, &wa) || trap.failed()) return false;
  int rx = 0, ry = 0;
  Window child;
  // The position in wa is relative to the parent, which may be a window manager's frame, so the
  // place on the screen has to be translated.
  if (!XTranslateCoordinates(g.dpy, w, g.root, 0, 0, &rx, &ry, &child)) return false;
  long ext[4] = {0, 0, 0, 0};  // left, right, top, bottom of a window manager's frame
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(g.dpy, w, g.net_frame_extents, 0, 4, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data) {
    // Xlib hands over 32-bit property items as an array of long, whatever the size of long.
    // Anything but four cardinals leaves the frame at zero.
    if (type == XA_CARDINAL && format == 32 && count == 4)
      for (int i = 0; i < 4; i++) ext[i] = reinterpret_cast<long*>(data)[i];
    XFree(data);
  }
  if (trap.failed()) return false;
  int bw = wa.border_width;
  // With the client area at 105, 200 wide, no border and frame sides of 5, left is 100 and right
  // is 310.
  r->left = rx - bw - (int)ext[0];
  r->top = ry - bw - (int)ext[2];
  r->right = rx + wa.width + bw + (int)ext[1];
  r->bottom = ry + wa.height + bw + (int)ext[3];
  return true;
}

bool client_rect(WindowId w, Rect* r) {
  if (!usable() || !w || !r) return false;
  ErrorScope trap;
  Window root;
  int x, y;
  unsigned width = 0, height = 0, bw, depth;
  // Asks the server, because the size in the window's entry changes only when a ConfigureNotify is
  // read. It works for windows of other programs too.
  if (!XGetGeometry(g.dpy, w, &root, &x, &y, &width, &height, &bw, &depth) || trap.failed())
    return false;
  *r = Rect{0, 0, (int)width, (int)height};
  return true;
}

bool screen_rect(Rect* r) {
  if (!open_display() || !r) return false;
  *r = Rect{0, 0, DisplayWidth(g.dpy, g.screen), DisplayHeight(g.dpy, g.screen)};
  return true;
}

int screen_dpi() {
  if (!open_display()) return 96;
  // The user's Xft.dpi setting goes before the size the screen reports.
  if (const char* v = XGetDefault(g.dpy, "Xft", "dpi")) {
    double d = atof(v);
    if (d > 0) return (int)lround(d);
  }
  int mm = DisplayHeightMM(g.dpy, g.screen);
  if (mm <= 0) return 96;
  // 1080 pixels on 286 mm give 95.9, so 96. A height of 0 mm would divide by zero and answers 96
  // above.
  return (int)lround(DisplayHeight(g.dpy, g.screen) * 25.4 / mm);
}

// ---- Cursor -----------------------------------------------------------------------------

int show_cursor(bool show) {
  // The calls add up: after two hides one show leaves -1 and the cursor still hidden. The count
  // also changes without a display.
  g.cursor_count += show ? 1 : -1;
  apply_cursor();
  return g.cursor_count;
}

int cursor_display_count() { return g.cursor_count; }

// ---- Drawing ----------------------------------------------------------------------------

Canvas::Canvas(WindowId window) {
  if (!open_display()) return;
  if (window && !g.windows.count(window)) return;  // gone, or not ours: draw nothing
  screen_ = window == 0;
  drawable_ = window ? window : g.root;
  GC gc = XCreateGC(g.dpy, drawable_, 0, nullptr);
  if (!gc) return;
  // Without this, drawing on the root window would be clipped wherever another window covers it.
  if (screen_) XSetSubwindowMode(g.dpy, gc, IncludeInferiors);
  // Stays null after each early return above, and the drawing methods check it, so such a canvas
  // draws nothing.
  gc_ = gc;
  apply_pen();
}

Canvas::~Canvas() {
  if (gc_ && usable()) {
    XFreeGC(g.dpy, static_cast<GC>(gc_));
    XFlush(g.dpy);
  }
}

void Canvas::apply_pen() {
  if (!gc_ || !usable()) return;
  GC gc = static_cast<GC>(gc_);
  // Between calls the GC's foreground is the pen colour. Methods that need another colour put this
  // one back before they return.
  XSetForeground(g.dpy, gc, pixel_of(pen_colour_));
  bool thin = pen_width_ <= 1;
  // Only thin pens are dashed; a pen wider than 1 is drawn solid whatever its style.
  int style = thin ? pen_style_ : kPenSolid;
  // CapNotLast leaves out the end point of a thin line, so joined segments do not draw their
  // shared point twice. Gaps between dashes leave the background as it is.
  XSetLineAttributes(g.dpy, gc, thin ? 0 : (unsigned)pen_width_,
                     style == kPenSolid ? LineSolid : LineOnOffDash,
                     thin ? CapNotLast : CapRound, JoinRound);
  // Pixels on and off in turn: 18 drawn, 6 skipped.
  static const char kDash[] = {18, 6};
  static const char kDot[] = {3, 3};
  static const char kDashDot[] = {9, 6, 3, 6};
  if (style == kPenDash) XSetDashes(g.dpy, gc, 0, kDash, 2);
  if (style == kPenDot) XSetDashes(g.dpy, gc, 0, kDot, 2);
  if (style == kPenDashDot) XSetDashes(g.dpy, gc, 0, kDashDot, 4);
}

void Canvas::set_pen(uint32_t colour, int width, int style) {
  pen_colour_ = colour;
  pen_width_ = width < 0 ? 0 : width;
  pen_style_ = (style >= kPenSolid && style <= kPenDashDot) ? style : kPenSolid;
  apply_pen();
}

void Canvas::set_brush(uint32_t colour) {
  brush_colour_ = colour;
  brush_hollow_ = false;
}

void Canvas::set_hollow_brush() { brush_hollow_ = true; }

void Canvas::move_to(int x, int y) {
  x_ = x;
  y_ = y;
}

void Canvas::line_to(int x, int y) {
  if (gc_ && usable()) {
    GC gc = static_cast<GC>(gc_);
    if (x == x_ && y == y_ && pen_width_ > 1) {
      int w = pen_width_;
      // A wide pen that does not move leaves a round dot of its own width. X measures arcs in
      // 64ths of a degree, so 360 * 64 is the full circle.
      XFillArc(g.dpy, drawable_, gc, x - w / 2, y - w / 2, (unsigned)w, (unsigned)w, 0, 360 * 64);
    } else {
      XDrawLine(g.dpy, drawable_, gc, x_, y_, x, y);
    }
  }
  // The position moves on even when nothing can be drawn.
  x_ = x;
  y_ = y;
}

void Canvas::ellipse(int left, int top, int right, int bottom) {
  if (!gc_ || !usable()) return;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  // right and bottom lie outside the shape, and X draws an outline of width w over w + 1 pixels: 0
  // to 10 gives w = 9 and covers 0 to 9.
  int w = right - left - 1, h = bottom - top - 1;
  if (w < 0 || h < 0) return;
  GC gc = static_cast<GC>(gc_);
  if (!brush_hollow_) {
    XSetForeground(g.dpy, gc, pixel_of(brush_colour_));
    XFillArc(g.dpy, drawable_, gc, left, top, (unsigned)w, (unsigned)h, 0, 360 * 64);
    XSetForeground(g.dpy, gc, pixel_of(pen_colour_));
  }
  XDrawArc(g.dpy, drawable_, gc, left, top, (unsigned)w, (unsigned)h, 0, 360 * 64);
}

void Canvas::round_rect(int left, int top, int right, int bottom, int ew, int eh) {
  if (!gc_ || !usable()) return;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  int w = right - left - 1, h = bottom - top - 1;
  if (w < 0 || h < 0) return;
  // The corner ellipse is held within the box, so opposite corners cannot overlap.
  ew = ew < 0 ? 0 : (ew > w ? w : ew);
  eh = eh < 0 ? 0 : (eh > h ? h : eh);
  GC gc = static_cast<GC>(gc_);
  int l = left, t = top, r = left + w, b = top + h;
  // Corner boxes: top left, top right, bottom right, bottom left, with their quarter arcs.
  const int cx[4] = {l, r - ew, r - ew, l};
  const int cy[4] = {t, t, b - eh, b - eh};
  // X counts angles counterclockwise from three o'clock, so the top left quarter starts at 90.
  const int start[4] = {90, 0, 270, 180};
  if (!brush_hollow_) {
    XSetForeground(g.dpy, gc, pixel_of(brush_colour_));
    for (int i = 0; i < 4; i++)
      XFillArc(g.dpy, drawable_, gc, cx[i], cy[i], (unsigned)ew, (unsigned)eh, start[i] * 64,
               90 * 64);
    // An upright and a flat rectangle cover all but the corners. For w = 20 and ew = 6 the upright
    // one starts 3 pixels in and is 15 wide.
    XFillRectangle(g.dpy, drawable_, gc, l + ew / 2, t, (unsigned)(w - ew + 1), (unsigned)(h + 1));
    XFillRectangle(g.dpy, drawable_, gc, l, t + eh / 2, (unsigned)(w + 1), (unsigned)(h - eh + 1));
    XSetForeground(g.dpy, gc, pixel_of(pen_colour_));
  }
  for (int i = 0; i < 4; i++)
    XDrawArc(g.dpy, drawable_, gc, cx[i], cy[i], (unsigned)ew, (unsigned)eh, start[i] * 64,
             90 * 64);
  // The ends go one pixel further because a thin pen leaves out the last point.
  XDrawLine(g.dpy, drawable_, gc, l + ew / 2, t, r - ew / 2 + 1, t);
  XDrawLine(g.dpy, drawable_, gc, l + ew / 2, b, r - ew / 2 + 1, b);
  XDrawLine(g.dpy, drawable_, gc, l, t + eh / 2, l, b - eh / 2 + 1);
  XDrawLine(g.dpy, drawable_, gc, r, t + eh / 2, r, b - eh / 2 + 1);
}

void Canvas::fill_rect(int left, int top, int right, int bottom, uint32_t colour) {
  if (!gc_ || !usable()) return;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (right == left || bottom == top) return;
  GC gc = static_cast<GC>(gc_);
  XSetForeground(g.dpy, gc, pixel_of(colour));
  // Takes the full difference as width, since a filled rectangle of width w covers exactly w
  // pixels, unlike an outline.
  XFillRectangle(g.dpy, drawable_, gc, left, top, (unsigned)(right - left),
                 (unsigned)(bottom - top));
  XSetForeground(g.dpy, gc, pixel_of(pen_colour_));
}

void Canvas::set_pixel(int x, int y, uint32_t colour) {
  if (!gc_ || !usable()) return;
  GC gc = static_cast<GC>(gc_);
  XSetForeground(g.dpy, gc, pixel_of(colour));
  XDrawPoint(g.dpy, drawable_, gc, x, y);
  XSetForeground(g.dpy, gc, pixel_of(pen_colour_));
}

void Canvas::clear(uint32_t colour) {
  if (!gc_ || !usable()) return;
  Rect r;
  // The size is asked for at each call, so a resized window is cleared whole.
  if (screen_) screen_rect(&r);
  else if (!client_rect(drawable_, &r)) return;
  fill_rect(r.left, r.top, r.right, r.bottom, colour);
}

int text_width(const char* text, size_t n, const FontSpec& font) {
  // Does not connect by itself: before the display has been opened the width is 0.
  if (!usable() || !text) return 0;
  FontSpec flat = font;
  // The width is the advance along the line, whatever the rotation, so it is measured upright.
  flat.escapement = 0;
  XftFont* f = font_for(flat);
  if (!f) return 0;
  std::vector<FcChar32> chars(n);
  for (size_t i = 0; i < n; i++) chars[i] = to_unicode((unsigned char)text[i], font.oem);
  XGlyphInfo ext{};
  XftTextExtents32(g.dpy, f, chars.data(), (int)n, &ext);
  // The advance, not the inked width, so spaces at the end count.
  return ext.xOff;
}

bool Canvas::text_out(int x, int y, const char* text, size_t n, const FontSpec& font,
                      uint32_t fg, uint32_t bg, int pitch) {
  if (!gc_ || !usable() || !text) return false;
  XftFont* f = font_for(font);
  if (!f) return false;
  XftDraw* draw = XftDrawCreate(g.dpy, drawable_, g.visual, g.colormap);
  if (!draw) return false;
  if (screen_) XftDrawSetSubwindowMode(draw, IncludeInferiors);
  std::vector<FcChar32> chars(n);
  for (size_t i = 0; i < n; i++) chars[i] = to_unicode((unsigned char)text[i], font.oem);
  XftColor fore = xft_colour(fg);
  GC gc = static_cast<GC>(gc_);
  double angle = (font.escapement % 3600) / 10.0 * M_PI / 180.0;
  bool rotated = font.escapement % 3600 != 0;
  // A rotated font's own metrics describe its rotated box; the text's cell and advance
  // come from the same face unrotated.
  FontSpec flat = font;
  flat.escapement = 0;
  XftFont* metrics = rotated ? font_for(flat) : f;
  if (!metrics) metrics = f;
  int ascent = metrics->ascent, height = metrics->ascent + metrics->descent;
  // One pixel for cells below 32, then a sixteenth of the height: 48 gives 3.
  int thickness = height >= 32 ? height / 16 : 1;
  // The background goes down before the glyphs, which would otherwise be painted over.
  XSetForeground(g.dpy, gc, pixel_of(bg));
  if (!rotated && pitch > 0) {
    // One character per cell of the console's grid.
    XFillRectangle(g.dpy, drawable_, gc, x, y, (unsigned)(pitch * (int)n), (unsigned)height);
    // Each glyph is placed on its own, so the font's advances cannot drift away from the grid. Xft
    // takes the baseline, hence y + ascent.
    for (size_t i = 0; i < n; i++)
      XftDrawString32(draw, &fore, f, x + (int)i * pitch, y + ascent, &chars[i], 1);
    if (font.underline)
      XftDrawRect(draw, &fore, x, y + ascent + 1, (unsigned)(pitch * (int)n),
                  (unsigned)thickness);
  } else {
    XGlyphInfo ext{};
    // Measured with the unrotated metrics, so adv is the length along the line, which c and s then
    // turn into screen steps.
    XftTextExtents32(g.dpy, metrics, chars.data(), (int)n, &ext);
    double adv = ext.xOff;
    double c = cos(angle), s = sin(angle);
    // The line runs along (c, -s) on the screen; "down" in the text is (s, c).
    double box[4][2] = {{(double)x, (double)y},
                        {x + adv * c, y - adv * s},
                        {x + adv * c + height * s, y - adv * s + height * c},
                        {x + height * s, (double)y + height * c}};
    fill_polygon(drawable_, gc, box, 4);
    // The baseline starts ascent pixels "down" from the corner at x, y: at 90 degrees (c = 0, s =
    // 1) that is x + ascent, y.
    int bx = (int)lround(x + ascent * s), by = (int)lround(y + ascent * c);
    XftDrawString32(draw, &fore, f, bx, by, chars.data(), (int)n);
    if (font.underline) {
      // The underline is a thin box starting one pixel below the baseline, turned in the same way
      // as the background.
      double u = ascent + 1;
      double line[4][2] = {{x + u * s, y + u * c},
                           {x + adv * c + u * s, y - adv * s + u * c},
                           {x + adv * c + (u + thickness) * s, y - adv * s + (u + thickness) * c},
                           {x + (u + thickness) * s, y + (u + thickness) * c}};
      XSetForeground(g.dpy, gc, pixel_of(fg));
      fill_polygon(drawable_, gc, line, 4);
    }
  }
  XSetForeground(g.dpy, gc, pixel_of(pen_colour_));
  XftDrawDestroy(draw);
  return true;
}

}  // namespace plat
