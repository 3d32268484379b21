// The platform console: one writer for standard output with an in-process screen model,
// and the keyboard behind the console's key reads.
#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace plat {
namespace {

// How each cell byte looks on a terminal: the glyphs of OEM code page 437 in UTF-8, so the
// control range and the upper half show as a console shows them and never as controls.
const char* const kGlyph[256] = {
    "\x20", "\xe2\x98\xba", "\xe2\x98\xbb", "\xe2\x99\xa5", "\xe2\x99\xa6", "\xe2\x99\xa3", "\xe2\x99\xa0", "\xe2\x80\xa2",
    "\xe2\x97\x98", "\xe2\x97\x8b", "\xe2\x97\x99", "\xe2\x99\x82", "\xe2\x99\x80", "\xe2\x99\xaa", "\xe2\x99\xab", "\xe2\x98\xbc",
    "\xe2\x96\xba", "\xe2\x97\x84", "\xe2\x86\x95", "\xe2\x80\xbc", "\xc2\xb6", "\xc2\xa7", "\xe2\x96\xac", "\xe2\x86\xa8",
    "\xe2\x86\x91", "\xe2\x86\x93", "\xe2\x86\x92", "\xe2\x86\x90", "\xe2\x88\x9f", "\xe2\x86\x94", "\xe2\x96\xb2", "\xe2\x96\xbc",
    " ", "!", "\"", "#", "$", "%", "&", "'",
    "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7",
    "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G",
    "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g",
    "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w",
    "x", "y", "z", "{", "|", "}", "~", "\xe2\x8c\x82",
    "\xc3\x87", "\xc3\xbc", "\xc3\xa9", "\xc3\xa2", "\xc3\xa4", "\xc3\xa0", "\xc3\xa5", "\xc3\xa7",
    "\xc3\xaa", "\xc3\xab", "\xc3\xa8", "\xc3\xaf", "\xc3\xae", "\xc3\xac", "\xc3\x84", "\xc3\x85",
    "\xc3\x89", "\xc3\xa6", "\xc3\x86", "\xc3\xb4", "\xc3\xb6", "\xc3\xb2", "\xc3\xbb", "\xc3\xb9",
    "\xc3\xbf", "\xc3\x96", "\xc3\x9c", "\xc2\xa2", "\xc2\xa3", "\xc2\xa5", "\xe2\x82\xa7", "\xc6\x92",
    "\xc3\xa1", "\xc3\xad", "\xc3\xb3", "\xc3\xba", "\xc3\xb1", "\xc3\x91", "\xc2\xaa", "\xc2\xba",
    "\xc2\xbf", "\xe2\x8c\x90", "\xc2\xac", "\xc2\xbd", "\xc2\xbc", "\xc2\xa1", "\xc2\xab", "\xc2\xbb",
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82", "\xe2\x94\xa4", "\xe2\x95\xa1", "\xe2\x95\xa2", "\xe2\x95\x96",
    "\xe2\x95\x95", "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97", "\xe2\x95\x9d", "\xe2\x95\x9c", "\xe2\x95\x9b", "\xe2\x94\x90",
    "\xe2\x94\x94", "\xe2\x94\xb4", "\xe2\x94\xac", "\xe2\x94\x9c", "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x95\x9e", "\xe2\x95\x9f",
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6", "\xe2\x95\xa0", "\xe2\x95\x90", "\xe2\x95\xac", "\xe2\x95\xa7",
    "\xe2\x95\xa8", "\xe2\x95\xa4", "\xe2\x95\xa5", "\xe2\x95\x99", "\xe2\x95\x98", "\xe2\x95\x92", "\xe2\x95\x93", "\xe2\x95\xab",
    "\xe2\x95\xaa", "\xe2\x94\x98", "\xe2\x94\x8c", "\xe2\x96\x88", "\xe2\x96\x84", "\xe2\x96\x8c", "\xe2\x96\x90", "\xe2\x96\x80",
    "\xce\xb1", "\xc3\x9f", "\xce\x93", "\xcf\x80", "\xce\xa3", "\xcf\x83", "\xc2\xb5", "\xcf\x84",
    "\xce\xa6", "\xce\x98", "\xce\xa9", "\xce\xb4", "\xe2\x88\x9e", "\xcf\x86", "\xce\xb5", "\xe2\x88\xa9",
    "\xe2\x89\xa1", "\xc2\xb1", "\xe2\x89\xa5", "\xe2\x89\xa4", "\xe2\x8c\xa0", "\xe2\x8c\xa1", "\xc3\xb7", "\xe2\x89\x88",
    "\xc2\xb0", "\xe2\x88\x99", "\xc2\xb7", "\xe2\x88\x9a", "\xe2\x81\xbf", "\xc2\xb2", "\xe2\x96\xa0", "\xc2\xa0",
};

// The size when the terminal's cannot be read (output not a terminal): what the console
// answers when its window size cannot be read.
constexpr int kDefaultCols = 80;
constexpr int kDefaultRows = 24;
constexpr int kMaxSide = 32767;          // the console's coordinates are 16-bit
constexpr long kMaxCells = 1L << 22;     // keeps a requested size from exhausting memory
constexpr int kDefaultCursorSize = 25;   // percent of the cell
constexpr int kEscapeWaitMs = 30;        // how long the rest of a key's escape sequence may take

struct Cell {
  unsigned char ch;
  uint16_t attr;
};

struct Console {
  FILE* sink = stdout;
  bool own_sink = false;
  int fd = STDOUT_FILENO;
  bool tty = false;
  int w = kDefaultCols;
  int h = kDefaultRows;
  std::vector<Cell> cells;
  int cx = 0;
  int cy = 0;
  uint16_t attr = kDefaultAttribute;
  std::string title;
  bool shown = true;
  bool cursor_visible = true;
  int cursor_size = kDefaultCursorSize;
  int emitted_attr = kDefaultAttribute;  // the colours the terminal is set to now
  ConsoleSession session;
  std::unique_ptr<KeySource> stdin_keys;
  KeySource* keys = nullptr;
};

bool size_allowed(long cols, long rows) {
  return cols >= 1 && rows >= 1 && cols <= kMaxSide && rows <= kMaxSide &&
         cols * rows <= kMaxCells;
}

std::string program_path() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, (size_t)n);
}

