// The lamp row, status line and store panels on the recording device: the
// lamps each kind shows with their colours, the row centred on x 320 and
// the hotspots it moves, the missile and mine square colours, and the
// status line on foot and on a planet surface.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "player/player.h"
#include "terrain/terrain.h"
#include "tests/hud/hud_fixture.h"
#include "tests/support/planet_clock.h"

namespace {

// Both need static storage: one hook is a lambda without captures that reads its variable, the
// other is a plain pointer to the int. A test changes the blink by assigning here, with no need to
// install the hooks again.
int line_hud_blink = 0;
int line_blink_phase = 0;

class StatusLine : public qvtest::HudFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first, and the class list and hooks are then put in place on
        // top of it.
        HudFixture::SetUp();
        object_class_list.clear();
        // Index 0 carries flag 0x20 and index 1 carries none; the tests choose between flying and
        // walking craft through class_index.
        object_class_list.push_back({"flyer.3D", "flyer", 0x20});
        object_class_list.push_back({"walker.3D", "walker", 0});
        line_hud_blink = line_blink_phase = 0;
        scene_host_hooks.hud_blink = [] { return line_hud_blink; };
        scene_host_hooks.blink_phase = &line_blink_phase;
        // The player object is laid over zeroed bytes and its constructor never runs, so each
        // field starts as 0 unless it is set below.
        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        gamer->power_balance_state = 1;
        // 9999 stands for an empty mount here: the squares left at it are expected in colour 4.
        // The zeroes from the memset would not do, as 0 is a different item value.
        for (int16_t& item : gamer->weapon_items) item = 9999;
        for (int16_t& item : gamer->extra_weapon_items) item = 9999;
    }
    void TearDown() override {
        // Cleared while gamer_bytes still owns the storage; the bytes go when the fixture is
        // destroyed, and the global must not point at them after that.
        gamer = nullptr;
        object_class_list.clear();
        HudFixture::TearDown();
    }
    craft_record& flyer(int slot) {
        craft_record& c = board(slot);
        c.class_index = 0;
        return c;
    }
    // Drops the colours but keeps the order, so comparing two lists also checks the sequence of
    // the lamps in the row.
    static std::vector<hud_lamp_kind> kinds(const std::vector<hud_lamp>& lamps) {
        std::vector<hud_lamp_kind> out;
        for (const hud_lamp& l : lamps) out.push_back(l.kind);
        return out;
    }
    std::unique_ptr<uint8_t[]> gamer_bytes;
};

using K = hud_lamp_kind;

TEST_F(StatusLine, LampsPerKind) {
    struct kind_case {
        const char* name;
        // The slot decides the kind of craft: 0, 1, 17 and 33 give the carrier, fighter, shuttle
        // and rover.
        int slot;
        bool flying;
        std::vector<K> lamps;
    };
    const kind_case cases[] = {
        {"carrier", 0, true, {K::power, K::alert, K::sos, K::friendly_target, K::tractor_beam, K::autopilot}},
        {"fighter", 1, true, {K::sos, K::friendly_target, K::autopilot}},
        {"shuttle", 17, true, {K::sos, K::friendly_target, K::tractor_beam, K::autopilot}},
        {"rover", 33, false, {K::sos, K::friendly_target}},
    };
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.name);
        craft_record& craft = flyer(c.slot);
        // Overrides the class that flyer() has just set, so the rover ends up with the one lacking
        // flag 0x20.
        craft.class_index = c.flying ? 0 : 1;
        EXPECT_EQ(kinds(hud_lamp_row_lamps(craft)), c.lamps);
    }
}

TEST_F(StatusLine, LampColours) {
    craft_record& carrier = flyer(0);
    // Builds the row anew on every call, so each check sees the state as it is at that moment. A
    // lamp missing from the row gives 0.
    auto colour = [&](K kind) {
        for (const hud_lamp& l : hud_lamp_row_lamps(carrier))
            if (l.kind == kind) return l.colour;
        return 0u;
    };
    EXPECT_EQ(colour(K::power), lamp_green);
    EXPECT_EQ(colour(K::alert), lamp_green);
    alert_lamp(carrier) = 1;
    EXPECT_EQ(colour(K::alert), lamp_red);
    // The power lamp blinks by the balance state.
    line_hud_blink = 1;
    // In this half of the blink state 1 stays green, as it was in the other half, state 2 is
    // yellow, and states 3 and 0 are unlit.
    const std::pair<int, uint32_t> power[] = {{1, lamp_green}, {2, lamp_yellow}, {3, lamp_unlit}, {0, lamp_unlit}};
    for (const auto& [state, want] : power) {
        gamer->power_balance_state = int16_t(state);
        EXPECT_EQ(colour(K::power), want) << state;
    }
    // Autopilot: on and blinking shows green, its second state lit.
    EXPECT_EQ(colour(K::autopilot), lamp_unlit);
    autopilot_flags(carrier) = 1;
    EXPECT_EQ(colour(K::autopilot), lamp_green);
    autopilot_flags(carrier) = 3;
    EXPECT_EQ(colour(K::autopilot), lamp_lit);
    // In the other half of the blink the autopilot lamp goes dark even with its flags still at 3.
    line_hud_blink = 0;
    EXPECT_EQ(colour(K::autopilot), lamp_unlit);
    // The own SOS lights outside the blink phase.
    carrier.surrendered = 1;
    EXPECT_EQ(colour(K::sos), lamp_lit);
    line_blink_phase = 1;
    EXPECT_EQ(colour(K::sos), lamp_unlit);
    EXPECT_EQ(colour(K::friendly_target), lamp_unlit);
}

