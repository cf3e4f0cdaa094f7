// The load-out tab's work pages: crew moved onto and off the transporter, a
// shuttle or a ground vehicle; cargo moved between the carrier's stores and
// a unit's hold, with the bay gauges and a shuttle's carried vehicle and
// drone; a drone's status and cargo, unloaded into the stores or jettisoned.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/core.h"
#include "frontend/crew_tabs.h"
#include "frontend/kit_text.h"
#include "frontend/logistix.h"
#include "frontend/shell.h"
#include "frontend/tactical.h"
#include "frontend/tactical_loadout.h"
#include "frontend/tradcom.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"

// Moves people and cargo between the carrier and the selected unit, and empties a drone's hold,
// drawing each page as it goes. The two state objects hold what the crew and cargo pages show; the
// unit itself comes from the front end's selection, read afresh on each call. Click handlers turn
// a button's value into a slot or item, call a loadout_ function that checks and changes the
// player's data, then redraw the affected rows or page. crew_transfer_target must run before
// people can be moved, and cargo_page with reset before a category's items are shown. The drone
// page keeps its own number for its buttons.
loadout_crew_state loadout_crew;
loadout_cargo_state loadout_cargo;
// Each group starts where the one before it ends: 9 + 8 = 17, 17 + 20 = 37, up to slot 196. A row
// on the crew page is an offset into its group, so row 3 of group 2 is slot 17 + 3 = 20.
const loadout_crew_group loadout_crew_groups[8] = {{0, 9},   {9, 8},    {17, 20},  {37, 20},
                                                   {57, 20}, {77, 40},  {117, 40}, {157, 40}};
// First and last item, both inclusive: category 0 holds the 42 items 0 to 41. The ranges follow
// each other without a gap up to 444, which must stay equal to lp_last_cargo_item for the unit
// loops to reach every item listed here.
const int loadout_cargo_ranges[loadout_cargo_categories][2] = {{0, 41},    {42, 82},   {83, 94},  {95, 256},
                                                               {257, 415}, {416, 434}, {435, 444}};

namespace {

constexpr uint32_t lp_grey = 0xffaaaaaau, lp_dim = 0xff5a5f64u, lp_red = 0xffaa0000u;
// Both markers lie outside the values they stand beside. No crew group reaches slot 255, and 99
// fails lp_valid, so a shuttle's carried unit can be tested with lp_valid alone before it is used
// as an index.
constexpr int lp_free = 255, lp_none = 99;
constexpr int lp_last_cargo_item = 444;

int lp_kind() { return fe_ship_kind_cache; }
int lp_index() { return fe_craft_index_cache; }

bool lp_valid(int index) { return index >= 0 && index < 16; }

// The unit of the selection takes crew and cargo: the transporter always,
// a craft unless destroyed or (shuttle, vehicle) offline.
bool lp_usable(int kind, int index) {
    // The transporter is tested first, so the index is not looked at for it.
    return kind == loadout_transporter || logistix_craft_usable(kind, index);
}

// Answer 2, a unit not aboard, is the one answer that leaves the buttons off the crew and cargo
// rows; answer 1 still counts as usable here.
bool lp_page_usable() { return loadout_unit_state(lp_kind(), lp_index()).answer != 2; }

void lp_notice(const std::string& text) { tradcom_notice(text.c_str()); }

std::string lp_joined(const char* a, const char* key) {
    char text[160];
    std::snprintf(text, sizeof text, "%s %s", a, msgtree_lookup(key));
    return text;
}

// The strip of picture pairs from `first` for a pop-up list; the choice or -1.
int lp_strip_popup(const fe_bitmap (*pairs)[2], int first, int count, int y, int x) {
    // All entries share one cell size, that of the largest first picture, so the choice can be
    // worked out from the height alone. The outer box leaves 5 pixels around the strip: for y 70,
    // 8 entries and a height of 20 it runs from 65 to 235.
    int h = 0, w = 0;
    for (int i = 0; i < count; ++i) {
        h = std::max(h, pairs[first + i][0].height);
        w = std::max(w, pairs[first + i][0].width);
    }
    if (h <= 0 || w <= 0 || count < 1) return -1;
    fe_bitmap strip[2];
    fe_strip_build(strip, pairs + first, count, h, w);
    const int chosen = fe_popup_strip(strip, y, x, count, 0, h, y - 5, x - 5, y + h * count + 5, x + w + 5);
    strip[0].release();
    strip[1].release();
    // Whatever the pop-up returns outside the list becomes -1, so callers need only test the sign
    // before they use the choice as an index.
    return chosen >= 0 && chosen < count ? chosen : -1;
}

// The number list of a carried unit: the none entry and numbers 1..count.
int lp_number_popup(int count, int y, int x) {
    // Room for the none entry and 16 units, which is why count is clamped before the loop. Choice
    // 0 therefore means none and choice 3 means the unit with index 2, the numbering the
    // loadout_carry_ functions expect.
    fe_bitmap pairs[17][2];
    pairs[0][0] = loadout_none[0];
    pairs[0][1] = loadout_none[1];
    count = std::clamp(count, 0, 16);
    for (int n = 0; n < count; ++n) {
        pairs[n + 1][0] = launch_unit_bitmaps[n][0];
        pairs[n + 1][1] = launch_unit_bitmaps[n][1];
    }
    return lp_strip_popup(pairs, 0, count + 1, y, x);
}

}  // namespace

