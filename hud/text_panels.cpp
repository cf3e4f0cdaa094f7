// The two text panels of the top-left corner: the priority target list and
// the chat log (see flight_symbols.h).
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/flight_symbols.h"
#include "hud/helpers.h"
#include "hud/radar.h"
#include "scene/scene.h"
#include "world/world.h"

// Turns live data into rows of seven texts, measures all rows to get shared column widths, then
// draws a translucent box sized from those widths and the rows on top of it. The target list takes
// its rows from game objects, the chat log from stored lines. Both occupy the same place on
// screen, so target_list_timer decides between them: the list draws only while it is non-zero, the
// log only while it is zero. Both work in fixed 10-pixel text rows, while the panel's top edge is
// scaled through h_units.
int32_t target_list_timer = 0;
uint8_t chat_log_visible = 0;

namespace text_panels_detail {

constexpr int panel_left = 4;
constexpr int text_indent = 10;
constexpr int fill_colour = 20;
constexpr int outline_colour = 95;
constexpr int marker_colour = 14;
constexpr int empty_text_colour = 15;
constexpr int font = 2;
constexpr int columns = 7;

using row_texts = std::array<std::string, columns>;

// Column widths: the widest text of each column and 4 pixels.
std::array<int, columns> column_widths(const std::vector<row_texts>& rows) {
    // Starts at zero, so a column that is empty in every row gets no width and leaves no gap in
    // the panel.
    std::array<int, columns> w{};
    for (const row_texts& r : rows)
        for (int i = 0; i < columns; ++i)
            if (!r[size_t(i)].empty()) w[size_t(i)] = std::max(w[size_t(i)], g2d_text_width(font, r[size_t(i)].c_str()) + 4);
    return w;
}

// The panel spans the indent and the columns.
int panel_width(const std::array<int, columns>& w) {
    int sum = text_indent;
    for (int v : w) sum += v;
    return sum;
}

// Keeps the low 24 bits of the palette colour and replaces its top byte, so 0xFF102030 with alpha
// 0xB4 becomes 0xB4102030.
uint32_t with_alpha(int palette_index, uint32_t alpha) { return (hud_palette_argb(palette_index) & 0xFFFFFFu) | alpha << 24; }

// The outline is drawn between two translucent fills, so the second fill tints the outline as well
// as darkening the inside. The outline has its own bottom edge because the chat header ends it one
// pixel above the fill.
void panel_box(int x1, int y1, int x2, int y2, int outline_y2) {
    g2d_fill_rect(x1, y1, x2, y2, with_alpha(fill_colour, 0xB4), false);
    g2d_box_pal(x1, y1, x2, outline_y2, outline_colour, false);
    g2d_fill_rect(x1, y1, x2, y2, with_alpha(fill_colour, 0x64), false);
}

void draw_row(const row_texts& texts, const std::array<int, columns>& w, int x, int y, int colour) {
    for (int i = 0; i < columns; ++i) {
        if (!texts[size_t(i)].empty()) g2d_text_pal(texts[size_t(i)].c_str(), x, y, 0, font, uint32_t(colour), false);
        // Advances for empty texts too; otherwise later texts in the row would slide left out of
        // their columns.
        x += w[size_t(i)];
    }
}

row_texts target_row(const object_core& o, const dynamic& player) {
    row_texts t;
    t[0] = full_name(&o);
    // Objects that are not dynamic leave columns 1 to 5 empty and show only name and range.
    if (const dynamic* d = o.as_dynamic()) {
        t[1] = d->order_name();
        t[2] = d->state_name();
        t[3] = d->maneuver_name();
        t[4] = std::to_string(d->condition);
        if (const dynamic* target = d->get_target()) t[5] = std::string("[") + full_name(target) + "]";
    }
    char range[48];
    hud_format_km(range, sizeof range, "\tRNG:", vec3d_length(vec3d_sub(o.position, player.position)));
    t[6] = range;
    return t;
}

}  // namespace text_panels_detail

