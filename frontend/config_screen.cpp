// CONFIG: the option and controller tables, the key pages, the two pages
// drawn with their arrows, key capture, and the working values read from and
// written to the configuration.
#include "frontend/config_screen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core.h"
#include "frontend/kit_text.h"
#include "frontend/shell.h"
#include "frontend/stand_ins.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

// Labels are drawn in green and values in yellow; the row whose key is being captured turns white
// as a whole until the capture ends.
constexpr uint32_t cf_green = 0xff55ff55u, cf_yellow = 0xffffff00u, cf_white = 0xffffffffu;
// The longest lists on the option page have eleven values, such as Gamma with OFF and ten numbers,
// so stepping never has to look past index 10.
constexpr int cf_option_limit = 11;
// The worst case is two ints of 11 characters each with their signs, the x and the closing null:
// 11 + 1 + 11 + 1 = 24.
constexpr int cf_slot = 24;  // a resolution text's slot (two ints and the x)

// The resolution texts the screen builds, and the row's pointers to them.
char cf_resolutions[config_max_values][cf_slot] = {};
// The value arrows, left and right: 12 pixels wide, so that both fit
// between a label and its value (the shared arrows are twice as wide).
fe_bitmap cf_arrows[2];
// Set by config_enter and read by config_leave, so that endScene runs just when beginScene did.
bool cf_scene = false;  // the screen began a scene of its own
// config_leave hands this back to fe_set_menu_lock, so a lock that was held before CONFIG opened
// survives it.
int cf_lock = 0;        // the menu lock before the screen

// The same texts as the Resolution row starts with. config_screen_reset needs them because
// building the resolutions overwrites the row's pointers.
const char* const cf_default_resolutions[] = {"800x600",  "1024x768",  "1152x864",  "1280x720",
                                              "1280x768", "1280x960", "1280x1024", "1600x1200"};

}  // namespace

#define CF_OFF_ON {"OFF", "ON"}
// The id is the index into config_values and is not the row number: ids 14 and 15 are absent and
// 25 to 29 belong to the controllers, so row 14 has id 16. The Resolution row must stay at
// position 6, because the code that builds its values reaches it by that position. The order also
// fixes the place on the screen: rows 0 to 17 fill the left column, the others the right one.
config_option_row config_options[config_option_rows + 1] = {
    {0, "SoundFX", "CONFIG_SOUND", CF_OFF_ON, 0},
    {1, "Music", "CONFIG_MUSIC", CF_OFF_ON, 0},
    {2, "SoundFXVolume", "CONFIG_SOUNDFXVOLUME", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, 0},
    {3, "MusicVolume", "CONFIG_MUSICVOLUME", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, 0},
    {4, "BridgeCommsChatter", "CONFIG_BRIDGECOMMSCHATTER", CF_OFF_ON, 0},
    {5, "NpcCraftGunSounds", "CONFIG_NPCCRAFTGUNSOUNDS", {"OFF", "AT MY CRAFT", "ALL"}, 0},
    {6, "Resolution", "CONFIG_RESOLUTION",
     {"800x600", "1024x768", "1152x864", "1280x720", "1280x768", "1280x960", "1280x1024", "1600x1200"}, 0},
    {7, "TextureFiltering", "CONFIG_TEXTUREFILTERING", {"BILINEAR", "TRILINEAR", "ANISO NORMAL", "ANISO HIGH"}, 0},
    {8, "LightingQuality", "CONFIG_LIGHTINGQUALITY", {"HIGH", "MEDIUM", "LOW"}, 0},
    {9, "FullScreenAA", "CONFIG_FSAA", {"0", "2", "4", "6"}, 0},
    {10, "Gamma", "CONFIG_GAMMA", {"OFF", "1.8", "2.0", "2.2", "2.4", "2.6", "2.8", "3.0", "3.2", "3.4", "3.6"}, 0},
    {11, "EnvironmentMap", "CONFIG_ENVIRONMAP", CF_OFF_ON, 0},
    {12, "CompressedTextures", "CONFIG_COMPRESSEDTEXTURES", CF_OFF_ON, 0},
    {13, "OptimizeModels", "CONFIG_OPTIMIZEMODELS", CF_OFF_ON, 0},
    {16, "LeakDamageFX", "CONFIG_LEAKDAMAGEFX", CF_OFF_ON, 0},
    {17, "ImpactDamageFX", "CONFIG_IMPACTDAMAGEFX", CF_OFF_ON, 0},
    {18, "WeatherQuality", "CONFIG_WEATHERQUALITY", {"ULTRA", "HIGH", "MEDIUM", "LOW"}, 0},
    {19, "HyperspaceFX", "CONFIG_HYPERSPACEFX", CF_OFF_ON, 0},
    {20, "TerrainVisibility", "CONFIG_TERRAINVISIBILITY", {"MAX", "HIGH", "MEDIUM", "LOW", "MIN"}, 0},
    {21, "FlightPathTrails", "CONFIG_FLIGHTPATHTRAILS", CF_OFF_ON, 0},
    {22, "ContrailFX", "CONFIG_CONTRAILFX", {"OFF", "BITMAP", "PARTICLE"}, 0},
    {23, "PteCloudPlane", "CONFIG_PTECLOUDPLANE", CF_OFF_ON, 0},
    {24, "ExtPlanetCloudMap", "CONFIG_EXTPLANETCLOUDMAP", CF_OFF_ON, 0},
    {30, "WaterQuality", "CONFIG_WATERQUALITY", {"HIGH", "LOW"}, 0},
    {31, "WaterReflection", "CONFIG_WATERREFLECTION", {"OFF", "HIGH", "MEDIUM", "LOW"}, 0},
    {32, "TerrainLightingQuality", "CONFIG_TERRAINLIGHTINGQUALITY", {"HIGH", "LOW"}, 0},
    {33, "PteCloudQuality", "CONFIG_PTECLOUDQUALITY", {"HIGH", "MEDIUM", "LOW"}, 0},
    {-1, nullptr, nullptr, {}, 0},
};

