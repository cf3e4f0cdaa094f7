// The object update step under 100 ms ticks: its endings, the rebuild,
// shields and self-repair, tow locks, the tow follow of both programs,
// grudges, the dying step and the aiming of weapon mounts.
#include "tests/dynamics/damage_fixture.h"

namespace {

using qvtest::DamageFixture;

constexpr int32_t tick = 100;

// Drives objects tick by tick with the periodic timers under the test's control. The timers and
// the radio log are static because the hooks reach them without a fixture pointer; SetUp therefore
// clears both for each test.
class Update : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        standin_reset();
        timers_zero();
        // The update code reads its periods through this pointer, so a test selects a period by
        // writing an elapsed time straight into an entry.
        dynamics_import.periodic_timers = timers;
        steer_block = {};
        radio.clear();
        world_import.radio_message_post = [](int channel, const char* text, const char* voice, const char*, int, int,
                                             int) {
            // Null text or voice is stored as an empty string, since a std::string must not be
            // built from a null pointer.
            radio.push_back(std::to_string(channel) + " " + (text ? text : "") + " " + (voice ? voice : ""));
        };
    }
    void TearDown() override {
        standin_reset();
        DamageFixture::TearDown();
    }
    static void timers_zero() {
        for (int& t : timers) t = 0;
    }
    // Runs ticks until `ended` or `limit` ticks; returns the ticks run.
    template <typename F>
    static int run_until(dynamic& d, F ended, int limit) {
        // The condition is tested after each update, so an ending in the very first update returns
        // 1. Work done inside the condition therefore happens between two ticks.
        for (int n = 1; n <= limit; ++n) {
            d.update(tick);
            if (ended()) return n;
        }
        // No tick count can be -1, so a caller comparing with an expected count fails when the
        // limit runs out.
        return -1;
    }
    static inline int timers[11] = {};
    static inline std::vector<std::string> radio;
};

TEST_F(Update, EndingsComeAtTheirTimesWithTheirLogLines) {
    struct row {
        const char* name;
        void (*setup)(dynamic&);
        int ticks;  // the tick at which the object ends
        const char* log;
        uint8_t life;
    } rows[] = {
        // 900,000 ms counted from the first tick that sees the order (a
        // timer landing on 0 ends too).
        {"stranded", [](dynamic&) {}, 9001, "FIGHTER destroyed by Stranded\n", life_destroyed},
        {"expiry", [](dynamic& d) { d.expiry = 300; }, 3, "Disabled/SOS object MUL/MIL FIGHTER was destroyed\n", life_vanished},
        {"expiry not on a tick", [](dynamic& d) { d.expiry = 250; }, 3, "Disabled/SOS object MUL/MIL FIGHTER", life_vanished},
        {"lifetime to exactly 0", [](dynamic& d) { d.lifetime = 300; }, 3, "FIGHTER destroyed by Self-Detonation\n",
         life_destroyed},
        {"lifetime past 0", [](dynamic& d) { d.lifetime = 250; }, 3, "destroyed by Self-Detonation", life_destroyed},
        {"range limit", [](dynamic& d) { d.position = vec3d(0, -53687091201.0, 0); }, 1, "destroyed by Range Limit",
         life_destroyed},
    };
    // Timers end on the first tick that brings them to 0 or below. A value of 300 goes 200, 100, 0
    // and one of 250 goes 150, 50, -50, so both take 3 ticks. The stranded row needs 900,000 / 100
    // = 9000 ticks after the one that first sees the order, hence 9001.
    for (const row& r : rows) {
        dynamic* d = make(fighter);
        // Order 0 is what lets an object become stranded. The other rows get order 2, so that only
        // their own ending can strike.
        d->order = r.ticks == 9001 ? 0 : 2;
        r.setup(*d);
        start_log();
        const int n = run_until(*d, [d] { return d->life != life_active; }, 10000);
        const std::string log = stop_log();
        EXPECT_EQ(n, r.ticks) << r.name;
        EXPECT_EQ(d->life, r.life) << r.name;
        // Searched for as a part of the log, because some rows give only a piece of the line.
        EXPECT_NE(log.find(r.log), std::string::npos) << r.name << ": " << log;
    }
}

