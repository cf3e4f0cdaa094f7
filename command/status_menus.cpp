// The status-page, map filter and waypoint menus (see status_menus.h).
#include "command/status_menus.h"

#include <algorithm>
#include <string>

#include "command/hud_fields.h"
#include "command/menu_protocol.h"
#include "command/tacops.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "player/player.h"
#include "world/world.h"

// Columns: text, flag word (0 or 1), bit, and whether the star is reversed. Row positions matter:
// menu_tacops_filter places its separators and treats row 31 differently by number, so a row added
// or moved here must be matched there.
const tacops_filter_row tacops_filter_rows[tacops_filter_row_count] = {
    {"Space Objects ~", 0, 0x1000, false},
    {"Air Objects ~", 0, 0x800, false},
    {"Ground Objects ~", 0, 0x400, false},
    {"Hostiles ~", 0, 0x2000, false},
    {"Friendlies ~", 0, 0x4000, false},
    {"Threats ~", 0, 0x200, false},
    {"Radar ~", 0, 0x100, false},
    {"Celestial ~", 0, 0x80, false},
    {"Navigation ~", 0, 0x8, false},
    {"Strategic  ~", 0, 0x40, false},
    {"Tactical   ~", 0, 0x10, false},
    {"Craft      ~", 0, 0x20, false},
    {"Miscellaneous ~", 0, 0x1, false},
    {"Command Craft ~", 0, 0x10000, false},
    {"Fighter Craft ~", 0, 0x20000, false},
    {"Shuttle Craft ~", 0, 0x40000, false},
    {"Other Craft   ~", 0, 0x80000, false},
    {"Probes        ~", 0, 0x100000, false},
    {"Mining Drones ~", 0, 0x200000, false},
    {"Personnel     ~", 0, 0x400000, false},
    {"Hide TTDS     ~", 1, 0x1, true},
    {"Hide Objects  ~", 1, 0x2, true},
    {"Trails        ~", 1, 0x8, false},
    {"Gridlines     ~", 1, 0x10, false},
    {"Waypoints     ~", 1, 0x20, false},
    {"Radar Scans   ~", 1, 0x40, false},
    {"Target Camera ~", 1, 0x80, false},
    {"Planet Map    ~", 1, 0x4, false},
    {"Opaque TTD Backgrounds ~", 1, 0x100, false},
    {"Autohide WP Altitude   ~", 1, 0x200, false},
    {"Autohide WP Range      ~", 1, 0x400, false},
};

namespace {

menu_action_table stm_support_list_table, stm_crew_class_table, stm_officer_table, stm_pilot_table, stm_filter_table, stm_craft_table,
    stm_profile_table, stm_waypoint_table, stm_action_table;

constexpr int stm_officer_rows = 9;
constexpr int stm_pilot_rows = 8;
constexpr int stm_profile_rows = 10;
// Row code of the filter's Done; the craft list's codes are slot + 1.
constexpr int stm_filter_done = tacops_filter_row_count + 1;

// Null without a player craft; the page menus then skip the write and go on.
craft_record* stm_player_record() { return craft_record_of(dynamics_player_craft()); }

// The number of a group's slots the player's asset has, at most 16.
int stm_asset_slots(int (AssetClass::*count)() const) {
    // The cap of 16 keeps a group's codes from running into the next, whose first slots are 16
    // apart. No asset gives no rows.
    const AssetClass* asset = player_asset_class();
    return asset ? std::clamp((asset->*count)(), 0, 16) : 0;
}

// "|FC-1 (name)" rows of every fighter, shuttle and ground-vehicle slot of
// the player's asset. A row's code is its position in the list (code_base
// negative) or code_base + the group's first slot + its index.
void stm_add_craft_rows(std::string& text, std::vector<int>& actions, int code_base) {
    struct group {
        const char* prefix;
        int (AssetClass::*count)() const;
        const char* (*name)(int);
        int first;
    };
    static const group groups[] = {{"|FC-", &AssetClass::fc_count, fc_asset_name, 0},
                                   {"|SC-", &AssetClass::sc_count, sc_asset_name, 16},
                                   {"|OC-", &AssetClass::oc_count, oc_asset_name, 32}};
    // With two fighters and one shuttle, a negative base gives the codes 1, 2, 3, while base 2
    // gives 2, 3, 18 (2 + 16 + 0).
    int listed = 0;
    for (const group& g : groups) {
        for (int i = 0, n = stm_asset_slots(g.count); i < n; ++i) {
            // A slot without a name still gets its row, with empty brackets, so the numbering
            // holds.
            const char* name = g.name(i);
            text += g.prefix + std::to_string(i + 1) + " (" + popup_text_plain(name ? name : "") + ")";
            // The support page counts the listed slots in a row; the map's
            // craft slots keep each group's own range.
            actions.push_back(code_base < 0 ? ++listed : code_base + g.first + i);
        }
    }
}

// Returned by reference so that the menu can both test and flip a bit; any word but 0 means the
// display flags.
int32_t& stm_filter_word(int word) { return word == 0 ? tacops_filter : tacops_display_flags; }

}  // namespace

