// The load-out tab's menu bar, its weapons, probes and mines pages (the
// carrier's stores against the launcher slots of the carrier or a unit),
// the bay and slot gauges, and the check that shows a destroyed, ejected
// or absent unit with its replacement from the spares in store.
#include "frontend/tactical_loadout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/core.h"
#include "frontend/crew_tabs.h"
#include "frontend/kit_text.h"
#include "frontend/logistix.h"
#include "frontend/shell.h"
#include "frontend/tactical.h"
#include "frontend/tradcom.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"

// Draws the nested menus of the load-out tab and moves weapons, probes and mines between the
// stores and launcher slots. Menu callbacks record the chosen kind and unit in fe_ship_kind_cache
// and fe_craft_index_cache, and the pages, gauges and unit check read their subject back from
// there. For the carrier the index cache holds a launcher category instead of a unit. Opening a
// page fills loadout_stock, which row clicks and slot counts then use. loadout_open must load the
// pictures before any menu is drawn, because the bar and its hotspots take their sizes from them.
fe_bitmap loadout_pictures[loadout_picture_count];
fe_bitmap loadout_none[2];
fe_bitmap loadout_next_arrow;
fe_bitmap loadout_unload_all[2], loadout_jettison_all[2];
fe_bitmap loadout_gauge_frame, loadout_gauge_fill;
// The bar is composed off screen in loadout_bar, while loadout_bar_copy keeps the previous menu so
// that a slide has both images to work with.
fe_bitmap loadout_bar, loadout_bar_copy;
// First unit number shown in the strip of unit buttons. It moves in steps of loadout_strip_units
// and returns to 0 when another kind is picked.
int loadout_first_unit = 0;
int loadout_menu = 0;
// The open stock page: its category, the first and last item numbers, the item in the top row, the
// last row touched, and a loaded count per item indexed from first.
loadout_stock_state loadout_stock;

namespace {

constexpr uint32_t lo_grey = 0xffaaaaaau, lo_dim = 0xff5a5f64u, lo_red = 0xffaa0000u;
// Top left corner of the menu bar. The markers of the chosen branch end at x 73, just left of it.
constexpr int lo_bar_x = 78, lo_bar_y = 23;
// Indices into gamer->components. Fighter bay b is component 34 + b, so bay 3 is component 37;
// shuttles and ground vehicles both depend on component 58.
constexpr int lo_first_fc_bay = 34, lo_shuttle_bay = 58;
// Values of gamer->pod_states: a filled pod is set to the first, and a pod holding the second must
// not be unloaded.
constexpr int lo_probe_loaded = 6, lo_probe_deployed = 10;
// The last page asked for, kept so that a replacement can reopen the page the unit check had
// blocked.
int lo_last_item = loadout_item_weapons;

// The unit records are indexed 0 to 15, so that limit holds whatever the class count says. Drone 0
// passes even when the drone count is 0.
bool lo_valid_unit(int kind, int index) {
    if (!gamer || index < 0 || index >= 16) return false;
    if (kind == loadout_drone) return index < std::max(loadout_drone_count(), 1);
    return index < fe_craft_class_count(kind);
}

// Returns -1 for no player, an index outside 0 to 15, or a kind without unit records, so callers
// can compare the result with a craft status directly.
int lo_status(int kind, int index) {
    if (!gamer || index < 0 || index >= 16) return -1;
    switch (kind) {
        case loadout_fighter: return gamer->fc[index].status;
        case loadout_shuttle: return gamer->sc[index].status;
        case loadout_vehicle: return gamer->oc[index].status;
        case loadout_drone: return gamer->drones[index].status;
        default: return -1;
    }
}

int lo_kind() { return fe_ship_kind_cache; }
int lo_index() { return fe_craft_index_cache; }

// The root picture's fifth of entry k (0 transporter, 1 carrier, 2 fighters,
// 3 shuttles, 4 ground vehicles).
int lo_fifth_width() { return loadout_pictures[loadout_item_root].width / 5; }

void lo_work_area_clear() {
    fe_clear_layers(3, true);
    fe_restore_background(60, 20, 390, 620);
}

void lo_branch_markers_clear() { fe_restore_background(lo_bar_y, 18, loadout_pictures[loadout_item_root].height, 60); }

// Cuts one fifth out of the root picture and draws it left of the bar as a reminder of the branch.
// A kind's fifth is kind + 1, because fifth 0 is the transporter.
void lo_fifth_marker(int fifth) {
    const fe_bitmap& root = loadout_pictures[loadout_item_root];
    const int w = lo_fifth_width();
    if (w > 0) root.blit_part(0, fifth * w, root.height, w, lo_bar_y, 73 - w, true);
}

// The highlight of a hovered menu spot; true when the click should act.
bool lo_menu_hover(fe_hotspot* spot) {
    // A null spot means the menu was called from code, not by the mouse, and counts as a click.
    if (!spot) return true;
    // Redrawing the bar first wipes the highlight of the spot hovered before.
    loadout_bar.blit(lo_bar_y, lo_bar_x, false);
    fe_highlight(spot);
    return fe_mouse_button() != 0 || fe_pass_button != 0;
}

// The bar drawn, then slid in from its copy.
void lo_slide(int direction) {
    if (loadout_bar.texture < 0 || loadout_bar_copy.texture < 0) return;
    fe_bitmap_slide(loadout_bar_copy, loadout_bar, lo_bar_y, lo_bar_x, direction);
    loadout_bar.blit(lo_bar_y, lo_bar_x, false);
}

// Makes a hotspot the size of the item's picture. The hover flag has the callback run on mere
// hovering too, which is why the menu callbacks ask lo_menu_hover before they act.
fe_hotspot* lo_menu_spot(int x, int item, int value, fe_callback callback) {
    const fe_bitmap& b = loadout_pictures[item];
    fe_hotspot* s = fe_area_button(lo_bar_y, x, lo_bar_y + b.height - 1, x + b.width - 1, 2, value, callback);
    if (s) s->flags |= fe_spot_hover_callback;
    return s;
}

int lo_strip_arrow(fe_hotspot* spot);
int lo_category_chosen(fe_hotspot* spot);

const char* lo_category_word(int category) {
    return category == 1 ? "PROBE" : category == 2 ? "MINE" : "WEAPON";
}

}  // namespace

