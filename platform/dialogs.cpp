// The dialog windows. Each dialog is one top-level window whose controls (labels, an edit
// field, buttons, a list) are drawn and run by its own procedure: the keyboard focus moves
// between them inside the window.
#include "platform/dialogs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

#include "platform/paths.h"
#include "platform/window.h"

namespace plat {
namespace {

constexpr uint32_t kButtonFace = 0xF0F0F0, kWhite = 0xFFFFFF, kBlack = 0x000000,
                   kBorder = 0x7A7A7A, kFocus = 0xD77800, kButton = 0xE1E1E1,
                   kSelection = 0xD77800;
// Limit in bytes of an input box answer. It is applied when the answer is taken, not while typing,
// so the field itself can hold more.
constexpr size_t kAnswerMax = 255;

FontSpec ui_font() {
  FontSpec f;
  f.oem = false;
  f.face = "DejaVu Sans";
  f.height = -12;
  return f;
}

// A fixed value, not measured from the font. Text centring, the caret's height and the line
// spacing of message boxes depend on it, so it has to change together with the size in ui_font.
int line_height() { return 16; }

// ---- Drawing the controls ----

void draw_text(Canvas& c, int x, int y, const std::string& s, uint32_t fg, uint32_t bg) {
  if (!s.empty()) c.text_out(x, y, s.data(), s.size(), ui_font(), fg, bg, 0);
}

// Draws nested one-pixel rings from the edge inwards. A wider frame therefore keeps the outer size
// of the control, and a button does not grow when it gets the focus. The right and bottom edges of
// r are exclusive.
void draw_frame(Canvas& c, const Rect& r, uint32_t colour, int width) {
  for (int i = 0; i < width; i++) {
    c.fill_rect(r.left + i, r.top + i, r.right - i, r.top + i + 1, colour);
    c.fill_rect(r.left + i, r.bottom - i - 1, r.right - i, r.bottom - i, colour);
    c.fill_rect(r.left + i, r.top + i, r.left + i + 1, r.bottom - i, colour);
    c.fill_rect(r.right - i - 1, r.top + i, r.right - i, r.bottom - i, colour);
  }
}

void draw_button(Canvas& c, const Rect& r, const char* label, bool focused) {
  c.fill_rect(r.left, r.top, r.right, r.bottom, kButton);
  draw_frame(c, r, focused ? kFocus : kBorder, focused ? 2 : 1);
  std::string s = label;
  int w = text_width(s.data(), s.size(), ui_font());
  draw_text(c, (r.left + r.right - w) / 2, (r.top + r.bottom - line_height()) / 2, s, kBlack,
            kButton);
}

// A one-line edit field: the part of the text around the caret that fits is shown.
void draw_edit(Canvas& c, const Rect& r, const std::string& text, size_t caret, bool password,
               bool focused) {
  c.fill_rect(r.left, r.top, r.right, r.bottom, kWhite);
  draw_frame(c, r, focused ? kFocus : kBorder, 1);
  // One asterisk per byte, so the caret offset is valid in the masked text as well.
  std::string shown = password ? std::string(text.size(), '*') : text;
  int room = r.right - r.left - 8;
  FontSpec f = ui_font();
  // No scroll position is stored: each paint looks for the smallest start at which the text from
  // there to the caret fits, then extends the end to the right while there is room. The caret is
  // thus kept in view after any edit.
  size_t start = 0;
  while (start < caret && text_width(shown.data() + start, caret - start, f) > room) start++;
  size_t end = start;
  while (end < shown.size() && text_width(shown.data() + start, end + 1 - start, f) <= room)
    end++;
  int ty = (r.top + r.bottom - line_height()) / 2;
  draw_text(c, r.left + 4, ty, shown.substr(start, end - start), kBlack, kWhite);
  if (focused) {
    int cx = r.left + 4 + text_width(shown.data() + start, caret - start, f);
    c.fill_rect(cx, ty, cx + 1, ty + line_height(), kBlack);
  }
}

bool inside(const Rect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

Rect rect_at(int x, int y, int w, int h) { return Rect{x, y, x + w, y + h}; }

// Editing keys of a one-line field; true when the key was one of them.
bool edit_key(std::string& text, size_t& caret, const Message& m) {
  // The caret is a byte offset from 0 to text.size(), and the tests below keep it there. A key
  // that has nothing to do, such as Left at offset 0, still returns true and counts as handled.
  if (m.type == Msg::KeyDown) {
    switch (m.key) {
      case kKeyLeft: if (caret) caret--; return true;
      case kKeyRight: if (caret < text.size()) caret++; return true;
      case kKeyHome: caret = 0; return true;
      case kKeyEnd: caret = text.size(); return true;
      case kKeyDelete: if (caret < text.size()) text.erase(caret, 1); return true;
      default: return false;
    }
  }
  if (m.type != Msg::Char) return false;
  int ch = m.key & 0xFF;
  // Backspace is handled as a character, while Delete is handled as a key above. The caret steps
  // back first, so the byte erased is the one before it.
  if (ch == 8) {
    if (caret) text.erase(--caret, 1);
    return true;
  }
  // Control characters are refused, so the character that follows a Tab, Enter or Esc key does not
  // end up in the text. Bytes from 128 up are accepted.
  if (ch < 32 || ch == 127) return false;
  text.insert(caret++, 1, (char)ch);
  return true;
}

// ---- The modal loop ----

// Pumps the process's queue until *alive turns false (the dialog was destroyed). A Quit
// message ends the dialog without an answer and is put back for the outer loop.
void modal_loop(WindowId box, const bool* alive) {
  // The flag is cleared by the dialog's own procedure when it handles Msg::Destroy. A dialog
  // procedure that ignored that message would leave this loop running after its window is gone.
  while (*alive) {
    Message m;
    if (!peek_message(&m)) {
      // When the wait reports nothing and there is no display, the 5 ms sleep keeps the loop from
      // spinning at full speed.
      if (!wait_message(5) && !display_available()) usleep(5000);
      continue;
    }
    if (m.type == Msg::Quit) {
      destroy_window(box);
      post_message(m);
      // Leaving at once is necessary: another pass could fetch the Quit message that was just put
      // back, and the outer loop would not see it.
      break;
    }
    translate_message(m);
    // Messages are not filtered by window, so other windows of the process also get theirs while a
    // dialog is open.
    dispatch_message(m);
  }
}

// Creates the window without showing it; the callers do that after they have stored the id and set
// their alive flag. The object behind user has to outlive the window. Returns 0 when no window was
// created.
WindowId make_dialog(const char* class_name, const char* title, int x, int y, int w, int h,
                     uint32_t bg, WindowProc proc, void* user) {
  WindowSpec s;
  s.class_name = class_name;
  s.title = title ? title : "";
  s.x = x;
  s.y = y;
  s.width = w;
  s.height = h;
  s.background = bg;
  WindowId win = create_window(s, proc, user);
  if (!win) return 0;
  if (const char* owner = getenv("WINDOWID")) {
    // Kept above the window that started the program, when it says which one that is.
    unsigned long id = strtoul(owner, nullptr, 10);
    if (id) {
      Display* d = reinterpret_cast<Display*>(display());
      // The hint is set before the caller shows the window, so a window manager can take it into
      // account when placing the dialog.
      XSetTransientForHint(d, win, id);
    }
  }
  return win;
}

// ---- Input box ----

struct InputBox {
  WindowId w = 0;
  bool alive = false;
  InputBoxSpec spec;
  uint32_t bg = kButtonFace;
  std::string text;
  size_t caret = 0;
  int focus = 0;  // 0 edit field, 1 OK, 2 Cancel
  // The button on which the mouse went down, numbered as in focus: 1 OK, 2 Cancel, 0 neither.
  int pressed = 0;
  // Stays false after Cancel, Esc, closing the window or a Quit message, which input_box reports
  // as NoAnswer. It is needed because an empty answer can be a real one.
  bool answered = false;
  std::string answer;

  Rect label() const { return rect_at(5, 5, spec.width - 10, 24); }
  Rect edit() const { return rect_at(5, 29, spec.width - 20, 24); }
  // Both buttons are placed from the middle of the width. With a width of 370, OK runs from x 80
  // to 155 and Cancel from 210 to 285.
  Rect ok() const { return rect_at(spec.width / 2 - 105, spec.height - 60, 75, 24); }
  Rect cancel() const { return rect_at(spec.width / 2 + 25, spec.height - 60, 75, 24); }

  void paint() {
    Canvas c(w);
    c.clear(bg);
    Rect l = label();
    draw_text(c, l.left, l.top + 4, spec.prompt ? spec.prompt : "", kBlack, bg);
    draw_edit(c, edit(), text, caret, spec.password, focus == 0);
    draw_button(c, ok(), "Ok", focus == 1);
    draw_button(c, cancel(), "Cancel", focus == 2);
  }
  // Confirming by key answers only a field that is not empty; a click on OK answers it always.
  void confirm(bool by_key) {
    // The window is destroyed in either case, so Enter on an empty field closes the dialog and
    // input_box returns NoAnswer, whereas a click on OK returns Answered with an empty string.
    std::string t = text.substr(0, kAnswerMax);
    if (!by_key || !t.empty()) {
      answer = t;
      answered = true;
    }
    destroy_window(w);
  }
  void cancel_box() { destroy_window(w); }

  long proc(const Message& m) {
    switch (m.type) {
      case Msg::Paint: paint(); return 0;
      case Msg::Close: cancel_box(); return 0;
      case Msg::Destroy: alive = false; return 0;
      case Msg::KeyDown:
      case Msg::Char: return key(m);
      case Msg::ButtonDown:
        if (m.key != 1) return 0;
        // The caret goes to the end of the text wherever in the field the click lands.
        if (inside(edit(), m.x, m.y)) focus = 0, caret = text.size();
        // Going down on a button only arms it. The action follows in ButtonUp if the pointer is
        // still on the same button, so dragging off before releasing calls it off.
        pressed = inside(ok(), m.x, m.y) ? 1 : inside(cancel(), m.x, m.y) ? 2 : 0;
        if (pressed) focus = pressed;
        paint();
        return 0;
      case Msg::ButtonUp: {
        if (m.key != 1) return 0;
        int was = pressed;
        pressed = 0;
        if (was == 1 && inside(ok(), m.x, m.y)) confirm(false);
        else if (was == 2 && inside(cancel(), m.x, m.y)) cancel_box();
        return 0;
      }
      default: return 0;
    }
  }

  // Routes keys by focus: the edit field takes them first when it has the focus, otherwise they
  // work the buttons. The result is 1 on the paths that close the dialog and 0 on the others; the
  // comma expressions supply that 1 because confirm and cancel_box return nothing.
  long key(const Message& m) {
    bool down = m.type == Msg::KeyDown;
    int ch = m.key & 0xFF;
    if (focus == 0) {
      // Tab, Enter and Esc come as a key and then as its character: act on the key only.
      if (down && m.key == kKeyTab) focus = 1;
      else if (down && m.key == kKeyReturn) return confirm(true), 1;
      else if (down && m.key == kKeyEscape) return cancel_box(), 1;
      else if (!edit_key(text, caret, m)) return 0;
      paint();
      return 0;
    }
    if (down) {
      if (m.key == kKeyTab) {
        // The focus goes round 0, 1, 2 and back to 0. The Tab character that follows the key finds
        // the new focus already set; edit_key refuses it in the field and the buttons ignore it.
        focus = focus == 1 ? 2 : 0;
        if (focus == 0) caret = text.size();
        paint();
        return 0;
      }
      if (m.key == kKeyEscape) return cancel_box(), 1;
      if (m.key == kKeyReturn) {
        if (focus == 1) confirm(true);
        else cancel_box();
        return 1;
      }
      if (m.key == kKeySpace) {  // a button's own key for a click
        // Unlike Enter on OK just above, Space passes false and so can answer an empty text.
        if (focus == 1) confirm(false);
        else cancel_box();
        return 1;
      }
      return 0;
    }
    // Reached only with the focus on a button, since the edit field returns earlier and would take
    // these letters as text. The comparison is with the lower-case letters alone.
    if (ch == 'o') return confirm(true), 1;
    if (ch == 'c') return cancel_box(), 1;
    return 0;
  }
};

long input_box_proc(const Message& m, void* user) {
  return static_cast<InputBox*>(user)->proc(m);
}

// ---- Message box ----

struct MessageBox {
  WindowId w = 0;
  bool alive = false;
  // Three groups of four bits are read: bits 0-3 select the set of buttons, bits 4-7 the icon and
  // bits 8-11 the index of the default button.
  unsigned flags = 0;
  std::vector<std::string> lines;
  std::vector<int> buttons;
  int focus = 0;
  int pressed = -1;
  // Remains 0 if the box ends without a button being chosen, as on a Quit message.
  int answer = 0;
  int width = 0, height = 0;

  // The row is aligned to the right with a margin of 12. Each step of 88 is a button of 75 and a
  // gap of 13, and the last button has no gap after it. Two buttons in a width of 300 make a total
  // of 163 and start at x 125 and 213.
  Rect button(int i) const {
    int n = (int)buttons.size();
    int total = n * 88 - 13;
    int x = width - total - 12 + i * 88;
    return rect_at(x, height - 38, 75, 24);
  }
  bool has_icon() const { return (flags & 0xF0) != 0; }

  void paint() {
    Canvas c(w);
    c.clear(kWhite);
    c.fill_rect(0, height - 50, width, height, kButtonFace);
    int tx = 12;
    if (has_icon()) {
      static const uint32_t colours[] = {0x2311E8, 0xD77800, 0x00B9FF, 0xD77800};
      static const char* marks[] = {"X", "?", "!", "i"};
      // Icon values start at 1, so 0x30 gives index 2, the "!". Values above 4 are held at the
      // last entry; has_icon has already excluded 0, which would give -1.
      int k = (int)((flags >> 4) & 0xF) - 1;
      if (k > 3) k = 3;
      c.set_pen(colours[k], 1, kPenSolid);
      c.set_brush(colours[k]);
      c.ellipse(12, 16, 44, 48);
      FontSpec f = ui_font();
      f.weight = 700;
      f.height = -16;
      int mw = text_width(marks[k], 1, f);
      c.text_out(28 - mw / 2, 22, marks[k], 1, f, kWhite, colours[k], 0);
      // Text moves right to clear the icon. message_box uses the same 56 and 12 when it works out
      // the width, so these numbers have to change together.
      tx = 56;
    }
    int ty = 20;
    for (const auto& l : lines) {
      draw_text(c, tx, ty, l, kBlack, kWhite);
      ty += line_height() + 2;
    }
    for (size_t i = 0; i < buttons.size(); i++)
      draw_button(c, button((int)i), message_box_label(buttons[i]), (int)i == focus);
  }
  void press(int id) {
    answer = id;
    destroy_window(w);
  }
  long proc(const Message& m) {
    switch (m.type) {
      case Msg::Paint: paint(); return 0;
      case Msg::Close:
        // With a set that has no escape answer, such as Yes and No, closing the window does
        // nothing and the box stays open until a button is chosen.
        if (int id = message_box_escape(flags)) press(id);
        return 0;
      case Msg::Destroy: alive = false; return 0;
      case Msg::KeyDown: {
        int n = (int)buttons.size();
        // Moving left adds n - 1 rather than subtracting 1, which keeps the remainder from going
        // negative: from 0 with three buttons it gives 2.
        if (m.key == kKeyTab || m.key == kKeyRight) focus = (focus + 1) % n;
        else if (m.key == kKeyLeft) focus = (focus + n - 1) % n;
        else if (m.key == kKeyReturn || m.key == kKeySpace) return press(buttons[(size_t)focus]), 1;
        else if (m.key == kKeyEscape) {
          if (int id = message_box_escape(flags)) press(id);
          return 1;
        } else {
          // The letter a button's label marks (Yes, No, Abort, Retry, Ignore, Try Again,
          // Continue).
          for (int id : buttons) {
            // Compared with the key code of KeyDown, hence the capitals. Only buttons present in
            // this box are tried, and OK and Cancel have no letter.
            static const struct { int id; int key; } keys[] = {
                {kIdYes, 'Y'}, {kIdNo, 'N'}, {kIdAbort, 'A'}, {kIdRetry, 'R'},
                {kIdIgnore, 'I'}, {kIdTryAgain, 'T'}, {kIdContinue, 'C'}};
            for (auto k : keys)
              if (k.id == id && k.key == m.key) return press(id), 1;
          }
          return 0;
        }
        paint();
        return 0;
      }
      case Msg::ButtonDown:
        pressed = -1;
        // The index of the button under the pointer is kept for ButtonUp, which answers only if
        // the release is on that button too. A press elsewhere leaves -1.
        for (size_t i = 0; i < buttons.size(); i++)
          if (m.key == 1 && inside(button((int)i), m.x, m.y)) pressed = (int)i, focus = (int)i;
        paint();
        return 0;
      case Msg::ButtonUp:
        if (m.key == 1 && pressed >= 0 && inside(button(pressed), m.x, m.y))
          press(buttons[(size_t)pressed]);
        pressed = -1;
        return 0;
      default: return 0;
    }
  }
};

long message_box_proc(const Message& m, void* user) {
  return static_cast<MessageBox*>(user)->proc(m);
}

std::vector<std::string> split_lines(const char* text) {
  // Starts with one empty line, so null or empty text still gives one line. Carriage returns are
  // dropped, which makes "a\r\nb" two lines, and a final newline adds an empty one.
  std::vector<std::string> out(1);
  for (const char* p = text ? text : ""; *p; p++) {
    if (*p == '\r') continue;
    if (*p == '\n') out.emplace_back();
    else out.back() += *p == '\t' ? ' ' : *p;
  }
  return out;
}


// ---- Chooser ----

bool is_folder(const std::string& native) {
  // stat follows symbolic links, so a link to a folder counts as a folder. A failed call counts as
  // no folder.
  struct stat st {};
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& native) {
  struct stat st {};
  return stat(native.c_str(), &st) == 0;
}

// A name matches a pattern list ("*.txt;*.log"): "*" any run, "?" one character, letters
// without regard to case; "*.*" matches every name.
bool wild_match(const char* p, const char* s) {
  if (!*p) return !*s;
  if (*p == '*') {
    for (;; s++) {
      // The rest of the pattern is tried at each remaining position, including the end of the
      // name, so "*" also matches an empty run.
      if (wild_match(p + 1, s)) return true;
      if (!*s) return false;
    }
  }
  if (!*s) return false;
  if (*p != '?' && tolower((unsigned char)*p) != tolower((unsigned char)*s)) return false;
  return wild_match(p + 1, s + 1);
}

bool pattern_match(const std::string& patterns, const std::string& name) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string p = patterns.substr(start, end - start);
    while (!p.empty() && p[0] == ' ') p.erase(0, 1);
    // "*.*" is tested by itself because wild_match would insist on a dot and reject a name such as
    // "Makefile". An empty part, as after a final semicolon, matches nothing.
    if (p == "*.*" || p == "*" || (!p.empty() && wild_match(p.c_str(), name.c_str())))
      return true;
    // For the last part end equals the size, so start becomes one more than the size and the loop
    // stops.
    start = end + 1;
  }
  return false;
}

struct Chooser {
  WindowId w = 0;
  bool alive = false;
  ChooserSpec spec;
  std::string folder;     // native, absolute
  std::vector<std::pair<std::string, bool>> entries;  // name, is a folder
  int selected = 0;
  int top = 0;
  // Index into spec.filters, meaningful only when that list is not empty; the code that uses it
  // checks this first.
  size_t filter = 0;
  std::string name;
  size_t caret = 0;
  int focus = 0;  // 0 name, 1 list, 2 filter, 3 OK, 4 Cancel
  bool chosen = false;
  std::string result;
  // The list takes 15 * 18 + 6 = 276 pixels from y 32 and so ends at 308, exactly where the name
  // field starts (400 - 92). More rows need a larger kHeight.
  static constexpr int kWidth = 520, kHeight = 400, kRows = 15;

