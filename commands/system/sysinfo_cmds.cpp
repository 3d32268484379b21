// System information commands.
//
// Raw memory is reached only through the block registry: `malloc` hands out registered
// blocks without an owner, `free` frees only such a block, and `memcpy`/`memset` write only
// inside live blocks, so a wrong address is refused instead of corrupting the heap.
#include "commands/system/sysinfo_cmds.h"

#include <strings.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/language/script.h"
#include "core/globals.h"
#include "core/lists.h"
#include "core/memcheck.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "support/console.h"
#include "support/crtnum.h"
#include "support/files.h"
#include "support/sysinfo.h"

namespace {

using dovekinfo::answer;

// A "no" is an answer and not a failure: the code is 0 either way and scripts must look at the
// result.
int answerFlag(dovekInterp* interp, bool yes) {
    return answer(interp, yes ? "1" : "0");
}

// Leaves the result untouched; only the message and code 1 report the bad call.
int invalidArguments(dovekInterp* interp, const char* cmd) {
    dovekSetErrorMsg(interp, "%s: %s argument(s) at level %i in %s\r\n", cmd, "Invalid",
                     dovekFrameLevel(interp), dovekProcName(interp));
    return 1;
}

// An OLE text of the support library as a std::string, released.
std::string takeOle(char* s) {
    // The text is copied before it is released, and null becomes "", so callers need neither a
    // null check nor a release of their own.
    std::string t = s ? s : "";
    if (s) ole_free(s);
    return t;
}

}  // namespace

// ---- Rights and the account ----------------------------------------------------------------

int dovekCommandElevate(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc > 1) return answerFlag(interp, RunElevated(0, argc, argv) != 0);
    // Without arguments the running script is what gets started elevated: the command word, then
    // the script's path.
    char* words[] = {argv[0], _global_script_path, nullptr};
    // The count matches the words in use: 2 with a script path, 1 when the path is empty and only
    // the command word is passed.
    return answerFlag(interp, RunElevated(0, _global_script_path[0] ? 2 : 1, words) != 0);
}

int dovekCommandIsElevated(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 1) return dovekArgCountError(interp, argc, argv);
    return answerFlag(interp, IsElevated() != 0);
}

int dovekCommandIsAdmin(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 1) return dovekArgCountError(interp, argc, argv);
    return answerFlag(interp, IsUserAdmin() != 0);
}

int dovekCommandUsername(dovekInterp* interp, int, char**, void*) {
    char* name = GetUserNameBstr();
    if (!name) return 1;  // no name that fits: silent, the result as it was
    // takeOle releases the name, which must not go to free as the SID below does.
    return answer(interp, takeOle(name));
}

int dovekCommandGetsid(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    char* sid = GetAccountSid(argv[1]);
    if (!sid) {
        dovekSetResult(interp, "");
        dovekSetErrorMsg(interp, "%s: Failed at level %i in %s\r\n", argv[0], dovekFrameLevel(interp),
                         dovekProcName(interp));
        return 1;
    }
    answer(interp, sid);
    free(sid);
    return 0;
}

// ---- Network words ---------------------------------------------------------------------------

