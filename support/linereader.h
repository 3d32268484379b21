// The line reader: one text line at a time from an open runtime stream, as the stream
// commands and the help viewer read them.
#pragma once
#include <cstdio>

// Reads one line of at most maxlen characters into buf (maxlen + 1 bytes). CR is dropped;
// tabwidth >= 1 turns each tab into that many blanks (a fixed count), 0 keeps tabs. With
// skiprest the rest of a longer line is thrown away up to its line feed (or a 0xFF byte, or
// the end of the file); after 200000 thrown-away characters a loop-guard line is printed and
// -1 answered. Answers -1 when the stream's end-of-file flag was already set (buf is left as
// it was), 0 when buf is null, else the last character read: 10 after a line end and also
// for a last line without one, -1 at the end of the file with nothing stored, the character
// that ended the throwing-away, or the last character stored of a line cut at maxlen without
// skiprest (its rest stays in the stream).
int fgetstr(FILE* stream, char* buf, int maxlen, int tabwidth, int skiprest);
