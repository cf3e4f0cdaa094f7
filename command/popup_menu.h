#pragma once
// The popup menu engine: every context menu, order menu, list and notice of
// the running game is a `popup_menu`, a column of text rows drawn over the 3D
// view, opened at the pointer and answered through its handler.
//
// Owners build a menu with `new popup_menu`, `init` (which chains it below
// the open menus), then either `popup_menu_open` (the text language below)
// or `add_item` + `layout`; they store their handler in `handler`. From init
// on the chain owns the menu: `popup_menu_close_all` ends the chain, a press
// outside a submenu closes that submenu. Once per frame the service
// (`popup_menu_frame`, or the cockpit's hotspot handler) passes the pointer
// to `mouse`, draws the head and calls `release` of `popup_menu_current`; the
// key dispatcher offers keys to `key` of a focused head.
//
// Text language of `popup_menu_open`: pieces separated by '|' (by 0xDD only
// where no '|' follows); the first piece that is not "-" is the title, "-"
// a separator, every other piece a selectable row numbered 1, 2, ... in text
// order. A row may begin with ESC 'c' and a colour code byte; '@' (submenu
// arrow), '*' (ticked) and '~' (check box) cut the row text; TAB splits it
// into aligned columns. Names and peers' texts go through `popup_text_plain`
// before they join a menu text.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct popup_menu;

// A row's flag (`popup_menu_item::flags`): the row is shown in colour code 7
// and is never current nor chosen.
inline constexpr uint32_t popup_item_disabled = 64;

// Menu style flags: 1 upper-cases the texts; with 2 (so 3) they keep their
// letter case.
inline constexpr uint32_t popup_menu_upper = 1;
inline constexpr uint32_t popup_menu_keep_case = 2;

// A handler: called with no menu to build its menu, and with the menu and
// the chosen row's position (its value in a sorted menu) when one is chosen.
using popup_menu_handler = popup_menu* (*)(popup_menu* menu, int n);

struct popup_menu_item {
    enum : int32_t { kind_free = 0, kind_title = 1, kind_row = 2, kind_separator = 3 };

    uint32_t style = 0;
    int32_t font = 2;
    std::string text;                  // markers cut off, upper-cased unless keep-case
    std::vector<std::string> columns;  // the TAB columns; empty without TAB
    int32_t value = 0;
    int32_t rect[4] = {};  // x0, y0, x1, y1 on screen
    bool submenu_mark = false;
    bool check_mark = false;
    bool toggle = false;
    int32_t colour = 90;  // index into popup_menu_colour_map
    popup_menu* menu = nullptr;
    int32_t kind = kind_free;
    uint32_t flags = 0;  // popup_item_disabled

    int32_t column_count() const { return int32_t(columns.size()); }
    // A row that can be current and chosen.
    bool selectable() const { return kind == kind_row && !(flags & popup_item_disabled); }
    void set(popup_menu* owner, int32_t kind, const char* text, int32_t value, bool keep_markers);
    bool hit(int x, int y);
    void make_current();
    void draw(int column);
    int height() const;
};

struct popup_menu {
    uint32_t flags = 0;
    bool sorted = false;
    bool focus = false;
    bool collapsed = false;
    bool anchor_arrow = false;
    int32_t collapsed_column = 0;
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t frame[4] = {};
    int32_t box[4] = {};
    int32_t chosen_value = 0;
    int32_t* result_slot = nullptr;
    std::vector<int32_t> column_x;  // column_count + 1 offsets; empty without columns
    int32_t column_count = 0;
    int32_t repeat_ms = 0;
    int32_t visible_rows = 99;
    popup_menu* child = nullptr;
    popup_menu* parent = nullptr;
    std::vector<popup_menu_item> rows;  // `capacity` slots
    popup_menu_item* current = nullptr;
    int32_t scroll_px = 0;
    int32_t scrollable = 0;
    int32_t header_rows = 0;
    int32_t scroll_rows = 0;
    int32_t pressed_part = 0;
    int32_t drag_y = 0;
    int32_t visible_scroll_rows = 0;
    int32_t bar[8] = {};
    popup_menu_handler handler = nullptr;
    int32_t header_height = 0;  // pixels of the fixed rows in the last draw

    popup_menu() = default;
    popup_menu(const popup_menu&) = delete;
    popup_menu& operator=(const popup_menu&) = delete;
    ~popup_menu();

    popup_menu* init(uint32_t style);
    popup_menu_item* add_item(int32_t kind, const char* text, int32_t value, bool keep_markers);
    void layout(int x, int y, int max_height);
    void layout_free(int x, int y);
    void move(int dx, int dy);
    void center(bool keep_x, bool keep_y);
    void draw();
    bool mouse(int x, int y, int buttons, int previous);
    void release(int buttons);
    bool key(int scan_code);
    bool scroll_mouse(int x, int y, int buttons, int previous);
    void sort_items();
    int choose_value(int value);
    void toggle_current();
    void set_all_checks(bool on);
    void destroy();
    // The check state of the current row: 1 ticked, else 0.
    int current_check_state() const { return current && current->check_mark ? 1 : 0; }
    // Position (1..) of the current row among the kind-2 rows; 0 without one.
    int current_position() const;

private:
    void draw_plain();
    void draw_collapsed();
    void place_child();
    void draw_scroll_bar();
};

extern popup_menu* popup_menu_chain;
extern popup_menu* popup_menu_current;
extern bool popup_menu_armed;
extern bool popup_menu_opens_right;
extern int menu_anchor_x;
extern int menu_anchor_y;
extern const uint8_t popup_menu_colour_map[256];
// The one-shot menu the next frame service draws and frees (none yet).
extern popup_menu* popup_menu_pending;
// The key the view check compares: the world draw sets it to the view mode,
// the tactical map to 32. The check keeps the last one in popup_view_last;
// setting that to -1 makes the next check skip its frame.
extern int popup_view_key;
extern int popup_view_last;
// The cockpit's hotspot dispatcher passed the pointer to the menus this
// frame: the next frame service leaves that pass out (and clears this).
extern bool popup_menu_pointer_served;
// The mouse buttons of the last frame service.
extern int popup_menu_buttons;

popup_menu* popup_menu_open(int32_t* result_slot, popup_menu* menu, const char* text, int x, int y, bool column_layout,
                            bool sort);
void popup_menu_close_all();
void popup_menu_draw_box(int x0, int y0, int x1, int y1, uint32_t fill, uint32_t line);
int popup_menu_item_compare(const popup_menu_item& a, const popup_menu_item& b);
void popup_menu_view_check();
void popup_menu_frame();
// A new menu, chained (init) with the given flags.
popup_menu* popup_menu_new(uint32_t style);

// An outside text (a name, a peer's text) made plain: the bytes that the
// text language reads ('|', 0xDD, ESC, '@', '*', '~', TAB) are dropped.
std::string popup_text_plain(std::string_view text);
// A language text used as a format, filled with the call's values in order:
// each conversion (%s, %d, %5.2f ...) takes the next value as it stands, "%%"
// is one '%', and any other '%' (or one past the values) shows literally.
std::string popup_text_fill(std::string_view pattern, std::initializer_list<std::string_view> values);
// Upper case of the CP1252 letters, accented ones included.
char popup_upper(char c);

// A mouse button was released while the players-online list was open: the
// next key read of the menus' loop sees a click.
extern bool popup_pending_click;

// Tests: the next n allocations of the engine fail (the program ends).
extern int popup_menu_fail_allocations;
// Tests: forgets every menu and the engine's globals.
void popup_menus_reset();