// ---- menus ----

std::vector<int> loadout_menu_items(int menu) {
    switch (menu) {
        case 0: return {loadout_item_root};
        case 1: return {loadout_item_back, loadout_item_crew, loadout_item_cargo};
        case 2: return {loadout_item_back, loadout_item_weapons, loadout_item_mines, loadout_item_probes};
        case 3: case 4: case 5: return {loadout_item_back, loadout_item_strip};
        case 6: return {loadout_item_back, loadout_item_cargo, loadout_item_crew, loadout_item_drone};
        case 7: return {loadout_item_back, loadout_item_weapons, loadout_item_cargo, loadout_item_crew};
        case 8: return {loadout_item_back, loadout_item_weapons};
        case 9: return {loadout_item_back, loadout_item_probes};
        case 10: return {loadout_item_back, loadout_item_mines, loadout_item_probes};
        default: return {};
    }
}

// Picks the menu shown after a kind is chosen. The carrier's depends on its class role: an unarmed
// transport gets probes only, an armed transport mines and probes, and anything else, including no
// known class, the full menu 2. Other kinds map to kind + 2, or -1 when they have no strip.
int loadout_kind_menu_of(int kind) {
    if (kind == loadout_carrier) {
        const AssetClass* a = player_asset_class();
        if (a && strcasecmp(a->role_name, "unarmed transport") == 0) return 9;
        if (a && strcasecmp(a->role_name, "armed transport") == 0) return 10;
        return 2;
    }
    return kind >= loadout_fighter && kind <= loadout_vehicle ? kind + 2 : -1;
}

// The carrier has no units to choose from, so it gets -1, on which loadout_unit_menu gives up.
int loadout_unit_menu_of(int kind) {
    switch (kind) {
        case loadout_fighter: return 8;
        case loadout_shuttle: return 6;
        case loadout_vehicle: return 7;
        default: return -1;
    }
}

// Lists the unit numbers visible in the strip, at most loadout_strip_units of them, starting at
// first. A start below 0 is taken as 0 and one past the last unit gives an empty list.
std::vector<int> loadout_strip_units_from(int kind, int first) {
    std::vector<int> units;
    const int count = std::min(fe_craft_class_count(kind), 16);
    for (int u = std::max(first, 0); u < count && int(units.size()) < loadout_strip_units; ++u) units.push_back(u);
    return units;
}

// Composes a menu into loadout_bar, stores each item's screen x in xs and returns the item count.
// Nothing reaches the screen here: lo_slide shows the result, and the caller lays the hotspots
// from xs.
int loadout_menu_draw(int menu, int* xs, int x) {
    const std::vector<int> items = loadout_menu_items(menu);
    loadout_menu = menu;
    // The old menu has to be saved before the fill below erases it, since lo_slide needs it for
    // the transition.
    if (loadout_bar.texture >= 0 && loadout_bar_copy.texture >= 0)
        fe_bitmap::copy_part(loadout_bar_copy, loadout_bar, 0, 0, loadout_bar.height, loadout_bar.width, 0, 0, false);
    int sum = 0;
    for (const int item : items) sum += loadout_pictures[item].width;
    if (gfx && loadout_bar.texture >= 0) gfx->fillTexture(loadout_bar.texture, int(0xff000000u));
    // Centres the items, or starts at 0 when they are wider than the bar. With a bar of 480 and
    // items totalling 300 the offset is 90, so from x 78 the first item lands at 168.
    int offset = std::max(0, (loadout_bar.width - sum) / 2);
    for (size_t j = 0; j < items.size(); ++j) {
        const int item = items[j];
        const fe_bitmap& b = loadout_pictures[item];
        if (xs) xs[j] = x + offset;
        if (loadout_bar.texture >= 0) {
            // The strip picture holds all sixteen buttons side by side, so only those of the
            // visible units are copied, packed from the left whatever their numbers.
            if (item == loadout_item_strip) {
                const fe_bitmap& button = launch_unit_bitmaps[0][1];
                const std::vector<int> units = loadout_strip_units_from(lo_kind(), loadout_first_unit);
                for (size_t n = 0; n < units.size(); ++n) {
                    // Clips a button at the bar's right edge. With a bar of 480, an offset of 60
                    // and buttons of 100, button 4 starts at 460 and keeps 20 columns; a result of
                    // 0 or less is skipped.
                    const int w = std::min(button.width, loadout_bar.width - offset - int(n) * button.width);
                    if (w > 0)
                        fe_bitmap::copy_part(loadout_bar, b, 0, units[n] * button.width, b.height, w, 0,
                                             offset + int(n) * button.width, false);
                }
            } else {
                const int w = std::min(b.width, loadout_bar.width - offset);
                if (w > 0) fe_bitmap::copy_part(loadout_bar, b, 0, 0, b.height, w, 0, offset, false);
            }
        }
        offset += b.width;
    }
    return int(items.size());
}