TEST_F(Update, TheEndingsSpareWhomTheyShould) {
    dynamic* mission = make(fighter);
    mission->script_id_main = 7;  // a mission object is never stranded
    dynamic* player = player_record(2, fighter);
    player->order = 0;
    // The range limit row above ends an AI craft at a smaller distance on its first tick, so
    // surviving here depends on being a player's record.
    player->position = vec3d(6e10, 0, 0);  // only AI objects meet the range limit
    dynamic* reordered = make(fighter);
    // 9100 ticks is more than the 9001 a stranded fighter lasts. The reordered craft starts
    // counting afresh at tick 5001, which leaves about 4100 ticks, less than half of the time
    // needed.
    for (int n = 0; n < 9100; ++n) {
        if (n == 5000) reordered->order = 2;  // any other order resets the timer
        if (n == 5001) reordered->order = 0;
        mission->update(tick);
        player->update(tick);
        reordered->update(tick);
    }
    EXPECT_EQ(mission->life, life_active);
    EXPECT_EQ(player->life, life_active);
    EXPECT_EQ(reordered->life, life_active);
    EXPECT_EQ(int(mission->stranded_timer), 0);
    // Above 0 shows that the timer is running again after the reset, so the craft survived by the
    // restart and not because counting had stopped.
    EXPECT_GT(int(reordered->stranded_timer), 0);
}

TEST_F(Update, AMissileThatMissesMakesItsHomesPilotSaySo) {
    std::vector<std::string> said;
    static std::vector<std::string>* out = &said;
    damage_import.pilot_radio = [](int slot, const char* text) {
        out->push_back(std::to_string(slot) + " " + (text ? text : ""));
    };
    dynamic* home = player_record(3, fighter);
    dynamic* missile = make(shot);
    missile->home = head_handle(home);
    // One tick takes this to exactly 0, so a single update both ends the missile and brings the
    // message.
    missile->lifetime = 100;
    missile->update(tick);
    ASSERT_EQ(said.size(), 1u);
    // The message must come from slot 3, the slot of the home craft, and not from the missile.
    EXPECT_EQ(said[0].substr(0, 2), "3 ");
    EXPECT_EQ(missile->life, life_destroyed);
}

TEST_F(Update, ARebuildEndsInRepairAndReactivation) {
    dynamic* d = make(warship);
    d->life = life_vanished;
    d->derelict = 1;
    // Two ticks leave 50 and the third would go to -50, which is stored as 0. The object stays
    // vanished until that third tick.
    d->rebuild_countdown = 250;
    set_health(*d, 10, 20, 30, 40);
    // A surface object's tag marked it destroyed: standing again, it is
    // no longer to be shown hidden when the terrain is placed again.
    auto tag = std::make_unique<ti_tag>(7, 1, d, 0x4a);
    // The object finds its tag through this handle. When the rebuild ends, the flags go from 0x4a
    // to 0x48: only the bit of value 2 is cleared.
    d->keyed_record = tag->handle;
    standin_recording = true;
    d->update(tick);
    d->update(tick);
    EXPECT_EQ(d->life, life_vanished);
    EXPECT_EQ(int(d->rebuild_countdown), 50);
    EXPECT_EQ(tag->flags, 0x4a);
    d->update(tick);
    EXPECT_EQ(int(d->rebuild_countdown), 0);
    EXPECT_EQ(d->life, life_active);
    EXPECT_EQ(d->derelict, 0);
    EXPECT_EQ(d->health_structure, 100);
    EXPECT_EQ(tag->flags, 0x48);
    // The unique_ptr owns the tag, so the object gives up its handle before the tag goes away at
    // the end of the test.
    d->keyed_record = {};
    EXPECT_EQ(standin_count("script_on_start", d), 1);
    EXPECT_EQ(standin_count("script_on_seen", d), 1);
    // The start event runs once per object, the seen event every time.
    d->rebuild_countdown = 100;
    // One tick takes 100 to exactly 0, which ends a rebuild as well as passing it does.
    d->update(tick);
    EXPECT_EQ(standin_count("script_on_start", d), 1);
    EXPECT_EQ(standin_count("script_on_seen", d), 2);
    // A held countdown never runs.
    d->rebuild_countdown = int32_t(0x80000000u);
    d->update(tick);
    // Compared as unsigned to show the bit pattern. Taking a tick off this lowest int32_t value
    // would overflow, so the hold has to be recognised before any subtraction.
    EXPECT_EQ(uint32_t(d->rebuild_countdown), 0x80000000u);
}

