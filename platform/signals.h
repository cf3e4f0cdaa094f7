#pragma once
// SIGINT and SIGTERM ask the program to close its window, as the close box
// does. The handler only raises a flag; the message pump turns it into the
// window's close on the program's own thread, so nothing unsafe runs inside
// the signal handler. A signal that the program does not take within
// quit_grace_ms (a start-up blocked in a call that does not return) ends
// the process at once, as the signal's default would.

namespace platform {

// How long the program has to take a quit signal on its own thread. Long
// enough for the slowest step between two pumps (creating the device under
// the sanitizers and a software OpenGL on a busy machine takes seconds),
// short enough that a program blocked for good still ends soon.
inline constexpr int quit_grace_ms = 5000;

// Installs the handler for SIGINT and SIGTERM (again after a reset), and the
// timer behind it (SIGALRM).
void install_quit_signal_handler();

// True once SIGINT or SIGTERM arrived since the last clear.
bool quit_signal_received();
// Takes the signal: the program now ends in its own order, without the timer.
void clear_quit_signal();

}  // namespace platform