  Rect folder_line() const { return rect_at(10, 8, kWidth - 20, 20); }
  Rect list() const { return rect_at(10, 32, kWidth - 20, kRows * 18 + 6); }
  Rect name_field() const { return rect_at(80, kHeight - 92, kWidth - 90, 24); }
  Rect filter_button() const { return rect_at(80, kHeight - 62, kWidth - 90, 24); }
  Rect ok() const { return rect_at(kWidth - 180, kHeight - 32, 75, 24); }
  Rect cancel() const { return rect_at(kWidth - 95, kHeight - 32, 75, 24); }

  std::string filter_text() const {
    if (spec.filters.empty()) return "All Files (*.*)";
    return spec.filters[filter].first;
  }

  // Rebuilds the list from the folder on disk: "..", then folders, then the files that pass the
  // current filter. The ".." row is added by hand and the found one skipped, so it appears once,
  // and not at all in the root. With folders_only no files are listed.
  void load() {
    entries.clear();
    std::vector<FindEntry> found;
    std::string pattern = folder + (folder.size() > 1 ? "/*" : "*");
    find_files(pattern.c_str(), found);
    if (folder != "/") entries.push_back({"..", true});
    for (const auto& e : found)
      if ((e.attributes & ATTR_DIRECTORY) && e.name != "." && e.name != "..")
        entries.push_back({e.name, true});
    if (!spec.folders_only)
      for (const auto& e : found)
        if (!(e.attributes & ATTR_DIRECTORY) &&
            (spec.filters.empty() || pattern_match(spec.filters[filter].second, e.name)))
          entries.push_back({e.name, false});
    // The old index could lie past the end of the new list, so the selection and the scroll
    // position start again.
    selected = 0;
    top = 0;
  }

