/*
 * Builds, places, draws and drives a chain of pop-up menus in which an opened submenu becomes the
 * child of the deepest menu. A text is split into rows by popup_menu_open, then a layout method
 * gives the rows their rectangles. Once a frame popup_menu_frame runs the pointer through the
 * chain from the head, draws it, and lets the current menu act on what was pressed. A press only
 * records a row's value in chosen_value; release turns it into a row position, stores the result
 * and calls the handler. Scrolling and hit tests use sizes left by the last draw, so drawing also
 * feeds the next mouse pass.
 */
#include "command/popup_menu.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "command/object_lists.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "render/render.h"
#include "scene/scene.h"

popup_menu* popup_menu_chain = nullptr;
popup_menu* popup_menu_current = nullptr;
// Set by release while the left button is up, and cleared when a menu is initialised or a choice
// is made. It keeps the press that opened a menu from also choosing a row in it, and a held button
// from choosing twice.
bool popup_menu_armed = false;
// Decided by the layout of the head menu alone; its submenus read the same value, so the whole
// chain unfolds to one side.
bool popup_menu_opens_right = false;
int menu_anchor_x = 0;
int menu_anchor_y = 0;
// A menu drawn for a single frame: popup_menu_frame clears this pointer, draws the menu, then
// destroys and deletes it.
popup_menu* popup_menu_pending = nullptr;
int popup_view_key = -1;
int popup_view_last = -1;
int popup_menu_buttons = 0;
bool popup_menu_pointer_served = false;
// While above zero, each allocation check takes one off and reports a failed allocation.
int popup_menu_fail_allocations = 0;
bool popup_pending_click = false;

const uint8_t popup_menu_colour_map[256] = {
    // 0..15
    0, 0, 103, 3, 79, 5, 127, 7, 7, 9, 10, 3, 79, 5, 90, 15,
    // 16..63
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    // 64..79
    79, 79, 79, 79, 79, 79, 79, 79, 79, 79, 79, 79, 79, 79, 79, 79,
    // 80..95
    90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90,
    // 96..103
    103, 103, 103, 103, 103, 103, 103, 103,
    // 104..111
    9, 9, 9, 9, 9, 9, 9, 9,
    // 112..127
    127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127,
    // 128..143
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    // 144..159
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
    // 160..255
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
// Rows index the map with a colour code masked to eight bits, so 256 entries keep every lookup in
// range.
static_assert(sizeof popup_menu_colour_map == 256);

namespace {

constexpr uint32_t popup_orange = 0xFFFFC000u;
constexpr uint32_t popup_bar_light = 0xFFFFC000u;
constexpr uint32_t popup_bar_fill = 0xFF916D00u;
constexpr uint32_t popup_bar_dark = 0xFF523D00u;

int popup_w() { return std::max(1, scene_screen_width()); }
int popup_h() { return std::max(1, scene_screen_height()); }
// Height of a one-line row: 13 pixels on a 480-line screen (12 + 1), 28 on a 1,080-line one (27 +
// 1). The added 1 also keeps it above zero, which the scrolling code needs because it divides by
// this unit.
int popup_row_unit() { return popup_h() * 12 / 480 + 1; }
int popup_bar_width() { return popup_w() * 14 / 640; }
int popup_marker_size() { return float_muldiv(4.0f, float(popup_w()), 640.0f); }
int popup_top_margin() { return popup_w() * 18 / 640; }

// Every allocation of the engine passes here first: an injected failure (or
// a real one, caught as bad_alloc) ends the program through the report.
void popup_alloc_check(int line) {
    if (popup_menu_fail_allocations > 0) {
        --popup_menu_fail_allocations;
        memory_allocation_failed("Menu", line);
    }
}

// Palette components are scaled by 4, so 63 becomes 252. A component above 63 would spill into the
// neighbouring colour byte.
uint32_t popup_base_argb(int index, uint32_t alpha) {
    const palette_colour& c = base_palette[size_t(index & 255)];
    return alpha << 24 | uint32_t(c.r) * 4 << 16 | uint32_t(c.g) * 4 << 8 | uint32_t(c.b) * 4;
}

void popup_upper_in_place(std::string& s) {
    for (char& c : s) c = popup_upper(c);
}

// Cuts the text at the first `mark`; true when it held one.
bool popup_cut_at(std::string& s, char mark) {
    const size_t at = s.find(mark);
    if (at == std::string::npos) return false;
    s.resize(at);
    return true;
}

// The row's number among the kind-2 rows (1..), 0 when it is none.
int popup_position_of(const popup_menu& m, const popup_menu_item* row) {
    int p = 0;
    for (int i = 0; i < m.count; ++i) {
        const popup_menu_item& r = m.rows[size_t(i)];
        if (r.kind == popup_menu_item::kind_row) ++p;
        // The row is matched by address, so a pointer to a copy, or a null one, gives 0.
        if (&r == row) return r.kind == popup_menu_item::kind_row ? p : 0;
    }
    return 0;
}

// What the row shows in a collapsed box or as one column.
const std::string& popup_shown_text(const popup_menu_item& r, int column) {
    if (column >= 0 && column < r.column_count()) return r.columns[size_t(column)];
    return r.text;
}

void popup_call_handler(popup_menu_item* row, int position) {
    popup_menu* m = popup_menu_current;
    if (!m || !m->handler) return;
    // Sorting moves the rows, so in a sorted menu the handler gets the row's own value, the number
    // it had before the sort; otherwise it gets the position on screen.
    const int n = m->sorted && row ? row->value : position;
    m->handler(m, n);
}

}  // namespace

// Upper-cases one byte of Windows-1252 text without depending on the C locale. The accented
// letters lie 32 above their capitals, except 0xF7, the division sign, which must stay as it is;
// the four listed in the switch have capitals elsewhere in the page.
char popup_upper(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') return char(u - 32);
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return char(u - 32);
    switch (u) {
        case 0x9A: return char(0x8A);
        case 0x9C: return char(0x8C);
        case 0x9E: return char(0x8E);
        case 0xFF: return char(0x9F);
        default: return c;
    }
}

// Drops the bytes that popup_menu_open and popup_menu_item::set read as row breaks, column breaks,
// colour escape or markers, so the result can be put into a menu text without starting any of
// these. Just the single bytes go; characters after an escape byte stay.
std::string popup_text_plain(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '|' || u == 0xDD || u == 27 || u == '@' || u == '*' || u == '~' || u == '\t') continue;
        out.push_back(c);
    }
    return out;
}

