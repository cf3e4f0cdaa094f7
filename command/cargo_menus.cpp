// The cargo and ground-vehicle menus (see cargo_menus.h).
#include "command/cargo_menus.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "ai/ai.h"
#include "command/hotspot_dispatch.h"
#include "command/menu_protocol.h"
#include "command/radio.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

// Builds the cargo and ground-vehicle menus and carries out their choices. A handler called
// without a menu builds one; called with a menu, it acts on the chosen row. A cargo menu lists the
// hold, remembers in cargo_row_items which item each row stands for, and copies ticked counts into
// cargo_selection. Choosing Transfer stores the allowed destinations and the source, then opens
// the transfer menu, which moves units to another hold or a new pod and clears the selection. This
// state is shared, so it describes one cargo menu at a time, and menu_craft_slot has to stay the
// same from build to choice.
std::array<int16_t, 462> cargo_selection{};
std::vector<int> cargo_row_items;
int cargo_transfer_targets = 0;
int cargo_transfer_source = 0;

namespace {

menu_action_table cargo_table, transfer_table, atv_options_table, atv_extract_table;

// Sixteen shuttles take records 17 to 32 and sixteen ground vehicles 33 to 48, so the two blocks
// meet without a gap.
constexpr int cg_first_shuttle = 17, cg_first_vehicle = 33;
constexpr int cg_craft_count = 16;
// Lies outside 0 to 15, so cg_valid refuses it and callers need no separate test for an absent
// vehicle.
constexpr int cg_no_craft = 99;
constexpr int cg_pod_class_type = 4;
// Must match the fixed rows cg_cargo_menu adds first: name 1, Transfer 2, Collect 3. Separators
// carry value 0 and are not counted.
constexpr int cg_first_item_row = 4;
constexpr int cg_dest_shuttle = 1, cg_dest_vehicle = 2, cg_dest_pod = 4;

std::string cg_text(const char* key) { return msgtree_lookup(key); }
bool cg_valid(int n) { return n >= 0 && n < cg_craft_count; }

void cg_post(const std::string& text) { radio_message_post(0, text.c_str(), nullptr, nullptr, 1000, 15, 0); }

craft_record* cg_shuttle() {
    return cg_valid(menu_craft_slot) ? craft_record_at(cg_first_shuttle + menu_craft_slot) : nullptr;
}
// The ground vehicle the shuttle `s` carries; 99 none.
int cg_carried_oc(int s) { return gamer && cg_valid(s) ? gamer->sc[s].oc : cg_no_craft; }
// The vehicle of the vehicle menu: the cockpit's, or the shuttle's load.
int cg_menu_vehicle() { return hotspot_cockpit_kind == 3 ? menu_craft_slot : cg_carried_oc(menu_craft_slot); }

// A hold's 462 counts inside a packed record, read and written byte-wise.
struct cg_hold {
    // Points into the live command state and owns nothing; null stands for no hold. get and set do
    // not test it, so callers must.
    uint8_t* bytes = nullptr;
    explicit operator bool() const { return bytes != nullptr; }
    int16_t get(int i) const {
        // A count in a packed record may sit at an odd address, where reading it through an
        // int16_t pointer would be undefined; memcpy has no such limit.
        int16_t v;
        std::memcpy(&v, bytes + 2 * i, 2);
        return v;
    }
    void set(int i, int v) const {
        const int16_t n = int16_t(v);
        std::memcpy(bytes + 2 * i, &n, 2);
    }
};
cg_hold cg_sc_hold(int s) {
    if (!gamer || !cg_valid(s)) return {};
    return {reinterpret_cast<uint8_t*>(&gamer->sc[s]) + offsetof(sc_record, cargo)};
}
cg_hold cg_oc_hold(int v) {
    if (!gamer || !cg_valid(v)) return {};
    return {reinterpret_cast<uint8_t*>(&gamer->oc[v]) + offsetof(oc_record, cargo)};
}

bool cg_surface(const region* r) { return region_is_surface(r); }
region* cg_region(const dynamic* d) { return d ? region_from_handle(d->region) : nullptr; }
bool cg_player_afloat() {
    const dynamic* p = dynamics_player_craft();
    return p && p->is_afloat();
}
int cg_vehicle_count() {
    const AssetClass* asset = player_asset_class();
    return asset ? std::min(asset->oc_count(), cg_craft_count) : 0;
}
// Vehicle i is out and stands in region r.
bool cg_vehicle_in(int i, const region* r) {
    const craft_record* c = craft_record_at(cg_first_vehicle + i);
    // Without the test of r, a craft that has no region would match a null r.
    return c && r && c->slot_state != 0 && cg_region(c) == r;
}

// A cargo menu: its name row, Transfer, Collect and an item row per item of
// the hold, built row by row.
popup_menu* cg_cargo_menu(popup_menu_handler self, const std::string& name, cg_hold hold) {
    popup_menu* m = popup_menu_new(popup_menu_upper);
    m->result_slot = &cargo_table.result;
    cargo_row_items.clear();
    int value = 0;
    m->add_item(popup_menu_item::kind_row, (name + " " + cg_text("MENU_GEN_CARGO")).c_str(), ++value, false);
    m->add_item(popup_menu_item::kind_separator, nullptr, 0, false);
    m->add_item(popup_menu_item::kind_row, cg_text("MENU_CARGO_TRANSFER").c_str(), ++value, false);
    m->add_item(popup_menu_item::kind_row, cg_text("MENU_CARGO_COLLECT").c_str(), ++value, false);
    m->add_item(popup_menu_item::kind_separator, nullptr, 0, false);
    for (int i = 0; hold && i < cargo_item_types; ++i) {
        if (hold.get(i) < 1) continue;
        const std::string row = std::to_string(hold.get(i)) + " \tx " + cargo_item_name(i) + " ~";
        m->add_item(popup_menu_item::kind_row, row.c_str(), ++value, false);
        // Items with no units get no row, so rows and item numbers differ. With only items 3 and
        // 10 aboard, rows 4 and 5 map to entries 0 and 1, which hold 3 and 10.
        cargo_row_items.push_back(i);
    }
    m->layout(menu_anchor_x, menu_anchor_y, scene_screen_height() - 1);
    m->handler = self;
    // A freshly built menu starts with nothing selected, whatever an abandoned one left behind.
    cargo_selection_clear();
    return m;
}

// Collecting the craft's targeted cargo pod: the refusals, or the pod's
// cargo into the hold.
void cg_collect(dynamic* craft) {
    if (!craft) return;
    craft_record* record = craft_record_of(craft);
    dynamic* pod = record ? dynamic_resolve(record->craft_target) : nullptr;
    if (!pod) return cg_post(cg_text("SYS_NO_CARGOPOD_TARGETED"));
    if (!pod->is_full() || class_type_of(*pod) != cg_pod_class_type)
        return cg_post(cg_text("SYS_TARGET_ISNOT_CARGOPOD"));
    // The reach is 100 beyond the two radii, cut to a whole number: radii of 12.5 and 3.25 give
    // 115.75, so the pod must be nearer than 115.
    const int limit = int(craft->radius + 100.0f + pod->radius);
    if (!vec3d_sub(pod->position, craft->position).shorter_than(float(limit)))
        return cg_post(cg_text("SYS_CARGOPOD_OUT_OF_RANGE"));
    transfer_cargo(*craft, pod, 445, 461);
}

// The item rows toggle; the other rows as the menu's own.
popup_menu* cg_cargo_choice(popup_menu* menu, int row, cg_hold hold, int targets, int source,
                            dynamic* collector, bool refuse_collect) {
    if (row == 1) return menu;
    if (row == 2) {
        if (std::none_of(cargo_selection.begin(), cargo_selection.end(), [](int16_t n) { return n != 0; }))
            return menu;
        // Both are set before the child opens, because the transfer menu reads the destinations as
        // it builds its rows.
        cargo_transfer_targets = targets;
        cargo_transfer_source = source;
        return menu_open_child(menu, menu_cargo_transfer);
    }
    if (row == 3) {
        if (refuse_collect) cg_post(cg_text("SYS_CANNOT_COLLECT_CARGOPOD"));
        else cg_collect(collector);
        return menu_done();
    }
    // Row 4 is entry 0; rows before the first item or past the list leave the menu as it is.
    const int at = row - cg_first_item_row;
    if (at < 0 || size_t(at) >= cargo_row_items.size()) return menu;
    const int item = cargo_row_items[size_t(at)];
    int16_t& selected = cargo_selection[size_t(item)];
    // Ticking takes the item's whole count and ticking again drops it: 12 units aboard select 12,
    // then 0. No part of a stack can be chosen here.
    selected = selected != 0 ? 0 : (hold ? hold.get(item) : 0);
    menu->toggle_current();
    return menu;
}

// Hold to hold, unit by unit, until a unit does not fit.
void cg_move(cg_hold from, cg_hold to, int free_space, const std::string& full_line) {
    if (!from || !to) return;
    // Space goes to low item numbers first, and the first unit that does not fit ends the whole
    // transfer, even if a smaller item follows. Units already moved stay moved. With 10 free, a
    // unit size of 4 and 3 selected, the space goes 10, 6, 2, and the third unit stops it.
    for (int i = 0; i < cargo_item_types; ++i) {
        const int unit = item_row(i) ? item_row(i)->unit_size() : 0;
        for (int n = 0; n < cargo_selection[size_t(i)]; ++n) {
            if (free_space - unit < 0) return cg_post(full_line);
            free_space -= unit;
            to.set(i, to.get(i) + 1);
            if (from.get(i) != 0) from.set(i, from.get(i) - 1);
        }
    }
}

// With program_log off, launches a pod beside the craft, fills it with the selection by way of
// cargo_scratch and then takes the same counts out of the source hold. The hold is changed last,
// so a launch that fails costs no cargo.
void cg_release_pod() {
    craft_record* craft =
        craft_record_at((hotspot_cockpit_kind == 3 ? cg_first_vehicle : cg_first_shuttle) + menu_craft_slot);
    if (!craft || !cg_valid(menu_craft_slot)) return;
    region* r = cg_region(craft);
    object_core* made = r ? launch_object(r, launch_beside_left, 0, nullptr, craft, 0, "CARGO2.3D", 1.0f, -1) : nullptr;
    dynamic* pod = made ? made->as_dynamic() : nullptr;
    if (!pod) return;
    if (program_log) {
        // The debug log's look at the new pod: targeted and seen from above.
        if (craft_record* player = craft_record_of(dynamics_player_craft())) player->craft_target = head_handle(pod);
        camera_set_external_view(5, 1, 2.0f);
        camera_yaw = 0;
        camera_pitch = 0xC4000000u;
        return;
    }
    order_stop(*pod);
    pod->lifetime = 0;
    cargo_scratch_clear();
    for (int i = 0; i < cargo_item_types; ++i) cargo_scratch[i] = cargo_selection[size_t(i)];
    cargo_from_scratch(*pod);
    pod->bump_contents_revision();
    // Half the probe line: the pod's radius along its own axis 2. The probe runs from p + v to p -
    // v, through the pod's centre, and only the height of p is replaced by what it finds.
    const vec3d v = vec3d_scale(pod->transform.axis(2), pod->radius);
    vec3d p = pod->position;
    // On a planet surface the pod stands on what lies under it; in space
    // there is no ground to put it on, and it keeps its height.
    if (cg_surface(r)) p.z = crash_surface_probe(r, vec3d_add(p, v), vec3d_sub(p, v), craft);
    pod->place_facing(p, craft->position);
    const cg_hold source = cargo_transfer_source == 0 ? cg_sc_hold(menu_craft_slot) : cg_oc_hold(cg_menu_vehicle());
    for (int i = 0; source && i < cargo_item_types; ++i)
        source.set(i, std::max(0, source.get(i) - cargo_selection[size_t(i)]));
}

}  // namespace

