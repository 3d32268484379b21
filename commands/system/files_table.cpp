// The handlers that the stream, file and folder module supplies for the registration order
// table.
#include "commands/modules.h"

const dovekBuiltinCommand dovekFileCommands[] = {
    {nullptr, nullptr},
};
