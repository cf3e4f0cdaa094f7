#pragma once
// The HUD of a person on foot: the icon of the item in hand with its
// rounds, magazines and fire mode, the jetpack or backpack with its fuel,
// the armour figure and the three stat rows, the bottom strip with the
// location, rank and item, the movement text; the aiming reticle with the
// lock-on of the guided items; the scope and the vision overlays. The
// values the read-outs show are worked out by the small functions below,
// which the drawing calls and the tests check.
#include <cstdint>
#include <string>

#include "core/core.h"

struct dynamic;
class PERSON_CLASS;
struct person_foot_state;

// ---- the person ----

// The player's body on foot (null in a craft or without a player).
dynamic* foot_player_body();
// The item in hand as the read-outs show it: the item (-1 none, or not yet
// ready), its state (its fire mode less one), the rounds loaded and the
// magazines left in that state.
struct foot_hand {
    int item = -1;
    int state = 0;
    int loaded = 0;
    int left = 0;
};
// Read from the body's item manager; false for a body made without one
// (it carries nothing).
bool foot_hand_of(const dynamic& body, foot_hand& hand);
// The vision device is on, and its mode (1 TVM, 2 EVM, 3 IVM).
bool foot_vision_on(const dynamic& body);
int foot_vision_mode(const dynamic& body);
// The mouse turns the person.
bool foot_mouse_turn_active(const dynamic& body);

// ---- the item table ----

struct foot_item_entry {
    const char* name;
    const char* icon;  // null: no icon
    bool fire_mode;    // shows the fire-mode digit, icon 16 units right
    bool count;        // shows the item count as two large digits
    bool rounds;       // shows rounds and magazines
    bool small;        // a 48 x 48 icon (else 128 x 64)
};
inline constexpr int foot_item_count = 37;
// The entry of items 0..36, null outside.
const foot_item_entry* foot_item(int item);

// ---- the icon of the item in hand ----

struct foot_icon_state {
    std::string icon;  // empty: none stored yet
    int rounds = 0, magazines = 0, fire_mode = 0;
    bool fire_mode_flag = false, count_flag = false, rounds_flag = false, small = false;
    int slide_ms = 0;  // since an icon item was last held; 0 while one is
    int drop_ms = 250;  // the drop-in's countdown
};
extern foot_icon_state foot_icon;
// Step 1 of a frame: the item in hand (-1 none) with its state and counts.
void foot_icon_take(foot_icon_state& s, int item, int state, int rounds, int magazines);
// Step 6: the frame's time passes.
void foot_icon_advance(foot_icon_state& s, int frame_ms);

// The last `count` decimal digits of a value (a negative value reads 0).
std::string hud_digits(int value, int count);
// The armour figure as drawn: hundreds only above 99.
std::string foot_armour_digits(int armour);
// The jetpack fuel in percent (full at 60,000 ms), held to 0..100.
int foot_fuel_percent(int fuel_ms);

// The stat rows T, M and N: the person's value and, for the first two, the
// figure (T x 4 less the armour byte, M x 2 less the medical byte).
struct foot_stat_row {
    char letter;
    int value;
    int figure;  // -1: no figure
};
// T, M and N of a person record: its skill, health and fatigue.
void foot_stat_values(const PERSON_CLASS* person, int& t, int& m, int& n);
void foot_stat_rows(int t, int m, int n, int armour_byte, int medical_byte, foot_stat_row out[3]);

// The jetpack place shows: 0 nothing, 1 the jetpack with its fuel, 2 the
// backpack.
int foot_pack_kind(int jetpacks, int backpacks);

// The rank line of the bottom strip.
std::string foot_rank_line(const char* rank, const char* name, int points, int item);

// The on-foot read-outs of the HUD frame.
void hud_draw_on_foot_readouts();

// ---- the reticle ----

// Items 1-23 and 32 aim with a reticle; 18, 19, 20, 23 and 32 lock on.
bool foot_item_has_reticle(int item);
bool foot_item_locks_on(int item);
// One frame of the lock: a new candidate restarts the countdown (500 ms,
// 100 while the debug log is open); it runs down while there is a
// candidate. True on the frame the lock completes (its sound plays then).
bool foot_lock_step(platform::handle32& lock, int& countdown_ms, platform::handle32 candidate, int frame_ms,
                    bool debug_log);
// " %d:%02d " of a countdown in seconds and hundredths.
std::string foot_lock_countdown_text(int ms);
// " %d:%02d " of a timer in minutes and seconds.
std::string foot_timer_text(int ms);
// Where the held weapon points on the screen: the muzzle line from `from`
// to `to` (points in the body's frame, its tag's muzzle and direction
// points) turned by the body's orientation into the world and by the view
// frame into the camera's axes, then projected as a point far along it. False,
// and the pixel left as it was, for a line of no length or one that points
// beside or behind the eye.
bool foot_muzzle_screen_point(const obj_transform& view, const obj_transform& body, const vec3d& from,
                              const vec3d& to, int& sx, int& sy);
void hud_draw_weapon_reticle();

// ---- the optics ----

// The ammunition line of the scope: " ", "%d:" of the fire mode for items
// 5 to 9, then "%d/%d ".
std::string foot_zoom_ammo_text(int item, int state, int rounds, int magazines);
// " X%3.2f " of a magnification.
std::string foot_zoom_text(float zoom);
void hud_draw_weapon_zoom();

struct foot_vision_layout {
    int a, e, b, top, bottom;
};
foot_vision_layout foot_vision_layout_of(int width, int height);
// The mode's text and mask; the displays show in mode 1 only.
const char* foot_vision_text(int mode);
const char* foot_vision_mask(int mode);
void hud_draw_vision_overlay();

// Start values (tests).
void hud_on_foot_reset();
