#pragma once
// The asset classes (ASSETS.INI): the kinds of vessel and craft the player
// can command or carry. A block text of CLASS blocks, in class-number order:
//
//   CLASS { ASSET { type; role; class; asset name; flag }
//           CARGOBAY { count; capacity }  WEAPONBAY { count; capacity }
//           FUEL { kind; n; capacity } ...   POWER { system; maximum; minimum } ...
//           CREW { kind; count; carried; values ... } ...
//           LEXCLUDE { LOC_... }  SEXCLUDE { ZR_... }  IEXCLUDE { items }  LOADOUT { ten items }
//           RUPGRADE { } EUPGRADE { } AUPGRADE { } SUPGRADE { }
//           CRAFTS { type; role; asset name; n; count } ... }
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/parseable.h"

constexpr int crew_kind_count = 8;     // Officer, Pilot, Syseng, Flteng, Medic, Marine, Guest, Prisoner
constexpr int power_system_count = 19;
constexpr int carrier_location_count = 59;

// The built-in name tables, numbered as the game numbers them; null outside.
const char* crew_kind_name(int kind);
const char* officer_role_name(int role);
const char* pilot_call_sign(int pilot);
const char* power_system_name(int system);
// The location symbol of a carrier location (null for 33-48, which have none).
const char* location_symbol(int location);
// The location number of a symbol, or -1 (without regard to case).
int location_by_symbol(const char* symbol);
// The position of a system symbol in the first of the carrier, ground
// vehicle, shuttle and fighter tables that holds it, or -1.
int system_by_symbol(const char* symbol);

struct power_entry {
    std::string name = "default";
    int32_t minimum = 0;  // POWER value 3
    int32_t maximum = 0;  // POWER value 2
};

struct crew_quota {
    int32_t count = 0;    // also the number of role or call-sign values for officers and pilots
    int32_t carried = 0;  // crew members of that kind the class carries
};

struct craft_ref {
    std::string type_name, role_name, asset_name;
};

class AssetManager;

class AssetClass : public Parseable {
public:
    // Parses the text of one CLASS block; 0, or 1 with the fault in `fault`.
    int parse(const char* text) override;
    // Resolves the craft references through `manager` and excludes the
    // craft bays, locations and systems that the carried craft leave empty.
    void link_crafts(const AssetManager& manager);

    char type_name[32] = "";  // "CARRIER", "FIGHTER", "shuttle", "gv" ...
    char role_name[32] = "";
    char class_name[32] = "";
    char asset_name[256] = "";
    bool asset_flag = false;
    std::vector<const AssetClass*> sc_classes, fc_classes, oc_classes;
    std::vector<craft_ref> sc_refs, fc_refs, oc_refs;
    std::vector<power_entry> power;
    std::vector<int32_t> officer_roles;
    std::vector<int32_t> pilots;
    std::vector<int32_t> marine_counts = std::vector<int32_t>(7, 0);
    crew_quota crew[crew_kind_count];
    std::vector<int32_t> location_excludes;
    std::vector<int32_t> system_excludes;
    std::vector<int32_t> item_list;
    std::vector<int32_t> upgrades[4];
    std::vector<int32_t> loadout;  // ten items, or empty
    int32_t cargo_bays = 0;
    int32_t cargo_bay_capacity_ = 0;
    int32_t weapon_bays = 0;
    int32_t weapon_bay_capacity_ = 0;
    int32_t fuel_capacity[4] = {-1, -1, -1, -1};  // other, reactor (item 71), cloak (58), shield (67)

    std::string fault;

    const power_entry& power_by_name(const char* name) const;
    const power_entry& power_entry_of(int system) const;  // the power system's entry, or the default
    int power_index(int system) const;                    // its position in `power`, or 19
    int power_count() const { return static_cast<int>(power.size()); }
    const power_entry* power_at(int i) const;

    int sc_count() const { return static_cast<int>(sc_classes.size()); }
    int fc_count() const { return static_cast<int>(fc_classes.size()); }
    int oc_count() const { return static_cast<int>(oc_classes.size()); }
    const AssetClass* sc_at(int i) const;
    const AssetClass* fc_at(int i) const;
    const AssetClass* oc_at(int i) const;

    const crew_quota* slot(int kind) const;
    int32_t cargo_bay_count() const { return cargo_bays; }
    int32_t cargo_bay_capacity() const { return cargo_bay_capacity_; }
    int32_t weapon_bay_count() const { return weapon_bays; }
    int32_t weapon_bay_capacity() const { return weapon_bay_capacity_; }
    bool has_system(int system) const;
    bool has_location(int location) const;
    bool allows_item(int item) const;  // false for an item listed under IEXCLUDE
    int upgrade_count(int k) const;
    int32_t upgrade(int k, int j) const;  // 0 outside the list
    bool has_loadout() const { return !loadout.empty(); }
    int32_t loadout_item(int i) const;  // 0 outside the loadout

private:
    static const power_entry default_power;
};

class AssetManager : public Parseable {
public:
    // Parses the CLASS blocks; 0, or 1 with the fault in `fault` (the table
    // is then left empty).
    int parse(const char* text) override;
    // From the resource set: -1 when the file is missing, 1 after a failed
    // digest or a fault (its line goes to FatalError.log), 0 on success.
    int load(int set, const char* file_name = "assets.ini");

    const AssetClass* at(int i) const;  // null when i is not below the count
    int count() const { return static_cast<int>(classes.size()); }
    const AssetClass* find_craft_class(const craft_ref& ref) const;
    void clear() { classes.clear(); }

    std::vector<std::unique_ptr<AssetClass>> classes;
    std::string fault;
};

extern AssetManager asset_manager;

// Start-up's load of ASSETS.INI into asset_manager: a missing or refused file
// ends the program naming it (exit code 1), since the player object, the
// crew and the craft all look their class up in it.
void assets_load(int set, const char* file_name = "assets.ini");