// These ids share config_values with the option table, so an id may not occur in both tables and
// must stay below config_value_ids.
config_option_row config_controllers[config_controller_rows + 1] = {
    {25, "Controller", "CONFIG_CONTROLLER", {"KEYBOARD", "JOYSTICK", "MOUSE"}, 0},
    {26, "MouseInvertY", "CONFIG_MOUSEINVERTY", CF_OFF_ON, 0},
    {27, "DefaultRollYaw", "CONFIG_DEFAULTROLLYAW", CF_OFF_ON, 0},
    {28, "Throttle", "CONFIG_THROTTLE", CF_OFF_ON, 0},
    {29, "PrimaryHatMode", "CONFIG_PRIMARYHATMODE", {"VIEW", "TARGET"}, 0},
    {-1, nullptr, nullptr, {}, 0},
};
#undef CF_OFF_ON

// A mode of the adapter is offered only if it matches an entry here exactly. The search stops at
// width 0, so the closing pair must stay last.
const config_display_mode config_allowed_modes[9] = {{800, 600},   {1024, 768},  {1152, 864},
                                                     {1280, 720},  {1280, 768},  {1280, 960},
                                                     {1280, 1024}, {1600, 1200}, {0, 0}};

// Two pages are filled and the third keeps a null name, which is what stops the loops that walk
// the pages.
config_key_page config_key_pages[3];
int config_page = 0;
int config_scroll = 0;
int config_selected = -1;
// Working copies, indexed by row id, of the position in the row's value list. Drawing and the
// arrows touch these alone; the configuration changes in config_store_values.
int16_t config_values[config_value_ids] = {};

