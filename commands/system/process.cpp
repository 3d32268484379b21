// The process commands: `exec` (also `@`, and the evaluator's autoexec fallback) runs a
// command line through the command interpreter, `shell` opens an interactive one, `spawn`
// runs a program with its output captured.
//
// Every child is started from an argument vector: a command line is handed to the
// interpreter as one argument after its "-c" (the Windows "/C"), and `spawn` needs no
// interpreter at all. Every child is reaped.
#include "commands/system/process.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/lists.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

// A word as the child gets it: with the option escape on, its backslash escapes resolved.
std::string childWord(const char* word) {
    std::string w = word;
    if (_option_escape) {
        dovekUnescape(w.data());
        w.resize(strlen(w.c_str()));
    }
    return w;
}

// The words from `first` on, each as the child gets it, joined with single blanks.
std::string joinWords(int argc, char** argv, int first) {
    std::string line;
    for (int i = first; i < argc; i++) {
        if (i > first) line += ' ';
        line += childWord(argv[i]);
    }
    return line;
}

// The first word is the command's own name ("exec", "shell") when it is written so, in any
// case; `@` and an unknown command word are part of the line.
int firstLineWord(int argc, char** argv, const char* own) {
    return argc > 0 && strcasecmp(argv[0], own) == 0 ? 1 : 0;
}

int setResultNumber(dovekInterp* interp, long value) {
    char buf[24];
    snprintf(buf, sizeof buf, "%li", value);
    return dovekSetResult(interp, buf);
}

// Saves the console title and puts it back when the scope ends (the child may set it).
struct TitleGuard {
    std::string title = plat::console_title();
    ~TitleGuard() { plat::console_set_title(title.c_str()); }
};

void pumpMessages() {
    plat::do_events();
}

}  // namespace

int dovekCommandExec(dovekInterp* interp, int argc, char** argv, void*) {
    std::string line = joinWords(argc, argv, firstLineWord(argc, argv, "exec"));
    // The Windows command interpreter ignores one leading "@"; a POSIX shell would look for
    // a program of that name.
    if (!line.empty() && line[0] == '@') line.erase(0, line[1] == ' ' ? 2 : 1);
    TitleGuard title;
    int pid = plat::start_child(plat::command_interpreter_argv(line), plat::ChildSpec{});
    int rc = pid < 0 ? -1 : plat::wait_child(pid);
    if (rc < 0) {
        dovekSetResult(interp, "");
        return DOVEK_ERROR;
    }
    setResultNumber(interp, rc);
    return DOVEK_OK;
}

int dovekCommandShell(dovekInterp* interp, int argc, char** argv, void*) {
    int first = firstLineWord(argc, argv, "shell");
    std::string interpreter = plat::command_interpreter();
    // "/K": the interpreter runs the words, then stays for the user. The line is one
    // argument, so nothing of it is cut.
    std::vector<std::string> args;
    if (first >= argc) {
        args = {interpreter, "-i"};
    } else {
        std::string words = joinWords(argc, argv, first);
        args = {interpreter, "-c", words + "\nexec \"$0\" -i", interpreter};
    }
    TitleGuard title;
    int pid = plat::start_child(args, plat::ChildSpec{});
    if (pid < 0) {
        dovekSetResult(interp, "");
        return DOVEK_ERROR;
    }
    if (first >= argc)
        plat::console_printf("Type EXIT to exit the shell and return to %s\r\n\r\n", "Dovek");
    plat::wait_child(pid, pumpMessages);
    dovekSetResult(interp, "0");
    return DOVEK_OK;
}

std::string dovekReadPipeOutput(int fd, bool echo) {
    std::string text;
    char block[4096];
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(block, (size_t)n);
        if (echo && !plat::console_try_write(block, (size_t)n)) break;
    }
    return text;
}

int dovekCommandSpawn(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    const char* target = argv[1];
    bool echo = false, nowait = false;
    int program = 2;
    while (program < argc && program < 4) {
        if (strcmp(argv[program], "-echo") == 0)
            echo = true;
        else if (strcmp(argv[program], "-nowait") == 0)
            nowait = true;
        else
            break;
        program++;
    }
    std::vector<std::string> args;
    std::string line;  // the command line as the message shows it
    for (int i = program; i < argc; i++) {
        args.push_back(childWord(argv[i]));
        if (i > program) line += ' ';
        if (strchr(argv[i], ' '))
            line += '"' + args.back() + '"';
        else
            line += args.back();
    }
    int fds[2] = {-1, -1};
    if (!nowait && pipe2(fds, O_CLOEXEC) != 0) return DOVEK_ERROR;
    plat::ChildSpec spec;
    spec.stdout_fd = fds[1];
    spec.quiet = nowait;  // nobody reads a -nowait child's output
    int pid;
    {
        TitleGuard title;
        pid = args.empty() ? -1 : plat::start_child(args, spec);
    }
    if (fds[1] >= 0) close(fds[1]);
    if (pid < 0) {
        if (fds[0] >= 0) close(fds[0]);
        if (_option_verbose || _global_debug) {
            plat::console_printf("%s: Error creating child process for:\n'%s'\r\nCommand:'%s'\r\n",
                                 argv[0], program < argc ? argv[program] : "", line.c_str());
            plat::console_printf(
                "%s: Try prefixing the command with: cmd.exe /c or $::env(COMSPEC) /c\r\n",
                argv[0]);
        }
        return DOVEK_ERROR;
    }
    std::string output;
    if (nowait) {
        plat::forget_child(pid);
    } else {
        output = dovekReadPipeOutput(fds[0], echo);
        close(fds[0]);
        plat::wait_child(pid);
    }
    char* escaped = dovekEscapeSpecials(output.c_str());
    std::string text = escaped ? escaped : "";
    free(escaped);
    if (target[0] == '-') return dovekSetResult(interp, text.c_str()), DOVEK_OK;
    int code = dovekSetVar(interp, target, text.c_str());
    setResultNumber(interp, (long)text.size());
    return code;
}
