// Hot spots in eight layers, the hit test, text fields, the kit's globals
// and the allowed-screens table with its two row rules.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/core.h"
#include "frontend/kit.h"
#include "player/player.h"
#include "render/render.h"

// Keeps the areas a screen reacts to in layered linked lists, finds the one under the mouse and
// edits text fields in place. Screens push spots into a layer and clear that layer when they are
// done, which frees the spots and their text state. Focus points into these lists, so clearing
// also has to move it. The table of allowed screens is read through a row number, which two
// separate rules derive from the player's state.
fe_host_table fe_host;
// Each entry heads a singly linked list with the newest spot first, and the lists own their spots.
fe_hotspot* fe_layers[fe_layer_count] = {};
fe_hotspot* fe_focus = nullptr;
// This is a copy rather than a pointer into the lists, and a value of -1 means no spot.
fe_hotspot fe_hover = {0, 0, 0, 0, -1, nullptr, nullptr, 0, nullptr, 0, nullptr};
fe_rect fe_highlight_rect = {0, 0, 0, 0, -1};
void (*fe_idle_callback)() = nullptr;
void (*fe_refresh_callback)() = nullptr;
uint8_t fe_menu_lock = 0;
int fe_pass_button = 0;
uint32_t fe_colour = 0xffffffffu;
uint32_t fe_text_background = 0;
int fe_click_x = 0, fe_click_y = 0;
fe_bitmap fe_menu_strips[2 * fe_allowed_rows];
fe_bitmap fe_background;

// Unused columns hold -1, and fe_row_length stops at the first of them, so a row may have no gaps.
// The row numbers are written out in fe_hotkey_row and fe_menu_row; reordering the rows means
// changing both.
const int32_t fe_allowed_screens[fe_allowed_rows][fe_allowed_columns] = {
    {20, 18, 19, 8, 11, 10, 17, 7, -1, -1, -1},  // capital ship, not at a location
    {20, 18, 19, 9, 8, 10, 17, 7, -1, -1, -1},   // capital ship at a location
    {20, 18, 8, 10, 17, 7, -1, -1, -1, -1, -1},  // small craft
    {20, 18, 9, 8, 10, 17, 7, -1, -1, -1, -1},   // a shuttle at a location
    {20, 8, 10, 17, 7, -1, -1, -1, -1, -1, -1},  // no ship, or a fighter not at a location
    {20, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},  // instant action
};

namespace {

constexpr int fe_game_mode_instant_action = 2;

bool fe_at_location() { return gamer && gamer->dock_location[0] != 0; }

bool fe_instant_action_mode() { return gamer && gamer->mode == fe_game_mode_instant_action; }

int fe_player_ship_kind() {
    if (!gamer) return 0;
    const int kind = gamer->craft_group;
    // Values outside 1 to 4 fall back to 0, which the row rules treat as a capital ship.
    return kind >= 1 && kind <= 4 ? kind : 0;
}

bool fe_mask_accepts(char mask, int c) {
    // The character class functions are defined just for values that fit an unsigned char, so the
    // range is checked first. An unknown mask character accepts nothing.
    if (c <= 0 || c > 255) return false;
    switch (mask) {
        case '9': return std::isdigit(c) != 0;
        case 'A': return std::isalpha(c) != 0;
        case 'X': return std::isprint(c) != 0;
        default: return false;
    }
}

void fe_free_spot(fe_hotspot* spot) {
    delete spot->text_field;
    delete spot;
}

}  // namespace

int fe_row_length(int row) {
    if (row < 0 || row >= fe_allowed_rows) return 0;
    int n = 0;
    while (n < fe_allowed_columns && fe_allowed_screens[row][n] >= 0) ++n;
    return n;
}

// Differs from fe_menu_row in three ways: row 5 needs gamer->instant_action set here but clear
// there, kind 3 at a location gives 2 here and 3 there, and an asset named "None" forces row 4
// only here.
int fe_hotkey_row() {
    if (fe_instant_action_mode() && gamer->instant_action) return 5;
    const bool at = fe_at_location();
    int row = 4;
    switch (fe_player_ship_kind()) {
        case 0: row = at ? 1 : 0; break;
        case 1: row = at ? 2 : 4; break;
        case 2: row = at ? 3 : 2; break;
        case 3: row = 2; break;
        default: row = 4; break;
    }
    if (gamer && platform::equal_nocase(gamer->asset_name, "None")) row = 4;
    return row;
}

int fe_menu_row() {
    if (fe_instant_action_mode() && !gamer->instant_action) return 5;
    const bool at = fe_at_location();
    switch (fe_player_ship_kind()) {
        case 0: return at ? 1 : 0;
        case 1: return at ? 2 : 4;
        case 2:
        case 3: return at ? 3 : 2;
        default: return 4;
    }
}

