#pragma once
// SIGINT and SIGTERM ask the program to close its window, as the close box
// does. The handler only raises a flag; the message pump turns it into the
// window's close on the program's own thread, so nothing unsafe runs inside
// the signal handler.

namespace platform {

// Installs the handler for SIGINT and SIGTERM (again after a reset).
void install_quit_signal_handler();

// True once SIGINT or SIGTERM arrived since the last clear.
bool quit_signal_received();
void clear_quit_signal();

}  // namespace platform
