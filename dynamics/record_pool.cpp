/*
 * Hands out fixed-size slots cut from large aligned chunks and recycles the ones given back.
 * Taking a slot first reuses the one freed longest ago, then cuts from the newest chunk, and only
 * then allocates another. Freed slots form a queue linked through their own first bytes, and
 * chunks go back to the system only when the pool is destroyed. One mutex guards the queue, the
 * chunk list and the cutting position. In a sanitizer build, memory not handed out stays poisoned.
 */
#include "dynamics/record_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_POOL_POISON 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QV_POOL_POISON 1
#endif
#ifdef QV_POOL_POISON
#include <sanitizer/asan_interface.h>
#define QV_POOL_POISON_SLOT(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QV_POOL_UNPOISON_SLOT(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QV_POOL_POISON_SLOT(p, n) ((void)(p), (void)(n))
#define QV_POOL_UNPOISON_SLOT(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr size_t slot_alignment = alignof(std::max_align_t);

size_t rounded_slot(size_t bytes) {
    // A freed slot must have room for the queue link. With 8-byte pointers and 16-byte alignment,
    // 1 byte becomes 16 and 20 become 32.
    bytes = std::max(bytes, sizeof(void*));
    return (bytes + slot_alignment - 1) / slot_alignment * slot_alignment;
}

// In the sanitizer build each slot is followed by poisoned bytes, as the
// sanitizer's own allocator follows each block: a write past a record's end
// is reported, not made into the next record.
#ifdef QV_POOL_POISON
constexpr size_t guard_bytes = 64;
#else
constexpr size_t guard_bytes = 0;
#endif

}  // namespace

// stride_ is computed from slot_, so slot_ must be declared before it in the class.
record_pool::record_pool(size_t slot_bytes) : slot_(rounded_slot(slot_bytes)), stride_(slot_ + guard_bytes) {}

record_pool::~record_pool() {
    for (unsigned char* chunk : chunks_) {
        // Slots still in use die here with their chunk.
        QV_POOL_UNPOISON_SLOT(chunk, chunk_bytes);
        std::free(chunk);
    }
}

void* record_pool::take() {
    std::lock_guard<std::mutex> held(lock_);
    if (first_free_) {
        free_slot* slot = first_free_;
        // The slot was poisoned when given back, so it must be opened before its link is read.
        QV_POOL_UNPOISON_SLOT(slot, slot_);
        first_free_ = slot->next;
        if (!first_free_) last_free_ = nullptr;
        return slot;
    }
    // A slot that cannot fit in one chunk is never served; callers must handle null.
    if (stride_ > chunk_bytes) return nullptr;
    // A remainder shorter than one stride is abandoned when the next chunk starts.
    if (fresh_ == nullptr || size_t(fresh_end_ - fresh_) < stride_) {
        // Aligned to its own size so that owns() can find a chunk's start by masking an address.
        auto* chunk = static_cast<unsigned char*>(std::aligned_alloc(chunk_bytes, chunk_bytes));
        if (!chunk) return nullptr;
        // Kept sorted for the binary search in owns().
        chunks_.insert(std::upper_bound(chunks_.begin(), chunks_.end(), chunk), chunk);
        QV_POOL_POISON_SLOT(chunk, chunk_bytes);
        fresh_ = chunk;
        fresh_end_ = chunk + chunk_bytes;
    }
    void* slot = fresh_;
    fresh_ += stride_;
    QV_POOL_UNPOISON_SLOT(slot, slot_);
    return slot;
}

// The pointer must come from take() on this pool and not be in the queue already. The link
// overwrites the record's first bytes at once.
void record_pool::give(void* p) {
    if (!p) return;
    std::lock_guard<std::mutex> held(lock_);
    auto* slot = static_cast<free_slot*>(p);
    slot->next = nullptr;
    if (last_free_) {
        // The queue's tail is itself poisoned, so only its link is opened for the write and the
        // slot is closed again.
        QV_POOL_UNPOISON_SLOT(last_free_, sizeof(free_slot));
        last_free_->next = slot;
        QV_POOL_POISON_SLOT(last_free_, slot_);
    } else {
        first_free_ = slot;
    }
    last_free_ = slot;
    QV_POOL_POISON_SLOT(slot, slot_);
}

bool record_pool::owns(const void* p) const {
    const auto at = reinterpret_cast<uintptr_t>(p);
    // The address is only masked, never read through, so null or a foreign pointer just fails the
    // search.
    auto* chunk = reinterpret_cast<unsigned char*>(at & ~uintptr_t(chunk_bytes - 1));
    std::lock_guard<std::mutex> held(lock_);
    if (!std::binary_search(chunks_.begin(), chunks_.end(), chunk)) return false;
    // Only a slot's first byte: a pointer into a slot's middle or into the
    // chunk's unused tail was never handed out.
    const size_t offset = size_t(at - reinterpret_cast<uintptr_t>(chunk));
    // With a stride of 48, offset 96 passes and 100 does not. A slot already given back passes
    // too.
    return offset % stride_ == 0 && offset + stride_ <= chunk_bytes;
}

size_t record_pool::chunk_count() const {
    std::lock_guard<std::mutex> held(lock_);
    return chunks_.size();
}