  std::string join(const std::string& n) const {
    // A name that begins with a slash or backslash, or has a colon as its second character, is
    // taken as a full path and not placed under the current folder. If full_path fails, the
    // unconverted text is returned.
    if (!n.empty() && (n[0] == '/' || n[0] == '\\' || (n.size() > 1 && n[1] == ':'))) {
      std::string full;
      return full_path(n.c_str(), full) ? full : n;
    }
    std::string full;
    std::string p = folder + (folder == "/" ? "" : "/") + n;
    return full_path(p.c_str(), full) ? full : p;
  }

  void paint() {
    Canvas c(w);
    c.clear(kButtonFace);
    Rect fl = folder_line();
    draw_text(c, fl.left, fl.top + 2, folder, kBlack, kButtonFace);
    Rect l = list();
    c.fill_rect(l.left, l.top, l.right, l.bottom, kWhite);
    draw_frame(c, l, focus == 1 ? kFocus : kBorder, 1);
    for (int i = 0; i < kRows && top + i < (int)entries.size(); i++) {
      const auto& e = entries[(size_t)(top + i)];
      bool sel = top + i == selected;
      int y = l.top + 3 + i * 18;
      // The selected row stays visible in grey while the focus is elsewhere. The brackets around
      // folder names below are added for display only and are not part of the entry.
      uint32_t bg = sel ? (focus == 1 ? kSelection : 0xD9D9D9) : kWhite;
      uint32_t fg = sel && focus == 1 ? kWhite : kBlack;
      c.fill_rect(l.left + 2, y, l.right - 2, y + 18, bg);
      draw_text(c, l.left + 6, y + 1, e.second ? "[" + e.first + "]" : e.first, fg, bg);
    }
    draw_text(c, 10, name_field().top + 4, spec.folders_only ? "Folder:" : "File name:", kBlack,
              kButtonFace);
    draw_edit(c, name_field(), name, caret, false, focus == 0);
    draw_text(c, 10, filter_button().top + 4, "Type:", kBlack, kButtonFace);
    draw_button(c, filter_button(), filter_text().c_str(), focus == 2);
    draw_button(c, ok(), spec.save ? "Save" : "OK", focus == 3);
    draw_button(c, cancel(), "Cancel", focus == 4);
  }

