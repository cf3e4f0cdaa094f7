// Kit, posture and movement of a person on foot (see foot_kit.h).
#include "ai/foot_kit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <span>
#include <string>

#include "ai/foot_control.h"
#include "ai/foot_weapons.h"
#include "ai/item_manager.h"
#include "ai/person_orders.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "render/render.h"
#include "world/world.h"

namespace foot_kit_detail {

std::map<uint32_t, foot_ai_fields> fields;

using namespace foot_posture;
enum : int { idle, walk, walk_left, walk_right, walk_back, run, run_back };

zrItemMgr* manager(const dynamic& d) { return item_manager_of(d); }

int movement_of(const dynamic& d) {
    const zrItemMgr* m = manager(d);
    return m ? m->getMotion() : -1;
}

// The class variable `number` of the person's class, or null.
const class_var* class_variable(const dynamic& d, int number) {
    const class_entry* entry = class_lookup_by_type(d.class_index);
    const class_var_node* node = entry ? class_find_var(entry, number) : nullptr;
    return node ? &node->var : nullptr;
}

bool is_number(const class_var& v) { return v.tag == class_var_number || v.tag == class_var_integer; }

// The person kind of the item manager (its jet pack and deaths): class
// variable 24 when the class gives one (0..2), else 0.
int person_kind(const dynamic& d) {
    const class_var* v = class_variable(d, 24);
    return v && is_number(*v) && v->value >= 0 && v->value <= 2 ? int(v->value) : 0;
}

void add_count(int16_t* counts, int item, int n) {
    if (item < 0 || item >= zrItemMgr::inventory_size || n <= 0) return;
    // n comes from the class data and may be near the int range: compare it
    // with the room left rather than adding first.
    counts[item] = int16_t(n >= 32767 - counts[item] ? 32767 : counts[item] + n);
}

// The items of the 18 weapon kits by symbol, the first one the kit's
// weapon; resolved once.
const std::vector<std::vector<int>>& weapon_kits() {
    static const char* const symbols[18][4] = {
        {"ITM_FPW_BMP9_RIFLE", "ITM_FPW_AMMO_DUPE"},
        {"ITM_FPW_DTR4A_RIFLE", "ITM_FPW_AMMO_DUPE2"},
        {"ITM_FPW_PL12_RIFLE", "ITM_FPW_AMMO_DUPE3"},
        {"ITM_FPW_HD4SG_SHOTGUN", "ITM_FPW_AMMO_HD4SG"},
        {"ITM_FPW_RT41_SHOTGUN", "ITM_FPW_AMMO_GPSS"},
        {"ITM_FPW_HK900_SHOTGUN", "ITM_FPW_AMMO_GPSS"},
        {"ITM_FPW_ZS10_RIFLE", "ITM_FPW_AMMO_T3CLIP", "ITM_FPW_AMMO_DUC"},
        {"ITM_FPW_ZS12_RIFLE", "ITM_FPW_AMMO_T3CLIP", "ITM_FPW_AMMO_DUC"},
        {"ITM_FPW_FG45_RIFLE", "ITM_FPW_AMMO_DUC"},
        {"ITM_FPW_GPMG_MACH_GUN", "ITM_FPW_AMMO_DUC4"},
        {"ITM_FPW_PX42_MACH_GUN", "ITM_FPW_AMMO_DUC4"},
        {"ITM_FPW_TL22_RIFLE", "ITM_FPW_AMMO_DUC3", "ITM_FPW_AMMO_T3CLIP"},
        {"ITM_FPW_XN32_RIFLE", "ITM_FPW_AMMO_DUC2", "ITM_FPW_AMMO_DUC"},
        {"ITM_FPW_LR12_LAUNCHER", "ITM_FPW_AMMO_LR12"},
        {"ITM_FPW_HORNET_LAUNCHER", "ITM_FPW_AMMO_GPR"},
        {"ITM_FPW_KLMP_LAUNCHER", "ITM_FPW_AMMO_GPR"},
        {"ITM_FPW_GLE22_LAUNCHER", "ITM_FPW_GRENADES_F", "ITM_FPW_GRENADES_S", "ITM_FPW_GRENADES_P"},
        {"ITM_FPW_A9MAG_LAUNCHER", "ITM_FPW_AMMO_GPSS"},
    };
    static const std::vector<std::vector<int>> kits = [] {
        std::vector<std::vector<int>> out(18);
        for (int k = 0; k < 18; ++k)
            for (const char* s : symbols[k])
                if (s) out[size_t(k)].push_back(item_id_from_symbol(s));
        return out;
    }();
    return kits;
}

void log_inventory(const int16_t* counts) {
    for (int item = 0; item < zrItemMgr::inventory_size; ++item) {
        if (counts[item] == 0) continue;
        const item_entry* row = item_row(item);
        log_printf("%5d:%s\n", int(counts[item]), row ? row->name : "");
    }
    log_printf("-----------------------------------------\n");
}

bool in_water(const dynamic& d) { return d.is_afloat() || d.is_under_water() || d.is_on_seabed(); }

// Starts a gait's animation looping from its first frame ("None" when the
// body has none: the manager keeps the last).
void start_gait(dynamic& d, int movement) {
    if (zrItemMgr* m = manager(d)) m->set_movement(movement);
}

}  // namespace foot_kit_detail

