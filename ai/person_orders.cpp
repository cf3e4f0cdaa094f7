// The on-foot set-up and reactions of people on foot (see person_orders.h).
#include "ai/person_orders.h"

#include "ai/gestures.h"
#include "ai/item_manager.h"
#include "dynamics/dynamics.h"
#include "render/render.h"
#include "world/world.h"

void fp_init_inventory(dynamic& object, int, int, int) {
    zrItemMgr& m = item_manager_make(object, 0);
    if (!m.body_model()) {
        if (zrModel* body = model_handles().resolve(object.model)) m.set_model(body);
    }
    m.attach_to_bones();
}
void fp_select_best_weapon(dynamic&, int) {}

void item_counts_save(const dynamic& object, byte_writer& out) {
    if (const zrItemMgr* m = item_manager_of(object)) {
        m->save(out);
        return;
    }
    zrItemMgr::save_default(out);
}

bool item_counts_load(dynamic& object, byte_reader& in, std::string& error) {
    zrItemMgr& m = item_manager_make(object, 0);
    return m.load(in, error);
}
void fp_hurt_reaction(dynamic& object) { fp_self_care_check(object); }
bool fp_held_item_muzzle(dynamic&, vec3d&, vec3d&) { return false; }
float fp_eye_height(const dynamic& object) { return object.radius; }
int fp_current_item(const dynamic& object) {
    const zrItemMgr* m = item_manager_of(object);
    return m ? m->current_item() : -1;
}
int fp_posture(const dynamic& object) {
    const zrItemMgr* m = item_manager_of(object);
    return m && m->getPosture() >= 0 ? m->getPosture() : object.posture;
}
bool fp_sensor_view(const dynamic& object) {
    const zrItemMgr* m = item_manager_of(object);
    return m && m->device_mode != -1;
}
void fp_set_posture(dynamic& object, int posture) {
    object.posture = uint8_t(posture);
    if (zrItemMgr* m = item_manager_of(object)) m->set_posture(posture);
}
bool fp_concealed(const dynamic&) { return false; }
