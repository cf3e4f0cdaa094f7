// The object factory over a small class world built in code: a carrier with
// gun mounts, turrets, a missile tube, fighter bays and pod points, and the
// classes it launches. Each kind as the launcher's hardpoints allow it, and
// the launches that must give nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "render/render.h"
#include "tests/dynamics/tag_fixture.h"
#include "tests/support/log_capture.h"
#include "world/world.h"

namespace {

// A copy of a value, so that the test macros never bind a reference to a
// packed record field.
#define V(x) (static_cast<std::remove_cvref_t<decltype(x)>>(x))

// Object types (= definitions = class-list entries) and the class tree's
// 1-based indexes.
enum : int16_t { t_none, t_carrier, t_fighter, t_gun, t_beam, t_missile, t_pod, t_cargo1, t_cargo2, t_trooper,
                 // The order is shared with the models and types arrays in SetUp, which are
                 // indexed by these values. A new type needs its entry at the same place in both,
                 // and t_none keeps 0 as a real but unused entry.
                 t_grenade, t_total };
// These follow the order of the classes vector in SetUp, counted from 1. They happen to equal the
// t_ values only because both lists have the same order.
enum : uint16_t { c_carrier = 1, c_fighter, c_gun, c_beam, c_missile, c_pod, c_cargo1, c_cargo2, c_trooper,
                  c_grenade };

// One line of a hardpoint list: how many, and of which class. entry(3, c_fighter) is a bay line
// with three fighters.
class_var_desc entry(int16_t count, uint16_t cls) {
    return class_var_desc::structure({class_var_desc::number(count), class_var_desc::class_ref(cls)});
}
class_var_desc list_of(std::vector<class_var_desc> entries) { return class_var_desc::list(std::move(entries)); }

// n tags of a kind at model (i, 0, 0) pointing along model +z: in world
// axes at (0, -i, 0) pointing along +x.
void tags(zrModel& node, int kind, int n) {
    // The second triple is a point one unit ahead of the tag and not a direction vector, so it has
    // to repeat the offset i.
    for (int i = 0; i < n; ++i) add_tag(node, kind, {float(i), 0, 0}, {float(i), 0, 1});
}

// What the player_craft import returns. It stays null until a test names a player, so by default
// no launch concerns the player.
dynamic* the_player = nullptr;
// Radio messages in sending order, each as speaker, slot and text.
std::vector<std::string> radio_lines;

// Builds the tables a launch depends on, in order: object definitions, the class tree, model
// groups, then loaded regions, and last the carrier that does most of the launching. Radio
// messages and the player lookup are replaced by recorders and globals. Tests then call
// launch_object, mostly through launch(), and look at the returned object, the launcher's own
// records and the region's lists.
class Factory : public testing::Test {
protected:
    void SetUp() override {
        // The models are made with new in this fixture, so the release hook has to delete them.
        model_release = [](zrModel* m) { delete m; };
        const char* models[t_total] = {"NONE.3D", "CARRIER.3D", "FIGHTER.3D", "GUN.3D", "BEAM.3D", "MISSILE.3D",
                                       "POD.3D", "CARGO1.3D", "CARGO2.3D", "TROOPER.3D", "GRENADE.3D"};
        const int16_t types[t_total] = {1, 24, 22, 0, 0, 6, 4, 4, 4, 5, 29};
        // Gives each type the same plain values first. The lines after the loop then set only the
        // numbers that a test computes with.
        for (int i = 0; i < t_total; ++i) {
            objdef d{};
            d.class_type = types[i];
            d.reload_ms = 300;
            d.lifetime_ms = 9000;
            d.blast_strength = 120;  // the hit value of a shot
            d.bottom_distance = -1;
            d.turret_count = d.mount_count = d.tube_count = d.bay_count = d.pod_count = -1;
            objdef_table.push_back(d);
            object_class_list.push_back({models[i], "", 0});
        }
        // With a gun speed of 1000 this range gives a shot 1000 x 5000 / 1000 = 5000 ms of life.
        // It is also the length of the beam.
        objdef_table[t_carrier].weapon_range = 5000;
        objdef_table[t_fighter].max_speed = 100;
        objdef_table[t_gun].max_speed = 1000;
        // Speed 1000 for 2000 ms reaches 2000 units. The aimed turret test places its targets on
        // both sides of that distance.
        objdef_table[t_gun].lifetime_ms = 2000;
        objdef_table[t_beam].class_flags = 0x20000;
        objdef_table[t_beam].lifetime_ms = 750;
        objdef_table[t_missile].surface_speed = 50;
        objdef_table[t_missile].weapon_kind = 4;
        objdef_table[t_pod].cruise_speed = 10;
        objdef_table[t_grenade].surface_speed = 20;
        objdef_count = t_total;
        // The carrier has four lists: mounts with a gun and a beam, turrets with two guns, a bay
        // line of three fighters and a single pod. The pod list is shorter than the model's two
        // pod tags, and the bay holds more craft than there are ship tags; two tests depend on
        // these differences.
        std::vector<class_desc> classes = {
            {"CARRIER", 1101, t_carrier, {},
             {{1, list_of({entry(1, c_gun), entry(1, c_beam)})},
              {2, list_of({entry(1, c_gun), entry(1, c_gun)})},
              {4, list_of({entry(3, c_fighter)})},
              {8, list_of({entry(1, c_pod)})}}},
            {"FIGHTER", 1201, t_fighter},
            {"GUN", 1301, t_gun},
            {"BEAM", 1302, t_beam},
            {"MISSILE", 1601, t_missile},
            {"POD", 1701, t_pod},
            {"CARGO1", 1702, t_cargo1},
            {"CARGO2", 1703, t_cargo2},
            {"TROOPER", 1801, t_trooper},
            {"GRENADE", 1802, t_grenade},
        };
        // As with the regions below, the classes are written to bytes and read back, so the tree
        // is built by the same reader the program uses.
        auto bytes = class_file_bytes(classes);
        ASSERT_TRUE(bytes.has_value());
        ASSERT_EQ(class_read(*bytes, "objclass.dat"), "");

        // The carrier's hardpoints, two of each (one tube), all pointing ahead.
        auto* carrier = new zrModel();
        tags(*carrier, TAG_GUN, 2);
        tags(*carrier, TAG_TURRET, 2);
        tags(*carrier, TAG_MISSILE, 1);
        tags(*carrier, TAG_SHIP, 2);
        tags(*carrier, TAG_POD, 2);
        // The radii 100 and 5 enter the expected launch distances: 100 + 5 beside the launcher,
        // and 2 x 5 out of a bay.
        add_group("CARRIER.3D", carrier, 100.0f);
        for (int i = t_fighter; i < t_total; ++i)
            if (i != t_carrier) add_group(object_class_list[size_t(i)].name.c_str(), new zrModel(), 5.0f);

        std::vector<connect_region_desc> list(3);
        list[0].names = {"Sol", "", "", "", ""};
        list[1].names = {"Sol surface", "", "", "", ""};
        list[1].surface_kind = 3;
        list[2].names = {"NulSpace", "", "", "", ""};
        std::optional<std::vector<uint8_t>> connect = connect_file_bytes(list);
        ASSERT_TRUE(connect);
        ASSERT_EQ(connect_read(*connect, "connect.dat"), "");
        // Only the first two regions get a group and count as loaded; NulSpace stays without one.
        for (int i = 0; i < 2; ++i) {
            object_group* g = group_create(std::string(regions[i].name()) + ".3DC");
            group_link(g);
            regions[i].group = g->handle;
            regions[i].loaded = 1;
            loaded_regions_append(&regions[i]);
        }

        dynamics_import = {};
        the_player = nullptr;
        dynamics_import.player_craft = [] { return the_player; };
        factory_import = {};
        radio_lines.clear();
        // Refuses a negative slot, as for a craft without a pilot, and records nothing then. The
        // marine recorder accepts any slot, so a line for an AI craft can only appear as "marine
        // -1".
        factory_import.pilot_radio_message = [](int slot, const char* text) {
            if (slot < 0) return false;
            radio_lines.push_back("pilot " + std::to_string(slot) + " " + text);
            return true;
        };
        factory_import.marine_radio_message = [](int slot, const char* text) {
            radio_lines.push_back("marine " + std::to_string(slot) + " " + text);
            return true;
        };
        missile_view_object = {};
        sound_effects_enabled = 1;
        // A fixed seed, so that any random choice made during a launch is the same in each run.
        crt::srand(7);
        // Made last, because init needs the definitions, classes and model group, and the object
        // is then listed in a loaded region.
        carrier_object = object(t_carrier, space());
    }

