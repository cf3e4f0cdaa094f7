// LOGISTIX: the screen's entry, tabs and page loop, and the power page with
// its sliders, the nine power lines and the mineral levels.
#include "frontend/logistix.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "frontend/kit_text.h"
#include "frontend/shell.h"
#include "frontend/stand_ins.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"

// Runs the logistics screen as a loop in which each page returns the number of the page to open
// next, until a value that is no page ends it. The tabs sit on hotspot layer 1 and outlast a
// change of page, while the power page keeps its slider spots on layer 2 and clears them when it
// leaves. A click on a slider changes the player's power figures, then redraws the lines, sliders
// and totals from those figures, so the page holds no copy of them. Drawing a field starts by
// restoring the background under it.
bool logistix_at_base = false;
fe_bitmap logistix_loadout_button;
fe_bitmap launch_unit_bitmaps[16][2];
fe_bitmap logistix_power_frame, logistix_power_fill;

namespace {

constexpr uint32_t lx_grey = 0xffaaaaaau, lx_green = 0xff00aa00u, lx_yellow = 0xffffff00u, lx_red = 0xffaa0000u;
constexpr int lx_logistix_component = 15, lx_main_computer_component = 3;
// Lies outside the page numbers 1 to 3, so the page loop can tell the load-out button from a tab.
constexpr int lx_loadout_value = 99;

// Waits for the next front-end tick; bounded, so a stopped clock cannot hang the page.
void lx_next_tick() {
    const int now = fe_ticks();
    for (int guard = 0; guard < 1000 && fe_ticks() == now; ++guard) fe_sleep(4);
}

// The POWER entries the player's asset has (at most 19).
int lx_power_entries() {
    const AssetClass* a = player_asset_class();
    // Without an asset class the count is 0, so the drawing loops do nothing and the slider
    // callbacks reject every system number.
    return a ? std::min(a->power_count(), logistix_no_system) : 0;
}

// Tabs and the passive spot: the frame follows the mouse, a click answers the tab.
int lx_tab_clicked(fe_hotspot* spot) {
    if (!spot) return 0;
    fe_highlight(spot);
    // A hover moves the frame but answers 0, because no button is pressed. The passive spot has
    // value -1, so a click there answers 0 too.
    return fe_pass_button != 0 && spot->value > 0 ? spot->value : 0;
}

// Every system's line and slider, then the totals: a change of one system
// can move another (the balance keeps the reactor's budget).
void lx_power_redraw() {
    if (!gamer) return;
    for (int i = 0; i < lx_power_entries(); ++i) {
        logistix_power_line(i, gamer->power_allocation(i));
        logistix_power_slider(logistix_power_frame, logistix_power_fill, i, logistix_power_percent(i));
    }
    logistix_power_totals(true);
}

void lx_count_right(int y, int value, uint32_t colour) {
    char text[24];
    std::snprintf(text, sizeof text, " %d", value);
    // Clears the cell from column 250 to 280 that the number is right-aligned in, or digits of a
    // longer old value would remain.
    fe_restore_background(y, 250, 16, 30);
    fe_set_colour(colour);
    fe_text_right(y, 280, text);
}

}  // namespace

// ---- the screen and its tabs ----

int logistix_tab_count(int ship_type) {
    switch (ship_type) {
        case 1: return 1;
        case 2: case 3: return 2;
        default: return 3;
    }
}

bool logistix_offers_loadout() {
    const int type = fe_ship_type();
    if (type != 1 && type != 3) return false;
    const AssetClass* craft = logistix_craft_class(type, fe_craft_index_cache);
    // A pilot's or driver's own asset carries no craft: the asset is the craft.
    const AssetClass* asset = player_asset_class();
    // The fallback needs both no class for the cached craft number and a craft count of 0 for this
    // type.
    if (!craft && asset && (type == 1 ? asset->fc_count() : asset->oc_count()) == 0) craft = asset;
    return craft && craft->has_system(type == 1 ? 5 : 4);
}

bool logistix_computer_blocked() {
    // A filled dock_location means the ship is docked, and then destroyed computers do not block
    // the screen.
    if (!gamer || gamer->dock_location[0] != 0) return false;
    return gamer->components[lx_logistix_component].is_destroyed() ||
           gamer->components[lx_main_computer_component].is_destroyed();
}

