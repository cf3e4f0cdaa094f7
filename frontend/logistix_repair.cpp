// LOGISTIX's repairs: the parts panel of a chosen system, the repair and
// upgrade offers, the repair status with its engineers, the upgrade list,
// and the paid service of the player's own craft at a station.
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

// Works out what can be done for a damaged component, draws the panel that offers it and carries
// out the player's choice. In one route the parts panel marks a repair kind on the component and
// passes the work to gamer->repair_component, after which the status panel shows its progress and
// engineers. In the other, a quote is shown and logistix_pay_repair changes the condition, the
// market stock and the credits at once. Quote and payment each work out the cost and the resulting
// condition, so a change to either formula belongs in both. The panels store their component in
// lxr_panel_component, and the callbacks act on that, so a panel has to be drawn before its
// buttons can work.
int logistix_service_minutes = 0;

namespace {

constexpr uint32_t lxr_grey = 0xffaaaaaau, lxr_light_green = 0xff55ff55u, lxr_yellow = 0xffffff00u;
constexpr uint32_t lxr_red = 0xffaa0000u, lxr_cyan = 0xff55ffffu, lxr_other = 0xffffd2b9u;
// 999 in the main part's place means there is no main part. 990 to 993 are not item numbers but
// stand for the upgrade lists 0 to 3.
constexpr int lxr_no_part = 999, lxr_first_upgrade_part = 990, lxr_last_upgrade_part = 993;
constexpr int lxr_panel_x = 45, lxr_panel_y = 250;
constexpr int lxr_reactor_system = 51, lxr_shield_system = 64;
// Each item blocks part repairs of one system: 440 as the chosen upgrade of list 0 for system 51,
// and 436 in list 3 for system 64.
constexpr int lxr_reactor_blocking_item = 440, lxr_shield_blocking_item = 436;

int lxr_parts_page = 0;        // 0 parts 1-7, 1 parts 8 on
int lxr_panel_component = -1;  // the component the panels show

// A non-null result proves that gamer is set, and the functions below use gamer on the strength of
// it.
component_record* lxr_component(int c) { return gamer ? gamer->component(c) : nullptr; }

const system_entry* lxr_row_of(const component_record& c) { return system_row(c.type); }

// A missing row counts as 0 parts, so a count of at least 1 proves that row may be read. The upper
// limit bounds the loops over the parts.
int lxr_part_count(const system_entry* row) { return row ? std::clamp<int>(row->part_count, 0, 20) : 0; }

// The lower limits keep the panel's lines apart when the button picture is missing.
int lxr_button_h() { return std::max(logistix_action_buttons[0][0].height, 16); }
int lxr_button_w() { return std::max(logistix_action_buttons[0][0].width, 60); }

void lxr_clear_panel() { fe_restore_background(lxr_panel_y, lxr_panel_x, 179, 276); }

// The upgrade list 0..3 a part number names, else -1.
int lxr_upgrade_list(int part) {
    // 991 gives list 1; 994 or an ordinary item gives -1.
    return part >= lxr_first_upgrade_part && part <= lxr_last_upgrade_part ? part - lxr_first_upgrade_part : -1;
}

// Gives the item at the player's present level in that list, or 0 when there is no craft class or
// no such list.
int lxr_chosen_upgrade(int list) {
    const AssetClass* a = player_asset_class();
    if (!a || !gamer || list < 0 || list > 3) return 0;
    return a->upgrade(list, gamer->upgrade_levels[list]);
}

bool lxr_selection_serviceable() { return logistix_craft_serviceable(fe_ship_kind_cache, fe_craft_index_cache); }

bool lxr_away_craft() {
    // True only while the player is on the carrier and looks at some other craft that is not
    // aboard.
    return fe_ship_type() == 0 && fe_ship_kind_cache != 0 &&
           !logistix_craft_aboard(fe_ship_kind_cache, fe_craft_index_cache);
}

bool lxr_market_serves() {
    if (!gamer) return false;
    const market* m = market_from_handle(gamer->market);
    // A place without a market record still serves; one with a record must have its flag set.
    return !m || m->market_flag != 0;
}

void lxr_action(int k, bool enabled, int y, int x, int value, fe_callback callback) {
    fe_bitmap& b = logistix_action_buttons[k][enabled ? 1 : 0];
    // A disabled button is only painted and gets no clickable spot, so its callback may be null.
    if (enabled)
        fe_bitmap_button(&b, y, x, 4, value, callback);
    else if (b.texture >= 0)
        b.blit(y, x, true);
}

void lxr_part_line(int y, int item, int needed) {
    // Such a line stays empty, but the caller still moves on to the next position.
    if (item <= 0) return;
    const int available = logistix_available(item);
    fe_set_colour(logistix_part_colour(needed, available));
    fe_text_left(y, 51, logistix_item_name(item));
    char text[16];
    // Both figures are held to three digits so that they fit their columns: 1200 prints as 999.
    std::snprintf(text, sizeof text, "%03d", std::clamp(needed, 0, 999));
    fe_text_right(y, 255, text);
    std::snprintf(text, sizeof text, "%03d", std::clamp(available, 0, 999));
    fe_text_right(y, lxr_panel_x + lxr_button_w() - 3, text);
}

// The quoted labour of a repair with parts: the share of the work the parts
// at hand allow.
long long lxr_parts_labour(int team, int cond, int taken, int shortfall) {
    // With no parts involved, the labour for all the missing condition is charged: 10 hours at
    // condition 40 cost 10 * 500 * 60 / 100 = 3000.
    if (taken + shortfall == 0) return static_cast<long long>(team) * 500 * (100 - cond) / 100;
    // The same job with 3 parts taken and 1 short costs 3 * 10 * 500 * 60 / 100 / 4 = 2250.
    // Dividing last loses the least to rounding.
    return static_cast<long long>(taken) * team * 500 * (100 - cond) / 100 / (taken + shortfall);
}

// The number that was chosen in the upgrade list (the player-state code
// asks for it while it installs the upgrade).
int lxr_upgrade_level = 0;
// A plain function, because repair_upgrade_level is a bare function pointer and can carry no value
// of its own.
int lxr_upgrade_level_of() { return lxr_upgrade_level; }

}  // namespace

