// TRADCOM: the trade page (the market's goods by category, buying, selling
// and hiring, the holds' levels), the information page (the planet, its
// star system and the place), and the contraband search on entry.
#include "frontend/tradcom.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/core.h"
#include "frontend/logistix.h"
#include "frontend/shell.h"
#include "frontend/stand_ins.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"

// Runs the trade screen: it lists a category of goods, buys and sells one unit at a time, shows
// free room in the holds and has a second page about the place. Entering the screen binds the
// market and searches for contraband before the first list is drawn. Each click goes through the
// rules half, which checks the deal and then changes stock, credits and cargo, and the screen half
// then redraws the traded row, the finances, the levels and the information box. The category, the
// first visible item and the boxed item are file-wide state that these drawing and click functions
// share, so a row number means an item only together with tradcom_first_item.
int tradcom_category = 0;
// This moves with scrolling and is the item in row 0, not the category's first item.
// tradcom_last_item stays at the category's end, so together they tell which rows are filled.
int tradcom_first_item = 0;
int tradcom_last_item = 0;
// The item now drawn in the information box, -1 for none. tradcom_info_box returns at once when
// asked for this same item, so code that wants a redraw must change it first.
int tradcom_info_item = -1;
int tradcom_page = 0;
// Indexed by item number and guarded only by tc_valid_item, so item_row_count must not grow beyond
// this size.
int tradcom_needed[462] = {};
fe_font_record tradcom_info_font;
fe_bitmap tradcom_buttons[3][2];
fe_bitmap tradcom_slider_frame, tradcom_slider_fill;

