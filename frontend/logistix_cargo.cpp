// LOGISTIX's cargo page (the stores by category, the bays' levels and the
// cargo pod), its load-out page (a craft's ten item slots) and the
// finances line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/core.h"
#include "frontend/kit_text.h"
#include "frontend/logistix.h"
#include "frontend/shell.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"

// Shows what the carrier or a craft holds, one category at a time in a paged list, and lets items
// move between the carrier's stores and its pod or in and out of a craft's ten slots. Both pages
// draw everything first, then hand control to fe_run; from there the button callbacks change the
// selection or the player's record and redraw what depends on it. The page mode, category, first
// row and selected row are shared globals. A row is an item number on the cargo page but a list
// index on the load-out page, so it must go through logistix_item_at before use as an item.
const logistix_item_range logistix_categories[logistix_category_count] = {
    {0, 41}, {42, 82}, {83, 94}, {95, 256}, {257, 415}, {416, 434}, {435, 444}, {445, 460},
};

int logistix_category = 0;
// A row number, not a screen line: an item number on the cargo page, an index of
// logistix_loadout_items on the load-out page.
int logistix_first_item = 0;
// Decides what every row number means, so it has to be set before a list or a bay is drawn.
bool logistix_loadout_mode = false;
std::vector<int> logistix_loadout_items;
// -1 when nothing is chosen. It belongs to the current category and mode, and is dropped when
// either changes.
int logistix_selected_row = -1;
// Only what the amount box prints: lx_show_box refills it from the pod or the slots each time, so
// writing it moves no items.
int logistix_amount = 0;
// The second index is the picture's state. State 1 is drawn on the page, while state 0 sets the
// cell size of the pop-up menu.
fe_bitmap logistix_category_buttons[logistix_category_count][2];
fe_bitmap logistix_transfer_buttons[4];
fe_bitmap logistix_bay_frame, logistix_bay_fill;

