// The group orders of allied command craft (see group_menus.h).
#include "command/group_menus.h"

#include <span>
#include <string>
#include <vector>

#include "ai/ai.h"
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
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

// Builds the order menus of a command craft and of the craft in its bays, and launches the missile
// picked from its stock. As elsewhere, a null `menu` builds rows and action table together, and a
// later call acts on the chosen row. Choices pass from menu to menu through globals: the bay path
// sets a category, then a class, then an order, while the missile path sets a store index that
// `group_launch_missile` later uses up. Targeted orders store a code and open a target menu;
// direct ones run at once on the leader or on a craft launched for the purpose.
int menu_group_category = 0;
int menu_missile_store = -1;

namespace {

// The tables outlive the call that fills them, because the choice comes in a later call that is
// given only the menu and the row.
menu_action_table group_orders_table, system_controls_table, select_missile_table, select_bay_craft_table,
    bay_craft_orders_table;
// The store index of each missile row, in row order.
std::vector<int> missile_rows;

constexpr int gm_class_cap = 50;
// Health must be above this value: at 15 the bay or missile rows are gone, at 16 they are back.
constexpr int gm_working_health = 15;

std::string gm_text(const char* key) { return msgtree_lookup(key); }

// Views the craft's bay block in place, without copying. An empty span comes back when no capacity
// is declared.
std::span<bay_entry> gm_bays(dynamic& d) {
    const std::span<uint8_t> bytes = block_bytes(d.bay_craft);
    if (d.bay_capacity <= 0) return {};
    // Takes the smaller of the declared capacity and the whole entries that fit in the block, so a
    // capacity of 10 over a block holding 6 entries gives 6 and never reads beyond the block.
    const size_t n = std::min<size_t>(size_t(d.bay_capacity), bytes.size() / sizeof(bay_entry));
    return {reinterpret_cast<bay_entry*>(bytes.data()), n};
}
// Works like `gm_bays`, and since the span refers to the stock itself, lowering a count through it
// changes the craft's real stock.
std::span<missile_stock_entry> gm_stock(dynamic& d) {
    const std::span<uint8_t> bytes = block_bytes(d.missile_stock);
    if (d.missile_kinds <= 0) return {};
    const size_t n = std::min<size_t>(size_t(d.missile_kinds), bytes.size() / sizeof(missile_stock_entry));
    return {reinterpret_cast<missile_stock_entry*>(bytes.data()), n};
}

// Checks the class against both the declared count and the table's size. The -1 for a bad class
// matches none of the categories the menus use, so such bay entries are never counted.
int gm_class_type(int k) {
    return k >= 0 && k < objdef_count && size_t(k) < objdef_table.size() ? objdef_table[size_t(k)].class_type : -1;
}
// The name an object class shows: its text key's text, else its model name.
std::string gm_class_name(int k) {
    if (k < 0 || size_t(k) >= object_class_list.size()) return "";
    const object_class_entry& e = object_class_list[size_t(k)];
    return popup_text_plain(e.second.empty() ? e.name : std::string(msgtree_lookup(e.second.c_str())));
}

region* gm_region(const dynamic* d) { return d ? region_from_handle(d->region) : nullptr; }
int gm_region_index(const dynamic& d) {
    const region* r = gm_region(&d);
    return r ? r->index : -1;
}

dynamic* gm_first() { return menu_order_craft_count > 0 ? menu_order_craft[0] : nullptr; }

// The region the target menus list: the ordered craft's, else the map's,
// else the player's craft's.
void gm_set_region() {
    // With no craft ordered, a `menu_region` set earlier is kept; the map's and the player's
    // regions are tried only while it is null.
    if (dynamic* first = gm_first()) menu_region = gm_region(first);
    if (!menu_region) menu_region = tacops_region;
    if (!menu_region) menu_region = gm_region(dynamics_player_craft());
}

// Defending the carrier is offered to a new career while the carrier is out.
bool gm_defend_carrier_offered() {
    const craft_record* carrier = craft_record_at(0);
    return gamer && gamer->career == 0 && carrier && carrier->slot_state != 0;
}

// Strictly above: `gm_debug_above(1)` needs a log level of at least 2, and the program log as
// well.
bool gm_debug_above(int level) { return program_log && log_level > level; }

// The craft the bays hold, by the class type of their class.
int gm_aboard_count(dynamic& leader, int type) {
    int n = 0;
    for (const bay_entry& b : gm_bays(leader))
        if (b.state == 0 && gm_class_type(b.craft_class) == type) ++n;
    return n;
}

// The region is not checked here; the callers set `menu_region` beforehand.
popup_menu* gm_targeted(popup_menu* menu, int code, popup_menu_handler child) {
    menu_order_code = code;
    return menu_open_child(menu, child);
}

}  // namespace

