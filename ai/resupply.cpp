// Resupply of a craft: missiles, bays and repair.
#include "ai/resupply.h"

#include <algorithm>

#include "ai/hardpoints.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

namespace {

template <typename T>
T* block_entries(platform::handle32 h, int count) {
    auto bytes = block_bytes(h);
    if (count <= 0 || bytes.size() < size_t(count) * sizeof(T)) return nullptr;
    return reinterpret_cast<T*>(bytes.data());
}

}  // namespace

void rearm_missiles(dynamic& object) {
    // The class's tube count, bounded by the block the object holds.
    if (const objdef* def = object.definition(); def && def->tube_count > 0) {
        const int tubes = int(std::min(size_t(def->tube_count), block_bytes(object.tubes).size() / sizeof(tube_entry)));
        if (auto* t = block_entries<tube_entry>(object.tubes, tubes))
            for (int i = 0; i < tubes; ++i) t[i] = tube_entry{};
    }
    const class_var* list = hardpoint_find(class_tree_from_handle(object.class_entry), hardpoint_missiles);
    if (!list) return;
    const int count = hardpoint_count(list);
    if (count <= 0) return;
    // Allocated once: a stock of another length (a class changed under the
    // object) is replaced rather than written past its end.
    if (block_bytes(object.missile_stock).size() != size_t(count) * sizeof(missile_stock_entry)) {
        block_free(object.missile_stock);
        object.missile_stock = block_alloc(size_t(count) * sizeof(missile_stock_entry), "Dyn_ai", 2382);
    }
    object.missile_kinds = int16_t(count);
    auto* stock = block_entries<missile_stock_entry>(object.missile_stock, count);
    for (int i = 0; stock && i < count; ++i) {
        const hardpoint_entry e = hardpoint_entry_at(*list, i);
        stock[i].count = e.count;
        stock[i].missile_class = e.object_type;
    }
}

void reset_bays(dynamic& object) {
    auto* bays = block_entries<bay_entry>(object.bay_craft, object.bay_capacity);
    for (int i = 0; bays && i < object.bay_capacity; ++i) {
        if (bays[i].state != 4) continue;
        bays[i].state = 0;
        bays[i].ready_time = 0;
    }
}

void repair(dynamic& object) {
    // Setting derelict off is the whole of set_derelict(false) until the
    // activation code lands.
    object.derelict = 0;
    object.shield = object.shield_max;
    object.armour = object.armour_max;
    object.health_engines = object.health_weapons = object.health_structure = object.health_systems = 100;
    object.condition = 100;
    // Standing again, a surface object's tag no longer asks for it hidden.
    if (ti_tag* tag = ti_tag_from_handle(object.keyed_record)) tag->flags &= ~ti_tag_forgotten;
}
