/*
 * Works out where a craft appears on a planet surface and puts it there. The find narrows the
 * place step by step, from base entry to zone to script point or site to scene group, and returns
 * the plan as it stands when a step fails or settles the matter. The base entry step rewrites the
 * request, and later steps compare against the names it settled. The terrain has to be loaded
 * first, because the find reads ded2CurrentPlanet; the plan's base, local points and placement are
 * then combined into one position and facing.
 */
#include "terrain/surface_start.h"

#include <cmath>
#include <string>
#include <vector>

#include <strings.h>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "terrain/ded2/camera.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/heights.h"
#include "terrain/ded2/scenes.h"
#include "terrain/ded2/window.h"
#include "terrain/surface_link.h"
#include "terrain/surface_objects.h"
#include "world/world.h"

namespace {

// Counted in each member's model; a count above zero makes the member a candidate for the start.
constexpr int16_t planet_start_waypoint_tag = 13;

// A null `b` equals nothing, so zones and scenes without a name are passed over.
bool planet_same(const std::string& a, const char* b) { return b && platform::equal_nocase(a.c_str(), b); }

// Step 4: the player's base entry (planet, zone and site names) gives the
// zone, the site and the scene file.
void planet_start_base_entry(planet_start_request& request) {
    request.scene_file.clear();
    if (request.planet.empty()) return;
    const base_entry* chosen = nullptr;
    const base_entry* first = nullptr;
    // The first unnamed row ends the table. An empty site in the request accepts the first row of
    // the right zone, while `first` keeps the planet's first row in case no zone and site fit.
    for (const base_entry& b : base_table) {
        if (!b.name || b.name->empty()) break;
        if (!planet_same(request.planet, b.name->c_str())) continue;
        if (!first) first = &b;
        if (!planet_same(request.zone, b.text1.value_or("").c_str())) continue;
        if (!request.site.empty() && !planet_same(request.site, b.text2.value_or("").c_str())) continue;
        chosen = &b;
        break;
    }
    // The fallback row replaces the zone and site asked for, so the three names written back come
    // from one row.
    if (!chosen) chosen = first;
    if (!chosen) return;
    request.zone = chosen->text1.value_or("");
    request.site = chosen->text2.value_or("");
    request.scene_file = chosen->text3.value_or("");
}

// The model and class of a scene group's member.
struct planet_member {
    // Null when the group has no model; `waypoints` is then false, so the model is not used for a
    // start. `entry` is not null in a returned member.
    zrModel* model = nullptr;
    const class_entry* entry = nullptr;
    obj_transform placement;
    bool waypoints = false;
};

std::vector<planet_member> planet_group_members(const char* name) {
    std::vector<planet_member> out;
    object_group* group = group_from_model((std::string(name) + ".3dg").c_str());
    if (!group) return out;
    // The statics list holds the members newest first: file order reversed.
    for (object_core* m = static_cast<object_core*>(head_resolve(group->statics)); m;
         m = static_cast<object_core*>(head_resolve(m->next))) {
        const object_group* model_group = group_from_handle(m->group);
        const int32_t index = class_list_index_of(model_group ? model_group->name.c_str() : nullptr);
        // class_list_index_of answers the class count when no model name matches, which this bound
        // rejects; the cast turns a negative index into a huge one, rejected too.
        if (size_t(index) >= object_class_list.size()) continue;
        planet_member member;
        member.entry = class_lookup_by_type(index);
        if (!member.entry) continue;
        member.model = group_model(model_group);
        member.placement = m->transform;
        int16_t count = 0;
        if (member.model) model_count_tags(planet_start_waypoint_tag, count, member.model);
        member.waypoints = count > 0;
        // Inserting at the front undoes the list's reversal: members met as C, B, A end up as A,
        // B, C.
        out.insert(out.begin(), member);
    }
    return out;
}

// Step 7: the site's scene groups' start waypoints; true when one was taken.
bool planet_start_scene_groups(const ded2Site& site, planet_start_request& request, planet_start_plan& plan) {
    if (!site.scene) return false;
    std::vector<std::string> groups;
    for (const ded2SceneItem* item = site.scene->items; item; item = item->next)
        if (item->def) groups.emplace_back(item->def->name);
    // First pass: the base's own scene file, a member with the start hard
    // point and its waypoints.
    for (const std::string& name : groups) {
        if (request.scene_file.empty() || !planet_same(name + ".3dg", request.scene_file.c_str())) continue;
        for (const planet_member& m : planet_group_members(name.c_str())) {
            if (!class_has_start_hardpoint(m.entry, request.planet.c_str(), nullptr)) continue;
            // The first member with the start hard point decides: without waypoints it ends this
            // pass, and the second pass gets its turn.
            if (!m.waypoints) break;
            if (restart_start_at_waypoint(m.model, nullptr, plan.start, plan.facing, false, 0)) {
                plan.placement = m.placement;
                plan.found = plan.stopped = true;
                plan.how = "scene file";
                return true;
            }
        }
        // Only the first group matching the scene file is tried, even when it gave no start.
        break;
    }
    // Second pass: any member with start waypoints, chosen at random (by the
    // choice in a shared world); a later group chooses again.
    for (const std::string& name : groups) {
        std::vector<planet_member> candidates;
        for (const planet_member& m : planet_group_members(name.c_str()))
            if (m.waypoints) candidates.push_back(m);
        if (candidates.empty()) continue;
        const int n = int(candidates.size());
        // The double remainder keeps the index within 0 to n - 1 for a negative choice too: with n
        // = 3, -1 gives 2. A choice of 7 gives member 1 and hands 7 / 3 = 2 on to the waypoint
        // search, so choices beyond the member count still differ.
        const int k = request.shared_world ? ((request.choice % n) + n) % n : crt::rand() % n;
        const planet_member& m = candidates[size_t(k)];
        if (!restart_start_at_waypoint(m.model, nullptr, plan.start, plan.facing, false, request.choice / n)) continue;
        plan.placement = m.placement;
        plan.found = plan.stopped = true;
        // There is no return here, so the last group that yields a waypoint wins over the earlier
        // ones.
        plan.how = "scene waypoint";
    }
    return plan.found;
}

// The ground at engine (x, z): the engine's origin moves there first (its
// window is built around it), then stands at that height.
float planet_start_ground(double x, double z) {
    ded2SetCamera(x, ded2Camera.height, z);
    ded2UpdateTerrain(0);
    const float ground = ded2HeightAt(x, z);
    ded2SetCamera(x, ground, z);
    return ground;
}

}  // namespace

