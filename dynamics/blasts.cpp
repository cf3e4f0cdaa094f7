// Blast fragments, hit effects and damage smoke (see blasts.h).
#include "dynamics/blasts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "core/core.h"
#include "dynamics/damage.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/model_effects.h"
#include "dynamics/names.h"
#include "dynamics/object.h"
#include "dynamics/object_setup.h"
#include "dynamics/update_standins.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "render/render.h"
#include "world/world.h"

// Each hook is tested before it is called, so a program that leaves one unset goes without that
// effect.
blast_effect_imports blast_import;
bool blast_debris_enabled = true;
bool hit_effects_enabled = true;
bool (*impact_damage_fx_option)() = [] { return config.getBool("ImpactDamageFX"); };
// The clock is a replaceable function; damage_smoke takes its puff times from it.
uint32_t (*blast_system_clock)() = [] { return platform::time_ms(); };

namespace {

// Compared with twice the blast size in blast_size_class. Entry 0 is not tested, as class 0 is
// what remains when no other fits.
constexpr float blast_size_thresholds[7] = {1, 3, 12, 36, 122, 367, 1224};
constexpr int blast_fragment_base[7] = {0, 5, 10, 10, 15, 15, 15};
constexpr uint32_t blast_ballistic = 0x200000;
constexpr uint32_t blast_tumbling = 0x10000;
constexpr int32_t blast_asteroid_lifetime = 3000;

struct blast_class_cache {
    bool looked = false;
    int frag[7] = {};
    int asteroid[6] = {};
};
blast_class_cache& blast_classes() {
    static blast_class_cache cache;
    return cache;
}

// The flag is set before the searches, so a missing class is remembered as 0 and not looked up
// again until blast_classes_reset. The asteroid names run from ASTEROID13 to ASTEROID18.
void blast_look_up_classes() {
    blast_class_cache& c = blast_classes();
    if (c.looked) return;
    c.looked = true;
    char name[32];
    for (int i = 0; i < 7; ++i) {
        std::snprintf(name, sizeof name, "FRAG%d", i);
        const class_entry* e = class_lookup_by_name(name);
        c.frag[i] = e ? e->object_type : 0;
    }
    for (int i = 0; i < 6; ++i) {
        std::snprintf(name, sizeof name, "ASTEROID%d", 13 + i);
        const class_entry* e = class_lookup_by_name(name);
        c.asteroid[i] = e ? e->object_type : 0;
    }
}

bool blast_grenade_trails(int type) { return type == 30 || type == 38 || type == 40; }

// Tumbling debris: a rate, a random axis and random turns about z and y.
void blast_tumble(object_core& piece) {
    piece.flags |= blast_tumbling;
    // Gives a rate from 100000 to 299999.
    piece.tumble_rate = crt::rand() % 200000 + 100000;
    piece.tumble_axis = random_unit_vector();
    obj_transform_rotate_z(piece.transform, uint32_t(crt::rand() % 65536) * 65536u);
    obj_transform_rotate_y(piece.transform, uint32_t(crt::rand() % 65536) * 65536u);
}

// The hook decides when it is set, even if it returns null; otherwise the region of the player's
// craft is used.
region* blast_viewed_region() {
    if (dynamics_import.viewed_region) return dynamics_import.viewed_region();
    const dynamic* pc = dynamics_player_craft();
    return pc ? region_from_handle(pc->region) : nullptr;
}

zrVector blast_vector(const vec3d& v) { return {float(v.x), float(v.y), float(v.z)}; }

}  // namespace

// Searches from the largest class down. A size of 10 gives 20, which is above 12 but not above 36,
// so class 2. The comparison is strict: exactly 12 stays in class 1.
int blast_size_class(float s) {
    for (int k = 6; k >= 1; --k)
        if (blast_size_thresholds[k] < 2 * s) return k;
    return 0;
}

// Zero means a bad index or a class the data lacks; create_blast skips such pieces.
int blast_fragment_class(int index) {
    blast_look_up_classes();
    return index >= 0 && index < 7 ? blast_classes().frag[index] : 0;
}

int blast_asteroid_class(int index) {
    blast_look_up_classes();
    return index >= 0 && index < 6 ? blast_classes().asteroid[index] : 0;
}

// Clears the looked flag with the numbers, so the next request searches the class table again.
void blast_classes_reset() { blast_classes() = {}; }

