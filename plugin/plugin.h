// The graphics plug-in's own state and the helpers its command handlers share. Everything
// here is internal to the plug-in (hidden); only the exports of main.cpp are visible.
//
// The state is plain process-wide data with constant initial values, so loading the library
// starts it afresh.
#pragma once
#include <cstdint>
#include <string>

#include "core/plugin_abi.h"
#include "platform/window.h"

#define DW_EXPORT extern "C" __attribute__((visibility("default")))

// The five command handlers (exported by name).
DW_EXPORT int halunCommandWin(dovekInterp* interp, int argc, char** argv, void* privdata);
DW_EXPORT int halunGetCSIDL(dovekInterp* interp, int argc, char** argv, void* privdata);
DW_EXPORT int halunINI(dovekInterp* interp, int argc, char** argv, void* privdata);
DW_EXPORT int halunCommandBellcode(dovekInterp* interp, int argc, char** argv, void* privdata);
DW_EXPORT int halunCommandRGB(dovekInterp* interp, int argc, char** argv, void* privdata);

namespace dw {

// ---- Start-up and shared conventions (main.cpp) ---------------------------------------

// The routines handed over by the program; all empty until `_export_common_routines`.
extern dovekCommonRoutines g_routines;
// The source-line marker: handlers write their current line into it; exception texts
// print it.
extern long g_line;
#define DW_MARK() (::dw::g_line = __LINE__)

// The link check run before the commands that need the interpreter: 0 when linked, else 1
// (after the exception report).
int dovek_init(dovekInterp* interp);
// The plug-in's exception report, in red; always printed. Answers 1.
int ReportException(const char* where, const char* detail);

// Sets the interpreter's result (a copy of the text) through the routine table.
void setResult(dovekInterp* interp, const char* text);
void setResultf(dovekInterp* interp, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Writes to standard output (the program's console).
void out(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The "Syntax is" text of a missing word.
void syntaxIs(char** argv);
// A message box (the platform's; on a terminal without a display the console's; else a line
// on standard error). flags as the message box takes them: by default an information box
// brought to the front.
void messageBox(const char* title, const char* text, unsigned flags = 0x10040);
// The runtime's atol (32 bits, wrapping).
long num(const char* text);

// ---- Window (window.cpp) --------------------------------------------------------------

struct WindowState {
  plat::WindowId handle = 0;
  int open = 0;
  int active = 0;
  int class_registered = 0;
  char class_name[256] = "WindowsScreenSaverClass";
  int x = 0, y = 0, width = 800, height = 600;
  int move_quits = 0;
  int focus_quits = 0;
  int preview = 0;
  int button_move_quits = 1;
  int last_x = 0, last_y = 0;
  long paint_counter = 0;
  long call_counter = 0;
};
extern WindowState g_win;

// Waits ms milliseconds on the installed clock while taking the thread's messages; ends
// early once a close request or a quit message was taken.
void waitWithMessages(uint32_t ms);

// The window subcommands; each answers true when it handled the subcommand.
bool windowSubcommand(dovekInterp* interp, int argc, char** argv, int* code);

// ---- Drawing (drawing.cpp) ------------------------------------------------------------

struct DrawState {
  long x = 0, y = 0;
  int cell_mode = 1;
  long cell_size = 20;
  long columns = 0, rows = 0;
  uint32_t fg = 0xA9A9A9;
  uint32_t bg = 0x000000;
  char* font_name = nullptr;  // owned copy, or none
  int bold = 0, italic = 0, underline = 0;
};
extern DrawState g_draw;

// Recounts columns and rows for a client area (at `create`).
void countCells(int width, int height);
bool drawingSubcommand(dovekInterp* interp, int argc, char** argv, int* code);
// Frees what the drawing state owns (at unload).
void freeDrawState();

}  // namespace dw
