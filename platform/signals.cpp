#include "platform/signals.h"

#include <csignal>
#include <signal.h>

namespace platform {

namespace {

volatile std::sig_atomic_t quit_requested = 0;

void on_quit_signal(int) { quit_requested = 1; }

}  // namespace

void install_quit_signal_handler() {
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    // Restart interrupted system calls: the pump notices the flag on its next round.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool quit_signal_received() { return quit_requested != 0; }

void clear_quit_signal() { quit_requested = 0; }

}  // namespace platform
