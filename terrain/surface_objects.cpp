/*
 * Turns the terrain engine's placements near a point into game objects, and tells which region,
 * map zone or site a game position lies in. planet_place_objects builds templates from each
 * placement and hands them to planet_create_surface_object, which finds or makes the object behind
 * a keyed tag, so that repeated passes do not make a live object twice. The lookups share
 * planet_locate, which turns a game position into an engine point and tile. The text functions
 * keep their last record between calls, so the caches must be reset before that planet's records
 * go away.
 */
#include "terrain/surface_objects.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "render/render.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/heights.h"
#include "terrain/ded2/placement.h"
#include "terrain/ded2/scenes.h"
#include "terrain/surface_link.h"
#include "world/world.h"

// Carries the owner override and the portal count from planet_place_objects to
// planet_create_surface_object, which has no parameters for them. Both are set up anew for each
// group.
planet_placement_state planet_placement;

namespace {

constexpr float planet_query_radius = 19200.0f;
// With the tick below this makes ten calls: the wait is counted in calls, not on a clock, so it
// lasts one second only when the text is asked for every 100 ms.
constexpr int32_t planet_text_hold_off_ms = 1000;
constexpr int32_t planet_text_tick_ms = 100;

// The engine point of a game position and its tile.
struct planet_spot {
    // Filled by planet_locate and meaningful only when it returned true. The tile is not checked
    // against the map's size, so it may be negative or past the last column.
    double ex, ez;
    int32_t column, row;
};

// Half is counted from the map's corner, so on a planet of size 4 it spans two tiles and the game
// origin falls in column 2, row 2. A null planet gives false, which lets callers pass one without
// a check of their own.
bool planet_locate(const vec3d& position, const ded2Planet* planet, planet_spot& s) {
    if (!planet) return false;
    const double half = planet_half(*planet);
    s.ex = half + position.y;
    s.ez = half - position.x;
    // Floored: a point just west or north of the map lies off it, not in
    // its first column or row.
    const double c = std::floor(s.ex / ded2TileUnits), r = std::floor(s.ez / ded2TileUnits);
    // Far off the map: no tile answers (and no int conversion overflows).
    if (!(std::fabs(c) < 1e9 && std::fabs(r) < 1e9)) return false;
    s.column = int32_t(c);
    s.row = int32_t(r);
    return true;
}

// The scene's rectangle is relative to the site, and all four edges count as inside, so a point on
// an edge shared by two sites is covered by both. A site without a scene covers nothing.
bool planet_site_covers(const ded2Site& site, double ex, double ez) {
    if (!site.scene) return false;
    const double dx = ex - site.x, dz = ez - site.z;
    return site.scene->x1 <= dx && dx <= site.scene->x2 && site.scene->z1 <= dz && dz <= site.scene->z2;
}

// Null for an index outside the table, negative ones included, so callers must test the result.
const objdef* planet_class_def(int32_t class_index) {
    return class_index >= 0 && size_t(class_index) < objdef_table.size() ? &objdef_table[size_t(class_index)] : nullptr;
}

// The last record a text function found, its hold-off and its text, for
// the planet they belong to.
template <typename Record>
struct planet_text_cache {
    // Compared by address only, as the key that ties the kept record to its planet.
    const ded2Planet* planet = nullptr;
    // Points into the planet's own list and is read on the next call, so it must not outlive that
    // list.
    const Record* kept = nullptr;
    int32_t hold_off = 0;
    char text[96] = {};
};
planet_text_cache<ded2Region> planet_owner_cache;
planet_text_cache<ded2MZone> planet_zone_cache;
planet_text_cache<ded2Site> planet_site_cache;

// Answers from the kept record while it holds the position; after a
// failed search "NONE" without searching until the hold-off has run down.
template <typename Record, typename Contains, typename Find, typename Format>
const char* planet_cached_text(planet_text_cache<Record>& cache, const vec3d& position, const ded2Planet* planet,
                               Contains contains, Find find, Format format) {
    // Another planet's record or hold-off says nothing about this one.
    if (cache.planet != planet) {
        cache = {};
        cache.planet = planet;
    }
    // Tested before the hold-off, so a position that stays inside one record costs no list search.
    // The text returned is the cache's own buffer and changes when another record is found.
    if (cache.kept && contains(cache.kept, position, planet)) return cache.text;
    if (cache.hold_off > 0) {
        // A failed search sets 1000, the next ten calls bring it down to 0 while answering "NONE",
        // and the eleventh searches again.
        cache.hold_off = std::max(0, cache.hold_off - planet_text_tick_ms);
        return "NONE";
    }
    // Reached at once when the position has just left the kept record, since a successful search
    // leaves no hold-off behind.
    const Record* found = find(position, planet);
    if (!found) {
        cache.kept = nullptr;
        cache.hold_off = planet_text_hold_off_ms;
        return "NONE";
    }
    cache.kept = found;
    // Formatted once for each record found; text that does not fit the 96 bytes is cut short by
    // snprintf.
    format(*found, cache.text, sizeof cache.text);
    return cache.text;
}

// Goes from the object's handle to its tag through keyed_record, the link
// planet_create_surface_object sets. Handles that resolve to no object, and objects without a tag,
// are passed over.
void planet_keep_alive(platform::handle32 h) {
    const object_core* o = dynamic_resolve(h);
    if (!o) return;
    if (ti_tag* tag = ti_tag_from_handle(o->keyed_record)) tag->keep_alive();
}

// The portal members of scene group `item` (".3dg" appended) placed at the
// site; false when the file yields no group.
bool planet_group_portals(const ded2Site& site, const ded2SceneItem& item, int& count, vec3d* positions,
                          int capacity) {
    // The portal class index is checked here because it picks the name in object_class_list that
    // members are matched against below.
    if (djp_class < 0 || size_t(djp_class) >= object_class_list.size() || !ded2CurrentPlanet) return false;
    const std::string file = std::string(item.def->name) + ".3dg";
    object_group* group = group_from_model(file.c_str());
    if (!group) return false;
    const double half = planet_half(*ded2CurrentPlanet);
    // The group stands where its placement puts it: on the ground under the
    // item (at sea level over water, unless the scene may stand below it)
    // and the item's height above that. A portal listed at height 0 would
    // send the player under the ground or up into the air.
    float ground = ded2HeightAt(site.x + item.x, site.z + item.z);
    if (site.scene->flags != 1 && ground < 0) ground = 0;
    const double base = double(ground) + double(item.y);
    const std::string& portal = object_class_list[size_t(djp_class)].name;
    for (object_core* m = static_cast<object_core*>(head_resolve(group->statics)); m;
         m = static_cast<object_core*>(head_resolve(m->next))) {
        const object_group* model = group_from_handle(m->group);
        if (!model || !platform::equal_nocase(model->name.c_str(), portal.c_str())) continue;
        // A full array also counts as success, so the caller stops looking through further items.
        if (count < 0 || count >= capacity) return true;
        positions[count++] = vec3d_add(vec3d(half - site.z, site.x - half, base), m->transform.origin);
    }
    // True even when no member was a portal: the result says that the group loaded, not that
    // something was added.
    return true;
}

}  // namespace