    void TearDown() override {
        // The voice queue is a plain linked list that nothing else empties here. The head moves on
        // before its entry is deleted.
        while (voice_entry* v = sound_voice_queue) {
            sound_voice_queue = v->next;
            delete v;
        }
        sound_effects_enabled = 0;
        // Covers a test that left early with its log still running.
        if (program_log) qvtest::stop_log();
        // The region frees its objects only when they are no craft records.
        for (dynamic* d : player_side) d->owner_slot = -1;
        region_unload_all();
        // Frees one group per call until none is left. This follows the unloading of the regions,
        // whose objects use the groups, and comes before the head count.
        while (group_flush_one()) {
        }
        connect_free();
        EXPECT_EQ(head_count(), 0u);
        object_handles_reset();
        class_free_all();
        objdefs_free();
        // The hook is cleared only after the groups are flushed, so the deleter is still in place
        // while models can be released.
        model_release = nullptr;
        dynamics_import = {};
        factory_import = {};
        missile_view_object = {};
    }

    // The model goes into the handle table and the group keeps only the handle, so the caller must
    // not delete the model.
    static void add_group(const char* name, zrModel* root, float radius) {
        object_group* g = group_create(name);
        g->model = model_handles().insert(root);
        g->radius = radius;
        group_link(g);
    }
    static region* space() { return &regions[0]; }
    // A listed object of a type at the origin, facing +x.
    static dynamic* object(int type, region* r) {
        // The region owns the object once it is listed: region_unload_all frees it in TearDown,
        // and a test must not delete it.
        auto* d = new dynamic;
        d->init(r, type, nullptr, false, false);
        r->add_dynamic(d, nullptr);
        return d;
    }
    object_core* launch(int kind, int index, object_core* target = nullptr, int value = 0,
                        const char* model = nullptr) {
        // The fixed last argument, 7, is the person id; the trooper test finds it again on the
        // launched person.
        return launch_object(space(), kind, index, target, carrier_object, value, model, 1.0f, 7);
    }
    // Follows the region's shot list through handles, so the count ends at the first handle that
    // resolves to nothing. Missiles and craft are not shots and stand on another list.
    static size_t shots_in(region* r) {
        size_t n = 0;
        for (object_core* s = static_cast<object_core*>(head_resolve(r->shots)); s;
             s = static_cast<object_core*>(head_resolve(s->next)))
            ++n;
        return n;
    }
    // The muzzle flashes on a launcher's impact-mark list: "kind size".
    static std::vector<std::string> flashes(const dynamic* d) {
        std::vector<std::string> out;
        for (const impact_mark* m = impact_mark_from_handle(d->impact_marks); m; m = impact_mark_from_handle(m->next)) {
            char text[40];
            // The size is printed as a fraction of the launcher's radius and rounded to two
            // places, which makes the strings comparable between launchers of different size.
            std::snprintf(text, sizeof text, "%d %.2f", int(m->kind), double(m->size / d->radius));
            out.push_back(text);
        }
        return out;
    }
    static std::vector<std::string> voices() {
        std::vector<std::string> out;
        for (voice_entry* v = sound_voice_queue; v; v = v->next) out.push_back(v->text);
        return out;
    }

