// ROSTER: the service record and the crew lists.
#include "frontend/roster.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "frontend/crew_tabs.h"
#include "frontend/kit_text.h"
#include "frontend/logistix.h"
#include "frontend/shell.h"
#include "frontend/stand_ins.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"

// Shows the player's record on tab 0 and lists of persons on the tabs above it. roster_open sets
// up the images and fonts and shows tab 0, fe_run handles the input, and roster_close undoes the
// set-up. Two tables describe the lists: this one gives each column kind its heading, alignment
// and font, and roster_lists says which kinds, slots and positions a list uses. roster_page_rows
// turns a list and page offset into rows of finished text, which ros_draw_rows puts on the screen
// with their hover areas. The current tab, page offset and portrait row are shared by the hotspot
// callbacks, and the functions that build cell text rely on callers having checked gamer.
const roster_column_kind roster_columns[roster_column_kinds] = {
    {"", "TITLE", 0, true},
    {"", "NAME", 0, true},
    {"LIFE", "FACTOR", 2, false},
    {"FATIGUE", "FACTOR", 2, false},
    {"ARTIFICIAL", "INTELLIGENCE", 2, false},
    {"", "", 0, false},
    {"DOG", "FIGHTING", 2, false},
    {"BOMBING", "ACCURACY", 2, false},
    {"COMBAT", "MISSIONS", 2, false},
    {"COMBAT", "KILLS", 2, false},
    {"", "STATUS", 1, true},
    {"", "", 1, false},
};

// Indexed by tab; entry 0 stands for the record page and has no columns. The kinds end at -1 and
// index roster_columns. The last four numbers are heading copies, rows per half, rows in the list
// and first person slot. The slots run on without gaps: list 3 starts at 17 with 20 rows, so list
// 4 starts at 37. A change to one list's size moves the first slot of those after it.
const roster_list_layout roster_lists[roster_list_count + 1] = {
    {0, 0, {-1}, {}, {0, 0}, 0, 0, 0, 0},
    {90, 20, {0, 1, 2, 3, 4, 10, -1}, {140, 140, 60, 60, 80, 60}, {50, 50}, 1, 0, 9, 0},
    {90, 20, {1, 2, 3, 4, 6, 7, 8, 9, 10, -1}, {100, 55, 55, 80, 64, 66, 60, 55, 55}, {25, 25}, 1, 0, 8, 9},
    {95, 20, {11, 2, 3, 4, 10, -1}, {20, 55, 55, 80, 54}, {28, 340}, 2, 10, 20, 17},
    {95, 20, {11, 2, 3, 4, 10, -1}, {20, 55, 55, 80, 54}, {28, 340}, 2, 10, 20, 37},
    {69, 15, {11, 2, 3, 4, 10, -1}, {20, 60, 60, 80, 60}, {180, 180}, 1, 20, 20, 57},
    {69, 15, {11, 2, 3, 4, 10, -1}, {20, 55, 55, 80, 55}, {30, 335}, 2, 20, 40, 77},
    {69, 15, {1, 2, 3, 4, 10, -1}, {140, 60, 60, 80, 80}, {100, 330}, 1, 20, 40, 117},
    {69, 15, {11, 2, 3, 4, 10, -1}, {20, 55, 55, 80, 55}, {30, 335}, 2, 20, 40, 157},
};

int roster_tab = 0;
// Index of the first row shown, counted in list rows and not in pages: the second page of list 7
// is 20.
int roster_page_offset = 0;
// The row whose portrait is up, -1 for none. It uses the numbering of hover_value, not person
// slots.
int roster_portrait_row = -1;

