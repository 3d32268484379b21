// The handlers that the dict, array, stack, store and unset module supplies for the
// registration order table.
#include "commands/language/containers.h"
#include "commands/modules.h"

const dovekBuiltinCommand dovekContainerCommands[] = {
    {"array", dovekCommandArray},
    {"array_set", dovekCommandArraySet},
    {"array_to_string", dovekCommandArrayToString},
    {"dict", dovekCommandDict},
    {"dim", dovekCommandDim},
    {"inspect", dovekCommandInspect},
    {"stack", dovekCommandStack},
    {"store", dovekCommandStore},
    {"string_to_array", dovekCommandStringToArray},
    {"unset", dovekCommandUnset},
    {nullptr, nullptr},
};
