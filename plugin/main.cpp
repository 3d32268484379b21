// The graphics plug-in dovek_win: its exports, the routines the program hands it, the link
// check its commands run first, its exception report and the conventions its handlers share.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/console.h"
#include "plugin/plugin.h"
#include "support/dialogs.h"
#include "support/console.h"
#include "support/crtnum.h"

namespace dw {

dovekCommonRoutines g_routines = {};
long g_line = 0;

namespace {

// Set once every command the plug-in relies on was found; cleared only by unloading.
unsigned short g_linked = 0;
// The records found by the link check (kept, never used further).
dovekCmd* g_linked_commands[6] = {};

const char* const kLinkedNames[6] = {"eval", "vars", "subst", "set", "expr", "run"};

}  // namespace

int ReportException(const char* where, const char* detail) {
  SetTextColour(12);
  plat::console_printf("\r\nException in [%s] at line %li", where ? where : "", g_line);
  if (detail && *detail) plat::console_printf(" (%s)", detail);
  SetTextColour(7);
  plat::console_printf("\n");
  return 1;
}

int dovek_init(dovekInterp* interp) {
  if (g_linked) return 0;
  DW_MARK();
  try {
    if (!g_routines.getCommand) throw std::exception();
    for (int i = 0; i < 6; i++) {
      g_linked_commands[i] = g_routines.getCommand(interp, kLinkedNames[i]);
      if (!g_linked_commands[i]) {
        std::string where = std::string("dovek_init: ") + kLinkedNames[i] + " not linked\n";
        ReportException(where.c_str(), nullptr);
        return 1;
      }
    }
  } catch (...) {
    ReportException("dovek_init: Exception", nullptr);
    return 1;
  }
  g_linked = 1;
  return 0;
}

void setResult(dovekInterp* interp, const char* text) {
  if (g_routines.setResult) g_routines.setResult(interp, text ? text : "", 0);
}

void setResultf(dovekInterp* interp, const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  setResult(interp, buf);
}

void out(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  plat::console_vprintf(format, ap);
  va_end(ap);
}

void syntaxIs(char** argv) { out("%s %s: Syntax is: %s \n", argv[0], "", argv[0]); }

void messageBox(const char* title, const char* text, unsigned flags) {
  plat::console_flush();
  ShowMessageBox(text, title, flags);
}

long num(const char* text) { return crt_atol(text); }

}  // namespace dw

// ---- Exports ---------------------------------------------------------------------------

namespace {

const char* g_command_list[] = {"win", "get_csidl", "ini", "bellcode", "rgb", nullptr};
const char* g_function_list[] = {"halunCommandWin", "halunGetCSIDL", "halunINI",
                                 "halunCommandBellcode", "halunCommandRGB"};

// Frees what the plug-in owns when the library is unloaded.
__attribute__((destructor)) void unloadPlugin() { dw::freeDrawState(); }

}  // namespace

DW_EXPORT int _get_dll_version() { return 109; }
DW_EXPORT const char* _get_dll_date() { return "20230512"; }
DW_EXPORT const char* _get_dll_comment() { return "Console Window Graphics Plugin"; }
DW_EXPORT int _get_export_count() { return 5; }
DW_EXPORT const char** _get_command_list() { return g_command_list; }
DW_EXPORT const char** _get_function_list() { return g_function_list; }

DW_EXPORT int _export_common_routines(
    dovekGetVarFn getVar, dovekSetVarFn setVar, dovekAppendStrFn appendStr,
    dovekFreeStrFn freeStr, dovekFrameAtLevelFn frameAtLevel, dovekFindCommandFn findCommand,
    dovekGetCommandFn getCommand, dovekTokeniseFn tokenise, dovekFreeArgvFn freeArgv,
    dovekSetResultFn setResult, dovekMallocFn hostMalloc, dovekFreeFn hostFree,
    dovekGetArrayElementFn getArrayElement, dovekSetArrayElementFn setArrayElement,
    dovekAddArgvFn addArgv, dovekUnsetVarFn unsetVar, dovekSetEngineFn setEngine) {
  dovekCommonRoutines& r = dw::g_routines;
  r = dovekCommonRoutines{getVar,      setVar,          appendStr,       freeStr,
                          frameAtLevel, findCommand,    getCommand,      tokenise,
                          freeArgv,    setResult,       hostMalloc,      hostFree,
                          getArrayElement, setArrayElement, addArgv,     unsetVar,
                          setEngine};
  const void* given[17] = {
      (const void*)getVar,          (const void*)setVar,     (const void*)appendStr,
      (const void*)freeStr,         (const void*)frameAtLevel, (const void*)findCommand,
      (const void*)getCommand,      (const void*)tokenise,   (const void*)freeArgv,
      (const void*)setResult,       (const void*)hostMalloc, (const void*)hostFree,
      (const void*)getArrayElement, (const void*)setArrayElement, (const void*)addArgv,
      (const void*)unsetVar,        (const void*)setEngine};
  int count = 0;
  for (const void* p : given)
    if (p) count++;
  return count;
}

DW_EXPORT int _lib_cleanup(int) { return dw::g_win.open ? DOVEK_LIB_BUSY : 0; }
