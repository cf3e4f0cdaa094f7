// The player's craft stores, the class an item launches, the condition of a
// craft's components, the asset of a player-owned object and the turret
// arrays of the carrier.
#include "world/craft_stores.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "world/connect.h"
#include "world/craft_records.h"
#include "world/imports.h"
#include "world/region.h"
#include "world/region_records.h"

// Answers what the player's craft carry and whether their systems can be used, mostly from the
// shared `gamer` state. A weapon mount leads through its target slot to a store slot, from there
// to an item number, and `item_class_index` turns the item into an index in `object_class_list`.
// Equipment checks pick an asset class by owner slot, then weigh its systems, the crew, power and
// component condition. Some checks also change state: `ensure_power` moves power and
// `check_jump_fuel` takes fuel. `build_store_list` fills the missile list from the stores and
// `sync_store_list` carries used entries back, so a sync must come before a rebuild.
craft_store_imports craft_store_import;
// Either flag counts as gun mode: it opens `naval_second_barrel` and turns a ground vehicle's HUD
// tag from C to W.
uint8_t vehicle_gun_mode_a = 0, vehicle_gun_mode_b = 0;

namespace {

// Marks an existing but empty store slot, whereas -1 from `store_item_raw` means the craft has no
// such slot. It also ends the launch table.
constexpr int no_item = 9999;

// Ties an item number to the name of the class it launches. `cached` is the index of that class in
// `object_class_list`, or -1 until a search by name has found it.
struct launch_row {
    int item;
    const char* class_name;
    int cached;
};

// Rows in the order the search walks them; the pair item 438 stands for the
// random weapon.
launch_row launch_table[] = {
    {257, "ATA_CLUSTER.3D", -1},   {258, "ATA_MAGELLAN.3D", -1},  {259, "ATA_MARINER.3D", -1},
    {262, "ATA_WARRIOR.3D", -1},   {260, "ATA_PILGRIM.3D", -1},   {261, "ATA_SEEKER.3D", -1},
    {277, "STS_VAGRANT.3D", -1},   {271, "STS_PERSEUS.3D", -1},   {272, "STS_QUESTOR.3D", -1},
    {275, "STS_STARFLASH.3D", -1}, {276, "STS_STARSEEKER.3D", -1}, {270, "STS_FIRESTAR.3D", -1},
    {274, "STS_STARCHILD.3D", -1}, {273, "STS_RALIX.3D", -1},     {269, "STS_ANALOG.3D", -1},
    {268, "ATS_SPYDER.3D", -1},    {266, "ATS_LYNX.3D", -1},      {267, "ATS_MAVERICK.3D", -1},
    {264, "ATS_HARPOON.3D", -1},   {263, "ATS_GAINER.3D", -1},    {265, "ATS_HYPERDYNE.3D", -1},
    {280, "OTS_STALLION.3D", -1},  {282, "OTS_TANIX.3D", -1},     {278, "OTS_BUGNOR.3D", -1},
    {279, "OTS_SKYFLASH.3D", -1},  {281, "OTS_SUNBEAM.3D", -1},   {438, "OTS_RANDOM.3D", -1},
    {283, "APM_RADIX.3D", -1},     {284, "APR_RALAR.3D", -1},     {285, "APR_LR12.3D", -1},
    {286, "APR_GPR.3D", -1},       {401, "RKT_ADT.3D", -1},       {402, "RKT_ZX10.3D", -1},
    {403, "RKT_ZX15.3D", -1},      {404, "SAM_ACM.3D", -1},       {405, "SAM_ADV.3D", -1},
    {406, "SAM_AX10.3D", -1},      {407, "SAM_AX21.3D", -1},      {408, "SAM_AX25.3D", -1},
    {409, "SAM_GDN4.3D", -1},      {410, "SAM_GDN7.3D", -1},      {411, "SAM_TSX1.3D", -1},
    {412, "SAM_TSX2.3D", -1},      {413, "STO_CENTAUR.3D", -1},   {414, "STO_SAGAT.3D", -1},
    {415, "STO_STARLIGHT.3D", -1}, {287, "MINE_CRAB.3D", -1},     {288, "MINE_LEECH.3D", -1},
    {289, "MINE_SIGMA.3D", -1},    {196, "PROBE.3D", -1},         {197, "PROBE.3D", -1},
    {198, "PROBE.3D", -1},         {no_item, nullptr, -1},
};
// 52 items and the end row. A new row goes before the end row, because the search stops there, and
// this count must grow with it.
static_assert(sizeof launch_table / sizeof launch_table[0] == 53);

constexpr uint32_t class_list_ground = 0x400;
constexpr uint32_t class_list_space = 0x1000;

// The range test makes 9999 and negative numbers count as no stock instead of indexing outside the
// item array.
int stock_of(int item) { return gamer && item >= 0 && item < 462 ? gamer->items[item] : 0; }

// The store of a fighter (its FC record) or a ground vehicle (its OC
// record): the record's ten item slots, read and written by index (packed
// fields are never addressed).
struct craft_store {
    // Stays 0 when the craft is of another kind or there is no `gamer`, so testing the object as a
    // bool also guards the `gamer` access in `get` and `set`.
    int kind = 0;  // 0 none, 1 fighter, 2 ground vehicle
    int index = 0;

