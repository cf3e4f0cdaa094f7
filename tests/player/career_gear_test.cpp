// A new profile's gear and supplies on the demo carrier, and the class
// prefix of capital-ship names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/career_gear.h"
#include "player/gamer.h"
#include "tests/player/demo_state.h"

namespace {

TEST(CareerGear, ShipNamePrefixes) {
    const struct {
        const char* name;
        size_t size;
        int side, kind;
        const char* result;
    } rows[] = {
        {"Victory", 24, 0, 0, "ECV-Victory"},
        {"Victory", 24, 1, 0, "ICV-Victory"},
        {"Victory", 24, 2, 1, "GCV-Victory"},
        {"Victory", 24, 2, 0, "QVV-Victory"},
        {"Victory", 24, 7, 1, "QVV-Victory"},
        // Characters 2 to 4 already "cv-": the first four are replaced, the length kept.
        {"XCV-Old", 24, 0, 0, "ECV-Old"},
        {"icv-Old", 24, 2, 1, "GCV-Old"},
        {"NoNe", 24, 0, 0, "NoNe"},
        // A name of the form's 19 characters keeps them all in a buffer sized for the prefix.
        {"ABCDEFGHIJKLMNOPQRS", 24, 0, 0, "ECV-ABCDEFGHIJKLMNOPQRS"},
        // A smaller buffer cuts the name, never writes past it.
        {"ABCDEFGHIJKLMNOPQRS", 20, 0, 0, "ECV-ABCDEFGHIJKLMNO"},
        {"Long", 3, 0, 0, "EC"},
        {"", 24, 1, 0, "ICV-"},
    };
    for (const auto& r : rows) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        std::snprintf(buffer, r.size, "%s", r.name);
        EXPECT_EQ(craft_name_set_prefix(buffer, r.size, r.side, r.kind), buffer);
        EXPECT_STREQ(buffer, r.result) << r.name << " " << r.size;
        for (size_t i = r.size; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << r.name << " " << i;
    }
    EXPECT_EQ(craft_name_set_prefix(nullptr, 8, 0, 0), nullptr);
}

// The items a gear profile gives the player's own person.
void career_gear_expected(const gear_profile& p, int16_t* out) {
    std::memset(out, 0, sizeof(int16_t) * item_row_count);
    for (const auto* list : {&p.standard, &p.primary, &p.secondary, &p.auxiliary, &p.ammo, &p.armor})
        for (const gear_item& entry : *list) out[entry.item_number] = static_cast<int16_t>(entry.count);
}

class CareerGearState : public CarrierState {
protected:
    void TearDown() override {
        roster_gear_selected = {};
        CarrierState::TearDown();
    }
    void expect_items(const int16_t* expected, const char* what) {
        for (int i = 0; i < item_row_count; ++i) EXPECT_EQ(g->person(0)->items[i], expected[i]) << what << " " << i;
    }
};

TEST_F(CareerGearState, TheCareersGearAndTheAssetsSupplies) {
    const gear_career* commander = gear_find_career("COMMANDER");
    const gear_career* marine = gear_find_career("Recon Force Marine");
    ASSERT_NE(commander, nullptr);
    ASSERT_NE(marine, nullptr);
    int16_t expected[item_row_count];
    // The commander's first profile, then the asset's fuel (kept as fuel, not
    // in a bay as the demo items are) and no excluded items.
    for (int fuel : {71, 58, 67}) item_table[size_t(fuel)].hold_category_ = 5;
    g->person(0)->items[5] = 9;
    g->items[437] = 3;
    EXPECT_EQ(roster_equip_career_gear(0, 1), 0);
    career_gear_expected(commander->profiles[0], expected);
    expect_items(expected, "commander");
    const struct {
        int item, count;
    } supplies[] = {{71, 2000}, {58, 400}, {67, 600}, {437, 0}, {439, 0}};
    for (const auto& s : supplies) EXPECT_EQ(int{g->get_item_count(s.item)}, s.count) << s.item;
    // A career without gear in the table: the person carries nothing; no
    // supplies without the flag.
    g->items[437] = 3;
    roster_gear_selected = {"NO SUCH CAREER", 0};
    roster_equip_career_gear(-1, 0);
    std::memset(expected, 0, sizeof expected);
    expect_items(expected, "a career without gear");
    EXPECT_EQ(int{g->get_item_count(437)}, 3);
    // -1: the form's career, its gear choice past the profiles takes the first.
    roster_gear_selected = {"Recon Force Marine", 99};
    roster_equip_career_gear(-1, 0);
    career_gear_expected(marine->profiles[0], expected);
    expect_items(expected, "the form's marine");
    // Without a player nothing happens.
    gamer = nullptr;
    EXPECT_EQ(roster_equip_career_gear(0, 1), 0);
}

}  // namespace