    // An object of the player's side (an owner slot), as a heap object here.
    dynamic* owned(dynamic* d, int slot) {
        d->owner_slot = int16_t(slot);
        // Remembered so that TearDown can set the slot back to -1; otherwise the region would take
        // the object for a craft record and not free it.
        player_side.push_back(d);
        return d;
    }

    dynamic* carrier_object = nullptr;
    std::vector<dynamic*> player_side;
};

TEST_F(Factory, KindsOutsideTheTableAndMissingHardpointsLaunchNothing) {
    dynamic* fighter = object(t_fighter, space());  // no hardpoints at all
    // Taken after the fighter is made and before the launches. The same number afterwards shows
    // that a refused launch leaves no half-built object behind.
    const size_t heads = head_count();
    struct row {
        dynamic* launcher;
        int kind, index, value;
        const char* model;
    };
    // The value column is an object type for the kinds that need one, such as a missile or a pod,
    // and the model column is a name for the kinds that look up their class by model. The other
    // rows leave them at 0 and null.
    const row rows[] = {
        {carrier_object, 8, 0, 0, nullptr},  {carrier_object, 0, 0, 0, nullptr},
        {carrier_object, 19, 0, 0, nullptr}, {carrier_object, -1, 0, 0, nullptr},
        {fighter, 1, 0, 0, nullptr},         {fighter, 2, 0, 0, nullptr},
        {fighter, 4, 0, t_missile, nullptr}, {fighter, 5, 0, 0, nullptr},
        {fighter, 6, 0, 0, nullptr},         {fighter, 7, 0, t_pod, nullptr},
        {fighter, 13, 0, 0, nullptr},        {carrier_object, 1, 2, 0, nullptr},   // past the mounts
        {carrier_object, 2, -1, 0, nullptr}, {carrier_object, 4, 1, t_missile, nullptr},  // one tube
        {carrier_object, 4, 0, 4000, nullptr},                                 // no such type
        {carrier_object, 7, 2, t_pod, nullptr},                                // past the pod points
        {carrier_object, 9, 0, 0, "NOSUCH.3D"}, {carrier_object, 16, 0, 0, "NOSUCH.3D"},
        {carrier_object, 16, 0, 0, "GUN.3D"},  // no held item: no muzzle
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.kind << " " << r.index);
        // Calls launch_object directly, because the helper always launches from the carrier.
        EXPECT_EQ(launch_object(space(), r.kind, r.index, nullptr, r.launcher, r.value, r.model, 1.0f, 0), nullptr);
    }
    EXPECT_EQ(head_count(), heads);
    EXPECT_EQ(shots_in(space()), 0u);
    // No region: nothing, whatever the kind.
    EXPECT_EQ(launch_object(nullptr, 9, 0, nullptr, carrier_object, 0, "POD.3D", 1.0f, 0), nullptr);
}

