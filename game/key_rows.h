#pragma once
// What the two key dispatchers of the game view share: the craft's
// (craft_keys) and the on-foot one (onfoot_keys). A key is a row of a table
// (code, condition, action); both run their codes through one key loop, and a
// key that acts alike in a craft and on foot is one action function named in
// both tables. Private to the game's key modules.
#include <initializer_list>
#include <span>
#include <string>

struct craft_record;
struct dynamic;
struct object_core;

namespace keys {

// What a row does to the rest of the frame: go on with the next key, or end
// the key handling of the frame (the remaining codes wait for the next one).
enum class flow { next, end };

struct key_row {
    int code;
    bool (*when)();  // null: always
    flow (*act)();
};

const key_row* find_row(std::span<const key_row> rows, int code);

// How a dispatcher's key loop differs from the other's.
struct loop_rules {
    std::span<const key_row> rows;
    // The craft's: every key code read marks `key_since_alt`, and the first
    // non-modifier key while the personnel scanner is shown only closes it.
    // On foot the scanner is closed and the key acts.
    bool craft;
    // Codes a dispatcher takes before its tables (the craft's jump key, the
    // on-foot tactical-map pause); null none. True when taken, with `out`
    // saying how the loop goes on.
    bool (*before_rows)(int code, flow& out);
};
// The loop's exit: `taken` when the popup menus, chat or a prompt took a key
// (the dispatcher returns at once), `left` when a code without a row, code 0
// or a row that ends left the loop.
enum class loop_exit { left, taken };
loop_exit key_loop(const loop_rules& rules);
// Whether a mouse click was pending for the menus when the loop last read a key.
extern bool menu_click_at_read;

// ---- the player's craft (or body) and the game ----
craft_record* rec();
// The cursor of visual-data page `page` of the player's craft (a spare
// byte without one).
uint8_t& page_cursor_of(int page);
object_core* target_core();
dynamic* target_full();
void record(const std::string& what, const void* object = nullptr);
bool local_game();
bool client();
// The debug keys: the program log is open, and never from a client's keyboard.
bool debug_allowed();
bool surface();
bool vehicle();
bool on_foot();
bool carrier();
bool in_hyperspace();
bool instant_action();
bool disabled();
bool window_active();

void speak(int channel, const char* key, int lifetime_ms);
void notice(const char* key, const char* voice, int lifetime_ms, int kind);
void prompt(const char* key, int kind);
void play_on_craft(const char* name);
void engage();
// Nearest by the flags in turn, each tried when the one before targets nothing.
void nearest_chain(std::initializer_list<int> flags);
void contact_list_stale();

// ---- conditions ----
bool has_target();
bool target_is_full();
bool is_local();
bool is_client();
bool log_open();
bool quick_save_allowed();
bool profile_allowed();

// ---- actions both dispatchers name ----
flow nothing();
// Night vision on a surface (Shift+Alt+N) and, with the debug log open,
// the weather condition stepped down and up (Ctrl+[ and Ctrl+]).
flow night_vision_flip();
flow weather_down();
flow weather_up();
flow esc();
flow tab();
// Adds the target to the priority list; `voice` plays on the player's craft.
flow priority_add(const char* voice);
flow radar_range_up();
flow radar_range_down();
flow x_key();
// V and N; `switch_on` also switches the display on (the craft's keys).
flow select_vdd(bool switch_on);
flow select_nav(bool switch_on);
flow follow();
// Comma (-1) and period (+1). On foot the navigation display's other pages
// than page 0 do nothing.
flow item(int step, bool foot);
flow item_by_class(int step);
flow ahead();
template <int n>
flow camera_view();
flow external_wide();
flow external_far();
flow pause_prompt();
flow camera_reset();
flow followers();
flow online_list();
flow marker_label_step();
flow region_detail_flip();
flow quit_key();
flow test_hit(int units);
flow ingame_options();
flow profile_screen();
flow center_input();
flow screen(int n);
flow music_back();
flow music_forward();
flow quick_save();
flow eject_prompt();
flow designate();
flow screenshot();
flow hud_display_step();
flow debug_display_down();
flow debug_display_up();
flow frame_rate_flip();
flow tacops_pause_flip();
// The multiplayer tow request: the flag of the player's craft or body.
flow tow_request_flip();
// Alt+X: test mode's destroy or restore in the single-player program.
flow test_destroy_or_restore_key();

}  // namespace keys
