/*
 * Starts child processes, waits for them and reaps those nobody waits for. The one-call runners
 * build an argument vector and pass the pid from start_child straight to wait_child, so a failed
 * start travels on as -1. A caller that keeps the pid hands it to either wait_child or
 * forget_child, since a child can be reaped just once. Forgotten pids sit in one process-wide list
 * that is swept at each start and again at exit.
 */
#include "platform/process.h"

#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat {

std::string command_interpreter() {
    const char* c = getenv("COMSPEC");
    if (c && *c) return c;
    return "/bin/sh";
}

std::vector<std::string> command_interpreter_argv(const std::string& line) {
    return {command_interpreter(), "-c", line};
}

int run_program(const std::vector<std::string>& args) {
    return wait_child(start_child(args, ChildSpec{}));
}

int run_command_line(const std::string& line) {
    return run_program(command_interpreter_argv(line));
}

// ---- Children started and waited for separately ------------------------------------------

namespace {

std::vector<pid_t>& forgotten() {
    static std::vector<pid_t> pids;
    return pids;
}

}  // namespace

int sweep_children() {
    std::vector<pid_t>& pids = forgotten();
    for (size_t i = 0; i < pids.size();) {
        int status;
        pid_t w = waitpid(pids[i], &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, so the entry goes too; kept, it
        // would hold the count above zero for good. A result of 0 means the child still runs.
        if (w == pids[i] || (w < 0 && errno == ECHILD))
            pids.erase(pids.begin() + (long)i);
        else
            i++;
    }
    return (int)pids.size();
}

void forget_child(int pid) {
    if (pid <= 0) return;
    std::vector<pid_t>& pids = forgotten();
    // The children that have ended by the time the process ends are reaped then too (the
    // list exists before the handler is registered, so it is still there when it runs).
    static bool sweepAtExit = atexit([] { sweep_children(); }) == 0;
    (void)sweepAtExit;
    pids.push_back(pid);
}

int start_child(const std::vector<std::string>& args, const ChildSpec& spec) {
    sweep_children();
    if (args.empty() || args[0].empty()) return -1;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The pointers borrow the strings of args, which outlive the spawn call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Text still buffered here goes out first, so it lands ahead of what the child writes.
    console_flush();
    fflush(stdout);
    fflush(stderr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (spec.quiet) {
        // File actions run in the order they are added: descriptor 1 must be open before it is
        // copied to 2.
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
    } else if (spec.stdout_fd >= 0) {
        posix_spawn_file_actions_adddup2(&fa, spec.stdout_fd, 1);
        posix_spawn_file_actions_adddup2(&fa, spec.stdout_fd, 2);
    }
    // The child starts with the terminal's interrupt and quit signals at their defaults,
    // whatever the caller did with them.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? (int)pid : -1;
}

int wait_child(int pid, void (*pump)()) {
    if (pid <= 0) return -1;
    struct sigaction ignore {}, oldInt {}, oldQuit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    int status = 0;
    bool ok = false;
    for (;;) {
        // With a pump the wait must not block, so WNOHANG answers 0 while the child runs. Without
        // one waitpid blocks and 0 does not come back, which keeps the null pump from being
        // called.
        pid_t w = waitpid((pid_t)pid, &status, pump ? WNOHANG : 0);
        if (w == (pid_t)pid) {
            ok = true;
            break;
        }
        if (w < 0 && errno != EINTR) break;
        if (w == 0) {
            pump();
            poll(nullptr, 0, 10);
        }
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    if (!ok) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGKILL (9) answers 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace plat
