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
#include "tests/support/test_support.h"

class DemoState : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        std::string setup = "[resource]\narchive=reslib1a\ndirectory=data\\\ninclude=*.*\n";
        for (const char* name : {"SYSTEMS.INI", "ITEMS.INI", "NAVCHART.INI", "NAVDATA.INI", "SOUNDFX.INI",
                                 "LBASES.INI", "LOADOUTS.INI", "ITEMMGR.INI", "FPGEAR.INI", "ASSETS.INI"}) {
            std::string lower = name;
            for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            dir.write("data/" + lower,
                      digest_signed_image(qvtest::read_file(std::string(QV_SOURCE_DIR "/data/tables/") + name)));
        }
        resfs_parse_setup_text(setup.c_str(), dir.str());
        gamedata_set = resfs_open("reslib1a");
        ASSERT_NE(gamedata_set, 0);
        assets_load(gamedata_set);
        g = std::make_unique<GAMER_CLASS>();
        g->create_lists();
    }
    void TearDown() override {
        if (gamer == g.get()) gamer = nullptr;
        g.reset();
        reset();
    }
    static void reset() {
        gamedata_free();
        resfs_static_tear_down();
        gamedata_set = 0;
    }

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