  // The name is cleared along with the change of folder; otherwise the old text would be joined to
  // the new folder, and accept would ignore the selected row.
  void enter_folder(const std::string& f) {
    folder = f;
    name.clear();
    caret = 0;
    load();
  }

  void finish(const std::string& path) {
    result = path;
    chosen = true;
    destroy_window(w);
  }

  // OK, Enter on the name or the list: opens a folder or answers a path.
  void accept() {
    // The selected row counts only when the list has the focus and the name field is empty; in
    // other cases the name decides.
    if (focus == 1 && !entries.empty() && name.empty()) {
      const auto& e = entries[(size_t)selected];
      if (e.second) {
        if (spec.folders_only && e.first != "..") return finish(join(e.first));
        // join returns a new string, which matters here: load clears entries and with it the
        // element e refers to.
        return enter_folder(join(e.first));
      }
      name = e.first;
    }
    if (name.empty()) {
      // With no name, choosing a folder answers the one being shown; when choosing a file nothing
      // happens.
      if (spec.folders_only) finish(folder);
      return;
    }
    std::string p = join(name);
    if (is_folder(p)) {
      if (spec.folders_only) return finish(p);
      return enter_folder(p);
    }
    if (spec.folders_only) return;  // no such folder
    // Cuts the path at its last slash: "/home/a" gives "/home". For "/a" the slash is at 0, and
    // the length 1 is used instead so that the parent is "/" and not empty.
    std::string parent = p.substr(0, p.find_last_of('/') ? p.find_last_of('/') : 1);
    // A failed check returns without a message and leaves the dialog open with the name unchanged.
    if (spec.path_must_exist && !is_folder(parent)) return;
    if (spec.file_must_exist && !exists(p)) return;
    if (spec.save && spec.overwrite_prompt && exists(p)) {
      std::string q = p + " already exists.\nDo you want to replace it?";
      // The question runs its own modal loop inside this one. 0x34 gives Yes and No with the "!"
      // icon, and any result other than Yes, including 0 when the box could not be shown, returns
      // to the chooser.
      if (message_box(q.c_str(), spec.title, 0x34) != kIdYes) return;
    }
    finish(p);
  }