// ---- the offer rules ----

int logistix_part_item(int part) {
    // An ordinary part is its own item number. Parts 990 to 993 become the item at the player's
    // present upgrade level, or 0 when the class has no upgrades in that list.
    const int list = lxr_upgrade_list(part);
    if (list < 0) return part;
    const AssetClass* a = player_asset_class();
    if (!a || a->upgrade_count(list) <= 0) return 0;
    return lxr_chosen_upgrade(list);
}

int logistix_available(int item) {
    if (!gamer || item < 0 || item >= item_row_count) return 0;
    // At a base the market's stock counts, elsewhere the player's own stores. Part colours and
    // repair offers follow this choice.
    return logistix_at_base ? gamer->market_stock(item) : gamer->get_item_count(item);
}

uint32_t logistix_part_colour(int needed, int available) {
    // A part that isn't needed is green even when there is none in stock.
    if (needed <= 0) return lxr_light_green;
    return available < needed ? lxr_red : lxr_yellow;
}

bool logistix_can_replace(int component) {
    const component_record* c = lxr_component(component);
    const system_entry* row = c ? lxr_row_of(*c) : nullptr;
    // Also guards the reads of row below, since a missing row has no parts.
    if (!c || lxr_part_count(row) < 1) return false;
    const int part = row->parts[0];
    if (part == lxr_no_part || c->parts_needed[0] == 0 || c->condition >= 100) return false;
    // An upgrade item must be in the player's own stores, even at a base; the market is not asked.
    if (lxr_upgrade_list(part) >= 0) {
        const int item = logistix_part_item(part);
        return item > 0 && gamer->get_item_count(item) > 0;
    }
    if (logistix_available(part) < 1) return false;
    return !logistix_at_base || lxr_market_serves();
}

bool logistix_can_repair_with_parts(int component) {
    const component_record* c = lxr_component(component);
    const system_entry* row = c ? lxr_row_of(*c) : nullptr;
    if (!c) return false;
    // Tested before the state, so a blocked system is refused even when a repair is already
    // ordered.
    if (c->type == lxr_reactor_system && lxr_chosen_upgrade(0) == lxr_reactor_blocking_item) return false;
    if (c->type == lxr_shield_system && lxr_chosen_upgrade(3) == lxr_shield_blocking_item) return false;
    // A job already ordered, running or suspended stays on offer whatever the stock, which keeps
    // its status panel within reach.
    if (c->state == component_repair_ordered || c->state == component_under_repair || c->state == component_suspended)
        return true;
    if (c->condition >= 100) return false;
    const int parts = lxr_part_count(row);
    // Away from a base, smaller parts can't mend a destroyed component that has a main part.
    if (c->is_destroyed() && parts > 0 && row->parts[0] != lxr_no_part && !logistix_at_base) return false;
    bool any_needed = false;
    for (int j = 0; j < parts; ++j) {
        if (c->parts_needed[j] == 0) continue;
        any_needed = true;
        // One available part is enough. The main part at 0 counts as needed but can't open this
        // offer, so a need for it alone ends in a refusal.
        if (j >= 1 && logistix_available(row->parts[j]) > 0) return true;
    }
    // With no parts needed at all, the damage can be mended by labour alone.
    return !any_needed;
}

