#pragma once
// A new game of the demo carrier on the demo tables in a scratch folder:
// the craft records set up, a commander on the Maravel fleet carrier made
// the current one and started with a fixed seed. Base is the test class to
// build on (a plain test or a device fixture).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "player/player.h"
#include "tests/support/demo_tables.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace qvtest {

template <class Base>
class DemoGameFixture : public Base {
protected:
    // Loads the tables and starts the game; check HasFatalFailure() after.
    void start_demo_game() {
        demo_tables_load(dir);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_EQ(craft_records_static_build(), 0);
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        state = std::make_unique<GAMER_CLASS>();
        state->create_lists();
        std::strcpy(state->asset_model, "Maravel fleet carrier");
        gamer = state.get();
        crt::srand(7);
        state->new_game(0);
    }
    // Drops the current commander and the game.
    void end_demo_game() {
        gamer = nullptr;
        state.reset();
    }

    TempDir dir;
    ScopedCwd cwd{dir.path()};
    std::unique_ptr<GAMER_CLASS> state;
};

}  // namespace qvtest
