// Craft slot status and its colour.
#include "hud/slot_status.h"

#include "player/player.h"
#include "world/world.h"

namespace {

constexpr int slot_no_crew = 255;

// A craft counts as manned when someone holds its first crew place.
bool slot_status_manned(int group, int index) {
    switch (group) {
    case 0: return gamer->find_fc_pilot(index) != slot_no_crew;
    case 1: return gamer->find_sc_crew(index, 0) != slot_no_crew;
    default: return gamer->find_oc_crew(index, 0) != slot_no_crew;
    }
}

}  // namespace

int craft_slot_status(int slot) {
    if (slot == 0) return craft_deployed;
    if (slot < 1 || slot > 48 || !gamer) return 0;
    const int group = (slot - 1) / 16, index = (slot - 1) % 16;
    const int status = group == 0 ? gamer->fc[index].status : group == 1 ? gamer->sc[index].status : gamer->oc[index].status;
    if (status == craft_ready && !slot_status_manned(group, index)) return slot_status_unmanned;
    return status;
}

int hud_status_color_of(int status) {
    switch (status) {
    case 3: return 79;
    case 6: return 10;
    case 7: return 95;
    case 8: return 111;
    case 9: return 79;
    case 10: return 15;
    case 13: return 8;
    case slot_status_unmanned: return 96;
    default: return 4;
    }
}

int hud_status_color(int slot) { return hud_status_color_of(craft_slot_status(slot)); }

const char* hud_oc_status_text(int oc) {
    const int status = craft_slot_status(33 + oc);
    if (status == 3) return msgtree_lookup("HUD_DESTROYED");
    if (status == craft_ready) return msgtree_lookup("HUD_READY");
    if (status == slot_status_unmanned) return msgtree_lookup("HUD_UNMANNED");
    if (status == craft_deployed && gamer) {
        // The place it was put down: the region of that index, while it has one.
        if (const region* r = region_from_handle(region_handle(gamer->oc[oc].site))) return r->name();
    }
    return msgtree_lookup("HUD_AVAILABLE");
}