namespace {

constexpr uint32_t lxc_grey = 0xffaaaaaau, lxc_dark = 0xff5a5f64u, lxc_yellow = 0xffffff00u, lxc_finance = 0xff55ff55u;
// These must agree with logistix_categories: range 6 starts at item 435. lx_shuttle_only is used
// as a count, so 7 offers categories 0 to 6 and leaves out the last.
constexpr int lx_unique_first = 435, lx_unique_category = 6, lx_loadout_category = 4, lx_shuttle_only = 7;
// The pod's row follows the four bays, rows 0 to 3.
constexpr int lx_slot_count = 10, lx_pod_row = 4, lx_drone_space = 1000;
constexpr int lx_list_top = 75, lx_row_step = 15;
constexpr int lx_box_top = 275, lx_box_left = 340;

// Indexed by item number less 435, so item 442 is entry 7, "CELESTIAL ORB". The order is therefore
// fixed by the item numbers.
const char* const lx_unique_names[10] = {
    "HYPERION SUBSPACE DEVICE", "TACYON ANAGRAM SHIELD", "TRANS-MATRIX CLOAKING DEVICE", "R.A.N.D.O.M. WEAPON",
    "R.A.N.D.O.M. DECODER",     "KARANIAN MACH IV REACTOR", "ENHANCED NAVIGATION MODULE", "CELESTIAL ORB",
    "J.A.C.",                   "PHASED ARRAY IOD",
};

bool lx_valid_item(int item) { return item >= 0 && item < item_row_count; }

// An unknown item has size 0, so it adds nothing when the used space is summed.
int lx_unit_size(int item) {
    const item_entry* row = lx_valid_item(item) ? item_row(item) : nullptr;
    return row ? row->unit_size() : 0;
}

// The player's craft number, -1 when it is none of the sixteen.
int lx_craft() {
    // The cache can hold a number outside the craft arrays; callers test for -1 before they index
    // with the result.
    const int i = fe_craft_index_cache;
    return i >= 0 && i < 16 ? i : -1;
}

// The player's fighter (1) or ground vehicle (3) when it has item slots; 0 otherwise.
int lx_slot_kind() {
    const int type = fe_ship_type();
    // A non-zero result also proves that gamer is set and the craft number is in range, which
    // lx_slot and lx_set_slot rely on.
    return gamer && lx_craft() >= 0 && (type == 1 || type == 3) ? type : 0;
}

// Slot k of the player's craft (the records are packed: read by value).
int lx_slot(int k) {
    // This may be -1, but the cases that index with it are reached only when lx_slot_kind has
    // accepted the craft.
    const int i = lx_craft();
    switch (lx_slot_kind()) {
        case 1: return gamer->fc[i].weapons[k];
        case 3: return gamer->oc[i].weapons[k];
        default: return empty_item;
    }
}

// Does nothing for a craft without slots. The caller keeps k within 0 to 9.
void lx_set_slot(int k, int item) {
    const int i = lx_craft();
    switch (lx_slot_kind()) {
        case 1: gamer->fc[i].weapons[k] = int16_t(item); break;
        case 3: gamer->oc[i].weapons[k] = int16_t(item); break;
        default: break;
    }
}

// Each slot counts as one item, so the same item in three slots gives 3.
int lx_slots_holding(int item) {
    int n = 0;
    for (int k = 0; lx_slot_kind() && k < lx_slot_count; ++k) n += lx_slot(k) == item;
    return n;
}

int lx_slots_filled() {
    int n = 0;
    for (int k = 0; lx_slot_kind() && k < lx_slot_count; ++k) n += lx_slot(k) != empty_item;
    return n;
}

// The drone the player's shuttle carries, while it is neither out nor destroyed.
const drone_record* lx_drone() {
    const int i = lx_craft();
    if (!gamer || i < 0 || fe_ship_type() != 2) return nullptr;
    const int d = gamer->sc[i].drone;
    // The number is checked before it indexes the drone records; one outside 0 to 15 counts as no
    // drone.
    if (d < 0 || d >= 16) return nullptr;
    const drone_record& drone = gamer->drones[d];
    // The result points into the player's own record, not at a copy.
    return drone.status == craft_deployed || drone.status == craft_destroyed ? nullptr : &drone;
}

// The category's rows: item numbers, or indices of the load-out list.
logistix_item_range lx_range() {
    // An empty list gives {0, -1}, so loops that run up to last make no pass.
    if (logistix_loadout_mode) return {0, int(logistix_loadout_items.size()) - 1};
    return logistix_categories[std::clamp(logistix_category, 0, logistix_category_count - 1)];
}

// A row is listed unless it is a unique item nobody holds.
bool lx_row_listed(int row) {
    if (logistix_loadout_mode || logistix_category != lx_unique_category) return true;
    // Unheld unique items leave gaps in the row numbers, so a row's place on screen can't be
    // worked out from its number.
    return logistix_item_held(logistix_item_at(row)) > 0;
}

void lx_release_page_bitmaps() {
    logistix_free_category_buttons();
    for (fe_bitmap& b : logistix_transfer_buttons) b.release();
    logistix_bay_frame.release();
    logistix_bay_fill.release();
}

// Releases first because a redraw-only call leaves the pictures loaded, and the page may then be
// drawn again.
void lx_load_page_bitmaps() {
    lx_release_page_bitmaps();
    logistix_load_category_buttons();
    for (int n = 0; n < 4; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "lxrb%d.bmp", n);
        logistix_transfer_buttons[n].load(nullptr, name);
    }
    logistix_bay_frame.load_keyed(nullptr, "slider05.bmp");
    logistix_bay_fill.load(nullptr, "slider06.bmp");
}

// The box's buttons sit on layer 4. They are cleared along with the background so that no
// clickable spot outlives its picture.
void lx_clear_box() {
    fe_clear_layers(4, true);
    fe_restore_background(lx_box_top, lx_box_left, 151, 300);
}