namespace {

constexpr uint32_t ros_grey = 0xffaaaaaau, ros_white = 0xffffffffu, ros_green = 0xff55ff55u;
constexpr int ros_portrait_x = 256, ros_portrait_y = 320;

bool ros_valid_list(int tab) { return tab >= 1 && tab <= roster_list_count; }

std::string ros_format(const char* format, long long value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
std::string ros_number(long long value) { return ros_format("%lld", value); }

template <size_t N>
std::string ros_field(const char (&text)[N]) {
    return std::string(fe_field(text));
}

// Labels and values meet by position alone. roster_statistics_values must push its texts in this
// order and leave out the same three money lines for a player who is not a commander.
const char* const ros_commander_labels[] = {
    "NAME/AGE",   "RACE/CASTE",      "CAREER",          "RANK",          "STATUS",        "PRIMARY ASSET",
    "ASSET NAME", "PRIMARY BASE",    "ASSIGNMENT",      "VIOLATIONS",    "FINANCES",      "SALARY",
    "INVENTORY VALUE", "EXPERIENCE POINTS", "LAUNCH STATUS", "COMMISSION DATE", "CURRENT DATE"};

// The position in this list is also the index into campaign_counters, so the order cannot change
// on its own.
const char* const ros_medal_names[8] = {"ORDER OF THE UNIVERSE", "STAR OF MERIT",     "EYE OF ANDROMEDA",
                                        "COMMANDER'S SHIELD",    "PLANETARY SHIELD",  "ORDER OF THE WRAITH",
                                        "COMBAT SHIELD",         "AWARD FOR GALLANTRY"};

bool ros_commander() { return gamer && gamer->career == 0; }

// The race and faction LBASES.INI gives the named base; empty when the
// table has no base of that name.
bool ros_base_of(const std::string& name, std::string* race, std::string* faction) {
    for (const base_entry& b : base_table) {
        // The first empty entry ends the table; bases after it are not looked at.
        if (b.empty()) break;
        if (b.name && platform::equal_nocase(*b.name, name)) {
            *race = b.race ? b.race->substr(0, 3) : "";
            *faction = b.caste ? b.caste->substr(0, 3) : "";
            return true;
        }
    }
    return false;
}

// The status decides first, then a dock, then the region. A player with both a dock and a region
// is therefore reported at the dock, with race and faction cut to three letters each when the base
// is in the table.
std::string ros_launch_status() {
    const GAMER_CLASS& g = *gamer;
    if (g.status == 4) return "MIA";
    if (g.status == 2 || g.status == 3 || g.status == 5) return "- - - - -";
    const std::string base = ros_field(g.dock_location);
    if (!base.empty()) {
        std::string race, faction;
        std::string text = std::string(msgtree_lookup("ROSTER_WHERE1")) + " " + base;
        if (ros_base_of(base, &race, &faction)) text += " [" + race + "/" + faction + "]";
        return text;
    }
    const std::string nav = ros_field(g.nav_name);
    if (!nav.empty())
        return std::string(msgtree_lookup("ROSTER_WHERE2")) + " " + nav + " " + msgtree_lookup("ROSTER_WHERE3");
    return "";
}

// The heading of a page: centred between left and right, two lines under it.
void ros_heading(const char* key, int top, int left, int right) {
    fe_set_colour(ros_white);
    fe_text_centre(top, fe_midpoint(left, right), msgtree_lookup(key));
    // The text calls stand outside this test, so without a renderer only the two lines are left
    // out.
    if (gfx) {
        gfx->drawLine2D(float(left), float(top + 14), float(right), float(top + 14), int(ros_white));
        gfx->drawLine2D(float(left), float(top + 16), float(right), float(top + 16), int(ros_white));
    }
}

// The person's gauge, "--" while he is vacant, dead or cloning.
std::string ros_gauge(const PERSON_CLASS& p, int value) {
    if (p.flags() & (person_vacant | person_dead | person_cloning)) return "--";
    return ros_number(value);
}

// The case numbers are the indexes of roster_columns, so a new column kind needs an entry there
// and a case here. Slot 0 of list 1 is the player, whose name and title come from gamer and not
// from the person record.
std::string ros_cell_text(int tab, int slot, int row, int kind, const PERSON_CLASS& p) {
    // Gives null for a person who is not a pilot, and the flying columns then show "--" instead of
    // reading fields that are not there.
    const auto* pilot = dynamic_cast<const PILOT_CLASS*>(&p);
    switch (kind) {
        case 0: return slot == 0 ? gamer->rank_title() : logistix_item_name(445 + slot);
        case 1:
            if (tab == 1 && slot == 0) return ros_field(gamer->name);
            return gamer->person_name(slot);
        case 2: return ros_gauge(p, p.health);
        // The player's own row has no fatigue or intelligence of its own.
        case 3: return tab == 1 && slot == 0 ? "--" : ros_gauge(p, p.fatigue);
        case 4: return tab == 1 && slot == 0 ? "--" : ros_gauge(p, p.skill);
        case 6: return pilot ? ros_gauge(p, pilot->dogfighting) : "--";
        case 7: return pilot ? ros_gauge(p, pilot->bombing_accuracy) : "--";
        case 8: return pilot ? ros_gauge(p, pilot->combat_missions) : "--";
        case 9: return pilot ? ros_gauge(p, pilot->combat_kills) : "--";
        case 10: return p.status_text();
        // The number is the place in the list, page offset included. A skipped slot leaves a gap
        // in the numbers, and the second page of list 7 would count on from 21.
        case 11: return ros_number(row + 1) + ".";
        default: return "";
    }
}

std::string ros_shown(int kind, const std::string& text) {
    // Tested before the percent sign is added, or an absent gauge would read "--%". Kinds 8 and 9
    // are counts and stay plain.
    if (text == "--") return "N/A";
    if (kind == 2 || kind == 3 || kind == 4 || kind == 6 || kind == 7) return text + "%";
    return text;
}

// Alignment 1 is the right edge, 2 the middle, anything else the left edge. For a column at 125
// that is 55 wide, the middle is 125 + 27 = 152.
int ros_column_anchor(int left, int width, int align) {
    return align == 1 ? left + width : align == 2 ? left + width / 2 : left;
}

void ros_draw_headings(int tab) {
    const roster_list_layout& l = roster_lists[tab];
    // Drawing the headings puts the list back on its first page. Paging therefore redraws the rows
    // alone; going through here would undo the new offset.
    roster_page_offset = 0;
    for (int copy = 0; copy < l.heading_copies; ++copy) {
        int x = l.left[copy];
        // The headings in the screen's own colour, whatever a page drew last.
        fe_set_colour(ros_green);
        for (int c = 0; c < roster_max_columns && l.kinds[c] >= 0; ++c) {
            const roster_column_kind& k = roster_columns[l.kinds[c]];
            fe_font_select(k.own_font ? &fe_screen_font : nullptr);
            const int anchor = ros_column_anchor(x, l.widths[c], k.align);
            if (*k.line1) fe_text(l.top, anchor, k.align, k.line1);
            if (*k.line2) fe_text(l.top + 14, anchor, k.align, k.line2);
            x += l.widths[c];
        }
        if (gfx) {
            // After the column loop x is the right end of the table, so the lines span exactly the
            // widths added up.
            gfx->drawLine2D(float(l.left[copy]), float(l.top + 28), float(x), float(l.top + 28), int(ros_grey));
            gfx->drawLine2D(float(l.left[copy]), float(l.top + 30), float(x), float(l.top + 30), int(ros_grey));
        }
    }
}

// The passive spot carries -1, which roster_row_hover takes as no row, so the portrait is taken
// down.
int ros_passive_leave(fe_hotspot* spot) { return roster_row_hover(spot); }

void ros_draw_rows(int tab) {
    const roster_list_layout& l = roster_lists[tab];
    // The tab button sits on layer 2, the page arrows on 3 and the rows' hover areas on 4. Paging
    // must leave the tab button in place.
    fe_clear_layers(3, true);
    if (fe_hotspot* s = fe_hotspot_push(4, 0, 0, 0, 0, -1, nullptr, ros_passive_leave)) s->flags |= fe_spot_passive;
    const int per_page = roster_rows_per_page(tab);
    // Only list 7 gets arrows, with 20 of its 40 rows on a page. The live arrow carries the offset
    // to go to: 20 from the first page, 0 from any other, so this handles two pages and no more.
    if (per_page < l.max_rows) {
        const int x = l.left[0] - 20;
        if (roster_page_offset == 0) {
            fe_arrows[0][0].blit(l.top, x, true);
            fe_bitmap_button(&fe_arrows[1][1], l.top + 14, x, 3, per_page, roster_page_arrow);
        } else {
            fe_bitmap_button(&fe_arrows[0][1], l.top, x, 3, 0, roster_page_arrow);
            fe_arrows[1][0].blit(l.top + 14, x, true);
        }
    }
    // Sets the height of the hover areas; the lower limit of 1 keeps them from being empty.
    const int text_height = std::max(1, gfx ? gfx->getTextHeight("XXX", 3) : 14);
    for (const roster_row& row : roster_page_rows(tab, roster_page_offset)) {
        for (const roster_cell& cell : row.cells) {
            fe_font_select(cell.own_font ? &fe_screen_font : nullptr);
            fe_set_colour(cell.colour);
            fe_text(row.y, cell.x, cell.align, cell.text.c_str());
        }
        if (row.hover_value >= 0)
            if (fe_hotspot* s = fe_area_button(row.y, row.left, row.y + text_height, row.right, 4, row.hover_value,
                                               roster_row_hover))
                s->flags |= fe_spot_hover_callback;
    }
    fe_font_select(nullptr);
}

// Values 0 to 8 are the rows of list 1 and 16 to 23 those of list 2, as roster_page_rows numbers
// them. The values between belong to no portrait.
const fe_bitmap* ros_portrait_of(int row) {
    if (row >= 0 && row < 9) return &officer_portraits[row];
    if (row >= 16 && row < 24) return &pilot_portraits[row - 16];
    return nullptr;
}

void ros_restore_portrait_area() {
    // The first pilot portrait gives the size for officers' portraits too. A width of 0 leaves
    // nothing to restore.
    const fe_bitmap& first = pilot_portraits[0];
    if (first.width > 0) fe_restore_background(ros_portrait_y, ros_portrait_x, first.height, first.width);
}

}  // namespace

// ---- the pages' contents ----

std::vector<std::string> roster_statistics_labels() {
    std::vector<std::string> labels;
    for (const char* label : ros_commander_labels) {
        const bool money = !std::strcmp(label, "FINANCES") || !std::strcmp(label, "SALARY") ||
                           !std::strcmp(label, "INVENTORY VALUE");
        if (money && !ros_commander()) continue;
        labels.push_back(label);
    }
    return labels;
}

std::vector<std::string> roster_statistics_values() {
    std::vector<std::string> v;
    if (!gamer) return v;
    GAMER_CLASS& g = *gamer;
    v.push_back(ros_field(g.name) + "/" + ros_number(g.age_years()));
    v.push_back(std::string(g.race_name()) + "/" + g.caste_name());
    v.push_back(g.career_name());
    v.push_back(fe_caste_is_service_or_police() ? g.rank_title() : "N/A");
    v.push_back(g.status_text());
    const std::string asset_class = ros_field(g.asset_class_name);
    const bool no_asset = platform::equal_nocase(asset_class, "none");
    v.push_back(no_asset ? "" : asset_class);
    v.push_back(no_asset ? "" : ros_field(g.asset_name));
    if (g.mode == 0) {
        const std::string zone = ros_field(g.launch_zone);
        v.push_back(zone.empty() ? ros_field(g.launch_base) : zone);
    } else {
        v.push_back("");
    }
    // Mode 2 stops after nine values, the last beside ASSIGNMENT. The labels below it are still
    // drawn, with nothing to their right.
    if (g.mode == 2) {
        v.push_back(g.instant_action == 0 ? msgtree_lookup("ROSTER_INSTANTACTION") : "");
        return v;
    }
    v.push_back(g.mode_name());
    // Violations are counted only for race 1 with caste 0 or 2; others read N/A.
    v.push_back(g.race == 1 && (g.caste == 0 || g.caste == 2) ? ros_number(g.violations) : "N/A");
    if (ros_commander()) {
        v.push_back(ros_number(g.credits));
        v.push_back(fe_caste_is_service_or_police() ? ros_number(g.pay) : "N/A");
        v.push_back(g.mode == 2 ? "0" : ros_number(g.cargo_value()));
    }
    v.push_back(ros_number(g.points));
    v.push_back(ros_launch_status());
    v.push_back(format_game_date(game_date_to_minutes(4, 4, 3035, 21, 0)));
    v.push_back(format_game_date(g.clock_minutes));
    return v;
}

std::vector<roster_stat_line> roster_medal_lines() {
    std::vector<roster_stat_line> lines;
    if (!gamer) return lines;
    for (int k = 0; k < 8; ++k) {
        // Counters 1 and 3, STAR OF MERIT and COMMANDER'S SHIELD, are listed for a commander only.
        if (!ros_commander() && (k == 1 || k == 3)) continue;
        lines.push_back({ros_medal_names[k], ros_number(gamer->campaign_counters[k])});
    }
    return lines;
}

std::vector<roster_stat_line> roster_crew_count_lines() {
    std::vector<roster_stat_line> lines;
    if (!gamer) return lines;
    const GAMER_CLASS& g = *gamer;
    // The order is tied to the item names: after the officers, counts[i + 1] goes with item 454 +
    // i, so pilots take 454 and prisoners 460.
    const int counts[8] = {g.count_officers(),         g.count_pilots(), g.count_system_engineers(),
                           g.count_flight_engineers(), g.count_medics(), g.count_marines(),
                           g.count_guests(),           g.count_prisoners()};
    lines.push_back({msgtree_lookup("ROSTER_CMDPERSONNEL"), ros_number(counts[0])});
    for (int i = 0; i < 7; ++i) {
        std::string name = logistix_item_name(454 + i);
        // The name is cut to 39 characters and its trailing spaces dropped, so that the plural S
        // follows the last letter directly.
        if (name.size() > 39) name.resize(39);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        lines.push_back({name + "S", ros_number(counts[i + 1])});
    }
    int total = 0;
    for (int c : counts) total += c;
    lines.push_back({msgtree_lookup("ROSTER_CREWTOTAL"), ros_number(total)});
    return lines;
}

// With the medals shown, their eighth line stands at 85 + 32 + 16 * 7 = 229, and the crew block
// starts below it at 275. Without them it takes their place at 85.
int roster_crew_stats_top() { return fe_caste_is_service() ? 275 : 85; }

// List 6 has two halves of 20, so all 40 rows fit on one page; list 7 has one half of 20 and needs
// two pages. With no half size the whole list is one page.
int roster_rows_per_page(int tab) {
    if (!ros_valid_list(tab)) return 0;
    const roster_list_layout& l = roster_lists[tab];
    return l.rows_per_half ? l.rows_per_half * l.heading_copies : l.max_rows;
}

// Builds the rows without drawing. An unknown list, a missing player or a negative offset gives no
// rows, and the last page stops at max_rows.
std::vector<roster_row> roster_page_rows(int tab, int page_offset) {
    std::vector<roster_row> rows;
    if (!ros_valid_list(tab) || !gamer || page_offset < 0) return rows;
    const roster_list_layout& l = roster_lists[tab];
    const int per_page = roster_rows_per_page(tab);
    int drawn = 0;
    for (int r = 0; r < per_page && page_offset + r < l.max_rows; ++r) {
        const int slot = l.first_slot + page_offset + r;
        const PERSON_CLASS* p = gamer->person(slot);
        // Empty slots are passed over, so the result can be shorter than a page and row.slot, not
        // the position in the vector, tells who is meant.
        if (!p || !p->is_real()) continue;
        roster_row row;
        row.slot = slot;
        // In list 3, r 0 to 9 go to the left half at x 28 and 10 to 19 to the right half at x 340.
        // A list with no half size or a single heading copy stays in half 0.
        row.half = l.rows_per_half && r >= l.rows_per_half ? 1 : 0;
        // Skipped slots of the first half move the second half's rows up.
        row.y = l.top + 42 + (drawn - l.rows_per_half * row.half) * l.row_height;
        row.left = l.left[row.half];
        int x = row.left;
        const uint32_t status_colour = p->status_colour();
        for (int c = 0; c < roster_max_columns && l.kinds[c] >= 0; ++c) {
            const int kind = l.kinds[c];
            const roster_column_kind& k = roster_columns[kind];
            roster_cell cell;
            cell.text = ros_shown(kind, ros_cell_text(tab, slot, page_offset + r, kind, *p));
            // The first column is grey, except in list 7, where the whole row takes the colour of
            // the person's status.
            cell.colour = c == 0 && tab != 7 ? ros_grey : status_colour;
            cell.align = k.align;
            cell.x = ros_column_anchor(x, l.widths[c], k.align);
            cell.own_font = k.own_font;
            row.cells.push_back(cell);
            x += l.widths[c];
        }
        row.right = x;
        // Row 3 of list 2 gets 16 + 3 = 19, which ros_portrait_of maps back to pilot portrait 3.
        // The other lists have no portraits and set no value.
        if (tab == 1 || tab == 2) row.hover_value = (tab - 1) * 16 + page_offset + r;
        rows.push_back(std::move(row));
        ++drawn;
    }
    return rows;
}

// ---- drawing ----

void roster_draw_page(int page, int /*variant*/, int top, int left, int right) {
    if (!gamer) return;
    fe_font_select(nullptr);
    if (page == 14) {
        ros_heading("ROSTER_STATISTICS", top, left, right);
        fe_set_colour(ros_grey);
        const std::vector<std::string> labels = roster_statistics_labels();
        for (size_t i = 0; i < labels.size(); ++i) fe_text_left(top + 32 + 16 * int(i), left, labels[i].c_str());
        const std::vector<std::string> values = roster_statistics_values();
        for (size_t i = 0; i < values.size(); ++i) fe_text_right(top + 32 + 16 * int(i), right, values[i].c_str());
    } else if (page == 16) {
        ros_heading("ROSTER_MEDALS", top, left, right);
        fe_set_colour(ros_grey);
        const std::vector<roster_stat_line> lines = roster_medal_lines();
        for (size_t i = 0; i < lines.size(); ++i) {
            fe_text_left(top + 32 + 16 * int(i), left, lines[i].label.c_str());
            fe_text_right(top + 32 + 16 * int(i), right, lines[i].value.c_str());
        }
    }
}

void roster_draw_crew_stats() {
    if (!gamer) return;
    const int top = roster_crew_stats_top();
    fe_font_select(nullptr);
    ros_heading("ROSTER_CREWSTATS", top, 344, 610);
    fe_set_colour(ros_grey);
    const std::vector<roster_stat_line> lines = roster_crew_count_lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        fe_text_left(top + 32 + 16 * int(i), 344, lines[i].label.c_str());
        fe_text_right(top + 32 + 16 * int(i), 610, lines[i].value.c_str());
    }
}

