/*
 * Menus live in two owning lists: creation puts one in pending, opening moves it to the end of
 * popup_menus, whose last entry is the head. Only the unique_ptr moves, so the created pointer
 * stays valid until popup_menu_close_all. Choosing or toggling acts on the menu passed in, open or
 * not.
 */
#include "command/popup_menus.h"

#include <algorithm>
#include <string>

#include "dynamics/dynamics.h"

std::vector<std::unique_ptr<popup_menu>> popup_menus;
int popup_screen_width = 1024;
int popup_fail_allocations = 0;
bool popup_pending_click = false;

namespace {
std::vector<std::unique_ptr<popup_menu>> pending;  // created, not yet open
}

int popup_menu::width() const {
    int w = int(title.size()) * 8;
    // A 6-character title gives 48 and a 9-character narrow row 54, so the width is 54.
    for (const popup_item& i : items) w = std::max(w, int(i.text.size()) * (i.narrow ? 6 : 8));
    return w;
}

popup_menu* popup_menu_create(int flags, const char* title) {
    if (popup_fail_allocations > 0) {
        --popup_fail_allocations;
        return nullptr;
    }
    pending.push_back(std::make_unique<popup_menu>());
    popup_menu* m = pending.back().get();
    m->flags = flags;
    m->title = title ? title : "";
    return m;
}

void popup_menu_open(popup_menu* menu) {
    auto it = std::find_if(pending.begin(), pending.end(), [&](const auto& p) { return p.get() == menu; });
    // A null or already open menu is not in pending, so nothing changes.
    if (it == pending.end()) return;
    standin_record(("popup_open " + menu->title).c_str(), menu);
    popup_menus.push_back(std::move(*it));
    pending.erase(it);
}

popup_menu* popup_menu_head() { return popup_menus.empty() ? nullptr : popup_menus.back().get(); }

void popup_menu_close_all() {
    popup_menus.clear();
    pending.clear();
}

bool popup_menu_key(popup_menu*, int, int) { return false; }

bool popup_menus_drawn() { return false; }

void popup_menu_toggle_current(popup_menu* menu) {
    // Rows count from 1: current 3 flips items[2], and 0 means no row.
    if (!menu || menu->current < 1 || menu->current > int(menu->items.size())) return;
    popup_item& i = menu->items[size_t(menu->current - 1)];
    i.checked = !i.checked;
}

void popup_menu_choose(popup_menu* menu, int row) {
    if (!menu || !menu->handler) return;
    // Set first so the handler can toggle the chosen row; menu is not used after the call, so the
    // handler may close all menus.
    menu->current = row;
    menu->handler(menu, row);
}

void popup_menu_pending_click() { popup_pending_click = true; }

void popup_menus_reset() {
    popup_menu_close_all();
    popup_screen_width = 1024;
    popup_fail_allocations = 0;
    popup_pending_click = false;
}

void chat_scroll(int how) { standin_record(("chat_scroll " + std::to_string(how)).c_str(), nullptr); }