// The bay row that stores an item of that hold category on the carrier, -1 none.
int lx_hold_row(int item) {
    if (!gamer || fe_ship_type() != 0 || !lx_valid_item(item)) return -1;
    const item_entry* row = item_row(item);
    // Only hold categories up to 3 have a bay row to mark.
    if (!row || row->hold_category() > 3) return -1;
    return gamer->bay_index(row->hold_category());
}

const char* lx_holder_label(int row) {
    static const char* const carrier[5] = {"CARGO BAY 1:", "CARGO BAY 2:", "WEAPON BAY 1:", "WEAPON BAY 2:", nullptr};
    switch (fe_ship_type()) {
        // The range test keeps the table's null fifth entry from being returned; the pod's label
        // comes from the message table instead.
        case 0: return row == lx_pod_row ? msgtree_lookup("LOGISTIX_CARGOPOD") : row >= 0 && row < 4 ? carrier[row] : "";
        case 1: return "WEAPON BAY";
        case 2: return row == 0 ? "CARGO BAY" : "DRONE";
        case 3: return row == 0 ? "CARGO BAY" : "WEAPON BAY";
        default: return "";
    }
}

void lx_line(int y, int x, const char* text, int number) {
    char line[96];
    std::snprintf(line, sizeof line, "%s  %d", text, number);
    fe_text_left(y, x, line);
}

// The selected item's box: the pod's controls on the carrier, the slots'
// arrows on the load-out page; then the bays again.
void lx_show_box() {
    // With no row chosen this gives -1, and the branch below still redraws the bays so that an old
    // yellow mark goes away.
    const int item = logistix_item_at(logistix_selected_row);
    lx_clear_box();
    if (!gamer || !lx_valid_item(item)) {
        logistix_bay_labels();
        logistix_bay_levels();
        return;
    }
    fe_set_colour(lxc_grey);
    if (logistix_loadout_mode) {
        const int held = logistix_item_held(item);
        lx_line(lx_box_top, lx_box_left, logistix_item_name(item), held);
        fe_text_left(300, lx_box_left, msgtree_lookup("LOGISTIX_CARGO1"));
        // On this page the amount is the number of slots holding the item, the same figure as in
        // the heading.
        logistix_amount = held;
        logistix_amount_box();
        // The arrow's picture shows whether a step is possible, but the spot is clickable either
        // way; logistix_slot_step refuses a step it can't make.
        fe_bitmap_button(&fe_arrows[1][held > 0 ? 1 : 0], 297, 550, 4, -1, logistix_slot_changed);
        fe_bitmap_button(&fe_arrows[0][lx_slots_filled() < lx_slot_count ? 1 : 0], 297, 569, 4, 1,
                         logistix_slot_changed);
    } else if (fe_ship_type() == 0) {
        lx_line(lx_box_top, lx_box_left, logistix_item_name(item), gamer->get_item_count(item));
        fe_text_left(300, lx_box_left, msgtree_lookup("LOGISTIX_CARGO2"));
        // The heading shows what is left in the stores and the box what is in the pod: after 5 of
        // 20 are moved they read 15 and 5.
        logistix_amount = gamer->transfer[item];
        logistix_amount_box();
        fe_bitmap_button(&logistix_transfer_buttons[2], 335, 340, 4, 1, logistix_transfer_box);
        fe_bitmap_button(&logistix_transfer_buttons[3], 335, 427, 4, 0, logistix_transfer_box);
        fe_bitmap_button(&fe_arrows[1][1], 297, 550, 4, -1, logistix_transfer_changed);
        fe_bitmap_button(&fe_arrows[0][1], 297, 569, 4, 1, logistix_transfer_changed);
        // The value 0 asks logistix_pod_move for all that the stores hold, where the arrows move
        // one.
        fe_bitmap_button(&logistix_transfer_buttons[1], 315, 536, 4, 0, logistix_transfer_changed);
    } else {
        // Other craft have no pod, so their cargo page shows the held count without controls.
        lx_line(lx_box_top, lx_box_left, logistix_item_name(item), logistix_item_held(item));
    }
    // Drawn again after each selection because the marked bay follows the chosen item.
    logistix_bay_labels();
    logistix_bay_levels();
}

