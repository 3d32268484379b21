// The info command. Several words hand the call on to other commands' handlers (called as
// functions with the words from the subcommand on, so renaming those commands does not
// break `info`).
#include "commands/system/info.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <strings.h>
#include <sys/resource.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "commands/language/debug.h"
#include "commands/language/lists.h"
#include "commands/language/script.h"
#include "commands/system/sysinfo_cmds.h"
#include "core/globals.h"
#include "core/lists.h"
#include "platform/window.h"
#include "support/crtnum.h"
#include "support/files.h"
#include "support/hash_table.h"
#include "support/strings.h"

namespace {

using dovekinfo::answer;

// Answers questions about the interpreter and the machine, choosing the answer by argv[1]. The
// entry point at the end sorts calls by length: no subcommand gives a summary, a memory word with
// at most one word after it goes to the memory query, other two-word calls go to one dispatcher
// and longer calls to a second. The same word can therefore take another path once an argument
// follows it. A branch either builds its text and passes it to answer, or rebuilds the argument
// list for another command's handler. A word that no branch knows sets an error message and
// returns 1.
std::string escaped(const char* text) {
    char* e = dovekEscapeSpecials(text);
    std::string s = e ? e : text;
    free(e);
    return s;
}

// A name as a list element: "{}" when empty, in braces when it holds a blank or tab.
std::string listName(const char* name) {
    // A null name is treated like an empty one, so it still holds its place in the list.
    if (!name || !*name) return "{}";
    if (strpbrk(name, " \t")) return std::string("{") + name + "}";
    return name;
}

dovekVar* exeName(dovekInterp* interp) {
    return dovekGetVar(interp, "exe_name", 0);
}

// ---- Memory ----

// The kB figure of a "Label:   N kB" line of a /proc file; -1 when missing.
int64_t procField(const char* file, const char* label) {
    std::ifstream in(file);
    std::string line;
    size_t n = strlen(label);
    // The label has to start the line and carries its colon, so it cannot match a longer field
    // name. strtoll skips the blanks and stops at the unit: "MemTotal:   2048 kB" gives 2048. A
    // file that does not open yields no lines and ends at the -1 below.
    while (std::getline(in, line))
        if (line.compare(0, n, label) == 0) return strtoll(line.c_str() + n, nullptr, 10);
    return -1;
}

// Both 0 and the -1 of a missing field become 0, so a negative number never reaches the unsigned
// cast; 2048 kB gives 2097152 bytes.
uint64_t kb(int64_t value) {
    return value > 0 ? (uint64_t)value * 1024 : 0;
}

// A word added here also needs its own branch in memoryQuery, whose final else answers the total
// virtual figure for whatever is left.
const char* const kMemoryWords[] = {"memavail",        "memavailpage",    "memtotal",
                                    "memtotalpage",    "memavailvirtual", "memtotalvirtual",
                                    "mempercentfree"};

// Case counts here, unlike in the two dispatchers. They know none of these words, so "MemTotal"
// ends in their error message.
bool isMemoryWord(const char* word) {
    for (const char* w : kMemoryWords)
        if (strcmp(word, w) == 0) return true;
    return false;
}

int memoryQuery(dovekInterp* interp, int argc, char** argv) {
    const char* word = argv[1];
    dovekMemoryStatus m = dovekReadMemoryStatus();
    char buf[64];
    // Handled before the unit option, so -mb has no effect on a percentage. With 8 GB in total and
    // 2 GB available the answer is "25.00".
    if (strcmp(word, "mempercentfree") == 0) {
        // No total to divide by answers 0, never a NaN text.
        double pct = m.total ? (double)m.avail / (double)m.total * 100.0 : 0.0;
        snprintf(buf, sizeof buf, "%.2f", pct);
        return answer(interp, buf);
    }
    // Any other third word is ignored and the answer stays in bytes. With -mb, 1572864 bytes
    // become "1.50".
    bool mb = argc > 2 && strcmp(argv[2], "-mb") == 0;
    uint64_t value = 0;
    if (strcmp(word, "memavail") == 0) value = m.avail;
    else if (strcmp(word, "memtotal") == 0) value = m.total;
    else if (strcmp(word, "memavailpage") == 0) value = m.avail_page;
    else if (strcmp(word, "memtotalpage") == 0) value = m.total_page;
    else if (strcmp(word, "memavailvirtual") == 0) value = m.avail_virtual;
    else value = m.total_virtual;
    if (mb) snprintf(buf, sizeof buf, "%.2f", (double)value / 1048576.0);
    else snprintf(buf, sizeof buf, "%" PRIu64, value);
    return answer(interp, buf);
}

// ---- Machine words ----

bool networked() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    // One interface that is up and is not the loopback is enough, and the loop stops there. Only
    // the flags are read; no connection is tried.
    bool up = false;
    for (ifaddrs* a = list; a && !up; a = a->ifa_next)
        up = (a->ifa_flags & IFF_UP) && !(a->ifa_flags & IFF_LOOPBACK);
    // The list is freed from its head, which is why the loop walks with a pointer of its own.
    freeifaddrs(list);
    return up;
}