// ---- the crew page ----

void crew_transfer_target(int kind, int index) {
    // An unknown kind or an index outside 0 to 15 returns before anything is stored, so the former
    // target and its list stay as they were.
    int duty = 0, capacity = 0;
    if (kind == loadout_transporter) duty = duty_code::transporter, capacity = 10;
    else if (kind == loadout_shuttle && lp_valid(index)) duty = duty_code::shuttle_crew_first + index, capacity = 20;
    else if (kind == loadout_vehicle && lp_valid(index)) duty = duty_code::vehicle_crew_first + index, capacity = 4;
    else return;
    loadout_crew.duty = duty;
    loadout_crew.capacity = capacity;
    // The whole list is cleared first, then filled in slot order with those who already have the
    // duty. The capacity limit keeps n within the 20 places, and places past a smaller unit's
    // capacity stay 255.
    loadout_crew.list.fill(lp_free);
    int n = 0;
    for (int slot = 0; slot < personnel_slot_count && n < capacity && gamer; ++slot)
        if (gamer->person_duty(slot) == duty) loadout_crew.list[size_t(n++)] = int16_t(slot);
    crew_transfer_page(0, true);
}

bool loadout_crew_may_move(int slot) {
    const PERSON_CLASS* p = gamer ? gamer->person(slot) : nullptr;
    if (!p || !p->is_alive()) return false;
    const int duty = p->duty;
    // The duties from pilot_first up to the evacuation pods repeat the 16 fighter numbers, so the
    // remainder gives the fighter: pilot_first + 18 belongs to fighter 2. Its crew can be moved
    // only while that fighter is aboard.
    if (duty >= duty_code::pilot_first && duty < duty_code::evacuation_pod_first)
        return gamer->fc[(duty - duty_code::pilot_first) % 16].is_aboard();
    if (duty >= duty_code::evacuation_pod_first && duty < duty_code::readying_first) return false;
    if (duty == duty_code::away_at_site) return false;
    // Shuttle crew and hijackers both map to a shuttle number. They can leave unless that shuttle
    // is deployed or destroyed; -1 means the duty ties the person to no shuttle, and the move is
    // allowed.
    int shuttle = -1;
    if (duty >= duty_code::shuttle_crew_first && duty < duty_code::shuttle_crew_first + 16)
        shuttle = duty - duty_code::shuttle_crew_first;
    else if (duty >= duty_code::hijacked_shuttle_first && duty < duty_code::hijacked_shuttle_first + 16)
        shuttle = duty - duty_code::hijacked_shuttle_first;
    if (shuttle >= 0) return gamer->sc[shuttle].status != craft_deployed && gamer->sc[shuttle].status != craft_destroyed;
    return true;
}

namespace {

// Checked at every move and not just when the page is drawn, because a redrawn row keeps its
// buttons while the unit's state may change.
bool lp_crew_unit_open() {
    const int kind = lp_kind(), index = lp_index();
    return !logistix_craft_deployed(kind, index) && lp_usable(kind, index);
}

int lp_list_place(int slot) {
    for (size_t i = 0; i < loadout_crew.list.size(); ++i)
        if (loadout_crew.list[i] == slot) return int(i);
    return -1;
}

}  // namespace

bool loadout_crew_add(int slot) {
    // The open test looks at the selected unit, but the duty written below is the one stored by
    // crew_transfer_target. The two must name the same unit, so a new selection needs a new call
    // to crew_transfer_target before anyone is added.
    if (!gamer || loadout_crew.duty == 0 || !lp_crew_unit_open()) return false;
    int place = -1;
    // Takes the lowest free place, so a place freed by loadout_crew_remove is filled again first.
    // With no free place within the capacity the unit is full and nothing changes.
    for (int i = 0; i < loadout_crew.capacity && place < 0; ++i)
        if (loadout_crew.list[size_t(i)] == lp_free) place = i;
    // Someone who already has this duty is refused, which keeps a slot from standing in the list
    // twice.
    if (place < 0 || !loadout_crew_may_move(slot) || gamer->person_duty(slot) == loadout_crew.duty) return false;
    // The new duty replaces the old one, so no separate step takes the person off a former post.
    // The duty and the list entry must change together, as the remove arrow finds people through
    // the list.
    gamer->set_person_duty(slot, loadout_crew.duty);
    loadout_crew.list[size_t(place)] = int16_t(slot);
    return true;
}

bool loadout_crew_remove(int slot) {
    // Only someone in the target's list can be removed; for others the arrow does nothing. The
    // freed place is set back to 255 without closing the gap.
    const int place = lp_list_place(slot);
    if (!gamer || place < 0 || !lp_crew_unit_open()) return false;
    gamer->set_person_duty(slot, duty_code::on_station);
    loadout_crew.list[size_t(place)] = lp_free;
    return true;
}

std::string loadout_crew_name(int slot) {
    if (!gamer) return "";
    // Vacancy comes before the titles, so an empty officer post reads as vacant. After that slot 0
    // shows the player's rank, slots 1 to 8 their post's title and the rest their own names.
    if (gamer->person_flags(slot) == person_vacant) return "VACANT";
    if (slot == 0) return gamer->rank_title();
    if (slot >= 1 && slot <= 8) return tactical_officer_title(slot);
    return gamer->person_name(slot);
}

