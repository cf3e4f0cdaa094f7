#pragma once
// The object records' own memory: records of one size, back to back in
// chunks of 2 MiB, in the order they were made.
//
// A record is 4.7 KB and the tick walks thousands of them. From the general
// heap each lands wherever the allocator has room, between the blocks and
// lists made with it and in the holes an earlier world left, so a region's
// records spread over more pages and lines than they fill. From the pool
// they lie one after the other, as the walks visit them.
//
// A freed slot is taken again only after every slot freed before it (first
// freed, first taken): a stale pointer to a freed record keeps reading a
// dead record for as long as possible, not a new one, and in the sanitizer
// build a free slot is poisoned, so such a read is reported there.
#include <cstddef>
#include <mutex>
#include <vector>

class record_pool {
public:
    static constexpr size_t chunk_bytes = size_t(2) << 20;

    explicit record_pool(size_t slot_bytes);
    ~record_pool();
    record_pool(const record_pool&) = delete;
    record_pool& operator=(const record_pool&) = delete;

    // A slot of `slot_bytes`, aligned as `new` aligns; null when no chunk
    // can be had.
    void* take();
    // Gives back a slot this pool handed out (`owns`).
    void give(void* slot);
    // Whether `p` is a slot of this pool.
    bool owns(const void* p) const;

    size_t slot_bytes() const { return slot_; }
    size_t chunk_count() const;

private:
    struct free_slot {
        free_slot* next;
    };
    size_t slot_;
    size_t stride_;  // from one slot to the next
    mutable std::mutex lock_;
    std::vector<unsigned char*> chunks_;  // ascending, each aligned to its size
    unsigned char* fresh_ = nullptr;      // the next never-used slot of the last chunk
    unsigned char* fresh_end_ = nullptr;
    free_slot* first_free_ = nullptr;     // oldest freed
    free_slot* last_free_ = nullptr;      // newest freed
};
