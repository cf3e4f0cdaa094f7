// The damage model: shields, the armour/subsystem split, the subsystem mask,
// persons, break-off, announcement, derelicts, surrender, the killer of a
// hit, drones, friendly fire, hits on statics; the component model of the
// player's craft kinds and the crew person, with the damage cues.
#include "tests/dynamics/damage_fixture.h"

namespace {

using qvtest::DamageFixture;
using qvtest::the_player;

class Damage : public DamageFixture {};

TEST_F(Damage, ShieldsTakeTheHitFirstUnlessBypassed) {
    struct row {
        int32_t shield, amount;
        bool bypass;
        int32_t shield_after, rest;  // rest: armour plus subsystem points lost
    } rows[] = {
        {100, 60, false, 40, 0},   // smaller than the shield: only the shield
        {100, 150, false, 0, 50},  // the shield empties, the rest goes on
        {100, 60, true, 100, 60},  // bypass: the shield stays
        {0, 60, true, 0, 60},      // bypass of an empty shield: it stays empty
    };
    for (const row& r : rows) {
        dynamic* d = make(freighter);
        d->shield = d->shield_max = r.shield;
        d->armour = d->armour_max = 5000;
        d->damage(r.amount, nullptr, "test", r.bypass, false);
        const int subsystems = 400 - d->health_engines - d->health_weapons - d->health_structure - d->health_systems;
        EXPECT_EQ(int64_t(d->shield), r.shield_after) << r.amount;
        EXPECT_EQ(int64_t(5000 - d->armour) + subsystems, r.rest) << r.amount;
        EXPECT_EQ(int64_t(d->life), life_active);
    }
}

TEST_F(Damage, TheSubsystemShareIsBoundedByTheArmour) {
    // Armour below 200 counts as 200: up to the whole hit (never more) may
    // reach the subsystems; armour 1000 lets through at most a fifth.
    struct row {
        int32_t armour, most;
    } rows[] = {{150, 39}, {1000, 8}};
    for (const row& r : rows) {
        int reached_through = 0;
        for (int seed = 1; seed <= 200; ++seed) {
            crt::srand(uint32_t(seed));
            dynamic* d = make(freighter);
            d->armour = d->armour_max = r.armour;
            d->damage(40, nullptr, "test", false, false);
            const int subsystems = 400 - d->health_engines - d->health_weapons - d->health_structure - d->health_systems;
            ASSERT_LE(subsystems, r.most) << r.armour << " seed " << seed;
            ASSERT_EQ(int64_t(r.armour - d->armour + subsystems), 40);
            reached_through = std::max(reached_through, subsystems);
        }
        EXPECT_GT(reached_through, r.most / 2) << r.armour;  // the share is really drawn
    }
}

TEST_F(Damage, TheSubsystemMaskDecidesDestruction) {
    struct row {
        int cls;
        uint8_t engines, weapons, structure, systems;
        int32_t armour;
        bool destroyed;
    } rows[] = {
        {fighter, 100, 100, 100, 1, 0, true},   // systems counted: at 0 the fighter dies
        {fighter, 100, 100, 100, 50, 0, false},
        {cargo_pod, 100, 100, 100, 100, 0, true},  // no byte counted: the armour decides
        {station, 0, 0, 0, 0, 0, true},  // all four at 0: destroyed whatever the mask
    };
    for (const row& r : rows) {
        dynamic* d = make(r.cls);
        set_health(*d, r.engines, r.weapons, r.structure, r.systems);
        d->armour = r.armour;
        // Every subsystem draw falls on systems (index 1) until it is 0.
        for (int seed = 1;; ++seed) {
            crt::srand(uint32_t(seed));
            crt::rand();
            if (crt::rand() % 4 == 1) {
                crt::srand(uint32_t(seed));
                break;
            }
        }
        d->damage(1, nullptr, "test", true, false);
        EXPECT_EQ(d->life != life_active, r.destroyed) << r.cls << " " << int{r.systems};
    }
}

TEST_F(Damage, InvulnerableObjectsLoseOnlyShield) {
    dynamic* d = make(fighter);
    d->shield = 30;
    d->armour = 10;
    d->invulnerable = 1;
    d->damage(500, nullptr, "test", false, false);
    EXPECT_EQ(int64_t(d->shield), 0);
    EXPECT_EQ(int64_t(d->armour), 10);
    EXPECT_EQ(int64_t(d->condition), 100);
    EXPECT_EQ(int64_t(d->life), life_active);
}

TEST_F(Damage, PersonsLoseArmourAndHealth) {
    dynamic* p = make(person);
    p->armour = 0;
    p->health_structure = 30;
    p->damage(20, nullptr, "test", true, false);
    EXPECT_EQ(int{p->health_structure}, 10);
    EXPECT_EQ(int64_t(p->condition), 10);  // a person without crew record: its structure byte
    EXPECT_EQ(int64_t(p->life), life_active);
    p->damage(20, nullptr, "test", true, false);
    EXPECT_EQ(int{p->health_structure}, 0);
    EXPECT_EQ(int64_t(p->life), life_destroyed);
}

TEST_F(Damage, BreakOffBelowTheThreshold) {
    // The hit is absorbed by the shield; the decision reads systems_condition.
    struct row {
        int cls;
        int16_t systems;
        bool home_here;
        int gesture;
        uint8_t medkit;
        bool breaks_off;
        int gesture_after;
    } rows[] = {
        {fighter, 34, false, 0, 0, true, 0},
        {fighter, 35, false, 0, 0, false, 0},
        {fighter, 30, true, 0, 0, false, 0},  // home platform in the region: 25
        {fighter, 24, true, 0, 0, true, 0},
        {person, 20, false, 0, 1, false, 13},  // a medical pack: recovery instead
        {person, 20, false, 14, 0, false, 14},  // busy recovering: stays
        {person, 20, false, 2, 0, true, 2},
    };
    // Both classes fly missions from a home, so they may break off (which
    // sends them home: order DOCK).
    objdef_table[fighter].class_flags |= 0x20;
    objdef_table[person].class_flags |= 0x20;
    for (const row& r : rows) {
        dynamic* d = make(r.cls);
        dynamic* home = make(station, r.home_here ? space : surface);
        d->home = head_handle(home);
        d->order = 5;
        d->systems_condition = r.systems;
        d->condition = 100;
        d->hit_timer_ms = 1;  // neither surrender nor lower condition
        d->shield = 100;
        d->gesture_step = r.gesture;
        d->medkit_uses = r.medkit;
        d->damage(1, nullptr, "test", false, false);
        EXPECT_EQ(d->order == 0 && d->goal == d->home, r.breaks_off) << r.systems << " " << r.gesture;
        EXPECT_EQ(int64_t(d->gesture_step), r.gesture_after);
    }
}

TEST_F(Damage, SurrenderByClassAndState) {
    struct row {
        int cls;
        int16_t systems;
        int32_t hit_timer;
        uint8_t never;
        bool keyed;
        bool surrenders;
    } rows[] = {
        {fighter, 15, 0, 0, false, true},
        {fighter, 16, 0, 0, false, false},
        {station, 25, 0, 0, false, true},
        {station, 26, 0, 0, false, false},
        {cargo_pod, 5, 0, 0, false, false},
        {mine, 5, 0, 0, false, false},
        {probe, 5, 0, 0, false, false},
        {turret, 5, 0, 0, false, false},  // never surrenders by its class
        {fighter, 5, 100, 0, false, false},  // just captured
        {fighter, 5, 0, 2, false, false},  // bit 1: never
        {fighter, 5, 0, 0, true, false},  // a member of a generated group
    };
    for (const row& r : rows) {
        dynamic* d = make(r.cls);
        d->systems_condition = r.systems;
        d->hit_timer_ms = r.hit_timer;
        d->surrendered = r.never;
        d->shield = 100;
        ti_tag* tag = nullptr;
        if (r.keyed) {
            tag = new ti_tag(1, 2, d, 0);
            d->keyed_record = tag->handle;
        }
        d->damage(1, nullptr, "test", false, false);
        EXPECT_EQ((d->surrendered & 1) != 0, r.surrenders) << r.cls << " " << r.systems;
        EXPECT_EQ(int64_t(d->expiry), r.surrenders ? 300000 : 0) << r.cls << " " << r.systems;
        delete tag;
    }
    dynamic* p = make(person);  // a person gets the countdown, never the flag
    p->systems_condition = 5;
    p->shield = 100;
    p->damage(1, nullptr, "test", false, false);
    EXPECT_EQ(int64_t(p->surrendered), 0);
    EXPECT_EQ(int64_t(p->expiry), 300000);
}

TEST_F(Damage, FallingTo15MakesADerelictAndRunsTheHandlers) {
    dynamic* d = make(station);  // all four bytes count
    d->health_engines = d->health_weapons = d->health_structure = d->health_systems = 16;
    d->condition = d->systems_condition = 16;
    d->target = head_handle(make(fighter));
    d->damage(4, nullptr, "test", true, false);
    EXPECT_EQ(int64_t(d->condition), 15);
    EXPECT_EQ(int64_t(d->derelict), 1);
    EXPECT_FALSE(d->target);
    EXPECT_EQ(int64_t(d->expiry), 300000);
    EXPECT_EQ(int64_t(d->surrendered), 1);  // a station at 25 or below surrenders too
    ASSERT_EQ(loss_calls.size(), 2u);
    EXPECT_EQ(loss_calls[0].what, "band 16 15");
    EXPECT_EQ(loss_calls[1].what, "crippled");

    dynamic* t = make(turret);  // a weapon class does not go derelict
    t->health_engines = t->health_weapons = t->health_structure = t->health_systems = 16;
    t->condition = t->systems_condition = 16;
    t->damage(4, nullptr, "test", true, false);
    EXPECT_EQ(int64_t(t->derelict), 0);
}

TEST_F(Damage, TheKillerOfAHit) {
    dynamic* layer = make(fighter);
    dynamic* missile = make(fighter);
    struct row {
        int cls;
        bool is_shot;
        dynamic* expected;
    } rows[] = {
        {shot, true, layer},      // a weapon shot: its launcher
        {mine, true, layer},      // a mine: its layer
        {freighter, true, nullptr},  // a shot without the bits: nobody
    };
    for (const row& r : rows) {
        loss_calls.clear();
        object_core bullet;
        bullet.flags = object_placed | object_is_shot;
        bullet.class_index = int16_t(r.cls);
        bullet.core_def = objdef_handle(r.cls);
        bullet.life = life_active;
        bullet.home = head_handle(layer);
        dynamic* victim = make(cargo_pod);
        victim->damage(10, &bullet, "ignored", true, false);
        ASSERT_EQ(losses("destroyed_by"), 1);
        EXPECT_EQ(loss_calls[0].other, r.expected) << r.cls;
    }
    loss_calls.clear();
    dynamic* victim = make(cargo_pod);
    victim->damage(10, missile, nullptr, true, false);  // a full dynamic: itself
    EXPECT_EQ(loss_calls[0].other, missile);
    loss_calls.clear();
    victim = make(cargo_pod);
    missile->life = life_destroyed;  // an attacker no longer active counts as none
    victim->damage(10, missile, "Ground Impact", true, false);
    EXPECT_EQ(loss_calls[0].other, nullptr);
}

TEST_F(Damage, AttacksAreAnnouncedOnceToHostiles) {
    race_relations[1][2] = race_relations[2][1] = 0;  // hostile races
    dynamic* victim = make(freighter);
    victim->race = 1;
    victim->armour = 1000;
    dynamic* attacker = make(fighter);
    attacker->race = 2;
    dynamic* scout = make(probe);
    scout->race = 2;
    victim->damage(1, scout, nullptr, false, false);  // a probe is never announced
    EXPECT_EQ(losses("attacked"), 0);
    victim->damage(1, attacker, nullptr, false, false);
    victim->damage(1, attacker, nullptr, false, false);
    EXPECT_EQ(losses("attacked"), 1);
    EXPECT_EQ(int64_t(victim->attack_announced), 1);
}

TEST_F(Damage, DronesTakeDamageInTheirRecord) {
    GAMER_CLASS& g = make_gamer();
    dynamic* d = make(drone);
    craft_record_at(0)->drones[3] = head_handle(d);
    g.drones[3].condition = 50;
    g.drones[3].status = 1;
    d->damage(30, nullptr, "test", false, false);
    EXPECT_EQ(int{g.drones[3].condition}, 20);
    EXPECT_EQ(int64_t(d->life), life_active);
    EXPECT_EQ(int64_t(d->condition), 100);  // the object itself is untouched
    d->damage(30, nullptr, "test", false, false);
    EXPECT_EQ(int{g.drones[3].status}, 3);
    EXPECT_EQ(int64_t(d->life), life_destroyed);
    EXPECT_FALSE(craft_record_at(0)->drones[3]);

    dynamic* gone = make(drone);  // a drone already destroyed takes nothing
    craft_record_at(0)->drones[4] = head_handle(gone);
    g.drones[4].status = 3;
    gone->damage(30, nullptr, "test", false, false);
    EXPECT_EQ(int64_t(gone->life), life_active);
}

TEST_F(Damage, FriendlyFireOfThePlayerIsCounted) {
    dynamic* player = make(fighter);
    player->race = 1;
    the_player = player;
    dynamic* friendly = make(freighter);
    friendly->race = 1;
    friendly->armour = 1000;
    friendly->damage(40, player, nullptr, false, false);
    friendly->damage(2, player, nullptr, false, false);
    relation_node* node = friendly->find_relation(player);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(int64_t(node->hits_since_think), 42);
    EXPECT_EQ(int64_t(node->hostile), 0);
}

TEST_F(Damage, StaticObjectsLoseHitPoints) {
    object_class_list[warship].flags = 0x1000000;  // immune
    for (int cls : {freighter, warship}) {
        object_core rock;
        rock.flags = object_placed;
        rock.class_index = int16_t(cls);
        rock.life = life_active;
        rock.hit_points = 50;
        object_hit(&rock, 30, nullptr, "test", false, false);
        object_hit(&rock, 30, nullptr, "test", false, false);
        if (cls == warship) {
            EXPECT_EQ(rock.hit_points, 50);
            continue;
        }
        EXPECT_EQ(rock.hit_points, 0);
    }
}

// --- the component model ------------------------------------------------------

class Components : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        make_gamer();
        damage_import.damage_component = [](int index, int amount) {
            qvtest::command_calls.push_back("component " + std::to_string(index) + " " + std::to_string(amount));
            component_record* c = gamer->component(index);
            c->condition = int8_t(std::max(0, c->condition - amount));
        };
    }
    void TearDown() override {
        if (asset_handle) asset_class_handles.erase(asset_handle);
        DamageFixture::TearDown();
    }
    // An asset whose only system in 0..64 is `kept`.
    void only_system(int kept) {
        for (int i = 0; i < 65; ++i)
            if (i != kept) asset.system_excludes.push_back(i);
        asset_handle = asset_class_handles.insert(&asset);
        gamer->asset_cache = asset_handle;
    }
    static std::vector<std::string> components_hit() {
        std::vector<std::string> out;
        for (const std::string& c : qvtest::command_calls)
            if (c.rfind("component", 0) == 0) out.push_back(c);
        return out;
    }

    AssetClass asset;
    platform::handle32 asset_handle;
};