    // The kind flag and the owner slot must agree. The first slot of each range maps to index 0:
    // fighter slot 16 gives record 15, vehicle slot 33 gives record 0.
    explicit craft_store(const craft_record& c) {
        if (!gamer) return;
        if (c.kind_fighter && c.owner_slot >= 1 && c.owner_slot <= 16) {
            kind = 1;
            index = c.owner_slot - 1;
        } else if (c.kind_vehicle && c.owner_slot >= 33 && c.owner_slot <= 48) {
            kind = 2;
            index = c.owner_slot - 33;
        }
    }
    explicit operator bool() const { return kind != 0; }
    // Checks neither the kind nor the slot: the caller must have tested the store as a bool and
    // keep `slot` within 0..9. Kind 0 would fall through to the vehicle records.
    int get(int slot) const { return kind == 1 ? gamer->fc[index].weapons[slot] : gamer->oc[index].weapons[slot]; }
    void set(int slot, int16_t item) const {
        if (kind == 1) gamer->fc[index].weapons[slot] = item;
        else gamer->oc[index].weapons[slot] = item;
    }
};

// The store slot target slot n names, -1 for none.
int mount_store_slot(craft_record& c, int n) {
    // An empty span, as before the start-up set-up, makes every mount number come back as -1.
    std::span<target_slot> slots = c.targets();
    if (n < 0 || size_t(n) >= slots.size()) return -1;
    // The byte is read signed, so the stored 255 becomes -1 and callers can test for "no store"
    // with a plain `slot < 0`.
    return int8_t(slots[size_t(n)].store_slot);
}

// The mean condition of the components an asset has (all of them without
// an asset); 100 when it has none.
int mean_condition(const component_record* components, int count, const AssetClass* asset) {
    // The integer division drops the fraction: conditions 100, 50 and 50 give 66. Components the
    // asset lacks count neither in the sum nor in the divisor, so they do not drag the mean down.
    int sum = 0, n = 0;
    for (int i = 0; i < count; ++i) {
        if (asset && !asset->has_system(i)) continue;
        sum += components[i].condition;
        ++n;
    }
    return n ? sum / n : 100;
}

const AssetClass* kept_asset(const dynamic& d) { return asset_class_handles.resolve(d.kept_asset_class); }

// Any slot state but 0 counts, so a lost or stolen carrier is "out" as well as one in space.
bool carrier_out() {
    const craft_record* carrier = craft_record_at(0);
    return carrier && carrier->slot_state != 0;
}

// `entry` selects the fleet list (`fc_at`, `sc_at` or `oc_at`). Only the last place, n = 15, looks
// for a captured craft's kept class first. While the carrier is aboard, the player's own asset is
// named instead of a fleet class, and a null asset gives an empty name.
const char* fleet_class_name(int n, int kept_slot, const AssetClass* (AssetClass::*entry)(int) const) {
    const AssetClass* asset = nullptr;
    if (n == 15)
        if (const craft_record* kept = craft_record_at(kept_slot)) asset = kept_asset(*kept);
    if (!asset) {
        const AssetClass* own = player_asset_class();
        asset = carrier_out() && own ? (own->*entry)(n) : own;
    }
    return asset ? asset->class_name : "";
}

}  // namespace

// --- items and classes --------------------------------------------------------------

int item_class_index(int item) {
    // Index 0 doubles as "no class", for an unknown item as well as for a name the class list
    // lacks. A failed name search is not cached, so it is repeated at the next call, while a found
    // index is returned without looking at the list again.
    for (launch_row& row : launch_table) {
        if (row.item == no_item) return 0;
        if (row.item != item) continue;
        if (row.cached >= 0) return row.cached;
        for (size_t i = 0; i < object_class_list.size(); ++i) {
            if (platform::equal_nocase(object_class_list[i].name, row.class_name)) {
                row.cached = int(i);
                return row.cached;
            }
        }
        return 0;
    }
    return 0;
}

