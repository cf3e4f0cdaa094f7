// The on-foot set-up and reactions of people on foot (see person_orders.h).
#include "ai/person_orders.h"

#include "ai/gestures.h"
#include "ai/item_manager.h"
#include "dynamics/dynamics.h"
#include "render/render.h"
#include "world/world.h"

// A const object cannot be given a manager here, so one without it writes the default block.
void item_counts_save(const dynamic& object, byte_writer& out) {
    if (const zrItemMgr* m = item_manager_of(object)) {
        m->save(out);
        return;
    }
    zrItemMgr::save_default(out);
}

// The manager exists before reading starts, so a failed load still leaves the object with one.
bool item_counts_load(dynamic& object, byte_reader& in, std::string& error) {
    zrItemMgr& m = item_manager_make(object, 0);
    return m.load(in, error);
}
void fp_hurt_reaction(dynamic& object) { fp_self_care_check(object); }
int fp_current_item(const dynamic& object) {
    const zrItemMgr* m = item_manager_of(object);
    return m ? m->current_item() : -1;
}
// A negative manager posture also falls back to the record's byte.
int fp_posture(const dynamic& object) {
    const zrItemMgr* m = item_manager_of(object);
    return m && m->getPosture() >= 0 ? m->getPosture() : object.posture;
}
// A device_mode of -1 means off.
bool fp_sensor_view(const dynamic& object) {
    const zrItemMgr* m = item_manager_of(object);
    return m && m->device_mode != -1;
}
