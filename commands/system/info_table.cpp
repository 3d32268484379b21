// The handlers that the HTTP, system information and info module supplies for the
// registration order table.
#include "commands/modules.h"
#include "commands/system/http.h"
#include "commands/system/info.h"
#include "commands/system/sysinfo_cmds.h"

// Pairs each command name with the function that runs it. Several names can share one handler:
// free, malloc, memcpy and memset lead to dovekCommandMemory, and pid and tid to dovekCommandPid.
// The null pair marks the end, so a new entry has to go above it; the names are kept in byte
// order.
const dovekBuiltinCommand dovekInfoCommands[] = {
    {"elevate", dovekCommandElevate},
    {"free", dovekCommandMemory},
    {"get_win_error", dovekCommandGetWinError},
    {"getenv", dovekCommandGetenv},
    {"getsid", dovekCommandGetsid},
    {"hostname", dovekCommandHostname},
    {"http", dovekCommandHttp},
    {"info", dovekCommandInfo},
    {"is_admin", dovekCommandIsAdmin},
    {"is_elevated", dovekCommandIsElevated},
    {"malloc", dovekCommandMemory},
    {"mem_used", dovekCommandMemUsed},
    {"memcpy", dovekCommandMemory},
    {"memset", dovekCommandMemory},
    {"pid", dovekCommandPid},
    {"setenv", dovekCommandSetenv},
    {"sysfree", dovekCommandSysfree},
    {"tid", dovekCommandPid},
    {"urldecode", dovekCommandUrldecode},
    {"urlencode", dovekCommandUrlencode},
    {"username", dovekCommandUsername},
    {"util", dovekCommandUtil},
    {"win_error", dovekCommandWinError},
    {nullptr, nullptr},
};