std::string cargo_item_name(int item) {
    const item_entry* row = item_row(item);
    // strnlen stops at the end of the field, so a name that fills it without a terminating zero is
    // not read past its end.
    return row ? popup_text_plain(std::string(row->name, strnlen(row->name, sizeof row->name))) : "";
}

void cargo_selection_clear() { cargo_selection.fill(0); }

popup_menu* menu_shuttle_cargo(popup_menu* menu, int row) {
    const int s = menu_craft_slot;
    const cg_hold hold = cg_sc_hold(s);
    if (!menu) return cg_cargo_menu(menu_shuttle_cargo, "SC-" + std::to_string(s + 1), hold);
    const int targets = cg_dest_pod | (cg_valid(cg_carried_oc(s)) ? cg_dest_vehicle : 0);
    return cg_cargo_choice(menu, row, hold, targets, 0, cg_shuttle(), false);
}

popup_menu* menu_vehicle_cargo(popup_menu* menu, int row) {
    const int v = cg_menu_vehicle();
    const cg_hold hold = cg_oc_hold(v);
    if (!menu) return cg_cargo_menu(menu_vehicle_cargo, "OC-" + std::to_string(v + 1), hold);
    // In a shuttle cockpit the vehicle is the one aboard, so its cargo can go only to the shuttle;
    // in its own cockpit it goes out as a pod.
    const int targets = hotspot_cockpit_kind == 2 ? cg_dest_shuttle : cg_dest_pod;
    craft_record* vehicle = cg_valid(v) ? craft_record_at(cg_first_vehicle + v) : nullptr;
    // The last vehicle slot cannot collect pods.
    const bool refuse = vehicle && vehicle->owner_slot == cg_first_vehicle + cg_craft_count - 1;
    return cg_cargo_choice(menu, row, hold, targets, 1, vehicle, refuse);
}

