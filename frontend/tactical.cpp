// TACTICAL: the frame with its four tabs, the crew tab's drawing (group
// button, header, pages, rows, portraits) and its two pop-ups.
#include "frontend/tactical.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "frontend/crew_tabs.h"
#include "frontend/kit_text.h"
#include "frontend/shell.h"
#include "frontend/stand_ins.h"
#include "frontend/tactical_loadout.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"

namespace {

// Runs the tactical computer's frame and its crew table. tactical_screen puts up the tabs and
// loops, and a value of 1 to 4 answered by one tab's screen opens the next, while another value
// leaves the computer. The crew tab draws from the shared crew_group, crew_page, crew_view and
// crew_hovered_row; callbacks change these and then redraw through crew_group_show or
// tac_draw_page. Hot spots are layered: the frame in 1, the group button and view arrow in 2, page
// arrows in 3, rows in 4, so a page can be rebuilt while the header stays.
constexpr uint32_t tac_grey = 0xffaaaaaau;
constexpr int tac_tactical_component = 12, tac_main_computer_component = 3;
constexpr int tac_portrait_x = 466, tac_portrait_y = 310;

struct tac_tab_rect {
    int left, right, value;
};
constexpr tac_tab_rect tac_tabs[4] = {{52, 108, 3}, {108, 164, 2}, {164, 220, 1}, {220, 275, 4}};

// The spots of the crew rows carry the index within the group.
int tac_tab_clicked(fe_hotspot* spot) {
    // The tab spots also call back on hover, so without a button the tab is just highlighted and 0
    // is answered; with one, its value goes on to the loop in tactical_screen.
    if (!spot) return 0;
    fe_highlight(spot);
    return fe_pass_button != 0 && spot->value > 0 ? spot->value : 0;
}

int tac_passive_highlight(fe_hotspot* /*spot*/) {
    fe_highlight(nullptr);
    return 0;
}

const char* tac_view_name() {
    static const char* const keys[3] = {"TACTICAL_ASSIGNMENT", "TACTICAL_LOCATION", "TACTICAL_INVENTORY"};
    return msgtree_lookup(keys[std::clamp(crew_view, 0, 2)]);
}

// The column's left edge, right edge and text anchor of column c of the group.
struct tac_column_place {
    int left, right, anchor;
};
// Sums the widths of the columns before c, then picks the anchor by alignment. With the table's
// edge at 100 and widths 50 and 60, column 1 runs from 150 to 210, and centred text is anchored at
// 180.
tac_column_place tac_column(int group, int c) {
    const crew_group_layout& l = crew_groups[group];
    int left = crew_table_left(group);
    for (int k = 0; k < c; ++k) left += crew_columns[l.columns[k]].width;
    const crew_column& col = crew_columns[l.columns[c]];
    const int right = left + col.width;
    const int anchor = col.align == 0 ? left : col.align == 1 ? right : left + col.width / 2;
    return {left, right, anchor};
}

// One number covers both lists: 0..7 are pilots and 16..24 officers, so 18 is
// officer_portraits[2]. Other values, -1 included, have no portrait.
const fe_bitmap* tac_portrait_of(int hovered) {
    if (hovered >= 16 && hovered < 25) return &officer_portraits[hovered - 16];
    if (hovered >= 0 && hovered < 8) return &pilot_portraits[hovered];
    return nullptr;
}

// A picture without width was never drawn, so there is nothing to restore.
void tac_restore_portrait(int hovered) {
    const fe_bitmap* b = tac_portrait_of(hovered);
    if (b && b->width > 0) fe_restore_background(tac_portrait_y, tac_portrait_x, b->height, b->width);
}

// The portrait of the hovered officer or pilot row.
}  // namespace

int crew_portrait_hover(fe_hotspot* spot) {
    if (!spot) return 0;
    // The offset of 16 keeps officer 0 apart from pilot 0 in crew_hovered_row.
    const int hovered = crew_group == 1 ? spot->value + 16 : spot->value;
    // The callback repeats while the pointer stays on a row; stopping here gives one sound and one
    // drawing for each row entered.
    if (hovered == crew_hovered_row) return 0;
    sound_play("fe03.wav", nullptr, nullptr, 0.0f, 0.8f, 0);
    // Must come before crew_hovered_row changes, since the old row's picture gives the size of the
    // area to clear.
    tac_restore_portrait(crew_hovered_row);
    crew_hovered_row = hovered;
    if (const fe_bitmap* b = tac_portrait_of(hovered); b && b->texture >= 0) b->blit(tac_portrait_y, tac_portrait_x, false);
    return 0;
}