void launch_unit_buttons(int load) {
    for (int n = 0; n < 16; ++n)
        for (int state = 0; state < 2; ++state) {
            fe_bitmap& b = launch_unit_bitmaps[n][state];
            // Released in both modes: a load of 0 frees all the pictures, and a repeated load
            // replaces them.
            b.release();
            if (!load) continue;
            char name[32];
            // The unit number has two digits and the state one: unit 1 active is "crabut011.bmp",
            // unit 16 inactive is "crabut160.bmp".
            std::snprintf(name, sizeof name, "crabut%02d%d.bmp", n + 1, state);
            b.load(nullptr, name);
        }
}

void logistix_tabs() {
    const int count = logistix_tab_count(fe_ship_type());
    // Cleared first, so calling this again does not stack a second set of tabs.
    fe_clear_layers(1, true);
    if (fe_hotspot* spot = fe_hotspot_push(1, 0, 0, 0, 0, -1, nullptr, lx_tab_clicked)) spot->flags |= fe_spot_passive;
    for (int t = 0; t < count; ++t) {
        const fe_hotspot& r = logistix_tab_spots[t];
        if (fe_hotspot* spot = fe_area_button(r.top, r.left, r.bottom, r.right, 1, r.value, lx_tab_clicked))
            spot->flags |= fe_spot_hover_callback | fe_spot_result_ends;
    }
    if (count < 3 && logistix_offers_loadout()) {
        // The button takes the first unused tab place: index 1 for type 1 with its one tab, index
        // 2 for type 3 with two. The count below 3 keeps the index inside the array.
        const fe_hotspot& slot = logistix_tab_spots[count];
        fe_bitmap_button(&logistix_loadout_button, slot.top + 3, slot.left, 1, lx_loadout_value, nullptr);
    }
    fe_draw_deck_tabs();
}

int logistix_screen() {
    if (active_screen != screen_logistix) return screen_start_base;
    if (fe_stand_in_player) return fe_stand_in_player(screen_logistix);
    // Without a renderer, or on the text console, nobody sees the screen.
    if (!gfx || console_mode || !gamer) return screen_3d_view;
    // Pictures are loaded from here on, and both branches below run down to the releases at the
    // end. The returns above come before anything is loaded.
    launch_unit_buttons(1);
    logistix_tab_marker.load(nullptr, "lxcrb0.bmp");
    logistix_loadout_button.load(nullptr, "lxcrb1.bmp");
    logistix_at_base = fe_location_kind_get() != 0;
    fe_highlight(nullptr);
    fe_screen_begin(fe_ship_type() == 0 ? "lx-on.bmp" : "lx-on2.bmp");
    fe_draw_deck_tabs();
    int result = screen_3d_view;
    if (logistix_computer_blocked()) {
        // Only the screen menu and the hot keys act.
        fe_clear_layers(1, true);
        fe_draw_alert("Logistix computer is destroyed");
        result = fe_run();
    } else {
        logistix_tabs();
        int value = fe_run();
        // Choosing the power tab gives 3 and opens that page; choosing the cargo tab there returns
        // 2, which becomes the value of the next round. A value that is no page number becomes the
        // screen's result.
        for (;;) {
            int next = 0;
            if (value == 1) {
                next = logistix_systems_page();
            } else if (value == 2) {
                // Craft number -1 means no craft is selected, so the kind goes back to 0, the
                // carrier's decks.
                if (fe_craft_index_cache == -1) fe_ship_kind_cache = 0;
                next = logistix_cargo_page(0);
            } else if (value == 3) {
                next = logistix_power_page(0);
            } else if (value == lx_loadout_value) {
                next = logistix_loadout_page(0);
            } else {
                result = value;
                break;
            }
            // A page without an answer leaves for the 3D view: its tab value
            // is no screen id (1 and 2 would start play).
            if (next <= 0) break;
            value = next;
        }
    }
    logistix_tab_marker.release();
    logistix_loadout_button.release();
    fe_clear_layers(1, true);
    return_screen = active_screen;
    fe_release_deck_bitmaps();
    launch_unit_buttons(0);
    return result;
}

// ---- the power page ----

uint32_t logistix_level_colour(int value, int reference) {
    if (reference <= 0) return value > 0 ? lx_green : lx_red;
    // Divided as doubles, because 50 / 100 in integers would be 0 and show red instead of yellow.
    const double ratio = double(value) / double(reference);
    return ratio >= 0.9 ? lx_green : ratio >= 0.5 ? lx_yellow : lx_red;
}