std::string disks() {
    std::string out;
    for (char c = 'A'; c <= 'Z'; c++) {
        char drive[] = {c, ':', '\\', 0};
        unsigned type = DriveType(drive);
        // Letters whose type lies outside 2 to 6 are left out. The others are joined by blanks, so
        // C and D give "C D".
        if (type >= 2 && type <= 6) {
            if (!out.empty()) out += ' ';
            out += c;
        }
    }
    return out.empty() ? "{}" : out;
}

// ---- Interpreter words ----

int variableList(dovekInterp* interp, int argc, char** argv) {
    bool nocase = false, constOnly = false;
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "-nocase") == 0) nocase = true;
        else if (strcmp(argv[i], "-const") == 0) constOnly = true;
    }
    // The pattern counts only directly after the subcommand, while the options are found at any
    // later position.
    const char* pattern = argc > 2 && strcmp(argv[2], "-nocase") != 0 &&
                                  strcmp(argv[2], "-const") != 0
                              ? argv[2]
                              : nullptr;
    // "vars" and "locals" both list the current frame; only "globals" goes to level 0. A null
    // frame gives an empty list.
    dovekCallFrame* frame =
        strcasecmp(argv[1], "globals") == 0 ? dovekFrameAtLevel(interp, 0) : interp->callframe;
    std::vector<std::string> names;
    for (dovekVar* v = frame ? frame->variables : nullptr; v; v = v->next) {
        // The filter sees the raw name; braces are added only afterwards, so a pattern need not
        // allow for them.
        if (pattern && !WildcardMatch(v->name, pattern, nocase)) continue;
        if (constOnly && v->type != VT_CONST && !v->is_constant) continue;
        names.push_back(listName(v->name));
    }
    // vec points into the strings of names, so names must not change from here on. The output loop
    // reads vec again, which relies on sortargv reordering the pointers in place. What gets sorted
    // is the quoted form of each name.
    std::vector<char*> vec;
    for (std::string& n : names) vec.push_back(n.data());
    char** p = vec.data();
    sortargv(&p, (int)vec.size(), 1, 0);
    std::string out;
    for (char* n : vec) {
        if (!out.empty()) out += ' ';
        out += n;
    }
    return answer(interp, out);
}