double planet_half(const ded2Planet& planet) { return double(planet.size) * (ded2TileUnits / 2); }

// A full turn is 2^32 units. 90 degrees gives 1,073,741,850, just above a quarter turn, and 360
// wraps round to 104. NaN and infinity give 0.
uint32_t planet_binary_angle(float degrees) {
    if (!std::isfinite(degrees)) return 0;
    // The product is a whole number below 2^53 for any float that counts as
    // degrees; fmod keeps it exact and inside 64 bits before the wrap.
    const double turns = std::fmod(std::trunc(double(degrees) * 11930465.0), 4294967296.0);
    // The remainder keeps the sign of the angle, and converting a negative double straight to an
    // unsigned type is undefined. Going through int64_t wraps it instead: -90 degrees becomes
    // 3,221,225,446.
    return uint32_t(int64_t(turns));
}

// Returns the list's size, not -1, when the name is null or unknown, so callers must compare the
// result with the size before they index.
int32_t class_list_index_of(const char* model) {
    const int32_t count = int32_t(object_class_list.size());
    if (!model) return count;
    for (int32_t i = 0; i < count; ++i)
        if (platform::equal_nocase(object_class_list[size_t(i)].name.c_str(), model)) return i;
    return count;
}

void planet_object_transform(object_core& object, const ded2Placement& p) {
    object.transform.reset();
    // Rotations do not commute, so the order z, y, x is part of the result. The engine's height
    // axis is its second one, hence rotation[1] turns about the game's z.
    if (p.rotation[1] != 0) obj_transform_rotate_z(object.transform, planet_binary_angle(p.rotation[1]));
    if (p.rotation[0] != 0) obj_transform_rotate_y(object.transform, planet_binary_angle(p.rotation[0]));
    if (p.rotation[2] != 0) obj_transform_rotate_x(object.transform, planet_binary_angle(p.rotation[2]));
    const double half = ded2CurrentPlanet ? planet_half(*ded2CurrentPlanet) : 0.0;
    // The inverse of planet_locate: with a half of 100, engine x 130, height 5, z 80 becomes game
    // (20, 30, 5), and locating that gives 130 and 80 again.
    object.position = vec3d(half - p.z, p.x - half, p.y);
    object.transform.origin = object.position;
}

