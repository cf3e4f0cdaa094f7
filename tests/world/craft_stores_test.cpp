// The player's craft stores: slots by kind of craft, what feeds each mount,
// emptying and launch kinds, the classes items launch, empty stores with dual
// weapons, the mean component condition, the asset of player-owned objects,
// the turret arrays, the EMD and the personnel id ranges.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/world/world_fixture.h"
#include "world/craft_stores.h"
#include "world/region_update.h"

namespace {

class CraftStores : public qvtest::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        item_class_index_reset();
        object_class_list.assign(8, object_class_entry{});
        object_class_list[3].name = "probe.3d";
        object_class_list[4].name = "SAM_ACM.3D";
        object_class_list[4].flags = 0x400 | 0x1000;  // a dual weapon
        object_class_list[5].name = "OTS_RANDOM.3D";
        object_class_list[6].name = "MINE_CRAB.3D";
        object_class_list[6].flags = 0x1000;
        GAMER_CLASS& g = make_gamer();
        for (int i = 0; i < 20; ++i) g.weapon_items[i] = 9999;
        for (int i = 0; i < 10; ++i) {
            g.extra_weapon_items[i] = 9999;
            for (int k = 0; k < 16; ++k) g.fc[k].weapons[i] = g.oc[k].weapons[i] = 9999;
        }
        craft_store_import = {};
    }
    void TearDown() override {
        if (asset_handle) asset_class_handles.erase(asset_handle);
        object_class_list.clear();
        item_class_index_reset();
        craft_store_import = {};
        WorldFixture::TearDown();
    }
    void use_asset(AssetClass& a) {
        asset_handle = asset_class_handles.insert(&a);
        gamer->asset_cache = asset_handle;
    }
    static void feed(craft_record& c, int mount, int store_slot) { c.targets()[size_t(mount)].store_slot = uint8_t(store_slot); }

    platform::handle32 asset_handle;
};

TEST_F(CraftStores, ItemsLaunchTheirClassesFoundOnceWithoutCase) {
    struct row {
        int item, index;
    };
    for (const row& r : {row{196, 3}, row{197, 3}, row{198, 3}, row{438, 5}, row{404, 4}, row{257, 0}, row{9999, 0},
                         row{12, 0}}) {
        EXPECT_EQ(item_class_index(r.item), r.index) << r.item;
    }
    // A found index is kept; a missing class is looked for again.
    object_class_list[3].name = "OTHER.3D";
    object_class_list[7].name = "ATA_CLUSTER.3D";
    EXPECT_EQ(item_class_index(196), 3);
    EXPECT_EQ(item_class_index(257), 7);
}

TEST_F(CraftStores, StoreSlotsByKindOfCraft) {
    gamer->weapon_items[0] = 404;
    gamer->weapon_items[19] = 257;
    gamer->extra_weapon_items[0] = 287;
    gamer->extra_weapon_items[9] = 288;
    gamer->fc[1].weapons[9] = 401;
    gamer->oc[2].weapons[0] = 402;
    struct row {
        int slot_of_craft, store_slot, raw;
    };
    const row rows[] = {
        {0, 0, 404},  {0, 19, 257},  {0, 20, 287}, {0, 29, 288}, {0, 30, -1},  {0, -1, -1},
        {2, 9, 401},  {2, 0, 9999},  {2, 10, -1},  {35, 0, 402}, {35, 10, -1}, {20, 0, -1},
        {50, 0, -1},  {66, 0, -1},
    };
    for (const row& r : rows) {
        craft_record& c = *craft_record_at(r.slot_of_craft);
        EXPECT_EQ(c.store_item_raw(r.store_slot), r.raw) << r.slot_of_craft << " " << r.store_slot;
        EXPECT_EQ(c.store_item(r.store_slot), r.raw == -1 ? 9999 : r.raw);
    }
}

TEST_F(CraftStores, MountsNameTheirStoreSlotsAndFiringEmptiesThem) {
    craft_record& carrier = *craft_record_at(0);
    gamer->weapon_items[3] = 404;
    gamer->extra_weapon_items[2] = 287;
    feed(carrier, 1, 3);
    feed(carrier, 2, 22);
    feed(carrier, 3, 31);
    EXPECT_EQ(carrier.mount_item(1), 404);
    EXPECT_EQ(carrier.mount_item(2), 287);
    EXPECT_EQ(carrier.mount_item(0), 9999);  // slot 0 names no store slot
    EXPECT_EQ(carrier.mount_launch_kind(0), 0);
    EXPECT_EQ(carrier.mount_launch_kind(1), 4);
    EXPECT_EQ(carrier.mount_launch_kind(2), 8);
    EXPECT_EQ(carrier.mount_launch_kind(3), 0);
    EXPECT_EQ(carrier.mount_launch_kind(9), 0);  // no such target slot

    // The carrier's launchers are reloaded by the command state; without it they stay empty.
    static std::vector<int> reloaded;
    reloaded.clear();
    craft_store_import.reload_launcher = [](int slot) { reloaded.push_back(slot); };
    carrier.consume_mount_item(1);
    EXPECT_EQ(reloaded, std::vector<int>{3});
    EXPECT_EQ(int{gamer->weapon_items[3]}, 404);
    carrier.consume_mount_item(2);
    EXPECT_EQ(int{gamer->extra_weapon_items[2]}, 9999);

    craft_record& fighter = *craft_record_at(4);
    gamer->fc[3].weapons[5] = 401;
    feed(fighter, 0, 5);
    EXPECT_EQ(fighter.mount_launch_kind(0), 4);
    fighter.consume_mount_item(0);
    EXPECT_EQ(int{gamer->fc[3].weapons[5]}, 9999);

    // A support craft has no stores, yet its target slot gives a missile launch.
    craft_record& shuttle = *craft_record_at(18);
    feed(shuttle, 0, 5);
    EXPECT_EQ(shuttle.mount_launch_kind(0), 4);
    EXPECT_EQ(shuttle.mount_item(0), -1);
}

