// Objects from their class: set_class and dynamic::init over a small class
// world built in code (definitions, a class tree with hardpoint lists, and
// model groups whose trees carry the tags).
#include <gtest/gtest.h>

#include <type_traits>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/model_tags.h"
#include "dynamics/object.h"
#include "dynamics/object_setup.h"
#include "dynamics/relations.h"
#include "gamedata/gamedata.h"
#include "render/render.h"
#include "tests/dynamics/tag_fixture.h"
#include "world/world.h"

namespace {

// A copy of a value, so that the test macros never bind a reference to a
// packed record field.
#define V(x) (static_cast<std::remove_cvref_t<decltype(x)>>(x))

using platform::handle32;

// Definitions (object types) and the class tree's 1-based indexes.
enum : int16_t { t_nothing, t_carrier, t_fighter, t_missile, t_alt, t_mismatch, t_big };
// These number the class tree from 1, in the order of the classes vector in SetUp, while the t_
// values index objdef_table from 0. SMALL has no definition of its own, so the two numberings part
// after the missile: t_alt is 4 but c_alt is 5. Keep both enums in step with SetUp.
enum : uint16_t { c_carrier = 1, c_fighter, c_missile, c_small, c_alt, c_mismatch, c_big };

// One hardpoint list entry: a count followed by a reference into the class tree, so cls takes a c_
// value, not a t_ value.
class_var_desc entry(int16_t count, uint16_t cls) {
    return class_var_desc::structure({class_var_desc::number(count), class_var_desc::class_ref(cls)});
}
class_var_desc list_of(std::vector<class_var_desc> entries) { return class_var_desc::list(std::move(entries)); }
// A list of n separate entries with count 1. The length of the list is what gets matched against
// the number of tags for turrets and mounts.
class_var_desc same(int n, uint16_t cls) { return list_of(std::vector<class_var_desc>(size_t(n), entry(1, cls))); }

// Adds n tags of one kind, each with its own pair of points: tag i starts at x = i and its second
// point lies one unit further along the model's z.
void tags(zrModel& node, int kind, int n) {
    for (int i = 0; i < n; ++i) add_tag(node, kind, {float(i), 0, 0}, {float(i), 0, 1});
}

int32_t clock_now() { return 4321; }
int mp_calls = 0;
// Counts its calls as well as giving ids, so the first id is 701 and a test can tell whether the
// hook ran at all.
uint16_t assign(dynamic*) { return uint16_t(++mp_calls + 700); }

class ObjectInit : public testing::Test {
protected:
    // Builds the world in dependency order: definitions, then the class tree that refers to them
    // by index, then the model groups that the definitions' names lead to, and last the region
    // that objects are placed in.
    void SetUp() override {
        // The models here come from plain new, so the release hook has to be a matching delete.
        model_release = [](zrModel* m) { delete m; };
        dynamics_import.world_clock = clock_now;
        mp_calls = 0;
        const char* names[] = {"NOTHING.3D", "CARRIER.3D", "FIGHTER.3D", "MISSILE.3D", "ALT.3D", "MISMATCH.3D", "BIG.3D"};
        const int16_t types[] = {1, 24, 22, 1, 22, 23, 24};
        // Most values are derived from the index i, so a field copied from the wrong definition
        // shows up as a wrong number: the fighter, i = 2, must end with shield 200, armour 1002
        // and refire time 302.
        for (int i = 0; i < 7; ++i) {
            objdef d{};
            d.class_type = types[i];
            d.shield_base = 100 * i;
            d.hull_base = 1000 + i;
            d.reload_ms = 300 + i;
            d.cruise_speed = 50 * i;
            d.surface_speed = 2000;
            d.lifetime_ms = 9000;
            d.blast_strength = 0x00070123;  // first int16 0x123
            // Here -1 stands for not measured yet; model_bottom_offset replaces it on first use.
            // The counts on the next line start at -1 in the same way and are filled in by the
            // first object of the class.
            d.bottom_distance = -1;
            d.turret_count = d.mount_count = d.tube_count = d.bay_count = d.pod_count = -1;
            objdef_table.push_back(d);
            object_class_list.push_back({names[i], "", 0});
        }
        objdef_count = 7;
        // The number before each list selects what it equips: 3 the missile stock, 4 the bay
        // craft, 2 the turrets and 1 the gun mounts. MISMATCH lists two turrets against three tags
        // in its model and three mounts against two. FIGHTER and ALT both name SMALL as their
        // parent, which makes them the candidates when a bay entry asks for SMALL.
        std::vector<class_desc> classes = {
            {"CARRIER", 1101, t_carrier, {},
             {{3, list_of({entry(4, c_missile), entry(4, c_missile), entry(2, c_missile), entry(2, c_missile),
                           entry(1, c_missile)})},
              {4, list_of({entry(2, c_fighter), entry(3, c_small)})},
              {2, same(4, c_missile)},
              {1, same(2, c_missile)}}},
            {"FIGHTER", 1201, t_fighter, {c_small}},
            {"MISSILE", 1601, t_missile},
            {"SMALL", 120, 0},
            {"ALT", 1202, t_alt, {c_small}},
            {"MISMATCH", 1301, t_mismatch, {}, {{2, same(2, c_missile)}, {1, same(3, c_missile)}}},
            {"BIG", 1401, t_big, {}, {{2, same(10, c_missile)}}},
        };
        auto bytes = class_file_bytes(classes);
        ASSERT_TRUE(bytes.has_value());
        ASSERT_EQ(class_read(*bytes, "V(objclass.dat)"), "");

        // The carrier: tubes and bays on the hull, the cockpit on the bridge,
        // four turrets and two guns on a deck.
        auto* carrier = new zrModel();
        tags(*carrier, TAG_MISSILE, 2);
        tags(*carrier, TAG_SHIP, 2);
        auto* bridge = new zrModel();
        zrMatrix at;
        at.setTranslation({0, 3, 0});
        // The cockpit tag at (0, 1, 2) under this pivot comes to (0, 4, 2) in model axes. World
        // axes take model z, minus x and y in that order, which gives the (2, 0, 4) checked in
        // CarrierTablesInListOrder.
        bridge->setPivotMatrix(&at);
        add_tag(*bridge, TAG_COCKPIT, {0, 1, 2});
        auto* deck = new zrModel();
        add_tag(*deck, TAG_TURRET, {0, 0, 0}, {1, 0, 0});  // first axis along world -y
        // Together with the tag above this makes four turret tags, the same number as the
        // carrier's turret list; a different total would leave the carrier without turrets.
        tags(*deck, TAG_TURRET, 3);
        tags(*deck, TAG_GUN, 2);
        carrier->addChild(bridge);
        carrier->addChild(deck);
        add_group("CARRIER.3D", carrier);

        auto* fighter = new zrModel();
        tags(*fighter, TAG_GUN, 1);
        tags(*fighter, TAG_POD, 1);
        tags(*fighter, TAG_COCKPIT, 2);
        add_group("FIGHTER.3D", fighter);
        add_group("MISSILE.3D", new zrModel());
        add_group("ALT.3D", new zrModel());
        auto* mismatch = new zrModel();
        tags(*mismatch, TAG_TURRET, 3);
        tags(*mismatch, TAG_GUN, 2);
        add_group("MISMATCH.3D", mismatch);
        auto* big = new zrModel();
        tags(*big, TAG_TURRET, 10);
        add_group("BIG.3D", big);
        space.init();
        // Objects made without a launcher take their race from the region, so this 4 reappears in
        // the identity and set_class tests.
        space.race = 4;
    }