int dovekCommandHostname(dovekInterp* interp, int argc, char** argv, void*) {
    // One handler serves `hostname` and the network words of `info`; the word it was called by
    // selects the answer.
    const char* word = argv[0];
    // Adapters are numbered from 0 here, while the failure message shows index + 1, so adapter 0
    // is reported as #1.
    int index = argc > 1 ? crt_atoi(argv[1]) : 0;
    auto failed = [&] {
        dovekSetErrorMsg(interp, "info %s: Failed for adapter #%i at level %i in %s\r\n", word,
                         index + 1, dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    };
    // Below major version 5 no adapter or network lookup is made, and every word except hostname
    // fails.
    if (GetWinMajor() < 5) {
        if (strcmp(word, "hostname") != 0) return failed();
        // One byte less than the buffer is offered, so a name that gethostname cuts short without
        // a closing zero still ends in one.
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
        const char* env = getenv("COMPUTERNAME");
        // The system's name comes first, then COMPUTERNAME, then "".
        return answer(interp, host[0] ? host : env ? env : "");
    }
    int count = AdapterCount();
    // An index past the count is lowered to the count; whether an adapter stands there is left to
    // GetAdapterRecord below.
    if (index > count) index = count;
    // Answered before any record is fetched, so a machine without adapters gets "0" and no
    // failure.
    if (strcmp(word, "adapter_count") == 0) return answer(interp, std::to_string(count));

    NetParams params;
    if (GetNetParams(&params) == 0) {
        const char* field = nullptr;
        // Starts true and turns false only for a word outside the four that concern the whole
        // host. Those others go on to the adapter record.
        bool known = true;
        if (strcmp(word, "hostname") == 0) field = params.host;
        else if (strcmp(word, "domain") == 0) field = params.domain;
        else if (strcmp(word, "primary_dns") == 0) field = params.dns;
        else if (strcmp(word, "secondary_dns") != 0) known = false;
        // The field points into params, so the result has to be set before FreeNetParams.
        if (known && field && *field) answer(interp, field);
        FreeNetParams(&params);
        // A known word ends here even when its value is empty, so it never reaches the adapter
        // lookup and cannot fail for a missing adapter.
        if (known) return 0;
    }
    AdapterRecord rec;
    if (GetAdapterRecord(index, &rec) != 0) return failed();
    const char* text = nullptr;
    if (strcmp(word, "adapter_id") == 0) text = rec.name;
    else if (strcmp(word, "adapter_name") == 0) text = rec.description;
    else if (strcmp(word, "ip_address") == 0) text = rec.address;
    else if (strcmp(word, "netmask") == 0) text = rec.mask;
    else if (strcmp(word, "gateway") == 0) text = rec.gateway;
    else if (strcmp(word, "mac_address") == 0 || strcmp(word, "fmac_address") == 0)
        text = rec.mac;
    else if (strcmp(word, "adapter_index") == 0) answer(interp, std::to_string(index));
    else if (strcmp(word, "dhcp_enabled") == 0) answer(interp, std::to_string((unsigned)rec.dhcp));
    // The two numeric words have already answered inside the chain and left text null, so they are
    // not answered twice. An empty text leaves the result as it was.
    if (text && *text) answer(interp, text);
    FreeAdapterRecord(&rec);
    return 0;
}

// ---- Process, memory use, environment, last error --------------------------------------------

int dovekCommandPid(dovekInterp* interp, int, char** argv, void*) {
    // Any word other than "pid" gets the thread id. On Linux the two numbers are equal in the main
    // thread.
    unsigned long id = strcmp(argv[0], "pid") == 0 ? (unsigned long)getpid()
                                                   : (unsigned long)gettid();
    return answer(interp, std::to_string(id));
}

int dovekCommandMemUsed(dovekInterp* interp, int argc, char** argv, void*) {
    // -ws wins wherever it stands, even after a process id, and the id is then not used: the call
    // passes 0.
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "-ws") == 0)
            return answer(interp, std::to_string((unsigned long)PrivateWorkingSetKB(0)));
    // A missing or negative id becomes 0.
    long pid = argc > 1 ? crt_atol(argv[1]) : 0;
    if (pid < 0) pid = 0;
    return answer(interp, std::to_string((long)ProcessWorkingSetSize((int)pid)));
}

int dovekCommandSetenv(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    // The whole value is set; an empty value removes the variable.
    int rc = argv[2][0] ? setenv(argv[1], argv[2], 1) : unsetenv(argv[1]);
    // A name the C library refuses, such as an empty one or one containing "=", answers "0" with
    // code 0.
    return answerFlag(interp, rc == 0);
}

int dovekCommandGetenv(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* value = getenv(argv[1]);
    // An unset variable and one set to nothing look the same to the script: both give "".
    if (!value) return answer(interp, "");
    char* escaped = dovekEscapeSpecials(value);
    // Should the escaping yield no text, the raw value is used; free accepts the null that follows
    // from that.
    dovekSetResult(interp, escaped ? escaped : value);
    free(escaped);
    return 0;
}