TEST_F(Components, EachCraftKindSplitsByItsShare) {
    // Hit 100 with no shield and armour 1000 of 1000: the share goes to the
    // armour, the rest (capped at 100) to the drawn component, and the
    // armour component follows the armour's percentage.
    struct row {
        int slot, cls;
        int32_t armour_after;
        int armour_index, drawn_index;
    } rows[] = {
        {0, warship, 970, 63, 5},
        {1, fighter, 975, 65 + 15, 65 + 5},
        {18, shuttle, 975, 321 + 12 + 11, 321 + 12 + 5},
        {35, fighter, 990, 513 + 28 + 13, 513 + 28 + 5},
    };
    only_system(5);
    for (const row& r : rows) {
        qvtest::command_calls.clear();
        craft_record* c = player_record(r.slot, r.cls);
        c->armour = c->armour_max = 1000;
        c->damage(100, nullptr, "test", false, false);
        EXPECT_EQ(int64_t(c->armour), r.armour_after) << r.slot;
        const int drawn_damage = std::min(100, 100 - (1000 - r.armour_after));
        const int mirror = 100 - r.armour_after / 10;
        std::vector<std::string> expected = {"component " + std::to_string(r.armour_index) + " " + std::to_string(mirror),
                                             "component " + std::to_string(r.drawn_index) + " " +
                                                 std::to_string(drawn_damage)};
        EXPECT_EQ(components_hit(), expected) << r.slot;
        EXPECT_EQ(int64_t(c->damaged_component), 5);
        EXPECT_EQ(int64_t(c->damaged_display_ms), 500);
        EXPECT_EQ(int64_t(c->condition), 100 - drawn_damage) << r.slot;  // the mean of the components the asset has
        EXPECT_EQ(int64_t(c->systems_condition), int64_t(c->condition));
        EXPECT_EQ(int64_t(c->life), life_active);
    }
}

