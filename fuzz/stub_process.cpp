// Fuzz build stand-in for platform/process.cpp: no program is ever started.
#include "platform/process.h"

namespace plat {
std::string command_interpreter() { return "/bin/false"; }
std::vector<std::string> command_interpreter_argv(const std::string& line) {
    return {command_interpreter(), "-c", line};
}
int run_program(const std::vector<std::string>&) { return -1; }
int run_command_line(const std::string&) { return -1; }
int start_child(const std::vector<std::string>&, const ChildSpec&) { return -1; }
int wait_child(int, void (*)()) { return -1; }
void forget_child(int) {}
int sweep_children() { return 0; }
}  // namespace plat
extern const char dovek_embedded_script[];
const char dovek_embedded_script[] = {0x0a, 0x00};
