// Process-wide state of the interpreter, shared by every interpreter of the process (the
// host's, the preprocessor's private one, the children of `interp`). All of it lives here,
// with one reset that tests call to start from the initial states.
#pragma once

class Buffer;
class Stack;
struct dovekInterp;

// The interpreter most recently initialised (dovekInitInterp sets it).
extern dovekInterp* _pglobal_interp;

// The call trace: a string stack of capacity 100 that owns its strings. The evaluator pushes
// and pops command texts while the option stacktrace is on; the error reporter prints it.
// Created on first use by dovekCallTrace().
Stack* dovekCallTrace();
extern Stack* _global_call_trace;

// Switches and counters.
extern int _global_halt;            // single-stepping
extern int _global_quiet;           // the next error report is silent
extern int _global_debug;           // debugging
extern int _global_in_on_error;     // the script's on_error command is running
extern int _global_eval_nesting;    // command handlers in progress (all interpreters)
extern int _global_eval_depth;      // nested dovekEval calls in progress
extern long _global_line;           // source-line marker printed by exception reports
extern long _global_expand_line;    // line of the last "{*}" the preprocessor met (0: none)
extern int _global_recursion_limit; // procedure frames allowed above the global frame (1000)
extern int _global_trace_log;       // traced command lines go to "trace.log"
extern int _global_ndebug;          // macro ndebug defined: debug print and assert are silent

// Texts.
extern char _global_script_path[261];    // script file last read by source or load
extern char _global_settings_path[261];  // settings file for `option reset` (never set)
extern char _global_host_name[261];      // host name for the command-line prompt (never set)
extern char _global_cli_prompt[257];     // command-line prompt format
extern char _global_lib_dir[261];        // plug-in folder (never set)

// The script kept by `load` for `run`.
extern char* _global_script;        // heap text or NULL
extern int _global_script_loaded;
extern int _global_script_running;

// Loaded plug-ins in load order.
struct dovekLibModule {
    char* name;    // owned base name
    void* handle;  // library handle
};
extern dovekLibModule* _global_lib_modules;
extern int _global_lib_module_count;

// The named text stores of `store`, in creation order: shared by every interpreter and
// kept until a script takes or clears them (and by the reset).
struct dovekStoreEntry {
    char* name;      // owned; NULL for the unnamed store
    Buffer* buffer;  // owned
};
extern dovekStoreEntry* _global_stores;
extern int _global_store_count;
// Frees every store and empties the table.
void dovekClearStores();

// Option flags (initial states in comments).
extern unsigned short _option_autoexec;      // 1: unknown commands run through the shell
extern unsigned int _option_console_echo;    // 0
extern unsigned short _option_verbose;       // 1: error reports are printed
extern unsigned short _option_escape;        // 1
extern unsigned short _option_flow_eval;     // 1: stored inverted; 1 = option "expression" off
extern unsigned short _option_preprocessor;  // 1
extern unsigned int _option_stacktrace;      // 0
extern unsigned int _option_breakpoint;      // 0
extern unsigned short _option_fold_constants;  // 1: the expression decomposer folds constants

// Push slots of `option`: one saved value per option, filled on the first `option` call.
// Order: autoexec, echo, escape, expression, preprocessor, stacktrace, breakpoint.
extern unsigned int _option_push_slots[7];
extern int _option_push_filled;

// Puts every item above back to its initial state (frees the kept script, empties the call
// trace and the plug-in table). _pglobal_interp becomes NULL.
void dovekResetGlobals();