void restore_terminal_at_exit();
void init(Console& c, int fd);

Console& con() {
  // Never destroyed: the exit hook below still needs it after static destructors.
  static Console* c = [] {
    Console* p = new Console;
    init(*p, -1);
    atexit(restore_terminal_at_exit);
    return p;
  }();
  return *c;
}

// ---- terminal output helpers ----

void append_sgr(std::string& out, uint16_t attr) {
  // Console colour bits are blue=1, green=2, red=4; the terminal's are red=1, green=2,
  // blue=4. Grey foreground and black background are the terminal's own defaults.
  auto ansi = [](int c) { return ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2); };
  int fg = attr & 15;
  int bg = (attr >> 4) & 15;
  char buf[32];
  int n = snprintf(buf, sizeof buf, "\x1b[0");
  if (fg != 7) n += snprintf(buf + n, sizeof buf - n, ";%d", (fg & 8 ? 90 : 30) + ansi(fg & 7));
  if (bg != 0) n += snprintf(buf + n, sizeof buf - n, ";%d", (bg & 8 ? 100 : 40) + ansi(bg & 7));
  snprintf(buf + n, sizeof buf - n, "m");
  out += buf;
}

void ensure_sgr(Console& c, std::string& out, uint16_t attr) {
  int key = attr & 0xFF;
  if (c.emitted_attr == key) return;
  append_sgr(out, attr);
  c.emitted_attr = key;
}

void append_cup(std::string& out, int x, int y) {
  char buf[32];
  snprintf(buf, sizeof buf, "\x1b[%d;%dH", y + 1, x + 1);
  out += buf;
}

// Every write reaches the descriptor before the call returns, so output keeps its order
// with standard error and with child processes, and a failed write is seen at once.
bool send(Console& c, const char* data, size_t n) {
  clearerr(c.sink);
  if (n && fwrite(data, 1, n, c.sink) != n) return false;
  return fflush(c.sink) == 0 && !ferror(c.sink);
}

