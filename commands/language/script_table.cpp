// The handlers that the script evaluation, text builder, inspection and command-line module
// supplies for the registration order table.
#include "commands/modules.h"

const dovekBuiltinCommand dovekScriptCommands[] = {
    {nullptr, nullptr},
};