popup_menu* menu_support_craft_list(popup_menu* menu, int row) {
    if (!menu) {
        std::string text = "Craft|-";
        stm_support_list_table.actions.clear();
        stm_add_craft_rows(text, stm_support_list_table.actions, -1);
        return menu_build(menu_support_craft_list, stm_support_list_table, text);
    }
    const int n = stm_support_list_table.action(row);
    // Three groups of at most 16 give 48 codes; code 1 is stored as craft 0.
    if (n < 1 || n > 48) return menu;
    if (craft_record* c = stm_player_record()) {
        support_page_craft(*c) = uint8_t(n - 1);
        vdd_page(*c) = 5;
    }
    return menu_done();
}

popup_menu* menu_crew_classes(popup_menu* menu, int row) {
    if (!menu) return menu_build_rows(menu_crew_classes, stm_crew_class_table, msgtree_lookup("MENU_CVD_PERSON_CLASS"));
    const int n = stm_crew_class_table.action(row);
    if (n != 1 && n != 2) return menu;
    // Stored before the child opens: menu_officers and menu_pilots both write crew_page_member,
    // and the class tells whose number it is.
    if (craft_record* c = stm_player_record()) crew_page_class(*c) = uint8_t(n - 1);
    return menu_open_child(menu, n == 1 ? menu_officers : menu_pilots);
}

popup_menu* menu_officers(popup_menu* menu, int row) {
    if (!menu) return menu_build_rows(menu_officers, stm_officer_table, msgtree_lookup("MENU_OFFICER"));
    const int n = stm_officer_table.action(row);
    if (n < 1 || n > stm_officer_rows) return menu;
    if (craft_record* c = stm_player_record()) crew_page_member(*c) = uint8_t(n - 1);
    return menu_done();
}

popup_menu* menu_pilots(popup_menu* menu, int row) {
    if (!menu) return menu_build_rows(menu_pilots, stm_pilot_table, msgtree_lookup("MENU_PILOT"));
    const int n = stm_pilot_table.action(row);
    if (n < 1 || n > stm_pilot_rows) return menu;
    if (craft_record* c = stm_player_record()) crew_page_member(*c) = uint8_t(n - 1);
    return menu_done();
}

popup_menu* menu_tacops_filter(popup_menu* menu, int row) {
    if (!menu) {
        std::string text = "TacOPS Filter Options|-";
        stm_filter_table.actions.clear();
        for (int i = 0; i < tacops_filter_row_count; ++i) {
            const tacops_filter_row& r = tacops_filter_rows[i];
            text += "|";
            text += r.text;
            // The star shows when bit and `inverted` differ: "Hide TTDS" is starred while its bit
            // 0x1 is clear, "Trails" while its bit 0x8 is set.
            if (((stm_filter_word(r.word) & r.bit) != 0) != r.inverted) text += '*';
            stm_filter_table.actions.push_back(i + 1);
            // The groups end after these rows.
            if (i == 2 || i == 4 || i == 12 || i == 19 || i == 27 || i == 30) text += "|-";
        }
        text += "|Done";
        stm_filter_table.actions.push_back(stm_filter_done);
        return menu_build(menu_tacops_filter, stm_filter_table, text);
    }
    const int n = stm_filter_table.action(row);
    // Done closes the popup; other picks keep it open so that several rows can be switched in one
    // visit.
    if (n == stm_filter_done) return menu_done();
    if (n < 1 || n > tacops_filter_row_count) return menu;
    // Every row but the range autohide changes what the contacts show.
    if (n <= 30) contact_count = -1;
    // The popup stays open and its text is not rebuilt, so the star must be flipped along with the
    // bit below, or the two would disagree.
    menu->toggle_current();
    const tacops_filter_row& r = tacops_filter_rows[n - 1];
    stm_filter_word(r.word) ^= r.bit;
    return menu;
}

popup_menu* menu_select_craft(popup_menu* menu, int row) {
    if (!menu) {
        char designation[8] = "";
        crew_slot_designation(0, designation);
        std::string text = std::string("Select Craft|") + designation;
        stm_craft_table.actions.assign(1, 1);  // the carrier's slot 0, plus one
        // Shuttle 0 gets code 18 and so slot 17, ground vehicle 0 code 34 and slot 33.
        stm_add_craft_rows(text, stm_craft_table.actions, 2);  // fighter i is slot 1 + i
        return menu_build(menu_select_craft, stm_craft_table, text);
    }
    const int code = stm_craft_table.action(row);
    if (row < 1 || row > 64 || code == 0) return menu;
    tacops_craft_slot = code - 1;
    return menu_done();
}