bool logistix_can_upgrade(int component) {
    const component_record* c = lxr_component(component);
    const system_entry* row = c ? lxr_row_of(*c) : nullptr;
    const AssetClass* a = player_asset_class();
    if (!c || !a || logistix_at_base || lxr_part_count(row) < 1) return false;
    if (!platform::equal_nocase(a->type_name, "cruiser") && !platform::equal_nocase(a->type_name, "carrier") &&
        !platform::equal_nocase(a->type_name, "transport"))
        return false;
    const int list = lxr_upgrade_list(row->parts[0]);
    if (list < 0) return false;
    for (int j = 0; j < a->upgrade_count(list); ++j) {
        // The level already fitted is no upgrade, so some other item of the list must be in the
        // stores.
        if (j == gamer->upgrade_levels[list]) continue;
        const int item = a->upgrade(list, j);
        if (item > 0 && gamer->get_item_count(item) > 0) return true;
    }
    return false;
}

// ---- engineers ----

int logistix_engineers_on(int component) {
    if (!gamer) return 0;
    // At a base the spare engineers are counted. The idle count and the assignment make the same
    // choice, so all three work on one group.
    return logistix_at_base ? gamer->count_spare_engineers_on(component) : gamer->count_engineers_on(component);
}

int logistix_engineers_idle() {
    if (!gamer) return 0;
    return logistix_at_base ? gamer->count_idle_spare_engineers() : gamer->count_idle_engineers();
}

int logistix_engineers_changed(fe_hotspot* spot) {
    if (!spot || !gamer || lxr_panel_component < 0) return 0;
    const int delta = spot->value < 0 ? -1 : 1;
    // The arrows stay clickable when nobody can move, so both limits are checked here before
    // anyone is assigned.
    if (delta > 0 && logistix_engineers_idle() <= 0) return 0;
    if (delta < 0 && logistix_engineers_on(lxr_panel_component) <= 0) return 0;
    if (logistix_at_base)
        gamer->assign_more_spare_engineers(lxr_panel_component, delta);
    else
        gamer->assign_more_engineers(lxr_panel_component, delta);
    // A partial redraw is enough: the labels and the back arrow don't change.
    logistix_repair_status(lxr_panel_component, true);
    return 0;
}

// ---- the panels ----

