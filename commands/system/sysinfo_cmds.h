// System information commands: rights and the account, process ids and memory, the
// environment, the system's last error, raw heap blocks, the network words, and the
// Windows-version text and GUID maker that `info` also answers with.
#pragma once
#include <string>

#include "core/dovek.h"

int dovekCommandElevate(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsElevated(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandIsAdmin(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandUsername(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandGetsid(dovekInterp* interp, int argc, char** argv, void* privdata);
// `hostname` and the network words of `info` (argv[0] is the word asked for).
int dovekCommandHostname(dovekInterp* interp, int argc, char** argv, void* privdata);
// `pid` (exactly that word) and `tid`.
int dovekCommandPid(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandMemUsed(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandSetenv(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandGetenv(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandGetWinError(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandWinError(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandSysfree(dovekInterp* interp, int argc, char** argv, void* privdata);
// `malloc`, `free`, `memcpy` and `memset`, over the checked block registry.
int dovekCommandMemory(dovekInterp* interp, int argc, char** argv, void* privdata);
int dovekCommandUtil(dovekInterp* interp, int argc, char** argv, void* privdata);

// The Windows-version text: "Windows <name> [<major.minor>.<build>] (SPn) 64 bit", with
// list the same parts as a list; truever takes the true major and minor.
std::string dovekWinVerString(bool truever, bool list);
// `info winver ?-list? ?-vernum? ?-truever?` (options anywhere among the words).
int dovekInfoWinver(dovekInterp* interp, int argc, char** argv, void* privdata);
// A new random GUID in upper-case hex (36 characters), "" when none could be made.
std::string dovekNewGuid();

// Helpers of this module and of `info`.
namespace dovekinfo {
// Makes text the result; answers 0.
inline int answer(dovekInterp* interp, const std::string& text) {
    dovekSetResult(interp, text.c_str());
    return 0;
}
}  // namespace dovekinfo