// Puts the choices kept between menus back to their starting values, so that no category, store
// index or row list carries over. The action tables need no clearing, since each build refills its
// own.
void group_menus_reset() {
    menu_group_category = 0;
    menu_missile_store = -1;
    missile_rows.clear();
}

// Groups the craft still in the bays by class, for the category in `menu_group_category`, in the
// order the classes first turn up. Bay classes 5, 9, 5 give classes 5, 9 with counts 2, 1. A new
// class that finds no free place within `capacity` is dropped.
void bay_craft_classes(dynamic& leader, int* classes, int* counts, int capacity) {
    // Zeroing comes first because a count of 0 marks a free place here and the end of the list for
    // the caller.
    for (int i = 0; i < capacity; ++i) classes[i] = counts[i] = 0;
    for (const bay_entry& b : gm_bays(leader)) {
        if (b.state != 0 || gm_class_type(b.craft_class) != menu_group_category) continue;
        for (int i = 0; i < capacity; ++i) {
            // The count is tested along with the class, as a free place also holds class 0 and
            // would otherwise pass for a match.
            if (counts[i] != 0 && classes[i] == b.craft_class) {
                ++counts[i];
                break;
            }
            if (counts[i] == 0) {
                classes[i] = b.craft_class;
                counts[i] = 1;
                break;
            }
        }
    }
}