// A printf-like fill whose values are already strings, taken in order whatever the conversion
// letter. "%-5s" with "ab" gives "ab" and three spaces, "%5s" puts the spaces in front, and "%%"
// gives one percent sign.
std::string popup_text_fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    auto next = values.begin();
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        // Flags, width and precision, then the conversion letter.
        size_t j = i + 1;
        bool left = false;
        while (j < pattern.size() && std::strchr("-+ 0#", pattern[j])) left |= pattern[j++] == '-';
        // A width of more than 1,000 pads to 1,000: every digit is read, so a
        // longer one still reaches its conversion letter.
        int width = 0;
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9')
            width = std::min(width * 10 + (pattern[j++] - '0'), 1000);
        // A precision is read so that the conversion letter behind it is found, but it does not
        // shorten the value.
        if (j < pattern.size() && pattern[j] == '.') {
            ++j;
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') ++j;
        }
        while (j < pattern.size() && std::strchr("hlLzjt", pattern[j])) ++j;
        if (j < pattern.size() && std::strchr("sdiucfgeExXp", pattern[j]) && next != values.end()) {
            const std::string_view v = *next++;
            const size_t pad = size_t(width) > v.size() ? size_t(width) - v.size() : 0;
            if (!left) out.append(pad, ' ');
            out.append(v);
            if (left) out.append(pad, ' ');
            i = j + 1;
        } else {
            // With an unknown letter or no value left, just the percent sign is copied and
            // scanning goes on right after it, so "%5q" comes out unchanged.
            out.push_back('%');
            ++i;
        }
    }
    return out;
}

// ---- rows ----

int popup_menu_item::height() const {
    // Both style and font must be 3 for a double-height row. The layouts place rows by this
    // height, so a change of style or font has to come before the layout.
    const int r = popup_row_unit();
    return style == 3 && font == 3 ? 2 * r : r;
}

// Clears the row's old state, then reads an optional colour prefix, the markers and the
// tab-separated columns from the text. The style must be set beforehand, since it decides whether
// the text is upper-cased; add_item does this. A null text leaves the row empty, as for
// separators.
void popup_menu_item::set(popup_menu* owner, int32_t row_kind, const char* row_text, int32_t row_value,
                          bool keep_markers) {
    colour = 90;
    menu = owner;
    kind = row_kind;
    submenu_mark = check_mark = toggle = false;
    columns.clear();
    text.clear();
    flags = 0;
    if (row_text) {
        std::string_view src(row_text);
        // The colour byte is read unsigned: codes 128..255 are real entries.
        if (src.size() > 3 && src[0] == 27 && src[1] == 'c') {
            colour = static_cast<unsigned char>(src[2]);
            src.remove_prefix(3);
        }
        popup_alloc_check(__LINE__);
        text.assign(src);
        if (!(style & popup_menu_keep_case)) popup_upper_in_place(text);
        if (!keep_markers) {
            // Each cut throws away everything after its mark, so the order in the text matters.
            // "Sound~*@" sets all three flags and leaves "SOUND", while in "Sound@*" the star is
            // lost with the tail and only the submenu mark is set.
            submenu_mark = popup_cut_at(text, '@');
            check_mark = popup_cut_at(text, '*');
            toggle = popup_cut_at(text, '~');
        }
        // Tabs are counted in the text after the cuts, so columns behind a marker are not made.
        // The columns themselves are cut from the source text and keep its case until layout
        // upper-cases them.
        const size_t tabs = size_t(std::count(text.begin(), text.end(), '\t'));
        if (tabs > 0) {
            popup_alloc_check(__LINE__);
            columns.reserve(tabs + 1);
            size_t start = 0;
            for (size_t c = 0; c <= tabs && start <= src.size(); ++c) {
                const size_t end = std::min(src.find('\t', start), src.size());
                std::string col(src.substr(start, end - start));
                if (!keep_markers) {
                    popup_cut_at(col, '@');
                    popup_cut_at(col, '*');
                    popup_cut_at(col, '~');
                }
                columns.push_back(std::move(col));
                start = end + 1;
            }
            while (columns.size() < tabs + 1) columns.emplace_back();
        }
    }
    value = row_value;
    // The first selectable row added becomes the menu's current row, so a new menu has a default
    // choice for the keyboard.
    if (selectable() && owner && !owner->current) owner->current = this;
}

// The edges count as inside. A row with value 0 can become current but records no choice, because
// release reads a chosen_value of 0 as nothing pressed.
bool popup_menu_item::hit(int x, int y) {
    if (x < rect[0] || x > rect[2] || y < rect[1] || y > rect[3] || !selectable()) return false;
    make_current();
    if (value != 0) menu->chosen_value = value;
    return true;
}

void popup_menu_item::make_current() {
    if (menu) menu->current = this;
}

