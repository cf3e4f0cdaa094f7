// The craft AI: the decisions of `ai_think` over small fixture regions, the
// attacker search with each of its filters, and the behaviours other code
// calls (break off, wingman, flee, withdraw, salvage, evasion, the cloak
// before firing) with the pilots' radio lines.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/ai/ai_fixture.h"

namespace {

using aitest::AiFixture;
using aitest::radio;

// Takes the value by copy as a plain int, so small integer fields such as the uint8_t order and
// state are compared and printed by gtest as numbers and not as characters.
int V(int v) { return v; }

class CraftAi : public AiFixture {
protected:
    // An AI hunter in TARGET SEARCH with order SAD.
    static dynamic* hunter(int cls = fighter, int where = sol) {
        dynamic* d = make(cls, where);
        // Many tests read this 4 back after a call as the sign that the craft was left alone, so
        // changing it here changes what they prove.
        d->order = 4;
        d->state = 8;
        return d;
    }
    // A human-flown fighter slot tracking `d` by its radar target.
    static craft_record* tracking_pilot(int slot, dynamic* d) {
        // The pilot sits in vega while the tests that use this helper keep the tracked craft in
        // sol. The radio lines expected later therefore depend on craft_target, not on sharing a
        // region.
        craft_record* c = player_record(slot, fighter, vega);
        c->slot_state = slot_in_space;
        c->craft_target = head_handle(d);
        return c;
    }
    // Allocates two bays but writes just the second.
    // BreakOffSendsAFighterHomeAndHandsOverItsFlight later reads bay 0 back as state 0, so it
    // relies on block_alloc handing out zeroed memory.
    static void give_bays(dynamic* home, dynamic* craft_in_bay_1) {
        home->bay_capacity = 2;
        home->bay_craft = block_alloc(2 * sizeof(bay_entry), "test", 0);
        bay_entry entry;
        entry.craft = head_handle(craft_in_bay_1);
        entry.state = 1;
        // The bay block is raw bytes, so the entry is copied in with memcpy, and an offset of one
        // entry size lands on bay 1.
        std::memcpy(block_bytes(home->bay_craft).data() + sizeof entry, &entry, sizeof entry);
    }
    // The index is not checked against bay_capacity. With the block that give_bays makes, i must
    // be 0 or 1.
    static int bay_state(dynamic* home, int i) {
        bay_entry entry;
        std::memcpy(&entry, block_bytes(home->bay_craft).data() + size_t(i) * sizeof entry, sizeof entry);
        return entry.state;
    }
};

// One think adds 1 point to a frigate or cruiser and 5 to a carrier or station, held to
// armour_max: a carrier at 98 would reach 103 and stops at 100. The fighter and tank stay at 90.
TEST_F(CraftAi, ArmourComesBackByClassType) {
    struct row {
        int cls;
        int32_t armour, after;
    } rows[] = {{frigate, 90, 91}, {cruiser, 90, 91}, {carrier, 90, 95}, {carrier, 98, 100},
                {station, 90, 95}, {fighter, 90, 90}, {tank, 90, 90}};
    for (const row& r : rows) {
        dynamic* d = make(r.cls);
        d->armour_max = 100;
        d->armour = r.armour;
        ai_think(*d);
        EXPECT_EQ(V(d->armour), r.after) << r.cls << " " << r.armour;
    }
    // The player's own craft regain none here.
    craft_record* own = player_record(0, carrier);
    // A carrier makes the exception visible: flown by the computer it would go from 90 to 95, as
    // in the table above.
    own->armour_max = 100;
    own->armour = 90;
    ai_think(*own);
    EXPECT_EQ(V(own->armour), 90);
}

// Orders 28 and 29 are replaced by 4 when the craft is in state 8, and the same think goes on to
// take the enemy. In states 6 and 7 the order stands and no target is taken.
TEST_F(CraftAi, OrdersNoneAndBailOutWaitForATargetSearch) {
    struct row {
        int order, state;
        int order_after;
        bool hunts;
    } rows[] = {{28, 8, 4, true}, {29, 8, 4, true}, {28, 6, 28, false}, {29, 7, 29, false}};
    for (const row& r : rows) {
        dynamic* d = make(fighter);
        // An enemy is close by in every row, so the missing target in the last two comes from the
        // order and state and not from a lack of prey.
        dynamic* enemy = make(cruiser, sol, vec3d(5000, 0, 0));
        enemies(d, enemy);
        d->order = uint8_t(r.order);
        d->state = uint8_t(r.state);
        ai_think(*d);
        EXPECT_EQ(V(d->order), r.order_after) << r.order << " " << r.state;
        EXPECT_EQ(d->get_target() == enemy, r.hunts) << r.order << " " << r.state;
    }
}

TEST_F(CraftAi, WalkStatesCycleAndOtherWaitingStatesEndTheThink) {
    // State 19 goes on to 20 or 21 by one random bit, so the whole table is run under several
    // seeds.
    for (uint32_t seed = 0; seed < 8; ++seed) {
        struct row {
            int state, after;
        } rows[] = {{18, 19}, {19, -1}, {20, 18}, {21, 18}, {22, 18}, {23, 18}, {24, 18},
                    {0, 0},   {12, 12}, {13, 13}, {15, 15}, {16, 16}};
        for (const row& r : rows) {
            dynamic* d = make(tank);
            dynamic* enemy = make(cruiser, sol, vec3d(5000, 0, 0));
            enemies(d, enemy);
            d->order = 4;
            d->state = uint8_t(r.state);
            crt::srand(seed);
            // State 19 is decided by bit 3 of the first number drawn after seeding: a draw of 41
            // (32 + 8 + 1) gives 20, a draw of 16 gives 21. A new rand call placed earlier in the
            // think would shift the sequence and break this prediction.
            const int expected = r.after >= 0 ? r.after : (crt::rand() & 8) ? 20 : 21;
            // Working out the expected state has used up a number, so the generator is seeded
            // again to give ai_think the same first draw.
            crt::srand(seed);
            ai_think(*d);
            EXPECT_EQ(V(d->state), expected) << r.state << " seed " << seed;
            EXPECT_FALSE(d->target) << r.state;  // nothing else this think
        }
    }
}

// The rows fix the precedence. A live leader in another region wins over the escorted object, a
// dead leader leaves the choice to the escorted object, and a live leader in the same region means
// that neither is taken, even with the escorted object elsewhere.
TEST_F(CraftAi, AnEscortOrFollowerElsewhereTakesItAsTarget) {
    struct row {
        const char* name;
        bool leader_elsewhere, escorted_elsewhere, leader_dead;
        int expect;  // 0 leader, 1 escorted, 2 no target
    } rows[] = {
        {"escorted object in another region", false, true, true, 1},
        {"leader in another region", true, true, false, 0},
        {"escorted elsewhere but an active leader here", false, true, false, 2},
    };
    for (const row& r : rows) {
        dynamic* d = hunter();
        dynamic* leader = make(carrier, r.leader_elsewhere ? vega : sol);
        dynamic* escorted = make(cruiser, r.escorted_elsewhere ? vega : sol);
        // The handle set below still names this dead leader. The think has to notice that and
        // clear it, which the last check of the loop confirms.
        if (r.leader_dead) leader->life = life_destroyed;
        d->leader = head_handle(leader);
        d->escorted = head_handle(escorted);
        ai_think(*d);
        const dynamic* expected = r.expect == 0 ? leader : r.expect == 1 ? escorted : nullptr;
        EXPECT_EQ(d->get_target(), expected) << r.name;
        // The target here is something to rejoin, not prey, so the craft stays in state 8 and does
        // not move on to 7 as it does when it picks an enemy.
        EXPECT_EQ(V(d->state), 8) << r.name;
        EXPECT_EQ(V(d->order), 4) << r.name;
        if (r.leader_dead) {
            EXPECT_FALSE(d->leader) << r.name;
        }
    }
}

// Attackers of the leader are looked for first, then attackers of the craft itself. An enemy that
// merely stands closer but targets neither is passed over, as b is in the last two rows.
TEST_F(CraftAi, AProtectorPursuesTheNearestAttackerOfItsCharge) {
    struct row {
        const char* name;
        // The protector stands at x = 100000, which shows where distances are measured from. In
        // the first row b is 20000 from the leader and a is 50000, so b wins, although from the
        // protector a is 50000 away and b 120000. In the last row a is 150000 from the leader but
        // 50000 from the protector, which puts it within 75000.
        vec3d a, b;          // two enemies, from the leader at the origin
        bool a_on_leader, b_on_leader, a_on_self;
        int expect;  // 0 a, 1 b
    } rows[] = {
        {"two attackers within 75000: the nearer", {50000, 0, 0}, {-20000, 0, 0}, true, true, false, 1},
        {"an attacker of the leader at any range", {200000, 0, 0}, {1000, 0, 0}, true, false, false, 0},
        {"then an attacker of itself within 75000", {150000, 0, 0}, {70000, 0, 0}, false, false, true, 0},
    };
    for (const row& r : rows) {
        dynamic* leader = make(carrier);
        dynamic* d = hunter(fighter);
        d->set_position(vec3d(100000, 0, 0));
        d->leader = head_handle(leader);
        dynamic* a = make(cruiser, sol, r.a);
        dynamic* b = make(cruiser, sol, r.b);
        for (dynamic* e : {a, b}) {
            enemies(d, e);
            enemies(leader, e);
        }
        if (r.a_on_leader) a->target = head_handle(leader);
        if (r.b_on_leader) b->target = head_handle(leader);
        if (r.a_on_self) a->target = head_handle(d);
        d->state = 6;
        ai_think(*d);
        dynamic* expected = r.expect == 0 ? a : b;
        EXPECT_EQ(d->get_target(), expected) << r.name;
        EXPECT_TRUE(is(d->goal, expected)) << r.name;
        EXPECT_EQ(V(d->state), 7) << r.name;
        for (dynamic* o : {leader, d, a, b}) o->life = life_destroyed;  // out of the next rows
    }
}

// Both classes start in state 6 and take the frigate at 3000. The fighter moves on to state 7
// while the tank stays at 6, so a ground unit's state does not tell whether it has a target.
TEST_F(CraftAi, AGroundUnitKeepsItsStateWhenItTakesATarget) {
    for (int cls : {tank, fighter}) {
        dynamic* d = hunter(cls);
        d->state = 6;
        dynamic* enemy = make(frigate, sol, vec3d(3000, 0, 0));
        enemies(d, enemy);
        ai_think(*d);
        EXPECT_EQ(d->get_target(), enemy) << cls;
        EXPECT_EQ(V(d->state), cls == tank ? 6 : 7) << cls;
        enemy->life = life_destroyed;
    }
}

TEST_F(CraftAi, ThePlayerHearsAWarningOnceWhenAnEnemyTurnsOnHim) {
    craft_record* carrier_record = player_record(0, carrier);
    aitest::the_player = carrier_record;
    dynamic* d = hunter();
    enemies(d, carrier_record);
    ai_think(*d);
    EXPECT_EQ(d->get_target(), carrier_record);
    EXPECT_EQ(voices(), std::vector<std::string>{"ZRV3.WAV"});
    // The list is emptied so that a repeat of the warning in the second think would show.
    clear_voices();
    ai_think(*d);  // the same target: no new warning
    EXPECT_TRUE(voices().empty());
    // The player's own body on foot hears none.
    craft_record* body = player_record(66, carrier, vega);
    body->kind_body = 1;
    aitest::the_player = body;
    dynamic* e = hunter(fighter, vega);
    enemies(e, body);
    ai_think(*e);
    // The hunter does take the body as its target, so the silence checked next comes from
    // kind_body and not from a failed search.
    EXPECT_EQ(e->get_target(), body);
    EXPECT_TRUE(voices().empty());
}

TEST_F(CraftAi, AnIdleCraftInSpaceBreaksOffPatrolsOrFlees) {
    // Neither home nor patrol nor station: it flees to a planetary body (LEAVE).
    dynamic* f = hunter();
    // This craft has to think before the station below is made. The patrolling craft further down
    // has no home handle either and still ends up at that station.
    ai_think(*f);
    EXPECT_EQ(V(f->order), 26);
    // Either of the two planetary bodies will do, so the test does not depend on which one is
    // picked.
    EXPECT_TRUE(is(f->target, location_object(0)) || is(f->target, location_object(1)));
    // With a home: it breaks off and heads home.
    dynamic* home = make(station, sol, vec3d(0, 0, 50000));
    dynamic* d = hunter();
    d->home = head_handle(home);
    ai_think(*d);
    EXPECT_EQ(V(d->order), 0);
    EXPECT_EQ(d->get_target(), home);
    // Without a home but with a patrol: it follows the patrol.
    dynamic* p = hunter();
    // No home handle is set here, yet the craft is expected to end at the station made for the
    // craft above, which must therefore still be active in sol. The cursor starts at 1 so that the
    // 0 read later shows it has moved.
    p->patrol_object_count = 2;
    p->patrol_object_cursor = 1;
    p->goal_region = -1;
    ai_think(*p);
    // The patrol step found no stop left, came round to the start and sent
    // it home to the station.
    EXPECT_EQ(V(p->patrol_object_cursor), 0);
    EXPECT_EQ(V(p->order), 0);
    EXPECT_EQ(p->get_target(), home);
    // A waypoint order keeps it busy.
    dynamic* w = hunter();
    // With order 4 and nothing to hunt it would be sent off like the craft above. Order 7 keeps
    // both the order and the empty target as they were.
    w->order = 7;
    ai_think(*w);
    EXPECT_EQ(V(w->order), 7);
    EXPECT_FALSE(w->target);
}

TEST_F(CraftAi, FindAttackerSkipsEachUnsuitableCandidate) {
    struct row {
        const char* name;
        // Changes one thing about a pair that otherwise matches, with the unspoiled first row as
        // the control. It is a plain function pointer, so the lambdas in the table cannot capture
        // locals and must work through the two objects or globals.
        void (*spoil)(dynamic& hunter, dynamic& candidate);
        // A range of 0 sets no limit, while 9999 falls one short of the candidate at 10000. Filter
        // 2 asks that the candidate's target is the centre, filter 4 that it is the hunter.
        int range, filter;
    } rows[] = {
        {"suitable", [](dynamic&, dynamic&) {}, 0, 0},
        {"inactive", [](dynamic&, dynamic& c) { c.life = life_deactivated; }, 0, 0},
        {"derelict", [](dynamic&, dynamic& c) { c.derelict = 1; }, 0, 0},
        {"beached", [](dynamic&, dynamic& c) { c.maneuver = 7; }, 0, 0},
        {"docked", [](dynamic&, dynamic& c) { c.state_bits = state_docked; }, 0, 0},
        {"cloaked", [](dynamic&, dynamic& c) { c.cloak_state = cloak_on; }, 0, 0},
        {"towed", [](dynamic& h, dynamic& c) { c.towed_by = head_handle(&h); }, 0, 0},
        {"a weapon", [](dynamic&, dynamic& c) { c.objdef = c.core_def = objdef_handle(missile); }, 0, 0},
        {"a person", [](dynamic&, dynamic& c) { c.objdef = c.core_def = objdef_handle(trooper); }, 0, 0},
        {"a class it does not fight", [](dynamic& h, dynamic&) { h.objdef = h.core_def = objdef_handle(tank); }, 0, 0},
        {"not an enemy", [](dynamic& h, dynamic& c) { h.free_relations(); c.free_relations(); }, 0, 0},
        {"not after the centre", [](dynamic&, dynamic&) {}, 0, 2},
        {"not after the hunter", [](dynamic&, dynamic&) {}, 0, 4},
        {"out of range", [](dynamic&, dynamic&) {}, 9999, 0},
        {"beyond a guided weapon's far range",
         [](dynamic& h, dynamic&) {
             // This writes to the shared class table, not to one craft, so it would affect every
             // later fighter if the loop did not set weapon_kind back to 0.
             objdef_table[fighter].weapon_kind = 9;
             objdef_table[fighter].max_range = 5000;
             (void)h;
         },
         0, 0},
    };
    for (const row& r : rows) {
        dynamic* h = make(fighter);
        dynamic* c = make(station, sol, vec3d(10000, 0, 0));
        enemies(h, c);
        r.spoil(*h, *c);
        EXPECT_EQ(find_attacker(*h, *h, r.range, r.filter), std::string(r.name) == "suitable" ? c : nullptr) << r.name;
        // Just the weapon kind is put back; max_range stays at 5000. With kind 0 that does not
        // hold the fighter back, as the one on the surface below still takes a target at 249999.
        objdef_table[fighter].weapon_kind = 0;
        // Both objects are put out of action so that they cannot turn up as candidates in a later
        // row.
        h->life = c->life = life_destroyed;
        c->towed_by = {};
    }
    // A station hunter fights every class the others could; the filters take
    // candidates whose target is the centre or the hunter.
    dynamic* s = make(station);
    dynamic* t = make(tank, sol, vec3d(100, 0, 0));
    enemies(s, t);
    EXPECT_EQ(find_attacker(*s, *s, 0, 0), t);
    EXPECT_EQ(find_attacker(*s, *s, 0, 4), nullptr);
    t->target = head_handle(s);
    EXPECT_EQ(find_attacker(*s, *s, 0, 4), t);
    // The station is passed as both hunter and centre, so the one target it was given satisfies
    // filter 2 as well as filter 4.
    EXPECT_EQ(find_attacker(*s, *s, 0, 2), t);
    // On a planet surface nothing beyond 250,000.
    dynamic* g = make(fighter, surface);
    dynamic* far = make(cruiser, surface, vec3d(250001, 0, 0));
    dynamic* near = make(cruiser, surface, vec3d(249999, 0, 0));
    // The nearer cruiser is already in the region but not yet an enemy, so the null result below
    // comes from the distance of this one. The two stand just either side of the limit.
    enemies(g, far);
    EXPECT_EQ(find_attacker(*g, *g, 0, 0), nullptr);
    enemies(g, near);
    EXPECT_EQ(find_attacker(*g, *g, 0, 0), near);
}

TEST_F(CraftAi, FindAttackerTakesTheNearestAndTheFirstOnATie) {
    dynamic* h = make(fighter);
    dynamic* first = make(cruiser, sol, vec3d(3000, 0, 0));
    dynamic* second = make(cruiser, sol, vec3d(0, 3000, 0));
    dynamic* farther = make(cruiser, sol, vec3d(0, 0, 3001));
    // The cruiser at 3001 is related first, so winning by order alone would show. Of the two at
    // exactly 3000, the first comes earlier both in creation and in this list, and it must not be
    // replaced by an equal distance.
    for (dynamic* e : {farther, first, second}) enemies(h, e);
    EXPECT_EQ(find_attacker(*h, *h, 0, 0), first);
    dynamic* nearer = make(cruiser, sol, vec3d(0, 0, -2999));
    enemies(h, nearer);
    EXPECT_EQ(find_attacker(*h, *h, 0, 0), nearer);
    // Measured from the centre, not the hunter.
    dynamic* centre = make(carrier, sol, vec3d(0, 3000, 0));
    // From this centre the second cruiser is at distance 0, while the one at 2999 from the hunter
    // is now about 4242 away.
    EXPECT_EQ(find_attacker(*h, *centre, 0, 0), second);
}

TEST_F(CraftAi, BreakOffSendsAFighterHomeAndHandsOverItsFlight) {
    // A class that does not fly missions does nothing; one without a home
    // flees.
    dynamic* c = hunter(cruiser);
    break_off(*c);
    EXPECT_EQ(V(c->order), 4);
    dynamic* homeless = hunter();
    break_off(*homeless);
    EXPECT_EQ(V(homeless->order), 26);
    dynamic* home = make(station, sol, vec3d(0, 0, 40000));
    dynamic* d = hunter();
    d->home = head_handle(home);
    // Breaking off has to replace this goal before the flight is handed over: the wingman is later
    // found with the station as its goal, not this cruiser.
    dynamic* goal = make(cruiser, sol, vec3d(9000, 0, 0));
    d->goal = head_handle(goal);
    // The low 16 bits hold the value and the next byte the flag. Clearing 0x5678 and 0x34 leaves
    // the top byte, 0x12000000, which break_off must not touch.
    d->order_value = 0x12345678;
    dynamic* wingman = make(fighter);
    wingman->leader = head_handle(d);
    give_bays(home, d);
    // Two pilots track the craft because break_off tells both of them, in slot order, whereas flee
    // tells just the first.
    tracking_pilot(3, d);
    tracking_pilot(5, d);
    break_off(*d);
    EXPECT_EQ(V(d->order), 0);  // DOCK at home
    EXPECT_EQ(d->get_target(), home);
    EXPECT_EQ(V(d->order_value), 0x12000000);  // value and flag cleared
    // The wingman leads now, with what the leader had after turning home.
    EXPECT_TRUE(is(wingman->goal, home));
    EXPECT_FALSE(wingman->leader);
    EXPECT_EQ(radio, (std::vector<std::string>{"3 PILOT_TARGET_BREAK", "5 PILOT_TARGET_BREAK"}));
    EXPECT_EQ(bay_state(home, 1), 2);  // returning
    EXPECT_EQ(bay_state(home, 0), 0);
}

TEST_F(CraftAi, RecallBreaksOffEveryCraftOfTheFlightGroup) {
    dynamic* home = make(station, sol, vec3d(0, 0, 40000));
    dynamic* a = hunter();
    // This one is in vega while the station and the other craft are in sol, so the recall has to
    // go by flight group across regions.
    dynamic* b = hunter(fighter, vega);
    dynamic* other = hunter();
    for (dynamic* d : {a, b, other}) d->home = head_handle(home);
    a->flight_group = b->flight_group = 7;
    // It shares home, class and region with the first craft, so the group number alone keeps it
    // out of the recall.
    other->flight_group = 8;
    recall_flight_group(7);
    EXPECT_EQ(V(a->order), 0);
    EXPECT_EQ(V(b->order), 0);
    EXPECT_EQ(V(other->order), 4);
}

TEST_F(CraftAi, PromoteWingmanPicksTheWeakestOfTheHighestClass) {
    dynamic* d = hunter();
    dynamic* prey = make(cruiser, sol, vec3d(9000, 0, 0));
    d->target = d->goal = head_handle(prey);
    d->order = 1;
    dynamic* frigate_follower = make(frigate);     // a lower class type
    dynamic* strong = make(fighter);
    dynamic* weak = make(fighter);
    dynamic* equal = make(fighter);                // as weak: the later one wins
    dynamic* captured = make(fighter);             // a mission object: skipped
    dynamic* attacker = make(cruiser);
    // Among the fighters the lowest condition wins: 90 gives way to 40, and the second 40 replaces
    // the first, so the comparison must accept equals. The captured one at 10 would win if it were
    // not skipped.
    strong->condition = 90;
    weak->condition = equal->condition = 40;
    captured->condition = 10;
    captured->script_id_main = 4100;
    for (dynamic* f : {frigate_follower, strong, weak, equal, captured}) f->leader = head_handle(d);
    // An outsider that was after the old leader is also redirected: its goal must name the
    // promoted wingman afterwards.
    attacker->goal = head_handle(d);
    promote_wingman(*d);
    EXPECT_EQ(equal->get_target(), prey);
    EXPECT_TRUE(is(equal->goal, prey));
    EXPECT_EQ(V(equal->order), 1);
    EXPECT_FALSE(equal->leader);
    // Those passed over are handed to the new leader too, including the captured craft that could
    // not be promoted itself.
    for (dynamic* f : {frigate_follower, strong, weak, captured}) EXPECT_TRUE(is(f->leader, equal));
    EXPECT_TRUE(is(attacker->goal, equal));
}

TEST_F(CraftAi, FleeGoesHomeOrToABodyAndTellsTheFirstPilot) {
    // No home: a planetary body, LEAVE, and only the first tracking pilot hears.
    dynamic* d = hunter();
    tracking_pilot(2, d);
    tracking_pilot(4, d);
    flee(*d);
    EXPECT_EQ(V(d->order), 26);
    EXPECT_EQ(V(d->state), 2);
    EXPECT_EQ(V(d->maneuver), 2);
    EXPECT_TRUE(is(d->target, location_object(0)) || is(d->target, location_object(1)));
    EXPECT_EQ(d->goal, d->target);
    EXPECT_EQ(radio, std::vector<std::string>{"2 PILOT_TARGET_FLEE"});
    // Already fleeing: a new goal and state, no radio.
    radio.clear();
    // State, target and goal are wiped, but order 26 and maneuver 2 remain from the first call.
    // The second call must still see a craft in flight and stay silent, while filling in a new
    // goal.
    d->state = 7;
    d->target = d->goal = {};
    flee(*d);
    EXPECT_EQ(V(d->state), 2);
    EXPECT_TRUE(d->goal);
    EXPECT_TRUE(radio.empty());
    // On a planet surface there is nowhere to go: null goal, still LEAVE.
    dynamic* s = hunter(fighter, surface);
    flee(*s);
    EXPECT_EQ(V(s->order), 26);
    EXPECT_FALSE(s->target);
    EXPECT_FALSE(s->goal);
    // An active home: it goes home instead.
    dynamic* home = make(station, sol, vec3d(0, 0, 40000));
    dynamic* h = hunter();
    h->home = head_handle(home);
    flee(*h);
    EXPECT_EQ(V(h->order), 0);
    // Nothing for a class that cannot flee, a placed terrain object or a fixed orbit.
    struct row {
        const char* name;
        int cls;
        bool keyed;
        int maneuver;
    } rows[] = {{"a station", station, false, 0}, {"a tank", tank, false, 0}, {"a fixed orbit", fighter, false, 5},
                {"disabled", fighter, false, 11}};
    for (const row& r : rows) {
        dynamic* n = hunter(r.cls);
        // The two fighter rows belong to a class that can flee, so there it is the maneuver, 5 or
        // 11, that stops the call before the order changes.
        n->maneuver = uint8_t(r.maneuver);
        flee(*n);
        EXPECT_EQ(V(n->order), 4) << r.name;
    }
}

TEST_F(CraftAi, WithdrawHeadsForABodyOrHaltsOnTheSurface) {
    dynamic* d = hunter();
    withdraw(*d);
    EXPECT_EQ(V(d->order), 26);
    EXPECT_EQ(V(d->state), 2);
    EXPECT_EQ(V(d->maneuver), 2);
    EXPECT_TRUE(is(d->target, location_object(0)) || is(d->target, location_object(1)));
    // No body in the region: it flees (nowhere to go in Vega either).
    dynamic* v = hunter(fighter, vega);
    // The call still ends with order 26, but with a null target, so code that handles this order
    // must cope with having no destination.
    withdraw(*v);
    EXPECT_EQ(V(v->order), 26);
    EXPECT_FALSE(v->target);
    // A station cannot withdraw.
    dynamic* s = hunter(station);
    withdraw(*s);
    EXPECT_EQ(V(s->order), 4);
}

TEST_F(CraftAi, SalvageTowsTheLastLooseWreckToAFriendlyStation) {
    objdef_table[cruiser].class_flags |= 0x200000;  // towable
    dynamic* tug = hunter(frigate);
    dynamic* station_object = make(station, sol, vec3d(0, 0, 50000));
    dynamic* first_wreck = make(cruiser, sol, vec3d(1000, 0, 0));
    dynamic* last_wreck = make(cruiser, sol, vec3d(2000, 0, 0));
    dynamic* towed_wreck = make(cruiser, sol, vec3d(3000, 0, 0));
    dynamic* other_tug = make(frigate);
    // The search does not go by distance: the wreck at 2000 is chosen over the one at 1000 because
    // a later match replaces an earlier one. The one at 3000 comes later still but is already
    // another tug's tow_target.
    first_wreck->derelict = 1;
    last_wreck->surrendered = 1;  // crippled
    towed_wreck->derelict = 1;
    other_tug->tow_target = head_handle(towed_wreck);
    salvage_derelict(*tug);
    EXPECT_EQ(V(tug->order), 27);
    EXPECT_TRUE(is(tug->tow_target, last_wreck));
    EXPECT_TRUE(is(tug->tow_destination, station_object));
    EXPECT_EQ(V(last_wreck->order), 12);  // stopped
    // Without a wreck it goes home.
    dynamic* idle = hunter(frigate, vega);
    // The first wreck is still loose in sol, so going home here also shows that wrecks in another
    // region do not count.
    idle->home = head_handle(make(station, vega));
    salvage_derelict(*idle);
    EXPECT_EQ(V(idle->order), 0);
}

TEST_F(CraftAi, EvasionBacksAWalkerOffThenPausesIt) {
    struct row {
        int state;
        // The pause state is picked from 22 to 24 and no seed is set, so the walking rows accept
        // the whole span. The other rows have a single possible outcome.
        int low, high;  // the state after
        bool timed;
    } rows[] = {{18, 22, 24, true}, {19, 22, 24, true}, {20, 22, 24, true}, {21, 22, 24, true},
                {22, 19, 19, false}, {23, 19, 19, false}, {24, 19, 19, false}, {7, 7, 7, false}};
    for (const row& r : rows) {
        dynamic* d = make(tank);
        d->state = uint8_t(r.state);
        d->walk_speed = 3;
        // 9000 differs from the 2500 that a walking state receives, so rows that must leave the
        // timers alone can be told apart.
        d->think_countdown = d->think_period = 9000;
        start_evasion(*d);
        EXPECT_GE(V(d->state), r.low) << r.state;
        EXPECT_LE(V(d->state), r.high) << r.state;
        EXPECT_FLOAT_EQ(d->walk_speed, r.state == 7 ? 3.0f : 0.0f) << r.state;
        EXPECT_EQ(V(d->think_countdown), r.timed ? 2500 : 9000) << r.state;
        EXPECT_EQ(V(d->think_period), r.timed ? 2500 : 9000) << r.state;
    }
}

// Dropping the cloak takes two calls. With 0x04 set, the first adds the mark 0x02 and leaves the
// cloak on; the second removes the mark, takes the cloak down and sets both think timers to 30000.
// Without tactics the call changes nothing.
TEST_F(CraftAi, DecloakToFireMarksFirstThenDropsTheCloak) {
    dynamic* d = make(cruiser);
    d->cloak_state = cloak_on;
    decloak_to_fire(*d);  // no tactics: nothing
    EXPECT_EQ(V(d->cloak_tactics), 0);
    d->cloak_tactics = 0x04;
    decloak_to_fire(*d);
    EXPECT_EQ(V(d->cloak_tactics), 0x06);
    EXPECT_EQ(V(d->cloak_state), cloak_on);
    decloak_to_fire(*d);
    EXPECT_EQ(V(d->cloak_tactics), 0x04);
    EXPECT_NE(V(d->cloak_state), cloak_on);
    EXPECT_EQ(V(d->think_countdown), 30000);
    EXPECT_EQ(V(d->think_period), 30000);
}

TEST_F(CraftAi, ObjectTests) {
    struct row {
        const char* name;
        int cls, maneuver, order;
        // Fleeing is judged by class alone, so a disabled fighter still counts as able to, and
        // flee itself has to check the maneuver. Orders 4, 7 and 10 are free, and of these 7 and
        // 10 are also waypoint orders; 0, 11 and 12 are neither.
        bool disabled, naval, flees, free_order, waypoint;
    } rows[] = {
        {"fighter hunting", fighter, 0, 4, false, false, true, true, false},
        {"fighter beached", fighter, 7, 7, true, false, true, true, true},
        {"fighter under water", fighter, 11, 12, true, false, true, false, false},
        {"fighter afloat", fighter, 8, 11, true, false, true, false, false},
        {"fighter on the seabed", fighter, 12, 10, true, false, true, true, true},
        {"carrier (an air unit)", carrier, 0, 0, false, false, true, false, false},
        {"tank", tank, 0, 0, false, false, false, false, false},
        {"station", station, 0, 0, false, false, false, false, false},
    };
    for (const row& r : rows) {
        dynamic* d = make(r.cls);
        d->maneuver = uint8_t(r.maneuver);
        d->order = uint8_t(r.order);
        EXPECT_EQ(is_disabled(*d), r.disabled) << r.name;
        EXPECT_EQ(is_naval(*d), r.naval) << r.name;
        EXPECT_EQ(class_can_flee(*d), r.flees) << r.name;
        EXPECT_EQ(order_is_free(*d), r.free_order) << r.name;
        EXPECT_EQ(order_is_waypoint(*d), r.waypoint) << r.name;
        EXPECT_EQ(is_station(*d), r.cls == station) << r.name;
    }
    dynamic* d = make(fighter);
    d->maneuver = 8;
    // These flag changes go into the shared class table, so they must come after the loop, whose
    // rows expect a fighter with maneuver 8 or 12 to be disabled.
    objdef_table[fighter].class_flags |= 0x80000;  // a class that floats
    EXPECT_FALSE(is_disabled(*d));
    d->maneuver = 12;
    objdef_table[fighter].class_flags |= 0x10;  // one that rests on the seabed
    EXPECT_FALSE(is_disabled(*d));
    // The carrier row above is not naval because its class flags mark it as an air unit. With the
    // flags cleared the same class becomes naval.
    objdef_table[carrier].class_flags = 0;
    EXPECT_TRUE(is_naval(*make(carrier)));
    d->owner_slot = 40;
    EXPECT_TRUE(is_player_vehicle(*d));
    // Ownership is taken away first, so the captured result rests on the script id and not on the
    // owner slot.
    d->owner_slot = -1;
    d->script_id_main = 4097;
    EXPECT_TRUE(is_captured(*d));
}

}  // namespace