// Which rows appear depends on the class number `k`, the leader's condition and the log settings.
// The choosing pass does not repeat those tests but relies on the table holding only the rows that
// were offered.
popup_menu* menu_group_orders(popup_menu* menu, int row) {
    enum {
        zoom_back = 1, priority, carriers, cruisers, fighters, transports, shuttles, missiles, fly_to, jump_at,
        escort, defend_carrier, defend, attack, sad, cap, sead, patrol, minelay, minesweep, tow, cargo_sweep = 23,
        collect = 25, halt, rtb, hyperjump, systems, deliver, not_operational, marines
    };
    dynamic* leader = menu_group_leader;
    const int k = menu_group_class;
    if (!menu) {
        std::vector<int>& a = group_orders_table.actions;
        a.clear();
        std::string text = gm_text("MENU_GEN_ORDERS_FOR") + " " + popup_text_plain(full_name(leader)) + "|-";
        if (menu_zoom_back) {
            text += "|" + gm_text("MENU_GEN_ZOOM_BACK");
            a.push_back(zoom_back);
            menu_append_priority_row(text, &a, priority, leader);
            text += "|-";
        }
        // A leader that is gone, not active or derelict gets a single row that just closes the
        // menu. Returning here also means that the code below can use `leader` without a null
        // check.
        if (!leader || leader->life != life_active || leader->derelict) {
            text += "|-|Not Operational";
            a.push_back(not_operational);
            return menu_build(menu_group_orders, group_orders_table, text);
        }
        const auto row_of = [&](const char* before, const std::string& label, const char* after, int action) {
            text += before + label + after;
            a.push_back(action);
        };
        const auto key_row = [&](const char* before, const char* key, const char* after, int action) {
            row_of(before, gm_text(key), after, action);
        };
        // A row with nothing behind it is left out, so the bay and missile menus are not opened
        // for an empty category.
        const auto count_row = [&](const std::string& label, int count, int action) {
            if (count > 0) row_of("|", label + " (" + std::to_string(count) + ")", "@", action);
        };
        // Bay and missile rows are only for craft outside the player's own slots, whose
        // `owner_slot` is negative.
        if (leader->owner_slot < 0) {
            // The switches are on at 0, the same sense in which `menu_system_controls` ticks them.
            // Turning Launches off there removes these rows the next time the menu is built.
            if (leader->bays_switch == 0 && leader->health_structure > gm_working_health) {
                count_row(gm_text("MENU_GEN_CARRIERS"), gm_aboard_count(*leader, 24), carriers);
                count_row(gm_text("MENU_GEN_CRUISERS"), gm_aboard_count(*leader, 23), cruisers);
                count_row(gm_text("MENU_GEN_FIGHTERS"), gm_aboard_count(*leader, 22), fighters);
                count_row(gm_text("MENU_GEN_TRANSPORTS"), gm_aboard_count(*leader, 21), transports);
                count_row(gm_text("MENU_GEN_SHUTTLES"), gm_aboard_count(*leader, 20), shuttles);
                if (program_log) count_row("Marines", gm_aboard_count(*leader, 7), marines);
            }
            if (leader->weapons_switch == 0 && leader->health_weapons > gm_working_health) {
                int total = 0;
                // A negative count is taken as zero, so it cannot cancel out missiles held in
                // another store.
                for (const missile_stock_entry& s : gm_stock(*leader)) total += std::max<int>(0, s.count);
                count_row(gm_text("MENU_GEN_MISSILES"), total, missiles);
            }
        }
        // Classes 25 and 26 get no movement orders at all, 20 and 21 get cargo work in place of
        // combat, and other classes get combat. For example, 22 is mobile and combat and is the
        // only one with the CAP row, while 25 is left with the bay, missile and systems rows.
        const bool mobile = k != 25 && k != 26;
        const bool combat = mobile && k != 20 && k != 21;
        const bool cargo = k == 20 || k == 21;
        if (mobile) {
            key_row("|", "MENU_GEN_FLYTO", "@", fly_to);
            key_row("|", "MENU_GEN_JUMP_AT", "@", jump_at);
            key_row("|", "MENU_GEN_ESCORT", "@", escort);
        }
        if (combat && gm_defend_carrier_offered()) key_row("|", "MENU_GEN_DEFENDZR", "", defend_carrier);
        if (combat) {
            key_row("|", "MENU_GEN_DEFEND", "@", defend);
            key_row("|", "MENU_GEN_ATTACK", "@", attack);
            key_row("|-|", "MENU_GEN_SAD", "", sad);
        }
        if (k == 22) key_row("|", "MENU_GEN_CAP", "", cap);
        if (combat) {
            key_row("|", "MENU_GEN_SEAD", "", sead);
            key_row("|", "MENU_GEN_PATROL", "", patrol);
        }
        if (k == 23 || k == 24) key_row("|", "MENU_GEN_MINELAY", "", minelay);
        if (combat) key_row("|", "MENU_GEN_MINESWEEP", "", minesweep);
        if (cargo) {
            key_row("|", "MENU_GEN_TOW", "@", tow);
            // Deliver makes sense only with something in tow, so the row depends on the tow handle
            // still resolving to an object.
            if (dynamic_resolve(leader->tow_target)) key_row("|", "MENU_GEN_DELIVER_TO", "@", deliver);
            key_row("|", "MENU_GEN_CARGOSWEEP", "", cargo_sweep);
            key_row("|", "MENU_GEN_COLLECT", "@", collect);
        }
        if (mobile) {
            key_row("|-|", "MENU_GEN_HALT", "", halt);
            // The carrier, record 0, is not offered a return to base.
            if (leader != craft_record_at(0)) key_row("|", "MENU_GEN_RTB", "", rtb);
            if (program_log) row_of("|", "Hyperjump", "@", hyperjump);
        }
        if ((k >= 22 && k <= 26) || gm_debug_above(1)) row_of("|", "Systems Controls", "@", systems);
        return menu_build(menu_group_orders, group_orders_table, text);
    }
    // Done before the switch so that the targeted orders have a region to list; tow, deliver and
    // collect then replace it with the leader's own.
    gm_set_region();
    const int action = group_orders_table.action(row);
    // The category is stored before the child opens, since the bay menu counts its rows by it
    // while being built.
    const auto category = [&](int type) {
        menu_group_category = type;
        return menu_open_child(menu, menu_select_bay_craft);
    };
    // Wraps the orders that need no target: they run on the leader, and the menu closes even when
    // there is no leader to order.
    const auto direct = [&](auto&& order) {
        if (leader) order(*leader);
        return menu_done();
    };
    switch (action) {
        case zoom_back: tacops_pop_view(); return menu_done();
        case priority: return menu_priority_choice(menu, tacops_selected);
        case carriers: return category(24);
        case cruisers: return category(23);
        case fighters: return category(22);
        case transports: return category(21);
        case shuttles: return category(20);
        case marines: return category(7);
        case missiles:
            // The missile menu takes its launcher from `tacops_selected`, so the ordered craft has
            // to become the selected one first.
            tacops_selected = gm_first();
            return menu_open_child(menu, menu_select_missile);
        case fly_to: return gm_targeted(menu, order_fly_to_code, menu_targets_in_region);
        case jump_at:
            menu_target_category = 2;
            menu_order_preset = nullptr;
            return gm_targeted(menu, order_jump_at_code, menu_object_class_targets);
        case escort: return gm_targeted(menu, order_escort_code, menu_targets_in_region);
        case defend_carrier: return direct([](dynamic& l) { set_leader(l, craft_record_at(0)); });
        case defend: return gm_targeted(menu, order_defend_code, menu_targets_in_region);
        case attack: return gm_targeted(menu, order_attack_code, menu_targets_in_region);
        case sad: return direct([](dynamic& l) { order_sad(l, gm_region_index(l), -1); });
        case cap: return direct([](dynamic& l) { order_cap(l, gm_region_index(l), -1); });
        case sead: return direct([](dynamic& l) { order_sead(l, gm_region_index(l), -1); });
        case patrol: return direct([](dynamic& l) { order_patrol(l, gm_region_index(l)); });
        case minelay: return direct([](dynamic& l) { order_lay(l, gm_region_index(l), 10); });
        case minesweep: return direct([](dynamic& l) { order_sweep(l, gm_region_index(l), 10); });
        // Cargo sweep and minesweep share `order_sweep` and differ only in the last argument, 4
        // here and 10 there.
        case cargo_sweep: return direct([](dynamic& l) { order_sweep(l, gm_region_index(l), 4); });
        case tow:
        case deliver:
            // Both cases share the region and the target menu; only the order code tells them
            // apart.
            if (leader) menu_region = gm_region(leader);
            return gm_targeted(menu, action == tow ? order_tow_code : order_deliver_code, menu_tac_targets);
        case collect:
            if (leader) menu_region = gm_region(leader);
            menu_target_category = 12;
            menu_order_preset = nullptr;
            return gm_targeted(menu, order_collect_code, menu_object_class_targets);
        case halt: return direct([](dynamic& l) { order_stop(l); });
        case rtb: return direct([](dynamic& l) { return_to_base(l); });
        case hyperjump:
            menu_order_code = order_goto_region_code;
            menu_jump_region = nullptr;
            return menu_open_child(menu, menu_hsd_quadrant);
        case systems: return menu_open_child(menu, menu_system_controls);
        case not_operational: return menu_done();
        default: return menu;
    }
}

