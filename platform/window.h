// The window system: one X display connection per process, the windows of the process with
// their window procedures, the message queue every wait of the program and of the plug-in
// pumps, the cursor display count, and drawing (lines, arcs, rectangles, pixels, text).
//
// The library holding this code is shared by the program and its plug-in, so both reach the
// same connection, the same windows and the same queue: a window made by the plug-in is
// pumped by the program's own waits and the other way round.
//
// A window handle is the X window id (WindowId); scripts write it in decimal. Colours are
// 0x00BBGGRR values (red in the low byte), as the scripts' colour tables are written.
//
// X errors never end the process: the layer's error handler counts them, so a call on a
// window that is gone simply fails (drawing on it does nothing). When the connection to the
// server is lost, every window of the process receives a close request at the next pump and
// the layer answers as if there were no display from then on.
//
// Without a display ($DISPLAY unset or no server) every call fails quietly: windows cannot
// be made, the queue holds only posted messages, drawing does nothing.
//
// One thread: every function here is called from the interpreter's thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct _XDisplay;

namespace plat {

using WindowId = unsigned long;  // an X window id; 0 means none

// ---- Display --------------------------------------------------------------------------

// The process's connection, opened on first use from $DISPLAY; nullptr when no server can
// be reached (the answer is kept until window_system_reset).
_XDisplay* display();
bool display_available();
// Number of screens of the display, 0 without one.
int screen_count();
// Closes the connection (the server then destroys the windows made on it) and forgets every
// window, posted message, cached font and the cursor count. Tests call it between cases; the
// next call opens the display anew from $DISPLAY.
void window_system_reset();

// Number of X errors of the process's connection trapped since it was opened.
unsigned long x_error_count();

// ---- Messages -------------------------------------------------------------------------

// (The names stay clear of Xlib's macros, so this header can be used beside Xlib's.)
enum class Msg : int {
  Empty = 0,   // no message
  Create,      // sent by create_window before it returns
  Destroy,     // sent when the window is destroyed (by destroy_window or from outside)
  Close,       // the user or the window manager asks the window to close
  KeyDown,     // key: virtual-key code (see below)
  KeyUp,
  Char,        // key: the character byte (made by translate_message from a KeyDown)
  MouseMove,   // x, y: pointer in client coordinates (signed); buttons: those held
  ButtonDown,  // key: button number (1 left, 2 middle, 3 right, 4/5 wheel); x, y; buttons
  ButtonUp,
  GotFocus,
  LostFocus,
  Paint,       // a part of the window needs repainting (one per exposure)
  Size,        // x, y: the new client width and height
  Quit,        // posted by post_quit_message; param: the exit code
  User,        // posted by post_message; param: the poster's value
};

// Buttons held during a mouse message.
constexpr unsigned kButtonLeft = 0x1;
constexpr unsigned kButtonRight = 0x2;
constexpr unsigned kButtonMiddle = 0x10;

// Virtual-key codes of key messages: letters are 'A'..'Z', digits '0'..'9', and
constexpr int kKeyBack = 8, kKeyTab = 9, kKeyReturn = 13, kKeyShift = 16, kKeyControl = 17,
              kKeyMenu = 18, kKeyEscape = 27, kKeySpace = 32, kKeyPrior = 33, kKeyNext = 34,
              kKeyEnd = 35, kKeyHome = 36, kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39,
              kKeyDown = 40, kKeyInsert = 45, kKeyDelete = 46, kKeyF1 = 112;  // F1..F12
// (other keys give 0 and arrive through their Char message only).

struct Message {
  WindowId window = 0;
  Msg type = Msg::Empty;
  int key = 0;
  int x = 0;
  int y = 0;
  unsigned buttons = 0;
  long param = 0;
};

// A window procedure answers the message's value (0 unless the message says otherwise).
using WindowProc = long (*)(const Message& msg, void* user);
// What a procedure does for messages it does not handle: a close request destroys the
// window; everything else answers 0.
long default_window_proc(const Message& msg);

// Takes the next message: posted ones first, then the display's events turned into
// messages (queued pointer motion of one window is merged into its latest position; an
// exposure gives one Paint). Never waits; false when nothing is pending.
bool peek_message(Message* msg);
// Puts the Char messages of a KeyDown (the bytes the key types, Esc, Enter, Tab and
// Backspace included) at the front of the queue.
void translate_message(const Message& msg);
// Calls the procedure of msg.window and answers its value; 0 for a window not (or no
// longer) ours and for messages without a window.
long dispatch_message(const Message& msg);
// Queues a message for peek_message.
void post_message(const Message& msg);
// Queues a Quit message with the code.
void post_quit_message(int code);
// Pumps every pending message (translate, dispatch). Meeting a Quit message puts it back
// at the front of the queue and stops: false then, else true.
bool do_events();
// Waits up to timeout_ms (real time, whatever clock is installed) until a message is
// pending; true when one is. For modal loops that should not spin.
bool wait_message(int timeout_ms);

// ---- Windows --------------------------------------------------------------------------

struct WindowSpec {
  const char* class_name = "";  // the window's class (its WM_CLASS)
  const char* title = "";       // Latin-1 text
  int x = 0, y = 0;             // position in the parent (the screen for top-level windows)
  int width = 1, height = 1;    // below 1 taken as 1
  bool popup = false;           // no frame, not managed: the full-screen style
  bool close_box = true;        // the window manager's close button sends Close
  uint32_t background = 0;      // colour the server clears the window with
  WindowId parent = 0;          // 0: a top-level window
};

// Makes a window (not shown yet), registers proc for it and sends it Create. 0 on failure
// (no display, a bad parent).
WindowId create_window(const WindowSpec& spec, WindowProc proc, void* user);
// Destroys a window of the process and sends it Destroy. Windows that are not ours, or
// already gone, are left alone: false then.
bool destroy_window(WindowId w);
// True while w is a live window of the process.
bool is_window(WindowId w);
// Maps a window (raised to the top with raise). With wait, waits (at most about two seconds)
// until the server has mapped it and dispatches its first Paint before returning, as a
// window shown and updated at once would be.
bool show_window(WindowId w, bool raise, bool wait);
bool raise_window(WindowId w);
// Gives the keyboard focus to a viewable window.
bool set_focus(WindowId w);
bool set_window_title(WindowId w, const char* title);
bool move_window(WindowId w, int x, int y);
bool move_resize_window(WindowId w, int x, int y, int width, int height);
// Makes parent (any window of the display) the parent of w, at 0, 0 in it.
bool set_parent(WindowId w, WindowId parent);
// Waits until the server has carried out every request made so far.
void sync_display();

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// The outer rectangle of any window in screen coordinates (its border and a window
// manager's frame included).
bool window_rect(WindowId w, Rect* r);
// The client area of any window: 0, 0, width, height.
bool client_rect(WindowId w, Rect* r);
// The whole screen (the root window).
bool screen_rect(Rect* r);
// Vertical pixels per inch of the screen (the Xft.dpi resource when set); 96 without one.
int screen_dpi();

// ---- Cursor ---------------------------------------------------------------------------

// The cursor display count of the process (0 at start): show adds 1, hide takes 1. While
// the count is below 0 the pointer is invisible over the process's windows. Answers the
// new count.
int show_cursor(bool show);
int cursor_display_count();

// ---- Drawing --------------------------------------------------------------------------

enum PenStyle { kPenSolid = 0, kPenDash = 1, kPenDot = 2, kPenDashDot = 3 };

// A font description. With oem set the program's fixed console font is meant (face is not
// used): the text's bytes are code page 437 (box characters included); otherwise the face
// is looked up by name (the system's best match stands in for a missing one) and the bytes
// are code page 1252. height > 0 is the height of the character cell, height < 0 the
// height of the characters themselves, in pixels; width > 0 widens or narrows the
// characters to that many pixels. escapement: the angle of the text line in tenths of a
// degree, counter-clockwise.
struct FontSpec {
  bool oem = true;
  std::string face;
  int height = 20;
  int width = 0;     // width of the characters in pixels (0: the face's own)
  int weight = 400;  // 700 and above is bold
  bool italic = false;
  bool underline = false;
  int escapement = 0;
};

// The advance width in pixels of text drawn unrotated in font (0 without a display).
int text_width(const char* text, size_t n, const FontSpec& font);

// A drawing surface for one command: a window, or the whole screen (window 0; drawing then
// goes over every window). A window that is not a live window of the process gives a
// surface that draws nothing. Pens and brushes stay set until changed; everything drawn is
// sent to the server when the surface ends.
class Canvas {
 public:
  explicit Canvas(WindowId window);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool valid() const { return gc_ != nullptr; }

