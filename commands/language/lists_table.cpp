// The handlers that the list, random-number and expression-inspection module supplies for
// the registration order table.
#include "commands/modules.h"

const dovekBuiltinCommand dovekListCommands[] = {
    {nullptr, nullptr},
};