namespace {

constexpr uint32_t tc_white = 0xffffffffu, tc_grey = 0xffaaaaaau, tc_dark = 0xff5a5f64u;
constexpr int tc_first_personnel = 455, tc_last_personnel = 458;
// Both ends belong to the range: the confiscation loops run from the first up to and including the
// last.
constexpr int tc_first_contraband = 416, tc_last_contraband = 434;
constexpr int tc_list_top = 110, tc_row_step = 15;
constexpr int tc_box_top = 350, tc_box_left = 340;
constexpr int tc_spare_fighter = 168, tc_spare_shuttle = 225;
constexpr int tc_shuttle_seats = 20, tc_vehicle_seats = 4;
constexpr int tc_transporter_space = 1500;
constexpr int tc_no_slot = 255;  // a crew search that found nobody

// The class table of the sell factor: per class the lowest and highest cut in percent.
constexpr int tc_cut_low[8] = {2, 5, 5, 5, 5, 10, 10, 0};
// The market's variation picks a point between the two tables, so each entry here must be at least
// its partner in tc_cut_low. The two tables and the limit of 8 in tradcom_sell_factor must change
// together.
constexpr int tc_cut_high[8] = {5, 10, 10, 15, 15, 15, 15, 0};

// The personnel items and their slots.
struct tc_crew_kind {
    // The slots of a kind run from first to first + count - 1, both included.
    int item, first, count;
};
// The ranges follow each other without overlap: 17 to 36, 37 to 56, 57 to 76 and 77 to 116. The
// counts match the limits of 20 and 40 in tradcom_overflow and must not exceed the 40 entries of
// alive_before in tradcom_add_to_holder.
constexpr tc_crew_kind tc_crew_kinds[4] = {{455, 17, 20}, {456, 37, 20}, {457, 57, 20}, {458, 77, 40}};

// Returns null for any item that isn't one of the four personnel items; tradcom_add_to_holder uses
// that to tell goods from people.
const tc_crew_kind* tc_crew_kind_of(int item) {
    for (const tc_crew_kind& k : tc_crew_kinds)
        if (k.item == item) return &k;
    return nullptr;
}

bool tc_valid_item(int item) { return item >= 0 && item < item_row_count; }
bool tc_is_personnel(int item) { return item >= tc_first_personnel && item <= tc_last_personnel; }

// Gives 0 for an unknown item or a missing row, which tradcom_overflow reads as "takes no room".
int tc_unit_size(int item) {
    const item_entry* row = tc_valid_item(item) ? item_row(item) : nullptr;
    return row ? row->unit_size() : 0;
}

// An item without a row comes back as 0, the same value as a real category 0, so the result can't
// be used to test whether an item exists.
int tc_hold_category(int item) {
    const item_entry* row = tc_valid_item(item) ? item_row(item) : nullptr;
    return row ? row->hold_category() : 0;
}

// The player's own craft (shuttle or vehicle) number, -1 none.
int tc_player_craft() {
    // Every craft array here is indexed by 0 to 15, so anything outside that becomes -1 and
    // callers need only test the sign.
    const int i = gamer ? gamer->craft_index : -1;
    return i >= 0 && i < 16 ? i : -1;
}

// A fixed text field up to its first NUL.
std::string tc_field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Null when the current region index is out of range; callers must test it, as tradcom_place and
// the information page do.
const nav_region* tc_region() {
    return fe_current_region >= 0 && fe_current_region < int(nav_regions.size()) ? &nav_regions[size_t(fe_current_region)]
                                                                                  : nullptr;
}

const nav_system* tc_system() {
    return fe_current_system >= 0 && fe_current_system < int(nav_systems.size())
               ? &nav_systems[size_t(fe_current_system)]
               : nullptr;
}

const char* tc_item_name(int item) { return logistix_item_name(item); }

// The holders of the selected unit: label, capacity and free space.
struct tc_holder {
    const char* label;
    int capacity, free;
};

// Builds the list afresh from the cached ship kind and craft index. Labels and levels both call it
// and place entry k by its position, so the order here is the order on screen. It is empty without
// a player.
std::vector<tc_holder> tc_holders() {
    std::vector<tc_holder> h;
    if (!gamer) return h;
    const AssetClass* a = player_asset_class();
    const int i = fe_craft_index_cache >= 0 && fe_craft_index_cache < 16 ? fe_craft_index_cache : -1;
    switch (fe_ship_kind_cache) {
        case 0: {
            // An asset without bays of a kind shows them at capacity 0.
            const int cargo = a && a->cargo_bay_count() > 0 ? a->cargo_bay_capacity() / a->cargo_bay_count() : 0;
            const int weapon = a && a->weapon_bay_count() > 0 ? a->weapon_bay_capacity() / a->weapon_bay_count() : 0;
            h.push_back({"CARGO BAY 1:", cargo, gamer->bay_free_space(0)});
            h.push_back({"CARGO BAY 2:", cargo, gamer->bay_free_space(1)});
            h.push_back({"WEAPON BAY 1:", weapon, gamer->bay_free_space(2)});
            h.push_back({"WEAPON BAY 2:", weapon, gamer->bay_free_space(3)});
            break;
        }
        case 2: {
            // With capital_command at 1 the player's asset is the carrier, so the craft's own
            // class is looked up in it by index. Otherwise the player's asset class itself
            // supplies the capacity.
            const AssetClass* own = a && gamer->capital_command == 1 && i >= 0 ? a->sc_at(i) : a;
            h.push_back({"CARGO BAY", own ? own->cargo_bay_capacity() : 0, i >= 0 ? gamer->sc_free_space(i) : 0});
            // Seats are shown like a hold: 20 seats with 3 crew counted leaves 17 free.
            h.push_back({"CREW", tc_shuttle_seats, i >= 0 ? tc_shuttle_seats - tradcom_craft_crew(i) : 0});
            break;
        }
        case 3: {
            const AssetClass* own = a && gamer->capital_command == 1 && i >= 0 ? a->oc_at(i) : a;
            h.push_back({"CARGO BAY", own ? own->cargo_bay_capacity() : 0, i >= 0 ? gamer->oc_free_space(i) : 0});
            break;
        }
        case 4: h.push_back({"CARGO BAY", tc_transporter_space, gamer->transporter_free_space()}); break;
        default: {
            // Other ship kinds have no free-space query here, so the free figure stays 0 and only
            // the capacity comes from a class, falling back to the player's own.
            const AssetClass* own = logistix_craft_class(fe_ship_kind_cache, i);
            if (!own) own = a;
            h.push_back({"CARGO BAY", own ? own->cargo_bay_capacity() : 0, 0});
            break;
        }
    }
    return h;
}

// Where holder k's label goes.
void tc_holder_at(int k, int count, int* y, int* x) {
    *y = 350 + 25 * (k / 2);
    *x = count == 1 ? 105 : k % 2 == 0 ? 35 : 175;
}

// Updates only what one traded unit can change, without rebuilding the list, so the row buttons
// and the scroll position stay.
void tc_redraw_after_trade(int item) {
    const int row = item - tradcom_first_item;
    // The item may lie outside the visible rows, in which case there is no row to refresh.
    if (row >= 0 && row < tradcom_rows) tradcom_row(row, true);
    fe_font_select(nullptr);
    logistix_finances_line();
    tradcom_hold_levels();
    // The box usually shows this very item already, and tradcom_info_box would skip it. Forgetting
    // the item first makes it draw the figures after the trade.
    tradcom_info_item = -1;
    tradcom_info_box(item);
}

// The label and value of one line of the information box or page.
void tc_line(int y, int label_x, int value_x, const char* label, const char* value) {
    fe_text_left(y, label_x, label);
    fe_text_right(y, value_x, value);
}

// Categories 0 to 4 name a bay or the crew quarters directly. Everything else is told apart by
// item number: the spare fighter, the spare shuttle, and the tank for the rest.
const char* tc_storage_key(int item) {
    switch (tc_hold_category(item)) {
        case 0: return "TRADCOM_CBAY1";
        case 1: return "TRADCOM_CBAY2";
        case 2: return "TRADCOM_WBAY1";
        case 3: return "TRADCOM_WBAY2";
        case 4: return "TRADCOM_CREWQTRS";
        default: return item == tc_spare_fighter ? "TRADCOM_FCBAY" : item == tc_spare_shuttle ? "TRADCOM_SCBAY" : "TRADCOM_FTANK";
    }
}

void tc_release_bitmaps() {
    for (auto& pair : tradcom_buttons)
        for (fe_bitmap& b : pair) b.release();
    tradcom_slider_frame.release();
    tradcom_slider_fill.release();
}

// The contraband of a shuttle's or vehicle's cargo (the records are packed:
// their counts are read and written in place, never by reference).
int tc_take_shuttle_cargo(int s) {
    int taken = 0;
    for (int item = tc_first_contraband; item <= tc_last_contraband; ++item)
        if (gamer->sc[s].cargo[item] != 0) {
            gamer->sc[s].cargo[item] = 0;
            ++taken;
        }
    return taken;
}

int tc_take_vehicle_cargo(int o) {
    int taken = 0;
    for (int item = tc_first_contraband; item <= tc_last_contraband; ++item)
        if (gamer->oc[o].cargo[item] != 0) {
            gamer->oc[o].cargo[item] = 0;
            ++taken;
        }
    return taken;
}

// The notice of a search that took something: the box over a saved copy of
// the screen until its button is clicked.
void tc_violation_notice() {
    if (!gfx) return;
    fe_bitmap box, button, saved;
    box.load(nullptr, "iibox.bmp");
    button.load(nullptr, "srb01.bmp");
    // The copy must be grabbed before the box is drawn, since it is what wipes the box off again
    // at the end.
    saved.grab_screen(0, 0, 480, 640);
    const int top = 220 - box.height / 2, left = 320 - box.width / 2;
    box.blit(top, left, true);
    fe_font_select(nullptr);
    fe_set_colour(tc_grey);
    fe_text_centre(top + 70, 320, msgtree_lookup("TRADCOM_VIOLATION"));
    // Old spots are cleared before the button is added, so only the button answers while the
    // notice stands. tradcom_enter therefore runs the search before it creates the page tabs,
    // which would be lost here.
    fe_clear_layers(1, true);
    fe_bitmap_button(&button, top + 150, left + 180, 1, 1, nullptr);
    // The loop also ends when loop_exit_state is set, so that a request to leave isn't held up by
    // an unclicked notice.
    while (fe_run_loop(0) != 1 && loop_exit_state == 0) {
    }
    saved.blit(0, 0, false);
    fe_clear_layers(1, true);
    saved.release();
    button.release();
    box.release();
}

}  // namespace

// ---- the rules ----

int loadout_cargo_count(int, int index, int item) {
    if (!gamer || !tc_valid_item(item)) return 0;
    const bool craft = index >= 0 && index < 16;
    switch (fe_ship_kind_cache) {
        case 0: return gamer->get_item_count(item);
        case 2:
            // These items are counted through the player's own item count even when a shuttle is
            // selected, not through the shuttle's cargo array.
            if (item >= 445 && item <= 461) return gamer->get_item_count(item);
            return craft ? gamer->sc[index].cargo[item] : 0;
        case 3: return craft ? gamer->oc[index].cargo[item] : 0;
        case 4: return gamer->get_transporter_count(item);
        default: return 0;
    }
}