    // Objects go first, while the groups, handles and definitions they refer to still exist. The
    // groups are flushed one at a time until none is left, and model_release is cleared only after
    // that. The imports and the multiplayer flag are globals and would otherwise carry over into
    // the next test.
    void TearDown() override {
        objects.clear();
        while (group_flush_one()) {
        }
        object_handles_reset();
        class_free_all();
        objdefs_free();
        model_release = nullptr;
        dynamics_import = {};
        multiplayer_program = false;
    }

    // The group's name has to equal the one in object_class_list, since that is how a class finds
    // its model. The radius of 12.5 is what set_class copies into the object.
    void add_group(const char* name, zrModel* root) {
        object_group* g = group_create(name);
        g->model = model_handles().insert(root);
        g->radius = 12.5f;
        group_link(g);
    }

    // The fixture owns the object until TearDown. The vector may grow and move its unique_ptrs,
    // but the objects stay where they are, so a launcher or an earlier object remains valid while
    // more are made.
    dynamic* make(int type, dynamic* launcher = nullptr, bool keep = false, bool mp = false) {
        objects.push_back(std::make_unique<dynamic>());
        return objects.back()->init(&space, type, launcher, keep, mp);
    }

    region space;
    std::vector<std::unique_ptr<dynamic>> objects;
};

// Views a block as an array of T. T must be the record type the block was filled with, and the
// caller keeps the index within the table's count.
template <typename T>
const T* table(handle32 h) {
    return reinterpret_cast<const T*>(block_bytes(h).data());
}

// Sizes are checked through the byte length of each block, so a missing table counts as zero
// records. Each row is the first object of its class in this test, which means the counting from
// the model happens here.
TEST_F(ObjectInit, HardpointTablesFromTheClassAndItsModel) {
    struct row {
        int type;
        int tracked, tubes, kinds, total, bays, capacity, turrets, mounts, pods;
    };
    // For the carrier, kinds is the five stock entries, total is 13 / 2 rounded down to 6, and
    // capacity is 2 + 3 craft. The mismatching class tracks 6 + 2 = 8, because its two gun tags
    // are counted before the list is found not to fit.
    const row rows[] = {
        // 6 + 2 missiles + 2 bays + 2 x 4 turrets + 2 mounts; 13 missiles halved.
        {t_carrier, 20, 2, 5, 6, 2, 5, 4, 2, 0},
        // A gun without a mount list: no mounts and nothing tracked for it.
        {t_fighter, 6, 0, 0, 0, 0, 0, 0, 0, 1},
        // Three turret tags, two list entries: no turrets; two gun tags,
        // three entries: no mounts, but the list was there.
        {t_mismatch, 8, 0, 0, 0, 0, 0, 0, 0, 0},
        // 6 + 2 x 10 stops at 24.
        {t_big, 24, 0, 0, 0, 0, 0, 10, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.type);
        dynamic* d = make(r.type);
        const objdef& def = objdef_table[size_t(r.type)];
        EXPECT_EQ(V(d->tracked_count), V(r.tracked));
        // A tracked entry takes 4 bytes, so the carrier's 20 need 80. The other factors are record
        // sizes too: 12 for a tube, 2 for a bay slot, 157 for a turret and 86 for a mount.
        EXPECT_EQ(block_bytes(V(d->tracked)).size(), size_t(V(r.tracked)) * 4);
        EXPECT_EQ(block_bytes(V(d->tubes)).size(), size_t(V(r.tubes)) * 12);
        EXPECT_EQ(V(d->missile_kinds), V(r.kinds));
        EXPECT_EQ(V(d->missile_total), V(r.total));
        EXPECT_EQ(block_bytes(V(d->bay_slots)).size(), size_t(V(r.bays)) * 2);
        EXPECT_EQ(V(d->bay_capacity), V(r.capacity));
        EXPECT_EQ(block_bytes(V(d->turrets)).size(), size_t(V(r.turrets)) * 157);
        EXPECT_EQ(block_bytes(V(d->mounts)).size(), size_t(V(r.mounts)) * 86);
        EXPECT_EQ(V(d->class_byte_1543), V(r.pods));
        // The definition now holds the final count instead of -1. For the mismatching class that
        // is 0, which later objects take as settled.
        EXPECT_EQ(V(def.turret_count), V(r.turrets));
        EXPECT_EQ(V(def.pod_count), V(r.pods));
        // A dynamic must not carry the shot flag, which set_class does leave on a plain
        // object_core.
        EXPECT_EQ(V(d->flags) & (object_is_dynamic | object_is_shot | object_placed), object_is_dynamic | object_placed);
        EXPECT_EQ(V(d->shield), 100 * V(r.type));
        EXPECT_EQ(V(d->mp_sent_shield_max), 100 * V(r.type));
        EXPECT_EQ(V(d->armour_max), 1000 + V(r.type));
        EXPECT_EQ(V(d->refire_ms), 300 + V(r.type));
        EXPECT_EQ(class_tree_from_handle(V(d->class_entry)), class_lookup_by_type(V(r.type)));
        EXPECT_EQ(d->definition(), &def);
    }
}

TEST_F(ObjectInit, CarrierTablesInListOrder) {
    dynamic* d = make(t_carrier);
    const auto* stock = table<missile_stock_entry>(d->missile_stock);
    // Entries of the same missile class are not merged, and the counts stay as listed: the halving
    // applies to missile_total alone.
    const int16_t counts[] = {4, 4, 2, 2, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(V(stock[i].count), counts[i]);
        EXPECT_EQ(V(stock[i].missile_class), t_missile);
    }
    const auto* slots = table<int16_t>(d->bay_slots);
    // A new carrier's bay slots hold -1, not a craft index, as 0 would name the first entry of
    // bay_craft.
    EXPECT_EQ(slots[0], -1);
    EXPECT_EQ(slots[1], -1);
    // Two fighters, then three of one concrete class below SMALL, the same for all three.
    const auto* bays = table<bay_entry>(d->bay_craft);
    EXPECT_EQ(V(bays[0].craft_class), t_fighter);
    EXPECT_EQ(V(bays[1].craft_class), t_fighter);
    EXPECT_TRUE(bays[2].craft_class == t_fighter || bays[2].craft_class == t_alt);
    // The choice below SMALL is made once for the entry and not once for each craft, so all three
    // must agree whichever class came up.
    EXPECT_EQ(V(bays[3].craft_class), V(bays[2].craft_class));
    EXPECT_EQ(V(bays[4].craft_class), V(bays[2].craft_class));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(V(bays[i].state), 0);
    const auto* turrets = table<turret_entry>(d->turrets);
    // The tag's direction is model x, which is world -y, and the turret's first axis has to follow
    // it.
    const vec3d forward = turrets[0].mount.axis(0);
    EXPECT_NEAR(V(forward.x), 0, 1e-6);
    EXPECT_NEAR(V(forward.y), -1, 1e-6);
    EXPECT_NEAR(V(forward.z), 0, 1e-6);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(V(turrets[i].weapon_class), t_missile);
    EXPECT_EQ(table<mount_entry>(V(d->mounts))[1].weapon_class, t_missile);
    // The one cockpit tag: its first point, on the bridge, in world axes.
    const vec3d cockpit = objdef_cockpit_point(objdef_table[t_carrier]);
    EXPECT_NEAR(V(cockpit.x), 2, 1e-5);
    EXPECT_NEAR(V(cockpit.y), 0, 1e-5);
    EXPECT_NEAR(V(cockpit.z), 4, 1e-5);
    // The class's tag tables: 48 bytes a tag.
    const objdef& def = objdef_table[t_carrier];
    EXPECT_EQ(block_bytes(V(def.tube_data)).size(), 2 * tag_pair_bytes);
    EXPECT_EQ(block_bytes(V(def.turret_mounts)).size(), 4 * tag_pair_bytes);
    EXPECT_EQ(block_bytes(V(def.mount_data)).size(), 2 * tag_pair_bytes);
}

TEST_F(ObjectInit, LaterObjectsUseTheClassCachesAndADroppedTableStaysDropped) {
    dynamic* first = make(t_carrier);
    // Kept for comparison: the second carrier must leave this handle as it is, which shows the tag
    // table was not built again.
    const handle32 tube_tags = objdef_table[t_carrier].tube_data;
    // A tag added to the model now is not seen: the class counted once.
    tags(*group_model(group_from_handle(first->group)), TAG_MISSILE, 1);
    dynamic* second = make(t_carrier);
    EXPECT_EQ(V(objdef_table[t_carrier].tube_data), tube_tags);
    EXPECT_EQ(block_bytes(V(second->tubes)).size(), block_bytes(V(first->tubes)).size());
    // The tube count is shared through the class, but each object needs a block of its own, or one
    // carrier's tubes would change with another's.
    EXPECT_NE(V(second->tubes), V(first->tubes));
    EXPECT_EQ(V(second->tracked_count), V(first->tracked_count));
    EXPECT_EQ(std::memcmp(block_bytes(V(second->turrets)).data(), block_bytes(V(first->turrets)).data(), 4 * 157), 0);

    // The mismatching class lost its turrets and mounts for good: the
    // second object does not even count the mount list.
    EXPECT_EQ(V(make(t_mismatch)->tracked_count), 8);
    dynamic* again = make(t_mismatch);
    // With mount_count at 0 the two gun tags no longer add to the tracked count, so it falls from
    // 8 to the bare 6.
    EXPECT_EQ(V(again->tracked_count), 6);
    EXPECT_EQ(V(objdef_table[t_mismatch].turret_count), 0);
    EXPECT_EQ(V(objdef_table[t_mismatch].mount_count), 0);
    EXPECT_FALSE(again->turrets);
}

TEST_F(ObjectInit, IdentityIsKeptOnlyWhenAsked) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        // The object is created by hand because the identity fields must be set before init runs,
        // and make would call init at once.
        objects.push_back(std::make_unique<dynamic>());
        dynamic* d = objects.back().get();
        d->owner_slot = 5;
        d->person_id = 7;
        d->script_id_main = 11;
        d->script_id_alt = 12;
        d->flight_group = 13;
        d->init(&space, t_fighter, nullptr, keep, false);
        EXPECT_EQ(V(d->owner_slot), keep ? 5 : -1);
        EXPECT_EQ(V(d->person_id), keep ? 7 : -1);
        EXPECT_EQ(V(d->script_id_main), keep ? 11 : 0);
        EXPECT_EQ(V(d->script_id_alt), keep ? 12 : 0);
        EXPECT_EQ(V(d->flight_group), keep ? 13 : 0);
        EXPECT_EQ(V(d->order), 1);
        EXPECT_EQ(V(d->state), 7);
        EXPECT_EQ(V(d->maneuver), 2);
        EXPECT_EQ(V(d->skill), -1);
        EXPECT_EQ(V(d->condition), 100);
        EXPECT_EQ(V(d->goal_region), -1);
        EXPECT_EQ(V(d->posture), 255);
        EXPECT_EQ(V(d->stamina), 60000);
        EXPECT_EQ(V(d->air), 1800000);
        EXPECT_EQ(V(d->animation_start), 4321);
        EXPECT_EQ(V(d->mp_nav_reference_id), -1);
        EXPECT_EQ(V(d->state_bits), state_initialised);
        // The first countdown is drawn from 4000 up to but not including 10000, so only the range
        // can be checked; the period must start equal to whatever was drawn.
        EXPECT_GE(V(d->think_countdown), 4000);
        EXPECT_LT(V(d->think_countdown), 10000);
        EXPECT_EQ(V(d->think_period), V(d->think_countdown));
        EXPECT_EQ(V(d->race), 4);
        EXPECT_EQ(V(d->caste), 0);
    }
}

