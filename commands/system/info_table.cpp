// The handlers that the HTTP, system information and info module supplies for the
// registration order table.
#include "commands/modules.h"

const dovekBuiltinCommand dovekInfoCommands[] = {
    {nullptr, nullptr},
};