  // A pen of width 0 or 1 draws one-pixel lines and leaves out a line's end point; wider
  // pens draw round-ended lines and are always solid. Dashed styles leave their gaps
  // untouched.
  void set_pen(uint32_t colour, int width, int style);
  void set_brush(uint32_t colour);
  void set_hollow_brush();

  void move_to(int x, int y);
  // A line from the current position to x, y (which becomes the current position). A wide
  // pen makes a line of length 0 a disc of the pen's width.
  void line_to(int x, int y);
  // An ellipse in the box left, top to right, bottom (right and bottom edges outside),
  // filled with the brush and outlined with the pen.
  void ellipse(int left, int top, int right, int bottom);
  // A rectangle with corners rounded by ellipses of ew x eh, filled and outlined likewise.
  void round_rect(int left, int top, int right, int bottom, int ew, int eh);
  // Fills left..right-1, top..bottom-1 with a colour.
  void fill_rect(int left, int top, int right, int bottom, uint32_t colour);
  void set_pixel(int x, int y, uint32_t colour);
  // Fills the whole client area (the screen for the screen surface).
  void clear(uint32_t colour);
  // Draws text with its cell's top left at x, y (the line rotated by the font's escapement)
  // on an opaque background. pitch > 0 places the characters of an unrotated text pitch
  // pixels apart (the console's cells); else each advances by its own width. False when the
  // text could not be drawn.
  bool text_out(int x, int y, const char* text, size_t n, const FontSpec& font, uint32_t fg,
                uint32_t bg, int pitch);

 private:
  void apply_pen();
  void* gc_ = nullptr;        // the X graphics context
  unsigned long drawable_ = 0;
  bool screen_ = false;
  uint32_t pen_colour_ = 0;
  int pen_width_ = 0;
  int pen_style_ = kPenSolid;
  uint32_t brush_colour_ = 0xFFFFFF;
  bool brush_hollow_ = false;
  int x_ = 0, y_ = 0;
};

}  // namespace plat