// The pair of keys names the object for good: key1 is the placement's key, key2 is 0 for a single
// object and the member's number, from 1, within a group. Returns null without a surface or for a
// tag marked gone, otherwise the tag, whether the object was made now or stood there already.
ti_tag* planet_create_surface_object(region* surface, int32_t key1, int32_t key2, const object_core& group_template,
                                     const object_core& object_template, const ded2Placement& placement) {
    if (!surface) return nullptr;
    ti_tag* tag = surface->find_ti_tag(key1, key2);
    // Without this test a later pass over the same placement would bring an object marked gone
    // back.
    if (tag && (tag->flags & planet_tag_gone)) return nullptr;
    // A tag can outlive its object; the handle then resolves to null and the object is made again
    // under the same tag.
    dynamic* object = tag ? dynamic_resolve(tag->object) : nullptr;
    bool created = false;
    if (object) {
        tag->keep_alive();
    } else {
        if (!tag) {
            tag = new (std::nothrow) ti_tag(key1, key2, nullptr, 0);
            if (!tag) memory_allocation_failed("Zrpte2", 595);
            tag->keep_alive();
            surface->add_ti_tag(tag);
        }
        const objdef* def = planet_class_def(object_template.class_index);
        // A class without a definition is treated like one that lacks the 0x20 flag.
        if (!def || (def->class_flags & 0x20) == 0) tag->flags |= planet_tag_not_airborne;
        object = new (std::nothrow) dynamic;
        if (!object) memory_allocation_failed("Zrpte2", 607);
        object->init(surface, object_template.class_index, nullptr, false, dedicated_server != 0);
        created = true;
        // Portals of one group lead to successive entries of the class
        // table, as far as the table goes.
        if (djp_class >= 0 && object_template.class_index == djp_class) {
            const class_entry* own = class_tree_from_handle(object->class_entry);
            if (own && !class_table.empty() && own >= class_table.data() &&
                own < class_table.data() + class_table.size()) {
                // The first portal made for a group has counter 0 and keeps its own entry, the
                // second takes the one after it. An index past the table's end leaves the entry as
                // init set it.
                const size_t at = size_t(own - class_table.data()) + size_t(std::max(0, planet_placement.portal_counter));
                if (at < class_table.size()) object->class_entry = class_tree_handle(&class_table[at]);
            }
            ++planet_placement.portal_counter;
        }
        if (log_level > 2) log_printf("%s: %d,%d\n", full_name(object), key1, key2);
        object->transform = object_template.transform;
        object->velocity = {};
        surface->add_dynamic(object, nullptr);
        const ded2Region* owner = placement.region;
        int race = 0, caste = 0;
        // The override, set from a site that names both race and caste, wins over the region's
        // owner. With neither, both values stay 0.
        if (planet_placement.owner_override) {
            race = planet_placement.owner_race;
            caste = planet_placement.owner_caste;
        } else if (owner) {
            race = race_index_by_name(owner->race);
            caste = caste_index_by_name(owner->caste);
        }
        // Brought into 0..19 before the cast to uint8_t, which would otherwise turn a negative
        // index into a large one.
        if (caste >= 20 || caste < 0) caste = 0;
        object->race = uint8_t(race);
        object->caste = uint8_t(caste);
        if (log_level > 2) log_printf("%s id %d,%3d created on surface ", full_name(object), key1, key2);
        // Object and tag refer to each other by handle. The tag's side lets the next pass find
        // this object, the object's side lets planet_keep_alive reach the tag.
        tag->object = head_handle(object);
        object->keyed_record = tag->handle;
        order_stop(*object);
        if (!dedicated_server) object->flags |= 0x10000000u | 0x4000u;
    }
    // A hidden tag's object made again stands in hidden for the one
    // destroyed; a wreck the tag still names shows as the wreck it is.
    if (created && (tag->flags & planet_tag_hidden)) {
        // A class flagged 0x100000 stands in as deactivated; another class, or one without a
        // definition, as vanished.
        const objdef* def = object->definition();
        object->life = def && (def->class_flags & 0x100000) ? life_deactivated : life_vanished;
    }
    // Once positioned, a tag's stored place is final for this function: a standing object is left
    // where it is now, even if it has moved since it was placed.
    if (tag->flags & planet_tag_positioned) {
        // A positioned object made again (its record was dropped while its
        // tag lived on) returns to where it stood.
        if (created) object->set_position(tag->position);
        return tag;
    }
    vec3d at = group_template.position;
    // A single object comes with the same template for group and object, so composing would apply
    // its transform twice. A member at (10, 0, 0) of an unturned group at (100, 200, 5) ends up at
    // (110, 200, 5).
    if (key2 != 0) {
        obj_transform_compose(object->transform, group_template.transform, object_template.transform);
        at = vec3d_add(group_template.position, obj_transform_rotate(object_template.transform.origin,
                                                                     group_template.transform));
    }
    tag->position = at;
    if (log_level > 2) log_printf("at %f,%f,%f\n", at.x, at.y, at.z);
    // Written after the transform was copied or composed, so the final place replaces the
    // template's origin.
    object->transform.origin = at;
    object->set_position(at);
    if (created) {
        tag->flags |= planet_tag_created;
        object->ground_bits = uint8_t(object->ground_bits | 1u);
        object->ground_height = float(at.z);
    }
    // Set last: from here on later calls take the early return above and do not work out the place
    // again.
    tag->flags |= planet_tag_positioned;
    return tag;
}