foot_ai_fields& foot_fields(const dynamic& person) { return foot_kit_detail::fields[head_handle(&person).raw]; }
void foot_fields_reset() { foot_kit_detail::fields.clear(); }

int fp_keep_one_kit(int16_t* counts) {
    using namespace foot_kit_detail;
    const auto& kits = weapon_kits();
    bool any = false;
    for (const auto& kit : kits) any = any || (kit[0] > 0 && counts[kit[0]] != 0);
    if (!any) return -1;
    int chosen = crt::rand() % 18;
    while (counts[kits[size_t(chosen)][0]] == 0) chosen = crt::rand() % 18;
    const auto& keep = kits[size_t(chosen)];
    auto side_arm_clip = [&](int item) {
        using namespace foot_items;
        return (item == ammo_t1clip && counts[scat1_pistol]) || (item == ammo_t2clip && counts[scat2_pistol]) ||
               (item == ammo_t3clip && (counts[m310_pistol] || counts[sp911_pistol]));
    };
    for (const auto& kit : kits)
        for (int item : kit) {
            if (item <= 0 || std::find(keep.begin(), keep.end(), item) != keep.end()) continue;
            if (side_arm_clip(item) || (item >= foot_items::grenades_first && item <= foot_items::grenades_last))
                continue;
            counts[item] = 0;
        }
    return chosen;
}

void fp_build_npc_kit(const dynamic& person, int16_t* counts) {
    using namespace foot_kit_detail;
    // List 25 names items carried once; lists 28, 27 and 26 hold {item,
    // count} structures.
    if (const class_var* list = class_variable(person, 25); list && list->tag == class_var_list)
        for (const class_var& e : list->elements)
            if (is_number(e)) add_count(counts, int(e.value), 1);
    for (int number : {28, 27, 26}) {
        const class_var* list = class_variable(person, number);
        if (!list || list->tag != class_var_list) continue;
        for (const class_var& e : list->elements) {
            if (e.tag != class_var_structure || e.elements.size() < 2) continue;
            if (!is_number(e.elements[0]) || !is_number(e.elements[1])) continue;
            add_count(counts, int(e.elements[0].value), int(e.elements[1].value));
        }
    }
    fp_keep_one_kit(counts);
}

