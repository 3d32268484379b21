// The text clipboard: the X11 CLIPBOARD selection when a display exists, else a buffer of
// the process. Text is code page 1252 here; other clients get UTF-8 (UTF8_STRING) or
// Latin-1 (STRING).
//
// The selection is kept by a small owner process of its own (forked, with its own
// connection and its standard streams on /dev/null), so the text stays on the clipboard
// after the setter ends; it ends itself when another client takes the selection or the
// server goes away. One owner lives at a time: the next set takes the selection from it.
#pragma once
#include <string>

namespace plat {

// Puts text on the clipboard (replacing what is there). False when it could not be owned.
bool clipboard_set(const std::string& text);
// The clipboard's text; false when it holds none (or no answer came within about a second).
bool clipboard_get(std::string* text);
// Empties the clipboard (owned with no formats at all).
bool clipboard_clear();
// True when the clipboard holds no format at all.
bool clipboard_is_empty();
// Puts a PNG image of the whole screen on the clipboard; false without a display.
bool clipboard_set_screen_image();
// Forgets the process's own buffer (for tests).
void clipboard_reset();

}  // namespace plat