// The list and, when an item is chosen, its box (the list clears the box's spots).
void lx_refresh() {
    logistix_item_list();
    if (logistix_selected_row >= 0) lx_show_box();
}

void lx_draw_page(const char* panel, bool loadout) {
    if (!loadout) {
        if (gamer) gamer->compute_hold_space();
    } else {
        fe_clear_layers(2, true);
    }
    fe_screen_begin(panel);
    fe_draw_deck_tabs();
    // Must come before the category and the bays are drawn: both read the mode to decide which
    // rows exist.
    logistix_loadout_mode = loadout;
    // The list centres the category button by its picture's width, so the pictures must be loaded
    // before logistix_choose_category.
    lx_load_page_bitmaps();
    // A row kept from the other page would name a different item here.
    logistix_selected_row = -1;
    logistix_amount = 0;
    // A null spot starts the cargo page at category 0; the load-out page ignores the spot.
    logistix_choose_category(nullptr);
    logistix_bay_labels();
    logistix_bay_levels();
}

}  // namespace

const char* logistix_unique_name(int item) {
    return item >= lx_unique_first && item < lx_unique_first + 10 ? lx_unique_names[item - lx_unique_first] : nullptr;
}

// Never returns null: an unknown item gives an empty string. Table names share one static buffer
// that the next call overwrites, so a caller that needs the name later must copy it.
const char* logistix_item_name(int item) {
    if (const char* unique = logistix_unique_name(item)) return unique;
    static char name[sizeof item_entry::name + 1];
    name[0] = 0;
    const item_entry* row = lx_valid_item(item) ? item_row(item) : nullptr;
    if (!row) return name;
    // The table's field need not end in a zero.
    const size_t n = strnlen(row->name, sizeof row->name);
    // The buffer is one byte longer than the field, so the closing zero fits even when the name
    // fills the field.
    std::memcpy(name, row->name, n);
    name[n] = 0;
    // Cuts trailing spaces from the end backwards; inner spaces stay, and a name of spaces alone
    // becomes empty.
    for (size_t end = n; end > 0 && name[end - 1] == ' '; --end) name[end - 1] = 0;
    return name;
}

int logistix_menu_categories() { return fe_ship_type() == 2 ? logistix_category_count : lx_shuttle_only; }

int logistix_item_held(int item) {
    if (!gamer || !lx_valid_item(item)) return 0;
    const int i = lx_craft();
    switch (fe_ship_type()) {
        // Items moved to the pod are no longer in this count, as logistix_pod_move takes them out
        // of the stores.
        case 0: return gamer->get_item_count(item);
        case 1: return lx_slots_holding(item);
        case 2: {
            if (i < 0) return 0;
            int held = gamer->sc[i].cargo[item];
            // The drone's load counts with the shuttle's: 3 in the hold and 2 on the drone give 5.
            // An item in several drone positions is added each time.
            if (const drone_record* d = lx_drone())
                for (int k = 0; k < 10; ++k)
                    if (d->items[k] == item) held += d->counts[k];
            return held;
        }
        // Counts the items in the hold and those fitted in slots together.
        case 3: return i < 0 ? 0 : gamer->oc[i].cargo[item] + lx_slots_holding(item);
        default: return 0;
    }
}

int logistix_holder_rows() {
    switch (fe_ship_type()) {
        case 0: return 5;
        case 1: return 1;
        case 2: case 3: return 2;
        default: return 0;
    }
}