// Draws the row inside its rect. A column of -1 shows all columns at the offsets from layout;
// another number shows just that column, as a collapsed box does, and falls back to the whole text
// if the row lacks it.
void popup_menu_item::draw(int column) {
    const popup_menu& m = *menu;
    const int x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
    g2d_fill_rect(x0, y0, x1, y1, popup_base_argb(20, 0xA0), true);
    g2d_line(x0 - 1, y0, x1, y0, popup_orange, true);
    g2d_line(x1, y0, x1, y1, popup_orange, true);
    g2d_line(x0, y1, x1, y1, popup_orange, true);
    g2d_line(x0, y0, x0, y1, popup_orange, true);
    if (m.focus && m.current == this) {
        g2d_line(x0 - 1, y0 - 1, x1 + 1, y0 - 1, popup_orange, true);
        g2d_line(x1 + 1, y0 - 1, x1 + 1, y1 + 1, popup_orange, true);
        g2d_line(x0 - 1, y1, x1 + 1, y1, popup_orange, true);
        g2d_line(x0 - 1, y0 - 1, x0 - 1, y1, popup_orange, true);
    }
    g2d_fill_rect(x0, y0, x1, y1, popup_base_argb(20, 0x8C), true);
    const int code = (flags & popup_item_disabled) ? 7 : colour & 255;
    const int ink = kind == kind_title ? 15 : popup_menu_colour_map[code];
    const int tx = popup_menu_opens_right ? x0 + 6 : x0 + 12;
    const int ty = (y0 + y1) / 2 + 1;
    if (columns.empty()) {
        g2d_text_pal(text.c_str(), tx, ty, 1, font, uint32_t(ink), true);
    } else if (column < 0) {
        for (size_t i = 0; i < columns.size(); ++i) {
            const int cx = i < m.column_x.size() ? m.column_x[i] : 0;
            g2d_text_pal(columns[i].c_str(), x0 + cx, ty, 1, font, uint32_t(ink), true);
        }
    } else {
        g2d_text_pal(popup_shown_text(*this, column).c_str(), tx, ty, 1, font, uint32_t(ink), true);
    }
    // In a scrolling menu the bar covers the right edge, so the markers there are moved left by
    // its width.
    const int bar = m.scrollable ? popup_bar_width() : 0;
    const int size = popup_marker_size();
    if (submenu_mark && !m.collapsed) {
        const int y = y0 + popup_top_margin() / 2 - 3;
        if (popup_menu_opens_right) {
            const int x = x1 - 2 - bar;
            g2d_marker_right(x, y, y, y, popup_menu_colour_map[code], size, true);
        } else {
            g2d_marker_left(x0 + 2, y, y, y, popup_menu_colour_map[code], size, true);
        }
    }
    if (toggle || check_mark) {
        const int h = y1 - y0;
        const int mm = float_muldiv(2.0f, float(popup_h()), 480.0f);
        // The tick box is a square as high as the row, set in from the right edge. With x1 = 200,
        // a row 12 high, a margin of 2 and no bar, bx is 186 and the box runs from 188 to 196.
        const int bx = x1 - h - 2 - bar;
        g2d_box_pal(bx + mm, y0 + mm, bx + h - mm, y1 - mm, popup_menu_colour_map[code], true);
        if (check_mark) {
            g2d_line(bx + mm, y0 + mm, bx + h - mm, y1 - mm, popup_base_argb(15, 0xFF), true);
            g2d_line(bx + mm, y1 - mm, bx + h - mm, y0 + mm, popup_base_argb(15, 0xFF), true);
        }
    }
}

// ---- menus ----

popup_menu::~popup_menu() { destroy(); }

// The new menu is owned by the chain: popup_menu_close_all, or the removal of its parent, deletes
// it, so the caller must not delete it while it is linked.
popup_menu* popup_menu_new(uint32_t style) {
    popup_alloc_check(__LINE__);
    return (new popup_menu)->init(style);
}

popup_menu* popup_menu::init(uint32_t style) {
    flags = style;
    sorted = focus = collapsed = false;
    anchor_arrow = true;
    collapsed_column = capacity = count = 0;
    std::fill(std::begin(frame), std::end(frame), 0);
    std::fill(std::begin(box), std::end(box), 0);
    chosen_value = 0;
    result_slot = nullptr;
    column_x.clear();
    column_count = repeat_ms = 0;
    visible_rows = 99;
    child = parent = nullptr;
    rows.clear();
    current = nullptr;
    scroll_px = scrollable = header_rows = scroll_rows = pressed_part = drag_y = visible_scroll_rows = 0;
    std::fill(std::begin(bar), std::end(bar), 0);
    handler = nullptr;
    header_height = 0;
    // An empty chain takes this menu as its head; otherwise it is hung below the deepest menu. The
    // child pointer was cleared above, so the walk ends, and the test against this keeps a head
    // that is initialised again from becoming its own child.
    if (!popup_menu_chain) {
        popup_menu_chain = this;
    } else {
        popup_menu* last = popup_menu_chain;
        while (last->child) last = last->child;
        if (last != this) {
            last->child = this;
            parent = last;
        }
    }
    popup_menu_current = this;
    popup_menu_armed = false;
    return this;
}

// Fills the first free slot and grows the row storage by ten when there is none. Growing can move
// the rows, so a returned pointer holds only until the next growth: the one from the first call
// may be stale after the eleventh.
popup_menu_item* popup_menu::add_item(int32_t kind, const char* text, int32_t value, bool keep_markers) {
    int slot = 0;
    while (slot < capacity && rows[size_t(slot)].kind != popup_menu_item::kind_free) ++slot;
    if (slot == capacity) {
        popup_alloc_check(__LINE__);
        // The current row is kept as an index across the resize, since its address may change.
        const ptrdiff_t cur = current ? current - rows.data() : -1;
        try {
            rows.resize(size_t(capacity) + 10);
        } catch (const std::bad_alloc&) {
            memory_allocation_failed("Menu", __LINE__);
        }
        capacity += 10;
        if (cur >= 0) current = &rows[size_t(cur)];
    }
    popup_menu_item& row = rows[size_t(slot)];
    row.style = flags;
    row.font = 2;
    try {
        row.set(this, kind, text, value, keep_markers);
    } catch (const std::bad_alloc&) {
        memory_allocation_failed("Menu", __LINE__);
    }
    count = std::max(count, slot + 1);
    if (count > visible_rows) scrollable = 1;
    return &row;
}

// Fills an initialised menu from one text and lays it out. The first part that is not "-" becomes
// the title and later ones are rows numbered from 1: "Orders|Move|-|Wait" gives a title, row 1, a
// separator and row 2. A null text gives no rows. The result slot is kept as a pointer and written
// on a choice, so it must outlive the menu.
popup_menu* popup_menu_open(int32_t* result_slot, popup_menu* menu, const char* text, int x, int y,
                            bool column_layout, bool sort) {
    menu->result_slot = result_slot;
    popup_alloc_check(__LINE__);
    const std::string_view all(text ? text : "");
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < all.size()) {
        const std::string_view rest = all.substr(at);
        size_t end = rest.find('|');
        // Byte 0xDD separates parts only once no '|' is left in the rest of the text.
        if (end == std::string_view::npos) end = rest.find('\xDD');
        if (end == std::string_view::npos) {
            pieces.emplace_back(rest);
            break;
        }
        pieces.emplace_back(rest.substr(0, end));
        // A separator at the very end adds no row, while two in a row add an empty one.
        at += end + 1;
    }
    bool titled = false;
    int value = 0;
    for (const std::string& p : pieces) {
        if (p == "-")
            menu->add_item(popup_menu_item::kind_separator, nullptr, 0, false);
        else if (!titled) {
            titled = true;
            menu->add_item(popup_menu_item::kind_title, p.c_str(), 0, false);
        } else
            menu->add_item(popup_menu_item::kind_row, p.c_str(), ++value, false);
    }
    // Sorting must come before the layout, which hands out rectangles in row order.
    if (sort) menu->sort_items();
    if (column_layout)
        menu->layout(x, y, popup_h() - 1);
    else
        menu->layout_free(x, y);
    return menu;
}

