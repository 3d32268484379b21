// Console text tools: the syntax colourer that lists one line of script text, the pager of
// an array of lines with its "more" prompt and page keys, and the product's banner bar.
// Everything goes to standard output through the console (colours as console attributes:
// low four bits foreground, next four background).
#pragma once

// With reset set only clears the colourer's state (the in-string and in-block-comment flags,
// which otherwise carry over from one call to the next). Else prints text in colour and ends
// the line (with mark: the line-end mark first). keywords: count texts, tried in order (may
// be null); an entry beginning with "#" is printed as its own text in base | 13, others in
// base | keywordcolour; nocase compares them without regard to case. Answers 0.
int ColourListing(int reset, char** keywords, int count, const char* text, int mark,
                  int keywordcolour, int base, int stringcolour, int nocase);

// Shows count lines (title: line 0 as a bar in titlecolour; with keywords every other line
// through the colourer). With paging, and only when standard output is a terminal, a prompt
// follows every page and the end banner waits for Esc; page keys are PgUp, PgDn, Down, Home
// and End. Answers the last key read: 27 when Esc ended it, 0 when no key was read (also for
// null lines). The fourth and fifth values are not used.
int PageText(char** lines, int count, int titlecolour, int ignored1, int ignored2, int mark,
             int paging, int title, char** keywords, int keywordcount);

// Prints the product's banner line in barcolour (bright white text), then sets
// foreground | background and leaves a blank line.
void ShowLogo(int barcolour, int foreground, int background);