bool send(Console& c, const std::string& out) { return send(c, out.data(), out.size()); }

// ---- the model ----

Cell blank(uint16_t attr) { return Cell{(unsigned char)' ', attr}; }

Cell& at(Console& c, int x, int y) { return c.cells[(size_t)y * (size_t)c.w + (size_t)x]; }

void resize_model(Console& c, int cols, int rows) {
  std::vector<Cell> next((size_t)cols * (size_t)rows, blank(kDefaultAttribute));
  int cw = std::min(cols, c.w), ch = std::min(rows, c.h);
  for (int y = 0; y < ch; y++)
    for (int x = 0; x < cw; x++) next[(size_t)y * cols + x] = at(c, x, y);
  c.cells.swap(next);
  c.w = cols;
  c.h = rows;
  c.cx = std::min(c.cx, cols - 1);
  c.cy = std::min(c.cy, rows - 1);
}

// On a terminal the model follows the terminal's size whenever it can be read.
void refresh_size(Console& c) {
  if (!c.tty) return;
  struct winsize ws;
  if (ioctl(c.fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return;
  if (!size_allowed(ws.ws_col, ws.ws_row)) return;
  if (ws.ws_col != c.w || ws.ws_row != c.h) resize_model(c, ws.ws_col, ws.ws_row);
}

void init(Console& c, int fd) {
  if (c.sink) fflush(c.sink);
  if (c.own_sink) fclose(c.sink);
  c.sink = stdout;
  c.own_sink = false;
  c.fd = STDOUT_FILENO;
  if (fd >= 0 && fd != STDOUT_FILENO) {
    int copy = dup(fd);
    FILE* f = copy >= 0 ? fdopen(copy, "w") : nullptr;
    if (f) {
      c.sink = f;
      c.own_sink = true;
      c.fd = copy;
    } else if (copy >= 0) {
      close(copy);
    }
  }
  c.tty = isatty(c.fd) == 1;
  c.w = kDefaultCols;
  c.h = kDefaultRows;
  c.cells.assign((size_t)c.w * c.h, blank(kDefaultAttribute));
  c.cx = c.cy = 0;
  refresh_size(c);
  c.attr = kDefaultAttribute;
  c.title = program_path();
  c.shown = true;
  c.cursor_visible = true;
  c.cursor_size = kDefaultCursorSize;
  c.emitted_attr = kDefaultAttribute;
  c.session = ConsoleSession();
  c.keys = nullptr;
}

void scroll_up_one(Console& c) {
  std::copy(c.cells.begin() + c.w, c.cells.end(), c.cells.begin());
  std::fill(c.cells.end() - c.w, c.cells.end(), blank(c.attr));
}

void line_feed(Console& c) {
  if (++c.cy >= c.h) {
    scroll_up_one(c);
    c.cy = c.h - 1;
  }
}

// Puts one byte in the cell under the cursor and advances; past the last column the cursor
// goes to the start of the next line at once, as the console does (a terminal would wait
// for the next character, so the line break is sent explicitly).
void put_cell(Console& c, std::string* out, unsigned char b) {
  Cell& cell = at(c, c.cx, c.cy);
  cell.ch = b ? b : (unsigned char)' ';
  cell.attr = c.attr;
  if (out) *out += kGlyph[cell.ch];
  if (++c.cx >= c.w) {
    c.cx = 0;
    line_feed(c);
    if (out) *out += "\r\n";
  }
}

// Redraws the cells of rows y0..y1-1, columns x0..x1-1 on the terminal, then puts the
// terminal's cursor back where the model's is.
void redraw(Console& c, int x0, int y0, int x1, int y1) {
  if (!c.tty || x0 >= x1 || y0 >= y1) return;
  std::string out;
  for (int y = y0; y < y1; y++) {
    append_cup(out, x0, y);
    for (int x = x0; x < x1; x++) {
      const Cell& cell = at(c, x, y);
      ensure_sgr(c, out, cell.attr);
      out += kGlyph[cell.ch];
    }
  }
  append_cup(out, c.cx, c.cy);
  send(c, out);
}

bool write_bytes(const char* text, size_t n, bool model_only = false) {
  Console& c = con();
  if (!text) return false;
  refresh_size(c);
  std::string out;
  bool emit = c.tty && !model_only;
  std::string* tout = emit ? &out : nullptr;
  if (emit) {
    out.reserve(n + 16);
    ensure_sgr(c, out, c.attr);
  }
  for (size_t i = 0; i < n; i++) {
    unsigned char b = (unsigned char)text[i];
    switch (b) {
      case '\r':
        c.cx = 0;
        if (tout) out += '\r';
        break;
      case '\n':
        c.cx = 0;
        line_feed(c);
        if (tout) out += "\r\n";
        break;
      case '\t': {
        int stop = std::min((c.cx / 8 + 1) * 8, c.w);
        for (int k = stop - c.cx; k > 0; k--) put_cell(c, tout, ' ');
        break;
      }
      case '\b':
        if (c.cx > 0) {
          c.cx--;
          if (tout) out += '\b';
        }
        break;
      case '\a':
        if (tout) out += '\a';
        break;
      default:
        put_cell(c, tout, b);
    }
  }
  if (model_only) return true;
  if (c.tty) return send(c, out);
  return send(c, text, n);
}

// See console.h: the stdio buffer of standard input would hide typed-ahead bytes from the
// key source.
__attribute__((constructor)) void unbuffer_standard_input() { setvbuf(stdin, nullptr, _IONBF, 0); }

void restore_terminal(Console& c) {
  if (!c.tty) return;
  std::string out;
  if (c.emitted_attr != kDefaultAttribute) out += "\x1b[0m";
  if (!c.cursor_visible) out += "\x1b[?25h";
  c.emitted_attr = kDefaultAttribute;
  send(c, out);
}

void restore_terminal_at_exit() { restore_terminal(con()); }

// ---- keyboard ----

// Raw mode is held only while a key is read; a signal that ends the process meanwhile
// puts the terminal back first.
struct termios g_saved_termios;
volatile sig_atomic_t g_raw_fd = -1;

void restore_on_signal(int sig) {
  if (g_raw_fd >= 0) tcsetattr(g_raw_fd, TCSANOW, &g_saved_termios);
  signal(sig, SIG_DFL);
  raise(sig);
}

void install_signal_restore() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
      struct sigaction sa;
      memset(&sa, 0, sizeof sa);
      sa.sa_handler = restore_on_signal;
      sigemptyset(&sa.sa_mask);
      sigaction(sig, &sa, nullptr);
    }
  }
}