// Throws fragments of the object's size class as shots of its region. The early returns cover
// switched-off debris, persons, a running guided weapon and definitions without fragments.
void create_blast(dynamic& object) {
    standin_record("create_blast", &object);  // the update tests follow the blast by it
    const objdef* def = object.definition();
    if (!blast_debris_enabled || !def || def->is_person()) return;
    if (damage_import.guided_weapon_running && damage_import.guided_weapon_running()) return;
    const int count = def->fragment_count();
    if (count == 0) return;
    region* r = region_from_handle(object.region);
    // The shot list is kept only while the region's group is loaded.
    if (!r || !group_from_handle(r->group)) return;

    const bool grenade = is_grenade_type(def->class_type);
    // The size sets the fragment class, the starting distance and the speeds. Grenades and heavy
    // warheads use fixed sizes in place of their radius: 5 gives class 1 and 10 gives class 2.
    float s = object.radius;
    if (grenade) s = 5;
    else if (def->is_heavy_warhead()) s = 10;
    const int k = blast_size_class(s);
    if (log_level > 0) log_printf("%s creating blast\n", full_name(&object));

    // The sign of this value chooses the speeds: zero or more gives all pieces the shared v0,
    // while -1 rolls a speed for each piece. Grenades share one speed every time, other objects in
    // three blasts out of four. At size 10, v0 runs from 5 to 42.5 and a rolled speed from 12.5 to
    // 50.
    const int common = grenade || (crt::rand() & 3) ? crt::rand() % 5 + blast_fragment_base[k] : -1;
    const float v0 = float(crt::rand() % 16 + 2) * s * 0.25f;
    const bool asteroid = def->class_type == 6;
    const bool trails = blast_grenade_trails(def->class_type);
    const bool on_surface = r->surface_kind != 0 && object.landed;

    for (int i = 0; i < 20 * count; ++i) {
        vec3d u = random_unit_vector();
        // On a surface, downward directions are mirrored upward so that pieces do not start into
        // the ground.
        if (on_surface && u.z < 0) u.z = -u.z;
        const int cls = asteroid ? blast_asteroid_class(crt::rand() % 6) : blast_fragment_class(k);
        // A data set without the fragment classes throws nothing.
        if (cls <= 0) continue;
        auto* piece = new (std::nothrow) object_core;
        if (!piece) {
            // Pieces already handed to the region stay in flight; just the rest of the blast is
            // dropped.
            memory_allocation_failed("Dyn_gen", 5147);
            return;
        }
        float v = common >= 0 ? v0 : float(crt::rand() % 16 + 5) * s * 0.25f;
        int trail = 0;  // 1 smoke, 2 fire
        piece->set_class(r, cls, &object);
        if (asteroid) {
            piece->lifetime = blast_asteroid_lifetime;
            // Replaces the speed chosen above, so asteroid pieces all leave at twice the blast
            // size.
            v = 2 * s;
        } else {
            if (trails) {
                // One piece in five trails smoke, and one in five of the others fire, so 20 and 16
                // percent. Half of the trailing pieces have their vertical part stretched up to
                // five times and live twice as long.
                if (crt::rand() % 5 == 0) trail = 1;
                else if (crt::rand() % 5 == 0) trail = 2;
                if (trail && (crt::rand() & 1) == 0) {
                    u.z *= 1 + 4.0 * crt::rand() / crt::rand_max;
                    piece->lifetime *= 2;
                }
            }
        }
        blast_tumble(*piece);
        piece->flags |= blast_ballistic;
        // The piece starts at the blast size from the centre along u. The second point passed lies
        // one u further in.
        const vec3d offset(u.x * s, u.y * s, u.z * s);
        dynamic::place_at_local_offset(&object, piece, offset, vec3d_sub(offset, u));
        const vec3d nose = piece->transform.axis(0);
        // The piece keeps the object's own velocity and adds v against its nose, so the nose must
        // be read after the placement.
        piece->velocity = vec3d(object.velocity.x - nose.x * v, object.velocity.y - nose.y * v,
                                object.velocity.z - nose.z * v);
        if (trail && blast_import.fragment_trail)
            if (zrModel* m = piece->get_model()) blast_import.fragment_trail(m, trail == 2);
        r->add_shot(piece);
    }
}

// A dedicated multiplayer server stops here unless it has a program log.
void start_smoke_grenade(dynamic& object) {
    standin_record("start_smoke_grenade", &object);
    if (damage_import.guided_weapon_running && damage_import.guided_weapon_running()) return;
    if (multiplayer_program && dedicated_server && !program_log) return;
    zrModel* m = model_handles().resolve(object.model);
    if (m && blast_import.smoke_grenade) blast_import.smoke_grenade(m);
}

