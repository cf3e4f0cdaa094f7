// Store weapon selection and the weapon status line (see weapons.h).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/helpers.h"
#include "hud/weapons.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

// Keeps the player's choice of store weapon and draws the text that reports it. Cycling rebuilds
// the shared list of item types from the craft's store slots, finds the current item in it and
// writes the neighbouring entry's first slot into the first target slot. Direct selection writes
// that same target slot by scanning the stores itself, and falls back to cycling. Drawing changes
// none of this: it reads the target slots, the mounted item and the current target afresh on each
// call. The list is therefore only as recent as its last build.
hud_missile_type hud_missile_list[hud_missile_list_capacity + 1];
int hud_missile_list_size = 0;

namespace weapon_status_detail {

constexpr int no_item = 9999;
constexpr int reload_item = 283;  // the ground vehicle's reload in its cargo
constexpr uint32_t kind_ground = 0x400;
constexpr uint32_t kind_air = 0x800;
constexpr uint32_t kind_space = 0x1000;

craft_record* status_player_record() { return craft_record_of(dynamics_player_craft()); }

// The player's ground vehicle's own record in the command state, or null.
oc_record* vehicle_record(const craft_record& c) {
    // Owner slots 33 to 48 map to command records 0 to 15, so slot 33 reads oc[0] and slot 48
    // reads oc[15]. Every other craft gives null, which callers use as the test for "not a
    // player's ground vehicle".
    if (!gamer || !c.kind_vehicle || c.owner_slot < 33 || c.owner_slot > 48) return nullptr;
    return &gamer->oc[c.owner_slot - 33];
}

uint32_t status_class_flags(int index) {
    // Index 0 and indices past the class list yield no flags, so such a class matches no kind in
    // the tests below.
    if (index <= 0 || size_t(index) >= object_class_list.size()) return 0;
    return uint32_t(object_class_list[size_t(index)].flags);
}

bool dual_weapon(int item) {
    const uint32_t flags = status_class_flags(item_class_index(item));
    return (flags & kind_ground) && (flags & kind_space);
}

// The slot byte is read as signed: 255 becomes -1, and callers take any negative value as no store
// chosen. Slot numbers written here stay below 30, so they keep their value.
int8_t store_of(const target_slot& t) { return int8_t(t.store_slot); }

// Acts only when all ten slots are empty; a single remaining item of any type stops it. Each
// filled slot takes one item from the cargo, so a cargo of 4 fills slots 0 to 3 and leaves 0.
void ground_vehicle_reload(craft_record& c) {
    oc_record* oc = vehicle_record(c);
    if (!oc) return;
    // The record is packed: its slots are read by index.
    for (int j = 0; j < 10; ++j)
        if (oc->weapons[j] != no_item) return;
    for (int j = 0; j < 10 && oc->cargo[reload_item] > 0; ++j) {
        --oc->cargo[reload_item];
        oc->weapons[j] = reload_item;
    }
}

int scaled_x(int n) { return float_muldiv(float(n), float(scene_screen_width()), 640.0f); }
int scaled_y(int n) { return float_muldiv(float(n), float(scene_screen_height()), 480.0f); }

}  // namespace weapon_status_detail

// Merges equal items into one entry that keeps the lowest slot. Stores 7, 7, empty, 12, with none
// filtered out, give {7, 2, 0} and {12, 1, 3}. The entry after the last is reset on every append,
// so the list stays terminated; at most 20 types can occur, well inside the capacity of 30.
void hud_missile_list_build() {
    using namespace weapon_status_detail;
    hud_missile_list_size = 0;
    hud_missile_list[0] = {};
    craft_record* c = status_player_record();
    if (!c) return;
    const int slots = c->kind_carrier ? 20 : 10;
    for (int i = 0; i < slots; ++i) {
        const int item = c->store_item(i);
        if (item == no_item || store_has_fatal_target(*c, i) || dual_weapon(item)) continue;
        int k = 0;
        while (k < hud_missile_list_size && hud_missile_list[k].item != item) ++k;
        if (k < hud_missile_list_size) {
            ++hud_missile_list[k].count;
            continue;
        }
        hud_missile_list[hud_missile_list_size++] = {item, 1, i};
        hud_missile_list[hud_missile_list_size] = {};
    }
}

void hud_cycle_missile(bool backwards) {
    using namespace weapon_status_detail;
    craft_record* c = status_player_record();
    // 1.
    if (!c || !c->has_weapon_pods() || c->targets().empty()) return;
    // 2.
    ground_vehicle_reload(*c);
    // 3.
    hud_missile_list_build();
    // 4.
    target_slot& s = c->targets()[0];
    // With three types listed, stepping forward from index 2 clears the slot, and the next step
    // starts again at index 0. Stepping backwards from no selection starts at the last entry. A
    // current item that is not in the list falls through to step 5 and is treated like no
    // selection.
    if (store_of(s) >= 0) {
        const int current = c->mount_item(0);
        for (int k = 0; k < hud_missile_list_size; ++k) {
            if (hud_missile_list[k].item != current) continue;
            const int next = backwards ? k - 1 : k + 1;
            if (next >= 0 && next < hud_missile_list_size) s.store_slot = uint8_t(hud_missile_list[next].first_slot);
            else s.clear();
            return;
        }
    }
    // 5.
    if (hud_missile_list_size > 0)
        s.store_slot = uint8_t(hud_missile_list[backwards ? hud_missile_list_size - 1 : 0].first_slot);
    else if (!backwards)
        s.clear();
}