class RawMode {
 public:
  explicit RawMode(int fd) : fd_(fd) {
    if (tcgetattr(fd, &saved_) != 0) return;
    struct termios raw = saved_;
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IGNCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    install_signal_restore();
    g_saved_termios = saved_;
    g_raw_fd = fd;
    active_ = tcsetattr(fd, TCSANOW, &raw) == 0;
    if (!active_) g_raw_fd = -1;
  }
  ~RawMode() {
    if (!active_) return;
    tcsetattr(fd_, TCSANOW, &saved_);
    g_raw_fd = -1;
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

 private:
  int fd_;
  struct termios saved_;
  bool active_ = false;
};

// One byte from fd, waiting at most timeout_ms (< 0: no limit); -1 on timeout or end.
int read_byte(int fd, int timeout_ms) {
  if (timeout_ms >= 0) {
    struct pollfd p = {fd, POLLIN, 0};
    int r;
    do r = poll(&p, 1, timeout_ms);
    while (r < 0 && errno == EINTR);
    if (r <= 0) return -1;
  }
  unsigned char b;
  ssize_t r;
  do r = read(fd, &b, 1);
  while (r < 0 && errno == EINTR);
  return r == 1 ? b : -1;
}

// The two codes of an extended key (prefix << 8 | code), or -1 for a sequence we ignore.
int decode_sequence(int intro, const std::string& params, int final_byte) {
  auto ext = [](int code) { return (224 << 8) | code; };
  auto fn = [](int code) { return code; };  // prefix 0
  switch (final_byte) {
    case 'A': return ext(72);  // up
    case 'B': return ext(80);  // down
    case 'C': return ext(77);  // right
    case 'D': return ext(75);  // left
    case 'H': return ext(71);  // home
    case 'F': return ext(79);  // end
    case 'P': return fn(59);   // F1..F4
    case 'Q': return fn(60);
    case 'R': return fn(61);
    case 'S': return fn(62);
    case 'Z': return intro == '[' ? fn(15) : -1;  // shift+tab
    case '~': {
      int num = atoi(params.c_str());
      switch (num) {
        case 1: case 7: return ext(71);
        case 2: return ext(82);  // insert
        case 3: return ext(83);  // delete
        case 4: case 8: return ext(79);
        case 5: return ext(73);  // page up
        case 6: return ext(81);  // page down
        case 11: case 12: case 13: case 14: case 15: return fn(59 + num - 11);
        case 17: case 18: case 19: case 20: case 21: return fn(64 + num - 17);
        case 23: return ext(133);  // F11
        case 24: return ext(134);  // F12
        default: return -1;
      }
    }
    default: return -1;
  }
}

class FdKeys : public KeySource {
 public:
  explicit FdKeys(int fd) : fd_(fd) {}

