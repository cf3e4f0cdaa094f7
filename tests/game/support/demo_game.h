#pragma once
// The end of a game program that a test started in its own process: the
// world, the orderly shutdown and the window go, and every module's state
// goes back to its start for the next test.
#include "core/core.h"
#include "game/game.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace qvtest {

inline void end_demo_game() {
    pin_gl_driver_libraries();
    world_flush();
    game_shutdown();
    startup_reset();
    platform::destroy_window(main_window);
    shell_reset();
    log_reset();
    static_teardown();
}

}  // namespace qvtest
