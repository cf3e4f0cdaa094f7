#pragma once
// 4-byte references for records with byte layouts. A handle is a slot index
// and a generation: the record keeps its size on 64-bit, and a handle to a
// freed object resolves to null instead of to whatever took its place.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Byte-aligned: it lives at any offset of a packed record, and building,
// testing or assigning it there is no misaligned access.
struct __attribute__((packed)) handle32 {
    uint32_t raw = 0;  // 0 is the null handle
    explicit operator bool() const { return raw != 0; }
    friend bool operator==(handle32 a, handle32 b) { return a.raw == b.raw; }
};
static_assert(sizeof(handle32) == 4 && alignof(handle32) == 1);

// The table behind one kind of handle. Slot bits: low 20; generation: high 12,
// never 0, so no valid handle is 0.
class handle_table_base {
public:
    static constexpr uint32_t slot_bits = 20;
    static constexpr uint32_t slot_mask = (1u << slot_bits) - 1;
    static constexpr uint32_t max_slots = slot_mask;  // slot 0 is never used

    handle32 insert(void* object);        // null handle when the table is full or object is null
    // Null for the null handle and stale handles. Inline: the world tick
    // resolves links for every object it visits.
    void* resolve(handle32 h) const {
        const uint32_t index = h.raw & slot_mask;
        if (index >= slots_.size()) return nullptr;  // also the null handle's slot 0 (never live)
        const slot& s = slots_[index];
        return s.generation == (h.raw >> slot_bits) ? s.object : nullptr;
    }
    bool erase(handle32 h);               // false for a stale handle
    void clear();                         // every handle given out becomes stale
    size_t size() const { return live_; }

private:
    struct slot {
        void* object = nullptr;
        uint32_t generation = 1;
    };
    bool decode(handle32 h, uint32_t& index) const;
    std::vector<slot> slots_ = std::vector<slot>(1);
    std::vector<uint32_t> free_;
    size_t live_ = 0;
};

template <typename T>
class handle_table {
public:
    handle32 insert(T* object) { return base_.insert(object); }
    T* resolve(handle32 h) const { return static_cast<T*>(base_.resolve(h)); }
    bool erase(handle32 h) { return base_.erase(h); }
    void clear() { base_.clear(); }
    size_t size() const { return base_.size(); }

private:
    handle_table_base base_;
};

}  // namespace platform
