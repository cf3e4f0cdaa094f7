// Hardpoint lists of the class tree: found in the class or its parents by
// kind, and read entry by entry with abstract classes as alternatives.
#include "ai/hardpoints.h"

#include <gtest/gtest.h>

#include <vector>

#include "gamedata/gamedata.h"
#include "tests/ai/hardpoint_fixture.h"

namespace {

class Hardpoints : public testing::Test {
protected:
    void SetUp() override {
        // 1 BASE (abstract, bays list) > 2 SHIP (turret list, a number under kind 3)
        // 3 FIGHTER and 4 BOMBER below 5 WING (abstract).
        std::vector<class_desc> classes = {
            {"BASE", 10, 0, {}, {{4, class_var_desc::list({hardpoint_desc(2, 3), hardpoint_desc(3, 5)})}}},
            {"SHIP", 11, 1, {1}, {{2, class_var_desc::list({hardpoint_desc(1, 3)})}, {3, class_var_desc::number(4)}}},
            {"FIGHTER", 12, 2, {5}},
            {"BOMBER", 13, 3, {5}},
            {"WING", 14, 0},
        };
        auto bytes = class_file_bytes(classes);
        ASSERT_TRUE(bytes.has_value());
        ASSERT_EQ(class_read(*bytes, "objclass.dat"), "");
    }
    void TearDown() override { class_free_all(); }
};

TEST_F(Hardpoints, ListsByKindFromTheClassOrItsParents) {
    const class_entry* ship = class_lookup_by_name("SHIP");
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(hardpoint_count(hardpoint_find(ship, hardpoint_turrets)), 1);
    EXPECT_EQ(hardpoint_count(hardpoint_find(ship, hardpoint_bays)), 2);  // the parent's
    EXPECT_EQ(hardpoint_find(ship, hardpoint_missiles), nullptr);         // not a list
    EXPECT_EQ(hardpoint_find(ship, hardpoint_mounts), nullptr);
    EXPECT_EQ(hardpoint_find(nullptr, hardpoint_mounts), nullptr);
    EXPECT_EQ(hardpoint_count(nullptr), 0);

    const class_var& bays = *hardpoint_find(ship, hardpoint_bays);
    const hardpoint_entry fighters = hardpoint_entry_at(bays, 0);
    EXPECT_EQ(fighters.count, 2);
    EXPECT_EQ(fighters.object_type, 2);
    EXPECT_TRUE(fighters.alternatives.empty());
    const hardpoint_entry wing = hardpoint_entry_at(bays, 1);
    EXPECT_EQ(wing.count, 3);
    EXPECT_EQ(wing.object_type, 0);
    EXPECT_EQ(wing.alternatives, (std::vector<int16_t>{2, 3}));
    EXPECT_EXIT(hardpoint_entry_at(bays, 2), testing::ExitedWithCode(255), "Bounds overflow");
}

}  // namespace