namespace {

// One default binding, copied into a config_key_entry whose key text can then be changed by a
// capture or by loading.
struct cf_default_key {
    const char* label;
    int32_t command;
    const char* key;
};

// The five blank rows keep the positions that the five controller options occupy on this page.
// FIRE LASER is therefore entry 5 and lands at y = 80 + 18 * 5 = 170, right below the last
// controller row at 152. A sixth controller option would need another blank.
const cf_default_key cf_joystick_keys[] = {
    {"", 0, ""},
    {"", 0, ""},
    {"", 0, ""},
    {"", 0, ""},
    {"", 0, ""},
    {"FIRE LASER", 17, "JBUTTON1"},
    {"FIRE MISSILE", 18, "JBUTTON2"},
    {"NEAREST TARGET IN LINE OF SIGHT", 24, "JBUTTON3"},
    {"CLOSEST ATTACKER", 22, "JBUTTON4"},
    {"CLOSEST ENEMY TARGET", 21, "JBUTTON5"},
    {"CLOSEST ATTACKER TO CURRENT TARGET", 23, "JBUTTON6"},
    {"PREVIOUS ENEMY TARGET", 19, "JBUTTON7"},
    {"NEXT ENEMY TARGET", 20, "JBUTTON8"},
    {"WEAPON CYCLE", 25, "JBUTTON9"},
};

// This list is longer than the 18 rows that fit on a page, so config_scroll decides which part of
// it is shown.
const cf_default_key cf_first_person_keys[] = {
    {"FIRE WEAPON", 32, "MBUTTON00"},
    {"MOVE FORWARD", 33, "W"},
    {"MOVE BACKWARD", 34, "S"},
    {"STRAFE LEFT", 35, "A"},
    {"STRAFE RIGHT", 36, "D"},
    {"TURN LEFT", 37, "Q"},
    {"TURN RIGHT", 38, "E"},
    {"MOVE UP (JETPACK ON)", 39, "F"},
    {"MOVE DOWN (JETPACK ON)", 40, "Z"},
    {"ROLL LEFT (SPACE ONLY)", 41, "SHIFT+A"},
    {"ROLL RIGHT (SPACE ONLY)", 42, "SHIFT+D"},
    {"PITCH LEFT (SPACE ONLY)", 43, "SHIFT+W"},
    {"PITCH RIGHT (SPACE ONLY)", 44, "SHIFT+S"},
    {"CROUCH", 45, "C"},
    {"JUMP", 46, "SPACE"},
    {"PRONE", 47, "X"},
    {"PRONEDIVE", 94, "V"},
    {"RUNWALK TOGGLE", 49, "BACK"},
    {"RUN", 50, "SHIFT+W"},
    {"SALUTE", 52, ";"},
    {"WAVE", 53, "'"},
    {"FOLLOW ME", 54, "SHIFT+;"},
    {"HOLD POSITION", 55, "SHIFT+'"},
    {"HOLSTER WEAPON", 70, "0"},
    {"WEAPON 1", 71, "1"},
    {"WEAPON 2", 72, "2"},
    {"WEAPON 3", 73, "3"},
    {"DIE", 74, "4"},
    {"APM", 75, "5"},
    {"GRENADE (FLASH)", 76, "6"},
    {"GRENADE (FRAG)", 77, "7"},
    {"GRENADE (SMOKE)", 78, "8"},
    {"GRENADE (PROX)", 79, "9"},
    {"MEDKIT", 80, "M"},
    {"TOOLKIT", 81, "K"},
    {"PRL/PSU/PSS", 91, "]"},
    {"TDU/WDU", 92, "["},
    {"RELOAD WEAPON", 82, "R"},
    {"WEAPON MODE", 93, "G"},
};

template <size_t N>
void cf_fill_page(config_key_page& page, const char* name, const cf_default_key (&keys)[N]) {
    // With N below the array size at least one entry stays zeroed, and its null label ends every
    // walk over the page.
    static_assert(N < config_key_entries, "a page ends with a null label");
    // Clearing the whole page first also removes labels left from a longer earlier filling.
    page = {};
    page.name = name;
    for (size_t i = 0; i < N; ++i) {
        page.entries[i].label = keys[i].label;
        page.entries[i].command = keys[i].command;
        std::snprintf(page.entries[i].key, sizeof page.entries[i].key, "%s", keys[i].key);
    }
}

// Besides the start of the program this also serves config_screen_reset, since loading and
// capturing overwrite the default key texts.
void cf_fill_pages() {
    cf_fill_page(config_key_pages[0], "JOYSTICK", cf_joystick_keys);
    cf_fill_page(config_key_pages[1], "FIRST PERSON", cf_first_person_keys);
    config_key_pages[2] = {};
}

// The tables are filled before anything reads them.
const bool cf_pages_filled = (cf_fill_pages(), true);

// Gives an empty text instead of null for an index outside the list or past its end, so callers
// can draw or compare the result without a check.
const char* cf_value(const config_option_row& row, int index) {
    return index >= 0 && index < config_max_values && row.values[index] ? row.values[index] : "";
}

// Every value of the row is a number ("0", "10"): the option holds the
// number shown, not the value's place in the list.
bool cf_numbers_only(const config_option_row& row) {
    // An empty list does not count as numeric, so such a row falls back to storing its index.
    const int n = config_value_count(row, config_max_values);
    if (n == 0) return false;
    for (int i = 0; i < n; ++i) {
        const char* v = row.values[i];
        if (!std::isdigit(static_cast<unsigned char>(*v))) return false;
        for (const char* c = v; *c; ++c)
            if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
    }
    return true;
}

// Finds the position of a text in the row without regard to case. Null or unknown text gives 0,
// the row's first value.
int cf_index_of(const config_option_row& row, const char* text) {
    if (!text) return 0;
    const int n = config_value_count(row, config_max_values);
    for (int i = 0; i < n; ++i) {
        if (platform::equal_nocase(row.values[i], text)) return i;
        // A configuration text of "0" also selects OFF in rows that spell it that way. In a volume
        // row the plain comparison has already matched the value "0".
        if (std::strcmp(text, "0") == 0 && platform::equal_nocase(row.values[i], "OFF")) return i;
    }
    return 0;
}

// Turns the stored setting into the text the row would show, whatever its type, and then looks
// that text up. One search thus serves bools, ints, levels and strings, and a setting that matches
// no value ends at index 0.
void cf_load_row(const config_option_row& row) {
    if (row.id < 0 || row.id >= config_value_ids) return;
    std::string text;
    switch (config.getType(row.key)) {
        case config_bool: text = config.getBool(row.key) ? "ON" : "OFF"; break;
        case config_int: {
            const int v = config.getInt(row.key);
            // For FullScreenAA an int of 4 becomes "4" and is found at index 2. In
            // NpcCraftGunSounds, whose values are words, an int of 2 is itself the index and gives
            // "ALL". An index out of range gives an empty text and so 0.
            text = cf_numbers_only(row) ? std::to_string(v) : cf_value(row, v);
            break;
        }
        case config_level:
            switch (config.getLevel(row.key)) {
                case level_low: text = "LOW"; break;
                case level_medium: text = "MEDIUM"; break;
                case level_high: text = "HIGH"; break;
                // No row lists "NONE", so this level selects the first value.
                default: text = "NONE"; break;
            }
            break;
        case config_string: {
            const char* s = config.getString(row.key);
            text = s ? s : "";
            break;
        }
        // A key of another type leaves the working value as it was.
        default: return;
    }
    config_values[row.id] = int16_t(cf_index_of(row, text.c_str()));
}

// The reverse of cf_load_row: the type the configuration holds for the key decides whether the
// index, the number shown or the text is written.
void cf_store_row(const config_option_row& row) {
    if (row.id < 0 || row.id >= config_value_ids) return;
    const int index = config_values[row.id];
    const char* text = cf_value(row, index);
    switch (config.getType(row.key)) {
        case config_bool: config.setBool(row.key, index != 0); break;
        // FullScreenAA at index 3 is stored as 6, the number shown, while NpcCraftGunSounds at
        // index 1 is stored as 1.
        case config_int: config.setInt(row.key, cf_numbers_only(row) && *text ? std::atoi(text) : index); break;
        case config_level: {
            // A text that is none of the three, such as "ULTRA", is stored as level_none. Loading
            // maps that level back to index 0, which is where WeatherQuality has ULTRA.
            const int level = platform::equal_nocase(text, "HIGH")     ? level_high
                              : platform::equal_nocase(text, "MEDIUM") ? level_medium
                              : platform::equal_nocase(text, "LOW")    ? level_low
                                                                       : level_none;
            config.setLevel(row.key, level);
            break;
        }
        case config_string: config.setString(row.key, text); break;
        default: break;
    }
}

// ---- drawing ----

int cf_option_y(int row) { return 80 + 18 * (row < 18 ? row : row - 18); }
int cf_option_x(int row) { return row < 18 ? 236 : 536; }

// Declared ahead because the arrow callbacks redraw the values, and the option redraw in turn
// registers its arrow callback.
void cf_option_values();
void cf_controller_values();

// The spot's value packs the row and the direction as 2 * row + side. A value of 13 means row 6,
// right arrow; 12 is the left arrow of the same row.
int cf_option_arrow(fe_hotspot* spot) {
    const int row = spot->value / 2;
    if (row < 0 || row >= config_option_rows) return 0;
    const config_option_row& r = config_options[row];
    config_values[r.id] = int16_t(config_step(r, config_values[r.id], spot->value % 2 ? 1 : -1, cf_option_limit));
    // Redrawing clears layer 3, which holds the arrow being handled, so everything needed from
    // spot is read before this call.
    cf_option_values();
    return 0;
}

// Uses the same packing as the option arrows, but the redraw leaves layer 3 alone, since the
// arrows stay where config_key_page_show put them.
int cf_controller_arrow(fe_hotspot* spot) {
    const int row = spot->value / 2;
    if (row < 0 || row >= config_controller_rows) return 0;
    const config_option_row& r = config_controllers[row];
    config_values[r.id] = int16_t(config_step(r, config_values[r.id], spot->value % 2 ? 1 : -1, config_max_values));
    cf_controller_values();
    return 0;
}

// Draws the values and registers the arrows afresh. The layer is cleared first, otherwise each
// step would add a second set of arrows on top of the old one.
void cf_option_values() {
    fe_clear_layers(3, true);
    fe_set_colour(cf_yellow);
    for (int row = 0; row < config_option_rows; ++row) {
        const config_option_row& r = config_options[row];
        int16_t& index = config_values[r.id];
        // The reference writes the correction back to the working value, so what is saved agrees
        // with what is shown.
        if (index > cf_option_limit) index = 0;
        const int x = cf_option_x(row), y = cf_option_y(row);
        // r.width covers the widest value of the row, so a shorter new text leaves no rest of the
        // old one. The kit's calls take y before x.
        fe_restore_background(y, x, 18, r.width);
        fe_set_colour(cf_yellow);
        fe_text_left(y, x, cf_value(r, index));
        // With values at x = 236 the arrows span 206 to 218 and 218 to 230, which leaves a gap
        // both to the label ending at 200 and to the value.
        fe_bitmap_button(&cf_arrows[0], y - 1, x - 30, 3, 2 * row, cf_option_arrow);
        fe_bitmap_button(&cf_arrows[1], y - 1, x - 18, 3, 2 * row + 1, cf_option_arrow);
    }
}

void cf_controller_values() {
    for (int row = 0; row < config_controller_rows; ++row) {
        const config_option_row& r = config_controllers[row];
        int16_t& index = config_values[r.id];
        // The longest controller list has three values, so 2 is the last usable index.
        if (index > 2) index = 0;
        const int y = 80 + 18 * row;
        fe_restore_background(y, 370, 18, r.width);
        fe_set_colour(cf_yellow);
        fe_text_left(y, 370, cf_value(r, index));
    }
}

// Draws one key row at its place relative to config_scroll: entry 20 with a scroll of 10 is at y =
// 260. Entries without a label are refused, because both texts are drawn unchecked below.
void cf_draw_entry(int entry, bool selected) {
    const config_key_page& page = config_key_pages[config_page];
    if (entry < 0 || entry >= config_key_entries || !page.entries[entry].label) return;
    const config_key_entry& e = page.entries[entry];
    const int y = 80 + 18 * (entry - config_scroll);
    // Erases label and key together, since a capture recolours both and may change the length of
    // the key text.
    fe_restore_background(y, 40, 18, 460);
    fe_set_colour(selected ? cf_white : cf_green);
    fe_text_right(y, 330, e.label);
    fe_set_colour(selected ? cf_white : cf_yellow);
    fe_text_left(y, 340, e.key);
}

// The caller must pass an entry that has a label, as its width is measured here. The clickable
// area covers the label, which ends at x = 330, and the gap up to the key, and its value carries
// the entry number to config_capture_key.
void cf_entry_row(int entry) {
    const config_key_entry& e = config_key_pages[config_page].entries[entry];
    cf_draw_entry(entry, entry == config_selected);
    const int y = 80 + 18 * (entry - config_scroll);
    fe_area_button(y, 340 - fe_text_width(e.label), y + 17, 340, 3, entry, config_capture_key);
}

// Reads the mouse (which pumps the window) while something is held.
template <typename Held>
void cf_wait(Held held) {
    // The position itself is not used. Testing loop_exit_state lets the wait end when the program
    // is closing, even if the key is still reported as held.
    int x = 0, y = 0;
    while (held() && loop_exit_state == 0) fe_mouse_position(&x, &y);
}

// ---- the five buttons ----

bool cf_clicked(fe_hotspot* spot) {
    // The buttons are called on hovering too, so each call highlights, and bit 0 of fe_pass_button
    // tells whether to act.
    fe_highlight(spot);
    return (fe_pass_button & 1) != 0;
}
int cf_key_page_button(fe_hotspot* spot) {
    if (cf_clicked(spot)) config_key_page_show();
    return 0;
}
int cf_option_page_button(fe_hotspot* spot) {
    if (cf_clicked(spot)) config_option_page();
    return 0;
}
int cf_save_button(fe_hotspot* spot) {
    if (cf_clicked(spot)) {
        // The working values must reach the configuration before it is saved. If writing fails,
        // they still hold in memory for this run.
        config_store_values();
        if (!config.save()) log_printf("CONFIG: the configuration could not be written\n");
    }
    return 0;
}
int cf_revert_button(fe_hotspot* spot) {
    if (cf_clicked(spot)) {
        // Reloads from the configuration in memory, so edits since the last save are dropped but
        // saved ones stay. The option page is shown afterwards even if the key page was up.
        config_load_values();
        config_option_page();
    }
    return 0;
}
// The 1 ends the modal loop through fe_spot_result_ends. Nothing is stored, and the next
// config_enter loads the working values again.
int cf_exit_button(fe_hotspot* spot) { return cf_clicked(spot) ? 1 : 0; }

// The buttons live on layer 1, while the pages clear layers 2 and 3, so switching pages does not
// remove them.
void cf_button(int left, int right, fe_callback callback) {
    if (fe_hotspot* s = fe_area_button(430, left, 456, right, 1, 0, callback))
        s->flags |= fe_spot_hover_callback | fe_spot_result_ends;
}

}  // namespace

