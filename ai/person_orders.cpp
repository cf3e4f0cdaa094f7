// Stand-ins of the AI orders and the on-foot set-up (see person_orders.h).
#include "ai/person_orders.h"

#include <string>

#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"

void withdraw(dynamic& object) { order_standin_record(object, "withdraw"); }
void flee(dynamic& object, int order) { order_standin_record(object, "flee " + std::to_string(order)); }
void salvage_derelict(dynamic& object) { order_standin_record(object, "salvage"); }
void fp_init_inventory(dynamic&, int, int, int) {}
void fp_select_best_weapon(dynamic&, int) {}

void item_counts_save(const dynamic&, byte_writer& out) { out.i16(0); }

bool item_counts_load(dynamic&, byte_reader& in) {
    const int16_t count = in.i16();
    if (!in.ok() || count < 0 || count > 462) return false;
    return !in.take(size_t(count) * 2).empty() || count == 0;
}
void promote_wingman(dynamic& object) { order_standin_record(object, "promote_wingman"); }
void break_off(dynamic& object) { order_standin_record(object, "break_off"); }
void fp_hurt_reaction(dynamic& object) { order_standin_record(object, "hurt"); }
bool fp_held_item_muzzle(dynamic&, vec3d&, vec3d&) { return false; }
float fp_eye_height(const dynamic& object) { return object.radius; }
int fp_current_item(const dynamic&) { return 0; }
int fp_posture(const dynamic& object) { return object.posture; }
bool fp_sensor_view(const dynamic&) { return false; }
void fp_set_posture(dynamic& object, int posture) { object.posture = uint8_t(posture); }

bool is_naval(const dynamic& object) {
    const objdef* def = object.definition();
    if (!def) return false;
    switch (def->class_type) {
    case 17: case 32: case 33: return true;
    case 24: return (def->class_flags & 0x08) == 0;
    default: return false;
    }
}