// Count that buying and selling rely on. Unlike loadout_cargo_count it follows fe_ship_type and
// the player's actual craft, not the cached selection, and it reads personnel from the player's
// item count in both craft types.
int tradcom_held(int item) {
    if (!gamer || !tc_valid_item(item)) return 0;
    const int i = tc_player_craft();
    switch (fe_ship_type()) {
        case 0: return gamer->get_item_count(item);
        case 2:
            if (tc_is_personnel(item)) return gamer->get_item_count(item);
            return i >= 0 ? gamer->sc[i].cargo[item] : 0;
        case 3:
            if (tc_is_personnel(item)) return gamer->get_item_count(item);
            return i >= 0 ? gamer->oc[i].cargo[item] : 0;
        default: return 0;
    }
}

// Counts the people who are both in the shuttle's location and on its duty, as crew or as
// hijackers. Someone passing through with another duty isn't counted, and a person adds at most
// one.
int tradcom_craft_crew(int shuttle) {
    if (!gamer || shuttle < 0 || shuttle >= 16) return 0;
    int n = 0;
    for (int slot = 0; slot < personnel_slot_count; ++slot) {
        const PERSON_CLASS* p = gamer->person(slot);
        // Shuttle s is location 75 + s, the same numbering that tradcom_add_to_holder uses to
        // place the hired.
        if (!p || p->location_id != 75 + shuttle) continue;
        n += p->duty == duty_code::shuttle_crew_first + shuttle || p->duty == duty_code::hijacked_shuttle_first + shuttle;
    }
    return n;
}

// Tells how much of a change can't be done, 0 when all of it can. For a positive count it is the
// number of units that don't fit; for a negative one it is the shortfall as a negative number, so
// removing 5 from a held 3 gives -2.
int tradcom_overflow(int item, int count) {
    if (!gamer || !tc_valid_item(item) || count == 0) return 0;
    const int type = fe_ship_type();
    if (type == 0) return gamer->item_overflow(item, count);
    const int i = tc_player_craft();
    // With no usable craft every unit of an addition is refused, while a removal reports no
    // shortfall.
    if ((type != 2 && type != 3) || i < 0) return count > 0 ? count : 0;  // nothing fits
    if (count < 0) {
        const int held = tradcom_held(item);
        return held + count < 0 ? held + count : 0;
    }
    if (tc_hold_category(item) == 4) {
        // A free place of the kind aboard the carrier, and a free seat in the craft.
        int places = 0;
        switch (item) {
            case 455: places = 20 - gamer->count_system_engineers(); break;
            case 456: places = 20 - gamer->count_flight_engineers(); break;
            case 457: places = 20 - gamer->count_medics(); break;
            case 458: places = 40 - gamer->count_marines(); break;
            case 459: places = 40 - gamer->count_guests(); break;
            case 460: places = 40 - gamer->count_prisoners(); break;
            default: break;
        }
        const int seats = type == 2 ? tc_shuttle_seats : tc_vehicle_seats;
        int aboard = 0;
        // Asks for crew member 0, 1, 2 and so on until the search finds nobody; the number reached
        // is the number aboard. The seat limit stops the loop in a full craft.
        while (aboard < seats && (type == 2 ? gamer->find_sc_crew(i, aboard) : gamer->find_oc_crew(i, aboard)) != tc_no_slot)
            ++aboard;
        // The tighter limit decides. With 3 places left, 20 seats and 18 aboard, 2 fit, so a
        // request for 4 returns 2. The lower bound of 0 covers counts already above the limit.
        const int fit = std::max(0, std::min(places, seats - aboard));
        return count > fit ? count - fit : 0;
    }
    const int unit = tc_unit_size(item);
    if (unit <= 0) return 0;  // takes no room
    // Worked in 64 bits so that a large count times a large unit can't overflow.
    const int64_t need = int64_t{count} * unit;
    const int64_t free = type == 2 ? gamer->sc_free_space(i) : gamer->oc_free_space(i);
    if (need <= free) return 0;
    // Rounds a partly covered unit up to a whole one. For 5 units of size 10 with 25 free, the
    // excess of 25 gives 25 / 10 + 1 = 3 refused, and 2 fit. The cap keeps the answer from
    // exceeding what was asked.
    return int(std::min<int64_t>((need - free) / unit + 1, count));
}

// Applies a change without testing room, price or stock, so callers check first, as
// tradcom_buy_one and tradcom_sell_one do. A negative count removes. For type 0 everything goes
// through the player's item count; in a craft, goods go to its cargo array and personnel still go
// through the item count.
void tradcom_add_to_holder(int item, int count) {
    if (!gamer || !tc_valid_item(item) || count == 0) return;
    const int type = fe_ship_type();
    const tc_crew_kind* kind = tc_crew_kind_of(item);
    if (type == 0) {
        gamer->change_item_count(item, count);
        // The hired come aboard to their quarters, without a duty.
        for (int slot = kind ? kind->first : 0; kind && slot < kind->first + kind->count; ++slot) {
            PERSON_CLASS* p = gamer->person(slot);
            // Living people who already have a location are skipped, so crew hired earlier keep
            // their posts and duties.
            if (!p || !p->is_alive() || p->get_location()) continue;
            gamer->place_person(slot, p->home_location(0));
            gamer->set_person_duty(slot, duty_code::none);
        }
        return;
    }
    const int i = tc_player_craft();
    if ((type != 2 && type != 3) || i < 0) return;
    if (!kind) {
        if (type == 2)
            gamer->sc[i].cargo[item] = int16_t(std::clamp(gamer->sc[i].cargo[item] + count, 0, 32767));
        else
            gamer->oc[i].cargo[item] = int16_t(std::clamp(gamer->oc[i].cargo[item] + count, 0, 32767));
        return;
    }
    // The hired join the craft's crew.
    bool alive_before[40] = {};
    for (int k = 0; k < kind->count; ++k) {
        const PERSON_CLASS* p = gamer->person(kind->first + k);
        alive_before[k] = p && p->is_alive();
    }
    gamer->change_item_count(item, count);
    for (int k = 0; k < kind->count; ++k) {
        const int slot = kind->first + k;
        const PERSON_CLASS* p = gamer->person(slot);
        if (!p || !p->is_alive() || alive_before[k]) continue;
        // Shuttles take locations 75 to 90 and vehicles 91 to 106, one per craft, so the bases
        // depend on there being 16 of each. The duty code is offset by the same craft index.
        gamer->place_person(slot, type == 2 ? 75 + i : 91 + i);
        gamer->set_person_duty(slot, type == 2 ? duty_code::shuttle_crew_first + i : duty_code::vehicle_crew_first + i);
    }
}

