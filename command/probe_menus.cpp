// The carrier's probe menus (see probe_menus.h).
#include "command/probe_menus.h"

#include <string>

#include "command/hotspot_dispatch.h"
#include "command/hud_fields.h"
#include "command/jump_menus.h"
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
#include "hud/hud.h"
#include "player/player.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

namespace {

// Static, because a handler is called once to build its menu and later with only a row number,
// which it turns into an action code here.
menu_action_table probe_orders_table, detach_probe_table, probe_select_table;

std::string pm_text(const char* key) { return msgtree_lookup(key); }

// The slot the menus act on; null for an index outside the pods.
probe_slot* pm_slot() {
    // The pods belong to craft record 0, whatever craft the player is flying.
    craft_record* carrier = craft_record_at(0);
    if (!carrier || menu_probe_index < 0 || menu_probe_index >= craft_probe_slots) return nullptr;
    return &carrier->probes[menu_probe_index];
}

// The slot keeps a handle, so the probe is looked up again at each call; a null slot gives a null
// probe.
dynamic* pm_probe(const probe_slot* slot) { return slot ? dynamic_resolve(slot->object) : nullptr; }

region* pm_region(const dynamic* d) { return d ? region_from_handle(d->region) : nullptr; }
region* pm_player_region() { return pm_region(dynamics_player_craft()); }

std::string pm_region_name(const region* r) { return r ? popup_text_plain(region_display_name(r->name())) : ""; }

// The silent mode keeps the probe out of coverage and announcements.
// (The record is packed: the field is set by value.)
void pm_set_mode(probe_slot& slot, int32_t mode) { slot.detached = mode; }

}  // namespace

// A null menu asks for the popup to be built; otherwise `row` is the row picked. The slot, probe
// and regions are looked up afresh in both cases.
popup_menu* menu_probe_orders(popup_menu* menu, int row) {
    enum { zoom_back = 1, priority, launch, jump_at, normal, silent, detach, view_probe, view_local, hyperjump };
    probe_slot* slot = pm_slot();
    dynamic* probe = pm_probe(slot);
    region* probe_region = pm_region(probe);
    region* player_region = pm_player_region();
    if (!menu) {
        // Text and codes must grow in step: one code per selectable row, none for the title or a
        // "-" separator. A row without its code would shift the actions of the rows below it.
        std::vector<int>& a = probe_orders_table.actions;
        a.clear();
        std::string text = pm_text("MENU_GEN_PROBE") + " " + std::to_string(menu_probe_index + 1);
        if (probe) text += " " + pm_text("MENU_GEN_IN") + " " + pm_region_name(probe_region);
        text += "|-";
        // Codes 1 and 2 (zoom_back, priority) are not added below, so the codes this call pushes
        // have to agree with the enum.
        menu_append_zoom_rows(text, a, probe);
        const auto add = [&](const std::string& row_text, int action) {
            text += row_text;
            a.push_back(action);
        };
        // A slot in state 0 gets no order rows, neither for a probe nor for a launch.
        if (slot && slot->state != 0) {
            if (probe) {
                // Makes the probe the one craft to be ordered before jump at or hyperjump can open
                // a child menu.
                menu_order_craft[0] = probe;
                menu_order_craft_count = 1;
                // Of the rows added here, those ending in "@" open a child menu; the others act at
                // once.
                add("|" + pm_text("MENU_GEN_JUMP_AT") + "@", jump_at);
                add("|" + pm_text("MENU_GEN_NORMAL"), normal);
                add("|" + pm_text("MENU_GEN_SILENT"), silent);
                add("|" + pm_text("MENU_GEN_DETACH") + "@", detach);
                if (view_mode == view_mode_tactical_map) {
                    // A view row appears only when it would change the region on the map: with the
                    // map on a third region both rows appear, with probe and player in the region
                    // shown neither does.
                    if (probe_region && probe_region != tacops_region)
                        add("|-|" + pm_text("MENU_VIEW_PROBE_R") + " (" + pm_region_name(probe_region) + ")", view_probe);
                    if (player_region && tacops_region != player_region)
                        add("|-|" + pm_text("MENU_VIEW_LOCAL_R") + " (" + pm_region_name(player_region) + ")", view_local);
                }
                if (program_log) add("|Hyperjump@", hyperjump);
            } else if (!tacops_transport_busy) {
                add("|" + pm_text("MENU_GEN_LAUNCH"), launch);
            }
        }
        return menu_build(menu_probe_orders, probe_orders_table, text);
    }
    const int action = probe_orders_table.action(row);
    if (action == 0) return menu;
    // The probe may have left since the menu was built.
    if (action != launch && action != zoom_back && !probe) return menu_done();
    switch (action) {
        case zoom_back: tacops_pop_view(); return menu_done();
        case priority: return menu_priority_choice(menu, probe);
        case launch: probe_launch(menu_probe_index); return menu_done();
        case jump_at:
            menu_order_code = order_jump_at_code;
            menu_region = probe_region ? probe_region : hud_view_region();
            menu_target_category = 2;
            menu_order_preset = nullptr;
            return menu_open_child(menu, menu_object_class_targets);
        // `slot` cannot be null here: a probe was resolved, and pm_probe gives one only for a
        // slot.
        case normal: pm_set_mode(*slot, 0); return menu_done();
        case silent: pm_set_mode(*slot, 1); return menu_done();
        case detach: return menu_open_child(menu, menu_detach_probe);
        case view_probe:
        case view_local: tacops_view_region(action == view_probe ? probe_region : player_region); return menu_done();
        case hyperjump:
            menu_order_code = order_goto_region_code;
            menu_jump_region = nullptr;
            return menu_open_child(menu, menu_hsd_quadrant);
        default: return menu;
    }
}

popup_menu* menu_detach_probe(popup_menu* menu, int row) {
    if (!menu) return menu_build_rows(menu_detach_probe, detach_probe_table, pm_text("MENU_DETACH_CONFIRM"));
    const int action = detach_probe_table.action(row);
    if (action == 0) return menu;
    // Looked up at the answer, not when the question was built; a probe lost in between leaves
    // nothing to do and the popup just closes.
    probe_slot* slot = pm_slot();
    if (action == 1 && slot)
        if (dynamic* probe = pm_probe(slot)) {
            if (gamer) gamer->reload_pod(slot->pod);
            const std::string reason = pm_text("MENU_DETACH_PROBE");
            probe->destroy(nullptr, true, reason.c_str());
            // Cleared last: the pod number and the probe's handle are both read from the slot
            // before this.
            probe_slot_clear(*slot);
            if (view_mode == view_mode_tactical_map) {
                planet_texture_cache_clear();
                tacops_reset_view(true);
            }
        }
    return menu_done();
}

popup_menu* menu_probe_select(popup_menu* menu, int row) {
    if (!menu) return menu_build_rows(menu_probe_select, probe_select_table, pm_text("MENU_PROBE_SELECT"));
    const int action = probe_select_table.action(row);
    if (action < 1 || action > craft_probe_slots) return menu;
    menu_probe_index = action - 1;
    // The pick is kept zero-based in the player's own craft record, while the orders act on craft
    // 0's pod of that index.
    if (craft_record* c = craft_record_of(dynamics_player_craft())) selected_probe_slot(*c) = uint8_t(menu_probe_index);
    return menu_open_child(menu, menu_probe_orders);
}