// Safe to repeat while the view moves, since objects are found again by their keys. Does nothing
// without a surface or a loaded planet.
void planet_place_objects(region* surface, double x, double z) {
    if (!surface || !ded2CurrentPlanet) return;
    int32_t count = 0;
    // The flag is used up by one call. That call takes the placements already in the engine's
    // table and collects only if the table is empty; later calls collect around (x, z) each time.
    if (planet_link.place_from_engine_table) {
        planet_link.place_from_engine_table = false;
        count = ded2PlacementCount;
        if (count < 1) count = ded2CollectSiteObjects(ded2CurrentPlanet->index, x, z, planet_query_radius, ded2CollectMode);
    } else {
        count = ded2CollectSiteObjects(ded2CurrentPlanet->index, x, z, planet_query_radius, ded2CollectMode);
    }
    // The loop indexes ded2Placements, so the count is held to the table's size whichever way it
    // was obtained.
    count = std::min(count, ded2MaxPlacements);
    const double half = planet_half(*ded2CurrentPlanet);
    for (int32_t i = 0; i < count; ++i) {
        const ded2Placement& p = ded2Placements[i];
        const std::string stem = p.def ? p.def->name : "";
        const std::string model = stem + ".3D";
        if (log_level > 2) log_printf("%s Height: %f\n", model.c_str(), p.y);
        const int32_t class_index = class_list_index_of(model.c_str());
        // An index equal to the list's size means no such class. Then, or when the class's model
        // does not load, the name is tried as a group file instead.
        object_group* single = size_t(class_index) < object_class_list.size()
                                   ? group_find_or_load(object_class_list[size_t(class_index)].name.c_str())
                                   : nullptr;
        if (single) {
            object_core tmpl;
            tmpl.init_blank();
            planet_surface_template(&tmpl, surface, class_index, single, 1, 0, false);
            // Must come after the template is set up and before the object is made, which copies
            // its place and rotation from the template.
            planet_object_transform(tmpl, p);
            planet_create_surface_object(surface, p.key, 0, tmpl, tmpl, p);
            tmpl.free_model();
            continue;
        }
        const std::string scene = stem + ".3DG";
        object_group* group = group_from_model(scene.c_str());
        // A name that is neither a class model nor a group from a model list ends the program. The
        // lines below dereference group and so rely on fatal_exit not returning.
        if (!group || !(group->flags & group_from_model_list)) {
            const std::string text = "PTE reference to unknown object: " + model + "\n";
            log_printf("%s", text.c_str());
            fatal_exit(text, 1);
        }
        object_core group_tmpl;
        group_tmpl.init_blank();
        planet_surface_template(&group_tmpl, surface, 0, group, 0, 0, false);
        planet_object_transform(group_tmpl, p);
        const vec3d game(half - p.z, p.x - half, p.y);
        // Only a site with both race and caste overrides; otherwise the members take the owner of
        // the placement's region.
        if (const ded2Site* site = planet_site_at(game, ded2CurrentPlanet); site && site->race[0] && site->caste[0]) {
            planet_placement.owner_race = race_index_by_name(site->race);
            planet_placement.owner_caste = caste_index_by_name(site->caste);
            planet_placement.owner_override = true;
        }
        int32_t n = 0;
        planet_placement.portal_counter = 0;
        for (object_core* m = static_cast<object_core*>(head_resolve(group->statics)); m;
             m = static_cast<object_core*>(head_resolve(m->next))) {
            // Members without this flag are neither made nor counted, so they do not shift the
            // keys of the others.
            if (!(m->flags & 0x80000000u)) continue;
            object_group* member_group = group_from_handle(m->group);
            const int32_t member_class = class_list_index_of(member_group ? member_group->name.c_str() : nullptr);
            // A member of no class is counted (the keys stay) but not made.
            ++n;
            if (size_t(member_class) >= object_class_list.size()) continue;
            object_core member;
            member.init_blank();
            planet_surface_template(&member, surface, member_class, member_group, group_tmpl.race, group_tmpl.caste,
                                    false);
            member.transform = m->transform;
            // Still relative to the group; planet_create_surface_object turns it with the group
            // and adds the group's place.
            member.position = m->transform.origin;
            planet_create_surface_object(surface, p.key, n, group_tmpl, member, p);
            member.free_model();
        }
        // Left on, it would give this site's owner to the placements that follow, single objects
        // among them.
        planet_placement.owner_override = false;
        group_tmpl.free_model();
    }
}