// Recounts from zero the parts that damaged components still call for, over the ship and its
// craft. tradcom_list runs it before drawing, because tradcom_row only reads the totals.
void tradcom_compute_needed() {
    std::fill(std::begin(tradcom_needed), std::end(tradcom_needed), 0);
    if (!gamer) return;
    auto add = [](int component) {
        const component_record* c = gamer->component(component);
        const system_entry* row = c ? system_row(c->type) : nullptr;
        if (!row) return;
        // The clamp to 20 keeps a bad part count in the table from reading past the parts lists.
        const int parts = std::clamp<int>(row->part_count, 0, 20);
        for (int j = 0; j < parts; ++j) {
            if (c->parts_needed[j] == 0) continue;
            // The first part entry isn't an item number and must be translated by
            // logistix_part_item; the others are used as item numbers directly.
            const int item = j == 0 ? logistix_part_item(row->parts[0]) : row->parts[j];
            if (tc_valid_item(item)) tradcom_needed[item] += c->parts_needed[j];
        }
    };
    // Components 0 to 64 are counted without any craft check; those of the craft are added below
    // by their own ranges.
    for (int c = 0; c < 65; ++c) add(c);
    const AssetClass* a = player_asset_class();
    // Entry 0 is only a filler so that types 1 to 3 can index the array. Each count is cut to 16,
    // the range the craft indices keep to elsewhere.
    const int counts[4] = {0, a ? std::min(a->fc_count(), 16) : 0, a ? std::min(a->sc_count(), 16) : 0,
                           a ? std::min(a->oc_count(), 16) : 0};
    for (int type = 1; type <= 3; ++type)
        for (int index = 0; index < counts[type]; ++index) {
            const int status = type == 1 ? gamer->fc[index].status : type == 2 ? gamer->sc[index].status : gamer->oc[index].status;
            int first = 0, last = -1;
            // A destroyed craft asks for no parts, and a craft without a component range is passed
            // over.
            if (status == craft_destroyed || !logistix_component_range(type, index, &first, &last)) continue;
            for (int c = first; c <= last; ++c) add(c);
        }
}

double tradcom_sell_factor(int item) {
    const item_entry* row = tc_valid_item(item) ? item_row(item) : nullptr;
    // A class outside the table sells as class 0.
    const int k = row && row->index_number < 8 ? row->index_number : 0;
    const market* m = gamer ? market_from_handle(gamer->market) : nullptr;
    const double r = m ? std::clamp<double>(m->variation, 0.0, 1.0) : 0.0;
    return 1.0 - (tc_cut_low[k] + (tc_cut_high[k] - tc_cut_low[k]) * r) * 0.01;
}

int64_t tradcom_sale_value(int item) {
    if (!gamer) return 0;
    // The cast drops the fraction, so a factor of 0.965 on a price of 101 pays 97, not 97.465.
    return static_cast<int64_t>(tradcom_sell_factor(item) * static_cast<double>(gamer->market_price(item)));
}

// Returns the message key of the first obstacle, in the order credits, room, stock, so only one
// reason is reported when several apply. Null means the purchase may go ahead, but it is also the
// answer for an invalid item.
const char* tradcom_buy_refusal(int item) {
    if (!gamer || !tc_valid_item(item)) return nullptr;
    const bool crew = tc_is_personnel(item);
    if (gamer->credits < gamer->market_price(item)) return crew ? "TRADCOM_MSG8" : "TRADCOM_MSG9";
    if (tradcom_overflow(item, 1) != 0) return crew ? "TRADCOM_MSG10" : "TRADCOM_MSG11";
    if (gamer->market_stock(item) <= 0) return crew ? "TRADCOM_MSG12" : "TRADCOM_MSG13";
    return nullptr;
}

const char* tradcom_buy_one(int item) {
    if (!gamer || !tc_valid_item(item)) return nullptr;
    // All checks come before the first change, so a refused purchase leaves stock, credits and
    // cargo untouched.
    if (const char* refusal = tradcom_buy_refusal(item)) return refusal;
    gamer->change_market_stock(item, -1);
    gamer->credits -= gamer->market_price(item);
    tradcom_add_to_holder(item, 1);
    return nullptr;
}

const char* tradcom_sell_one(int item) {
    if (!gamer || !tc_valid_item(item)) return nullptr;
    if (tradcom_held(item) <= 0) return "TRADCOM_MSG15";
    // The value is fixed before the stock goes up, so the unit being sold can't influence its own
    // price.
    const int64_t value = tradcom_sale_value(item);
    gamer->change_market_stock(item, 1);
    gamer->credits += value;
    tradcom_add_to_holder(item, -1);
    return nullptr;
}

// Builds the menu in display order; tradcom_category_menu turns the chosen position back into a
// category through this same list. Category 5 is left out for castes 0, 2 and 6 unless career is
// 0: caste 2 with career 1 gets 0, 1, 2, 3, 4, 6.
std::vector<int> tradcom_menu_categories() {
    std::vector<int> entries;
    if (!gamer) return entries;
    const bool law_abiding = gamer->caste == 0 || gamer->caste == 2 || gamer->caste == 6;
    const bool commander = gamer->career == 0;
    for (int c = 0; c <= 6; ++c)
        if (c != 5 || !law_abiding || commander) entries.push_back(c);
    // Personnel needs both career 0 and ship type 0, so it isn't offered from a shuttle or
    // vehicle.
    if (commander && fe_ship_type() == 0) entries.push_back(tradcom_personnel);
    return entries;
}

int tradcom_first_category() {
    if (!gamer) return 0;
    const int caste = gamer->caste;
    return caste == 0 || caste == 1 || caste == 2 || caste == 6 ? 2 : 0;
}

void tradcom_category_items(int category, int* first, int* last) {
    if (category == tradcom_personnel) {
        *first = tc_first_personnel;
        *last = tc_last_personnel;
        return;
    }
    // Out-of-range categories are pulled to the nearest valid one, so the table is never read
    // outside its bounds.
    const logistix_item_range& r = logistix_categories[std::clamp(category, 0, logistix_category_count - 1)];
    *first = r.first;
    *last = r.last;
}

