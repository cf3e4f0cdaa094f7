#pragma once
// Values of an object that the markers and the target operations read but
// that the object record does not carry yet: the ms left of a tag a thrown
// item placed (the on-foot items), whether a person flies instead of
// standing (the jet pack), whether an AI object is engaging the player (the
// AI persons), the landing-approach distance of a craft (the flight model),
// the fleet class of an object that may join the player's fleet (the fleet
// rules) and the phase of a sensor ping (the sensors). Each entry is filled
// by the subsystem that comes to own the value; a null entry reads 0, false
// or null, except the landing-approach distance, which reads the distance
// from the craft's hull to its landing point, and the flying flag, which
// reads the person's posture Fly (7).
#include <cstdint>

struct dynamic;
class AssetClass;

struct hud_object_field_table {
    int32_t (*tag_countdown_ms)(const dynamic& object) = nullptr;
    bool (*flying)(const dynamic& object) = nullptr;
    bool (*engaging_player)(const dynamic& object) = nullptr;
    float (*landing_approach_distance)(const dynamic& object) = nullptr;
    const AssetClass* (*fleet_asset_class)(const dynamic& object) = nullptr;
    // 0 idle, 255 a fresh ping; left unfilled (ARCHITECTURE.md: nothing
    // says what starts a ping), so it reads 0.
    uint8_t (*ping_phase)(const dynamic& object) = nullptr;
    // The level (signed) to which the object's own sensors have it
    // detected, which the ground radar's dots never show below.
    int8_t (*detection_level)(const dynamic& object) = nullptr;
};
extern hud_object_field_table hud_object_fields;

int32_t object_tag_countdown_ms(const dynamic& object);
bool object_flying(const dynamic& object);
bool object_engaging_player(const dynamic& object);
float object_landing_approach_distance(const dynamic& object);
const AssetClass* object_fleet_asset_class(const dynamic& object);
uint8_t object_ping_phase(const dynamic& object);
int8_t object_detection_level(const dynamic& object);

// The detected byte the ground radar sets on an object it swept (a
// brightness level, 0 not yet seen). Kept beside the record until it names
// the byte: `object_detected_keep` forgets every object not among `keep`
// (the region's contact list), so no entry outlives its object's listing.
uint8_t object_detected(const void* object);
void object_set_detected(const void* object, uint8_t level);
void object_detected_keep(const void* const* keep, int count);
void object_detected_reset();
