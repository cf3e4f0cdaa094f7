#pragma once
// What the object code needs of the subsystems above it (multiplayer,
// special effects), as a table of operations that those subsystems fill at
// start-up. A null entry answers as the single-player program without that
// subsystem would.
#include <cstdint>

struct sfx_record;
struct dynamic;
struct object_core;
struct region;
struct zrTag;
class zrFastParticles;
class zrModel;
class zrVector;
class zrMatrix;
struct vec3d;

// The object's release of its model's effect attachments
// (`dynamic::release_model_effects`, dynamics/model_effects.cpp).
void release_model_effects_of(dynamic* object);
// (dynamics/placement.cpp) Finds no map zone: logs "Cannot locate MZONE: %s
// or planet %s" and answers false.
bool planet_find_mzone_none(const char* planet, const char* zone, int* grid_x, int* grid_y, double* half_extent);

// What the main loop's clock shows: game minutes elapsed, milliseconds left
// in the running minute, the blink switch of the clock display and the
// time-compression setting (0-5 faster, -1..-3 slower).
struct game_clock_reading {
    int32_t minute_counter = 0;
    int32_t minute_ms_left = 60000;
    bool blink = false;
    int time_compression = 0;
};

struct dynamics_imports {
    // 1 when the process runs as a multiplayer client (always 0 in the
    // single-player program).
    bool (*network_client)() = nullptr;
    // The value of a key (matched without case) in a record of the effect
    // tunables file, or null when absent.
    const char* (*sfx_get_param)(const sfx_record* record, const char* key) = nullptr;
    // Removes an effect from the effect manager (an object's shockwave, a
    // shot's sound effect).
    void (*sfx_remove)(int32_t effect) = nullptr;
    // Removes the effect attachments of an object's model: the object
    // code's own release unless a caller replaces it.
    void (*release_model_effects)(dynamic* object) = release_model_effects_of;
    // The record (model key, effect, mod) of the effect tunables, or null.
    const sfx_record* (*sfx_find_mod)(const char* model, const char* effect, const char* mod) = nullptr;
    // The trail effects of a model's effect tags (null: nothing is made):
    // a particle contrail bound to the node and tag, added to the
    // fast-particle manager; a smoke (or dust) trail and a beam, added to the
    // effects manager, following the node, their tunables read for (kind,
    // tag name); each gives its system or effect handle (0 none).
    zrFastParticles* (*trail_contrail)(zrModel* node, zrTag* tag, const char* texture, float size,
                                       const zrVector& base, int flag) = nullptr;
    int32_t (*trail_smoke)(zrModel* node, const zrVector& base, const zrVector& direction, bool dust,
                           const char* kind, const char* mod) = nullptr;
    int32_t (*trail_beam)(zrModel* node, const zrVector& from, const zrVector& to, const char* kind,
                          const char* mod) = nullptr;
    // The region the player looks at (the tactical map's when it shows one,
    // else the player craft's); null: the player craft's.
    region* (*viewed_region)() = nullptr;
    // The world clock in milliseconds (creation stamps, animation starts); 0
    // while null.
    int32_t (*world_clock)() = nullptr;
    // The drawing clock of the frame in milliseconds (where a network
    // client draws moving objects); null: objects are drawn where they are.
    int32_t (*frame_clock)() = nullptr;
    // The multiplayer program's network id for a new object (`mp_assign_id`);
    // the single-player program assigns none (null).
    uint16_t (*mp_assign_id)(dynamic* object) = nullptr;
    // The single-player program's jink switch ("-J"); the multiplayer
    // program never jinks (null).
    bool (*jink_switch)() = nullptr;
    // The object the player controls, or null (none, or a dedicated server).
    dynamic* (*player_craft)() = nullptr;
    // A hit on an object another machine masters goes to its master (the
    // multiplayer program); null drops it.
    void (*mp_send_damage)(dynamic* object, int32_t amount, dynamic* attacker, bool bypass_shields,
                           bool body_hit) = nullptr;
    // The object is destroyed (reason 1) or vanished (reason 0): the other
    // machines are told (multiplayer program only).
    void (*mp_object_destroyed)(dynamic* object, dynamic* killer, int reason) = nullptr;
    // The owner text of an object a network client owns (flag 0x800000);
    // null or "" when there is none.
    const char* (*mp_owner_text)(const dynamic* object) = nullptr;
    // The main loop's clock; null reads as a clock standing at 0.
    game_clock_reading (*game_clock)() = nullptr;
    // A position set of an object listed on the radar (`contact_index` >= 0):
    // the entry marks its cached position stale, or (single-player program)
    // takes the point, raised by a person's eye height.
    void (*contact_moved)(dynamic* object, const vec3d& point, bool stale) = nullptr;
    // The terrain keeps the target-identification tags the object refers to.
    void (*keep_referenced_ti_tags)(dynamic* object) = nullptr;
    // The main loop's periodic timers (at least 8); null: all 0, so nothing
    // that waits for a period happens.
    const int* periodic_timers = nullptr;
    // The HUD's ground proximity of the player's craft (terrain following).
    void (*hud_set_ground_proximity)(float clearance) = nullptr;
    // A craft that takes the object the local player controls as its leader
    // goes onto the menus' priority-target list (once).
    void (*priority_target_push)(dynamic* object) = nullptr;
    // The planet of a surface region (by the region's name) turns into its
    // destroyed form in the terrain engine: a script's action and the
    // detonation of a planet-killing weapon.
    void (*planet_set_destroyed)(const char* region_name) = nullptr;
    // The orbital strike's view: the camera follows the fall onto `point` of
    // the strike region from `distance` (animated by the region update),
    // `spread` its second value; the tactical map is left first.
    void (*strike_view)(region* strike_region, const vec3d& point, float distance, float spread) = nullptr;
    // The strike camera's ground height under the falling weapon.
    void (*strike_ground_height)(float height) = nullptr;
    // A planet killer fell: the world redraw shows it until the restart.
    void (*planet_killer_raised)() = nullptr;
    // A crater of `radius` at `point` of a planet-surface region.
    void (*planet_add_crater)(region* surface, const vec3d& point, float radius) = nullptr;
    // A piece of asteroid-field debris that hit a body is replaced by an
    // asteroid object of its field (nothing while there are no fields).
    void (*asteroid_clone)(object_core* debris) = nullptr;
    // Ground vehicles plan a way around what lies ahead on a planet surface
    // (the command line's ground avoidance switch).
    bool (*ground_avoidance)() = nullptr;
    // The full-screen white flash of a destroyed flash grenade (ms long).
    void (*start_white_flash)(int32_t ms) = nullptr;
    // The hyperspace tunnel is drawn around the view this tick, turned by
    // the jumping model's orientation (the viewed craft's motion step).
    void (*hyperspace_focus)(const zrMatrix& orientation) = nullptr;
    // A line for the multiplayer trace (the anomaly records' comings and
    // goings); null when no trace is open.
    void (*mp_trace_text)(const char* line) = nullptr;
    // The wall-clock text of the debug log's jump lines; null: "".
    const char* (*time_text)() = nullptr;
    // The terrain's map zone `zone` of the planet whose surface region is
    // named `planet`: its two grid coordinates (tiles of 204,800) and the
    // planet's half extent. False when either is unknown; the finder then
    // reports it. Null: the terrain finds none (`planet_find_mzone_none`).
    bool (*planet_find_mzone)(const char* planet, const char* zone, int* grid_x, int* grid_y,
                              double* half_extent) = planet_find_mzone_none;
    // The terrain redoes its placement of the surface's objects.
    void (*planet_surface_invalidate)() = nullptr;
};

extern dynamics_imports dynamics_import;

inline int32_t dynamics_world_clock() { return dynamics_import.world_clock ? dynamics_import.world_clock() : 0; }

inline bool dynamics_network_client() { return dynamics_import.network_client && dynamics_import.network_client(); }

inline game_clock_reading dynamics_game_clock() {
    return dynamics_import.game_clock ? dynamics_import.game_clock() : game_clock_reading{};
}

inline int dynamics_periodic_timer(int k) {
    return dynamics_import.periodic_timers ? dynamics_import.periodic_timers[k] : 0;
}

inline dynamic* dynamics_player_craft() { return dynamics_import.player_craft ? dynamics_import.player_craft() : nullptr; }