TEST_F(Factory, GunfireTakesTheLaunchersVelocityOnlyWhenMovingAlongTheGun) {
    struct row {
        float launcher_vx;
        float shot_vx;
    };
    // At 200 the launcher's speed is added: 1000 + 200 = 1200. At -200 it moves against the gun,
    // and the shot keeps 1000 instead of dropping to 800.
    for (row r : {row{200, 1200}, row{0, 1000}, row{-200, 1000}}) {
        SCOPED_TRACE(r.launcher_vx);
        carrier_object->velocity = vec3d(r.launcher_vx, 0, 0);
        // Read anew for each row, since each shot adds its wait to what is left from the one
        // before.
        const int32_t refire = carrier_object->refire_ms;
        object_core* shot = launch(launch_gunfire, 0);
        ASSERT_NE(shot, nullptr);
        EXPECT_NEAR(V(shot->velocity.x), r.shot_vx, 1e-3);
        EXPECT_NEAR(V(shot->position.x), 0.002, 1e-4);  // the gun tag, moved towards its direction point
        // 1000 x range 5000 / speed 1000; an AI launcher also waits two ticks.
        EXPECT_EQ(V(shot->lifetime), 5000);
        EXPECT_EQ(V(carrier_object->refire_ms), refire + 300 + 200);
        EXPECT_TRUE(shot->flags & 0x02000000u);
        // The shot's home is the launcher that fired it.
        EXPECT_EQ(head_resolve(V(shot->home)), carrier_object);
    }
    EXPECT_EQ(shots_in(space()), 3u);
}

