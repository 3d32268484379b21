// The output commands: echo, puts and flush. Standard output has no text mode, so the
// commands write "\r\n" themselves.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "commands/commands.h"
#include "core/lists.h"
#include "platform/console.h"
#include "support/files.h"
#include "support/streams.h"
#include "support/strings.h"

namespace {

// The stream an open file handle (the decimal text handed out by `open`) stands for, or
// NULL when no open stream has that handle: the handle is looked up in the stream registry,
// never followed as an address.
FILE* streamFromHandle(long long handle) {
    FILE* f = StreamFromNumber((uint64_t)handle);
    return f && StreamValid(f) ? f : nullptr;
}

long long handleNumber(const char* word) { return strtoll(word, nullptr, 10); }

int reportException(dovekInterp* interp, const char* cmd) {
    dovekSetErrorMsg(interp, "%s: Exception near line %li at level %i in %s\r\n", cmd,
                     _global_line, dovekFrameLevel(interp), dovekProcName(interp));
    return 1;
}

// Writes text to a stream that is not the console; false when the stream reports an error.
bool writeStream(FILE* f, const char* text, bool newline) {
    plat::console_flush();  // keeps the order of console and stream output
    fputs(text, f);
    if (newline) fputs("\r\n", f);
    fflush(f);
    return !ferror(f);
}

}  // namespace

int dovekCommandEcho(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return 0;
    try {
        bool useVar = false, hex = false, newline = true;
        for (int i = 2; i < argc; i++) {
            if (strcmp(argv[i], "-var") == 0) useVar = true;
            else if (strcmp(argv[i], "-hex") == 0) hex = true;
            else if (strcmp(argv[i], "-nonewline") == 0) newline = false;
        }
        const char* text = argv[1];
        if (useVar) {
            dovekVar* v = dovekGetVar(interp, argv[1], -1);
            text = v && v->val ? v->val : "";
        }
        // Nothing here assigns the variable, so its value is written and becomes the result
        // as it stands.
        size_t length = strlen(text);
        if (hex) {
            std::string digits;
            char pair[3];
            for (size_t i = 0; i < length; i++) {
                snprintf(pair, sizeof pair, "%2.2x", (unsigned char)text[i]);
                digits += pair;
            }
            plat::console_write(digits.data(), digits.size());
        } else {
            plat::console_write(text, length);
        }
        if (newline) plat::console_write("\r\n", 2);
        dovekSetResult(interp, text);
        return 0;
    } catch (const std::exception&) {
        return reportException(interp, argv[0]);
    }
}

int dovekCommandPuts(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return 0;
    try {
        // The words that remain once a "-nonewline" is dropped: argv[0] and argv[first..last]
        // (the evaluator's own word vector stays as it is).
        int first = 1, last = argc - 1;
        bool newline = true;
        if (argv[last][0] == '-' && strcmp(argv[last], "-nonewline") == 0) {
            last--;
            newline = false;
        } else if (argv[1][0] == '-' && strcmp(argv[1], "-nonewline") == 0) {
            first = 2;
            newline = false;
        }
        int n = 1 + (last - first + 1);
        if (n < 2) {
            dovekSetResult(interp, "");
            return 0;
        }
        if (n > 4) {
            dovekSetErrorMsg(interp, "%s: Too many arguments (%li) at level %i in %s\r\n", argv[0],
                             (long)(n - 1), dovekFrameLevel(interp), dovekProcName(interp));
            return 1;
        }
        char* text = argv[last];
        FILE* stream = nullptr;  // NULL: the console (standard output)
        if (n >= 3) {
            const char* s = argv[last - 1];
            if (s[0] == 's' || s[0] == 'S') {
                if (str_icmp(s, "stderr") == 0) stream = stderr;
                else if (str_icmp(s, "stdin") == 0) stream = stdin;
            } else {
                long long handle = handleNumber(s);
                stream = handle < 1 ? nullptr : streamFromHandle(handle);
                if (!stream) {
                    dovekSetErrorMsg(interp, "%s: Invalid stream handle '%li' at level %i in %s\r\n",
                                     argv[0], (long)handle, dovekFrameLevel(interp), dovekProcName(interp));
                    return 1;
                }
            }
        }
        if (_option_escape) dovekUnescape(text);
        if (!stream) {
            plat::console_write(text, strlen(text));
            if (newline) plat::console_write("\r\n", 2);
        } else {
            writeStream(stream, text, newline);
        }
        dovekSetResult(interp, "");
        return 0;
    } catch (const std::exception&) {
        return reportException(interp, argv[0]);
    }
}

int dovekCommandFlush(dovekInterp* interp, int argc, char** argv, void*) {
    bool ok;
    const char* word = argc >= 2 ? argv[1] : "stdout";
    if (str_icmp(word, "stdout") == 0) {
        plat::console_flush();
        ok = fflush(stdout) == 0;
    } else if (str_icmp(word, "stderr") == 0) {
        ok = fflush(stderr) == 0;
    } else {
        // A handle that names no open stream is a failed flush, never a flush of all.
        long long handle = handleNumber(word);
        FILE* f = handle < 1 ? nullptr : streamFromHandle(handle);
        ok = f && fflush(f) == 0;
    }
    dovekSetResult(interp, ok ? "1" : "0");
    return 0;
}
