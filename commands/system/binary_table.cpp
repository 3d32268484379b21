// The handlers that the binary value, encoding and file module supplies for the registration
// order table.
#include "commands/modules.h"
#include "commands/system/binary.h"

const dovekBuiltinCommand dovekBinaryCommands[] = {
    {"base64", dovekCommandBase64},
    {"binary", dovekCommandBinary},
    {"decrypt", dovekCommandEncrypt},
    {"encrypt", dovekCommandEncrypt},
    {"md5", dovekCommandMd5},
    {"md5_file", dovekCommandMd5File},
    {nullptr, nullptr},
};