  void move(int to) {
    int n = (int)entries.size();
    if (!n) return;
    // Callers may pass positions outside the list, as the page keys and the wheel do; they are
    // held to the first or last row.
    selected = std::clamp(to, 0, n - 1);
    if (selected < top) top = selected;
    // Scrolls just far enough to make the row the last visible one: going to row 20 from top 0
    // gives top 6, showing rows 6 to 20.
    if (selected >= top + kRows) top = selected - kRows + 1;
    // Selecting a file copies its name into the field, while selecting a folder leaves the field
    // as it was.
    if (!entries[(size_t)selected].second) {
      name = entries[(size_t)selected].first;
      caret = name.size();
    }
  }

  long proc(const Message& m) {
    switch (m.type) {
      case Msg::Paint: paint(); return 0;
      case Msg::Close: destroy_window(w); return 0;
      case Msg::Destroy: alive = false; return 0;
      case Msg::KeyDown:
      case Msg::Char: {
        bool down = m.type == Msg::KeyDown;
        if (down && m.key == kKeyEscape) return destroy_window(w), 1;
        if (down && m.key == kKeyTab) focus = (focus + 1) % 5;
        else if (down && (m.key == kKeyReturn || (m.key == kKeySpace && focus >= 2))) {
          if (focus == 4) return destroy_window(w), 1;
          if (focus == 2) {
            if (!spec.filters.empty()) filter = (filter + 1) % spec.filters.size();
            load();
          } else {
            accept();
            // accept may have destroyed the window, in which case it must not be painted. The same
            // test follows the calls for mouse clicks.
            if (!alive) return 1;
          }
        } else if (focus == 1 && down && m.key == kKeyUp) move(selected - 1);
        else if (focus == 1 && down && m.key == kKeyDown) move(selected + 1);
        else if (focus == 1 && down && m.key == kKeyPrior) move(selected - kRows);
        else if (focus == 1 && down && m.key == kKeyNext) move(selected + kRows);
        else if (focus == 0 && edit_key(name, caret, m)) {
        } else return 0;
        paint();
        return 0;
      }
      case Msg::ButtonDown: {
        // X11 reports the wheel as buttons 4 (up) and 5 (down). It moves the selection by three
        // rows, wherever the pointer is.
        if (m.key == 4 || m.key == 5) {
          move(selected + (m.key == 4 ? -3 : 3));
        } else if (m.key == 1) {
          Rect l = list();
          if (inside(l, m.x, m.y)) {
            // The rows start 3 pixels below the top of the list, as in paint. A click in those 3
            // pixels gives a small negative number, which the division truncates to 0, the first
            // visible row.
            int row = top + (m.y - l.top - 3) / 18;
            focus = 1;
            if (row < (int)entries.size()) {
              // Has to be worked out before move changes the selection. No time is measured, so
              // the second click may come at any later moment.
              bool again = row == selected;
              move(row);
              if (again) {  // a second click opens (or answers) the entry
                if (!entries[(size_t)row].second) {
                  accept();
                } else {
                  // move does not touch the name for a folder, and accept looks at the row only
                  // when the name is empty.
                  name.clear();
                  accept();
                }
                if (!alive) return 0;
              }
            }
          } else if (inside(name_field(), m.x, m.y)) {
            focus = 0;
          } else if (inside(filter_button(), m.x, m.y)) {
            focus = 2;
            if (!spec.filters.empty()) filter = (filter + 1) % spec.filters.size();
            load();
          } else if (inside(ok(), m.x, m.y)) {
            // With the focus on OK, accept goes by the name alone and does not open the selected
            // row.
            focus = 3;
            accept();
            if (!alive) return 0;
          } else if (inside(cancel(), m.x, m.y)) {
            destroy_window(w);
            return 0;
          }
        }
        paint();
        return 0;
      }
      default: return 0;
    }
  }
};

long chooser_proc(const Message& m, void* user) { return static_cast<Chooser*>(user)->proc(m); }

}  // namespace