// Lays the rows downwards from the anchor, then moves the whole menu so that it stands above the
// anchor, to its right or left, and within the screen. Rows that do not fit in max_height make the
// menu scroll. It can be run again on the same menu, as place_child does.
void popup_menu::layout(int x, int y, int max_height) {
    const int W = popup_w(), H = popup_h(), R = popup_row_unit();
    if (!parent && popup_menu_chain == this) popup_menu_opens_right = x < W / 2;
    column_count = 0;
    for (int i = 0; i < count; ++i) column_count = std::max(column_count, rows[size_t(i)].column_count());
    column_x.clear();
    if (column_count > 0) {
        popup_alloc_check(__LINE__);
        // One entry more than there are columns: the last holds the full row width. Opening right,
        // with widest texts of 50 and 30 pixels, the entries are 6, 64 and 102, each text taking 8
        // more for the gap. A column's start must be final before the next is measured, hence
        // columns in the outer loop.
        column_x.assign(size_t(column_count) + 1, 0);
        column_x[0] = popup_menu_opens_right ? 6 : 12;
        for (int c = 0; c < column_count; ++c) {
            for (int i = 0; i < count; ++i) {
                popup_menu_item& r = rows[size_t(i)];
                if (r.column_count() <= c) continue;
                std::string& col = r.columns[size_t(c)];
                if (!(flags & popup_menu_keep_case)) popup_upper_in_place(col);
                int w = g2d_text_width(r.font, col.c_str()) + 8;
                if (c == column_count - 1 && r.toggle) w += W * 18 / 640 - float_muldiv(4.0f, float(H), 480.0f);
                column_x[size_t(c) + 1] = std::max(column_x[size_t(c) + 1], column_x[size_t(c)] + w);
            }
        }
    }
    int width = 0, height = 0;
    visible_rows = 99;
    scrollable = count > visible_rows;
    bool overflow = false;
    for (int i = 0; i < count; ++i) {
        const popup_menu_item& r = rows[size_t(i)];
        int w = 0;
        if (r.column_count() > 0)
            w = column_x.back();
        else if (r.kind == popup_menu_item::kind_title || r.kind == popup_menu_item::kind_row)
            w = g2d_text_width(r.font, r.text.c_str()) + float_muldiv(r.toggle ? 24.0f : 12.0f, float(W), 640.0f);
        width = std::max(width, w);
        const int rh = r.height();
        // The first row that does not fit sets how many are visible. With 13-pixel rows and a
        // limit of 100, seven rows take 91 and the eighth would reach 104, so visible_rows becomes
        // 7.
        if (height + rh < max_height) {
            height += rh;
        } else if (!overflow) {
            overflow = true;
            visible_rows = i;
            scrollable = 1;
        }
    }
    // The bar's width can be added only now, because the height pass decides whether the menu
    // scrolls.
    if (scrollable) width += popup_bar_width();
    frame[0] = x;
    frame[1] = y;
    frame[2] = x + width;
    frame[3] = y + height + 2;
    int yi = y;
    for (int i = 0; i < count; ++i) {
        popup_menu_item& r = rows[size_t(i)];
        const int rh = r.height();
        r.rect[0] = x + 1;
        r.rect[1] = yi + 1;
        r.rect[2] = x + width;
        r.rect[3] = yi + rh;
        yi += rh;
    }
    // The rectangles just set are those of an unscrolled list, including rows below the frame, so
    // the offset must start at zero with them.
    scroll_px = 0;
    // Lifts the menu by one unit a row so that its bottom lies by the anchor. Five 13-pixel rows
    // at y = 300 first fill 300 to 367, and after the lift 235 to 302. The tests below then hold
    // it on the screen; the bottom one comes after the top one and wins if both apply.
    int dy = count * R;
    int dx = popup_menu_opens_right ? 1 : frame[2] - frame[0] + 1;
    const int top = 2 * popup_top_margin();
    if (frame[1] - dy < top) dy = frame[1] - top;
    if (frame[0] - dx < 0) dx = frame[0];
    if (frame[2] - dx > W - 9) dx = frame[2] - (W - 6);
    if (frame[3] - dy > H - 9) dy = frame[3] - (H - 6);
    move(-dx, -dy);
}

// Puts the rows side by side in one line, all as high as the tallest; separators take no width.
// Unlike layout it neither keeps the menu on the screen nor sets up scrolling.
void popup_menu::layout_free(int x, int y) {
    int tallest = 0;
    for (int i = 0; i < count; ++i) tallest = std::max(tallest, rows[size_t(i)].height());
    int xi = x;
    for (int i = 0; i < count; ++i) {
        popup_menu_item& r = rows[size_t(i)];
        const int w = r.kind == popup_menu_item::kind_separator
                          ? 0
                          : g2d_text_width(r.font, r.text.c_str()) +
                                float_muldiv(r.toggle ? 24.0f : 12.0f, float(popup_w()), 640.0f);
        r.rect[0] = xi + 1;
        r.rect[1] = y + 1;
        r.rect[2] = xi + w;
        r.rect[3] = y + tallest;
        xi += w;
    }
    frame[0] = x;
    frame[1] = y;
    frame[2] = xi;
    frame[3] = y + tallest + 2;
}

// Shifts the frame and every row together, as hit tests and drawing use the row rectangles
// directly. The collapsed box is left alone; draw_collapsed works it out when the menu folds.
void popup_menu::move(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    frame[0] += dx;
    frame[2] += dx;
    frame[1] += dy;
    frame[3] += dy;
    for (int i = 0; i < count; ++i) {
        popup_menu_item& r = rows[size_t(i)];
        r.rect[0] += dx;
        r.rect[2] += dx;
        r.rect[1] += dy;
        r.rect[3] += dy;
    }
}

void popup_menu::center(bool keep_x, bool keep_y) {
    // A centred menu no longer stands at its anchor, so the arrow towards it is switched off. A
    // frame from 100 to 300 on a 640-wide screen moves by 120, to 220 and 420.
    anchor_arrow = false;
    const int dx = keep_x ? 0 : (popup_w() - (frame[0] + frame[2])) / 2;
    const int dy = keep_y ? 0 : (popup_h() - (frame[1] + frame[3])) / 2;
    move(dx, dy);
}

int popup_menu::current_position() const { return popup_position_of(*this, current); }

void popup_menu_draw_box(int x0, int y0, int x1, int y1, uint32_t fill, uint32_t line) {
    g2d_fill_rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill, true);
    g2d_line(x0, y0, x0, y1 + 1, line, true);
    g2d_line(x0 + 1, y0, x1, y0, line, true);
    g2d_line(x0, y1, x1, y1, line, true);
    g2d_line(x1, y0 + 1, x1, y1 + 1, line, true);
}

