#pragma once
// The hand weapons (ItemMgr.ini) and the on-foot gear profiles by career
// (FPGear.ini): block texts, signed like every data table.
//
//   WEAPON { DESC { name; ITM_SYMBOL; text; text; mode count }
//            MODE { ammo symbol or -1; rounds per item; d; d; most rounds; d; n; d; mode name }
//            SOUND { six sound names } }
//   GEAR { CAREER { career } PROFILE { NAME { profile } STANDARD { ITEM { name; d; count; n; ITM_SYMBOL } } ... } }
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/parseable.h"

// The item number of a symbol (without regard to case): "-1" gives -1 (no
// item), an unknown symbol 0.
int32_t item_id_from_symbol(const char* symbol);

struct weapon_mode {
    int32_t ammo_item;        // -1: the mode uses no ammunition
    int32_t rounds_per_item;  // rounds one ammunition item gives
    float mode_value3;
    float mode_value4;
    int32_t max_rounds;  // the most rounds the weapon holds in this mode
    float mode_value6;
    int32_t mode_value7;
    float mode_value8;
    char mode_name[32];
};

constexpr int weapon_mode_slots = 4;
// The on-foot item manager indexes weapons 0 to 36 by number.
constexpr int weapon_minimum_count = 37;

struct weapon_entry {
    char name[32];
    int32_t item;
    char text1[32];
    char text2[32];
    int32_t mode_count;  // mode slots in use
    weapon_mode modes[weapon_mode_slots];
    char sounds[6][32];
};

extern std::vector<weapon_entry> weapon_table;
const weapon_entry* weapon_row(int weapon);
void weapon_table_free();

struct gear_item {
    std::string name;
    float item_value = 0;
    int32_t count = 0;
    int32_t item_value2 = 0;
    int32_t item_number = 0;
};

struct gear_profile {
    std::string name;
    std::vector<gear_item> standard, primary, secondary, auxiliary, ammo, armor;
};

struct gear_career {
    std::string name;
    std::vector<gear_profile> profiles;
};

extern std::vector<gear_career> gear_table;
// The first career of that name (without regard to case), or null.
const gear_career* gear_find_career(const char* name);

// The loaders (argument: the resource set) give -1 when the file is missing,
// 1 after a failed digest or a fault (its line goes to FatalError.log), 0 on
// success. A refused file leaves its table empty.
class ItemMgrParser : public Parseable {
public:
    // Fills weapon_table; 0, or 1 with the fault in `fault`.
    int parse(const char* text) override;
    int load(int set, const char* file_name = "ItemMgr.ini");
    std::string fault;
};

class FPGearParser : public Parseable {
public:
    int parse(const char* text) override;
    int load(int set, const char* file_name = "FPGear.ini");
    std::string fault;

private:
    void parse_list(const char* profile, const char* list_name, std::vector<gear_item>& list);
};
