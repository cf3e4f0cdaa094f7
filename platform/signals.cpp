#include "platform/signals.h"

#include <csignal>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

namespace platform {

namespace {

// The signal that asked to quit, 0 while none is pending.
volatile std::sig_atomic_t quit_requested = 0;

// A start-up step that waits on something (a file, a device, a library)
// never keeps the program from ending: the timer ends it quit_grace_ms after
// a signal it did not take.
void set_quit_timer(int ms) {
    itimerval timer{};
    timer.it_value.tv_sec = ms / 1000;
    timer.it_value.tv_usec = suseconds_t(ms % 1000) * 1000;
    ::setitimer(ITIMER_REAL, &timer, nullptr);
}

// Only async-signal-safe calls here.
void on_quit_timer(int) {
    const int signal = quit_requested;
    if (!signal) return;
    static const char line[] = "The quit signal was not taken in time: the program ends at once\n";
    if (::write(STDERR_FILENO, line, sizeof line - 1) < 0) {
        // Nothing more can be said.
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    ::_exit(128 + signal);
}

void on_quit_signal(int signal) {
    const bool first = quit_requested == 0;
    quit_requested = signal;
    if (first) set_quit_timer(quit_grace_ms);
}

}  // namespace

void install_quit_signal_handler() {
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a call that blocks (an open, a read, a wait) returns
    // with EINTR, so the program gets back to where it looks at the flag.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction timer {};
    timer.sa_handler = on_quit_timer;
    sigemptyset(&timer.sa_mask);
    timer.sa_flags = 0;
    sigaction(SIGALRM, &timer, nullptr);
}

bool quit_signal_received() { return quit_requested != 0; }

void clear_quit_signal() {
    // The program took the signal: it ends in order, however long that takes.
    // The flag goes first, so a timer that fires meanwhile finds nothing to end.
    const bool pending = quit_requested != 0;
    quit_requested = 0;
    if (pending) set_quit_timer(0);
}

}  // namespace platform