TEST_F(Update, TheTimeSkipLowersRebuildsButNeverEndsThem) {
    struct row {
        // A skip of 1000 takes 5000 to 4000, but 500 and 1000 both stop at 1, which leaves the
        // ending, with its repair and events, to a normal update. 0 (no rebuild) and the held
        // value stay as they are.
        int32_t before, skip, after;
    } rows[] = {{0, 1000, 0}, {int32_t(0x80000000u), 1000, int32_t(0x80000000u)}, {5000, 1000, 4000},
                {500, 1000, 1}, {1000, 1000, 1}};
    for (const row& r : rows) {
        dynamic* d = make(warship);
        d->rebuild_countdown = r.before;
        d->advance_rebuild(r.skip);
        EXPECT_EQ(int(d->rebuild_countdown), r.after) << r.before;
    }
}

TEST_F(Update, TheTickRunsTheTransitionClockOfAModelNobodyDraws) {
    // Static, so that the clock hook below can read it without a capture.
    static uint32_t clock = 0;
    clock = 5000;
    node_effect_clock = [] { return clock; };
    dynamic* d = make(freighter);
    zrModel* model = new zrModel;
    d->model = model_handles().insert(model);
    model->setEffectDuration(1.0f);
    model->setNodeEffect(4, 100.0f, 100, nullptr, true, true, false);  // a transporter fade in
    // The clock moves on 100 ms after each update, so tick n sees 5000 + 100 * (n - 1). Tick 11
    // sees exactly 1000 ms since the start, which is not yet past the second; tick 12 sees 1100 ms
    // and ends the effect.
    const int ticks = run_until(*d, [&] {
        clock += uint32_t(tick);
        return model->effectMode == 0;
    }, 30);
    // Started by the first tick, over at the first tick past its second (1.1 s
    // on): back to ordinary drawing.
    EXPECT_EQ(ticks, 12);
    EXPECT_FALSE(model->transporterActive);
    // A tick after a draw leaves the clock to the draw.
    model->setNodeEffect(4, 100.0f, 100, nullptr, true, true, false);
    // Set by hand in place of a real draw. The next update leaves the phase at 2, and the one
    // after it, with no draw in between, advances the phase to 18.
    model->effectDrawn = true;
    d->update(tick);
    EXPECT_EQ(model->effectPhase, 2);
    d->update(tick);
    EXPECT_EQ(model->effectPhase, 18);
    // The clock hook is global, so the platform clock is put back for whatever runs next.
    node_effect_clock = &platform::time_ms;
}

