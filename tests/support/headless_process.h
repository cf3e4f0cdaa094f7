#pragma once
// Programs of the build started by the process tests: without a display, so
// they run on their console, and qvmaster on a free loopback port.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace qvtest {

// Starts `argv` in `folder` with DISPLAY and WAYLAND_DISPLAY unset (DISPLAY
// is put back afterwards); a sanitized child reads the leak suppressions.
inline platform::process start_headless(const std::filesystem::path& folder, const std::vector<std::string>& argv) {
    if (!getenv("LSAN_OPTIONS"))
        setenv("LSAN_OPTIONS", (std::string("suppressions=") + QV_SOURCE_DIR + "/tools/lsan.supp").c_str(), 1);
    const std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    platform::process p;
    {
        ScopedCwd cwd(folder);
        p = platform::start_process(argv);
    }
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    return p;
}

// qvmaster with a heartbeat period of 3 s on a port that was free a moment
// ago (tried again when it was taken since); SIGTERM ends it.
struct master_process {
    platform::process process;
    uint16_t port = 0;
    bool start() {
        for (int attempt = 0; attempt < 5; ++attempt) {
            {
                platform::ms_socket probe;
                if (!probe.open(0, "127.0.0.1")) return false;
                port = probe.port();
            }
            process = platform::start_process({std::string(QV_BINARY_DIR) + "/tools/qvmaster/qvmaster", "--port",
                                               std::to_string(port), "--period", "3"});
            if (!process.valid()) return false;
            platform::sleep_ms(300);
            int status = 0;
            if (waitpid(process.pid, &status, WNOHANG) == 0) return true;
            process = {};
        }
        return false;
    }
    ~master_process() {
        if (process.valid()) {
            kill(process.pid, SIGTERM);
            platform::wait_process(process);
        }
    }
};

}  // namespace qvtest