TEST_F(Components, LossOfTheArmourOrVitalComponentOrTheRecordDestroysTheCraft) {
    only_system(2);
    struct row {
        int slot;
        int kill_index;  // a component put at 0, -1 none
        int16_t status;
        bool destroyed;
    } rows[] = {
        {0, 63, 0, true},          // the carrier's armour component
        {2, 65 + 16 + 6, 0, true},  // a fighter's vital component
        {2, -1, 3, true},          // the fighter's record says destroyed
        {20, -1, 0, false},
        {20, -1, 3, true},  // a support craft destroyed by its record
    };
    for (const row& r : rows) {
        craft_record* c = player_record(r.slot, r.slot == 0 ? warship : fighter);
        c->armour = c->armour_max = 0;
        c->slot_state = slot_in_space;
        if (r.kill_index >= 0) gamer->component(r.kill_index)->condition = 0;
        if (r.slot >= 1 && r.slot <= 16) gamer->fc[r.slot - 1].status = r.status;
        if (r.slot >= 17 && r.slot <= 32) gamer->sc[r.slot - 17].status = r.status;
        c->damage(1, nullptr, "test", true, false);
        EXPECT_EQ(c->life != life_active, r.destroyed) << r.slot << " " << r.kill_index;
        if (r.slot == 20 && r.destroyed) {
            EXPECT_EQ(int64_t(c->slot_state), slot_aboard);
        }
        c->life = life_active;
        if (r.kill_index >= 0) gamer->component(r.kill_index)->condition = 100;
    }
}

