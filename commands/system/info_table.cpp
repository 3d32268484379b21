// The handlers that the HTTP, system information and info module supplies for the
// registration order table.
#include "commands/modules.h"
#include "commands/system/http.h"

const dovekBuiltinCommand dovekInfoCommands[] = {
    {"http", dovekCommandHttp},
    {"urldecode", dovekCommandUrldecode},
    {"urlencode", dovekCommandUrlencode},
    {nullptr, nullptr},
};
