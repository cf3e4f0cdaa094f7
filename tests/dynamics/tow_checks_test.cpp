// The tug's checks: a launched fleet craft's suicidal crew by condition, and
// tow chains that loop.
#include "tests/dynamics/damage_fixture.h"

namespace {

using qvtest::DamageFixture;

class TowChecks : public DamageFixture {};

TEST_F(TowChecks, ASuicidalCrewByCondition) {
    craft_record* c = player_record(20, shuttle);
    c->slot_state = slot_stolen_away;
    struct row {
        int16_t condition;
        int out_of_50;
    } rows[] = {{24, 0}, {25, 0}, {50, 25}, {74, 49}, {75, 50}, {100, 50}};
    for (const row& r : rows) {
        c->condition = r.condition;
        int yes = 0;
        for (int seed = 0; seed < 50; ++seed) {
            // Over the 50 residues of rand() % 50 the count is exact.
            crt::srand(uint32_t(seed));
            const int draw = crt::rand() % 50;
            crt::srand(uint32_t(seed));
            const bool answer = crew_is_suicidal(*c);
            if (r.condition >= 25 && r.condition < 75) {
                EXPECT_EQ(answer, draw < r.condition - 25);
            }
            yes += answer ? 1 : 0;
        }
        if (r.out_of_50 == 0 || r.out_of_50 == 50) {
            EXPECT_EQ(yes, r.out_of_50) << r.condition;
        }
    }
    c->condition = 100;
    struct gate {
        int slot_state;
        uint8_t derelict;
        bool log;
    } gates[] = {{slot_in_space, 0, false}, {slot_stolen_away, 1, false}, {slot_stolen_away, 0, true}};
    for (const gate& g : gates) {
        c->slot_state = uint8_t(g.slot_state);
        c->derelict = g.derelict;
        if (g.log) {
            start_log();
            log_level = 2;
        }
        EXPECT_FALSE(crew_is_suicidal(*c)) << g.slot_state << " " << int{g.derelict};
        if (g.log) {
            stop_log();
            log_level = 0;
        }
    }
    dynamic* ai = make(fighter);  // no fleet slot
    ai->condition = 100;
    EXPECT_FALSE(crew_is_suicidal(*ai));
}

TEST_F(TowChecks, TowChainsThatLoop) {
    dynamic* a = make(fighter);
    dynamic* b = make(fighter);
    dynamic* d = make(fighter);
    auto tow = [](dynamic* tug, dynamic* towed) { tug->tow_target = head_handle(towed); };
    tow(a, b);
    b->towed_by = head_handle(a);
    tow(b, a);
    a->towed_by = head_handle(b);
    EXPECT_TRUE(tow_chain_loops(*a));  // A tows B tows A

    tow(b, d);
    d->towed_by = head_handle(a);  // D does not name B
    tow(d, a);
    EXPECT_FALSE(tow_chain_loops(*a));

    dynamic* lone = make(fighter);
    EXPECT_FALSE(tow_chain_loops(*lone));  // tows nothing

    // B and D tow each other in a circle that A only leads into.
    d->towed_by = head_handle(b);
    tow(d, b);
    b->towed_by = head_handle(d);
    EXPECT_TRUE(tow_chain_loops(*a));
}

}  // namespace
