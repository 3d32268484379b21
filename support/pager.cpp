#include "support/pager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "support/console.h"
#include "support/strings.h"

namespace {

// The colourer's state, kept across calls so that a string or a block comment can run over
// several lines.
bool g_in_string = false;
bool g_in_block = false;

constexpr int kNone = -1;  // no previous character

bool alnum(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool word_char(int c) { return c != kNone && (alnum(c) || c == '_'); }
// A character that keeps a keyword from ending at it.
bool joins_keyword(char c) { return alnum((unsigned char)c) || c == '_' || c == '.'; }
bool in_set(char c, const char* set) { return c && strchr(set, c) != nullptr; }

void put(const char* text, size_t n) { plat::console_write(text, n); }
void put(char c) { plat::console_write(&c, 1); }

bool same_text(const char* at, const char* word, size_t n, int nocase) {
  return nocase ? str_nicmp(at, word, n) == 0 : strncmp(at, word, n) == 0;
}

// The length of the keyword entry that matches at text (0 for none); *shown receives the
// text to print and *colour its attribute.
size_t match_keyword(const char* text, char** keywords, int count, int nocase, int keywordcolour,
                     int base, const char** shown, int* colour) {
  if (!keywords) return 0;
  for (int k = 0; k < count; k++) {
    const char* entry = keywords[k];
    if (!entry || !*entry) continue;
    if (entry[0] == '#') {
      size_t n = strlen(entry + 1);
      if (n == 0 || !same_text(text, entry + 1, n, nocase) || joins_keyword(text[n])) continue;
      *shown = entry + 1;
      *colour = base | 13;
      return n;
    }
    size_t n = strlen(entry);
    if (!same_text(text, entry, n, nocase)) continue;
    if (!isoperatorchar(entry) && joins_keyword(text[n])) continue;
    *shown = text;
    *colour = base | keywordcolour;
    return n;
  }
  return 0;
}

}  // namespace

int ColourListing(int reset, char** keywords, int count, const char* text, int mark,
                  int keywordcolour, int base, int stringcolour, int nocase) {
  if (reset) {
    g_in_string = false;
    g_in_block = false;
    return 0;
  }
  if (text && *text) {
    if (g_in_string) SetTextColour(stringcolour);
    int prev = kNone;
    size_t i = 0;
    while (text[i]) {
      char c = text[i];
      if (!g_in_string && c == '#') {
        // A comment up to the next carriage return, which is passed over.
        SetTextColour(2);
        size_t end = i;
        while (text[end] && text[end] != '\r') end++;
        put(text + i, end - i);
        ResetTextColour();
        i = text[end] ? end + 1 : end;
        continue;
      }
      if (g_in_block) {
        SetTextColour(2);
        if (c == '*' && text[i + 1] == '/') {
          put("*/", 2);
          ResetTextColour();
          g_in_block = false;
          i += 2;
        } else {
          put(c);
          i++;
        }
        continue;
      }
      if (!g_in_string && c == '/' && text[i + 1] == '*') {
        g_in_block = true;
        SetTextColour(2);
        size_t end = i;
        while (text[end] && !(text[end] == '*' && text[end + 1] == '/')) end++;
        put(text + i, end - i);
        i = end;
        if (text[end]) {
          put("*/", 2);
          ResetTextColour();
          g_in_block = false;
          i += 2;
        }
        continue;
      }
      if (!g_in_string && !word_char(prev) && in_set(c, "01234567890.")) {
        SetTextColour(6);
        size_t end = i;
        while (in_set(text[end], "0123456789abcdefABCDEF.xob")) end++;
        put(text + i, end - i);
        ResetTextColour();
        i = end;
        continue;
      }
      if (!g_in_string && in_set(c, "[]{}();")) {
        SetTextColour(15);
        put(c);
        ResetTextColour();
        prev = (unsigned char)c;
        i++;
        continue;
      }
      if (!g_in_string && c == '$') {
        // A variable reference; the character that ends it is looked at again.
        SetTextColour(10);
        int depth = 0;
        size_t end = i;
        for (; text[end]; end++) {
          char ch = text[end];
          if (depth > 0) {
            if (ch == '\r' || ch == '\n') break;
            if (ch == '{') depth++;
            else if (ch == '}') depth--;
            continue;
          }
          if (ch == '}') break;
          if (!alnum((unsigned char)ch) && !in_set(ch, "$:_.{")) break;
          if (ch == '{') depth++;
        }
        put(text + i, end - i);
        ResetTextColour();
        i = end;
        prev = kNone;
        continue;
      }
      if (c == '"' && prev != '\\') {
        if (!g_in_string) {
          SetTextColour(stringcolour);
          put(c);
          g_in_string = true;
        } else {
          g_in_string = false;
          SetTextColour(stringcolour);
          put(c);
          ResetTextColour();
        }
        i++;
        continue;
      }
      if (!g_in_string && in_set(c, "+-*/%^~!<>=?")) {
        SetTextColour(base | 11);
        put(c);
        ResetTextColour();
        prev = (unsigned char)c;
        i++;
        continue;
      }
      if (!g_in_string && !word_char(prev)) {
        const char* shown = nullptr;
        int colour = 0;
        size_t n = match_keyword(text + i, keywords, count, nocase, keywordcolour, base, &shown,
                                 &colour);
        if (n) {
          SetTextColour(colour);
          put(shown, shown == text + i ? n : strlen(shown));
          ResetTextColour();
          i += n;
          continue;
        }
      }
      if (g_in_string && c == '\r') put("\\r", 2);
      else if (g_in_string && c == '\n') put("\\n", 2);
      else put(c);
      // An escaped backslash escapes nothing after it.
      prev = (c == '\\' && prev == '\\') ? kNone : (unsigned char)c;
      i++;
    }
  }
  if (mark) {
    SetTextColour(15);
    put("\x11\xD9", 2);
  }
  ResetTextColour();
  put("\r\n", 2);
  return 0;
}

namespace {

constexpr const char kMorePrompt[] = "-- More (PgUp, PgDn, Home, End, Esc quits) --";
constexpr const char kEndBanner[] = "-- End - ESC to Close --";
constexpr int kBannerAttribute = 0x70;

// Lines per page: two rows stay for the prompt. A console of one or two rows still shows a
// line per page.
int page_length(int count) { return std::max(1, std::min(ConsoleHeight() - 2, count)); }

void show_line(const char* line, int i, int titlecolour, int mark, int title, char** keywords,
               int keywordcount) {
  if (!line) line = "";
  if (i == 0 && title) {
    int attr = titlecolour;
    if (!((attr & 0x80) && !(attr & 0x18))) attr = (attr & ~0x0F) | 15;
    SetTextColour(attr);
    ConsolePrintf("%-79s", line);
    ResetTextColour();
    put("\r\n", 2);
  } else if (keywords && keywordcount >= 1) {
    ColourListing(0, keywords, keywordcount, line, mark, 11, 0, 14, 0);
  } else {
    put(line, strlen(line));
    put("\r\n", 2);
  }
}

void wipe_line() {
  put('\r');
  FillToEol(' ');
}

}  // namespace

int PageText(char** lines, int count, int titlecolour, int /*ignored1*/, int /*ignored2*/,
             int mark, int paging, int title, char** keywords, int keywordcount) {
  if (!lines || !lines[0]) return 0;
  // Output that is not a terminal is written whole: no prompt waits for a reader.
  paging = paging && plat::console_is_terminal();
  ResetTextColour();
  ClearScreen(' ', -1);
  ColourListing(1, nullptr, 0, nullptr, 0, 0, 0, 0, 0);
  int key = 0;
  int start = 0;
  int page = page_length(count);
  for (;;) {
    for (int i = start; i < count; i++) {
      page = page_length(count);
      show_line(lines[i], i, titlecolour, mark, title, keywords, keywordcount);
      plat::console_flush();
      if (!paging || i == 0 || (i + 1) % page != 0) continue;
      key = PromptKey(kMorePrompt, 7, 0);
      GotoXY(WhereX() + 1, WhereY() - 1);
      FillToEol(' ');
      GotoXY(WhereX() + 1, WhereY() - 1);
      put('\r');
      if (key == 27) {
        wipe_line();
        return 27;
      }
      if (key != 224) continue;
      key = plat::console_getch();
      switch (key) {
        case 71:  // Home
          ClearScreen(' ', -1);
          ColourListing(1, nullptr, 0, nullptr, 0, 0, 0, 0, 0);
          i = -1;
          break;
        case 80:  // Down
        case 81:  // PgDn
          ClearScreen(' ', -1);
          break;
        case 79:  // End
          ClearScreen(' ', -1);
          i = count - (count % page) - 1;
          break;
        case 72:  // Up
        case 73:  // PgUp
          ClearScreen(' ', -1);
          i = std::max(i - 2 * page + 1, 0) - 1;
          ColourListing(1, nullptr, 0, nullptr, 0, 0, 0, 0, 0);
          break;
        default: break;
      }
    }
    plat::console_flush();
    if (!paging) return key;
    SetTextColour(kBannerAttribute);
    put(kEndBanner, sizeof kEndBanner - 1);
    ResetTextColour();
    FillToEol(' ');
    plat::console_flush();
    key = plat::console_getch();
    if (key == 27) {
      wipe_line();
      return 27;
    }
    if (key == 224) {
      key = plat::console_getch();
      if (key == 72 || key == 73) start = std::max(count - (count % page) - page, 0);
      else if (key == 71) start = 0;
    }
    ResetTextColour();
    ClearScreen(' ', -1);
  }
}

void ShowLogo(int barcolour, int foreground, int background) {
  SetTextColour((barcolour & ~0x0F) | 15);
  ConsolePrintf("%-79s", " Dovek 1.27 - a Tcl-style script language - released 14 May 2023");
  SetTextColour(foreground | background);
  put("\r\n\r\n", 4);
}
