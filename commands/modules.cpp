// The command modules whose handlers dovekRegisterCommands looks up by name (see
// core/register.h). Each table lives in its module's own file.
#include "commands/modules.h"

const dovekBuiltinCommand* const dovekModuleCommandTables[] = {
    dovekListCommands,   dovekConsoleCommands,   dovekTimeCommands,   dovekDialogCommands,
    dovekFileCommands,   dovekScriptCommands,    dovekStringCommands, dovekContainerCommands,
    dovekBinaryCommands, dovekValueCommands,     dovekDebugCommands,  dovekProcessCommands,
    dovekInfoCommands,
};
const int dovekModuleCommandTableCount =
    (int)(sizeof dovekModuleCommandTables / sizeof dovekModuleCommandTables[0]);