namespace {

int tac_portrait_leave(fe_hotspot* /*spot*/) {
    if (crew_hovered_row == -1) return 0;
    tac_restore_portrait(crew_hovered_row);
    crew_hovered_row = -1;
    return 0;
}

int tac_slot_of(int index) { return crew_groups[crew_group].first_slot + index; }

// Slots without a real person are left out of a page, so the index in the group is not the row on
// the screen. If the page holds slots 4, 6 and 7, slot 7 stands at row 2.
int tac_display_row_of(int index) {
    const std::vector<int> slots = crew_page_slots(crew_group, crew_page);
    const auto it = std::find(slots.begin(), slots.end(), tac_slot_of(index));
    return it == slots.end() ? 0 : int(it - slots.begin());
}

}  // namespace

int crew_assignment_popup(fe_hotspot* spot) {
    // The spot calls back on hover as well; the pop-up waits for a mouse button.
    if (!spot || !gamer || fe_mouse_button() == 0) return 0;
    const int slot = tac_slot_of(spot->value);
    PERSON_CLASS* p = gamer->person(slot);
    if (!p) return 0;
    const std::vector<duty_choice> choices = crew_duty_choices(slot);
    std::vector<const char*> texts;
    for (const duty_choice& k : choices) texts.push_back(k.text);
    const int line = (gfx ? gfx->getTextHeight("W", 1) : 14) + 2;
    int y = spot->top;
    // Four spare lines are reckoned in, and the list moves up if it would pass y 480. Five choices
    // at 16 pixels need 144, so a row at 400 opens its list at 336.
    const int needed = line * (int(choices.size()) + 4);
    if (y + needed > 480) y = std::max(0, 480 - needed);
    const int chosen = texts.empty() ? -1
                                     : fe_popup_text_list(texts.data(), int(texts.size()), y, spot->right + 10, 1, -1);
    // A choice is the person's new duty; none leaves him as he was.
    if (chosen >= 0 && chosen < int(choices.size())) p->set_duty(choices[size_t(chosen)].duty);
    // Redrawn even when nothing was chosen. The redraw flag clears the old text and adds no second
    // hot spot.
    crew_row_draw(crew_group, spot->value, tac_display_row_of(spot->value), true);
    return 0;
}

int crew_inventory_popup(fe_hotspot* spot) {
    if (!spot) return 0;
    const std::vector<std::string> lines = crew_inventory_lines(tac_slot_of(spot->value));
    if (lines.empty()) return 0;
    // These pointers reach into the strings of lines, which must stay unchanged until the pop-up
    // returns.
    std::vector<const char*> texts;
    for (const std::string& l : lines) texts.push_back(l.c_str());
    const int h = gfx ? gfx->getTextHeight(texts[0], int(std::strlen(texts[0]))) : 14;
    int y = spot->top;
    if (y + h * int(texts.size()) > 470) y = std::max(0, 470 - h * int(texts.size()));
    fe_popup_text_list(texts.data(), int(texts.size()), y, spot->right + 10, 1, -1);
    return 0;
}