int argCount(dovekInterp* interp, char** argv) {
    dovekVar* v = dovekGetVar(interp, argv[2], -1);
    // The type is tested on what dovekVarOwner returns, not on v itself, and the null test has to
    // come first.
    if (!v || dovekVarOwner(v)->type != VT_ARRAY) {
        dovekSetErrorMsg(interp, "%s: '%s' is not an array at level %i in %s\r\n", argv[0],
                         argv[2], dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    hash_table* table = dovekVarTable(v);
    // A table without buckets counts as a missing array; this also guards the indexing in the loop
    // below.
    if (!table || !table->buckets()) {
        dovekSetErrorMsg(interp, "%s: Array '%s' does not exist at level %i in %s\r\n",
                         argv[0], argv[2], dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    long count = 0;
    // Walks each bucket's chain and skips nodes without a key or with a key starting with "/".
    // Keys a, b and /x answer 2.
    for (int b = 0; b < table->table_size; b++)
        for (hash_node* n = table->buckets()[b]; n; n = n->next)
            if (n->key && n->key[0] != '/') count++;
    return answer(interp, std::to_string(count));
}

// Null stands both for an unknown command and for one that is no procedure. privdata may be read
// as dovekProcData only after the kind test.
dovekProcData* procData(dovekInterp* interp, const char* name) {
    dovekCmd* cmd = dovekGetCommand(interp, name);
    return cmd && cmd->kind == DOVEK_CMD_PROC ? (dovekProcData*)cmd->privdata : nullptr;
}

int defaultValue(dovekInterp* interp, int argc, char** argv) {
    // The form is exactly: info default procedure parameter variable.
    if (argc != 5) return dovekArgCountError(interp, argc, argv);
    dovekProcData* pd = procData(interp, argv[2]);
    // Here the variable is left untouched, whereas a parameter that is not found below sets it to
    // empty text.
    if (!pd || pd->count < 1 || !pd->params) return answer(interp, "0");
    for (int i = 0; i < pd->count; i++) {
        const dovekProcParam& p = pd->params[i];
        // Only a parameter with two items, a name and a default can match, and case counts. If b
        // has the default 5, "info default p b v" sets v to 5 and answers 1.
        if (p.items != 2 || !p.name || !p.defval || strcmp(p.name, argv[3]) != 0) continue;
        if (dovekSetVar(interp, argv[4], p.defval)) {
            dovekSetErrorMsg(interp, "%s %s: Failed to set '%s' at level %i in %s\r\n",
                             argv[0], argv[1], argv[4], dovekFrameLevel(interp), dovekProcName(interp));
            return 1;
        }
        return answer(interp, "1");
    }
    // No matching default: the variable is emptied before the 0 is answered, and a failure to set
    // it is returned as it came.
    if (int rc = dovekSetVar(interp, argv[4], "")) return rc;
    return answer(interp, "0");
}

int argsOrBody(dovekInterp* interp, char** argv) {
    dovekCmd* cmd = dovekGetCommand(interp, argv[2]);
    if (!cmd) {
        dovekSetErrorMsg(interp, "proc '%s' not defined at level %i in %s\r\n", argv[2],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    // procData is not used here because an unknown command and a command that is no procedure get
    // different messages.
    dovekProcData* pd = cmd->kind == DOVEK_CMD_PROC ? (dovekProcData*)cmd->privdata : nullptr;
    if (!pd) {
        dovekSetErrorMsg(interp, "proc '%s' data is empty at level %i in %s\r\n", argv[2],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    if (strcasecmp(argv[1], "body") == 0) return answer(interp, pd->body ? pd->body : "");
    std::string out;
    // The params test makes a missing parameter list answer empty text. Only names are listed,
    // without their defaults.
    for (int i = 0; i < pd->count && pd->params; i++) {
        if (i) out += ' ';
        out += listName(pd->params[i].name);
    }
    return answer(interp, out);
}

int callLevel(dovekInterp* interp, char** argv) {
    long current = dovekFrameLevel(interp);
    long n = crt_atol(argv[2]);
    // Zero and negative numbers count back from the current level, and the target is one below the
    // result. At level 3, "0" gives target 2, "-1" gives 1, "1" gives 0 and "4" gives 3, the
    // current frame; "5" gives 4 and is refused. Anything that would fall below 0 is held at 0.
    if (n <= 0) n += current;
    long target = n - 1 < 0 ? 0 : n - 1;
    if (target > current) {
        dovekSetErrorMsg(interp, "%s %s: Invalid callframe reference %li at level %i in %s\r\n",
                         argv[0], argv[1], target, dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    // Walks outwards through the parents. A frame that is not found and a frame without recorded
    // words end in the same error below.
    dovekCallFrame* f = interp->callframe;
    while (f && f->level != target) f = f->parent;
    char* words = f && f->argc > 0 && f->argv ? dovekMergeList(f->argv, f->argc, 0) : nullptr;
    if (!words || !*words) {
        free(words);
        dovekSetErrorMsg(interp, "%s %s: Failed to locate level %s at level %i in %s\r\n",
                         argv[0], argv[1], argv[2], dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    // The merged text belongs to this function, so it is freed only after answer has returned; the
    // error path frees it as well.
    answer(interp, words);
    free(words);
    return 0;
}

int summary(dovekInterp* interp) {
    std::string out = "Tcl Version\t1.27\r\n";
    std::string win = dovekWinVerString(false, false);
    if (!win.empty()) out += "Windows:\t" + win + "\r\n";
    dovekVar* exe = exeName(interp);
    if (exe && exe->val && *exe->val) {
        std::string path = exe->val;
        // Unescaping works in place on a copy, so the variable keeps its value. path still has its
        // old size afterwards, so the next line takes the text only up to the first zero byte.
        dovekUnescape(path.data());
        out += "Executable:\t" + std::string(path.c_str()) + "\r\n";
    }
    out += "Commands:\t" + std::to_string((long)interp->cmd_counter) + "\r\n";
    return answer(interp, out);
}

// Consulted only when a further word follows. On its own, "hostname" has a separate branch in
// singleWord, as does "adapter_count", which is not listed here.
const char* const kNetworkWords[] = {
    "adapter_id",  "adapter_index", "adapter_name", "adapter_type",   "dhcp_enabled",
    "dhcp_end",    "dhcp_server",   "dhcp_start",   "domain",         "fmac_address",
    "gateway",     "hostname",      "ip_address",   "mac_address",    "netmask",
    "primary_dns", "primary_wins",  "secondary_dns", "secondary_wins"};

// Hands the call on with the words from the subcommand on, the subcommand written as the
// handler knows it.
int handOn(dovekInterp* interp, dovekCmdFunc func, const char* word, int argc, char** argv) {
    // "info EXISTS x" becomes the words "exists" and "x" with a count of 2.
    std::vector<char*> words(argv + 1, argv + argc);
    // The handler takes writable text, so the word is copied. The copy lives only until func
    // returns.
    std::string w = word;
    words[0] = w.data();
    // The closing null is not counted in argc. data() is taken after this push, which may move the
    // array.
    words.push_back(nullptr);
    return func(interp, argc - 1, words.data(), nullptr);
}

int singleWord(dovekInterp* interp, int argc, char** argv) {
    const char* w = argv[1];
    auto is = [w](const char* s) { return strcasecmp(w, s) == 0; };
    char buf[300];
    if (is("commands")) return handOn(interp, dovekCommandCommands, "commands", argc, argv);
    if (is("disks")) return answer(interp, disks());
    if (is("executablename")) {
        dovekVar* exe = exeName(interp);
        return answer(interp, exe && exe->val ? exe->val : "");
    }
    if (is("vars") || is("globals") || is("locals")) return variableList(interp, argc, argv);
    if (is("patchlevel") || is("is_dll")) return answer(interp, "0");
    if (is("cmdcount")) return answer(interp, std::to_string((unsigned long)interp->cmd_counter));
    if (is("frame") || is("level")) return answer(interp, std::to_string((long)dovekFrameLevel(interp)));
    if (is("is_elevated"))
        return handOn(interp, dovekCommandIsElevated, "is_elevated", argc, argv);
    if (is("is_networked")) return answer(interp, networked() ? "1" : "0");
    if (is("lib")) return answer(interp, escaped(_global_lib_dir) + "\\lib");
    if (is("winver")) return handOn(interp, dovekInfoWinver, "winver", argc, argv);
    if (is("username")) return handOn(interp, dovekCommandUsername, "username", argc, argv);
    if (is("adapter_count"))
        return handOn(interp, dovekCommandHostname, "adapter_count", argc, argv);
    if (is("script")) return answer(interp, escaped(_global_script_path));
    if (is("scriptpath")) {
        if (!_global_script_path[0]) return answer(interp, "{}");
        // Zero-filled, so getfolder gets terminated text even if FullPath writes nothing.
        char full[kPathBuf + 1] = {};
        FullPath(_global_script_path, full);
        return answer(interp, escaped(getfolder(full, buf, 260)));
    }
    if (is("tclversion")) return answer(interp, "1.27");
    if (is("nameofexecutable")) {
        dovekVar* exe = exeName(interp);
        return exe ? answer(interp, exe->val) : 0;
    }
    if (is("monitorcount")) return answer(interp, std::to_string((long)plat::screen_count()));
    if (is("functions")) return handOn(interp, dovekCommandFunctions, "functions", argc, argv);
    if (is("procname")) {
        const char* name = interp->callframe->name;
        return answer(interp, name ? name : "");
    }
    if (is("guid")) return answer(interp, dovekNewGuid());
    if (is("hostname")) return handOn(interp, dovekCommandHostname, "hostname", argc, argv);
    if (is("procs")) return handOn(interp, dovekCommandProcs, "procs", argc, argv);
    // Known but incomplete: "args" needs a procedure name, so it gets the argument count error
    // instead of the unknown word message below.
    if (is("args")) return dovekArgCountError(interp, argc, argv);
    dovekSetErrorMsg(interp, "%s: Unknown argument '%s' at level %i in %s\r\n", argv[0], w,
                     dovekFrameLevel(interp), dovekProcName(interp));
    return 1;
}

// Reached only with at least three words, so argv[2] exists. argCount, argsOrBody and callLevel
// rely on this, as they are not given argc.
int withArguments(dovekInterp* interp, int argc, char** argv) {
    const char* w = argv[1];
    auto is = [w](const char* s) { return strcasecmp(w, s) == 0; };
    if (is("exists")) return handOn(interp, dovekCommandIsSet, "exists", argc, argv);
    if (is("procs")) return handOn(interp, dovekCommandProcs, "procs", argc, argv);
    if (is("commands")) return handOn(interp, dovekCommandCommands, "commands", argc, argv);
    if (is("argcount")) return argCount(interp, argv);
    if (is("winver")) return handOn(interp, dovekInfoWinver, "winver", argc, argv);
    if (is("default")) return defaultValue(interp, argc, argv);
    if (is("vars") || is("globals") || is("locals")) return variableList(interp, argc, argv);
    if (is("args") || is("body")) return argsOrBody(interp, argv);
    if (is("disksize") || is("disktype")) {
        // Only the first character of the argument counts: "c:\temp" asks about "c:".
        char drive[] = {argv[2][0], ':', 0};
        if (is("disktype")) return answer(interp, std::to_string((long)DriveType(drive)));
        char buf[32];
        snprintf(buf, sizeof buf, "%" PRId64, DiskSize(drive));
        return answer(interp, buf);
    }
    if (is("frame")) return answer(interp, std::to_string((long)dovekFrameLevel(interp)));
    for (const char* word : kNetworkWords)
        if (is(word)) return handOn(interp, dovekCommandHostname, word, argc, argv);
    // With a number, "level" answers the words of the call at that level, while "frame" above
    // ignores its argument and gives the current level.
    if (is("level")) return callLevel(interp, argv);
    dovekSetErrorMsg(interp, "%s: Bad argument '%s' at level %i in %s\r\n", argv[0], w,
                     dovekFrameLevel(interp), dovekProcName(interp));
    return 1;
}

}  // namespace

dovekMemoryStatus dovekReadMemoryStatus() {
    dovekMemoryStatus m;
    m.total = kb(procField("/proc/meminfo", "MemTotal:"));
    m.avail = kb(procField("/proc/meminfo", "MemAvailable:"));
    // A missing swap line adds 0, which leaves the physical figure.
    m.total_page = m.total + kb(procField("/proc/meminfo", "SwapTotal:"));
    m.avail_page = m.avail + kb(procField("/proc/meminfo", "SwapFree:"));
    // The address space: the process's limit when it has one, else the 47-bit user space.
    rlimit lim{};
    m.total_virtual = getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY
                          ? (uint64_t)lim.rlim_cur
                          : (uint64_t)1 << 47;
    uint64_t used = kb(procField("/proc/self/status", "VmSize:"));
    // Guards the unsigned subtraction, which would wrap to a huge number if usage exceeded the
    // limit.
    m.avail_virtual = used < m.total_virtual ? m.total_virtual - used : 0;
    return m;
}

int dovekCommandInfo(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return summary(interp);
    // Must come before the dispatchers, which do not know the memory words. With more than one
    // word after it, a memory word ends as a bad argument.
    if (argc <= 3 && isMemoryWord(argv[1])) return memoryQuery(interp, argc, argv);
    if (argc == 2) return singleWord(interp, argc, argv);
    return withArguments(interp, argc, argv);
}