// An unknown set becomes a single OK, and a default index beyond the set becomes 0. For example,
// 0x103 gives Yes, No, Cancel with index 1, so No has the focus at first.
std::vector<int> message_box_buttons(unsigned flags, int* default_index) {
  static const std::vector<int> sets[] = {
      {kIdOk}, {kIdOk, kIdCancel}, {kIdAbort, kIdRetry, kIdIgnore},
      {kIdYes, kIdNo, kIdCancel}, {kIdYes, kIdNo}, {kIdRetry, kIdCancel},
      {kIdCancel, kIdTryAgain, kIdContinue}};
  unsigned kind = flags & 0xF;
  std::vector<int> b = kind < 7 ? sets[kind] : sets[0];
  int d = (int)((flags >> 8) & 0xF);
  if (d >= (int)b.size()) d = 0;
  if (default_index) *default_index = d;
  return b;
}

// The answer for Esc and for closing the window: Cancel if the set has it, OK if that is the only
// button, otherwise 0, meaning there is no way out but a button.
int message_box_escape(unsigned flags) {
  std::vector<int> b = message_box_buttons(flags, nullptr);
  if (std::find(b.begin(), b.end(), kIdCancel) != b.end()) return kIdCancel;
  return b.size() == 1 ? kIdOk : 0;
}