namespace {

void lp_crew_row(int row, int display_row, bool redraw);

// The page's rows: real persons of the group from the first row shown.
std::vector<int> lp_crew_page_rows() {
    std::vector<int> rows;
    const loadout_crew_group& g = loadout_crew_groups[loadout_crew.group];
    for (int r = loadout_crew.top; r < g.size && r < loadout_crew.top + 20; ++r) {
        const PERSON_CLASS* p = gamer ? gamer->person(g.first + r) : nullptr;
        if (p && p->is_real()) rows.push_back(r);
    }
    return rows;
}

int lp_crew_scroll(fe_hotspot* spot) {
    if (!spot) return 0;
    const int next = loadout_crew.top + spot->value;
    // A step that would leave the group is dropped whole, not shortened, so top stays a multiple
    // of 20.
    if (next < 0 || next >= loadout_crew_groups[loadout_crew.group].size) return 0;
    loadout_crew.top = next;
    crew_transfer_page(loadout_crew.group, false);
    return 0;
}

int lp_crew_group_menu(fe_hotspot* spot) {
    if (!spot) return 0;
    // The eight crew groups, without the statistics tab.
    const int chosen = lp_strip_popup(roster_tab_images, 1, 8, 70, 450);
    if (chosen >= 0 && chosen != loadout_crew.group) crew_transfer_page(chosen, true);
    return 0;
}

int lp_display_row(int row) {
    // A button stores the group row, so the screen line has to be found again after a click. -1
    // means the row is not on the page and must not be drawn.
    const std::vector<int> rows = lp_crew_page_rows();
    const auto it = std::find(rows.begin(), rows.end(), row);
    return it == rows.end() ? -1 : int(it - rows.begin());
}

int lp_crew_add_clicked(fe_hotspot* spot) {
    if (!spot || fe_pass_button == 0) return 0;
    const int slot = loadout_crew_groups[loadout_crew.group].first + spot->value;
    // The row is redrawn only after a real move, as its status text depends on the person's duty.
    if (loadout_crew_add(slot))
        if (const int d = lp_display_row(spot->value); d >= 0) lp_crew_row(spot->value, d, true);
    return 0;
}

int lp_crew_remove_clicked(fe_hotspot* spot) {
    if (!spot || fe_pass_button == 0) return 0;
    const int slot = loadout_crew_groups[loadout_crew.group].first + spot->value;
    if (loadout_crew_remove(slot))
        if (const int d = lp_display_row(spot->value); d >= 0) lp_crew_row(spot->value, d, true);
    return 0;
}

void lp_crew_row(int row, int display_row, bool redraw) {
    const int slot = loadout_crew_groups[loadout_crew.group].first + row;
    const PERSON_CLASS* p = gamer ? gamer->person(slot) : nullptr;
    if (!p) return;
    const int y = 100 + 15 * display_row;
    // The cleared strip ends at x 402, left of the arrows at 405 and 420, so redrawing a row does
    // not wipe its buttons.
    fe_restore_background(y, 43, 15, 359);
    fe_font_select(nullptr);
    fe_set_colour(p->colour());
    fe_text(y, 43, 0, loadout_crew_name(slot).c_str());
    fe_text(y, 400, 1, gamer->person_status_text(slot));
    // A redrawn row keeps its buttons.
    if (redraw || loadout_crew.group == 7 || !lp_page_usable()) return;
    fe_bitmap_button(&fe_arrows[2][1], y - 1, 405, 5, row, lp_crew_add_clicked);
    fe_bitmap_button(&fe_arrows[3][1], y - 1, 420, 5, row, lp_crew_remove_clicked);
}

}  // namespace

void crew_transfer_page(int group, bool reset) {
    if (group < 0 || group > 7) return;
    loadout_crew.group = group;
    if (reset) loadout_crew.top = 0;
    fe_restore_background(100, 23, 301, 418);
    fe_clear_layers(5, true);
    if (loadout_crew.top > 0) fe_bitmap_button(&fe_arrows[0][1], 100, 23, 5, -20, lp_crew_scroll);
    // The down arrow appears only if the group goes on past this page: a group of 40 has it at top
    // 0 (20 < 40) but not at top 20 (40 < 40).
    if (loadout_crew.top + 20 < loadout_crew_groups[group].size)
        fe_bitmap_button(&fe_arrows[1][1], 120, 23, 5, 20, lp_crew_scroll);
    int d = 0;
    for (const int row : lp_crew_page_rows()) lp_crew_row(row, d++, false);
    if (fe_hotspot* s = fe_bitmap_button(&roster_tab_images[group + 1][1], 70, 450, 5, 0, lp_crew_group_menu))
        s->flags |= fe_spot_hover_callback;
}

// ---- the cargo page ----

int loadout_unit_cargo(int item) {
    // Out-of-range items and units without a hold count as 0. The unload functions rely on this:
    // an item the unit cannot hold yields nothing to move.
    if (item < 0 || item > lp_last_cargo_item) return 0;
    const int kind = lp_kind();
    if (kind != loadout_shuttle && kind != loadout_vehicle && kind != loadout_transporter) return 0;
    return loadout_cargo_count(0, lp_index(), item);
}