TEST_F(ObjectInit, ALauncherPassesSideFlightGroundAndEnemies) {
    dynamic* carrier = make(t_carrier);
    dynamic* enemy = make(t_missile);
    dynamic* friend_ = make(t_missile);
    carrier->race = 2;
    carrier->caste = 3;
    carrier->flight_group = 9;
    // Only the lower two bits are handed on: 0x07 on the carrier becomes 0x03 on the fighter.
    carrier->ground_bits = 0x07;
    carrier->ground_lift = 1.5f;
    carrier->speed = 40;
    carrier->add_relation(enemy, true);
    carrier->add_relation(friend_, false);

    dynamic* fighter = make(t_fighter, carrier);
    EXPECT_EQ(V(fighter->race), 2);
    EXPECT_EQ(V(fighter->caste), 3);
    EXPECT_EQ(V(fighter->flight_group), 9);
    EXPECT_EQ(V(fighter->ground_bits), 0x03);
    EXPECT_EQ(V(fighter->ground_lift), 1.5f);
    EXPECT_EQ(head_resolve(V(fighter->home)), carrier);
    EXPECT_EQ(head_resolve(V(fighter->grace_object)), carrier);
    // The launcher's 40 plus the class's own slow speed, 2000 per mille or 2.
    EXPECT_FLOAT_EQ(V(fighter->speed), 42.0f);
    const relation_node* hostile = fighter->find_relation(enemy);
    ASSERT_NE(hostile, nullptr);
    EXPECT_EQ(V(hostile->hostile), 1);
    // Only hostile relations are inherited; the friendly one stays with the carrier.
    EXPECT_EQ(fighter->find_relation(friend_), nullptr);
}