popup_menu* menu_cargo_transfer(popup_menu* menu, int row) {
    enum { to_vehicle = 1, to_shuttle, to_pod };
    if (!menu) {
        // Each destination adds its text and its action together, so the table stays in step when
        // a row is left out. Targets of 4 alone make the pod the first action.
        std::vector<int>& a = transfer_table.actions;
        a.clear();
        std::string text = cg_text("MENU_GEN_TRANSFERTO") + "|-";
        if (cargo_transfer_targets & cg_dest_vehicle) {
            text += "|" + cg_text("MENU_GEN_ATV");
            a.push_back(to_vehicle);
        }
        if (cargo_transfer_targets & cg_dest_shuttle) {
            text += "|" + cg_text("MENU_GEN_SHUTTLE");
            a.push_back(to_shuttle);
        }
        if (cargo_transfer_targets & cg_dest_pod) {
            text += "|CARGO POD";
            a.push_back(to_pod);
        }
        return menu_build(menu_cargo_transfer, transfer_table, text);
    }
    const int s = menu_craft_slot;
    const int v = cg_carried_oc(s);
    switch (transfer_table.action(row)) {
        case to_vehicle:
            if (gamer && cg_valid(v))
                cg_move(cg_sc_hold(s), cg_oc_hold(v), gamer->oc_free_space(v),
                        "OC" + std::to_string(v + 1) + ": " + cg_text("DYN_AI_FULL"));
            break;
        case to_shuttle:
            if (gamer && cg_valid(v) && cg_valid(s))
                cg_move(cg_oc_hold(v), cg_sc_hold(s), gamer->sc_free_space(s),
                        "SC-" + std::to_string(s + 1) + ": " + cg_text("DYN_AI_FULL"));
            break;
        case to_pod: cg_release_pod(); break;
        default: break;
    }
    // The counts describe the hold before the move, so they are dropped after any choice.
    cargo_selection_clear();
    return menu_done();
}

