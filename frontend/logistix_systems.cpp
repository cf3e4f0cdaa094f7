// LOGISTIX's systems page: the carrier's decks and craft in a strip, the
// picture and title of the selection, the list of its systems with their
// condition, the engineers and their duties, and clearing a radiated deck.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "frontend/kit_text.h"
#include "frontend/logistix.h"
#include "frontend/shell.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"

// The selection lives in shared globals: fe_ship_kind_cache and fe_craft_index_cache name the
// craft or deck, logistix_system the chosen system, and the drawing code reads them instead of
// taking arguments. For a carrier, control runs from the type buttons to the craft strip, then to
// the system list and a system's parts panel; a pilot starts at the system list of his own craft.
// Hotspot layer 2 holds the buttons and strip, layer 3 the system or engineer list. Several
// callbacks serve both hover and click, told apart by fe_pass_button. Bitmaps are loaded before
// the screen loop and released after it.
int logistix_system = -1;
// Row of the chosen system on the list page now shown, or -1 when it is not on that page. A click
// on another system uses it to redraw the old row without its highlight.
int logistix_system_row = -1;
// Index of the first craft in the strip; scrolling moves it by four, so it stays a multiple of 4.
int logistix_strip_first = 0;
int logistix_list_page = 0;
// First engineer slot shown: 0 or 10 for the ship's two pages, 20 for the crews of a base.
int logistix_engineer_first = 0;
// Quarter of the type buttons now lit by hovering, -1 for none. Comparing against it avoids
// redrawing the buttons while the pointer stays in one quarter.
int logistix_last_type_button = -1;
fe_bitmap logistix_action_buttons[5][2];
fe_bitmap logistix_deck_strip_button;
fe_bitmap logistix_back_arrow, logistix_right_arrow, logistix_right_arrow_off;
fe_bitmap logistix_charge_frame, logistix_charge_fill;

namespace {

constexpr uint32_t lxs_grey = 0xffaaaaaau, lxs_light_green = 0xff55ff55u, lxs_yellow = 0xffffff00u;
constexpr uint32_t lxs_red = 0xffaa0000u, lxs_bright_red = 0xffff0000u, lxs_cyan = 0xff55ffffu;
// The highlighted row's text: black, one step above the kit's "no background" value.
constexpr uint32_t lxs_unscheduled = 0xffffd2b9u, lxs_black = 0xff010101u;
// The kit's calls take y before x and height before width, while gfx->drawRect takes x first; keep
// this in mind when moving anything on the page.
constexpr int lxs_strip_y = 205, lxs_strip_x = 72;
constexpr int lxs_picture_y = 40, lxs_picture_x = 50, lxs_picture_w = 256, lxs_picture_h = 160;
// Row n starts at y = 75 + 17 * n, so row 3 is at 126. logistix_system_clicked inverts this to
// find the row from a hotspot's top, so drawing and clicking must share these two values.
constexpr int lxs_list_top = 75, lxs_row_step = 17;
constexpr int lxs_decontaminant = 33;
constexpr int lxs_first_officer_slot = 1, lxs_radiation_cleared_message = 435;

// The strip being shown and the type strip it slid over.
fe_bitmap lxs_strip, lxs_type_strip;
// The craft picture last drawn, scaled to the picture area, and the file it
// came from (kept without a texture when the file has none): the hover
// callback asks for it on every pass of the screen loop while the pointer
// rests on a craft.
fe_bitmap lxs_picture;
std::string lxs_picture_file;
bool lxs_picture_kept = false;
// Type the strip shows, kept so that scrolling can rebuild it; the arrow hotspots carry only a
// direction.
int lxs_strip_type = 0;

// Component index ranges of the carrier's decks.
constexpr int lxs_deck_first[4] = {0, 12, 24, 56};
// Last indices are inclusive. The four ranges join without gaps and cover 0 to 64; the craft
// components start at 65.
constexpr int lxs_deck_last[4] = {11, 23, 55, 64};

// Maps one numbering of 30 engineer slots onto two sources. Slots 0 to 19 are persons 17 to 36,
// and slots 20 to 29 go through the handles in system_engineers, indexed by k itself and not by k
// - 20. The result can be null, so callers test it.
PERSON_CLASS* lxs_engineer(int k) {
    if (!gamer || k < 0 || k >= 30) return nullptr;
    if (k < 20) return gamer->person(17 + k);
    return person_handles.resolve(gamer->system_engineers[k]);
}

int lxs_entries_of(int type) {
    if (type == 0) return 4;
    return fe_craft_class_count(type);
}

// The SC (0..3) that carries the OC or drone, -1 none.
int lxs_carrier_sc(int type, int index) {
    // Only an OC or a drone can ride in an SC. The link is stored on the SC side, so finding the
    // carrier means searching the four SCs for one that holds this index.
    if (!gamer || (type != 3 && type != 5)) return -1;
    for (int s = 0; s < 4; ++s) {
        const int held = type == 3 ? gamer->sc[s].oc : gamer->sc[s].drone;
        if (held == index) return s;
    }
    return -1;
}

// Raw status of a craft. Decks, type 4 and indices outside 0 to 15 give -1, which
// logistix_craft_usable takes as unusable.
int lxs_status(int type, int index) {
    if (!gamer || index < 0 || index >= 16) return -1;
    switch (type) {
        case 1: return gamer->fc[index].status;
        case 2: return gamer->sc[index].status;
        case 3: return gamer->oc[index].status;
        case 5: return gamer->drones[index].status;
        default: return -1;
    }
}

const component_record* lxs_component(int c) { return gamer ? gamer->component(c) : nullptr; }

const char* lxs_system_name(int system) {
    // An empty string replaces a null name because callers build a std::string from the result or
    // pass it on as text.
    const char* name = system_name(system);
    return name ? name : "";
}

// Wipes the block below the craft strip, where the pilot's charge and weapons and the notice for
// an unusable craft are drawn.
void lxs_clear_panel() { fe_restore_background(250, 45, 179, 276); }

// The class whose systems a selection lists: the player's asset for decks.
const AssetClass* lxs_class_of(int type, int index) {
    if (type == 0) return player_asset_class();
    const AssetClass* craft = logistix_craft_class(type, index);
    // A pilot's own asset carries no craft: the asset is the craft.
    if (!craft && fe_ship_type() == type) return player_asset_class();
    return craft;
}

// Stands in for the system list when logistix_craft_usable refuses the selection. A craft that is
// neither deployed nor destroyed, such as one that is offline, gets its bare title.
void lxs_draw_unusable() {
    std::string text = logistix_craft_title(fe_ship_kind_cache, fe_craft_index_cache);
    if (logistix_craft_deployed(fe_ship_kind_cache, fe_craft_index_cache))
        text += std::string(" ") + msgtree_lookup("LOGISTIX_CRAFTDEPLOYED");
    if (logistix_craft_destroyed(fe_ship_kind_cache, fe_craft_index_cache))
        text += std::string(" ") + msgtree_lookup("LOGISTIX_CRAFTDESTROYED");
    fe_set_colour(lxs_red);
    fe_text_centre(280, 172, text.c_str());
}

// The charge and weapons of the player's own craft, and its service button.
void lxs_own_craft_panel() {
    const int type = fe_ship_kind_cache, i = fe_craft_index_cache;
    if (!gamer || i < 0 || i >= 16) return;
    // The charge has a different source for each kind: the reactor for an FC, the energy store for
    // an SC or OC. Any type other than 1 or 2 is read as an OC, which holds because
    // logistix_sync_player_craft sets only 1, 2 or 3 for a pilot.
    const int charge = type == 1 ? gamer->fc[i].reactor_charge : type == 2 ? gamer->sc[i].energy : gamer->oc[i].energy;
    char text[24];
    fe_set_colour(lxs_grey);
    fe_text_left(270, 45, msgtree_lookup("LOGISTIX_POWERCHG"));
    std::snprintf(text, sizeof text, "%d", charge);
    fe_set_colour(logistix_level_colour(charge, 100));
    fe_text_right(270, 265, text);
    logistix_slider(logistix_charge_frame, logistix_charge_fill, 270, 165, charge);
    if (type != 2) {
        // Counts the occupied slots out of ten. The slider is fed the same 0 to 100 scale as the
        // charge, so the count is multiplied by ten: 7 loaded slots draw as 70.
        int filled = 0;
        for (int k = 0; k < 10; ++k) {
            const int item = type == 1 ? gamer->fc[i].weapons[k] : gamer->oc[i].weapons[k];
            filled += item != empty_item;
        }
        fe_set_colour(lxs_grey);
        fe_text_left(287, 45, msgtree_lookup("LOGISTIX_WEAPONSLOAD"));
        std::snprintf(text, sizeof text, "%d", filled);
        fe_set_colour(logistix_level_colour(filled, 10));
        fe_text_right(287, 265, text);
        logistix_slider(logistix_charge_frame, logistix_charge_fill, 287, 165, filled * 10);
    }
}

void lxs_draw_title() {
    std::string title = logistix_craft_title(fe_ship_kind_cache, fe_craft_index_cache);
    if (logistix_craft_deployed(fe_ship_kind_cache, fe_craft_index_cache)) title += "  - DEPLOYED";
    if (logistix_craft_destroyed(fe_ship_kind_cache, fe_craft_index_cache)) title += "  - DESTROYED";
    if (logistix_deck_radiated(fe_ship_kind_cache, fe_craft_index_cache)) title += "  - HIGH RADIATION";
    logistix_title_bar(title.c_str());
}

}  // namespace

