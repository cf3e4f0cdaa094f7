// Group files of any shape, read into a small region: reading stays in
// bounds and keeps nothing on a fault; a file that reads binds every location
// of the region to a static of its group, and the flush frees all of it.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "dynamics/dynamics.h"
#include "world/world.h"

namespace {

// A model sub-group stands for itself: one cached empty group per name.
object_group* fake_model(const char* name) {
    if (std::string(name).size() > 40) return nullptr;
    for (object_group* g = group_list_newest; g; g = g->older)
        if (g->name == name) return g;
    object_group* g = group_create(name);
    group_link(g);
    return g;
}

bool make_region() {
    if (regions) return true;
    std::vector<connect_region_desc> list(2);
    list[0].names = {"Fuzz", "", "", "", ""};
    list[0].location_base = 100;
    for (int16_t i = 0; i < 2; ++i) {
        connect_location_desc l;
        l.id = int16_t(100 + i);
        l.kind = int16_t(i == 0 ? 1 : 4);
        l.name = i == 0 ? "Body" : "Gate";
        l.body_radius = 1;
        list[0].locations.push_back(l);
    }
    list[1].names = {"nulspace", "", "", "", ""};
    auto bytes = connect_file_bytes(list);
    return bytes && connect_read(*bytes, "connect.dat").empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!make_region()) std::abort();
    region& r = regions[0];
    object_group* g = nullptr;
    const std::string fault = group3dc_read(std::span<const uint8_t>(data, size), "F.3DC", &r, g, fake_model);
    if (!fault.empty() && (g || r.group)) std::abort();
    if (fault.empty() && g) {
        if (group_from_handle(r.group) != g) std::abort();
        for (const region_location& l : region_locations(r)) {
            const object_core* m = static_cast<const object_core*>(head_resolve(l.static_object));
            if (!m || !(m->flags & object_placed) || m->class_index != l.id) std::abort();
        }
    }
    r.group = {};
    for (region_location& l : region_locations(r)) l.static_object = {};
    // As the restart does: kept flags (a file may carry one) cleared, then the flush.
    for (object_group* k = group_list_newest; k; k = k->older) k->flags &= int16_t(~group_kept);
    while (group_flush_one()) {
    }
    if (head_count() != 0) std::abort();
    return 0;
}
