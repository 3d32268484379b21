#include "core/globals.h"

#include <cstdlib>
#include <cstring>

#include "support/buffer.h"
#include "support/stack.h"

dovekInterp* _pglobal_interp = nullptr;
Stack* _global_call_trace = nullptr;

int _global_halt = 0;
int _global_quiet = 0;
int _global_debug = 0;
int _global_in_on_error = 0;
int _global_eval_nesting = 0;
int _global_eval_depth = 0;
long _global_line = 0;
long _global_expand_line = 0;
int _global_recursion_limit = 1000;
int _global_trace_log = 0;
int _global_ndebug = 0;

char _global_script_path[261] = "";
char _global_settings_path[261] = "";
char _global_host_name[261] = "";
char _global_cli_prompt[257] = "$u@$h$s$k$g";
char _global_lib_dir[261] = "";

char* _global_script = nullptr;
int _global_script_loaded = 0;
int _global_script_running = 0;

dovekLibModule* _global_lib_modules = nullptr;
int _global_lib_module_count = 0;

unsigned short _option_autoexec = 1;
unsigned int _option_console_echo = 0;
unsigned short _option_verbose = 1;
unsigned short _option_escape = 1;
unsigned short _option_flow_eval = 1;
unsigned short _option_preprocessor = 1;
unsigned int _option_stacktrace = 0;
unsigned int _option_breakpoint = 0;
unsigned short _option_fold_constants = 1;

unsigned int _option_push_slots[7] = {0, 0, 0, 0, 0, 0, 0};
int _option_push_filled = 0;

Stack* dovekCallTrace() {
    if (!_global_call_trace) _global_call_trace = new Stack(100, 1);
    return _global_call_trace;
}

dovekStoreEntry* _global_stores = nullptr;
int _global_store_count = 0;

void dovekClearStores() {
    for (int i = 0; i < _global_store_count; i++) {
        free(_global_stores[i].name);
        delete _global_stores[i].buffer;
    }
    free(_global_stores);
    _global_stores = nullptr;
    _global_store_count = 0;
}

void dovekResetGlobals() {
    dovekClearStores();
    _pglobal_interp = nullptr;
    if (_global_call_trace) _global_call_trace->clear();
    _global_halt = 0;
    _global_quiet = 0;
    _global_debug = 0;
    _global_in_on_error = 0;
    _global_eval_nesting = 0;
    _global_eval_depth = 0;
    _global_line = 0;
    _global_expand_line = 0;
    _global_recursion_limit = 1000;
    _global_trace_log = 0;
    _global_ndebug = 0;
    _global_script_path[0] = 0;
    _global_settings_path[0] = 0;
    _global_host_name[0] = 0;
    strcpy(_global_cli_prompt, "$u@$h$s$k$g");
    _global_lib_dir[0] = 0;
    free(_global_script);
    _global_script = nullptr;
    _global_script_loaded = 0;
    _global_script_running = 0;
    for (int i = 0; i < _global_lib_module_count; i++) free(_global_lib_modules[i].name);
    free(_global_lib_modules);
    _global_lib_modules = nullptr;
    _global_lib_module_count = 0;
    _option_autoexec = 1;
    _option_console_echo = 0;
    _option_verbose = 1;
    _option_escape = 1;
    _option_flow_eval = 1;
    _option_preprocessor = 1;
    _option_stacktrace = 0;
    _option_breakpoint = 0;
    _option_fold_constants = 1;
    memset(_option_push_slots, 0, sizeof _option_push_slots);
    _option_push_filled = 0;
}
