// The crew classes: marine kinds and their preparation, cloning and revival,
// officers back on station, the saved duties of the marine kinds, prisoners
// escaping, the medic's choice of whom to treat, the player's own person, the
// hostile actions, and every class's record.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/core.h"
#include "player/crew_classes.h"
#include "player/gamer.h"
#include "player/hostiles.h"
#include "player/location.h"
#include "tests/player/demo_state.h"

namespace {

// A few linked rooms: a troop deployment bay with kits (54), a detention
// hold with its lock component (19), a room and a medibay.
class CrewRooms : public DemoState {
protected:
    void SetUp() override {
        DemoState::SetUp();
        // The code under test finds the game through this global, so it must point at the
        // fixture's state before any person is made.
        gamer = g.get();
        // A fixed seed makes the drawn skills and chances the same on each run.
        crt::srand(51);
        g->items[6] = 10;
        g->bay_free[0] = 100;  // room for kits handed back
        // The bay is handed pointers to the kit count and to the free space of bay 0, so a kit
        // taken or given back shows directly in the game's own numbers.
        bay = new TROOP_DEPLOYMENT_BAY_CLASS(54, 200, location_combat_kits, "TROOP DEPLOYMENT BAY", -1, nullptr,
                                             nullptr, &g->items[6], &g->bay_free[0]);
        hold = new LOCATION(19, 80, location_rest, "DETENTION HOLD", 19, nullptr, nullptr);
        room = new LOCATION(6, 25, 0, "OPERATIONS", -1, nullptr, nullptr);
        medibay = new LOCATION(17, 200, location_medibay, "MEDIBAY", -1, nullptr, nullptr);
        for (LOCATION* l : {bay, hold, room, medibay}) g->location_list()->append(l);
        link(room, bay);
        link(room, hold);
        link(room, medibay);
        // The lock is component 19 in the hold of id 19. It is attached to the hold so that the
        // tests can break it, remove it or have it sabotaged.
        g->components[19].init(19, 19);
        hold->add_component(&g->components[19]);
    }
    // add_link joins one way only, so both directions are added. The operations room ends up as
    // the hub: the other three rooms are reached through it.
    static void link(LOCATION* a, LOCATION* b) {
        a->add_link(b);
        b->add_link(a);
    }
    // Makes a person of class T, enters its handle in the slot and then resets it to its starting
    // values for the given type. The person is in no room afterwards; tests that need a place call
    // enter_location.
    template <typename T>
    T* put(int slot, int person_type) {
        auto* p = new T;
        *g->person_slot(slot) = p->handle();
        reset_person(p, person_type);
        return p;
    }