int logistix_power_percent(int system) {
    if (!gamer) return 0;
    const power_entry* e = gamer->power_entry_at(system);
    // A maximum of 0 must be caught before the division below.
    if (!e || e->maximum <= 0) return 0;
    // Multiplied before dividing to keep the fraction: 3 of 8 gives 300 / 8 = 37, while 3 / 8
    // first would give 0.
    return std::clamp(gamer->power_allocation(system) * 100 / e->maximum, 0, 100);
}

void logistix_slider(const fe_bitmap& frame, const fe_bitmap& fill, int y, int x, int percent) {
    // The whole slider is erased first, so a shorter fill does not leave the end of a longer one
    // behind.
    fe_restore_background(y, x, frame.height, frame.width);
    frame.blit(y, x, true);
    // The first 4 columns of the fill show even at 0 percent, and the percentage scales the rest.
    // A fill 104 wide shows 4 columns at 0, 54 at 50 and 104 at 100.
    const int width = std::min(fill.width, std::clamp(percent, 0, 100) * (fill.width - 4) / 100 + 4);
    if (width > 0 && fill.height > 0) fill.blit_part(0, 0, fill.height, width, y + 3, x + 14, false);
}

void logistix_power_slider(const fe_bitmap& frame, const fe_bitmap& fill, int system, int percent) {
    // One row of 17 pixels per system, a pixel above its text: system 3 has its slider at 124 and
    // its line at 125.
    logistix_slider(frame, fill, 73 + 17 * system, 505, percent);
}

void logistix_power_line(int system, int allocation) {
    const power_entry* e = gamer ? gamer->power_entry_at(system) : nullptr;
    if (!e) return;
    const int y = 74 + 17 * system;
    // The name field ends at column 495, short of the slider at 505. The number has its own erase
    // below.
    fe_restore_background(y, 320, 16, 175);
    fe_set_colour(lx_grey);
    fe_text_left(y, 320, e->name.c_str());
    fe_restore_background(y, 575, 16, 40);
    char text[24];
    if (allocation == 0) {
        std::snprintf(text, sizeof text, "OFF");
        fe_set_colour(lx_red);
    } else {
        std::snprintf(text, sizeof text, " %d", allocation);
        fe_set_colour(lx_green);
    }
    fe_text_right(y, 612, text);
}

void logistix_power_totals(bool update_only) {
    if (!gamer) return;
    GAMER_CLASS& g = *gamer;
    struct line {
        const char* key;
        int value, reference;
    };
    // The figures are read anew on each call, so a call after a power change shows the new
    // balance. Lines with reference 0 are coloured by sign alone: green above 0, else red.
    const line lines[9] = {
        {"LOGISTIX_POWERLVL1", g.reactor_output, 100}, {"LOGISTIX_POWERLVL2", g.power_output(), 100},
        {"LOGISTIX_POWERLVL3", g.aux_power, 100},      {"LOGISTIX_POWERLVL4", g.power_aux(), 100},
        {"LOGISTIX_POWERLVL5", g.power_total(), 100},  {"LOGISTIX_POWERLVL6", g.power_max_total(), 0},
        {"LOGISTIX_POWERLVL7", g.power_min_total(), 0}, {"LOGISTIX_POWERLVL8", g.power_demand(), 0},
        {"LOGISTIX_POWERLVL9", g.power_balance(), 100},
    };
    if (!update_only) {
        fe_set_colour(lx_grey);
        fe_text_centre(60, 155, msgtree_lookup("LOGISTIX_POWERLVLS"));
    }
    for (int k = 0; k < 9; ++k) {
        const int y = 98 + 17 * k;
        // An update rewrites all nine numbers but just the last label. The others stay from the
        // first draw, so a page must start with update_only false.
        if (!update_only || k == 8) {
            fe_restore_background(y, 30, 16, 220);
            fe_set_colour(lx_grey);
            fe_text_left(y, 30, msgtree_lookup(lines[k].key));
        }
        lx_count_right(y, lines[k].value, logistix_level_colour(lines[k].value, lines[k].reference));
    }
}

