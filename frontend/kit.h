#pragma once
// The ship computer's kit: bitmaps drawn on the 640 x 480 virtual screen,
// clickable hot spots in eight layers, text fields and the modal loop every
// screen runs. Positions are row first, (y, x), and rectangles (top, left,
// bottom, right) with inclusive edges, except where a function says x first.
// Everything runs on the game's one thread; the kit's state is global and
// `fe_kit_reset` puts it back to its start (tests).
#include <cstdint>

// ---- the application's side ----

// What the kit takes from the game above it, filled at start-up (tests fill
// it with fakes). Every entry may be null: a null call is skipped, a null
// answer reads as the default named beside it.
struct fe_host_table {
    void (*pump_and_tick)() = nullptr;       // window messages, the multiplayer world tick
    int (*next_typed_char)() = nullptr;      // the typed-character ring (0: empty)
    void (*flush_typed_chars)() = nullptr;
    bool (*window_active)() = nullptr;       // null: active
    void (*client_offset)(int* x, int* y) = nullptr;  // null: (0, 0)
    // The campaign step of the single-player program (the world does not
    // tick while the computer is open there).
    void (*campaign_step)() = nullptr;
    // Redraws the ship's condition line at (y 450, x 470) on the screens
    // that show it.
    void (*draw_condition)() = nullptr;
    // Tells whether the server browser screen is running.
    bool (*browser_active)() = nullptr;
    uint32_t (*clock_ms)() = nullptr;        // null: platform::elapsed_ms
    void (*sleep_ms)(uint32_t ms) = nullptr; // null: platform::sleep_ms
    // How a missing picture ends the program (it must not return); null: exit.
    void (*fatal_exit)(int code) = nullptr;
};
extern fe_host_table fe_host;

// ---- bitmaps ----

struct fe_bitmap {
    int32_t height = 0;
    int32_t width = 0;
    int32_t texture = -1;  // renderer texture handle; -1 none (0 is a texture)
    uint8_t owned = 0;     // a capture texture the kit made

    void reset();
    // Loads the file as a texture (the renderer finds it; `set` is unused).
    // A missing file ends the program.
    void load(const char* set, const char* file);
    // As load, then loaded again colour-keyed; the size stays the first's.
    void load_keyed(const char* set, const char* file);
    void blit(int y, int x, bool keyed) const;
    void blit_part(int sy, int sx, int h, int w, int y, int x, bool keyed) const;
    // Texels whose alpha is 0 are left out.
    void blit_part_masked(int sy, int sx, int h, int w, int y, int x) const;
    static void copy_part(fe_bitmap& destination, const fe_bitmap& source, int sy, int sx, int h, int w, int y,
                          int x, bool keyed);
    static void create(fe_bitmap& destination, const fe_bitmap* source, int h, int w);
    void create_capture(int h, int w);
    int grab_screen(int y, int x, int h, int w);
    static void extract(const fe_bitmap& source, fe_bitmap& destination, int y, int x, int h, int w);
    // Colours of a loaded texture half as bright again (not a capture).
    static void brighten(fe_bitmap& bitmap);
    void release();
};

// 0 gives 0, 1..65536 the smallest power of two not below n, above 65536 0.
int next_power_of_two(int n);
// One quad of the texture drawn 1:1 at (x, y), texels whose alpha is 0 left out.
void fe_draw_masked_quad(int texture, int x, int y, int sx, int sy, int w, int h, int texture_w, int texture_h,
                         uint32_t colour);

// ---- hot spots ----

struct fe_hotspot;
struct fe_text_field;
using fe_callback = int (*)(fe_hotspot* copy);

enum : int32_t {
    fe_spot_hover_callback = 1,
    fe_spot_passive = 2,
    fe_spot_text_field = 4,
    fe_spot_result_ends = 8,
};

struct fe_hotspot {
    int32_t top, left, bottom, right;
    int32_t value;
    fe_callback callback;
    fe_bitmap* bitmap;
    int32_t hover;  // in a callback's copy: 1 click, repeat or hover; 0 passive notice
    fe_hotspot* next;
    int32_t flags;
    fe_text_field* text_field;
};

struct fe_text_field {
    char* buffer;
    const char* mask;  // '9' digit, 'A' letter, 'X' printable; its length is the capacity
    int32_t cursor_x;
    int32_t y;
    uint32_t colour;
    uint32_t erase_colour;
    int32_t length;
    fe_hotspot* owner;
};

