// The registration order of the built-in commands and the start-up variables.
#include "core/register.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "commands/commands.h"
#include "core/host.h"
#include "core/lists.h"
#include "support/calendar.h"
#include "support/sysinfo.h"

extern char** environ;

// The order decides which handler wins when a name comes twice and what the last answer
// is; the table itself is kept sorted by the core after each registration. Names that
// share a handler reach it with their own word 0.
const dovekBuiltinCommand dovekBuiltinCommands[] = {
    {"+", dovekCommandMath},
    {"-", dovekCommandMath},
    {"*", dovekCommandMath},
    {"/", dovekCommandMath},
    {"**", dovekCommandMath},
    {">>", dovekCommandMath},
    {"<<", dovekCommandMath},
    {"%", dovekCommandMath},
    {"&", dovekCommandMath},
    {"|", dovekCommandMath},
    {"^", dovekCommandMath},
    {"&&", dovekCommandMath},
    {"||", dovekCommandMath},
    {">", dovekCommandRelational},
    {">=", dovekCommandRelational},
    {"<", dovekCommandRelational},
    {"<=", dovekCommandRelational},
    {"==", dovekCommandRelational},
    {"!=", dovekCommandRelational},
    {"*=", dovekCommandCombiMath},
    {"+=", dovekCommandCombiMath},
    {"-=", dovekCommandCombiMath},
    {"/=", dovekCommandCombiMath},
    {"&=", dovekCommandCombiMath},
    {"|=", dovekCommandCombiMath},
    {"^=", dovekCommandCombiMath},
    {"eq", dovekCommandStrCompare},
    {"ne", dovekCommandStrCompare},
    {"lt", dovekCommandStrCompare},
    {"gt", dovekCommandStrCompare},
    {"le", dovekCommandStrCompare},
    {"ge", dovekCommandStrCompare},
    {"eqi", dovekCommandStrCompare},
    {"nei", dovekCommandStrCompare},
    {"lti", dovekCommandStrCompare},
    {"gti", dovekCommandStrCompare},
    {"lei", dovekCommandStrCompare},
    {"gei", dovekCommandStrCompare},
    {"eqn", dovekCommandStrCompare},
    {"nen", dovekCommandStrCompare},
    {".", nullptr},
    {"?", dovekCommandTernary},
    {"@", nullptr},
    {"~", dovekCommandUnaryOp},
    {"inputbox", nullptr},
    {"logo", nullptr},
    {"prompt", nullptr},
    {"!", dovekCommandUnaryOp},
    {"++", dovekCommandIncr},
    {"+++", dovekCommandPreIncr},
    {"--", dovekCommandIncr},
    {"->", dovekCommandStructItem},
    {"<=>", dovekCommandCompareBytes},
    {"=>", dovekCommandStructPut},
    {"=>>", dovekCommandStructDereference},
    {"@>", dovekCommandSubstEval},
    {"=", dovekCommandSet},
    {"addressof", nullptr},
    {"addressofb", nullptr},
    {"addslash", nullptr},
    {"after", nullptr},
    {"alias", dovekCommandAlias},
    {"all", nullptr},
    {"any", nullptr},
    {"append", nullptr},
    {"apply", dovekCommandApply},
    {"args", nullptr},
    {"arity", dovekCommandArity},
    {"array", nullptr},
    {"array_set", nullptr},
    {"array_to_list", nullptr},
    {"array_to_string", nullptr},
    {"asc", nullptr},
    {"assert", nullptr},
    {"atof", dovekCommandAtof},
    {"autoexec", dovekCommandAutoexec},
    {"base64", nullptr},
    {"baseconv", nullptr},
    {"beep", nullptr},
    {"binary", nullptr},
    {"bintoint", nullptr},
    {"bit", nullptr},
    {"bool", nullptr},
    {"box", nullptr},
    {"break", dovekCommandBreakContinue},
    {"calc", dovekCommandCalc},
    {"call", dovekCommandCall},
    {"catch", dovekCommandCatch},
    {"cd", nullptr},
    {"ceil", dovekCommandCeil},
    {"chain", nullptr},
    {"char", nullptr},
    {"charcount", nullptr},
    {"chartok", nullptr},
    {"chdir", nullptr},
    {"checkheap", nullptr},
    {"chomp", nullptr},
    {"chr", nullptr},
    {"clear", nullptr},
    {"clearprocs", nullptr},
    {"cli", nullptr},
    {"clipboard", nullptr},
    {"clock", nullptr},
    {"close", nullptr},
    {"clreol", nullptr},
    {"cls", nullptr},
    {"cmdcount", dovekCommandCmdcount},
    {"cmp", nullptr},
    {"comma", nullptr},
    {"commands", nullptr},
    {"concat", nullptr},
    {"console", nullptr},
    {"const", dovekCommandConst},
    {"content", nullptr},
    {"continue", dovekCommandBreakContinue},
    {"convbase", nullptr},
    {"copyfile", nullptr},
    {"ctime_to_double", nullptr},
    {"cvn", nullptr},
    {"date", nullptr},
    {"date_to_ctime", nullptr},
    {"dateserial", nullptr},
    {"day_of_week", nullptr},
    {"debug", nullptr},
    {"decr", dovekCommandIncr},
    {"decrypt", nullptr},
    {"defined", nullptr},
    {"dict", nullptr},
    {"die", dovekCommandDie},
    {"dim", nullptr},
    {"diskfree", nullptr},
    {"diskstat", nullptr},
    {"disktype", nullptr},
    {"do", dovekCommandDo},
    {"doevents", nullptr},
    {"double", nullptr},
    {"double_to_ctime", nullptr},
    {"dummy", nullptr},
    {"dump", nullptr},
    {"dumpmem", nullptr},
    {"echo", dovekCommandEcho},
    {"elevate", nullptr},
    {"encrypt", nullptr},
    {"enum", dovekCommandEnum},
    {"eof", nullptr},
    {"error", dovekCommandError},
    {"escape", nullptr},
    {"eval", nullptr},
    {"exec", nullptr},
    {"expand", nullptr},
    {"explain", nullptr},
    {"expr", dovekCommandExpr},
    {"extract", nullptr},
    {"false", nullptr},
    {"fib", nullptr},
    {"file", nullptr},
    {"filesize", nullptr},
    {"filter", nullptr},
    {"find", nullptr},
    {"float", nullptr},
    {"floop", dovekCommandFloop},
    {"flush", dovekCommandFlush},
    {"fmod", nullptr},
    {"for", dovekCommandFor},
    {"foreach", dovekCommandForeach},
    {"format", nullptr},
    {"fpart", nullptr},
    {"fraction", nullptr},
    {"free", nullptr},
    {"fromhex", nullptr},
    {"ftoa", dovekCommandFtoa},
    {"funct", dovekCommandFunct},
    {"functions", nullptr},
    {"get_fileopen", nullptr},
    {"get_filesave", nullptr},
    {"get_folder", nullptr},
    {"get_win_error", nullptr},
    {"getcwd", nullptr},
    {"getenv", nullptr},
    {"getkey", nullptr},
    {"gets", nullptr},
    {"getsid", nullptr},
    {"glob", nullptr},
    {"global", dovekCommandGlobal},
    {"gosub", dovekCommandGosub},
    {"goto", nullptr},
    {"goto_block", nullptr},
    {"gotoxy", nullptr},
    {"halt", dovekCommandHaltResume},
    {"help", nullptr},
    {"hextoint", nullptr},
    {"hostname", nullptr},
    {"http", nullptr},
    {"if", dovekCommandIf},
    {"in", nullptr},
    {"incr", dovekCommandIncr},
    {"index", nullptr},
    {"info", nullptr},
    {"inkey", nullptr},
    {"input", nullptr},
    {"input_csv", nullptr},
    {"inrange", nullptr},
    {"inspect", nullptr},
    {"instr", nullptr},
    {"int", nullptr},
    {"integral", nullptr},
    {"interp", nullptr},
    {"inttobin", nullptr},
    {"inttohex", nullptr},
    {"inttooct", nullptr},
    {"ip_to_long", nullptr},
    {"is_active", dovekCommandIsActive},
    {"is_admin", nullptr},
    {"is_alnum", nullptr},
    {"is_alpha", nullptr},
    {"is_array", nullptr},
    {"is_command", nullptr},
    {"is_const", nullptr},
    {"is_date", nullptr},
    {"is_digit", nullptr},
    {"is_dir", nullptr},
    {"is_dst", nullptr},
    {"is_elevated", nullptr},
    {"is_empty", nullptr},
    {"is_file", nullptr},
    {"is_leapyear", nullptr},
    {"is_list", nullptr},
    {"is_lower", nullptr},
    {"is_mod", nullptr},
    {"is_null", nullptr},
    {"is_numeric", nullptr},
    {"is_pointer", nullptr},
    {"is_proc", nullptr},
    {"is_punct", nullptr},
    {"is_set", nullptr},
    {"is_space", nullptr},
    {"is_static", nullptr},
    {"is_upper", nullptr},
    {"is_xdigit", nullptr},
    {"iso_to_double", nullptr},
    {"item", nullptr},
    {"join", nullptr},
    {"K", dovekCommandK},
    {"lappend", nullptr},
    {"lassign", nullptr},
    {"lastchar", nullptr},
    {"lcount", nullptr},
    {"left", nullptr},
    {"len", nullptr},
    {"let", nullptr},
    {"level", dovekCommandLevel},
    {"lib", dovekCommandLib},
    {"lindex", nullptr},
    {"link_to_path", nullptr},
    {"list", nullptr},
    {"list_to_array", nullptr},
    {"llength", nullptr},
    {"lmap", nullptr},
    {"load", nullptr},
    {"long", nullptr},
    {"long_to_ip", nullptr},
    {"loop", dovekCommandLoop},
    {"lpeek", nullptr},
    {"lpop", nullptr},
    {"lpush", nullptr},
    {"ltail", nullptr},
    {"lrand", nullptr},
    {"lrange", nullptr},
    {"lremove", nullptr},
    {"lreplace", nullptr},
    {"lreverse", nullptr},
    {"ls", nullptr},
    {"lsearch", nullptr},
    {"lset", nullptr},
    {"lsort", nullptr},
    {"makestr", nullptr},
    {"malloc", nullptr},
    {"map", nullptr},
    {"match", nullptr},
    {"max", dovekCommandMaxMin},
    {"md", nullptr},
    {"md5", nullptr},
    {"md5_file", nullptr},
    {"mean", nullptr},
    {"median", nullptr},
    {"mem_used", nullptr},
    {"memcpy", nullptr},
    {"memset", nullptr},
    {"mid", nullptr},
    {"mids", nullptr},
    {"min", dovekCommandMaxMin},
    {"mkdir", nullptr},
    {"mkdirs", nullptr},
    {"mkn", nullptr},
    {"mktemp", nullptr},
    {"mode", nullptr},
    {"movefile", nullptr},
    {"msgbox", nullptr},
    {"new", dovekCommandNew},
    {"newline", nullptr},
    {"ni", nullptr},
    {"normal_path", nullptr},
    {"now", nullptr},
    {"octtoint", nullptr},
    {"ofaddress", nullptr},
    {"ofaddressb", nullptr},
    {"on", dovekCommandOn},
    {"open", nullptr},
    {"option", dovekCommandOption},
    {"pause", nullptr},
    {"pid", nullptr},
    {"pipe", dovekCommandPipe},
    {"play_wav", nullptr},
    {"precision", dovekCommandPrecision},
    {"printf", nullptr},
    {"proc", dovekCommandProc},
    {"procs", nullptr},
    {"puts", dovekCommandPuts},
    {"pwd", nullptr},
    {"randomstr", nullptr},
    {"range", nullptr},
    {"read", nullptr},
    {"readfile", nullptr},
    {"ren", nullptr},
    {"rename", dovekCommandRename},
    {"replacechar", nullptr},
    {"result", dovekCommandResult},
    {"resume", dovekCommandHaltResume},
    {"return", dovekCommandReturn},
    {"rewind", nullptr},
    {"right", nullptr},
    {"rinstr", nullptr},
    {"rmdir", nullptr},
    {"rnd", nullptr},
    {"rnd64", nullptr},
    {"rndseq", nullptr},
    {"round", nullptr},
    {"run", nullptr},
    {"sbool", nullptr},
    {"sc", nullptr},
    {"scan", nullptr},
    {"screen", nullptr},
    {"set", dovekCommandSet},
    {"setat", nullptr},
    {"setb", nullptr},
    {"setc", nullptr},
    {"setenv", nullptr},
    {"setl", nullptr},
    {"setr", nullptr},
    {"setresult", dovekCommandSetResult},
    {"shell", nullptr},
    {"short", nullptr},
    {"signed", nullptr},
    {"sizeof", nullptr},
    {"sleep", nullptr},
    {"slice", nullptr},
    {"source", nullptr},
    {"spawn", nullptr},
    {"split", nullptr},
    {"srand", nullptr},
    {"stack", nullptr},
    {"stack", nullptr},
    {"static", dovekCommandStatic},
    {"stop", dovekCommandStop},
    {"stop_wav", nullptr},
    {"store", nullptr},
    {"strchr", nullptr},
    {"string", nullptr},
    {"string_to_array", nullptr},
    {"stripto", nullptr},
    {"striptor", nullptr},
    {"strptr", nullptr},
    {"strsplit", nullptr},
    {"strstr", nullptr},
    {"strstrr", nullptr},
    {"strto", nullptr},
    {"strtok", nullptr},
    {"strtor", nullptr},
    {"struct", dovekCommandStruct},
    {"sub", dovekCommandSub},
    {"subst", nullptr},
    {"swap", nullptr},
    {"switch", dovekCommandSwitch},
    {"sysfree", nullptr},
    {"tab", nullptr},
    {"tell", nullptr},
    {"textcolor", nullptr},
    {"ticks", nullptr},
    {"tid", nullptr},
    {"time", nullptr},
    {"timer", nullptr},
    {"tohex", nullptr},
    {"tolower", nullptr},
    {"toupper", nullptr},
    {"trace", nullptr},
    {"trim", nullptr},
    {"trimprefix", nullptr},
    {"trimsuffix", nullptr},
    {"true", nullptr},
    {"trunc", nullptr},
    {"try", dovekCommandTry},
    {"type", nullptr},
    {"uchar", nullptr},
    {"uint", nullptr},
    {"ulong", nullptr},
    {"undef", dovekCommandUndef},
    {"unescape", nullptr},
    {"unlink", nullptr},
    {"unset", nullptr},
    {"unsigned", nullptr},
    {"unwrap", nullptr},
    {"uplevel", dovekCommandUplevel},
    {"upvar", dovekCommandUpvar},
    {"urldecode", nullptr},
    {"urlencode", nullptr},
    {"username", nullptr},
    {"ushort", nullptr},
    {"util", nullptr},
    {"variable", dovekCommandSet},
    {"varname", nullptr},
    {"vars", nullptr},
    {"vfract", nullptr},
    {"vwait", nullptr},
    {"waitkey", nullptr},
    {"walk", nullptr},
    {"watch", nullptr},
    {"wchar_length", nullptr},
    {"wchar_to_string", nullptr},
    {"while", dovekCommandWhile},
    {"wide", nullptr},
    {"win_error", nullptr},
    {"wrap", nullptr},
    {"writefile", nullptr},
    {"exit", dovekCommandExit},
};

