// The handlers that the stream, file and folder module supplies for the registration order
// table.
#include "commands/modules.h"
#include "commands/system/streams.h"

const dovekBuiltinCommand dovekFileCommands[] = {
    {"close", dovekCommandClose},
    {"eof", dovekCommandEof},
    {"gets", dovekCommandGets},
    {"input_csv", dovekCommandInputCsv},
    {"open", dovekCommandOpen},
    {"read", dovekCommandRead},
    {"rewind", dovekCommandRewind},
    {"tell", dovekCommandTell},
    {nullptr, nullptr},
};
