// The on-foot AI's decisions: a follower of a leader under attack keeps
// following, an escort without a leader hunts the escorted object's
// attacker, a leader in another region is dropped, HOLD still takes
// targets, SAD with a class value ends once one is found.
#include <gtest/gtest.h>

#include "tests/ai/foot_fixture.h"

namespace {

using foottest::FootFixture;

class FootAi : public FootFixture {
protected:
    // A person thinking in TARGET SEARCH (a new object's DRIFT ends every
    // think).
    dynamic* thinker(int where, vec3d at) {
        dynamic* d = person(where, at);
        d->state = 8;
        return d;
    }
    // An enemy trooper near `at` whose target is `victim`.
    dynamic* attacker_of(dynamic* victim, vec3d at) {
        dynamic* x = make(trooper, sol, at);
        set_target(*x, victim);
        for (dynamic* d : {victim, x}) d->race = d == x ? 2 : 1;
        return x;
    }
    static void hostile(dynamic* a, dynamic* b) {
        a->add_relation(b, true);
        b->add_relation(a, true);
    }
};

TEST_F(FootAi, LeadersAndEscorts) {
    // A marine following a leader under attack keeps following.
    dynamic* leader = thinker(sol, {0, 0, 0});
    dynamic* marine = thinker(sol, {5, 0, 0});
    marine->leader = head_handle(leader);
    marine->order = 3;
    dynamic* x = attacker_of(leader, {100, 0, 0});
    hostile(marine, x);
    fp_ai(*marine);
    EXPECT_EQ(marine->leader, head_handle(leader));
    EXPECT_NE(+marine->state, 7);
    EXPECT_FALSE(marine->goal);

    // An escort without a leader pursues the one that targets the escorted.
    dynamic* guard = thinker(sol, {5, 5, 0});
    guard->escorted = head_handle(leader);
    guard->order = 4;  // SAD for any class
    guard->order_value = -1;
    hostile(guard, x);
    fp_ai(*guard);
    EXPECT_EQ(guard->target, head_handle(x));
    EXPECT_EQ(guard->goal, head_handle(x));
    EXPECT_EQ(+guard->state, 7);

    // A leader gone to another region is dropped and nothing else happens.
    dynamic* away = thinker(vega, {0, 0, 0});
    dynamic* follower = thinker(sol, {0, 9, 0});
    follower->leader = head_handle(away);
    follower->order = 6;
    hostile(follower, x);
    fp_ai(*follower);
    EXPECT_FALSE(follower->leader);
    EXPECT_FALSE(follower->target);
    EXPECT_EQ(+follower->order, 6);
}

TEST_F(FootAi, HoldStillTakesTargetsAndSadEndsOnItsClass) {
    dynamic* holder = thinker(sol, {0, 0, 0});
    holder->order = 12;
    dynamic* x = attacker_of(holder, {50, 0, 0});
    hostile(holder, x);
    fp_ai(*holder);
    EXPECT_EQ(holder->target, head_handle(x));
    EXPECT_EQ(+holder->order, 12);

    // SAD for class type 22: the fighter found sets the flag ...
    objdef_table[trooper].class_flags |= 0x8000;  // no target search: the target stays
    x = make(fighter, sol, {50, 0, 0});
    dynamic* hunter = thinker(sol, {0, 20, 0});
    hunter->order = 4;
    hunter->order_value = 22;
    hunter->home = head_handle(make(station, sol, {0, 500, 0}));
    hunter->target = head_handle(x);
    hostile(hunter, x);
    fp_ai(*hunter);
    EXPECT_EQ((uint32_t(hunter->order_value) >> 16) & 0xff, 1u);
    EXPECT_EQ(int16_t(hunter->order_value & 0xffff), 22);
    // ... and at the next think without target, goal or leader the value
    // goes.
    x->life = 0;
    hunter->target = {};
    hunter->goal = {};
    fp_ai(*hunter);
    EXPECT_EQ(int16_t(hunter->order_value & 0xffff), -1);
    EXPECT_EQ((uint32_t(hunter->order_value) >> 16) & 0xff, 0u);
    x->life = life_active;
}

TEST_F(FootAi, TheThinkStepHandsPeopleToTheOnFootAi) {
    // On HOLD the craft AI ends its think before it looks for attackers; the
    // on-foot AI takes the one that targets the person.
    for (int cls : {trooper, fighter}) {
        dynamic* d = thinker(sol, {0, 0, 0});
        if (cls == fighter) d = make(fighter, sol, {0, 40, 0});
        d->order = 12;
        dynamic* x = attacker_of(d, {60, 0, 0});
        hostile(d, x);
        d->think_countdown = 0;
        think_step(*d, 100);
        EXPECT_EQ(d->target == head_handle(x), cls == trooper) << cls;
    }
}

TEST_F(FootAi, APersonOnASurfaceWithoutAPathGetsAPatrol) {
    dynamic* d = thinker(surface, {0, 0, 0});
    d->order = 6;
    fp_ai(*d);
    EXPECT_TRUE(d->path_points);
    EXPECT_GT(+d->path_point_count, 0);
}

}  // namespace
