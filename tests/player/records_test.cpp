// Component and small-craft records: thresholds, the damage lottery, repair
// legs, craft set-up, status tests, names, loadouts and drone collection,
// over small tables filled in the test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/component.h"
#include "player/craft.h"
#include "player/gamer.h"

namespace {

// Exercises component and craft records as plain local values against global tables that each test
// fills. Damage lowers a component's condition and books needed parts from its type's row;
// start_repair turns the missing points and the row's hours into minutes, and repair_tick then
// moves the condition towards the target. A type's row must therefore be set before damage or
// repair. The tables, the random generator, the repair hook and the gamer pointer are shared by
// the whole process, so the fixture resets the first three and the test that sets gamer clears it
// itself.
class Records : public ::testing::Test {
protected:
    void SetUp() override {
        system_table.assign(system_row_count, system_entry{});
        loadout_table.clear();
        // A fixed seed gives each test the same draws on every run, whatever ran before it.
        crt::srand(7);
        saved_repair_hook = GAMER_CLASS::repair_component_hook;
        // With no hook installed, a repair can't call into the game unless a test supplies its
        // own.
        GAMER_CLASS::repair_component_hook = nullptr;
    }
    void TearDown() override {
        system_table.clear();
        loadout_table.clear();
        GAMER_CLASS::repair_component_hook = saved_repair_hook;  // the game's own, for the next test
    }
    void (*saved_repair_hook)(GAMER_CLASS&, int, int) = nullptr;
    // Row `type`: a spare item and the given materials, `hours` per 100 points.
    static void set_row(int type, int16_t spare, std::initializer_list<int16_t> materials, int16_t hours) {
        system_entry& row = system_table[type];
        // The count includes the spare in slot 0, so three materials give 4, and the materials
        // start at slot 1.
        row.part_count = static_cast<int16_t>(1 + materials.size());
        row.parts[0] = spare;
        int i = 1;
        for (int16_t m : materials) row.parts[i++] = m;
        row.repair_hours = hours;
    }
    // Sums slots 1 to 19 by default, which leaves out the spare; pass 0 to include it.
    static int needed(const component_record& c, int from = 1) {
        int total = 0;
        for (int i = from; i < 20; ++i) total += c.parts_needed[i];
        return total;
    }
};

TEST_F(Records, InitRestoreAndStateThresholds) {
    component_record c;
    // Filling the record with a nonzero pattern exposes any field that init forgets to set.
    std::memset(static_cast<void*>(&c), 0x5A, sizeof c);
    c.init(70, 65 + 5);
    EXPECT_EQ(int{c.state}, 1);
    EXPECT_EQ(int{c.condition}, 100);
    EXPECT_EQ(int{c.index}, 70);
    EXPECT_EQ(int{c.type}, 70);
    EXPECT_EQ(int{c.location_id}, -1);
    EXPECT_FALSE(c.location);
    EXPECT_FALSE(c.power_level);
    EXPECT_EQ(int{c.spare}, 0);
    EXPECT_EQ(needed(c, 0), 0);

    struct threshold {
        int condition, state;
        bool destroyed, damaged;
        uint32_t colour;
    };
    // The rows sit on both sides of each limit: 90 and 89, then 15 and 14. A destroyed component
    // also counts as damaged.
    for (threshold t : {threshold{100, 1, false, false, 0xFF55FF55u}, {90, 1, false, false, 0xFF55FF55u},
                        {89, 2, false, true, 0xFFFFFF00u}, {15, 2, false, true, 0xFFFFFF00u},
                        {14, 3, true, true, 0xFFFF0000u}, {0, 3, true, true, 0xFFFF0000u}}) {
        c.condition = static_cast<int8_t>(t.condition);
        c.update_state();
        EXPECT_EQ(int{c.state}, t.state) << t.condition;
        EXPECT_EQ(c.is_destroyed(), t.destroyed) << t.condition;
        EXPECT_EQ(c.is_damaged(), t.damaged) << t.condition;
        EXPECT_EQ(c.state_colour(), t.colour) << t.condition;
        EXPECT_EQ(c.repair_percent(), 0);
    }
    // States 4, 5 and 0 are forced because update_state gave only 1 to 3 for the conditions above.
    c.set_state(4);
    EXPECT_EQ(c.state_colour(), 0xFF55FFFFu);
    c.set_state(5);
    EXPECT_EQ(c.state_colour(), 0xFFFFD2B9u);
    c.set_state(0);
    EXPECT_EQ(c.state_colour(), 0xFFFFD2B9u);

    int16_t setting = 3;
    c.condition = 40;
    c.location_id = 12;
    c.set_power_level(&setting);
    // The level is condition times setting: 40 x 3 = 120. At condition 10 the product would be 30,
    // but the result is 0, as 10 lies in the destroyed range below 15.
    EXPECT_EQ(c.effective_level(), 120);
    c.condition = 10;
    EXPECT_EQ(c.effective_level(), 0);
    c.parts_needed[3] = 2;
    c.remaining = 50;
    c.restore();
    EXPECT_EQ(int{c.condition}, 100);
    EXPECT_EQ(int{c.state}, 1);
    EXPECT_EQ(needed(c, 0), 0);
    EXPECT_EQ(int{c.remaining}, 0);
    EXPECT_EQ(int{c.location_id}, 12);  // kept
    EXPECT_EQ(c.effective_level(), 300);
    // Without a setting the factor is one, so the level equals the condition.
    c.set_power_level(nullptr);
    EXPECT_EQ(c.effective_level(), 100);
}

TEST_F(Records, DamageDrawsMaterialsByTicket) {
    component_record c;
    // Spare 999 leaves slot 0 at zero even with damage, while 400 and 500 raise it to 1. Amount 0
    // must book nothing at all, so the minimum of one draw applies only to real damage.
    struct lottery {
        int amount;
        std::initializer_list<int16_t> materials;
        int16_t spare;
        int condition, draws, spare_needed;
    };
    // T = 3, n = (300 + 140) / 150 = 2; T = 1, n = 0 raised to 1; weights 5 + 3 + 1 = 9 tickets,
    // n = (50 x 9 + 140) / 150 = 3; no materials: no draw, the spare is still needed.
    for (const lottery& l : {lottery{100, {1, 2, 3}, 500, 0, 2, 1}, {1, {2}, 999, 99, 1, 0},
                             {50, {83, 186, 7}, 999, 50, 3, 0}, {30, {}, 400, 70, 0, 1}, {0, {1}, 400, 100, 0, 0}}) {
        set_row(20, l.spare, l.materials, 10);
        // A fresh init clears the parts booked by the previous row.
        c.init(20, 20);
        c.damage(l.amount);
        EXPECT_EQ(int{c.condition}, l.condition) << l.amount;
        EXPECT_EQ(needed(c), l.draws) << l.amount;
        EXPECT_EQ(int{c.parts_needed[0]}, l.spare_needed) << l.amount;
    }
    // A material never gets more than its weight: draws stop when the tickets run out.
    set_row(20, 999, {1, 2}, 10);
    c.init(20, 20);
    // Two materials of weight 1 make two tickets, and the first call draws (100 x 2 + 140) / 150 =
    // 2, which is both. The other four calls find none left, and the condition stays at 0.
    for (int k = 0; k < 5; ++k) c.damage(100);
    EXPECT_EQ(int{c.parts_needed[1]}, 1);
    EXPECT_EQ(int{c.parts_needed[2]}, 1);
    EXPECT_EQ(int{c.condition}, 0);
    EXPECT_EQ(int{c.state}, 3);
}

TEST_F(Records, RepairLegsInterpolateAndEnd) {
    set_row(31, 999, {1}, 10);  // 10 hours per 100 points
    component_record c;
    c.init(31, 31);
    c.damage(40);  // condition 60
    c.set_repair_kind(1);
    c.start_repair(0, 5);  // nothing supplied: no leg
    EXPECT_EQ(c.remaining_work(), 0);
    c.start_repair(1, 1);  // half of the 40 points: 20 x 10 x 60 / 100 = 120 minutes
    EXPECT_EQ(c.remaining_work(), 120);
    EXPECT_EQ(int{c.repair_target}, 80);
    EXPECT_EQ(int{c.repair_from}, 60);
    c.set_state(4);
    EXPECT_EQ(c.repair_percent(), 0);
    for (int k = 0; k < 60; ++k) EXPECT_FALSE(c.repair_tick());
    // Halfway through the leg: 60 + (80 - 60) x 60 / 120 = 70.
    EXPECT_EQ(int{c.condition}, 70);
    EXPECT_EQ(c.repair_percent(), 50);
    for (int k = 0; k < 59; ++k) EXPECT_FALSE(c.repair_tick());
    EXPECT_TRUE(c.repair_tick());  // the leg's last minute ends the work
    EXPECT_EQ(int{c.condition}, 80);
    // The end of the leg replaces the forced state 4 with the one for condition 80, which lies
    // between 15 and 89.
    EXPECT_EQ(int{c.state}, 2);
    EXPECT_EQ(int{c.repair_kind}, 0);
    EXPECT_TRUE(c.repair_tick());  // nothing left

    // A replacement (kind 2) takes half the time; missing 0 repairs fully.
    c.set_repair_kind(2);
    c.start_repair(1, 0);
    EXPECT_EQ(c.remaining_work(), 20 * 10 * 60 / 100 / 2);
    EXPECT_EQ(int{c.repair_target}, 100);
    // Extra work lengthens the current leg: 60 minutes become 64.
    c.add_repair_work(4);
    EXPECT_EQ(int{c.leg_total}, 64);
}

TEST_F(Records, DamageDuringARepairResumesItThroughTheHook) {
    // The hook is a plain function pointer, so its lambda can't capture and has to report through
    // a static.
    static int ordered = -1;
    GAMER_CLASS::repair_component_hook = [](GAMER_CLASS&, int index, int from_base) {
        // Packs both arguments into one number: index 5 with from_base 0 gives 50.
        ordered = index * 10 + from_base;
    };
    // A static keeps its value between repeated runs in one process, so it is reset here.
    ordered = -1;
    set_row(5, 999, {1}, 1);
    struct fake_gamer {
        // Aligned raw bytes of the right size avoid constructing a whole gamer; they are zeroed
        // before use.
        alignas(8) uint8_t bytes[sizeof(GAMER_CLASS)];
    };
    // The hook is reached through gamer; a record of raw bytes stands in.
    auto storage = std::make_unique<fake_gamer>();
    std::memset(storage->bytes, 0, sizeof storage->bytes);
    gamer = reinterpret_cast<GAMER_CLASS*>(storage->bytes);

    component_record c;
    c.init(5, 5);
    c.damage(50);
    c.set_repair_kind(1);
    c.start_repair(1, 0);  // 50 x 60 / 100 = 30 minutes to 100
    c.set_state(4);
    for (int k = 0; k < 10; ++k) c.repair_tick();
    // The value after 10 of 30 minutes is a rounded interpolation, so the test compares with what
    // it reads here.
    const int before = c.condition;
    c.damage(20);
    EXPECT_EQ(int{c.condition}, before - 20);
    // Damage shifts the whole leg down by 20, target 100 to 80 and start 50 to 30, so later ticks
    // interpolate on from the lowered condition without a jump.
    EXPECT_EQ(int{c.repair_target}, 80);
    EXPECT_EQ(int{c.repair_from}, 30);
    EXPECT_EQ(int{c.resume_repair}, 1);
    EXPECT_EQ(int{c.state}, 4);  // a repair under way keeps its state
    bool over = false;
    // Twenty of the thirty minutes are left, so the last pass reaches the end of the leg.
    for (int k = 0; k < 20 && !over; ++k) over = c.repair_tick();
    EXPECT_FALSE(over);  // the leg ended by ordering the repair again
    EXPECT_EQ(ordered, 50);
    EXPECT_EQ(int{c.resume_repair}, 0);
    EXPECT_EQ(int{c.condition}, 80);
    // Cleared before the storage is freed at the end of the test, or the global would dangle.
    gamer = nullptr;
}

TEST_F(Records, CraftInitsStatusTestsAndNames) {
    fc_record f;
    f.init(2);
    EXPECT_EQ(int{f.status}, 6);
    EXPECT_STREQ(f.mission_name(), "UNASSIGNED");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(int{f.weapons[i]}, 9999);
    // Indexes are unique to each craft, here 16 components for each of the two craft before this
    // one. Types repeat from craft to craft, so component 15 has type 65 + 15 = 80.
    EXPECT_EQ(int{f.components[0].index}, 65 + 32);
    EXPECT_EQ(int{f.components[15].type}, 80);
    EXPECT_EQ(int{f.reactor_charge}, 100);
    EXPECT_EQ(int{f.config_b}, 11);

    sc_record s;
    s.init(1);
    EXPECT_EQ(int{s.components[11].index}, 321 + 12 + 11);
    EXPECT_EQ(int{s.components[0].type}, 81);
    EXPECT_EQ(int{s.drone}, 99);
    EXPECT_EQ(int{s.oc}, 99);
    oc_record o;
    o.init(15);
    EXPECT_EQ(int{o.components[13].index}, 736);
    EXPECT_EQ(int{o.weapons[9]}, 283);
    drone_record d;
    d.init();
    EXPECT_EQ(int{d.items[0]}, 9999);
    EXPECT_EQ(int{d.condition}, 100);

    struct status_case {
        int status;
        bool fc_aboard, fc_intact, sc_aboard, usable;
        const char* name;
    };
    // The same number can mean different things by kind: 13 is not aboard for f but is for the
    // other three. The name alone does not decide it either, as 3, 13 and 15 all read DESTROYED
    // with different flags.
    for (status_case c : {status_case{6, true, true, true, true, "READY"},
                          {3, false, false, false, false, "DESTROYED"},
                          {13, false, false, true, true, "DESTROYED"},
                          {9, true, true, false, false, "OFFLINE"},
                          {10, false, true, false, true, "DEPLOYED"},
                          {14, false, true, false, true, "DEPLOYED"},
                          {15, false, true, false, true, "DESTROYED"},
                          {16, false, true, false, true, "STOLEN"},
                          {7, true, true, true, true, "READYING"}}) {
        f.status = s.status = o.status = d.status = static_cast<int16_t>(c.status);
        EXPECT_EQ(f.is_aboard(), c.fc_aboard) << c.status;
        EXPECT_EQ(f.is_intact(), c.fc_intact) << c.status;
        EXPECT_EQ(s.is_aboard(), c.sc_aboard) << c.status;
        EXPECT_EQ(o.is_aboard(), c.sc_aboard) << c.status;
        EXPECT_EQ(d.is_aboard(), c.sc_aboard) << c.status;
        EXPECT_EQ(s.is_usable(), c.usable) << c.status;
        EXPECT_EQ(o.is_usable(), c.usable) << c.status;
        EXPECT_STREQ(s.status_name(), c.name) << c.status;
        EXPECT_STREQ(d.status_name(), c.name) << c.status;
    }
    // Past the last status the result is null, not a text, so a caller must check it before
    // printing.
    EXPECT_EQ(craft_status_name(17), nullptr);

    struct mission {
        int n;
        const char* fc, *sc, *oc;
    };
    // Each kind has its own list length: 8 is named for fc and sc but not for oc. Only fc reads
    // 0x7FFF as UNASSIGNED, the text it also shows after init.
    for (mission m : {mission{0, "STRIKE", "NONE", "NONE"}, {3, "S.A.D", "DEPLOY DRONE", "SEARCH AND DESTROY"},
                      {8, "S.A.D 2", "EXTRACT OC", "UNKNOWN"}, {9, "ESCORT 2", "UNKNOWN", "UNKNOWN"},
                      {-1, "UNKNOWN", "UNKNOWN", "UNKNOWN"}, {0x7FFF, "UNASSIGNED", "UNKNOWN", "UNKNOWN"}}) {
        f.mission = static_cast<int16_t>(m.n);
        EXPECT_STREQ(f.mission_name(), m.fc) << m.n;
        EXPECT_STREQ(GAMER_CLASS::sc_mission_name(m.n), m.sc) << m.n;
        EXPECT_STREQ(GAMER_CLASS::oc_mission_name(m.n), m.oc) << m.n;
    }
}

TEST_F(Records, LoadoutsArmAndFillEmptySlots) {
    loadout_table = {loadout_entry{300, 300, 304, 304, 0, 0, 0, 0, 0, 0},
                     loadout_entry{301, 301, 305, 305, 305, 305, 1, 1, 1, 1}};
    fc_record f;
    f.init(0);
    f.set_loadout(1);
    EXPECT_EQ(int{f.mission}, 1);
    EXPECT_EQ(int{f.weapons[5]}, 305);
    // 9999 marks an empty slot. Filling takes the row of the current mission, so slots 0 and 7 get
    // 301 and 1 from row 1.
    f.weapons[0] = 9999;
    f.weapons[7] = 9999;
    f.weapons[1] = 42;
    f.fill_loadout();
    EXPECT_EQ(int{f.weapons[0]}, 301);
    EXPECT_EQ(int{f.weapons[7]}, 1);
    EXPECT_EQ(int{f.weapons[1]}, 42);  // a filled slot stays
    f.set_loadout(5);  // no such row: the mission changes, the weapons stay
    EXPECT_EQ(int{f.mission}, 5);
    EXPECT_EQ(int{f.weapons[1]}, 42);
    // Mission 5 has no row in the table of two, so an emptied slot must stay empty.
    f.weapons[2] = 9999;
    f.fill_loadout();
    EXPECT_EQ(int{f.weapons[2]}, 9999);
}

TEST_F(Records, DroneFillTextAndCollection) {
    drone_record d;
    d.init();
    struct fill {
        int units;
        const char* text;
    };
    // The percentage is cut, not rounded: 999 of 1000 units is 99%. Anything from 1000 up reads
    // FULL.
    for (fill f : {fill{0, "0% FULL"}, {999, "99% FULL"}, {500, "50% FULL"}, {1000, "FULL"}, {1500, "FULL"}}) {
        d.init();
        d.items[3] = 50;
        d.counts[3] = static_cast<int16_t>(f.units);
        d.counts[4] = 700;  // an empty slot's count is not counted
        EXPECT_STREQ(d.fill_text(), f.text) << f.units;
    }

    // Deployed at a site: every minute adds 1..10 units of an item 41..94 until 1,000.
    d.init();
    d.status = craft_deployed;
    d.site = 4;
    int total = 0;
    // At 1 unit a minute 400 calls would reach only 400, so the full load relies on typical draws;
    // at an average of 5.5 they would come to about 2200.
    for (int minute = 0; minute < 400; ++minute) {
        d.collect();
        int sum = 0;
        for (int i = 0; i < 10; ++i)
            if (d.items[i] != 9999) {
                EXPECT_GE(int{d.items[i]}, 41);
                EXPECT_LE(int{d.items[i]}, 94);
                sum += d.counts[i];
            }
        // Equality is allowed because a full drone gains nothing more.
        EXPECT_GE(sum, total);
        EXPECT_LE(sum - total, 10);
        total = sum;
    }
    EXPECT_EQ(total, 1000);  // it stops exactly at full
    EXPECT_STREQ(d.fill_text(), "FULL");

    // 995 aboard: at most 5 more.
    d.init();
    d.status = craft_deployed;
    d.site = 4;
    d.items[0] = 42;
    d.counts[0] = 995;
    // A draw of up to 10 has to be cut to the 5 units of room, or the sum would pass 1000.
    for (int k = 0; k < 20; ++k) d.collect();
    int sum = 0;
    for (int i = 0; i < 10; ++i)
        if (d.items[i] != 9999) sum += d.counts[i];
    EXPECT_EQ(sum, 1000);

    // Ten slots of items no draw gives: nothing collected, and the call ends.
    d.init();
    d.status = craft_deployed;
    d.site = 4;
    // Items 200 to 209 lie outside the drawn range 41 to 94 and leave no slot empty. With only 10
    // units aboard, fullness can't be what stops the call, so its search for a slot must end by
    // itself.
    for (int i = 0; i < 10; ++i) {
        d.items[i] = static_cast<int16_t>(200 + i);
        d.counts[i] = 1;
    }
    d.collect();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(int{d.counts[i]}, 1);

    // Not deployed, or deployed without a site: nothing collected, but condition recovers.
    for (int status : {int{craft_ready}, int{craft_deployed}}) {
        d.init();
        d.status = static_cast<int16_t>(status);
        d.site = 0;
        d.condition = 50;
        for (int k = 0; k < 100; ++k) d.collect();
        EXPECT_EQ(int{d.items[0]}, 9999);
        // Only the bounds are checked: the condition must rise within 100 calls and never pass
        // 100.
        EXPECT_GT(int{d.condition}, 50);
        EXPECT_LE(int{d.condition}, 100);
    }
}

}  // namespace