const char* message_box_label(int id) {
  switch (id) {
    case kIdOk: return "OK";
    case kIdCancel: return "Cancel";
    case kIdAbort: return "Abort";
    case kIdRetry: return "Retry";
    case kIdIgnore: return "Ignore";
    case kIdYes: return "Yes";
    case kIdNo: return "No";
    case kIdTryAgain: return "Try Again";
    case kIdContinue: return "Continue";
    default: return "";
  }
}

int message_box(const char* text, const char* caption, unsigned flags) {
  if (!display_available()) return 0;
  MessageBox box;
  box.flags = flags;
  box.lines = split_lines(text);
  box.buttons = message_box_buttons(flags, &box.focus);
  FontSpec f = ui_font();
  int textw = 0;
  for (const auto& l : box.lines) textw = std::max(textw, text_width(l.data(), l.size(), f));
  Rect screen;
  screen_rect(&screen);
  int sw = screen.right - screen.left, sh = screen.bottom - screen.top;
  int buttonsw = (int)box.buttons.size() * 88 + 12;
  // The widest of the text, the button row and 180 decides, limited to the screen. A text of 100
  // pixels without an icon needs 136, so with a lone OK the width is 180.
  box.width = std::min(std::max({textw + (box.has_icon() ? 56 : 12) + 24, buttonsw, 180}), sw);
  int texth = (int)box.lines.size() * (line_height() + 2);
  // 40 is the space around the text and 50 the button strip that paint fills at the bottom. One
  // line without an icon gives 18 + 40 + 50 = 108.
  box.height = std::min(std::max(texth, box.has_icon() ? 36 : 0) + 40 + 50, sh);
  box.w = make_dialog("MessageBox", caption, (sw - box.width) / 2, (sh - box.height) / 2,
                      box.width, box.height, kWhite, message_box_proc, &box);
  if (!box.w) return 0;
  // Must be set before modal_loop, which would otherwise return at once. The window keeps a
  // pointer to this local object, which works because the loop ends only when the window has been
  // destroyed.
  box.alive = true;
  show_window(box.w, true, true);
  set_focus(box.w);
  modal_loop(box.w, &box.alive);
  return box.answer;
}

