#include "platform/clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/cp1252.h"
#include "platform/window.h"

namespace plat {
namespace {

// What an owner serves: nothing (a cleared clipboard), text, or a PNG image.
struct Offer {
  bool has_text = false;
  std::string text;  // code page 1252
  std::string png;
};

std::optional<std::string> g_local;  // the clipboard without a display
Window g_owner = 0;                  // the window of the last owner process started
Offer g_offer;                       // what it serves

Display* dpy() { return display_available() ? reinterpret_cast<Display*>(display()) : nullptr; }

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

// ---- The owner process ----

int ignore_x_error(Display*, XErrorEvent*) { return 0; }
int owner_lost_connection(Display*) { _exit(0); }

void answer_request(Display* d, const XSelectionRequestEvent& rq, const Offer& offer) {
  XSelectionEvent ev{};
  ev.type = SelectionNotify;
  ev.display = d;
  ev.requestor = rq.requestor;
  ev.selection = rq.selection;
  ev.target = rq.target;
  ev.time = rq.time;
  ev.property = None;
  Atom prop = rq.property != None ? rq.property : rq.target;
  Atom targets = atom(d, "TARGETS"), utf8 = atom(d, "UTF8_STRING"), png = atom(d, "image/png");
  if (rq.target == targets) {
    std::vector<Atom> list;
    if (offer.has_text) list = {targets, utf8, XA_STRING};
    else if (!offer.png.empty()) list = {targets, png};
    XChangeProperty(d, rq.requestor, prop, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(list.data()), (int)list.size());
    ev.property = prop;
  } else if (offer.has_text && (rq.target == utf8 || rq.target == XA_STRING)) {
    std::string data;
    if (rq.target == utf8) {
      data = cp1252_to_utf8(offer.text);
    } else {
      for (unsigned char c : offer.text) {
        uint32_t u = cp1252_to_unicode(c);
        data += u < 0x100 ? (char)u : '?';
      }
    }
    XChangeProperty(d, rq.requestor, prop, rq.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), (int)data.size());
    ev.property = prop;
  } else if (!offer.png.empty() && rq.target == png) {
    XChangeProperty(d, rq.requestor, prop, png, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offer.png.data()),
                    (int)offer.png.size());
    ev.property = prop;
  }
  XSendEvent(d, rq.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&ev));
  XFlush(d);
}

// Runs in the owner process: owns CLIPBOARD on a connection of its own, reports its window
// (0 on failure) on fd and serves requests until the selection is taken from it.
[[noreturn]] void run_owner(int fd, const Offer& offer) {
  XSetErrorHandler(ignore_x_error);
  XSetIOErrorHandler(owner_lost_connection);
  Display* d = XOpenDisplay(nullptr);
  unsigned long id = 0;
  if (!d) {
    (void)!write(fd, &id, sizeof id);
    _exit(1);
  }
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  Atom clip = atom(d, "CLIPBOARD");
  XSetSelectionOwner(d, clip, w, CurrentTime);
  if (XGetSelectionOwner(d, clip) == w) id = w;
  (void)!write(fd, &id, sizeof id);
  close(fd);
  if (!id) _exit(1);
  for (;;) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == SelectionClear) _exit(0);
    if (ev.type == SelectionRequest) answer_request(d, ev.xselectionrequest, offer);
  }
}

// Starts an owner process for offer; true once it owns the selection.
bool start_owner(const Offer& offer) {
  Display* d = dpy();
  if (!d) return false;
  XFlush(d);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  int xfd = ConnectionNumber(d);
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    // The owner is a grandchild (nobody need reap it), leaves the parent's connection alone,
    // and holds none of the parent's descriptors: a pipe reader of the program's output
    // must see its end when the program ends.
    if (fork() != 0) _exit(0);
    setsid();
    int null = open("/dev/null", O_RDWR);
    for (int i = 0; i < 3; i++) dup2(null, i);
    if (dup2(fds[1], 3) < 0) _exit(1);
    close_range(4, ~0U, 0);
    (void)xfd;
    run_owner(3, offer);
  }
  close(fds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  unsigned long id = 0;
  struct pollfd pfd = {fds[0], POLLIN, 0};
  bool got = poll(&pfd, 1, 3000) > 0 && read(fds[0], &id, sizeof id) == (ssize_t)sizeof id;
  close(fds[0]);
  if (!got || !id) return false;
  g_owner = id;
  g_offer = offer;
  return true;
}

bool we_own(Display* d) {
  return g_owner && XGetSelectionOwner(d, atom(d, "CLIPBOARD")) == g_owner;
}

// Asks the selection's owner for target; the property's bytes and type, false when no
// answer came within about a second.
bool request(Display* d, Atom target, std::string* data, Atom* type) {
  Window req = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  Atom prop = atom(d, "DOVEK_CLIP");
  XConvertSelection(d, atom(d, "CLIPBOARD"), target, prop, req, CurrentTime);
  XFlush(d);
  bool ok = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  while (std::chrono::steady_clock::now() < deadline) {
    XEvent ev;
    if (XCheckTypedWindowEvent(d, req, SelectionNotify, &ev)) {
      if (ev.xselection.property != None) {
        Atom actual = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* bytes = nullptr;
        if (XGetWindowProperty(d, req, prop, 0, 1 << 24, True, AnyPropertyType, &actual,
                               &format, &n, &after, &bytes) == Success) {
          size_t unit = format == 32 ? sizeof(long) : format == 16 ? 2 : 1;
          data->assign(reinterpret_cast<const char*>(bytes), bytes ? n * unit : 0);
          *type = actual;
          ok = actual != None;
        }
        if (bytes) XFree(bytes);
      }
      break;
    }
    struct pollfd pfd = {ConnectionNumber(d), POLLIN, 0};
    poll(&pfd, 1, 10);
    XPending(d);
  }
  XDestroyWindow(d, req);
  XFlush(d);
  return ok;
}