TEST_F(StatusLine, RowCentredAndHotspotsFollowTheirLamps) {
    // Lamps are 28 apart and the row is centred on 320, so the first of n starts at 320 - 14 * n:
    // four lamps start at 264, seven at 222.
    const std::pair<int, int> firsts[] = {{1, 306}, {2, 292}, {3, 278}, {4, 264}, {5, 250}, {7, 222}};
    for (const auto& [n, left] : firsts) EXPECT_EQ(hud_lamp_left(0, n), left) << n;
    // The last of four lamps: 264 + 3 * 28 = 348.
    EXPECT_EQ(hud_lamp_left(3, 4), 348);
    // A shuttle: SOS, friendly target, tractor beam, autopilot.
    flyer(17);
    hud_draw_lamp_row();
    auto find = [](int id) -> const hotspot* {
        for (const hotspot& h : hotspots_shuttle)
            if (h.id == id) return &h;
        return nullptr;
    };
    const hotspot* tractor = find(48);
    const hotspot* autopilot = find(50);
    ASSERT_NE(tractor, nullptr);
    ASSERT_NE(autopilot, nullptr);
    // The tractor beam is the third of four lamps, at 264 + 2 * 28 = 320. Its hotspot begins one
    // pixel before that and ends at 348, where the next lamp starts; the autopilot hotspot begins
    // at 347 by the same rule.
    EXPECT_EQ(tractor->x0, 319);
    EXPECT_EQ(tractor->x1, 348);
    EXPECT_EQ(tractor->y0, 325);
    EXPECT_EQ(tractor->height, 13);
    EXPECT_EQ(autopilot->x0, 347);
}

TEST_F(StatusLine, MissileAndMineSquareColours) {
    craft_record& carrier = flyer(0);
    // Mounts 0 to 2 hold the same item, so the three different colours expected below come from
    // the targets and not from the load.
    gamer->weapon_items[0] = 5;
    gamer->weapon_items[1] = 5;
    gamer->weapon_items[2] = 5;
    gamer->extra_weapon_items[0] = 7;
    std::span<target_slot> slots = carrier.targets();
    // Stops the test before the slots are indexed below.
    ASSERT_GE(slots.size(), 9u);
    slots[0].store_slot = 1;  // the current weapon's mount
    slots[3].store_slot = 2;  // a fire-control target slot
    // A loaded mount is 10, the current weapon's mount 11, one with a fire-control target 14, and
    // an empty one 4.
    EXPECT_EQ(hud_missile_slot_colour(carrier, 0), 10);
    EXPECT_EQ(hud_missile_slot_colour(carrier, 1), 11);
    EXPECT_EQ(hud_missile_slot_colour(carrier, 2), 14);
    EXPECT_EQ(hud_missile_slot_colour(carrier, 3), 4);
    // Mine squares number on from the missiles: square 20 reads extra_weapon_items[0], which is
    // loaded, and square 21 the empty one after it.
    EXPECT_EQ(hud_mine_slot_colour(carrier, 20), 7);
    EXPECT_EQ(hud_mine_slot_colour(carrier, 21), 4);
    EXPECT_TRUE(store_has_fatal_target(carrier, 2));
    EXPECT_FALSE(store_has_fatal_target(carrier, 1));  // slot 0 is not a fire-control slot
    // The panel only while its strip bit is set: 20 numbered squares.
    hud_draw_missile_panel(50, 290, 36);
    EXPECT_TRUE(rec.texts.empty());
    hud_strip_flags(carrier) = 0x10;
    hud_draw_missile_panel(50, 290, 36);
    int numbers = 0;
    for (const auto& t : rec.texts) numbers += t.text == "20";
    // Text can be recorded more than once for one square, so the count has a lower bound and no
    // exact value.
    EXPECT_GE(numbers, 1);
}

TEST_F(StatusLine, TextOnFootAndOnASurface) {
    craft_record& craft = flyer(1);
    // The later expectations are built on this line, so the test does not depend on the wording of
    // its first part.
    const std::string in_space = hud_status_line_text(craft, false);
    EXPECT_EQ(in_space.find(" ( "), std::string::npos);
    region* r = region_from_handle(craft.region);
    ASSERT_NE(r, nullptr);
    r->surface_kind = 7;
    EXPECT_EQ(hud_status_line_text(craft, false), in_space + " ( INFO_NO_PLANET )");
    {
        // The clock is given in minutes: 13 * 60 + 5 = 785 shows as 13:05. The inner block ends
        // its life before the region's surface kind is put back.
        qvtest::planet_clock clock(*r, location_handle(*region_from_handle(region_handle(1)), 0), 13 * 60 + 5);
        const std::string surface = hud_status_line_text(craft, false);
        EXPECT_EQ(surface, in_space + " ( 13:05 INFO_LOCAL )");
        // With the second argument set the INFO_LOCAL word is left out but its spaces stay, and
        // one more follows the bracket; the comparison is exact, so they count.
        EXPECT_EQ(hud_status_line_text(craft, true), in_space + " ( 13:05  ) ");
    }
    r->surface_kind = 0;
}

}  // namespace
