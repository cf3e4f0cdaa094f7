// The fighters' menus (see fighter_menus.h).
#include "command/fighter_menus.h"

#include <array>
#include <string>

#include "command/hotspot_dispatch.h"
#include "command/jump_menus.h"
#include "command/menu_protocol.h"
#include "command/menu_stubs.h"
#include "command/target_menus.h"
#include "command/hover_feedback.h"
#include "command/object_lists.h"
#include "command/pending_order.h"
#include "command/tacops.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "player/player.h"
#include "world/world.h"

namespace {

// Builds the fighters' popup menus and turns the chosen rows into orders or launches. Each handler
// works in two passes: with a null `menu` it composes the row text and fills its action table side
// by side, and with an open menu it looks the chosen row up in that table. The slot menu puts its
// fighter in `menu_order_craft` and leads on to the orders or the load-out, which both act on that
// shared list. Orders that need a target only store `menu_order_code` and open a target menu; the
// rest go straight to the craft and close the menu.
menu_action_table fighter_orders_table, fc_loadout_table, fc_slot_table;

// The pilot index that stands for nobody; `fc_person` turns it into null before any lookup.
constexpr int fc_no_person = 255;

std::string fc_text(const char* key) { return msgtree_lookup(key); }

region* fc_craft_region(const dynamic* craft) { return craft ? region_from_handle(craft->region) : nullptr; }
// Gives -1 when the craft has no region, and the direct orders pass that on as their region
// argument.
int fc_region_index(const dynamic& craft) {
    const region* r = fc_craft_region(&craft);
    return r ? r->index : -1;
}

// The fighter index (0-15) of the first ordered craft, else the menu's slot.
int fc_ordered_index() {
    // Owner slots 1-16 become indexes 0-15, so a craft in slot 3 gives 2 and is titled "FC-3". An
    // empty list or a slot outside that range falls back to `menu_craft_slot`.
    const dynamic* first = menu_order_craft_count > 0 ? menu_order_craft[0] : nullptr;
    if (first && first->owner_slot >= 1 && first->owner_slot <= 16) return first->owner_slot - 1;
    return menu_craft_slot;
}

// Each ordered craft that may take orders (a fighter in its bay is launched).
template <class F>
void fc_each_craft(F&& order) {
    // Bounded by the capacity as well as the count, so a count larger than the array cannot read
    // past its end.
    for (int i = 0; i < menu_order_craft_count && i < menu_order_craft_capacity; ++i) {
        dynamic* craft = menu_order_craft[size_t(i)];
        if (menu_craft_can_take_orders(craft)) order(*craft);
    }
}

// A targeted order: its code, the first craft's region to list, and the
// target menu; without a region to list the menu stays.
popup_menu* fc_targeted(popup_menu* menu, int code, popup_menu_handler child) {
    menu_order_code = code;
    // Only the first craft decides the region, even for a wing. If it has none, an earlier
    // `menu_region` stays in use, and the menu refuses to go on only when that is null too.
    if (region* r = fc_craft_region(menu_order_craft_count > 0 ? menu_order_craft[0] : nullptr)) menu_region = r;
    if (!menu_region) return menu;
    return menu_open_child(menu, child);
}

PERSON_CLASS* fc_person(int index) { return gamer && index != fc_no_person ? gamer->pilot(index) : nullptr; }

}  // namespace

int fc_loadout_profile(int row) {
    // Entry n belongs to row n + 1, so the order must match `profile_keys` in `menu_fc_loadout`:
    // row 1 gives 1, row 2 gives 7, row 8 gives 0. As 0 is a real profile, callers must test for a
    // negative result and not for zero.
    static constexpr std::array<int, 10> profiles = {1, 7, 3, 8, 5, 9, 2, 0, 6, 4};
    return row >= 1 && row <= 10 ? profiles[size_t(row - 1)] : -1;
}

