// The on-foot AI (`fp_ai`, think.h): the craft AI's pattern for people on
// foot. A person following a leader does not hunt the leader's attackers, a
// leader in another region is dropped rather than pursued, HOLD keeps the
// person thinking, and a search-and-destroy order with a class value ends
// once an object of that class was found.
#include "ai/craft_ai.h"
#include "ai/object_kinds.h"
#include "ai/targets.h"
#include "ai/think.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "world/world.h"

namespace foot_ai_detail {

using platform::handle32;
using namespace ai_kinds;

// Step 6; true when the think ends.
bool foot_ends_by_order(dynamic& d) {
    switch (d.order) {
    case 0:
        if (d.dock_stay_ms == 0) flee(d);
        return true;
    case 1: case 2: {
        const object_core* goal = resolve(d.goal);
        if (goal && goal->region != d.region) d.goal = {};
        if (!d.goal) d.order = 4;
        return false;
    }
    case 3:
        if (!d.leader) {
            d.order = 4;
            set_order_value(d, -1, false);
            if (d.leader_person > 0) order_stop(d);
        }
        return false;
    case 8: case 9: case 13: case 15: case 16: return true;
    case 26:
        if (!d.target) flee(d);
        return true;
    default: return false;
    }
}

// Step 7: the goal was taken in tow.
void foot_goal_towed_away(dynamic& d) {
    const dynamic* goal = dynamic_resolve(d.goal);
    if (!goal || !goal->towed_by || d.target != d.goal) return;
    d.goal = {};
    if (d.order == 1 || d.order == 2) {
        d.order = 4;
        set_order_value(d, -1, false);
    } else if (d.order == 27) {
        set_target(d, nullptr);
        d.order = 28;
        d.state = 6;
    }
}

// Step 8: the leader and the escorted object; true when the think ends.
bool foot_protect(dynamic& d, bool& leader_active) {
    dynamic* p = nullptr;
    leader_active = false;
    if (dynamic* leader = dynamic_resolve(d.leader)) {
        if (leader->life == life_active) {
            if (leader->region != d.region) {
                d.leader = {};
                return true;
            }
            p = leader;
            leader_active = true;
        } else {
            d.leader = {};
        }
    } else {
        d.leader = {};
    }
    if (dynamic* escorted = dynamic_resolve(d.escorted)) {
        if (escorted->life != life_active) {
            d.escorted = {};
        } else if (escorted->region != d.region) {
            d.escorted = {};
        } else {
            p = escorted;
        }
    }
    if (!p || leader_active) return false;
    dynamic* x = find_attacker(d, *p, 75000, 2);
    if (!x) x = find_attacker(d, *p, (1 << 30) - 1, 2);
    if (!x) x = find_attacker(d, d, 75000, 4);
    if (!x) return false;
    d.goal = head_handle(set_target(d, x));
    if (d.state != 14) d.state = 7;
    return true;
}

}  // namespace foot_ai_detail

void fp_ai(dynamic& d) {
    using namespace foot_ai_detail;
    d.event_bits = uint8_t(d.event_bits & ~event_emd_active);
    if (think_search_targets(d)) return;
    if (d.owner_slot < 0 && !dynamics_network_client()) recover_bay_craft(d);
    if (think_ends_by_order_and_state(d)) return;
    const handle32 first_target = d.target;
    if (foot_ends_by_order(d)) return;
    foot_goal_towed_away(d);
    bool leader_active = false;
    if (foot_protect(d, leader_active)) return;
    if (d.goal && !active(resolve(d.goal))) d.goal = {};
    if (!d.target) set_target(d, resolve(d.goal));
    if (d.target && !active(resolve(d.target))) set_target(d, nullptr);
    if (!d.goal && !leader_active) {
        dynamic* x = find_attacker(d, d, 0, 2);
        if (!x) x = find_attacker(d, d, 0, 0);
        if (x) set_target(d, x);
    }
    think_warn_player(d, first_target.raw);
    if (!d.target) set_target(d, resolve(d.goal));
    if (const dynamic* t = dynamic_resolve(d.target); t && class_type_of(*t) == order_value_of(d))
        set_order_value(d, order_value_of(d), true);
    if (on_surface(d)) {
        if (!d.path_points && d.state != 14) make_patrol_path(d);
        return;
    }
    if (order_is_waypoint(d) || d.target || d.goal || (d.leader && d.leader != d.home) || d.dock_stay_ms != 0) return;
    if (d.order >= 4 && d.order <= 6 && order_value_of(d) != -1) {
        if (order_flag_of(d)) set_order_value(d, -1, false);
        return;
    }
    if (d.owner_slot < 0) {
        if (!d.home) flee(d);
        else if (order_is_free(d)) break_off(d);
    }
}