// ---- component ranges, places and titles ----

bool logistix_component_range(int type, int index, int* first, int* last) {
    // Components are numbered in one sequence: decks 0 to 64, then 16 for each FC up to 320, 12
    // for each SC up to 512 and 14 for each OC up to 736. OC index 2, for example, owns 541 to
    // 554. Types 4 and 5 have no range. On failure both outputs become -1 and the result is false;
    // either pointer may be null.
    int f = -1, l = -1;
    switch (type) {
        case 0:
            if (index >= 0 && index < 4) f = lxs_deck_first[index], l = lxs_deck_last[index];
            break;
        case 1:
            if (index >= 0 && index < 16) f = 65 + 16 * index, l = f + 15;
            break;
        case 2:
            if (index >= 0 && index < 16) f = 321 + 12 * index, l = f + 11;
            break;
        case 3:
            if (index >= 0 && index < 16) f = 513 + 14 * index, l = f + 13;
            break;
        default: break;
    }
    if (first) *first = f;
    if (last) *last = l;
    return f >= 0;
}

// Inverse of logistix_component_range for display. The block's start is subtracted and the rest
// divided by its step: component 350 gives (350 - 321) / 12 = 2, shown as "SC 3". The numbers 738
// to 741 also stand for the four decks. The block sizes here must match those in
// logistix_component_range.
const char* logistix_component_place(int c) {
    // Craft names are written into this shared buffer, so the next call for a craft overwrites the
    // text. Use or copy the result before calling again.
    static char text[16];
    if ((c >= 0 && c < 12) || c == 738) return "DECK 1";
    if ((c >= 12 && c < 24) || c == 739) return "DECK 2";
    if ((c >= 24 && c < 56) || c == 740) return "DECK 3";
    if ((c >= 56 && c < 65) || c == 741) return "SUB DECK";
    if (c >= 65 && c <= 320) {
        std::snprintf(text, sizeof text, "FC %d", (c - 65) / 16 + 1);
    } else if (c >= 321 && c <= 512) {
        std::snprintf(text, sizeof text, "SC %d", (c - 321) / 12 + 1);
    } else if (c >= 513 && c <= 736) {
        std::snprintf(text, sizeof text, "OC %d", (c - 513) / 14 + 1);
    } else {
        return "DECK NAME";
    }
    return text;
}