// Draws the top menu, both on entry with a null spot and from the back buttons. It creates the bar
// bitmaps when there are none yet, so it has to run before the other menus, and it resets the
// selected kind to the carrier.
int loadout_root_menu(fe_hotspot* spot) {
    if (spot && !lo_menu_hover(spot)) return 0;
    const bool first = loadout_bar.texture < 0;
    if (first) {
        const fe_bitmap& root = loadout_pictures[loadout_item_root];
        const int h = std::max(loadout_pictures[loadout_item_cargo].height, 1);
        fe_bitmap::create(loadout_bar, nullptr, h, std::max(root.width, 1));
        fe_bitmap::create(loadout_bar_copy, nullptr, h, std::max(root.width, 1));
    } else {
        lo_branch_markers_clear();
    }
    fe_ship_kind_cache = loadout_carrier;
    int xs[4] = {lo_bar_x, 0, 0, 0};
    loadout_menu_draw(0, xs, lo_bar_x);
    // The first showing slides one way and a return from a submenu the other.
    lo_slide(first ? 1 : -1);
    fe_clear_layers(2, true);
    lo_work_area_clear();
    fe_highlight(nullptr);
    const int w = lo_fifth_width();
    const int bottom = lo_bar_y + loadout_pictures[loadout_item_cargo].height;
    // The root picture is a single bitmap, so its entries are five equal hotspots over it. Fifth 0
    // is always offered; the others carry kind fifth - 1 and appear only when the player's ship
    // has room for that kind.
    for (int fifth = 0; fifth < 5 && w > 0; ++fifth) {
        const int left = xs[0] + fifth * w;
        if (fifth == 0) {
            if (fe_hotspot* s = fe_area_button(lo_bar_y, left, bottom, left + w - 1, 2, 1, loadout_transporter_menu))
                s->flags |= fe_spot_hover_callback;
        } else if (fe_craft_class_count(fifth - 1) > 0) {
            if (fe_hotspot* s = fe_area_button(lo_bar_y, left, bottom, left + w - 1, 2, fifth - 1, loadout_kind_menu))
                s->flags |= fe_spot_hover_callback;
        }
    }
    return 0;
}

// The transporter is a single craft, so its items follow at once without a strip, and the unit
// index is fixed at 0 for the pages that read it.
int loadout_transporter_menu(fe_hotspot* spot) {
    if (!lo_menu_hover(spot)) return 0;
    fe_ship_kind_cache = loadout_transporter;
    fe_craft_index_cache = 0;
    fe_clear_layers(2, true);
    lo_branch_markers_clear();
    lo_fifth_marker(0);
    int xs[4] = {};
    const int n = loadout_menu_draw(1, xs, lo_bar_x);
    lo_slide(1);
    fe_highlight(nullptr);
    const std::vector<int> items = loadout_menu_items(1);
    for (int j = 0; j < n; ++j)
        lo_menu_spot(xs[j], items[size_t(j)], items[size_t(j)], j == 0 ? loadout_root_menu : loadout_item_action);
    return 0;
}

// Shows the carrier's categories or the strip of units of one kind. A spot with a value of 0 or
// more selects that kind; a null spot or a negative value means coming back, which keeps the
// cached kind and strip position and clears the page left behind.
int loadout_kind_menu(fe_hotspot* spot) {
    if (spot && !lo_menu_hover(spot)) return 0;
    fe_clear_layers(2, true);
    const bool back = !spot || spot->value < 0;
    if (spot && spot->value >= 0) {
        // A strip position belongs to one kind, so it is dropped when the kind changes but
        // survives choosing the same kind again.
        if (spot->value != lo_kind()) loadout_first_unit = 0;
        fe_ship_kind_cache = spot->value;
    } else {
        lo_work_area_clear();
    }
    const int kind = lo_kind();
    lo_branch_markers_clear();
    lo_fifth_marker(kind + 1);
    const int menu = loadout_kind_menu_of(kind);
    int xs[4] = {};
    const int n = loadout_menu_draw(menu, xs, lo_bar_x);
    lo_slide(back ? -1 : 1);
    fe_highlight(nullptr);
    const std::vector<int> items = loadout_menu_items(menu);
    if (kind == loadout_carrier) {
        for (int j = 0; j < n; ++j) {
            const int item = items[size_t(j)];
            // The item number is also the launcher category that lo_category_chosen passes on, so
            // weapons, probes and mines must keep the numbers 0, 1 and 2 that loadout_stock_range
            // tests.
            lo_menu_spot(xs[j], item, item, item == loadout_item_back ? loadout_root_menu : lo_category_chosen);
        }
        return 0;
    }
    const fe_bitmap& button = launch_unit_bitmaps[0][1];
    // While the strip is scrolled, the back picture pages one strip back instead of leaving the
    // menu; only from the first page does it lead to the root.
    if (loadout_first_unit > 0) lo_menu_spot(xs[0], loadout_item_back, -1, lo_strip_arrow);
    else lo_menu_spot(xs[0], loadout_item_back, loadout_item_back, loadout_root_menu);
    if (n < 2) return 0;
    const int strip_x = xs[1];
    const int count = std::min(fe_craft_class_count(kind), 16);
    // The arrow appears only when units remain beyond this page. It is drawn straight to the
    // screen, over the bar, so it must come after the slide.
    if (count - loadout_first_unit > loadout_strip_units) {
        const int x = strip_x + 5 * button.width;
        loadout_next_arrow.blit(lo_bar_y, x, true);
        fe_bitmap_button(&loadout_next_arrow, lo_bar_y, x, 2, 1, lo_strip_arrow);
    }
    const std::vector<int> units = loadout_strip_units_from(kind, loadout_first_unit);
    for (size_t u = 0; u < units.size(); ++u) {
        const int left = strip_x + int(u) * button.width;
        // The spot carries the unit number, not its place in the strip, so a click stays right on
        // later pages.
        if (fe_hotspot* s = fe_area_button(lo_bar_y, left, lo_bar_y + button.height - 1, left + button.width - 1, 2,
                                           units[u], loadout_unit_menu))
            s->flags |= fe_spot_hover_callback;
    }
    return 0;
}