  int read_key() override {
    if (!pending_.empty()) return pop();
    if (isatty(fd_) == 1) return read_terminal_key();
    int b = read_byte(fd_, -1);
    if (b < 0) return 27;
    return b == '\n' ? 13 : b;
  }

  bool key_waiting() override {
    if (!pending_.empty()) return true;
    std::unique_ptr<RawMode> raw;
    if (!held_ && isatty(fd_) == 1) raw = std::make_unique<RawMode>(fd_);
    struct pollfd p = {fd_, POLLIN, 0};
    // Readiness, end of input and a closed descriptor all count: the read answers Esc.
    return poll(&p, 1, 0) > 0;
  }

  void discard() override {
    pending_.clear();
    if (isatty(fd_) == 1) tcflush(fd_, TCIFLUSH);
  }

  void hold(bool on) override {
    if (on) {
      if (hold_depth_++ == 0 && isatty(fd_) == 1) held_ = std::make_unique<RawMode>(fd_);
    } else if (hold_depth_ > 0 && --hold_depth_ == 0) {
      held_.reset();
    }
  }

 private:
  int pop() {
    int k = pending_.front();
    pending_.pop_front();
    return k;
  }

  int read_terminal_key() {
    // A held terminal is in raw mode already; a second mode change would also take the
    // held mode for the one to restore on a signal.
    std::unique_ptr<RawMode> raw;
    if (!held_) raw = std::make_unique<RawMode>(fd_);
    for (;;) {
      int b = read_byte(fd_, -1);
      if (b < 0) return 27;
      if (b == 127) return 8;
      if (b == '\n') return 13;  // Enter typed while the terminal translated it
      if (b != 27) return b;
      int intro = read_byte(fd_, kEscapeWaitMs);
      if (intro < 0) return 27;  // Esc on its own
      if (intro != '[' && intro != 'O') {
        pending_.push_back(intro == 127 ? 8 : intro);  // Alt with a key: Esc, then the key
        return 27;
      }
      std::string params;
      int final_byte = -1;
      for (int i = 0; i < 16; i++) {
        int ch = read_byte(fd_, kEscapeWaitMs);
        if (ch < 0) break;
        if (ch >= 0x40 && ch <= 0x7E) {
          final_byte = ch;
          break;
        }
        params += (char)ch;
      }
      if (final_byte < 0) return 27;
      int key = decode_sequence(intro, params, final_byte);
      if (key < 0) continue;  // a key we have no code for: wait for the next one
      pending_.push_back(key & 0xFF);
      return key >> 8;
    }
  }

  int fd_;
  std::deque<int> pending_;
  int hold_depth_ = 0;
  std::unique_ptr<RawMode> held_;
};

KeySource& keys() {
  Console& c = con();
  if (c.keys) return *c.keys;
  if (!c.stdin_keys) c.stdin_keys = make_fd_key_source(STDIN_FILENO);
  return *c.stdin_keys;
}

}  // namespace

