// The state flags word: each bit from its own object condition, the docking
// bits that only count while undocked, the tow link seen from the tug, and
// the bits that are never set.
#include "multiplayer/state_flags.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "dynamics/dynamics.h"

namespace {

// The lambda given to player_craft captures nothing, so a test hands it the craft to report
// through this variable.
dynamic* state_flags_controlled = nullptr;

class StateFlags : public testing::Test {
protected:
    // The hook and the object handles live outside the fixture, so a craft left in them would
    // reach the next test. This runs before `objects` is destroyed, so the handles are reset while
    // the dynamics still exist.
    void TearDown() override {
        dynamics_import.player_craft = nullptr;
        state_flags_controlled = nullptr;
        object_handles_reset();
    }
    // Makes the baseline whose word is 0, as the plain row checks, so a bit seen in a test comes
    // from that test's own change. The fixture owns the object; the pointer stays valid as
    // `objects` grows, because the vector moves only the unique_ptrs.
    dynamic* make() {
        objects.push_back(std::make_unique<dynamic>());
        dynamic* d = objects.back().get();
        d->flags = object_is_dynamic;
        d->life = life_active;
        d->owner_slot = -1;
        // Both pairs start equal because 0x2000 marks a maximum that departs from its sent value.
        // A lower one counts too: TheUnusedBitsStayClear gets the bit with a shield of 1 against
        // 200.
        d->shield_max = d->mp_sent_shield_max = 200;
        d->armour_max = d->mp_sent_armour_max = 500;
        return d;
    }
    std::vector<std::unique_ptr<dynamic>> objects;
};

TEST_F(StateFlags, EachBitFromItsCondition) {
    struct row {
        const char* condition;
        std::function<void(dynamic&)> set;
        uint16_t expected;
    } rows[] = {
        {"plain", [](dynamic&) {}, 0},
        {"cloak engaging", [](dynamic& d) { d.cloak_state = 1; }, 0x0001},
        {"cloak on", [](dynamic& d) { d.cloak_state = 2; }, 0x0001},
        {"cloak disengaging", [](dynamic& d) { d.cloak_state = 3; }, 0},
        {"relation override", [](dynamic& d) { d.relation_filter = 7; }, 0x0002},
        {"marker bit 7", [](dynamic& d) { d.marker_bits = 0x80; }, 0x0004},
        {"marker low bits", [](dynamic& d) { d.marker_bits = 0x7F; }, 0},
        {"trail, undocked", [](dynamic& d) { d.state_bits = 0x01; }, 0x0020},
        {"model shown", [](dynamic& d) { d.state_bits = 0x10; }, 0x0040},
        {"docked", [](dynamic& d) { d.state_bits = 0x20; }, 0x0080},
        {"docked with trail and smoke", [](dynamic& d) { d.state_bits = 0x20 | 0x01 | 0x80; }, 0x0080},
        {"docked, model shown", [](dynamic& d) { d.state_bits = 0x20 | 0x10; }, 0x0080 | 0x0040},
        {"smoking, undocked", [](dynamic& d) { d.state_bits = 0x80; }, 0x0800},
        {"initialised bit", [](dynamic& d) { d.state_bits = 0x40; }, 0},
        {"a player's craft", [](dynamic& d) { d.owner_slot = 3; }, 0x0100},
        {"command craft", [](dynamic& d) { d.flags |= 0x00800000u; }, 0x0200},
        {"vanished", [](dynamic& d) { d.life = life_vanished; }, 0x1000},
        {"destroyed", [](dynamic& d) { d.life = life_destroyed; }, 0},
        {"shield raised", [](dynamic& d) { d.shield_max = 250; }, 0x2000},
        {"hull raised", [](dynamic& d) { d.armour_max = 600; }, 0x2000},
    };
    for (const row& r : rows) {
        // A fresh object for each row and a compare of the whole word, so a stray bit fails the
        // row as well as a missing one.
        dynamic* d = make();
        r.set(*d);
        EXPECT_EQ(mp_state_flags(*d), r.expected) << r.condition;
    }
}

TEST_F(StateFlags, ControlledCraftAndTowLink) {
    dynamic* craft = make();
    dynamic* other = make();
    state_flags_controlled = craft;
    dynamics_import.player_craft = [] { return state_flags_controlled; };
    EXPECT_EQ(mp_state_flags(*craft), 0x0008);
    EXPECT_EQ(mp_state_flags(*other), 0);

    // Towed only while the tug's link points back at the object.
    dynamic* tug = make();
    dynamic* towed = make();
    towed->towed_by = head_handle(tug);
    EXPECT_EQ(mp_state_flags(*towed), 0);
    tug->tow_target = head_handle(towed);
    EXPECT_EQ(mp_state_flags(*towed), 0x0010);
    // Both halves of the link still stand here, yet docking the tug alone clears 0x0010.
    tug->state_bits = state_docked;
    EXPECT_EQ(mp_state_flags(*towed), 0);
}

TEST_F(StateFlags, TheUnusedBitsStayClear) {
    dynamic* d = make();
    d->cloak_state = 2;
    d->relation_filter = 1;
    d->marker_bits = 0xFF;
    // Docked stays out because it would suppress the trail and smoke bits, 0x0020 and 0x0800.
    d->state_bits = 0xFF & ~state_docked;
    d->owner_slot = 1;
    d->flags = 0xFFFFFFFFu;
    d->life = life_vanished;
    d->shield_max = 1;
    const uint16_t flags = mp_state_flags(*d);
    EXPECT_EQ(flags & 0xC400, 0);
    // Together 0x3B67. Besides 0xC400 this lacks 0x0008, 0x0010 and 0x0080, since the test sets up
    // no controlled craft, no tug and no docking.
    EXPECT_EQ(flags, 0x0001 | 0x0002 | 0x0004 | 0x0020 | 0x0040 | 0x0100 | 0x0200 | 0x0800 | 0x1000 | 0x2000);
}

}  // namespace