void logistix_minerals() {
    if (!gamer) return;
    struct mineral {
        const char *name, *use;
        int item, reference;
    };
    // The reference is the amount the colour is measured against: 600 RADINE of 1000 is 0.6 and
    // shows yellow, while 600 PLUTONIUM of 100 shows green.
    static const mineral minerals[3] = {
        {"RADINE", "(REACTOR)", 71, 1000}, {"PLUTONIUM", "(SHIELD)", 67, 100}, {"IRIDIUM", "(CLOAK)", 58, 100}};
    fe_set_colour(lx_grey);
    fe_text_centre(302, 155, msgtree_lookup("LOGISTIX_MINERALLVLS"));
    for (int k = 0; k < 3; ++k) {
        const int y = 340 + 17 * k;
        fe_set_colour(lx_grey);
        fe_text_left(y, 30, minerals[k].name);
        fe_text_left(y, 100, minerals[k].use);
        const int count = gamer->get_item_count(minerals[k].item);
        lx_count_right(y, count, logistix_level_colour(count, minerals[k].reference));
    }
}

void logistix_power_page_draw() {
    // Comes first, as it redraws the whole background that everything below is drawn on.
    fe_screen_begin("lx-pow.bmp");
    fe_draw_deck_tabs();
    // Released before loading, so the page can be drawn again while its pictures are still held.
    logistix_power_frame.release();
    logistix_power_fill.release();
    logistix_power_frame.load_keyed(nullptr, "slider01.bmp");
    logistix_power_fill.load(nullptr, "slider02.bmp");
    logistix_power_totals(false);
    logistix_minerals();
    // Removes just this page's spots; the tabs on layer 1 stay clickable.
    fe_clear_layers(2, true);
    if (!gamer) return;
    const int entries = lx_power_entries();
    const int w = logistix_power_frame.width;
    for (int i = 0; i < entries; ++i) {
        logistix_power_line(i, gamer->power_allocation(i));
        // Starts empty although the number beside it is already the real one; the sweep below
        // fills it.
        logistix_power_slider(logistix_power_frame, logistix_power_fill, i, 0);
        // Spots are 14 rows high in steps of 17, so neighbours do not overlap: system 0 has rows
        // 70 to 84, system 1 has 87 to 101.
        const int top = 70 + 17 * i, bottom = 84 + 17 * i;
        // The spot's value is the system number the callbacks read back. Lowering lies at the left
        // end of the slider, raising starts 20 columns inside its right edge.
        fe_hotspot_push(2, top, 495, bottom, 535, i, nullptr, logistix_power_down);
        fe_hotspot_push(2, top, 485 + w, bottom, 594 + w, i, nullptr, logistix_power_up);
    }
    // The sliders sweep up to their settings.
    for (int step = 0; step <= 100; step += 10) {
        lx_next_tick();
        // Each step shows that share of the setting: a system at 60 percent stands at 30 when the
        // step is 50, and reaches 60 at the last step.
        for (int i = 0; i < entries; ++i)
            logistix_power_slider(logistix_power_frame, logistix_power_fill, i, step * logistix_power_percent(i) / 100);
        fe_idle();
        // The modal loop is not running yet, so each step must be presented here to be seen.
        fe_present();
    }
}

int logistix_power_page(int /*ignored*/) {
    logistix_power_page_draw();
    const int result = fe_run();
    // The spots go before the pictures, because their callbacks redraw the sliders with them.
    fe_clear_layers(2, true);
    logistix_power_frame.release();
    logistix_power_fill.release();
    return result;
}

int logistix_power_down(fe_hotspot* spot) {
    if (!spot || !gamer) return 0;
    const int i = spot->value;
    if (i < 0 || i >= lx_power_entries()) return 0;
    // A system that is already off is left alone, without a redraw.
    if (gamer->power_allocation(i) <= 0) return 0;
    gamer->change_power(i, -1);
    // All rows are redrawn, not just this one, since the change can move other systems.
    lx_power_redraw();
    return 0;
}

int logistix_power_up(fe_hotspot* spot) {
    if (!spot || !gamer) return 0;
    const int i = spot->value;
    if (i < 0 || i >= lx_power_entries()) return 0;
    const power_entry* e = gamer->power_entry_at(i);
    if (!e) return 0;
    const int allocation = gamer->power_allocation(i);
    if (allocation >= e->maximum) return 0;
    // The free balance a raise needs: the full minimum while the system is below it, else one
    // unit. With a minimum of 5, a system at 0 is refused at a balance of 4 and accepted at 5,
    // while a system at 5 needs just 1.
    const int step = allocation < e->minimum ? e->minimum : 1;
    if (gamer->power_balance() < step) return 0;
    gamer->change_power(i, 1);
    lx_power_redraw();
    return 0;
}
