// The help viewer over the manual file and its two commands.
#pragma once
#include "core/dovek.h"

enum { DOVEK_HELP_SHOW = 0, DOVEK_HELP_FIND = 1 };

// Shows topic of the manual fileName page by page (mode DOVEK_HELP_SHOW: answers the lines
// shown) or lists the topics whose lines hold the keyword topic, once each and sorted
// (DOVEK_HELP_FIND: answers their number; lines saying "see also" are passed over while
// skipSeeAlso is set). 0 for an empty file name or topic, -1 when the file cannot be opened.
int dovekHelpViewer(dovekInterp* interp, const char* fileName, const char* topic, int mode,
                    int skipSeeAlso, int codeColour);

int dovekCommandHelp(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandFind(dovekInterp* interp, int argc, char** argv, void* privdata);