// Searches the region's points first and its base points second, so a name in both lists is
// reported as a plain point. is_base may be null and is written only on a match, so callers should
// set it beforehand.
const nav_point* tradcom_place(bool ignore_case, bool* is_base) {
    const nav_region* r = tc_region();
    const std::string_view here = fe_player_location();
    if (!r || here.empty()) return nullptr;
    for (int i = 0; i < r->point_count(); ++i)
        if (const nav_point* p = r->point(i); p && fe_location_names(p->name, here, ignore_case)) {
            if (is_base) *is_base = false;
            return p;
        }
    for (int i = 0; i < r->base_point_count(); ++i)
        if (const nav_point* p = r->base_point(i); p && fe_location_names(p->name, here, ignore_case)) {
            if (is_base) *is_base = true;
            return p;
        }
    return nullptr;
}

// Must run before prices or stock are read, which is why tradcom_enter starts with it. The first
// point whose name matches wins, and when none does the present binding stays.
void tradcom_bind_market() {
    if (!gamer) return;
    const std::string_view here = fe_player_location();
    for (size_t i = 0; i < nav_points.size(); ++i)
        if (fe_location_names(nav_points[i].name, here, false)) {
            // A saved game keeps no binding: the market of the place is bound again.
            if (market_from_handle(gamer->market) != markets::at(int(i))) gamer->set_market_base(int(i));
            return;
        }
}

// For a draw from 0 to 99, 21 and up mean a search, so 79 draws in 100 lead to one.
bool tradcom_pod_searched(int draw) { return draw > 20; }

// Takes the contraband and returns the number of kinds removed, counted separately for each
// holder. Only castes 0 and 2 are searched, and race 1 is exempt. A pod_draw of 0 or more fixes
// the outcome of the pod search; a negative one rolls it.
int tradcom_confiscate(int pod_draw) {
    if (!gamer || gamer->race == 1 || (gamer->caste != 0 && gamer->caste != 2)) return 0;
    // A location that names no place of the region is not searched.
    const nav_point* place = tradcom_place(false);
    // Places that allow special goods don't search at all.
    if (!place || place->allows_special_goods()) return 0;
    int taken = 0;
    if (fe_ship_kind_cache == 0) {
        // Rolled once before the loop, so the transfer goods are searched for every item or for
        // none.
        const bool pod = tradcom_pod_searched(pod_draw >= 0 ? pod_draw : crt::rand() % 100);
        for (int item = tc_first_contraband; item <= tc_last_contraband; ++item) {
            if (const int n = gamer->get_item_count(item); n > 0) {
                gamer->change_item_count(item, -n);
                ++taken;
            }
            if (pod && gamer->transfer[item] > 0) {
                gamer->change_transfer(item, -gamer->transfer[item]);
                ++taken;
            }
        }
        // Only craft that are aboard are searched; those away keep their cargo.
        for (int i = 0; i < 16; ++i) {
            if (logistix_craft_aboard(2, i)) taken += tc_take_shuttle_cargo(i);
            if (logistix_craft_aboard(3, i)) taken += tc_take_vehicle_cargo(i);
        }
    } else if (fe_ship_kind_cache == 2 && fe_craft_index_cache >= 0 && fe_craft_index_cache < 16) {
        const int s = fe_craft_index_cache;
        taken += tc_take_shuttle_cargo(s);
        // A vehicle index below 16 means the shuttle carries that vehicle, whose cargo is then
        // searched too.
        if (const int o = gamer->sc[s].oc; o < 16) taken += tc_take_vehicle_cargo(o);
    }
    // One violation and one log entry are recorded however much was found; a search that takes
    // nothing leaves no trace.
    if (taken > 0) {
        gamer->add_violation(1);
        gamer->log_event("", msgtree_lookup("TRADCOM_VIOLATION"));
    }
    return taken;
}

void tradcom_violation_check() {
    if (tradcom_confiscate(-1) > 0) tc_violation_notice();
}

// The kind must be chosen first because letters repeat: 'M' is mineral for kind 0 but moderate for
// kind 1, and 'C' is calm for kind 1 but cold for kind 2. Unlisted letters give the unknown key.
const char* tradcom_letter_key(int kind, char letter) {
    switch (kind) {
        case 0:
            switch (letter) {
                case 'B': return "TRADCOM_BIOLOGICAL";
                case 'G': return "TRADCOM_GAS";
                case 'M': return "TRADCOM_MINERAL";
                case 'W': return "TRADCOM_WATER";
                default: return "TRADCOM_UNKNOWN";
            }
        case 1:
            switch (letter) {
                case 'C': return "TRADCOM_CALM";
                case 'M': return "TRADCOM_MODERATE";
                case 'V': return "TRADCOM_VIOLENT";
                default: return "TRADCOM_UNKNOWN";
            }
        default:
            switch (letter) {
                case 'C': return "TRADCOM_COLD";
                case 'H': return "TRADCOM_HOT";
                case 'T': return "TRADCOM_TEMPERATE";
                default: return "TRADCOM_UNKNOWN";
            }
    }
}

// ---- the screen ----

int tradcom_screen() {
    if (fe_stand_in_player) return fe_stand_in_player(screen_trade);
    // Without a renderer, or on the text console, nobody sees the screen.
    if (!gfx || console_mode || !gamer) return screen_3d_view;
    tradcom_enter();
    const int result = fe_run();
    tradcom_leave();
    return result;
}

// The order matters: the market is bound first, the backdrop is drawn before the search so that
// its notice saves a finished picture, and the tabs come after it. Fonts, slider and buttons must
// be loaded before tradcom_trade_page draws with them. tradcom_leave undoes the setup.
void tradcom_enter() {
    tradcom_bind_market();
    fe_screen_begin("tra-trad.bmp");
    fe_clear_layers(1, true);
    if (gamer) gamer->compute_hold_space();
    tradcom_violation_check();
    fe_font_create(fe_screen_font);
    fe_font_create(tradcom_info_font);
    tradcom_slider_frame.load_keyed(nullptr, "slider05.bmp");
    tradcom_slider_fill.load(nullptr, "slider06.bmp");
    logistix_load_category_buttons();
    if (fe_hotspot* s = fe_area_button(428, 53, 460, 136, 1, 0, tradcom_tab_clicked)) s->flags |= fe_spot_hover_callback;
    if (fe_hotspot* s = fe_area_button(428, 136, 460, 220, 1, 1, tradcom_tab_clicked)) s->flags |= fe_spot_hover_callback;
    // A spot with value -1 and no area. tradcom_tab_clicked passes it to fe_highlight and then
    // stops, so it never switches the page.
    if (fe_hotspot* s = fe_hotspot_push(1, 0, 0, 0, 0, -1, nullptr, tradcom_tab_clicked)) s->flags |= fe_spot_passive;
    for (int kind = 0; kind < 3; ++kind)
        for (int state = 0; state < 2; ++state) {
            char name[24];
            std::snprintf(name, sizeof name, "tcbut%d%d.bmp", kind, state);
            tradcom_buttons[kind][state].load(nullptr, name);
        }
    tradcom_trade_page(false);
}

