#pragma once
// The buildings, props and installations of a planet's scenes as game
// objects of the surface region: the placements near the camera become
// dynamics, each kept through a TI tag of the region (keyed by planet, zone,
// site and scene item, and a group member's number), so an object destroyed
// or hidden stays so when the ground around it is placed again or the game
// is loaded. Also which zone, site and ownership region lie under a
// position, with the HUD's short texts, and the portal objects of a site.
//
// Game positions on a surface: engine x = half + game y, engine z = half -
// game x (half: the planet's side x 102,400).
#include <cstdint>

#include "core/core.h"

struct region;
struct dynamic;
struct object_core;
struct ti_tag;
struct ded2Placement;
struct ded2Planet;
struct ded2MZone;
struct ded2Site;
struct ded2Region;

// While `owner_override` is set, new surface objects take `owner_race` and
// `owner_caste` (the site's owner a group stands on) instead of their
// zone's ownership region's; `portal_counter` counts the portal objects of
// the group being placed.
struct planet_placement_state {
    bool owner_override = false;
    int32_t owner_race = 0;
    int32_t owner_caste = 0;
    int32_t portal_counter = 0;
};
extern planet_placement_state planet_placement;

// The TI tag flag bits of surface objects (the region's tag list keeps
// 0x01 gone and 0x02 hidden across saves).
inline constexpr int32_t planet_tag_gone = 0x01;
inline constexpr int32_t planet_tag_hidden = 0x02;
inline constexpr int32_t planet_tag_created = 0x08;
inline constexpr int32_t planet_tag_not_airborne = 0x20;  // the class lacks its flag 0x20
inline constexpr int32_t planet_tag_positioned = 0x40;

// The scene objects around engine (x, z) of the loaded planet made into
// objects of `surface` (or found again through their tags). A placement
// whose model is neither an object class nor a scene group ends the
// program (its data is broken): "PTE reference to unknown object: NAME".
void planet_place_objects(region* surface, double x, double z);
// One object of a placement: found through its tag (key1, key2) or made;
// null when the tag is marked gone. `group_template` holds the placement's
// transform, `object_template` the class and (for a group member, key2 > 0)
// the member's transform within the group.
ti_tag* planet_create_surface_object(region* surface, int32_t key1, int32_t key2, const object_core& group_template,
                                     const object_core& object_template, const ded2Placement& placement);
// The template's orientation from the placement's three angles (about z by
// the second, then y by the first, then x by the third) and its position.
void planet_object_transform(object_core& object, const ded2Placement& placement);
// Degrees as a binary angle (2^32 a full turn): trunc(degrees x 11930465)
// wrapped to 32 bits; 0 for a value that is not finite.
uint32_t planet_binary_angle(float degrees);
// The first object class whose model name equals `model` without regard
// to case; the class count when none does.
int32_t class_list_index_of(const char* model);

// Half the side of `planet` in engine units (its size x 102,400).
double planet_half(const ded2Planet& planet);

// What lies under a game position of `planet` (null without one); the
// site's zone also goes to `zone` when asked for.
ded2MZone* planet_mzone_at(const vec3d& position, const ded2Planet* planet);
ded2Site* planet_site_at(const vec3d& position, const ded2Planet* planet, const ded2MZone** zone = nullptr);
ded2Region* planet_region_at(const vec3d& position, const ded2Planet* planet);
bool planet_mzone_contains(const ded2MZone* zone, const vec3d& position, const ded2Planet* planet);
bool planet_site_contains(const ded2Site* site, const vec3d& position, const ded2Planet* planet);
bool planet_region_contains(const ded2Region* owner, const vec3d& position, const ded2Planet* planet);
// The site's zone (the zone holding it in its list), or null.
ded2MZone* planet_site_zone(const ded2Site* site, const ded2Planet* planet);

// Forgets the records the texts found last and their hold-offs (the
// engine's stop; a text asked about another planet starts afresh anyway).
void planet_surface_texts_reset();

// Restarts the keep-alive of the tags of every object `object` refers to
// (goal, target, leader, tow links, station, escorted, home, the two
// landing references, turret targets and carried objects).
void planet_keep_referenced_ti_tags(dynamic* object);

// The portal objects (class "DJP.3D") of a site's scene groups: their
// game positions (at the height their group's placement gives them: the
// ground under the scene item, held at sea level, plus the item's height)
// appended at `count`, which grows by one each, never past `capacity`.
void ded2_site_portal_positions(const ded2Site* site, int& count, vec3d* positions, int capacity);
// The same for every site of the loaded planet whose scene covers `position`.
void ded2_local_portal_positions(const vec3d& position, int& count, vec3d* positions, int capacity);
// The capacity the portal menus hold.
inline constexpr int planet_portal_capacity = 8;
// The lists as the portal menus ask for them, into their arrays of
// `planet_portal_capacity`: the portals of a site, and those of the sites
// around a position of the loaded planet.
void ded2_site_portals(const ded2Site* site, int& count, vec3d* positions);
void planet_site_portals(const vec3d& position, int& count, vec3d* positions);

// The site a placement key names: the zone and site fields of a key
// (zone x 128 + site), the form the AI's site questions take; -1 none.
int planet_site_number(const ded2Site* site, const ded2Planet* planet);
// The number of the site under a game position, found in one search.
int planet_site_number_at(const vec3d& position, const ded2Planet* planet);
ded2Site* planet_site_by_number(int number, const ded2Planet* planet);