TEST_F(Components, InvulnerableCraftKeepArmourAndComponents) {
    only_system(5);
    craft_record* c = player_record(0, warship);
    c->armour = c->armour_max = 1000;
    c->shield = 20;
    c->invulnerable = 1;
    c->damage(100, nullptr, "test", false, false);
    EXPECT_EQ(int64_t(c->shield), 0);
    EXPECT_EQ(int64_t(c->armour), 1000);
    EXPECT_TRUE(components_hit().empty());
}

TEST_F(Components, TheCuesOfThePlayersCraft) {
    only_system(5);
    craft_record* c = player_record(0, warship);
    c->kind_carrier = 1;
    the_player = c;
    sound_voice_queue = nullptr;
    sound_effects_enabled = 1;
    c->armour = c->armour_max = 1000;
    c->shield = c->shield_max = 10;
    gamer->components[63].condition = 30;
    c->damage(110, nullptr, "test", false, false);  // the shield empties, armour at 97 %
    EXPECT_EQ(int64_t(c->shield), 0);
    EXPECT_EQ(int64_t(c->shield_level), 0);
    // The armour component (30) does not follow up: it stays; no voice for it.
    std::vector<std::string> voices;
    for (voice_entry* v = sound_voice_queue; v; v = v->next) voices.push_back(v->name);
    EXPECT_NE(std::find(voices.begin(), voices.end(), "ZRV20.WAV"), voices.end());
    EXPECT_NE(std::find(voices.begin(), voices.end(), "ZRV4.WAV"), voices.end());
    EXPECT_EQ(std::find(voices.begin(), voices.end(), "ZRV18.WAV"), voices.end());
    while (voice_entry* v = sound_voice_queue) {
        sound_voice_queue = v->next;
        delete v;
    }
    sound_effects_enabled = 0;
}

TEST_F(Components, AFighterRadiosCriticalSystems) {
    only_system(5);
    craft_record* c = player_record(4, fighter);
    c->armour = c->armour_max = 0;
    c->damage(70, nullptr, "test", true, false);
    EXPECT_TRUE(called("radio 4 PILOT_CRITICAL_SYSTEMS"));
}

TEST_F(Components, CrewPersonsLoseHealthUntilItIsNotEnough) {
    PERSON_CLASS* crew = new PERSON_CLASS;
    *gamer->person_slot(12) = crew->handle();
    crew->health = 20;
    craft_record* body = player_record(66, person);
    body->person_id = 12;
    body->armour = 0;
    body->damage(15, nullptr, "test", true, false);
    EXPECT_EQ(int64_t(crew->health), 5);
    EXPECT_EQ(int64_t(body->condition), 5);
    EXPECT_EQ(int64_t(body->life), life_active);
    body->damage(30, nullptr, "test", true, false);  // more than its health: dead, health left as it was
    EXPECT_EQ(int64_t(body->life), life_destroyed);
    EXPECT_EQ(int64_t(crew->health), 5);
    *gamer->person_slot(12) = {};
    delete crew;
}

}  // namespace
