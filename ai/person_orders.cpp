// Stand-ins of the on-foot set-up and reactions (see person_orders.h).
#include "ai/person_orders.h"

#include "dynamics/dynamics.h"

void fp_init_inventory(dynamic&, int, int, int) {}
void fp_select_best_weapon(dynamic&, int) {}

void item_counts_save(const dynamic&, byte_writer& out) { out.i16(0); }

bool item_counts_load(dynamic&, byte_reader& in) {
    const int16_t count = in.i16();
    if (!in.ok() || count < 0 || count > 462) return false;
    return !in.take(size_t(count) * 2).empty() || count == 0;
}
void fp_hurt_reaction(dynamic& object) { order_standin_record(object, "hurt"); }
bool fp_held_item_muzzle(dynamic&, vec3d&, vec3d&) { return false; }
float fp_eye_height(const dynamic& object) { return object.radius; }
int fp_current_item(const dynamic&) { return 0; }
int fp_posture(const dynamic& object) { return object.posture; }
bool fp_sensor_view(const dynamic&) { return false; }
void fp_set_posture(dynamic& object, int posture) { object.posture = uint8_t(posture); }
bool fp_concealed(const dynamic&) { return false; }