// Indices are zero-based and shown one-based. A deck has an empty type name because its number
// text already holds the word DECK. A negative index or a type outside 0 to 5 gives an empty
// title.
std::string logistix_craft_title(int type, int index) {
    static const char* const names[6] = {"", "FC", "SC", "OC", "TP", "DRONE"};
    if (index < 0 || type < 0 || type > 5) return "";
    char number[24], text[48];
    std::snprintf(number, sizeof number, type == 0 ? " DECK  %d" : " %d", index + 1);
    std::snprintf(text, sizeof text, "%s %s", names[type], number);
    return text;
}

// Compact form without a space before a craft's number: FC index 0 gives "FC1", deck index 0 gives
// "CC DECK 1".
std::string logistix_craft_short_title(int type, int index) {
    static const char* const names[6] = {"CC", "FC", "SC", "OC", "TP", "DR"};
    if (index < 0 || type < 0 || type > 5) return "";
    char number[24], text[48];
    std::snprintf(number, sizeof number, type == 0 ? " DECK %d" : "%d", index + 1);
    std::snprintf(text, sizeof text, "%s%s", names[type], number);
    return text;
}

// ---- craft tests ----

bool logistix_craft_usable(int type, int index) {
    // Tells whether the systems may be listed at all. The statuses that rule a craft out differ by
    // kind: a pod for an FC, offline for an SC or OC, only destruction for a drone. Being deployed
    // does not count here; logistix_craft_serviceable tests that separately.
    if (type == 0) return true;
    const int status = lxs_status(type, index);
    if (status < 0) return false;
    switch (type) {
        case 1: return status != craft_destroyed && status != craft_pod;
        case 2: case 3: return status != craft_destroyed && status != craft_offline;
        case 5: return status != craft_destroyed;
        default: return false;
    }
}

bool logistix_craft_aboard(int type, int index) {
    if (type == 0) return true;
    if (!gamer || index < 0 || index >= 16) return false;
    // An OC or drone loaded in an SC is wherever that SC is, so the carrier's position replaces
    // its own.
    if (const int s = lxs_carrier_sc(type, index); s >= 0) return gamer->sc[s].is_aboard();
    switch (type) {
        case 1: return gamer->fc[index].is_aboard();
        case 2: return gamer->sc[index].is_aboard();
        case 3: return gamer->oc[index].is_aboard();
        case 5: return gamer->drones[index].is_aboard();
        default: return false;
    }
}

bool logistix_craft_deployed(int type, int index) {
    // For a pilot no craft counts as deployed, so his own craft is not marked or refused for being
    // out. An OC or drone held by an SC takes the SC's status.
    if (type == 0 || fe_ship_type() != 0) return false;
    const int s = lxs_carrier_sc(type, index);
    return (s >= 0 ? lxs_status(2, s) : lxs_status(type, index)) == craft_deployed;
}

bool logistix_craft_destroyed(int type, int index) {
    if (type == 0) return false;
    // Only an OC shares the fate of the SC holding it; a drone is judged by its own status, unlike
    // in logistix_craft_deployed.
    const int s = type == 3 ? lxs_carrier_sc(type, index) : -1;
    return (s >= 0 ? lxs_status(2, s) : lxs_status(type, index)) == craft_destroyed;
}

bool logistix_craft_serviceable(int type, int index) {
    if (type == 0) return true;
    return !logistix_craft_deployed(type, index) && !logistix_craft_destroyed(type, index) &&
           logistix_craft_aboard(type, index) && logistix_craft_usable(type, index);
}

bool logistix_deck_radiated(int type, int index) {
    return type == 0 && gamer && index >= 0 && index < 4 && gamer->deck_contaminated(index);
}

// ---- the system list's rules ----

int logistix_component_of(int type, int index, int k) {
    // k is a system's offset within its craft or deck, the number that rows and hotspots carry. SC
    // index 1 starts at 333, so k = 3 is component 336. Any k outside the range gives -1.
    int first = 0, last = 0;
    if (k < 0 || !logistix_component_range(type, index, &first, &last) || first + k > last) return -1;
    return first + k;
}

int logistix_system_type_of(int type, int index, int k) {
    const component_record* c = lxs_component(logistix_component_of(type, index, k));
    return c ? c->type : -1;
}

// Returns offsets k, not component numbers, in component order. A system is left out if it has no
// record or if the class lacks it; when no class is found, the class test is skipped.
std::vector<int> logistix_listed_systems(int type, int index) {
    std::vector<int> listed;
    int first = 0, last = 0;
    if (!gamer || !logistix_component_range(type, index, &first, &last)) return listed;
    const AssetClass* a = lxs_class_of(type, index);
    const AssetClass* asset = player_asset_class();
    const int fc_classes = asset ? asset->fc_count() : 0;
    for (int c = first; c <= last; ++c) {
        const int system = logistix_system_type_of(type, index, c - first);
        if (system < 0) continue;
        if (a && !a->has_system(system)) continue;
        // Components 34 to 49 on deck 3 are matched one to one with the asset's FCs, and those
        // beyond its count are hidden. With 8 FCs, 34 to 41 stay and 42 to 49 drop out.
        if (type == 0 && c >= 34 && c <= 49 && c - 34 >= fc_classes) continue;
        listed.push_back(c - first);
    }
    return listed;
}

std::string logistix_system_label(int type, int index, int k) {
    const int system = logistix_system_type_of(type, index, k);
    std::string label = lxs_system_name(system);
    // Four system types have an upgrade list in the player's asset class. For these the label
    // adds, in brackets, the item at the current upgrade level; the rest, or an empty list, leave
    // the plain name.
    int list = -1;
    switch (system) {
        case 51: list = 0; break;
        case 52: list = 1; break;
        case 63: list = 2; break;
        case 64: list = 3; break;
        default: break;
    }
    const AssetClass* a = player_asset_class();
    if (list >= 0 && a && gamer && a->upgrade_count(list) > 0) {
        const int item = a->upgrade(list, gamer->upgrade_levels[list]);
        label += " [";
        label += logistix_item_name(item);
        label += "]";
    }
    return label;
}

