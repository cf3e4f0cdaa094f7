// The support craft's crew and team menus (see crew_menus.h).
#include "command/crew_menus.h"

#include <string>
#include <vector>

#include "command/hotspot_dispatch.h"
#include "command/menu_protocol.h"
#include "command/menu_stubs.h"
#include "command/target_menus.h"
#include "command/hover_feedback.h"
#include "command/object_lists.h"
#include "command/pending_order.h"
#include "command/tacops.h"
#include "command/tacops_standins.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

// Toggles set by the person rows and read when a transfer or an order is carried out. The crew and
// away-team menus index it by personnel slot, while menu_deployed_teams indexes it by row
// position, so marks must be cleared when moving from one use to the other.
std::array<uint8_t, menu_person_mark_count> menu_person_marks{};
// Bit set of the destinations menu_transfer_to offers. The section picks in the two craft menus
// fill it and drop the bit of the section being opened, so people are not offered the place they
// are already in.
int menu_crew_sections = 0;
// Nonzero while the menus work on a ground vehicle. cw_craft reads it to choose between two
// records that share one menu_craft_slot value, so it has to be set before a child menu opens.
uint8_t menu_crew_vehicle = 0;

namespace {

// Each menu keeps its own table of row actions from the build call to the later pick. The handlers
// treat action 0 as a row with nothing to do.
menu_action_table shuttle_crew_table, vehicle_crew_table, sc_crew_table, oc_crew_table, away_team_table,
    transfer_to_table, deploy_team_table, deployed_teams_table, team_orders_table;

// Bases into the craft records: slot 2 is record 19 as a shuttle and record 35 as a ground
// vehicle.
constexpr int cw_first_shuttle = 17, cw_first_vehicle = 33;
constexpr int cw_craft_count = 16;
constexpr int cw_no_craft = 99;
constexpr int cw_no_person = 255;
// A person's location_id is the cabin base plus the craft number, so shuttle 2 is location 77.
// With 16 craft of a kind, shuttle cabins run from 75 to 90 and vehicle cabins start right after
// at 91.
constexpr int cw_shuttle_cabin = 75, cw_vehicle_cabin = 91;
constexpr int cw_sc_crew_rows = 20, cw_oc_crew_rows = 4;
constexpr int cw_last_crew_id = 116;
// Separate bits, since menu_crew_sections combines them.
constexpr int cw_section_shuttle = 1, cw_section_atv = 2, cw_section_away = 4;
// A person row's action: this base plus the personnel slot.
constexpr int cw_person_row = 1000;
constexpr int cw_deploy_codes = 9;

std::string cw_text(const char* key) { return msgtree_lookup(key); }

bool cw_valid_craft(int n) { return n >= 0 && n < cw_craft_count; }

bool cw_in_vehicle() { return menu_crew_vehicle != 0; }
// Gives null when menu_craft_slot is outside 0 to 15, so callers must test the result before using
// it.
craft_record* cw_shuttle() {
    return cw_valid_craft(menu_craft_slot) ? craft_record_at(cw_first_shuttle + menu_craft_slot) : nullptr;
}
// The record the current menu acts on. It depends on menu_crew_vehicle as well as the slot, unlike
// cw_shuttle, which looks among the shuttles whatever that flag says.
craft_record* cw_craft() {
    if (!cw_valid_craft(menu_craft_slot)) return nullptr;
    return craft_record_at((cw_in_vehicle() ? cw_first_vehicle : cw_first_shuttle) + menu_craft_slot);
}

// The ground vehicle shuttle `s` carries; 99 none.
int cw_carried_oc(int s) { return gamer && cw_valid_craft(s) ? gamer->sc[s].oc : cw_no_craft; }

std::string cw_person_name(int slot) { return gamer ? popup_text_plain(gamer->person_name(slot)) : ""; }

// Person ids from 0 to 116 count as crew; a negative id or a higher one does not.
bool cw_is_crew(const dynamic& d) { return d.person_id >= 0 && d.person_id <= cw_last_crew_id; }

// The player's crew down in the region, in list order.
std::vector<dynamic*> cw_deployed(const dynamic* craft) {
    std::vector<dynamic*> out;
    // A null craft, or one whose region handle does not resolve, gives an empty list, so callers
    // need no check of their own.
    region* r = craft ? region_from_handle(craft->region) : nullptr;
    if (!r) return out;
    // The region's objects form a chain of handles; the walk ends at the first one that resolves
    // to null.
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next))
        if (cw_is_crew(*d)) out.push_back(d);
    return out;
}