void fp_init_inventory(dynamic& person, bool kit, uint32_t mask_low, uint32_t mask_high) {
    using namespace foot_kit_detail;
    person.air = dynamic::air_supply_ms();
    PERSON_CLASS* crew = person.person_id >= 0 ? person_by_id(person.person_id) : nullptr;
    if (zrItemMgr* m = manager(person)) {
        if (!m->body_model())
            if (zrModel* body = model_handles().resolve(person.model)) m->set_model(body);
        m->attach_to_bones();
        if (!m->owner) m->owner = &person;
        return;
    }
    zrItemMgr& m = item_manager_make(person, person_kind(person));
    if (kit) {
        m.inventory = m.own_inventory;
        m.plays_sounds = false;
        std::fill(std::begin(m.own_inventory), std::end(m.own_inventory), int16_t(0));
        for (int item = foot_items::armor_kev; item <= foot_items::gear_last; ++item) {
            const bool set = item < 322 ? (mask_low >> (item - 290)) & 1u : (mask_high >> (item - 322)) & 1u;
            if (!set) continue;
            const bool stock = (item >= foot_items::ammo_first && item <= foot_items::ammo_last) ||
                               (item >= foot_items::grenades_first && item <= foot_items::grenades_last);
            m.own_inventory[item] = int16_t(stock ? 99 : 1);
        }
    } else if (crew) {
        if (log_level > 1) {
            log_printf("--------- Inventory for person id: %2d --\n", int(person.person_id));
            log_inventory(crew->items);
        }
    } else {
        fp_build_npc_kit(person, m.own_inventory);
        if (log_level > 1) {
            log_printf("--------- Inventory for NPC Person %s ------\n", full_name(&person));
            log_inventory(m.own_inventory);
        }
    }
    m.refill(false, true);
    if (zrModel* body = model_handles().resolve(person.model)) m.set_model(body);
    m.attach_to_bones();
}

void fp_init_inventory_kit(dynamic& person, uint32_t mask_low, uint32_t mask_high) {
    using namespace foot_kit_detail;
    zrItemMgr* m = manager(person);
    if (!m) {
        fp_init_inventory(person, true, mask_low, mask_high);
        return;
    }
    if (!m->inventory) return;
    for (int item = foot_items::armor_kev; item <= foot_items::gear_last; ++item) {
        const bool set = item < 322 ? (mask_low >> (item - 290)) & 1u : (mask_high >> (item - 322)) & 1u;
        if (set && m->inventory[item] == 0) m->inventory[item] = 1;
    }
}

void fp_gear_masks(const dynamic& person, uint32_t& mask_low, uint32_t& mask_high) {
    using namespace foot_kit_detail;
    mask_low = mask_high = 0;
    const zrItemMgr* m = manager(person);
    if (!m || !m->inventory) return;
    for (int item = foot_items::armor_kev; item <= foot_items::gear_last; ++item) {
        if (m->inventory[item] == 0) continue;
        if (item < 322) mask_low |= 1u << (item - 290);
        else mask_high |= 1u << (item - 322);
    }
}

int fp_set_posture(dynamic& person, int p) {
    using namespace foot_kit_detail;
    zrItemMgr* m = manager(person);
    const int c = fp_posture(person);
    const int hand = m ? m->held_item() : -1;
    if (p == prone && hand >= 18 && hand <= 22) {
        if (person.derelict) {
            if (m) m->select_item(-1);
            return m ? m->animation : -1;
        }
        p = crouch;
    }
    if (c == dead || (p == swim && c == swim)) return m ? m->animation : -1;
    if (p == jump && (!person.landed || (c >= 3 && c <= 8))) return m ? m->animation : -1;
    if (person.landed) {
        if (person.derelict) p = prone;
    } else {
        if (person.in_space()) p = fly;
        if (p == crouch || p == prone) return m ? m->animation : -1;
    }
    if (p == c) return m ? m->animation : -1;
    if (person.landed) foot_fields(person).move_speed = 0;
    if (p == jump && person.landed) {
        // The jump vector (forward, right, up) by the gait; a run-back
        // direction counts as running back.
        const bool low = c == crouch || c == prone;
        int movement = movement_of(person);
        if (person_state(person).walk_direction == 6) movement = run_back;
        double f = 0, r = 0;
        switch (movement) {
            case walk: f = low ? 1 : 4; break;
            case walk_left: r = low ? -1 : -2; break;
            case walk_right: r = low ? 1 : 2; break;
            case walk_back: f = low ? -1 : -4; break;
            case run: f = 6; break;
            case run_back: f = -4; break;
            default: break;
        }
        const obj_transform& t = person.transform;
        person.velocity = vec3d_add(vec3d_add(vec3d_scale(t.axis(0), float(f)), vec3d_scale(t.axis(1), float(r))),
                                    vec3d_scale(t.axis(2), 6.0f));
        person.landed = 0;
        if (person.is_on_seabed()) {
            person.maneuver = 8;
            if (m) m->select_item(-1);
        }
    }
    if (p == jump || p == prone_dive) sound_play("PLAYER_JUMP.WAV", nullptr, &person, 0, 1.0f, 0);
    if (p == prone) person.contact_countdown = 5000;
    person.posture = uint8_t(p);
    if (!m) return -1;
    int a = m->set_posture(p);
    // A body without an animation for flying or wading stands.
    if (a < 0 && (p == fly || p == wade) && m->body_model()) a = m->set_posture(stand);
    if ((p == jump || p == prone_dive) && m->body_model()) m->body_model()->setAnimationFrame(0);
    return a;
}

