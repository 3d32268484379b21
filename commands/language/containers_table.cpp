// The handlers that the dict, array, stack, store and unset module supplies for the
// registration order table.
#include "commands/modules.h"

const dovekBuiltinCommand dovekContainerCommands[] = {
    {nullptr, nullptr},
};