TEST_F(Update, ShieldsComeBackAtThePaceOfTheClassType) {
    struct row {
        int16_t type;
        int timer;
        int threshold;
    } rows[] = {{20, 5, 300}, {21, 4, 350}, {22, 3, 150}, {23, 2, 200}, {24, 1, 250}, {26, 0, 500}, {2, 6, 400}};
    for (const row& r : rows) {
        objdef_table[freighter].class_type = r.type;
        // The first pass sets the timer exactly to the threshold and expects no gain, the second
        // sets it one higher and expects one point. For type 20, timer 5 at 300 leaves the shield
        // at 5, and 301 makes it 6.
        for (int above = 0; above < 2; ++above) {
            dynamic* d = make(freighter);
            d->shield = 5;
            d->shield_max = 10;
            // Clears the entry used by the previous row, so only the timer of this class type can
            // restore a shield.
            timers_zero();
            timers[r.timer] = r.threshold + above;
            d->update(tick);
            EXPECT_EQ(int(d->shield), 5 + above) << r.type;
        }
    }
    // Craft records' shields are the craft code's.
    objdef_table[freighter].class_type = 22;
    // 151 is over the threshold of 150 for type 22, so an AI freighter would gain a point here.
    // The unchanged shield shows that a craft record is left out.
    timers[3] = 151;
    dynamic* c = player_record(4, freighter);
    c->shield = 5;
    c->shield_max = 10;
    c->update(tick);
    EXPECT_EQ(int(c->shield), 5);
}

TEST_F(Update, LargeShipsRepairThemselves) {
    dynamic* d = make(station);
    set_health(*d, 50, 50, 50, 50);
    // The condition is brought into line with the new health values before the first tick uses it.
    d->update_condition();
    d->surrendered = 1;
    timers[7] = 2501;
    const int before = d->health_engines + d->health_weapons + d->health_structure + d->health_systems;
    int n = 0;
    // A repair need not come on the first tick, so up to 20 are allowed. The four values are
    // summed because the test does not fix which of them gains the point.
    while (d->health_engines + d->health_weapons + d->health_structure + d->health_systems == before && n++ < 20)
        d->update(tick);
    EXPECT_EQ(d->health_engines + d->health_weapons + d->health_structure + d->health_systems, before + 1);
    EXPECT_EQ(d->surrendered, 0);
    // Not in the period, nothing.
    timers[7] = 2500;
    dynamic* e = make(station);
    set_health(*e, 50, 50, 50, 50);
    // The same 20 ticks as the loop above may use, now with the timer at 2500, one below the value
    // that allowed a repair.
    for (int i = 0; i < 20; ++i) e->update(tick);
    EXPECT_EQ(e->health_engines + e->health_weapons + e->health_structure + e->health_systems, 200);
}

TEST_F(Update, BelowCondition15AnObjectTurnsDerelictWithAnExpiry) {
    dynamic* d = make(fighter);
    // One below the limit of 15. The expiry starts in the same update and still holds its full
    // 300,000 ms afterwards, as that tick is not taken off.
    d->condition = 14;
    d->update(tick);
    EXPECT_EQ(d->derelict, 1);
    EXPECT_EQ(int(d->expiry), 300000);
}

class Tow : public Update {
protected:
    void SetUp() override {
        Update::SetUp();
        // The lock needs this bit in the target's class. The "not towable" row uses a warship,
        // which does not get it here.
        objdef_table[fighter].class_flags |= 0x200000;  // towable
        objdef_table[person].class_flags |= 0x200000;
    }
    // Sets only the tug's side of the link. The target's towed_by stays empty until an update
    // forms the lock, which is how the tests tell a lock from a mere order to tow.
    dynamic* tug_with(dynamic* target, int tug_class = freighter) {
        dynamic* tug = make(tug_class);
        tug->tow_target = head_handle(target);
        return tug;
    }
};

