// The handlers that the dialog, clipboard and sound module supplies for the registration
// order table.
#include "commands/modules.h"
#include "commands/system/dialogs.h"

const dovekBuiltinCommand dovekDialogCommands[] = {
    {"inputbox", dovekCommandInputbox},
    {"beep", dovekCommandBeep},
    {"clipboard", dovekCommandClipboard},
    {"doevents", dovekCommandDoevents},
    {"get_fileopen", dovekCommandGetFile},
    {"get_filesave", dovekCommandGetFile},
    {"get_folder", dovekCommandGetFolder},
    {"msgbox", dovekCommandMsgbox},
    {"play_wav", dovekCommandPlayWav},
    {"stop_wav", dovekCommandStopWav},
    {nullptr, nullptr},
};