// The first zone in list order on the position's tile, or null when the tile has none, the
// position is far off the map or there is no planet.
ded2MZone* planet_mzone_at(const vec3d& position, const ded2Planet* planet) {
    planet_spot s;
    if (!planet_locate(position, planet, s)) return nullptr;
    for (ded2MZone* z = planet->mzones; z; z = z->next)
        if (z->tileX == s.column && z->tileZ == s.row) return z;
    return nullptr;
}

bool planet_mzone_contains(const ded2MZone* zone, const vec3d& position, const ded2Planet* planet) {
    planet_spot s;
    return zone && planet_locate(position, planet, s) && zone->tileX == s.column && zone->tileZ == s.row;
}

// Where regions overlap, the first in the list wins.
ded2Region* planet_region_at(const vec3d& position, const ded2Planet* planet) {
    for (ded2Region* r = planet ? planet->regions : nullptr; r; r = r->next)
        if (planet_region_contains(r, position, planet)) return r;
    return nullptr;
}

// Bounds are in whole tiles and inclusive: x1 = 2 and x2 = 4 take in three columns.
bool planet_region_contains(const ded2Region* r, const vec3d& position, const ded2Planet* planet) {
    planet_spot s;
    return r && planet_locate(position, planet, s) && r->x1 <= s.column && s.column <= r->x2 && r->z1 <= s.row &&
           s.row <= r->z2;
}

