#pragma once
// The object update step (`dynamic::update`, declared with the record) and
// what it shares with the region update: the fire request of the object
// being updated, the tow point and the program's periodic timers.
#include <cstdint>

#include "core/core.h"

struct dynamic;

// Set during an object's update by the steps that want it to fire; the
// region update clears it before each object and fires after it.
extern bool fire_request;

// Where an object towed by `tug` hangs: behind and below it at 30 degrees
// (the sum of both radii away) while it tows something, else its position.
vec3d tow_point(const dynamic& tug);

// The base distance of a tow lock: a tug holds its target only below it.
inline constexpr int tow_lock_distance = 1000;
inline constexpr int person_tow_lock_distance = 2000;
// A stranded AI craft ordered to dock dies after this long.
inline constexpr int32_t stranded_timeout_ms = 900000;
// An active AI object farther out than this on any axis is destroyed.
inline constexpr double range_limit = 53687091200.0;

// The damage-effect options ("LeakDamageFX", "ImpactDamageFX"), read from
// the configuration once a world tick: the object updates ask for them for
// every object, and a configuration look-up is a case-insensitive search.
// Both stay off until the first tick reads them, as an unread option would.
struct damage_fx_settings {
    bool leak = false;
    bool impact = false;
};
extern damage_fx_settings damage_fx;
void damage_fx_settings_read();

// The update of a copy mastered by another machine, in place of
// `dynamic::update`: its timers, effects, cloak, orbit motion, transit and
// tow links go on; its position comes from its master's messages.
void remote_update(dynamic& object, int32_t ms);