// Repair state outranks condition, so a badly damaged system under repair is cyan, not red.
// Otherwise condition 0 to 14 is bright red, 15 to 89 yellow and 90 or more green.
uint32_t logistix_system_colour(int state, int condition) {
    if (state == component_under_repair) return lxs_cyan;
    if (state == component_repair_ordered || state == component_suspended) return lxs_unscheduled;
    if (condition < 15) return lxs_bright_red;
    if (condition < 90) return lxs_yellow;
    return lxs_light_green;
}

bool logistix_friendly_base() {
    // An empty dock_location means the player is not at a named place, so there is no base to draw
    // on.
    if (!gamer || gamer->dock_location[0] == 0) return false;
    // The owner of the base matters only for race 1 with caste 0, 1 or 2; anyone else is welcome
    // at every named place.
    if (gamer->caste != 0 && gamer->caste != 1 && gamer->caste != 2) return true;
    if (gamer->race != 1) return true;
    // The length is bounded by the field's size, so a name that fills the whole array without a
    // terminator is still read correctly.
    const std::string here(gamer->dock_location, strnlen(gamer->dock_location, sizeof gamer->dock_location));
    for (const base_entry& b : base_table) {
        if (!b.name || !fe_location_names(*b.name, here, true)) continue;
        // The first entry that matches the place decides. Caste 1 needs an INSURGENT owner, castes
        // 0 and 2 a MILITARY or EARTHCOM one; an entry without an owner counts as unfriendly.
        const std::string owner = b.caste ? *b.caste : "";
        if (gamer->caste == 1) return platform::equal_nocase(owner, "INSURGENT");
        return platform::equal_nocase(owner, "MILITARY") || platform::equal_nocase(owner, "EARTHCOM");
    }
    return false;  // a place the bases table does not know
}

// Points the shared selection at the craft the player flies, folding several ship types into the
// kinds SC and OC. A false result means there is no such craft, and the caller then shows the
// carrier's page; the selection is left untouched. A craft index outside 0 to 15 falls back to 0.
bool logistix_sync_player_craft() {
    if (!gamer) return false;
    int type = 0;
    switch (fe_ship_type()) {
        case 1: type = 1; break;
        case 2: case 6: case 7: case 8: type = 2; break;
        case 3: case 10: case 11: case 12: type = 3; break;
        default: return false;
    }
    fe_ship_kind_cache = type;
    fe_craft_index_cache = gamer->craft_index >= 0 && gamer->craft_index < 16 ? gamer->craft_index : 0;
    logistix_system = -1;
    return true;
}

std::string logistix_picture_name(int type, int index) {
    std::string name;
    // With a career set, the picture follows the player's own asset model, whatever type and index
    // were passed.
    if (gamer && gamer->career != 0) {
        name.assign(gamer->asset_model, strnlen(gamer->asset_model, sizeof gamer->asset_model));
    } else {
        const AssetClass* a = type == 0 ? player_asset_class() : lxs_class_of(type, index);
        if (a) name = a->asset_name;
    }
    if (name.empty()) return "";
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("\\/");
    // A dot counts as the start of an extension only after the last slash. "ship.x" becomes
    // "ship.bmp", while "dir.1\ship" keeps its folder name and becomes "dir.1\ship.bmp".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    return name + ".bmp";
}

// ---- the page ----

void logistix_title_bar(const char* text) {
    if (!gamer || gamer->mode != 1) return;
    // The title band covers y 24 to 43 and the picture starts at 40, so the two overlap by four
    // lines. Draw the picture first, or its background restore cuts into the title. An empty text
    // just clears the band.
    fe_restore_background(lxs_picture_y - 16, lxs_picture_x, 20, lxs_picture_w);
    if (!text || !*text) return;
    fe_set_colour(lxs_light_green);
    fe_text_centre(lxs_picture_y - 16, lxs_picture_x + lxs_picture_w / 2, text);
}

void logistix_craft_picture(int index) {
    if (!gfx) return;
    fe_restore_background(lxs_picture_y, lxs_picture_x, lxs_picture_h, lxs_picture_w);
    const std::string name = logistix_picture_name(fe_ship_kind_cache, index);
    if (name.empty()) return;
    // The file name is the cache key. It is recorded before loading, so a missing file is
    // remembered too and is not looked up again on each hover pass.
    if (!lxs_picture_kept || name != lxs_picture_file) {
        lxs_picture.release();
        lxs_picture_file = name;
        lxs_picture_kept = true;
        // A class without a picture shows none (the data decide, not the page).
        const int source = gfx->loadTexture(name.c_str(), 0, GFX_TEX_FROM_SET_A | GFX_TEX_SURFACE, 0, 0);
        if (source < 0) return;
        fe_bitmap::create(lxs_picture, nullptr, lxs_picture_h, lxs_picture_w);
        gfx->scaleTexture(lxs_picture.texture, source);
        gfx->releaseTexture(source);
    }
    if (lxs_picture.texture >= 0) lxs_picture.blit(lxs_picture_y, lxs_picture_x, false);
}