namespace {

// Moves the strip by one page, back for a negative value and forward otherwise. A step that would
// start before unit 0 or past the last unit is ignored, and the redraw with a null spot keeps the
// new position.
int lo_strip_arrow(fe_hotspot* spot) {
    if (!spot || !lo_menu_hover(spot)) return 0;
    const int count = std::min(fe_craft_class_count(lo_kind()), 16);
    const int next = loadout_first_unit + loadout_strip_units * (spot->value < 0 ? -1 : 1);
    if (next < 0 || next >= count) return 0;
    loadout_first_unit = next;
    loadout_kind_menu(nullptr);
    return 0;
}

int lo_category_chosen(fe_hotspot* spot) {
    if (!spot || !lo_menu_hover(spot)) return 0;
    fe_craft_index_cache = spot->value;  // the launcher category
    sound_play("fe02.wav", nullptr, nullptr, 0.0f, 0.8f, 0);
    lo_work_area_clear();
    // The list must be opened before the gauges are drawn, because slot_gauges_draw reads the
    // carrier's category from loadout_stock.
    stock_list_open(spot->value);
    slot_gauges_draw(true, -1);
    return 0;
}

}  // namespace

// Selects one unit and shows its own menu. Nothing changes until the click, and an invalid unit
// leaves the present menu in place.
int loadout_unit_menu(fe_hotspot* spot) {
    if (!spot || !lo_menu_hover(spot)) return 0;
    const int kind = lo_kind();
    const int menu = loadout_unit_menu_of(kind);
    if (menu < 0 || !lo_valid_unit(kind, spot->value)) return 0;
    fe_craft_index_cache = spot->value;
    fe_clear_layers(2, true);
    lo_branch_markers_clear();
    lo_fifth_marker(kind + 1);
    const fe_bitmap& number = launch_unit_bitmaps[spot->value][1];
    number.blit(lo_bar_y, 73 - number.width, true);
    int xs[4] = {};
    const int n = loadout_menu_draw(menu, xs, lo_bar_x);
    lo_slide(1);
    fe_highlight(nullptr);
    const std::vector<int> items = loadout_menu_items(menu);
    for (int j = 0; j < n; ++j) {
        const int item = items[size_t(j)];
        if (item == loadout_item_back) {
            // The value of -1 tells loadout_kind_menu that this is a return, so the kind and the
            // strip page are kept.
            lo_menu_spot(xs[j], item, -1, loadout_kind_menu);
        } else {
            lo_menu_spot(xs[j], item, item, loadout_item_action);
        }
    }
    // A fighter's menu offers nothing but weapons, so that page opens without another click.
    if (kind == loadout_fighter) loadout_item_run(loadout_item_weapons);
    return 0;
}

int loadout_item_action(fe_hotspot* spot) {
    if (!spot || !lo_menu_hover(spot)) return 0;
    loadout_item_run(spot->value);
    return 0;
}

// Opens a page for the selected craft. Any non-zero answer from loadout_unit_check stops it,
// leaving the check's message on the cleared work area.
void loadout_item_run(int item) {
    lo_last_item = item;
    lo_work_area_clear();
    sound_play("fe02.wav", nullptr, nullptr, 0.0f, 0.8f, 0);
    const int kind = lo_kind(), index = lo_index();
    if (loadout_unit_check(kind, index, item) != 0) return;
    switch (item) {
        case loadout_item_weapons:
            slot_gauges_draw(true, -1);
            stock_list_open(0);
            break;
        case loadout_item_crew:
            crew_transfer_target(kind, index);
            break;
        case loadout_item_cargo:
            cargo_page(loadout_cargo.category, true);
            break;
        case loadout_item_drone: {
            // A drone number of 16 or more stands for no drone carried; the page then starts at
            // drone 0. The 99 puts a missing player or a bad index into the same case.
            const int carried = gamer && index >= 0 && index < 16 ? gamer->sc[index].drone : 99;
            drone_page(carried < 16 ? carried : 0, true);
            break;
        }
        default: break;
    }
}

// ---- slots and stock ----

bool loadout_stock_range(int kind, int category, int* first, int* last) {
    // The default range ends before it starts, so loops from first to last do nothing for a kind
    // without stores, such as a shuttle's weapons.
    int a = 0, b = -1;
    if (category == 1) a = 196, b = 198;
    else if (category == 2) a = 287, b = 289;
    else if (category == 0 && kind == loadout_carrier) a = 257, b = 282;
    else if (category == 0 && kind == loadout_fighter) a = 257, b = 277;
    else if (category == 0 && kind == loadout_vehicle) a = 283, b = 283;
    if (first) *first = a;
    if (last) *last = b;
    return b >= a;
}

// The number of launcher slots, 0 where a kind cannot hold the category. The slot readers and
// writers check against it, so it must not exceed the arrays in the player record.
int loadout_slot_count(int kind, int category) {
    if (kind == loadout_carrier) return category == 0 ? 20 : category == 1 || category == 2 ? 10 : 0;
    return (kind == loadout_fighter || kind == loadout_vehicle) && category == 0 ? 10 : 0;
}

// Reads one slot whatever record it lives in. For the carrier the index is ignored, since the
// cache then holds a category. Bad arguments read as empty_item.
int loadout_slot_item(int kind, int index, int category, int slot) {
    if (!gamer || slot < 0 || slot >= loadout_slot_count(kind, category)) return empty_item;
    if (kind == loadout_carrier) {
        if (category == 0) return gamer->carrier_weapon_item(slot);
        if (category == 1) return gamer->probe_item(slot);
        return gamer->carrier_extra_weapon_item(slot);
    }
    if (index < 0 || index >= 16) return empty_item;
    // The records are packed: their slots are read by value.
    return kind == loadout_fighter ? gamer->fc[index].weapons[slot] : gamer->oc[index].weapons[slot];
}