int loadout_unit_free() {
    if (!gamer) return 0;
    const int index = lp_index();
    switch (lp_kind()) {
        case loadout_shuttle: return lp_valid(index) ? gamer->sc_free_space(index) : 0;
        case loadout_vehicle: return lp_valid(index) ? gamer->oc_free_space(index) : 0;
        case loadout_transporter: return gamer->transporter_free_space();
        default: return 0;
    }
}

int loadout_unit_capacity() {
    const AssetClass* a = player_asset_class();
    const int index = lp_index();
    const AssetClass* c = nullptr;
    switch (lp_kind()) {
        case loadout_shuttle: c = a && lp_valid(index) ? a->sc_at(index) : nullptr; break;
        case loadout_vehicle: c = a && lp_valid(index) ? a->oc_at(index) : nullptr; break;
        case loadout_transporter: return loadout_transporter_capacity;
        default: break;
    }
    // No player asset, a bad index or a missing class gives a capacity of 0; the transporter needs
    // no class and uses its fixed figure.
    return c ? c->cargo_bay_capacity() : 0;
}

bool loadout_unit_holds_cargo() {
    for (int item = 0; item <= lp_last_cargo_item; ++item)
        if (loadout_unit_cargo(item) != 0) return true;
    return false;
}

namespace {

// Units more (positive) or fewer (negative) of the item in the selected unit's hold.
void lp_unit_change(int item, int delta) {
    // Nothing is checked here. Callers must have passed lp_cargo_unit, which guarantees a player
    // and a valid index, and must keep the item within 0 to 444.
    const int index = lp_index();
    switch (lp_kind()) {
        case loadout_shuttle: gamer->sc[index].cargo[item] = int16_t(gamer->sc[index].cargo[item] + delta); break;
        case loadout_vehicle: gamer->oc[index].cargo[item] = int16_t(gamer->oc[index].cargo[item] + delta); break;
        case loadout_transporter: gamer->change_transporter_count(item, delta); break;
        default: break;
    }
}

bool lp_cargo_unit() {
    const int kind = lp_kind();
    return gamer && (kind == loadout_transporter || ((kind == loadout_shuttle || kind == loadout_vehicle) && lp_valid(lp_index())));
}

// Up to n units of the item into the stores in one change: how many went.
// A negative overflow counts the places missing (crew kinds).
int lp_to_stores(int item, int n) {
    if (n <= 0) return 0;
    // Both signs of the overflow lead to the number that fits. With n = 10, an overflow of 3 gives
    // 7 and an overflow of -4 gives 6; the clamp keeps the result between 0 and n when the stores
    // are already full.
    const int over = gamer->item_overflow(item, n);
    const int fits = std::clamp(over >= 0 ? n - over : n + over, 0, n);
    if (fits > 0) gamer->change_item_count(item, fits);
    return fits;
}

// Up to n units of the unit's item back into the stores: how many went.
int lp_unload(int item, int n) {
    // The stores are filled first and the unit then loses exactly what they took, so no item is
    // lost or doubled when room runs short.
    const int moved = lp_to_stores(item, std::min(n, loadout_unit_cargo(item)));
    if (moved > 0) lp_unit_change(item, -moved);
    return moved;
}

}  // namespace

const char* loadout_cargo_load_one(int item) {
    // Having none in stock returns null just as a successful load does, so the caller shows no
    // notice in either case.
    if (!lp_cargo_unit() || item < 0 || item > lp_last_cargo_item || gamer->get_item_count(item) <= 0) return nullptr;
    const item_entry* row = item_row(item);
    // An exact fit is allowed: size 10 goes into 10 free, but into 9 free it gives the notice. An
    // item without a table row counts as size 0.
    if ((row ? row->unit_size() : 0) > loadout_unit_free()) return "TRADCOM_MSG6";
    gamer->change_item_count(item, -1);
    lp_unit_change(item, 1);
    return nullptr;
}

// The item needs no range test, since loadout_unit_cargo gives 0 for a bad one and lp_unload then
// moves nothing.
bool loadout_cargo_unload_one(int item) { return lp_cargo_unit() && lp_unload(item, 1) == 1; }

const char* loadout_cargo_unload_all() {
    if (!lp_cargo_unit() || !loadout_unit_holds_cargo()) return "TRADCOM_MSG3";
    bool left = false;
    for (int item = 0; item <= lp_last_cargo_item; ++item) {
        // Each item is moved as far as the stores have room, and one that does not fit does not
        // stop those after it. The count is read again afterwards to see if something stayed
        // behind.
        lp_unload(item, loadout_unit_cargo(item));
        left = left || loadout_unit_cargo(item) > 0;
    }
    return left ? "TRADCOM_MSG4" : "TRADCOM_MSG5";
}

