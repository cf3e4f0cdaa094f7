/*
 * Turns two block texts into the weapon table and the gear table, and answers lookups in them.
 * Both parsers walk sibling blocks in the same way: find_block enters a block, skip_block leaves
 * it, and find_block goes on from there. The readers of one parse report through the parser's
 * shared `fault`, which is cleared at the start and stops the loops once it is set. Rows are built
 * in a local vector and moved into the global table when the whole text has passed. Symbols in
 * either text become item numbers through one common lookup.
 */
#include "gamedata/weapons.h"

#include <cstring>

#include "gamedata/block_values.h"
#include "platform/platform.h"

// The index is the weapon number: the place of its WEAPON block in the text, counted from 0.
// Moving a block renumbers the weapons after it.
std::vector<weapon_entry> weapon_table;
std::vector<gear_career> gear_table;

namespace {

// The on-foot item symbols from item 290 on, one number each.
const char* const fp_item_symbols[] = {
    "ITM_FPI_ARMOR_KEV",      "ITM_FPI_ARMOR_HVY",      "ITM_FPI_ARMOR_MED",      "ITM_FPI_ARMOR_LGT",
    "ITM_FPI_BACKPACK",       "ITM_FPI_DIE",            "ITM_FPI_JETPACK",        "ITM_FPI_PSU",
    "ITM_FPI_PSS",            "ITM_FPI_PRL",            "ITM_FPI_TDU",            "ITM_FPI_WDU",
    "ITM_FPW_AMMO_DUC",       "ITM_FPW_AMMO_DUC2",      "ITM_FPW_AMMO_DUC3",      "ITM_FPW_AMMO_DUC4",
    "ITM_FPW_AMMO_DUPE",      "ITM_FPW_AMMO_DUPE2",     "ITM_FPW_AMMO_DUPE3",     "ITM_FPW_AMMO_T1CLIP",
    "ITM_FPW_AMMO_T2CLIP",    "ITM_FPW_AMMO_T3CLIP",    "ITM_FPW_AMMO_HD4SG",     "ITM_FPW_AMMO_GPSS",
    "ITM_FPW_AMMO_LR12",      "ITM_FPW_AMMO_GPR",       "ITM_FPW_WRISTLASER",     "ITM_FPW_SCAT1_PISTOL",
    "ITM_FPW_SCAT2_PISTOL",   "ITM_FPW_M310_PISTOL",    "ITM_FPW_SP911_PISTOL",   "ITM_FPW_ZS10_RIFLE",
    "ITM_FPW_ZS12_RIFLE",     "ITM_FPW_FG45_RIFLE",     "ITM_FPW_BMP9_RIFLE",     "ITM_FPW_DTR4A_RIFLE",
    "ITM_FPW_PL12_RIFLE",     "ITM_FPW_HD4SG_SHOTGUN",  "ITM_FPW_RT41_SHOTGUN",   "ITM_FPW_HK900_SHOTGUN",
    "ITM_FPW_LR12_LAUNCHER",  "ITM_FPW_KLMP_LAUNCHER",  "ITM_FPW_GLE22_LAUNCHER", "ITM_FPW_A9MAG_LAUNCHER",
    "ITM_FPW_SABRE_RIFLE",    "ITM_FPW_GRENADES_F",     "ITM_FPW_GRENADES_S",     "ITM_FPW_GRENADES_P",
    "ITM_FPW_GRENADES_B",     "ITM_FPW_APM",            "ITM_FPW_HORNET_LAUNCHER", "ITM_FPW_GPMG_MACH_GUN",
    "ITM_FPW_PX42_MACH_GUN",  "ITM_FPW_TL22_RIFLE",     "ITM_FPW_XN32_RIFLE",
};
// The lookup adds an entry's index to 290, so order matters: ITM_FPW_WRISTLASER at index 26 is
// item 316. An insertion in the middle would shift every later item. This check catches a changed
// length, not a changed order.
static_assert(std::size(fp_item_symbols) == 344 - 290 + 1, "symbols 290 to 344");

std::string weapon_what(size_t weapon, const char* block) {
    return "ItemMgr.ini WEAPON " + std::to_string(weapon) + " " + block;
}

}  // namespace

int32_t item_id_from_symbol(const char* symbol) {
    if (!symbol) return 0;
    // Tested first, so that "no item" (-1) stays distinct from the 0 that an unknown symbol gives.
    if (std::strcmp(symbol, "-1") == 0) return -1;
    struct named {
        const char* symbol;
        int32_t item;
    };
    for (named n : {named{"ITM_MEDPAK", 25}, {"ITM_NUTRIPAK", 26}, {"ITM_ARMOR_REPAIR_UNIT", 96}})
        if (platform::equal_nocase(symbol, n.symbol)) return n.item;
    for (size_t i = 0; i < std::size(fp_item_symbols); ++i)
        if (platform::equal_nocase(symbol, fp_item_symbols[i])) return 290 + static_cast<int32_t>(i);
    return 0;
}

// The pointer leads into weapon_table, so it must not be kept across a weapon_table_free or a new
// successful parse.
const weapon_entry* weapon_row(int weapon) {
    return weapon >= 0 && static_cast<size_t>(weapon) < weapon_table.size() ? &weapon_table[static_cast<size_t>(weapon)]
                                                                            : nullptr;
}

void weapon_table_free() { weapon_table.clear(); }

// A null name finds nothing. The result points into gear_table and is lost at the next
// FPGearParser::parse, even one that fails.
const gear_career* gear_find_career(const char* name) {
    for (const gear_career& c : gear_table)
        if (name && platform::equal_nocase(c.name, name)) return &c;
    return nullptr;
}