// Writes a slot without touching the stores; loadout_load_one and loadout_unload_one keep the two
// in balance. Arguments outside the slot count are ignored.
void loadout_slot_put(int kind, int index, int category, int slot, int item) {
    if (!gamer || slot < 0 || slot >= loadout_slot_count(kind, category)) return;
    if (kind == loadout_carrier) {
        if (category == 0) carrier_weapon_slot_set(slot, item);
        else if (category == 1) carrier_probe_slot_set(slot, item);
        else carrier_mine_slot_set(slot, item);
        return;
    }
    if (index < 0 || index >= 16) return;
    if (kind == loadout_fighter) gamer->fc[index].weapons[slot] = int16_t(item);
    else gamer->oc[index].weapons[slot] = int16_t(item);
}

void carrier_weapon_slot_set(int slot, int item) {
    if (gamer && slot >= 0 && slot < 20) gamer->weapon_items[slot] = int16_t(item);
}

// The pod's state is written together with its item, so a state left from the slot's earlier use
// does not stay behind.
void carrier_probe_slot_set(int slot, int item) {
    if (!gamer || slot < 0 || slot >= 10) return;
    gamer->pod_items[slot] = int16_t(item);
    gamer->pod_states[slot] = lo_probe_loaded;
}

void carrier_mine_slot_set(int slot, int item) {
    if (gamer && slot >= 0 && slot < 10) gamer->extra_weapon_items[slot] = int16_t(item);
}

// With free_unload set the stores are not counted. The answer is then 1 for each item, which is
// enough to pass the tests for stock above 0.
int loadout_stock_of(int item) {
    if (!gamer) return 0;
    return gamer->free_unload != 0 ? 1 : gamer->get_item_count(item);
}

// Recounts from the slots instead of keeping a running total. Each count sits at item minus first:
// on the carrier's weapon page item 260 is counted at 260 - 257 = 3. Items outside the page's
// range are passed over.
void loadout_count_loaded() {
    loadout_stock.loaded.fill(0);
    const int kind = lo_kind(), index = lo_index(), category = loadout_stock.category;
    const int slots = loadout_slot_count(kind, category);
    for (int s = 0; s < slots; ++s) {
        const int item = loadout_slot_item(kind, index, category, s);
        const int k = item - loadout_stock.first;
        if (item <= loadout_stock.last && k >= 0 && k < int(loadout_stock.loaded.size())) ++loadout_stock.loaded[size_t(k)];
    }
}

// Moves one item from the stores into the lowest empty slot. The slot is looked for first, so full
// launchers are reported even when the stores are empty too. Without a player the stock reads 0
// and it ends before touching the record.
int loadout_load_one(int kind, int index, int category, int item) {
    const int slots = loadout_slot_count(kind, category);
    int free_slot = -1;
    for (int s = 0; s < slots && free_slot < 0; ++s)
        if (loadout_slot_item(kind, index, category, s) == empty_item) free_slot = s;
    if (free_slot < 0) return loadout_no_slot;
    if (loadout_stock_of(item) <= 0) return loadout_no_stock;
    if (gamer->free_unload == 0) gamer->change_item_count(item, -1);
    loadout_slot_put(kind, index, category, free_slot, item);
    return loadout_moved;
}

// Moves one item from the first slot holding it back to the stores. It distinguishes an item that
// is not loaded from one that is but has to stay, because its probe is deployed or the stores
// refuse it.
int loadout_unload_one(int kind, int index, int category, int item) {
    const int slots = loadout_slot_count(kind, category);
    int held = -1;
    bool deployed_only = false;
    for (int s = 0; s < slots && held < 0; ++s) {
        if (loadout_slot_item(kind, index, category, s) != item) continue;
        // A probe out in space stays in its pod's record.
        if (kind == loadout_carrier && category == 1 && gamer->pod_states[s] == lo_probe_deployed) {
            deployed_only = true;
            continue;
        }
        held = s;
    }
    if (held < 0) return deployed_only ? loadout_kept : loadout_not_loaded;
    // A non-zero answer means the stores did not take the item. Asking before the slot is emptied
    // keeps the item loaded in that case.
    if (gamer->free_unload == 0 && gamer->change_item_count(item, 1) != 0) return loadout_kept;
    loadout_slot_put(kind, index, category, held, empty_item);
    return loadout_moved;
}

// Starts a page at its first item with no row selected. The category and range must be set before
// drawing, since the rows and the loaded counts are worked out from them.
void stock_list_open(int category) {
    loadout_stock.category = category;
    loadout_stock.selected = -1;
    loadout_stock_range(lo_kind(), category, &loadout_stock.first, &loadout_stock.last);
    loadout_stock.top = loadout_stock.first;
    stock_list_draw(true);
}

namespace {

// Turns a whole page at a time and ignores a step that would leave the item range. The last page
// may therefore be shorter than loadout_stock_rows.
int lo_stock_page(fe_hotspot* spot) {
    if (!spot) return 0;
    const int next = loadout_stock.top + loadout_stock_rows * (spot->value < 0 ? -1 : 1);
    if (next < loadout_stock.first || next > loadout_stock.last) return 0;
    loadout_stock.top = next;
    stock_list_draw(true);
    return 0;
}

// After a move: counts, this row (its buttons stay), the gauges.
void lo_stock_moved(int row) {
    loadout_count_loaded();
    loadout_stock.selected = loadout_stock.top + row;
    stock_row_draw(row, false);
    slot_gauges_draw(false, loadout_stock.selected);
}

}  // namespace

