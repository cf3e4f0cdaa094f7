// MISCON: the scenario list of the player's career, a scenario's
// description, and the commitment that starts play with it.
#include "frontend/miscon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "core/core.h"
#include "frontend/descriptor.h"
#include "frontend/kit_text.h"
#include "frontend/shell.h"
#include "frontend/stand_ins.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"

// Filled by miscon_scan_scenarios and emptied again by miscon_leave. The selected, chosen and
// hovered values and the entry of each laid-out row are indices into this vector, so changing its
// order or size makes them stale.
std::vector<scenario_entry> miscon_scenarios;
int miscon_selected = 0;
// Index of the entry printed at the top of the list page. Scrolling moves it by miscon_page_rows
// entries, not by printed lines.
int miscon_first_shown = 0;
// The entry now drawn inverted, or -1. miscon_row_clicked uses it to undo the old highlight and to
// ignore repeated hover calls on the same row.
int miscon_hovered = -1;
// True when the screen was entered with new_game_flag set. It picks the description background and
// limits which descriptor name miscon_read_descriptor looks up in the game-data set.
bool miscon_choosing = false;
// The entry whose description is shown, -1 before there is one. It differs from miscon_selected,
// which is 0 by default and only marks the white row in the list.
int miscon_chosen = -1;
// Worked out when an entry is chosen and turned into the player's mode on acceptance. Instant
// action counts as campaign here whatever the file name.
bool miscon_chosen_is_campaign = false;

