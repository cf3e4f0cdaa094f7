// Any bytes as the visitor records of a save game: the reader ends with the
// three lists or a fault, never reads past the end, and after a fault no list
// has changed; what it reads is written back record for record.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/core.h"
#include "world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    visitors_free_all();
    visitor_guests = new visitor_node{nullptr, 5, 120};  // an earlier guest, kept by a count of 0 or a fault
    byte_reader in(std::span<const uint8_t>(data, size));
    std::string fault = visitors_load(in);
    if (in.offset() > size) std::abort();
    if (!fault.empty()) {
        if (!visitor_guests || visitor_guests->script_id != 5 || visitor_guests->next) std::abort();
        if (visitor_prisoners || visitor_intruders) std::abort();
    } else {
        byte_writer out;
        visitors_save(out);
        byte_reader again(out.data());
        if (!visitors_load(again).empty() || again.remaining() != 0) std::abort();
    }
    visitors_free_all();
    return 0;
}
