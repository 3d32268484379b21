// The handlers that the string, format and scan module supplies for the registration order
// table.
#include "commands/language/strings.h"
#include "commands/modules.h"

// Pairs each command word with the C++ handler that runs it, so registration can bind the text
// commands from data. A row of two null pointers closes the table. The to_wchar handler has no
// row, because it is reached only as a subcommand of string.
const dovekBuiltinCommand dovekStringCommands[] = {
    {"format", dovekCommandFormat},
    {"left", dovekCommandLeft},
    {"len", dovekCommandLen},
    {"map", dovekCommandMap},
    {"match", dovekCommandMatch},
    {"mids", dovekCommandMids},
    {"printf", dovekCommandPrintf},
    {"replacechar", dovekCommandReplacechar},
    {"right", dovekCommandRight},
    {"scan", dovekCommandScan},
    {"slice", dovekCommandSlice},
    {"string", dovekCommandString},
    {"tolower", dovekCommandTolower},
    {"toupper", dovekCommandToupper},
    {"trim", dovekCommandTrim},
    {"trimprefix", dovekCommandTrimprefix},
    {"trimsuffix", dovekCommandTrimsuffix},
    {"trunc", dovekCommandTrunc},
    {"wchar_length", dovekCommandWcharLength},
    {"wchar_to_string", dovekCommandWcharToString},
    {nullptr, nullptr},
};