popup_menu* menu_select_profile(popup_menu* menu, int row) {
    // A key's position is the value stored as the mission, so the order must not change:
    // MENU_GEN_PATROL, third, is stored as 2.
    static const char* const keys[stm_profile_rows] = {
        "MENU_GEN_STRIKE", "MENU_GEN_INTERCEPT", "MENU_GEN_PATROL", "MENU_GEN_SAD",  "MENU_GEN_SEAD",
        "MENU_GEN_ESCORT", "MENU_GEN_CAP",       "MENU_GEN_INTERCEPT2", "MENU_GEN_SAD2", "MENU_GEN_ESCORT2"};
    if (!menu) {
        std::string text = "Select Profile";
        for (const char* key : keys) text += std::string("|") + msgtree_lookup(key);
        return menu_build_rows(menu_select_profile, stm_profile_table, text);
    }
    const int n = stm_profile_table.action(row);
    if (n < 1 || n > stm_profile_rows) return menu;
    const int f = tacops_craft_slot - 1;
    // Fighter slots 1 to 16 map to fc[0] to fc[15]; with another slot selected nothing is stored
    // and the menu closes.
    if (gamer && f >= 0 && f < 16) gamer->fc[f].mission = int16_t(n - 1);
    return menu_done();
}

popup_menu* menu_select_waypoint(popup_menu* menu, int row) {
    const int s = tacops_craft_slot;
    if (!menu) {
        // No popup opens for a craft without a current waypoint.
        if (s < 0 || waypoints_current(s) < 0) return nullptr;
        std::string text = "Select Waypoint";
        for (int n = 1, count = waypoints_count(s); n <= count; ++n)
            text += "|" + std::to_string(n) + ":" + popup_text_plain(waypoints_order_text(s, n - 1));
        return menu_build_rows(menu_select_waypoint, stm_waypoint_table, text);
    }
    const int n = stm_waypoint_table.action(row);
    // Checked against the present count, not the one at building time.
    if (s < 0 || n < 1 || n > waypoints_count(s)) return menu;
    // Waypoints move one step at a time. Picking 2 while index 4 is current gives d = 2 - 5 = -3,
    // three steps back; at most one of the two loops has work.
    const int d = n - (waypoints_current(s) + 1);
    for (int i = 0; i < d; ++i) waypoints_advance(s, true);
    for (int i = 0; i < -d; ++i) waypoints_advance(s, false);
    return menu_done();
}

popup_menu* menu_waypoint_action(popup_menu* menu, int row) {
    const int s = tacops_craft_slot;
    // A list of order codes ended by 0, fetched on both calls so that the pick is measured against
    // the present list.
    const uint8_t* codes = s >= 0 ? waypoint_order_list(s) : nullptr;
    if (!menu) {
        if (!codes || waypoints_current(s) < 0) return nullptr;
        std::string text = "Select Waypoint Action";
        for (const uint8_t* c = codes; *c; ++c) text += "|" + popup_text_plain(tactical_order_text(*c));
        return menu_build_rows(menu_waypoint_action, stm_action_table, text);
    }
    const int n = stm_action_table.action(row);
    if (n < 1 || !codes) return menu;
    int listed = 0;
    while (codes[listed]) ++listed;
    if (n > listed) return menu;
    const int current = waypoints_order_at(s);
    // A current order the list lacks stays as it is.
    for (int j = 0; j < listed; ++j) {
        if (codes[j] != current) continue;
        // With the current order third (j = 2) and row 1 picked, d = 1 - 2 - 1 = -2. This relies
        // on cycling following the list's own order.
        const int d = n - j - 1;
        for (int i = 0; i < d; ++i) waypoints_cycle_order(s, true);
        for (int i = 0; i < -d; ++i) waypoints_cycle_order(s, false);
        // Without this a code listed twice would match again, and the order would be cycled a
        // second time.
        break;
    }
    return menu_done();
}

void tacops_next_ots_weapon() {
    constexpr int last_slot = 20;
    int chosen = -1;
    // Looks past the current slot for a dual weapon of another item, so later slots with the same
    // item are passed over.
    if (tacops_ots_weapon >= 0 && tacops_ots_weapon <= last_slot) {
        const int item = store_slot_item(tacops_ots_weapon);
        for (int s = tacops_ots_weapon + 1; s <= last_slot && chosen < 0; ++s)
            if (store_slot_item(s) != item && store_item_is_dual_weapon(s)) chosen = s;
    }
    // Starts over from slot 0 without comparing items, so a sole weapon can be chosen again. With
    // one dual weapon in slots 3 and 4 and another in 9, the choice goes from 3 to 9 and back to
    // 3; with none it is -1.
    for (int s = 0; s <= last_slot && chosen < 0; ++s)
        if (store_item_is_dual_weapon(s)) chosen = s;
    tacops_ots_weapon = chosen;
    // Reset even if the same slot was chosen again.
    tacops_ots_state = 0;
}