// Toggle rows return the same menu, so several switches can be changed in one visit; only Done and
// Recall close it. The switches belong to the first ordered craft, while the choice of rows
// follows `menu_group_class`.
popup_menu* menu_system_controls(popup_menu* menu, int row) {
    enum { weapons = 1, launches, cloaking, halt = 5, done, recall };
    dynamic* leader = gm_first();
    const int k = menu_group_class;
    const bool big = k >= 23 && k <= 26;
    if (!menu) {
        std::vector<int>& a = system_controls_table.actions;
        a.clear();
        std::string text = "System Controls|-";
        // The "~" makes the row a toggle and "~*" a ticked one. Without a leader the boxes are
        // drawn unticked.
        const auto toggle = [&](const char* label, bool checked, int action) {
            text += std::string("|") + label + (checked ? "~*" : "~");
            a.push_back(action);
        };
        // The fighters' Minelay toggle is not offered: no switch stands behind it.
        toggle("Weapons", leader && leader->weapons_switch == 0, weapons);
        if (big) toggle("Launches", leader && leader->bays_switch == 0, launches);
        if (k == 24) toggle("Cloaking", leader && leader->cloak_switch == 0, cloaking);
        // Halt has the opposite sense to the other toggles: it is ticked when `hold_position` is
        // not 0, where the switches are ticked at 0.
        if (gm_debug_above(1)) toggle("Halt", leader && leader->hold_position != 0, halt);
        text += "|Done";
        a.push_back(done);
        if (big) {
            text += "|-|Recall ships";
            a.push_back(recall);
        }
        return menu_build(menu_system_controls, system_controls_table, text);
    }
    const int action = system_controls_table.action(row);
    uint8_t* flag = nullptr;
    switch (action) {
        case weapons: flag = leader ? &leader->weapons_switch : nullptr; break;
        case launches: flag = leader ? &leader->bays_switch : nullptr; break;
        case cloaking: flag = leader ? &leader->cloak_switch : nullptr; break;
        case halt: flag = leader ? &leader->hold_position : nullptr; break;
        case done: return menu_done();
        case recall:
            if (leader) recall_flight_group(leader->flight_group);
            return menu_done();
        default: return menu;
    }
    // The menu is not rebuilt after a toggle, so the tick and the craft's flag must change
    // together or the display would drift from the state. Flipping the flag suits both senses, as
    // any other value than 0 goes back to 0.
    if (flag) {
        menu->toggle_current();
        *flag = *flag == 0 ? 1 : 0;
    }
    return menu;
}

