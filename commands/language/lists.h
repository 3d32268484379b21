// The list commands (building, indexing, editing, searching, sorting, converting), the
// random-number commands and the expression-inspection commands, with the helpers they
// share.
#pragma once
#include <string>

#include "core/dovek.h"

// ---- Core list commands
int dovekCommandList(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandArgs(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLlength(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLcount(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsList(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLindex(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLRange(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLappend(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLassign(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLset(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLReplace(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLRemove(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLReverse(dovekInterp* interp, int argc, char** argv, void* privdata);
// lpush, lpop, lpeek and ltail (told apart by argv[0]).
int dovekCommandLPushPop(dovekInterp* interp, int argc, char** argv, void* privdata);

// ---- Search and sort
int dovekCommandLSearch(dovekInterp* interp, int argc, char** argv, void* privdata);
// in and ni (told apart by argv[0]).
int dovekCommandInNi(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLsort(dovekInterp* interp, int argc, char** argv, void* privdata);

// ---- Conversion and generation
int dovekCommandJoin(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandSplit(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandRange(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLmap(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandLrand(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandArrayToList(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandListToArray(dovekInterp* interp, int argc, char** argv, void* privdata);
// The index lrand -norepeat answered last (-1 before any); tests put it back.
extern long dovekLastLrandIndex;

// ---- Random numbers
int dovekCommandSrand(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandRnd(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandRnd64(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandRndseq(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandRandomstr(dovekInterp* interp, int argc, char** argv, void* privdata);
// The value rndseq answered last (0 before any); tests put it back.
extern long long dovekLastRndseq;

// ---- Expression inspection
int dovekCommandExplain(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandFunctions(dovekInterp* interp, int argc, char** argv, void* privdata);

// ---- Helpers
// An index word against the last index: a word not beginning with "end" (any case) is read
// as a number; "end" is lastIndex; "end-N" is lastIndex - N, at least 0; any other text after
// "end" gives 0.
long dovekParseEndIndex(const char* text, long lastIndex);
// In place: when text holds "{" and its last brace character is "}", removes everything up
// to and including the first "{" and from that last "}" on. Answers text.
char* dovekStripElementBraces(char* text);
// The list text with the element at the index path replaced by value ("{}" for an empty
// value), every level written again as a list. status: 0 done; 1 an inner index beyond its
// list; 2 no index for the last level; 3 the last index outside its list. The text is then
// empty.
std::string dovekListSetNested(const char* text, const long* indices, int count, int depth,
                               const char* value, int* status);

// Appends an element written with the blank rule: braced when it holds a blank or a tab,
// unchanged otherwise.
void dovekAppendBlankRule(std::string& out, const char* element);
// Replaces a variable record's value with text and carries it along its links, so that a
// variable reached through upvar or global changes where it lives. 0 done, 1 no memory.
int dovekAssignInPlace(dovekVar* var, const std::string& text);

// A string vector filled by a list reader, freed when it goes.
struct dovekWordVector {
    char** v = nullptr;
    int n = 0;
    dovekWordVector() = default;
    ~dovekWordVector();
    dovekWordVector(const dovekWordVector&) = delete;
    dovekWordVector& operator=(const dovekWordVector&) = delete;
};
