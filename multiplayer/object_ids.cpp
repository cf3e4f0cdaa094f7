#include "multiplayer/object_ids.h"

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"

namespace {

int16_t next_id = mp_local_id_first;

const char* object_label(const dynamic* object) {
    if (!object || object->class_index < 0 || size_t(object->class_index) >= object_class_list.size()) return "";
    return object_class_list[size_t(object->class_index)].name.c_str();
}

}  // namespace

uint16_t mp_assign_id(dynamic* object) {
    const int16_t id = next_id;
    next_id = id >= mp_local_id_last ? mp_local_id_first : int16_t(id + 1);
    log_printf("mp_id %d assigned to %s", int(id), object_label(object));
    return uint16_t(id);
}

void mp_ids_reset() { next_id = mp_local_id_first; }