namespace {

int tac_view_switch(fe_hotspot* spot) {
    if (!spot) return 0;
    crew_view = std::clamp(spot->value, 0, 2);
    // The whole group is shown again because both the header's view name and the cells depend on
    // the view; the page is kept.
    crew_group_show(crew_group);
    return 0;
}

void tac_draw_page();

int tac_page_arrow(fe_hotspot* spot) {
    if (!spot) return 0;
    const int next = crew_page + spot->value;
    // The spot's value is -1 or 1. A step before page 0, or forward when no further page exists,
    // changes nothing.
    if (next < 0 || (spot->value > 0 && !crew_page_has_next(crew_group, crew_page))) return 0;
    crew_page = next;
    // Rows start 42 pixels below the header's top, under its two text lines and the double rule,
    // so clearing from here leaves the header standing.
    const int first_row = crew_groups[crew_group].header_top + 42;
    fe_restore_background(first_row, 20, 450 - first_row, 600);
    tac_draw_page();
    return 0;
}

void tac_draw_header() {
    const int group = crew_group;
    const crew_group_layout& l = crew_groups[group];
    fe_font_select(&fe_screen_font);
    fe_set_colour(tac_grey);
    for (int c = 0; c < l.column_count; ++c) {
        const crew_column& col = crew_columns[l.columns[c]];
        const tac_column_place at = tac_column(group, c);
        fe_set_colour(tac_grey);
        fe_text(l.header_top, at.anchor, col.align, col.line1);
        fe_text(l.header_top + 14, at.anchor, col.align, col.line2 ? col.line2 : tac_view_name());
        // The arrow carries the view to switch to: 0 leads to 1, 1 to 2, and 2 back to 0.
        if (l.columns[c] == 13)
            fe_bitmap_button(&fe_arrows[2][1], l.header_top + 14, at.right + 5, 2, (crew_view + 1) % 3, tac_view_switch);
    }
    const int left = crew_table_left(group), right = left + crew_table_width(group);
    if (gfx) {
        g2d_fill_rect(left, l.header_top + 28, right, l.header_top + 28, tac_grey, false);
        g2d_fill_rect(left, l.header_top + 30, right, l.header_top + 30, tac_grey, false);
    }
    fe_font_select(nullptr);
}

void tac_draw_page() {
    const int group = crew_group;
    const crew_group_layout& l = crew_groups[group];
    // The last page's arrows and row spots must go first, or they would still answer with indices
    // of rows no longer shown.
    fe_clear_layers(3, true);
    // Picture 1 is the usable arrow and 0 the dimmed one, which is merely drawn and gets no hot
    // spot.
    const fe_bitmap& up = fe_arrows[0][crew_page > 0 ? 1 : 0];
    const int arrow_x = crew_table_left(group) - up.width - 5;
    if (crew_page > 0) fe_bitmap_button(&fe_arrows[0][1], l.header_top + 42, arrow_x, 3, -1, tac_page_arrow);
    else fe_arrows[0][0].blit(l.header_top + 42, arrow_x, true);
    if (crew_page_has_next(group, crew_page))
        fe_bitmap_button(&fe_arrows[1][1], l.header_top + 62, arrow_x, 3, 1, tac_page_arrow);
    else
        fe_arrows[1][0].blit(l.header_top + 62, arrow_x, true);
    // Just groups 1 and 2 show portraits, so they alone need the spot that takes the portrait
    // away.
    if (group <= 2)
        if (fe_hotspot* s = fe_hotspot_push(4, 0, 0, 0, 0, -1, nullptr, tac_portrait_leave)) s->flags |= fe_spot_passive;
    int n = 0;
    // The row is given its index in the group for the person, and n, the packed position, for its
    // place on the screen.
    for (const int slot : crew_page_slots(group, crew_page)) crew_row_draw(group, slot - l.first_slot, n++, false);
}

void tac_refresh() { crew_group_show(crew_group); }

}  // namespace

std::vector<int> tactical_tab_values() {
    std::vector<int> values;
    const AssetClass* a = player_asset_class();
    const crew_quota* pilots = a ? a->slot(1) : nullptr;
    // Walking tac_tabs keeps the tabs in their order from the left. Without an asset or a pilot
    // quota, tab 2 is dropped too.
    for (const tac_tab_rect& t : tac_tabs)
        if (t.value != 2 || (pilots && pilots->carried != 0)) values.push_back(t.value);
    return values;
}

bool tactical_computer_blocked() {
    // During a game (a start location set) the computer is not judged.
    if (!gamer || !fe_player_location().empty()) return false;
    return gamer->components[tac_tactical_component].is_destroyed() ||
           gamer->components[tac_main_computer_component].is_destroyed();
}

int tactical_screen() {
    // Asked before the renderer check, so a test can play the screen without one.
    if (fe_stand_in_player) return fe_stand_in_player(screen_tactical);
    // Without a renderer, or on the text console, nobody sees the screen.
    if (!gfx || console_mode || !gamer) return screen_3d_view;
    fe_screen_begin("tac-on.bmp");
    fe_clear_layers(1, true);
    fe_highlight(nullptr);
    fe_font_create(fe_screen_font);
    int result = 0;
    if (tactical_computer_blocked()) {
        fe_draw_alert("Tactical computer is destroyed");
        result = fe_run();
    } else {
        if (fe_hotspot* s = fe_hotspot_push(1, 0, 0, 0, 0, -1, nullptr, tac_passive_highlight)) s->flags |= fe_spot_passive;
        for (const int value : tactical_tab_values())
            for (const tac_tab_rect& t : tac_tabs)
                if (t.value == value)
                    if (fe_hotspot* s = fe_area_button(429, t.left, 459, t.right, 1, t.value, tac_tab_clicked))
                        s->flags |= fe_spot_hover_callback | fe_spot_result_ends;
        // The computer opens at the crew tab.
        int pending = 3;
        // The crew tab opens first; if it answers 4, the medical bay follows without a wait. A tab
        // that answers 0 leaves the bare frame waiting in fe_run, whose own 0 ends the loop.
        for (;;) {
            const int value = pending != 0 ? pending : fe_run();
            pending = 0;
            if (value == 1) pending = loadout_screen();
            else if (value == 2) pending = launch_control_screen();
            else if (value == 3) pending = tactical_crew_screen();
            else if (value == 4) pending = medical_bay_screen();
            else {
                result = value;
                break;
            }
        }
    }
    fe_clear_layers(1, true);
    // Both branches come through here, so the font made on entry is deleted once, and the default
    // is selected so that later text does not use it.
    fe_font_delete(fe_screen_font);
    fe_font_select(nullptr);
    return_screen = active_screen;
    return result;
}