TEST_F(Tow, ALockFormsOnlyWithinReachAndNeverIntoALoopOrFromADock) {
    struct row {
        const char* name;
        // The reach is exclusive: 999 locks and 1000 does not for a freighter, 1999 and 2000
        // likewise for a person. The rows at distance 10 are well within reach, so only their
        // setup can prevent the lock.
        double distance;
        int tug_class;
        int setup;  // 0 none, 1 target towed by another, 2 loop, 3 tug docked, 4 not towable
        bool locks;
    } rows[] = {
        {"inside", 999.0, freighter, 0, true},       {"at the limit", 1000.0, freighter, 0, false},
        {"person tug", 1999.0, person, 0, true},     {"person limit", 2000.0, person, 0, false},
        {"towed already", 10.0, freighter, 1, false}, {"loop", 10.0, freighter, 2, false},
        {"docked tug", 10.0, freighter, 3, false},   {"not towable", 10.0, freighter, 4, false},
    };
    for (const row& r : rows) {
        dynamic* target = make(r.setup == 4 ? warship : fighter);
        target->position = vec3d(r.distance, 0, 0);
        dynamic* tug = tug_with(target, r.tug_class);
        // Without radii the tow point is the tug's position.
        tug->radius = target->radius = 0;
        if (r.setup == 1) target->towed_by = head_handle(make(freighter));
        // The target already tows the tug, so a lock would close a circle of two. The refusal must
        // also leave this earlier link in place.
        if (r.setup == 2) {
            target->tow_target = head_handle(tug);
            tug->towed_by = head_handle(target);
        }
        if (r.setup == 3) tug->state_bits |= state_docked;
        tug->update(tick);
        const bool locked = dynamic_resolve(target->towed_by) == tug;
        EXPECT_EQ(locked, r.locks) << r.name;
        if (r.setup == 2) {
            EXPECT_EQ(dynamic_resolve(tug->towed_by), target);
        }
    }
}

TEST_F(Tow, ALockThenTowsAndTellsTheCarrier) {
    dynamic* target = make(fighter);
    target->position = vec3d(10, 0, 0);
    craft_record* carrier = player_record(0, freighter);
    carrier->tow_target = head_handle(target);
    start_log();
    carrier->update(tick);
    const std::string log = stop_log();
    EXPECT_EQ(dynamic_resolve(target->towed_by), carrier);
    // The carrier goes by its ship name (none given: the default text).
    EXPECT_NE(log.find("RESTART_SHIPNAME tractor lock on \n"), std::string::npos) << log;
    ASSERT_EQ(radio.size(), 1u);
    EXPECT_NE(radio[0].find("ZRV88HTO.WAV"), std::string::npos);
    // Locked: the towed object is updated inside its tug's update.
    target->expiry = 150;
    target->derelict = 1;
    target->surrendered = 1;
    // The first update only formed the lock; this second one tows, so the tow time is one tick.
    // Without the renewal the target's expiry of 150 would have dropped to 50.
    carrier->update(tick);
    EXPECT_EQ(int(carrier->tow_time_ms), 100);
    EXPECT_EQ(int(target->expiry), 300000);  // renewed while towed
    EXPECT_EQ(target->surrendered & 1, 0);  // towed in space: no longer surrendered
    EXPECT_EQ(target->event_bits & event_towed, event_towed);
}

TEST_F(Tow, PersonsAndSuicidalCrewsAreDestroyedInsteadOfTowed) {
    struct row {
        const char* name;
        bool person_target;
        int16_t condition;
        bool destroyed;
    } rows[] = {{"person", true, 100, true}, {"suicidal", false, 80, true}, {"calm", false, 20, false}};
    // Each fleet craft gets a slot of its own, so no row inherits the record changed by an earlier
    // one.
    int slot = 5;
    for (const row& r : rows) {
        dynamic* target;
        if (r.person_target) {
            target = make(person);
        } else {
            craft_record* c = player_record(slot++, fighter);
            c->slot_state = slot_stolen_away;  // launched and in space
            target = c;
        }
        // The crew check draws a random number only from 25 up to 74. At 80 the answer is yes
        // whatever the draw and at 20 it is no, so the rows do not depend on the seed.
        target->condition = r.condition;
        target->position = vec3d(10, 0, 0);
        dynamic* tug = tug_with(target);
        start_log();
        tug->update(tick);
        const std::string log = stop_log();
        EXPECT_EQ(target->life == life_destroyed, r.destroyed) << r.name;
        EXPECT_EQ(log.find("Suicidal Crew") != std::string::npos, r.destroyed) << r.name << log;
        if (r.destroyed) {
            // A tug whose target was destroyed in place of being towed must also let go of it.
            EXPECT_FALSE(tug->tow_target) << r.name;
        } else {
            EXPECT_EQ(dynamic_resolve(target->towed_by), tug) << r.name;
        }
    }
}

