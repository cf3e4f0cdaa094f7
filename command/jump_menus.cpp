// The jump-destination menus (see jump_menus.h).
#include "command/jump_menus.h"

#include <array>
#include <cstring>
#include <string>

#include "command/menu_protocol.h"
#include "command/pending_order.h"
#include "command/hotspot_dispatch.h"
#include "core/core.h"
#include "hud/hud.h"
#include "world/world.h"

// Three chained popup handlers narrow the region list to one region and hand it to the pending
// order. Called without a menu, a handler scans `regions` and fills its text and its name array
// side by side, so row n is entry n - 1; called with its menu, it turns the chosen row back into a
// name through that array. The quadrant and system handlers store their pick in a global and open
// the next handler, whose build filters by those picks. The last handler closes the menus,
// resolves the name to `menu_jump_region` and applies the order.
const char* menu_hsd_quadrant_pick = nullptr;
const char* menu_hsd_system_pick = nullptr;

namespace {

// The region's name strings these menus read.
constexpr int hsd_own_name = 0;
constexpr int hsd_system_name = 1;
constexpr int hsd_quadrant_name = 4;

// These hold borrowed pointers, not copies. The entries past the last offered row are null, which
// is how a handler recognises a row that has no name behind it.
std::array<const char*, hsd_quadrant_rows> hsd_quadrant_names{};
std::array<const char*, hsd_system_rows> hsd_system_names{};
std::array<const char*, hsd_locale_rows> hsd_locale_names{};
menu_action_table hsd_quadrant_table, hsd_system_table, hsd_locale_table;  // results only

const char* hsd_name(const region& r, int which) { return connect_string(r.names[which]); }

// A null on either side counts as different, even null against null, so a region without a name
// never matches a pick that has not been made yet.
bool hsd_same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// The menu's title: the key's text over a separator.
std::string hsd_title(const char* key) { return std::string(msgtree_lookup(key)) + "|-"; }

// A name joins the menu once: an empty name never, and a name a row
// already holds not again (compared whole, so a system named inside the
// quadrant's name or an earlier one is still offered).
template <size_t N>
bool hsd_add_row(std::string& text, std::array<const char*, N>& names, int& rows, const char* name) {
    if (!name || !*name) return false;
    for (int i = 0; i < rows; ++i)
        if (hsd_same(names[size_t(i)], name)) return false;
    // There is no bounds check here: the callers' loops stop once `rows` reaches the array's size,
    // and a new caller must do the same.
    names[size_t(rows++)] = name;
    text += '|';
    // The text gets the plain form while the array keeps the original pointer, because the next
    // menu compares the pick with the raw region names. Text row and array entry must be added
    // together or later rows shift.
    text += popup_text_plain(name);
    text += '@';
    return true;
}

}  // namespace

bool hsd_quadrant_offered(const char* name) {
    static constexpr const char* mp_quadrants[] = {"eluria", "boranis", "perula", "ravix", "unknown"};
    bool listed = false;
    for (const char* q : mp_quadrants) listed = listed || platform::equal_nocase(name, q);
    // The comparison ignores case, so "Ravix" counts as listed and the single-player program
    // leaves it out.
    if (!multiplayer_program) return !listed;
    return in_game ? true : listed;
}

popup_menu* menu_hsd_quadrant(popup_menu* menu, int row) {
    if (!menu) {
        std::string text = hsd_title("MENU_HSD_QUADRANT");
        hsd_quadrant_names.fill(nullptr);
        int rows = 0;
        // The scan ends when the array is full, so names found after the eighth distinct quadrant
        // are not offered.
        for (int i = 0; i < region_count && rows < hsd_quadrant_rows; ++i) {
            const region& r = regions[i];
            if (r.surface_kind != 0) continue;
            const char* q = hsd_name(r, hsd_quadrant_name);
            if (q && hsd_quadrant_offered(q)) hsd_add_row(text, hsd_quadrant_names, rows, q);
        }
        return menu_build(menu_hsd_quadrant, hsd_quadrant_table, text);
    }
    // The array was cleared at the build, so with three quadrants offered row 4 reads entry 3,
    // finds null and leaves the menu as it is.
    if (row < 1 || row > hsd_quadrant_rows || !hsd_quadrant_names[size_t(row - 1)]) return menu;
    // The pick has to be stored first: `menu_open_child` calls the system handler's build at once,
    // and that build filters by it.
    menu_hsd_quadrant_pick = hsd_quadrant_names[size_t(row - 1)];
    return menu_open_child(menu, menu_hsd_system);
}

popup_menu* menu_hsd_system(popup_menu* menu, int row) {
    if (!menu) {
        std::string text = hsd_title("MENU_HSD_SYSTEM");
        hsd_system_names.fill(nullptr);
        int rows = 0;
        for (int i = 0; i < region_count && rows < hsd_system_rows; ++i) {
            const region& r = regions[i];
            if (r.surface_kind != 0 || !hsd_same(hsd_name(r, hsd_quadrant_name), menu_hsd_quadrant_pick)) continue;
            hsd_add_row(text, hsd_system_names, rows, hsd_name(r, hsd_system_name));
        }
        return menu_build(menu_hsd_system, hsd_system_table, text);
    }
    if (row < 1 || row > hsd_system_rows || !hsd_system_names[size_t(row - 1)]) return menu;
    menu_hsd_system_pick = hsd_system_names[size_t(row - 1)];
    return menu_open_child(menu, menu_hsd_locale);
}

popup_menu* menu_hsd_locale(popup_menu* menu, int row) {
    if (!menu) {
        std::string text = hsd_title("MENU_HSD_LOCALE");
        hsd_locale_names.fill(nullptr);
        int rows = 0;
        for (int i = 0; i < region_count && rows < hsd_locale_rows; ++i) {
            const region& r = regions[i];
            // Both names are tested because the system name alone would also match a system of the
            // same name in another quadrant.
            if (r.surface_kind != 0 || !hsd_same(hsd_name(r, hsd_quadrant_name), menu_hsd_quadrant_pick) ||
                !hsd_same(hsd_name(r, hsd_system_name), menu_hsd_system_pick))
                continue;
            const char* own = hsd_name(r, hsd_own_name);
            if (!own || !*own) continue;
            // The row shows the display name, but the array keeps the region's own name, since
            // that is what `region_find` is given after the choice.
            hsd_locale_names[size_t(rows++)] = own;
            text += '|';
            text += popup_text_plain(region_display_name(own));
        }
        return menu_build(menu_hsd_locale, hsd_locale_table, text);
    }
    if (row < 1 || row > hsd_locale_rows || !hsd_locale_names[size_t(row - 1)]) return menu;
    const char* name = hsd_locale_names[size_t(row - 1)];
    // The old menus close before the order is applied; the other way round, a follow-up menu
    // opened by the order would be closed with them.
    popup_menu_close_all();
    menu_jump_region = region_find(name);
    // A follow-up menu of the order stands as the new chain.
    if (popup_menu* next = menu_apply_pending_order()) popup_menu_chain = next;
    return nullptr;
}

void jump_menus_reset() {
    menu_hsd_quadrant_pick = nullptr;
    menu_hsd_system_pick = nullptr;
    hsd_quadrant_names.fill(nullptr);
    hsd_system_names.fill(nullptr);
    hsd_locale_names.fill(nullptr);
}