// Transfers are open from a support craft's own cockpit, not from the
// carrier and not on the tactical map.
bool cw_transfer_mode() {
    const dynamic* player = dynamics_player_craft();
    // With no player craft the first test passes, so the tactical map view alone then decides.
    return !(player && player == craft_record_at(0)) && view_mode != view_mode_tactical_map;
}

void cw_flip_mark(int index) {
    // Indexes outside the array are dropped, which lets callers pass a row action minus its base
    // without checking it first.
    if (index >= 0 && index < menu_person_mark_count) menu_person_marks[size_t(index)] ^= 1;
}

// The rows the two craft menus share after their own: the ATV, the away
// team and the deployed teams.
void cw_section_rows(std::string& text, std::vector<int>& a, const craft_record* craft, int away, int deployed) {
    // Row text and action are added together: if one were added without the other, later picks
    // would map to the wrong action. The action numbers come from the caller because the two craft
    // menus number their rows differently.
    if (craft && craft->has_passengers()) {
        text += "|" + cw_text("MENU_GEN_AWAYTEAM") + "@";
        a.push_back(away);
    }
    if (!cw_deployed(craft).empty()) {
        text += "|" + cw_text("MENU_GEN_DEPLOYEDTEAMS") + "@";
        a.push_back(deployed);
    }
}

// A crew list: its title, the transfer row in transfer mode, and a row for
// each person aboard `cabin` who is no passenger of `passengers`.
popup_menu* cw_crew_list(popup_menu_handler self, menu_action_table& table, const std::string& title, int cabin,
                         int rows, int (GAMER_CLASS::*find)(int, int) const, int craft, const craft_record* passengers) {
    // The table still holds the previous build's actions and must be emptied first. The title and
    // the separators add text but no action.
    std::vector<int>& a = table.actions;
    a.clear();
    std::string text = title + " " + cw_text("MENU_GEN_CREW") + "|-";
    const bool transfer = cw_transfer_mode();
    if (transfer) {
        text += "|" + cw_text("MENU_GEN_TRANSFERTO") + "@|-";
        a.push_back(1);
    }
    // Without a gamer, or with a craft number such as 99 for no vehicle, the loop never starts and
    // the menu has no person rows.
    for (int n = 0; gamer && cw_valid_craft(craft) && n < rows; ++n) {
        const int slot = (gamer->*find)(craft, n);
        const PERSON_CLASS* p = slot != cw_no_person ? gamer->person(slot) : nullptr;
        // The person must really be in this cabin, and passengers are left out because the
        // away-team menu lists them. For shuttle 2 a location_id of 77 passes and 78 is skipped.
        if (!p || p->location_id != cabin + craft || (passengers && passengers->has_passenger(slot))) continue;
        // The tilde goes on rows that can be toggled, so outside transfer mode names end in a
        // plain space.
        text += "|" + cw_person_name(slot) + (transfer ? "~" : " ");
        a.push_back(cw_person_row + slot);
    }
    return menu_build(self, table, text);
}

// Handles a pick for both crew lists. Outside transfer mode a person row just ends the menu.
// Otherwise action 1 opens the transfer menu, and a value such as 1012 toggles personnel slot 12.
popup_menu* cw_crew_pick(popup_menu* menu, const menu_action_table& table, int row) {
    const int action = table.action(row);
    if (action == 0) return menu;
    if (!cw_transfer_mode()) return menu_done();
    if (action == 1) return menu_open_child(menu, menu_transfer_to);
    // The row's visible state and the stored mark have to flip together, or the menu would show a
    // different selection from the one transferred.
    menu->toggle_current();
    cw_flip_mark(action - cw_person_row);
    return menu;
}

// Each ordered person that may take orders now.
template <class F>
void cw_each_ordered(F&& order) {
    // The count is also held to the array's capacity. Null entries are skipped, and the ability to
    // take orders is tested when the order is given, not when the person was selected.
    for (int i = 0; i < menu_order_craft_count && i < menu_order_craft_capacity; ++i) {
        dynamic* d = menu_order_craft[size_t(i)];
        if (d && menu_craft_can_take_orders(d)) order(*d);
    }
}