void hud_select_missile_type(int item) {
    using namespace weapon_status_detail;
    craft_record* c = status_player_record();
    if (!c || c->targets().empty()) return;
    const int slots = c->kind_carrier ? 30 : 10;
    for (int i = 0; i < slots; ++i) {
        // Asking for the empty item matches no slot, so the call ends in a plain forward step.
        // Slots already bound to a fatal target are passed over, and a later slot with the same
        // item may be taken instead.
        if (item == no_item || c->store_item(i) != item || store_has_fatal_target(*c, i)) continue;
        c->targets()[0].store_slot = uint8_t(i);
        return;
    }
    hud_cycle_missile(false);
}

// The region's surface kind picks the rule; a target without a region is judged as being in space.
// A weapon flagged for both ground and space can suit a ground target on a surface, but is refused
// in space by the last test.
int weapon_can_engage(int weapon_class, const object_core* target) {
    using namespace weapon_status_detail;
    if (weapon_class == 0 || !target) return 0;
    const uint32_t weapon = status_class_flags(weapon_class);
    const uint32_t theirs = target->class_flags();
    const region* r = region_from_handle(target->region);
    if (r && r->surface_kind != 0) {
        const bool ground = (theirs & kind_ground) && (weapon & kind_ground);
        const bool air = (theirs & kind_air) && (weapon & kind_air);
        return ground || air ? weapon_class : 0;
    }
    return (theirs & kind_space) && (weapon & kind_space) && !(weapon & kind_ground) ? weapon_class : 0;
}

bool hud_weapon_selected() {
    craft_record* c = weapon_status_detail::status_player_record();
    if (!c || !engaged(*c)) return false;
    const std::span<target_slot> slots = c->targets();
    // Only a carrier has several target slots examined; other craft answer for the first slot
    // alone. The minimum keeps the loop inside the span when it is shorter.
    const size_t n = std::min(slots.size(), size_t(c->kind_carrier ? carrier_target_slots : 1));
    for (size_t i = 0; i < n; ++i)
        if (weapon_status_detail::store_of(slots[i]) >= 0) return true;
    return false;
}

void hud_draw_weapon_status(int x, int y, int name_x, int name_y, int code_x, int code_y) {
    using namespace weapon_status_detail;
    craft_record* c = status_player_record();
    if (!c) return;
    cockpit_call_record("hud_draw_weapon_status");
    // Must be worked out before y is overwritten by its scaled value, because the offset of 30 is
    // in 480-line units. On a screen 960 high, a y of 400 puts the mode word at 740 and the seeker
    // text at 800.
    const int mode_y = scaled_y(y - 30);
    y = scaled_y(y);
    name_x = scaled_x(name_x);
    name_y = scaled_y(name_y);
    code_x = scaled_x(code_x);
    code_y = scaled_y(code_y);
    const uint32_t colour = uint32_t(hud_color());
    const char* mode = "NAV";
    if (engaged(*c)) {
        if (hud_weapon_selected()) {
            const int m = c->mount_item(0);
            char text[128];
            if (const oc_record* oc = vehicle_record(*c)) {
                int held = 0;
                // Counts just the slots that hold the mounted item, so a mixed load shows the
                // number left of the selected type.
                for (int j = 0; j < 10; ++j) held += oc->weapons[j] == m;
                std::snprintf(text, sizeof text, "%s X %d", store_item_text(m), held);
            } else {
                std::snprintf(text, sizeof text, "%s", store_item_text(m));
            }
            // The item text carries a three-character code, one separator and then the name: "ABC
            // Name X 2" draws "Name X 2" here. The name has to be drawn first, since the next line
            // cuts the same buffer down to the code.
            if (std::strlen(text) > 4) g2d_text_pal(text + 4, name_x, name_y, 6, 0, colour, false);
            if (std::strlen(text) > 3) text[3] = '\0';  // the weapon's code
            // May be null; the weapon then counts as unsuitable, and the code blinks in palette
            // colour 4 instead of standing steady.
            const object_core* target = static_cast<object_core*>(head_resolve(c->craft_target));
            if (weapon_can_engage(item_class_index(m), target)) g2d_text_pal(text, code_x, code_y, 6, 0, colour, false);
            else if (scene_hud_blink() == 1) g2d_text_pal(text, code_x, code_y, 6, 0, 4, false);
            static const char* const seeker[4] = {"HUD_ML_SCAN", "HUD_ML_TRACK", "HUD_ML_LOCK", "HUD_ML_JAM"};
            const int s = c->targets().empty() ? -1 : c->targets()[0].state;
            // State 2 is the one that blinks, in its own colour; states 0, 1 and 3 are drawn
            // steadily and other values draw nothing.
            if (s == 2) {
                if (scene_hud_blink() == 1) g2d_text_pal(msgtree_lookup(seeker[2]), x, y, 2, 0, 79, false);
            } else if (s >= 0 && s <= 3) {
                g2d_text_pal(msgtree_lookup(seeker[s]), x, y, 2, 0, colour, false);
            }
        } else if (c->stores_empty(true, true)) {
            g2d_text_pal(msgtree_lookup("HUD_NO_WEAPONS"), name_x, name_y, 6, 0, colour, false);
        }
        mode = "TAC";
    }
    const objdef* def = c->definition();
    if (def && (def->class_flags & 0x20)) g2d_text_pal(mode, x, mode_y, 2, 0, colour, false);
}

// Resetting entry 0 is enough to empty the list, because its default item 9999 is the end mark.
void hud_weapons_reset() {
    hud_missile_list_size = 0;
    hud_missile_list[0] = {};
}
