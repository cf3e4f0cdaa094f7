#pragma once
// Starting other programs. Arguments travel as a vector, never through a
// shell, so no text of the game can change what is run.
#include <string>
#include <vector>

namespace platform {

struct process {
    int pid = -1;
    bool valid() const { return pid > 0; }
};

// Starts argv[0] (looked up on PATH when it has no '/') with the arguments;
// an invalid process when it cannot be started.
process start_process(const std::vector<std::string>& argv);

// Starts the program file argv[0] as it stands (never looked up on PATH)
// with the arguments, in `folder` as its working folder, in a process group
// of its own, with no descriptor of this process but the three standard
// ones; an invalid process when it cannot be started (no such file, not
// executable, no such folder).
process start_process_in(const std::vector<std::string>& argv, const std::string& folder);

// The folder of the running program's own file, with a trailing '/';
// empty when the system cannot tell it.
std::string program_folder();

// Waits for the process to end; its exit code, or -1 when it could not be
// waited for or ended by a signal.
int wait_process(process p);

// Processor time, in seconds, as the system counts it.
struct cpu_time {
    double user = 0, system = 0;
};
// The processor time of every child this process has waited for so far
// (and of the children they waited for): the difference around a
// `wait_process` is that child's own.
cpu_time waited_children_cpu_time();

// Asks the process to quit as SIGTERM does (the game takes its quit path);
// false when it could not be asked.
bool request_quit(process p);

}  // namespace platform
