// The handlers that the console window, console text and keyboard module supplies for the
// registration order table.
#include "commands/modules.h"

const dovekBuiltinCommand dovekConsoleCommands[] = {
    {nullptr, nullptr},
};
