#include "support/dialogs.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/files.h"

namespace {

constexpr size_t kMaskMax = 260;

// Questions go to the console when there is no display but a person at a terminal.
bool console_can_ask() { return isatty(0) && !plat::display_available(); }

void console_line(const char* text) {
  if (text && *text) plat::console_printf("%s\r\n", text);
}

// The input box's window class is registered for one box at a time. A box that could not
// be made leaves nothing registered, so the next box is made as the first one was.
bool g_class_registered = false;

bool register_box_class() {
  // Already registered (by a box that ended abnormally) counts as done.
  g_class_registered = true;
  return true;
}

void unregister_box_class() { g_class_registered = false; }

char* console_input(const char* prompt, const char* text, const char* title, int password) {
  // The keyboard leaves line mode before the prompt shows, so keys typed as soon as it
  // appears are never echoed by the terminal (a password least of all).
  plat::ConsoleKeyHold hold;
  console_line(title);
  console_line(prompt);
  char buf[256] = {};
  if (text) snprintf(buf, sizeof buf, "%s", text);
  int key = ConsoleLineEdit(buf, 255, password ? 1 : 0, '*');
  plat::console_printf("\r\n");
  if (key == 27 || key == 3 || key == 10 || !buf[0]) return nullptr;
  return strdup(buf);
}

// The console form of a message box: the keys of its buttons, Enter for the default one,
// Esc for Cancel (or OK in an OK box).
int console_message(const char* text, const char* caption, unsigned flags) {
  int def = 0;
  std::vector<int> buttons = plat::message_box_buttons(flags, &def);
  plat::ConsoleKeyHold hold;
  console_line(caption);
  console_line(text);
  auto key_of = [](int id) {
    switch (id) {
      case plat::kIdCancel: return 'C';
      case plat::kIdAbort: return 'A';
      case plat::kIdRetry: return 'R';
      case plat::kIdIgnore: return 'I';
      case plat::kIdYes: return 'Y';
      case plat::kIdNo: return 'N';
      case plat::kIdTryAgain: return 'T';
      case plat::kIdContinue: return 'U';
      default: return 'O';
    }
  };
  std::string choices;
  for (int id : buttons) {
    std::string label = plat::message_box_label(id);
    size_t at = label.find(key_of(id));
    if (at == std::string::npos) at = label.find((char)(key_of(id) + 32));
    if (at == std::string::npos) at = 0;
    if (!choices.empty()) choices += ' ';
    choices += label.substr(0, at) + "[" + label[at] + "]" + label.substr(at + 1);
  }
  plat::console_printf("%s ", choices.c_str());
  int answer = 0;
  for (;;) {
    int k = plat::console_getch();
    if (k == 0 || k == 224) {
      plat::console_getch();
      continue;
    }
    if (k == 13) answer = buttons[(size_t)def];
    else if (k == 27) answer = plat::message_box_escape(flags);  // end of input reads as Esc
    else {
      int up = k >= 'a' && k <= 'z' ? k - 32 : k;
      for (int id : buttons)
        if (key_of(id) == up) answer = id;
      if (!answer) continue;
    }
    break;
  }
  plat::console_printf("\r\n");
  return answer;
}

// The console form of a file or folder dialog: a path typed after the start folder.
bool console_path(const char* title, const std::string& start, std::string* out) {
  plat::ConsoleKeyHold hold;
  console_line(title);
  char buf[256] = {};
  snprintf(buf, sizeof buf, "%s", start.c_str());
  int key = ConsoleLineEdit(buf, 255, 0, 0);
  plat::console_printf("\r\n");
  if (key == 27 || key == 3 || key == 10 || !buf[0]) return false;
  std::string full;
  *out = plat::full_path(buf, full) ? full : buf;
  return true;
}

char* ole_text(const std::string& s) { return ole_alloc_bytes(s.data(), (uint32_t)s.size()); }

std::string start_folder(const char* folder) {
  std::string native;
  if (folder && *folder && plat::full_path(folder, native)) return native;
  return plat::current_dir();
}

// Description and pattern pairs of a mask; the mask ends at an empty description.
std::vector<std::pair<std::string, std::string>> mask_pairs(const std::string& mask) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i < mask.size(); i++)
    if (mask[i] == '|') {
      parts.push_back(mask.substr(start, i - start));
      start = i + 1;
    }
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) break;
    out.push_back({parts[i], parts[i + 1]});
  }
  return out;
}

// Runs a file dialog; true with the chosen path.
bool file_dialog(const char* filter, const char* title, const char* folder, int flags,
                 bool save, std::string* path) {
  const char* t = title && *title ? title : save ? "Save File" : "Open File";
  std::string start = start_folder(folder);
  if (!plat::display_available()) {
    if (!isatty(0)) return false;
    return console_path(t, start.empty() || start == "/" ? start : start + "/", path);
  }
  plat::ChooserSpec spec;
  spec.title = t;
  spec.folder = start;
  spec.filters = mask_pairs(BuildFilterMask(filter));
  spec.save = save;
  spec.file_must_exist = (flags & 0x1000) != 0;
  spec.path_must_exist = (flags & 0x800) != 0;
  spec.overwrite_prompt = (flags & 0x2) != 0;
  return plat::chooser(spec, path, nullptr);
}

}  // namespace