// The cached indices hold only for the class list they were searched in. Once that list is filled
// in another order, they would point at the wrong classes until this has run.
void item_class_index_reset() {
    for (launch_row& row : launch_table) row.cached = -1;
}

int store_slot_item(int slot) {
    if (!gamer) return no_item;
    // Slot 20 is a virtual slot for the random weapon: it holds item 438 only while both 438 and
    // its decoder 439 are in stock.
    if (slot == 20) return stock_of(438) != 0 && stock_of(439) != 0 ? 438 : no_item;
    if (slot < 0 || slot >= 20) return no_item;
    return gamer->weapon_items[slot];
}

// An empty slot yields item 9999, which maps to class 0 and so to false. A dual weapon is one
// whose class is in both the ground and the space list; one flag alone is not enough.
bool store_item_is_dual_weapon(int slot) {
    if (slot < 0) return false;
    int index = item_class_index(store_slot_item(slot));
    if (index <= 0 || size_t(index) >= object_class_list.size()) return false;
    uint32_t flags = uint32_t(object_class_list[size_t(index)].flags);
    return (flags & class_list_ground) && (flags & class_list_space);
}

// --- store slots of a craft -------------------------------------------------------------

int craft_record::store_item_raw(int slot) {
    if (slot < 0 || !gamer) return -1;
    if (kind_carrier) {
        if (slot < 20) return gamer->weapon_items[slot];
        // Mine launchers follow the 20 missile launchers in the numbering, so slot 25 is entry 5
        // of the extra items.
        if (slot < 30) return gamer->extra_weapon_items[slot - 20];
        return -1;
    }
    if (craft_store store{*this}) return slot < 10 ? store.get(slot) : -1;
    return -1;
}

int craft_record::store_item(int slot) {
    int item = store_item_raw(slot);
    return item == -1 ? no_item : item;
}

int craft_record::mount_item(int n) {
    int slot = mount_store_slot(*this, n);
    // Only a mount without a store gives 9999 here. A slot number the craft does not have still
    // comes through as -1, since the raw reading is used.
    return slot < 0 ? no_item : store_item_raw(slot);
}

// The slot is resolved again from the mount's target slot, so that slot must still name the store
// that was fired.
void craft_record::consume_mount_item(int n) {
    int slot = mount_store_slot(*this, n);
    if (slot < 0 || !gamer) return;
    if (kind_carrier) {
        if (slot < 20) {
            // With the hook set, the launcher is left to the reload code; without it the slot is
            // simply marked empty. The mine hook below takes the launcher's own index 0..9, not
            // the store slot 20..29.
            if (craft_store_import.reload_launcher) craft_store_import.reload_launcher(slot);
            else gamer->weapon_items[slot] = no_item;
        } else if (slot < 30) {
            if (craft_store_import.reload_extra_launcher) craft_store_import.reload_extra_launcher(slot - 20);
            else gamer->extra_weapon_items[slot - 20] = no_item;
        }
        return;
    }
    if (craft_store store{*this})
        if (slot < 10) store.set(slot, no_item);
}

// Decided by the slot number alone, without looking at the item: carrier slot 22 gives 8 even when
// its launcher is empty.
int craft_record::mount_launch_kind(int n) {
    int slot = mount_store_slot(*this, n);
    if (slot < 0) return 0;
    if (kind_carrier) return slot < 20 ? 4 : slot < 30 ? 8 : 0;
    return slot < 10 ? 4 : 0;
}

bool craft_record::stores_empty(bool missiles, bool mines) {
    if (!gamer) return true;
    if (kind_carrier) {
        // The flag sits in the loop condition, so a store that was not asked about is skipped and
        // cannot make the answer false. With both flags false the carrier reports empty.
        for (int slot = 0; missiles && slot < 20; ++slot)
            if (gamer->weapon_items[slot] != no_item && !store_item_is_dual_weapon(slot)) return false;
        for (int slot = 0; mines && slot < 10; ++slot)
            if (gamer->extra_weapon_items[slot] != no_item) return false;
        return true;
    }
    // Small craft ignore both flags: one filled slot of the ten is enough. A craft without a store
    // of its own, such as a support craft, counts as empty.
    if (craft_store store{*this}) {
        for (int slot = 0; slot < 10; ++slot)
            if (store.get(slot) != no_item) return false;
    }
    return true;
}