TEST_F(ObjectInit, OnlyTheMultiplayerProgramAssignsNetworkIds) {
    dynamics_import.mp_assign_id = assign;
    EXPECT_EQ(V(make(t_fighter, nullptr, false, true)->mp_id), 701);
    EXPECT_EQ(V(make(t_fighter, nullptr, false, false)->mp_id), 0);
    // One call for three objects: without the mp argument the hook is not asked, and without a
    // hook the id stays 0 even when the argument is set.
    EXPECT_EQ(mp_calls, 1);
    dynamics_import.mp_assign_id = nullptr;  // the single-player program
    EXPECT_EQ(V(make(t_fighter, nullptr, false, true)->mp_id), 0);
}

TEST_F(ObjectInit, SetClassWithoutAndWithAMovingLauncher) {
    for (bool mp : {false, true}) {
        SCOPED_TRACE(mp);
        multiplayer_program = mp;
        object_core shot;
        // Marker values for the two fields that only the multiplayer program writes. It replaces
        // them with the tick clock's 9876 and 0, while the single-player program must leave 77 and
        // 5 alone.
        shot.stamp = 77;
        shot.ground_height = 5;
        // A shot's stamp is on the tick clock the messages carry, not the
        // game clock.
        tick_clock_ms = 9876;
        shot.set_class(&space, t_missile, nullptr);
        tick_clock_ms = 0;
        EXPECT_EQ(V(shot.race), 4);
        EXPECT_EQ(V(shot.caste), 0);
        EXPECT_FALSE(shot.home);
        EXPECT_FALSE(shot.grace_object);
        EXPECT_EQ(V(shot.grace_ms), 3000);
        EXPECT_FLOAT_EQ(V(shot.speed), 2.0f);  // the slow speed, per mille
        EXPECT_EQ(V(shot.flags), object_placed | object_is_shot);
        EXPECT_EQ(V(shot.life), life_active);
        EXPECT_EQ(V(shot.hit_points), 255);
        EXPECT_EQ(V(shot.class_index), t_missile);
        EXPECT_EQ(V(shot.lifetime), 9000);
        EXPECT_EQ(V(shot.damage), 0x123);
        EXPECT_EQ(V(shot.radius), 12.5f);
        EXPECT_EQ(group_from_handle(V(shot.group))->name, "MISSILE.3D");
        EXPECT_EQ(V(shot.stamp), mp ? 9876 : 77);
        EXPECT_EQ(V(shot.ground_height), mp ? 0.f : 5.f);

        object_core launcher;
        launcher.race = 6;
        launcher.caste = 2;
        launcher.speed = 300;
        launcher.ground_height = 8;
        object_core missile;
        missile.set_class(&space, t_missile, &launcher);
        EXPECT_EQ(V(missile.race), 6);
        EXPECT_EQ(V(missile.caste), 2);
        // The launcher's speed is added to the class's 2, so a missile never starts slower than
        // the ship that fires it forward.
        EXPECT_FLOAT_EQ(V(missile.speed), 302.0f);
        EXPECT_EQ(head_resolve(V(missile.home)), &launcher);
        EXPECT_EQ(V(missile.ground_height), mp ? 8.f : 0.f);
    }
}