float fp_eye_height(const dynamic& person) {
    using namespace foot_kit_detail;
    const int movement = movement_of(person);
    if (movement == run || movement == run_back) return 1.2f;
    switch (fp_posture(person)) {
        case crouch: return 0.6f;
        case prone: case swim: return 0.3f;
        case prone_dive: {
            const zrItemMgr* m = manager(person);
            const zrModel* body = m ? m->body_model() : nullptr;
            return 1.2f - 0.036f * float(body ? body->getFrame(true) : 0);
        }
        default: return 1.2f;
    }
}

void fp_stop(dynamic& person) {
    using namespace foot_kit_detail;
    foot_ai_fields& f = foot_fields(person);
    const int movement = movement_of(person);
    if (f.move_speed == 0 && movement <= idle) {
        start_gait(person, idle);
    } else {
        start_gait(person, idle);
        f.gait_hold = 1000 + crt::rand() % 1000;
    }
    f.move_speed = 0;
    person.speed = 0;
    const bool airborne = !person.landed && !person.in_space() && !in_water(person);
    person.velocity = airborne ? vec3d{0, 0, person.velocity.z} : vec3d{};
}

void fp_move(dynamic& person, int ms, object_core* followed) {
    using namespace foot_kit_detail;
    zrItemMgr* m = manager(person);
    foot_ai_fields& f = foot_fields(person);
    f.gait_hold = std::max(0, f.gait_hold - ms);
    const bool dying = m && m->death_started();
    const bool may_move = person.in_space() || person.landed || in_water(person) || person.maneuver == 15;
    if (dying || !may_move) {
        fp_stop(person);
        return;
    }
    const int posture = fp_posture(person);
    if (posture == jump || posture == prone_dive) {
        fp_turn_to_aim(person, float(ms) * 0.001f);
        fp_stop(person);
        return;
    }
    person.speed = 0;
    const double d = person.goal_distance;
    const bool afloat = person.is_afloat();
    float wanted = 0;
    int gait = walk;
    double stop_distance = 2.0, window_low = 2.5, window_high = 9.0;
    object_core* follow = followed ? followed : dynamic_resolve(person.leader);
    if (person.station_wait != 0) {
        follow = nullptr;
        wanted = 4;
    }
    const bool avoiding = person.maneuver == 15;
    if (avoiding) {
        wanted = 1.28f;
        follow = nullptr;
    }
    const dynamic* follow_person = follow && follow->is_full() ? static_cast<dynamic*>(follow)->as_dynamic() : nullptr;
    if (follow_person && follow_person->is_person()) {
        wanted = foot_fields(*follow_person).move_speed * 1.01f;
        if (wanted >= (afloat ? 3.0f : 9.0f)) gait = run;
    }
    const vec3d to_aim = vec3d_sub(steer_block.goal, person.position);
    const double ahead = vec3d_dot(to_aim, person.transform.axis(0));
    const double side = vec3d_dot(to_aim, person.transform.axis(1));
    if (d >= 12 && !(avoiding && std::fabs(side) > 3 * std::fabs(ahead))) {
        wanted = afloat ? 3.0f : 9.0f;
        gait = run;
    }
    int step = -1;  // the stepping movement, when stepping
    const float follow_speed = follow_person ? foot_fields(*follow_person).move_speed : follow ? 0.0f : 1.0f;
    if (follow && follow_speed < 0.1f && d < 12) {
        if (d >= window_low && d <= window_high) {
            step = std::fabs(side) > std::fabs(ahead) ? (side < 0 ? walk_left : walk_right)
                                                      : (ahead < 0 ? walk_back : walk);
            const int now = movement_of(person);
            if (f.move_speed == 0 || now == step) {
                wanted = 1;
                gait = step;
            }
        } else if (d < stop_distance) {
            wanted = 0;
        }
    }
    // Far off in open space a person floats towards the goal; one standing
    // on a deck (a station's ring, a carrier) runs there on its feet.
    const objdef* def = person.definition();
    const bool on_deck = person.landed != 0 || person.standing_on;
    if (person.in_space() && !afloat && !on_deck && d + (def ? def->nav_distance : 0) > 250) {
        wanted = 128;
        gait = -1;  // fly: no gait of its own
    }
    if (wanted != f.move_speed && f.gait_hold <= 0) {
        f.move_speed = wanted;
        f.gait_hold = 1000 + crt::rand() % 1000;
        if (gait >= 0) start_gait(person, wanted == 0 ? idle : gait);
    }
    const obj_transform& t = person.transform;
    const int movement = movement_of(person);
    switch (f.move_speed == 0 ? idle : movement) {
        case walk: case run: person.velocity = vec3d_scale(t.axis(0), f.move_speed); break;
        case walk_back: case run_back: person.velocity = vec3d_scale(t.axis(0), -f.move_speed); break;
        case walk_left: person.velocity = vec3d_scale(t.axis(1), -f.move_speed); break;
        case walk_right: person.velocity = vec3d_scale(t.axis(1), f.move_speed); break;
        default:
            person.velocity = gait < 0 && f.move_speed > 0 ? vec3d_scale(t.axis(0), f.move_speed) : vec3d{};
            break;
    }
}

