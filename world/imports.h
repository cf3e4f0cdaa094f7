#pragma once
// What the world's object lists need of the subsystems above them (HUD,
// scene, tactical map, sound, multiplayer, events), filled at start-up. A
// null entry is skipped: a program without that subsystem has nothing to
// tell.
struct dynamic;
struct object_core;
struct region;
struct vec3d;

struct world_imports {
    // The radar contact list is stale (the HUD sets its `contact_count` to -1).
    void (*contact_list_rebuild)() = nullptr;
    // The object leaves the world: the multiplayer layer announces it.
    void (*mp_object_destroyed)(object_core* object) = nullptr;
    // Its sound channels and asteroid-cell entries go.
    void (*sound_forget_object)(object_core* object) = nullptr;
    void (*asteroid_field_forget)(object_core* object) = nullptr;
    // The cockpit's pointed object, the renderer's camera object, the view
    // target (with `full`) and the tactical map's lists drop the object.
    void (*view_forget_object)(object_core* object, bool full) = nullptr;
    void (*tacops_forget_object)(object_core* object) = nullptr;
    // The tactical map's region is cleared (the world is flushed).
    void (*tacops_clear_region)() = nullptr;
    // The current script object drops the object (its events are forgotten
    // by the object code).
    void (*events_forget_object)(object_core* object) = nullptr;
    // Queues a crew radio message (channel, text, two voice files or null,
    // display time in ms, colour, priority).
    void (*radio_message_post)(int channel, const char* text, const char* voice1, const char* voice2,
                               int lifetime_ms, int colour, int priority) = nullptr;
    // The ground height at (x, y) of a planet surface region: true with the
    // height, false when the terrain has none to give.
    bool (*planet_surface_height)(const region* surface, double x, double y, float* height) = nullptr;
    // Boarders of an attack wing in `r` on a dedicated server: the multiplayer
    // layer sends them to a random boardable client craft there; false when
    // it does not (a host that runs the game takes them aboard its carrier).
    bool (*mp_send_boarders)(region* r, int race, int count) = nullptr;
    // A dedicated server's regions that its clients observe get their
    // update marks (the multiplayer layer); null: every loaded region.
    void (*mark_observed_regions)() = nullptr;
    // The local time of day (minutes 0..1439) at (x, y) of a planet
    // surface; false when the terrain cannot tell.
    bool (*planet_local_time)(const region* surface, double x, double y, int32_t* minutes) = nullptr;
    // The terrain engine's update around a position of a planet surface
    // (its tiles and heights there are made current).
    void (*planet_surface_update)(const region* surface, double x, double y) = nullptr;
    // The object of a planet surface region (`skip` passed over) whose
    // collision model holds the point; null when none does or the terrain
    // cannot tell.
    object_core* (*planet_object_at)(const region* surface, double x, double y, double z,
                                     const object_core* skip) = nullptr;
    // True for the player's craft while player damage is switched off: a
    // planet's destruction spares it.
    bool (*player_spared)(const dynamic* object) = nullptr;
    // The sun's direction in world axes (unit length) as the sky of the
    // viewed scene has it; false when there is no sky to tell.
    bool (*sun_direction)(vec3d* direction) = nullptr;
    // The HUD's missile selection after the player's craft launched from its
    // stores: the first loaded hardpoint of that missile item, else the next
    // type; or simply the next type.
    void (*hud_select_missile_type)(int item) = nullptr;
    void (*hud_cycle_missile)(int direction) = nullptr;
    // Opens the station menu of the player on foot at the screen centre (the
    // popup menus live above the world).
    void (*open_station_menu)() = nullptr;
};

extern world_imports world_import;
