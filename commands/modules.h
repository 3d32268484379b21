// The tables of the command modules (see core/register.h): each is defined in its module's
// own file and listed in dovekModuleCommandTables.
#pragma once
#include "core/register.h"

extern const dovekBuiltinCommand dovekListCommands[];
extern const dovekBuiltinCommand dovekConsoleCommands[];
extern const dovekBuiltinCommand dovekTimeCommands[];
extern const dovekBuiltinCommand dovekDialogCommands[];
extern const dovekBuiltinCommand dovekFileCommands[];
extern const dovekBuiltinCommand dovekScriptCommands[];
extern const dovekBuiltinCommand dovekStringCommands[];
extern const dovekBuiltinCommand dovekContainerCommands[];
extern const dovekBuiltinCommand dovekBinaryCommands[];
extern const dovekBuiltinCommand dovekValueCommands[];
extern const dovekBuiltinCommand dovekDebugCommands[];
extern const dovekBuiltinCommand dovekProcessCommands[];
extern const dovekBuiltinCommand dovekInfoCommands[];