void popup_menu::draw() {
    // Menu text has to appear even while font display is switched off, so the switch is cleared
    // for the draw and put back afterwards.
    const uint8_t text_off = disable_font_display;
    disable_font_display = 0;
    if (child)
        draw_collapsed();
    else
        draw_plain();
    disable_font_display = text_off;
}

// Draws the rows up to the first separator as a fixed header and the others as a scrolling list.
// The header and row counts stored here are read by mouse and scroll_mouse. Without a separator in
// a menu that fits, all rows count as header and nothing scrolls.
void popup_menu::draw_plain() {
    const int R = popup_row_unit();
    visible_scroll_rows = 0;
    int j = count;
    for (int i = 0; i < count; ++i)
        if (rows[size_t(i)].kind == popup_menu_item::kind_separator) {
            j = i;
            break;
        }
    // A header that would leave too little room for the list shrinks to the first row. With 7
    // visible rows and the separator at index 5, 5 is more than 3, so only row 0 stays fixed.
    if (scrollable && j > visible_rows - 4) j = 0;
    header_rows = 0;
    header_height = 0;
    for (int i = 0; i <= j && i < count; ++i) {
        rows[size_t(i)].draw(-1);
        header_height += rows[size_t(i)].height();
        ++header_rows;
    }
    scroll_rows = count - header_rows;
    const g2d_rect saved = g2d_clip;
    // Scrolled rows keep rectangles that can reach over the header or below the frame, so drawing
    // is clipped to the list area.
    if (scrollable) g2d_set_clip(frame[0], frame[1] + header_height + 1, frame[2], frame[3]);
    if (j < count) {
        int counter = header_rows;
        // Draws up to two rows more than it counts, so that a partly scrolled list has no gap at
        // its bottom; the clip cuts them. With 7 visible rows and a header of 2, seven are drawn
        // if there are enough, but visible_scroll_rows is 5.
        for (int i = j + 1 + scroll_px / R; i < count && counter <= visible_rows + 1; ++i) {
            rows[size_t(i)].draw(-1);
            ++counter;
            if (counter <= visible_rows) ++visible_scroll_rows;
        }
    }
    g2d_clip = saved;
    if (scrollable) draw_scroll_bar();
    if (gfx) gfx->flushText();
    if (!parent && anchor_arrow && count > 0) {
        const int y = frame[3] - rows[size_t(count) - 1].height() / 2 - 1;
        if (popup_menu_opens_right)
            g2d_marker_right(frame[0] - 2, y, y, y, 90, popup_marker_size(), false);
        else
            g2d_marker_left(frame[2] + 2, y, y, y, 90, popup_marker_size(), false);
    }
}

// Sets the bar's edges and draws it. After the two x edges, bar holds the y edges from top to
// bottom: up button, thumb between entries 4 and 5, down button. The pressed_part numbers 1 to 5
// follow the same order, with 2 and 4 for the track above and below the thumb, and scroll_mouse
// tests against these edges.
void popup_menu::draw_scroll_bar() {
    const int W = popup_w(), S = popup_bar_width(), R = popup_row_unit();
    bar[0] = frame[2] - S + 1;
    bar[1] = frame[2] - 3;
    bar[2] = frame[1] + header_height + 1;
    bar[3] = frame[1] + header_height - 1 + S;
    bar[6] = frame[3] - 1 - S;
    bar[7] = frame[3] - 3;
    const int track = bar[6] - bar[3] - 2;
    // The thumb's length is the visible share of the track. With a track of 100 and 5 of 20 rows
    // visible it is 25; scrolled by 3 of the 15 spare rows, it starts 75 * 3 / 15 = 15 pixels
    // down.
    const int t = scroll_rows > 0 ? track * visible_scroll_rows / scroll_rows : track;
    const int spare = scroll_rows - visible_scroll_rows;
    bar[4] = bar[3] + 1 + (spare > 0 ? (track - t) * (scroll_px / R) / spare : 0);
    bar[5] = bar[4] + 1 + t;
    popup_menu_draw_box(bar[0] - 1, bar[2] - 1, bar[1] + 1, bar[7] + 1, popup_bar_fill, popup_bar_dark);
    if (pressed_part == 2) popup_menu_draw_box(bar[0], bar[3], bar[1], bar[4], popup_bar_fill, popup_bar_dark);
    if (pressed_part == 4) popup_menu_draw_box(bar[0], bar[5], bar[1], bar[6], popup_bar_fill, popup_bar_dark);
    popup_menu_draw_box(bar[0], bar[2], bar[1], bar[3], popup_bar_fill, pressed_part == 1 ? popup_bar_dark : popup_bar_light);
    popup_menu_draw_box(bar[0], bar[4], bar[1], bar[5], popup_bar_fill, pressed_part == 3 ? popup_bar_dark : popup_bar_light);
    popup_menu_draw_box(bar[0], bar[6], bar[1], bar[7], popup_bar_fill, pressed_part == 5 ? popup_bar_dark : popup_bar_light);
    const int cx = (bar[0] + bar[1]) / 2, M = popup_marker_size();
    const int up = ((bar[2] + bar[3]) - 4 * W / 640) / 2;
    const int down = (4 * W / 640 + bar[6] + bar[7]) / 2;
    g2d_marker_up(cx, up, cx, cx, pressed_part == 1 ? 7 : 0, M);
    g2d_marker_down(cx, down, cx, cx, pressed_part == 5 ? 7 : 0, M);
}