ded2Site* planet_site_at(const vec3d& position, const ded2Planet* planet, const ded2MZone** zone) {
    // Cleared before the first return, so the caller gets a null zone with every null site.
    if (zone) *zone = nullptr;
    planet_spot s;
    if (!planet_locate(position, planet, s)) return nullptr;
    for (ded2MZone* z = planet->mzones; z; z = z->next) {
        // Only zones on the position's own tile are searched. If none of a zone's sites covers the
        // point, the search goes on to further zones listed for that tile.
        if (z->tileX != s.column || z->tileZ != s.row) continue;
        for (ded2Site* site = z->sites; site; site = site->next)
            if (planet_site_covers(*site, s.ex, s.ez)) {
                if (zone) *zone = z;
                return site;
            }
    }
    return nullptr;
}

// Compares no tile, unlike planet_site_at, so a site that reaches over its tile's edge still holds
// the position there.
bool planet_site_contains(const ded2Site* site, const vec3d& position, const ded2Planet* planet) {
    planet_spot s;
    return site && planet_locate(position, planet, s) && planet_site_covers(*site, s.ex, s.ez);
}

// Finds the owner by comparing addresses, so the site must be a record of this planet and not a
// copy of one.
ded2MZone* planet_site_zone(const ded2Site* site, const ded2Planet* planet) {
    for (ded2MZone* z = planet && site ? planet->mzones : nullptr; z; z = z->next)
        for (const ded2Site* s = z->sites; s; s = s->next)
            if (s == site) return z;
    return nullptr;
}

namespace {

// Zone 3, site 5 gives 389, which planet_site_by_number splits back into 389 / 128 = 3 and 389 %
// 128 = 5. This holds while site indices stay within 0..127. -1 stands for no site.
int planet_site_key(const ded2MZone* zone, const ded2Site* site) {
    return zone && site ? zone->index * 128 + site->index : -1;
}

}  // namespace

int planet_site_number(const ded2Site* site, const ded2Planet* planet) {
    return planet_site_key(planet_site_zone(site, planet), site);
}

int planet_site_number_at(const vec3d& position, const ded2Planet* planet) {
    const ded2MZone* zone = nullptr;
    const ded2Site* site = planet_site_at(position, planet, &zone);
    return planet_site_key(zone, site);
}

ded2Site* planet_site_by_number(int number, const ded2Planet* planet) {
    // Also turns away the -1 that the numbering functions give for no site.
    if (number < 0 || !planet) return nullptr;
    for (ded2MZone* z = planet->mzones; z; z = z->next) {
        if (z->index != number / 128) continue;
        for (ded2Site* s = z->sites; s; s = s->next)
            if (s->index == number % 128) return s;
    }
    return nullptr;
}

// Needed when planet records are released: the caches hold raw pointers into them, and a new
// planet at the same address would pass the planet comparison.
void planet_surface_texts_reset() {
    planet_owner_cache = {};
    planet_zone_cache = {};
    planet_site_cache = {};
}

const char* planet_region_owner_text(const vec3d& position, char separator, const ded2Planet* planet) {
    // An unowned spot gives "NONE" from the cache, so race and caste are looked up only for a
    // region that was found.
    return planet_cached_text(planet_owner_cache, position, planet, planet_region_contains, planet_region_at,
                              [separator](const ded2Region& r, char* out, size_t size) {
                                  std::snprintf(out, size, "%s%c%s", race_code(race_index_by_name(r.race)), separator,
                                                caste_code(caste_index_by_name(r.caste)));
                              });
}

const char* planet_mzone_text(const vec3d& position, const ded2Planet* planet) {
    const auto find = [](const vec3d& at, const ded2Planet* p) { return planet_mzone_at(at, p); };
    return planet_cached_text(planet_zone_cache, position, planet, planet_mzone_contains, find,
                              [](const ded2MZone& z, char* out, size_t size) {
                                  std::snprintf(out, size, "%s", platform::upper_ascii(z.name).c_str());
                              });
}