TEST_F(Factory, AShotFlashesAtTheMuzzleWhenItsClassHasAFlashOfSomeSize) {
    objdef& gun = objdef_table[t_gun];
    gun.flash_kind_cache = 2;
    gun.muzzle_flash_size_cache = 5.0f;
    gun.turret_flash_size_cache = 0.0f;  // turret shots of this class show none
    // Both launches use the gun class, one from mount 0 and one from turret 1. Flash kind 2 gives
    // 2 + 3 = 5 and the companion 5 + 6 = 11; the turret shot adds nothing to the list.
    ASSERT_NE(launch(launch_gunfire, 0), nullptr);
    ASSERT_NE(launch(launch_turret_ahead, 1), nullptr);
    // One flash of the class's kind + 3 and its companion 6 kinds on.
    EXPECT_EQ(flashes(carrier_object), (std::vector<std::string>{"5 0.50", "11 0.50"}));
}

TEST_F(Factory, ABeamMountStartsItsBeamAndFiresNoShot) {
    // Mount 1 holds the beam class. The null result does not mean failure here: the launch worked
    // on the mount entry instead of making an object.
    EXPECT_EQ(launch(launch_gunfire, 1), nullptr);
    EXPECT_EQ(shots_in(space()), 0u);
    const auto* mounts = reinterpret_cast<const mount_entry*>(block_bytes(V(carrier_object->mounts)).data());
    // The beam's time is its class lifetime of 750 ms, and its aim point lies the carrier's weapon
    // range of 5000 ahead of the muzzle. The muzzle at y = -1 is the second gun tag in world axes.
    EXPECT_EQ(V(mounts[1].aiming_ms), 750);
    EXPECT_NEAR(V(mounts[1].aim_point.x) - V(mounts[1].muzzle.x), 5000, 1e-2);
    EXPECT_NEAR(V(mounts[1].muzzle.y), -1, 1e-4);
}

TEST_F(Factory, AimedTurretShotsNeedATargetWithinTheWeaponsLife) {
    dynamic* near_target = object(t_fighter, space());
    near_target->set_position(vec3d(1500, 0, 0));
    dynamic* far_target = object(t_fighter, space());
    far_target->set_position(vec3d(2500, 0, 0));  // 2.5 s at speed 1000, the weapon lives 2 s
    auto* turrets = reinterpret_cast<turret_entry*>(block_bytes(V(carrier_object->turrets)).data());
    // An arbitrary mark. The refused launch must leave it alone, so a turret without a reachable
    // target does not lose its reload time; the shot that follows sets it to the class's 300.
    turrets[0].reload_ms = 77;
    EXPECT_EQ(launch(launch_turret_aimed, 0, far_target), nullptr);
    EXPECT_EQ(V(turrets[0].reload_ms), 77);
    // The near target is 1500 / 1000 = 1.5 s away, inside the 2 s of the weapon.
    object_core* shot = launch(launch_turret_aimed, 0, near_target);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(V(turrets[0].reload_ms), 300);
    EXPECT_NEAR(V(shot->velocity.x), 1000, 1);
    // The 5000 ms that follow from the range, as for a mounted gun, and 500 more for an aimed
    // turret shot.
    EXPECT_EQ(V(shot->lifetime), 5000 + 500);
    // Straight ahead: from 1024 units out along the launcher's first axis.
    object_core* ahead = launch(launch_turret_ahead, 1);
    ASSERT_NE(ahead, nullptr);
    EXPECT_NEAR(V(ahead->position.x), 1024, 1e-2);
    EXPECT_NEAR(V(ahead->velocity.x), 1000, 1e-3);
}

