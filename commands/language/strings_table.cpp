// The handlers that the string, format and scan module supplies for the registration order
// table.
#include "commands/modules.h"

const dovekBuiltinCommand dovekStringCommands[] = {
    {nullptr, nullptr},
};