// ---- output ----

void console_write(const char* text, size_t n) { write_bytes(text, n); }

bool console_try_write(const char* text, size_t n) { return write_bytes(text, n); }

int console_vprintf(const char* fmt, va_list ap) {
  if (!fmt) return 0;
  char buf[4096];
  va_list copy;
  va_copy(copy, ap);
  int n = vsnprintf(buf, sizeof buf, fmt, copy);
  va_end(copy);
  if (n < 0) return n;
  if ((size_t)n < sizeof buf) {
    write_bytes(buf, (size_t)n);
    return n;
  }
  std::vector<char> big((size_t)n + 1);
  va_copy(copy, ap);
  vsnprintf(big.data(), big.size(), fmt, copy);
  va_end(copy);
  write_bytes(big.data(), (size_t)n);
  return n;
}

int console_printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = console_vprintf(fmt, ap);
  va_end(ap);
  return n;
}

void console_flush() { fflush(con().sink); }

void console_note_echo(const char* text, size_t n) { write_bytes(text, n, true); }

void fatal_exit(const char* text) {
  Console& c = con();
  if (text) write_bytes(text, strlen(text));
  restore_terminal(c);
  fflush(c.sink);
  fflush(stdout);
  _exit(3);
}

bool console_is_terminal() { return con().tty; }

int console_output_fd() { return con().fd; }

bool console_reset(int out_fd) {
  Console& c = con();
  restore_terminal(c);
  init(c, out_fd);
  return out_fd < 0 || out_fd == STDOUT_FILENO || c.own_sink;
}

// ---- model ----

int console_width() {
  Console& c = con();
  refresh_size(c);
  return c.w;
}

int console_height() {
  Console& c = con();
  refresh_size(c);
  return c.h;
}

bool console_resize(int cols, int rows) {
  Console& c = con();
  cols = std::max(cols, 1);
  rows = std::max(rows, 1);
  if (!size_allowed(cols, rows)) return false;
  if (cols != c.w || rows != c.h) resize_model(c, cols, rows);
  if (c.tty) {
    char buf[48];
    snprintf(buf, sizeof buf, "\x1b[8;%d;%dt", rows, cols);
    send(c, buf);
  }
  return true;
}

void console_cursor(int* x, int* y) {
  Console& c = con();
  if (x) *x = c.cx;
  if (y) *y = c.cy;
}

bool console_set_cursor(int x, int y) {
  Console& c = con();
  refresh_size(c);
  if (x < 0 || y < 0 || x >= c.w || y >= c.h) return false;
  c.cx = x;
  c.cy = y;
  if (c.tty) {
    std::string out;
    append_cup(out, x, y);
    send(c, out);
  }
  return true;
}

uint16_t console_attribute() { return con().attr; }

void console_set_attribute(uint16_t attr) { con().attr = attr; }

bool console_cell(int x, int y, char* ch, uint16_t* attr) {
  Console& c = con();
  if (x < 0 || y < 0 || x >= c.w || y >= c.h) return false;
  const Cell& cell = at(c, x, y);
  if (ch) *ch = (char)cell.ch;
  if (attr) *attr = cell.attr;
  return true;
}

size_t console_read_chars(size_t first, char* out, size_t n) {
  Console& c = con();
  if (!out || first >= c.cells.size()) return 0;
  size_t count = std::min(n, c.cells.size() - first);
  for (size_t i = 0; i < count; i++) out[i] = (char)c.cells[first + i].ch;
  return count;
}

size_t console_read_attrs(size_t first, uint16_t* out, size_t n) {
  Console& c = con();
  if (!out || first >= c.cells.size()) return 0;
  size_t count = std::min(n, c.cells.size() - first);
  for (size_t i = 0; i < count; i++) out[i] = c.cells[first + i].attr;
  return count;
}

size_t console_write_attrs(size_t first, const uint16_t* attrs, size_t n) {
  Console& c = con();
  if (!attrs || first >= c.cells.size()) return 0;
  size_t count = std::min(n, c.cells.size() - first);
  for (size_t i = 0; i < count; i++) c.cells[first + i].attr = attrs[i];
  if (count) redraw(c, 0, (int)(first / c.w), c.w, (int)((first + count - 1) / c.w) + 1);
  return count;
}