// Rows are numbered by what is shown and not by store. Counts 0, 5, 0, 3 give two rows, with
// `missile_rows` holding 1 and 3, so choosing the second row picks store 3.
popup_menu* menu_select_missile(popup_menu* menu, int row) {
    dynamic* launcher = tacops_selected;
    if (!menu) {
        std::vector<int>& a = select_missile_table.actions;
        a.clear();
        missile_rows.clear();
        std::string text = gm_text("MENU_SELECT_MISSILE") + "|-";
        if (launcher) {
            const std::span<missile_stock_entry> stock = gm_stock(*launcher);
            for (size_t i = 0; i < stock.size(); ++i) {
                if (stock[i].count <= 0) continue;
                text += "|" + gm_class_name(stock[i].missile_class) + " (" + std::to_string(stock[i].count) + ")@";
                missile_rows.push_back(int(i));
                a.push_back(int(missile_rows.size()));
            }
        }
        return menu_build(menu_select_missile, select_missile_table, text);
    }
    const int n = select_missile_table.action(row);
    // An action outside the row list closes the menu and leaves the stored missile choice as it
    // was.
    if (n < 1 || size_t(n) > missile_rows.size()) return menu_done();
    // The row's own store, whatever empty stores the rows skipped.
    menu_missile_store = missile_rows[size_t(n) - 1];
    // A bay class left from `menu_select_bay_craft` is cleared, so that the missile order is not
    // mixed up with a craft waiting to be launched.
    menu_order_group = 0;
    menu_order_code = order_launch_missile_code;
    return menu_open_child(menu, menu_tac_targets);
}

