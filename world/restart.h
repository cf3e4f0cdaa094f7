#pragma once
// The world restart: every game run starts, and every lost or finished game
// starts again, through `restart`; `restart_flush_world` empties the world
// (also at shutdown and on a server's close).
//
// Use from outside (the main loop, the server session, the save game, tools
// and tests): fill `restart_import` once (the game's start-up does it with
// `restart_hooks_install`), then call `restart()`; the player's craft is then
// `restart_player_craft()` (null when none was made). `restart_flush_world()`
// leaves no region loaded, no group, event or objective: only the permanent
// records (regions, craft records) keep handles.
#include <cstdint>

#include "core/core.h"

struct dynamic;
struct region;
struct craft_record;
struct region_location;
struct class_entry;
class zrModel;
struct object_group;

// What the restart needs of the floors above the world, filled at start-up.
// A null entry is skipped (a program without that subsystem); the defaults
// answer as a process that runs the game.
struct restart_imports {
    // This process runs the game (`in_game`): false on a dedicated server.
    bool (*runs_game)() = nullptr;
    // The object the player controls, read and set.
    dynamic* (*player_craft)() = nullptr;
    void (*set_player_craft)(dynamic* craft) = nullptr;
    // The main loop's clocks: world minute counter, the minute countdown in
    // ms, the game clock in ms and the sub-minute remainder.
    void (*set_clocks)(int32_t minute_counter, int32_t countdown_ms, int32_t game_clock_ms) = nullptr;
    // A loading screen: on a console a line with the corner text, else a
    // 2D frame (text centred, corner text bottom right). `corner` may be null.
    void (*show_loading_screen)(const char* text, const char* corner) = nullptr;
    // The save game of the profile (world/ save): 0 when there is none and
    // the scenario path builds the world.
    int (*load_game)() = nullptr;
    // The per-game state of the subsystems above (views, effects, the
    // tactical map, the radar lists, the HUD route, the personnel scanner,
    // the terrain engine, radio messages): `flush` at the world flush,
    // `reset` at step 1 of a restart.
    void (*flush_subsystems)() = nullptr;
    void (*reset_subsystems)() = nullptr;
    // Frees every queued radio message.
    void (*radio_messages_free_all)() = nullptr;
    // The palette of the player's region (its palette value and surface
    // kind), and the planet texture cache cleared.
    void (*region_palette)(const region* r) = nullptr;
    // The view mode of the player's view (31 after a restart, by kind on a
    // launch) and the external view selected.
    void (*set_view_mode)(int mode) = nullptr;
    // The carrier joins the priority list of the tactical views.
    void (*priority_list_add)(dynamic* craft) = nullptr;
    // A planet-surface start without a start object in the region: loads
    // the terrain of the region and places the craft at its start on the
    // surface (the base entry, zone, script point or site); false when the
    // terrain engine cannot load the planet.
    bool (*load_planet)(dynamic* craft, region* r) = nullptr;
    // A launch from a station ends in the external chase view around the
    // player's craft (the camera's own preset, follow kind, distance 2).
    void (*select_external_view)() = nullptr;
    // The player's body model sits this far from the eye point (the camera
    // keeps the offset for the on-foot view).
    void (*set_body_model_offset)(const vec3d& offset) = nullptr;
};
extern restart_imports restart_import;

// The start point a scenario script set for the next restart on a planet
// surface: map coordinates x and y (either negative: none), the height
// over the ground in feet and the heading in 1/65536 turns.
struct restart_surface_point {
    int32_t x = -1, y = -1;
    int32_t height_feet = 0;
    uint16_t heading = 0;
};
extern restart_surface_point restart_script_start;

// The start time-of-day offset in minutes (a scenario's time-of-day action
// sets it on a dedicated server); cleared at every restart.
extern int32_t restart_time_of_day_offset;
// The race and caste of the player's side, drawn at every restart from the
// player object's race and caste choice (craft records 0 and 1 and every
// player craft take them).
extern int player_side_race;
extern int player_side_caste;
// The restart runs (set through step 1, cleared at its end).
extern bool restart_in_progress;

// A craft-record slot's group (0 carrier, 1 fighters, 2 support craft, 3
// ground vehicles, 4 the rest) and its index in that group.
int restart_slot_group(int slot);
int restart_slot_index(int slot);

// The player's craft after the last restart (through `restart_import`).
dynamic* restart_player_craft();

// Empties the world (see above).
void restart_flush_world();
// The whole sequence: flush, relation tables, the save game or the scenario
// with every region, the player's craft at its start point, AG events,
// clocks, palette, probes and stores.
void restart();

// The start class of the player (asset class name with its first blank as
// '_', or the first class-list entry of the start model name); -1 none.
int restart_start_object_type();
// The craft record a start class type takes (see the table in restart.cpp);
// -1 when the type leaves `player_craft` unchanged.
int restart_record_for_class_type(int class_type);
// The start caste of the gamer's caste choice (choices 0-7 map through the
// start-caste table, 8-22 give themselves, others 0).
int restart_start_caste(int choice);

// Creates the player's craft in its record and places it.
void restart_create_player_craft(craft_record* record, region* r);
// The start state of a player craft (also for a captured craft joining the
// fleet).
void restart_setup_player_craft(craft_record* record, region* r);
// Places the craft at its start point; true when one was found.
bool restart_start_setup(dynamic* craft, region* r, bool no_fallback, int choice);
// The start waypoints (tags of type 13) of a model: the pair chosen (tag 0
// in a single-player game, `choice` modulo the count on a multiplayer client
// or server); false without any.
bool restart_start_at_waypoint(zrModel* model, const object_group* group, vec3d& point, vec3d& facing,
                               bool use_node_matrix, int choice);
// The class has hard point 24 named like `station` (when given) or `name`.
bool class_has_start_hardpoint(const class_entry* entry, const char* name, const char* station);
// Puts the player's craft into space after a front-end visit or a launch
// request. False when the craft cannot be placed yet and `no_fallback` is
// set (nothing launched); true otherwise.
bool launch_from_station(bool no_fallback, int choice);

// The engine component of a player craft in the command state (the
// carrier's ENGINE, a small craft's own engine slot); -1 for the body, a
// team or a record outside the small-craft slots.
int restart_engine_component(const craft_record& record);
// The crew model offset of the player's body: (-0.1, 0, 0) for the
// player's own person models that need it, else unchanged (nothing told).
void player_crew_model_offset(dynamic* craft);

// Re-creates the carrier's probe slots from the player object's pods.
void probe_slots_reset();

// Where an object arrives in a region: beside location `index` (a random
// one when outside the region's locations), facing away from it.
void region_arrival_point(const dynamic* object, const region* r, int index, vec3d& position, vec3d& look_at);

// The placement beside a station for choice `choice` (k = choice + 16,
// less 32 above 31): the position and the point faced.
void restart_beside_station(const dynamic& station, int choice, vec3d& position, vec3d& facing);