int ItemMgrParser::parse(const char* text) {
    fault.clear();
    std::vector<weapon_entry> entries;
    // `w` stands just after the block's '{', so the searches below see this weapon's children and
    // end at its '}'. At the end of the text skip_block gives null, which find_block passes on,
    // and the loop ends.
    for (const char* w = find_block(text, "WEAPON"); w; w = find_block(skip_block(w), "WEAPON")) {
        size_t number = entries.size();
        weapon_entry& e = entries.emplace_back();
        // Values that are never reached, and mode slots without a MODE block, read as zero.
        // weapon_entry must stay plain data for this: a std::string member would be destroyed by
        // it.
        std::memset(&e, 0, sizeof e);

        char symbol[64] = "";
        block_values desc(find_block(w, "DESC"), fault, weapon_what(number, "DESC"));
        // The order of the calls is the order of the values in the block; && stops at the first
        // one that fails, so later values cannot land in the wrong field.
        desc.text(e.name) && desc.text(symbol) && desc.text(e.text1) && desc.text(e.text2) &&
            desc.integer(e.mode_count);
        e.item = item_id_from_symbol(symbol);
        if (e.mode_count < 0 || e.mode_count > weapon_mode_slots)
            fault = weapon_what(number, "DESC") + ": mode count " + std::to_string(e.mode_count) + " is not 0 to 4";

        int slot = 0;
        // The name matches as a prefix, so MODE1 and MODE2 headers are found too. Slots fill in
        // text order, whatever digit follows the name.
        for (const char* m = find_block(w, "MODE"); m && fault.empty(); ++slot) {
            // Tested before e.modes[slot] is touched: a fifth block arrives with slot 4, one past
            // the array.
            if (slot == weapon_mode_slots) {
                fault = weapon_what(number, "MODE") + ": more than 4 MODE blocks";
                break;
            }
            weapon_mode& mode = e.modes[slot];
            char ammo[64] = "";
            block_values v(m, fault, weapon_what(number, "MODE"));
            v.text(ammo) && v.integer(mode.rounds_per_item) && v.real(mode.mode_value3) &&
                v.real(mode.mode_value4) && v.integer(mode.max_rounds) && v.real(mode.mode_value6) &&
                v.integer(mode.mode_value7) && v.real(mode.mode_value8) && v.text(mode.mode_name);
            mode.ammo_item = item_id_from_symbol(ammo);
            // Goes on from the reader's position, not from `m`: a ';' ends the part of a line that
            // is examined for braces, so in a block written on one line a scan from `m` would stop
            // at the first ';' and miss the closing '}'.
            m = find_block(skip_block(v.position()), "MODE");
        }

        block_values sound(find_block(w, "SOUND"), fault, weapon_what(number, "SOUND"));
        for (auto& s : e.sounds)
            if (!sound.text(s)) break;
        // One test covers DESC, MODE and SOUND, since they share `fault`; weapon_table has not
        // been touched yet.
        if (!fault.empty()) return 1;
    }
    // Code that indexes weapons by number relies on this minimum: 36 blocks would leave number 36
    // without a row.
    if (entries.size() < weapon_minimum_count) {
        fault = "ItemMgr.ini: " + std::to_string(entries.size()) + " WEAPON blocks, at least " +
                std::to_string(weapon_minimum_count) + " needed";
        return 1;
    }
    weapon_table = std::move(entries);
    return 0;
}

int ItemMgrParser::load(int set, const char* file_name) {
    return block_table_load(set, file_name, "ItemMgr.INI", *this, fault);
}

void FPGearParser::parse_list(const char* profile, const char* list_name, std::vector<gear_item>& list) {
    list.clear();
    const char* b = find_block(profile, list_name);
    // A profile may leave a list out: it stays empty and no fault is set.
    if (!b) return;
    for (const char* i = find_block(b, "ITEM"); i && fault.empty();) {
        gear_item& item = list.emplace_back();
        char symbol[64] = "";
        block_values v(i, fault, std::string("FPGear.ini ") + list_name + " ITEM");
        v.text(item.name, 63) && v.real(item.item_value) && v.integer(item.count) &&
            v.integer(item.item_value2) && v.text(symbol);
        item.item_number = item_id_from_symbol(symbol);
        i = find_block(skip_block(v.position()), "ITEM");
    }
}

int FPGearParser::parse(const char* text) {
    fault.clear();
    std::vector<gear_career> careers;
    for (const char* g = find_block(text, "GEAR"); g && fault.empty(); g = find_block(skip_block(g), "GEAR")) {
        gear_career& career = careers.emplace_back();
        block_values(find_block(g, "CAREER"), fault, "FPGear.ini CAREER").text(career.name, 63);
        // find_block gives null at the '}' of this GEAR block, so profiles of the next career are
        // not taken in here.
        for (const char* p = find_block(g, "PROFILE"); p && fault.empty(); p = find_block(skip_block(p), "PROFILE")) {
            gear_profile& profile = career.profiles.emplace_back();
            block_values(find_block(p, "NAME"), fault, "FPGear.ini PROFILE NAME").text(profile.name, 63);
            parse_list(p, "STANDARD", profile.standard);
            parse_list(p, "PRIMARY", profile.primary);
            parse_list(p, "SECONDARY", profile.secondary);
            parse_list(p, "AUXILIARY", profile.auxiliary);
            parse_list(p, "AMMO", profile.ammo);
            parse_list(p, "ARMOR", profile.armor);
        }
    }
    // Cleared before the fault test, so a faulty text leaves no careers behind, not even those of
    // an earlier load.
    gear_table.clear();
    if (!fault.empty()) return 1;
    gear_table = std::move(careers);
    return 0;
}

int FPGearParser::load(int set, const char* file_name) {
    return block_table_load(set, file_name, "FPGear.INI", *this, fault);
}