TEST_F(Factory, MissilesWarnThePlayerUnderAttackOnly) {
    dynamic* ai_target = object(t_fighter, space());
    dynamic* player = owned(object(t_fighter, space()), 3);
    the_player = player;
    // The missile's own speed of 50 is added to the launcher's 10, which gives 60.
    carrier_object->velocity = vec3d(10, 0, 0);
    object_core* launched = launch(launch_missile, 0, ai_target, t_missile);
    ASSERT_NE(launched, nullptr);
    dynamic* missile = launched->as_dynamic();
    ASSERT_NE(missile, nullptr);
    EXPECT_NEAR(V(missile->velocity.x), 60, 1e-3);
    EXPECT_EQ(dynamic_resolve(V(missile->target)), ai_target);
    EXPECT_EQ(dynamic_resolve(V(ai_target->next)), missile);  // linked after its target
    EXPECT_TRUE(voices().empty());
    // The target has slot -1, which the pilot recorder refuses, so the launch may fall back to the
    // marine recorder. Either no line or that line is accepted, but no warning to a pilot.
    EXPECT_TRUE(radio_lines.empty() || radio_lines[0].rfind("marine -1", 0) == 0);
    radio_lines.clear();
    ASSERT_NE(launch(launch_missile, 0, player, t_missile), nullptr);
    // The same launch at the player's craft brings one voice and one radio line to slot 3. The
    // missile view stays empty, since the player is the target and not the launcher.
    EXPECT_EQ(voices(), std::vector<std::string>{"ZRV13.WAV"});
    EXPECT_EQ(radio_lines, std::vector<std::string>{"pilot 3 PILOT_DETECT_INCOMING"});
    EXPECT_FALSE(missile_view_object);
    // The player's own missile at a target: the missile view follows it.
    the_player = carrier_object;
    object_core* own = launch(launch_missile, 0, ai_target, t_missile);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(head_resolve(missile_view_object), own);
}

TEST_F(Factory, BayLaunchesWrapTheirTagAndHeadForTheTarget) {
    dynamic* target = object(t_fighter, space());
    // The index counts craft and the tag is the index modulo the two bay tags: 2 % 2 = 0, so both
    // craft must leave from the same place.
    object_core* first = launch(launch_from_bay, 0, target);
    object_core* third = launch(launch_from_bay, 2, target);  // two bay tags: tag 0 again
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    for (object_core* o : {first, third}) {
        const dynamic* craft = o->as_dynamic();
        EXPECT_EQ(V(craft->class_index), t_fighter);
        EXPECT_EQ(dynamic_resolve(V(craft->goal)), target);
        EXPECT_EQ(dynamic_resolve(V(craft->target)), target);
        // Out of tag 0 at (0, 0, 0), two radii off, at the craft's own top speed.
        EXPECT_NEAR(vec3d_length(V(craft->position)), 10.0f, 1e-3f);
        // The fighter's max_speed, 100. The carrier stands still, so nothing is added to it.
        EXPECT_NEAR(vec3d_length(V(craft->velocity)), 100.0f, 1e-2f);
    }
    // Index 3 would wrap to tag 1, yet it is refused: the limit is the number of craft in the list
    // and not the number of tags.
    EXPECT_EQ(launch(launch_from_bay, 3, target), nullptr);  // three craft in the bays
}

TEST_F(Factory, EscapePodsPastThePodListLogTheBoundsLine) {
    // The launcher moves sideways along y while the pod tag points along x. The pod takes over the
    // launcher's speed but not its direction, so all 40 units lie along x.
    carrier_object->velocity = vec3d(0, 30, 0);
    object_core* pod = launch(launch_escape_pod, 0);
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(V(pod->class_index), t_pod);
    EXPECT_NEAR(V(pod->velocity.x), 40, 1e-3);  // launcher speed 30 + pod cruise 10 along the tag
    // The new pod is linked directly behind its launcher in the region's list.
    EXPECT_EQ(dynamic_resolve(V(carrier_object->next)), pod);
    qvtest::start_log();
    // The model has a second pod tag but the class list only one entry, so index 1 passes the tag
    // check and fails at the list, with a log line naming the index and the count.
    EXPECT_EQ(launch(launch_escape_pod, 1), nullptr);
    EXPECT_NE(qvtest::stop_log().find("LAUNCH_POD from MUL/MIL CARRIER.3D: bounds overflow in class list reference (1 of 1)"),
              std::string::npos);
    // The damage code's pods go through the same launch.
    dynamic* again = factory_launch_pod(*carrier_object, launch_escape_pod, 0, nullptr);
    // Index 0 was launched before and launches again: the launch itself does not use up the pod.
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(V(again->class_index), t_pod);
}

