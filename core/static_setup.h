#pragma once
// The program's global objects are built before WinMain in one fixed order and
// destroyed in exactly the reverse order at exit. The order lives in one
// explicit list instead of C++ static initialisers, whose order across source
// files is unspecified.
#include <cstddef>
#include <span>

struct static_setup_step {
    const char* name;
    int (*build)();       // 0 when built; otherwise the exit code that ends the program
    void (*tear_down)();  // may be null
};

// Builds the program's globals in order. When a step fails, the steps already
// built are torn down in reverse order and the step's exit code is returned.
int static_setup();
// Tears down every built step in reverse order; a second call does nothing.
void static_teardown();

// The same over any list (the program's list is one such list).
int static_setup_run(std::span<const static_setup_step> steps);
