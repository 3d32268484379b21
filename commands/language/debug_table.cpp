// The handlers that the pointer, goto and debugging module supplies for the registration
// order table.
#include "commands/modules.h"

const dovekBuiltinCommand dovekDebugCommands[] = {
    {nullptr, nullptr},
};