TEST_F(CraftStores, EmptyStoresIgnoreDualWeaponsAndThePairItem) {
    craft_record& carrier = *craft_record_at(0);
    EXPECT_TRUE(carrier.stores_empty(true, true));
    gamer->weapon_items[7] = 404;  // dual
    EXPECT_TRUE(carrier.stores_empty(true, false));
    EXPECT_TRUE(store_item_is_dual_weapon(7));
    EXPECT_FALSE(store_item_is_dual_weapon(-1));
    gamer->weapon_items[8] = 198;
    EXPECT_FALSE(carrier.stores_empty(true, false));
    EXPECT_TRUE(carrier.stores_empty(false, true));
    gamer->extra_weapon_items[4] = 287;
    EXPECT_FALSE(carrier.stores_empty(false, true));

    craft_record& vehicle = *craft_record_at(33);
    EXPECT_TRUE(vehicle.stores_empty(false, false));
    gamer->oc[0].weapons[9] = 404;
    EXPECT_FALSE(vehicle.stores_empty(false, false));  // both flags ignored
    EXPECT_TRUE(craft_record_at(20)->stores_empty(true, true));

    EXPECT_EQ(store_slot_item(20), 9999);
    gamer->items[438] = 1;
    EXPECT_EQ(store_slot_item(20), 9999);
    gamer->items[439] = 2;
    EXPECT_EQ(store_slot_item(20), 438);
    EXPECT_EQ(store_slot_item(7), 404);
    EXPECT_EQ(store_slot_item(21), 9999);
}

TEST_F(CraftStores, ComponentConditionByKindOfCraft) {
    AssetClass asset;
    asset.system_excludes = {1, 2};
    use_asset(asset);
    for (int i = 0; i < 65; ++i) gamer->components[i].condition = 90;
    gamer->components[0].condition = 27;
    gamer->components[1].condition = 0;  // not on this asset
    gamer->components[2].condition = 0;
    EXPECT_EQ(craft_record_at(0)->component_condition(), (27 + 62 * 90) / 63);

    for (int i = 0; i < 12; ++i) gamer->sc[1].components[i].condition = int8_t(i < 6 ? 100 : 50);
    // The carrier is aboard: the player's asset filters the shuttle's components too.
    EXPECT_EQ(craft_record_at(18)->component_condition(), (4 * 100 + 6 * 50) / 10);
    EXPECT_EQ(craft_record_at(50)->component_condition(), 100);

    craft_record& body = *craft_record_at(66);
    body.person_id = 0;
    EXPECT_EQ(body.component_condition(), 100);  // nobody in slot 0
    PERSON_CLASS self;
    self.health = 42;
    *gamer->person_slot(0) = self.handle();
    EXPECT_EQ(body.component_condition(), 42);
    *gamer->person_slot(0) = {};
}

TEST_F(CraftStores, AssetOfAPlayerOwnedObjectAndTheFleetNames) {
    AssetClass own, fighter_a, fighter_b, shuttle, kept;
    std::strcpy(own.class_name, "Carrier");
    std::strcpy(fighter_b.class_name, "Lancer");
    std::strcpy(shuttle.class_name, "Hauler");
    std::strcpy(kept.class_name, "Captured");
    own.fc_classes = {&fighter_a, &fighter_b};
    own.sc_classes = {&shuttle};
    use_asset(own);

    EXPECT_EQ(craft_record::asset_class(*craft_record_at(2)), &own);  // the carrier is aboard
    craft_record_at(0)->slot_state = slot_in_space;
    EXPECT_EQ(craft_record::asset_class(*craft_record_at(2)), &fighter_b);
    EXPECT_EQ(craft_record::asset_class(*craft_record_at(17)), &shuttle);
    EXPECT_EQ(craft_record::asset_class(*craft_record_at(18)), nullptr);  // past the list
    EXPECT_EQ(craft_record::asset_class(*craft_record_at(0)), &own);
    EXPECT_EQ(craft_record::asset_class(*craft_record_at(55)), &own);
    EXPECT_EQ(craft_record::asset_class(*craft_record_at(16)), &own);
    platform::handle32 kept_handle = asset_class_handles.insert(&kept);
    craft_record_at(16)->kept_asset_class = kept_handle;
    EXPECT_EQ(craft_record::asset_class(*craft_record_at(16)), &kept);

    EXPECT_STREQ(fc_asset_name(1), "Lancer");
    EXPECT_STREQ(fc_asset_name(15), "Captured");
    EXPECT_STREQ(sc_asset_name(0), "Hauler");
    EXPECT_STREQ(oc_asset_name(3), "");
    craft_record_at(0)->slot_state = slot_aboard;
    EXPECT_STREQ(sc_asset_name(0), "Carrier");
    asset_class_handles.erase(kept_handle);
}