int craft_record::component_condition() {
    if (!gamer) return 100;
    int slot = owner_slot;
    // The carrier is measured against the player's own asset; the fleet craft below use the class
    // chosen by `asset_class`. The counts 65, 16, 12 and 14 are the component numbers walked for
    // each kind.
    if (slot == 0) return mean_condition(gamer->components, 65, player_asset_class());
    const AssetClass* own = craft_record::asset_class(*this);
    if (slot >= 1 && slot <= 16) return mean_condition(gamer->fc[slot - 1].components, 16, own);
    if (slot >= 17 && slot <= 32) return mean_condition(gamer->sc[slot - 17].components, 12, own);
    if (slot >= 33 && slot <= 48) return mean_condition(gamer->oc[slot - 33].components, 14, own);
    if (slot != 66) return 100;
    const PERSON_CLASS* p = person_by_id(person_id);
    return p ? p->health : 100;
}

// More than a query on the carrier: power that is moved to the system stays there after the call,
// even if the caller then gives up its action.
bool craft_record::ensure_power(int system, int amount) {
    if (!dynamics_player_craft()) return true;
    if (owner_slot == 0) {
        if (!reactor_on || !gamer) return false;
        // Only the shortfall is moved: 5 units wanted with 3 present needs 2 from the free
        // balance. If the balance is smaller, nothing moves.
        const int need = amount - gamer->system_power(system);
        if (need <= 0) return true;
        if (gamer->power_balance() < need) return false;
        gamer->change_power(gamer->power_index_of(system), need);
        return true;
    }
    if (engines_on) return true;
    // With the engines off, stored energy must exceed the product in steps of 5,000. For the gun's
    // system 7 and amount 5 that is 35, so `energy` has to reach 180,000 (36 steps).
    return system * amount < energy / 5000;
}

int32_t craft_record::shot_energy_cost() {
    // On the carrier this call may already shift power to system 7, even when a later test returns
    // 0.
    if (!ensure_power(7, 5) || weapon_power == 0) return 0;
    std::span<const uint8_t> table = block_bytes(mounts);
    if (table.size() >= sizeof(mount_entry)) {
        // The entry is copied out of the raw block bytes instead of being read through a cast
        // pointer, which would depend on alignment. Only the first mount decides whether a
        // reloading beam blocks the shot.
        mount_entry first;
        std::memcpy(&first, table.data(), sizeof first);
        const bool beam = first.weapon_class >= 0 && size_t(first.weapon_class) < object_class_list.size() &&
                          (object_class_list[size_t(first.weapon_class)].flags & 0x20000);
        if (beam && first.reload_ms != 0) return 0;
    }
    // Power level 1 costs 16,500 and level 10 costs 30,000. Multiplying before dividing keeps the
    // steps exact, and even level 255 stays within 32 bits.
    const int32_t cost = (int32_t(weapon_power) + 10) * 30000 / 20;
    return weapon_energy < cost ? 0 : cost;
}

bool player_mounts_item(int n) {
    const dynamic* craft = dynamics_player_craft();
    craft_record* carrier = craft_record_at(0);
    // The answer is false unless the player's current craft is the carrier itself, although the
    // slots searched are the carrier's.
    return craft && craft->owner_slot == 0 && carrier && store_has_fatal_target(*carrier, n);
}

// Compares store numbers only and does not look at the target in the slot. Target slot 0 is left
// out; slots 1 to 8 are searched. The stored byte is compared unsigned, so n = -1 matches nothing.
bool store_has_fatal_target(craft_record& craft, int n) {
    if (!craft.kind_carrier) return false;
    std::span<target_slot> slots = craft.targets();
    for (size_t i = 1; i < slots.size() && i <= 8; ++i)
        if (slots[i].store_slot == n) return true;
    return false;
}

const AssetClass* craft_record::asset_class(const dynamic& object) {
    int slot = object.owner_slot;
    const AssetClass* own = player_asset_class();
    // These slots must be tested before the fleet ranges below, which also contain them; otherwise
    // a captured craft would get a fleet class instead of the class it kept.
    if (slot == 16 || slot == 32 || slot == 48) {
        const AssetClass* kept = kept_asset(object);
        return kept ? kept : own;
    }
    const craft_record* carrier = craft_record_at(0);
    // The fleet classes apply only while the carrier is out. Then fighter slot 5 takes `fc_at(4)`
    // and vehicle slot 34 takes `oc_at(1)`; slots outside the three ranges fall back to the
    // player's asset.
    if (own && carrier && carrier->slot_state != 0 && static_cast<const object_core*>(carrier) != &object) {
        if (slot >= 1 && slot <= 16) return own->fc_at(slot - 1);
        if (slot >= 17 && slot <= 32) return own->sc_at(slot - 17);
        if (slot >= 33 && slot <= 48) return own->oc_at(slot - 33);
    }
    return own;
}