void logistix_parts_panel(int component, int flags) {
    // Bit 0 of flags picks the page of a full draw. Bit 16 asks for the part lines only and leaves
    // the buttons and arrows to the caller.
    component_record* c = lxr_component(component);
    if (!c) return;
    lxr_panel_component = component;
    fe_refresh_callback = logistix_refresh_systems;
    const int h = lxr_button_h(), w = lxr_button_w();
    if (flags & 16) {
        fe_restore_background(lxr_panel_y + h + 4 + 12, lxr_panel_x, 12 * 8, w + 220);
    } else {
        fe_clear_layers(4, true);
        lxr_clear_panel();
        // A full draw takes the page from flags; a partial one keeps what logistix_parts_page has
        // just set.
        lxr_parts_page = flags & 1;
    }
    const system_entry* row = lxr_row_of(*c);
    const int parts = lxr_part_count(row);
    const bool serviceable = lxr_selection_serviceable();
    // Eight parts still fit on one page, as the main part has its own line and seven remain.
    if (parts > 8 && !(flags & 16)) {
        fe_bitmap_button(&fe_arrows[0][lxr_parts_page ? 1 : 0], 316, 301, 4, 0, logistix_parts_page);
        fe_bitmap_button(&fe_arrows[1][lxr_parts_page ? 0 : 1], 332, 301, 4, 1, logistix_parts_page);
    }
    if (!(flags & 16)) {
        const bool replace = serviceable && logistix_can_replace(component);
        lxr_action(0, replace, lxr_panel_y, lxr_panel_x, 2, logistix_repair_clicked);
        const int y0 = lxr_panel_y + h + 4;
        if (parts < 1 || row->parts[0] == lxr_no_part) {
            fe_set_colour(lxr_grey);
            fe_text_left(y0, 51, msgtree_lookup("LOGISTIX_REPAIRSTAT10"));
        } else {
            // The number goes through logistix_part_item because a main part of 990 to 993 is not
            // itself an item.
            lxr_part_line(y0, logistix_part_item(row->parts[0]), c->parts_needed[0]);
        }
        const bool with_parts = serviceable && logistix_can_repair_with_parts(component);
        lxr_action(1, with_parts, y0 + 12, lxr_panel_x, 1, logistix_repair_clicked);
    }
    const int lines_y = lxr_panel_y + h + 4 + 12 + h + 2;
    if (parts == 1) {
        fe_set_colour(lxr_grey);
        fe_text_left(lines_y, 51, msgtree_lookup("LOGISTIX_REPAIRSTAT11"));
    } else {
        // With 12 parts, page 0 lists parts 1 to 7 and page 1 parts 8 to 11. With no parts the
        // last index is -1 and nothing is drawn.
        const int first = parts > 8 && lxr_parts_page ? 8 : 1;
        const int last = parts > 8 && !lxr_parts_page ? 7 : parts - 1;
        for (int j = first, line = 0; j <= last; ++j, ++line)
            lxr_part_line(lines_y + 12 * line, row->parts[j], c->parts_needed[j]);
    }
    if (flags & 16) return;
    // For a craft that is away, a red notice takes the place of the upgrade button.
    if (lxr_away_craft()) {
        const std::string text = logistix_craft_title(fe_ship_kind_cache, fe_craft_index_cache) + " " +
                                 msgtree_lookup("LOGISTIX_REPAIRSTAT19");
        fe_set_colour(lxr_red);
        fe_text_centre(2 * h + 340, 172, text.c_str());
        return;
    }
    lxr_action(2, logistix_can_upgrade(component), 2 * h + 354, lxr_panel_x, 3, logistix_upgrade_clicked);
}

int logistix_parts_page(fe_hotspot* spot) {
    if (!spot || lxr_panel_component < 0) return 0;
    const int page = spot->value ? 1 : 0;
    if (page == lxr_parts_page) return 0;
    lxr_parts_page = page;
    // Bit 16 redraws the lines alone, so the two arrows are set again below with their pictures
    // swapped.
    logistix_parts_panel(lxr_panel_component, page | 16);
    // The arrows show which way the other page lies.
    fe_bitmap_button(&fe_arrows[0][page ? 1 : 0], 316, 301, 4, 0, logistix_parts_page);
    fe_bitmap_button(&fe_arrows[1][page ? 0 : 1], 332, 301, 4, 1, logistix_parts_page);
    return 0;
}

int logistix_repair_clicked(fe_hotspot* spot) {
    if (!spot || lxr_panel_component < 0) return 0;
    component_record* c = lxr_component(lxr_panel_component);
    if (!c) return 0;
    // The kind is stored first, before the repair is ordered. Button value 2 replaces the main
    // part, anything else repairs with parts.
    c->set_repair_kind(spot->value == 2 ? 2 : 1);
    // A job that is ordered or running isn't ordered twice; a suspended one does go through
    // repair_component again.
    if (c->state != component_repair_ordered && c->state != component_under_repair)
        gamer->repair_component(lxr_panel_component, logistix_at_base ? 1 : 0);
    logistix_repair_status(lxr_panel_component, false);
    fe_draw_condition(450, 470);
    return 0;
}

