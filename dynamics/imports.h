#pragma once
// What the object code needs of the subsystems above it (multiplayer,
// special effects), as a table of operations that those subsystems fill at
// start-up. A null entry answers as the single-player program without that
// subsystem would.
#include <cstdint>

struct sfx_record;
struct dynamic;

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
    // Removes the effect attachments of an object's model.
    void (*release_model_effects)(dynamic* object) = nullptr;
    // The world clock in milliseconds (creation stamps, animation starts); 0
    // while null.
    int32_t (*world_clock)() = nullptr;
    // The multiplayer program's network id for a new object (`mp_assign_id`);
    // the single-player program assigns none (null).
    int16_t (*mp_assign_id)(dynamic* object) = nullptr;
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
};

extern dynamics_imports dynamics_import;

inline int32_t dynamics_world_clock() { return dynamics_import.world_clock ? dynamics_import.world_clock() : 0; }

inline bool dynamics_network_client() { return dynamics_import.network_client && dynamics_import.network_client(); }

inline dynamic* dynamics_player_craft() { return dynamics_import.player_craft ? dynamics_import.player_craft() : nullptr; }