const char* fc_asset_name(int n) { return fleet_class_name(n, 16, &AssetClass::fc_at); }
const char* sc_asset_name(int n) { return fleet_class_name(n, 32, &AssetClass::sc_at); }
const char* oc_asset_name(int n) { return fleet_class_name(n, 48, &AssetClass::oc_at); }

int turret_array_efficiency(int i) {
    // Component numbers of the three arrays. Array r draws on power system 10 + r, so the order
    // here must match the power systems.
    static const int arrays[3] = {27, 61, 62};
    const AssetClass* asset = player_asset_class();
    int present[3], n = 0;
    // Collects the fitted arrays, so that `i` counts through those alone. Without an asset all
    // three count as fitted.
    for (int r = 0; r < 3; ++r)
        if (!asset || asset->has_system(arrays[r])) present[n++] = r;
    if (n == 0) return 100;
    // The double remainder wraps negative numbers too. With arrays 0 and 2 fitted, both i = 3 and
    // i = -1 give place 1, which is array 2: component 62 on power system 12.
    int r = present[((i % n) + n) % n];
    int power = gamer ? gamer->system_power(10 + r) : 0;
    int condition = gamer ? gamer->components[arrays[r]].condition : 0;
    return muldiv_sat(power, condition, 5);
}

// --- equipment of the player's craft (members of the object record) -----------------------

namespace {

// Crew slots as `gamer->person` takes them, not person ids.
constexpr int research_engineer = 7, chief_engineer = 1, tactical_officer = 8, first_officer = 2,
              navigation_officer = 4;

const PERSON_CLASS* officer(int slot) { return gamer ? gamer->person(slot) : nullptr; }
bool aboard(int slot) {
    const PERSON_CLASS* p = officer(slot);
    return p && p->is_alive();
}
bool on_station(int slot) {
    const PERSON_CLASS* p = officer(slot);
    return p && p->duty == duty_code::on_station;
}
// A missing officer has skill 0 and so fails each minimum skill asked for below.
int skill_of(int slot) {
    const PERSON_CLASS* p = officer(slot);
    return p ? p->skill : 0;
}
int power_of(int system) { return gamer ? gamer->system_power(system) : 0; }
int condition_of(int component) { return gamer ? gamer->components[component].condition : 0; }
// The floor itself fails: with floor 15 a component needs 16. Without `gamer` each condition reads
// 0, so the test fails as well.
bool components_above(std::initializer_list<int> list, int floor) {
    for (int c : list)
        if (condition_of(c) <= floor) return false;
    return true;
}
bool asset_has(const dynamic& d, int system) {
    const AssetClass* a = craft_record::asset_class(d);
    return a && a->has_system(system);
}

}  // namespace

// Tests the same three components as `turret_array_efficiency`, but a craft without an asset has
// none here, while there all three would count.
bool dynamic::has_turret_arrays() const {
    return turrets && owner_slot == 0 &&
           (asset_has(*this, 27) || asset_has(*this, 61) || asset_has(*this, 62));
}

// The component number depends on the kind of craft, because carrier, fighter and vehicle each
// number their components separately. The mount block must exist too.
bool dynamic::has_guns() const {
    if (!mounts) return false;
    if (owner_slot == 0) return asset_has(*this, 24);
    if (is_player_fighter()) return asset_has(*this, 11);
    if (owner_slot >= 33 && owner_slot <= 48) return asset_has(*this, 8);
    return false;
}

// The carrier needs launch tubes, the weapons computer (13) and at least one of components 25 and
// 28. Fighters and vehicles need just one component, and their tubes are not looked at.
bool dynamic::has_weapon_pods() const {
    if (owner_slot == 0)
        return tubes && asset_has(*this, 13) && (asset_has(*this, 25) || asset_has(*this, 28));
    if (is_player_fighter()) return asset_has(*this, 5);
    if (owner_slot >= 33 && owner_slot <= 48) return asset_has(*this, 4);
    return false;
}

// Component 26 serves mines alone: it is accepted here but not in `has_weapon_pods`, so a carrier
// with 26 as its sole launcher can lay mines without having weapon pods.
bool dynamic::can_lay_mines() const {
    return tubes && owner_slot == 0 && asset_has(*this, 13) &&
           (asset_has(*this, 26) || asset_has(*this, 25) || asset_has(*this, 28));
}

bool dynamic::has_cloak() const { return owner_slot == 0 && asset_has(*this, 20); }

