#pragma once
// Launches of the player's craft records into a region, docking back into a
// craft record or a station, the fighters' landing on the carrier with its
// holding pattern, the player's docking command with its capture and
// delivery questions, recovery of a towed craft and boarding on foot
// (world/craft_launching.cpp, world/craft_docking.cpp).
//
// Slot states of a record (`craft_record::slot_state`): 0 aboard, 1 in
// flight, 2 its crew left it, 3 lost, 4 stolen and about to launch, 5 stolen
// and away. The gamer's FC, SC and OC records keep the craft between flights.
#include <cstdint>

#include "core/core.h"
#include "world/transit.h"

struct dynamic;
struct region;
struct craft_record;

// What docking needs of the floors above (front end, multiplayer, tactical
// map, radio), filled by the game's start-up; a null entry is skipped.
struct transit_imports {
    // Opens front-end screen `screen`, coming back to `return_to`; `text` is
    // the screen's text (a station's name, "T3").
    void (*open_screen)(int screen, int return_to, const char* text) = nullptr;
    // The server is told that the player docked with `station`.
    void (*mp_send_dock_station)(dynamic* station) = nullptr;
    // The tactical map is left when it is shown.
    void (*leave_tactical_map)() = nullptr;
    // An object moved from `from` to `to`: a shown tactical map that tracks
    // it (or tracks nothing and it is the player's craft) and shows `from`
    // switches to `to` and resets its view.
    void (*tacops_follow_move)(dynamic* object, region* from, region* to) = nullptr;
    // The region on show: the tactical map's, else the player's.
    region* (*shown_region)() = nullptr;
    // The screen flash of a jump (1 jump point, 2 several links, 3 gate).
    void (*screen_flash)(int kind) = nullptr;
    // The background stars are made anew (a jump into another region).
    void (*stars_init)() = nullptr;
    // The HUD selects the route's leg again after a jump on the route.
    void (*select_route_leg)() = nullptr;
    // The contact-list cursor and the scene's horizon cache reset, the
    // player's contact list rebuilt.
    void (*view_caches_reset)() = nullptr;
    // The gamer remembers the player's region (the carrier moves).
    void (*remember_player_region)() = nullptr;
    // The tactical map's view offset (a craft entered orbit).
    void (*set_tacops_view_offset)(const vec3d& offset) = nullptr;
};
extern transit_imports transit_import;

// The front end's screen ids docking opens.
inline constexpr int dock_screen_headquarters = 1;
inline constexpr int dock_screen_other_station = 4;
inline constexpr int dock_screen_station = 5;
inline constexpr int dock_screen_weeks_report = 17;
inline constexpr int dock_screen_3d_view = 20;

// The station the last classification found (the object the player docks
// with is `dock_target`, dynamics/object.h).
extern platform::handle32 dock_station;

// --- launches

// The player takes the craft of record `slot`: the gamer's current-location
// pair, the view and `player_craft`.
void player_switch_craft(int slot);

// Launches a craft record from `launcher` into the launcher's region (or
// `into`). Refused (false, nothing changed) when the gamer's record is not
// ready, with the reason on the radio; true when the craft is in the region.
bool transit_launch_craft(craft_record& craft, dynamic& launcher, region* into);
// The player's (or the campaign's) launch of fighter fc 0..15 / shuttle sc 0..15.
void launch_fighter(int fc);
void launch_support_craft(int sc);

// --- docking

// `object` enters `host`: a player craft, person or stolen craft goes back
// into its record or the gamer's (true), or waits beside the host with the
// reason on the radio (false).
bool transit_dock_into(dynamic& host, dynamic& object);

// Dock target kinds: 0 none, 1 headquarters, 2 a station with a site name,
// 4 the carrier, 5 a planetary location, 6 a player shuttle, 7 a player
// ground vehicle, 8 a player fighter.
int dock_target_kind(const dynamic* object);
// The site name of a station's model (its class's start hard point), or null.
const char* station_site_name(const dynamic* object);

// The player's docking command with the current target of his craft.
void transit_player_dock();
bool transit_dock_range_ok();
bool transit_dock_cloak_ok();
// Post the capture / delivery question; true when it was asked.
bool transit_capture_prompt();
bool transit_deliver_prompt();
// The answers: to "TRANSIT_DELIVER?" and to "TRANSIT_CAPTURE?".
void transit_dock_confirm(bool yes);
void transit_dock_cancel(bool yes);
void transit_dock_at_hq();
void transit_dock_at_station();

// A fighter (slot 1..16) asks to land on the carrier: it lands at once with
// the flight deck powered and its bay sound, else it holds.
void fc_landing_request(int slot);
// Once per world tick: the holding fighters' countdowns.
void craft_hold_countdowns();
// Docks the craft of `slot` by its kind (fighters and shuttles into the
// carrier, others into `host`) unless it is holding.
void craft_dock_by_kind(int slot, dynamic& host);
// The carrier takes in the craft record it tows.
void transit_recover_target();
// The commander on foot boards his current target (one of his craft), or
// the target joins his fleet.
void player_board_target();
void player_board_dock();