int config_value_count(const config_option_row& row, int limit) {
    int n = 0;
    while (n < limit && n < config_max_values && row.values[n] && row.values[n][0]) ++n;
    return n;
}

// In a list of three, left from 0 gives 2 and right from 2 gives 0. An index already outside the
// list goes to the last value on the left step and to the first on the right step.
int config_step(const config_option_row& row, int index, int direction, int limit) {
    const int n = config_value_count(row, limit);
    // A row without values, such as Resolution when no mode qualified, stays at 0.
    if (n == 0) return 0;
    if (direction < 0) return index <= 0 || index >= n ? n - 1 : index - 1;
    return index + 1 < n ? index + 1 : 0;
}

bool display_mode_area_less(const config_display_mode& a, const config_display_mode& b) {
    // The products are formed in 64 bits so that large sizes cannot overflow an int.
    return int64_t(a.width) * a.height < int64_t(b.width) * b.height;
}

// Sorts the modes by area, drops repeats and sizes not allowed, and points the Resolution row at
// the texts. By area 1280x720 (921600) comes before 1152x864 (995328), so the order can differ
// from that of config_allowed_modes.
void config_build_resolutions_from(std::vector<std::pair<int, int>> modes) {
    std::vector<config_display_mode> sorted;
    for (const auto& [w, h] : modes) sorted.push_back({w, h});
    std::stable_sort(sorted.begin(), sorted.end(), display_mode_area_less);
    config_option_row& row = config_options[6];
    int n = 0;
    const config_display_mode* last = nullptr;
    for (const config_display_mode& m : sorted) {
        // A mode is compared just with the one before it, which is why the list is sorted first;
        // adapters tend to list one size several times.
        if (last && last->width == m.width && last->height == m.height) continue;
        // Points into sorted, which must not grow or be reordered during this loop.
        last = &m;
        if (m.width <= 639 || m.height <= 479) continue;
        bool allowed = false;
        for (const config_display_mode* a = config_allowed_modes; a->width; ++a)
            allowed = allowed || (a->width == m.width && a->height == m.height);
        // At most 12 texts are taken, so the last of the 13 slots stays free to end the list.
        if (!allowed || n >= config_max_values - 1) continue;
        std::snprintf(cf_resolutions[n], cf_slot, "%dx%d", m.width, m.height);
        // The text lies in static storage because the row keeps the pointer after this function
        // returns.
        row.values[n] = cf_resolutions[n];
        ++n;
    }
    // Removes pointers from an earlier, longer list, or from the built-in one.
    for (int i = n; i < config_max_values; ++i) row.values[i] = nullptr;
    cf_resolutions[n < config_max_values ? n : config_max_values - 1][0] = 0;
}