void stock_list_draw(bool full) {
    if (full) {
        fe_restore_background(75, 23, 356, 379);
        fe_font_select(nullptr);
        fe_set_colour(lo_grey);
        fe_text(75, 23, 0, msgtree_lookup("TACTICAL_INSTOCK"));
        fe_text(75, 110, 0, loadout_stock.category == 1 ? "PROBES" : loadout_stock.category == 2 ? "MINES" : "WEAPONS");
        fe_text(75, 340, 1, msgtree_lookup("TACTICAL_LOADED"));
        if (gfx) {
            g2d_fill_rect(23, 89, 340, 89, lo_grey, false);
            g2d_fill_rect(23, 91, 340, 91, lo_grey, false);
        }
    }
    // The old hotspots go before new ones are made; otherwise a turned page would add its buttons
    // to those of the page before.
    fe_clear_layers(4, true);
    loadout_count_loaded();
    for (int row = 0; row < loadout_stock_rows && loadout_stock.top + row <= loadout_stock.last; ++row)
        stock_row_draw(row, true);
    if (loadout_stock.top > loadout_stock.first) fe_bitmap_button(&fe_arrows[0][1], 385, 100, 4, -1, lo_stock_page);
    if (loadout_stock.top + loadout_stock_rows <= loadout_stock.last)
        fe_bitmap_button(&fe_arrows[1][1], 385, 120, 4, 1, lo_stock_page);
}

// Draws one stock line, 15 pixels per row, so row 3 lies at y 145. With buttons false only the
// text is renewed, for a row whose arrows are already in place.
void stock_row_draw(int row, bool buttons) {
    const int item = loadout_stock.top + row;
    if (!gamer || item > loadout_stock.last || row < 0 || row >= loadout_stock_rows) return;
    const int y = 100 + 15 * row;
    // The restored strip is 319 wide from x 23 and so stops short of the arrows at 343 and 360,
    // which survive a redraw without buttons.
    fe_restore_background(y - 2, 23, 18, 319);
    const int stock = loadout_stock_of(item);
    const int k = item - loadout_stock.first;
    const int loaded = k >= 0 && k < int(loadout_stock.loaded.size()) ? loadout_stock.loaded[size_t(k)] : 0;
    char text[24];
    if (gamer->free_unload != 0) std::snprintf(text, sizeof text, "UNLIMITED");
    else std::snprintf(text, sizeof text, " %d", stock);
    fe_font_select(nullptr);
    // A row is dimmed only when the item is neither in store nor loaded; with empty stores a
    // loaded item can still be unloaded.
    fe_set_colour(stock != 0 || loaded != 0 ? lo_grey : lo_dim);
    fe_text(y, 23, 0, text);
    fe_text(y, 110, 0, logistix_item_name(item));
    std::snprintf(text, sizeof text, " %d", loaded);
    fe_text(y, 340, 1, text);
    // The arrows need something to move and a craft that is aboard.
    if (buttons && (stock != 0 || loaded != 0) && logistix_craft_aboard(lo_kind(), lo_index())) {
        fe_bitmap_button(&fe_arrows[0][1], y - 1, 343, 5, row, stock_load_clicked);
        fe_bitmap_button(&fe_arrows[1][1], y - 1, 360, 5, row, stock_unload_clicked);
    }
}

// Acts on a click and not on hovering. Only full launchers raise a notice; when the stock has run
// out the row is just redrawn with its unchanged counts.
int stock_load_clicked(fe_hotspot* spot) {
    if (!spot || fe_pass_button == 0) return 0;
    const int item = loadout_stock.top + spot->value;
    const int done = loadout_load_one(lo_kind(), lo_index(), loadout_stock.category, item);
    if (done == loadout_no_slot) {
        tradcom_notice(msgtree_lookup("TRADCOM_MSG2"));
        return 0;
    }
    lo_stock_moved(spot->value);
    return 0;
}

// The mirror of stock_load_clicked: a notice appears when no slot holds the item, while an item
// that had to stay loaded only gets its row redrawn.
int stock_unload_clicked(fe_hotspot* spot) {
    if (!spot || fe_pass_button == 0) return 0;
    const int item = loadout_stock.top + spot->value;
    const int done = loadout_unload_one(lo_kind(), lo_index(), loadout_stock.category, item);
    if (done == loadout_not_loaded) {
        tradcom_notice(msgtree_lookup("TRADCOM_MSG1"));
        return 0;
    }
    lo_stock_moved(spot->value);
    return 0;
}

// ---- gauges ----

// A label, the free space in its level colour and the slider (an empty
// gauge for no capacity).
void loadout_gauge(int y, const std::string& label, int free, int capacity) {
    fe_restore_background(y, 537, 16, 62);
    fe_font_select(nullptr);
    fe_set_colour(lo_grey);
    fe_text(y, 444, 0, label.c_str());
    fe_set_colour(logistix_level_colour(free, capacity));
    fe_text(y, 597, 1, std::to_string(free).c_str());
    // The product is taken in 64 bits so that a large free space cannot overflow. Free 30 of 120
    // gives 25, and anything beyond the capacity is held at 100.
    const int percent = capacity > 0 ? int(std::clamp<int64_t>(int64_t{free} * 100 / capacity, 0, 100)) : 0;
    // The slider is centred on x 520: a frame 150 wide starts at 445.
    logistix_slider(loadout_gauge_frame, loadout_gauge_fill, y + 13, 520 - loadout_gauge_frame.width / 2, percent);
}

