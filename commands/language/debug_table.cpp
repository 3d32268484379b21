// The handlers that the pointer, goto and debugging module supplies for the registration
// order table.
#include "commands/language/debug.h"
#include "commands/language/pointers.h"
#include "commands/modules.h"

// Pairs each script command name of the pointer, jump and debugging group with the function that
// runs it. The names strptr and addressofb share one handler, so a change to
// dovekCommandAddressOfb alters both commands. The table carries no count: the pair of null
// pointers at the end marks where it stops.
const dovekBuiltinCommand dovekDebugCommands[] = {
    {"addressof", dovekCommandAddressOf},
    {"addressofb", dovekCommandAddressOfb},
    {"strptr", dovekCommandAddressOfb},
    {"ofaddress", dovekCommandOfAddress},
    {"ofaddressb", dovekCommandOfAddressb},
    {"setb", dovekCommandSetb},
    {"goto", dovekCommandGoto},
    {"goto_block", dovekCommandGotoBlock},
    {"assert", dovekCommandAssert},
    {"checkheap", dovekCommandCheckheap},
    {"commands", dovekCommandCommands},
    {"debug", dovekCommandDebug},
    {"defined", dovekCommandDefined},
    {"dummy", dovekCommandDummy},
    {"dump", dovekCommandDump},
    {"dumpmem", dovekCommandDumpmem},
    {"is_command", dovekCommandIsCommand},
    {"procs", dovekCommandProcs},
    {"trace", dovekCommandTrace},
    {"watch", dovekCommandWatch},
    {nullptr, nullptr},
};