void logistix_repair_status(int component, bool partial) {
    component_record* c = lxr_component(component);
    if (!c) return;
    lxr_panel_component = component;
    const int h = lxr_button_h();
    const int top = lxr_panel_y + h + 4;
    // A full draw puts up the labels and the back arrow, while a partial one only refreshes the
    // seven values and the engineers' arrows.
    if (!partial) {
        fe_clear_layers(4, true);
        lxr_clear_panel();
        lxr_action(4, false, lxr_panel_y, lxr_panel_x, 0, nullptr);
        fe_set_colour(lxr_grey);
        // The labels are messages 1 to 7, 14 lines apart; values must keep the same order to stand
        // beside them.
        for (int k = 0; k < 7; ++k) {
            char key[32];
            std::snprintf(key, sizeof key, "LOGISTIX_REPAIRSTAT%d", k + 1);
            fe_text_left(top + 14 * k, lxr_panel_x, msgtree_lookup(key));
        }
        fe_bitmap_button(&logistix_back_arrow, top + 14 * 7 + 4, 50, 4, -1, logistix_system_clicked);
    }
    // Undoes the refresh that logistix_parts_panel installed, so the systems list isn't refreshed
    // while the status is up.
    fe_refresh_callback = nullptr;
    char values[7][64];
    const int32_t end = gamer->component_repair_time(component);
    // A suspended job keeps its start date but shows dashes for the end, since the end is printed
    // only while the work is running.
    std::snprintf(values[0], sizeof values[0], "%s",
                  c->state == component_under_repair || c->state == component_suspended
                      ? format_game_date(c->assigned_at)
                      : "-----");
    std::snprintf(values[1], sizeof values[1], "%s",
                  c->state == component_under_repair && end > 0 ? format_game_date(end) : "-----");
    std::snprintf(values[2], sizeof values[2], "%d%%", int{c->condition});
    std::snprintf(values[3], sizeof values[3], "%d%%", c->repair_percent());
    const int on = logistix_engineers_on(component), idle = logistix_engineers_idle();
    std::snprintf(values[4], sizeof values[4], "%d", on);
    std::snprintf(values[5], sizeof values[5], "%d", idle);
    std::snprintf(values[6], sizeof values[6], "%s", c->schedule_text());
    for (int k = 0; k < 7; ++k) {
        const int y = top + 14 * k;
        fe_restore_background(y, 200, 14, 101);
        uint32_t colour = lxr_yellow;
        if (k == 6) {
            // The colour is found by comparing the text with the message table, so a change in
            // what schedule_text returns would drop the line to the last colour.
            colour = std::strcmp(values[6], msgtree_lookup("LOGISTIX_REPAIRSTAT8")) == 0   ? lxr_grey
                     : std::strcmp(values[6], msgtree_lookup("LOGISTIX_REPAIRSTAT9")) == 0 ? lxr_cyan
                                                                                           : lxr_other;
        }
        fe_set_colour(colour);
        fe_text_right(y, 300, values[k]);
    }
    // The add and remove buttons always answer; they move nobody when nobody can move.
    fe_restore_background(top + 14 * 4, 303, 28, 16);
    // Only the picture depends on the counts. The value 1 adds an engineer, and -1 on the arrow
    // below takes one off.
    fe_bitmap_button(&fe_arrows[0][idle > 0 ? 1 : 0], top + 14 * 4, 303, 4, 1, logistix_engineers_changed);
    fe_bitmap_button(&fe_arrows[1][on > 0 ? 1 : 0], top + 14 * 5, 303, 4, -1, logistix_engineers_changed);
}

int logistix_upgrade_clicked(fe_hotspot* spot) {
    if (!spot || lxr_panel_component < 0) return 0;
    logistix_upgrade_list(lxr_panel_component);
    return 0;
}

void logistix_upgrade_list(int component) {
    const component_record* c = lxr_component(component);
    const system_entry* row = c ? lxr_row_of(*c) : nullptr;
    const AssetClass* a = player_asset_class();
    if (!c || !a || lxr_part_count(row) < 1) return;
    const int list = lxr_upgrade_list(row->parts[0]);
    lxr_panel_component = component;
    fe_clear_layers(4, true);
    lxr_clear_panel();
    int y = lxr_panel_y;
    // When the main part names no list, this draws nothing and only the back arrow appears.
    for (int j = 0; list >= 0 && j < a->upgrade_count(list); ++j, y += 14) {
        const int item = a->upgrade(list, j);
        const bool held = gamer->get_item_count(item) > 0, chosen = j == gamer->upgrade_levels[list];
        // Copied into a string, both to add the star of the fitted level and because the name may
        // sit in a buffer that the next call overwrites.
        std::string text = logistix_item_name(item);
        if (chosen) text += "*";
        fe_set_colour(held ? lxr_light_green : lxr_red);
        // Only an item that is held and not yet fitted can be clicked; the others are shown as
        // plain text.
        if (held && !chosen)
            fe_text_button_centre(y, 172, text.c_str(), 4, j, logistix_upgrade_chosen);
        else
            fe_text_centre(y, 172, text.c_str());
    }
    fe_bitmap_button(&logistix_back_arrow, y + 4, 50, 4, -1, logistix_system_clicked);
}

