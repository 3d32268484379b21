// The info command: questions about the interpreter (variables, procedures, frames, the
// command counter, the running script) and about the machine (memory, drives, the Windows
// version text, the account, the network words, monitors).
#pragma once
#include <cstdint>

#include "core/dovek.h"

int dovekCommandInfo(dovekInterp* interp, int argc, char** argv, void* privdata);

// The memory figures `info` answers, in bytes (0 when a figure cannot be read).
struct dovekMemoryStatus {
    uint64_t total = 0, avail = 0;            // physical memory
    uint64_t total_page = 0, avail_page = 0;  // physical memory and swap
    uint64_t total_virtual = 0, avail_virtual = 0;  // this process's address space
};
dovekMemoryStatus dovekReadMemoryStatus();