void config_build_resolutions() {
    std::vector<std::pair<int, int>> modes;
    // Without a valid adapter or device the list stays empty, and the Resolution row then has no
    // values.
    if (gfxEnum.chosen >= 0 && gfxEnum.chosen < int(gfxEnum.adapters.size())) {
        const GfxAdapterInfo& a = gfxEnum.adapters[size_t(gfxEnum.chosen)];
        if (a.currentDevice >= 0 && a.currentDevice < int(a.devices.size()))
            for (const GfxModeInfo& m : a.devices[size_t(a.currentDevice)].modes) modes.emplace_back(m.width, m.height);
    }
    config_build_resolutions_from(std::move(modes));
}

// Fills the key texts of both pages and then the option values. The Resolution list must have been
// built before this, since the stored resolution is looked up in it.
void config_load_values() {
    char buffer[key_text_buffer_size];
    for (config_key_page* page = config_key_pages; page->name; ++page)
        for (config_key_entry* e = page->entries; e->label; ++e) {
            // Rows without a command are the blanks under the controller options and have no
            // binding.
            if (e->command == 0) continue;
            // The binding's own text first: a re-bound command still answers
            // to its old key until the next start, and the maps would name
            // that one.
            const char* name = nullptr;
            // The loop does not stop at a match, so the last binding of a command that has a text
            // wins.
            for (const key_binding& k : config.keys)
                if (k.command == e->command && k.key_text[0]) name = k.key_text;
            if (!name) name = config.keyNameOfCommand(e->command, buffer);
            // When no name is found, the entry keeps the text it has, which at the start is the
            // default key.
            if (name && *name) std::snprintf(e->key, sizeof e->key, "%s", name);
        }
    for (int i = 0; i < config_option_rows; ++i) cf_load_row(config_options[i]);
    for (int i = 0; i < config_controller_rows; ++i) cf_load_row(config_controllers[i]);
}