// The object is put together by hand, without init, so bottom_distance is still -1 and the first
// call has to measure the model.
TEST_F(ObjectInit, BottomOffsetIsMeasuredOncePerClassButEveryTimeForPersons) {
    auto* body = new zrModel();
    body->boundsMin = {-1, -2, -1};
    body->boundsMax = {1, 2, 1};
    body->position = {0, 0.5f, 0};
    dynamic d;
    d.flags = object_placed | object_is_dynamic;
    d.class_index = t_carrier;
    d.objdef = objdef_handle(t_carrier);
    d.model = model_handles().insert(body);
    EXPECT_FLOAT_EQ(d.model_bottom_offset(), 1.5f);  // 2 below the origin, less its lift
    body->boundsMin.y = -5;
    EXPECT_FLOAT_EQ(d.model_bottom_offset(), 1.5f);  // kept in the definition
    EXPECT_FLOAT_EQ(V(objdef_table[t_carrier].bottom_distance), 1.5f);

    objdef_table[t_carrier].class_type = 5;  // a person: measured again each call
    EXPECT_FLOAT_EQ(d.model_bottom_offset(), 4.5f);
    // The bottom now comes out as 0 - 1 = -1, the same value that marks a definition as not
    // measured, which is why 0 is given instead.
    body->boundsMin.y = 0;
    body->position.y = 1;  // exactly -1: stored as 0
    EXPECT_FLOAT_EQ(d.model_bottom_offset(), 0.f);
}

