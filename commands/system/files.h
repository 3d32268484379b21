// The file and folder commands: whole-file writes, renames, copies and moves, sizes and
// existence tests, folders, the current folder, wildcard listings, full paths, shortcut
// targets and drive information; and the workers that `file` calls.
#pragma once
#include <cstdint>

#include "core/dovek.h"

int dovekCommandWritefile(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandRen(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandCopyfile(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandMovefile(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandFilesize(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandMkdir(dovekInterp* interp, int argc, char** argv, void* privdata);  // md mkdir
int dovekCommandMkdirs(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandMktemp(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandRmdir(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsFile(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsDir(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandCd(dovekInterp* interp, int argc, char** argv, void* privdata);  // cd chdir cd..
int dovekCommandGetcwd(dovekInterp* interp, int argc, char** argv, void* privdata);  // getcwd pwd
int dovekCommandUnlink(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandGlob(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLs(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandNormalPath(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLinkToPath(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandDiskfree(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandDisktype(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandDiskstat(dovekInterp* interp, int argc, char** argv, void* privdata);

// `file exists`: words from "exists" on (exactly one path).
int dovekCommandFileExists(dovekInterp* interp, int argc, char** argv, void* privdata);
// Removes one pair of enclosing braces in place (only when text starts with "{" and ends
// with "}"). Answers text.
char* dovekStripOuterBraces(char* text);
// Lists the entries that spec's file part (default "*.*") matches in its folder (default
// ".") and, recursively, in every sub-folder (folder links are not followed): each taken
// entry (its attributes, plus 0x100 for a plain file, meet mask) is appended to *vec (a
// string vector of *count slots): with details its creation time and size, then the folder
// (withPath) and the name. Stops descending once most (>= 1) entries are listed. Answers
// the number of entries.
int dovekListDirectory(const char* spec, int withPath, int withDetails, char*** vec, int* count,
                       int most, uint32_t mask);