TEST_F(CraftStores, TurretArraysMapIndicesOntoTheArraysPresent) {
    gamer->power[19] = 5;  // every system of an asset without a power list
    gamer->components[27].condition = 50;
    gamer->components[61].condition = 60;
    gamer->components[62].condition = 70;
    struct row {
        std::vector<int32_t> excluded;
        std::vector<int> by_index;  // indices 0..3
    };
    const row rows[] = {
        {{}, {50, 60, 70, 50}},
        {{27, 61}, {70, 70, 70, 70}},
        {{62}, {50, 60, 50, 60}},
        {{61}, {50, 70, 50, 70}},  // the missing middle array is skipped
        {{27}, {60, 70, 60, 70}},
        {{27, 61, 62}, {100, 100, 100, 100}},
    };
    AssetClass asset;
    use_asset(asset);
    for (const row& r : rows) {
        asset.system_excludes = r.excluded;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(turret_array_efficiency(i), r.by_index[size_t(i)]) << i;
    }
}

TEST_F(CraftStores, StoreListsOfThePlayersCraftAndTheirSync) {
    craft_record& carrier = *craft_record_at(0);
    gamer->weapon_items[0] = 197;
    gamer->weapon_items[5] = 404;
    carrier.build_store_list();
    ASSERT_EQ(int{carrier.missile_kinds}, 20);
    EXPECT_EQ(int{carrier.missile_total}, 10);
    auto entry = [](const dynamic& d, int i) {
        missile_stock_entry e;
        std::memcpy(&e, block_bytes(d.missile_stock).data() + size_t(i) * sizeof e, sizeof e);
        return std::pair<int, int>{e.count, e.missile_class};
    };
    EXPECT_EQ(entry(carrier, 0), (std::pair<int, int>{1, 3}));
    EXPECT_EQ(entry(carrier, 5), (std::pair<int, int>{1, 4}));
    EXPECT_EQ(entry(carrier, 19), (std::pair<int, int>{0, 0}));  // an empty slot still has its entry

    // A launched missile clears its entry; the sync empties the slot behind it.
    missile_stock_entry spent;
    std::memcpy(block_bytes(carrier.missile_stock).data() + 5 * sizeof spent, &spent, sizeof spent);
    carrier.sync_store_list();
    EXPECT_EQ(int{gamer->weapon_items[5]}, 9999);
    EXPECT_EQ(int{gamer->weapon_items[0]}, 197);

    craft_record& vehicle = *craft_record_at(40);
    gamer->oc[7].weapons[2] = 287;
    vehicle.build_store_list();
    EXPECT_EQ(int{vehicle.missile_kinds}, 10);
    EXPECT_EQ(int{vehicle.missile_total}, 5);
    EXPECT_EQ(entry(vehicle, 2), (std::pair<int, int>{1, 6}));
    std::memcpy(block_bytes(vehicle.missile_stock).data() + 2 * sizeof spent, &spent, sizeof spent);
    vehicle.sync_store_list();
    EXPECT_EQ(int{gamer->oc[7].weapons[2]}, 9999);

    craft_record& shuttle = *craft_record_at(20);
    shuttle.build_store_list();
    EXPECT_EQ(int{shuttle.missile_kinds}, 0);
    for (int slot : {0, 40}) block_free(craft_record_at(slot)->missile_stock);
}

