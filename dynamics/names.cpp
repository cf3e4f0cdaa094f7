// Stand-ins of the object names (see names.h).
#include "dynamics/names.h"

#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/object.h"
#include "gamedata/gamedata.h"

const char* full_name(const dynamic* object) {
    if (!object) return "";
    const class_entry* entry = class_tree_from_handle(object->class_entry);
    return entry && entry->name ? entry->name.get() : "";
}

int32_t game_clock_minutes() { return dynamics_world_clock() / 60000; }
