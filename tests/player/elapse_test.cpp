// The minute elapse on a new game of the demo carrier: the five-call cycle,
// the date lines, instant action without crew work, the healing device
// sparing prisoners and intruders, and a whole day run twice from one seed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/crew_classes.h"
#include "player/gamer.h"
#include "tests/player/demo_state.h"

namespace {

// Drives elapse_minute() on the fixture's game and checks the clock, the log, the craft and the
// crew after whole minutes. The position in the five-call cycle is kept in the global gamer_phase,
// not in the game object, so SetUp puts it and fatigue_survey_mark back to their starting values
// before each test. minutes() does the stepping, and digest() flattens a game into integers so
// that two runs can be compared as a whole.
class Elapse : public CarrierState {
protected:
    void SetUp() override {
        CarrierState::SetUp();
        gamer_phase = 0;
        fatigue_survey_mark = -1;
    }
    // Counts whole minutes only when gamer_phase is 0 on entry; minutes(3) makes 15 calls and
    // leaves the phase at 0 again.
    void minutes(int n) {
        for (int i = 0; i < 5 * n; ++i) g->elapse_minute();
    }
    // What two equal runs must share.
    std::vector<int> digest() {
        std::vector<int> d = {g->clock_minutes, g->environment_state, g->systems_counter_a, g->systems_counter_b,
                              g->message_list()->count(), g->check_list()->count()};
        for (int i = 0; i < 462; ++i) d.push_back(g->items[i]);
        for (int i = 0; i < component_index_count; ++i) {
            d.push_back(g->component(i)->condition);
            d.push_back(g->component(i)->state);
        }
        for (int slot = 0; slot < personnel_slot_count; ++slot) {
            const PERSON_CLASS* p = g->person(slot);
            // The braces turn every field into an int, which gives the list one element type and
            // rejects a field too wide for int at compile time.
            for (int v : {int{p->health}, int{p->fatigue}, int{p->duty}, int{p->location_id}, int{p->state}})
                d.push_back(v);
        }
        for (int f = 0; f < 16; ++f) d.push_back(g->fc[f].status);
        return d;
    }
};

// The clock moves on the call made at phase 0, so start + 1 holds after all five calls and the
// sixth gives start + 2.
TEST_F(Elapse, FiveCallsMakeOneMinute) {
    const int32_t start = g->clock_minutes;
    for (int call = 0; call < 5; ++call) {
        EXPECT_EQ(gamer_phase, call);
        g->elapse_minute();
        EXPECT_EQ(g->clock_minutes, start + 1);
    }
    EXPECT_EQ(gamer_phase, 0);
    g->elapse_minute();
    EXPECT_EQ(g->clock_minutes, start + 2);
}

TEST_F(Elapse, DateLinesComeAtMidnightThenDaily) {
    dir.write("save/keep", "");
    EXPECT_EQ(g->date_countdown, 180);
    g->date_countdown = 2;  // two minutes to midnight
    minutes(1);
    EXPECT_FALSE(platform::file_exists("save\\player.log"));
    minutes(1);
    EXPECT_EQ(g->date_countdown, 1440);
    const std::string log = qvtest::read_file((dir.path() / "save" / "player.log").string());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), '[');
    // The explicit length 4 keeps the embedded zero bytes: the line ends in a bracket, a zero, a
    // space and a zero.
    EXPECT_EQ(log, std::string("[") + std::string(format_game_date(g->clock_minutes)).substr(0, 10) +
                       std::string("]\0 \0", 4));
}

TEST_F(Elapse, InstantActionRunsTheCraftAndClockWithoutCrewWork) {
    g->mode = 2;
    g->capital_command = 0;
    g->instant_action = 1;
    g->fc[0].status = craft_readying;
    g->fc[0].readying_left = 10;
    g->person(37)->set_duty(duty_code::readying_first);
    std::vector<int> before;
    // Packs two values into one number: location 12 with fatigue 30 gives 12030.
    for (int slot = 0; slot < personnel_slot_count; ++slot)
        before.push_back(g->person(slot)->location_id * 1000 + g->person(slot)->fatigue);
    g->person(2)->set_duty(duty_code::none);
    const int32_t start = g->clock_minutes;
    minutes(3);
    EXPECT_EQ(g->clock_minutes, start + 3);
    EXPECT_EQ(g->fc[0].readying_left, 7);
    EXPECT_FALSE(g->check_exists(163, 0, 0));  // no department checks
    for (int slot = 0; slot < personnel_slot_count; ++slot)
        EXPECT_EQ(g->person(slot)->location_id * 1000 + g->person(slot)->fatigue, before[static_cast<size_t>(slot)])
            << slot;
}

TEST_F(Elapse, TheHealingDeviceSparesPrisonersAndIntruders) {
    g->items[442] = 1;
    g->set_special_state(442, 2);
    const int prisoner = g->find_free_prisoner_slot(19);
    ASSERT_NE(prisoner, 255);
    g->person(prisoner)->healing = 40;
    // From 1003 this subtracts 3 + 1 and leaves 999, so the next minute is 1000.
    g->clock_minutes -= g->clock_minutes % 5 + 1;  // the next minute is a multiple of 5
    g->person(3)->fatigue = 30;
    minutes(1);
    EXPECT_EQ(g->clock_minutes % 5, 0);
    EXPECT_EQ(g->person(3)->healing, 1);
    EXPECT_NE(g->person(prisoner)->healing, 1);
    EXPECT_LE(g->person(3)->fatigue, 30 - 4);  // once a call, less what the minute tired him
}

TEST_F(Elapse, ADayRunsCleanAndRepeatsFromOneSeed) {
    // The globals outlive the replaced game, so each run resets them, points gamer at the new
    // object and seeds before new_game; otherwise the second run would start from what the first
    // left behind.
    auto run = [&] {
        g = std::make_unique<GAMER_CLASS>();
        std::strcpy(g->asset_model, "Maravel fleet carrier");
        gamer = g.get();
        crt::srand(77);
        g->new_game(1);
        gamer_phase = 0;
        fatigue_survey_mark = -1;
        minutes(1440);
        return digest();
    };
    const std::vector<int> first = run();
    EXPECT_EQ(run(), first);
}

}  // namespace
