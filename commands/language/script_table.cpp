// The handlers that the script evaluation, text builder, inspection and command-line module
// supplies for the registration order table.
#include "commands/language/script.h"
#include "commands/modules.h"

// Pairs each command word of this module with the handler that runs it, in groups sorted by name.
// The closing row of two nulls marks the end, so it must stay last: a reader that stops there
// would miss rows placed after it. A row holds just a word and a function, so the eight
// character-class tests that share dovekCommandIsClass get nothing else from the table to tell
// them apart. For example, is_digit and is_upper reach the same function and differ by argv[0],
// which makes the spelling of those words part of their behaviour.
const dovekBuiltinCommand dovekScriptCommands[] = {
    {".", dovekCommandDot},
    {"eval", dovekCommandEval},
    {"expand", dovekCommandExpand},
    {"interp", dovekCommandInterp},
    {"source", dovekCommandSource},

    {"addslash", dovekCommandAddslash},
    {"escape", dovekCommandEscape},
    {"makestr", dovekCommandMakestr},
    {"mid", dovekCommandMid},
    {"setc", dovekCommandSetc},
    {"setl", dovekCommandSetl},
    {"setr", dovekCommandSetr},
    {"subst", dovekCommandSubst},
    {"unescape", dovekCommandUnescape},
    {"unwrap", dovekCommandUnwrap},
    {"wrap", dovekCommandWrap},

    {"type", dovekCommandType},
    {"varname", dovekCommandVarname},
    {"vars", dovekCommandVars},
    {"walk", dovekCommandWalk},

    {"is_alnum", dovekCommandIsClass},
    {"is_alpha", dovekCommandIsClass},
    {"is_array", dovekCommandIsArray},
    {"is_const", dovekCommandIsConst},
    {"is_digit", dovekCommandIsClass},
    {"is_empty", dovekCommandIsEmpty},
    {"is_lower", dovekCommandIsClass},
    {"is_mod", dovekCommandIsMod},
    {"is_null", dovekCommandIsNull},
    {"is_numeric", dovekCommandIsNumeric},
    {"is_pointer", dovekCommandIsPointer},
    {"is_proc", dovekCommandIsProc},
    {"is_punct", dovekCommandIsClass},
    {"is_set", dovekCommandIsSet},
    {"is_space", dovekCommandIsClass},
    {"is_static", dovekCommandIsStatic},
    {"is_upper", dovekCommandIsClass},
    {"is_xdigit", dovekCommandIsClass},

    {"cli", dovekCommandCli},
    {"load", dovekCommandLoad},
    {"logo", dovekCommandLogo},
    {"prompt", dovekCommandPrompt},
    {"run", dovekCommandRun},
    {nullptr, nullptr},
};