const int dovekBuiltinCommandCount =
    (int)(sizeof dovekBuiltinCommands / sizeof dovekBuiltinCommands[0]);

dovekCmdFunc dovekBuiltinHandler(const dovekBuiltinCommand& row) {
    if (row.func) return row.func;
    // Every module row by name, made once: each interpreter (the preprocessor makes one of
    // its own) asks for all of them. The first module naming a command gives its handler.
    static const std::unordered_map<std::string_view, dovekCmdFunc> byName = [] {
        std::unordered_map<std::string_view, dovekCmdFunc> m;
        for (int t = 0; t < dovekModuleCommandTableCount; t++)
            for (const dovekBuiltinCommand* r = dovekModuleCommandTables[t]; r->name; r++)
                m.emplace(r->name, r->func);
        return m;
    }();
    auto it = byName.find(row.name);
    return it == byName.end() ? nullptr : it->second;
}

int dovekRegisterCommands(dovekInterp* interp, unsigned short noExit) {
    int answer = 0;
    for (int i = 0; i < dovekBuiltinCommandCount; i++) {
        const dovekBuiltinCommand& row = dovekBuiltinCommands[i];
        dovekCmdFunc func = dovekBuiltinHandler(row);
        if (!func) continue;
        if (noExit && strcmp(row.name, "exit") == 0) continue;
        answer = dovekRegisterCommand(interp, row.name, func, nullptr, DOVEK_CMD_BUILTIN);
    }
    return answer;
}

