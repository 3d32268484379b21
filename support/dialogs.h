// The modal dialogs that commands open for the user: the one-line input box, the message
// box, the open and save dialogs and the folder browser. With a display they are windows of
// the platform layer; without one, on a terminal, they ask on the console; with neither
// they answer at once with their failure value (they never wait for an answer nobody can
// give).
#pragma once
#include <cstdint>
#include <string>

// ---- Input box ----
// Placement and size of the box on a desktop of desktop_w x desktop_h: width below 2 takes
// 30% of the desktop, 2..249 takes 250; height below 2 takes 130, 2..119 takes 120; a
// negative x or y centres the box.
void InputBoxGeometry(int desktop_w, int desktop_h, int* x, int* y, int* width, int* height);
// The typed text (at most 255 characters) as a heap text the caller frees, or NULL when the
// box was cancelled, could not be made, or was confirmed by key with an empty field (a click
// on OK with an empty field answers ""). colour 0x00BBGGRR, -1 the button face.
char* InputBoxDialog(unsigned long owner, const char* prompt, const char* text,
                     const char* title, int x, int y, int width, int height, uint32_t colour,
                     int password);

// ---- Message box ----
// The pressed button's id (1 OK .. 7 No, 10 Try Again, 11 Continue). Without a display or
// terminal "caption: text" goes to standard error and the answer is 0.
int ShowMessageBox(const char* text, const char* caption, unsigned flags);

// ---- File dialogs ----
// The filter mask of a filter text, "|" standing for the NUL separators: "*.txt,*.log" gives
// "*.txt|*.txt|*.log|*.log|", a text with "|" is taken as it is (with "|" appended when
// missing), and "All Files (*.*)|*.*||" is added while the mask is shorter than 239. At most
// 260 characters of the filter are read and only whole description|pattern pairs that fit
// in 260 characters are kept.
std::string BuildFilterMask(const char* filter);
// The chosen full path as an OLE byte string, or NULL. flags: the open-file flags (0x1000
// the file must exist, 0x800 the folder must exist, 0x2 ask before replacing).
char* FileOpenDialog(unsigned long owner, const char* filter, const char* title,
                     const char* folder, int flags);
// As FileOpenDialog; cancelled, it answers fallback (unless empty or NULL).
char* FileSaveDialog(unsigned long owner, const char* filter, const char* title,
                     const char* folder, const char* fallback, int flags);

// ---- Folder browser ----
// The chosen folder as an OLE string, NULL when cancelled or unavailable. title defaults to
// "Select a folder"; the flags are accepted and not used.
char* BrowseForFolder(unsigned long owner, unsigned flags, const char* start,
                      const char* title);
