// The think step (see think.h).
#include "ai/think.h"

#include "ai/targets.h"

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "world/world.h"

uint8_t disable_object_tracking = 0;

namespace {

void contact_list_stale() {
    if (world_import.contact_list_rebuild) world_import.contact_list_rebuild();
}

}  // namespace

void settle_grudges(dynamic& object) {
    // In double: a float period of 6000 ms is 6.0000005 s, which would turn
    // 300 damage into 49 a second instead of 50.
    const double period = double(object.think_period) * 0.001;
    for (platform::handle32 h = object.relations; relation_node* node = relation_from_handle(h); h = node->next) {
        if (node->hostile) continue;
        // A zero period (a record never timed) would divide by zero: the
        // damage then adds nothing, as if spread over an endless period.
        if (period > 0) node->grudge_points += int32_t(double(node->hits_since_think) / period);
        node->grudge_points = muldiv_sat(node->grudge_points, 75, 100);
        node->hits_since_think = 0;
        if (node->grudge_points <= 100) continue;
        object_core* other = static_cast<object_core*>(head_resolve(node->object));
        if (!other) continue;
        object.add_relation(other, true);
        if (program_log) {
            const dynamic* o = other->as_dynamic();
            log_printf("%s is now hostile to %s due to Friendly Fire\n", full_name(&object), o ? full_name(o) : "");
        }
        contact_list_stale();
    }
}

void think_step(dynamic& d, int32_t elapsed_ms) {
    if (d.think_countdown > 0) {
        d.think_countdown -= elapsed_ms;
        return;
    }
    settle_grudges(d);
    if (dynamics_import.keep_referenced_ti_tags) dynamics_import.keep_referenced_ti_tags(&d);
    const objdef* def = d.definition();
    const bool slow = def && def->class_type == 14;
    d.think_countdown = slow ? crt::rand() % 15000 + 15000 : crt::rand() % 6000 + 4000;
    d.think_period = d.think_countdown;
    const platform::handle32 before = d.target;
    if (&d == dynamics_player_craft() && !(craft_record_of(&d) && (craft_record_of(&d)->order_bits & 2))) {
        build_target_list(d);
    } else if (d.is_person()) {
        fp_ai(d);
    } else {
        ai_think(d);
    }
    if (program_log && d.target && d.target != before) {
        if (const object_head* t = head_resolve(d.target))
            log_printf("%s targetting %s\n", full_name(&d), full_name(static_cast<const object_core*>(t)));
    }
    if (d.life == life_active && d.order != 12 && d.blink_phase == 0) d.blink_phase = 1;
}