void InputBoxGeometry(int desktop_w, int desktop_h, int* x, int* y, int* width, int* height) {
  int w = *width, h = *height;
  if (w < 2) w = (int)((float)desktop_w * 0.3f);
  else if (w < 250) w = 250;
  if (h < 2) h = 130;
  else if (h < 120) h = 120;
  if (*x < 0) *x = desktop_w / 2 - w / 2;
  if (*y < 0) *y = desktop_h / 2 - h / 2;
  *width = w;
  *height = h;
}

char* InputBoxDialog(unsigned long owner, const char* prompt, const char* text,
                     const char* title, int x, int y, int width, int height, uint32_t colour,
                     int password) {
  (void)owner;  // there is no console window to own the box
  if (!register_box_class()) {
    printf("%s@%i: RegisterClassEx failed\n", "dialogs.cpp", __LINE__);
    return nullptr;
  }
  if (console_can_ask()) {
    unregister_box_class();
    return console_input(prompt, text, title, password);
  }
  plat::Rect desk;
  plat::screen_rect(&desk);
  InputBoxGeometry(desk.right - desk.left, desk.bottom - desk.top, &x, &y, &width, &height);
  plat::InputBoxSpec spec;
  spec.prompt = prompt ? prompt : "";
  spec.text = text ? text : "";
  spec.title = title ? title : "";
  spec.x = x;
  spec.y = y;
  spec.width = width;
  spec.height = height;
  spec.colour = colour;
  spec.password = password != 0;
  std::string answer;
  plat::InputBoxEnd end = plat::input_box(spec, &answer);
  unregister_box_class();
  if (end == plat::InputBoxEnd::NoWindow) {
    plat::console_printf("%s@%i: CreateWindowEx failed 0x%x err:%li\n", "dialogs.cpp",
                         __LINE__, 0u, (long)plat::last_error());
    return nullptr;
  }
  if (end == plat::InputBoxEnd::NoAnswer) return nullptr;
  return strdup(answer.c_str());
}

int ShowMessageBox(const char* text, const char* caption, unsigned flags) {
  if (plat::display_available()) {
    int id = plat::message_box(text, caption, flags);
    if (id) return id;
  } else if (isatty(0)) {
    return console_message(text, caption, flags);
  }
  std::string line = text ? text : "";
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  fprintf(stderr, "%s: %s\n", caption ? caption : "", line.c_str());
  fflush(stderr);
  return 0;
}

std::string BuildFilterMask(const char* filter) {
  std::string mask;
  if (filter && *filter) {
    size_t full = strlen(filter);
    std::string copy(filter, full < kMaskMax ? full : kMaskMax);
    bool cut = full > kMaskMax;
    if (copy.find('|') == std::string::npos) {
      // Each comma-separated item twice: its own description and pattern.
      size_t start = 0;
      while (start < copy.size()) {
        size_t end = copy.find(',', start);
        bool last = end == std::string::npos;
        if (last) end = copy.size();
        std::string item = copy.substr(start, end - start);
        start = end + 1;
        if (item.empty()) continue;
        if (last && cut && filter[kMaskMax] != ',') break;  // an item cut short
        std::string pair = item + "|" + item + "|";
        if (mask.size() + pair.size() > kMaskMax) break;
        mask += pair;
      }
    } else {
      mask = copy;
      if (mask.back() != '|') mask += '|';
      if (cut || mask.size() > kMaskMax) {
        // Keep the pairs that are whole: up to the last "|" that ends a pattern.
        size_t keep = 0, bars = 0;
        for (size_t i = 0; i < mask.size() && i < kMaskMax; i++)
          if (mask[i] == '|' && ++bars % 2 == 0) keep = i + 1;
        mask.resize(keep);
      }
    }
  }
  if (mask.size() < 239) mask += "All Files (*.*)|*.*||";
  return mask;
}

char* FileOpenDialog(unsigned long owner, const char* filter, const char* title,
                     const char* folder, int flags) {
  (void)owner;
  std::string path;
  if (!file_dialog(filter, title, folder, flags, false, &path) || path.empty()) return nullptr;
  return ole_text(path);
}

char* FileSaveDialog(unsigned long owner, const char* filter, const char* title,
                     const char* folder, const char* fallback, int flags) {
  (void)owner;
  std::string path;
  if (!file_dialog(filter, title, folder, flags, true, &path)) path = fallback ? fallback : "";
  if (path.empty()) return nullptr;
  return ole_text(path);
}

char* BrowseForFolder(unsigned long owner, unsigned flags, const char* start,
                      const char* title) {
  (void)owner;
  (void)flags;
  const char* t = title && *title ? title : "Select a folder";
  std::string from = start_folder(start);
  std::string path;
  if (!plat::display_available()) {
    if (!isatty(0) || !console_path(t, from, &path)) return nullptr;
    return ole_text(path);
  }
  plat::ChooserSpec spec;
  spec.title = t;
  spec.folder = from;
  spec.folders_only = true;
  if (!plat::chooser(spec, &path, nullptr) || path.empty()) return nullptr;
  return ole_text(path);
}