popup_menu* menu_atv_options(popup_menu* menu, int row) {
    enum { deploy = 1, cargo, extract = 4 };
    craft_record* shuttle = cg_shuttle();
    const int v = cg_carried_oc(menu_craft_slot);
    const bool carries = cg_valid(v);
    if (!menu) {
        std::vector<int>& a = atv_options_table.actions;
        a.clear();
        std::string text = cg_text("MENU_ATV_OPTIONS") + "|-";
        region* r = cg_region(shuttle);
        if (cg_surface(r)) {
            const bool afloat = cg_player_afloat();
            // Deploying needs a vehicle aboard and extracting needs none, so the two rows never
            // appear together; the cargo row also shows while afloat.
            if (carries && !afloat) {
                text += "|" + cg_text("MENU_GEN_DEPLOY") + " OC-" + std::to_string(v + 1) + " (" +
                        popup_text_plain(oc_asset_name(v)) + ")";
                a.push_back(deploy);
            }
            if (carries) {
                text += "|OC-" + std::to_string(v + 1) + " " + cg_text("MENU_GEN_CARGO");
                a.push_back(cargo);
            }
            bool any = false;
            for (int i = 0; i < cg_vehicle_count() && !any; ++i) any = cg_vehicle_in(i, r);
            if (!afloat && !carries && any) {
                text += "|" + cg_text("MENU_GEN_EXTRACT") + "@";
                a.push_back(extract);
            }
        }
        return menu_build(menu_atv_options, atv_options_table, text);
    }
    switch (atv_options_table.action(row)) {
        case deploy:
            if (shuttle) deploy_oc(*shuttle);
            return menu_done();
        case cargo: return menu_open_child(menu, menu_vehicle_cargo);
        case extract: return menu_open_child(menu, menu_atv_extract);
        default: return menu;
    }
}

popup_menu* menu_atv_extract(popup_menu* menu, int row) {
    const int count = cg_vehicle_count();
    if (!menu) {
        std::vector<int>& a = atv_extract_table.actions;
        a.clear();
        std::string text = cg_text("MENU_GEN_EXTRACT") + "|-";
        region* r = cg_region(dynamics_player_craft());
        for (int i = 0; cg_surface(r) && i < count; ++i) {
            if (!cg_vehicle_in(i, r)) continue;
            text += "|OC-" + std::to_string(i + 1) + " (" + popup_text_plain(oc_asset_name(i)) + ")";
            a.push_back(i + 1);
        }
        return menu_build(menu_atv_extract, atv_extract_table, text);
    }
    const int action = atv_extract_table.action(row);
    craft_record* shuttle = cg_shuttle();
    // Checked against the present count before use; action 3 picks up vehicle 2, shown as OC-3.
    if (action < 1 || action > count || !shuttle) return menu;
    retrieve_oc(*shuttle, action - 1);
    return menu_done();
}