namespace {

void lp_cargo_row(int row, bool full);

int lp_cargo_scroll(fe_hotspot* spot) {
    if (!spot) return 0;
    const int next = loadout_cargo.top + spot->value;
    // Here top is an item number, not an offset, so it is held between the category's first and
    // last item.
    if (next < loadout_cargo.first || next > loadout_cargo.last) return 0;
    loadout_cargo.top = next;
    cargo_page(loadout_cargo.category, false);
    return 0;
}

int lp_cargo_category_menu(fe_hotspot* spot) {
    if (!spot) return 0;
    const int chosen = lp_strip_popup(logistix_category_buttons, 0, loadout_cargo_categories, 63, 167);
    if (chosen >= 0 && chosen != loadout_cargo.category) cargo_page(chosen, true);
    return 0;
}

int lp_cargo_load_clicked(fe_hotspot* spot) {
    if (!spot || fe_pass_button == 0) return 0;
    // The button's value is a row, and the item is found from the current top. This holds because
    // cargo_page makes the buttons anew whenever top changes.
    const int item = loadout_cargo.top + spot->value;
    if (const char* notice = loadout_cargo_load_one(item)) tradcom_notice(msgtree_lookup(notice));
    lp_cargo_row(spot->value, false);
    cargo_gauges_draw(false, item);
    return 0;
}

int lp_cargo_unload_clicked(fe_hotspot* spot) {
    if (!spot || fe_pass_button == 0) return 0;
    const int item = loadout_cargo.top + spot->value;
    loadout_cargo_unload_one(item);
    lp_cargo_row(spot->value, false);
    cargo_gauges_draw(false, item);
    return 0;
}

int lp_cargo_unload_all_clicked(fe_hotspot* spot) {
    if (!spot || fe_pass_button == 0) return 0;
    const char* notice = loadout_cargo_unload_all();
    // The whole page is redrawn, since any row, the gauges and the unload button's picture may
    // have changed; the notice follows the redraw.
    cargo_page(loadout_cargo.category, false);
    tradcom_notice(msgtree_lookup(notice));
    return 0;
}

void lp_cargo_row(int row, bool full) {
    const int item = loadout_cargo.top + row;
    if (!gamer || item > loadout_cargo.last) return;
    const int y = 125 + 15 * row;
    if (full) {
        fe_restore_background(y, 29, 15, 353);
    } else {
        // A partial redraw clears just the two number columns and leaves the item name and arrows
        // between and beside them in place.
        fe_restore_background(y, 29, 15, 83);
        fe_restore_background(y, 280, 15, 62);
    }
    const int s = gamer->get_item_count(item), c = loadout_unit_cargo(item);
    // Category 6 leaves out items found neither in the stores nor in the unit; other categories
    // show them dimmed and without arrows. The remaining items keep their rows, so blank lines can
    // appear.
    if (loadout_cargo.category == 6 && s == 0 && c == 0) return;
    fe_font_select(nullptr);
    fe_set_colour(s != 0 || c != 0 ? lp_grey : lp_dim);
    fe_text(y, 79, 1, std::to_string(s).c_str());
    if (full) fe_text(y, 110, 0, logistix_item_name(item));
    fe_text(y, 340, 1, std::to_string(c).c_str());
    if (full && (s != 0 || c != 0) && lp_page_usable()) {
        fe_bitmap_button(&fe_arrows[0][1], y, 343, 3, row, lp_cargo_load_clicked);
        fe_bitmap_button(&fe_arrows[1][1], y, 360, 3, row, lp_cargo_unload_clicked);
    }
}

}  // namespace

void cargo_page(int category, bool reset) {
    if (category < 0 || category >= loadout_cargo_categories) return;
    const bool usable = lp_page_usable();
    // Without reset the category argument is only range-checked, and the stored category is drawn
    // again. The headings and the double line are drawn on reset alone; a scroll clears from y 125
    // down and so keeps them.
    if (reset) {
        loadout_cargo.category = category;
        loadout_cargo.first = loadout_cargo_ranges[category][0];
        loadout_cargo.last = loadout_cargo_ranges[category][1];
        loadout_cargo.top = loadout_cargo.first;
        fe_restore_background(63, 25, 388, 376);
        fe_font_select(nullptr);
        fe_set_colour(lp_grey);
        fe_text(99, 29, 0, msgtree_lookup("TACTICAL_INSTOCK"));
        fe_text(99, 110, 0, msgtree_lookup("TACTICAL_ITEM"));
        fe_text(99, 340, 1, logistix_craft_title(lp_kind(), lp_index()).c_str());
        if (gfx) {
            g2d_fill_rect(29, 113, 340, 113, lp_grey, false);
            g2d_fill_rect(29, 115, 340, 115, lp_grey, false);
        }
    } else {
        fe_restore_background(125, 25, 263, 376);
    }
    fe_clear_layers(3, true);
    fe_bitmap& unload = loadout_unload_all[loadout_unit_holds_cargo() ? 1 : 0];
    if (usable) fe_bitmap_button(&unload, 387, 167, 3, 0, lp_cargo_unload_all_clicked);
    else unload.blit(387, 167, true);
    if (fe_hotspot* s =
            fe_bitmap_button(&logistix_category_buttons[loadout_cargo.category][1], 63, 167, 3, 0, lp_cargo_category_menu))
        s->flags |= fe_spot_hover_callback;
    if (loadout_cargo.top > loadout_cargo.first)
        fe_bitmap_button(&fe_arrows[0][1], 94, 375, 3, -loadout_cargo_rows, lp_cargo_scroll);
    // In category 0 the tops are 0, 16 and 32. At 32 the test is 48 < 41, so the arrow goes, and
    // lp_cargo_row drops the rows past item 41.
    if (loadout_cargo.top + loadout_cargo_rows < loadout_cargo.last)
        fe_bitmap_button(&fe_arrows[1][1], 110, 375, 3, loadout_cargo_rows, lp_cargo_scroll);
    for (int row = 0; row < loadout_cargo_rows; ++row) lp_cargo_row(row, true);
    cargo_gauges_draw(true, -1);
    if (lp_kind() == loadout_shuttle) sc_carried_units_draw();
}