// Draws a menu that has a child as a small box showing its current row. The first call after the
// child opens only works out the box and marks the menu collapsed; later calls draw it. Each call
// then goes on to the child, so one call on the head draws the whole chain.
void popup_menu::draw_collapsed() {
    const int M = popup_marker_size();
    const bool right = popup_menu_opens_right;
    if (!collapsed) {
        popup_menu_current = this;
        int w = frame[2] - frame[0];
        if (current) {
            const int col = collapsed_column >= 0 && current->column_count() > 0 ? collapsed_column : -1;
            w = g2d_text_width(current->font, popup_shown_text(*current, col).c_str()) + 24;
        }
        // All boxes in the chain share the widest width. Ancestors are widened as well, with the
        // edge on the opening side of the head kept in place.
        for (popup_menu* a = parent; a; a = a->parent) w = std::max(w, a->box[2] - a->box[0]);
        for (popup_menu* a = parent; a; a = a->parent) {
            if (right)
                a->box[2] = a->box[0] + w;
            else
                a->box[0] = a->box[2] - w;
        }
        const int h0 = count > 0 ? rows[0].height() : popup_row_unit();
        if (!parent) {
            box[0] = right ? frame[0] : frame[2] - w;
            box[2] = right ? frame[0] + w : frame[2];
            box[1] = frame[3] - 2 - (current ? current->height() : h0);
            box[3] = frame[3];
        } else {
            // Boxes stack upwards: this one ends 5 pixels above its parent's box, which must
            // therefore have been worked out first. Drawing from the head down ensures that.
            box[0] = right ? parent->box[0] : parent->box[2] - w;
            box[2] = right ? parent->box[0] + w : parent->box[2];
            box[3] = parent->box[1] - 5;
            box[1] = box[3] - h0 - 1;
        }
        collapsed = true;
    } else {
        if (current) {
            // The row is drawn with the box as its rectangle for a moment. Its place in the open
            // list is put back afterwards, because the menu unfolds with the same rectangles when
            // its box is pressed.
            int saved[4];
            std::copy(std::begin(current->rect), std::end(current->rect), saved);
            current->rect[0] = box[0];
            current->rect[2] = box[2];
            current->rect[1] = box[1];
            current->rect[3] = box[1] + current->height();
            current->draw(current->column_count() > 0 ? collapsed_column : -1);
            std::copy(saved, saved + 4, current->rect);
        }
        const int mid = (box[1] + box[3]) / 2;
        if (!parent) {
            if (right)
                g2d_marker_right(box[0] - 2, mid, mid, mid, 90, M, false);
            else
                g2d_marker_left(box[2] + 2, mid, mid, mid, 90, M, false);
        } else {
            const int cx = (box[0] + box[2]) / 2;
            g2d_marker_up(cx, box[3], cx, cx, 90, M);
        }
    }
    if (gfx) gfx->flushText();
    // Only an open child is placed beside this box; a collapsed one has its own box above.
    if (!child->collapsed) place_child();
    child->draw();
}

// Puts the open child next to the collapsed box, bottoms level and 8 pixels apart: a box ending at
// x = 200 gives a child starting at 208. If there is no room on that side, the child goes above
// the box instead.
void popup_menu::place_child() {
    const int W = popup_w(), M = popup_marker_size();
    const bool right = popup_menu_opens_right;
    popup_menu& c = *child;
    c.move(0, box[3] - c.frame[3]);
    if (c.frame[1] < 0) c.move(0, -c.frame[1]);
    c.move(right ? box[2] + 8 - c.frame[0] : box[0] - 8 - c.frame[2], 0);
    const int mid = (box[1] + box[3]) / 2;
    if (right ? c.frame[2] > W - 4 : c.frame[0] < 3) {
        const int raise = (count > 0 ? rows[0].height() : popup_row_unit()) + 7;
        c.move(0, -raise);
        const int cx = (box[0] + box[2]) / 2;
        g2d_marker_up(cx, box[1] - 6, cx, cx, 90, M);
        const auto shift_under = [&] {
            int dx = right ? box[0] - 1 - c.frame[0] : box[2] - c.frame[2];
            if (right && c.frame[2] + dx > W - 5) dx = W - 5 - c.frame[2];
            if (!right && c.frame[0] + dx < 4) dx = 4 - c.frame[0];
            c.move(dx, 0);
        };
        shift_under();
        // Too tall to stand above the box: the child is laid out again with only the height down
        // to its present bottom edge, so the surplus rows scroll. The layout moves the frame by
        // its own rules, so its bottom and sideways position have to be set once more.
        if (c.frame[1] < 1) {
            const int bottom = c.frame[3];
            c.layout(right ? c.frame[0] : c.frame[2], c.frame[1], bottom);
            c.move(0, box[3] - raise - c.frame[3]);
            shift_under();
        }
    } else if (right) {
        g2d_marker_right(box[2] + 6, mid, mid, mid, 90, M, false);
    } else {
        g2d_marker_left(box[0] - 6, mid, mid, mid, 90, M, false);
    }
}

// Passes the pointer to the deepest menu first. False means a press outside, and the caller then
// removes that menu; the same press is next tested against the parent, so it folds the chain back
// to the menu it hit, or closes everything if the head returns false too.
bool popup_menu::mouse(int x, int y, int buttons, int previous) {
    if (child) {
        if (child->mouse(x, y, buttons, previous)) return true;
        popup_menu* c = child;
        // Destroying the child also clears this menu's child pointer, so the deleted menu is not
        // reached again.
        c->destroy();
        delete c;
    }
    const int32_t* r = collapsed ? box : frame;
    const bool outside = x < r[0] || x > r[2] || y < r[1] || y > r[3];
    const bool new_press = buttons != previous && (buttons & 1);
    if (outside && buttons == previous) return true;
    if (outside && new_press) return false;
    if (new_press) {
        repeat_ms = 500;
        if (!collapsed && scroll_mouse(x, y, buttons, previous)) return true;
        popup_menu_current = this;
        // By now the child is gone, so a press on the box simply unfolds this menu again and
        // chooses no row.
        if (collapsed) {
            collapsed = false;
            return true;
        }
        // Rows scrolled under the header or below the frame still have rectangles, so presses
        // there must not reach them.
        const int scroll_top = frame[1] + header_height + 1;
        for (int i = 0; i < count; ++i) {
            if (i >= header_rows && scrollable && (y < scroll_top || y > frame[3])) continue;
            rows[size_t(i)].hit(x, y);
        }
        return true;
    }
    // Button up or a thumb drag: the bar answers every frame; a held button
    // or track repeats after 500 ms, then every 50 ms.
    if (!(buttons & 1) || pressed_part == 3)
        repeat_ms = 0;
    else
        repeat_ms -= scene_frame_ms();
    if (repeat_ms <= 0) {
        repeat_ms = 50;
        if (!collapsed) scroll_mouse(x, y, buttons, previous);
    }
    return true;
}