int logistix_upgrade_chosen(fe_hotspot* spot) {
    if (!spot || !gamer || lxr_panel_component < 0) return 0;
    component_record* c = lxr_component(lxr_panel_component);
    const system_entry* row = c ? lxr_row_of(*c) : nullptr;
    const AssetClass* a = player_asset_class();
    if (!c || !a || lxr_part_count(row) < 1) return 0;
    const int list = lxr_upgrade_list(row->parts[0]);
    if (list < 0 || spot->value < 0 || spot->value >= a->upgrade_count(list)) return 0;
    // The stores are asked again at the click, so an item that has gone since the list was drawn
    // is refused.
    if (gamer->get_item_count(a->upgrade(list, spot->value)) <= 0) return 0;
    c->set_repair_kind(3);
    // The player-state code asks which upgrade while it installs it.
    lxr_upgrade_level = spot->value;
    // The pointer is lent for this one call and put back afterwards, so other repairs keep their
    // own source for the level. The chosen level must be stored before the call.
    int (*const kept)() = repair_upgrade_level;
    repair_upgrade_level = lxr_upgrade_level_of;
    gamer->repair_component(lxr_panel_component, 0);
    repair_upgrade_level = kept;
    logistix_repair_status(lxr_panel_component, false);
    return 0;
}

// ---- the service of the player's craft ----

bool logistix_affordable(long long cost) { return logistix_friendly_base() || (gamer && gamer->credits >= cost); }

// Only works out figures and changes nothing. Replacement and part repair are quoted separately,
// so one component can get both offers.
logistix_quote_figures logistix_quote_of(int component) {
    logistix_quote_figures q;
    const component_record* c = lxr_component(component);
    const system_entry* row = c ? lxr_row_of(*c) : nullptr;
    if (!c) return q;
    const int parts = lxr_part_count(row);
    const int team = row ? row->repair_hours : 0;
    const int cond = std::clamp<int>(c->condition, 0, 100);
    if (parts >= 1 && row->parts[0] != lxr_no_part && c->parts_needed[0] > 0) {
        q.replace = true;
        const int item = logistix_part_item(row->parts[0]);
        q.replace_stock = item > 0 && gamer->market_stock(item) > 0;
        // The labour is 250 for each repair hour, so 6 hours add 1500 to the item's price.
        q.replace_cost = static_cast<long long>(gamer->market_price(item)) + static_cast<long long>(team) * 25000 / 100;
        // Half the repair hours, in tenths: 7 hours give 7 / 2 * 10 + 35 % 10 = 35, shown as 3.5.
        // This matches the 30 minutes an hour that logistix_pay_repair counts.
        q.replace_tenths = team / 2 * 10 + team * 5 % 10;
    }
    // With the main part destroyed, only its replacement can be offered, so the part repair isn't
    // worked out.
    if (c->is_destroyed() && parts >= 1 && row->parts[0] != lxr_no_part) {
        q.destroyed_main = true;
        return q;
    }
    if (parts < 2) return q;
    for (int j = 1; j < parts; ++j) {
        const int needed = c->parts_needed[j];
        if (needed == 0) continue;
        const int stock = std::max(0, gamer->market_stock(row->parts[j]));
        const int take = std::min(stock, needed);
        // A part that is out of stock adds one to the shortfall whatever number is needed;
        // otherwise the missing pieces count, so 3 of 4 leaves 1.
        q.shortfall += stock == 0 ? 1 : needed - take;
        q.taken += take;
        q.parts_cost += static_cast<long long>(gamer->market_price(row->parts[j])) * take;
    }
    // Parts are needed but none can be had. When nothing is needed both counts are 0, and the
    // quote goes on with labour alone.
    if (q.taken == 0 && q.shortfall > 0) {
        q.none_to_take = true;
        return q;
    }
    q.with_parts = true;
    const int share = q.taken + q.shortfall;
    q.repair_cost = q.parts_cost + lxr_parts_labour(team, cond, q.taken, q.shortfall);
    if (share > 0) {
        q.repair_hundredths = team * (100 - cond) * q.taken / share;
        // Only the share of the damage that the parts cover is mended: condition 40 with 3 taken
        // and 1 short gives 40 + 60 * 3 / 4 = 85.
        q.result = cond + (100 - cond) * q.taken / share;
    } else {
        q.repair_hundredths = team * (100 - cond);
        q.result = 100;
    }
    return q;
}