// Each action is a position in the class list plus one: with classes 5 and 9, action 2 reads
// `classes[1]` and picks class 9.
popup_menu* menu_select_bay_craft(popup_menu* menu, int row) {
    int classes[gm_class_cap], counts[gm_class_cap];
    dynamic* leader = menu_group_leader;
    if (!menu) {
        std::vector<int>& a = select_bay_craft_table.actions;
        a.clear();
        std::string text = gm_text("MENU_SELECT_CRAFT") + "|-";
        if (leader) {
            bay_craft_classes(*leader, classes, counts, gm_class_cap);
            // The list has no separate length; the first zero count ends it, or the capacity when
            // all places are taken.
            for (int i = 0; i < gm_class_cap && counts[i] != 0; ++i) {
                text += "|" + gm_class_name(classes[i]) + " (" + std::to_string(counts[i]) + ")@";
                a.push_back(i + 1);
            }
        }
        return menu_build(menu_select_bay_craft, select_bay_craft_table, text);
    }
    const int n = select_bay_craft_table.action(row);
    if (n < 1 || !leader) return menu_done();
    // The arrays are local, so they are counted again for the choice. Category and capacity must
    // be the same as when the menu was built, or the positions would mean other classes. A
    // position that is now empty closes the menu.
    bay_craft_classes(*leader, classes, counts, gm_class_cap);
    if (counts[n - 1] == 0) return menu_done();
    // Names the class still waiting in the bay; `menu_bay_craft_orders` uses it for its title and
    // for the launch.
    menu_order_group = classes[n - 1];
    menu_order_code = order_bay_craft_code;
    menu_order_preset = nullptr;
    return menu_open_child(menu, menu_bay_craft_orders);
}