void tradcom_leave() {
    fe_clear_layers(1, true);
    logistix_free_category_buttons();
    fe_font_delete(fe_screen_font);
    fe_font_delete(tradcom_info_font);
    // Drops the selection so that no deleted font stays current.
    fe_font_select(nullptr);
    return_screen = active_screen;
    fe_release_shared_bitmaps();
    tc_release_bitmaps();
}

// Called for hovering as well as for clicks. Highlighting is done in both cases, but the page
// changes only with a button pressed and only to the page not already shown.
int tradcom_tab_clicked(fe_hotspot* spot) {
    if (!spot) return 0;
    fe_highlight(spot);
    if (spot->value < 0 || fe_pass_button == 0 || spot->value == tradcom_page) return 0;
    if (spot->value == 1)
        tradcom_info_page();
    else
        tradcom_trade_page(true);
    return 0;
}

void tradcom_trade_page(bool from_click) {
    // On entry the backdrop is already drawn by tradcom_enter; coming back from the information
    // page it has to be drawn again.
    if (from_click) fe_screen_begin("tra-trad.bmp");
    tradcom_page = 0;
    fe_clear_layers(2, true);
    // The list starts over at the player's first category, so a category chosen before visiting
    // the other page isn't kept.
    tradcom_list(tradcom_first_category(), true);
}

// Redraws the list and rebuilds its spots. With is_new the category changes, the scroll returns to
// its top and the headings are redrawn; without it only the row area is wiped, the argument is
// ignored and the scroll position stays.
void tradcom_list(int category, bool is_new) {
    tradcom_compute_needed();
    fe_font_select(nullptr);
    logistix_finances_line();
    tradcom_hold_labels();
    tradcom_hold_levels();
    tradcom_info_item = -2;  // forces the clearing
    tradcom_info_box(-1);
    if (is_new) {
        tradcom_category = category;
        tradcom_category_items(category, &tradcom_first_item, &tradcom_last_item);
        // Points the quantity column back at the player's own craft, in case the cached index was
        // left on another one.
        if (category != tradcom_personnel && gamer) fe_craft_index_cache = gamer->craft_index;
        fe_restore_background(40, 55, 311, 556);
        fe_font_select(&fe_screen_font);
        fe_set_colour(tc_white);
        fe_text_left(86, 55, msgtree_lookup("TRADCOM_IDESCRIPTION"));
        fe_text_right(86, 284, msgtree_lookup("TRADCOM_IPRICE"));
        if (category == tradcom_personnel) {
            fe_text_right(72, 390, msgtree_lookup("TRADCOM_CURRENT"));
            fe_text_right(86, 390, msgtree_lookup("TRADCOM_PERSONNEL"));
        } else {
            const std::string title = fe_ship_kind_cache == 0 ? "" : logistix_craft_title(fe_ship_kind_cache, fe_craft_index_cache);
            fe_text_right(72, 390, title.c_str());
            fe_text_right(86, 390, msgtree_lookup("TRADCOM_IQTY"));
        }
        fe_text_right(72, 580, msgtree_lookup("TRADCOM_STATION"));
        fe_text_right(86, 580, msgtree_lookup("TRADCOM_IQTY"));
        if (gfx) {
            gfx->drawLine2D(55, 100, 580, 100, tc_white);
            gfx->drawLine2D(55, 102, 580, 102, tc_white);
        }
        fe_font_select(nullptr);
    } else {
        fe_restore_background(tc_list_top, 55, 241, 546);
    }
    // Tabs sit on layer 1, list controls on layer 2 and row buttons on layer 3, so the list can be
    // rebuilt again and again while the tabs stay.
    fe_clear_layers(2, true);
    fe_bitmap& button = logistix_category_buttons[std::clamp(tradcom_category, 0, logistix_category_count - 1)][1];
    if (fe_hotspot* s = fe_bitmap_button(&button, 40, 230, 2, 0, tradcom_category_menu)) s->flags |= fe_spot_hover_callback;
    // The category's true start is fetched again because tradcom_first_item may have been scrolled
    // away from it; the up arrow is live only when the two differ.
    int first = 0, last = 0;
    tradcom_category_items(tradcom_category, &first, &last);
    fe_restore_background(105, 30, 36, 24);
    if (tradcom_first_item > first)
        fe_bitmap_button(&fe_arrows[0][1], 105, 30, 2, -tradcom_rows, tradcom_scroll);
    else
        fe_arrows[0][0].blit(105, 30, true);
    // Down while an item lies beyond the fifteen rows.
    if (tradcom_first_item + tradcom_rows <= tradcom_last_item)
        fe_bitmap_button(&fe_arrows[1][1], 121, 30, 2, tradcom_rows, tradcom_scroll);
    else
        fe_arrows[1][0].blit(121, 30, true);
    for (int r = 0; r < tradcom_rows; ++r) tradcom_row(r, false);
    if (fe_hotspot* s = fe_hotspot_push(3, 0, 0, 0, 0, -1, nullptr, tradcom_hover)) s->flags |= fe_spot_passive;
}

