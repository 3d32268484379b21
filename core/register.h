// Registration of the built-in commands and the start-up variables of a new interpreter.
#pragma once
#include "core/dovek.h"

// One row of the registration order: a command name and its handler. A row whose handler
// is not written yet holds nullptr and is skipped by dovekRegisterCommands.
struct dovekBuiltinCommand {
    const char* name;
    dovekCmdFunc func;
};

// Every built-in command in registration order (434 rows for 433 names: "stack" appears
// twice and its second registration is refused; "exit" is the last row).
extern const dovekBuiltinCommand dovekBuiltinCommands[];
extern const int dovekBuiltinCommandCount;

// Command modules supply the handlers of their own rows: each module defines one table of
// {name, handler} rows ending with a {nullptr, nullptr} row, and every name in it is a row
// of dovekBuiltinCommands that holds nullptr there. The order table still decides the order.
extern const dovekBuiltinCommand* const dovekModuleCommandTables[];
extern const int dovekModuleCommandTableCount;

// The handler of a row: its own, else the one a module supplies for its name (nullptr when
// neither has one).
dovekCmdFunc dovekBuiltinHandler(const dovekBuiltinCommand& row);

// Registers every row that has a handler (private data NULL, kind 0), leaving out "exit"
// when noExit is not 0. Answers the answer of the last registration made (0 when none).
int dovekRegisterCommands(dovekInterp* interp, unsigned short noExit);

// Creates the start-up variables in the interpreter's current frame. vector is a string
// vector of count slots whose slot 0 is skipped; slot 1 is the program path and slots 2..
// the process arguments. vector may be NULL (count is then taken as 0). Answers the answer
// of the last assignment.
int dovekSetStartupVars(dovekInterp* interp, int count, char** vector);

// The build stamp given to `tcl_date`: "yyyy/Mmm/dd@hh:mm:ss" (static text).
const char* dovekBuildStamp();