int roster_page_arrow(fe_hotspot* spot) {
    if (!spot || !ros_valid_list(roster_tab)) return 0;
    const roster_list_layout& l = roster_lists[roster_tab];
    roster_page_offset = spot->value;
    // Starts below the headings and ends at y 440 whatever the list's top is: for list 7, 69 + 42
    // = 111 with a height of 329. The headings are not redrawn, so they must stay outside it.
    fe_restore_background(l.top + 42, 25, 398 - l.top, 600);
    ros_draw_rows(roster_tab);
    return 0;
}

int roster_row_hover(fe_hotspot* spot) {
    const int row = spot && spot->value >= 0 ? spot->value : -1;
    // Staying on the same row ends here, so the portrait is not drawn again and the sound does not
    // repeat.
    if (row == roster_portrait_row) return 0;
    // The old portrait goes first, also when the new row has no portrait to put over it.
    ros_restore_portrait_area();
    roster_portrait_row = row;
    if (row < 0) return 0;
    if (const fe_bitmap* b = ros_portrait_of(row); b && b->texture >= 0) b->blit(ros_portrait_y, ros_portrait_x, true);
    sound_play("fe03.wav", nullptr, nullptr, 0.0f, 0.8f, 0);
    return 0;
}

// A tab outside the table is ignored and the current one stays. The tab button and the crew counts
// appear only when capital_command is 1, the medals only for the service caste.
void roster_show_tab(int tab) {
    if (tab < 0 || tab > roster_list_count) return;
    roster_tab = tab;
    // Forgotten without a restore of its own, since the whole page area is restored further down.
    // If the old row were kept, hovering over the same row number on the new tab would show
    // nothing.
    roster_portrait_row = -1;
    fe_clear_layers(2, true);
    const bool capital = gamer && gamer->capital_command == 1;
    if (capital)
        if (fe_hotspot* s = fe_bitmap_button(&roster_tab_images[tab][1], 26, 183, 2, 0, roster_tab_menu))
            s->flags |= fe_spot_hover_callback;
    fe_restore_background(60, 20, 400, 600);
    if (tab >= 1) {
        ros_draw_headings(tab);
        ros_draw_rows(tab);
        return;
    }
    fe_font_select(nullptr);
    fe_set_colour(ros_grey);
    roster_draw_page(14, 0, 85, 26, 320);
    if (fe_caste_is_service()) roster_draw_page(16, 0, 85, 344, 610);
    if (capital) roster_draw_crew_stats();
}