namespace foot_kit_detail {

// Turns the body about one of its own axes by `radians`, in place.
void rotate_keeping_origin(dynamic& person, double radians, void (*rotate)(obj_transform&, uint32_t)) {
    const uint32_t angle = uint32_t(int64_t(std::llround(radians / (2 * M_PI) * 4294967296.0)));
    if (angle == 0) return;
    const vec3d origin = person.transform.origin;
    rotate(person.transform, angle);
    person.transform.origin = origin;
}

// On the ground the held weapon tips towards the aim point: by 50 x (1 -
// cos) degrees a step, cos being that of the angle between the muzzle line
// and the line from the muzzle to the aim, up when the aim lies above the
// muzzle line; not at all while the aim is 60 degrees or more off it. The
// pitch stays within -1..2 degrees and turns the weapon's body model about
// its own side axis on the hand bone.
void pitch_weapon(dynamic& person, const obj_transform& t, const vec3d& muzzle, const vec3d& barrel,
                  const vec3d& to_aim_from_origin) {
    const vec3d from_muzzle = vec3d_sub(to_aim_from_origin, obj_transform_rotate(muzzle, t));
    const vec3d line = obj_transform_rotate(barrel, t);
    const double a = vec3d_length(line), b = vec3d_length(from_muzzle);
    if (!(a > 0) || !(b > 0)) return;
    const double cos = vec3d_dot(line, from_muzzle) / (a * b);
    if (cos < 0.5) return;
    const vec3d up = t.axis(2);
    const double step = 50.0 * (1.0 - std::min(cos, 1.0));
    const bool above = vec3d_dot(from_muzzle, up) / b > vec3d_dot(line, up) / a;
    float& pitch = foot_fields(person).weapon_pitch;
    pitch = float(std::clamp(double(pitch) + (above ? step : -step), -1.0, 2.0));
    if (zrModel* weapon = fp_held_item(person)) {
        // A positive turn about the model's x axis tips its barrel (+z)
        // down, so the pitch up is the negative angle.
        weapon->setRotation(zrVector(-pitch, 0, 0));
    }
}

}  // namespace foot_kit_detail