// Writes both key pages, whichever is shown, and both option tables. It changes the configuration
// in memory; writing the file is left to the save button.
void config_store_values() {
    for (config_key_page* page = config_key_pages; page->name; ++page)
        for (config_key_entry* e = page->entries; e->label; ++e)
            if (e->command != 0) config.bindKey(e->command, e->key);
    for (int i = 0; i < config_option_rows; ++i) cf_store_row(config_options[i]);
    for (int i = 0; i < config_controller_rows; ++i) cf_store_row(config_controllers[i]);
}

// Removes the old page's hotspots before drawing, so that no invisible arrow or key row stays
// clickable. Labels are drawn once here, and the steps of the arrows then repaint just the values.
void config_option_page() {
    fe_clear_layers(2, true);
    config_selected = -1;
    fe_restore_background(75, 40, 330, 570);
    fe_font_select(nullptr);
    fe_set_colour(cf_green);
    char label[128];
    for (int row = 0; row < config_option_rows; ++row) {
        std::snprintf(label, sizeof label, "%s:", msgtree_lookup(config_options[row].text_key));
        fe_set_colour(cf_green);
        fe_text_right(cf_option_y(row), row < 18 ? 200 : 500, label);
    }
    cf_option_values();
}

// Page 0 mixes the controller options with the joystick bindings below them; another page is a
// plain window of 18 entries starting at config_scroll.
void config_key_page_show() {
    fe_restore_background(75, 20, 330, 460);
    config_selected = -1;
    fe_clear_layers(3, true);
    fe_font_select(nullptr);
    if (config_page == 0) {
        for (int row = 0; row < config_controller_rows; ++row) {
            const config_option_row& r = config_controllers[row];
            const int y = 80 + 18 * row;
            fe_set_colour(cf_green);
            fe_text_right(y, 330, msgtree_lookup(r.text_key));
            // The two arrows take 340 to 364, just before the values at 370.
            fe_bitmap_button(&cf_arrows[0], y - 1, 340, 3, 2 * row, cf_controller_arrow);
            fe_bitmap_button(&cf_arrows[1], y - 1, 352, 3, 2 * row + 1, cf_controller_arrow);
        }
        cf_controller_values();
        const config_key_entry* entries = config_key_pages[0].entries;
        // The entries with command 0 are skipped, so the first binding drawn is entry 5, below the
        // five controller rows.
        for (int entry = 2; entry < 20 && entries[entry].label; ++entry)
            if (entries[entry].command != 0) cf_entry_row(entry);
    } else {
        const config_key_entry* entries = config_key_pages[config_page].entries;
        for (int entry = config_scroll; entry < config_scroll + 18 && entry < config_key_entries && entries[entry].label;
             ++entry)
            cf_entry_row(entry);
    }
}