// Kind 3 replaces the main part and any other kind repairs with parts. Returns the minutes of
// work, and 0 when the job is refused.
int logistix_pay_repair(int component, int kind) {
    component_record* c = lxr_component(component);
    const system_entry* row = c ? lxr_row_of(*c) : nullptr;
    if (!c || !gamer) return 0;
    const int parts = lxr_part_count(row);
    const int team = row ? row->repair_hours : 0;
    const int cond = std::clamp<int>(c->condition, 0, 100);
    // A friendly base charges no credits, but the parts still leave the market's stock.
    const bool free = logistix_friendly_base();
    int minutes = 0;
    if (kind == 3) {
        if (parts < 1 || row->parts[0] == lxr_no_part) return 0;
        const int item = logistix_part_item(row->parts[0]);
        // Refusals come before the first change, so a refused replacement costs nothing and leaves
        // the component as it was.
        if (item <= 0 || gamer->market_stock(item) <= 0) return 0;
        minutes = team * 30;
        // The labour charged is the labour quoted (half an hour's work per repair hour).
        if (!free) gamer->credits -= gamer->market_price(item) + static_cast<long long>(team) * 25000 / 100;
        gamer->change_market_stock(item, -1);
        c->condition = 100;
        c->update_state();
        gamer->assign_engineers(component, 0);
        // A new main part settles every other part's need as well.
        std::memset(c->parts_needed, 0, sizeof c->parts_needed);
    } else {
        int taken = 0, shortfall = 0;
        long long parts_cost = 0;
        for (int j = 1; j < parts; ++j) {
            const int needed = c->parts_needed[j];
            if (needed == 0) continue;
            const int stock = std::max(0, gamer->market_stock(row->parts[j]));
            const int take = std::min(stock, needed);
            shortfall += stock == 0 ? 1 : needed - take;
            taken += take;
            parts_cost += static_cast<long long>(gamer->market_price(row->parts[j])) * take;
            if (take > 0) {
                // The stock is lowered inside the loop, so if a later position names the same part
                // it sees only what is left.
                gamer->change_market_stock(row->parts[j], -take);
                c->parts_needed[j] = static_cast<uint8_t>(needed - take);
            }
        }
        const int share = taken + shortfall;
        // Nothing has been changed yet at this point: the loop touches stock and needs only when
        // it takes a part.
        if (share > 0 && taken == 0) return 0;  // nothing to work with
        minutes = share > 0 ? team * 30 * (100 - cond) * taken / 100 / share : team * 30 * (100 - cond) / 100;
        const int result = share > 0 ? cond + (100 - cond) * taken / share : 100;
        if (!free) gamer->credits -= parts_cost + lxr_parts_labour(team, cond, taken, shortfall);
        // The result lies between the old condition and 100, so the cast loses nothing.
        c->condition = static_cast<int8_t>(result);
        c->update_state();
        gamer->assign_engineers(component, 0);
        // The main part's need is dropped only when every other need was met; after a partial
        // repair it stays.
        if (shortfall == 0) c->parts_needed[0] = 0;
    }
    // Printed after the charge so that the line shows the new credits.
    logistix_finances_line();
    logistix_note_service_time(minutes);
    return minutes;
}

// Keeps the longest job and not the sum: after jobs of 90 and 135 minutes it stands at 135.
void logistix_note_service_time(int minutes) { logistix_service_minutes = std::max(logistix_service_minutes, minutes); }