// A capacity of 0 also means the row isn't shown: the labels and the levels both skip it.
int logistix_holder_capacity(int row) {
    if (!gamer || row < 0 || row >= logistix_holder_rows()) return 0;
    switch (fe_ship_type()) {
        // The pod is hidden on the load-out page by giving it no capacity.
        case 0: return row == lx_pod_row ? (logistix_loadout_mode ? 0 : transfer_list_limit) : fe_bay_capacity(row);
        case 1: return lx_craft() >= 0 ? lx_slot_count : 0;
        default: return fe_bay_capacity(row);
    }
}

int logistix_holder_free(int row) {
    if (!gamer || row < 0 || row >= logistix_holder_rows()) return 0;
    const int i = lx_craft();
    switch (fe_ship_type()) {
        // The pod is measured by the size of its transfer list, the bays by their own free space.
        case 0: return row == lx_pod_row ? transfer_list_limit - gamer->transfer_list_size() : gamer->bay_free_space(row);
        case 1: return lx_slot_count - lx_slots_filled();
        case 2: {
            if (i < 0) return 0;
            if (row == 0) return gamer->sc_free_space(i);
            const drone_record* d = lx_drone();
            if (!d) return 0;
            int used = 0;
            // Positions with no valid item are passed over. Ten pieces of size 20 use 200 of the
            // drone's 1000 and leave 800.
            for (int k = 0; k < 10; ++k)
                if (d->items[k] >= 0 && d->items[k] < item_row_count) used += d->counts[k] * lx_unit_size(d->items[k]);
            return lx_drone_space - used;
        }
        case 3: {
            if (i < 0) return 0;
            // The second row counts free slots, so 3 filled leave 7; fitted items take nothing
            // from the cargo bay worked out below.
            if (row == 1) return lx_slot_count - lx_slots_filled();
            int used = 0;
            for (int item = 0; item < item_row_count; ++item) used += gamer->oc[i].cargo[item] * lx_unit_size(item);
            return fe_bay_capacity(0) - used;
        }
        default: return 0;
    }
}

int logistix_item_at(int row) {
    // The cargo page returns the row unchecked, including -1, so callers must test the item.
    if (!logistix_loadout_mode) return row;
    return row >= 0 && row < int(logistix_loadout_items.size()) ? logistix_loadout_items[size_t(row)] : -1;
}

std::vector<int> logistix_build_loadout_list() {
    std::vector<int> items;
    const AssetClass* a = player_asset_class();
    if (a && a->has_loadout()) {
        for (int k = 0; k < 10; ++k) items.push_back(a->loadout_item(k));
    } else if (a && (platform::equal_nocase(a->type_name, "fighter") || platform::equal_nocase(a->type_name, "close air"))) {
        // A fighter or close air class without its own load-out is offered every item of the whole
        // table.
        for (const loadout_entry& row : loadout_table) items.insert(items.end(), row.begin(), row.end());
    }
    // 0 fills a loadout's unused slots: it is no item to arm.
    std::erase_if(items, [](int item) { return item <= 0 || item >= item_row_count; });
    // Sorting has to come first, since std::unique drops only neighbouring duplicates: 300, 260,
    // 300 becomes 260, 300, 300 and then 260, 300.
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    return items;
}

int logistix_page_from(int first, int direction) {
    const logistix_item_range r = lx_range();
    // std::clamp needs a lower bound no greater than the upper. An empty list has last -1, which
    // the inner max raises to 0.
    return std::clamp(first + logistix_list_rows * direction, r.first, std::max(r.first, r.last));
}

// A positive amount loads the pod, a negative one unloads it and 0 loads all that is held. Returns
// the change made, which can be smaller than asked.
int logistix_pod_move(int item, int amount) {
    if (!gamer || !lx_valid_item(item)) return 0;
    if (amount >= 0) {
        const int held = gamer->get_item_count(item);
        if (held <= 0) return 0;
        if (amount == 0) amount = held;
    }
    // The stores must take the change whole; the pod takes what fits.
    if (gamer->item_overflow(item, -amount) != 0) return 0;
    const int accepted = gamer->change_transfer(item, amount);
    // Only the accepted part leaves the stores, so the total stays the same: if 10 are asked and 6
    // fit, the stores lose 6. An unloading is negative and adds to them.
    if (accepted != 0) gamer->change_item_count(item, -accepted);
    return accepted;
}