TEST_F(CraftStores, FlightModeTagsInTheirOrder) {
    load(surface);
    craft_record& fighter = *craft_record_at(3);
    craft_record& vehicle = *craft_record_at(34);
    struct row {
        const char* name;
        craft_record* craft;
        std::function<void(craft_record&)> set;
        const char* tag;
    };
    const row rows[] = {
        {"engines off", &fighter, [](craft_record&) {}, " OFF "},
        {"in space, no mode", &fighter, [](craft_record& c) { c.engines_on = 1; }, ""},
        {"vtol", &fighter, [](craft_record& c) { c.engines_on = 1; c.flight_mode = 1; }, " VTOL "},
        {"taxi mode", &fighter, [](craft_record& c) { c.engines_on = 1; c.flight_mode = 2; }, " TAXI "},
        {"towed before all", &fighter, [](craft_record& c) { c.towed_by = head_handle(craft_record_at(0)); }, " TOWED "},
        {"jump transit", &fighter, [](craft_record& c) { c.engines_on = 1; c.transit = platform::handle32{5}; }, " H/S "},
        {"landing on a surface", &fighter,
         [](craft_record& c) { c.engines_on = 1; c.region = region_handle(surface); c.state = 15; c.landed = 1; }, " LAND "},
        {"landed on a surface", &fighter,
         [](craft_record& c) { c.engines_on = 1; c.region = region_handle(surface); c.landed = 1; }, " TAXI "},
        {"afloat", &fighter, [](craft_record& c) { c.engines_on = 1; c.region = region_handle(surface); c.maneuver = 8; },
         " FLOAT "},
        {"landed in space", &fighter, [](craft_record& c) { c.engines_on = 1; c.landed = 1; }, ""},
        {"ground vehicle landed", &vehicle,
         [](craft_record& c) { c.engines_on = 1; c.region = region_handle(surface); c.landed = 1; c.state = 15; }, " C"},
        {"ground vehicle in gun mode A", &vehicle, [](craft_record& c) { c.engines_on = 1; vehicle_gun_mode_a = 1; },
         " W"},
        {"ground vehicle in gun mode B", &vehicle, [](craft_record& c) { c.engines_on = 1; vehicle_gun_mode_b = 1; },
         " W"},
        {"a gun mode is the vehicle's alone", &fighter, [](craft_record& c) { c.engines_on = 1; vehicle_gun_mode_a = 1; },
         ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        craft_record& c = *r.craft;
        c.engines_on = 0;
        c.flight_mode = 0;
        c.towed_by = c.transit = c.region = {};
        c.state = c.landed = c.maneuver = 0;
        vehicle_gun_mode_a = vehicle_gun_mode_b = 0;
        r.set(c);
        EXPECT_STREQ(player_flight_mode_text(c), r.tag);
    }
    vehicle_gun_mode_a = vehicle_gun_mode_b = 0;
    fighter.transit = {};
}

// The naval gun view: a gun mode, a ground vehicle of class type 17, its
// selected mount present and weapon set 0's second barrel present.
TEST_F(CraftStores, TheNavalGunViewNeedsEachOfItsConditions) {
    objdef_table[plain_class].class_type = 17;
    craft_record& boat = *craft_record_at(34);
    craft_record& fighter = *craft_record_at(3);
    struct row {
        const char* name;
        craft_record* craft;
        std::function<void(craft_record&)> set;
        bool on;
    };
    const row rows[] = {
        {"all met, mode A", &boat, [](craft_record&) {}, true},
        {"mode B alone", &boat, [](craft_record&) { vehicle_gun_mode_a = 0; vehicle_gun_mode_b = 1; }, true},
        {"no gun mode", &boat, [](craft_record&) { vehicle_gun_mode_a = 0; }, false},
        {"not naval", &boat, [](craft_record&) { objdef_table[plain_class].class_type = 18; }, false},
        {"no class", &boat, [](craft_record& c) { c.objdef = {}; }, false},
        {"not a ground vehicle", &fighter, [](craft_record&) {}, false},
        {"set 1 barrel 2 selected and present", &boat,
         [](craft_record& c) {
             c.key_value_a = 1;
             c.key_value_b = 2;
             c.gun_mounts[6].present = 1;
         },
         true},
        {"the selected mount missing", &boat, [](craft_record& c) { c.key_value_a = 2; }, false},
        {"a selection out of range", &boat, [](craft_record& c) { c.key_value_b = 4; }, false},
        {"no second barrel in set 0", &boat, [](craft_record& c) { c.gun_mounts[1].present = 0; }, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        for (craft_record* c : {&boat, &fighter}) {
            c->objdef = objdef_handle(plain_class);
            for (gun_mount& m : c->gun_mounts) m.present = 0;
            c->gun_mounts[0].present = c->gun_mounts[1].present = 1;
            c->key_value_a = c->key_value_b = 0;
        }
        objdef_table[plain_class].class_type = 17;
        vehicle_gun_mode_a = 1;
        vehicle_gun_mode_b = 0;
        r.set(*r.craft);
        EXPECT_EQ(r.craft->naval_second_barrel(), r.on);
    }
    vehicle_gun_mode_a = vehicle_gun_mode_b = 0;
}

// The carrier's crew, stock, power and components set so that every
// readiness test passes; each case then breaks one requirement.
class CarrierReadiness : public CraftStores {
protected:
    void SetUp() override {
        CraftStores::SetUp();
        dedicated_server = 0;  // a game with its local player
        use_asset(asset);
        make_ready();
        carrier = craft_record_at(0);
        carrier->turrets = block_alloc(8, "test", __LINE__);
        carrier->tubes = block_alloc(8, "test", __LINE__);
        carrier->mounts = block_alloc(8, "test", __LINE__);
    }
    void make_ready() {
        asset.system_excludes = {};
        for (int slot = 0; slot < 9; ++slot) {
            officers[slot].init(slot, false);
            officers[slot].duty = duty_code::on_station;
            officers[slot].skill = 100;
            *gamer->person_slot(slot) = officers[slot].handle();
        }
        for (int item : {435, 437, 438, 439, 441, 444}) gamer->items[item] = 1;
        gamer->special_states[0] = 2;
        gamer->power[19] = 10;  // every system (the asset has no power list)
        for (int c = 0; c < 65; ++c) gamer->components[c].condition = 100;
    }
    void TearDown() override {
        for (int slot = 0; slot < 9; ++slot) *gamer->person_slot(slot) = {};
        carrier->release(false);
        dedicated_server = 1;
        CraftStores::TearDown();
    }

public:
    AssetClass asset;
    PERSON_CLASS officers[9];
    craft_record* carrier = nullptr;
};

TEST_F(CarrierReadiness, EachRequirementFailsItsTestAlone) {
    using test = bool (dynamic::*)() const;
    struct row {
        const char* name;
        std::function<void(CarrierReadiness&)> breaks;
        std::vector<test> fail, pass;
    };
    const test jump = &dynamic::carrier_jump_drive_ready, random = &dynamic::random_weapon_available,
               cloak = &dynamic::cloak_system_ready, ion = &dynamic::ion_disruptor_ready;
    const row rows[] = {
        {"nothing broken", [](CarrierReadiness&) {}, {}, {jump, random, cloak, ion}},
        {"no jump drive item", [](CarrierReadiness&) { gamer->items[441] = 0; }, {jump}, {random, cloak, ion}},
        {"navigation officer dead", [](CarrierReadiness& t) { t.officers[4].kill(); }, {jump, random}, {cloak, ion}},
        {"first officer off station", [](CarrierReadiness& t) { t.officers[2].duty = 0; }, {jump, random},
         {cloak, ion}},
        {"both jump officers below 50", [](CarrierReadiness& t) { t.officers[2].skill = t.officers[4].skill = 49; },
         {jump}, {random, cloak, ion}},
        {"random weapon not deployed", [](CarrierReadiness&) { gamer->special_states[0] = 1; }, {random},
         {jump, cloak, ion}},
        {"research engineer at 74", [](CarrierReadiness& t) { t.officers[7].skill = 74; }, {random, cloak},
         {jump, ion}},
        {"chief engineer off station", [](CarrierReadiness& t) { t.officers[1].duty = 0; }, {cloak},
         {jump, random, ion}},
        {"engine component at 15", [](CarrierReadiness&) { gamer->components[52].condition = 15; },
         {jump, random}, {cloak, ion}},
        {"engine component at 50", [](CarrierReadiness&) { gamer->components[52].condition = 50; }, {random},
         {jump, cloak, ion}},
        {"no cloak item", [](CarrierReadiness&) { gamer->items[437] = 0; }, {cloak}, {jump, random, ion}},
        {"asset without a cloak", [](CarrierReadiness& t) { t.asset.system_excludes = {20}; }, {cloak},
         {jump, random, ion}},
        {"weapons computer at 25", [](CarrierReadiness&) { gamer->components[13].condition = 25; }, {ion},
         {jump, random, cloak}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        make_ready();
        r.breaks(*this);
        for (test t : r.fail) EXPECT_FALSE((carrier->*t)());
        for (test t : r.pass) EXPECT_TRUE((carrier->*t)());
    }
    // Only the carrier has them; a dedicated server has no local player to ask.
    EXPECT_FALSE(craft_record_at(3)->carrier_jump_drive_ready());
    dedicated_server = 1;
    EXPECT_TRUE(craft_record_at(3)->random_weapon_available());
    EXPECT_FALSE(craft_record_at(3)->ion_disruptor_ready());
}

TEST_F(CarrierReadiness, TheJumpCostByDriveAndReactor) {
    struct {
        int drive, reactor, damaged;
        int cost;
    } cases[] = {
        {0, 0, -1, 30 + 25},   // type 171 and type 232
        {2, 4, -1, 20 + 5},    // 170 and 193
        {6, 3, -1, 0 + 10},    // 440 costs nothing; 194
        {7, 5, -1, 0},         // indexes past their tables
        {1, 1, 51, 0},         // a key component below 20
        {1, 1, 2, 0},
    };
    for (const auto& c : cases) {
        make_ready();
        gamer->upgrade_levels[0] = uint8_t(c.drive);
        gamer->upgrade_levels[1] = uint8_t(c.reactor);
        if (c.damaged >= 0) gamer->components[c.damaged].condition = 19;
        EXPECT_EQ(carrier_jump_cost(), c.cost) << c.drive << " " << c.reactor << " " << c.damaged;
    }
}

// The move towards the navigation reference is a jump when it ends more than
// 150,000 units short of the approach point; the player's carrier pays for it.
TEST_F(CarrierReadiness, AJumpOfTheCarrierIsPaidWithItem71) {
    load(space);
    load(surface);
    dynamic* goal = make(plain_class);
    goal->region = region_handle(space);
    goal->radius = 100;
    carrier->region = region_handle(space);
    carrier->position = {0, 0, 0};
    carrier->target = head_handle(goal);
    carrier->goal_region = -1;
    gamer->upgrade_levels[0] = 0;  // 30 + 25 without a ready drive
    gamer->upgrade_levels[1] = 0;
    struct {
        const char* name;
        double distance, radius;
        int fuel;
        bool drive_ready;
        bool jump;
        int fuel_after;
    } cases[] = {
        {"near: no jump", 100000, 100, 50, true, false, 50},
        {"far, ready drive, 10 units", 400000, 100, 10, true, true, 0},
        {"far, ready drive, 9 units", 400000, 100, 9, true, false, 9},
        {"far, computed cost 55", 400000, 100, 60, false, true, 5},
        {"far, computed cost, 54 units", 400000, 100, 54, false, false, 54},
        {"a large body close by", 400000, 200000, 50, true, false, 50},
        {"a large body far off", 600000, 200000, 50, true, true, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make_ready();
        if (!c.drive_ready) gamer->items[441] = 0;
        gamer->items[71] = int16_t(c.fuel);
        goal->position = {c.distance, 0, 0};
        goal->radius = float(c.radius);
        EXPECT_EQ(carrier->check_jump_fuel(), c.jump);
        EXPECT_EQ(gamer->items[71], c.fuel_after);
    }
    // Another craft jumps without paying; none jumps from a surface or while
    // landed on another object.
    make_ready();
    goal->position = {400000, 0, 0};
    goal->radius = 100;
    gamer->items[71] = 50;
    dynamic* raider = make(plain_class);
    raider->region = region_handle(space);
    raider->target = head_handle(goal);
    raider->goal_region = -1;
    EXPECT_TRUE(raider->check_jump_fuel());
    EXPECT_EQ(gamer->items[71], 50);
    raider->standing_on = head_handle(goal);
    EXPECT_FALSE(raider->check_jump_fuel());
    raider->standing_on = {};
    raider->region = region_handle(surface);
    EXPECT_FALSE(raider->check_jump_fuel());
    carrier->target = {};
    for (dynamic* d : {raider, goal}) {
        d->release(false);
        delete d;
    }
}

TEST_F(CarrierReadiness, EquipmentFollowsTheAsset) {
    EXPECT_TRUE(carrier->has_turret_arrays());
    EXPECT_TRUE(carrier->has_guns());
    EXPECT_TRUE(carrier->has_weapon_pods());
    EXPECT_TRUE(carrier->can_lay_mines());
    EXPECT_TRUE(carrier->has_cloak());
    asset.system_excludes = {27, 61, 62, 24, 25, 28, 20};
    EXPECT_FALSE(carrier->has_turret_arrays());
    EXPECT_FALSE(carrier->has_guns());
    EXPECT_FALSE(carrier->has_weapon_pods());  // neither pod
    EXPECT_TRUE(carrier->can_lay_mines());     // the mine bay 26 alone will do
    EXPECT_FALSE(carrier->has_cloak());
    asset.system_excludes = {};
    block_free(carrier->tubes);
    EXPECT_FALSE(carrier->has_weapon_pods());
    EXPECT_FALSE(carrier->can_lay_mines());

    craft_record& fighter = *craft_record_at(5);
    fighter.mounts = block_alloc(8, "test", __LINE__);
    EXPECT_TRUE(fighter.has_guns());
    EXPECT_TRUE(fighter.has_weapon_pods());
    asset.system_excludes = {11, 5};
    EXPECT_FALSE(fighter.has_guns());
    EXPECT_FALSE(fighter.has_weapon_pods());
    EXPECT_FALSE(fighter.has_cloak());
    block_free(fighter.mounts);
}

TEST_F(CarrierReadiness, TheRandomWeaponSpeaksItsReasonsInOrder) {
    using qvtest::radio_posts;
    EXPECT_TRUE(carrier->random_weapon_ready(true));
    EXPECT_TRUE(radio_posts.empty());

    asset.system_excludes = {13};
    officers[1].kill();
    gamer->items[439] = 0;
    EXPECT_FALSE(carrier->random_weapon_ready(true));
    EXPECT_EQ(radio_posts, (std::vector<std::string>{"0:WE ARE NOT EQUIPPED WITH A WEAPONS COMPUTER:1000:15",
                                                     "0:NEED CHIEF ENGINEER TO INSTALL THE WEAPON:1000:15",
                                                     "0:WE DO NOT HAVE THE RANDOM DECODER:1000:15"}));
    radio_posts.clear();
    EXPECT_FALSE(carrier->random_weapon_ready(false));
    EXPECT_TRUE(radio_posts.empty());

    make_ready();
    officers[8].skill = 99;
    officers[7].duty = 0;
    EXPECT_FALSE(carrier->random_weapon_ready(true));
    EXPECT_EQ(radio_posts, std::vector<std::string>{"0:TACTICAL OFFICER UNABLE TO DEPLOY THE WEAPON:1000:15"});
    radio_posts.clear();
    officers[8].skill = 100;
    EXPECT_FALSE(carrier->random_weapon_ready(true));
    EXPECT_EQ(radio_posts, std::vector<std::string>{"0:RESEARCH ENGINEER IS NOT ON STATION:1000:15"});
    radio_posts.clear();
    EXPECT_FALSE(craft_record_at(1)->random_weapon_ready(true));
    EXPECT_EQ(radio_posts, std::vector<std::string>{"0:RANDOM WEAPON MUST BE DEPLOYED FROM THE CC:1000:15"});
}

TEST_F(CarrierReadiness, PowerChecksAndTheCostOfAShot) {
    static dynamic* controlled = nullptr;
    dynamics_import.player_craft = [] { return controlled; };
    craft_record* fighter = craft_record_at(1);
    controlled = nullptr;  // nobody flies: every check passes
    EXPECT_TRUE(carrier->ensure_power(7, 5));
    EXPECT_TRUE(fighter->ensure_power(7, 5));

    controlled = carrier;
    carrier->reactor_on = 0;  // even a system that has the power fails
    EXPECT_FALSE(carrier->ensure_power(7, 5));
    carrier->reactor_on = 1;
    EXPECT_TRUE(carrier->ensure_power(7, 5));  // the system has 10 already
    EXPECT_EQ(gamer->power[19], 10);
    // More than the system has and more than the free power: refused.
    EXPECT_FALSE(carrier->ensure_power(7, 10 + gamer->power_balance() + 1));

    // A fighter with its engines off lives on its stored energy.
    fighter->engines_on = 0;
    fighter->energy = 7 * 5000;
    EXPECT_FALSE(fighter->ensure_power(7, 5));  // 35 is not below 7
    fighter->energy = 36 * 5000;
    EXPECT_TRUE(fighter->ensure_power(7, 5));
    fighter->engines_on = 1;
    fighter->energy = 0;
    EXPECT_TRUE(fighter->ensure_power(7, 5));

    // A shot costs (level + 10) x 1500 of the weapon energy.
    carrier->weapon_energy = 30000;
    carrier->weapon_power = 0;
    EXPECT_EQ(carrier->shot_energy_cost(), 0);
    carrier->weapon_power = 2;
    EXPECT_EQ(carrier->shot_energy_cost(), 18000);
    carrier->weapon_energy = 17999;
    EXPECT_EQ(carrier->shot_energy_cost(), 0);
    carrier->weapon_energy = 30000;
    // A beam weapon on the first mount fires only when reloaded.
    block_free(carrier->mounts);
    carrier->mounts = block_alloc(sizeof(mount_entry), "test", __LINE__);
    mount_entry beam;
    beam.weapon_class = 7;
    beam.reload_ms = 400;
    std::memcpy(block_bytes(carrier->mounts).data(), &beam, sizeof beam);
    object_class_list[7].flags = 0x20000;
    EXPECT_EQ(carrier->shot_energy_cost(), 0);
    object_class_list[7].flags = 0;
    EXPECT_EQ(carrier->shot_energy_cost(), 18000);
    carrier->reactor_on = 0;  // no power for the weapons
    EXPECT_EQ(carrier->shot_energy_cost(), 0);

    // Fire control: store slots the carrier's target slots 1-8 select.
    controlled = carrier;
    feed(*carrier, 0, 3);  // slot 0 is the current selection, not fire control
    feed(*carrier, 8, 12);
    EXPECT_FALSE(player_mounts_item(3));
    EXPECT_TRUE(player_mounts_item(12));
    controlled = fighter;
    EXPECT_FALSE(player_mounts_item(12));
    dynamics_import.player_craft = nullptr;
}

// Who can use an electromagnetic disruptor: the carrier by its weapons
// computer, a player fighter by its EMD, AI craft by mission or caste; each
// general requirement fails alone for all of them.
class EmdCheck : public CarrierReadiness {
protected:
    void SetUp() override {
        CarrierReadiness::SetUp();
        objdef_table[plain_class].class_type = 24;
        for (craft_record* c : {carrier, craft_record_at(5), craft_record_at(20), craft_record_at(35)}) {
            c->objdef = objdef_handle(plain_class);
            c->life = life_active;
            c->condition = 100;
        }
        ai = make(plain_class);
        ai->condition = 100;
        ai->caste = 3;
        caste_levels[3] = 2;
    }
    void TearDown() override {
        ai->release(false);
        delete ai;
        caste_levels[3] = 0;
        CarrierReadiness::TearDown();
    }

public:
    dynamic* ai = nullptr;
};

TEST_F(EmdCheck, EachRequirementByKindOfObject) {
    struct row {
        const char* name;
        std::function<void(EmdCheck&, dynamic&)> set;
        bool carrier, fighter, ai;
    };
    const row rows[] = {
        {"all in order", [](EmdCheck&, dynamic&) {}, true, true, true},
        {"destroyed", [](EmdCheck&, dynamic& d) { d.life = life_destroyed; }, false, false, false},
        {"surrendered", [](EmdCheck&, dynamic& d) { d.surrendered = 1; }, false, false, false},
        {"condition 49", [](EmdCheck&, dynamic& d) { d.condition = 49; }, false, false, false},
        {"condition 50", [](EmdCheck&, dynamic& d) { d.condition = 50; }, true, true, true},
        {"cloak engaging", [](EmdCheck&, dynamic& d) { d.cloak_state = cloak_engaging; }, false, false, false},
        {"cloak disengaging", [](EmdCheck&, dynamic& d) { d.cloak_state = cloak_disengaging; }, false, false,
         false},
        {"class type 21", [](EmdCheck&, dynamic&) { objdef_table[plain_class].class_type = 21; }, false, false,
         false},
        {"class type 22", [](EmdCheck&, dynamic&) { objdef_table[plain_class].class_type = 22; }, true, true, true},
        {"no class", [](EmdCheck&, dynamic& d) { d.objdef = {}; }, false, false, false},
        {"asset without a weapons computer", [](EmdCheck& t, dynamic&) { t.asset.system_excludes = {13}; }, false,
         true, true},
        {"asset without a fighter EMD", [](EmdCheck& t, dynamic&) { t.asset.system_excludes = {2}; }, true, false,
         true},
        {"caste level 1", [](EmdCheck&, dynamic&) { caste_levels[3] = 1; }, true, true, false},
        {"caste level 1, a mission object", [](EmdCheck&, dynamic& d) {
             caste_levels[3] = 1;
             d.script_id_main = 7;
         }, true, true, true},
        {"a caste outside the table", [](EmdCheck&, dynamic& d) { d.caste = 20; }, true, true, false},
    };
    dynamic* const objects[] = {carrier, craft_record_at(5), ai};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const bool want[] = {r.carrier, r.fighter, r.ai};
        for (size_t i = 0; i < 3; ++i) {
            dynamic& d = *objects[i];
            r.set(*this, d);
            EXPECT_EQ(d.has_emd(), want[i]) << i;
            // Put everything back for the next object.
            d.life = life_active;
            d.surrendered = 0;
            d.condition = 100;
            d.cloak_state = cloak_off;
            d.objdef = objdef_handle(plain_class);
            d.caste = ai == &d ? 3 : 0;
            d.script_id_main = 0;
            objdef_table[plain_class].class_type = 24;
            asset.system_excludes = {};
            caste_levels[3] = 2;
        }
    }
    // Support craft and ground vehicles of the player have none.
    EXPECT_FALSE(craft_record_at(20)->has_emd());
    EXPECT_FALSE(craft_record_at(35)->has_emd());
}

TEST_F(EmdCheck, EfficiencyByKindOfCraft) {
    craft_record& fighter = *craft_record_at(5);
    struct row {
        const char* name;
        std::function<void()> set;
        int carrier, fighter;
    };
    const row rows[] = {
        {"intact", [] {}, 100, 100},
        {"the two computers' mean, rounded down",
         [] {
             gamer->components[12].condition = 80;
             gamer->components[13].condition = 41;
         },
         60, 100},
        {"the fighter's EMD slot", [] { gamer->fc[4].components[2].condition = 33; }, 100, 33},
        {"other components do not count",
         [] {
             gamer->components[14].condition = 0;
             gamer->fc[4].components[1].condition = 0;
             gamer->fc[4].components[3].condition = 0;
         },
         100, 100},
        {"no EMD at all: 0 whatever the components", [] { objdef_table[plain_class].class_type = 21; }, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        make_ready();
        for (int i = 0; i < 16; ++i) gamer->fc[4].components[i].condition = 100;
        objdef_table[plain_class].class_type = 24;
        r.set();
        EXPECT_EQ(carrier->emd_efficiency(), r.carrier);
        EXPECT_EQ(fighter.emd_efficiency(), r.fighter);
    }
    objdef_table[plain_class].class_type = 24;
    for (int slot : {20, 35, 50}) EXPECT_EQ(craft_record_at(slot)->emd_efficiency(), 0) << slot;
}

// Each world tick a manned craft whose EMD works below 20 per cent has it
// switched off before its update.
TEST_F(EmdCheck, TheWorldTickSwitchesAWeakEmdOff) {
    static dynamic* flown = nullptr;
    flown = carrier;
    dynamics_import.player_craft = [] { return flown; };
    craft_record& fighter = *craft_record_at(5);
    craft_record& parked = *craft_record_at(6);  // not manned: not updated
    parked.objdef = objdef_handle(plain_class);
    for (craft_record* c : {carrier, &fighter, &parked}) c->event_bits = 0x80 | 0x08;
    carrier->slot_state = fighter.slot_state = 1;
    parked.slot_state = 0;
    gamer->components[12].condition = 20;
    gamer->components[13].condition = 21;  // mean 20: still works
    for (int fc : {4, 5}) gamer->fc[fc].components[2].condition = 19;
    world_tick_updates(100);
    EXPECT_EQ(carrier->event_bits, 0x88);
    EXPECT_EQ(fighter.event_bits, 0x08);
    EXPECT_EQ(parked.event_bits, 0x88);
    gamer->components[13].condition = 19;  // mean 19
    world_tick_updates(100);
    EXPECT_EQ(carrier->event_bits, 0x08);
    carrier->slot_state = fighter.slot_state = 0;
    dynamics_import.player_craft = nullptr;
}

TEST_F(CraftStores, PersonnelIdRanges) {
    struct row {
        int id;
        const char* kind;
    };
    auto kind_of = [](int id) -> std::string {
        std::string k;
        if (is_officer_id(id)) k += "officer";
        if (is_pilot_id(id)) k += "pilot";
        if (is_system_engineer_id(id)) k += "system";
        if (is_flight_engineer_id(id)) k += "flight";
        if (is_medic_id(id)) k += "medic";
        if (is_marine_id(id)) k += "marine";
        if (is_guest_id(id)) k += "guest";
        if (is_prisoner_id(id)) k += "prisoner";
        if (is_intruder_id(id)) k += "intruder";
        return k;
    };
    for (const row& r : {row{-1, ""}, row{0, "officer"}, row{8, "officer"}, row{9, "pilot"}, row{16, "pilot"},
                         row{17, "system"}, row{36, "system"}, row{37, "flight"}, row{56, "flight"},
                         row{57, "medic"}, row{76, "medic"}, row{77, "marine"}, row{116, "marine"},
                         row{117, "guest"}, row{156, "guest"}, row{157, "prisoner"}, row{196, "prisoner"},
                         row{197, "intruder"}, row{236, "intruder"}, row{237, ""}}) {
        EXPECT_EQ(kind_of(r.id), r.kind) << r.id;
    }
}

}  // namespace
