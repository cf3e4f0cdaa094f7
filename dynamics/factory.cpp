/*
 * Creates what a launcher sends out: gun, turret and hand shots, missiles, bay craft and people,
 * pods, cargo and objects set beside it. launch_object chooses a maker by kind; the maker finds a
 * start and a direction point, creates the object, places it, sets its motion and links it into
 * the region. Shots are plain object_core records in the region's shot list, the rest full dynamic
 * records added as objects. Placement has to come before velocity, because the velocity is taken
 * from the placed object's first axis. A maker returns null when a check fails, though a refire
 * delay may already have been charged by then.
 */
#include "dynamics/factory.h"

#include <cmath>
#include <new>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/cloak.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/jink.h"
#include "dynamics/launch_services.h"
#include "dynamics/placement.h"
#include "dynamics/names.h"
#include "dynamics/object.h"
#include "dynamics/object_setup.h"
#include "dynamics/orders.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

// The hooks to sound, radio and player aim. The code here tests a hook before calling it, so one
// left unset is skipped.
factory_imports factory_import;
// Head handle of the last missile the local player launched at a target with weapon kind 3, 4 or
// 10. Other launches leave it as it was.
platform::handle32 missile_view_object;

namespace {

constexpr const char* factory_module_stem = "Dyn_gen";
// The world tick a launcher that is not the player's waits twice more.
constexpr int world_tick_ms = 100;
// Class flag of a beam weapon: it fires no shot.
constexpr uint32_t class_beam = 0x20000;
// Launcher flag: another machine simulates it; its shots are not local.
constexpr uint32_t shot_local = 0x02000000u;
// Tag tables of a class in the definition: pairs (position, direction point).
enum tag_table { mounts, turrets, tubes, bays, pods };

// Both members are points in the launcher's own axes. The direction of fire is the second minus
// the first, so moving one without the other turns the shot.
struct tag_pair {
    vec3d position;
    vec3d direction;
};

// Tag i of a class table, when the class has that table and i is inside it.
bool class_tag(const objdef* def, tag_table table, int i, tag_pair& out) {
    // Negative indices stop here; the upper bound is tested once the table's count is known.
    if (!def || i < 0) return false;
    int16_t count = 0;
    platform::handle32 data;
    switch (table) {
    case mounts: count = def->mount_count, data = def->mount_data; break;
    case turrets: count = def->turret_count, data = def->turret_mounts; break;
    case tubes: count = def->tube_count, data = def->tube_data; break;
    case bays: count = def->bay_count, data = def->bay_data; break;
    case pods: count = def->pod_count, data = def->pod_data; break;
    }
    if (i >= count) return false;
    const vec3d* pairs = objdef_tag_pairs(data, count);
    if (!pairs) return false;
    // Positions and direction points alternate in the table: tag 3 reads elements 6 and 7.
    out.position = pairs[2 * i];
    out.direction = pairs[2 * i + 1];
    return true;
}

// Views a handle's memory block as an array of count entries. A block too small for that many
// gives null, so callers may index up to count without another check. The pointer is borrowed from
// the block and must not be freed.
template <typename T>
T* owned_array(platform::handle32 h, int count) {
    auto bytes = block_bytes(h);
    if (count <= 0 || bytes.size() < size_t(count) * sizeof(T)) return nullptr;
    return reinterpret_cast<T*>(bytes.data());
}

// For points only: the launcher's origin is added after the rotation, so a direction has to be
// formed as the difference of two converted points.
vec3d to_world(const dynamic& anchor, const vec3d& local) {
    return vec3d_add(obj_transform_rotate(local, anchor.transform), anchor.transform.origin);
}

// The class whose model file is `model` (without regard to case), searched
// from index 1; -1 none.
int class_by_model(const char* model) {
    if (!model) return -1;
    for (size_t i = 1; i < object_class_list.size(); ++i)
        if (platform::equal_nocase(object_class_list[i].name, model)) return int(i);
    return -1;
}

bool is_local_player(const object_core* o) { return o && o == dynamics_player_craft(); }

dynamic* as_full(object_core* o) { return o ? o->as_dynamic() : nullptr; }

// A shot needs a region with its group loaded (the shot list is kept only
// then); elsewhere no shot is made, rather than one nobody owns.
object_core* new_shot(region* r, int class_index, dynamic& launcher, int line) {
    if (!r || !group_from_handle(r->group) || class_index <= 0 || class_index >= objdef_count) return nullptr;
    auto* shot = new (std::nothrow) object_core;
    if (!shot) {
        memory_allocation_failed(factory_module_stem, line);
        return nullptr;
    }
    shot->set_class(r, class_index, &launcher);
    return shot;
}

// A new object of an object type the class tree knows; null for another.
dynamic* new_object(region* r, int object_type, dynamic& launcher, int line) {
    if (object_type <= 0 || object_type >= objdef_count || !class_lookup_by_type(object_type)) return nullptr;
    auto* object = new (std::nothrow) dynamic;
    if (!object) {
        memory_allocation_failed(factory_module_stem, line);
        return nullptr;
    }
    object->init(r, object_type, &launcher, false, true);
    return object;
}

// A missing class counts as speed 0, so the object then just keeps the launcher's velocity.
int speed_of(const objdef* def) { return def ? def->max_speed : 0; }
int min_speed_of(const objdef* def) { return def ? def->surface_speed : 0; }

// A shot's lifetime: the weapon range at the shot's speed.
int32_t shot_lifetime(int range, float speed) { return muldiv_sat(1000, range, float_to_int(speed)); }

// Sets the local flag unless the launcher is marked as remote.
void mark_local(object_core& shot, const dynamic& launcher) {
    if (!(launcher.flags & object_remote)) shot.flags |= shot_local;
}

void link_shot(region* r, object_core* shot) { r->add_shot(shot); }

// The anchor is passed on as a full object; a null anchor or one that is a plain shot becomes
// null.
void link_object(region* r, dynamic* object, object_core* anchor) { r->add_dynamic(object, as_full(anchor)); }

// Gives an empty text for null and for targets that are plain shots, which have no full name here.
const char* name_of(const object_core* o) {
    const dynamic* d = o ? o->as_dynamic() : nullptr;
    return d ? full_name(d) : "";
}

void log_launch(const dynamic& object, const dynamic& launcher, const object_core* target) {
    if (!program_log) return;
    if (target) {
        log_printf("%s launched from %s at %s\n", full_name(&object), full_name(&launcher), name_of(target));
    } else {
        log_printf("%s launched from %s\n", full_name(&object), full_name(&launcher));
    }
}

// The text the radio says for a message key (looked up like every crew text).
bool radio(bool (*post)(int, const char*), int slot, const char* key) {
    return post && post(slot, msgtree_lookup(key));
}

// The crew of the player's craft under fire hear of a missile: its pilot,
// else its marines; then the launching craft's pilot.
void missile_radio(object_core* target, const dynamic& launcher) {
    // Without a full object as target no message is sent at all, not even the launching pilot's.
    dynamic* aimed = as_full(target);
    if (!aimed) return;
    // The marines speak only if the pilot's message was not posted, either because its hook is
    // unset or because the hook returned false.
    if (!radio(factory_import.pilot_radio_message, aimed->owner_slot, "PILOT_DETECT_INCOMING"))
        radio(factory_import.marine_radio_message, aimed->owner_slot, "MARINE_UNDER_ATTACK");
    radio(factory_import.pilot_radio_message, launcher.owner_slot, "PILOT_MISSILE_LAUNCH");
}

void play_launch(dynamic* at, const char* name) {
    if (factory_import.play_launch) factory_import.play_launch(at, name);
}

// The steps after an object of kinds 4-7 and 9-14 is linked.
void after_object_launch(dynamic& object, dynamic& launcher) {
    cloak_interrupt(launcher);
    const objdef* def = object.definition();
    // Classes with a first spin rate start at a random angle about their x axis, so that several
    // launched together do not turn in step. The shift puts the random value in the upper 16 bits
    // of the angle.
    if (def && def->spin_rate[0] != 0) obj_transform_rotate_x(object.transform, uint32_t(crt::rand()) << 16);
    // Must follow the linking, so that the rebuild can find the new object in its region.
    if (world_import.contact_list_rebuild) world_import.contact_list_rebuild();
}

// The axis along which launched things fly. It is meaningful only after the object has been
// placed.
vec3d first_axis(const object_core& o) { return o.transform.axis(0); }

// --- kind 1 -----------------------------------------------------------------------

// The gun sound of the local player's craft by its kind.
const char* gun_sound(const dynamic& launcher) {
    // The owner slot picks the group: 0, 1 to 16, or 33 to 48; any other slot gives null and no
    // sound. Within a group the class type picks the file, so type 23 in slot 0 plays GUN8.
    const objdef* def = launcher.definition();
    const int type = def ? def->class_type : 0;
    if (launcher.owner_slot == 0) return type == 23 ? "GUN8.WAV" : "GUN7.WAV";
    if (launcher.owner_slot >= 1 && launcher.owner_slot <= 16) return type == 22 ? "GUN2.WAV" : "GUN4.WAV";
    if (launcher.owner_slot >= 33 && launcher.owner_slot <= 48) {
        const class_entry* entry = class_tree_from_handle(launcher.class_entry);
        const char* name = entry && entry->name ? entry->name.get() : "";
        const bool heavy = platform::equal_nocase(name, "WILDCAT") || platform::equal_nocase(name, "MAYHEM");
        // Both conditions are needed: a type 18 craft in slot 33 whose class name is Wildcat, in
        // any letter case, plays GUN5, while another type 18 there plays GUN6.
        return type == 18 && heavy ? "GUN5.WAV" : "GUN6.WAV";
    }
    return nullptr;
}

// The mount's muzzle among the present, unbuilt gun mounts of the selected
// set: the index-th of their muzzles, four each.
bool gun_mount_muzzle(dynamic& launcher, int index, tag_pair& muzzle, bool& mounts_in_use) {
    // Has three outcomes for fire_gun. True means a muzzle was found; false with mounts_in_use set
    // means the selected set has guns but no muzzle for this index, and nothing fires; false with
    // it clear means the class's own mount tag is used.
    const int set = launcher.gun_weapon_set;
    mounts_in_use = false;
    if (set < 0 || set > 2) return false;
    for (int b = 0; b < 4; ++b) {
        // Each set owns four consecutive mounts: set 1 covers mounts 4 to 7.
        const gun_mount& m = launcher.gun_mounts[4 * set + b];
        if (m.present && !m.built) mounts_in_use = true;
    }
    if (!mounts_in_use) return false;
    int found = 0;
    for (int b = 0; b < 4; ++b) {
        const int mount = 4 * set + b;
        if (!launcher.gun_mounts[mount].present) continue;
        for (int k = 0; k < 4; ++k) {
            vec3d p, d;
            // Muzzles without tag vectors are passed over and do not count. If the first mount has
            // two muzzles, index 2 is the first muzzle of the next mount.
            if (!gun_mount_tag_vectors(launcher, mount, k, p, d)) continue;
            if (found++ == index) {
                muzzle = {p, d};
                return true;
            }
        }
    }
    return false;
}

// Guns converge on a point ahead of the cockpit line, at the target's
// distance; the player's carrier firing its ion disruptor and the player's
// ground vehicles aim along their craft record's second transform instead.
vec3d converge_point(dynamic& launcher, const objdef& def, const vec3d& muzzle, object_core* target) {
    // Returns the direction point in the launcher's axes, matching the local muzzle it is given.
    const craft_record* craft = craft_record_of(&launcher);
    const bool own_aim = (launcher.owner_slot == 0 && craft && craft->launch_state) ||
                         (launcher.owner_slot >= 33 && launcher.owner_slot <= 48);
    if (own_aim && craft) {
        const vec3d axis = craft->transform_2.axis(0);
        return vec3d_add(muzzle, vec3d_scale(axis, 10000.0f));
    }
    // The fallback distance also serves when the target is the local player's craft, so guns aimed
    // at the player do not converge at its exact range.
    float distance = 10000.0f;
    if (target && !is_local_player(target))
        distance = vec3d_length(vec3d_sub(target->position, to_world(launcher, muzzle)));
    const vec3d cockpit = objdef_cockpit_point(def);
    // Only the forward coordinate depends on the muzzle. A muzzle at (5, 3, 0) with the cockpit at
    // (2, 0, 1) and the target 400 away aims at (405, 0, 1), which draws guns on both sides toward
    // the cockpit line.
    return vec3d(muzzle.x + distance, cockpit.y, cockpit.z);
}

// Fires one class mount. A null result does not always mean that nothing happened: a beam weapon
// returns null after its beam has been recorded on the mount.
object_core* fire_gun(region* r, int index, object_core* target, dynamic& launcher) {
    const objdef* def = launcher.definition();
    tag_pair tag;
    if (!class_tag(def, mounts, index, tag)) return nullptr;
    mount_entry* mount = owned_array<mount_entry>(launcher.mounts, def->mount_count);
    if (!mount) return nullptr;
    mount += index;
    // Charged before the weapon is looked up, so later refusals still cost the delay. With a
    // reload of 300 ms the player's craft waits 300 more and any other launcher 500.
    launcher.refire_ms += def->reload_ms + (launcher.is_player_craft() ? 0 : 2 * world_tick_ms);
    const int weapon_class = mount->weapon_class;
    const objdef* weapon = objdef_from_handle(objdef_handle(weapon_class));
    if (!weapon) return nullptr;
    // A beam makes no object. The mount keeps how long it lasts and its two end points in world
    // axes, and the reach is the launcher class's weapon range.
    if (weapon->class_flags & class_beam) {
        mount->aiming_ms = weapon->lifetime_ms;
        const vec3d muzzle = to_world(launcher, tag.position);
        const vec3d direction = vec3d_normalize(vec3d_sub(to_world(launcher, tag.direction), muzzle));
        mount->muzzle = muzzle;
        mount->aim_point = vec3d_add(muzzle, vec3d_scale(direction, float(def->weapon_range)));
        std::fill(std::begin(mount->reserved_62), std::end(mount->reserved_62), uint8_t{0});
        return nullptr;
    }
    bool mounts_in_use = false;
    tag_pair muzzle;
    // Mounted guns override the class tag, both position and direction. The class tag's position
    // is kept only when no mounted gun is in use, and then its direction is replaced by the
    // converging point.
    if (gun_mount_muzzle(launcher, index, muzzle, mounts_in_use)) {
        tag = muzzle;
    } else if (mounts_in_use) {
        return nullptr;
    } else {
        tag.direction = converge_point(launcher, *def, tag.position, target);
    }
    object_core* shot = new_shot(r, weapon_class, launcher, 2489);
    if (!shot) return nullptr;
    dynamic::place_at_local_offset(&launcher, shot, tag.position, tag.direction);
    shot->cruise_speed = float(weapon->max_speed);
    // The cruise speed has to be set first, as it is the divisor: a range of 2000 at speed 500
    // gives 4000 ms.
    shot->lifetime = shot_lifetime(def->weapon_range, shot->cruise_speed);
    const vec3d axis = first_axis(*shot);
    const vec3d gun = vec3d_scale(axis, shot->cruise_speed);
    // A launcher moving backwards along the gun fires at the gun's speed alone.
    shot->velocity = vec3d_dot(launcher.velocity, axis) >= 0 ? vec3d_add(launcher.velocity, gun) : gun;
    link_shot(r, shot);
    mark_local(*shot, launcher);
    const int flash = weapon->muzzle_flash_kind();
    const float size = weapon->muzzle_flash_size();
    // The weapon class must supply both a kind and a size. Kind 2 with size 15 becomes effect 5 at
    // size 1.5.
    if (flash > 0 && size > 0) launcher.add_muzzle_flash(tag.position, tag.direction, size * 0.1f, int16_t(flash + 3));
    // Only mount 0 plays the sound, so firing several mounts at once does not stack it.
    if (is_local_player(&launcher) && index == 0)
        if (const char* sound = gun_sound(launcher)) play_launch(&launcher, sound);
    if (program_log && log_level > 2) log_printf("%s gunfire\n", full_name(&launcher));
    cloak_interrupt(launcher);
    // A full object under fire starts an evasive jink; a target that is a plain shot is left
    // alone.
    if (dynamic* aimed = as_full(target)) start_jink(*aimed);
    return shot;
}

// --- kinds 2 and 3 ------------------------------------------------------------------

object_core* fire_turret(region* r, int kind, int index, object_core* target, dynamic& launcher) {
    // Fires one turret, either straight ahead along the launcher's axis or at the point where the
    // shot meets a moving target. Refusals come before the shot is allocated, so no unlinked shot
    // is left behind.
    const objdef* def = launcher.definition();
    tag_pair tag;
    if (!class_tag(def, turrets, index, tag)) return nullptr;
    turret_entry* turret = owned_array<turret_entry>(launcher.turrets, def->turret_count);
    if (!turret) return nullptr;
    turret += index;
    const int weapon_class = turret->weapon_class;
    const objdef* weapon = objdef_from_handle(objdef_handle(weapon_class));
    if (!weapon) return nullptr;
    const vec3d muzzle = to_world(launcher, tag.position);
    // Only a launcher in owner slot 0 has its damage and reload scaled by its craft record; other
    // launchers use the class values unchanged.
    const craft_record* carrier = launcher.owner_slot == 0 ? craft_record_of(&launcher) : nullptr;
    const int gunnery = carrier ? carrier->second_power : 0;
    const int refire = def->reload_ms;
    const float speed = float(weapon->max_speed);
    object_core* shot = nullptr;
    if (kind == launch_turret_ahead) {
        // A readiness of 0 means this turret cannot fire ahead; launchers without a craft record
        // count as fully ready.
        const int readiness = carrier ? turret_array_efficiency(index) : 100;
        if (readiness == 0) return nullptr;
        const vec3d direction = first_axis(launcher);
        shot = new_shot(r, weapon_class, launcher, 2237);
        if (!shot) return nullptr;
        // Both points lie on one line parallel to the launcher's first axis, in world axes. The
        // shot starts 1024 units ahead of the muzzle.
        shot->place_facing(vec3d_add(muzzle, vec3d_scale(direction, 1024.0f)),
                           vec3d_add(muzzle, vec3d_scale(direction, 65536.0f)));
        shot->cruise_speed = speed;
        turret->reload_ms = refire;
        if (carrier) {
            // Power and readiness both scale the damage: 100 points at power 4 and readiness 50
            // give 100 * 6 * 50 / 1200 = 25, while power 10 at readiness 100 keeps all 100.
            shot->damage = int16_t(muldiv_sat(shot->damage, (gunnery + 2) * readiness, 1200));
            // More power also lengthens the reload: 900 ms becomes 450 at power 1 and stays 900 at
            // power 10.
            turret->reload_ms = muldiv_sat(refire, gunnery + 8, 18);
        }
    } else {
        if (!target) return nullptr;
        // Targets that are neither shots nor full objects are treated as standing still.
        const vec3d velocity = target->flags & (object_is_shot | object_is_dynamic) ? target->velocity : vec3d{};
        vec3d aim;
        double seconds = 0;
        // Yields the meeting point and the flight time in seconds; with no solution the turret
        // holds its fire.
        if (!intercept_time(&aim, seconds, target->position, velocity, muzzle, speed)) return nullptr;
        // A meeting point the weapon cannot reach in its lifetime is refused: 2.5 seconds of
        // flight needs at least 2500 ms.
        if (seconds * 1000.0 > double(weapon->lifetime_ms)) return nullptr;
        shot = new_shot(r, weapon_class, launcher, 2267);
        if (!shot) return nullptr;
        shot->place_facing(muzzle, aim);
        shot->cruise_speed = speed;
        if (carrier) {
            // The same power scale as when firing ahead, but without readiness: power 4 gives half
            // the damage.
            shot->damage = int16_t(muldiv_sat(shot->damage, gunnery + 2, 12));
            turret->reload_ms = muldiv_sat(refire, gunnery + 8, 18);
            if (factory_import.play_at) factory_import.play_at(&launcher, "GUN2.WAV");
        } else {
            turret->reload_ms = refire;
        }
        // Adds a random 0 to refire - 1 ms, so turrets that fire together drift apart. The test
        // also keeps the remainder from dividing by zero.
        if (refire > 0) turret->countdown_61 += crt::rand() % refire;
    }
    // place_facing builds orthonormal columns: nothing to re-orthonormalise.
    shot->velocity = vec3d_scale(first_axis(*shot), shot->cruise_speed);
    // Half a second is added to the time needed for the range: 3000 units at speed 1000 last 3500
    // ms.
    shot->lifetime = shot_lifetime(def->weapon_range, shot->cruise_speed) + 500;
    mark_local(*shot, launcher);
    link_shot(r, shot);
    const int flash = weapon->muzzle_flash_kind();
    const float size = weapon->turret_flash_size();
    if (flash > 0 && size > 0) launcher.add_muzzle_flash(muzzle, shot->position, size * 0.1f, int16_t(flash + 3));
    if (program_log && log_level > 1) log_printf("%s turret open fire\n", full_name(&launcher));
    cloak_interrupt(launcher);
    return shot;
}

// --- kinds 4 to 7 -------------------------------------------------------------------

dynamic* fire_missile(region* r, int index, object_core* target, dynamic& launcher, int value) {
    // The index picks the launch tube and value is the missile's object type.
    tag_pair tag;
    if (!class_tag(launcher.definition(), tubes, index, tag)) return nullptr;
    dynamic* missile = new_object(r, value, launcher, 2582);
    if (!missile) return nullptr;
    dynamic::place_at_local_offset(&launcher, missile, tag.position, tag.direction);
    const objdef* def = missile->definition();
    // The missile leaves at its class's lower speed on top of the launcher's velocity, not at its
    // maximum.
    missile->velocity = vec3d_add(launcher.velocity, vec3d_scale(first_axis(*missile), float(min_speed_of(def))));
    set_target(*missile, as_full(target));
    if (is_local_player(&launcher)) {
        const int kind = def ? def->weapon_kind : 0;
        // Stores a handle instead of a pointer, since the missile may be gone before the view is
        // next used.
        if (target && (kind == 3 || kind == 4 || kind == 10)) missile_view_object = head_handle(missile);
        play_launch(missile, "MISSILE_LAUNCH1.WAV");
    }
    if (target && is_local_player(target)) sound_queue_voice("ZRV13.WAV", 4000);
    missile_radio(target, launcher);
    link_object(r, missile, target);
    log_launch(*missile, launcher, target);
    return missile;
}

dynamic* fire_from_bay(region* r, int index, object_core* target, dynamic& launcher, int16_t person_id) {
    const objdef* def = launcher.definition();
    if (!def || def->bay_count <= 0 || index < 0) return nullptr;
    tag_pair tag;
    // Exits are shared among the craft held: with two exits, the craft at index 5 leaves by exit
    // 1. The index itself is checked against the bay capacity below.
    if (!class_tag(def, bays, index % def->bay_count, tag)) return nullptr;
    const bay_entry* craft = owned_array<bay_entry>(launcher.bay_craft, launcher.bay_capacity);
    if (!craft || index >= launcher.bay_capacity) return nullptr;
    dynamic* object = new_object(r, craft[index].craft_class, launcher, 2630);
    if (!object) return nullptr;
    // The craft leaves along the bay's exit, spread by two random turns.
    const vec3d exit = vec3d_sub(tag.direction, tag.position);
    vec3d a = random_unit_vector();
    vec3d b = random_unit_vector();
    // A random vector pointing against the exit is reversed, so the spread never pushes the start
    // or the aim back toward the bay.
    if (vec3d_dot(a, exit) < 0) a = vec3d_scale(a, -1.0f);
    if (vec3d_dot(b, exit) < 0) b = vec3d_scale(b, -1.0f);
    // The spread grows with the craft's size: at radius 10 the start shifts by 20 and the point it
    // faces by 60.
    const vec3d start = vec3d_add(tag.position, vec3d_scale(a, 2.0f * object->radius));
    const vec3d toward = vec3d_add(tag.direction, vec3d_scale(b, 6.0f * object->radius));
    dynamic::place_at_local_offset(&launcher, object, start, toward);
    if (object->is_person()) {
        // The inventory is filled before the best weapon is selected from it. People keep just the
        // launcher's velocity and are then set on the ground below their exit point.
        object->person_id = person_id;
        fp_init_inventory(*object, 0, 0, 0);
        fp_select_best_weapon(*object, 0);
        object->velocity = launcher.velocity;
        place_on_ground(*object, object->position.x, object->position.y);
    } else {
        // Craft leave at their class's maximum speed on top of the launcher's velocity.
        const float speed = float(speed_of(object->definition()));
        object->velocity = vec3d_add(launcher.velocity, vec3d_scale(first_axis(*object), speed));
    }
    set_target(*object, as_full(target));
    object->goal = head_handle(as_full(target));
    link_object(r, object, target);
    if (r && r->surface_kind != 0 && object->position.z > 0) object->ground_bits |= 1;
    log_launch(*object, launcher, target);
    return object;
}

// The index must pass three limits: the launcher's own pod count, the class's pod tags and the pod
// list of its class entry.
dynamic* fire_escape_pod(region* r, int index, dynamic& launcher) {
    tag_pair tag;
    if (index >= launcher.class_byte_1543 || !class_tag(launcher.definition(), pods, index, tag)) return nullptr;
    const class_var* list = hardpoint_find(class_tree_from_handle(launcher.class_entry), hardpoint_pods);
    const int length = hardpoint_count(list);
    if (index >= length) {
        if (program_log)
            log_printf("LAUNCH_POD from %s: bounds overflow in class list reference (%d of %d)\n",
                       full_name(&launcher), index, length);
        return nullptr;
    }
    // The list is dereferenced here, so the length check above has to stay in front of it.
    const hardpoint_entry entry = hardpoint_entry_at(*list, index);
    int type = entry.object_type;
    // A type of 0 means one of the alternatives is drawn at random. With no alternatives it stays
    // 0, which new_object refuses.
    if (type == 0 && !entry.alternatives.empty()) type = entry.alternatives[size_t(crt::rand()) % entry.alternatives.size()];
    dynamic* pod = new_object(r, type, launcher, 2729);
    if (!pod) return nullptr;
    dynamic::place_at_local_offset(&launcher, pod, tag.position, tag.direction);
    // The launcher's speed is added as a plain number along the pod's own axis, so the pod flies
    // straight out of its tag whatever way the launcher moves: 300 plus a cruise speed of 50 gives
    // 350.
    const float speed = vec3d_length(launcher.velocity) + pod->cruise_speed;
    pod->velocity = vec3d_scale(first_axis(*pod), speed);
    link_object(r, pod, &launcher);
    if (program_log) log_printf("%s launched escape unit\n", full_name(&launcher));
    return pod;
}

// The index picks the pod tag and value is the type of the object released, which starts at its
// class's lower speed.
dynamic* fire_pod_object(region* r, int index, object_core* target, dynamic& launcher, int value) {
    tag_pair tag;
    if (!class_tag(launcher.definition(), pods, index, tag)) return nullptr;
    dynamic* object = new_object(r, value, launcher, 2558);
    if (!object) return nullptr;
    dynamic::place_at_local_offset(&launcher, object, tag.position, tag.direction);
    object->velocity =
        vec3d_add(launcher.velocity, vec3d_scale(first_axis(*object), float(min_speed_of(object->definition()))));
    set_target(*object, as_full(target));
    link_object(r, object, target);
    if (program_log) log_printf("%s launched from %s\n", full_name(object), full_name(&launcher));
    return object;
}

// --- kinds 9 to 14 ------------------------------------------------------------------

dynamic* place_beside(region* r, int kind, const char* model, dynamic& launcher, int16_t person_id) {
    const int type = class_by_model(model);
    if (type < 0) return nullptr;
    dynamic* object = new_object(r, type, launcher, 2752);
    if (!object) return nullptr;
    // The sum of the radii lets the two bounding spheres just touch: 40 and 5 put the centres 45
    // apart.
    const float d = launcher.radius + object->radius;
    constexpr float far = 1048576.0f;
    static const float sides[4][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    // Relies on the four beside kinds being consecutive and in the order of the table; any other
    // order would pick the wrong side or read outside it.
    const float* side = sides[kind - launch_beside_right];
    dynamic::place_at_local_offset(&launcher, object, vec3d(side[0] * d, side[1] * d, side[2] * d),
                                   vec3d(side[0] * far, side[1] * far, side[2] * far));
    if (object->is_person()) {
        object->person_id = person_id;
        fp_init_inventory(*object, 0, 0, 0);
        // A person set beside a landed launcher counts as landed too, with no lift and the lowest
        // ground bit cleared.
        if (launcher.landed) {
            object->ground_bits = uint8_t(object->ground_bits & ~1u);
            object->ground_lift = 0;
            object->landed = 1;
        }
    }
    object->velocity = launcher.velocity;
    link_object(r, object, &launcher);
    if (program_log) log_printf("%s created\n", full_name(object));
    return object;
}

dynamic* throw_cargo(region* r, int kind, int index, dynamic& launcher) {
    tag_pair tag;
    // Checked against the launcher's own pod count as well as the class's pod tags, like an escape
    // pod.
    if (index >= launcher.class_byte_1543 || !class_tag(launcher.definition(), pods, index, tag)) return nullptr;
    const class_entry* entry = class_lookup_by_name(kind == launch_cargo_1 ? "CARGO1" : "CARGO2");
    if (!entry) return nullptr;
    dynamic* unit = new_object(r, entry->object_type, launcher, 2696);
    if (!unit) return nullptr;
    // Set before linking, so the unit enters the region with its caste and race already in place.
    unit->caste = 19;
    unit->race = 0;
    dynamic::place_at_local_offset(&launcher, unit, tag.position, tag.direction);
    link_object(r, unit, &launcher);
    if (program_log) log_printf("Cargo units detected\n");
    return unit;
}

// --- kinds 15 to 18 -----------------------------------------------------------------

object_core* fire_hand(region* r, int kind, int index, object_core* target, dynamic& launcher, const char* model,
                         float flash_scale) {
    const objdef* def = launcher.definition();
    // Charged first, so a model name that matches no class still costs the delay.
    launcher.refire_ms += def ? def->reload_ms : 0;
    const int class_index = class_by_model(model);
    if (class_index < 0) return nullptr;
    tag_pair muzzle;
    if (!fp_held_item_muzzle(launcher, muzzle.position, muzzle.direction)) {
        // Aimed shots, plain shots and hand objects need the held item's muzzle; a throw can do
        // without it.
        if (kind != launch_thrown) return nullptr;
        // Thrown from the eye point, ahead and to the side.
        const float eye = fp_eye_height(launcher);
        muzzle.position = vec3d(0, 0, eye);
        // Relative to the eye this is (0.7, 0.7, 0): level, and halfway between the first two
        // axes.
        muzzle.direction = vec3d(0.7f, 0.7f, eye);
    }
    // The muzzle position stays; only the direction point is replaced, and only if the hook
    // supplies one.
    if (kind == launch_hand_aimed && is_local_player(&launcher) && factory_import.player_aim_point) {
        vec3d aim;
        if (factory_import.player_aim_point(aim)) muzzle.direction = aim;
    }
    // For hand weapons the index chooses the flash, not a mount: 0 gives none, 1 to 6 give effects
    // 4 to 9, and 7 starts again at 4.
    if (index != 0)
        launcher.add_muzzle_flash(muzzle.position, muzzle.direction, flash_scale, int16_t((index - 1) % 6 + 4));
    const objdef* weapon = objdef_from_handle(objdef_handle(class_index));
    if (kind == launch_hand_aimed || kind == launch_hand_shot) {
        object_core* shot = new_shot(r, class_index, launcher, 2364);
        if (!shot) return nullptr;
        dynamic::place_at_local_offset(&launcher, shot, muzzle.position, muzzle.direction);
        shot->cruise_speed = float(speed_of(weapon));
        vec3d velocity = vec3d_add(launcher.velocity, vec3d_scale(first_axis(*shot), shot->cruise_speed));
        // Someone standing on a moving object also passes that object's velocity to the shot.
        if (const dynamic* ground = dynamic_resolve(launcher.standing_on)) velocity = vec3d_add(velocity, ground->velocity);
        shot->velocity = velocity;
        // The local player's range comes from the weapon in hand, anyone else's from the shooter's
        // own class.
        const int range = is_local_player(&launcher) ? (weapon ? weapon->weapon_range : 0) : (def ? def->weapon_range : 0);
        shot->lifetime = shot_lifetime(range, shot->cruise_speed);
        mark_local(*shot, launcher);
        link_shot(r, shot);
        if (program_log && log_level > 2) log_printf("%s gunfire\n", full_name(&launcher));
        return shot;
    }
    dynamic* object = new_object(r, class_index, launcher, 2389);
    if (!object) return nullptr;
    dynamic::place_at_local_offset(&launcher, object, muzzle.position, muzzle.direction);
    // Hand objects and throws are full objects: they start at the lower speed, carry a target and
    // raise the missile messages.
    object->velocity = vec3d_add(launcher.velocity, vec3d_scale(first_axis(*object), float(min_speed_of(weapon))));
    set_target(*object, as_full(target));
    missile_radio(target, launcher);
    link_object(r, object, target);
    log_launch(*object, launcher, target);
    return object;
}

}  // namespace

// The meaning of index and value depends on the kind, and arguments a kind does not use are
// ignored. The result is already linked into the region, so the caller must not delete it. Null
// means that no object was made.
object_core* launch_object(region* r, int kind, int index, object_core* target, dynamic* launcher, int value,
                           const char* model, float flash_scale, int16_t person_id) {
    // Every object is linked into the region: without one nothing is made.
    if (!launcher || !r) return nullptr;
    dynamic* object = nullptr;
    switch (kind) {
    // Guns, turrets and hand kinds return directly and so skip the random spin and the contact
    // list rebuild; guns and turrets interrupt the cloak themselves.
    case launch_gunfire: return fire_gun(r, index, target, *launcher);
    case launch_turret_ahead:
    case launch_turret_aimed: return fire_turret(r, kind, index, target, *launcher);
    case launch_missile: object = fire_missile(r, index, target, *launcher, value); break;
    case launch_from_bay: object = fire_from_bay(r, index, target, *launcher, person_id); break;
    case launch_escape_pod: object = fire_escape_pod(r, index, *launcher); break;
    case launch_pod_object: object = fire_pod_object(r, index, target, *launcher, value); break;
    case launch_beside_right:
    case launch_beside_left:
    case launch_beside_up:
    case launch_beside_down: object = place_beside(r, kind, model, *launcher, person_id); break;
    case launch_cargo_1:
    case launch_cargo_2: object = throw_cargo(r, kind, index, *launcher); break;
    case launch_hand_aimed:
    case launch_hand_shot:
    case launch_hand_object:
    case launch_thrown: return fire_hand(r, kind, index, target, *launcher, model, flash_scale);
    default: return nullptr;
    }
    // Runs only for an object that was made, so a failed launch does not disturb the cloak.
    if (object) after_object_launch(*object, *launcher);
    return object;
}

// Fills only the two sound hooks; radio and player aim keep the defaults of the structure. The
// result takes effect once the caller stores it in factory_import.
factory_imports factory_default_imports() {
    factory_imports imports;
    imports.play_launch = sound_play_launch;
    imports.play_at = [](dynamic* object, const char* name) { sound_play(name, nullptr, object, 0.0f, 1.0f, 0); };
    return imports;
}

// Launches from the victim in its own region with no target, value 0, no flash size and person id
// -1. A kind that produces a plain shot comes back as null, although that shot exists in the
// region.
dynamic* factory_launch_pod(dynamic& victim, int kind, int index, const char* model) {
    object_core* launched = launch_object(region_from_handle(victim.region), kind, index, nullptr, &victim, 0, model,
                                          0.0f, -1);
    return launched ? launched->as_dynamic() : nullptr;
}
