// Destruction and vanish: the log forms, the kill's credit, sinking, the
// blast, cargo and escape pods, the fighter pilot's bail-out, the losses of
// the player's side, the home's bays, the drone that vanishes, and a second
// destroy.
#include "tests/dynamics/damage_fixture.h"

namespace {

using qvtest::DamageFixture;
using qvtest::the_player;

class Destroy : public DamageFixture {
protected:
    static void set_cargo(dynamic& d, std::initializer_list<std::pair<int16_t, int16_t>> pairs) {
        d.cargo = block_alloc(pairs.size() * 4, "test", 0);
        uint8_t* out = block_bytes(d.cargo).data();
        for (auto [item, count] : pairs) {
            const int16_t pair[2] = {item, count};
            std::memcpy(out, pair, 4);
            out += 4;
        }
        d.cargo_kinds = uint8_t(pairs.size());
    }
    static std::vector<std::pair<int16_t, int16_t>> cargo_of(dynamic& d) {
        std::vector<std::pair<int16_t, int16_t>> out;
        std::span<uint8_t> bytes = block_bytes(d.cargo);
        for (size_t i = 0; i < d.cargo_kinds && (i + 1) * 4 <= bytes.size(); ++i) {
            int16_t pair[2];
            std::memcpy(pair, bytes.data() + i * 4, 4);
            out.push_back({pair[0], pair[1]});
        }
        return out;
    }
    static std::vector<std::string> launches() {
        std::vector<std::string> out;
        for (const std::string& c : qvtest::command_calls)
            if (c.rfind("launch", 0) == 0) out.push_back(c);
        return out;
    }
};

TEST_F(Destroy, TheFourLogForms) {
    dynamic* killer = make(warship);
    struct row {
        dynamic* killer;
        const char* reason;
        const char* line;
    } rows[] = {
        {nullptr, nullptr, "FREIGHTER destroyed by nothing\n"},
        {nullptr, "Ground collision", "FREIGHTER destroyed by Ground collision\n"},
        {killer, nullptr, "MUL/MIL FREIGHTER destroyed by MUL/MIL WARSHIP\n"},
        {killer, "Excessive Damage", "MUL/MIL FREIGHTER destroyed by MUL/MIL WARSHIP (Excessive Damage)\n"},
    };
    for (const row& r : rows) {
        dynamic* victim = make(freighter);
        start_log();
        victim->destroy(r.killer, false, r.reason);
        const std::string log = stop_log();
        EXPECT_NE(log.find(r.line), std::string::npos) << log;
        EXPECT_NE(log.find("FREIGHTER exploded\n"), std::string::npos);
        EXPECT_EQ(int64_t(victim->life), life_destroyed);
    }
}

TEST_F(Destroy, AKillByThePlayersCarrierIsVoicedAndScored) {
    make_gamer();
    craft_record* carrier = player_record(0, warship);
    carrier->race = 1;
    the_player = carrier;
    race_relations[1][2] = race_relations[2][1] = 0;
    dynamic* victim = make(fighter);
    victim->race = 2;
    sound_effects_enabled = 1;
    start_log();
    victim->destroy(carrier, true, "Excessive Damage");
    const std::string log = stop_log();
    EXPECT_NE(log.find("FIGHTER destroyed\n"), std::string::npos);
    // The carrier shows its ship name (none given: the default text).
    EXPECT_NE(log.find("EMP/MIL FIGHTER destroyed by RESTART_SHIPNAME (Excessive Damage)\n"), std::string::npos);
    ASSERT_NE(sound_voice_queue, nullptr);
    EXPECT_EQ(sound_voice_queue->text, "ZRV11.WAV");
    EXPECT_EQ(int{gamer->points}, 50);  // K2 of a fighter
    while (voice_entry* v = sound_voice_queue) {
        sound_voice_queue = v->next;
        delete v;
    }
    sound_effects_enabled = 0;
    ASSERT_EQ(losses("destroyed_by"), 1);
    EXPECT_EQ(losses("destroyed"), 1);
}

TEST_F(Destroy, ASecondDestroyDoesNothing) {
    dynamic* victim = make(freighter);
    victim->destroy(nullptr, true, "first");
    start_log();
    victim->destroy(nullptr, true, "second");
    EXPECT_EQ(stop_log(), "");
    EXPECT_EQ(losses("destroyed"), 1);
}

TEST_F(Destroy, NavalCraftSinkBeforeTheyExplode) {
    dynamic* afloat = make(naval);
    afloat->maneuver = 8;
    afloat->destroy(nullptr, true, "test");
    EXPECT_EQ(int64_t(afloat->maneuver), 9);
    EXPECT_EQ(int64_t(afloat->sink_ms), 8000);
    EXPECT_EQ(int64_t(afloat->life), life_active);  // the end of its sinking destroys it
    EXPECT_EQ(losses("destroyed"), 0);
    afloat->maneuver = 10;  // already sinking: left as it is
    afloat->sink_ms = 10;
    afloat->destroy(nullptr, true, "test");
    EXPECT_EQ(int64_t(afloat->sink_ms), 10);

    dynamic* grounded = make(naval);
    grounded->maneuver = 12;
    grounded->destroy(nullptr, true, "test");
    EXPECT_EQ(int64_t(grounded->life), life_destroyed);
}

TEST_F(Destroy, AMineBlastsByDistanceAndPosture) {
    objdef_table[mine].blast_strength = 10000;
    objdef_table[mine].weapon_range = 1000;  // inner radius 1000 / 100 = 10
    dynamic* layer = make(fighter);
    dynamic* m = make(mine);
    m->home = head_handle(layer);
    struct row {
        int cls;
        double distance;
        uint8_t posture;
        int32_t taken;
    } rows[] = {
        {fighter, 5, 0, 10000},  // within the inner radius: the whole strength
        {fighter, 20, 0, 25},    // 10000 / 400
        {person, 20, 1, 12},     // crouching: half
        {person, 20, 2, 3},      // prone: an eighth
        {fighter, 200, 0, 0},    // 10000 / 40000: below 1, spared
        {fighter, 1001, 0, 0},   // beyond the range
    };
    std::vector<dynamic*> targets;
    for (const row& r : rows) {
        dynamic* t = make(r.cls);
        t->position.set(r.distance, 0, 0);
        t->shield = 1000000;
        t->posture = r.posture;
        if (r.cls == person) t->items = block_alloc(1, "test", 0);  // an on-foot item manager
        targets.push_back(t);
    }
    m->destroy(nullptr, true, "test");
    for (size_t i = 0; i < targets.size(); ++i) {
        EXPECT_EQ(1000000 - int64_t(targets[i]->shield), rows[i].taken) << rows[i].distance;
        block_free(targets[i]->items);
    }
    EXPECT_EQ(int64_t(layer->shield), 0);  // 10000 at its place: the layer was hit too, as anyone in reach
}

TEST_F(Destroy, TheBlastIsCreditedToTheLayer) {
    dynamic* layer = make(fighter);
    layer->position.set(5000, 0, 0);
    dynamic* m = make(mine);
    m->home = head_handle(layer);
    dynamic* pod = make(cargo_pod);
    pod->position.set(50, 0, 0);
    m->destroy(nullptr, true, "test");
    EXPECT_EQ(int64_t(pod->life), life_destroyed);
    ASSERT_EQ(losses("destroyed_by"), 2);
    EXPECT_EQ(loss_calls[0].object, pod);  // the blast kills before the mine's own settling
    EXPECT_EQ(loss_calls[0].other, layer);
}

TEST_F(Destroy, AFreighterDropsItsCargoButTheReservedItems) {
    dynamic* freighter_object = make(freighter);
    set_cargo(*freighter_object, {{5, 10}, {450, 3}, {444, 2}});
    freighter_object->destroy(nullptr, true, "test");
    ASSERT_EQ(launches(), std::vector<std::string>{"launch 10 0"});
    ASSERT_EQ(qvtest::launched_pods.size(), 1u);
    dynamic* pod = qvtest::launched_pods[0];
    EXPECT_EQ(cargo_of(*pod), (std::vector<std::pair<int16_t, int16_t>>{{5, 10}, {444, 2}}));
    EXPECT_EQ(int64_t(pod->lifetime), 0);
    EXPECT_EQ(int64_t(freighter_object->cargo_kinds), 0);

    dynamic* no_drop = make(freighter);  // without the drop flag: nothing
    set_cargo(*no_drop, {{5, 10}});
    qvtest::command_calls.clear();
    no_drop->destroy(nullptr, false, "test");
    EXPECT_TRUE(launches().empty());

    dynamic* failed = make(freighter);  // a launch that fails is skipped
    set_cargo(*failed, {{5, 10}});
    qvtest::launch_failures_left = 1;
    failed->destroy(nullptr, true, "test");
    EXPECT_EQ(int64_t(failed->life), life_destroyed);
}

TEST_F(Destroy, ThePlayersCarrierLaunchesEscapePodsFromIndex4) {
    make_gamer();
    craft_record* carrier = player_record(0, warship);
    carrier->class_byte_1543 = 6;
    carrier->order = 15;  // no wingman hand-over
    // Pods of a class that can flee, in a region without locations: they
    // take order LEAVE with nowhere to go.
    qvtest::pod_class_index = shuttle;
    objdef_table[shuttle].class_flags |= 0x20;
    carrier->destroy(nullptr, true, "test");
    EXPECT_EQ(launches(), (std::vector<std::string>{"launch 6 4", "launch 6 5"}));
    EXPECT_EQ(losses("carrier_destroyed"), 1);
    ASSERT_EQ(qvtest::launched_pods.size(), 2u);
    for (dynamic* pod : qvtest::launched_pods) EXPECT_EQ(int(pod->order), 26);  // not the craft the player controls: the pods flee

    // A network client launches none.
    carrier->life = life_active;
    qvtest::command_calls.clear();
    network_client = 1;
    carrier->destroy(nullptr, true, "test");
    network_client = 0;
    EXPECT_TRUE(launches().empty());
}

TEST_F(Destroy, AFighterPilotBailsOutIntoThePod) {
    GAMER_CLASS& g = make_gamer();
    g.capital_command = 1;  // a capital-ship player keeps the pod
    craft_record* carrier = player_record(0, warship);
    craft_record* f = player_record(3, fighter);
    f->slot_state = slot_in_space;
    f->class_byte_1543 = 1;
    f->pilot_life = f->copilot_life = 7;
    // The record takes the pod's contents before the wingman step: the pod
    // hands over no wingman, so the last order call is the way home.
    damage_import.launch_pod = [](dynamic& victim, int, int, const char*) -> dynamic* {
        dynamic* pod = make_object(cargo_pod, victim.region);
        pod->order = 15;
        qvtest::launched_pods.push_back(pod);
        return pod;
    };
    f->destroy(nullptr, true, "test");
    ASSERT_EQ(qvtest::launched_pods.size(), 1u);
    dynamic* pod = qvtest::launched_pods[0];
    EXPECT_EQ(int64_t(f->slot_state), slot_bailed_out);
    EXPECT_TRUE(called("fc_shot_down 2"));
    EXPECT_FALSE(called("fc_pod_lost 2"));
    EXPECT_TRUE(called("radio 3 PILOT_BAILOUT"));
    // The record now flies as the pod, the pod object holds the wreck.
    EXPECT_EQ(int64_t(f->class_index), cargo_pod);
    EXPECT_EQ(int64_t(pod->class_index), fighter);
    EXPECT_EQ(int64_t(f->owner_slot), 3);
    EXPECT_EQ(int64_t(pod->owner_slot), -1);
    EXPECT_TRUE(f->home == head_handle(carrier));
    EXPECT_EQ(int64_t(f->order_bits), 3);
    // Sent home, but a pod's class does not go home by itself: its order stays.
    EXPECT_EQ(int64_t(f->order), 15);
    EXPECT_EQ(int64_t(f->pilot_life), 0);
}

TEST_F(Destroy, AFighterShotDownByDamageIsLostWithoutPods) {
    GAMER_CLASS& g = make_gamer();
    g.career = 0;
    craft_record* f = player_record(3, fighter);
    f->slot_state = slot_in_space;
    f->class_byte_1543 = 1;
    the_player = f;
    g.fc[2].status = 3;  // its record says destroyed: the hit destroys it, with no drop flag
    f->damage(1, nullptr, "test", true, false);
    EXPECT_EQ(int64_t(f->life), life_destroyed);
    EXPECT_TRUE(launches().empty());
    EXPECT_TRUE(called("fc_destroyed 2"));
    EXPECT_EQ(int64_t(f->slot_state), slot_lost);  // the loss sequence holds it until it ends
    EXPECT_EQ(losses("carrier_lost"), 1);  // the player flew it
}

TEST_F(Destroy, ShuttlesAndVehiclesAreLostInTheCommandState) {
    make_gamer();
    struct row {
        int slot;
        uint8_t state;
        const char* call;
    } rows[] = {{18, slot_in_space, "sc_destroyed 1"}, {19, slot_stolen_away, "sc_destroyed 2"},
                {34, slot_in_space, "oc_destroyed 1"}, {35, slot_stolen_away, nullptr}};
    for (const row& r : rows) {
        craft_record* c = player_record(r.slot, shuttle);
        c->slot_state = r.state;
        c->velocity.set(5, 0, 0);
        c->destroy(nullptr, false, "test");
        if (r.call) {
            EXPECT_TRUE(called(r.call)) << r.slot;
            EXPECT_EQ(int64_t(c->slot_state), slot_aboard);
            EXPECT_EQ(int64_t(c->velocity.x), 0);
        } else {
            EXPECT_EQ(int64_t(c->slot_state), r.state) << r.slot;  // a vehicle counts only while in space
        }
    }
}

TEST_F(Destroy, TheHomesBayAwaitsANewCraftAndCarriedCraftMoveHome) {
    dynamic* station_object = make(station);
    dynamic* carrier_ship = make(warship);
    carrier_ship->home = head_handle(station_object);
    dynamic* fighter_object = make(fighter);
    fighter_object->home = head_handle(carrier_ship);
    carrier_ship->bay_capacity = 2;
    carrier_ship->bay_craft = block_alloc(2 * sizeof(bay_entry), "test", 0);
    bay_entry entry;
    entry.craft = head_handle(fighter_object);
    entry.state = 1;
    std::memcpy(block_bytes(carrier_ship->bay_craft).data() + sizeof entry, &entry, sizeof entry);
    dynamics_import.world_clock = [] { return int32_t(600000); };  // minute 10
    dynamic* wingman = make(fighter);  // follows the fighter and takes over its goal
    wingman->leader = head_handle(fighter_object);
    fighter_object->goal = head_handle(station_object);

    start_log();
    fighter_object->destroy(nullptr, false, "test");
    EXPECT_NE(stop_log().find("WARSHIP fighter 1 destroyed (resupply in 1800 minutes)\n"), std::string::npos);
    std::memcpy(&entry, block_bytes(carrier_ship->bay_craft).data() + sizeof entry, sizeof entry);
    EXPECT_FALSE(entry.craft);
    EXPECT_EQ(entry.state, 4);
    EXPECT_EQ(entry.ready_time, 1810);
    EXPECT_EQ(wingman->goal, head_handle(station_object));
    EXPECT_FALSE(wingman->leader);

    dynamic* survivor = make(fighter);  // a craft carried by a dying ship gets the ship's home
    survivor->home = head_handle(carrier_ship);
    entry.craft = head_handle(survivor);
    std::memcpy(block_bytes(carrier_ship->bay_craft).data(), &entry, sizeof entry);
    carrier_ship->order = 15;  // no wingman hand-over
    order_calls = {};
    carrier_ship->destroy(nullptr, false, "test");
    EXPECT_TRUE(survivor->home == head_handle(station_object));
    EXPECT_EQ(order_calls.calls, 0);
}

TEST_F(Destroy, AVanishedDroneIsMarkedDestroyedWithoutExplosionOrScore) {
    GAMER_CLASS& g = make_gamer();
    dynamic* d = make(drone);
    craft_record_at(0)->drones[2] = head_handle(d);
    g.drones[2].status = 1;
    d->vanish();
    EXPECT_EQ(int64_t(d->life), life_vanished);
    EXPECT_EQ(int64_t(d->state), 14);
    EXPECT_EQ(int64_t(d->lifetime), -1);
    EXPECT_EQ(int{g.drones[2].status}, 3);
    EXPECT_FALSE(craft_record_at(0)->drones[2]);
    EXPECT_EQ(effect_calls.explosions, 0);
    EXPECT_EQ(int{g.points}, 0);
    EXPECT_EQ(losses("destroyed"), 0);

    dynamic* scripted = make(fighter);  // a mission object runs its destroyed handlers
    scripted->script_id_main = 3;
    scripted->vanish();
    EXPECT_EQ(losses("destroyed"), 1);
}

TEST_F(Destroy, RandomCargoFitsItsSpaceBudget) {
    item_table.assign(item_row_count, item_entry{});
    for (item_entry& row : item_table) row.unit_size_ = 100;
    dynamic* pod = make(cargo_pod);
    pod->fill_random_cargo(8, 2);
    EXPECT_EQ(int64_t(pod->cargo_kinds), 8);
    int taken = 0;
    for (auto [item, count] : cargo_of(*pod)) {
        if (count == 0) continue;
        EXPECT_LT(item, 435);
        EXPECT_EQ(count, 2);
        ++taken;
    }
    EXPECT_GE(taken, 1);
    EXPECT_LE(taken * 100, 649);  // the budget is at most 649 units
    pod->fill_random_cargo(0, 1);  // nothing
    EXPECT_EQ(int64_t(pod->cargo_kinds), 8);
    item_table.clear();
}

}  // namespace