// Draws one row, and rows past the last item stay empty. A refresh wipes and rewrites the texts
// only; the buttons and their spots from the first drawing remain, since adding them again would
// pile up spots.
void tradcom_row(int row, bool refresh) {
    const int item = tradcom_first_item + row;
    if (!gamer || row < 0 || row >= tradcom_rows || item > tradcom_last_item) return;
    const int y = tc_list_top + tc_row_step * row;
    const int stock = gamer->market_stock(item);
    const int held = loadout_cargo_count(0, fe_craft_index_cache, item);
    // A row is bright when the item is in stock or held. The state only picks colour and picture;
    // the buttons respond either way, and the refusals explain why nothing happens.
    const int state = stock > 0 || held > 0 ? 1 : 0;
    if (!refresh) {
        const int first_kind = tradcom_category == tradcom_personnel ? 2 : 0;
        if (fe_hotspot* s = fe_bitmap_button(&tradcom_buttons[first_kind][state], y, 412, 3, row, tradcom_buy))
            s->flags |= fe_spot_hover_callback;
        // Personnel rows get no sell button, so from this list people can be hired but not sold.
        if (tradcom_category != tradcom_personnel)
            if (fe_hotspot* s = fe_bitmap_button(&tradcom_buttons[1][state], y, 460, 3, row, tradcom_sell))
                s->flags |= fe_spot_hover_callback;
    } else {
        fe_restore_background(y + 2, 55, 14, 340);
        fe_restore_background(y + 2, 510, 14, 75);
    }
    fe_font_select(nullptr);
    fe_set_colour(state ? tc_grey : tc_dark);
    char text[48];
    std::snprintf(text, sizeof text, "%d", stock);
    fe_text_right(y + 2, 580, text);
    fe_text_left(y + 2, 55, tc_item_name(item));
    std::snprintf(text, sizeof text, "%d", gamer->market_price(item));
    fe_text_right(y + 2, 284, text);
    const int needed = tc_valid_item(item) ? tradcom_needed[item] : 0;
    // When parts are needed the column reads needed first, then held: 3 needed and 1 held shows
    // 3/1.
    if (needed == 0)
        std::snprintf(text, sizeof text, "%d", held);
    else
        std::snprintf(text, sizeof text, "%d/%d", needed, held);
    fe_text_right(y + 2, 390, text);
}

int tradcom_scroll(fe_hotspot* spot) {
    if (!spot) return 0;
    int first = 0, last = 0;
    tradcom_category_items(tradcom_category, &first, &last);
    // The arrows carry -15 or 15 as their value. Clamping keeps a scroll up from passing the
    // category's first item, and the inner maximum keeps the bounds in order.
    tradcom_first_item = std::clamp(tradcom_first_item + spot->value, first, std::max(first, last));
    tradcom_list(tradcom_category, false);
    return 0;
}

// Glues the buttons of the allowed categories into two tall strips, one per state, lets the popup
// run on them and maps the chosen position back to its category.
int tradcom_category_menu(fe_hotspot* spot) {
    if (!spot || fe_pass_button == 0) return 0;
    const std::vector<int> entries = tradcom_menu_categories();
    const int count = int(entries.size());
    int h = 0, w = 0;
    for (int c : entries) {
        // Cells take the largest height and width found, so the position k * h holds for every
        // entry even when the pictures differ in size.
        h = std::max(h, logistix_category_buttons[c][0].height);
        w = std::max(w, logistix_category_buttons[c][0].width);
    }
    if (count == 0 || h <= 0 || w <= 0) return 0;
    fe_bitmap strip[2];
    for (int state = 0; state < 2; ++state) {
        fe_bitmap::create(strip[state], nullptr, h * count, w);
        for (int k = 0; k < count; ++k) {
            const fe_bitmap& b = logistix_category_buttons[entries[size_t(k)]][state];
            fe_bitmap::copy_part(strip[state], b, 0, 0, b.height, b.width, k * h, 0, false);
        }
    }
    const int chosen = fe_popup_strip(strip, 40, 230, count, 0, h, 40, 230, 40 + h * count, 230 + w);
    strip[0].release();
    strip[1].release();
    fe_wait_button_up();
    // The strip leaves its picture: the list is drawn again in any case.
    const int category = chosen >= 0 && chosen < count ? entries[size_t(chosen)] : tradcom_category;
    tradcom_list(category, true);
    return 0;
}

// Hovering comes here without a pressed button and only shows the item's details; a click buys one
// unit. The spot's value is a row, so the item depends on the present scroll position.
int tradcom_buy(fe_hotspot* spot) {
    if (!spot || !gamer) return 0;
    const int item = tradcom_first_item + spot->value;
    if (fe_pass_button == 0) {
        tradcom_info_box(item);
        return 0;
    }
    if (const char* refusal = tradcom_buy_one(item))
        tradcom_notice(msgtree_lookup(refusal));
    else
        tc_redraw_after_trade(item);
    return 0;
}

int tradcom_sell(fe_hotspot* spot) {
    if (!spot || !gamer) return 0;
    const int item = tradcom_first_item + spot->value;
    if (fe_pass_button == 0) {
        tradcom_info_box(item);
        return 0;
    }
    if (const char* refusal = tradcom_sell_one(item))
        tradcom_notice(msgtree_lookup(refusal));
    else
        tc_redraw_after_trade(item);
    return 0;
}

// Leaving a row passes -1, which clears the information box.
int tradcom_hover(fe_hotspot* spot) {
    if (!spot) return 0;
    tradcom_info_box(spot->hover ? tradcom_first_item + spot->value : -1);
    return 0;
}

void tradcom_info_box(int item) {
    // Hover calls can repeat for the same item, and this keeps the box from being redrawn each
    // time.
    if (item == tradcom_info_item) return;
    tradcom_info_item = item;
    fe_restore_background(tc_box_top, tc_box_left, 101, 291);
    if (!gamer || !tc_valid_item(item)) {
        // Whatever invalid value was asked for, such as one past the table, an empty box is always
        // recorded as -1.
        tradcom_info_item = -1;
        return;
    }
    const bool crew = tc_is_personnel(item);
    fe_font_select(&fe_screen_font);
    fe_set_colour(tc_grey);
    int y = tc_box_top;
    // Each call moves y down one line, so lines left out, as for crew or empty fields, leave no
    // gap.
    auto line = [&](const char* key, const char* value) {
        tc_line(y, tc_box_left, 580, msgtree_lookup(key), value);
        y += 14;
    };
    char text[64];
    line(crew ? "TRADCOM_CREWTYPE" : "TRADCOM_IITEM", tc_item_name(item));
    // Two figures in one field: what the market pays for the item, then what it charges.
    std::snprintf(text, sizeof text, "%lld/%lld", static_cast<long long>(tradcom_sale_value(item)),
                  static_cast<long long>(gamer->market_price(item)));
    line(crew ? "TRADCOM_CREWHIREFEE" : "TRADCOM_ITEMPRICE", text);
    line(crew ? "TRADCOM_CREWASSIGNMENT" : "TRADCOM_ISTORAGELOC", msgtree_lookup(tc_storage_key(item)));
    if (!crew) {
        std::snprintf(text, sizeof text, "%d", tc_unit_size(item));
        line("TRADCOM_IDISP", text);
    }
    // Without the item table (not loaded) there is no origin or system to show.
    if (const item_entry* row = item_row(item)) {
        if (const std::string origin = tc_field(row->item_type, sizeof row->item_type); !origin.empty())
            line("TRADCOM_ITECH", origin.c_str());
        if (const std::string system = tc_field(row->sys_component, sizeof row->sys_component); !system.empty())
            line("TRADCOM_ISYSTEM", system.c_str());
    }
    fe_font_select(nullptr);
}