bool dynamic::has_emd() const {
    // These conditions hold for player craft and others alike: active, not surrendered, condition
    // at least 50 and the cloak fully off, so a craft that is still fading has no disruptor.
    if (life != life_active || surrendered != 0 || condition < 50 || cloak_state != cloak_off) return false;
    const ::objdef* def = definition();
    if (!def || !def->is_fighter_cruiser_carrier()) return false;
    if (owner_slot == 0) return asset_has(*this, 13);
    if (is_player_fighter()) return asset_has(*this, 2);
    if (owner_slot >= 17 && owner_slot <= 48) return false;  // support craft and ground vehicles
    if (is_person()) return false;
    if (script_id() != 0) return true;  // a mission object
    // The caste is checked against the table size before it is used as an index. Mission objects
    // have already been accepted above, whatever their caste.
    return caste < alliance_castes && caste_levels[caste] > 1;
}

bool craft_record::naval_second_barrel() const {
    if (!vehicle_gun_mode_a && !vehicle_gun_mode_b) return false;
    const ::objdef* def = definition();
    if (!kind_vehicle || !def || def->class_type != 17) return false;
    const int set = key_value_a, barrel = key_value_b;
    // Mounts lie four to a set: set 2, barrel 1 is entry 9. The ranges are tested first because
    // the two selections come from plain record fields. Entry 1 below is set 0, barrel 1.
    if (set < 0 || set > 2 || barrel < 0 || barrel > 3 || !gun_mounts[4 * set + barrel].present) return false;
    return gun_mounts[1].present != 0;
}

int craft_record::emd_efficiency() {
    if (!gamer || !has_emd()) return 0;
    // The fighter's component slot 2 is its electromagnetic disruptor.
    if (kind_fighter && owner_slot >= 1 && owner_slot <= 16) return gamer->fc[owner_slot - 1].components[2].condition;
    // The integer mean drops the half: conditions 80 and 55 give 67.
    if (kind_carrier) return (condition_of(12) + condition_of(13)) / 2;
    return 0;
}

bool dynamic::carrier_jump_drive_ready() const {
    if (owner_slot != 0 || !gamer || gamer->items[441] == 0) return false;
    if (!aboard(first_officer) || !aboard(navigation_officer)) return false;
    // One of the two officers with skill 50 is enough, yet both must be alive and on station.
    if (skill_of(first_officer) < 50 && skill_of(navigation_officer) < 50) return false;
    if (!on_station(first_officer) || !on_station(navigation_officer)) return false;
    if (power_of(3) < 5 || power_of(6) < 5) return false;
    return components_above({2, 50, 51, 52, 54}, 15);
}

int carrier_jump_cost() {
    if (!gamer) return 0;
    // A component below 20 gives 0, which `check_jump_fuel` takes as a refusal and not as a free
    // jump.
    for (int c : {2, 50, 51, 52, 54})
        if (condition_of(c) < 20) return 0;
    // What the installed drive and reactor add, by their index: drive types
    // 171, 185, 170, 242, 144, 251, 440 and reactor types 232, 133, 138,
    // 194, 193. An index past its table adds nothing.
    static constexpr int drive_cost[7] = {30, 25, 20, 15, 10, 5, 0};
    static constexpr int reactor_cost[5] = {25, 20, 15, 10, 5};
    const int drive = gamer->upgrade_levels[0], reactor = gamer->upgrade_levels[1];
    // The two parts add up: drive index 1 and reactor index 2 cost 25 + 15 = 40 units.
    int cost = 0;
    if (drive < 7) cost += drive_cost[drive];
    if (reactor < 5) cost += reactor_cost[reactor];
    return cost;
}

// A true result has already taken the carrier's fuel, so call it once per jump and not as a mere
// test. Each refusal comes before the deduction and leaves the stock as it was. Other craft pass
// on distance alone.
bool dynamic::check_jump_fuel() {
    const ::region* r = region_from_handle(region);
    if ((r && r->surface_kind != 0) || standing_on) return false;
    const object_core* reference = nav_reference(*this);
    if (!reference) return false;
    const vec3d a = position;
    vec3d b = reference->position;
    // A full object's keyed record, while it stands, is where the jump aims.
    if (reference->is_full())
        if (const ti_tag* keyed = ti_tag_from_handle(reference->keyed_record);
            keyed && (keyed->flags & (ti_tag_gone | ti_tag_forgotten)) == 0)
            b = keyed->position;
    const vec3d u = vec3d_normalize(vec3d_sub(b, a));
    const int k = int(reference->radius);
    vec3d d;
    if (k > 190000) {
        // For a large body the arrival point lies on the near side, 150,000 beyond its radius: a
        // radius of 200,000 stops the jump 350,000 from the centre.
        d = vec3d_sub(b, vec3d_scale(u, double(k) + 150000));
    } else {
        // For smaller objects the stand-off is five radii, with the radius capped at 20,000, so at
        // most 100,000. A radius of 10,000 gives 50,000, and a random offset that grows with the
        // radius is added.
        const double approach = double(std::min(k, 20000) * 5);
        d = vec3d_add(vec3d_sub(b, vec3d_scale(u, approach)), random_point_in_shell(k, 2.0 * k, 20));
    }
    // The jump must bring the craft more than 150,000 closer. From 600,000 away to an arrival at
    // 350,000 gains 250,000 and passes; from 500,000 the gain is exactly 150,000 and is refused.
    if (vec3d_length(vec3d_sub(a, b)) - vec3d_length(vec3d_sub(d, b)) <= 150000) return false;
    if (owner_slot != 0 || !gamer) return true;
    // A working jump drive costs a flat 10 units of item 71; otherwise the price depends on the
    // installed drive and reactor.
    const int cost = carrier_jump_drive_ready() ? 10 : carrier_jump_cost();
    if (cost == 0 || gamer->get_item_count(71) < cost) return false;
    gamer->change_item_count(71, int16_t(-cost));
    return true;
}