// Shows up to four entries of a type. With scroll_only it just redraws the strip and picture;
// otherwise it also makes the type the current selection and rebuilds the hotspots and arrows.
void logistix_craft_strip(bool scroll_only, int type) {
    if (!scroll_only) fe_ship_kind_cache = type;
    lxs_strip_type = type;
    const int entries = lxs_entries_of(type);
    // logistix_strip_scroll bounds the position only from below, so the upper limit is applied
    // here: with 10 entries the last page starts at 9 / 4 * 4 = 8. With no entries the limit is 0.
    logistix_strip_first = std::clamp(logistix_strip_first, 0, std::max(0, (entries - 1) / 4 * 4));
    const int h = std::max(logistix_deck_strip_button.height, 20), w = std::max(logistix_deck_strip_button.width, 248);
    lxs_strip.release();
    fe_bitmap::create(lxs_strip, nullptr, h, w);
    int x = 0;
    for (int e = logistix_strip_first; e < std::min(entries, logistix_strip_first + 4); ++e) {
        const fe_bitmap* b = nullptr;
        if (type == 0) {
            b = &logistix_deck_bitmaps[e];
        } else {
            // The craft-class buttons are numbered by craft within the kind.
            b = e < 16 ? &launch_unit_bitmaps[e][1] : nullptr;
        }
        if (b && b->texture >= 0) {
            fe_bitmap::copy_part(lxs_strip, *b, 0, 0, std::min(b->height, h), std::min(b->width, w - x), 0, x, false);
            x += b->width + 2;
        }
    }
    logistix_craft_picture(logistix_strip_first);
    if (scroll_only) {
        lxs_strip.blit(lxs_strip_y, lxs_strip_x, false);
        return;
    }
    fe_clear_layers(2, true);
    for (int q = 0; q < 4 && logistix_strip_first + q < entries; ++q) {
        // The hotspot value packs type and index as type * 32 + index, so OC index 5 is 101.
        // logistix_craft_selected unpacks it with / 32 and % 32, which needs indices below 32.
        fe_hotspot* spot = fe_hotspot_push(2, lxs_strip_y, lxs_strip_x + q * w / 4, lxs_strip_y + h - 1,
                                           lxs_strip_x + (q + 1) * w / 4 - 1, type * 32 + logistix_strip_first + q, nullptr,
                                           logistix_craft_selected);
        if (spot) spot->flags |= fe_spot_hover_callback;
    }
    // Arrows: more to the right, and back (or to the type buttons) on the left.
    const int right_x = lxs_strip_x + w + 2, left_x = lxs_strip_x - logistix_back_arrow.width - 2;
    if (logistix_strip_first + 4 < entries)
        fe_bitmap_button(&logistix_right_arrow, lxs_strip_y, right_x, 2, 1, logistix_strip_scroll);
    else
        logistix_right_arrow_off.blit(lxs_strip_y, right_x, true);
    if (logistix_strip_first > 0)
        fe_bitmap_button(&logistix_back_arrow, lxs_strip_y, left_x, 2, -1, logistix_strip_scroll);
    else
        fe_bitmap_button(&logistix_back_arrow, lxs_strip_y, left_x, 2, 0, logistix_strip_back);
    if (lxs_type_strip.texture >= 0 && lxs_type_strip.width > 0) fe_bitmap_slide(lxs_type_strip, lxs_strip, lxs_strip_y, lxs_strip_x, 1);
    else lxs_strip.blit(lxs_strip_y, lxs_strip_x, false);
    // A new strip has no craft chosen yet, so the title and panel of the former selection are
    // cleared.
    logistix_title_bar("");
    lxs_clear_panel();
}

int logistix_strip_scroll(fe_hotspot* spot) {
    if (!spot) return 0;
    logistix_strip_first = std::max(0, logistix_strip_first + 4 * (spot->value < 0 ? -1 : 1));
    logistix_craft_strip(false, lxs_strip_type);
    return 0;
}

namespace {

void lxs_type_buttons() {
    fe_clear_layers(2, true);
    const fe_bitmap& b = logistix_deck_strip_button;
    lxs_type_strip.release();
    // The grab must come before the blit: it keeps what the screen showed without the buttons.
    // logistix_craft_type_clicked puts this back before the craft strip slides in.
    lxs_type_strip.grab_screen(lxs_strip_y, lxs_strip_x, std::max(b.height, 1), std::max(b.width, 1));
    b.blit(lxs_strip_y, lxs_strip_x, false);
    for (int k = 0; k < 4; ++k) {
        // A kind with no craft gets no hotspot, so its quarter can be neither lit nor clicked.
        if (lxs_entries_of(k) <= 0) continue;
        fe_hotspot* spot = fe_hotspot_push(2, lxs_strip_y, lxs_strip_x + k * b.width / 4, lxs_strip_y + b.height,
                                           lxs_strip_x + (k + 1) * b.width / 4 - 1, k, nullptr,
                                           logistix_craft_type_clicked);
        if (spot) spot->flags |= fe_spot_hover_callback;
    }
}

}  // namespace

int logistix_strip_back(fe_hotspot* spot) {
    if (!spot || fe_pass_button == 0) return 0;
    const int w = std::max(lxs_strip.width, 248);
    // The width covers both arrows and the 2-pixel gap beside each. This has to precede
    // lxs_type_buttons, which grabs the screen here and would otherwise keep the old craft strip
    // in its copy.
    fe_restore_background(lxs_strip_y, lxs_strip_x - logistix_back_arrow.width - 2, std::max(lxs_strip.height, 20),
                          w + logistix_back_arrow.width + logistix_right_arrow.width + 4);
    logistix_strip_first = 0;
    lxs_type_buttons();
    logistix_title_bar("");
    lxs_clear_panel();
    return 0;
}

int logistix_craft_type_clicked(fe_hotspot* spot) {
    // A call without a hotspot counts as a click on the current type.
    const bool click = !spot || fe_pass_button != 0;
    const int type = spot ? std::clamp(spot->value, 0, 3) : fe_ship_kind_cache;
    if (!click) {
        // Hovering lights the quarter under the mouse.
        if (type != logistix_last_type_button) {
            const fe_bitmap& b = logistix_deck_strip_button;
            // Redrawing the whole button bitmap removes the frame from the quarter lit before.
            b.blit(lxs_strip_y, lxs_strip_x, false);
            if (gfx && b.width > 0)
                gfx->drawRect(lxs_strip_x + type * b.width / 4, lxs_strip_y, lxs_strip_x + (type + 1) * b.width / 4 - 1,
                              lxs_strip_y + b.height - 1, int(lxs_yellow));
            logistix_last_type_button = type;
        }
        return 0;
    }
    logistix_strip_first = 0;
    logistix_last_type_button = -1;
    if (lxs_type_strip.texture >= 0) lxs_type_strip.blit(lxs_strip_y, lxs_strip_x, false);
    logistix_craft_strip(false, type);
    return 0;
}

