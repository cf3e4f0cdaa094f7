/*
 * Reads the CLASS blocks of ASSETS.INI into AssetClass records and answers lookups on them by
 * number or name. assets_load runs AssetManager::load; AssetManager::parse builds one record per
 * block, and only then does link_crafts turn the craft each class names into pointers to other
 * records. The position of a string in the name tables is the number stored and passed around, so
 * their order is part of the data. The manager owns the records, and pointers to them last only
 * until the next load. Any fault empties the list.
 */
#include "gamedata/assets.h"

#include <algorithm>
#include <cstring>

#include "core/core.h"
#include "gamedata/block_values.h"
#include "platform/platform.h"

AssetManager asset_manager;
// A blank entry shared by all classes, so that power_by_name can return a reference even when
// nothing matches.
const power_entry AssetClass::default_power{};

namespace {

// The order is fixed by AssetClass::parse, which tests for kinds 0, 1 and 5 by number to read
// officer roles, pilot call signs and marine counts.
const char* const crew_kinds[crew_kind_count] = {"Officer", "Pilot", "Syseng", "Flteng",
                                                 "Medic",   "Marine", "Guest", "Prisoner"};
const char* const officer_roles_table[8] = {"CE", "FO", "CMO", "NO", "CO", "MO", "RE", "TO"};
const char* const call_signs[8] = {"Scorpion", "Nightwing", "Hellraiser", "Roamer",
                                   "Lace",     "Rogue",     "Shadow",     "Starfire"};
const char* const power_systems[power_system_count] = {
    "solar reactor",          "main life support",      "auxiliary life support", "engine",
    "tactical systems",       "communication",          "navigation systems",     "weapon systems",
    "shield control",         "ion disruptor array",    "primary turret array",   "secondary turret array",
    "auxiliary turret array", "cloaking system",        "launch control",         "central charging unit",
    "transporter control",    "tractor beam",           "cloning module"};

// Carrier locations 0-58; 33-48 have no symbol.
const char* const location_symbols[carrier_location_count] = {
    "LOC_VARNHULL", "LOC_TURBO_SHAFT", "LOC_DECK1_FORE_CORRIDOR", "LOC_BRIDGE", "LOC_DECK1_MID_CORRIDOR",
    "LOC_TRANSPORTER_ROOM", "LOC_OPERATIONS", "LOC_DECK1_AFT_CORRIDOR", "LOC_GALLEY", "LOC_PERSONNEL_QTRS_1",
    "LOC_TROOP_QTRS_1", "LOC_PERSONNEL_QTRS_2", "LOC_GUEST_QTRS", "LOC_DECK2_FORE_CORRIDOR",
    "LOC_DECK2_MID_CORRIDOR", "LOC_OFFICERS_QTRS", "LOC_DECK2_AFT_CORRIDOR", "LOC_MEDIBAY", "LOC_RESEARCH_LAB",
    "LOC_DETENTION_HOLD", "LOC_CARGO_BAY_1", "LOC_CARGO_BAY_2", "LOC_DECK3_FORE_CORRIDOR", "LOC_WEAPONS_POD_1",
    "LOC_MINE_LAUNCH_BAY", "LOC_PRIMARY_TURRET_ARRAY", "LOC_WEAPONS_POD_2", "LOC_DECK3_MID_CORRIDOR",
    "LOC_TRACTOR_BEAM_CONTROL", "LOC_PROBE_LAUNCH_BAY", "LOC_ENGINEERING", "LOC_DECK3_AFT_CORRIDOR",
    "LOC_FLIGHT_DECK", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "LOC_ENGINE_ROOM", "LOC_SDECK_MID_CORRIDOR",
    "LOC_SECONDARY_TURRET_ARRAY", "LOC_SDECK_AFT_CORRIDOR", "LOC_SHUTTLE_LAUNCH_BAY", "LOC_TROOP_DEPLOYMENT_BAY",
    "LOC_AUXILIARY_TURRET_ARRAY", "LOC_BULKHEAD", "LOC_FITNESS_CENTER", "LOC_LIBRARY"};

// link_crafts counts on ZR_INTERCEPTOR_BAY_1 being entry 34 and the sixteen bays following one
// another, so an entry inserted before them would make it exclude the wrong systems.
const char* const carrier_systems[65] = {
    "ZR_BRIDGEVIEWER", "ZR_BRIDGE", "ZR_NAVITRON_COMPUTER", "ZR_MAIN_COMPUTER", "ZR_COMMLINK_COMPUTER",
    "ZR_AUX_LIFE_SUPPORT", "ZR_TRANSPORTER_ROOM", "ZR_OPERATIONS", "ZR_PERSONNEL_QTRS_1", "ZR_TROOP_QTRS_1",
    "ZR_PERSONNEL_QTRS_2", "ZR_TROOP_QTRS_2", "ZR_TACTICAL_COMPUTER", "ZR_WEAPONS_COMPUTER",
    "ZR_MAIN_LIFE_SUPPORT", "ZR_LOGISTIX_COMPUTER", "ZR_OFFICERS_QTRS", "ZR_MEDIBAY", "ZR_RESEARCH_LAB",
    "ZR_DETENTION_HOLD", "ZR_CLOAKING_SYSTEM", "ZR_CARGO_BAY_1", "ZR_CARGO_BAY_2", "ZR_CLONING_MODULE",
    "ZR_ION_DISRUPTOR_ARRAY", "ZR_WEAPONS_POD_1", "ZR_MINE_LAUNCH_BAY", "ZR_PRIMARY_TURRET_ARRAY",
    "ZR_WEAPONS_POD_2", "ZR_TRACTOR_BEAM_CONTROL", "ZR_PROBE_LAUNCH_BAY", "ZR_ENGINEERING",
    "ZR_INTERCEPTOR_CHARGER_1", "ZR_INTERCEPTOR_CHARGER_2", "ZR_INTERCEPTOR_BAY_1", "ZR_INTERCEPTOR_BAY_2",
    "ZR_INTERCEPTOR_BAY_3", "ZR_INTERCEPTOR_BAY_4", "ZR_INTERCEPTOR_BAY_5", "ZR_INTERCEPTOR_BAY_6",
    "ZR_INTERCEPTOR_BAY_7", "ZR_INTERCEPTOR_BAY_8", "ZR_INTERCEPTOR_BAY_9", "ZR_INTERCEPTOR_BAY_10",
    "ZR_INTERCEPTOR_BAY_11", "ZR_INTERCEPTOR_BAY_12", "ZR_INTERCEPTOR_BAY_13", "ZR_INTERCEPTOR_BAY_14",
    "ZR_INTERCEPTOR_BAY_15", "ZR_INTERCEPTOR_BAY_16", "ZR_N_REACTOR_COOLING_SYSTEM", "ZR_N_REACTOR", "ZR_ENGINE",
    "ZR_S_REACTOR", "ZR_N_REACTOR_CORE", "ZR_FLIGHT_DECK", "ZR_SOLAR_PANEL_1", "ZR_AUXILIARY_CHARGER",
    "ZR_SHUTTLE_LAUNCH_BAY", "ZR_SOLAR_PANEL_2", "ZR_TROOP_DEPLOYMENT_BAY", "ZR_SECONDARY_TURRET_ARRAY",
    "ZR_AUXILIARY_TURRET_ARRAY", "ZR_HULL", "ZR_SHIELD"};
const char* const ground_vehicle_systems[14] = {
    "ATV_HEADS_UP_DISPLAY", "ATV_INBOUND_LAUNCH_DISPLAY", "ATV_COMPUTER_VIDEO_DISPLAY", "ATV_COMMUNICATIONS",
    "ATV_WEAPON_SYSTEMS", "ATV_REACTOR", "ATV_ENGINE", "ATV_NAVIGATION_INTERFACE_MAP", "ATV_GUN",
    "ATV_HULL_INTEGRITY_DISPLAY", "ATV_TACTICAL_SCANNER", "ATV_COMPUTER", "ATV_LIFE_SUPPORT", "ATV_HULL_ARMOR"};
const char* const shuttle_systems[12] = {
    "SH_HEADS_UP_DISPLAY", "SH_COMPUTER_VIDEO_DISPLAY", "SH_COMMUNICATIONS", "SH_REACTOR", "SH_ENGINE",
    "SH_NAVIGATION_INTERFACE_MAP", "SH_HULL_INTEGRITY_DISPLAY", "SH_TACTICAL_SCANNER", "SH_COMPUTER",
    "SH_LIFE_SUPPORT", "SH_TRACTOR_BEAM", "SH_HULL_ARMOR"};
const char* const fighter_systems[16] = {
    "IC_HEADS_UP_DISPLAY", "IC_INBOUND_LAUNCH_DISPLAY", "IC_ELECTROMAGNETICDISRUPTOR", "IC_COMPUTER_VIDEO_DISPLAY",
    "IC_COMMUNICATIONS", "IC_WEAPON_SYSTEMS", "IC_REACTOR", "IC_ENGINE", "IC_SHIELDS", "IC_LIFE_SUPPORT",
    "IC_COMPUTER", "IC_GUN", "IC_NAVIGATION_INTERFACE_MAP", "IC_HULL_INTEGRITY_DISPLAY", "IC_TACTICAL_SCANNER",
    "IC_HULL_ARMOR"};

template <size_t N>
int index_of(const char* const (&table)[N], const char* name) {
    // Gaps in a table are null and are skipped, so the unnamed locations never match. Letter case
    // is ignored.
    if (!name) return -1;
    for (size_t i = 0; i < N; ++i)
        if (table[i] && platform::equal_nocase(table[i], name)) return static_cast<int>(i);
    return -1;
}

template <size_t N>
const char* entry_of(const char* const (&table)[N], int i) {
    return i >= 0 && static_cast<size_t>(i) < N ? table[i] : nullptr;
}

bool contains(const std::vector<int32_t>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A value list read up to its first empty value or the block's end.
void read_list(const char* block, std::string& fault, const std::string& what, std::vector<std::string>& out) {
    out.clear();
    block_values v(block, fault, what);
    for (std::string s; v.text(s, 63);) out.push_back(s);
}

// At most this many values in a list block, so a damaged file cannot grow a
// class without bound.
constexpr size_t list_limit = 1024;

}  // namespace

const char* crew_kind_name(int kind) { return entry_of(crew_kinds, kind); }
const char* officer_role_name(int role) { return entry_of(officer_roles_table, role); }
const char* pilot_call_sign(int pilot) { return entry_of(call_signs, pilot); }
const char* power_system_name(int system) { return entry_of(power_systems, system); }
const char* location_symbol(int location) { return entry_of(location_symbols, location); }
int location_by_symbol(const char* symbol) { return index_of(location_symbols, symbol); }

int system_by_symbol(const char* symbol) {
    // The result is the position within whichever table holds the symbol, so one number means
    // different systems on different craft: ATV_REACTOR gives 5 and SH_REACTOR gives 3. The
    // prefixes differ from table to table, so a symbol matches in one at most.
    for (int i : {index_of(carrier_systems, symbol), index_of(ground_vehicle_systems, symbol),
                  index_of(shuttle_systems, symbol), index_of(fighter_systems, symbol)})
        if (i >= 0) return i;
    return -1;
}

int AssetClass::parse(const char* text) {
    // The reset to a fresh object matters because most lists below are appended to; parsing twice
    // into the same object would otherwise double the power entries, exclusions and craft.
    fault.clear();
    *this = AssetClass{};
    std::string what = "ASSETS.INI CLASS ";

    char flag[64] = "";
    block_values asset(find_block(text, "ASSET"), fault, what + "ASSET");
    // The reads are chained with &&, so the first one that fails skips the rest and leaves those
    // fields at their defaults. The blocks below use the same pattern.
    asset.text(type_name) && asset.text(role_name) && asset.text(class_name) && asset.text(asset_name) &&
        asset.text(flag);
    // Only the first character counts, and a missing flag leaves the text empty and the result
    // false.
    asset_flag = flag[0] == '1';
    // From here on fault messages carry the class name, which was unknown until the ASSET block
    // had been read.
    what += class_name;
    what += " ";

    block_values cargo(find_block(text, "CARGOBAY"), fault, what + "CARGOBAY");
    cargo.integer(cargo_bays) && cargo.integer(cargo_bay_capacity_);
    block_values weapons(find_block(text, "WEAPONBAY"), fault, what + "WEAPONBAY");
    weapons.integer(weapon_bays) && weapons.integer(weapon_bay_capacity_);

    // The search resumes after the block just read, so repeated blocks are taken in file order,
    // and it stops once a fault is set. For two blocks of one fuel kind the later capacity wins.
    for (const char* b = find_block(text, "FUEL"); b && fault.empty(); b = find_block(skip_block(b), "FUEL")) {
        char kind[64] = "";
        // The value between the kind and the capacity is read only to get past it.
        int32_t dropped = 0, capacity = 0;
        block_values v(b, fault, what + "FUEL");
        if (v.text(kind) && v.integer(dropped) && v.integer(capacity)) {
            // Any kind other than these three, misspelt ones included, lands in entry 0.
            int k = platform::equal_nocase(kind, "reactor") ? 1
                    : platform::equal_nocase(kind, "cloak") ? 2
                    : platform::equal_nocase(kind, "shield") ? 3
                                                              : 0;
            fuel_capacity[k] = capacity;
        }
    }

    for (const char* b = find_block(text, "POWER"); b && fault.empty(); b = find_block(skip_block(b), "POWER")) {
        power_entry e;
        block_values v(b, fault, what + "POWER");
        v.text(e.name, 63) && v.integer(e.maximum) && v.integer(e.minimum);
        // The size is tested before the push, so 1024 blocks pass and the 1025th sets the fault,
        // which ends the loop at its next test.
        if (power.size() == list_limit) fault = what + "POWER: more than 1024 blocks";
        power.push_back(e);
    }

    for (const char* b = find_block(text, "CREW"); b && fault.empty(); b = find_block(skip_block(b), "CREW")) {
        char kind_name[64] = "";
        block_values v(b, fault, what + "CREW");
        if (!v.text(kind_name)) continue;
        int kind = index_of(crew_kinds, kind_name);
        if (kind < 0) continue;  // an unknown crew kind is ignored whole
        v.integer(crew[kind].count) && v.integer(crew[kind].carried);
        if (kind == 0 || kind == 1) {
            // The names that follow are as many as the count says, and no more
            // than the block holds.
            std::vector<int32_t>& list = kind == 0 ? officer_roles : pilots;
            for (int i = 0; i < crew[kind].count; ++i) {
                char name[64] = "";
                if (!v.text(name)) break;
                // An unknown name is stored as -1 rather than dropped, so the names after it keep
                // their positions in the list.
                list.push_back(kind == 0 ? index_of(officer_roles_table, name) : index_of(call_signs, name));
            }
        } else if (kind == 5) {
            // Up to seven counts are kept; a shorter block gives a shorter list, not zeros. A
            // repeated marine block replaces the earlier counts, whereas repeated officer or pilot
            // names add up.
            marine_counts.clear();
            for (int i = 0; i < 7; ++i) {
                int32_t n = 0;
                if (!v.integer(n)) break;
                marine_counts.push_back(n);
            }
        }
    }

    std::vector<std::string> values;
    read_list(find_block(text, "LEXCLUDE"), fault, what + "LEXCLUDE", values);
    // Symbols that are not in the tables are passed over without a fault. The unnamed bays 33 to
    // 48 cannot be listed here; link_crafts excludes those by number.
    for (const std::string& s : values)
        if (int l = location_by_symbol(s.c_str()); l >= 0) location_excludes.push_back(l);
    read_list(find_block(text, "SEXCLUDE"), fault, what + "SEXCLUDE", values);
    for (const std::string& s : values)
        if (int n = system_by_symbol(s.c_str()); n >= 0) system_excludes.push_back(n);

    auto numbers = [&](const char* block, std::vector<int32_t>& out) {
        out.clear();
        block_values v(find_block(text, block), fault, what + block);
        for (int32_t n = 0; out.size() < list_limit && v.integer(n);) out.push_back(n);
        // Reaching the limit is a fault only if values remain, so a block of exactly 1024 is
        // accepted.
        if (out.size() == list_limit && v.more()) fault = what + block + ": more than 1024 values";
    };
    // Despite its name, item_list holds the items the class may not carry; allows_item is true for
    // whatever is absent from it.
    numbers("IEXCLUDE", item_list);
    if (const char* b = find_block(text, "LOADOUT")) {
        // The ten slots exist only when the block does, and a short block leaves the later ones at
        // 0. loadout_item returns 0 for a missing slot too, so its callers see no difference.
        loadout.assign(10, 0);
        block_values v(b, fault, what + "LOADOUT");
        for (int32_t& slot : loadout)
            if (!v.integer(slot)) break;
    }
    // The order here sets the first argument of upgrade_count and upgrade: 0 for RUPGRADE up to 3
    // for SUPGRADE.
    const char* const upgrade_blocks[4] = {"RUPGRADE", "EUPGRADE", "AUPGRADE", "SUPGRADE"};
    for (int k = 0; k < 4; ++k) numbers(upgrade_blocks[k], upgrades[k]);

    for (const char* b = find_block(text, "CRAFTS"); b && fault.empty(); b = find_block(skip_block(b), "CRAFTS")) {
        craft_ref ref;
        int32_t dropped = 0, count = 0;
        block_values v(b, fault, what + "CRAFTS");
        if (!(v.text(ref.type_name, 31) && v.text(ref.role_name, 31) && v.text(ref.asset_name) &&
              v.integer(dropped) && v.integer(count)))
            continue;
        // The range is checked before the type, so a bad count is a fault even for a craft type
        // that is otherwise ignored. It also keeps the cast to size_t below from seeing a negative
        // number.
        if (count < 0 || count > 16) {
            fault = what + "CRAFTS: " + std::to_string(count) + " craft is not 0 to 16";
            break;
        }
        const char* type = ref.type_name.c_str();
        // Fighters and close air craft share one list, and a type that fits none of the three is
        // ignored.
        std::vector<craft_ref>* refs = platform::equal_nocase(type, "shuttle") ? &sc_refs
                                       : platform::equal_nocase(type, "fighter") || platform::equal_nocase(type, "close air")
                                           ? &fc_refs
                                       : platform::equal_nocase(type, "gv") ? &oc_refs
                                                                            : nullptr;
        if (refs && refs->size() + static_cast<size_t>(count) > list_limit) fault = what + "CRAFTS: too many craft";
        // The reference is stored once per craft, not once per block: a fighter block with 12 and
        // a close air block with 4 give sixteen entries in fc_refs.
        if (refs && fault.empty()) refs->insert(refs->end(), static_cast<size_t>(count), ref);
    }
    return fault.empty() ? 0 : 1;
}

void AssetClass::link_crafts(const AssetManager& manager) {
    // The names can be resolved only when every class has been parsed, since a class may refer to
    // one further down the file. A reference that finds no class leaves a null pointer in the
    // list, so the other craft keep their positions.
    auto resolve = [&](std::vector<craft_ref>& refs, std::vector<const AssetClass*>& classes) {
        for (const craft_ref& r : refs) classes.push_back(manager.find_craft_class(r));
        refs.clear();
    };
    resolve(fc_refs, fc_classes);
    resolve(sc_refs, sc_classes);
    resolve(oc_refs, oc_classes);
    // Each kind has 16 craft bays; the bays the class fills no craft for are
    // not on board.
    for (int i = 0; i < 16; ++i) {
        // A bay of this kind takes two locations and one system. With 12 craft, i runs over 12 to
        // 15 and excludes locations 71-74 and 45-48 and systems 46-49.
        if (i >= fc_count()) {
            location_excludes.push_back(59 + i);
            location_excludes.push_back(33 + i);
            system_excludes.push_back(34 + i);
        }
        // The three ranges adjoin without overlap: 59-74 above, 75-90 here and 91-106 for the last
        // kind. A changed bay count would have to move the later bases as well.
        if (i >= sc_count()) location_excludes.push_back(75 + i);
        if (i >= oc_count()) location_excludes.push_back(91 + i);
    }
}

const power_entry& AssetClass::power_by_name(const char* name) const {
    // The first match wins if a name occurs twice. A null name, which power_system_name gives for
    // a number outside its table, ends at default_power.
    for (const power_entry& e : power)
        if (name && platform::equal_nocase(e.name, name)) return e;
    return default_power;
}

const power_entry& AssetClass::power_entry_of(int system) const { return power_by_name(power_system_name(system)); }

int AssetClass::power_index(int system) const {
    const char* name = power_system_name(system);
    for (size_t i = 0; i < power.size(); ++i)
        if (name && platform::equal_nocase(power[i].name, name)) return static_cast<int>(i);
    // The result is a position in power, in file order, not a system number. No match gives
    // power_system_count, so a caller that tests for -1 would miss it.
    return power_system_count;
}

const power_entry* AssetClass::power_at(int i) const {
    return i >= 0 && i < power_count() ? &power[static_cast<size_t>(i)] : nullptr;
}

namespace {
const AssetClass* class_at(const std::vector<const AssetClass*>& list, int i) {
    // Null means either that i is out of range or that the craft's class was not found when the
    // links were made.
    return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : nullptr;
}
}  // namespace

const AssetClass* AssetClass::sc_at(int i) const { return class_at(sc_classes, i); }
const AssetClass* AssetClass::fc_at(int i) const { return class_at(fc_classes, i); }
const AssetClass* AssetClass::oc_at(int i) const { return class_at(oc_classes, i); }
const crew_quota* AssetClass::slot(int kind) const {
    return kind >= 0 && kind < crew_kind_count ? &crew[kind] : nullptr;
}
// These three tests work from lists of exclusions, so whatever is not listed counts as present or
// allowed, including a number that names nothing.
bool AssetClass::has_system(int system) const { return !contains(system_excludes, system); }
bool AssetClass::has_location(int location) const { return !contains(location_excludes, location); }
bool AssetClass::allows_item(int item) const { return !contains(item_list, item); }
int AssetClass::upgrade_count(int k) const { return k >= 0 && k < 4 ? static_cast<int>(upgrades[k].size()) : 0; }
int32_t AssetClass::upgrade(int k, int j) const {
    // An invalid k needs no check of its own: upgrade_count returns 0 for it, so no j passes.
    return j >= 0 && j < upgrade_count(k) ? upgrades[k][static_cast<size_t>(j)] : 0;
}
int32_t AssetClass::loadout_item(int i) const {
    return i >= 0 && static_cast<size_t>(i) < loadout.size() ? loadout[static_cast<size_t>(i)] : 0;
}

int AssetManager::parse(const char* text) {
    fault.clear();
    // Records are gathered in a local list, so a fault in any class leaves the manager empty
    // rather than half filled. Text without a CLASS block succeeds with no classes.
    std::vector<std::unique_ptr<AssetClass>> parsed;
    for (const char* c = find_block(text, "CLASS"); c; c = find_block(skip_block(c), "CLASS")) {
        auto asset = std::make_unique<AssetClass>();
        if (asset->parse(c) != 0) {
            fault = asset->fault;
            classes.clear();
            return 1;
        }
        parsed.push_back(std::move(asset));
    }
    // This frees the records of an earlier load, so pointers obtained from at, find_craft_class or
    // the craft lists must not be kept across it.
    classes = std::move(parsed);
    return 0;
}

int AssetManager::load(int set, const char* file_name) {
    int result = block_table_load(set, file_name, "ASSETS.INI", *this, fault);
    // Linking waits for the complete list and searches it through *this. On failure the list is
    // cleared whether or not parse was reached, so no classes from an earlier load remain in use.
    if (result == 0)
        for (auto& c : classes) c->link_crafts(*this);
    else
        classes.clear();
    return result;
}

const AssetClass* AssetManager::at(int i) const {
    return i >= 0 && i < count() ? classes[static_cast<size_t>(i)].get() : nullptr;
}

const AssetClass* AssetManager::find_craft_class(const craft_ref& ref) const {
    // All three names must agree, ignoring case, and the first such class in file order is taken;
    // class_name plays no part.
    for (const auto& c : classes)
        if (platform::equal_nocase(c->type_name, ref.type_name) && platform::equal_nocase(c->role_name, ref.role_name) &&
            platform::equal_nocase(c->asset_name, ref.asset_name))
            return c.get();
    return nullptr;
}

void assets_load(int set, const char* file_name) {
    // There is no result to check: a failed load goes to fatal_exit with the text that names the
    // block at fault.
    if (asset_manager.load(set, file_name) != 0) fatal_exit(asset_manager.fault, 1);
}
