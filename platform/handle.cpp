/*
 * Hands out 32-bit handles for object pointers and takes them back. Insert reuses a freed slot or
 * adds one, and erase empties the slot and advances its generation, so older handles stop
 * matching.
 */
#include "platform/handle.h"

namespace platform {

namespace {
constexpr uint32_t generation_limit = 1u << (32 - handle_table_base::slot_bits);

// Skips 0 on wrapping: 4095 is followed by 1.
uint32_t next_generation(uint32_t g) { return (g + 1) % generation_limit == 0 ? 1 : g + 1; }
}  // namespace

// The object check matters because a freed slot already carries its next generation.
bool handle_table_base::decode(handle32 h, uint32_t& index) const {
    index = h.raw & slot_mask;
    uint32_t generation = h.raw >> slot_bits;
    return index != 0 && index < slots_.size() && slots_[index].object && slots_[index].generation == generation;
}

handle32 handle_table_base::insert(void* object) {
    if (!object) return {};
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        // The size counts the reserved slot 0, so the last index handed out is 1048575, the
        // largest that fits in 20 bits.
        if (slots_.size() > max_slots) return {};
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[index].object = object;
    ++live_;
    return handle32{(slots_[index].generation << slot_bits) | index};
}

bool handle_table_base::erase(handle32 h) {
    uint32_t index;
    if (!decode(h, index)) return false;
    slots_[index].object = nullptr;
    slots_[index].generation = next_generation(slots_[index].generation);
    free_.push_back(index);
    --live_;
    return true;
}

void handle_table_base::clear() {
    free_.clear();
    // Runs downwards so that insert, which takes from the back, reuses slot 1 first. Slots already
    // free are queued again too, hence the emptied list above.
    for (uint32_t i = static_cast<uint32_t>(slots_.size()) - 1; i >= 1; --i) {
        if (slots_[i].object) {
            slots_[i].object = nullptr;
            --live_;
        }
        slots_[i].generation = next_generation(slots_[i].generation);
        free_.push_back(i);
    }
}

}  // namespace platform
