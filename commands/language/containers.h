// The dict, array, stack, store, unset and inspect commands, and the routines of theirs that
// other modules call.
#pragma once
#include <initializer_list>
#include <string>

#include "core/dovek.h"

class hash_table;

int dovekCommandUnset(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandInspect(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandDict(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandArray(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandArraySet(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandArrayToString(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandDim(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandStringToArray(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandStack(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandStore(dovekInterp* interp, int argc, char** argv, void* privdata);

// A dict variable's string form (new heap string), or NULL when var is no dict, has no
// table or no pairs.
char* dovekDictToString(dovekInterp* interp, dovekVar* var);
// 1 when name is a dict variable (its table, if any, emptied), else 0.
int dovekDictClear(dovekInterp* interp, const char* name);
// The dict text with the value at the key path replaced (new heap string) or NULL. depth is
// the counter shared by every recursion level; reset sets it to 0 first.
char* dovekDictSetNested(const char* text, char** keys, int keyCount, const char* value,
                         int reset);
// Stores the words of list as elements base, base+1, ... of name. 0 ok, 1 failure.
int dovekArraySetInt(dovekInterp* interp, const char* name, const char* list, long* count,
                     long base, int makeConst, int nocase);

namespace dovekcontainers {

// 1 when error reports marked verbose are made (verbose option or debugging on).
bool verboseOn();
// A word as the dict and array writers give it: "{}" when empty, in braces when it holds a
// blank or a tab, otherwise unchanged.
std::string braced(const char* word);
// As braced, but an empty word gives nothing.
std::string bracedOrNothing(const char* word);
// The string form of a table: its pairs in bucket order, each written as braced().
std::string tableString(hash_table* table);
// Removes the link record a name gives in its frame (current, global for "::"); the
// target and what it owns stay. false when the name gives no link record.
bool dropLinkRecord(dovekInterp* interp, const char* name);
// Runs a built-in handler with the given words.
int runWords(dovekInterp* interp, dovekCmdFunc func, std::initializer_list<std::string> words);

}  // namespace dovekcontainers