TEST_F(Tow, TheSinglePlayerProgramEasesATowedObjectIn) {
    struct row {
        bool multiplayer;
        bool tug_in_transit;
        double x;  // the working position after the follow
    } rows[] = {{true, false, 100.0}, {false, false, 50.0}, {false, true, 100.0}};
    for (const row& r : rows) {
        multiplayer_program = r.multiplayer;
        dynamic* tug = make(freighter);
        tug->position = vec3d(100, 0, 0);
        dynamic* towed = make(fighter);
        towed->towed_by = head_handle(tug);
        // The tug names itself, which is enough to fill the handle that marks it as in transit.
        if (r.tug_in_transit) tug->transit = head_handle(tug);
        // The working position starts 100 short of the goal. Easing covers half of that gap in one
        // call and gives 50; the multiplayer program, or a tug in transit, goes the full 100 at
        // once.
        steer_block.position = vec3d(0, 0, 0);
        obj_transform_rotate_z(towed->transform, bam_90_degrees);  // across the tug
        towed->follow_tug();
        EXPECT_DOUBLE_EQ(steer_block.position.x, r.x) << r.multiplayer;
        EXPECT_DOUBLE_EQ(steer_block.goal.x, 100.0);
        EXPECT_EQ(steer_block.goal_set, 1);
        // Its nose swings towards the tug's by at most 1024 turn units, and
        // its lateral axis (here about the same axis) by another 1024.
        const double dot = vec3d_dot(towed->transform.axis(0), tug->transform.axis(0));
        // 65536 turn units make a full circle, so 2048 of them are 11.25 degrees and the remaining
        // angle is 78.75. The tolerance of 0.1 allows for rounding in the turns.
        EXPECT_NEAR(std::acos(dot) * 180.0 / M_PI, 90.0 - 2048 * 360.0 / 65536, 0.1);
    }
    // The program flag is global, so it is set back for the tests that follow.
    multiplayer_program = false;
}

TEST_F(Update, FriendlyFireTurnsIntoAGrudgeAndThenHostility) {
    dynamic* d = make(fighter);
    dynamic* other = make(fighter);
    relation_node* node = d->add_relation(other, false);
    ASSERT_TRUE(node);
    d->think_period = 1000;
    node->hits_since_think = 90;
    settle_grudges(*d);
    EXPECT_EQ(int(node->grudge_points), 67);
    EXPECT_EQ(node->hostile, 0);
    // A second batch of 90 hits comes on top of the 67 points kept from the first. Neither batch
    // alone shows hostility; the sum does.
    node->hits_since_think = 90;
    start_log();
    settle_grudges(*d);
    const std::string log = stop_log();
    // Looked up again instead of read through node, so the check does not rely on the earlier
    // pointer still being the current entry.
    EXPECT_EQ(d->find_relation(other)->hostile, 1);
    EXPECT_NE(log.find("MUL/MIL FIGHTER is now hostile to MUL/MIL FIGHTER due to Friendly Fire\n"), std::string::npos);
}

TEST_F(Update, TheThinkStepRunsAtItsCountdownAndStartsTheBlink) {
    dynamic* d = make(fighter);
    d->order = 2;
    standin_recording = true;
    d->update(tick);
    // The countdown is drawn at random, so only its range can be checked: from 4000 up to but not
    // including 10000. The period must hold the same draw.
    EXPECT_GE(int(d->think_countdown), 4000);
    EXPECT_LT(int(d->think_countdown), 10000);
    EXPECT_EQ(int(d->think_period), int(d->think_countdown));
    EXPECT_EQ(d->blink_phase, 1);
    // Kept because the draw is not known in advance. A second think would draw anew, so a fall of
    // exactly one tick proves that none ran.
    const int32_t drawn = d->think_countdown;
    d->update(tick);
    EXPECT_EQ(int(d->think_countdown), int(drawn - tick));  // no second think
    EXPECT_EQ(int(d->maneuver), 2);  // the navigation ran: an idle craft follows (FOLLOW)
    // The blink phase climbs by 1 + dt / 4 and drops to 0 past 127.
    d->update(tick);
    EXPECT_EQ(d->blink_phase, 1 + 26 + 26);
    // From 53 the phase goes 79, 105, and then 131, which is past 127 and becomes 0 on the third
    // tick. It is still 0 after the other three, so a phase of 0 does not start climbing by
    // itself.
    for (int i = 0; i < 6; ++i) d->update(tick);
    EXPECT_EQ(d->blink_phase, 0);
}

