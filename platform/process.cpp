/*
 * Starts child programs with posix_spawn, then waits for them, signals them or totals their
 * processor time. Both start functions build the same null-terminated argument vector and hand
 * back a process holding the child's pid, or an invalid one on failure. That value is then passed
 * to the wait or quit call, which checks it first, because a pid of -1 has a special meaning to
 * the system calls beneath.
 */
#include "platform/process.h"

#include <signal.h>

#include <cerrno>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// The argument vector posix_spawn takes: pointers into `argv`, then null.
std::vector<char*> spawn_arguments(const std::vector<std::string>& argv) {
    // The pointers borrow the strings' own buffers, so `argv` must outlive the spawn call and stay
    // unchanged until then.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

}  // namespace

process start_process(const std::vector<std::string>& argv) {
    if (argv.empty()) return {};
    std::vector<char*> args = spawn_arguments(argv);
    pid_t pid = -1;
    // posix_spawnp returns an error number rather than setting errno, so anything but 0 is a
    // failure.
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return {};
    return process{pid};
}

process start_process_in(const std::vector<std::string>& argv, const std::string& folder) {
    if (argv.empty() || argv[0].empty() || folder.empty()) return {};
    std::vector<char*> args = spawn_arguments(argv);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (::posix_spawn_file_actions_init(&actions) != 0) return {};
    // Each successful init needs its own destroy, so a failure here must still release the file
    // actions.
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return {};
    }
    pid_t pid = -1;
    // The chain stops at the first failure, and then nothing is spawned. The actions run in the
    // child in the order added. Group 0 makes the child's own pid its group id, and takes effect
    // only with the SETPGROUP flag.
    const bool ready = ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) == 0 &&
                       ::posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
                       ::posix_spawnattr_setpgroup(&attributes, 0) == 0 &&
                       ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP) == 0;
    const bool started = ready && ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ) == 0;
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return started ? process{pid} : process{};
}

std::string program_folder() {
    std::vector<char> path(4096);
    // readlink adds no terminator, so the length it returns bounds the string. "/opt/game/bin"
    // becomes "/opt/game/".
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return {};
    std::string file(path.data(), size_t(n));
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

int wait_process(process p) {
    // waitpid with -1 would wait for any child and take another one's exit status.
    if (!p.valid()) return -1;
    int status = 0;
    pid_t r;
    // A signal handler can interrupt the wait with EINTR while the child still runs, so the call
    // is repeated.
    do {
        r = ::waitpid(p.pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

cpu_time waited_children_cpu_time() {
    rusage usage{};
    if (::getrusage(RUSAGE_CHILDREN, &usage) != 0) return {};
    // Joins whole seconds and microseconds: 1 and 500000 give 1.5.
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

// The validity test matters: kill with -1 would signal every process this one is permitted to
// signal.
bool request_quit(process p) { return p.valid() && ::kill(p.pid, SIGTERM) == 0; }

}  // namespace platform
