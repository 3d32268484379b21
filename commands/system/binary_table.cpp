// The handlers that the binary value, encoding and file module supplies for the registration
// order table.
#include "commands/modules.h"
#include "commands/system/binary.h"
#include "commands/system/filecmd.h"

const dovekBuiltinCommand dovekBinaryCommands[] = {
    {"base64", dovekCommandBase64},
    {"binary", dovekCommandBinary},
    {"decrypt", dovekCommandEncrypt},
    {"encrypt", dovekCommandEncrypt},
    {"file", dovekCommandFile},
    {"md5", dovekCommandMd5},
    {"md5_file", dovekCommandMd5File},
    {"readfile", dovekCommandReadfile},
    {nullptr, nullptr},
};
