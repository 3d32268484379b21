// $-macros: words beginning with "$" in a text replaced by the date, the time, environment
// variables or the product name (the interactive prompt is expanded with them).
//
// *text is a heap string (malloc); the expansion replaces it with a new one.
#pragma once
#include <ctime>

// Expands every macro in *text for the time when; nothing for a NULL text, a NULL or empty
// *text or a NULL time.
void ExpandDollarMacros(char** text, const tm* when);
// The same with the current local time.
void ExpandDollarMacrosNow(char** text);
// Replaces every occurrence of name (found ignoring case) by value; nothing when value
// begins with name.
void ReplaceMacro(char** text, const char* name, const char* value);
// English ordinal suffix of n into out (3 bytes): "st", "nd", "rd", "th"; "" for n < 1.
char* OrdinalSuffix(int n, char* out);
// The same into a static buffer.
const char* OrdinalSuffixText(int n);
