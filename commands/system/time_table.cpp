// The handlers that the clock, date, timer and conversion module supplies for the
// registration order table.
#include "commands/modules.h"

const dovekBuiltinCommand dovekTimeCommands[] = {
    {nullptr, nullptr},
};