void tactical_crew_open() {
    fe_screen_begin("tac-cre.bmp");
    fe_clear_layers(2, true);
    // The group tabs' pictures must be loaded before crew_group_show makes a button of one.
    roster_tab_bitmaps(true);
    crew_page = 0;
    crew_hovered_row = -1;
    crew_group_show(1);
    tactical_portraits(1);
    fe_refresh_callback = tac_refresh;
}

void tactical_crew_close() {
    // The refresh goes first, so no redraw can reach pictures released below.
    fe_refresh_callback = nullptr;
    tactical_portraits(0);
    roster_tab_bitmaps(false);
    fe_clear_layers(2, true);
}

int tactical_crew_screen() {
    tactical_crew_open();
    const int result = fe_run();
    tactical_crew_close();
    return result;
}

void crew_group_choose(int group) {
    if (group < 1 || group > crew_group_count) return;
    // The old group's page may not exist in the new group.
    crew_page = 0;
    crew_group_show(group);
}

void crew_group_show(int group) {
    if (group < 1 || group > crew_group_count) return;
    // crew_page is left alone, since refreshes and view changes also come here; a caller that
    // changes the group must set it first.
    crew_group = group;
    crew_hovered_row = -1;
    fe_clear_layers(2, true);
    if (fe_hotspot* s = fe_bitmap_button(&roster_tab_images[group][1], 26, 183, 2, 0, roster_tab_menu))
        s->flags |= fe_spot_hover_callback;
    // From the left edge: the page arrows of a wide table stand left of x 20.
    fe_restore_background(60, 0, 390, 620);
    tac_draw_header();
    tac_draw_page();
}

void crew_row_draw(int group, int index, int display_row, bool redraw) {
    if (group < 1 || group > crew_group_count || !gamer) return;
    const crew_group_layout& l = crew_groups[group];
    // The remainder keeps the row within one page. With a header at 100 and rows 20 high, display
    // row 3 lands at 142 + 60 = 202.
    const int y = l.header_top + 42 + (display_row % l.rows_per_page) * l.row_height;
    const int left = crew_table_left(group);
    if (redraw) fe_restore_background(y, left, l.row_height, 620 - left);
    else if (group <= 2)
        if (fe_hotspot* s = fe_area_button(y, left, y + l.row_height - 1, 620, 4, index, crew_portrait_hover))
            s->flags |= fe_spot_hover_callback;
    const crew_row row = crew_row_texts(group, index, crew_view);
    const fe_bitmap& button = fe_arrows[3][1];
    for (int c = 0; c < l.column_count; ++c) {
        const int id = l.columns[c];
        const tac_column_place at = tac_column(group, c);
        fe_font_select(id == 0 || id == 1 || id == 10 ? &fe_screen_font : nullptr);
        // A cell without its own colour is drawn in the colour set last.
        if (row.cells[c].coloured) fe_set_colour(row.cells[c].colour);
        fe_text(y, at.anchor, crew_columns[id].align, crew_cell_shown(id, row.cells[c].text).c_str());
        if (id != 13) continue;
        if (crew_view == 2) {
            fe_bitmap_button(&fe_arrows[3][1], y, at.right + 5, 4, index, crew_inventory_popup);
        } else if (row.active && group != 8) {
            // A redrawn row keeps the hotspot it was given when first drawn.
            if (!redraw)
                if (fe_hotspot* s = fe_area_button(y, at.right + 5, y + l.row_height - 2,
                                                   at.right + button.width + 20, 4, index, crew_assignment_popup))
                    s->flags |= fe_spot_hover_callback;
            // Drawn on a redraw too, because restoring the background wiped it.
            button.blit(y, at.right + 5, true);
        }
    }
    fe_font_select(nullptr);
    // These groups get a running number right of the button, counted from 1 over the whole group,
    // not the page.
    if (group >= 3 && group != 7) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", index + 1);
        fe_set_colour(tac_grey);
        fe_text_left(y, left + crew_table_width(group) + button.width + 25, number);
    }
}

void tactical_reset() {
    crew_group = 1;
    crew_page = 0;
    // Opening the crew tab resets the group and page but keeps the view; here it goes back to 0 as
    // well.
    crew_view = 0;
    crew_hovered_row = -1;
    tactical_launch_steps = 0;
    medbay_patients.clear();
    medbay_page = 0;
    medbay_selected = -1;
    for (auto& pair : medbay_buttons)
        for (fe_bitmap& b : pair) b.release();
    for (fe_bitmap& b : launch_kind_pictures) b.release();
    launch_hovered_pilot = -1;
    loadout_reset();
    tactical_portraits(0);
    roster_tab_bitmaps(false);
}
