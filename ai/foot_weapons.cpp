// Weapons, throwing and combat on foot (see foot_weapons.h).
#include "ai/foot_weapons.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ai/cloak_tactics.h"
#include "ai/craft_ai.h"
#include "ai/foot_control.h"
#include "ai/foot_kit.h"
#include "ai/item_manager.h"
#include "ai/person_orders.h"
#include "ai/targets.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "render/render.h"
#include "world/world.h"

namespace foot_weapons_detail {

using namespace foot_posture;

zrItemMgr* manager(const dynamic& d) { return item_manager_of(d); }
bool in_water(const dynamic& d) { return d.is_afloat() || d.is_under_water() || d.is_on_seabed(); }
bool is_player(const dynamic& d) { return &d == dynamics_player_craft(); }

float weapon_zoom_now() { return foot_control_import.weapon_zoom ? foot_control_import.weapon_zoom() : 1.0f; }

// The rows to try for the best weapon, in order.
constexpr int best_rows[] = {5, 6, 7, 10, 11, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 1, 2, 3, 4};

double dot(const vec3d& a, const vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Where a segment from `a` to `b` first meets the object, as a fraction of
// the segment, or a negative value when it misses. An object with a model
// is struck where the segment meets its faces, so a large structure whose
// sphere the line crosses blocks only where its shape truly lies in the way;
// one without is struck where the segment enters its sphere.
double segment_hit(object_core& o, const vec3d& a, const vec3d& b) {
    const vec3d ab = vec3d_sub(b, a);
    const double len2 = dot(ab, ab);
    if (len2 <= 0) return -1;
    // The sphere first: where the segment enters and leaves it. A person's
    // body stands on its feet, which lie the model's bottom offset below its
    // position (at the position without a model).
    vec3d centre = o.position;
    if (dynamic* d = o.as_dynamic(); d && d->is_person())
        centre = vec3d_add(centre, vec3d_scale(o.transform.axis(2), o.radius - d->model_bottom_offset()));
    const vec3d from_centre = vec3d_sub(a, centre);
    const double half_b = dot(from_centre, ab);
    const double c = dot(from_centre, from_centre) - double(o.radius) * o.radius;
    const double discriminant = half_b * half_b - len2 * c;
    if (discriminant < 0) return -1;
    const double root = std::sqrt(discriminant);
    const double enter = (-half_b - root) / len2, leave = (-half_b + root) / len2;
    if (enter > 1 || leave < 0) return -1;
    if (!group_from_handle(o.group)) return std::max(enter, 0.0);
    object_core probe;
    probe.radius = 0;
    probe.collision_start = a;
    probe.tick_start = b;
    if (!crash_segment_test(o, probe, o.position, true, false, 0)) return -1;
    const vec3d struck = vec3d_sub(crash_contact.point, a);
    return std::sqrt(dot(struck, struck) / len2);
}

// The model name of a thrown row.
const char* thrown_model(int row) {
    switch (row) {
        case 24: return "GRENADE_FRAG.3D";
        case 25: return "GRENADE_SMOKE.3D";
        case 26: return "GRENADE_PROX.3D";
        case 27: return "GRENADE_FLASH.3D";
        default: return "APM.3D";
    }
}

// The actions the on-foot keys call report themselves to the call record
// while it is on, so the key dispatcher's tests see what the keys asked for.
// The AI fire step calls them every tick: nothing is built while it is off.
void trace(const char* what, const dynamic& person) {
    if (standin_recording) standin_record(what, &person);
}

}  // namespace foot_weapons_detail

bool fp_firing(const dynamic& person) {
    using namespace foot_weapons_detail;
    return foot_fields(person).firing;
}

int fp_select_item(dynamic& person, int item, int mode) {
    using namespace foot_weapons_detail;
    if (standin_recording)
        trace(("fp_select_item " + std::to_string(item) + " " + std::to_string(mode)).c_str(), person);
    zrItemMgr* m = manager(person);
    if (!m) {
        // Without an item manager nothing comes into the hand.
        if (item == -1) person.item_selection = -1;
        person.item_selection_2 = item;
        return -1;
    }
    const int hand = m->held_item();
    if (fp_posture(person) == prone && hand >= 18 && hand <= 22) fp_set_posture(person, crouch);
    if (person.is_afloat() || person.is_under_water()) {
        m->select_item(-1);
        return -1;
    }
    if (item >= 24 && item <= 28) {
        person.item_selection = m->has_item(item) && person.fuse_time == 0 ? item : -1;
        return hand;
    }
    if (item == -1) person.item_selection = -1;
    const bool commander_aloft = is_player(person) && person.person_id == 0 && !person.landed && item != 23;
    if (person.maneuver == 8 || person.maneuver == 11 || item == hand || commander_aloft) return hand;
    m->select_item(item);
    if (mode >= 0 && mode != m->current_item_state()) m->next_fire_mode();
    fp_stand(person, nullptr);
    foot_fields(person).item_ready_flag = 0;
    person.item_selection_2 = item;
    return m->held_item();
}

bool fp_can_use(const zrItemMgr& items, int item, int mode) {
    using namespace foot_weapons_detail;
    if (!items.has_item(item) || mode == -1) return false;
    return items.item_count(item, mode) > 0 || items.magazines_left(item, mode) != 0;
}

int fp_select_best_weapon(dynamic& person, int) {
    using namespace foot_weapons_detail;
    zrItemMgr* m = manager(person);
    if (!m) return -1;
    if (person.in_space() && !person.landed) {
        if (fp_can_use(*m, 23, 0)) fp_select_item(person, 23, -1);
        return m->held_item();
    }
    if (in_water(person)) return fp_select_item(person, -1, -1);
    for (int row : best_rows) {
        if (!fp_can_use(*m, row, 0)) continue;
        const bool mode_zero = row == 5 || row == 6 || row == 8 || row == 9 || row == 21;
        return fp_select_item(person, row, mode_zero ? 0 : -1);
    }
    return m->held_item();
}

bool fp_throw_item(dynamic& person, bool release) {
    using namespace foot_weapons_detail;
    trace(release ? "fp_throw_item 1" : "fp_throw_item 0", person);
    zrItemMgr* m = manager(person);
    region* r = region_from_handle(person.region);
    if (person.item_selection >= 24 && person.item_selection <= 28) {
        if (!release || person.fuse_time <= 0) return true;
        const int row = person.item_selection;
        if (m) {
            // The armed item goes straight from the belt into the throw.
            m->set_ready(true);
            if (m->held_item() != row) {
                m->hand = row;
                m->weapon_motion = 0;
                m->busy = false;
            }
            int shots = 0;
            float spread = 0;
            if (m->fire(0, &shots, &spread) != 0) {
                m->set_busy(false);
                object_core* o = launch_object(r, 18, 0, nullptr, &person, 0, thrown_model(row), 1.0f, -1);
                if (dynamic* g = o ? o->as_dynamic() : nullptr) {
                    // Flat, a quarter turn about the vertical axis.
                    const vec3d at = g->position;
                    g->transform.reset();
                    g->transform.origin = at;
                    obj_transform_rotate_z(g->transform, bam_90_degrees);
                    if (row != 28) {
                        g->velocity = vec3d_scale(g->velocity, float(5000 - person.fuse_time) * 0.0002f);
                        if (row != 26) g->lifetime = person.fuse_time + 5000;
                    }
                }
            }
        }
        person.fuse_time = 0;
        person.item_selection = -1;
        return true;
    }
    if (!m) return false;
    const int hand = m->held_item();
    if (is_player(person) && hand >= 12 && hand <= 14 && weapon_zoom_now() == 1.0f) return false;
    foot_ai_fields& f = foot_fields(person);
    if (hand == 32) {
        dynamic* marked = dynamic_resolve(f.designated);
        if (marked && f.designation_lock == 0) {
            designation_timer_set(*marked, 300000);
            if (is_player(person))
                if (craft_record* c = craft_record_of(&person)) c->craft_target = head_handle(marked);
            sound_play("USE_TDU.WAV", nullptr, &person, 0, 1.0f, 0);
        }
        return false;
    }
    int shots = 0;
    float spread = 0;
    const int projectile = m->fire(m->current_item_state(), &shots, &spread);
    if (projectile == 0) return false;
    int kind = 15;
    const char* model = "SHOTs1r.3D";
    object_core* guide = nullptr;
    const char* mode_name = m->mode_name();
    if (projectile >= 302 && projectile <= 313) {
        kind = 16;
        model = mode_name;
    } else if (projectile == 314 || projectile == 315) {
        kind = 17;
        model = mode_name;
        dynamic* marked = dynamic_resolve(f.designated);
        if (marked && f.designation_lock == 0) guide = marked;
    } else if (projectile >= 335 && projectile <= 339) {
        kind = 18;
        model = mode_name;
    }
    if (!model || !*model) return false;
    object_core* shot = launch_object(r, kind, shots, guide, &person, 0, model, spread, -1);
    if (!shot) return false;
    foot_fields(person).firing = true;
    return true;
}

zrModel* fp_held_item(const dynamic& person) {
    using namespace foot_weapons_detail;
    const zrItemMgr* m = manager(person);
    const int hand = m ? m->held_item() : -1;
    return hand >= 0 && hand <= 29 ? m->body_models[hand] : nullptr;
}

bool fp_held_item_muzzle(dynamic& person, vec3d& position, vec3d& direction) {
    using namespace foot_weapons_detail;
    zrModel* item = fp_held_item(person);
    if (!item) return false;
    // The item hangs on a bone of the body: its tag is placed through its
    // own placement and every node above it, and turned from model axes into
    // the person's frame. The person's frame is the body root's own space
    // (the collision model and the placement on a deck take it so), so the
    // root's placement in the file is left out.
    zrMatrix placement = node_matrix(*item);
    for (const zrModel* node = item; node->parent && node->parent->parent && !(node->nodeFlags & 1);
         node = node->parent)
        placement = matrix_then(placement, node_matrix(*node->parent));
    vec3d a, b;
    if (!model_tag_vectors(item, a, b, TAG_GUN, placement)) return false;
    // A tag without a direction gives no line to shoot along.
    if (!(vec3d_length(vec3d_sub(b, a)) > 0)) return false;
    position = a;
    direction = b;
    return true;
}

object_core* fp_weapon_muzzle(dynamic& person) {
    using namespace foot_weapons_detail;
    trace("fp_weapon_muzzle", person);
    // The eye height is taken above the feet, which lie the model's bottom
    // offset below the person's position.
    const float eye = fp_eye_height(person) - person.model_bottom_offset();
    vec3d u(1, 0, eye), v(2, 0, eye);
    vec3d mu, mv;
    if (fp_held_item_muzzle(person, mu, mv)) {
        u = mu;
        v = mv;
    }
    vec3d along = vec3d_sub(v, u);
    if (is_player(person) && fp_current_item(person) == 0) along = obj_transform_rotate(along, wrist_aim);
    const vec3d eye_point = vec3d_add(person.position, obj_transform_rotate(u, person.transform));
    const vec3d direction = vec3d_normalize(obj_transform_rotate(along, person.transform));
    const double reach = person.in_space() ? 1000000.0 : 10000.0;
    const vec3d far_end = vec3d_add(eye_point, vec3d_scale(direction, float(reach)));
    object_core* best = nullptr;
    double best_t = 2;
    if (region* r = region_from_handle(person.region)) {
        for (dynamic* o = dynamic_resolve(r->objects); o; o = dynamic_resolve(o->next)) {
            if (o == &person || o->life != life_active) continue;
            const double t = segment_hit(*o, eye_point, far_end);
            if (t >= 0 && t < best_t) {
                best_t = t;
                best = o;
            }
        }
    }
    person.aim_point = best ? best->position : far_end;
    return best;
}

void fp_combat(dynamic& person) {
    using namespace foot_weapons_detail;
    if (person.foot_countdown_1620 > 0 || person.derelict || person.transit || person.life != life_active) return;
    if (person.cloak_state != cloak_off) return;
    foot_fields(person).firing = false;
    dynamic* target = dynamic_resolve(person.target);
    if (!target || target == &person || person.target == person.leader || target->life != life_active) return;
    const bool forced = person.order == 1 && person.goal == person.target;  // STRIKE at it
    if (!forced && !person.is_enemy(target, false)) return;
    float distance = person.surface_distance(target);
    const float radii = person.radius + target->radius;
    if (distance < 0) distance = radii;
    if (!target_in_reach(person, *target, distance) || target->cloak_state == cloak_on ||
        (target->is_person() && is_person_concealed(*target)) || is_disabled(*target) ||
        (target->state_bits & state_docked)) {
        person.goal = {};
        set_target(person, nullptr);
        return;
    }
    const objdef* def = person.definition();
    const int range = def ? def->weapon_range : 0;
    const int interval = def ? def->reload_ms : 0;
    if (distance >= float(range) || distance < radii) return;
    if (person.owner_slot >= 0) {
        const craft_record* c = craft_record_of(&person);
        if (c && !c->weapons_engaged) return;
    }
    object_core* in_line = fp_weapon_muzzle(person);
    const dynamic* leader = dynamic_resolve(person.leader);
    const bool may = in_line == target || (leader && fp_firing(*leader) && in_line != leader);
    if (!may) {
        person.foot_countdown_1620 += interval + 500;
        return;
    }
    zrItemMgr* m = manager(person);
    if (!m) return;
    if (fp_throw_item(person, false)) {
        decloak_to_fire(person);
        return;
    }
    person.foot_countdown_1620 += interval + crt::rand() % 250 + 500;
    const int hand = m->held_item();
    const int mode = m->current_item_state();
    if (hand >= 0 && m->item_count(hand, mode) == 0 && m->magazines_left(hand, mode) > 0) {
        m->reload(hand, mode, false);
    } else {
        m->set_busy(false);
        fp_select_best_weapon(person, 0);
    }
}

void player_fp_reload() {
    standin_record("player_fp_reload", nullptr);
    using namespace foot_weapons_detail;
    if (foot_control_import.reset_weapon_zoom) foot_control_import.reset_weapon_zoom();
    dynamic* body = dynamics_player_craft();
    zrItemMgr* m = body ? manager(*body) : nullptr;
    if (m && m->held_item() >= 0) m->reload(m->held_item(), m->current_item_state(), true);
}
