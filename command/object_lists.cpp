// The object lists, the menus' zoom-back mark and the hotspot tooltip.
#include "command/object_lists.h"

#include <algorithm>

#include "command/diagnostic_menus.h"
#include "command/hotspot_dispatch.h"
#include "command/hotspots.h"
#include "command/pending_order.h"
#include "command/popup_menu.h"
#include "command/tacops.h"
#include "dynamics/dynamics.h"
#include "hud/hud.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"

// Keeps the three object lists of the save game and draws the text beside the pointer. The lists
// hold handles, so entries are resolved before they are compared, and holes may stand between them
// until the next push packs the list. When an object leaves the world, one call removes it from
// the lists, the open order menu, the pending order, the tactical map and the diagnostic menus.
// The tooltip drawer picks one source per call: a one-shot note, then radar contacts, then the
// hotspot's own tooltip.
uint8_t menu_zoom_back = 0;
hotspot_note_text hotspot_note;

// The span views the save data itself, so a write through it changes the saved list.
std::span<platform::handle32> target_list(int list) {
    switch (list) {
        case list_recently_observed: return save_globals.recently_observed;
        case list_recently_ordered: return save_globals.recently_ordered;
        case list_priority_targets: return save_globals.priority_targets;
        default: return {};
    }
}

dynamic* target_list_at(int list, int index) {
    const std::span<platform::handle32> entries = target_list(list);
    if (index < 0 || size_t(index) >= entries.size()) return nullptr;
    return dynamic_resolve(entries[size_t(index)]);
}

void target_list_push(int list, dynamic* object) {
    const std::span<platform::handle32> entries = target_list(list);
    if (!object || entries.empty()) return;
    const platform::handle32 h = head_handle(object);
    // An empty handle must stop here, or the search below would match an empty entry and move that
    // to the front.
    if (!h) return;
    // A freed object's handle is an empty entry.
    for (platform::handle32& e : entries)
        if (e && !head_resolve(e)) e = {};
    const auto at = std::find(entries.begin(), entries.end(), h);
    if (at != entries.end()) {
        // Only the part up to the match turns: pushing C on A, B, C, D gives C, A, B, D.
        std::rotate(entries.begin(), at, at + 1);
        return;
    }
    // Packing keeps the newest-first order and gathers the holes at the end, so the turn below
    // gives up a hole before a real entry. Pushing D on A, empty, B, C packs to A, B, C, empty and
    // ends as D, A, B, C; a full list loses its last entry.
    std::stable_partition(entries.begin(), entries.end(), [](platform::handle32 e) { return bool(e); });
    std::rotate(entries.begin(), entries.end() - 1, entries.end());
    entries.front() = h;
}

bool priority_list_contains(const dynamic* object) {
    if (!object) return false;
    for (platform::handle32 e : save_globals.priority_targets)
        if (e && head_resolve(e) == object) return true;
    return false;
}

void priority_list_remove(const dynamic* object) {
    if (!object) return;
    for (platform::handle32& e : save_globals.priority_targets)
        if (e && head_resolve(e) == object) e = {};
}

void command_forget_object(object_core* object) {
    if (!object) return;
    for (int list : {list_recently_observed, list_recently_ordered, list_priority_targets})
        for (platform::handle32& e : target_list(list))
            if (e && head_resolve(e) == object) e = {};
    // An open order menu must not order an object that left the world.
    if (menu_group_leader == object) menu_group_leader = nullptr;
    // The slots are nulled in place and the count stays, so code that walks the ordered craft can
    // meet null entries.
    for (dynamic*& craft : menu_order_craft)
        if (craft == object) craft = nullptr;
    pending_order_forget(object);
    tacops_forget_object(object);
    diag_forget_object(object);
}

void command_lists_clear() {
    for (int list : {list_recently_observed, list_recently_ordered, list_priority_targets})
        for (platform::handle32& e : target_list(list)) e = {};
}

namespace {

void tooltip_flush() {
    if (gfx) gfx->flushText();
}

// The radar contacts under the pointer, listed upward from the anchor, the
// current target marked while the blink is off. True when one was drawn.
bool tooltip_contact_lines() {
    const craft_record* craft = craft_record_of(dynamics_player_craft());
    const object_head* target = craft ? head_resolve(craft->craft_target) : nullptr;
    bool drawn = false;
    int offset = 0;
    tooltip_flush();
    // The search starts from -1 and continues from the last index found; a negative result ends
    // it.
    for (int i = contact_next_under_mouse(-1); i >= 0; i = contact_next_under_mouse(i)) {
        const contact_entry& e = contact_buffer[i];
        if (!e.object) continue;
        const int y = menu_anchor_y + offset;
        if (target && e.object == target && scene_blink_phase() == 0)
            g2d_text_pal(">", menu_anchor_x, y, 0x106, 2, 0xF0000u, false);
        // The cast drops any sign bits before the shift. Colour 15 gives 0xF0000, the colour of
        // the marker.
        g2d_text_pal(e.object->display_name(false), menu_anchor_x, y, 0x102, 2,
                     uint32_t(uint8_t(e.colour)) << 16, false);
        // Each drawn contact goes 12 above the one before: offsets 0, -12, -24. Contacts without
        // an object are skipped and leave no gap.
        offset -= 12;
        drawn = true;
    }
    tooltip_flush();
    return drawn;
}

}  // namespace

void hotspot_draw_tooltip() {
    if (hotspot_note.text[0]) {
        tooltip_flush();
        g2d_text_pal(hotspot_note.text, hotspot_note.x, hotspot_note.y, 0x106, 2, hotspot_note.colours, false);
        // Clearing the first character makes the note last for a single draw. The return leaves
        // `hotspot_hover` set for the next call.
        hotspot_note.text[0] = 0;
        tooltip_flush();
        return;
    }
    const hotspot* h = hotspot_hover;
    if (!h) return;
    bool lines = false;
    if (h->kind == hotspot_nav_display || h->kind == hotspot_radar_display) lines = tooltip_contact_lines();
    // Contact lines ignore the timer, while the hotspot's own tooltip waits for it to reach zero
    // and shows only when no contact was drawn.
    if (!lines && hotspot_tooltip_timer == 0 && h->tooltip && h->tooltip[0]) {
        tooltip_flush();
        const int flags = menu_anchor_x > scene_screen_width() / 2 ? 0x106 : 0x102;
        g2d_text_pal(h->tooltip, menu_anchor_x, menu_anchor_y, flags, 2, 0xF0000u, false);
        tooltip_flush();
    }
    // The hover is used up by the draw, so it must be set again for the next tooltip.
    hotspot_hover = nullptr;
}