bool logistix_slot_step(int item, int direction) {
    if (!lx_slot_kind() || !lx_valid_item(item) || direction == 0) return false;
    // Loading looks for the first empty slot, unloading for the first that holds the item. The
    // other slots keep their places.
    const int wanted = direction > 0 ? empty_item : item;
    for (int k = 0; k < lx_slot_count; ++k)
        if (lx_slot(k) == wanted) {
            lx_set_slot(k, direction > 0 ? item : empty_item);
            return true;
        }
    return false;
}

// ---- the pages ----

int logistix_cargo_page(int redraw_only) {
    lx_draw_page("lx-car.bmp", false);
    if (redraw_only) return 0;
    const int result = fe_run();
    // Waits until fe_run has returned, because the buttons on the page use these pictures until
    // then.
    lx_release_page_bitmaps();
    return result;
}

int logistix_loadout_page(int ignored) {
    lx_draw_page("lx-on.bmp", true);
    // A non-zero argument only draws the page (its pictures stay loaded).
    if (ignored) return 0;
    const int result = fe_run();
    lx_release_page_bitmaps();
    // Reset on leaving, or the shared list and bay functions would go on reading rows as load-out
    // indices.
    logistix_loadout_mode = false;
    fe_clear_layers(2, true);
    return result;
}

int logistix_choose_category(fe_hotspot* spot) {
    if (logistix_loadout_mode) {
        logistix_category = lx_loadout_category;
        logistix_loadout_items = logistix_build_loadout_list();
        logistix_first_item = 0;
    } else {
        // Clamped because the result indexes the category table on the next line.
        logistix_category = spot ? std::clamp(spot->value, 0, logistix_category_count - 1) : 0;
        logistix_first_item = logistix_categories[logistix_category].first;
    }
    logistix_item_list();
    return 0;
}

int logistix_category_menu(fe_hotspot* spot) {
    if (!spot || logistix_loadout_mode) return 0;
    const int count = logistix_menu_categories();
    int h = 0, w = 0;
    // The largest offered button sets the cell size, so every cell of the strip is equal.
    for (int c = 0; c < count; ++c) {
        h = std::max(h, logistix_category_buttons[c][0].height);
        w = std::max(w, logistix_category_buttons[c][0].width);
    }
    if (h <= 0 || w <= 0) return 0;
    fe_bitmap strip[2];
    fe_strip_build(strip, logistix_category_buttons, count, h, w);
    const fe_bitmap& shown = logistix_category_buttons[logistix_category][1];
    // Centres the menu under the button at x 170: a picture 100 wide starts at 120.
    const int x = 170 - shown.width / 2;
    const int y = 40 + shown.height;
    const int chosen = fe_popup_strip(strip, y, x, count, 0, h, 40, x, y + h * count, x + w);
    strip[0].release();
    strip[1].release();
    // A cancelled menu or the same category changes nothing, so the scroll place and the selection
    // stay.
    if (chosen >= 0 && chosen < count && chosen != logistix_category) {
        lx_clear_box();
        logistix_selected_row = -1;
        logistix_category = chosen;
        logistix_first_item = logistix_categories[chosen].first;
        logistix_item_list();
        logistix_bay_labels();
        logistix_bay_levels();
    }
    return 0;
}