// A plain TEST without the fixture: it needs no classes or models, only bare objects. Because no
// TearDown follows, it resets the object handles itself at the end.
TEST(ObjectPlacement, DirectionsAndOffsets) {
    struct row {
        vec3d direction, x, y, z;
    };
    // The first column is the direction scaled to length 1 and the second is horizontal, at a
    // right angle to it. Close to the vertical that second axis would be poorly defined, so (0.01,
    // 0, 1) snaps to straight up.
    const row rows[] = {
        {{2, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, -3, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0.01, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},      // near vertical: fixed columns
        {{0.01, 0, -1}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const row& r : rows) {
        obj_transform t;
        obj_transform_set_direction(t, r.direction);
        for (int c = 0; c < 3; ++c) {
            const vec3d want = c == 0 ? r.x : c == 1 ? r.y : r.z;
            const vec3d got = t.axis(c);
            EXPECT_NEAR(V(got.x), V(want.x), 1e-6);
            EXPECT_NEAR(V(got.y), V(want.y), 1e-6);
            EXPECT_NEAR(V(got.z), V(want.z), 1e-6);
        }
    }

    // A point of a turned anchor's frame, facing a second point of it.
    dynamic anchor;
    anchor.transform.set_axis(0, 0, 1, 0);  // forward along world y
    anchor.transform.set_axis(1, -1, 0, 0);
    anchor.transform.origin = {100, 0, 0};
    anchor.flags = object_placed | object_is_dynamic;
    dynamic object;
    object.flags = object_placed | object_is_dynamic;
    // The anchor's forward is world y, so local (10, 0, 0) becomes (100, 10, 0) and the point to
    // face becomes (100, 20, 0). The object therefore looks along +y, and its position, transform
    // origin and tick start must all agree.
    dynamic::place_at_local_offset(&anchor, &object, {10, 0, 0}, {20, 0, 0});
    EXPECT_NEAR(V(object.position.x), 100, 1e-9);
    EXPECT_NEAR(V(object.position.y), 10, 1e-9);
    EXPECT_EQ(V(object.transform.origin.y), V(object.position.y));
    EXPECT_EQ(V(object.tick_start.y), 10);
    EXPECT_NEAR(V(object.transform).axis(0).y, 1, 1e-6);

    object_core a, b;
    a.radius = 2;
    b.radius = 3;
    b.position = {10, 0, 0};
    // The centres are 10 apart and the radii 2 and 3 come off, leaving 5. A null object gives a
    // huge distance, so it loses any search for the nearest.
    EXPECT_FLOAT_EQ(a.surface_distance(&b), 5.f);
    EXPECT_FLOAT_EQ(a.surface_distance(nullptr), float(0x3FFFFFFF));
    EXPECT_FALSE(a.in_space());  // no region
    for (int i = 0; i < 50; ++i) {
        // The shell from 100 to 200 is cut into 4 steps of 25, and a point lies on the lower edge
        // of a step, so 200 itself is not among the accepted lengths. The draw is random, hence
        // the repeats.
        const vec3d p = random_point_in_shell(100, 200, 4);
        const float length = vec3d_length(p);
        EXPECT_TRUE(std::abs(length - 100) < 1e-3 || std::abs(length - 125) < 1e-3 || std::abs(length - 150) < 1e-3 ||
                    std::abs(length - 175) < 1e-3)
            << length;
    }
    object_handles_reset();
}

}  // namespace