// The same action numbers serve both passes, so a row added to the text needs its enum value, its
// push into the table and its case in the switch. Rows ending in "@" open a further menu; those
// without it act at once on each ordered craft.
popup_menu* menu_fighter_orders(popup_menu* menu, int row) {
    enum {
        launch = 1, resume, fly_to, jump_at, escort, defend, attack, sad, cap, sead, patrol, sweep, halt, rtb,
        hyperjump, systems
    };
    // More than one ordered craft makes a wing, which gets a general title and no Hyperjump row.
    const bool wing = menu_order_craft_count > 1;
    if (!menu) {
        std::vector<int>& a = fighter_orders_table.actions;
        a.clear();
        const std::string orders = fc_text("MENU_GEN_ORDERS");
        std::string text;
        if (wing) {
            text = "Fighter Wing " + orders + "|-";
        } else {
            const int f = fc_ordered_index();
            text = "FC-" + std::to_string(f + 1) + " (" + popup_text_plain(fc_asset_name(f)) + ") " + orders + "|-";
        }
        const int sections = menu_order_sections;
        // Appends the text and the action together so that the table stays in step with the rows.
        // Separators are passed in `before` or `after` and get no action of their own.
        const auto row_of = [&](const char* before, const char* key, const char* after, int action) {
            text += before;
            text += fc_text(key);
            text += after;
            a.push_back(action);
        };
        row_of("|", "MENU_GEN_LAUNCH", "@|-", launch);
        // The bits add up: with 5 (1 + 4) the menu has Resume, Fly to, Jump at and the direct
        // orders, but not Escort, Defend or Attack. Fly to tests 3 because it belongs to both
        // navigation and targets.
        if (sections & 4) row_of("|", "MENU_GEN_RESUME_WAY", "", resume);
        if (sections & 3) row_of("|", "MENU_GEN_FLYTO", "@", fly_to);
        if (sections & 1) row_of("|", "MENU_GEN_JUMP_AT", "@", jump_at);
        if (sections & 2) {
            row_of("|", "MENU_GEN_ESCORT", "@", escort);
            row_of("|", "MENU_GEN_DEFEND", "@", defend);
            row_of("|", "MENU_GEN_ATTACK", "@", attack);
        }
        if (sections & 4) {
            row_of("|-|", "MENU_GEN_SAD", "", sad);
            row_of("|", "MENU_GEN_CAP", "", cap);
            row_of("|", "MENU_GEN_SEAD", "", sead);
            row_of("|", "MENU_GEN_PATROL", "", patrol);
            row_of("|", "MENU_GEN_MINESWEEP", "", sweep);
            row_of("|-|", "MENU_GEN_HALT", "", halt);
            row_of("|", "MENU_GEN_RTB", "", rtb);
            if (program_log && !wing) {
                text += "|Hyperjump@";
                a.push_back(hyperjump);
            }
        }
        if (menu_show_systems) {
            text += "|-|Systems@";
            a.push_back(systems);
        }
        return menu_build(menu_fighter_orders, fighter_orders_table, text);
    }
    switch (fighter_orders_table.action(row)) {
        // Action 0 keeps the menu open, while an action without a case closes it.
        case 0: return menu;
        case launch: return menu_open_child(menu, menu_fc_loadout);
        case resume: fc_each_craft([](dynamic& c) { resume_waypoints(c); }); return menu_done();
        case fly_to: return fc_targeted(menu, order_fly_to_code, menu_targets_in_region);
        case jump_at:
            // The class target menu takes its category from this global, so it has to be set
            // before the child opens.
            menu_target_category = 2;
            return fc_targeted(menu, order_jump_at_code, menu_object_class_targets);
        case escort: return fc_targeted(menu, order_escort_code, menu_targets_in_region);
        case defend: return fc_targeted(menu, order_defend_code, menu_targets_in_region);
        case attack: return fc_targeted(menu, order_attack_code, menu_targets_in_region);
        case sad: fc_each_craft([](dynamic& c) { order_sad(c, fc_region_index(c), -1); }); return menu_done();
        case cap: fc_each_craft([](dynamic& c) { order_cap(c, fc_region_index(c), -1); }); return menu_done();
        case sead: fc_each_craft([](dynamic& c) { order_sead(c, fc_region_index(c), -1); }); return menu_done();
        case patrol: fc_each_craft([](dynamic& c) { order_patrol(c, fc_region_index(c)); }); return menu_done();
        case sweep: fc_each_craft([](dynamic& c) { order_sweep(c, fc_region_index(c), 10); }); return menu_done();
        case halt: fc_each_craft([](dynamic& c) { order_stop(c); }); return menu_done();
        case rtb: fc_each_craft([](dynamic& c) { return_to_base(c); }); return menu_done();
        case hyperjump:
            // The destination is chosen in the quadrant menu, so only the order code is stored
            // here, and the region of an earlier jump is cleared first.
            menu_order_code = order_goto_region_code;
            menu_jump_region = nullptr;
            return menu_open_child(menu, menu_hsd_quadrant);
        case systems: return menu_open_child(menu, menu_systems);
        default: return menu_done();
    }
}

