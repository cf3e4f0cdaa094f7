// The think step: the countdown boundary, the friendly-fire grudges with
// their log line, the periods by class type, the dispatch by kind, the
// "targetting" line and the activity pulse.
#include <gtest/gtest.h>

#include "tests/ai/ai_fixture.h"

namespace {

using aitest::AiFixture;

class ThinkStep : public AiFixture {};

TEST_F(ThinkStep, CountsDownAboveZeroAndThinksAtZeroOrBelow) {
    struct row {
        int32_t countdown;
        bool thinks;
        int32_t after;  // the countdown when it does not think
    } rows[] = {{1, false, -99}, {100, false, 0}, {101, false, 1}, {0, true, 0}, {-50, true, 0}};
    dynamic* other = make(cruiser, sol, vec3d(1000, 0, 0));
    for (const row& r : rows) {
        dynamic* d = make(fighter);
        track(d, 2);
        d->think_countdown = r.countdown;
        think_step(*d, 100);
        // A think searches: the tracked list holds the neighbour.
        EXPECT_EQ(is(tracked(d)[0], other), r.thinks) << r.countdown;
        if (!r.thinks) {
            EXPECT_EQ(int(d->think_countdown), r.after) << r.countdown;
        }
        regions[sol].remove_dynamic(d, true);
        d->release(false);
        delete d;
    }
}

TEST_F(ThinkStep, PeriodsByClassType) {
    dynamic* slow = make(tank);
    dynamic* quick = make(fighter);
    for (int i = 0; i < 200; ++i) {
        for (dynamic* d : {slow, quick}) {
            d->think_countdown = 0;
            think_step(*d, 100);
            EXPECT_EQ(int(d->think_period), int(d->think_countdown));
        }
        EXPECT_GE(int(slow->think_countdown), 15000);
        EXPECT_LE(int(slow->think_countdown), 29999);
        EXPECT_GE(int(quick->think_countdown), 4000);
        EXPECT_LE(int(quick->think_countdown), 9999);
    }
}

TEST_F(ThinkStep, FriendlyFireGrowsAGrudgeThatDecaysOrTurnsHostile) {
    struct row {
        int32_t period, damage, before, after;
        bool hostile;
    } rows[] = {
        {5000, 2000, 0, 300, true},  // 400 damage a second, kept at 75 percent
        {6000, 300, 0, 37, false},   // 50, then 37
        {5000, 0, 100, 75, false},   // no new damage: a quarter goes
        {5000, 0, 136, 102, true},   // a decaying grudge still above 100
    };
    for (const row& r : rows) {
        dynamic* d = make(cruiser);
        dynamic* offender = make(fighter);
        relation_node* node = d->add_relation(offender, false);
        ASSERT_TRUE(node);
        node->hits_since_think = r.damage;
        node->grudge_points = r.before;
        d->think_period = r.period;
        qvtest::start_log();
        think_step(*d, 100);
        const std::string log = qvtest::stop_log();
        node = d->find_relation(offender);
        EXPECT_EQ(int(node->grudge_points), r.after) << r.damage;
        EXPECT_EQ(int(node->hits_since_think), 0);
        EXPECT_EQ(node->hostile != 0, r.hostile) << r.damage;
        EXPECT_EQ(log.find("MUL/MIL CRUISER is now hostile to MUL/MIL FIGHTER due to Friendly Fire\n") !=
                      std::string::npos,
                  r.hostile)
            << log;
        if (!r.hostile) continue;
        // A hostile node is never settled again.
        node->hits_since_think = 500;
        d->think_countdown = 0;
        think_step(*d, 100);
        EXPECT_EQ(int(d->find_relation(offender)->grudge_points), r.after);
        EXPECT_EQ(int(d->find_relation(offender)->hits_since_think), 500);
    }
}

TEST_F(ThinkStep, DispatchByKind) {
    // The routines tell themselves apart: the search of a player's fighter
    // with nothing near also waits three periods; people search like craft
    // (the on-foot AI's own dispatch: foot_ai_test.cpp).
    struct row {
        const char* name;
        int cls, slot;  // slot -1: an AI object
        uint8_t order_bits;
        bool tracks, waits_longer;
    } rows[] = {
        {"an AI craft", fighter, -1, 0, true, false},
        {"the player's craft flown directly", fighter, 1, 0, true, false},
        {"the player's craft under AI control", fighter, 2, 2, true, true},
        {"a person", trooper, -1, 0, true, false},
        {"the player's body under AI control", trooper, 66, 2, true, false},
    };
    dynamic* friendly = make(cruiser, sol, vec3d(1000, 0, 0));
    for (const row& r : rows) {
        standin_reset();
        standin_recording = true;
        dynamic* d = r.slot < 0 ? make(r.cls) : player_record(r.slot, r.cls);
        track(d, 2);
        if (r.slot >= 0) {
            craft_record_at(r.slot)->order_bits = r.order_bits;
            the_player_is(d);
        }
        think_step(*d, 100);
        EXPECT_EQ(is(tracked(d)[0], friendly), r.tracks) << r.name;
        EXPECT_EQ(d->think_countdown >= 12000, r.waits_longer) << r.name;
        block_free(d->tracked);
        aitest::the_player = nullptr;
        regions[sol].remove_dynamic(d, true);
        if (r.slot < 0) delete d;
    }
}

TEST_F(ThinkStep, ANewTargetIsLoggedAndAnIdleObjectStartsItsPulse) {
    dynamic* hunter = make(fighter);
    hunter->state = 8;  // TARGET SEARCH (a drifting object decides nothing)
    hunter->order = 4;  // SAD
    dynamic* prey = make(cruiser, sol, vec3d(1000, 0, 0));
    enemies(hunter, prey);
    qvtest::start_log();
    think_step(*hunter, 100);
    std::string log = qvtest::stop_log();
    EXPECT_NE(log.find("MUL/MIL FIGHTER targetting MUL/MIL CRUISER\n"), std::string::npos) << log;
    EXPECT_EQ(hunter->blink_phase, 1);
    // Unchanged: no line.
    hunter->think_countdown = 0;
    qvtest::start_log();
    think_step(*hunter, 100);
    EXPECT_EQ(qvtest::stop_log().find("targetting"), std::string::npos);
    // Cleared (the prey is gone; a craft with a docking stay does not look
    // for something else to do): no line.
    prey->life = life_destroyed;
    hunter->dock_stay_ms = -1;
    hunter->think_countdown = 0;
    qvtest::start_log();
    think_step(*hunter, 100);
    log = qvtest::stop_log();
    EXPECT_FALSE(hunter->target);
    EXPECT_EQ(log.find("targetting"), std::string::npos) << log;
    // A holding object keeps its pulse at rest; a running pulse is left alone.
    dynamic* holding = make(cruiser);
    holding->order = 12;
    think_step(*holding, 100);
    EXPECT_EQ(holding->blink_phase, 0);
    dynamic* pulsing = make(cruiser);
    pulsing->blink_phase = 40;
    think_step(*pulsing, 100);
    EXPECT_EQ(pulsing->blink_phase, 40);
}

}  // namespace
