// The process's one console: every byte the program writes to standard output goes through
// here, so the in-process screen model (cells, cursor, colours, title) stays true.
//
// The model is a grid of cells (a character byte and a 16-bit attribute), a cursor, the
// current attribute, the title, the shown/hidden state and the cursor shape. Writes update
// the model whatever standard output is; escape sequences (colours, cursor moves, clears,
// the title) are sent only when the output is a terminal, and on a terminal every cell byte
// is shown as its OEM (code page 437) glyph so that one byte is one column, as in the model.
// Attributes use the console palette: bits 0..3 foreground (bit 0 blue, bit 1 green,
// bit 2 red, bit 3 intensity), bits 4..7 background.
//
// The library holding this code is shared by the program and its plug-in, so both see the
// same console. Coordinates here are 0-based.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

// ---- Output ---------------------------------------------------------------------------

// Writes n bytes to standard output through the screen model.
void console_write(const char* text, size_t n);
// The same, answering false when the output stream reports a write error.
bool console_try_write(const char* text, size_t n);
// printf into the console.
int console_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int console_vprintf(const char* fmt, va_list ap);
// Flushes what is buffered for standard output.
void console_flush();
// Brings the model up to date with text the terminal itself echoed (a line typed in cooked
// mode): the cells and the cursor move as if it had been written; nothing is sent.
void console_note_echo(const char* text, size_t n);
// Prints text, flushes and ends the process with exit code 3 (an abnormal end, never 0).
[[noreturn]] void fatal_exit(const char* text);

// True when output goes to a terminal (decided at start and at each console_reset).
bool console_is_terminal();
// The descriptor output goes to (1 unless a test redirected it).
int console_output_fd();
// Puts the console back to its start state: blank 80 x 24 screen (the terminal's size when
// the output is a terminal), attribute 7, cursor top left, shown, default keyboard.
// out_fd < 0 means standard output; tests pass a pipe or a pseudo-terminal instead.
// Answers false when out_fd could not be used (output then stays on standard output).
bool console_reset(int out_fd = -1);

// ---- Screen model ---------------------------------------------------------------------

constexpr uint16_t kDefaultAttribute = 7;  // grey on black

int console_width();
int console_height();
// Sets the screen size (each at least 1). On a terminal the terminal is asked to resize as
// well; its real size wins again when it did not. False when the size is too large.
bool console_resize(int cols, int rows);

void console_cursor(int* x, int* y);
// Moves the cursor; false (and no move) when the position is outside the screen.
bool console_set_cursor(int x, int y);

uint16_t console_attribute();
void console_set_attribute(uint16_t attr);

// Reads one cell; false outside the screen.
bool console_cell(int x, int y, char* ch, uint16_t* attr);
// Cells counted row by row from the top left. Each answers how many cells it handled.
size_t console_read_chars(size_t first, char* out, size_t n);
size_t console_read_attrs(size_t first, uint16_t* out, size_t n);
size_t console_write_attrs(size_t first, const uint16_t* attrs, size_t n);

// Fills a rectangle (clipped to the screen) with ch in attr; the cursor does not move.
void console_fill(int x, int y, int w, int h, char ch, uint16_t attr);
// Fills the whole screen with ch in attr and moves the cursor to the top left.
void console_clear(char ch, uint16_t attr);
// Moves the rows of a rectangle (clipped to the screen) n rows down (n < 0: up); rows left
// empty inside it are filled with fill in fill_attr.
void console_scroll(int x, int y, int w, int h, int n, char fill, uint16_t fill_attr);

std::string console_title();
void console_set_title(const char* title);

// Shown or hidden: a state of the model only (there is no window of our own to hide).
bool console_shown();
void console_set_shown(bool shown);

bool console_cursor_visible();
int console_cursor_size();
void console_set_cursor_shape(bool visible, int size);

// State the support library's console helpers keep per process. It lives here so the
// program and the plug-in (each with its own copy of those helpers) share it.
struct ConsoleSession {
  bool open = false;                // the output was checked and is usable
  bool allocated = false;           // never set here: the process always has its output
  int remembered_cursor_size = 20;  // cursor size kept while the cursor is hidden
  int saved_col = 0;                // the cursor position kept by the "remember" move
  int saved_row = 0;
  bool style_saved = false;         // a frame change was made and can be undone
  bool frameless = false;
  bool write_failure_reported = false;
};
ConsoleSession& console_session();

// ---- Keyboard -------------------------------------------------------------------------

// Where keys come from. Keys are byte codes; an extended key is two codes, 0 or 224 first.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual int read_key() = 0;      // waits for a key
  virtual bool key_waiting() = 0;  // true when read_key would not wait
  virtual void discard() = 0;      // drops keys already typed
  // on: keep the keyboard in the mode of a key read until the matching hold(false), so
  // keys typed between two checks of a wait are neither echoed nor kept back for a whole
  // line. Holds nest. Sources without such a mode ignore it.
  virtual void hold(bool on) { (void)on; }
};

// Standard input has one reader in the process: the stream commands read it through the
// runtime's stdin and the key source reads descriptor 0, so stdin is unbuffered from the
// start and no byte typed ahead is held where the other reader cannot see it.

// A key source on a descriptor. On a terminal it holds raw mode only while it reads or
// checks (or while held),
// turns the terminal's escape sequences for arrows, editing and function keys into the
// 224- or 0-prefixed codes, gives Delete (127) as backspace (8) and Ctrl+C as 3. On a pipe
// or file the bytes pass as they are, except that LF reads as Enter (13). End of input
// reads as Esc (27), every time.
std::unique_ptr<KeySource> make_fd_key_source(int fd);

// nullptr restores the standard input's key source. The source is not owned.
void console_set_key_source(KeySource* source);
int console_getch();  // flushes output first, then waits for a key
bool console_kbhit();
void console_discard_keys();

// Holds the current key source (see KeySource::hold) for the length of one keyboard
// operation: a whole wait for a key, or a whole line edit.
class ConsoleKeyHold {
 public:
  ConsoleKeyHold();
  ~ConsoleKeyHold();
  ConsoleKeyHold(const ConsoleKeyHold&) = delete;
  ConsoleKeyHold& operator=(const ConsoleKeyHold&) = delete;

 private:
  KeySource* source_;
};

}  // namespace plat
