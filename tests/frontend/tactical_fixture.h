#pragma once
// The tactical computer over the demo tables and a new game on the demo
// carrier (profile 1), its status 1 and the tactical screen active: the
// start every tactical tab's tests share.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "gamedata/gamedata.h"
#include "tests/support/demo_tables.h"
#include "tests/support/kit_fixture.h"
#include "tests/support/test_support.h"

class TacticalGame : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(config.build());
        fe_reset();
        qvtest::demo_tables_load(dir);
        if (HasFatalFailure()) return;
        if (item_table.empty()) ASSERT_EQ(items_load(gamedata_set), 0);
        own = std::make_unique<GAMER_CLASS>();
        own->create_lists();
        std::strcpy(own->asset_model, "Maravel fleet carrier");
        gamer = own.get();
        crt::srand(51);
        own->new_game(1);
        own->carrier_status = 1;
        active_screen = screen_tactical;
    }
    void TearDown() override {
        tactical_reset();
        fe_reset();
        gamer = nullptr;
        own.reset();
        qvtest::demo_tables_reset();
        config.tear_down();
        KitTest::TearDown();
    }

public:
    qvtest::TempDir dir;
    std::unique_ptr<GAMER_CLASS> own;
};
