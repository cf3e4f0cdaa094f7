#pragma once
// Attack wings: the entries of each region's wing table (filled by the
// mission loader), their generation when an AG event fires, and the boarders
// a wing may bring aboard the carrier. The mission-script entry points the
// timed events call are stand-ins until the scripts land (they only record
// their calls).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/region.h"

#pragma pack(push, 1)

// One attack-wing entry of a region's wing table (`region::wings`, an owned
// block of `region::wing_count` entries).
struct wing_entry {
    int32_t period = 0;  // game minutes between two attempts
    int32_t file_value = 0;
    uint16_t chance = 0;  // out of 65535
    int16_t region = 0;   // index of the region the entry belongs to
    uint16_t race = 0;
    uint16_t caste = 0;
    int16_t class_code = 0;
    uint8_t file_bytes[3] = {};
    uint8_t boarder_mask = 0;
    uint16_t boarder_chance = 0;
};

#pragma pack(pop)

static_assert(sizeof(wing_entry) == 24 && offsetof(wing_entry, region) == 10);
static_assert(offsetof(wing_entry, boarder_chance) == 22);

// The region's wing table (null when it has none).
wing_entry* region_wings(const region& r);
// Entry `index` of region `region_index`'s table, or null.
wing_entry* region_wing(int region_index, int index);
// Gives a region a table of `count` zeroed entries (each naming the region),
// freeing an earlier one.
void region_set_wing_count(region& r, int count);

// The AG switch: wings are generated only while it is non-zero (set by the
// restart and by scripts, saved with the game).
extern int32_t ag_enabled;
// The multiplayer program's "allow_ag" setting (section "game" of
// qvsetupmp.ini), set by the multiplayer layer when it reads it; 0 until then.
extern int32_t allow_ag;

// An AG event of `entry` fired while wings come to `r`. The entry's own
// region R holding more than 16 dynamics or flagged 0x08 retries a minute
// later; otherwise the event comes back after the entry's period, and - with
// the AG switch on, the chance met, R being `r` and, in the multiplayer
// program, "allow_ag" set - a formation of the entry's class spawns near a
// location of R (one craft, one or two fighters), maybe with boarders.
// Chances are out of 65535 against one draw doubled.
void wing_generate(wing_entry* entry, region* r);
// Boarders of `race` aboard the carrier: `count` intruders at one random
// location the player's asset has (1..58, at most 58 draws), unless the
// carrier is in transit, hidden or cloaked or there is no asset; the
// carrier's boarding state takes the race when one was placed.
void spawn_intruders_aboard(int race, int count);

// The script events the timed events fire (world/script_events.h): user
// event `id`; the detection handler at `offset` of the object's script armed
// again. Each call is counted below before it runs (the latest 256 keys kept).
void script_user_event(int id);
void script_rearm_detection(dynamic* object, int offset);
struct script_standin_calls {
    int user_event = 0, rearm_detection = 0;
    int last_user_event = 0;
    std::vector<int> user_events;  // every key, in order
    dynamic* last_rearm_object = nullptr;
    int last_rearm_offset = 0;
};
extern script_standin_calls script_calls;