bool dynamic::random_weapon_available() const {
    // A dedicated multiplayer server answers yes before the owner slot or `gamer` is looked at.
    if (multiplayer_program && dedicated_server) return true;
    if (owner_slot != 0 || !gamer || gamer->items[435] == 0 || gamer->special_states[0] != 2) return false;
    for (int slot : {first_officer, research_engineer, navigation_officer})
        if (!aboard(slot) || !on_station(slot)) return false;
    if (skill_of(research_engineer) < 75) return false;
    if (power_of(3) < 10 || power_of(6) < 5) return false;
    return components_above({2, 50, 51, 52, 54}, 50);
}

// All three officers must be alive and on station, but skill 75 is asked only of the two
// engineers. Component 20 must be above 50, so exactly 50 fails.
bool dynamic::cloak_system_ready() const {
    if (owner_slot != 0 || !gamer || gamer->items[437] == 0) return false;
    for (int slot : {research_engineer, chief_engineer, tactical_officer})
        if (!aboard(slot) || !on_station(slot)) return false;
    if (skill_of(research_engineer) < 75 || skill_of(chief_engineer) < 75) return false;
    if (power_of(7) < 5 || power_of(4) < 5) return false;
    return asset_has(*this, 20) && condition_of(20) > 50;
}

bool dynamic::ion_disruptor_ready() const {
    if (owner_slot != 0 || !gamer || gamer->items[444] == 0) return false;
    if (power_of(9) < 5 || power_of(7) < 5 || power_of(4) < 5) return false;
    return asset_has(*this, 13) && condition_of(13) > 25;
}

// `spoken` affects only the radio messages; the result is the same without them.
bool dynamic::random_weapon_ready(bool spoken) const {
    auto say = [&](const char* text) {
        if (spoken && world_import.radio_message_post)
            world_import.radio_message_post(0, text, "BEEP12.WAV", nullptr, 1000, 15, 0);
    };
    // Must come first: the check tables below read `gamer->items` as soon as they are built,
    // before a single entry is tested.
    if (owner_slot != 0 || !gamer) {
        say("RANDOM WEAPON MUST BE DEPLOYED FROM THE CC");
        return false;
    }
    bool ready = true;
    // These are all spoken before the test goes on.
    const std::pair<bool, const char*> spoken_checks[] = {
        {asset_has(*this, 13), "WE ARE NOT EQUIPPED WITH A WEAPONS COMPUTER"},
        {aboard(research_engineer), "NEED A RESEARCH ENGINEER TO ARM THE WEAPON"},
        {aboard(chief_engineer), "NEED CHIEF ENGINEER TO INSTALL THE WEAPON"},
        {aboard(tactical_officer), "NEED TACTICAL OFFICER TO DEPLOY THE WEAPON"},
    };
    // A failure here is remembered and not returned, so the player hears each missing item of this
    // group, and the second group is still run.
    for (const auto& [ok, text] : spoken_checks) {
        if (ok) continue;
        say(text);
        ready = false;
    }
    // The first of these that fails ends the test.
    const std::pair<bool, const char*> stopping_checks[] = {
        {gamer->items[438] != 0, "WE DO NOT HAVE THE RANDOM WEAPON"},
        {gamer->items[439] != 0, "WE DO NOT HAVE THE RANDOM DECODER"},
        {skill_of(research_engineer) > 99, "RESEARCH ENGINEER UNABLE TO ARM THE WEAPON"},
        {skill_of(chief_engineer) > 99, "CHIEF ENGINEER UNABLE TO INSTALL THE WEAPON"},
        {skill_of(tactical_officer) > 99, "TACTICAL OFFICER UNABLE TO DEPLOY THE WEAPON"},
        {on_station(research_engineer), "RESEARCH ENGINEER IS NOT ON STATION"},
        {on_station(chief_engineer), "CHIEF ENGINEER IS NOT ON STATION"},
        {on_station(tactical_officer), "TACTICAL OFFICER IS NOT ON STATION"},
        {power_of(7) > 4, "WEAPONS SYSTEMS NEEDS MORE POWER"},
        {power_of(4) > 4, "TACTICAL SYSTEMS NEEDS MORE POWER"},
    };
    for (const auto& [ok, text] : stopping_checks) {
        if (ok) continue;
        say(text);
        return false;
    }
    // Still false when the second group passed but something in the first was missing.
    return ready;
}