void logistix_repair_quote(int component) {
    const component_record* c = lxr_component(component);
    if (!c) return;
    lxr_panel_component = component;
    fe_clear_layers(4, true);
    lxr_clear_panel();
    if (lxr_away_craft()) {
        const std::string text = logistix_craft_title(fe_ship_kind_cache, fe_craft_index_cache) + " " +
                                 msgtree_lookup("LOGISTIX_CRAFTNOTONBOARD");
        fe_set_colour(lxr_red);
        fe_text_centre(lxr_panel_y, 172, text.c_str());
        return;
    }
    // An undamaged component has nothing to quote, so the plain parts panel is shown in its place.
    if (c->condition >= 100) {
        logistix_parts_panel(component, 0);
        return;
    }
    const bool free = logistix_friendly_base();
    const logistix_quote_figures q = logistix_quote_of(component);
    const int h = lxr_button_h();
    int y = lxr_panel_y + (free ? 24 : 0);
    char text[128];
    if (q.replace) {
        if (q.replace_stock) {
            // Too few credits disable the button and turn the price red, but the figures are still
            // shown.
            const bool affordable = logistix_affordable(q.replace_cost);
            lxr_action(3, affordable, y, lxr_panel_x, 3, logistix_quote_clicked);
            std::snprintf(text, sizeof text, "%s %d.%d HRS", msgtree_lookup("LOGISTIX_REPAIRSTAT12"),
                          q.replace_tenths / 10, q.replace_tenths % 10);
            fe_set_colour(lxr_grey);
            fe_text_left(y + h + 2, lxr_panel_x, text);
            if (!free) {
                std::snprintf(text, sizeof text, "%s %lld", msgtree_lookup("LOGISTIX_REPAIRSTAT13"), q.replace_cost);
                fe_set_colour(affordable ? lxr_grey : lxr_red);
                fe_text_left(y + h + 14, lxr_panel_x, text);
            }
        } else {
            lxr_action(3, false, y, lxr_panel_x, 3, nullptr);
            fe_set_colour(lxr_red);
            fe_text_left(y + h + 2, lxr_panel_x, msgtree_lookup("LOGISTIX_REPAIRSTAT14"));
        }
        // Moves the part repair below the replacement offer, past its button and two lines of
        // text.
        y += h + 30;
    }
    if (q.destroyed_main || q.none_to_take) {
        lxr_action(4, false, y, lxr_panel_x, 2, nullptr);
        fe_set_colour(lxr_red);
        fe_text_centre(y + h + 2, 172, msgtree_lookup(q.destroyed_main ? "LOGISTIX_REPAIRSTAT15" : "LOGISTIX_REPAIRSTAT16"));
        return;
    }
    // A component with fewer than two parts gets no part repair quote, so the panel ends here.
    if (!q.with_parts) return;
    const bool affordable = logistix_affordable(q.repair_cost);
    lxr_action(4, affordable, y, lxr_panel_x, 2, logistix_quote_clicked);
    fe_set_colour(lxr_grey);
    // The two-digit field keeps the leading zero of the fraction: 405 hundredths print as 4.05.
    std::snprintf(text, sizeof text, "%s %d%% TIME: %d.%02d HRS", msgtree_lookup("LOGISTIX_REPAIRSTAT17"), q.result,
                  q.repair_hundredths / 100, q.repair_hundredths % 100);
    fe_text_left(y + h + 2, lxr_panel_x, text);
    if (!free) {
        std::snprintf(text, sizeof text, "%s %d%% %s %lld", msgtree_lookup("LOGISTIX_REPAIRSTAT17"), q.result,
                      msgtree_lookup("LOGISTIX_REPAIRSTAT18"), q.repair_cost);
        fe_set_colour(affordable ? lxr_grey : lxr_red);
        fe_text_left(y + h + 14, lxr_panel_x, text);
    }
}

int logistix_quote_clicked(fe_hotspot* spot) {
    if (!spot || lxr_panel_component < 0) return 0;
    const int component = lxr_panel_component;
    // The system's row is drawn unmarked before the payment and marked again after it, so it ends
    // up showing the new condition.
    if (logistix_system >= 0 && logistix_system_row >= 0)
        logistix_draw_system_row(logistix_system, logistix_system_row, false);
    logistix_pay_repair(component, spot->value == 3 ? 3 : 2);
    if (logistix_system >= 0 && logistix_system_row >= 0)
        logistix_draw_system_row(logistix_system, logistix_system_row, true);
    // Stock, credits and needs may all have changed, so the offers are worked out afresh.
    logistix_repair_quote(component);
    return 0;
}

int logistix_service_craft(fe_hotspot* spot) {
    if (!spot || !gamer) return 0;
    // An empty range to start with; logistix_component_range fills in both ends or reports that
    // there are none.
    int first = 0, last = -1;
    if (!logistix_component_range(fe_ship_kind_cache, fe_craft_index_cache, &first, &last)) return 0;
    for (int c = first; c <= last; ++c) {
        // Only part repairs are made here, never a replacement of the main part. A component that
        // is refused is left as it is and the loop goes on.
        logistix_pay_repair(c, 2);
        logistix_repair_quote(c);
    }
    fe_clear_layers(3, true);
    // The old choice is dropped before the list is drawn, so no row comes up marked.
    logistix_system = logistix_system_row = -1;
    logistix_system_list();
    const int i = fe_craft_index_cache;
    // The craft's charge is filled to 100 after the repairs, with no credits taken for it.
    switch (fe_ship_kind_cache) {
        case 1: gamer->fc[i].reactor_charge = 100; break;
        case 2: gamer->sc[i].energy = 100; break;
        case 3: gamer->oc[i].energy = 100; break;
        default: break;
    }
    return 0;
}