void tradcom_notice(const char* text) {
    fe_font_select(nullptr);
    fe_set_colour(tc_grey);
    fe_tooltip_show(413, fe_align_x(172, 2, text ? text : ""), text);
}

void tradcom_hold_labels() {
    const std::vector<tc_holder> holders = tc_holders();
    fe_font_select(nullptr);
    fe_set_colour(tc_grey);
    for (size_t k = 0; k < holders.size(); ++k) {
        int y = 0, x = 0;
        tc_holder_at(int(k), int(holders.size()), &y, &x);
        // Wipes the label's own area first, since tradcom_list calls this again on every scroll.
        fe_restore_background(y, x, 14, 135);
        fe_text_left(y, x, holders[k].label);
    }
}

void tradcom_hold_levels() {
    const std::vector<tc_holder> holders = tc_holders();
    fe_font_select(nullptr);
    for (size_t k = 0; k < holders.size(); ++k) {
        int y = 0, x = 0;
        tc_holder_at(int(k), int(holders.size()), &y, &x);
        const tc_holder& h = holders[k];
        // The slider shows the free share, not the used one: 50 free of 200 gives 25. The clamp
        // covers free space below 0 or above the capacity, and a holder without capacity shows 0.
        const int percent = h.capacity > 0 ? int(std::clamp<int64_t>(int64_t{h.free} * 100 / h.capacity, 0, 100)) : 0;
        logistix_slider(tradcom_slider_frame, tradcom_slider_fill, y + 14, x + 30, percent);
        char text[24];
        std::snprintf(text, sizeof text, "%d", h.free);
        // The figure follows the slider on its line, its right edge 115 past the slider's start.
        fe_restore_background(y + 14, x + 121, 14, 25);
        fe_set_colour(logistix_level_colour(h.free, h.capacity));
        fe_text_right(y + 14, x + 30 + 115, text);
    }
}

// Draws the page once with no spots of its own; the tabs from tradcom_enter lead back. A missing
// region, system or place just leaves out its lines, and the system's lines then move up.
void tradcom_info_page() {
    tradcom_page = 1;
    fe_screen_begin("tra-info.bmp");
    fe_clear_layers(2, true);
    fe_font_select(&tradcom_info_font);
    fe_set_colour(tc_grey);
    char text[64];
    int y = 90;
    auto left = [&](const char* key, const char* value) {
        tc_line(y, 30, 310, msgtree_lookup(key), value);
        y += 20;
    };
    auto number = [&](const char* key, int value, bool percent) {
        // The percent sign is always passed as an argument but printed only by the first format;
        // printf ignores surplus arguments.
        std::snprintf(text, sizeof text, percent ? "%d%c" : "%d", value, '%');
        left(key, text);
    };
    if (const nav_region* r = tc_region()) {
        left("TRADCOM_PLANET", tc_field(r->name, sizeof r->name).c_str());
        left("TRADCOM_TYPE", msgtree_lookup(tradcom_letter_key(0, r->planet_type)));
        left("TRADCOM_WEATHER", msgtree_lookup(tradcom_letter_key(1, r->weather)));
        left("TRADCOM_TEMPERATURE", msgtree_lookup(tradcom_letter_key(2, r->temperature)));
        number("TRADCOM_MOONS", r->moons, false);
        number("TRADCOM_LIFEFORMS", r->lifeforms, true);
        number("TRADCOM_MINERALS", r->minerals, true);
    }
    if (const nav_system* s = tc_system()) {
        left("TRADCOM_SYSTEM", tc_field(s->name, sizeof s->name).c_str());
        left("TRADCOM_SPECIES", tc_field(s->species, sizeof s->species).c_str());
        left("TRADCOM_ALLIANCE", tc_field(s->alliance, sizeof s->alliance).c_str());
        left("TRADCOM_LOCATION", tc_field(s->location, sizeof s->location).c_str());
        number("TRADCOM_PLANETS", s->planets, false);
        number("TRADCOM_SSTATIONS", s->starstations, false);
        number("TRADCOM_SBASES", s->starbases, false);
    }
    bool is_base = false;
    // The place is named by the location without regard to case.
    if (const nav_point* p = tradcom_place(true, &is_base)) {
        // Starts the right-hand column at the top again, beside the lines already drawn on the
        // left.
        y = 90;
        auto right = [&](const char* key, const char* value) {
            tc_line(y, 340, 610, msgtree_lookup(key), value);
            y += 20;
        };
        right(is_base ? "TRADOM_SBASE" : "TRADCOM_SSTATION", p->name.c_str());
        std::snprintf(text, sizeof text, "%d", p->market_size());
        right("TRADCOM_TECHLVL", text);
        right("TRADCOM_CLASSLVL", tc_field(p->origin_code(), sizeof p->origin_code_).c_str());
        // The level is stored around 100, so 115 shows as 15% and 90 as -10%.
        std::snprintf(text, sizeof text, "%d%%", gamer ? gamer->market_level - 100 : 0);
        right("TRADCOM_INFLVL", text);
        // Rests on the same test that decides in tradcom_confiscate whether a place searches for
        // contraband.
        right("TRADCOM_SECLVL", msgtree_lookup(p->allows_special_goods() ? "TRADCOM_ILLEGAL" : "TRADCOM_LEGAL"));
    }
    fe_font_select(nullptr);
}

// Puts the page's state back to its starting values and frees its own pictures and font. It leaves
// the player, the market and the screen as they are.
void tradcom_reset() {
    tc_release_bitmaps();
    fe_font_delete(tradcom_info_font);
    tradcom_category = tradcom_first_item = tradcom_last_item = 0;
    tradcom_info_item = -1;
    tradcom_page = 0;
    std::fill(std::begin(tradcom_needed), std::end(tradcom_needed), 0);
}
