// Running command lines through the platform's command interpreter.
//
// The command interpreter is the program named by the environment variable COMSPEC when it
// is set, else /bin/sh. A command line is handed to it as one argument after its "run this
// line" switch: "-c" (the Windows form "/C" is written "-c" here).
#pragma once
#include <string>
#include <vector>

namespace plat {

// The command interpreter's path: $COMSPEC when set and not empty, else "/bin/sh".
std::string command_interpreter();

// The argument vector that runs line through the command interpreter:
// { interpreter, "-c", line }.
std::vector<std::string> command_interpreter_argv(const std::string& line);

// Runs line through the command interpreter with the current standard input, output and
// error, waits for it and answers its exit code (128 + the signal number when a signal
// ended it). -1 when it could not be started. The child is always reaped.
int run_command_line(const std::string& line);

// Starts argv[0] (looked up on PATH when it holds no "/") with argv, waits and answers the
// exit code as run_command_line does; -1 when it could not be started.
int run_program(const std::vector<std::string>& argv);

// How start_child starts a program.
struct ChildSpec {
  int stdout_fd = -1;  // descriptor put on the child's standard output and error (-1: ours)
  bool quiet = false;  // standard output and error on /dev/null (overrides stdout_fd)
};

// Starts argv[0] (looked up on PATH when it holds no "/") with argv and the current standard
// input, after flushing the console. Answers the child's pid, or -1 when it could not be
// started. The caller reaps it: wait_child, or forget_child for one nobody waits for.
int start_child(const std::vector<std::string>& argv, const ChildSpec& spec);

// Waits for a started child and answers its exit code (128 + the signal number when a
// signal ended it; -1 when it cannot be had). Interrupt and quit signals of the terminal
// are ignored by the caller meanwhile (they reach the child), as system(3) does. pump, when
// set, is called about every 10 ms until the child ends.
int wait_child(int pid, void (*pump)() = nullptr);

// Leaves a started child to end by itself: it is reaped at the next start_child or
// sweep_children, whichever finds it ended first.
void forget_child(int pid);
// Reaps every forgotten child that has ended; answers how many are still running.
int sweep_children();

}  // namespace plat
