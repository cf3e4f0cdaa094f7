// Guests, prisoners and intruders arriving in their slots, and the hold
// space of the bays: the first vacant slot before the first dead one, the
// placing aboard or at a site, a full kind; the bay of each hold category on
// assets with one and with two bays of a kind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "player/gamer.h"
#include "player/hostiles.h"
#include "tests/player/demo_state.h"

namespace {

class Arrivals : public DemoState {
protected:
    void SetUp() override {
        DemoState::SetUp();
        std::strcpy(g->asset_model, "Maravel fleet carrier");
        // 109 unlinked locations, so item_at(id) finds each by its id.
        for (int id = 0; id < 109; ++id)
            g->location_list()->append(new LOCATION(id, 10, location_usable, "ROOM", -1, nullptr, nullptr));
        // Real guests and prisoners in the first slots of each kind, empty ones after.
        for (int k = 0; k < 40; ++k) {
            put(117 + k, k < guest_quota ? new GUEST_CLASS : new EMPTY_GUEST_CLASS);
            put(157 + k, k < prisoner_quota ? new PRISONER_CLASS : new EMPTY_PRISONER_CLASS);
            put(197 + k, new INTRUDER_CLASS);
            static_cast<GUEST_CLASS*>(g->person(117 + k))->dismiss();
            g->person(157 + k)->vacate();
            g->person(197 + k)->vacate();
        }
    }
    void put(int slot, PERSON_CLASS* p) { *g->person_slot(slot) = p->handle(); }