// Runs its own loop until a key is pressed, a click cancels or the program is closing. The new key
// goes into the page's text only; config_store_values binds it later.
int config_capture_key(fe_hotspot* spot) {
    const int entry = spot ? spot->value : -1;
    config_key_page& page = config_key_pages[config_page];
    if (entry < 0 || entry >= config_key_entries || !page.entries[entry].label) return 0;
    if (config_selected >= 0) cf_draw_entry(config_selected, false);
    config_selected = entry;
    cf_draw_entry(entry, true);
    // The modal loop is held up during the capture, so the highlighted row has to be presented
    // here to be seen.
    fe_present();
    char buffer[key_text_buffer_size];
    // Whatever started the capture (the click on the row) is let go first.
    cf_wait([&buffer] { return config.pressedKeyName(buffer) != nullptr; });
    // Discards the click that opened the capture, which would otherwise cancel it in the loop
    // below.
    fe_mouse_click_key();
    std::string name;
    while (loop_exit_state == 0) {
        int x = 0, y = 0;
        // Asked for its side effect: it pumps the window, without which no new key would be
        // noticed.
        fe_mouse_position(&x, &y);
        const char* down = config.pressedKeyName(buffer);
        // The joystick page binds no mouse button: a click there only ends the capture.
        if (down && config_page == 0 && std::strncmp(down, "MBUTTON", 7) == 0) down = nullptr;
        if (down) {
            // Copied, because later calls of pressedKeyName may write into buffer again.
            name = down;
            break;
        }
        // Checked after the keys, so on a page that binds mouse buttons a click is first taken as
        // a key.
        if (fe_mouse_click_key() != 0) break;
    }
    config_selected = -1;
    // A cancelled capture has an empty name and leaves the old key in place.
    if (!name.empty()) std::snprintf(page.entries[entry].key, sizeof page.entries[entry].key, "%s", name.c_str());
    cf_draw_entry(entry, false);
    fe_present();
    // Waits for the release, so the key just bound does not act on the screen when its loop
    // resumes.
    if (!name.empty()) cf_wait([] { return fe_any_key_down() != 0; });
    return 0;
}