TEST_F(Factory, ObjectsBesideTheLauncherAndCargoUnits) {
    struct row {
        int kind;
        vec3d at;
    };
    // Carrier radius 100 + pod radius 5.
    for (row r : {row{9, {105, 0, 0}}, row{10, {-105, 0, 0}}, row{11, {0, 105, 0}}, row{12, {0, -105, 0}}}) {
        SCOPED_TRACE(r.kind);
        // The name is in lower case while the class list has "POD.3D", so the lookup has to ignore
        // case.
        object_core* o = launch(r.kind, 0, nullptr, 0, "pod.3d");
        ASSERT_NE(o, nullptr);
        EXPECT_NEAR(V(o->position.x), r.at.x, 1e-3);
        EXPECT_NEAR(V(o->position.y), r.at.y, 1e-3);
        // The object's first axis points straight away from the launcher, whichever side it was
        // placed on.
        EXPECT_NEAR(vec3d_dot(o->transform.axis(0), vec3d_normalize(r.at)), 1, 1e-4);
    }
    dynamic* trooper = launch(9, 0, nullptr, 0, "TROOPER.3D")->as_dynamic();
    EXPECT_EQ(V(trooper->person_id), 7);
    for (int kind : {13, 14}) {
        object_core* unit = launch(kind, 1);
        ASSERT_NE(unit, nullptr);
        // The two kinds differ only in the cargo type they make. Index 1 is the last that works;
        // the launch with index 2 below gives nothing.
        EXPECT_EQ(V(unit->class_index), kind == 13 ? t_cargo1 : t_cargo2);
        EXPECT_EQ(V(unit->caste), 19);
        EXPECT_EQ(V(unit->race), 0);
    }
    EXPECT_EQ(launch(13, 2), nullptr);
}

TEST_F(Factory, ThrownItemsLeaveFromTheEyesWithoutAHeldItem) {
    dynamic* person = object(t_trooper, space());
    dynamic* target = owned(object(t_fighter, space()), 5);
    const int32_t refire = person->refire_ms;
    // Without a held item this kind has no place to launch from and returns null, but the thrower
    // is still charged the 300 ms reload time.
    EXPECT_EQ(launch_object(space(), launch_hand_object, 0, target, person, 0, "GRENADE.3D", 1.0f, 0), nullptr);
    EXPECT_EQ(V(person->refire_ms), refire + 300);
    // The same item from the same person with the thrown kind does launch, because it starts at
    // the eyes and needs no held item.
    object_core* thrown = launch_object(space(), launch_thrown, 2, target, person, 0, "GRENADE.3D", 0.5f, 0);
    ASSERT_NE(thrown, nullptr);
    EXPECT_NEAR(V(thrown->position.z), 1.2, 1e-4);  // the eye height of a standing person
    EXPECT_GT(V(thrown->velocity.x), 0);
    EXPECT_EQ(dynamic_resolve(V(thrown->as_dynamic()->target)), target);
    // One flash pair and one radio line after two calls: the refused launch left neither a mark on
    // the thrower nor a warning to the target.
    EXPECT_EQ(flashes(person), (std::vector<std::string>{"5 0.50", "11 0.50"}));
    EXPECT_EQ(radio_lines, std::vector<std::string>{"pilot 5 PILOT_DETECT_INCOMING"});
}

}  // namespace