// Without a planet or a matching zone the plan keeps its default base. Without a matching site it
// keeps the zone's centre, with `found` still false.
planet_start_plan planet_start_find(planet_start_request& request) {
    planet_start_plan plan;
    const ded2Planet* planet = ded2CurrentPlanet;
    if (!planet) return plan;
    const double T = ded2TileUnits;
    const double H = planet_half(*planet);
    planet_start_base_entry(request);
    // Step 5: the zone's centre.
    const ded2MZone* zone = nullptr;
    for (const ded2MZone* z = planet->mzones; z && !zone; z = z->next)
        if (planet_same(request.zone, z->name)) zone = z;
    if (!zone) return plan;
    const double c = zone->tileX, r = zone->tileZ;
    // Engine tile indexes become a game position, x from the row and y from the column; the half
    // tile moves from the tile's corner to its middle. With H = 4T, column 5 and row 1 give x =
    // 2.5T and y = 1.5T.
    plan.base = vec3d(-(r * T - H) - T / 2, c * T - H + T / 2, 0);
    plan.how = "zone centre";
    // Step 6: a script's start point within the zone's tile.
    if (request.script_x >= 0 && request.script_y >= 0) {
        const double x = request.script_x, y = request.script_y;
        // The script's x runs along engine z, against game x, hence the minus sign.
        plan.start = vec3d(-x, y, 0);
        int cs = 0, sn = 0;
        // The 16-bit heading moves to the top of a 32-bit binary angle: 16384 becomes 2^30, a
        // quarter turn. The results are scaled by 2^30, so the division puts the facing point 1000
        // units from the start.
        sincos_bam(cs, sn, uint32_t(request.script_heading) << 16);
        plan.facing = vec3d_add(plan.start, vec3d(1000.0 * cs / 1073741824.0, 1000.0 * sn / 1073741824.0, 0));
        const double ex = c * T + y, ez = r * T + x;
        const float ground = planet_start_ground(ex, ez);
        // The base is now the tile's corner, not its centre, because `start` already holds the
        // offset within the tile.
        plan.base = vec3d(-(r * T - H), c * T - H, ground);
        if (request.script_height_feet != 0) {
            // A positive height counts from sea level where the ground lies below it: with ground
            // at -40, 100 feet give 30.48, while ground at 50 gives 80.48.
            if (request.script_height_feet > 0 && ground < 0) plan.base.z = 0;
            plan.base.z += double(request.script_height_feet) * 0.3048;
            plan.lifted = true;
        }
        plan.found = true;
        plan.how = "script point";
        return plan;
    }
    // Step 7: the zone's site named like the player's (its scene's name).
    const ded2Site* site = nullptr;
    for (const ded2Site* s = zone->sites; s && !site; s = s->next)
        if (s->scene && planet_same(request.site, s->scene->name)) site = s;
    if (!site) return plan;
    const float ground = planet_start_ground(site->x, site->z);
    plan.base = vec3d(-(site->z - H), site->x - H, ground);
    plan.how = "site";
    // Ground below sea level: the base is held at the surface, and the craft is marked as not
    // landed.
    if (ground < 0) {
        plan.base.z = 0;
        plan.aboard = true;
    }
    // The result can be ignored, as the plan carries it: without a waypoint the craft starts at
    // the site itself.
    planet_start_scene_groups(*site, request, plan);
    return plan;
}

