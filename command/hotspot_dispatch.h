#pragma once
// The cockpit's answer to the mouse: once a frame `hotspot_frame` picks the
// hotspot table of the player's situation, finds the record under the
// pointer, serves an open popup menu, and on a left-button press runs the
// action that the record's id stands for (a toggle, a page, a ship-computer
// screen, or a context menu). It also leaves the hovered record for the
// tooltip that `hotspot_draw_tooltip` draws later in the frame.
#include <array>
#include <cstdint>

struct hotspot;
struct craft_record;
struct region;
struct dynamic;
struct object_core;

// ---- the dispatcher's state ----

// The record whose tooltip or contact lines the tooltip draws this frame
// (cleared by it).
extern const hotspot* hotspot_hover;
// Milliseconds the pointer must still rest before an ordinary tooltip
// shows; 500 after every move.
extern int hotspot_tooltip_timer;
inline constexpr int hotspot_tooltip_delay_ms = 500;
// This frame's mouse buttons (1 left, 2 right) and the last frame's.
extern int hotspot_buttons;
extern int hotspot_buttons_previous;
// 0 carrier, 1 fighter, 2 shuttle, 3 ground vehicle, 4 on foot.
extern int hotspot_cockpit_kind;
// The inputs of the menu handlers, set before a menu opens.
extern craft_record* menu_craft;
extern int menu_craft_slot;  // the craft's index within its group
extern region* menu_region;
extern int menu_store_slot;
extern int menu_probe_index;
extern int menu_order_group;
extern int menu_order_sections;
extern uint8_t menu_show_systems;
extern region* menu_jump_region;
// The root menu opens right of the anchor (the record lay in the left half).
extern uint8_t menu_side_right;
// A hotspot took this press: the tactical map ignores the mouse until the
// key loop sees every button up.
extern uint8_t mouse_click_consumed;
// The page or mode a hover preview replaced (-1 none).
extern int preview_vdd_page;
extern int preview_nav_page;
extern int preview_radar_mode;

// The pending order the target-picking menus complete: its code and craft.
inline constexpr int menu_order_craft_capacity = 65;
extern int menu_order_code;
extern std::array<dynamic*, menu_order_craft_capacity> menu_order_craft;
extern int menu_order_craft_count;

// ---- operations ----

// The per-frame dispatcher (the HUD and the tactical map's panel call it).
void hotspot_frame();
// The craft record of slot 0 (carrier), 1-16 (FC), 17-32 (SC) or 33-48 (OC)
// becomes the one craft of the pending order.
void menu_order_select_player_craft(int slot);
// The display records: retargets among the contacts under the pointer (the
// one listed before the current target, wrapping to the last). False in the
// tactical map or when no contact lies under the pointer.
bool hotspot_pick_contact();
// The next contact-list index after `index` (start with -1) whose blip lies
// within 2 pixels of the pointer; -1 when none.
int contact_next_under_mouse(int index);
// The action of a record's id with the anchor already beside the record
// (what a left press runs). Ids without an action do nothing.
void hotspot_act(const hotspot& h);
// Draws the hovered record's tooltip, or the contacts under the pointer on
// a display, or a one-shot note; then forgets the hovered record.
void hotspot_draw_tooltip();
// The orbital weapon launch of the tactical map's Launch button.
void tacops_launch_ots_weapon();
// Every dispatcher global back to its start value (tests, a new run).
void hotspot_dispatch_reset();