popup_menu* menu_fc_loadout(popup_menu* menu, int row) {
    static constexpr const char* profile_keys[] = {
        "MENU_FC_INTERCEPT", "MENU_FC_INTERCEPT2", "MENU_FC_SAD",    "MENU_FC_SAD2", "MENU_FC_ESCORT",
        "MENU_FC_ESCORT2",   "MENU_FC_PATROL",     "MENU_FC_STRIKE", "MENU_FC_CAP",  "MENU_FC_SEAD"};
    if (!menu) {
        std::string text = "Missile Loadout|-";
        fc_loadout_table.actions.clear();
        for (const char* key : profile_keys) {
            text += '|';
            text += fc_text(key);
            // The size before the push plus one gives the actions 1 to 10 in key order, the same
            // numbers as the rows.
            fc_loadout_table.actions.push_back(int(fc_loadout_table.actions.size()) + 1);
        }
        return menu_build(menu_fc_loadout, fc_loadout_table, text);
    }
    // Reads the row itself and not the table; both give the same number because the actions simply
    // count up from 1.
    const int profile = fc_loadout_profile(row);
    if (profile < 0) return menu;
    for (int i = 0; i < menu_order_craft_count && i < menu_order_craft_capacity; ++i) {
        craft_record* c = craft_record_of(menu_order_craft[size_t(i)]);
        // Fighters already in space are passed over, so in a wing that is partly out only the
        // others get the new profile and launch. The slot check also keeps the index into `fc`
        // within 0-15.
        if (!c || c->slot_state == slot_in_space || c->owner_slot < 1 || c->owner_slot > 16) continue;
        // The profile is set before the launch so that the fighter leaves with the missiles just
        // chosen.
        if (gamer) gamer->fc[c->owner_slot - 1].set_loadout(profile);
        launch_fighter(c->owner_slot - 1);
    }
    return menu_done();
}

// Fighter, crew and gag state are looked up afresh on both passes, so a choice acts on the state
// at that moment and not on the one the menu was drawn with.
popup_menu* menu_fc_slot(popup_menu* menu, int row) {
    enum { zoom_back = 1, priority, launch, orders = 5, target, gag };
    const int f = menu_craft_slot;
    // Fighter records start at 1, since record 0 is the carrier: slot 0 is record 1, titled
    // "FC-1".
    craft_record* fighter = craft_record_at(f + 1);
    menu_order_craft[0] = fighter;
    menu_order_craft_count = 1;
    PERSON_CLASS* pilot = gamer ? fc_person(gamer->fc_pilot_aboard(f)) : nullptr;
    PERSON_CLASS* copilot = gamer ? fc_person(gamer->fc_copilot_aboard(f)) : nullptr;
    // One gagged crew member is enough to show Ungag. With the pilot gagged and the copilot not,
    // choosing the row clears both, so the two always leave the toggle in the same state.
    const bool gagged = (pilot && pilot->gagged) || (copilot && copilot->gagged);
    dynamic* player = dynamics_player_craft();
    if (!menu) {
        std::vector<int>& a = fc_slot_table.actions;
        a.clear();
        std::string text = "FC-" + std::to_string(f + 1) + " (" + popup_text_plain(fc_asset_name(f)) + ")|-";
        // The zoom back and priority actions are not pushed in this handler; the helper gets the
        // same table to add them.
        menu_append_zoom_rows(text, a, fighter);
        if (fighter && fighter->slot_state == slot_aboard && fc_available(f)) {
            text += "|" + fc_text("MENU_GEN_LAUNCH") + "@";
            a.push_back(launch);
        }
        if (fighter && fighter->slot_state == slot_in_space) {
            text += "|" + fc_text("MENU_GEN_ORDERS") + "@";
            a.push_back(orders);
            // Targeting is offered only when both craft have the same region handle, as the target
            // is shown on the player's video link.
            if (player && fighter->region == player->region) {
                text += "|" + fc_text("MENU_GEN_TARGET");
                a.push_back(target);
            }
        }
        text += "|" + fc_text(gagged ? "MENU_GEN_UNGAG" : "MENU_GEN_GAG");
        a.push_back(gag);
        return menu_build(menu_fc_slot, fc_slot_table, text);
    }
    switch (fc_slot_table.action(row)) {
        case zoom_back: tacops_pop_view(); return menu_done();
        case priority: return menu_priority_choice(menu, fighter);
        case launch:
            menu_order_select_player_craft(f + 1);
            return menu_open_child(menu, menu_fc_loadout);
        case orders:
            menu_order_select_player_craft(f + 1);
            // 7 is 1 + 2 + 4, all three groups of rows. Both globals must be set before the child
            // opens, because its building pass reads them.
            menu_order_sections = 7;
            menu_show_systems = 0;
            return menu_open_child(menu, menu_fighter_orders);
        case target: menu_target_on_video_link(fighter); return menu_done();
        case gag:
            for (PERSON_CLASS* p : {pilot, copilot})
                if (p) p->gagged = gagged ? 0 : 1;
            return menu_done();
        default: return menu;
    }
}