namespace {

// A start-up constant: constant and protected, so `set` refuses it and `clear` keeps it.
int makeConst(dovekInterp* interp, const char* name, const char* value, int replace = 0) {
    return dovekCreateConst(interp, name, value, 1, replace);
}

// An array of escaped values whose subscripts match without regard to case; protected and
// made constant once filled.
int setEscapedElement(dovekInterp* interp, const char* array, const char* subscript,
                      const char* value) {
    char* escaped = dovekEscapeSpecials(value ? value : "");
    if (!escaped) return 1;
    int answer = dovekSetArrayElement(interp, array, subscript, escaped, 0, 1, 1);
    free(escaped);
    return answer;
}

// "True" only for a 32-bit process on a 64-bit system (never for this native build).
const char* win64Text() { return IsWow64() ? "True" : "False"; }

}  // namespace

const char* dovekBuildStamp() {
    // __DATE__ is "Mmm dd yyyy" (the day padded with a blank), __TIME__ "hh:mm:ss".
    static char stamp[32];
    if (!stamp[0]) {
        char* date = BuildDateText(__DATE__);
        snprintf(stamp, sizeof stamp, "%s@%s", date ? date : "", __TIME__);
        free(date);
    }
    return stamp;
}

int dovekSetStartupVars(dovekInterp* interp, int count, char** vector) {
    if (!interp) return 1;
    if (!vector) count = 0;

    char* exe = hostModulePath(nullptr);
    if (exe && *exe) {
        char* escaped = dovekEscapeSpecials(exe);
        if (escaped) makeConst(interp, "exe_name", escaped);
        free(escaped);
    }
    free(exe);

    makeConst(interp, "argv0", count >= 2 && vector[1] ? vector[1] : "");
    char number[32];
    snprintf(number, sizeof number, "%i", count >= 2 ? count - 1 : 0);
    makeConst(interp, "argc", number);

    if (count >= 2) {
        for (int i = 1; i < count; i++) {
            snprintf(number, sizeof number, "%i", i - 1);
            setEscapedElement(interp, "argv", number, vector[i]);
        }
        dovekSetConst(interp, "argv");
    }

    for (char** entry = environ; entry && *entry; entry++) {
        const char* e = *entry;
        const char* eq = strchr(e, '=');
        if (e[0] == '=' || !eq) continue;
        char* name = strndup(e, (size_t)(eq - e));
        if (!name) continue;
        setEscapedElement(interp, "env", name, eq + 1);
        free(name);
    }
    dovekSetConst(interp, "env");

    makeConst(interp, "tcl_precision", "2");
    makeConst(interp, "tcl_version", "1.27");
    // `tcl_config` would hold the settings-file path; no interpreter is given one.
    makeConst(interp, "tcl_threaded", "0");
    makeConst(interp, "tcl_cli", "0", 1);
    makeConst(interp, "tcl_date", dovekBuildStamp());
    makeConst(interp, "win64", win64Text());
    makeConst(interp, "NAN", "-1.#IND00000000000");
    makeConst(interp, "pi", "3.14159265358979323");
    makeConst(interp, "qbf", "The quick brown fox jumps over the lazy dog");
    makeConst(interp, "eof", "-1");
    makeConst(interp, "true", "1");
    makeConst(interp, "false", "0");
    dovekSetVar(interp, "autoexec_ran", "0");
    return dovekSetVar(interp, "tcl_cgi", "0");
}