void cargo_gauges_draw(bool full, int /*item*/) {
    if (!gamer) return;
    if (full) fe_restore_background(185, 444, 266, 155);
    // The carrier's bays are drawn as well as the unit's own gauge, because each move changes the
    // free space on both sides.
    loadout_bay_gauges(0);
    const int free = loadout_unit_free(), capacity = loadout_unit_capacity();
    // The unit's label changes with the unit: its whole line is cleared.
    fe_restore_background(350, 444, 30, 155);
    char label[64];
    std::snprintf(label, sizeof label, "%s %s", logistix_craft_short_title(lp_kind(), lp_index()).c_str(),
                  msgtree_lookup("TACTICAL_CARGOBAY"));
    loadout_gauge(350, label, free, capacity);
}

// ---- carried units ----

int loadout_drone_count() {
    const AssetClass* a = player_asset_class();
    // The cap of 16 matches the range lp_valid accepts and keeps the drone menu within the same
    // range of unit numbers.
    return a ? std::min(a->sc_count(), 16) : 0;
}

namespace {

const char* lp_vehicle_class(int vehicle) {
    const AssetClass* a = player_asset_class();
    const AssetClass* c = a ? a->oc_at(vehicle) : nullptr;
    return c ? c->class_name : "";
}

std::string lp_drone_notice(int drone, const char* key) {
    char text[160];
    std::snprintf(text, sizeof text, "DRONE  %d  %s", drone + 1, msgtree_lookup(key));
    return text;
}

int lp_carried_clicked(fe_hotspot* spot);

}  // namespace

std::string loadout_carry_vehicle(int shuttle, int choice) {
    if (!gamer || !lp_valid(shuttle)) return "";
    sc_record& sc = gamer->sc[shuttle];
    if (choice <= 0) {
        if (sc.oc == lp_none) return "";
        // The text is built before the field is cleared, because the class name is looked up
        // through the number stored there.
        const std::string text = lp_joined(lp_vehicle_class(sc.oc), "TACTICAL_UNLOADED");
        sc.oc = lp_none;
        return text;
    }
    const int k = choice - 1;
    if (k >= std::min(fe_craft_class_count(loadout_vehicle), 16)) return "";
    if (!logistix_craft_serviceable(loadout_vehicle, k)) return lp_joined(lp_vehicle_class(k), "TACTICAL_AVAILABLE");
    // A shuttle that already carries a vehicle skips the space test, since the new one takes the
    // old one's place.
    if (sc.oc == lp_none && gamer->sc_free_space(shuttle) < loadout_carried_space) return msgtree_lookup("TRADCOM_MSG2");
    // The vehicle is taken off the shuttle that has it before it is assigned. If shuttle 0 carries
    // vehicle 2 and shuttle 1 chooses it, shuttle 0 goes to 99 and shuttle 1 to 2.
    for (int s = 0; s < 4; ++s)
        if (gamer->sc[s].oc == k) gamer->sc[s].oc = lp_none;
    sc.oc = uint8_t(k);
    return lp_joined(lp_vehicle_class(k), "TACTICAL_LOADED");
}

std::string loadout_carry_drone(int shuttle, int choice) {
    if (!gamer || !lp_valid(shuttle)) return "";
    sc_record& sc = gamer->sc[shuttle];
    if (choice <= 0) {
        if (sc.drone == lp_none) return "";
        const std::string text = lp_drone_notice(sc.drone, "TACTICAL_UNLOADED");
        sc.drone = lp_none;
        return text;
    }
    const int d = choice - 1;
    // Of the list only the none entry and drones 1 to 4 can be chosen.
    if (choice > 4 || d >= loadout_drone_count()) return "";
    if (!logistix_craft_serviceable(loadout_drone, d)) return lp_drone_notice(d, "TACTICAL_AVAILABLE");
    // Same rule as for vehicles: 750 free is asked for only when no drone is being replaced.
    if (sc.drone == lp_none && gamer->sc_free_space(shuttle) < loadout_carried_space)
        return msgtree_lookup("TRADCOM_MSG2");
    for (int s = 0; s < 4; ++s)
        if (gamer->sc[s].drone == d) gamer->sc[s].drone = lp_none;
    sc.drone = uint8_t(d);
    return lp_drone_notice(d, "TACTICAL_LOADED");
}