TEST_F(Update, ADestroyedObjectBlastsOnceAndCountsDown) {
    dynamic* d = make(fighter);
    d->model = model_handles().insert(new zrModel);
    d->destroy(nullptr, false, "test");
    ASSERT_EQ(d->life, life_destroyed);
    standin_recording = true;
    d->dying_step(100);
    EXPECT_EQ(standin_count("create_blast", d), 1);
    // The life byte is unsigned, so it is read as signed here: when the blast time lies before the
    // end time the quotient is negative, and an unsigned value could never equal it.
    EXPECT_EQ(int8_t(d->life), (model_breakup_default_blast - model_breakup_default_end) / 1000);
    d->dying_step(100);
    EXPECT_EQ(standin_count("create_blast", d), 1);
    // Far past its end the life byte stops at vanished, never hidden or active.
    d->dying_step(100000);
    // A step of 100 seconds would carry the byte far beyond the end if it were not stopped, and
    // the wrapped value could stand for another life state.
    EXPECT_EQ(d->life, life_vanished);
}

TEST_F(Update, AWreckClassStartsItsRebuildAtTheBlast) {
    dynamic* d = make(warship);
    d->destroy(nullptr, false, "test");
    d->dying_step(100);
    // Still the full five minutes, as the step that starts the countdown does not also take its
    // own 100 ms off.
    EXPECT_EQ(int(d->rebuild_countdown), 5 * 60000);
    // No model: the blast comes once, and the fade alone moves the life
    // byte on.
    EXPECT_EQ(d->life, life_destroyed + 2);
    // Recording starts only after the first dying step, so the count of 0 covers the second step
    // alone.
    standin_recording = true;
    d->dying_step(100);
    EXPECT_EQ(standin_count("create_blast", d), 0);
}

TEST_F(Update, WeaponMountsAimAlongTheTurnedTransform) {
    objdef_table[fighter].mount_count = 2;
    dynamic* d = make(fighter);
    // Room for two entries, matching the class's mount_count, because the aiming writes one entry
    // per mount into this block.
    d->mounts = block_alloc(2 * sizeof(mount_entry), "test", 1);
    d->transform.origin = vec3d(10, 20, 30);
    obj_transform quarter;
    obj_transform_rotate_z(quarter, bam_90_degrees);
    d->aim_mounts_at(quarter);
    for (int i = 0; i < 2; ++i) {
        mount_entry m;
        // Copied out with memcpy because the block is plain bytes, which also avoids relying on
        // its alignment.
        std::memcpy(&m, block_bytes(d->mounts).data() + i * sizeof m, sizeof m);
        EXPECT_EQ(int(m.aiming_ms), 1);
        EXPECT_DOUBLE_EQ(m.muzzle.x, 10.0);
        // The quarter turn swings the aim from the x axis onto the y axis, so x stays near the
        // origin's 10. At a distance of 536,870,912, a tolerance of 64 allows an angular error of
        // only about 0.00000012 radians.
        EXPECT_NEAR(m.aim_point.x, 10.0, 64.0);
        // The absolute value accepts either direction along y, so the test does not fix the sense
        // of the rotation.
        EXPECT_NEAR(std::fabs(m.aim_point.y - 20.0), 536870912.0, 64.0);
    }
}

}  // namespace