void logistix_item_list() {
    fe_restore_background(lx_list_top, 44, 351, 254);
    fe_clear_layers(2, true);
    if (logistix_loadout_mode) {
        // Built again at every draw so that the rows follow the player's present craft.
        logistix_loadout_items = logistix_build_loadout_list();
    } else {
        fe_bitmap& button = logistix_category_buttons[std::clamp(logistix_category, 0, logistix_category_count - 1)][1];
        fe_restore_background(40, 170 - button.width / 2, button.height, button.width);
        fe_bitmap_button(&button, 40, 170 - button.width / 2, 3, 0, logistix_category_menu);
    }
    const logistix_item_range r = lx_range();
    logistix_first_item = std::max(logistix_first_item, r.first);
    int row = logistix_first_item;
    int shown = 0;
    // row walks the range while shown counts printed lines, so skipped items leave no blank line:
    // if 435 is unheld, 436 is printed at y 75.
    for (; row <= r.last && shown < logistix_list_rows; ++row) {
        if (!lx_row_listed(row)) continue;
        const int item = logistix_item_at(row);
        const int held = logistix_item_held(item);
        const int y = lx_list_top + lx_row_step * shown;
        char count[24];
        std::snprintf(count, sizeof count, "%5d ", held);
        fe_set_colour(held == 0 ? lxc_dark : lxc_grey);
        // On the cargo page an item nobody holds can't be chosen. On the load-out page it can,
        // since that is how its first piece is fitted.
        if (held > 0 || logistix_loadout_mode) {
            fe_text_button_left(y, 44, logistix_item_name(item), 3, row, logistix_item_clicked);
            fe_text_button_right(y, 297, count, 3, row, logistix_item_clicked);
        } else {
            fe_text_left(y, 44, logistix_item_name(item));
            fe_text_right(y, 297, count);
        }
        ++shown;
    }
    // Looks for a listed row beyond the last one drawn, so the down arrow isn't lit when only
    // unheld unique items remain.
    bool more = false;
    for (int next = row; next <= r.last && !more; ++next) more = lx_row_listed(next);
    fe_restore_background(71, 300, 42, 24);
    if (logistix_first_item > r.first)
        fe_bitmap_button(&fe_arrows[0][1], 71, 300, 3, -1, logistix_item_scroll);
    else
        fe_arrows[0][0].blit(71, 300, true);
    // The height is taken as at least 20, so the arrows stay apart when the picture is missing;
    // that puts the second one at y 93.
    const int down_y = 71 + std::max(fe_arrows[0][0].height, 20) + 2;
    if (more)
        fe_bitmap_button(&fe_arrows[1][1], down_y, 300, 3, 1, logistix_item_scroll);
    else
        fe_arrows[1][0].blit(down_y, 300, true);
}

int logistix_item_scroll(fe_hotspot* spot) {
    if (!spot) return 0;
    // Moves a page of row numbers and leaves the selected row alone, so its box stays even when
    // its line scrolls out of view.
    logistix_first_item = logistix_page_from(logistix_first_item, spot->value < 0 ? -1 : 1);
    lx_refresh();
    return 0;
}

int logistix_item_clicked(fe_hotspot* spot) {
    if (!spot) return 0;
    logistix_selected_row = spot->value;
    lx_show_box();
    return 0;
}

int logistix_transfer_changed(fe_hotspot* spot) {
    if (!spot || logistix_loadout_mode) return 0;
    // The value is cut to -1, 0 or 1, where 0 means all.
    logistix_pod_move(logistix_item_at(logistix_selected_row), spot->value < 0 ? -1 : spot->value > 0 ? 1 : 0);
    lx_refresh();
    return 0;
}

int logistix_slot_changed(fe_hotspot* spot) {
    if (!spot || !logistix_loadout_mode) return 0;
    logistix_slot_step(logistix_item_at(logistix_selected_row), spot->value < 0 ? -1 : 1);
    lx_refresh();
    return 0;
}

int logistix_transfer_box(fe_hotspot* spot) {
    if (!spot || !gamer) return 0;
    // The spot's value tells the two buttons apart: 1 gives the load up, the other commits it.
    if (spot->value == 1)
        gamer->clear_transfer_list();  // the pod's load is given up
    else
        gamer->commit_transfer_list();
    // The choice ends with the pod's list; the item list and the bays are then redrawn from the
    // changed stores.
    logistix_selected_row = -1;
    lx_clear_box();
    logistix_item_list();
    logistix_bay_labels();
    logistix_bay_levels();
    return 0;
}