// Shows a hit on an object in the viewed region. The point and direction come in world coordinates
// and are turned into the object's frame, which the sparks, the mark and the shield effect all
// use.
void shockwave(dynamic& object, const vec3d& point, const vec3d& direction, bool heavy) {
    if (!hit_effects_enabled) return;
    if (object.life != life_active && object.life != life_vanished) return;
    region* viewed = blast_viewed_region();
    if (!viewed || region_from_handle(object.region) != viewed) return;
    const objdef* def = object.definition();
    zrModel* model = model_handles().resolve(object.model);
    if (!def || !model) return;

    const vec3d at = obj_transform_unrotate(vec3d_sub(point, object.transform.origin), object.transform);
    const vec3d along = obj_transform_unrotate(direction, object.transform);

    // The shield effect is made at the first hit and its reference kept on the object, where 0
    // means not made yet. Bounds of 40 x 20 x 10 give a radius of 40 x 0.5 x 1.4 = 28 and scales
    // 1, 0.5 and 0.25. An empty box falls back to scale 1, avoiding a division by zero.
    if (object.shockwave_reference == 0 && blast_import.shield_effect) {
        zrVector lo, hi;
        model->getBounds(&lo, &hi);
        const zrVector extent(std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y), std::fabs(hi.z - lo.z));
        const float largest = std::max({extent.x, extent.y, extent.z});
        const zrVector scale = largest > 0 ? extent * (1.0f / largest) : zrVector(1, 1, 1);
        object.shockwave_reference = blast_import.shield_effect(model, largest * 0.5f * 1.4f, scale);
    }

    // Kind 1 is a weak shield: below 100, or below a quarter of its maximum, so under 250 of 1000.
    // With the shield down, the definition's hit kinds 2 and 3 give kind 2, higher ones kind 0,
    // and 1 or less shows nothing.
    int kind;
    if (object.shield_max > 0 && object.shield > 0) {
        if (!def->shows_shield_effect()) return;
        kind = object.shield < 100 || object.shield < object.shield_max / 4 ? 1 : 0;
    } else {
        const int hit = def->hit_effect_kind();
        if (hit <= 1) return;
        kind = hit <= 3 ? 2 : 0;
    }
    const char* texture = kind == 0 ? "shock8.tga" : kind == 1 ? "shock7.tga" : nullptr;
    if (kind == 2 && impact_damage_fx_option()) {
        const zrVector local = blast_vector(at), heading = blast_vector(along);
        // The big ships' hulls take larger sparks.
        const int type = def->class_type;
        model->largeShip = type == 21 || (type >= 23 && type <= 26);
        // The heading is reversed, so the sparks are given the direction back along the hit.
        if (blast_import.hit_sparks) blast_import.hit_sparks(model, local, heading * -1.0f);
        impact_mark* mark = impact_mark_append(object.impact_marks, 5867);
        if (mark) {
            // A radius of 80 gives a mark of size 10, set 0.1 further along the hit direction than
            // the point struck.
            const float r = object.radius / 8;
            const vec3d d = vec3d_normalize(along);
            mark->flags = 8;
            mark->size = r;
            mark->position = vec3d(at.x + d.x * r * 0.01, at.y + d.y * r * 0.01, at.z + d.z * r * 0.01);
            mark->kind = 2;
            mark->lifetime = impact_mark_hit_lifetime;
            mark->direction[0] = float(d.x), mark->direction[1] = float(d.y), mark->direction[2] = float(d.z);
            // The frame faces along the hit, so its side and up axes, scaled to the mark's size,
            // span the plane across it.
            obj_transform frame;
            obj_transform_set_direction(frame, d);
            const vec3d side = frame.axis(1), up = frame.axis(2);
            mark->axes[0] = vec3d(side.x * r, side.y * r, side.z * r);
            mark->axes[1] = vec3d(up.x * r, up.y * r, up.z * r);
        }
    }
    // Runs for kind 2 as well, with a null texture, whether or not the sparks option is on.
    if (object.shockwave_reference != 0 && blast_import.shield_trigger)
        blast_import.shield_trigger(object.shockwave_reference, blast_vector(along), heavy ? 2.0f : 0.5f, kind, texture);
}

// The subsystem mask picks the health that counts: systems for 0x18, else engines for 0x04, else
// armour. An object without a definition goes by armour.
bool smoke_blocked(const dynamic& object) {
    if (object.life != life_active) return true;
    const objdef* def = object.definition();
    const int mask = def ? def->subsystem_mask() : 0;
    if (mask & 0x18) return object.health_systems <= 0;
    if (mask & 0x04) return object.health_engines <= 0;
    return object.armour <= 0;
}

// Adds a puff of fire to a damaged object in the player's region. A remote object goes by its
// smoking bit, a local one by a condition of 49 or less, and the local one sets that same bit once
// it smokes.
void damage_smoke(dynamic& object) {
    const dynamic* pc = dynamics_player_craft();
    if (!pc || object.region != pc->region || smoke_blocked(object)) return;
    if (object.flags & object_remote) {
        if (!(object.state_bits & state_smoking)) return;
    } else if (object.condition > 49) {
        return;
    }
    const objdef* def = object.definition();
    const int type = def ? def->class_type : -1;
    const bool smokes = (type >= 2 && type <= 3) || (type >= 11 && type <= 15) || (type >= 17 && type <= 28) ||
                        type == 32 || type == 33;
    if (!smokes) return;
    const uint32_t now = blast_system_clock();
    // Here exertion holds the time of the last puff, with 0 for none yet. The unsigned difference
    // survives a clock wrap: from 4294967000 to 500 is 796 ms.
    if (object.exertion != 0 && now - uint32_t(object.exertion) < damage_smoke_period_ms) return;
    zrModel* model = model_handles().resolve(object.model);
    if (!model) return;
    // A clock reading of 0 is stored as 1, since 0 would mean no puff yet. The time is set after
    // the model check, so an object without a model does not use up its period.
    object.exertion = int32_t(now == 0 ? 1 : now);
    if (blast_import.damage_fire)
        if (zrFastParticles* fire = blast_import.damage_fire(model, zrVector(0, 0, -25), 3.0f))
            model->addFastParticles(fire);
    if (!(object.flags & object_remote)) object.state_bits |= state_smoking;
}