// Makes a craft or deck the selection and draws its picture, title and systems. A null hotspot
// redraws the current selection, which is how a pilot's page starts and how a cleared deck is
// refreshed.
int logistix_craft_selected(fe_hotspot* spot) {
    const bool own_craft = fe_ship_type() != 0;
    if (spot && fe_pass_button == 0) {
        // Hovering previews the picture without changing the selection. A pilot has a single
        // craft, so his picture is left alone.
        if (!own_craft) logistix_craft_picture(spot->value % 32);
        return 0;
    }
    fe_refresh_callback = logistix_refresh_systems;
    // The chosen system, its row and the list page belong to the former craft and would mean
    // something else on the new one.
    logistix_system = logistix_system_row = -1;
    logistix_list_page = 0;
    if (spot) {
        fe_ship_kind_cache = std::clamp(spot->value / 32, 0, 5);
        fe_craft_index_cache = spot->value % 32;
    }
    logistix_craft_picture(fe_craft_index_cache);
    fe_clear_layers(3, true);
    if (!own_craft) lxs_clear_panel();
    if (own_craft && gamer && gamer->dock_location[0] != 0) lxs_own_craft_panel();
    lxs_draw_title();
    logistix_system_list();
    return 0;
}

void logistix_system_list() {
    // Wiping the area and emptying layer 3 come first, since the engineer list uses both as well.
    // The service button is added before the usability test so that an unusable craft still offers
    // it.
    fe_restore_background(60, 330, 356, 310);
    fe_hotspot_list_clear(3);
    // The service button of the player's own craft at a named place shares the list's layer.
    if (fe_ship_type() != 0 && gamer && gamer->dock_location[0] != 0)
        fe_bitmap_button(&logistix_tab_marker, 415, 420, 3, 0, logistix_service_craft);
    const int type = fe_ship_kind_cache, index = fe_craft_index_cache;
    if (!logistix_craft_usable(type, index)) {
        lxs_draw_unusable();
        return;
    }
    const std::vector<int> listed = logistix_listed_systems(type, index);
    // Rounds up to whole pages: if a page held 20 rows, 45 systems would give (45 + 19) / 20 = 3.
    // The minimum of 1 keeps the clamp below valid for an empty list.
    const int pages = std::max(1, int(listed.size() + logistix_list_rows_per_page - 1) / logistix_list_rows_per_page);
    logistix_list_page = std::clamp(logistix_list_page, 0, pages - 1);
    const size_t from = size_t(logistix_list_page) * logistix_list_rows_per_page;
    int row = 0;
    for (size_t n = from; n < listed.size() && row < logistix_list_rows_per_page; ++n, ++row) {
        const int k = listed[n];
        logistix_draw_system_row(k, row, k == logistix_system);
        if (k == logistix_system) logistix_system_row = row;
    }
    if (logistix_list_page > 0) fe_bitmap_button(&fe_arrows[0][1], 381, 603, 3, -1, logistix_list_scroll);
    if (from + logistix_list_rows_per_page < listed.size())
        fe_bitmap_button(&fe_arrows[1][1], 396, 603, 3, 1, logistix_list_scroll);
    if (!logistix_deck_radiated(type, index) || !gamer) return;
    // The clearing line is offered only if logistix_clear_radiation would find a decontaminant, in
    // the market of a friendly base or in the player's own stock. Change both tests together.
    const bool from_market = logistix_friendly_base() && gamer->market_stock(lxs_decontaminant) > 0;
    if (gamer->get_item_count(lxs_decontaminant) <= 0 && !from_market) return;
    const int y = lxs_list_top + lxs_row_step * row;
    fe_set_colour(lxs_red);
    fe_text_button_left(y, 350, msgtree_lookup("LOGISTIX_CLEARRADIATION"), 3, index + 1, logistix_clear_radiation);
    fe_bitmap_button(&fe_arrows[3][1], y, 330, 3, index + 1, logistix_clear_radiation);
}

int logistix_list_scroll(fe_hotspot* spot) {
    if (!spot) return 0;
    logistix_list_page = std::max(0, logistix_list_page + (spot->value < 0 ? -1 : 1));
    // The chosen system may not be on the new page. The row is forgotten here and
    // logistix_system_list sets it again if the system turns up.
    logistix_system_row = -1;
    logistix_system_list();
    return 0;
}

// Draws one line of the list for the current selection, and also serves to switch a highlight on
// or off in place. The highlight bar takes the system's own colour and the text turns black, so
// the condition can still be read from the colour.
void logistix_draw_system_row(int k, int row, bool highlighted) {
    const int type = fe_ship_kind_cache, index = fe_craft_index_cache;
    const component_record* c = lxs_component(logistix_component_of(type, index, k));
    if (!c || row < 0) return;
    const int y = lxs_list_top + lxs_row_step * row;
    const uint32_t colour = logistix_system_colour(c->state, c->condition);
    fe_restore_background(y, 330, 14, 273);
    if (highlighted && gfx) {
        gfx->flushText();
        for (int line = y; line < y + 14; ++line) gfx->drawLine2D(330.0f, float(line) + 0.5f, 603.0f, float(line) + 0.5f, int(colour));
    }
    fe_set_colour(highlighted ? lxs_black : colour);
    // Over the highlight the text goes without its background box.
    const uint32_t background = fe_text_background;
    if (highlighted) fe_set_text_background(0xff000000u);
    fe_text_left(y, 331, logistix_system_label(type, index, k).c_str());
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", int{c->condition});
    fe_text_right(y, 601, text);
    fe_set_text_background(background);
    // The spot keeps the row: its value is k, its row the list's row.
    for (fe_hotspot* s = fe_layers[3]; s; s = s->next)
        if (s->callback == logistix_system_clicked && s->value == k) return;
    // Reached only when no hotspot for this k exists. Without that search, each redraw for a
    // highlight would stack another spot on the same row.
    fe_hotspot_push(3, y, 330, y + 13, 602, k, nullptr, logistix_system_clicked);
}

