// The handlers that the binary value, encoding and file module supplies for the registration
// order table.
#include "commands/modules.h"

const dovekBuiltinCommand dovekBinaryCommands[] = {
    {nullptr, nullptr},
};
