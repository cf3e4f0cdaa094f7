#pragma once
// The second half of the ship computer's kit: the font and aligned text
// with text buttons, the shared background and panel of every screen, the
// ship's condition line, tool tips, the two framed pop-up lists, the
// transition effects and the helpers the logistics and tactical screens
// share. Positions are row first, as in the rest of the kit, except the
// `fe_text_xy` family and `fe_line_input_begin`, which take x first.
#include <cstdint>

#include "frontend/kit.h"

class AssetClass;

struct fe_font_record {
    int32_t handle = -1;  // renderer font handle, -1 none
};
extern fe_font_record fe_font;         // the shared front-end font
extern fe_font_record fe_screen_font;  // the font of the screens that make their own

// Made from the configured face, size and flags; true when a handle was made.
bool fe_font_create(fe_font_record& font);
void fe_font_delete(fe_font_record& font);
// Null selects `fe_font`; a font without handle selects handle 1.
void fe_font_select(const fe_font_record* font);

// ---- text ----

// 1 puts the right edge at x, 2 centres (integer halving), else x.
int fe_align_x(int x, int align, const char* text);
void fe_text(int y, int x, int align, const char* text);
void fe_text_left(int y, int x, const char* text);
void fe_text_centre(int y, int x, const char* text);
void fe_text_right(int y, int x, const char* text);
void fe_text_left_at(const char* text, int y, int x);
void fe_text_centre_at(const char* text, int y, int x);
void fe_text_right_at(const char* text, int y, int x);
void fe_text_xy(const char* text, int x, int y);
void fe_text_xy_right(const char* text, int x, int y);
void fe_text_xy_centre(const char* text, int x, int y);
// Draws the text and pushes a spot 2 pixels round it.
fe_hotspot* fe_text_button(int layer, int y, int x, int align, const char* text, int value, fe_callback callback);
fe_hotspot* fe_text_button_left(int y, int x, const char* text, int layer, int value, fe_callback callback);
fe_hotspot* fe_text_button_centre(int y, int x, const char* text, int layer, int value, fe_callback callback);
fe_hotspot* fe_text_button_right(int y, int x, const char* text, int layer, int value, fe_callback callback);
// Upper case, red, centred on the screen; the colour stays red.
void fe_draw_alert(const char* text);
void fe_name_entry_begin(int row);
void fe_line_input_begin(const char* mask, int x, int y);
extern const char* fe_line_input_mask;
extern int fe_line_input_x, fe_line_input_y;

// ---- background and panel ----

extern fe_bitmap fe_panel;  // drawn masked over fe_background
const char* fe_default_background();
void fe_load_background(const char* background, const char* panel);
void fe_load_panel(const char* panel);
void fe_screen_begin(const char* panel);
// Both shared pictures released (the program's end).
void fe_release_shared_bitmaps();

// ---- the condition line ----

void fe_draw_condition(int y, int x);
inline int fe_midpoint(int a, int b) { return a + (b - a) / 2; }

// ---- tool tips ----

void fe_tooltip_show(int y, int x, const char* text);
// Unless forced, only after more than 90 ticks since it was shown.
void fe_tooltip_hide(bool force, bool restore);
void fe_idle();
// The tick the tool tip was shown at, 0 none (tests).
int fe_tooltip_tick();

// ---- pop-up lists ----

constexpr int fe_popup_max_entries = 256;
// Returns once no mouse button is down (at once without a pump to wait on).
void fe_wait_button_up();
int fe_popup_text_list(const char* const* texts, int count, int y, int x, int align, int width);

struct fe_tree_item {
    uint8_t has_children = 0;
    const char* text = nullptr;
    fe_tree_item* sub = nullptr;  // the sub-list
    int sub_count = 0;
    int chosen = -1;  // the sub-item chosen last
};
int fe_popup_tree_list(fe_tree_item* items, int count, int rows, int y, int x, int align, int width);
// The rows and columns a plain list of `entries` rows of height `h` takes
// at y, with corners `corner` high.
void fe_popup_layout(int entries, int h, int y, int corner, int* rows, int* columns);

// ---- effects ----

void fe_bitmap_slide(const fe_bitmap& from, const fe_bitmap& to, int y, int x, int direction);
void fe_bitmap_blinds(const fe_bitmap& bitmap, int y, int x, bool keyed, int step, bool wait);
// One texel of 5-6-5 brightened by half.
uint16_t fe_brighten_565(uint16_t texel);

// ---- helpers of the logistics and tactical screens ----

bool fe_caste_is_service();
bool fe_caste_is_service_or_police();
int fe_bay_capacity(int bay);
// One bay of the player's asset: 0 and 1 its cargo bays, 2 and 3 its weapon
// bays, each an even share of the asset's capacity; 0 for a bay it lacks.
int bay_capacity_of(int bay);
// The two strips (plain, lit) of a pop-up list: `count` picture pairs stacked
// `item_height` apart in a column `width` wide. The caller releases them.
void fe_strip_build(fe_bitmap strip[2], const fe_bitmap (*pairs)[2], int count, int item_height, int width);
int fe_craft_class_count(int kind);
void fe_draw_deck_tabs();
void fe_release_deck_bitmaps();
const AssetClass* logistix_craft_class(int type, int index);
// The LOGISTIX screen's three deck tabs (it pushes them).
extern fe_hotspot logistix_tab_spots[3];
// The LOGISTIX screen's four deck pictures and its tab marker.
extern fe_bitmap logistix_deck_bitmaps[4];
extern fe_bitmap logistix_tab_marker;