void fp_turn_to_aim(dynamic& person, float seconds) {
    using namespace foot_kit_detail;
    if (person.life != life_active || person.landed == 2) return;
    vec3d to_aim = vec3d_sub(steer_block.goal, person.position);
    if (person.maneuver == 14) {
        // Turning away from a bump: towards the avoidance direction.
        to_aim = person.avoid_vector;
    } else if (person.maneuver == 15) {
        // Walking round an obstacle: at each point of the detour in turn,
        // each reached within 0.5; the last one ends the detour.
        const std::span<uint8_t> bytes = block_bytes(person.avoid_points);
        const int count = std::min<int>(person.avoid_point_count, int(bytes.size() / sizeof(path_point)));
        const path_point* points = reinterpret_cast<const path_point*>(bytes.data());
        while (person.avoid_point_cursor >= 0 && person.avoid_point_cursor < count) {
            vec3d at;
            std::memcpy(&at, &points[person.avoid_point_cursor].position, sizeof at);
            to_aim = vec3d_sub(at, person.position);
            if (vec3d_length(to_aim) >= 0.5f) break;
            ++person.avoid_point_cursor;
        }
        if (person.avoid_point_cursor < 0 || person.avoid_point_cursor >= count) {
            person.maneuver = 2;
            to_aim = vec3d_sub(steer_block.goal, person.position);
        }
    }
    const obj_transform& t = person.transform;
    const bool on_ground = person.landed != 0 || person.standing_on;
    // The muzzle line of the held item, in the person's frame.
    vec3d muzzle, muzzle_ahead;
    const bool has_muzzle = fp_held_item_muzzle(person, muzzle, muzzle_ahead);
    const vec3d barrel = has_muzzle ? vec3d_sub(muzzle_ahead, muzzle) : vec3d(1, 0, 0);
    if (has_muzzle && on_ground) pitch_weapon(person, t, muzzle, barrel, to_aim);
    const double ahead = vec3d_dot(to_aim, t.axis(0));
    const double side = vec3d_dot(to_aim, t.axis(1));
    if (std::fabs(ahead) < 1e-9 && std::fabs(side) < 1e-9) return;
    double error = std::atan2(side, ahead);  // radians, towards the side axis
    const objdef* def = person.definition();
    if (!on_ground && person.maneuver != 14) {
        // Off the ground the body pitches towards the aim point too, and
        // yaws until the muzzle line, not its own front, points at it.
        const double up = vec3d_dot(to_aim, t.axis(2));
        const double pitch_limit = (def && def->pitch_rate > 0 ? def->pitch_rate : 75.0) * M_PI / 180.0 * seconds;
        const double pitch = std::clamp(std::atan2(up, std::hypot(ahead, side)), -pitch_limit, pitch_limit);
        if (has_muzzle) {
            error -= std::atan2(barrel.y, barrel.x);
            error = std::remainder(error, 2 * M_PI);
        }
        rotate_keeping_origin(person, pitch, obj_transform_rotate_y);
    }
    // The turn away from a bump ends once the heading is within 21 units
    // (of 4,096 a full turn) of the avoidance direction.
    if (person.maneuver == 14 && std::fabs(error) < 21.0 * 2 * M_PI / 4096.0) {
        person.maneuver = 13;
        return;
    }
    const double limit = (def && def->yaw_rate > 0 ? def->yaw_rate : 75.0) * M_PI / 180.0 * seconds;
    // A positive turn about the up axis takes the forward axis away from the
    // side axis (forward' = forward cos - side sin) whatever the frame's
    // handedness: turning towards the side axis is a negative angle.
    rotate_keeping_origin(person, -std::clamp(error, -limit, limit), obj_transform_rotate_z);
}

void fp_attach_weapon(dynamic& person) {
    using namespace foot_kit_detail;
    zrItemMgr* m = manager(person);
    const PERSON_CLASS* crew = person.person_id >= 0 ? person_by_id(person.person_id) : nullptr;
    const bool listed = crew && (dynamic_cast<const MARINE_CLASS*>(crew) || dynamic_cast<const PILOT_CLASS*>(crew) ||
                                 dynamic_cast<const OFFICER_CLASS*>(crew));
    if (!m || !listed || m->held_item() < 0) return;
    if (zrModel* weapon = m->body_models[m->held_item()]) {
        const zrMatrix identity;
        weapon->setLocalMatrix(&identity);
    }
}

bool fp_holds_weapon(const dynamic& person) {
    using namespace foot_kit_detail;
    const zrItemMgr* m = manager(person);
    const int hand = m ? m->held_item() : -1;
    return hand < 18 || hand > 22;
}