// Handles a press, hold or drag on the scroll bar and returns whether the bar took it. A positive
// delta moves the rows down, towards the start of the list, and lowers scroll_px, which stays
// between 0 and max_px. The bar edges come from the last draw.
bool popup_menu::scroll_mouse(int x, int y, int buttons, int previous) {
    if (!scrollable) return false;
    const int R = popup_row_unit();
    const int track = bar[6] - bar[3] - 2;
    const int max_px = std::max(0, (scroll_rows - visible_scroll_rows) * R);
    int delta = 0;
    // A thumb drag is tested before the bar's bounds, so it goes on when the pointer slips
    // sideways off the bar but stays inside the menu.
    if (pressed_part == 3 && (buttons & 1) && buttons == previous) {
        const int d = y - drag_y;
        const int span = scroll_rows > 0 ? track - track * visible_scroll_rows / scroll_rows : 0;
        if (d != 0 && span != 0) {
            // Converts pointer movement to list pixels. With 15 spare rows of 13 pixels and a free
            // track of 75, dragging down 10 pixels gives 13 * 10 * 15 / 75 = 26, two rows. The
            // start is then moved to the pointer, so the next frame counts only new movement.
            delta = -(R * d * (scroll_rows - visible_scroll_rows)) / span;
            drag_y = y;
            if (scroll_px - delta < 0) delta = scroll_px;
            if (scroll_px - delta > max_px) delta = scroll_px - max_px;
        }
    } else {
        if (x < bar[0] - 1 || x > bar[1] + 1 || y < bar[2] - 1 || y > bar[7] + 1) {
            pressed_part = 0;
            return false;
        }
        if (!(buttons & 1)) {
            pressed_part = 0;
            return true;
        }
        const int k = scroll_px / R;
        if (y < bar[3]) {
            pressed_part = 1;
            if (k > 0) delta = R;
        } else if (y < bar[4]) {
            pressed_part = 2;
            delta = R * std::min(visible_scroll_rows, k);
        } else if (y < bar[5]) {
            pressed_part = 3;
            if (buttons != previous) drag_y = y;
        } else if (y < bar[6]) {
            pressed_part = 4;
            // Pages down by the rows in view. With a header of 2, 22 rows in all, 5 visible and 12
            // scrolled past, it asks for 5 rows, and the limit below cuts this to 3, as only 15
            // can be scrolled past.
            int n = visible_scroll_rows;
            if (header_rows + k + n > count) n = count - k - header_rows;
            delta = -R * n;
        } else if (y < bar[7]) {
            pressed_part = 5;
            if (header_rows + k + visible_scroll_rows < count) delta = -R;
        }
        // Never past the first or the last scrolling row.
        if (scroll_px - delta > max_px) delta = scroll_px - max_px;
        if (scroll_px - delta < 0) delta = scroll_px;
    }
    if (delta != 0) {
        // Only the list rows move; the header's rectangles stay. Rectangles and scroll_px must
        // change by the same amount, or drawing would start at the wrong row.
        for (int i = header_rows; i < count; ++i) {
            rows[size_t(i)].rect[1] += delta;
            rows[size_t(i)].rect[3] += delta;
        }
        scroll_px -= delta;
    }
    return true;
}

// Runs after the draw on the current menu. With the button up it arms the menus and forgets any
// recorded value; with it down, an armed menu carries out the recorded choice. A choice thus takes
// effect on the press, not when the button is let go.
void popup_menu::release(int buttons) {
    if (!(buttons & 1)) {
        popup_menu_armed = true;
        chosen_value = 0;
        return;
    }
    if (!popup_menu_armed || chosen_value == 0) return;
    const int p = choose_value(chosen_value);
    if (p < 1) return;
    // The anchor is moved beside this menu before the handler runs, so that a handler opening a
    // submenu can place it from there.
    menu_anchor_x = popup_menu_opens_right ? frame[2] + 5 : frame[0] - 5;
    menu_anchor_y = frame[3];
    popup_menu_armed = false;
    if (result_slot) *result_slot = p;
    // The handler comes last, since it may close this menu; nothing here may use the menu's
    // members after it.
    popup_call_handler(current, p);
}

// Takes keyboard scan codes, and only for a menu with focus. Up and Down step through the
// selectable rows and wrap at the ends; if the current row is not among them, Up goes to the last
// and Down to the first. The return value tells whether the key was used.
bool popup_menu::key(int scan_code) {
    if (!focus) return false;
    std::vector<popup_menu_item*> sel;
    for (int i = 0; i < count; ++i)
        if (rows[size_t(i)].selectable()) sel.push_back(&rows[size_t(i)]);
    const auto at = std::find(sel.begin(), sel.end(), current);
    switch (scan_code) {
        case 72:  // Up
            if (!sel.empty()) (at == sel.end() || at == sel.begin() ? sel.back() : *(at - 1))->make_current();
            return true;
        case 80:  // Down
            if (!sel.empty()) (at == sel.end() || at + 1 == sel.end() ? sel.front() : *(at + 1))->make_current();
            return true;
        case 28: {  // Enter
            if (!current) return false;
            // Enter on a toggle row does not choose that row but the first selectable row that is
            // no toggle; if there is none, the key is not used.
            if (current->toggle) {
                const auto plain = std::find_if(sel.begin(), sel.end(), [](popup_menu_item* r) { return !r->toggle; });
                if (plain == sel.end()) return false;
                (*plain)->make_current();
            }
            const int p = choose_value(current->value);
            if (p < 1) return false;
            popup_menu_armed = false;
            if (result_slot) *result_slot = p;
            // The result slot is already written here, so a menu without a handler still delivers
            // its choice although the key is reported as unused.
            if (!popup_menu_current || !popup_menu_current->handler) return false;
            popup_call_handler(current, p);
            return true;
        }
        case 57:  // Space
            if (!current) return false;
            // Space only informs the handler; the tick itself is not changed here, toggle_current
            // does that.
            if (current->toggle && handler) popup_call_handler(current, current_position());
            return true;
        default: return false;
    }
}

