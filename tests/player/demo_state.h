#pragma once
// The demo tables in a folder resource set, as start-up reads them, and one
// command state over them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/gamer.h"
#include "tests/support/demo_tables.h"
#include "tests/support/test_support.h"

class DemoState : public ::testing::Test {
protected:
    void SetUp() override {
        qvtest::demo_tables_load(dir);
        if (HasFatalFailure()) return;
        g = std::make_unique<GAMER_CLASS>();
        g->create_lists();
        // The minute's phase is the process's: a test that stopped mid-minute
        // would make the next save finish that minute first.
        gamer_phase = 0;
    }
    void TearDown() override {
        if (gamer == g.get()) gamer = nullptr;
        g.reset();
        reset();
    }
    static void reset() { qvtest::demo_tables_reset(); }

    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
    std::unique_ptr<GAMER_CLASS> g;
};

// A new game (profile 1) on the demo carrier from seed 51, made the command state.
class CarrierState : public DemoState {
protected:
    void SetUp() override {
        DemoState::SetUp();
        std::strcpy(g->asset_model, "Maravel fleet carrier");
        gamer = g.get();
        crt::srand(51);
        g->new_game(1);
    }
};