constexpr int fe_layer_count = 8;
extern fe_hotspot* fe_layers[fe_layer_count];

fe_hotspot* fe_hotspot_push(int layer, int top, int left, int bottom, int right, int value, fe_bitmap* bitmap,
                            fe_callback callback);
fe_hotspot* fe_bitmap_button(fe_bitmap* bitmap, int y, int x, int layer, int value, fe_callback callback);
fe_hotspot* fe_area_button(int top, int left, int bottom, int right, int layer, int value, fe_callback callback);
fe_hotspot* fe_text_field_add(int y, int x, const char* mask, char* buffer, int layer, int value,
                              fe_callback callback);
void fe_clear_layers(int first, bool up_to_top);
void fe_hotspot_list_clear(int layer);
bool fe_point_in_rect(int y, int x, int top, int left, int bottom, int right);
// Mode 0: the first spot that is not passive holding the point, layers from
// the top. Mode 1: notifies every passive spot with a callback; null.
fe_hotspot* fe_hotspot_find(int y, int x, fe_hotspot* const* layers, int layer_count, int mode);

// ---- text fields (x first) ----

void fe_text_field_init(fe_text_field* state, const char* mask, char* buffer, int x, int y);
// 1 Enter, -1 Esc, else 0.
int fe_text_field_key(fe_text_field* state, int c);
void fe_text_field_cursor(fe_text_field* state, bool shown);
int fe_text_field_poll(fe_hotspot* spot);
void fe_text_field_focus_first();
fe_hotspot* fe_text_field_next();

// ---- the loop and input ----

enum : int { fe_loop_one_pass = 1, fe_loop_screen_menu = 2 };
int fe_run_loop(int flags);
int fe_run();
void fe_mouse_position(int* x, int* y);
int fe_mouse_button();
int fe_any_key_down();
int fe_next_char();
void fe_flush_typed_chars();
int fe_mouse_click_key();
int fe_read_key();

struct fe_rect {
    int32_t top, left, bottom, right;
    int32_t value;
};
void fe_highlight(const fe_hotspot* spot);
void fe_draw_spot_frame(const fe_rect& r, bool on);
int fe_screen_menu();
int fe_popup_strip(const fe_bitmap* pair, int y, int x, int count, int first_offset, int item_height, int top,
                   int left, int bottom, int right);
int fe_set_menu_lock(int value);
int fe_ticks();
// Shows the drawn frame (through the scene's present hook).
void fe_present();
// Sleeps through the host's sleep, else the platform's.
void fe_sleep(uint32_t ms);
void fe_screenshot();
// The way a screen area gets its background back (the shared background
// once it is loaded; nothing before).
void fe_restore_background(int y, int x, int h, int w);

// ---- text primitives ----

void fe_set_colour(uint32_t colour);
void fe_set_text_background(uint32_t colour);
// x first; alignment 0 left or top, 1 right or bottom edge at the point, 2 centred.
void fe_draw_text(const char* text, int x, int y, uint32_t colour, int h_align, int v_align);
int fe_text_width(const char* text);

// ---- the allowed screens ----

constexpr int fe_allowed_rows = 6;
constexpr int fe_allowed_columns = 11;
extern const int32_t fe_allowed_screens[fe_allowed_rows][fe_allowed_columns];
int fe_hotkey_row();
int fe_menu_row();
// Entries of the row before its first negative one.
int fe_row_length(int row);
// The menu strips: per allowed row its normal and its highlighted strip.
extern fe_bitmap fe_menu_strips[2 * fe_allowed_rows];
// The shared background a screen draws on (loaded by its screen).
extern fe_bitmap fe_background;

// ---- the kit's globals ----

extern fe_hotspot* fe_focus;
extern fe_hotspot fe_hover;
extern fe_rect fe_highlight_rect;
extern void (*fe_idle_callback)();
extern void (*fe_refresh_callback)();
extern uint8_t fe_menu_lock;
extern int fe_pass_button;
extern uint32_t fe_colour;
extern uint32_t fe_text_background;
extern int fe_click_x, fe_click_y;

// Every global of the kit back to its start, the spots freed (tests).
void fe_kit_reset();