namespace {

constexpr uint32_t miscon_white = 0xffffffffu;
constexpr uint32_t miscon_grey = 0xffaaaaaau;
constexpr uint32_t miscon_yellow = 0xffffff00u;
constexpr uint32_t miscon_black = 0xff000000u;
constexpr int miscon_line_step = 17;

// Where one visible entry was printed: its lines, the first at y.
struct miscon_row_layout {
    // Index into miscon_scenarios, not a position on the page, so a row keeps its identity when
    // the list is scrolled.
    int entry;
    int y;
    std::vector<std::string> lines;  // the wrapped title, or the two columns in instant action
};
// Rebuilt by each miscon_draw_list and emptied when a description is drawn, so it holds just the
// rows on the page. Hover redraws reuse these positions instead of wrapping the titles again.
std::vector<miscon_row_layout> miscon_rows;

template <size_t N>
std::string_view miscon_field(const char (&text)[N]) {
    // strnlen stops at the array's end, so a field filled to its last byte without a terminator is
    // still read within bounds. The view points into the field and changes with it.
    return {text, strnlen(text, N)};
}

template <size_t N>
void miscon_put(char (&field)[N], std::string_view text) {
    // The whole field is zeroed first, so no tail of a longer old value stays behind and the last
    // byte remains a terminator. With N = 8, a text of ten characters keeps its first seven. The
    // text must not lie inside the field itself, as it would be wiped before the copy.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Asked anew at each use instead of being cached, because gamer can be null or replaced while the
// program runs. No player counts as not instant action.
bool miscon_instant_action() { return gamer && gamer->instant_action == 1; }

const char* miscon_background(bool description) {
    const bool ia = miscon_instant_action();
    if (description && miscon_choosing) return ia ? "ia-on.bmp" : "mis-on.bmp";
    return ia ? "ia-back.bmp" : "mis-back.bmp";
}

// The page's pictures; without a renderer (a test playing the screen, a
// console) there is nothing to draw them with.
void miscon_begin_page(bool description) {
    if (gfx) fe_screen_begin(miscon_background(description));
}

int miscon_text_height(const std::string& text) {
    return gfx ? gfx->getTextHeight(text.c_str(), int(text.size())) : 0;
}

int miscon_width(std::string_view text) { return gfx ? gfx->getTextWidth(text.data(), int(text.size())) : 0; }

// The title in printed lines: each the longest remaining prefix no wider
// than the wrap width (one character at least, so a title always ends).
std::vector<std::string> miscon_wrap(std::string_view title) {
    std::vector<std::string> lines;
    // Binary search for the longest prefix that fits. For ten characters of which four fit, mid
    // goes 6 (too wide), 3 (fits), 4 (fits), 5 (too wide), leaving low at 4. It relies on a longer
    // prefix never being narrower.
    while (!title.empty()) {
        size_t low = 1, high = title.size();
        while (low < high) {
            // Rounded up on purpose: with low = 4 and high = 5, rounding down would give mid = 4
            // again and the loop would never end.
            const size_t mid = low + (high - low + 1) / 2;
            if (miscon_width(title.substr(0, mid)) <= miscon_wrap_width) low = mid;
            else high = mid - 1;
        }
        lines.emplace_back(title.substr(0, low));
        title.remove_prefix(low);
    }
    // An empty title still yields one empty line, so callers may read lines[0] and the row still
    // takes up height in the list.
    if (lines.empty()) lines.emplace_back();
    return lines;
}

// Decided by the file name, unlike miscon_instant_action, which asks about the player. The list's
// layout depends on both.
bool miscon_is_ia_file(const scenario_entry& e) { return des_kind_of(e.file_name) == des_kind::instant_action; }

// The columns of the instant-action list: title and second column.
int miscon_title_x(const scenario_entry& e) { return miscon_is_ia_file(e) ? 160 : 110; }
// Both columns move 50 pixels right for an instant-action file, which leaves room for the
// bracketed name printed at 85.
int miscon_second_x(const scenario_entry& e) { return miscon_is_ia_file(e) ? 320 : 270; }

// "[NAME]": the file name cut at its first '.', upper-cased.
std::string miscon_bracketed_name(const scenario_entry& e) {
    std::string name = "[" + std::string(des_scenario_id(e.file_name)) + "]";
    for (char& c : name) c = platform::upper_ascii(c);
    return name;
}

// An empty label means no label button: miscon_draw_list tests the first character before drawing
// it.
const char* miscon_kind_label(const scenario_entry& e) {
    switch (des_kind_of(e.file_name)) {
        case des_kind::instant_action: return "";
        case des_kind::campaign: return "ACM";
        default: return "ZUDI";
    }
}

// The pointer leads into miscon_rows, so it holds only until the list is next redrawn or cleared.
// An entry that is not on the current page gives null.
const miscon_row_layout* miscon_row_of(int index) {
    for (const miscon_row_layout& r : miscon_rows)
        if (r.entry == index) return &r;
    return nullptr;
}

// The texts of one row as (text, x, y, colour) calls, in drawing order:
// the bracketed name, then the title's columns or lines.
template <typename Draw>
void miscon_each_text(const miscon_row_layout& row, uint32_t colour, Draw draw) {
    const scenario_entry& e = miscon_scenarios[size_t(row.entry)];
    if (miscon_instant_action()) {
        // The last argument tells the drawer whether the text should react to hovering. The
        // bracketed name passes false, and it stays yellow even in the selected row.
        if (miscon_is_ia_file(e)) draw(miscon_bracketed_name(e), 85, row.y, miscon_yellow, false);
        draw(row.lines[0], miscon_title_x(e), row.y, colour, true);
        if (row.lines.size() > 1 && !row.lines[1].empty()) draw(row.lines[1], miscon_second_x(e), row.y, colour, true);
        return;
    }
    // Wrapped lines go down 17 pixels at a time: a title in three lines starting at y = 80 prints
    // at 80, 97 and 114.
    for (size_t i = 0; i < row.lines.size(); ++i)
        draw(row.lines[i], 95, row.y + int(i) * miscon_line_step, colour, true);
}

void miscon_set_lock_text_background(bool on) { fe_set_text_background(on ? miscon_black : 0); }

// The screen's way out: the active screen comes back after the exit dialog.
int miscon_leave(int result, bool pending, int lock) {
    if (miscon_instant_action()) {
        platform::remove_file(player_save_game_path());
        platform::remove_file(player_log_path());
        // 200 is the value miscon_show_description gives its accept button in instant action, so
        // here it becomes the 3D view. new_game_flag is cleared only by an acceptance in
        // miscon_description_clicked, so a 3D view result with the flag still set means that
        // nothing was committed, and it is sent to the end-of-game screen.
        if (result == 200) result = screen_3d_view;
        else if (result == screen_3d_view && new_game_flag) {
            result = screen_end_of_game;
            active_screen = screen_mission;
        }
    } else if ((result == screen_start_base || result == screen_3d_view) && new_game_flag) {
        if (fe_host.sleep_ms) fe_host.sleep_ms(20);
        else platform::sleep_ms(20);
        result = screen_end_of_game;
        active_screen = screen_mission;
    }
    miscon_scenarios.clear();
    miscon_rows.clear();
    // Gives back the lock value that miscon_screen received when it set its own.
    fe_set_menu_lock(lock);
    // When the screen comes back after the exit dialog, its accept still
    // leaves for where it was entered to go.
    if (result != screen_end_of_game) return_screen = active_screen;
    // pending is the state at entry. new_game_flag cannot be tested here, because accepting a
    // scenario has already cleared it.
    if (pending && miscon_instant_action()) {
        // A fresh instant-action player for the chosen scenario: the
        // interceptor at the headquarters.
        char scenario[sizeof gamer->scenario_file];
        // The scenario name and the instant-action flag live in the old player, so they must be
        // copied out before destroy; both are put into the new player below.
        std::memcpy(scenario, gamer->scenario_file, sizeof scenario);
        const int32_t flag = gamer->instant_action;
        gamer->destroy(1);
        gamer = nullptr;
        GAMER_CLASS* g = new (std::nothrow) GAMER_CLASS();
        if (!g) memory_allocation_failed("miscon", __LINE__);
        gamer = g;
        // The model name has to be in place before asset_class is asked, since the class is meant
        // to follow from the asset.
        miscon_put(g->asset_model, "icmk2.3d");
        // The class of the craft play starts in comes with the asset.
        if (const AssetClass* a = g->asset_class()) miscon_put(g->asset_class_name, a->class_name);
        g->new_game(33);
        // These fields are written after new_game, so they replace whatever it left in them. The
        // mode of 2 also overrides the mode set when the scenario was accepted.
        g->mode = 2;
        miscon_put(g->asset_name, "interceptor mk2");
        std::memcpy(g->scenario_file, scenario, sizeof scenario);
        g->capital_command = 0;
        miscon_put(g->dock_location, "STELKORHQ");
        miscon_put(g->start_region, "EARTHZ");
        gamer_rebuild();
        // Restored after the rebuild and before the profile is stored, so that the stored player
        // carries the flag.
        gamer->instant_action = flag;
        gamer_store_profile();
    }
    if (result == screen_end_of_game) active_screen = screen_mission;
    fe_location_kind_set(fe_location_kind());
    return result;
}

}  // namespace

std::string des_read_title(const char* text, size_t length) {
    // A null text is treated as an empty descriptor. The message text is handed to des_title along
    // with it.
    return des_title(text ? std::string_view(text, length) : std::string_view{}, msgtree_lookup("MISCON_SCENARIOS5"));
}

bool miscon_add_scenario(const char* file_name) {
    // A null name, a name the set does not hold and an entry that cannot be read all return false
    // and leave the list untouched.
    if (!file_name) return false;
    resource_entry* entry = resfs_find(gamedata_set, file_name);
    const unsigned char* data = entry ? resfs_read(gamedata_set, entry) : nullptr;
    if (!data) return false;
    // The shared read buffer holds only until the next read: copy it first.
    const std::string copy(reinterpret_cast<const char*>(data), size_t(entry->size));
    miscon_scenarios.push_back({file_name, des_read_title(copy.data(), copy.size())});
    return true;
}

void miscon_scan_scenarios() {
    miscon_scenarios.clear();
    if (!gamer) return;
    char pattern[32];
    // Three lists share this screen: instant-action files, the career's own files when mode is 0,
    // and campaign files for other modes. For a career prefix of "AB" the second pattern would be
    // "AB_R*.DES".
    if (gamer->instant_action == 1) std::snprintf(pattern, sizeof pattern, "IA*.DES");
    else if (gamer->mode == 0) std::snprintf(pattern, sizeof pattern, "%s_R*.DES", des_career_prefix(gamer->career));
    else std::snprintf(pattern, sizeof pattern, "*_C*.DES");
    const std::string_view id = miscon_field(gamer->scenario_file);
    for (const char* name = resfs_find_first(gamedata_set, pattern); name; name = resfs_find_next(gamedata_set)) {
        const std::string file(name);
        // Files that cannot be read are skipped, which is why the selection below is taken from
        // the list's size and not from a count of the files found.
        if (!miscon_add_scenario(file.c_str())) continue;
        // An empty id names no scenario (over no characters every name would match).
        if (!id.empty() && file.size() >= id.size() && platform::equal_nocase(std::string_view(file).substr(0, id.size()), id))
            miscon_selected = int(miscon_scenarios.size()) - 1;
    }
    const int count = int(miscon_scenarios.size());
    // Keeps the selected entry on the page without leaving empty rows at the end. If a page held
    // 20 rows, 50 entries with number 45 selected would start at 30, and with number 10 selected
    // at 10.
    miscon_first_shown = count < miscon_page_rows ? 0 : std::min(miscon_selected, count - miscon_page_rows);
}

void miscon_draw_list() {
    miscon_begin_page(false);
    // Old hotspots and row layouts must go before new ones are added, or clicks and hover redraws
    // would still refer to the earlier page.
    fe_clear_layers(2, true);
    miscon_rows.clear();
    const int count = int(miscon_scenarios.size());
    if (count == 0) {
        fe_set_colour(miscon_grey);
        fe_text_centre(240, 320, msgtree_lookup("MISCON_SCENARIOS2"));
        return;
    }
    // Shown only when entries lie above. The value -1 is what miscon_scroll reads as a page back;
    // the button below the rows carries 1 for a page forward.
    if (miscon_first_shown > 0) {
        fe_set_colour(miscon_yellow);
        fe_text_button_centre(63, 320, msgtree_lookup("MISCON_SCENARIOS1"), 2, -1, miscon_scroll);
    }
    const bool ia_mode = miscon_instant_action();
    int y = 80;
    const int last = std::min(count, miscon_first_shown + miscon_page_rows);
    for (int i = std::max(miscon_first_shown, 0); i < last; ++i) {
        const scenario_entry& e = miscon_scenarios[size_t(i)];
        miscon_row_layout row{i, y, {}};
        if (ia_mode) {
            std::string first, second;
            des_title_columns(e.title, first, second);
            row.lines = {first, second};
        } else {
            row.lines = miscon_wrap(e.title);
        }
        const bool selected = i == miscon_selected;
        fe_set_colour(selected ? miscon_white : miscon_yellow);
        if (*miscon_kind_label(e)) fe_text_button_right(y, 80, miscon_kind_label(e), 2, i, miscon_row_clicked);
        // Each text of the row becomes its own hotspot with the same value i, so every wrapped
        // line or column of a title leads to the same entry.
        miscon_each_text(row, selected ? miscon_white : miscon_grey,
                         [i](const std::string& text, int x, int ty, uint32_t colour, bool hover) {
                             fe_set_colour(colour);
                             fe_hotspot* spot = fe_text_button_left(ty, x, text.c_str(), 2, i, miscon_row_clicked);
                             if (spot && hover) spot->flags |= fe_spot_hover_callback;
                         });
        // Must come before the push, because moving the row empties its lines. A title wrapped
        // into two lines moves the next row down by 34 pixels, while instant-action rows take one
        // line.
        y += miscon_line_step * (ia_mode ? 1 : int(row.lines.size()));
        miscon_rows.push_back(std::move(row));
    }
    if (miscon_first_shown + miscon_page_rows < count) {
        fe_set_colour(miscon_yellow);
        fe_text_button_centre(y, 320, msgtree_lookup("MISCON_SCENARIOS1"), 2, 1, miscon_scroll);
    }
}

void miscon_draw_row(int index, bool highlighted) {
    const miscon_row_layout* row = miscon_row_of(index);
    // A row that is not on the page is ignored, so callers may pass an index that has been
    // scrolled away.
    if (!row || index < 0 || index >= int(miscon_scenarios.size())) return;
    const uint32_t normal = index == miscon_selected ? miscon_white : miscon_grey;
    // The background stays on for the redraw and is switched off at the end. A return added in
    // between would leave it on for later texts.
    miscon_set_lock_text_background(true);
    // The row's extent: from its first text's left edge to its last column's end.
    int left = 640, right = 0, top = 480, bottom = 0;
    miscon_each_text(*row, normal, [&](const std::string& text, int x, int y, uint32_t, bool) {
        left = std::min(left, x);
        right = std::max(right, x + miscon_width(text));
        top = std::min(top, y - 1);
        bottom = std::max(bottom, y + miscon_text_height(text));
    });
    if (highlighted) {
        if (gfx) {
            // Instant action fills one bar across the name and both columns. Otherwise each
            // wrapped line gets a fill of its own width, so short lines do not leave a block
            // behind them.
            if (miscon_instant_action()) {
                gfx->fillRect(left, top, right, bottom, int(normal));
            } else {
                miscon_each_text(*row, normal, [&](const std::string& text, int x, int y, uint32_t, bool) {
                    gfx->fillRect(x, y - 1, x + miscon_width(text), y + miscon_text_height(text), int(normal));
                });
            }
        }
    } else if (right > left && bottom > top) {
        // The inverted fill goes before the plain texts are drawn again.
        fe_restore_background(top, left, bottom - top + 1, right - left);
    }
    // The texts are drawn last in both cases, since the fill or the restored background has just
    // covered them. Highlighted text is black on the row's normal colour.
    miscon_each_text(*row, normal, [&](const std::string& text, int x, int y, uint32_t colour, bool) {
        fe_set_colour(highlighted ? miscon_black : colour);
        fe_text_left(y, x, text.c_str());
    });
    miscon_set_lock_text_background(false);
}

int miscon_scroll(fe_hotspot* spot) {
    const int count = int(miscon_scenarios.size());
    switch (spot ? spot->value : 0) {
        case -1:
            if (miscon_first_shown > 0) {
                // Stops at the top instead of going negative. With 20 rows to a page, a first
                // entry of 15 goes to 0 and one of 45 goes to 25.
                miscon_first_shown = miscon_first_shown < miscon_page_rows + 1 ? 0 : miscon_first_shown - miscon_page_rows;
                miscon_draw_list();
            }
            break;
        case 1:
            if (miscon_first_shown + miscon_page_rows < count) {
                miscon_first_shown += miscon_page_rows;
                miscon_draw_list();
            }
            break;
        default: miscon_draw_list(); break;
    }
    // A redrawn list shows no row inverted, so the remembered hover is dropped. Otherwise the same
    // index would be taken as already highlighted.
    miscon_hovered = -1;
    return 0;
}

int miscon_row_clicked(fe_hotspot* spot) {
    if (!spot) return 0;
    const int index = spot->value;
    if (index < 0 || index >= int(miscon_scenarios.size())) return 0;
    // A pass without a button is a hover. The sound and the redraw happen only when the pointer
    // reaches a different entry, and the old row is restored before the new one is inverted.
    if (fe_pass_button == 0) {
        if (index != miscon_hovered) {
            sound_play("fe01.wav", nullptr, nullptr, 0.0f, 0.8f, 0);
            if (miscon_hovered >= 0) miscon_draw_row(miscon_hovered, false);
            miscon_draw_row(index, true);
            miscon_hovered = index;
        }
        return 0;
    }
    // Both are set before the description is drawn: chosen tells it what to show, and selected
    // keeps the entry white when the player goes back to the list.
    miscon_selected = miscon_chosen = index;
    miscon_chosen_is_campaign = miscon_instant_action() || des_is_campaign_name(miscon_scenarios[size_t(index)].file_name);
    miscon_show_description();
    return 0;
}

namespace {

// The descriptor a description shows: a plain base name from the working
// folder first (only there: a name with a folder part or ".." is never
// read from disk), else from the game-data set.
bool miscon_read_descriptor(const scenario_entry& e, std::string& bytes) {
    const std::string_view name = e.file_name;
    const bool plain = !name.empty() && name.find_first_of("/\\") == std::string_view::npos &&
                       name.find("..") == std::string_view::npos;
    if (plain) {
        // The read is bounded by miscon_descriptor_cap. If it yields nothing, the lookup goes on
        // to the game-data set.
        if (std::optional<std::string> file = platform::read_whole_file(name, miscon_descriptor_cap)) {
            bytes = std::move(*file);
            return true;
        }
    }
    std::string set_name = e.file_name;
    if (!miscon_choosing && gamer) set_name = std::string(miscon_field(gamer->scenario_file)) + ".des";
    resource_entry* entry = resfs_find(gamedata_set, set_name.c_str());
    const unsigned char* data = entry ? resfs_read(gamedata_set, entry) : nullptr;
    if (!data) return false;
    // Copied out at once, because the read buffer is shared and the next read reuses it.
    bytes.assign(reinterpret_cast<const char*>(data), size_t(entry->size));
    return true;
}

void miscon_failure_line(const char* key, const std::string& file_name) {
    std::string text = msgtree_lookup(key);
    text += ' ';
    text += file_name;
    fe_set_colour(miscon_grey);
    fe_text_xy(text.c_str(), 80, 110);
}

}  // namespace

void miscon_show_description() {
    // With no valid choice the list is drawn instead, so the code below may index miscon_scenarios
    // freely.
    if (miscon_chosen < 0 || miscon_chosen >= int(miscon_scenarios.size())) {
        miscon_draw_list();
        return;
    }
    miscon_begin_page(true);
    fe_clear_layers(2, true);
    miscon_rows.clear();
    // The accept button carries the screen to go to, except in instant action, where 200 is
    // translated by miscon_leave. It is added before the descriptor is read, so it is there on the
    // failure pages too.
    const int accept = miscon_instant_action() ? 200 : return_screen;
    if (fe_hotspot* spot = fe_area_button(429, 52, 458, 133, 2, accept, miscon_description_clicked))
        spot->flags |= fe_spot_hover_callback | fe_spot_result_ends;
    const scenario_entry& e = miscon_scenarios[size_t(miscon_chosen)];
    std::string bytes;
    if (!miscon_read_descriptor(e, bytes)) {
        miscon_failure_line("MISCON_SCENARIOS3", e.file_name);
        return;
    }
    std::vector<std::string> lines;
    if (!des_description(bytes, lines)) {
        miscon_failure_line("MISCON_SCENARIOS4", e.file_name);
        return;
    }
    fe_set_colour(miscon_grey);
    // Lines beyond miscon_description_rows are dropped, not scrolled. They stand 14 pixels apart,
    // so the third prints at y = 108.
    for (size_t n = 0; n < lines.size() && n < size_t(miscon_description_rows); ++n)
        miscon_draw_tabbed_line(lines[n].c_str(), 40, 80 + 14 * int(n));
    // return_screen + 1 is only a marker for going back to the list; miscon_description_clicked
    // compares with the same sum and returns 0 instead of passing it on.
    if (fe_hotspot* spot = fe_area_button(427, 137, 458, 221, 2, return_screen + 1, miscon_description_clicked))
        spot->flags |= fe_spot_hover_callback | fe_spot_result_ends;
    // An empty, passive spot with value -1: its calls reach fe_highlight, but the test for
    // negative values stops them before anything is committed.
    if (fe_hotspot* spot = fe_hotspot_push(2, 0, 0, 0, 0, -1, nullptr, miscon_description_clicked))
        spot->flags |= fe_spot_passive;
}

void miscon_draw_tabbed_line(const char* text, int x, int y) {
    if (!text) return;
    // A tab stop is eight widths of "W" in the current font. des_tab_layout gets miscon_width as
    // well, so pieces and stops are measured the same way.
    const int tab = 8 * miscon_width("W");
    for (const des_tab_piece& piece : des_tab_layout(text, x, tab, miscon_width))
        fe_text_left(y, piece.x, std::string(piece.text).c_str());
}

int miscon_description_clicked(fe_hotspot* spot) {
    if (!spot) return 0;
    fe_highlight(spot);
    if (fe_pass_button == 0 || spot->value < 0) return 0;
    if (spot->value == return_screen + 1) {
        miscon_draw_list();
        return 0;
    }
    // Without a player or a valid choice the value is passed on, but nothing is stored and
    // new_game_flag stays as it was.
    if (!gamer || miscon_chosen < 0 || miscon_chosen >= int(miscon_scenarios.size())) return spot->value;
    GAMER_CLASS& g = *gamer;
    miscon_put(g.scenario_file, des_scenario_id(miscon_scenarios[size_t(miscon_chosen)].file_name));
    g.mode = miscon_chosen_is_campaign ? 1 : 0;
    // Funds the player has not touched follow the allowance of the new mode.
    const bool untouched = (uint64_t(g.credits) >> 32) == 0 && uint32_t(g.credits) == uint32_t(g.pay);
    // The comparison with the pay has to be made before this call, and the caste and pay used
    // below are read after it. If credits and pay are both 1000 and the pay becomes 1500, the
    // credits follow to 1500; credits of 900 stay as they are.
    g.update_rank();
    const int caste = g.caste;
    if (untouched && (caste == 0 || caste == 1 || caste == 2 || caste == 6)) g.credits = int64_t(uint32_t(g.pay));
    // Marks the commitment as made. miscon_leave takes a flag that is still set as a departure
    // without a scenario.
    new_game_flag = 0;
    return spot->value;
}

int miscon_screen() {
    // Remembered now, because accepting a scenario clears new_game_flag while the screen runs.
    const bool pending = new_game_flag != 0;
    miscon_hovered = -1;
    // Must be reset before the scan, which sets a selection only when a file matches the player's
    // scenario; otherwise the first entry stays selected.
    miscon_selected = 0;
    miscon_first_shown = 0;
    miscon_chosen = -1;
    miscon_chosen_is_campaign = false;
    fe_clear_layers(1, true);
    miscon_scenarios.clear();
    miscon_rows.clear();
    miscon_scan_scenarios();
    // Without a renderer, or on the text console, nobody sees the screen or
    // can answer it.
    if (!fe_stand_in_player && (!gfx || console_mode)) {
        miscon_scenarios.clear();
        return screen_3d_view;
    }
    const int lock = fe_set_menu_lock(pending ? 1 : 0);
    miscon_choosing = pending;
    if (pending || miscon_scenarios.empty()) {
        // Review mode without any descriptor shows the empty list page.
        miscon_draw_list();
    } else {
        // Review mode opens straight on the description of the entry found by the scan. The list
        // is known not to be empty here, so index 0 exists even without a match.
        miscon_chosen = miscon_selected;
        miscon_chosen_is_campaign =
            miscon_instant_action() || des_is_campaign_name(miscon_scenarios[size_t(miscon_chosen)].file_name);
        miscon_show_description();
    }
    const int result = fe_stand_in_player ? fe_stand_in_player(screen_mission) : fe_run();
    return miscon_leave(result, pending, lock);
}

void miscon_reset() {
    // Puts the screen's own state back to its starting values. The player and new_game_flag are
    // left alone.
    miscon_scenarios.clear();
    miscon_rows.clear();
    miscon_selected = miscon_first_shown = 0;
    miscon_hovered = miscon_chosen = -1;
    miscon_choosing = miscon_chosen_is_campaign = false;
}