int config_screen() {
    if (fe_stand_in_player) return fe_stand_in_player(screen_options);
    // Without a renderer, or on the text console, nobody sees the screen.
    if (!gfx || console_mode) return return_screen;
    // From here config_leave must follow, as it gives back the arrows, the background, the menu
    // lock and the scene.
    config_enter();
    fe_run();
    return config_leave();
}

// The order matters: the resolutions come first because the widths and the loaded index depend on
// them, and the font is selected before any text is measured.
void config_enter() {
    config_build_resolutions();
    cf_scene = options_from_game != 0;
    if (cf_scene) gfx->beginScene();
    else gfx->clear(GFX_CLEAR_TARGET);
    fe_load_background("locbak.bmp", "con-on.bmp");
    cf_lock = fe_set_menu_lock(1);
    fe_clear_layers(1, true);
    fe_font_select(nullptr);
    for (config_option_row* table : {config_options, config_controllers})
        for (config_option_row* r = table; r->id >= 0; ++r) {
            // Starts from 0 each time, so a width from an earlier opening with longer resolution
            // texts does not stay.
            r->width = 0;
            for (int i = 0; i < config_value_count(*r, config_max_values); ++i)
                r->width = std::max(r->width, fe_text_width(r->values[i]) + 2);
        }
    cf_arrows[0].load(nullptr, "con-al.bmp");
    cf_arrows[1].load(nullptr, "con-ar.bmp");
    config_load_values();
    cf_button(52, 132, cf_key_page_button);
    cf_button(140, 218, cf_option_page_button);
    cf_button(227, 305, cf_save_button);
    cf_button(314, 392, cf_revert_button);
    cf_button(401, 480, cf_exit_button);
    config_option_page();
}

int config_leave() {
    for (fe_bitmap& b : cf_arrows) b.release();
    fe_clear_layers(1, true);
    fe_font_select(nullptr);
    active_screen = return_screen;
    fe_background.release();
    fe_set_menu_lock(cf_lock);
    // Returning to CONFIG itself would open it again at once, so that case leads to screen_quit.
    if (return_screen == screen_options) return_screen = screen_quit;
    // The renderer may be gone by now, so it is checked again before the scene is closed.
    if (cf_scene && gfx) gfx->endScene();
    cf_scene = false;
    return return_screen;
}

void config_screen_reset() {
    (void)cf_pages_filled;
    cf_fill_pages();
    for (fe_bitmap& b : cf_arrows) b.release();
    config_page = 0;
    config_scroll = 0;
    config_selected = -1;
    std::fill(std::begin(config_values), std::end(config_values), int16_t(0));
    config_option_row& row = config_options[6];
    // Eight defaults fill slots 0 to 7 and the rest become null, which ends the list.
    for (int i = 0; i < config_max_values; ++i)
        row.values[i] = i < int(std::size(cf_default_resolutions)) ? cf_default_resolutions[i] : nullptr;
}