// Draws the bays from first_bay on: 0 for cargo and weapon bays, 2 for weapon bays alone. A bay
// without capacity takes no line, so the next one moves up; if bay 2 has none, bay 3 is drawn at y
// 185.
void loadout_bay_gauges(int first_bay) {
    static const char* const labels[4] = {"CARGO BAY 1:", "CARGO BAY 2:", "WEAPON BAY 1:", "WEAPON BAY 2:"};
    int n = 0;
    for (int bay = first_bay; bay < 4 && gamer; ++bay) {
        const int capacity = bay_capacity_of(bay);
        if (capacity <= 0) continue;
        loadout_gauge(185 + 30 * n++, labels[bay], gamer->bay_free_space(bay), capacity);
    }
}

void slot_gauges_draw(bool full, int /*item*/) {
    if (!gamer) return;
    if (full) fe_restore_background(185, 444, 266, 155);
    loadout_bay_gauges(2);
    // Only the carrier has categories. For a unit, loadout_stock may still hold the carrier's last
    // page, so category 0 is forced.
    const int kind = lo_kind(), index = lo_index(), category = kind == loadout_carrier ? loadout_stock.category : 0;
    const int capacity = kind == loadout_carrier && category == 0 ? 20 : 10;
    int free = 0;
    // Counts empty slots, as the gauge shows free space and not load. A carrier with 5 of its 20
    // weapon slots filled shows 15, a slider at 75 percent.
    for (int s = 0; s < loadout_slot_count(kind, category); ++s)
        free += loadout_slot_item(kind, index, category, s) == empty_item ? 1 : 0;
    char label[64];
    if (kind == loadout_carrier)
        std::snprintf(label, sizeof label, "CC %s SLOTS", lo_category_word(category));
    else
        std::snprintf(label, sizeof label, "%s %s", logistix_craft_short_title(kind, index).c_str(),
                      msgtree_lookup("TACTICAL_WEAPONSLOT"));
    loadout_gauge(350, label, free, capacity);
}

// ---- the unit check ----

int loadout_free_fc_bay() {
    const AssetClass* a = player_asset_class();
    if (!gamer || !a) return -1;
    const int bays = std::min(a->fc_count(), 16);
    for (int b = 0; b < bays; ++b)
        if (!gamer->components[lo_first_fc_bay + b].is_destroyed() && gamer->fc_bays[b] == 255) return b;
    return -1;
}

// Decides, without drawing or changing anything, what the check says about a unit. Answer 0 lets
// the page open, 1 is a destroyed or ejected craft with an optional second line, and 2 is a craft
// that is not aboard. Replace is set only when a spare exists and the craft has somewhere to go.
loadout_unit_lines loadout_unit_state(int kind, int index) {
    loadout_unit_lines l;
    if (kind == loadout_carrier || kind == loadout_transporter || !gamer) return l;
    const int status = lo_status(kind, index);
    const bool destroyed = status == craft_destroyed;
    const bool bay_destroyed = gamer->components[lo_shuttle_bay].is_destroyed();
    auto spare = [&](int item) { return gamer->get_item_count(item) > 0; };
    if (kind == loadout_fighter && destroyed) {
        l = {1, "TACTICAL_UNITDESTROYED", "TACTICAL_NOSPAREUNIT", false};
        if (spare(spare_fighter)) {
            // A spare fighter needs an empty, intact bay as well; without one the second line
            // gives that as the reason and no button is offered.
            if (loadout_free_fc_bay() >= 0) l.second = "TACTICAL_REPLACEFC", l.replace = true;
            else l.second = "TACTICAL_NOFCBAY";
        }
        return l;
    }
    // An ejected crew never leads to a replacement here; the second line appears only if a spare
    // fighter is in store.
    if (kind == loadout_fighter && status == craft_pod)
        return {1, "TACTICAL_CREWEJECTED", spare(spare_fighter) ? "TACTICAL_RECOVERPOD" : nullptr, false};
    if (kind == loadout_shuttle && destroyed) {
        l = {1, "TACTICAL_UNITDESTROYED", "TACTICAL_NOSPAREUNIT", false};
        if (spare(spare_shuttle)) {
            if (bay_destroyed) l.second = "TACTICAL_SCBAYDAMAGED";
            else l.second = "TACTICAL_REPLACESC", l.replace = true;
        }
        return l;
    }
    if (kind == loadout_vehicle && destroyed) {
        l = {1, "TACTICAL_UNITDESTROYED", "TACTICAL_NOSPAREUNIT", false};
        if (spare(spare_vehicle)) {
            if (bay_destroyed) l.second = "TACTICAL_SCBAYDESTROYED";
            else l.second = "TACTICAL_USEINVENTORY", l.replace = true;
        }
        return l;
    }
    if (kind == loadout_drone && destroyed) {
        l = {1, "TACTICAL_UNITDESTROYED", "TACTICAL_NOSPAREUNIT", false};
        // Unlike the other craft, a drone needs no bay, so a spare alone is enough.
        if (spare(spare_drone)) l.second = "TACTICAL_USEINVENTORY", l.replace = true;
        return l;
    }
    // Comes last so that a destroyed or ejected craft gets its own message and not the general one
    // for being absent.
    if (!logistix_craft_aboard(kind, index)) l = {2, "LOGISTIX_REPAIRSTAT19", nullptr, false};
    return l;
}

