#pragma once
// The radar contact list: the objects of one region the player's sensors
// show, each with the palette colour every display draws it in, rebuilt on
// demand; and the target operations that pick the HUD target from it (the
// target keys, launches, docking, transitions and menus call them).
#include <cstdint>

#include "core/core.h"

struct object_core;
struct region;
struct obj_transform;

// One listed object.
struct contact_entry {
    object_core* object = nullptr;
    int16_t colour = 0;  // palette index on every display
    vec3d position;      // as last taken from the object
    int16_t screen_x = -1;  // where a display drew the blip this frame; -1 none
    int16_t screen_y = -1;
    uint8_t stale = 0;  // 1: take the position from the object again
};

inline constexpr int contact_capacity = 250;
// One block of `contact_capacity` entries from start-up to shutdown (null
// before `contact_buffer_allocate`).
extern contact_entry* contact_buffer;
// Live entries; -1 asks the next `radar_build_contacts` for a rebuild.
extern int32_t contact_count;
// The region the list was last built for.
extern region* contact_region;

// The block (idempotent) and its release; both leave the list marked stale.
void contact_buffer_allocate();
void contact_buffer_free();
// Marks the list for rebuilding (`contact_count` = -1).
void contact_list_invalidate();

// Rebuilds the list for `r` (the tactical map's region when it has one)
// when it is marked or was built for another region. True after a complete
// rebuild; false when there was nothing to do or the list filled up.
bool radar_build_contacts(region* r);
// False at once when the list is full; else `radar_add_contact`, whose
// result a full dynamic keeps in its `contact_index`; true.
bool radar_add_object(object_core* object, region* r, const obj_transform& frame, bool forced);
// Appends the object when it passes the filter (always when forced): its
// index, or -1 when rejected or the list is full.
int radar_add_contact(object_core* object, region* r, const obj_transform& frame, bool forced);
// The palette colour of an object; `flags` the filtered class flags (0 when
// none were computed).
int16_t radar_contact_color(object_core* object, uint32_t flags);
// A listed object's colour again after its state changed.
void radar_contact_index(object_core* object);
// A listed object moved to `point`: its entry is marked stale (read again
// when next used), or takes the point, raised to a person's eye.
void radar_contact_moved(dynamic* object, const vec3d& point, bool stale);

// Moves the HUD target through the list: 0 keep it while listed, 1 back
// (wraps), 2 forward (wraps), 3 back to another class (else as 1).
void radar_cycle_target(int mode);
// Targets the contact nearest the nose of the player's craft.
void radar_get_ahead_target();
// Targets the usable object nearest the nose within reach: 0 none, 1 craft
// to board, 2 station to use, 3 jump pad.
int radar_target_interactive_ahead();
// Flags of `radar_target_nearest`.
inline constexpr int nearest_from_target = 0x1;     // measure from the HUD target
inline constexpr int nearest_targeting = 0x2;       // only objects targeting the reference
inline constexpr int nearest_own_weapons = 0x8;     // the player's own missiles and mines
inline constexpr int nearest_weapons = 0x10;        // hostile missiles and mines
inline constexpr int nearest_engaging = 0x20;       // with 0x2: engaging the player
inline constexpr int nearest_skip_civil = 0x40;     // skip civil objects
// Targets the nearest contact of the class the flags choose; true when one
// was found.
bool radar_target_nearest(int flags);