// ---- hot spots ----

fe_hotspot* fe_hotspot_push(int layer, int top, int left, int bottom, int right, int value, fe_bitmap* /*bitmap*/,
                            fe_callback callback) {
    if (layer < 0 || layer >= fe_layer_count) return nullptr;
    auto* spot = new (std::nothrow) fe_hotspot{};
    // The screens use the spot without a check: running on without it would
    // leave a button that does nothing, so the program ends as on any
    // allocation failure.
    if (!spot) memory_allocation_failed("kit_spots", __LINE__);
    spot->top = top, spot->left = left, spot->bottom = bottom, spot->right = right;
    spot->value = value;
    spot->callback = callback;
    // Linking at the head makes a later spot win over an earlier one of the same layer when they
    // overlap.
    spot->next = fe_layers[layer];
    fe_layers[layer] = spot;
    return spot;
}

// Draws the bitmap and lays a spot of its exact size over it. The spot keeps the pointer, so the
// bitmap must outlive it.
fe_hotspot* fe_bitmap_button(fe_bitmap* bitmap, int y, int x, int layer, int value, fe_callback callback) {
    bitmap->blit(y, x, true);
    fe_hotspot* spot = fe_hotspot_push(layer, y, x, y + bitmap->height, x + bitmap->width, value, bitmap, callback);
    if (spot) spot->bitmap = bitmap;
    return spot;
}

fe_hotspot* fe_area_button(int top, int left, int bottom, int right, int layer, int value, fe_callback callback) {
    return fe_hotspot_push(layer, top, left, bottom, right, value, nullptr, callback);
}

// The mask sets both the field's width and how many characters it takes, and the buffer needs one
// byte more than that for the terminator. Both are kept by pointer and must outlive the spot.
// Characters typed earlier are flushed so they do not land in the new field, which takes the
// focus.
fe_hotspot* fe_text_field_add(int y, int x, const char* mask, char* buffer, int layer, int value,
                              fe_callback callback) {
    fe_flush_typed_chars();
    fe_hotspot* spot = fe_hotspot_push(layer, y, x, y + 14, x + fe_text_width(mask), value, nullptr, callback);
    if (!spot) return nullptr;
    spot->flags |= fe_spot_text_field;
    auto* state = new (std::nothrow) fe_text_field{};
    if (!state) memory_allocation_failed("kit_spots", __LINE__);
    spot->text_field = state;
    fe_text_field_init(state, mask, buffer, x, y);
    state->owner = spot;
    if (fe_focus && fe_focus->text_field) fe_text_field_cursor(fe_focus->text_field, false);
    fe_focus = spot;
    return spot;
}

void fe_hotspot_list_clear(int layer) {
    if (layer < 0 || layer >= fe_layer_count) return;
    bool focus_gone = false;
    for (fe_hotspot* spot = fe_layers[layer]; spot;) {
        fe_hotspot* next = spot->next;
        if (spot == fe_focus) focus_gone = true;
        fe_free_spot(spot);
        spot = next;
    }
    // The head is cleared before a new focus is looked for, since that search walks the layers and
    // would otherwise step through freed spots.
    fe_layers[layer] = nullptr;
    if (focus_gone) {
        fe_focus = nullptr;
        fe_text_field_focus_first();
    }
}

void fe_clear_layers(int first, bool up_to_top) {
    // The highlight is undone before the spots go, and the hover copy returns to its empty state.
    if (fe_hover.bitmap) {
        fe_highlight(nullptr);
        fe_hover = fe_hotspot{};
        fe_hover.value = -1;
    }
    if (!up_to_top) {
        fe_hotspot_list_clear(first);
        return;
    }
    for (int layer = first < 0 ? 0 : first; layer < fe_layer_count; ++layer) fe_hotspot_list_clear(layer);
}

// Both edges count as inside: a span from 52 to 107 holds 56 pixels, and a neighbour has to start
// at 108 to avoid sharing one.
bool fe_point_in_rect(int y, int x, int top, int left, int bottom, int right) {
    return top <= y && y <= bottom && left <= x && x <= right;
}