// --- the store list of a player craft and the HUD's flight-mode tag --------------------------

void dynamic::build_store_list() {
    const craft_record* c = craft_record_of(this);
    if (!c || !gamer) return;
    int count = 0, line = 0;
    int16_t total = 0;
    if (c->kind_carrier) {
        count = 20;
        total = 10;
        line = 1477;
    } else if (c->kind_fighter) {
        count = 10;
        total = 5;
        line = 1497;
    } else if (c->kind_vehicle) {
        count = 10;
        total = 5;
        line = 1518;
    } else {
        // Leaves before the free below, so a craft of another kind keeps the list it had.
        return;
    }
    // The old block is released before its handle is overwritten, and the byte view is taken only
    // after the new allocation, since the earlier one would point at freed memory.
    block_free(missile_stock);
    missile_stock = block_alloc(size_t(count) * sizeof(missile_stock_entry), "Info", line);
    missile_kinds = int16_t(count);
    missile_total = total;
    std::span<uint8_t> bytes = block_bytes(missile_stock);
    craft_record& own = *craft_record_of(this);
    for (int slot = 0; slot < count; ++slot) {
        int item = own.store_item(slot);
        missile_stock_entry e;
        if (item != no_item) {
            e.count = 1;
            e.missile_class = int16_t(item_class_index(item));
        }
        // Empty slots are written too, with the entry's default values, so list position and store
        // slot stay the same number. `sync_store_list` relies on that.
        std::memcpy(bytes.data() + size_t(slot) * sizeof e, &e, sizeof e);
    }
}

// Works in one direction: an entry whose count has fallen to 0 empties the store slot of the same
// number, and nothing is put back into a store. Rebuilding the list before this runs would bring a
// fired missile back with count 1.
void dynamic::sync_store_list() {
    craft_record* c = craft_record_of(this);
    if (!c || !gamer) return;
    std::span<uint8_t> bytes = block_bytes(missile_stock);
    // Takes the smaller of what the block holds and what `missile_kinds` claims, with a negative
    // count as 0, so a missing or short block is not read past its end.
    size_t entries = std::min(bytes.size() / sizeof(missile_stock_entry), size_t(missile_kinds < 0 ? 0 : missile_kinds));
    for (size_t slot = 0; slot < entries; ++slot) {
        missile_stock_entry e;
        std::memcpy(&e, bytes.data() + slot * sizeof e, sizeof e);
        if (e.count != 0) continue;
        if (c->kind_carrier) {
            if (slot < 20 && gamer->weapon_items[slot] != no_item) gamer->weapon_items[slot] = no_item;
        } else if (craft_store store{*c}) {
            if (slot < 10) store.set(int(slot), no_item);
        }
    }
}

// The order of the tests is the priority: a towed craft shows TOWED even with its engines off, and
// OFF hides the later states. A ground vehicle skips LAND and TAXI but can show FLOAT before its
// gun-mode tag.
const char* player_flight_mode_text(const dynamic& craft) {
    const craft_record* c = craft_record_of(&craft);
    if (craft.towed_by) return " TOWED ";
    if (c && !c->engines_on) return " OFF ";
    if (craft.transit) return " H/S ";
    if (program_log && craft.liftoff_ms != 0) return " A/L ";
    const ::region* here = region_from_handle(craft.region);
    bool vehicle = c && c->kind_vehicle;
    if (here && here->surface_kind != 0) {
        if (!vehicle && craft.state == 15) return " LAND ";
        if (!vehicle && craft.landed) return " TAXI ";
        if (craft.is_afloat()) return " FLOAT ";
    }
    if (vehicle) return vehicle_gun_mode_a || vehicle_gun_mode_b ? " W" : " C";
    int mode = c ? c->flight_mode : 0;
    return mode == 1 ? " VTOL " : mode == 2 ? " TAXI " : "";
}