int logistix_system_clicked(fe_hotspot* spot) {
    fe_refresh_callback = logistix_refresh_systems;
    if (!spot) return 0;
    if (spot->value < 0) {
        // The back button of a panel: the parts panel of the chosen system again.
        const int c = logistix_component_of(fe_ship_kind_cache, fe_craft_index_cache, logistix_system);
        if (c >= 0) logistix_parts_panel(c, 0);
        return 0;
    }
    if (spot->value == logistix_system) return 0;
    // Recovers the row from the hotspot's position: a top of 126 gives (126 - 75) / 17 = 3.
    const int row = (spot->top - lxs_list_top) / lxs_row_step;
    // The old row is redrawn before logistix_system changes, and only if it is on the page now
    // shown.
    if (logistix_system >= 0 && logistix_system_row >= 0) logistix_draw_system_row(logistix_system, logistix_system_row, false);
    logistix_system = spot->value;
    logistix_system_row = row;
    logistix_draw_system_row(logistix_system, row, true);
    const int c = logistix_component_of(fe_ship_kind_cache, fe_craft_index_cache, logistix_system);
    if (c < 0) return 0;
    // A pilot at a station gets the service's quote; elsewhere the repair panel.
    if (fe_ship_type() != 0 && gamer && gamer->dock_location[0] != 0)
        logistix_repair_quote(c);
    else
        logistix_parts_panel(c, 0);
    return 0;
}

// ---- engineers ----

int logistix_engineer_page(fe_hotspot* spot) {
    // From here on a screen refresh redraws the engineers instead of the systems. The hotspot's
    // value is the first slot of the page wanted; a null hotspot keeps the current page.
    fe_refresh_callback = logistix_refresh_engineers;
    if (spot) logistix_engineer_first = spot->value == 10 ? 10 : 0;
    // The ship's list has two pages (0 and 10); a base shows its ten crews (20).
    if (logistix_at_base) logistix_engineer_first = 20;
    else if (logistix_engineer_first != 10) logistix_engineer_first = 0;
    logistix_engineer_list();
    return 0;
}

void logistix_engineer_list() {
    if (!gamer) return;
    fe_restore_background(60, 330, 356, 310);
    fe_hotspot_list_clear(3);
    fe_set_colour(lxs_grey);
    fe_text_centre(75, 470, msgtree_lookup("LOGISTIX_SEASSIGNMENTS"));
    const int first = logistix_at_base ? 20 : std::clamp(logistix_engineer_first, 0, 10);
    int y = 103;
    for (int k = first; k < first + 10 && k < 30; ++k, y += 32) {
        const PERSON_CLASS* p = lxs_engineer(k);
        if (!p || !p->is_real()) continue;
        char text[96];
        // Aboard ship the numbers run on across both pages, so slot 10 is 11). At a base they
        // restart, and slots 20 to 29 show as 1) to 10).
        std::snprintf(text, sizeof text, "%d)", k - first + 1 + (logistix_at_base ? 0 : first));
        fe_set_colour(lxs_grey);
        fe_text_right(y, 371, text);
        // One number holds the whole assignment, so the order of the tests matters: death first,
        // then availability, deck clearing and component repair. For a repair the duty is the
        // component index itself, used below to look up the system and its finishing time.
        const int duty = p->duty;
        if (!p->is_alive()) {
            fe_text_left(y, 375, p->status_text());
        } else if (duty == duty_code::on_station || duty == duty_code::none) {
            fe_text_left(y, 375, msgtree_lookup("LOGISTIX_SEAVAILABLE"));
        } else if (duty >= duty_code::repair_deck_first && duty <= duty_code::repair_deck_last) {
            fe_set_colour(lxs_light_green);
            std::snprintf(text, sizeof text, "%s %s", msgtree_lookup("LOGISTIX_SECLEARRADIATION"),
                          logistix_component_place(duty));
            fe_text_left(y, 375, text);
        } else if (duty >= 0 && duty <= duty_code::repair_component_last) {
            fe_set_colour(lxs_light_green);
            fe_text_left(y, 375, logistix_component_place(duty));
            const component_record* c = lxs_component(duty);
            fe_text_left(y, 450, c ? lxs_system_name(c->type) : "");
            const int32_t end = gamer->component_repair_time(duty);
            // Dashes stand for a repair with no finishing time yet, and " (p)" marks a component
            // whose first needed-parts entry is set.
            std::snprintf(text, sizeof text, "%s%s", end > 0 ? format_game_date(end) : "-----",
                          c && c->parts_needed[0] ? " (p)" : "");
            fe_set_colour(lxs_yellow);
            fe_text_left(y + 13, 375, text);
        } else {
            fe_set_colour(lxs_light_green);
            std::snprintf(text, sizeof text, "%s %s", msgtree_lookup("LOGISTIX_SELOCATION"), p->status_text());
            fe_text_left(y, 375, text);
        }
    }
    if (logistix_at_base) return;
    // Slot 10 opens the second page, so the first page offers the way down only if that slot holds
    // a real person.
    const PERSON_CLASS* tenth = lxs_engineer(10);
    if (first == 0 && tenth && tenth->is_real()) {
        fe_arrows[0][0].blit(378, 336, true);
        fe_bitmap_button(&fe_arrows[1][1], 390, 336, 3, 10, logistix_engineer_page);
    } else {
        fe_bitmap_button(&fe_arrows[0][1], 378, 336, 3, 0, logistix_engineer_page);
        fe_arrows[1][0].blit(390, 336, true);
    }
}