// Mode 0 returns the first spot hit that is not passive, searching from the top layer down. Other
// modes ignore the position, run the callbacks of the passive spots and return null.
fe_hotspot* fe_hotspot_find(int y, int x, fe_hotspot* const* layers, int layer_count, int mode) {
    for (int layer = layer_count - 1; layer >= 0; --layer)
        for (fe_hotspot* spot = layers[layer]; spot; spot = spot->next) {
            if (mode == 0) {
                if (!(spot->flags & fe_spot_passive) &&
                    fe_point_in_rect(y, x, spot->top, spot->left, spot->bottom, spot->right))
                    return spot;
            } else if ((spot->flags & fe_spot_passive) && spot->callback) {
                // The callback gets a copy, so what it writes there does not reach the list. It
                // must not clear the layer being walked, because next is read from the spot
                // afterwards.
                fe_hotspot copy = *spot;
                copy.hover = 0;
                spot->callback(&copy);
            }
        }
    return nullptr;
}

// ---- text fields ----

void fe_text_field_init(fe_text_field* state, const char* mask, char* buffer, int x, int y) {
    state->buffer = buffer;
    state->mask = mask;
    state->cursor_x = x;
    state->y = y;
    state->colour = fe_colour;
    state->erase_colour = 0;
    state->cursor_x += fe_text_width(buffer);
    fe_draw_text(buffer, x, y, fe_colour, 0, 0);
    state->length = int32_t(std::strlen(buffer));
    fe_text_field_cursor(state, true);
}

void fe_text_field_cursor(fe_text_field* state, bool shown) {
    // The cursor is erased by drawing it again in the erase colour at the same place, so it has to
    // be hidden before cursor_x moves.
    fe_draw_text("_", state->cursor_x, state->y, shown ? 0xffaaaaaau : state->erase_colour, 0, 0);
}

// Returns 1 on Enter, -1 on Escape, which also empties the buffer, and 0 otherwise. Each character
// is tested against the mask at its own position: with mask "99A", typing 4, x, 2 keeps "42"
// because x fails the second 9.
int fe_text_field_key(fe_text_field* state, int c) {
    int result = 0;
    const int capacity = int(std::strlen(state->mask));
    if (c == 8) {
        if (state->length > 0) {
            fe_text_field_cursor(state, false);
            state->length -= 1;
            const char removed[2] = {state->buffer[state->length], 0};
            state->cursor_x -= fe_text_width(removed);
            fe_draw_text(removed, state->cursor_x, state->y, 0, 0, 0);
            fe_text_field_cursor(state, true);
        }
    } else if (c == 13) {
        fe_text_field_cursor(state, false);
        result = 1;
    } else if (c == 27) {
        fe_text_field_cursor(state, false);
        state->length = 0;
        result = -1;
    } else if (state->length < capacity && fe_mask_accepts(state->mask[state->length], c)) {
        fe_text_field_cursor(state, false);
        const char typed[2] = {char(c), 0};
        fe_draw_text(typed, state->cursor_x, state->y, state->colour, 0, 0);
        state->cursor_x += fe_text_width(typed);
        fe_text_field_cursor(state, true);
        state->buffer[state->length] = char(c);
        state->length += 1;
    }
    // Terminating after every key keeps the buffer a valid string, also after Backspace and
    // Escape, which only lower the length.
    state->buffer[state->length] = 0;
    return result;
}

int fe_text_field_poll(fe_hotspot* spot) {
    if (!spot || !spot->text_field || !fe_any_key_down()) return 0;
    return fe_text_field_key(spot->text_field, fe_next_char());
}

// Searches from the lowest layer up, so within a layer the field added last comes first.
void fe_text_field_focus_first() {
    fe_focus = nullptr;
    for (fe_hotspot* layer : fe_layers)
        for (fe_hotspot* spot = layer; spot; spot = spot->next)
            if (spot->flags & fe_spot_text_field) {
                fe_focus = spot;
                return;
            }
}

// Returns the field after the focused one in that same order without moving the focus. There is no
// wrap: the last field, or no focus, gives null.
fe_hotspot* fe_text_field_next() {
    bool passed = false;
    for (fe_hotspot* layer : fe_layers)
        for (fe_hotspot* spot = layer; spot; spot = spot->next) {
            if (!(spot->flags & fe_spot_text_field)) continue;
            if (passed) return spot;
            if (spot == fe_focus) passed = true;
        }
    return nullptr;
}

// ---- text primitives ----

void fe_set_colour(uint32_t colour) { fe_colour = colour; }
// Stays in force for all text drawn through fe_draw_text until it is set again.
void fe_set_text_background(uint32_t colour) { fe_text_background = colour; }

void fe_draw_text(const char* text, int x, int y, uint32_t colour, int h_align, int v_align) {
    if (gfx && text) gfx->drawText(text, x, y, int(colour), h_align, v_align, nullptr, int(fe_text_background));
}

// Without gfx or a text the width is 0, so layout code can still run.
int fe_text_width(const char* text) {
    return gfx && text ? gfx->getTextWidth(text, int(std::strlen(text))) : 0;
}