    static constexpr int guest_quota = 3;
    static constexpr int prisoner_quota = 40;
};

TEST_F(Arrivals, AGuestTakesTheFirstVacantSlotAndEntersItsPlace) {
    const int slot = g->find_free_guest_slot("Envoy Halvarsen", 20);
    ASSERT_EQ(slot, 117);
    auto* guest = static_cast<GUEST_CLASS*>(g->person(117));
    EXPECT_STREQ(guest->name, "Envoy Halvarsen");
    EXPECT_TRUE(guest->is_alive());
    EXPECT_EQ(guest->type, 117);
    EXPECT_GE(guest->skill, 35);
    EXPECT_LE(guest->skill, 81);
    EXPECT_EQ(guest->location_id, 20);
    EXPECT_EQ(guest->duty, duty_code::none);
    EXPECT_EQ(guest->flags() & person_hostile, 0);  // a guest is hostile only once escaped

    EXPECT_EQ(g->find_free_guest_slot("Second", 5), 118);
    EXPECT_EQ(g->find_free_guest_slot("Third", 5), 119);
    // The quota's real guests are all aboard: the next slot holds a placeholder,
    // which its set-up leaves dead; nobody arrives.
    EXPECT_EQ(g->find_free_guest_slot("Fourth", 5), 255);
    EXPECT_FALSE(g->person(120)->is_alive());
    EXPECT_EQ(g->person(120)->get_location(), nullptr);
}

TEST_F(Arrivals, AnArrivalAtASiteOffTheShipIsOnThePlanetWithItsSite) {
    const int slot = g->find_free_prisoner_slot(1234);
    ASSERT_EQ(slot, 157);
    const PERSON_CLASS* p = g->person(slot);
    EXPECT_EQ(p->location_id, 107);
    EXPECT_EQ(p->duty, duty_code::away_at_site);
    EXPECT_EQ(p->site, 1234);
    // 1000 is still a place aboard (the location of that id is absent here).
    const int aboard = g->find_free_prisoner_slot(1000);
    EXPECT_EQ(int{g->person(aboard)->duty}, duty_code::none);
    EXPECT_EQ(int{g->person(aboard)->site}, 0);
}

TEST_F(Arrivals, AVacantSlotComesBeforeADeadOneAndADeadOneIsReused) {
    for (int k = 0; k < 40; ++k) {
        ASSERT_EQ(int{g->find_free_prisoner_slot(19)}, 157 + k);
    }
    EXPECT_EQ(int{g->find_free_prisoner_slot(19)}, 255);  // all 40 taken

    g->person(170)->kill();
    const int slot = g->find_free_prisoner_slot(19);
    EXPECT_EQ(slot, 170);
    EXPECT_TRUE(g->person(170)->is_alive());
    EXPECT_EQ(int{g->person(170)->location_id}, 19);

    g->person(165)->kill();
    g->person(190)->vacate();
    EXPECT_EQ(int{g->find_free_prisoner_slot(19)}, 190);  // vacant first, though later
    EXPECT_EQ(int{g->find_free_prisoner_slot(19)}, 165);
}

TEST_F(Arrivals, AnEmptyPrisonerSlotIsNeverTaken) {
    // Slots beyond the quota hold placeholders that never show as vacant.
    for (int k = 1; k < 40; ++k) {
        delete g->person(157 + k);
        auto* empty = new EMPTY_PRISONER_CLASS;
        put(157 + k, empty);
        empty->vacate();
    }
    EXPECT_EQ(int{g->find_free_prisoner_slot(19)}, 157);
    EXPECT_EQ(int{g->find_free_prisoner_slot(19)}, 255);
}

TEST_F(Arrivals, AnIntruderArrivesEscapedAndHostile) {
    const int slot = g->find_free_intruder_slot(40);
    ASSERT_EQ(slot, 197);
    const PERSON_CLASS* p = g->person(slot);
    EXPECT_EQ(p->duty, duty_code::escaped);
    EXPECT_EQ(p->location_id, 40);
    EXPECT_NE(p->flags() & person_hostile, 0);
    EXPECT_EQ(int{g->find_free_intruder_slot(40)}, 198);
}

TEST(GuestName, NineteenCharactersFitLongerNamesAreCutAndDismissEmptiesTheSlot) {
    GUEST_CLASS guest;
    guest.admit(117, "ABCDEFGHIJKLMNOPQRS");
    EXPECT_STREQ(guest.name, "ABCDEFGHIJKLMNOPQRS");
    guest.admit(117, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_STREQ(guest.name, "ABCDEFGHIJKLMNOPQRS");
    guest.admit(117, nullptr);
    EXPECT_STREQ(guest.name, "");
    guest.dismiss();
    EXPECT_STREQ(guest.name, "- - -");
    EXPECT_EQ(guest.flags(), person_vacant);
}

// --- hold space

TEST_F(Arrivals, HoldSpaceOnTwoBaysOfEachKind) {
    const item_entry* crate = item_row(42);   // category 1, size 2
    const item_entry* shell = item_row(257);  // category 3, size 4
    ASSERT_TRUE(crate && shell);
    ASSERT_EQ(crate->hold_category(), 1);
    ASSERT_EQ(shell->hold_category(), 3);
    EXPECT_EQ(int{g->bay_index(0)}, 0);
    EXPECT_EQ(int{g->bay_index(1)}, 1);
    EXPECT_EQ(int{g->bay_index(2)}, 2);
    EXPECT_EQ(int{g->bay_index(3)}, 3);
    EXPECT_EQ(int{g->bay_index(5)}, 5);

    g->items[0] = 10;
    g->items[42] = 5;
    g->items[257] = 3;
    g->items[445] = 1;  // personnel take no bay space
    g->transporter_stock[42] = 100;
    g->compute_hold_space();
    EXPECT_EQ(int{g->bay_free[0]}, 250 - 10);
    EXPECT_EQ(int{g->bay_free[1]}, 250 - 10);
    EXPECT_EQ(int{g->bay_free[2]}, 100);
    EXPECT_EQ(int{g->bay_free[3]}, 100 - 12);
    EXPECT_EQ(int{g->transporter_free}, 1500 - 200);

    g->take_bay_space(42, -5);  // space comes back
    EXPECT_EQ(int{g->bay_free[1]}, 250);
    g->take_bay_space(445, 7);
    g->take_bay_space(9999, 7);  // no such item
    EXPECT_EQ(int{g->bay_free[1]}, 250);
}

TEST_F(Arrivals, HoldSpaceOnOneBayOfEachKindAndWithoutAsset) {
    std::strcpy(g->asset_model, "Hauler freight tender");
    g->asset_cache = platform::handle32{};
    g->items[0] = 10;
    g->items[42] = 5;
    g->items[258] = 3;  // category 2
    g->items[257] = 1;  // category 3
    g->compute_hold_space();
    EXPECT_EQ(int{g->bay_index(1)}, 0);
    EXPECT_EQ(int{g->bay_index(3)}, 2);
    EXPECT_EQ(int{g->bay_free[0]}, 1000 - 10 - 10);
    EXPECT_EQ(int{g->bay_free[1]}, 0);
    EXPECT_EQ(int{g->bay_free[2]}, 120 - 12 - 4);
    EXPECT_EQ(int{g->bay_free[3]}, 0);

    std::strcpy(g->asset_model, "no such asset");
    g->asset_cache = platform::handle32{};
    g->compute_hold_space();
    EXPECT_EQ(int{g->bay_free[0]}, -20);  // no bays: everything stored overflows bay 0 and 2
    EXPECT_EQ(int{g->bay_free[2]}, -16);
}

}  // namespace