void hud_draw_target_list() {
    using namespace text_panels_detail;
    if (target_list_timer == 0) return;
    dynamic* player = dynamics_player_craft();
    const craft_record* c = craft_record_of(player);
    // Must stay ahead of the row loop, which dereferences player without another check.
    if (!c) return;
    struct listed {
        object_core* object;
        bool current;
    };
    std::vector<listed> objects;
    object_core* current = static_cast<object_core*>(head_resolve(c->craft_target));
    // The current target goes in first and is not removed from the priority entries below, so it
    // can be listed twice.
    if (current) objects.push_back({current, true});
    for (int i = 0; i < 20; ++i)
        if (dynamic* d = target_list_at(list_priority_targets, i)) objects.push_back({d, false});
    // With nothing to list no box appears at all, unlike the chat log, which shows a message
    // instead.
    if (objects.empty()) return;
    std::vector<row_texts> rows;
    int height = 0;
    for (const listed& l : objects) {
        rows.push_back(target_row(*l.object, *player));
        // These row heights must match the steps of y in the drawing loop, or the box and its rows
        // drift apart. A current target and three priority targets give 14 + 3 * 10 = 44 pixels.
        height += l.current ? 14 : 10;
    }
    const std::array<int, columns> w = column_widths(rows);
    const int x = panel_left, top = h_units(15), width = panel_width(w);
    panel_box(x, top, x + width, top + height, top + height);
    int y = top;
    for (size_t i = 0; i < objects.size(); ++i) {
        const listed& l = objects[i];
        draw_row(rows[i], w, x + text_indent, y, radar_contact_color(l.object, 0));
        // Marks the current target where it turns up again among the priority entries; its own
        // first row gets no markers.
        if (!l.current && current && l.object == current) {
            g2d_marker_right(x + 6, y + 6, top, top + height, marker_colour, w_units(3), false);
            g2d_marker_left(x + width - 6, y + 6, top, top + height, marker_colour, w_units(3), false);
        }
        y += l.current ? 14 : 10;
    }
}

// One line gives "1 MESSAGE (0 UNREAD)"; zero and larger counts take the plural. Text beyond size
// is cut off.
void hud_chat_header_text(char* out, int size, int lines, int unread) {
    std::snprintf(out, size_t(size), "%d MESSAGE%s (%d UNREAD)", lines, lines == 1 ? "" : "S", unread);
}

void hud_draw_chat_log() {
    using namespace text_panels_detail;
    // Recorded before the timer check, so the call is noted even when the target list suppresses
    // the log.
    cockpit_call_record("hud_draw_chat_log");
    if (target_list_timer != 0) return;
    const int page = view_mode == view_mode_tactical_map ? h_units(210) : h_units(112);
    // The page height is scaled but rows are 10 pixels, so the row count follows h_units. If it
    // returned its argument, 112 would give (112 - 25) / 10 = 8 rows and the map's 210 would give
    // 18. The lower bound of 0 stops a small page from giving a negative count.
    const int rows_per_page = std::max(0, (page - h_units(25)) / 10);
    bool up = false, down = false;
    int lines = 0, unread = 0;
    chat_scroll_state(up, down, lines, unread, rows_per_page);
    std::vector<row_texts> rows;
    std::vector<int> colours;
    for (int r = 0; r < rows_per_page; ++r) {
        // A line without a first column is skipped, and the lines after it close up rather than
        // leaving a blank row.
        if (!chat_log_line(r, 0)) continue;
        row_texts t;
        for (int i = 0; i < columns; ++i)
            if (const char* s = chat_log_line(r, i)) t[size_t(i)] = s;
        // Index 7 lies just past the seven text columns and carries the line's colour: its first
        // byte is the palette index. The cast to uint8_t keeps values above 127 from turning
        // negative where char is signed.
        const char* colour = chat_log_line(r, 7);
        colours.push_back(colour ? uint8_t(colour[0]) : empty_text_colour);
        rows.push_back(std::move(t));
    }
    const int x = panel_left, top = h_units(15);
    if (rows.empty()) {
        const char* empty = msgtree_lookup("MP_CHATLOG_EMPTY");
        const int width = text_indent + g2d_text_width(font, empty) + 4;
        panel_box(x, top, x + width, top + 10, top + 10);
        g2d_text_pal(empty, x + text_indent, top, 0, font, empty_text_colour, false);
        return;
    }
    const std::array<int, columns> w = column_widths(rows);
    const int width = panel_width(w);
    const int panel_top = top + 16;
    const int height = 10 * int(rows.size());
    // The header box starts at top and fills the 16 pixels above the rows; its width comes from
    // the rows, not from the header text.
    panel_box(x, panel_top - 16, x + width, panel_top - 1, panel_top - 2);
    char header[64];
    hud_chat_header_text(header, sizeof header, lines, unread);
    g2d_text_pal(header, x + text_indent, panel_top - 16 + 2, 0, font, outline_colour, false);
    if (up) g2d_marker_up(x + width - 6, panel_top - 16 + 2, x, x + width, outline_colour, 4);
    if (down) g2d_marker_down(x + width - 6, panel_top - 4, x, x + width, outline_colour, 4);
    panel_box(x, panel_top, x + width, panel_top + height, panel_top + height);
    for (size_t i = 0; i < rows.size(); ++i)
        draw_row(rows[i], w, x + text_indent, panel_top + 10 * int(i), colours[i]);
}

// Restores the initial values; a zero timer also stops the target list and lets the chat log draw
// again.
void hud_flight_symbols_reset() {
    target_list_timer = 0;
    chat_log_visible = 0;
}