const char* planet_site_text(const vec3d& position, const ded2Planet* planet) {
    // planet_site_at takes a third argument for the zone, so the lambda gives the cache the
    // two-argument call it makes.
    const auto find = [](const vec3d& at, const ded2Planet* p) { return planet_site_at(at, p); };
    return planet_cached_text(
        planet_site_cache, position, planet, planet_site_contains, find,
        [](const ded2Site& site, char* out, size_t size) {
            std::string text = site.scene ? site.scene->name : "";
            // Scene "site_alpha" with a race coded R and a caste coded C shows as "ALPHA[R/C]". A
            // caste without a race is left out.
            if (site.race[0]) {
                text += std::string("[") + race_code(race_index_by_name(site.race));
                if (site.caste[0]) text += std::string("/") + caste_code(caste_index_by_name(site.caste));
                text += "]";
            }
            // Done before the prefix test, which compares case, so that names in lower case lose
            // their prefix too. The view below points into this string, which must not change
            // after that.
            text = platform::upper_ascii(text);
            // Scene names carry a "SCENE_" or "SITE_" prefix the HUD leaves
            // off; a name merely holding one of them stays whole.
            std::string_view shown = text;
            for (std::string_view prefix : {"SCENE_", "SITE_"})
                if (shown.starts_with(prefix)) {
                    shown.remove_prefix(prefix.size());
                    // At most one prefix goes: "SCENE_SITE_A" shows as "SITE_A".
                    break;
                }
            std::snprintf(out, size, "%.*s", int(shown.size()), shown.data());
        });
}

// Keeps the tags of the objects that d refers to alive, through its own handles, its turrets'
// targets and the objects it carries. The tag of d itself is not touched.
void planet_keep_referenced_ti_tags(dynamic* d) {
    if (!d) return;
    for (platform::handle32 h : {d->goal, d->target, d->leader, d->tow_target, d->towed_by, d->dock_station,
                                 d->escorted, d->home, d->standing_on, d->standing_on_2})
        planet_keep_alive(h);
    std::span<uint8_t> turrets = block_bytes(d->turrets);
    // The turrets are a raw byte block with one target handle in each entry. The bound keeps the
    // four-byte read inside the block, so a cut-off last entry is skipped, and an empty block
    // gives no pass.
    for (size_t at = turret_target_offset; at + 4 <= turrets.size(); at += turret_entry_bytes) {
        platform::handle32 target;
        // Copied out because the bytes need not be aligned for a handle.
        std::memcpy(&target, turrets.data() + at, sizeof target);
        planet_keep_alive(target);
    }
    // The carried objects; a damaged list ends where its links stop.
    int guard = 0;
    // The guard ends a list whose links form a loop after 4096 nodes; a link whose block is too
    // small for a node ends it sooner.
    for (platform::handle32 link = d->attached; guard < 4096; ++guard) {
        std::span<uint8_t> bytes = block_bytes(link);
        if (bytes.size() < sizeof(attachment_node)) break;
        attachment_node node;
        std::memcpy(&node, bytes.data(), sizeof node);
        planet_keep_alive(node.object);
        link = node.next;
    }
}

// Appends from count onward, so the caller sets count before the first call. Stops at the first
// item whose group loads, even if that group holds no portal.
void ded2_site_portal_positions(const ded2Site* site, int& count, vec3d* positions, int capacity) {
    if (!site || !site->scene || !positions) return;
    for (const ded2SceneItem* item = site->scene->items; item; item = item->next)
        if (item->def && planet_group_portals(*site, *item, count, positions, capacity)) return;
}

void ded2_local_portal_positions(const vec3d& position, int& count, vec3d* positions, int capacity) {
    const ded2Planet* planet = ded2CurrentPlanet;
    planet_spot s;
    if (!planet_locate(position, planet, s)) return;
    // Goes through the sites of all zones, not just those on the position's tile, and appends the
    // portals of each one that covers the point until the capacity is reached.
    for (ded2MZone* z = planet->mzones; z; z = z->next)
        for (const ded2Site* site = z->sites; site; site = site->next)
            if (planet_site_covers(*site, s.ex, s.ez)) ded2_site_portal_positions(site, count, positions, capacity);
}

// The array must have room for planet_portal_capacity entries in all, including those already
// counted.
void ded2_site_portals(const ded2Site* site, int& count, vec3d* positions) {
    ded2_site_portal_positions(site, count, positions, planet_portal_capacity);
}

// Has the same demand on the array, and leaves count unchanged when no planet is loaded or no site
// covers the position.
void planet_site_portals(const vec3d& position, int& count, vec3d* positions) {
    ded2_local_portal_positions(position, count, positions, planet_portal_capacity);
}
