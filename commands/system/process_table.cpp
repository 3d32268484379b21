// The handlers that the process and help module supplies for the registration order
// table.
#include "commands/modules.h"
#include "commands/system/help.h"
#include "commands/system/process.h"

const dovekBuiltinCommand dovekProcessCommands[] = {
    {"@", dovekCommandExec},
    {"exec", dovekCommandExec},
    {"shell", dovekCommandShell},
    {"spawn", dovekCommandSpawn},
    {"help", dovekCommandHelp},
    {"find", dovekCommandFind},
    {nullptr, nullptr},
};
