#pragma once
// The per-tick update of a region's objects and shots, the weapon impact
// view it animates, the per-frame ageing of a region's objects, and the
// world tick's region steps (update marks, trail markers, updates) with the
// time skip.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/platform.h"

struct region;

// The weapon impact view: state 0 idle, 1 pulling out, 2 settling, 3
// returning (the missile flight sets 1-3); angles are 32-bit (2^32 a turn).
struct impact_view_state {
    platform::handle32 region;
    int32_t state = 0;
    float distance = 0;
    int32_t pitch = 0;
    int32_t yaw = 0;
    float target_distance = 0;
};
extern impact_view_state impact_view;
inline constexpr float impact_view_near = 152.4f;

// The player's craft's launch requests of this frame (flight controls):
// main weapon and store weapon.
inline constexpr uint8_t launch_main_weapon = 0x01;
inline constexpr uint8_t launch_store_weapon = 0x02;
extern uint8_t launch_requests;

// The diagnostics menu's switch that leaves out the collision pass.
extern bool collisions_off;
// The tactical map pauses the display updates: objects do not fade.
extern bool age_paused;
// The tick's light walks ask for the next records' fields ahead
// (world/walk_ahead.h); off, each walk waits on every record in turn (the
// former walk, the tick benchmark's reference).
extern bool region_walk_ahead;
// The update loop, the beam scan and the purge's forgetting walk also ask
// ahead for the blocks a record owns, its target's head and its model's
// effect fields (world/walk_ahead.h); off, those wait on each (the tick
// benchmark's reference).
extern bool region_update_ahead;
// The offsets in an object record of the fields the update loop reads first
// of each record (those it asks for ahead): the tick benchmark's memory
// reference reads the same lines of its stand-in records.
std::span<const size_t> update_first_reads();

// The region the local view or the tactical map looks at: the tactical
// map's region when set, else the region of the player's craft; null for
// neither.
region* viewed_region();
extern platform::handle32 tactical_map_region;

// One world tick of the region's objects and shots (`dt` the tick length;
// `drawn` false when nobody draws the region this frame), then collisions,
// the purge of the dead and the impact view.
void region_update_dynamics(int32_t dt, region& r, bool drawn);

// The world tick's steps 4 and 5: every loaded region's trail markers are
// cleared while a transition runs, else aged by one tick; the update marks
// are set (0x02 update, 0x10 and 0x40 detail). A dedicated server leaves the
// marks to the multiplayer layer (`mark_observed_regions`); until that layer
// marks them, it updates every loaded region.
void world_tick_marks(int32_t tick_ms, bool transition_running);
// The world tick's step 7: every marked region is updated, then every manned
// craft record; a dedicated server, which draws nothing, also ages every
// loaded region's objects by the tick so its dead reach the purge.
void world_tick_updates(int32_t tick_ms);
// The test-mode time skip: every object of every loaded region has its
// rebuild countdown lowered by `ms`.
void world_advance_rebuilds(int32_t ms);

inline constexpr int16_t region_update_mark = 0x02;
inline constexpr int16_t region_detail_mark = 0x10;
inline constexpr int16_t region_detail_mark_2 = 0x40;
// Crowd flags of a region, read by the AI before it launches more.
inline constexpr int16_t crowd_ai_missiles = 0x100;
inline constexpr int16_t crowd_station_missiles = 0x200;
inline constexpr int16_t crowd_carrier_missiles = 0x400;
inline constexpr int16_t crowd_persons = 0x800;
inline constexpr int16_t crowd_station_persons = 0x1000;
inline constexpr int16_t crowd_carrier_persons = 0x2000;
