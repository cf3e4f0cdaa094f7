// The flight deck on a new game of the demo carrier (four fighters, two
// shuttles carrying two ground vehicles and two drones): the bay choice,
// readying with the flight engineers and the charge, launches and their
// refusals, losses and the escape pod, shuttles and what they carry, cargo
// spoiled by hull damage, the transporter, the escapees, the carrier's loss
// and the rebuild of the command state.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/crew_classes.h"
#include "player/gamer.h"
#include "tests/player/demo_state.h"

namespace {

// Takes the command state as an argument rather than using the fixture's, so the captureless case
// lambdas of the launch refusals can call it; Deck::set_power forwards here.
void power_to(GAMER_CLASS& g, int system, int value) {
    g.power[g.power_index_of(system)] = static_cast<int16_t>(value);
}

// Base fixture for the flight deck tests. The numbering the tests lean on: fighter f has its cabin
// at location 59 + f and starts in bay f, whose location is 33 + f; shuttle s has its cabin at 75
// + s, vehicle o at 91 + o, and both open onto location 53. In a bay or carrier field, 255 or 99
// respectively means empty.
class Deck : public CarrierState {
protected:
    void SetUp() override {
        CarrierState::SetUp();
        // The base set-up clears the phase before new_game runs, so it is cleared again here. The
        // ready time depends on it: with phase 1 the same fighter is expected one minute earlier.
        gamer_phase = 0;
    }
    LOCATION* at(int id) { return g->location_list()->item_at(id); }
    // Looks only at the neighbours of a, so linked(33, 59) says nothing about the way back.
    // for_each has no early exit, hence the result is accumulated with "or".
    bool linked(int a, int b) {
        bool found = false;
        at(a)->neighbours().for_each([&](const LOCATION* l) { found = found || l->get_id() == b; });
        return found;
    }
    // Compares addresses, not contents: the location must list this very record of the craft, and
    // an equal copy would not count.
    bool holds(int id, const component_record* c) {
        bool found = false;
        at(id)->components().for_each([&](const component_record* x) { found = found || x == c; });
        return found;
    }
    // Counts over the whole message list, which the tests never empty. A second check of the same
    // row in one test therefore includes what earlier steps queued.
    int queued(int row) {
        int n = 0;
        g->message_list()->for_each([&](const crew_message* m) { n += m->sound_row == row ? 1 : 0; });
        return n;
    }
    PERSON_CLASS* p(int slot) { return g->person(slot); }
    void set_power(int system, int value) { power_to(*g, system, value); }
    // Flight engineer k readies FC f.
    void readies(int k, int f) { p(37 + k)->set_duty(duty_code::readying_first + f); }
};

// --- fighters

TEST_F(Deck, TheBayChoiceScoresBayAndChargerThenTheBayAlone) {
    struct Case {
        int bay[4], charger1, charger2, busy_bay;
        int expected;
    };
    // Components 34 to 37 are the four bays, 32 the charger of the first two and 33 that of the
    // last two. In the fourth row charger 32 is at 10, so bays 0 and 1 drop out and bay 3 (100)
    // beats bay 2 (90). In the fifth both chargers are at 10, so the second pass takes bay 1 for
    // its 80.
    const Case cases[] = {
        {{100, 100, 100, 100}, 100, 100, -1, 0},  // a tie goes to the lower bay
        {{80, 100, 100, 100}, 100, 100, -1, 1},
        {{100, 100, 100, 100}, 100, 100, 0, 1},   // a bay holding a fighter is not free
        {{100, 100, 90, 100}, 10, 100, -1, 3},    // a dead charger rules out bays 1 and 2
        {{60, 80, 10, 10}, 10, 10, -1, 1},        // second pass: the bay's condition alone
        {{10, 10, 10, 10}, 100, 100, -1, -1},
    };
    for (const Case& c : cases) {
        // Frees all 16 entries, because a successful assign_fc_bay writes fighter 2 into its bay
        // and would leave that bay occupied for the next row.
        for (int b = 0; b < 16; ++b) g->fc_bays[b] = 255;
        for (int b = 0; b < 4; ++b) g->components[34 + b].condition = static_cast<int8_t>(c.bay[b]);
        g->components[32].condition = static_cast<int8_t>(c.charger1);
        g->components[33].condition = static_cast<int8_t>(c.charger2);
        if (c.busy_bay >= 0) g->fc_bays[c.busy_bay] = 9;
        // The unary plus makes a temporary, promoted to int if the type is narrower, so the gtest
        // macros compare a plain value instead of binding a reference to the field.
        EXPECT_EQ(+g->assign_fc_bay(2), c.expected) << c.bay[0] << " " << c.charger1 << " " << c.busy_bay;
        if (c.expected >= 0) {
            EXPECT_EQ(+g->fc_bays[c.expected], 2);
        }
    }
    // Relies on the last row of the table having left all four bays at condition 10. A new row
    // added after it must also end without a usable bay.
    EXPECT_STREQ(g->dock_fc(2), "PAPI_NOFCBAY");
}

// Follows one fighter out and back. Launching must undo what docking sets up: the bay entry, the
// link from the bay to the cabin, and the fighter's components listed at the bay.
TEST_F(Deck, LaunchAndDockMoveTheFighterBetweenSpaceAndABay) {
    p(3)->set_duty(duty_code::searching);
    g->place_person(3, 59);
    // launch_fc and dock_fc return nullptr on success and a text on refusal. The text may be
    // empty, so only the pointer tells the two apart.
    ASSERT_EQ(+g->launch_fc(0), nullptr);
    EXPECT_EQ(+g->fc[0].status, craft_deployed);
    EXPECT_EQ(+g->fc_bays[0], 255);
    EXPECT_FALSE(linked(33, 59));
    EXPECT_FALSE(holds(33, &g->fc[0].components[0]));
    EXPECT_EQ(p(3)->location_id, 33);  // a searcher stays aboard
    EXPECT_EQ(dynamic_cast<PILOT_CLASS*>(p(9))->combat_missions, 1);
    EXPECT_EQ(dynamic_cast<PILOT_CLASS*>(p(10))->combat_missions, 1);
    EXPECT_EQ(queued(201), 1);

    // The combat officer at his station with skill assigns two engineers: 15 minutes.
    p(5)->skill = 60;
    ASSERT_EQ(+g->dock_fc(0), nullptr);
    // Bays 1 to 3 still hold their own fighters, so the bay freed by the launch is the one that
    // can be taken.
    EXPECT_EQ(+g->fc_bays[0], 0);
    EXPECT_TRUE(linked(33, 59));
    EXPECT_TRUE(holds(33, &g->fc[0].components[15]));
    EXPECT_EQ(queued(203), 1);
    EXPECT_EQ(+g->fc[0].status, craft_readying);
    EXPECT_EQ(+g->fc[0].readying_left, 15);
    // find_fc_engineer gives the n-th engineer on a fighter as an offset from person slot 37, or
    // 255 when there is none.
    EXPECT_NE(+g->find_fc_engineer(0, 0), 255);
    EXPECT_NE(+g->find_fc_engineer(0, 1), 255);
    EXPECT_EQ(queued(274), 1);

    // The same docking refused: flight deck, launch control, no bay.
    g->fc[1].status = craft_deployed;
    g->fc_bays[1] = 255;
    // FC 1 was put into space by hand, without a launch, so each refusal can be provoked alone.
    // Component 55 is the flight deck; it is restored before the launch control loses its power,
    // leaving one cause at a time.
    g->components[55].condition = 10;
    EXPECT_STREQ(g->dock_fc(1), "PAPI_FLIGHTDECKDAMAGED");
    g->components[55].condition = 100;
    set_power(14, 0);
    EXPECT_STREQ(g->dock_fc(1), "PAPI_LCNEEDPOWER");
}

TEST_F(Deck, ReadyingTimeFollowsTheCombatOfficerAndNeedsAnEngineer) {
    // Off station: 25..36 minutes, no engineers assigned by him.
    g->fc[1].status = craft_deployed;
    g->fc_bays[1] = 255;
    // With the combat officer off station nobody assigns engineers, so the test puts engineer 0 on
    // FC 1 itself. The readying time then varies, which is why a range is checked.
    p(5)->set_duty(duty_code::none);
    readies(0, 1);
    ASSERT_EQ(+g->dock_fc(1), nullptr);
    EXPECT_EQ(+g->fc[1].status, craft_readying);
    EXPECT_GE(+g->fc[1].readying_left, 25);
    EXPECT_LE(+g->fc[1].readying_left, 36);

    // Without any engineer the fighter is offline at once.
    g->fc[2].status = craft_deployed;
    g->fc_bays[2] = 255;
    // The single engineer on duty belongs to FC 1, which leaves FC 2 with none: it still gets its
    // bay, but goes offline instead of readying.
    ASSERT_EQ(+g->dock_fc(2), nullptr);
    EXPECT_EQ(+g->fc[2].status, craft_offline);

    // The player flying FC 3 goes back on station when it lands.
    g->fc[3].status = craft_deployed;
    g->fc_bays[3] = 255;
    // Duty codes for a craft are a base plus the craft's index, so pilot_first + 3 is the pilot of
    // FC 3.
    p(0)->set_duty(duty_code::pilot_first + 3);
    ASSERT_EQ(+g->dock_fc(3), nullptr);
    EXPECT_EQ(p(0)->duty, duty_code::on_station);
}

TEST_F(Deck, SetReadinessJudgesRepairsVitalPartsAndTheCharge) {
    struct Case {
        std::function<void(fc_record&)> setup;
        int status, message;
    };
    // Each row spoils one thing on a freshly initialised fighter and names the expected status and
    // message row. The last row spoils nothing and must come last, since the check of the 20
    // minutes after the loop reads its result.
    const Case cases[] = {
        {[](fc_record& f) { f.components[3].state = component_under_repair; }, craft_engineering, 276},
        {[](fc_record& f) { f.components[9].condition = 10; }, craft_offline, 277},
        {[](fc_record& f) { f.components[15].condition = 10; }, craft_offline, 277},
        {[](fc_record& f) { f.reactor_charge = 9; }, craft_offline, 277},
        {[](fc_record&) {}, craft_readying, 274},
    };
    for (const Case& c : cases) {
        g->fc[1].init(1);
        c.setup(g->fc[1]);
        g->fc[1].set_readiness(20);
        EXPECT_EQ(+g->fc[1].status, c.status) << c.message;
        // Row 277 is expected by three cases in turn and must still be queued once after the
        // third, so a repeated text is not added again even though init has reset the fighter in
        // between.
        EXPECT_EQ(queued(c.message), 1);
    }
    EXPECT_EQ(+g->fc[1].readying_left, 20);
    // Told once: the same status again says nothing new.
    g->fc[1].reactor_charge = 9;
    g->fc[1].set_readiness(20);
    // Puts the status back to ready so that the next call has a real change to offline to make;
    // the count of 277 must stay at one all the same.
    g->fc[1].status = craft_ready;
    g->fc[1].set_readiness(20);
    EXPECT_EQ(queued(277), 1);
}

TEST_F(Deck, TheReadyingStepChargesFromItem71) {
    struct Case {
        int charge, stock, reactor;
        int charge_after, stock_after;
    };
    // A step adds at most 10 to the charge, limited by the stock of item 71 and by the reactor's
    // condition. From 95 only 5 are needed, so the stock goes from 50 to 45; from 40 with 3 in
    // stock the charge ends at 43; from 40 with plenty it ends at 50 and the stock at 40.
    const Case cases[] = {
        {95, 50, 100, 100, 45},
        {40, 3, 100, 43, 0},
        {40, 50, 100, 50, 40},
        {90, 50, 80, 80, 50},  // at the reactor's condition: set to it, nothing taken
        {40, 0, 100, 40, 0},
    };
    for (const Case& c : cases) {
        g->fc[0].status = craft_readying;
        // Far more than one step can work off, so no row finishes readying and the charging is
        // seen alone. With one engineer the step takes off 1, giving 99.
        g->fc[0].readying_left = 100;
        g->fc[0].reactor_charge = static_cast<int16_t>(c.charge);
        g->fc[0].components[6].condition = static_cast<int8_t>(c.reactor);
        g->items[71] = static_cast<int16_t>(c.stock);
        readies(0, 0);
        g->fc_readying_step(0, 1);
        EXPECT_EQ(+g->fc[0].reactor_charge, c.charge_after) << c.charge << " " << c.stock;
        EXPECT_EQ(+g->items[71], c.stock_after);
        EXPECT_EQ(+g->fc[0].readying_left, 99);
        EXPECT_EQ(+g->fc[0].status, craft_readying);
    }
}

// Two engineers take 2 minutes off per step, so 5 goes to 3, then 1, and the third step finishes.
// The ready time is nevertheless clock plus 2, as 5 / 2 is cut to a whole number.
TEST_F(Deck, AReadiedFighterComesReadyReArmedAndReleasesItsEngineers) {
    g->fc[1].status = craft_readying;
    g->fc[1].readying_left = 5;
    g->fc[1].weapons[2] = empty_item;  // the heavy missile of loadout 1 was fired
    g->items[305] = 6;
    readies(0, 1);
    readies(1, 1);
    EXPECT_EQ(+g->fc_ready_time(1), g->clock_minutes + 2);
    gamer_phase = 1;
    EXPECT_EQ(+g->fc_ready_time(1), g->clock_minutes + 1);
    gamer_phase = 0;
    g->fc_readying_step(1, 1);
    g->fc_readying_step(1, 1);
    EXPECT_EQ(+g->fc[1].status, craft_readying);
    g->fc_readying_step(1, 1);
    EXPECT_EQ(+g->fc[1].status, craft_ready);
    EXPECT_EQ(+g->fc[1].weapons[2], 305);
    // Re-arming happens as the fighter becomes ready and draws on the stock: one item 305 goes
    // into the empty slot and 5 of 6 remain.
    EXPECT_EQ(+g->items[305], 5);
    EXPECT_EQ(p(37)->duty, duty_code::on_station);
    EXPECT_EQ(p(38)->duty, duty_code::on_station);

    // A component still under repair with nobody on it: suspended, REPAIRING.
    g->fc[2].status = craft_readying;
    // No readying time is left, so the open repair on component 4 alone decides what the step does
    // with the fighter.
    g->fc[2].readying_left = 0;
    g->fc[2].components[4].state = component_under_repair;
    readies(0, 2);
    g->fc_readying_step(2, 1);
    EXPECT_EQ(+g->fc[2].status, craft_engineering);
    EXPECT_EQ(+g->fc[2].components[4].state, component_suspended);
    // REPAIRING with no repair left: readied again (no engineer: offline).
    g->fc_readying_step(2, 1);
    EXPECT_EQ(+g->fc[2].status, craft_offline);
    // OFFLINE is judged each minute; a dead charger keeps it offline.
    g->components[33].condition = 5;
    // A fresh engineer is put on FC 2 so that the charger is the remaining obstacle. FC 2 stands
    // in bay 2, which component 33 serves; once that is back at 100 the next step starts readying.
    readies(2, 2);
    g->fc_readying_step(2, 1);
    EXPECT_EQ(+g->fc[2].status, craft_offline);
    g->components[33].condition = 100;
    g->fc_readying_step(2, 1);
    EXPECT_EQ(+g->fc[2].status, craft_readying);
}

TEST_F(Deck, ReArmingTakesTheWantedItemOrOneOfItsKind) {
    g->fc[1].weapons[0] = empty_item;
    g->items[301] = 0;
    // Another twin weapon in stock stands in.
    std::memcpy(item_table[299].name, "TWIN DART", 10);
    g->items[299] = 2;
    g->rearm_fc(1);
    EXPECT_EQ(+g->fc[1].weapons[0], 299);
    EXPECT_EQ(+g->items[299], 1);
    // Deployed, or a fighter set never to re-arm: nothing happens.
    g->fc[1].weapons[0] = empty_item;
    g->fc[1].status = craft_deployed;
    g->rearm_fc(1);
    g->fc[1].status = craft_ready;
    g->fc[1].config_b = 12;
    g->rearm_fc(1);
    // One item 299 is still in stock, so the empty slot comes from the refusals and not from a
    // shortage.
    EXPECT_EQ(+g->fc[1].weapons[0], empty_item);

    // Ground vehicles fill their empty slots with item 283 while it lasts.
    for (int i = 0; i < 10; ++i) g->oc[0].weapons[i] = empty_item;
    // An occupied slot is skipped and costs nothing: the three items 283 go to slots 0, 2 and 3,
    // and slot 4 stays empty.
    g->oc[0].weapons[1] = 300;
    g->items[283] = 3;
    g->rearm_oc(0);
    EXPECT_EQ(+g->oc[0].weapons[0], 283);
    EXPECT_EQ(+g->oc[0].weapons[1], 300);
    EXPECT_EQ(+g->oc[0].weapons[3], 283);
    EXPECT_EQ(+g->oc[0].weapons[4], empty_item);
    EXPECT_EQ(+g->items[283], 0);
}

TEST_F(Deck, FlightEngineersAreAssignedRelievedAndSentToRest) {
    // Four real engineers (slots 37..40), on station and fit.
    for (int k = 0; k < 4; ++k) {
        p(37 + k)->fatigue = 0;
        p(37 + k)->health = 100;
    }
    // Two fighters with two engineers each use up the four fit ones exactly, so nobody is spare
    // until FC 1 is released below.
    g->fc[0].status = craft_readying;
    g->fc[1].status = craft_readying;
    crt::srand(5);
    g->assign_flight_engineers();
    for (int f : {0, 1}) {
        EXPECT_NE(+g->find_fc_engineer(f, 0), 255);
        EXPECT_NE(+g->find_fc_engineer(f, 1), 255);
    }
    // A tired engineer is relieved by a rested one, who takes over his fighter.
    const int tired = g->find_fc_engineer(0, 0);
    p(37 + tired)->fatigue = 60;
    g->fc[1].status = craft_ready;  // FC 1's engineers are released
    g->assign_flight_engineers();
    EXPECT_EQ(p(37 + tired)->duty, duty_code::none);
    EXPECT_NE(+g->find_fc_engineer(0, 0), 255);
    EXPECT_NE(+g->find_fc_engineer(0, 1), 255);
    EXPECT_EQ(+g->find_fc_engineer(1, 0), 255);
}

TEST_F(Deck, LaunchRefusalsGiveTheirTexts) {
    struct Case {
        std::function<void(GAMER_CLASS&)> setup;
        const char* text;
    };
    // The texts number the craft from 1, so index 0 reads "FC 1". A stolen fighter and a failed
    // charger are refused with an empty string, and a fighter lost to its pod gives the same text
    // as a destroyed one. Moving person 9 out of the cabin is enough for the refusal over pilots.
    const Case cases[] = {
        {[](GAMER_CLASS& g) { g.fc[0].status = craft_destroyed; }, "FC 1 PAPI_FCDESTROYED"},
        {[](GAMER_CLASS& g) { g.fc[0].status = craft_pod; }, "FC 1 PAPI_FCDESTROYED"},
        {[](GAMER_CLASS& g) { g.fc[0].status = craft_readying; }, "FC 1 PAPI_FCREADYING"},
        {[](GAMER_CLASS& g) { g.fc[0].status = craft_engineering; }, "FC 1 PAPI_FCREPAIR"},
        {[](GAMER_CLASS& g) { g.fc[0].status = craft_offline; }, "FC 1 PAPI_FCOFFLINE"},
        {[](GAMER_CLASS& g) { g.fc[0].status = craft_deployed; }, "FC 1 PAPI_FCDEPLOYED"},
        {[](GAMER_CLASS& g) { g.fc[0].status = craft_stolen; }, ""},
        {[](GAMER_CLASS& g) { g.place_person(9, 32); }, "FC 1 PAPI_NOPILOTS"},
        {[](GAMER_CLASS& g) { g.components[34].condition = 10; }, "PAPI_FCBAY 1 PAPI_FCBAYDAMAGED"},
        {[](GAMER_CLASS& g) { g.components[55].condition = 10; }, "PAPI_FLIGHTDECKDAMAGED"},
        {[](GAMER_CLASS& g) { power_to(g, 14, 0); }, "PAPI_LCNEEDPOWER"},
        {[](GAMER_CLASS& g) { g.components[32].condition = 10; }, ""},  // the charger failure
        {[](GAMER_CLASS& g) { g.fc[0].reactor_charge = 9; }, "FC 1 PAPI_FCLOWREACTORPOWER"},
    };
    // Every value a row may spoil is restored first, so the rows don't build on each other. A new
    // row that touches something else needs its own restore here.
    for (const Case& c : cases) {
        g->fc[0].status = craft_ready;
        g->fc[0].reactor_charge = 100;
        g->components[32].condition = g->components[34].condition = g->components[55].condition = 100;
        set_power(14, 40);
        g->place_person(9, 59);
        c.setup(*g);
        const char* text = g->launch_fc(0);
        ASSERT_NE(text, nullptr) << c.text;
        EXPECT_STREQ(text, c.text);
        // A refused launch must leave the fighter in its bay, whatever the reason was.
        EXPECT_EQ(+g->fc_bays[0], 0);
    }
    EXPECT_EQ(+g->fc[0].status, craft_offline);  // the low charge took it offline

    // A hostile in the cabin launches without a pilot; FC 2's dead charger drains 5..20.
    const int intruder = g->find_free_intruder_slot(61);
    ASSERT_NE(intruder, 255);
    p(intruder)->add_flags(person_hostile);
    g->components[33].condition = 10;
    EXPECT_STREQ(g->launch_fc(2), "");
    EXPECT_GE(+g->fc[2].reactor_charge, 80);
    EXPECT_LE(+g->fc[2].reactor_charge, 95);
    // The failed charger costs charge but leaves the fighter ready, so the launch can be tried
    // again and succeeds once the component is repaired.
    EXPECT_EQ(+g->fc[2].status, craft_ready);
    g->components[33].condition = 100;
    EXPECT_EQ(+g->launch_fc(2), nullptr);
}

// The pod is a state between deployed and destroyed: the fighter counts as destroyed only when its
// pod has been resolved. A returned pod puts the crew at location 32 without a duty; a lost one
// kills them.
TEST_F(Deck, LossesThePodAndItsReturn) {
    ASSERT_EQ(+g->launch_fc(0), nullptr);
    g->fc_shot_down(0);
    EXPECT_EQ(+g->fc[0].status, craft_pod);
    EXPECT_EQ(p(9)->duty, duty_code::evacuation_pod_first);
    EXPECT_EQ(p(10)->duty, duty_code::evacuation_pod_first);
    EXPECT_EQ(queued(204), 1);
    g->fc_pod_returned(0);
    EXPECT_EQ(+g->fc[0].status, craft_destroyed);
    EXPECT_EQ(p(9)->location_id, 32);
    EXPECT_EQ(p(9)->duty, duty_code::none);
    EXPECT_EQ(queued(205), 1);

    ASSERT_EQ(+g->launch_fc(1), nullptr);
    g->fc_shot_down(1);
    g->fc_pod_lost(1);
    EXPECT_FALSE(p(11)->is_alive());
    EXPECT_FALSE(p(12)->is_alive());
    EXPECT_EQ(+g->fc[1].status, craft_destroyed);

    // Lost in its bay: the crew inside dies, the bay is free.
    g->place_person(3, 61);
    readies(0, 2);
    g->fc_lost(2);
    EXPECT_EQ(+g->fc[2].status, craft_destroyed);
    EXPECT_FALSE(p(3)->is_alive());
    EXPECT_EQ(+g->fc_bays[2], 255);
    EXPECT_FALSE(linked(35, 61));
    EXPECT_EQ(p(37)->duty, duty_code::on_station);
    EXPECT_EQ(queued(207), 1);
    // In instant action only the status changes.
    g->mode = 2;
    g->fc_lost(3);
    EXPECT_EQ(+g->fc[3].status, craft_destroyed);
    // The bay entry is still there in mode 2, unlike the loss of FC 2 above, which cleared its
    // bay.
    EXPECT_EQ(+g->fc_bays[3], 3);
}

// --- shuttles, ground vehicles and drones

TEST_F(Deck, AShuttleLaunchesDropsItsVehicleAndDocks) {
    EXPECT_STREQ(g->launch_sc(0), "SHUTTLE 1 PAPI_SCNOCREW");
    p(77)->set_duty(duty_code::shuttle_crew_first);
    g->place_person(77, 75);
    p(78)->set_duty(duty_code::shuttle_crew_first);  // listed, but not aboard
    // A searcher aboard a shuttle is taken along and becomes crew, whereas one in a fighter's
    // cabin is put out into the bay at launch.
    p(79)->set_duty(duty_code::searching);
    g->place_person(79, 75);
    ASSERT_EQ(+g->launch_sc(0), nullptr);
    EXPECT_EQ(+g->sc[0].status, craft_deployed);
    EXPECT_NE(p(78)->duty, duty_code::shuttle_crew_first);
    EXPECT_EQ(p(79)->duty, duty_code::shuttle_crew_first);
    EXPECT_FALSE(linked(53, 75));
    // The vehicle rides in the shuttle, so its cabin and components must disappear from location
    // 53 along with the shuttle's own.
    EXPECT_FALSE(linked(53, 91));
    EXPECT_FALSE(holds(53, &g->sc[0].components[0]));
    EXPECT_FALSE(holds(53, &g->oc[0].components[0]));
    EXPECT_EQ(queued(211), 1);
    EXPECT_STREQ(g->launch_sc(0), "SHUTTLE 1 PAPI_DEPLOYED");

    // The crew boards the vehicle and comes back.
    EXPECT_EQ(+g->board_oc(77, 0), 1);
    EXPECT_EQ(p(77)->location_id, 91);
    EXPECT_EQ(p(77)->duty, duty_code::vehicle_crew_first);
    EXPECT_EQ(+g->board_sc(77, 0), 1);
    EXPECT_EQ(p(77)->duty, duty_code::shuttle_crew_first);
    EXPECT_EQ(+g->board_sc(77, 0), 0);  // not in the vehicle any more

    g->put_down_oc(0, 4321);
    EXPECT_EQ(+g->oc[0].status, craft_deployed);
    EXPECT_EQ(+g->oc[0].site, 4321);
    // 99 marks the shuttle's vehicle place as empty. With the vehicle on the ground, person 77 in
    // the shuttle can no longer board it, so board_oc gives 0.
    EXPECT_EQ(+g->sc[0].oc, 99);
    EXPECT_EQ(+g->board_oc(77, 0), 0);
    EXPECT_EQ(std::string(g->oc_status_text(0)), std::string("PAPI_UNITDEPLOYED ") + place_name(4321));
    // dock_oc returns 0 on success and 1 on refusal, the reverse of board_oc and board_sc, where 1
    // is success.
    EXPECT_EQ(+g->dock_oc(0, 1), 1);  // SC 1 carries a vehicle already
    EXPECT_EQ(+g->dock_oc(0, 0), 0);
    EXPECT_EQ(+g->oc[0].status, craft_ready);
    EXPECT_EQ(+g->dock_oc(0, 0), 1);

    // Sets up the recharge seen after docking: the shuttle starts at 10 and component 57 stands at
    // 70, and both the shuttle and the vehicle it carries are expected to come out at 70.
    g->sc[0].energy = 10;
    g->components[57].condition = 70;
    // The player sits in the carried vehicle, not in the shuttle, to show that docking relieves
    // him there as well and puts him back on station.
    g->place_person(0, 91);
    p(0)->set_duty(duty_code::vehicle_crew_first);
    set_power(14, 0);
    EXPECT_STREQ(g->dock_sc(0), "PAPI_LCNEEDPOWER");
    set_power(14, 40);
    g->components[58].condition = 5;
    EXPECT_STREQ(g->dock_sc(0), "PAPI_SCLBAYDESTROYED");
    g->components[58].condition = 100;
    ASSERT_EQ(+g->dock_sc(0), nullptr);
    EXPECT_EQ(+g->sc[0].status, craft_ready);
    EXPECT_TRUE(linked(53, 75));
    EXPECT_TRUE(linked(53, 91));
    EXPECT_TRUE(holds(53, &g->oc[0].components[13]));
    EXPECT_EQ(+g->sc[0].energy, 70);
    EXPECT_EQ(+g->oc[0].energy, 70);
    EXPECT_EQ(p(0)->duty, duty_code::on_station);
    EXPECT_STREQ(g->oc_status_text(0), "PAPI_UNITLOADEDON 1");
    EXPECT_EQ(queued(213), 1);

    const int16_t texts[][2] = {{craft_destroyed, 0}, {craft_stolen, 0}, {craft_offline, 0}};
    const char* expected[] = {"SHUTTLE 1 PAPI_DESTROYED", "SHUTTLE 1 PAPI_STOLEN", ""};
    // A stolen shuttle has its own text, unlike a stolen fighter; an offline one is refused with
    // the empty string.
    for (int i = 0; i < 3; ++i) {
        g->sc[0].status = texts[i][0];
        EXPECT_STREQ(g->launch_sc(0), expected[i]);
    }
}

TEST_F(Deck, DronesAndHoldSpace) {
    const int capacity = asset_class_by_name("Drayman shuttle")->cargo_bay_capacity();
    const int oc_size = item_row(98)->unit_size(), drone_size = item_row(188)->unit_size();
    // What a shuttle carries takes up its hold: the vehicle counts with the unit size of item 98
    // and the drone with that of item 188, before any cargo is loaded.
    EXPECT_EQ(+g->sc_free_space(0), capacity - oc_size - drone_size);
    g->sc[0].cargo[0] = 10;
    EXPECT_EQ(+g->sc_free_space(0), capacity - oc_size - drone_size - 10 * item_row(0)->unit_size());
    EXPECT_EQ(+g->oc_free_space(0), asset_class_by_name("Burrower rover")->cargo_bay_capacity());

    g->deploy_drone(0, 4321);
    EXPECT_EQ(+g->drones[0].status, craft_deployed);
    EXPECT_EQ(+g->sc[0].drone, 99);
    EXPECT_EQ(queued(445), 1);
    EXPECT_EQ(std::string(g->drone_status_text(0)), std::string(place_name(4321)) + " - 0% FULL");
    // Clearing the site removes the place from the status text but not the fill level.
    g->clear_drone_site(0);
    EXPECT_STREQ(g->drone_status_text(0), "0% FULL");
    // As with vehicles, dock_drone returns 1 for a refusal and 0 for success.
    EXPECT_EQ(+g->dock_drone(0, 1), 1);  // SC 1 carries drone 1
    EXPECT_EQ(+g->dock_drone(0, 0), 0);
    EXPECT_EQ(+g->drones[0].status, craft_ready);
    EXPECT_STREQ(g->drone_status_text(0), "PAPI_UNITLOADEDON 1");
    EXPECT_STREQ(g->drone_status_text(5), "PAPI_STATUSAVAILABLE");

    g->damage_drone(0, 50);
    EXPECT_EQ(+g->drones[0].condition, 50);
    EXPECT_EQ(+g->drones[0].status, craft_ready);
    // A drone is lost before its condition reaches zero: 50 less 36 leaves 14, which already
    // counts as destroyed and empties the shuttle's drone place.
    g->damage_drone(0, 36);  // 14 left: lost
    EXPECT_EQ(+g->drones[0].status, craft_destroyed);
    EXPECT_EQ(+g->sc[0].drone, 99);
    EXPECT_EQ(queued(447), 1);
    EXPECT_STREQ(g->drone_status_text(0), "PAPI_UNITDESTROYED");
}

TEST_F(Deck, HullDamageSpoilsCargoUnderASeededGenerator) {
    // Sets the cargo, the drone's load and the vehicle's components back to fixed values, and
    // seeds the generator directly before the damage, so that the result depends on the seed
    // alone. It returns the remaining amounts, the damaged vehicle component and its condition.
    auto run = [&](uint32_t seed) {
        sc_record& s = g->sc[0];
        s.cargo[10] = 100;
        s.cargo[11] = 1;
        g->oc[0].cargo[5] = 200;
        g->drones[0].items[0] = 50;
        g->drones[0].counts[0] = 100;
        for (int i = 0; i < 14; ++i) g->oc[0].components[i].condition = 100;
        crt::srand(seed);
        // Component 11 is the shuttle's hull. Damage to it reaches the cargo, the drone's load and
        // the carried vehicle in one call.
        g->damage_sc_component(0, 11, 30);
        int hit = -1;
        for (int i = 0; i < 14; ++i)
            if (g->oc[0].components[i].condition < 100) hit = i;
        return std::vector<int>{s.cargo[10], s.cargo[11], g->drones[0].counts[0], hit,
                                hit >= 0 ? g->oc[0].components[hit].condition : 0, g->oc[0].cargo[5]};
    };
    const std::vector<int> first = run(9);
    EXPECT_GE(first[0], 81);  // 10..19 percent lost
    EXPECT_LE(first[0], 90);
    EXPECT_EQ(first[1], 1);   // one unit loses less than a whole unit
    EXPECT_GE(first[2], 81);
    EXPECT_LE(first[2], 90);
    ASSERT_GE(first[3], 0);   // one vehicle component took 1..30
    EXPECT_GE(first[4], 70);
    // The vehicle's own hull spoils its cargo too.
    if (first[3] == 13) {
        EXPECT_LT(first[5], 200);
    } else {
        EXPECT_EQ(first[5], 200);
    }
    // The lambda does not restore the shuttle's hull, so it is done here; without it the second
    // run would start from a different condition than the first.
    g->sc[0].components[11].condition = 100;
    EXPECT_EQ(run(9), first);  // the same seed, the same losses

    // A fighter's hull harms the people in its cabin; amounts are clamped.
    g->damage_fc_component(0, 15, 500);
    EXPECT_EQ(+g->fc[0].components[15].condition, 0);
    g->damage_fc_component(0, 3, -5);
    EXPECT_EQ(+g->fc[0].components[3].condition, 100);
}

TEST_F(Deck, LosingAShuttleLosesWhatItCarries) {
    // Location 76 is the cabin of shuttle 1, so person 77 is aboard when it is lost.
    g->place_person(77, 76);
    g->sc_lost(1);
    EXPECT_EQ(+g->sc[1].status, craft_destroyed);
    EXPECT_FALSE(p(77)->is_alive());
    EXPECT_EQ(+g->drones[1].status, craft_destroyed);
    EXPECT_EQ(+g->sc[1].drone, 99);
    EXPECT_EQ(+g->oc[1].status, craft_destroyed);
    EXPECT_EQ(+g->sc[1].oc, 99);
    EXPECT_FALSE(linked(53, 76));
    EXPECT_FALSE(linked(53, 92));
    EXPECT_FALSE(holds(53, &g->sc[1].components[0]));
    EXPECT_EQ(queued(214), 1);
}

TEST_F(Deck, RepairStepsAndTimesFollowTheTeams) {
    g->sc[0].status = craft_engineering;
    component_record& part = g->sc[0].components[2];
    part.state = component_under_repair;
    part.remaining = 30;
    // A component's own index serves as the duty code of the engineers repairing it, so this puts
    // persons 17 and 18 on the part. Its 30 remaining minutes shared by two give the 15 added to
    // the clock.
    p(17)->set_duty(part.index);
    p(18)->set_duty(part.index);
    EXPECT_EQ(+g->count_engineers_on(part.index), 2);
    EXPECT_EQ(+g->component_repair_time(part.index), g->clock_minutes + 15);
    EXPECT_EQ(+g->sc_repair_time(0), g->clock_minutes + 15);
    g->sc_repair_step(0);
    EXPECT_EQ(+g->sc[0].status, craft_engineering);
    p(17)->set_duty(duty_code::on_station);
    p(18)->set_duty(duty_code::on_station);
    // With nobody on the part there is no finishing time, and 0 is returned rather than a clock
    // value.
    EXPECT_EQ(+g->sc_repair_time(0), 0);
    g->sc_repair_step(0);
    EXPECT_EQ(part.state, component_suspended);
    // The repair is unfinished, yet the shuttle becomes ready: a suspended part does not hold it
    // in engineering.
    EXPECT_EQ(+g->sc[0].status, craft_ready);
    EXPECT_EQ(queued(290), 1);

    g->oc[1].status = craft_engineering;
    // Vehicle 1 has no component under repair, so one step ends its engineering state. The emptied
    // slots and the single item 283 let the re-arming show.
    for (int i = 0; i < 10; ++i) g->oc[1].weapons[i] = empty_item;
    g->items[283] = 1;
    g->oc_repair_step(1);
    EXPECT_EQ(+g->oc[1].status, craft_ready);
    EXPECT_EQ(queued(294), 1);
    EXPECT_EQ(+g->oc[1].weapons[0], 283);  // the tactical officer re-arms it
}

// --- the transporter

TEST_F(Deck, TheTransporterBeamsOutAndBackWithItsTexts) {
    // Gives each person the transporter duty and moves him to location 5, the transporter room,
    // ready to be beamed out.
    auto on_pad = [&](std::initializer_list<int> slots) {
        for (int slot : slots) {
            p(slot)->set_duty(duty_code::transporter);
            g->place_person(slot, 5);
        }
    };
    EXPECT_STREQ(g->transport_out(900), "PAPI_TPNOBODY");
    g->transporter_stock[3] = 7;
    on_pad({77, 78, 79});
    EXPECT_STREQ(g->transport_out(900), "3 PAPI_TPPEOPLEDEPLOYED");
    EXPECT_EQ(p(77)->duty, duty_code::away_at_site);
    EXPECT_EQ(p(77)->site, 900);
    EXPECT_EQ(p(77)->location_id, 107);
    // A transport out also empties the transporter's stock, and the free space goes back to 1500.
    EXPECT_EQ(+g->transporter_stock[3], 0);
    EXPECT_EQ(+g->transporter_free, 1500);
    on_pad({80});
    EXPECT_STREQ(g->transport_out(901), "PAPI_TPPERSONDEPLOYED");

    for (int slot : {77, 78}) p(slot)->set_duty(duty_code::awaiting_extraction);
    p(0)->set_duty(duty_code::none);
    g->place_person(0, 5);
    // Person 80 is at site 901 but still has the duty away_at_site; only those awaiting extraction
    // are brought back.
    EXPECT_STREQ(g->transport_back(901), "PAPI_TPNOBODY");
    EXPECT_STREQ(g->transport_back(900), "2 PAPI_TPPEOPLEEXTRACTED");
    EXPECT_EQ(p(77)->location_id, 5);
    EXPECT_EQ(p(77)->duty, duty_code::none);
    // The player was standing in the room without a duty and was not beamed himself; the transport
    // back puts him on station.
    EXPECT_EQ(p(0)->duty, duty_code::on_station);
    p(79)->set_duty(duty_code::awaiting_extraction);
    EXPECT_STREQ(g->transport_back(900), "PAPI_TPPERSONEXTRACTED");

    // A worn room (condition 20) loses one in ten: a seed that kills one of three.
    g->components[6].condition = 20;
    uint32_t seed = 0;
    for (uint32_t s = 1; s < 1000 && !seed; ++s) {
        crt::srand(s);
        int deaths = 0;
        // Repeats the draw expected of transport_out, one per person with a zero meaning death. If
        // the transporter's order or number of draws changes, the seed found here no longer kills
        // exactly one.
        for (int i = 0; i < 3; ++i) deaths += static_cast<int>(rand_float(10)) == 0 ? 1 : 0;
        if (deaths == 1) seed = s;
    }
    ASSERT_NE(seed, 0u);
    on_pad({81, 82, 83});
    // The search has moved the generator on, so the seed is set again just before the transport.
    crt::srand(seed);
    EXPECT_STREQ(g->transport_out(902), "PAPI_TPMALFUNCTION 1 PAPI_TPDEAD");
    int alive = 0;
    for (int slot : {81, 82, 83}) alive += p(slot)->is_alive() ? 1 : 0;
    EXPECT_EQ(alive, 2);
    // Back from the site with one killed of three.
    for (int slot : {81, 82, 83})
        if (p(slot)->is_alive()) p(slot)->set_duty(duty_code::awaiting_extraction);
    g->components[6].condition = 100;
    EXPECT_STREQ(g->transport_back(902), "2 PAPI_TPPEOPLEEXTRACTED");

    // Refusals in order.
    struct Case {
        std::function<void(GAMER_CLASS&)> setup;
        const char* text;
    };
    // The faults pile up, as no row is undone. Each later text must win over the earlier ones
    // still in force, so the order of the checks is crew first, then the room (component 6), then
    // the tactical part (component 12). New rows must respect this.
    const Case cases[] = {
        {[](GAMER_CLASS& g) { g.components[12].condition = 5; }, "PAPI_TPNEEDTACTICAL"},
        {[](GAMER_CLASS& g) { g.components[6].condition = 5; }, "PAPI_TPDESTROYED"},
        {[](GAMER_CLASS& g) {
             g.person(8)->set_duty(duty_code::none);
             g.person(1)->kill();
         },
         "PAPI_TPNEEDCREW"},
    };
    for (const Case& c : cases) {
        c.setup(*g);
        EXPECT_STREQ(g->transport_out(900), c.text);
        // Nobody is waiting at site 900 by now, so the refusals must come before the text about
        // nobody being there.
        EXPECT_STREQ(g->transport_back(900), c.text);
    }
}

// --- escapees, the carrier's loss and the rebuild

TEST_F(Deck, EscapeesStealAtMostOneCraftAMinute) {
    // Asking for the slots is all that is needed to have the intruders in the cabins of FC 0 and
    // FC 1; the step then finds them there.
    const int a = g->find_free_intruder_slot(59), b = g->find_free_intruder_slot(60);
    ASSERT_NE(a, 255);
    ASSERT_NE(b, 255);
    EXPECT_EQ(+g->escapees_step(), 6);
    EXPECT_EQ(+g->fc[0].status, craft_stolen);
    EXPECT_EQ(+g->fc[1].status, craft_ready);
    EXPECT_EQ(queued(307), 1);
    EXPECT_EQ(queued(269), 1);
    // The result names the craft taken: 6 plus the index for a fighter, 1 for the first shuttle,
    // and 0 when nothing was stolen. The second intruder had to wait for this call.
    EXPECT_EQ(+g->escapees_step(), 7);

    // A refused launch steals nothing, even one refused without a text.
    const int c = g->find_free_intruder_slot(61);
    g->components[33].condition = 10;  // FC 2's charger fails the launch
    g->place_person(9, 61);
    g->fc[2].status = craft_ready;
    EXPECT_EQ(+g->escapees_step(), 0);
    EXPECT_EQ(+g->fc[2].status, craft_ready);
    g->fc[2].status = craft_readying;
    g->components[33].condition = 100;
    // FC 2 is now refused with a text because it is readying, where before it was refused with an
    // empty one; the result is 0 both times.
    EXPECT_EQ(+g->escapees_step(), 0);
    EXPECT_EQ(+g->fc[2].status, craft_readying);
    (void)c;
}

// Nobody is given the crew duty, so the hostile takes the shuttle alone. Plentiful stores make
// sure the bounds come from the loading: at most 50 units in all, and never more than the hold can
// take.
TEST_F(Deck, AnEscapeeLoadsAShuttleWithinItsSpaceAndTakesIt) {
    for (int i = 0; i <= 444; ++i) g->items[i] = 50;
    const int e = g->find_free_intruder_slot(75);
    ASSERT_NE(e, 255);
    p(e)->add_flags(person_hostile);
    EXPECT_EQ(+g->escapees_step(), 1);
    EXPECT_EQ(+g->sc[0].status, craft_stolen);
    EXPECT_GE(+g->sc_free_space(0), 0);
    int loaded = 0;
    for (int i = 0; i < 462; ++i) loaded += g->sc[0].cargo[i];
    EXPECT_GT(loaded, 0);
    EXPECT_LE(loaded, 50);
}

TEST_F(Deck, TheCarrierLostTakesCrewCraftAndStores) {
    g->oc[1].status = craft_ready;
    // Vehicle 1 and drone 7 are made ready without being carried by a shuttle, so they can't be
    // lost merely through the shuttle that holds them.
    g->sc[1].oc = 99;  // a vehicle stowed on its own
    g->drones[7].status = craft_ready;
    std::strcpy(g->dock_location, "PORT");
    g->carrier_destroyed();
    for (int slot : {0, 2, 3, 4, 8}) EXPECT_FALSE(p(slot)->is_alive()) << slot;
    EXPECT_EQ(int{g->status}, 2);
    for (int f = 0; f < 4; ++f) EXPECT_EQ(+g->fc[f].status, craft_destroyed);
    for (int s = 0; s < 2; ++s) EXPECT_EQ(+g->sc[s].status, craft_destroyed);
    EXPECT_EQ(+g->oc[0].status, craft_destroyed);
    EXPECT_EQ(+g->oc[1].status, craft_destroyed);
    EXPECT_EQ(+g->drones[7].status, craft_destroyed);
    // ASSERT stops at the first item left over instead of reporting up to 462 failures.
    for (int i = 0; i < 462; ++i) ASSERT_EQ(+g->items[i], 0);
    EXPECT_EQ(+g->dock_location[0], 0);
    EXPECT_EQ(+g->carrier_status, 3);
}

// These tests work on the global gamer, a raw pointer the fixture owns, because gamer_rebuild
// takes no argument. The checks after a rebuild read through gamer again, so no pointer to the
// earlier state should be kept across the call.
class Rebuild : public DemoState {
protected:
    void start(const char* asset) {
        // Drops the state made by the base fixture before another one is created. The asset model
        // is set before new_game, as in CarrierState, and the identity fields after it.
        g.reset();
        gamer = new GAMER_CLASS();
        std::strcpy(gamer->asset_model, asset);
        gamer->new_game(4);
        std::strcpy(gamer->name, "Teodor Lisk");
        std::strcpy(gamer->asset_name, "Long Vigil");
        gamer->rank = 3;
        gamer->sex = 1;
        gamer->career = 2;
    }
    void TearDown() override {
        delete gamer;
        // Cleared before the base TearDown, which compares gamer with its own pointer and must not
        // meet a deleted one.
        gamer = nullptr;
        DemoState::TearDown();
    }
};

TEST_F(Rebuild, KeepsTheIdentityOfACommand) {
    start("Maravel fleet carrier");
    int16_t screen = 19;
    // Points at a local variable, so it has to be set back to nullptr before the test returns.
    rebuild_active_screen = &screen;
    std::strcpy(gamer->scenario_file, "Ia_R0001");
    gamer->mode = 1;
    gamer->credits = 5000;
    new_game_flag = 0;
    gamer_rebuild();
    rebuild_active_screen = nullptr;
    EXPECT_STREQ(gamer->name, "Teodor Lisk");
    EXPECT_STREQ(gamer->asset_name, "Long Vigil");
    EXPECT_EQ(+gamer->profile, 4);
    EXPECT_EQ(+gamer->mode, 1);
    EXPECT_EQ(+gamer->rank, 3);
    EXPECT_EQ(+gamer->career, 2);
    // The credits are the counterpart to the kept identity: 5000 before, 0 after, so the rest of
    // the state does not simply survive.
    EXPECT_EQ(+gamer->credits, 0);
    EXPECT_EQ(+gamer->instant_action, 1);
    EXPECT_EQ(screen, 19);
    EXPECT_EQ(new_game_flag, 0);
    EXPECT_EQ(+gamer->capital_command, 1);
    EXPECT_EQ(+gamer->craft_group, 0);
}

TEST_F(Rebuild, InstantActionGetsProfile33ADefaultNameAndLosesItsFiles) {
    start("Maravel fleet carrier");
    gamer->mode = 2;
    dir.write("save/player.log", "log");
    // Makes sure the file is found under this path first; otherwise its absence after the rebuild
    // would prove nothing.
    EXPECT_TRUE(platform::file_exists("save\\player.log"));
    gamer_rebuild();  // the saved game is absent: ignored
    EXPECT_FALSE(platform::file_exists("save\\player.log"));
    EXPECT_EQ(+gamer->profile, 33);
    EXPECT_EQ(+gamer->mode, 2);
    EXPECT_STREQ(gamer->name, instant_action_names[1]);
    EXPECT_EQ(+gamer->asset_name[0], 0);
}

// With a fighter as the asset, craft_group is 1 and capital_command 0, the reverse of the carrier
// case. Location 59 and the duty pilot_first both stand for fighter 0.
TEST_F(Rebuild, AFighterAssetPutsThePlayerIntoFc0AndLaunchesIt) {
    start("Skewer interceptor");
    gamer_rebuild();
    EXPECT_EQ(+gamer->craft_group, 1);
    EXPECT_EQ(+gamer->capital_command, 0);
    EXPECT_EQ(+gamer->person(0)->location_id, 59);
    EXPECT_EQ(+gamer->person(0)->duty, duty_code::pilot_first);
    EXPECT_EQ(+gamer->fc[0].status, craft_deployed);
}

}  // namespace
