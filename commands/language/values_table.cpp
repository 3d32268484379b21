// The handlers that the search, number and variable value module supplies for the
// registration order table.
#include "commands/modules.h"

const dovekBuiltinCommand dovekValueCommands[] = {
    {nullptr, nullptr},
};
