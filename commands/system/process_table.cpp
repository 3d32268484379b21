// The handlers that the process and help module supplies for the registration order table.
#include "commands/modules.h"

const dovekBuiltinCommand dovekProcessCommands[] = {
    {nullptr, nullptr},
};
