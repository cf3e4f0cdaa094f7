#pragma once
// The game's side of the sound manager: the bridge chatter, where a bound
// object sounds relative to the camera, the loops of the player's own craft
// or body, and the weather loops. It reads the world, the scene and the craft
// records, which stand above the sound manager, and fills the manager's
// `sound_game` table when the shell starts.
#include "core/core.h"

// What the sound code reads of object dynamics, the world and the scene
// (tests put their own in). An entry left null reads as nothing, zero or
// false.
struct sound_world_view {
    dynamic* (*player_object)();          // the object the player controls
    bool (*player_in_carrier)();          // that object is the carrier
    int (*view_mode)();                   // the player's view; 31 the external views
    bool (*external_view_active)();
    int (*minute_counter)();              // game minutes elapsed
    bool (*has_model)(dynamic* object);
    float (*model_depth)(dynamic* object);  // z extent of the bounding box of the object's mesh
    // The object's position minus the scene's eye, turned into camera axes by
    // the camera frame's orientation, plus the camera frame's position.
    zrVector (*camera_position)(dynamic* object);
    zrVector (*sound_velocity)(dynamic* object);
};
extern sound_world_view sound_world;

// What sound_update_craft reads of the craft record the player controls
// (stand-in for the craft record of the world).
struct sound_craft_facts {
    dynamic* object = nullptr;
    int record_number = 0;          // among the craft records
    bool carrier = false;
    bool on_foot = false;           // the player's body
    bool ground_vehicle = false;
    int object_type = 0;            // 17 naval; 19 and 22 two kinds of fighter
    const char* class_name = "";
    bool thrust = false;            // forward or reverse thrust is on
    bool jetpack = false;           // on foot: the jetpack burns
    bool first_mount_active = false;
    bool engines_running = false;   // on foot: the suit's air supply
    bool planet_surface = false;    // the record's region is a planet surface
    bool in_water = false;          // on foot: under water, afloat or on the sea bed
};

// Once per frame: re-chooses the craft loops when one of the four remembered
// values changed, else returns at once.
void sound_update_craft(const sound_craft_facts& craft);
// Keep the weather loops running at that volume; 0 or below stops them.
void sound_wind(float level);
void sound_rain(float level);

// Points the sound manager at the game's side (the shell calls it in WinMain).
void sound_game_install();