int logistix_clear_radiation(fe_hotspot* spot) {
    if (!spot || !gamer) return 0;
    // The hotspot carries deck + 1, so a value of 0 does not pass for the first deck.
    const int deck = spot->value - 1;
    if (deck < 0 || deck > 3) return 0;
    // One unit is used, from the market of a friendly base if it has any, otherwise from the
    // player's own stock. With neither, the function leaves before touching the deck.
    if (logistix_friendly_base() && gamer->market_stock(lxs_decontaminant) > 0)
        gamer->change_market_stock(lxs_decontaminant, -1);
    else if (gamer->get_item_count(lxs_decontaminant) > 0)
        gamer->change_item_count(lxs_decontaminant, -1);
    else
        return 0;
    gamer->decontaminate_deck(deck);
    // The message needs the officer in slot 1 on station and is queued once: add_check records it,
    // and check_exists stops a repeat when another deck is cleared.
    if (gamer->officer_skill_on_station(lxs_first_officer_slot) >= 0 &&
        !gamer->check_exists(lxs_radiation_cleared_message, 0, 0)) {
        gamer->queue_message(lxs_first_officer_slot, lxs_radiation_cleared_message);
        gamer->add_check(lxs_radiation_cleared_message, 0, 0);
    }
    // The redraw runs as if clicked, and the old value is put back so that the caller's pass goes
    // on unchanged.
    const int pass = fe_pass_button;
    fe_pass_button = 1;
    logistix_craft_selected(nullptr);
    fe_pass_button = pass;
    if (fe_host.draw_condition) fe_host.draw_condition();
    return 0;
}

void logistix_refresh_engineers() {
    logistix_engineer_first = 0;
    logistix_engineer_page(nullptr);
}

void logistix_refresh_systems() {
    // Unlike a new selection, a refresh keeps the chosen system and the list page.
    const int type = fe_ship_kind_cache, index = fe_craft_index_cache;
    if (!logistix_craft_usable(type, index)) {
        fe_restore_background(60, 330, 356, 310);
        lxs_draw_unusable();
        return;
    }
    logistix_system_list();
}

// ---- entry and exit ----

void logistix_systems_page_draw() {
    // Releasing first makes it possible to draw the page again without holding two sets of
    // bitmaps. It also drops the refresh callback, which is set again further down.
    logistix_systems_release();
    for (int k = 0; k < 5; ++k)
        for (int state = 0; state < 2; ++state) {
            char name[24];
            // The two digits are the button and its state: button 3 in state 1 loads lxcbut31.bmp.
            std::snprintf(name, sizeof name, "lxcbut%d%d.bmp", k, state);
            logistix_action_buttons[k][state].load(nullptr, name);
        }
    logistix_right_arrow.load(nullptr, "ar51.bmp");
    logistix_right_arrow_off.load(nullptr, "ar50.bmp");
    logistix_back_arrow.load(nullptr, "ar41.bmp");
    for (int d = 0; d < 4; ++d) {
        char name[24];
        std::snprintf(name, sizeof name, "lx-deck%d.bmp", d + 1);
        logistix_deck_bitmaps[d].release();
        logistix_deck_bitmaps[d].load(nullptr, name);
    }
    fe_clear_layers(2, true);
    fe_screen_begin("lx-cra.bmp");
    fe_draw_deck_tabs();
    logistix_charge_frame.load(nullptr, "slider05.bmp");
    logistix_charge_fill.load(nullptr, "slider06.bmp");
    logistix_system = logistix_system_row = -1;
    logistix_list_page = 0;
    // Decides between the two forms of the page. A pilot goes straight to the systems of his
    // craft; a carrier opens with the engineers and the type buttons.
    const bool own_craft = logistix_sync_player_craft();
    if (!own_craft) {
        logistix_engineer_first = 0;
        logistix_engineer_page(nullptr);
    }
    fe_refresh_callback = logistix_refresh_engineers;
    lxs_clear_panel();
    if (own_craft) {
        fe_draw_deck_tabs();
        const int pass = fe_pass_button;
        fe_pass_button = 1;
        logistix_craft_selected(nullptr);
        fe_pass_button = pass;
        fe_refresh_callback = logistix_refresh_systems;
    } else {
        logistix_deck_strip_button.load(nullptr, "lx-but.bmp");
        lxs_type_buttons();
        const fe_bitmap& b = logistix_deck_strip_button;
        fe_bitmap blank;
        // The type buttons are already on the screen by now, so the blank start of the slide is
        // cut from the background image instead of grabbed from the screen.
        fe_bitmap::extract(fe_background, blank, lxs_strip_y, lxs_strip_x, b.height, b.width);
        fe_bitmap_slide(blank, b, lxs_strip_y, lxs_strip_x, 1);
        blank.release();
    }
}

int logistix_systems_page(int /*ignored*/) {
    logistix_systems_page_draw();
    // The buttons hold pointers to the bitmaps loaded above, so the release has to wait until the
    // screen loop has ended.
    const int result = fe_run();
    logistix_systems_release();
    return result;
}

void logistix_systems_release() {
    fe_refresh_callback = nullptr;
    for (auto& pair : logistix_action_buttons)
        for (fe_bitmap& b : pair) b.release();
    for (fe_bitmap* b : {&logistix_deck_strip_button, &logistix_back_arrow, &logistix_right_arrow,
                         &logistix_right_arrow_off, &logistix_charge_frame, &logistix_charge_fill, &lxs_strip,
                         &lxs_type_strip, &lxs_picture})
        b->release();
    // The picture's texture is gone, so the cache must forget it. Otherwise the same file name
    // would count as loaded and the next visit would show no picture.
    lxs_picture_kept = false;
    for (fe_bitmap& deck : logistix_deck_bitmaps) deck.release();
    // The strip's buttons point at bitmaps released just above, so their hotspots must not outlive
    // them.
    fe_clear_layers(2, true);
}