InputBoxEnd input_box(const InputBoxSpec& spec, std::string* answer) {
  if (!display_available()) return InputBoxEnd::NoWindow;
  InputBox box;
  box.spec = spec;
  // 0xFFFFFFFF stands for no colour given and keeps the default; otherwise only the low 24 bits
  // are used.
  if (spec.colour != 0xFFFFFFFF) box.bg = spec.colour & 0xFFFFFF;
  box.text = spec.text ? spec.text : "";
  box.caret = box.text.size();
  box.w = make_dialog("InputBox", spec.title, spec.x, spec.y, spec.width, spec.height, box.bg,
                      input_box_proc, &box);
  if (!box.w) return InputBoxEnd::NoWindow;
  box.alive = true;
  show_window(box.w, true, true);
  set_focus(box.w);
  modal_loop(box.w, &box.alive);
  // *answer is written only for Answered, so the caller's string keeps its value in the other
  // cases.
  if (!box.answered) return InputBoxEnd::NoAnswer;
  if (answer) *answer = box.answer;
  return InputBoxEnd::Answered;
}

bool chooser(const ChooserSpec& spec, std::string* path, bool* no_window) {
  // Tells apart the two reasons for returning false: set to true if no window could be opened,
  // false if the user left without choosing.
  if (no_window) *no_window = false;
  if (!display_available()) {
    if (no_window) *no_window = true;
    return false;
  }
  Chooser box;
  box.spec = spec;
  std::string start = spec.folder.empty() ? current_dir() : spec.folder;
  std::string full;
  // A starting folder that cannot be converted or is not a folder gives way to the current one,
  // and an empty result to "/", so load has a folder to read.
  if (!full_path(start.c_str(), full) || !is_folder(full)) full = current_dir();
  if (full.empty()) full = "/";
  box.folder = full;
  box.load();
  Rect screen;
  screen_rect(&screen);
  int x = (screen.right - Chooser::kWidth) / 2, y = (screen.bottom - Chooser::kHeight) / 2;
  const char* title = spec.title;
  box.w = make_dialog("Chooser", title, x, y, Chooser::kWidth, Chooser::kHeight, kButtonFace,
                      chooser_proc, &box);
  if (!box.w) {
    if (no_window) *no_window = true;
    return false;
  }
  box.alive = true;
  show_window(box.w, true, true);
  set_focus(box.w);
  modal_loop(box.w, &box.alive);
  if (!box.chosen) return false;
  if (path) *path = box.result;
  return true;
}

}  // namespace plat
