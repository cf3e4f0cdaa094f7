#pragma once
// What scripts name and test: target ids, the script flag words of the
// mission ids and the condition kinds of the condition records.
//
// Target ids: 0 nothing; 1-2047 a static location by its region-wide id;
// 2048-4095 the object of that mission id; 4096 self; 4097 any full object;
// 4098 the player craft; 4099-4117 and 4124 up the object of that second id
// (4099 the carrier, 4100 a fighter, 4101 a support craft, 4102 a ground
// vehicle); 4118 self's home, 4119 its leader, 4120 its target; 4121 the
// object just detected; 4122 any derelict; 4123 any object emitting an SOS.
#include <array>
#include <cstdint>

#include "platform/platform.h"

struct object_head;
struct dynamic;
struct region;

inline constexpr int target_none = 0, target_self = 4096, target_any = 4097, target_player = 4098,
                     target_carrier = 4099, target_home = 4118, target_leader = 4119, target_target = 4120,
                     target_detected = 4121, target_derelict = 4122, target_sos = 4123;
inline constexpr int mission_id_first = 2048, mission_id_last = 4095;

// The detect handler that runs: the detecting object, the handler's offset
// from the script's start and the detected object (target id 4121). Set by
// the detection code for the handler's run and cleared when it returns.
struct script_detection_state {
    platform::handle32 detector;
    int32_t handler_offset = 0;
    platform::handle32 detected;
};
extern script_detection_state script_detection;

// The object `id` names for `self` (null for nothing). Ids that name no
// object directly are searched among the full objects of self's region, then
// of every other loaded region in list order. When nothing is found and the
// id is not 0, "SCRIPT ERROR: %s failed to locate id %d\n" goes to the
// program log.
object_head* script_resolve_target(dynamic* self, int id);
// The same, null unless the object is a full one.
dynamic* script_resolve_dynamic(dynamic* self, int id);
// Whether `other` (a full object) is what `id` names for `self`.
bool script_target_matches(const dynamic* self, const object_head* other, int id);
// A full object, or null.
dynamic* as_full_dynamic(object_head* object);

// For a full object its mission id, else the region-wide id of the location
// whose static object it is; -1 for none.
int16_t region_location_id(const region* r, const object_head* object);
// Whether a full object of the region has that mission id.
bool region_has_mission_id(const region* r, int mission_id);

// Script flag bits.
inline constexpr uint32_t flag_seen = 0x1, flag_destroyed_by = 0x2, flag_sos = 0x4, flag_crippled = 0x8,
                          flag_unused = 0x10, flag_docked = 0x20, flag_1 = 0x40, flag_picked_up = 0x8000,
                          flag_landed = 0x10000;
// One flag word per mission id 2048-4095, saved with the game.
extern std::array<uint32_t, 2048> script_flags;
// By mission id; an id outside 2048-4095 does nothing (tests give 0).
void script_flags_set(uint32_t bits, int id);
void script_flags_clear(uint32_t bits, int id);
uint32_t script_flags_test(uint32_t bits, int id);
// By target id: an id outside 2048-4095 reaches the flag word through the
// mission id of the object it resolves to.
void script_flags_set_for(uint32_t bits, dynamic* self, int id);
void script_flags_clear_for(uint32_t bits, dynamic* self, int id);
uint32_t script_flags_test_for(uint32_t bits, dynamic* self, int id);

// Condition kind 0-35 of a condition record for `self` (arguments as the
// record holds them; kind 25 takes the race kind from the low byte of
// `arg2` and the caste kind from its high byte). A kind above 35 is false.
bool script_condition_holds(dynamic* self, int kind, int16_t arg1, int16_t arg2);

// The held-item count of an object (condition 22): `dynamic::item_count`
// (tests may put another answer in its place; null: no object holds any).
extern int (*script_item_count)(const dynamic* object, int item_type);