bool planet_surface_start(dynamic* craft, region* surface, uint32_t world_minutes, planet_start_request& request) {
    if (!craft || !surface || !planet_terrain_load(surface, world_minutes)) return false;
    const planet_start_plan plan = planet_start_find(request);
    // Entering the planet: the craft is in the surface region already; its
    // craft record learns the planet location it came down to.
    if (craft_record_of(craft)) set_planet_location(*craft, location_from_handle(surface->planet_location));
    const objdef* def = craft->definition();
    craft->cruise_speed = def ? float(def->cruise_speed) : 0.0f;
    craft->cruise_altitude = -1.0f;
    vec3d s = plan.start, u = plan.facing;
    // Only a found start is turned and moved by its placement; otherwise the craft stands at the
    // base and faces along game x.
    if (plan.found) {
        s = vec3d_add(obj_transform_rotate(s, plan.placement), plan.placement.origin);
        u = vec3d_add(obj_transform_rotate(u, plan.placement), plan.placement.origin);
    }
    const vec3d along = vec3d_normalize(vec3d_sub(u, s));
    // The craft's centre goes one radius from the start point towards the facing point: with the
    // default facing and a radius of 20 it stands at base + (20, 0, 0).
    const vec3d at = vec3d_add(vec3d_add(plan.base, s), vec3d(along.x * craft->radius, along.y * craft->radius,
                                                               along.z * craft->radius));
    craft->place_facing(at, vec3d_add(plan.base, u));
    if (plan.stopped) craft->speed = 0;
    if (plan.lifted) {
        craft->ground_bits = uint8_t(craft->ground_bits | 1u);
        craft->landed = 0;
        craft->ground_lift = float(plan.base.z);
    }
    // This never meets `lifted`, since the script branch returns before a site is looked for;
    // ground_lift is not written here.
    if (plan.aboard) {
        craft->ground_bits = uint8_t(craft->ground_bits | 1u);
        craft->landed = 0;
    }
    log_printf("Surface start (%s) at %f,%f,%f\n", plan.how, at.x, at.y, at.z);
    return true;
}