// Orders titles first, then separators, then rows, and free slots last. Rows with the same text
// before their first digit go by number, so "Deck 2" comes before "Deck 10"; others are compared
// letter by letter without regard to case, a shorter text before a longer one that starts with it.
int popup_menu_item_compare(const popup_menu_item& a, const popup_menu_item& b) {
    const auto rank = [](const popup_menu_item& r) {
        switch (r.kind) {
            case popup_menu_item::kind_title: return 0;
            case popup_menu_item::kind_separator: return 1;
            case popup_menu_item::kind_row: return 2;
            default: return 3;
        }
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra != 2) return 0;
    const auto split = [](const std::string& s, std::string_view& prefix, long long& number) {
        const size_t d = s.find_first_of("0123456789");
        prefix = std::string_view(s).substr(0, d == std::string::npos ? s.size() : d);
        // A text without digits counts as -1 and so sorts before the same prefix with any number.
        number = -1;
        if (d == std::string::npos) return;
        number = 0;
        // Reading stops once the number reaches 1,000,000,000, so a long run of digits cannot
        // overflow it.
        for (size_t i = d; i < s.size() && s[i] >= '0' && s[i] <= '9' && number < 1000000000LL; ++i)
            number = number * 10 + (s[i] - '0');
    };
    std::string_view pa, pb;
    long long na = 0, nb = 0;
    split(a.text, pa, na);
    split(b.text, pb, nb);
    if (na != nb && pa == pb) return na < nb ? -1 : 1;
    const size_t n = std::min(a.text.size(), b.text.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(popup_upper(a.text[i]));
        const auto cb = static_cast<unsigned char>(popup_upper(b.text[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.text.size() == b.text.size() ? 0 : (a.text.size() < b.text.size() ? -1 : 1);
}

// Sorts the used rows and marks the menu as sorted, which makes the handler receive row values
// instead of positions. Separators all end up right below the title, and equal rows keep their
// order.
void popup_menu::sort_items() {
    sorted = true;
    int used = 0;
    while (used < count && rows[size_t(used)].kind != popup_menu_item::kind_free) ++used;
    if (used < 2) return;
    // The sort moves row contents between slots, so the current row is remembered by value and
    // text and looked up again afterwards; of exact duplicates the first is taken.
    const int cur = current ? int(current - rows.data()) : -1;
    const int cur_value = cur >= 0 ? rows[size_t(cur)].value : 0;
    const std::string cur_text = cur >= 0 ? rows[size_t(cur)].text : std::string();
    // A merge sort stays in bounds whatever the comparison's order.
    std::stable_sort(rows.begin(), rows.begin() + used,
                     [](const popup_menu_item& a, const popup_menu_item& b) { return popup_menu_item_compare(a, b) < 0; });
    current = nullptr;
    if (cur >= 0)
        for (int i = 0; i < used; ++i)
            if (rows[size_t(i)].value == cur_value && rows[size_t(i)].text == cur_text) {
                current = &rows[size_t(i)];
                break;
            }
}

// Makes the first selectable row with this value current and returns its position, or -1 if there
// is none. Disabled rows are counted too, so the number agrees with current_position.
int popup_menu::choose_value(int value) {
    int p = 0;
    for (int i = 0; i < count; ++i) {
        popup_menu_item& r = rows[size_t(i)];
        if (r.kind != popup_menu_item::kind_row) continue;
        ++p;
        if (r.value == value && r.selectable()) {
            current = &r;
            return p;
        }
    }
    return -1;
}

void popup_menu::toggle_current() {
    if (current && (current->toggle || current->check_mark)) current->check_mark = !current->check_mark;
}

void popup_menu::set_all_checks(bool on) {
    for (int i = 0; i < count; ++i) {
        popup_menu_item& r = rows[size_t(i)];
        if (r.selectable() && (r.toggle || r.check_mark)) r.check_mark = on;
    }
}

// Frees the children from the deepest up, empties this menu and unlinks it, but does not delete
// it; that is left to the caller. The destructor calls it again, which does no harm because the
// links and rows are already cleared.
void popup_menu::destroy() {
    if (child) {
        popup_menu* c = child;
        c->destroy();
        delete c;
        child = nullptr;
    }
    // The current role passes to the parent and so must be handed on before the parent link is
    // cleared. When a whole chain closes, it steps back this way to null.
    if (popup_menu_current == this) popup_menu_current = parent;
    column_x = {};
    rows = {};
    current = nullptr;
    capacity = count = 0;
    if (parent) {
        if (parent->child == this) parent->child = nullptr;
        parent = nullptr;
    } else if (popup_menu_chain == this) {
        popup_menu_chain = nullptr;
    }
}

void popup_menu_close_all() {
    if (!popup_menu_chain) return;
    popup_menu* head = popup_menu_chain;
    head->destroy();
    delete head;
    popup_menu_chain = nullptr;
}

// One frame of menu service in a fixed order: pointer, draw, then the choice. The mouse pass needs
// the previous button state, so popup_menu_buttons is updated only after it. The anchor starts at
// the pointer, and release replaces it when a row is chosen.
void popup_menu_frame() {
    if (gfx) gfx->flushText();
    menu_anchor_x = scene_mouse_x();
    menu_anchor_y = scene_mouse_y();
    const int buttons = scene_mouse_buttons();
    menu_zoom_back = 0;
    // The pointer pass belongs to the cockpit's hotspot dispatcher; where it
    // did not run this frame (the multiplayer loops, the chat's lists) the
    // service makes it.
    if (!std::exchange(popup_menu_pointer_served, false) && popup_menu_chain &&
        !popup_menu_chain->mouse(menu_anchor_x, menu_anchor_y, buttons, popup_menu_buttons))
        popup_menu_close_all();
    popup_menu_buttons = buttons;
    if (popup_menu_chain) popup_menu_chain->draw();
    // Checked again because the mouse pass may have closed every menu. A menu opened by the
    // handler here is first drawn in the next frame.
    if (popup_menu_current) popup_menu_current->release(popup_menu_buttons);
    if (popup_menu_pending) {
        popup_menu* p = popup_menu_pending;
        popup_menu_pending = nullptr;
        p->draw();
        p->destroy();
        delete p;
    }
}

// Runs the menu frame unless the view key has just changed, in which case one call is skipped. It
// also holds the menus back while the player's craft is in state 12 or a station is in use;
// without a craft the menus run.
void popup_menu_view_check() {
    if (hud_hidden) popup_view_key = 30;
    if (popup_view_key != popup_view_last) {
        popup_view_last = popup_view_key;
        return;
    }
    if (!popup_menu_chain) return;
    if (const dynamic* craft = dynamics_player_craft())
        if (craft->state == 12 || craft->station_use != 0) return;
    popup_menu_frame();
}

// Deletes the open chain and any pending menu, then returns the menu globals to their start
// values. The pending menu is held by its own pointer, so it needs its own removal.
void popup_menus_reset() {
    popup_menu_close_all();
    if (popup_menu_pending) {
        popup_menu_pending->destroy();
        delete popup_menu_pending;
        popup_menu_pending = nullptr;
    }
    popup_menu_current = nullptr;
    popup_menu_armed = false;
    popup_menu_opens_right = false;
    menu_anchor_x = menu_anchor_y = 0;
    popup_view_key = popup_view_last = -1;
    popup_menu_buttons = 0;
    popup_menu_fail_allocations = 0;
    popup_pending_click = false;
    popup_menu_pointer_served = false;
}