int cw_region_index(const dynamic& d) {
    const region* r = region_from_handle(d.region);
    // Returns -1 when the region handle does not resolve.
    return r ? r->index : -1;
}

// The deployed-teams rows, kept by handle: a person may fall before the pick.
std::vector<platform::handle32> deployed_rows;

}  // namespace

void menu_person_marks_clear() { menu_person_marks.fill(0); }

// The code is a character, not a number: '3' picks labels[2], "SC-3 Team". Codes outside '1' to
// '9' give "No Team".
const char* team_label(int code) {
    static constexpr const char* labels[cw_deploy_codes] = {"SC-1 Team", "SC-2 Team", "SC-3 Team",
                                                             "SC-4 Team", "OC-1 Team", "OC-2 Team",
                                                             "OC-3 Team", "OC-4 Team", "Transporter Team"};
    return code >= '1' && code <= '9' ? labels[code - '1'] : "No Team";
}

// As with the other handlers here, a null menu asks for the menu to be built, and a later call
// with the menu carries the picked row.
popup_menu* menu_shuttle_crew(popup_menu* menu, int row) {
    enum { shuttle = 1, atv, away, deployed };
    craft_record* craft = cw_shuttle();
    // Worked out on both calls, since the build needs it for the ATV row and the pick needs it for
    // the transfer destinations. The value 99 for no vehicle fails the range check.
    const bool carries_oc = cw_valid_craft(cw_carried_oc(menu_craft_slot));
    if (!menu) {
        menu_crew_vehicle = 0;
        std::vector<int>& a = shuttle_crew_table.actions;
        a.clear();
        std::string text = cw_text("MENU_GEN_CREW") + "|-|" + cw_text("MENU_GEN_SHUTTLE") + "@";
        a.push_back(shuttle);
        if (carries_oc) {
            text += "|" + cw_text("MENU_GEN_ATV") + "@";
            a.push_back(atv);
        }
        cw_section_rows(text, a, craft, away, deployed);
        return menu_build(menu_shuttle_crew, shuttle_crew_table, text);
    }
    const int action = shuttle_crew_table.action(row);
    if (action == 0) return menu_done();
    // 7 is all three section bits and 5 leaves out the ATV. Picking the shuttle row with a vehicle
    // aboard then clears bit 1 and leaves 6, the ATV and the away team.
    menu_crew_sections = carries_oc ? 7 : 5;
    // Marks left from another section would otherwise be moved along with the next transfer.
    menu_person_marks_clear();
    switch (action) {
        case shuttle: menu_crew_sections &= ~cw_section_shuttle; return menu_open_child(menu, menu_sc_crew);
        case atv: menu_crew_sections &= ~cw_section_atv; return menu_open_child(menu, menu_oc_crew);
        case away: menu_crew_sections &= ~cw_section_away; return menu_open_child(menu, menu_away_team);
        default: return menu_open_child(menu, menu_deployed_teams);
    }
}

popup_menu* menu_vehicle_crew(popup_menu* menu, int row) {
    enum { atv = 1, away, deployed };
    // Has to come before cw_craft, which would otherwise return the shuttle record of the same
    // slot when the menu is first built.
    if (!menu) menu_crew_vehicle = 1;
    craft_record* craft = cw_craft();
    if (!menu) {
        std::vector<int>& a = vehicle_crew_table.actions;
        a.clear();
        std::string text = cw_text("MENU_GEN_CREW") + "|-|" + cw_text("MENU_GEN_ATV") + "@";
        a.push_back(atv);
        cw_section_rows(text, a, craft, away, deployed);
        return menu_build(menu_vehicle_crew, vehicle_crew_table, text);
    }
    const int action = vehicle_crew_table.action(row);
    if (action == 0) return menu_done();
    // A ground vehicle never offers the shuttle as a destination: the ATV row leaves just the away
    // team, and the away-team row just the ATV.
    menu_crew_sections = cw_section_atv | cw_section_away;
    menu_person_marks_clear();
    switch (action) {
        case atv: menu_crew_sections &= ~cw_section_atv; return menu_open_child(menu, menu_oc_crew);
        case away: menu_crew_sections &= ~cw_section_away; return menu_open_child(menu, menu_away_team);
        default: return menu_open_child(menu, menu_deployed_teams);
    }
}