void console_fill(int x, int y, int w, int h, char ch, uint16_t attr) {
  Console& c = con();
  long x0 = std::max(x, 0), y0 = std::max(y, 0);
  long x1 = std::min((long)x + std::max(w, 0), (long)c.w);
  long y1 = std::min((long)y + std::max(h, 0), (long)c.h);
  if (x0 >= x1 || y0 >= y1) return;
  unsigned char b = ch ? (unsigned char)ch : (unsigned char)' ';
  for (long yy = y0; yy < y1; yy++)
    for (long xx = x0; xx < x1; xx++) at(c, (int)xx, (int)yy) = Cell{b, attr};
  redraw(c, (int)x0, (int)y0, (int)x1, (int)y1);
}

void console_clear(char ch, uint16_t attr) {
  Console& c = con();
  refresh_size(c);
  unsigned char b = ch ? (unsigned char)ch : (unsigned char)' ';
  std::fill(c.cells.begin(), c.cells.end(), Cell{b, attr});
  c.cx = c.cy = 0;
  if (!c.tty) return;
  if (b == ' ') {
    std::string out;
    ensure_sgr(c, out, attr);
    out += "\x1b[2J";
    append_cup(out, 0, 0);
    send(c, out);
  } else {
    redraw(c, 0, 0, c.w, c.h);
  }
}

void console_scroll(int x, int y, int w, int h, int n, char fill, uint16_t fill_attr) {
  Console& c = con();
  long x0 = std::max(x, 0), y0 = std::max(y, 0);
  long x1 = std::min((long)x + std::max(w, 0), (long)c.w);
  long y1 = std::min((long)y + std::max(h, 0), (long)c.h);
  if (x0 >= x1 || y0 >= y1 || n == 0) return;
  Cell empty{fill ? (unsigned char)fill : (unsigned char)' ', fill_attr};
  auto move_row = [&](long to, long from) {
    for (long xx = x0; xx < x1; xx++)
      at(c, (int)xx, (int)to) = from >= y0 && from < y1 ? at(c, (int)xx, (int)from) : empty;
  };
  long shift = n;
  if (shift > 0) {
    for (long yy = y1 - 1; yy >= y0; yy--) move_row(yy, yy - shift);
  } else {
    for (long yy = y0; yy < y1; yy++) move_row(yy, yy - shift);
  }
  redraw(c, (int)x0, (int)y0, (int)x1, (int)y1);
}

std::string console_title() { return con().title; }

void console_set_title(const char* title) {
  Console& c = con();
  c.title = title ? title : "";
  if (!c.tty) return;
  std::string out = "\x1b]0;";
  for (unsigned char b : c.title)
    if (b >= 0x20 && b != 0x7F) out += kGlyph[b];  // nothing in it may end the sequence
  out += '\a';
  send(c, out);
}

bool console_shown() { return con().shown; }

void console_set_shown(bool shown) { con().shown = shown; }

bool console_cursor_visible() { return con().cursor_visible; }

int console_cursor_size() { return con().cursor_size; }

void console_set_cursor_shape(bool visible, int size) {
  Console& c = con();
  bool changed = visible != c.cursor_visible;
  c.cursor_visible = visible;
  c.cursor_size = std::clamp(size, 1, 100);
  if (c.tty && changed) send(c, visible ? "\x1b[?25h" : "\x1b[?25l");
}

ConsoleSession& console_session() { return con().session; }

// ---- keyboard ----

std::unique_ptr<KeySource> make_fd_key_source(int fd) { return std::make_unique<FdKeys>(fd); }

void console_set_key_source(KeySource* source) { con().keys = source; }

int console_getch() {
  console_flush();
  return keys().read_key();
}

bool console_kbhit() { return keys().key_waiting(); }

void console_discard_keys() { keys().discard(); }

ConsoleKeyHold::ConsoleKeyHold() : source_(&keys()) { source_->hold(true); }

ConsoleKeyHold::~ConsoleKeyHold() { source_->hold(false); }

}  // namespace plat