// ---- PNG of the screen (stored, uncompressed deflate blocks) ----

uint32_t crc32(const unsigned char* p, size_t n, uint32_t c = 0xFFFFFFFFu) {
  for (size_t i = 0; i < n; i++) {
    c ^= p[i];
    for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return c;
}

void put32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; i--) s += (char)((v >> (i * 8)) & 0xFF);
}

void chunk(std::string& png, const char* type, const std::string& data) {
  put32(png, (uint32_t)data.size());
  std::string body = std::string(type, 4) + data;
  png += body;
  put32(png, crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()) ^
                 0xFFFFFFFFu);
}

std::string png_of_screen(Display* d) {
  Window root = DefaultRootWindow(d);
  XWindowAttributes wa;
  if (!XGetWindowAttributes(d, root, &wa)) return "";
  XImage* img = XGetImage(d, root, 0, 0, (unsigned)wa.width, (unsigned)wa.height, AllPlanes,
                          ZPixmap);
  if (!img) return "";
  std::string raw;
  raw.reserve((size_t)wa.height * ((size_t)wa.width * 3 + 1));
  for (int y = 0; y < wa.height; y++) {
    raw += '\0';
    for (int x = 0; x < wa.width; x++) {
      unsigned long p = XGetPixel(img, x, y);
      raw += (char)((p & img->red_mask) >> __builtin_ctzl(img->red_mask | 1ul << 63));
      raw += (char)((p & img->green_mask) >> __builtin_ctzl(img->green_mask | 1ul << 63));
      raw += (char)((p & img->blue_mask) >> __builtin_ctzl(img->blue_mask | 1ul << 63));
    }
  }
  XDestroyImage(img);
  std::string z = "\x78\x01";
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  for (size_t off = 0; off < raw.size() || off == 0; off += 65535) {
    size_t n = std::min<size_t>(65535, raw.size() - off);
    bool last = off + n >= raw.size();
    z += (char)(last ? 1 : 0);
    z += (char)(n & 0xFF);
    z += (char)(n >> 8);
    z += (char)(~n & 0xFF);
    z += (char)((~n >> 8) & 0xFF);
    z.append(raw, off, n);
    if (last) break;
  }
  put32(z, (b << 16) | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put32(ihdr, (uint32_t)wa.width);
  put32(ihdr, (uint32_t)wa.height);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  return png;
}

}  // namespace

bool clipboard_set(const std::string& text) {
  Display* d = dpy();
  if (!d) {
    g_local = text;
    return true;
  }
  Offer o;
  o.has_text = true;
  o.text = text;
  return start_owner(o);
}

bool clipboard_get(std::string* text) {
  Display* d = dpy();
  if (!d) {
    if (!g_local) return false;
    *text = *g_local;
    return true;
  }
  if (XGetSelectionOwner(d, atom(d, "CLIPBOARD")) == None) return false;
  if (we_own(d)) {
    if (!g_offer.has_text) return false;
    *text = g_offer.text;
    return true;
  }
  std::string data;
  Atom type = None;
  if (request(d, atom(d, "UTF8_STRING"), &data, &type) && type == atom(d, "UTF8_STRING")) {
    *text = utf8_to_cp1252(data);
    return true;
  }
  if (request(d, XA_STRING, &data, &type) && type == XA_STRING) {
    *text = data;  // Latin-1 is code page 1252 where both define a character
    return true;
  }
  return false;
}

bool clipboard_clear() {
  Display* d = dpy();
  if (!d) {
    g_local.reset();
    return true;
  }
  return start_owner(Offer{});
}

bool clipboard_is_empty() {
  Display* d = dpy();
  if (!d) return !g_local;
  if (XGetSelectionOwner(d, atom(d, "CLIPBOARD")) == None) return true;
  if (we_own(d)) return !g_offer.has_text && g_offer.png.empty();
  std::string data;
  Atom type = None;
  if (!request(d, atom(d, "TARGETS"), &data, &type) || type != XA_ATOM) return true;
  const long* list = reinterpret_cast<const long*>(data.data());
  for (size_t i = 0; i < data.size() / sizeof(long); i++) {
    Atom a = (Atom)list[i];
    if (a != atom(d, "TARGETS") && a != atom(d, "TIMESTAMP") && a != atom(d, "MULTIPLE") &&
        a != atom(d, "SAVE_TARGETS"))
      return false;
  }
  return true;
}

bool clipboard_set_screen_image() {
  Display* d = dpy();
  if (!d) return false;
  Offer o;
  o.png = png_of_screen(d);
  return !o.png.empty() && start_owner(o);
}

void clipboard_reset() {
  g_local.reset();
  g_owner = 0;
  g_offer = Offer{};
}

}  // namespace plat
