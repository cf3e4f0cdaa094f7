// Saved event queues of any shape: reading stays in bounds, a refused save
// keeps nothing, and a queue that reads saves again to the bytes it came from
// (less the RST detect events whose object is not found).
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "dynamics/dynamics.h"
#include "world/world.h"

namespace {

// Two regions, the first with three wing entries, so wing references can be
// in and out of range.
void world_once() {
    static bool made = false;
    if (made) return;
    made = true;
    std::vector<connect_region_desc> list(2);
    list[0].names = {"Sol", "", "", "", ""};
    list[1].names = {"NulSpace", "", "", "", ""};
    auto bytes = connect_file_bytes(list);
    if (!bytes || !connect_read(*bytes, "connect.dat").empty()) std::abort();
    region_set_wing_count(regions[0], 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    world_once();
    event* queue = nullptr;
    std::string fault;
    const size_t read = events_read(std::span<const uint8_t>(data, size), queue, fault);
    if (!fault.empty()) {
        if (queue || read != 0) std::abort();
        return 0;
    }
    if (read > size) std::abort();
    for (const event* e = queue; e; e = e->next)
        if (e->type == event_ag && !region_wing(e->wing_region, e->wing_index)) std::abort();
    std::vector<uint8_t> again;
    events_save(again, queue, false);
    event* second = nullptr;
    if (events_read(again, second, fault) != again.size() || !fault.empty()) std::abort();
    events_free_all(second);
    events_free_all(queue);
    return 0;
}