void roster_open() {
    fe_screen_begin("ros-on.bmp");
    fe_set_colour(ros_green);
    roster_tab_bitmaps(true);
    tactical_portraits(1);
    fe_font_create(fe_screen_font);
    fe_clear_layers(1, true);
    roster_page_offset = 0;
    // Set while the screen is open and cleared in roster_close, so that tab changes asked for
    // through the hook reach this screen.
    roster_show_tab_hook = roster_show_tab;
    // Last, because it draws the tab button and text and so needs the bitmaps and the font set up
    // above.
    roster_show_tab(0);
}

int roster_close(int result) {
    active_screen = return_screen;
    roster_show_tab_hook = nullptr;
    fe_clear_layers(1, true);
    tactical_portraits(0);
    roster_tab_bitmaps(false);
    fe_font_delete(fe_screen_font);
    // The rows select fe_screen_font while drawing; this goes back to the default so that the
    // deleted font is not left selected.
    fe_font_select(nullptr);
    roster_portrait_row = -1;
    return result;
}

int roster_screen() {
    if (fe_stand_in_player) return fe_stand_in_player(screen_roster);
    // Without a renderer, or on the text console, nobody sees the screen.
    if (!gfx || console_mode || !gamer) return screen_3d_view;
    roster_open();
    // fe_run is the argument, so the whole input loop finishes before the close begins, and its
    // answer is passed on unchanged.
    return roster_close(fe_run());
}

void roster_reset() {
    roster_tab = 0;
    roster_page_offset = 0;
    roster_portrait_row = -1;
    // The hook is cleared only if it is this screen's own; one set by other code is left alone.
    if (roster_show_tab_hook == roster_show_tab) roster_show_tab_hook = nullptr;
}
