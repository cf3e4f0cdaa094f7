#pragma once
// Stand-in for the in-game popup-menu engine until it lands (its menus
// replace this here): menus are kept as their title and rows, the chain's
// head is the last one opened, and the layout is a fixed glyph width so the
// message line's fit can be judged.
#include <memory>
#include <string>
#include <vector>

struct popup_menu;
// A menu's handler: called with the menu and the chosen row (1..).
using popup_handler = void (*)(popup_menu* menu, int row);

inline constexpr int popup_item_disabled = 64;

struct popup_item {
    std::string text;
    int flags = 0;
    bool checked = false;
    bool narrow = false;  // the narrower style of a text item
};

struct popup_menu {
    int flags = 0;
    std::string title;
    std::vector<popup_item> items;
    bool keyboard_focus = false;
    popup_handler handler = nullptr;
    int current = 0;  // the row under the cursor (1..), 0 none
    // The check state of the current row (1 checked); 0 without one.
    int current_check_state() const {
        return current >= 1 && current <= int(items.size()) && items[size_t(current - 1)].checked ? 1 : 0;
    }
    // Width in pixels of the laid-out menu: 8 pixels a character, 6 in the
    // narrow style.
    int width() const;
};

// The open menus, the chain's head last.
extern std::vector<std::unique_ptr<popup_menu>> popup_menus;
// The screen the menus are laid out on (default 1024 x 768).
extern int popup_screen_width;
// Tests: the next creations fail (as an allocation would) while above 0.
extern int popup_fail_allocations;

// A new menu, not yet open; null when it cannot be allocated.
popup_menu* popup_menu_create(int flags, const char* title);
// Opens the menu as the chain's head (laid out, centred, drawn).
void popup_menu_open(popup_menu* menu);
popup_menu* popup_menu_head();
void popup_menu_close_all();
// Offers a key to the menu; true when the menu used it (the stand-in uses
// none).
bool popup_menu_key(popup_menu* menu, int code, int character);
// Whether open menus are drawn on the screen. The stand-in draws none, so a
// menu it holds is unseen: it must keep no key from the player.
bool popup_menus_drawn();
// Flips the check mark of the current row.
void popup_menu_toggle_current(popup_menu* menu);
// The menu chooses row `row` (what a click or the engine's key does).
void popup_menu_choose(popup_menu* menu, int row);
// Sets the menus' pending-click flag.
void popup_menu_pending_click();
extern bool popup_pending_click;
// Forget everything (tests).
void popup_menus_reset();

// The chat log panel's scroll (0 top, 1 line up, 2 page up, 3 bottom, 4 line
// down, 5 page down, 6 delete the oldest line); the stand-in records it.
void chat_scroll(int how);