popup_menu* menu_sc_crew(popup_menu* menu, int row) {
    craft_record* shuttle = cw_shuttle();
    // Done on build and pick alike, so the shuttle is the single ordered craft while this menu is
    // in use. The entry is null for a slot out of range, which cw_each_ordered skips.
    menu_order_craft[0] = shuttle;
    menu_order_craft_count = 1;
    if (menu) return cw_crew_pick(menu, sc_crew_table, row);
    const int s = menu_craft_slot;
    return cw_crew_list(menu_sc_crew, sc_crew_table, "SC-" + std::to_string(s + 1), cw_shuttle_cabin,
                        cw_sc_crew_rows, &GAMER_CLASS::find_sc_crew, s, shuttle);
}

popup_menu* menu_oc_crew(popup_menu* menu, int row) {
    if (menu) return cw_crew_pick(menu, oc_crew_table, row);
    // The player's own vehicle, else the one the player's shuttle carries,
    // else vehicle `menu_craft_slot`.
    const craft_record* player = craft_record_of(dynamics_player_craft());
    int oc = menu_craft_slot;
    const craft_record* passengers = nullptr;
    if (player && player->kind_vehicle && player->owner_slot >= cw_first_vehicle) {
        // Owner slots of ground vehicles start at 33, so 35 means vehicle 2. Its own record
        // supplies the passenger list used as the filter.
        oc = player->owner_slot - cw_first_vehicle;
        passengers = player;
    } else if (player && player->kind_support) {
        // A carried vehicle's away team is kept on the shuttle's record, hence the shuttle as the
        // filter. If nothing is carried this is 99 and cw_crew_list adds no people.
        oc = cw_carried_oc(menu_craft_slot);
        passengers = cw_shuttle();
    }
    return cw_crew_list(menu_oc_crew, oc_crew_table, "OC-" + std::to_string(oc + 1), cw_vehicle_cabin,
                        cw_oc_crew_rows, &GAMER_CLASS::find_oc_crew, oc, passengers);
}

popup_menu* menu_away_team(popup_menu* menu, int row) {
    enum { deploy = 1, transfer };
    craft_record* craft = cw_craft();
    if (!menu) {
        std::vector<int>& a = away_team_table.actions;
        a.clear();
        std::string text = cw_text("MENU_GEN_AWAYTEAM") + "|-";
        // With no passengers the menu is just its title, as there is nobody to deploy or transfer.
        if (craft && craft->has_passengers()) {
            text += "|" + cw_text("MENU_GEN_DEPLOY") + "@|" + cw_text("MENU_GEN_TRANSFERTO") + "@|-";
            a.insert(a.end(), {deploy, transfer});
            // The value 255 marks an empty seat, so the list may have gaps and is read to its end.
            for (uint8_t id : craft->passengers)
                if (id != cw_no_person) {
                    text += "|" + cw_person_name(id) + "~";
                    a.push_back(cw_person_row + id);
                }
        }
        return menu_build(menu_away_team, away_team_table, text);
    }
    switch (const int action = away_team_table.action(row)) {
        case 0: return menu_done();
        case deploy: return menu_open_child(menu, menu_deploy_team);
        case transfer: return menu_open_child(menu, menu_transfer_to);
        default:
            menu->toggle_current();
            cw_flip_mark(action - cw_person_row);
            return menu;
    }
}

