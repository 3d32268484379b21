// Dialog windows of our own on the process's display: the message box, the one-line input
// box and the file and folder chooser. Each runs modally on the calling thread, pumping the
// process's one message queue, so the other windows of the process (the plug-in's) stay
// alive while it is open: their messages, close requests included, go to their own
// procedures. A Quit message that arrives while a dialog is open ends the dialog without an
// answer and is put back for the outer loop.
//
// All texts are code page 1252. Every call fails at once (answers its failure value) when
// no window can be made.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// ---- Message box ----
// flags: buttons in the low nibble (0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel,
// 4 Yes/No, 5 Retry/Cancel, 6 Cancel/Try Again/Continue), icon 0x10 stop, 0x20 question,
// 0x30 exclamation, 0x40 information, default button 0x100/0x200/0x300 (the second, third,
// fourth), 0x10000 brings the box to the front and gives it the focus.
enum : int { kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6,
             kIdNo = 7, kIdTryAgain = 10, kIdContinue = 11 };
// The button ids of a flags value, in order, and the index of the default one.
std::vector<int> message_box_buttons(unsigned flags, int* default_index);
// The answer of Esc or a close request: Cancel when there is a Cancel button, OK for an OK
// box, else 0 (the box stays).
int message_box_escape(unsigned flags);
// The button's label ("OK", "Cancel", ...).
const char* message_box_label(int id);
// Shows the box and answers the pressed button's id; 0 when no window could be made.
int message_box(const char* text, const char* caption, unsigned flags);

// ---- Input box ----
struct InputBoxSpec {
  const char* prompt = "";
  const char* text = "";
  const char* title = "";
  int x = 0, y = 0, width = 250, height = 120;  // already placed and sized
  uint32_t colour = 0xFFFFFFFF;                 // 0x00BBGGRR; all bits: the button face
  bool password = false;                        // shows "*" for every character
};
enum class InputBoxEnd {
  NoWindow,   // the window could not be made
  Answered,   // *answer holds the text (it may be empty: OK clicked on an empty field)
  NoAnswer,   // cancelled, closed, or confirmed by key on an empty field
};
// The answer holds at most 255 characters. The edit field never offers its text to other
// clients (no selection is owned).
InputBoxEnd input_box(const InputBoxSpec& spec, std::string* answer);

// ---- Choosers ----
struct ChooserSpec {
  const char* title = "";
  std::string folder;          // where it starts (native path; "" the current folder)
  // Description and pattern pairs; a pattern may hold several patterns split by ";".
  std::vector<std::pair<std::string, std::string>> filters;
  bool save = false;           // a name may be typed that does not exist yet
  bool folders_only = false;   // choose a folder, not a file
  bool file_must_exist = false;
  bool path_must_exist = false;
  bool overwrite_prompt = false;
};
// The chosen native path; false when cancelled or no window could be made. no_window (may
// be null) tells the two apart.
bool chooser(const ChooserSpec& spec, std::string* path, bool* no_window);

}  // namespace plat