void sc_carried_units_draw() {
    const int s = lp_index();
    if (!gamer || lp_kind() != loadout_shuttle || !lp_valid(s)) return;
    sc_record& sc = gamer->sc[s];
    // A carried unit that was destroyed is no longer aboard.
    if (lp_valid(sc.oc) && gamer->oc[sc.oc].status == craft_destroyed) sc.oc = lp_none;
    // lp_valid comes first in both tests because the none marker 99 must not be used as an index.
    // The clean-up changes the shuttle's record, and it has to precede the choice of pictures
    // below.
    if (lp_valid(sc.drone) && gamer->drones[sc.drone].status == craft_destroyed) sc.drone = lp_none;
    fe_clear_layers(4, true);
    fe_font_select(nullptr);
    fe_set_colour(lp_grey);
    fe_text(105, 444, 0, msgtree_lookup("TACTICAL_CRAFTLOADED"));
    fe_text(146, 444, 0, msgtree_lookup("TACTICAL_DRONELOADED"));
    // A shuttle that is not serviceable shows the same two pictures without buttons, so what it
    // carries can be seen but not changed.
    const bool open = logistix_craft_serviceable(loadout_shuttle, s);
    fe_bitmap* vehicle = lp_valid(sc.oc) ? &launch_unit_bitmaps[sc.oc][0] : &loadout_none[0];
    fe_bitmap* drone = lp_valid(sc.drone) ? &launch_unit_bitmaps[sc.drone][0] : &loadout_none[0];
    fe_restore_background(99, 550, 60, 70);
    if (open) {
        fe_bitmap_button(vehicle, 99, 550, 4, 0, lp_carried_clicked);
        fe_bitmap_button(drone, 140, 550, 4, 1, lp_carried_clicked);
    } else {
        vehicle->blit(99, 550, true);
        drone->blit(140, 550, true);
    }
}

namespace {

int lp_carried_clicked(fe_hotspot* spot) {
    if (!spot) return 0;
    const bool drone = spot->value == 1;
    const int count = drone ? loadout_drone_count() : fe_craft_class_count(loadout_vehicle);
    const int chosen = lp_number_popup(count, drone ? 140 : 99, 550);
    // Only a negative value means that nothing was chosen; 0 is the none entry and must go on to
    // unload the carried unit.
    if (chosen < 0) return 0;
    const std::string notice = drone ? loadout_carry_drone(lp_index(), chosen) : loadout_carry_vehicle(lp_index(), chosen);
    if (!notice.empty()) lp_notice(notice);
    // Carrying a unit can change the shuttle's free space, and taking one from another shuttle
    // changes the records, so gauges and pictures are both drawn again.
    cargo_gauges_draw(false, -1);
    sc_carried_units_draw();
    return 0;
}

}  // namespace

// ---- the drone page ----

std::string loadout_drone_status_line(int drone) {
    if (!gamer || !lp_valid(drone)) return "";
    char text[160];
    // Deployment is tested before the shuttles, so a deployed drone reads as deployed even if a
    // shuttle still lists it. Numbers are shown from 1: drone index 1 in shuttle index 2 reads as
    // drone 2 in shuttle 3.
    if (gamer->drones[drone].status == craft_deployed) {
        std::snprintf(text, sizeof text, "DRONE %d %s", drone + 1, msgtree_lookup("TACTICAL_DEPLOYED"));
        return text;
    }
    for (int s = 0; s < 4; ++s)
        if (gamer->sc[s].drone == drone) {
            std::snprintf(text, sizeof text, "DRONE %d %s %d", drone + 1, msgtree_lookup("TACTICAL_LOADEDINSC"), s + 1);
            return text;
        }
    std::snprintf(text, sizeof text, "DRONE %d %s", drone + 1, msgtree_lookup("TACTICAL_AVAILABLE"));
    return text;
}

std::vector<loadout_drone_row> loadout_drone_rows(int drone) {
    std::vector<loadout_drone_row> rows;
    // A drone that is not aboard gives an empty list, the same as one without cargo;
    // lp_drone_cargo tells the two apart by testing is_aboard itself.
    if (!gamer || !lp_valid(drone) || !gamer->drones[drone].is_aboard()) return rows;
    const drone_record& d = gamer->drones[drone];
    for (int i = 0; i < 10; ++i) {
        const int item = d.items[i], count = d.counts[i];
        if (count != 0 && item != empty_item) rows.push_back({item, count});
    }
    return rows;
}

bool loadout_drone_unload(int drone) {
    if (!gamer || !lp_valid(drone)) return true;
    drone_record& d = gamer->drones[drone];
    bool all = true;
    for (int i = 0; i < 10; ++i) {
        const int item = d.items[i];
        if (item == empty_item) continue;
        // What does not fit stays in the drone. With 10 held and room for 7, the count becomes 3,
        // the item keeps its place and the result is false; a count of 0 or less frees the place.
        d.counts[i] = int16_t(d.counts[i] - lp_to_stores(item, d.counts[i]));
        if (d.counts[i] <= 0) d.items[i] = empty_item;
        else all = false;
    }
    return all;
}

void loadout_drone_jettison(int drone) {
    if (!gamer || !lp_valid(drone)) return;
    drone_record& d = gamer->drones[drone];
    for (int i = 0; i < 10; ++i) {
        // The cargo is dropped without touching the stores. Item and count are cleared together,
        // so the place reads as empty to both loadout_drone_rows and the unload.
        d.items[i] = empty_item;
        d.counts[i] = 0;
    }
}