popup_menu* menu_transfer_to(popup_menu* menu, int row) {
    enum { to_shuttle = 1, to_atv, to_away };
    if (!menu) {
        std::vector<int>& a = transfer_to_table.actions;
        a.clear();
        std::string text = cw_text("MENU_GEN_TRANSFERTO") + "|-";
        // Drops the text and the action together when the section's bit is clear, so the remaining
        // rows still line up with their actions.
        const auto add = [&](int bit, const char* key, int action) {
            if (!(menu_crew_sections & bit)) return;
            text += "|" + cw_text(key);
            a.push_back(action);
        };
        add(cw_section_shuttle, "MENU_GEN_SHUTTLE", to_shuttle);
        add(cw_section_atv, "MENU_GEN_ATV", to_atv);
        add(cw_section_away, "MENU_GEN_AWAYTEAM", to_away);
        return menu_build(menu_transfer_to, transfer_to_table, text);
    }
    const int action = transfer_to_table.action(row);
    if (action == 0) return menu;
    craft_record* craft = cw_craft();
    // A ground vehicle's away team is aboard the vehicle already: its ATV
    // row only takes them off the passenger list.
    const bool vehicle = cw_in_vehicle();
    const int s = menu_craft_slot;
    // Goes through the whole mark array, so several people move in one pick. A missing craft or
    // gamer moves nobody, yet the marks are still cleared below.
    for (int slot = 0; craft && gamer && slot < menu_person_mark_count; ++slot) {
        if (!menu_person_marks[size_t(slot)]) continue;
        switch (action) {
            case to_shuttle:
                // Coming off the passenger list matters even for someone already in the cabin:
                // cw_crew_list hides passengers, so they would stay in the away team and out of
                // the crew list.
                craft->remove_passenger(slot);
                if (!vehicle) gamer->board_sc(slot, s);
                break;
            case to_atv:
                craft->remove_passenger(slot);
                if (!vehicle) gamer->board_oc(slot, s);
                break;
            default:
                if (slot != 0) craft->add_passenger(slot);  // the player leads, never joins
                break;
        }
    }
    menu_person_marks_clear();
    return menu_done();
}

popup_menu* menu_deploy_team(popup_menu* menu, int row) {
    if (!menu) {
        std::string text = cw_text("MENU_TEAM_DEPLOYNEW") + "|-";
        for (int code = '1'; code <= '9'; ++code) text += std::string("|") + team_label(code);
        return menu_build_rows(menu_deploy_team, deploy_team_table, text);
    }
    const int action = deploy_team_table.action(row);
    if (action < 1 || action > cw_deploy_codes) return menu;
    // The row number becomes a character code, so action 3 passes '3', the code team_label shows
    // as "SC-3 Team". The marks are cleared after this call, so they still stand while it runs.
    transit_deploy_teams('0' + action, cw_craft());
    menu_person_marks_clear();
    return menu_done();
}

// Builds its menu by hand, with row values instead of a list of actions: 1 is the title, 2 the
// orders row, and people start at 3. A person's index in deployed_rows and in the marks is
// therefore the row minus 3.
popup_menu* menu_deployed_teams(popup_menu* menu, int row) {
    enum { label = 1, orders };
    if (!menu) {
        // From here the marks count rows, so those left by personnel slot would select the wrong
        // people.
        menu_person_marks_clear();
        deployed_rows.clear();
        popup_menu* m = popup_menu_new(popup_menu_upper);
        m->result_slot = &deployed_teams_table.result;
        int value = 0;
        m->add_item(popup_menu_item::kind_row, cw_text("MENU_GEN_DEPLOYEDTEAMS").c_str(), ++value, false);
        m->add_item(popup_menu_item::kind_separator, nullptr, 0, false);
        m->add_item(popup_menu_item::kind_row, (cw_text("MENU_GEN_ORDERS") + " @").c_str(), ++value, false);
        m->add_item(popup_menu_item::kind_separator, nullptr, 0, false);
        for (dynamic* d : cw_deployed(cw_craft())) {
            // Each row needs its own mark, so the list stops at the size of the mark array.
            if (deployed_rows.size() >= size_t(menu_person_mark_count)) break;
            m->add_item(popup_menu_item::kind_row, (popup_text_plain(full_name(d)) + " ~").c_str(), ++value, false);
            deployed_rows.push_back(head_handle(d));
        }
        m->layout(menu_anchor_x, menu_anchor_y, scene_screen_height() - 1);
        m->handler = menu_deployed_teams;
        return m;
    }
    if (row == label) return menu;
    if (row == orders) {
        menu_order_craft_count = 0;
        // Copies the marked people into the order list up to its capacity. A handle that no longer
        // resolves is left out, and if nobody remains the menu ends without opening the orders.
        for (size_t i = 0; i < deployed_rows.size() && menu_order_craft_count < menu_order_craft_capacity; ++i)
            if (menu_person_marks[i])
                if (dynamic* d = dynamic_resolve(deployed_rows[i]))
                    menu_order_craft[size_t(menu_order_craft_count++)] = d;
        if (menu_order_craft_count == 0) return menu_done();
        menu_order_preset = nullptr;
        return menu_open_child(menu, menu_team_orders);
    }
    // Row 5, for example, toggles index 2. The size check keeps the index within the people
    // listed.
    if (row > orders && size_t(row - 3) < deployed_rows.size()) {
        menu->toggle_current();
        cw_flip_mark(row - 3);
    }
    return menu;
}