    LOCATION *bay = nullptr, *hold = nullptr, *room = nullptr, *medibay = nullptr;
};

TEST(MarineKinds, TheFirstTwoKindsAreCrossed) {
    // Classes 1 and 2 report each other's number, while 3 to 7 report their own and the
    // placeholder reports 0. The kind therefore cannot be worked out from the class name.
    const std::vector<std::pair<std::function<MARINE_CLASS*()>, int>> cases = {
        {[] { return new MARINE1_CLASS; }, 2}, {[] { return new MARINE2_CLASS; }, 1},
        {[] { return new MARINE3_CLASS; }, 3}, {[] { return new MARINE4_CLASS; }, 4},
        {[] { return new MARINE5_CLASS; }, 5}, {[] { return new MARINE6_CLASS; }, 6},
        {[] { return new MARINE7_CLASS; }, 7}, {[] { return new EMPTY_MARINE_CLASS; }, 0}};
    for (const auto& [make, kind] : cases) {
        std::unique_ptr<MARINE_CLASS> m(make());
        EXPECT_EQ(m->marine_type(), kind);
    }
}

TEST_F(CrewRooms, AMarinePreparesFifteenMinutesAtAStockedBayAndKeepsARunningCount) {
    auto* m = put<MARINE1_CLASS>(77, 77);
    m->enter_location(bay);
    m->set_duty(duty_code::preparing_for_combat);
    // -1 marks a preparation that is ordered but not yet counted. The first update turns it into
    // fifteen minutes less one, 14; thirteen more bring it to 1, and the fifteenth ends it at 0.
    EXPECT_EQ(m->prep_minutes, -1);
    m->update();
    EXPECT_EQ(m->prep_minutes, 14);
    m->set_duty(duty_code::preparing_for_combat);  // a second order keeps the count
    EXPECT_EQ(m->prep_minutes, 14);
    for (int minute = 2; minute <= 14; ++minute) m->update();
    EXPECT_EQ(m->prep_minutes, 1);
    EXPECT_FALSE(m->flags() & person_ready);
    // Read just before the last minute, so the check below shows that the kit is taken when the
    // preparation ends.
    const int kits = g->items[6];
    m->update();  // the fifteenth minute
    EXPECT_EQ(m->prep_minutes, 0);
    EXPECT_TRUE(m->flags() & person_ready);
    EXPECT_EQ(m->field_ration, 1);
    EXPECT_EQ(int{g->items[6]}, kits - 1);
    EXPECT_EQ(m->duty, duty_code::ready_to_deploy);
    EXPECT_EQ(m->on_event(1), 0);

    // Off duty, the kit goes back at the bay.
    m->set_duty(duty_code::none);
    // The marine still stands in the bay, so this update can return the kit and clear the ready
    // flag.
    m->update();
    EXPECT_FALSE(m->flags() & person_ready);
    EXPECT_EQ(int{g->items[6]}, kits);
}

TEST_F(CrewRooms, TheCombatOfficersDrillShortensAPreparation) {
    auto* m = put<MARINE2_CLASS>(77, 77);
    m->enter_location(bay);
    m->prep_minutes = 9;
    EXPECT_TRUE(m->is_preparing());
    m->on_event(7);
    // The drill takes four minutes off and stops at zero: 9 becomes 5, and 3 becomes 0 rather than
    // -1.
    EXPECT_EQ(m->prep_minutes, 5);
    m->prep_minutes = 3;
    m->on_event(7);
    EXPECT_EQ(m->prep_minutes, 0);
}

TEST_F(CrewRooms, OffDutyOnAMarineKindKeepsTheSavedDutiesButNotOnTheMarineBase) {
    auto* m = put<MARINE4_CLASS>(80, 80);
    m->enter_location(room);
    // The fields are written directly, because going through set_duty could change the saved
    // duties that are being tested.
    m->duty = duty_code::on_station;
    m->previous_duty = 744;
    m->earlier_duty = 858;
    m->set_duty(duty_code::none);
    EXPECT_EQ(m->duty, duty_code::none);
    EXPECT_EQ(m->previous_duty, 744);
    EXPECT_EQ(m->earlier_duty, 858);
    // The qualified name bypasses the virtual call and runs the base version, which does clear
    // both saved duties to -1.
    m->MARINE_CLASS::set_duty(duty_code::none);
    EXPECT_EQ(m->previous_duty, -1);
    EXPECT_EQ(m->earlier_duty, -1);
}

TEST_F(CrewRooms, CloningTakesFourteenStepsFromZeroAndRevivesAtTheMedibayDuty) {
    auto* o = put<COMBAT_OFFICER_CLASS>(5, 5);
    o->items[300] = 7;
    const uint8_t base = o->base_skill;
    // The skill is raised away from its base, so that the check after the revival shows it being
    // reset.
    o->skill = 90;
    o->kill();
    // Events drive the cloning: 2 starts it on a dead person, 3 suspends it, 4 resumes it and 5 is
    // one step. A step returns 0 until the one that revives.
    o->on_event(2);
    EXPECT_EQ(o->flags(), person_dead | person_cloning);
    EXPECT_EQ(o->duty, duty_code::medibay);
    o->on_event(3);  // suspended: steps do nothing
    EXPECT_EQ(o->on_event(5), 0);
    EXPECT_EQ(o->heal_points, 0);
    o->on_event(4);
    int steps = 0, result = 0;
    // The bound of 100 keeps the loop from running forever if the revival never comes. The
    // reviving step is counted too, hence 14.
    while (result == 0 && steps < 100) {
        result = o->on_event(5);
        ++steps;
    }
    EXPECT_EQ(steps, 14);
    EXPECT_TRUE(o->is_alive());
    EXPECT_EQ(o->duty, duty_code::medibay);
    EXPECT_EQ(o->skill, base);
    EXPECT_EQ(o->items[300], 7);  // items kept
    // The revived officer has the medibay duty but stands in no room yet.
    EXPECT_EQ(o->get_location(), nullptr);
}

TEST_F(CrewRooms, ARevivedPilotGetsItsBaseFlyingSkills) {
    auto* p = put<ROGUE_CLASS>(14, 14);
    const uint8_t dog = p->base_dogfighting, bomb = p->base_bombing_accuracy;
    EXPECT_GE(dog, 5);
    EXPECT_LE(dog, 16);
    // restore() lifts both skills to 100, above any base drawn from 5 to 16, so the values checked
    // next can only come from revive().
    p->restore();
    EXPECT_EQ(p->dogfighting, 100);
    EXPECT_EQ(p->bombing_accuracy, 100);
    p->revive();
    EXPECT_EQ(p->dogfighting, dog);
    EXPECT_EQ(p->bombing_accuracy, bomb);
    EXPECT_STREQ(p->name(), "ROGUE");
}

TEST_F(CrewRooms, ARestedOfficerWithoutDutyGoesBackOnStationUnlessOrdered) {
    auto* o = put<CHIEF_ENGINEER_CLASS>(1, 1);
    o->enter_location(room);
    o->duty = duty_code::none;
    // The flag holds him back: with it set he stays without duty. Once it is cleared, and he is
    // healthy and not tired, one update sends him back on station.
    o->add_flags(person_ordered);
    o->update();
    EXPECT_EQ(o->duty, duty_code::none);
    o->clear_flags(person_ordered);
    o->health = 100;
    o->fatigue = 0;
    o->update();
    EXPECT_EQ(o->duty, duty_code::on_station);
}

TEST_F(CrewRooms, APrisonerEscapesAtOnceFromAHoldWhoseLockIsBroken) {
    auto* p = put<PRISONER_CLASS>(157, 157);
    p->enter_location(hold);
    p->set_duty(duty_code::detention);
    g->components[19].condition = 0;
    // With a skill of 1 the escape within a single update has to come from the broken lock, not
    // from the prisoner's ability.
    p->skill = 1;
    EXPECT_EQ(p->flags() & person_hostile, 0);
    p->update();
    EXPECT_EQ(p->duty, duty_code::escaped);
    EXPECT_NE(p->flags() & person_hostile, 0);
}

TEST_F(CrewRooms, APrisonerInAHoldWithoutComponentNeverEscapes) {
    // Without a component there is no lock to judge, so even a skill of 100 over 200 updates must
    // not lead to an escape.
    hold->remove_component(&g->components[19]);
    auto* p = put<PRISONER_CLASS>(157, 157);
    p->enter_location(hold);
    p->set_duty(duty_code::detention);
    p->skill = 100;
    for (int minute = 0; minute < 200; ++minute) p->update();
    EXPECT_NE(p->duty, duty_code::escaped);
}

// The seed after which the first draw of rand_float(n) truncates to k.
uint32_t seed_drawing(int n, int k) {
    for (uint32_t seed = 1;; ++seed) {
        crt::srand(seed);
        if (static_cast<int>(rand_float(static_cast<float>(n))) == k) return seed;
    }
}

TEST_F(CrewRooms, TreatRenewsThePoolsFromTheDrawnWoundedOn) {
    auto* medic = put<MEDIC_CLASS>(57, 57);
    std::vector<PERSON_CLASS*> wounded;
    for (int i = 0; i < 3; ++i) {
        wounded.push_back(put<FLIGHT_ENGINEER_CLASS>(37 + i, 37 + i));
        wounded.back()->enter_location(medibay);
        wounded.back()->health = 50;
    }
    medic->enter_location(medibay);  // at full health: never counted
    // The drawn number is the index where treatment starts. With 1, person 0 keeps a pool of 0
    // while persons 1 and 2 are renewed; with 0, all three are. The seed is searched for a draw
    // out of three, so exactly three people must count as wounded.
    for (int k : {1, 0}) {
        for (PERSON_CLASS* p : wounded) p->healing = 0;
        // Seeding directly before treat() makes the chosen draw the first one it takes. Any other
        // draw in between would shift the result.
        crt::srand(seed_drawing(3, k));
        medic->treat();
        for (int i = 0; i < 3; ++i) {
            if (i < k) {
                EXPECT_EQ(wounded[i]->healing, 0) << "k " << k << " person " << i;
            } else {
                EXPECT_GE(wounded[i]->healing, 5) << "k " << k << " person " << i;
            }
        }
    }
}

TEST_F(CrewRooms, ThePlayersOwnPersonNeverTiresWhileAliveOrCloning) {
    auto* me = put<ALTER_EGO_CLASS>(0, 0);
    me->enter_location(room);
    for (int minute = 0; minute < 600; ++minute) {
        me->update();
        ASSERT_EQ(me->fatigue, 0);
        ASSERT_EQ(me->hunger_minutes, 0);
    }
    me->kill();
    // Cloning counts like being alive: the update clears the fatigue of 40. After vacate() the
    // person is neither, and the same values stay untouched.
    me->on_event(2);
    me->fatigue = 40;
    me->update();
    EXPECT_EQ(me->fatigue, 0);
    me->vacate();
    me->fatigue = 40;
    me->hunger_minutes = 500;
    me->update();
    EXPECT_EQ(me->fatigue, 40);
    EXPECT_EQ(me->hunger_minutes, 500);
    // The player's person has no name of its own here: name() gives the one held in the game
    // state.
    std::strcpy(g->name, "Commander Vey");
    EXPECT_STREQ(me->name(), "Commander Vey");
}

TEST_F(CrewRooms, EngineersAtWorkAreSparedRadiationAndTheDeadIgnoreOrders) {
    auto* e = put<SYSTEM_ENGINEER_CLASS>(17, 17);
    int spare_parts = 0;
    // The test fixes only the total over items 83 to 94, not how the five parts are spread.
    for (int item = 83; item <= 94; ++item) spare_parts += e->items[item];
    EXPECT_EQ(spare_parts, 5);
    e->enter_location(room);
    // While this repair duty lasts, add_flags drops the radiation flag. After the change to
    // on_station the same call sets it.
    e->set_duty(duty_code::repair_deck_first);
    e->add_flags(person_radiated);
    EXPECT_FALSE(e->flags() & person_radiated);
    e->set_duty(duty_code::on_station);
    e->add_flags(person_radiated);
    EXPECT_TRUE(e->flags() & person_radiated);
    e->kill();
    // The order to a dead engineer is ignored, and his duty stays none.
    e->set_duty(duty_code::searching);
    EXPECT_EQ(e->duty, duty_code::none);
}

TEST_F(CrewRooms, EmptyPlaceholdersAreDeadAndNotReal) {
    std::vector<PERSON_CLASS*> empties = {put<EMPTY_OFFICER_CLASS>(1, 1),         put<EMPTY_PILOT_CLASS>(9, 9),
                                          put<EMPTY_SYSTEM_ENGINEER_CLASS>(17, 17), put<EMPTY_FLIGHT_ENGINEER_CLASS>(37, 37),
                                          put<EMPTY_MEDIC_CLASS>(57, 57),         put<EMPTY_MARINE_CLASS>(77, 77),
                                          put<EMPTY_GUEST_CLASS>(117, 117),       put<EMPTY_PRISONER_CLASS>(157, 157)};
    for (PERSON_CLASS* p : empties) {
        EXPECT_FALSE(p->is_real());
        EXPECT_TRUE(p->flags() & person_dead);
        // Healing is refused as well: the pool stays at 0 instead of taking the 20.
        p->set_healing(20);
        EXPECT_EQ(p->healing, 0);
    }
    // The casts depend on the order of the list above: entry 6 is the guest, whose name is a
    // field, and entry 0 the officer, whose name is a method.
    EXPECT_STREQ(static_cast<GUEST_CLASS*>(empties[6])->name, "Empty Guest");
    EXPECT_STREQ(static_cast<OFFICER_CLASS*>(empties[0])->name(), "Empty Officer");
}

TEST_F(CrewRooms, AnEscapedHostileAttacksSomeoneWhoIsNotHostile) {
    auto* victim = put<FLIGHT_ENGINEER_CLASS>(37, 37);
    // The marine is created now but enters the room only after the attack, so the flight engineer
    // is the only person there to be hit.
    auto* marine = put<MARINE3_CLASS>(77, 77);
    auto* intruder = put<INTRUDER_CLASS>(197, 197);
    victim->enter_location(room);
    intruder->enter_location(room);
    intruder->duty = duty_code::escaped;
    ASSERT_EQ(intruder->attack(), 1);
    EXPECT_LT(victim->health, 100);
    // One attack takes 1 to 30 points from a health of 100.
    EXPECT_GE(victim->health, 70);

    // A marine in the same room fights instead of its other work.
    marine->enter_location(room);
    const int before = intruder->health;
    EXPECT_EQ(marine->fight(), 1);
    EXPECT_LT(intruder->health, before);
    // The fight took place in room 6, which lies in section 0.
    EXPECT_EQ(int{g->hostile_alerts[0]}, 1);  // section of ids below 12
}

TEST_F(CrewRooms, SabotageDamagesAComponentHere) {
    auto* intruder = put<INTRUDER_CLASS>(197, 197);
    intruder->enter_location(hold);
    int done = 0;
    // A single attempt may fail, so it is repeated until one succeeds, at most 200 times. The lock
    // is the only component in the hold and must be the one damaged.
    for (int i = 0; i < 200 && !done; ++i) done = intruder->sabotage();
    EXPECT_EQ(done, 1);
    EXPECT_LT(int{g->components[19].condition}, 100);
}

// --- records

struct record_case {
    const char* what;
    std::function<PERSON_CLASS*()> make;
    size_t bytes;
};

TEST_F(CrewRooms, EveryClassRecordRoundTripsAtItsSize) {
    // The smallest record here is 952 bytes. Officers and marines add 2, pilots and the player 11,
    // and guests 20, the room for a name of 19 characters and its terminator.
    const std::vector<record_case> cases = {
        {"officer", [] { return new NAVIGATIONS_OFFICER_CLASS; }, 954},
        {"empty officer", [] { return new EMPTY_OFFICER_CLASS; }, 954},
        {"pilot", [] { return new LACE_CLASS; }, 963},
        {"player", [] { return new ALTER_EGO_CLASS; }, 963},
        {"marine", [] { return new MARINE6_CLASS; }, 954},
        {"guest", [] { return new GUEST_CLASS; }, 972},
        {"system engineer", [] { return new SYSTEM_ENGINEER_CLASS; }, 952},
        {"flight engineer", [] { return new FLIGHT_ENGINEER_CLASS; }, 952},
        {"medic", [] { return new MEDIC_CLASS; }, 952},
        {"prisoner", [] { return new PRISONER_CLASS; }, 952},
        {"intruder", [] { return new INTRUDER_CLASS; }, 952},
    };
    for (const record_case& c : cases) {
        std::unique_ptr<PERSON_CLASS> original(c.make());
        reset_person(original.get(), 42);
        // Fields are moved off their reset values, so a load that skipped one of them would show
        // in the comparison.
        original->health = 61;
        if (auto* p = dynamic_cast<PILOT_CLASS*>(original.get())) {
            p->combat_kills = 12;
            p->pilot_reserved = 3;
        }
        // A negative count checks that the sign survives the record.
        if (auto* m = dynamic_cast<MARINE_CLASS*>(original.get())) m->prep_minutes = -1;
        if (auto* guest = dynamic_cast<GUEST_CLASS*>(original.get())) std::strcpy(guest->name, "Lady Orrin");
        byte_writer out;
        original->save(out);
        ASSERT_EQ(out.data().size(), c.bytes) << c.what;

        // The copy is not reset, so whatever matches in the end was brought in by load().
        std::unique_ptr<PERSON_CLASS> copy(c.make());
        byte_reader in(out.data());
        EXPECT_EQ(copy->load(in), "") << c.what;
        byte_writer again;
        copy->save(again);
        // Comparing the saved bytes covers every field of the record without naming each one.
        EXPECT_EQ(again.data(), out.data()) << c.what;

        // A record one byte short is a fault, never a read past the end.
        std::vector<uint8_t> cut(out.data().begin(), out.data().end() - 1);
        std::unique_ptr<PERSON_CLASS> broken(c.make());
        byte_reader short_in(cut);
        // load() returns an empty text on success and a description of the fault otherwise.
        EXPECT_NE(broken->load(short_in), "") << c.what;
    }
}

}  // namespace