int dovekCommandGetWinError(dovekInterp* interp, int, char**, void*) {
    // `open` resets this value before it tries, so asking right after a failed open does not show
    // an error from before it.
    return answer(interp, std::to_string((long)plat::last_error()));
}

int dovekCommandWinError(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    // Clearing gives no answer of its own: the previous result stays.
    if (strcmp(argv[1], "clear") == 0) {
        plat::set_last_error(0);
        return 0;
    }
    char* text = GetErrorText(crt_atol(argv[1]));
    answer(interp, text ? text : "");
    free(text);
    return 0;
}

// ---- Heap texts and raw blocks ----------------------------------------------------------------

int dovekCommandSysfree(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    dovekVar* v = dovekGetVar(interp, argv[1], -1);
    if (!v) {
        dovekSetResult(interp, "0");
        dovekSetErrorMsg(interp, "%s: Invalid variable name '%s' at level %i in %s\r\n",
                         argv[0], argv[1], dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    // The value is the variable's own heap text, not a system string: nothing is released
    // behind the core's back. A plain variable is emptied through the core; other records
    // (struct roots and fields hold their address texts) keep their values.
    if (v->type == VT_AUTO) {
        if (int rc = dovekSetVar(interp, argv[1], "")) return rc;
    }
    // Reached for every variable that exists, including records whose value was left alone.
    return answer(interp, "1");
}

namespace {

int memMalloc(dovekInterp* interp, char** argv) {
    long size = crt_atol(argv[1]);
    // One spare byte leaves room for a closing zero: `malloc 10` reserves 11 bytes. Zero and
    // negative sizes ask for nothing and share the failure path of an allocation that did not
    // succeed.
    void* block = size > 0 ? dovekMemAlloc((size_t)size + 1, nullptr) : nullptr;
    if (!block) {
        dovekSetErrorMsg(interp, "%s: %s argument '%s' at level %i in %s\r\n", "malloc",
                         "Invalid", argv[1], dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    return answer(interp, dovekMemAddressText(block));
}

int memFree(dovekInterp* interp, int argc, char** argv) {
    // With -var the first word names a variable holding the address, as in `free p -var`;
    // otherwise it is the address itself.
    bool byVar = false;
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "-var") == 0) byVar = true;
    const char* text = argv[1];
    if (byVar) {
        dovekVar* v = dovekGetVar(interp, argv[1], -1);
        if (!v) {
            dovekSetErrorMsg(interp, "%s: Variable '%s' not found\r\n", argv[0], argv[1]);
            return 1;
        }
        text = v->val;
    }
    uintptr_t address = dovekMemParseAddress(text);
    // The registry decides, not the number: an address that does not parse, that names no block or
    // that was freed before is refused with "0".
    if (!address || !dovekMemFreeBlock((void*)address)) {
        dovekSetResult(interp, "0");
        dovekSetErrorMsg(interp, "free: Bad argument at level %i in %s\r\n", dovekFrameLevel(interp),
                         dovekProcName(interp));
        return 1;
    }
    // The variable would otherwise keep the address of a freed block. With "0" in it, a second
    // `free p -var` is refused.
    if (byVar) dovekSetVar(interp, argv[1], "0");
    return answer(interp, "1");
}

int memCopy(dovekInterp* interp, int argc, char** argv) {
    uintptr_t target = dovekMemParseAddress(argv[1]);
    uintptr_t source = dovekMemParseAddress(argv[2]);
    long count = crt_atol(argv[3]);
    bool terminate = argc == 5 && strcmp(argv[4], "-t") == 0;
    // With -t one byte of count belongs to the closing zero, so count must be at least 2 for
    // anything to be copied.
    bool ok = target && source && count > (terminate ? 1 : 0);
    if (ok && terminate) {
        // For count 8 with -t, n is 7: seven bytes are copied and the zero goes to target + 7. The
        // source needs only 7 readable bytes, while the target needs all 8.
        size_t n = (size_t)count - 1;
        // Both ranges are checked before anything is written.
        ok = dovekMemFind(target, (size_t)count) && dovekMemFind(source, n) &&
             dovekMemCopy(target, source, n) && dovekMemSet(target + n, 0, 1);
    } else if (ok) {
        ok = dovekMemCopy(target, source, (size_t)count);
    }
    if (!ok) {
        dovekSetErrorMsg(interp, "%s: Error in arguments at level %i in %s\r\n", argv[0],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    // The answer is the count as given, so with -t it includes the closing zero.
    return answer(interp, std::to_string(count));
}

int memFill(dovekInterp* interp, char** argv) {
    long count = crt_atol(argv[3]);
    if (count <= 0) return invalidArguments(interp, argv[0]);
    // Only the first character of the word counts; an empty word fills with zero bytes.
    char fill = argv[2][0];
    // The first word is tried as a variable name before it is read as an address, so a plain
    // variable with an all-digit name hides that address.
    dovekVar* v = dovekGetVar(interp, argv[1], -1);
    if (v && v->type == VT_AUTO) {
        // Never beyond the value's own text; the new value goes through the core.
        size_t n = strlen(v->val);
        // A count beyond the text is cut: filling "hello" with x for 9 writes "xxxxx" and answers
        // 5.
        if ((size_t)count < n) n = (size_t)count;
        // Values are texts that end at their first zero byte, so a zero fill makes the value
        // empty; the answer is still n.
        std::string value(fill ? n : 0, fill);
        if (int rc = dovekSetVar(interp, argv[1], value.c_str())) return rc;
        return answer(interp, std::to_string(n));
    }
    uintptr_t address = dovekMemParseAddress(argv[1]);
    // The block registry checks the range, so a fill that would leave a live block is refused
    // before the "0" is answered.
    if (!address || !dovekMemSet(address, (unsigned char)fill, (size_t)count)) {
        dovekSetResult(interp, "0");
        dovekSetErrorMsg(interp, "%s: Address %s not found at level %i in %s\r\n", argv[0],
                         argv[1], dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    return answer(interp, std::to_string(count));
}

}  // namespace

int dovekCommandMemory(dovekInterp* interp, int argc, char** argv, void*) {
    struct Shape {
        const char* name;
        // Both bounds leave out the command word, hence the argc - 1 in the tests below.
        int least, most;  // words after the name
        // memMalloc and memFill take no argc because their word count is fixed. The captureless
        // lambdas adapt them to this signature.
        int (*run)(dovekInterp*, int, char**);
    } shapes[] = {
        {"malloc", 1, 1, [](dovekInterp* in, int, char** av) { return memMalloc(in, av); }},
        {"free", 1, 2, memFree},
        {"memcpy", 3, 4, memCopy},
        {"memset", 3, 3, [](dovekInterp* in, int, char** av) { return memFill(in, av); }},
    };
    for (const Shape& s : shapes) {
        if (strcmp(argv[0], s.name) != 0) continue;
        // The handlers read argv[1] up to argv[least] without checking, so this test must come
        // before the call. Too few words give the usage error and too many the "Invalid" one:
        // `free 5 -var x` has three words where two are allowed.
        if (argc - 1 < s.least) return dovekArgCountError(interp, argc, argv);
        if (argc - 1 > s.most) return invalidArguments(interp, argv[0]);
        return s.run(interp, argc, argv);
    }
    return invalidArguments(interp, argv[0]);
}

// ---- util ------------------------------------------------------------------------------------

int dovekCommandUtil(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    // Cleared first, so an option with nothing to show, such as -scriptname without a script,
    // answers "".
    dovekSetResult(interp, "");
    bool matched = false;
    // Each matching option replaces the result, so the last one wins: `-source -scriptname`
    // answers the path.
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-source") == 0) {
            matched = true;
            if (_global_script) dovekSetResult(interp, _global_script);
        } else if (strcmp(argv[i], "-scriptname") == 0) {
            matched = true;
            if (_global_script_path[0]) dovekSetResult(interp, _global_script_path);
        } else if (strcmp(argv[i], "-test") == 0) {
            plat::console_printf("%s: About to run tests.tcl\r\n", argv[0]);
            WaitKey("Press a key...", 0);
            // Arrays and not literals, because the words are handed on as writable char pointers.
            char run[] = "run", file[] = "tests.tcl";
            char* words[] = {run, file, nullptr};
            // Ends the loop at once: words after -test are not looked at, and the code is that of
            // the run.
            return dovekCommandRun(interp, 2, words, nullptr);
        }
    }
    if (!matched) {
        plat::console_printf("%s: Unknown test command '%s'\r\n", argv[0], argv[1]);
        WaitKey("Press a key...", 0);
    }
    return 0;
}

// ---- Windows version and GUID ---------------------------------------------------------------

std::string dovekWinVerString(bool truever, bool list) {
    int major = 0, minor = 0, build = 0;
    GetWinVersion(&major, &minor, &build);
    // Without truever the major and minor come as ready text from the support library, which
    // takeOle releases. The build number is added in either case.
    std::string version = truever ? std::to_string(major) + "." + std::to_string(minor)
                                  : takeOle(GetWinVersionBstr());
    version += "." + std::to_string(GetWinBuild());
    std::string sp = GetWinServicePack();
    while (!sp.empty() && sp.back() == ' ') sp.pop_back();
    if (!sp.empty()) {
        // 13 is the length of "service pack ", so "Service Pack 3" becomes "SP3"; a text without
        // that prefix just gets "SP" in front.
        sp = strncasecmp(sp.c_str(), "service pack ", 13) == 0 ? "SP" + sp.substr(13)
                                                                 : "SP" + sp;
    }
    // The machine's word: a 64-bit build runs on a 64-bit system.
    const char* bits = IsWow64() || sizeof(void*) == 8 ? "64" : "32";
    std::string name = GetWinVersionName();
    if (list) {
        // The braces keep the name one element although it contains blanks.
        std::string out = "{Windows " + name + "} " + version + " ";
        // Without a service pack the list has three elements instead of four, so the word size is
        // found by taking the last element, not the fourth.
        if (!sp.empty()) out += sp + " ";
        return out + bits;
    }
    std::string out = "Windows " + name + " [" + version + "] ";
    if (!sp.empty()) out += "(" + sp + ") ";
    return out + bits + " bit";
}

int dovekInfoWinver(dovekInterp* interp, int argc, char** argv, void*) {
    bool list = false, vernum = false, truever = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-list") == 0) list = true;
        else if (strcmp(argv[i], "-vernum") == 0) vernum = true;
        else if (strcmp(argv[i], "-truever") == 0) truever = true;
    }
    // -vernum is decided first, and with it -list has no effect.
    if (!vernum) return answer(interp, dovekWinVerString(truever, list));
    if (!truever) return answer(interp, takeOle(GetWinVersionBstr()));
    int major = 0, minor = 0;
    // The build is not part of this answer, so null is passed for it.
    GetWinVersion(&major, &minor, nullptr);
    return answer(interp, std::to_string(major) + "." + std::to_string(minor));
}

std::string dovekNewGuid() {
    unsigned char b[16];
    // An error or a short read gives "" instead of a GUID built partly from unset bytes.
    if (getrandom(b, sizeof b, 0) != (ssize_t)sizeof b) return "";
    // The top four bits are replaced and the rest stay random: 0xAB becomes 0x4B, so the third
    // group starts with 4.
    b[6] = (unsigned char)((b[6] & 0x0F) | 0x40);  // version 4
    // Only the top two bits are fixed: 0xFF becomes 0xBF, and the fourth group starts with 8, 9, A
    // or B.
    b[8] = (unsigned char)((b[8] & 0x3F) | 0x80);  // the standard variant
    // The text takes 32 digits, 4 hyphens and the closing zero, 37 bytes in all.
    char out[40];
    snprintf(out, sizeof out, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
             b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12],
             b[13], b[14], b[15]);
    return out;
}