popup_menu* menu_team_orders(popup_menu* menu, int row) {
    // These are action values, not row positions, so the gaps in the numbering do no harm. Values
    // 1 and 2 must match what menu_append_zoom_rows adds.
    enum { zoom_back = 1, priority, go_to = 4, escort, defend, attack, sad, sead, halt = 12, rtb, evacuate };
    // The first person stands for the selection: it gives the title for one person, the evacuate
    // star and the region for targeted orders.
    dynamic* first = menu_order_craft_count > 0 ? menu_order_craft[0] : nullptr;
    if (!menu) {
        std::vector<int>& a = team_orders_table.actions;
        a.clear();
        const std::string orders = cw_text("MENU_GEN_ORDERS");
        std::string text;
        // A group gets no zoom or priority rows, as those act on one person.
        if (menu_order_craft_count > 1) {
            text = "Group " + orders + "|-";
        } else {
            text = (first ? popup_text_plain(full_name(first)) : std::string()) + " " + orders + "|-";
            menu_append_zoom_rows(text, a, first);
        }
        // The text may begin with a separator, as in "|-|", which takes no action of its own; one
        // action is still added for the row after it.
        const auto add = [&](const std::string& row_text, int action) {
            text += row_text;
            a.push_back(action);
        };
        add("|Go To@", go_to);
        add("|" + cw_text("MENU_GEN_ESCORT") + "@", escort);
        add("|" + cw_text("MENU_GEN_DEFEND") + "@", defend);
        add("|" + cw_text("MENU_GEN_ATTACK") + "@", attack);
        add("|-|" + cw_text("MENU_GEN_SAD"), sad);
        add("|" + cw_text("MENU_GEN_SEAD"), sead);
        add("|-|" + cw_text("MENU_GEN_HALT"), halt);
        add("|" + cw_text("MENU_GEN_RTB"), rtb);
        add(std::string("|Evacuate ~") + (first && (first->flags & object_evacuate) ? "*" : ""), evacuate);
        return menu_build(menu_team_orders, team_orders_table, text);
    }
    // Orders that need a target are not given here. This stores the order code and a region for
    // the target menu, taking the first person's region, else the tactical map's, else the
    // player's. Both must be set before the child menu opens.
    const auto targeted = [&](int code) {
        menu_order_code = code;
        region* r = first ? region_from_handle(first->region) : nullptr;
        if (!r) r = tacops_region;
        if (!r)
            if (const dynamic* player = dynamics_player_craft()) r = region_from_handle(player->region);
        menu_region = r;
        return menu_open_child(menu, menu_targets_in_region);
    };
    switch (team_orders_table.action(row)) {
        case 0: return menu;
        case zoom_back: tacops_pop_view(); return menu_done();
        case priority: return first ? menu_priority_choice(menu, first) : menu_done();
        case go_to: return targeted(order_fly_to_code);
        case escort: return targeted(order_escort_code);
        case defend: return targeted(order_defend_code);
        case attack: return targeted(order_attack_code);
        // The order goes to those who can take it at this moment, each with the index of their own
        // region, so people in different regions get different values.
        case sad: cw_each_ordered([](dynamic& d) { order_sad(d, cw_region_index(d), -1); }); return menu_done();
        case sead: cw_each_ordered([](dynamic& d) { order_sead(d, cw_region_index(d), -1); }); return menu_done();
        case halt: cw_each_ordered([](dynamic& d) { order_stop(d); }); return menu_done();
        case rtb: cw_each_ordered([](dynamic& d) { return_to_base(d); }); return menu_done();
        case evacuate:
            // The menu stays open after this toggle, unlike the other direct orders, so a second
            // pick flips the flag back.
            menu->toggle_current();
            cw_each_ordered([](dynamic& d) { d.flags ^= object_evacuate; });
            return menu;
        default: return menu;
    }
}
