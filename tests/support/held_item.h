#pragma once
// A person holding an item through its own item manager, for tests that read
// what is in hand (the HUD, the keys, the person messages) without the demo
// item table: every row of a small table is carried by its own id (400 +
// row), has four modes with magazines of one round of an item nobody
// carries, and so shows its reserve as its magazines left.
#include "ai/ai.h"
#include "gamedata/gamedata.h"

namespace qvtest {

// The table the helpers below read; `weapon_table.clear()` undoes it.
inline void small_item_table() {
    if (weapon_table.size() >= size_t(zrItemMgr::rows)) return;
    weapon_table.assign(zrItemMgr::rows, weapon_entry{});
    for (int row = 0; row < zrItemMgr::rows; ++row) {
        weapon_entry& w = weapon_table[size_t(row)];
        w.item = 400 + row;
        w.mode_count = zrItemMgr::modes;
        for (weapon_mode& m : w.modes) {
            m.rounds_per_item = 1;
            m.ammo_item = 460;
        }
    }
}

// The person carries `items` (counts of 1).
inline zrItemMgr& carry_items(dynamic& person, std::initializer_list<int> items) {
    small_item_table();
    zrItemMgr& m = item_manager_make(person, 0);
    for (int row : items) m.inventory[400 + row] = 1;
    return m;
}

// The person holds `item` ready in mode `state` with `loaded` rounds and
// `magazines` magazines left (-1 empties the hand).
inline zrItemMgr& hold_item(dynamic& person, int item, int state = 0, int loaded = 0, int magazines = 0) {
    zrItemMgr& m = carry_items(person, {});
    m.hand = item;
    m.set_ready(true);
    m.weapon_motion = 0;
    if (item < 0) return m;
    m.inventory[400 + item] = 1;
    m.mode[item] = state;
    if (zrItemMgr::is_loose(item)) {
        m.reserve[item][state] = magazines;
    } else {
        m.loaded[item][state] = loaded;
        m.reserve[item][state] = magazines;
    }
    return m;
}

}  // namespace qvtest