// The orders are for a craft that has not left its bay yet. A direct order launches one of the
// chosen class and commands it at once, while a targeted order launches nothing here and leaves
// `menu_order_group` set while the target is picked.
popup_menu* menu_bay_craft_orders(popup_menu* menu, int row) {
    enum {
        fly_to = 1, jump_at, escort, defend_carrier, defend, attack, sad, cap, sead, patrol, minelay, minesweep, tow,
        collect, cargo_sweep, halt = 17, hyperjump
    };
    const int c = menu_group_category;
    if (!menu) {
        std::vector<int>& a = bay_craft_orders_table.actions;
        a.clear();
        std::string text = gm_class_name(menu_order_group) + " " + gm_text("MENU_GEN_ORDERS");
        const auto key_row = [&](const char* before, const char* key, const char* after, int action) {
            text += before + gm_text(key) + after;
            a.push_back(action);
        };
        key_row("|", "MENU_GEN_FLYTO", "@", fly_to);
        key_row("|", "MENU_GEN_JUMP_AT", "@", jump_at);
        key_row("|", "MENU_GEN_ESCORT", "@", escort);
        // The rows go by the category of the bay craft, not by the class of the craft that carries
        // them: 20 and 21 get cargo work, the others combat.
        if (c != 20 && c != 21) {
            if (gm_defend_carrier_offered()) key_row("|", "MENU_GEN_DEFENDZR", "", defend_carrier);
            key_row("|", "MENU_GEN_DEFEND", "@", defend);
            key_row("|", "MENU_GEN_ATTACK", "@", attack);
            key_row("|", "MENU_GEN_SAD", "", sad);
            if (c == 22) key_row("|", "MENU_GEN_CAP", "", cap);
            key_row("|", "MENU_GEN_SEAD", "", sead);
            key_row("|", "MENU_GEN_PATROL", "", patrol);
            if (c == 23 || c == 24) key_row("|", "MENU_GEN_MINELAY", "", minelay);
            key_row("|", "MENU_GEN_MINESWEEP", "", minesweep);
        } else {
            key_row("|", "MENU_GEN_TOW", "@", tow);
            key_row("|", "MENU_GEN_COLLECT", "@", collect);
            key_row("|", "MENU_GEN_CARGOSWEEP", "", cargo_sweep);
        }
        key_row("|-|", "MENU_GEN_HALT", "", halt);
        if (program_log) {
            text += "|Hyperjump@";
            a.push_back(hyperjump);
        }
        return menu_build(menu_bay_craft_orders, bay_craft_orders_table, text);
    }
    if (row < 1) return menu;
    gm_set_region();
    const int action = bay_craft_orders_table.action(row);
    // The range test relies on the enum order: `sad` to `minesweep` are 7 to 12, all without a
    // target. An action inserted between them would count as direct and launch a craft.
    const bool direct = action == defend_carrier || (action >= sad && action <= minesweep) ||
                        action == cargo_sweep || action == halt;
    dynamic* craft = nullptr;
    if (direct && menu_order_group != 0) {
        dynamic* first = gm_first();
        // The launch is from the first ordered craft, which is the carrying craft until the lines
        // below replace it.
        craft = first ? launch_bay_craft(*first, nullptr, 0, menu_order_group, 1) : nullptr;
        // Cleared whether or not the launch worked, so the same choice cannot launch a second
        // craft.
        menu_order_group = 0;
        if (!craft) return menu_done();
        target_list_push(list_recently_ordered, craft);
        craft->event_bits |= event_fleet_member;
        // From here on the launched craft is the ordered one, in place of the craft it came from.
        menu_order_craft[0] = craft;
        menu_order_craft_count = 1;
    }
    // `craft` is null if nothing was waiting to launch; the order is then skipped and the menu
    // just closes.
    const auto order = [&](auto&& f) {
        if (craft) f(*craft);
        return menu_done();
    };
    switch (action) {
        case fly_to: return gm_targeted(menu, order_fly_to_code, menu_targets_in_region);
        case jump_at:
            menu_target_category = 2;
            menu_order_preset = nullptr;
            return gm_targeted(menu, order_jump_at_code, menu_object_class_targets);
        case escort: return gm_targeted(menu, order_escort_code, menu_targets_in_region);
        case defend: return gm_targeted(menu, order_defend_code, menu_targets_in_region);
        case attack: return gm_targeted(menu, order_attack_code, menu_targets_in_region);
        case tow: return gm_targeted(menu, order_tow_code, menu_tac_targets);
        case collect:
            menu_target_category = 12;
            menu_order_preset = nullptr;
            return gm_targeted(menu, order_collect_code, menu_object_class_targets);
        case hyperjump:
            menu_order_code = order_goto_region_code;
            menu_jump_region = nullptr;
            return menu_open_child(menu, menu_hsd_quadrant);
        case defend_carrier: return order([](dynamic& o) { set_leader(o, craft_record_at(0)); });
        case sad: return order([](dynamic& o) { order_sad(o, gm_region_index(o), -1); });
        case cap: return order([](dynamic& o) { order_cap(o, gm_region_index(o), -1); });
        case sead: return order([](dynamic& o) { order_sead(o, gm_region_index(o), -1); });
        case patrol: return order([](dynamic& o) { order_patrol(o, gm_region_index(o)); });
        case minelay: return order([](dynamic& o) { order_lay(o, gm_region_index(o), 10); });
        case minesweep: return order([](dynamic& o) { order_sweep(o, gm_region_index(o), 10); });
        case cargo_sweep: return order([](dynamic& o) { order_sweep(o, gm_region_index(o), 4); });
        case halt: return order([](dynamic& o) { order_stop(o); });
        default: return menu_done();
    }
}

// Carries out the missile order once a target is known. It fails, leaving the stock untouched,
// when no store was chosen, the store is empty, the launcher has no region or the launch itself is
// refused.
bool group_launch_missile(dynamic& launcher, dynamic& target) {
    const std::span<missile_stock_entry> stock = gm_stock(launcher);
    const int s = menu_missile_store;
    // The choice is used up before any check, so even a failed launch needs a new pick from
    // `menu_select_missile`.
    menu_missile_store = -1;
    // The store index was taken when the menu was used, so it is checked again against this
    // launcher's stock as it is now.
    if (s < 0 || size_t(s) >= stock.size() || stock[size_t(s)].count <= 0) return false;
    region* r = gm_region(&launcher);
    if (!r || !launch_object(r, launch_missile, 0, &target, &launcher, stock[size_t(s)].missile_class, nullptr, 1.0f, -1))
        return false;
    // Taken off only after the launch succeeded: a store of 5 goes to 4, and a refused launch
    // leaves it at 5.
    --stock[size_t(s)].count;
    return true;
}
