#pragma once
// The dedicated server as a process for the tests: qvrnmp -s -console -nms on
// a demo folder with the test's qvsetupmp.ini, without a display, and the
// port its "Init Succeeded" line names. A server that advertises runs
// without -nms.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "platform/platform.h"
#include "tests/game/support/demo_folder.h"
#include "tests/support/headless_process.h"
#include "tests/support/test_support.h"

namespace qvtest {

class server_process {
public:
    // Starts the server in `dir` with `settings` as its qvsetupmp.ini; check
    // `port` (0 when it did not come up; the failure is reported).
    void start(const TempDir& dir, const std::string& settings, bool advertise = false) {
        folder_ = dir.path();
        ASSERT_TRUE(build_demo_folder(folder_));
        dir.write("qvsetupmp.ini", settings);
        std::vector<std::string> argv = {std::string(QV_BINARY_DIR) + "/programs/qvrnmp", "-s", "-console", "-l2"};
        if (!advertise) argv.push_back("-nms");
        process_ = start_headless(folder_, argv);
        ASSERT_TRUE(process_.valid());
        for (int i = 0; i < 1200 && port == 0; ++i) {
            const std::string log = debug_log();
            const size_t at = log.find(" Init Succeeded");
            if (at != std::string::npos) {
                const size_t open = log.rfind(" : ", at);
                port = uint16_t(std::atoi(log.c_str() + open + 3));
                break;
            }
            int status = 0;
            ASSERT_NE(waitpid(process_.pid, &status, WNOHANG), process_.pid) << "the server ended:\n" << log;
            platform::sleep_ms(50);
        }
        ASSERT_NE(port, 0);
    }
    ~server_process() {
        if (process_.valid() && !ended_) {
            kill(process_.pid, SIGKILL);
            platform::wait_process(process_);
        }
    }
    // Ends the server at once, as a crash would.
    void kill_now() {
        kill(process_.pid, SIGKILL);
        platform::wait_process(process_);
        ended_ = true;
    }
    std::string debug_log() const { return read_file(folder_ / "qvsdebug.log"); }
    // SIGTERM ends the server with exit code 0; its debug log then.
    std::string stopped() {
        kill(process_.pid, SIGTERM);
        EXPECT_EQ(platform::wait_process(process_), 0);
        ended_ = true;
        return debug_log();
    }

    uint16_t port = 0;

private:
    std::filesystem::path folder_;
    platform::process process_;
    bool ended_ = false;
};

}  // namespace qvtest