void logistix_amount_box() {
    char text[24];
    std::snprintf(text, sizeof text, "%d", logistix_amount);
    // The old figure is wiped first, or going from 100 to 99 would leave a digit behind.
    fe_restore_background(300, 480, 16, 57);
    fe_set_colour(lxc_grey);
    fe_text_right(300, 536, text);
}

void logistix_bay_labels() {
    // -1 off the carrier or for an item without a bay, which matches no row.
    const int marked = lx_hold_row(logistix_item_at(logistix_selected_row));
    int k = 0;
    for (int row = 0; row < logistix_holder_rows(); ++row) {
        if (logistix_holder_capacity(row) == 0) continue;
        // k counts shown rows only, so a skipped bay leaves no gap: rows 0, 1 and 3 land at 90,
        // 115 and 140. logistix_bay_levels must skip the same rows to stay in line.
        const int y = 90 + 25 * k++;
        fe_restore_background(y, 340, 16, 110);
        fe_set_colour(row == marked ? lxc_yellow : lxc_grey);
        fe_text_left(y, 340, lx_holder_label(row));
    }
}

void logistix_bay_levels() {
    int k = 0;
    for (int row = 0; row < logistix_holder_rows(); ++row) {
        const int capacity = logistix_holder_capacity(row);
        if (capacity == 0) continue;
        const int y = 90 + 25 * k++;
        const int free = logistix_holder_free(row);
        char text[24];
        std::snprintf(text, sizeof text, "%d", free);
        fe_restore_background(y, 550, 16, 41);
        fe_set_colour(logistix_level_colour(free, capacity));
        fe_text_right(y, 590, text);
        // The slider takes the free share in percent: 250 free of 1000 gives 25. The product is
        // made in 64 bits so that it can't overflow first.
        logistix_slider(logistix_bay_frame, logistix_bay_fill, y, 452,
                        capacity > 0 ? int(int64_t(free) * 100 / capacity) : 0);
    }
}

void logistix_load_category_buttons() {
    logistix_free_category_buttons();
    for (int c = 0; c < logistix_category_count; ++c)
        for (int state = 0; state < 2; ++state) {
            char name[16];
            // File names count categories from 1, so category 0 in state 1 is lxbut11.bmp.
            std::snprintf(name, sizeof name, "lxbut%d%d.bmp", c + 1, state);
            logistix_category_buttons[c][state].load(nullptr, name);
        }
}

void logistix_free_category_buttons() {
    for (auto& pair : logistix_category_buttons)
        for (fe_bitmap& b : pair) b.release();
}

void logistix_finances_line() {
    if (!gamer) return;
    char text[96];
    std::snprintf(text, sizeof text, "%s %lld", msgtree_lookup("LOGISTIX_FINANCES"), static_cast<long long>(gamer->credits));
    fe_restore_background(400, 45, 15, 256);
    fe_set_colour(lxc_finance);
    fe_text_centre(400, 172, text);
}

void logistix_reset() {
    lx_release_page_bitmaps();
    logistix_power_frame.release();
    logistix_power_fill.release();
    logistix_loadout_button.release();
    logistix_tab_marker.release();
    launch_unit_buttons(0);
    logistix_category = 0;
    logistix_first_item = 0;
    logistix_loadout_mode = false;
    logistix_loadout_items.clear();
    logistix_selected_row = -1;
    logistix_amount = 0;
    logistix_at_base = false;
    logistix_systems_release();
    // -1 means no system is chosen, which logistix_quote_clicked tests before it redraws a row.
    logistix_system = logistix_system_row = -1;
    logistix_strip_first = logistix_list_page = logistix_engineer_first = 0;
    logistix_last_type_button = -1;
    // Needs an explicit reset because logistix_note_service_time only ever raises it.
    logistix_service_minutes = 0;
}