namespace {

// The drone on which the unload and jettison buttons act, as their own value only says which of
// the two was clicked. drone_page sets it before the buttons are made.
int lp_drone_shown = 0;

void lp_drone_cargo(int drone);

int lp_drone_button(fe_hotspot* spot) {
    if (!spot || fe_pass_button == 0) return 0;
    if (spot->value == 1) {
        if (!loadout_drone_unload(lp_drone_shown)) tradcom_notice(msgtree_lookup("TRADCOM_MSG7"));
    } else {
        loadout_drone_jettison(lp_drone_shown);
    }
    lp_drone_cargo(lp_drone_shown);
    return 0;
}

int lp_drone_menu(fe_hotspot* spot) {
    if (!spot) return 0;
    const int chosen = lp_strip_popup(launch_unit_bitmaps, 0, loadout_drone_count(), 80, 25);
    if (chosen >= 0 && chosen != lp_drone_shown) drone_page(chosen, true);
    return 0;
}

void lp_drone_cargo(int drone) {
    // The layer 4 buttons go first, so the early return for a drone not aboard leaves no unload or
    // jettison button behind. The drone menu on layer 3 must survive this, since a click on those
    // buttons redraws only the cargo part.
    fe_clear_layers(4, true);
    fe_restore_background(120, 45, 265, 261);
    fe_font_select(nullptr);
    fe_set_colour(lp_grey);
    fe_text(120, 50, 0, msgtree_lookup("TACTICAL_ITEM"));
    fe_text(120, 300, 1, msgtree_lookup("TACTICAL_QUANTITY"));
    if (gfx) {
        g2d_fill_rect(50, 135, 300, 135, lp_grey, false);
        g2d_fill_rect(50, 137, 300, 137, lp_grey, false);
    }
    // The player is not tested here: drone_page, which has to run before the buttons exist, has
    // already turned back without one.
    const drone_record& d = gamer->drones[drone];
    char text[160];
    if (!d.is_aboard()) {
        const char* key = d.status == craft_destroyed  ? "TACTICAL_DESTROYED"
                          : d.status == craft_deployed ? "TACTICAL_DEPLOYED"
                                                       : "TACTICAL_UNAVAILABLE";
        std::snprintf(text, sizeof text, "DRONE %d %s", drone + 1, msgtree_lookup(key));
        fe_set_colour(lp_red);
        fe_text(160, 175, 2, text);
        return;
    }
    const std::vector<loadout_drone_row> rows = loadout_drone_rows(drone);
    int r = 0;
    for (const loadout_drone_row& row : rows) {
        const int y = 160 + 20 * r++;
        fe_restore_background(y, 50, 15, 252);
        fe_text(y, 50, 0, logistix_item_name(row.item));
        fe_text(y, 300, 1, std::to_string(row.count).c_str());
    }
    if (rows.empty()) {
        fe_restore_background(155, 45, 231, 261);
        fe_text(160, 175, 2, msgtree_lookup("TACTICAL_NOCARGO"));
    }
    fe_restore_background(250, 330, 80, 150);
    // With nothing to move, the plain pictures are drawn in place of the buttons.
    if (rows.empty() || d.status == craft_destroyed) {
        loadout_unload_all[0].blit(250, 330, true);
        loadout_jettison_all[0].blit(290, 330, true);
    } else {
        fe_bitmap_button(&loadout_unload_all[1], 250, 330, 4, 1, lp_drone_button);
        fe_bitmap_button(&loadout_jettison_all[1], 290, 330, 4, 0, lp_drone_button);
    }
}

}  // namespace

void drone_page(int drone, bool /*reset*/) {
    if (!gamer || !lp_valid(drone)) return;
    lp_drone_shown = drone;
    fe_restore_background(60, 20, 390, 620);
    fe_clear_layers(3, true);
    // The drone menu is made before the unit check, so another drone can still be picked when the
    // check ends the page early.
    if (fe_hotspot* s = fe_bitmap_button(&launch_unit_bitmaps[drone][1], 80, 25, 3, drone, lp_drone_menu))
        s->flags |= fe_spot_hover_callback;
    if (loadout_unit_check(loadout_drone, drone, 0) == 1) return;
    fe_restore_background(400, 25, 16, 301);
    fe_font_select(nullptr);
    fe_set_colour(lp_grey);
    fe_text(400, 175, 2, loadout_drone_status_line(drone).c_str());
    lp_drone_cargo(drone);
    const drone_record& d = gamer->drones[drone];
    fe_restore_background(100, 330, 61, 251);
    // Font and colour are set again because lp_drone_cargo leaves the colour red when the drone is
    // not aboard.
    fe_font_select(nullptr);
    fe_set_colour(lp_grey);
    fe_text(100, 330, 0, msgtree_lookup("TACTICAL_STATUS"));
    fe_text(100, 430, 0, d.status_name() ? d.status_name() : "");
    // A destroyed drone shows its status alone, with no level or assignment.
    if (d.status != craft_destroyed) {
        char level[16];
        std::snprintf(level, sizeof level, "%d%%", int(d.condition));
        fe_text(120, 330, 0, msgtree_lookup("TACTICAL_LEVEL"));
        fe_text(120, 430, 0, level);
        fe_text(140, 330, 0, msgtree_lookup("TACTICAL_ASSIGNMENT"));
        fe_text(140, 430, 0, gamer->drone_status_text(drone));
    }
}
