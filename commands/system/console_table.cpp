// The handlers that the console window, console text and keyboard module supplies for the
// registration order table.
#include "commands/modules.h"
#include "commands/system/console.h"

const dovekBuiltinCommand dovekConsoleCommands[] = {
    // Console window
    {"console", dovekCommandConsole},
    {"screen", dovekCommandScreen},
    // Console text
    {"box", dovekCommandBox},
    {"clreol", dovekCommandClrEol},
    {"cls", dovekCommandCls},
    {"gotoxy", dovekCommandGotoXY},
    {"newline", dovekCommandNewline},
    {"textcolor", dovekCommandTextColor},
    // Keyboard input
    {"getkey", dovekCommandGetkey},
    {"inkey", dovekCommandInkey},
    {"input", dovekCommandInput},
    {"pause", dovekCommandPause},
    {"waitkey", dovekCommandWaitkey},
    {nullptr, nullptr},
};
