// The target list (insertion order, every skip rule, the turrets), the
// reach test with the ground units' height envelope, and the search of the
// player's fighter and carrier (report, engage, the tactical officer, the
// longer wait when nothing is near).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "player/player.h"
#include "tests/ai/ai_fixture.h"
#include "tests/support/demo_tables.h"

namespace {

using aitest::AiFixture;
using aitest::radio;

// The tests write to the global object table and to djp_class, so TearDown puts the tank's entry
// and the class index back before the base fixture cleans up.
class Targets : public AiFixture {
protected:
    void TearDown() override {
        objdef_table[tank] = objdef{};
        djp_class = -1;
        AiFixture::TearDown();
    }
    // The tracked slots as positions along x (-1 empty).
    static std::vector<int> listed(dynamic* d) {
        // Reading a slot back as its x only identifies an object when the x values differ;
        // candidates at the same x have to be told apart by handle.
        std::vector<int> out;
        for (platform::handle32 h : tracked(d)) {
            const dynamic* x = dynamic_resolve(h);
            out.push_back(x ? int(x->position.x) : -1);
        }
        return out;
    }
};

TEST_F(Targets, TheListKeepsTheNearestWithTiesBehindEarlierEntries) {
    dynamic* d = make(cruiser);
    track(d, 4);
    std::vector<dynamic*> made;
    // Six candidates compete for four slots. Taken in the order made, the list grows to 5, 5, 10,
    // 20; then 1 pushes out 20 and 7 pushes out 10, which leaves 1, 5, 5, 7.
    for (int x : {10, 5, 5, 20, 1, 7}) made.push_back(make(fighter, sol, vec3d(float(x), 0, 0)));
    build_target_list(*d);
    EXPECT_EQ(listed(d), (std::vector<int>{1, 5, 5, 7}));
    EXPECT_TRUE(is(tracked(d)[1], made[1]));  // the first 5 found
    EXPECT_TRUE(is(tracked(d)[2], made[2]));
    // Hulls count: a radius brings an object nearer, never below 0.
    made[3]->radius = 30;
    // The object at x 20 with radius 30 now counts as distance 0, so it goes ahead of the one at 1
    // and the 7 drops out. The expected values are still positions, not hull distances.
    build_target_list(*d);
    EXPECT_EQ(listed(d), (std::vector<int>{20, 1, 5, 5}));
}

TEST_F(Targets, TheListSkipsWhatCannotBeTracked) {
    struct row {
        const char* name;
        // The setter gets both objects because being towed and standing on the terrain depend on
        // the thinker as well. Without the change, the candidate at 100 would take the first slot.
        std::function<void(dynamic& thinker, dynamic& candidate)> set;
    } rows[] = {
        {"inactive", [](dynamic&, dynamic& c) { c.life = life_deactivated; }},
        {"cloaked", [](dynamic&, dynamic& c) { c.cloak_state = cloak_on; }},
        {"docked", [](dynamic&, dynamic& c) { c.state_bits = state_docked; }},
        {"towed", [](dynamic& t, dynamic& c) { c.towed_by = head_handle(&t); }},
        {"a jump platform", [](dynamic&, dynamic& c) { djp_class = c.class_index; }},
        {"both placed on the terrain", [](dynamic& t, dynamic& c) {
             t.keyed_record = c.keyed_record = platform::handle32{7};
         }},
    };
    for (const row& r : rows) {
        dynamic* d = make(cruiser);
        track(d, 2);
        dynamic* c = make(fighter, sol, vec3d(100, 0, 0));
        r.set(*d, *c);
        build_target_list(*d);
        EXPECT_EQ(listed(d), (std::vector<int>{-1, -1})) << r.name;
        // Global, and the next row's candidate is a fighter of the same class, which would then be
        // skipped for the wrong reason.
        djp_class = -1;
        for (dynamic* o : {d, c}) {
            // The terrain row stored handle 7 without making a record for it, so it is emptied
            // before the objects are unlinked and released.
            o->keyed_record = {};
            regions[sol].remove_dynamic(o, true);
            o->release(false);
            delete o;
        }
    }
    // A person tracks a jump platform; nobody tracks itself.
    dynamic* p = make(trooper);
    track(p, 2);
    dynamic* c = make(fighter, sol, vec3d(100, 0, 0));
    djp_class = c->class_index;
    build_target_list(*p);
    // The empty second slot is the check that the trooper did not list itself.
    EXPECT_EQ(listed(p), (std::vector<int>{100, -1}));
}

TEST_F(Targets, TurretsTakeTheFirstEngageableAndPassItOn) {
    objdef_table[cruiser].turret_count = 3;
    objdef_table[cruiser].weapon_range = 1000;  // within twice its reach
    dynamic* d = make(cruiser);
    track(d, 4);
    d->turrets = block_alloc(3 * sizeof(turret_entry), "test", 0);
    auto* turrets = reinterpret_cast<turret_entry*>(block_bytes(d->turrets).data());
    // Placed in another region, so it can never enter the list and a turret still aimed at it has
    // kept its old target.
    dynamic* old = make(fighter, vega);
    for (int t = 0; t < 3; ++t) turrets[t].target = head_handle(old);
    dynamic* friendly = make(fighter, sol, vec3d(10, 0, 0));
    // Nothing to engage: every turret keeps its old target.
    build_target_list(*d);
    for (int t = 0; t < 3; ++t) EXPECT_TRUE(is(turrets[t].target, old)) << t;
    // The friend is nearer, the enemy engageable: every turret gets it.
    dynamic* enemy = make(fighter, sol, vec3d(50, 0, 0));
    enemies(d, enemy);
    build_target_list(*d);
    // The friend holds slot 0 while the turrets take the enemy behind it: they go by who can be
    // engaged, not by the nearest slot.
    EXPECT_TRUE(is(tracked(d)[0], friendly));
    for (int t = 0; t < 3; ++t) EXPECT_TRUE(is(turrets[t].target, enemy)) << t;
    objdef_table[cruiser].turret_count = 0;
}

TEST_F(Targets, ReachFollowsTheSurfaceRulesAndTheHeightEnvelope) {
    objdef& env = objdef_table[tank];
    // An air unit (class flag 0x08): the carrier class here.
    struct row {
        const char* name;
        int own, candidate, where;
        float top, height, distance;
        int flight_mode;  // a player candidate's, 0: an AI candidate
        bool reach;
    } rows[] = {
        {"anything in space", fighter, fighter, sol, 2000, 0, 9e6f, 0, true},
        {"beyond 250,000 on a surface", trooper, trooper, surface, 2000, 0, 250001, 0, false},
        {"two craft 400 apart", fighter, fighter, surface, 2000, 0, 400, 0, false},
        {"two persons 400 apart", trooper, trooper, surface, 2000, 0, 400, 0, true},
        {"a person and a craft", trooper, fighter, surface, 2000, 0, 400, 0, true},
        {"without a top height", tank, carrier, surface, 0, 9000, 249999, 0, true},
        {"air unit 1000 up, inside", tank, carrier, surface, 2000, 1000, 29999, 0, true},
        {"air unit 1000 up, outside", tank, carrier, surface, 2000, 1000, 30001, 0, false},
        {"air unit above the top", tank, carrier, surface, 2000, 2001, 600, 0, false},
        {"below the underside", tank, carrier, surface, 2000, -1, 600, 0, false},
        {"ground unit: the near range", tank, cruiser, surface, 2000, 1000, 19999, 0, true},
        {"ground unit past it", tank, cruiser, surface, 2000, 1000, 20001, 0, false},
        {"player flying low, inside", tank, carrier, surface, 2000, 1000, 7499, 1, true},
        {"player flying low, outside", tank, carrier, surface, 2000, 1000, 7501, 1, false},
        {"player at flight mode 2", tank, carrier, surface, 2000, 1000, 29999, 2, true},
        {"civil class type 2", scout, fighter, surface, 2000, 0, 600, 0, false},
        {"carrier without the air flag", frigate, fighter, surface, 2000, 0, 600, 0, false},
    };
    // The envelope runs from height 0 to the row's top, with ranges 20000 and 40000. At 1000 of
    // 2000, half way up, an air unit's limit is 30000, hence the rows at 29999 and 30001; a ground
    // unit gets 20000, and a player flying low 7500, a quarter of 30000.
    for (const row& r : rows) {
        env = objdef{};
        env.class_type = 14;
        env.mount_count = 1;
        env.height_low = 0;
        env.height_high = r.top;
        env.min_range = 20000;
        env.max_range = 40000;
        // Types 2 and 24 apply only while the scout or frigate is the thinker; the values 22 and
        // 21 are put back after the loop.
        objdef_table[scout].class_type = r.own == scout ? 2 : 22;
        objdef_table[frigate].class_type = r.own == frigate ? 24 : 21;
        dynamic* d = make(r.own, r.where);
        dynamic* c = r.flight_mode ? player_record(5, r.candidate, r.where) : make(r.candidate, r.where);
        c->set_position(vec3d(0, 0, r.height));
        if (r.flight_mode) craft_record_at(5)->flight_mode = uint8_t(r.flight_mode);
        EXPECT_EQ(target_in_reach(*d, *c, r.distance), r.reach) << r.name;
        for (dynamic* o : {d, c}) regions[r.where].remove_dynamic(o, true);
        delete d;
        // A player candidate is record 5 of the craft table, not a heap object, so it is unlinked
        // but not deleted, and its life is zeroed before the next row.
        if (!r.flight_mode) delete c;
        craft_record_at(5)->life = 0;
    }
    objdef_table[scout].class_type = 22;
    objdef_table[frigate].class_type = 21;
}

// Adds a player behind the global gamer pointer, with the demo tables loaded first. TearDown goes
// in reverse: the officer's handle is erased while the slot can still be reached through gamer,
// and only then is the player destroyed.
class PlayerSearch : public Targets {
protected:
    void SetUp() override {
        Targets::SetUp();
        qvtest::demo_tables_load(dir);
        // A fatal assertion in the loader only leaves the loader, so SetUp has to stop by itself;
        // gamer is then not set.
        if (HasFatalFailure()) return;
        state = std::make_unique<GAMER_CLASS>();
        gamer = state.get();
    }
    void TearDown() override {
        if (officer) {
            person_handles.erase(*gamer->person_slot(8));
            *gamer->person_slot(8) = {};
        }
        gamer = nullptr;
        state.reset();
        qvtest::demo_tables_reset();
        Targets::TearDown();
    }
    void tactical_officer(int duty) {
        officer = std::make_unique<PERSON_CLASS>();
        officer->state = person_active;
        officer->duty = int16_t(duty);
        *gamer->person_slot(8) = person_handles.insert(officer.get());
    }
    qvtest::TempDir dir;
    std::unique_ptr<GAMER_CLASS> state;
    // Null while person slot 8 is empty; the cleanup tests this pointer to know whether there is a
    // handle to erase.
    std::unique_ptr<PERSON_CLASS> officer;
};

TEST_F(PlayerSearch, AFighterWithNothingNearSaysSoAndWaitsThreePeriods) {
    craft_record* c = player_record(1, fighter);
    track(c, 2);
    c->order = 4;
    // Countdown and period start equal at 6000, so 18000 in both shows that the tripled wait is
    // also kept as the new period.
    c->think_countdown = c->think_period = 6000;
    search_targets(*c);
    EXPECT_EQ(int(c->think_countdown), 18000);
    EXPECT_EQ(int(c->think_period), 18000);
    EXPECT_EQ(radio, std::vector<std::string>{"1 PILOT_SEARCHING"});
    block_free(c->tracked);
}

TEST_F(PlayerSearch, AFighterEngagesAtFullSpeedAndReportsOnce) {
    struct row {
        int hostile;
        const char* line;
    } rows[] = {{fighter, "1 PILOT_ONE_HOSTILE"}, {trooper, "1 PILOT_MULTIPLE_HOSTILES"}};
    // The line follows the kind of target, not a count: a single trooper is reported as multiple
    // hostiles.
    objdef_table[fighter].max_speed = 1600;
    for (const row& r : rows) {
        radio.clear();
        craft_record* c = player_record(1, fighter);
        c->kind_fighter = 1;
        track(c, 2);
        dynamic* e = make(r.hostile, sol, vec3d(500, 0, 0));
        enemies(c, e);
        search_targets(*c);
        EXPECT_EQ(c->current_speed, 1600);
        EXPECT_EQ(c->weapons_engaged, 1);
        EXPECT_EQ(radio, std::vector<std::string>{r.line});
        // Already engaged with a craft: no new report.
        radio.clear();
        search_targets(*c);
        // One comparison covers both rows: the fighter row must stay silent on the second search,
        // the trooper row must report again.
        EXPECT_EQ(radio.empty(), r.hostile == fighter);
        block_free(c->tracked);
        // Record 1 serves the next row too, so its relations, its place in the region and its
        // engaged flag are cleared by hand.
        c->free_relations();
        regions[sol].remove_dynamic(c, true);
        regions[sol].remove_dynamic(e, true);
        e->release(false);
        delete e;
        c->weapons_engaged = 0;
    }
}

TEST_F(PlayerSearch, TheCarrierEngagesOnlyWithItsTacticalOfficerOnStation) {
    struct row {
        int duty;  // 0: no officer
        bool engages;
    } rows[] = {{0, false}, {duty_code::none, false}, {duty_code::on_station, true}};
    objdef_table[carrier].max_speed = 420;
    for (const row& r : rows) {
        if (r.duty) tactical_officer(r.duty);
        craft_record* c = player_record(0, carrier);
        c->kind_carrier = 1;
        // Both start at 0, so an engaged flag or a speed found afterwards can only come from the
        // search.
        c->weapons_engaged = 0;
        c->current_speed = 0;
        track(c, 2);
        dynamic* e = make(cruiser, sol, vec3d(500, 0, 0));
        enemies(c, e);
        search_targets(*c);
        EXPECT_EQ(c->weapons_engaged == 1, r.engages) << r.duty;
        EXPECT_EQ(c->current_speed != 0, r.engages) << r.duty;
        // Checked for the engaging row as well: the carrier goes in without a radio line.
        EXPECT_TRUE(radio.empty());
        block_free(c->tracked);
        c->free_relations();
        regions[sol].remove_dynamic(c, true);
        regions[sol].remove_dynamic(e, true);
        e->release(false);
        delete e;
        if (officer) {
            // The handle goes before the officer it points to, and the next row starts with an
            // empty slot.
            person_handles.erase(*gamer->person_slot(8));
            *gamer->person_slot(8) = {};
            officer.reset();
        }
    }
}

TEST_F(Targets, ABaylessCruiserOnlyRunsItsDetectionHandlers) {
    dynamic* d = make(cruiser);
    track(d, 2);
    dynamic* e = make(cruiser, sol, vec3d(100, 0, 0));
    enemies(d, e);
    search_targets(*d);
    // The test never calls build_target_list, so the enemy in slot 0 shows that the search filled
    // the list itself, although no craft was launched and nothing was reported.
    EXPECT_TRUE(is(tracked(d)[0], e));
    EXPECT_EQ(d->bay_craft, platform::handle32{});
    EXPECT_TRUE(radio.empty());
}

}  // namespace