// Shows the result of loadout_unit_state in red and returns its answer; callers open their page
// only on 0.
int loadout_unit_check(int kind, int index, int /*page*/) {
    const loadout_unit_lines l = loadout_unit_state(kind, index);
    if (l.answer == 0) return 0;
    const std::string title = logistix_craft_title(kind, index);
    char line[160];
    std::snprintf(line, sizeof line, "%s %s", title.c_str(), msgtree_lookup(l.first));
    fe_font_select(nullptr);
    fe_set_colour(lo_red);
    if (l.answer == 2) {
        fe_text(400, 470, 2, line);
        return 2;
    }
    fe_clear_layers(3, true);
    fe_text(150, 50, 0, line);
    if (l.second) fe_text(170, 50, 0, msgtree_lookup(l.second));
    // Kind and unit are packed into one value, which works because unit numbers stay below 16:
    // kind 3, unit 5 becomes 53, and 53 / 16 and 53 % 16 give them back.
    if (l.replace) fe_bitmap_button(&fe_arrows[3][1], 170, 30, 3, kind * 16 + index, loadout_replace_clicked);
    return 1;
}

// Uses up one spare and sets the unit's record up anew, then gives it a place except for a drone.
// The state is asked again at this point, so the spare and the bay must still be there when the
// click arrives.
bool loadout_replace(int kind, int index) {
    if (!loadout_unit_state(kind, index).replace) return false;
    switch (kind) {
        case loadout_fighter:
            gamer->change_item_count(spare_fighter, -1);
            gamer->fc[index].init(index);
            gamer->assign_fc_bay(index);
            return true;
        case loadout_shuttle:
            gamer->change_item_count(spare_shuttle, -1);
            gamer->sc[index].init(index);
            gamer->stow_sc(index);
            return true;
        case loadout_vehicle:
            gamer->change_item_count(spare_vehicle, -1);
            gamer->oc[index].init(index);
            gamer->stow_oc(index);
            return true;
        case loadout_drone:
            gamer->change_item_count(spare_drone, -1);
            gamer->drones[index].init();
            return true;
        default: return false;
    }
}

int loadout_replace_clicked(fe_hotspot* spot) {
    if (!spot || fe_pass_button == 0) return 0;
    // The spot names the kind and the unit: the drone page's drone is not the selection.
    const int kind = spot->value / 16, index = spot->value % 16;
    if (!loadout_replace(kind, index)) return 0;
    // A drone reopens its own page directly, since the selection is the craft carrying it. Other
    // kinds rerun the last page, which now passes the unit check.
    if (kind == loadout_drone) drone_page(index, true);
    else loadout_item_run(lo_last_item);
    return 0;
}

// ---- the tab ----

void loadout_open() {
    fe_screen_begin("tac-loa.bmp");
    fe_clear_layers(2, true);
    for (int i = 0; i < 2; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "none%d.bmp", i);
        loadout_none[i].load(nullptr, name);
    }
    loadout_next_arrow.load(nullptr, "ar51.bmp");
    // The numbered unit buttons must be loaded here, before the strip below is put together from
    // them.
    launch_unit_buttons(1);
    for (int i = 0; i <= loadout_item_root; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "tlob%d.bmp", i);
        loadout_pictures[i].load(nullptr, name);
    }
    const fe_bitmap& button = launch_unit_bitmaps[0][1];
    fe_bitmap::create(loadout_pictures[loadout_item_strip], nullptr, std::max(button.height, 1),
                      std::max(16 * button.width, 1));
    // Places the button of unit n at n times the width of button 0, the same spacing
    // loadout_menu_draw uses to cut single units out again.
    for (int n = 0; n < 16; ++n) {
        const fe_bitmap& b = launch_unit_bitmaps[n][1];
        if (b.texture >= 0)
            fe_bitmap::copy_part(loadout_pictures[loadout_item_strip], b, 0, 0, b.height, b.width, 0, n * button.width,
                                 false);
    }
    loadout_pictures[loadout_item_back].load(nullptr, "ar41.bmp");
    loadout_unload_all[0].load(nullptr, "uldall0.bmp");
    loadout_unload_all[1].load(nullptr, "uldall1.bmp");
    loadout_jettison_all[0].load(nullptr, "jetall0.bmp");
    loadout_jettison_all[1].load(nullptr, "jetall1.bmp");
    roster_tab_bitmaps(true);
    logistix_load_category_buttons();
    loadout_gauge_frame.load(nullptr, "slider05.bmp");
    loadout_gauge_fill.load(nullptr, "slider06.bmp");
    loadout_first_unit = 0;
    fe_ship_kind_cache = loadout_carrier;
    fe_craft_index_cache = 0;
    // What fits back into the stores is judged on the bays' space as the
    // stores stand now, as the cargo and trading screens do on entry.
    if (gamer) gamer->compute_hold_space();
    loadout_root_menu(nullptr);
}

// Releases what loadout_open loaded and also the bar and its copy, which loadout_root_menu creates
// only when the bar has no texture.
void loadout_close() {
    for (fe_bitmap& b : loadout_pictures) b.release();
    for (fe_bitmap& b : loadout_none) b.release();
    for (fe_bitmap& b : loadout_unload_all) b.release();
    for (fe_bitmap& b : loadout_jettison_all) b.release();
    loadout_next_arrow.release();
    loadout_gauge_frame.release();
    loadout_gauge_fill.release();
    loadout_bar.release();
    loadout_bar_copy.release();
    launch_unit_buttons(0);
    roster_tab_bitmaps(false);
    logistix_free_category_buttons();
    fe_highlight(nullptr);
    fe_clear_layers(2, true);
    fe_font_select(nullptr);
}

// Runs the tab from opening to closing and hands on the result of fe_run, which is kept until the
// pictures are released.
int loadout_screen() {
    loadout_open();
    const int result = fe_run();
    loadout_close();
    return result;
}

// Closes the tab and puts the stock, crew and cargo pages back to their initial states, so no
// selection carries over.
void loadout_reset() {
    loadout_close();
    loadout_first_unit = 0;
    loadout_menu = 0;
    loadout_stock = loadout_stock_state{};
    loadout_crew = loadout_crew_state{};
    loadout_cargo = loadout_cargo_state{};
}
