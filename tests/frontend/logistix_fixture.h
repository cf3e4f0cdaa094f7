#pragma once
// LOGISTIX over the demo tables and a new game on the demo carrier (profile
// 1), the player on the carrier; helpers to fly a craft, find classes and
// power entries, and read the spots and texts a page left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/gamedata.h"
#include "tests/support/kit_fixture.h"
#include "tests/support/demo_tables.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t green = 0xff00aa00u, yellow = 0xffffff00u, red = 0xffaa0000u;

class Logistix : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(config.build());
        fe_reset();
        qvtest::demo_tables_load(dir);
        if (HasFatalFailure()) return;
        if (item_table.empty()) ASSERT_EQ(items_load(gamedata_set), 0);
        ASSERT_EQ(loadouts_load(gamedata_set), 0);
        own = std::make_unique<GAMER_CLASS>();
        own->create_lists();
        std::strcpy(own->asset_model, "Maravel fleet carrier");
        gamer = own.get();
        crt::srand(51);
        own->new_game(1);
        fly(0, 0);
    }
    void TearDown() override {
        logistix_reset();
        fe_reset();
        gamer = nullptr;
        own.reset();
        qvtest::demo_tables_reset();
        config.tear_down();
        KitTest::TearDown();
    }
    // The player flies craft `index` of a kind (0: the carrier itself).
    void fly(int kind, int index) {
        own->craft_group = kind;
        own->craft_index = int16_t(index);
        fe_update_ship_mode();
    }
    AssetClass& carrier() { return *asset_manager.classes[0]; }
    AssetClass& class_named(const char* name) {
        for (auto& a : asset_manager.classes)
            if (std::strcmp(a->class_name, name) == 0) return *a;
        ADD_FAILURE() << name;
        return carrier();
    }
    int entry(const char* name) {
        for (int e = 0; e < carrier().power_count(); ++e)
            if (carrier().power_at(e)->name == name) return e;
        ADD_FAILURE() << name;
        return 0;
    }
    // Every system off but one, and a reactor that leaves `spare` over it.
    void budget(int e, int setting, int spare) {
        for (int k = 0; k < 20; ++k) own->power[k] = 0;
        own->power[e] = int16_t(setting);
        own->aux_power = 0;
        own->reactor_output = int16_t(setting + spare);
        ASSERT_EQ(own->power_balance(), spare);
    }
    std::vector<int> spot_values(int layer, fe_callback callback) {
        std::vector<int> values;
        for (const fe_hotspot* s = fe_layers[layer]; s; s = s->next)
            if (s->callback == callback && !(s->flags & fe_spot_passive)) values.push_back(s->value);
        std::sort(values.begin(), values.end());
        return values;
    }
    bool drew(const std::string& text) {
        return std::any_of(device.texts.begin(), device.texts.end(), [&](const auto& t) { return t.text == text; });
    }

    qvtest::TempDir dir;
    std::unique_ptr<GAMER_CLASS> own;
};

}  // namespace
