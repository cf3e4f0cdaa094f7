// SIGINT and SIGTERM: the program takes them on its own thread and ends in
// order; one that it cannot take (a call that blocks and retries) is ended
// once its grace is over anyway.
#include "platform/signals.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>

#include "platform/clock.h"
#include "tests/support/test_support.h"

namespace {

using steady = std::chrono::steady_clock;

// Forks a child that runs `body` and ends with its result; SIGTERM goes to
// it after `delay_ms`. Gives the wait status and the time from the signal to
// the child's end.
template <typename Body>
int run_child(Body body, int delay_ms, double& seconds_after_signal) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    platform::sleep_ms(delay_ms);
    ::kill(pid, SIGTERM);
    const steady::time_point sent = steady::now();
    int status = 0;
    ::waitpid(pid, &status, 0);
    seconds_after_signal = std::chrono::duration<double>(steady::now() - sent).count();
    return status;
}

TEST(QuitSignal, ACallThatBlocksAndRetriesIsEndedOnceTheGraceIsOver) {
    qvtest::TempDir dir;
    const std::string fifo = dir.str() + "/music.ogg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    double seconds = 0;
    const int status = run_child(
        [&] {
            platform::install_quit_signal_handler();
            // A library that opens blocking and retries on EINTR never
            // comes back to the program's flag.
            for (;;) {
                int fd = ::open(fifo.c_str(), O_RDONLY);
                if (fd >= 0) ::close(fd);
                if (fd < 0 && errno != EINTR) return 3;
            }
        },
        300, seconds);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    // Not a timing: without the timer the child would wait for good.
    EXPECT_LT(seconds, platform::quit_grace_ms / 1000.0 + 10.0);
}

TEST(QuitSignal, ASignalTheProgramTakesLetsItEndInItsOwnTime) {
    double seconds = 0;
    const int status = run_child(
        [] {
            platform::install_quit_signal_handler();
            while (!platform::quit_signal_received()) platform::sleep_ms(5);
            platform::clear_quit_signal();
            platform::sleep_ms(platform::quit_grace_ms + 500);  // an orderly shutdown that takes its time
            return 7;
        },
        200, seconds);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
