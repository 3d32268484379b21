// The handlers that the dialog, clipboard and sound module supplies for the registration
// order table.
#include "commands/modules.h"

const dovekBuiltinCommand dovekDialogCommands[] = {
    {nullptr, nullptr},
};
