// The records' pool: slots one after the other in the order they are
// taken, a freed slot taken again only after those freed before it, only
// its own slots owned, and the full records made and freed through it or
// the heap, either freeing the other's.
#include "dynamics/record_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "dynamics/dynamics.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define QV_TEST_POISON 1
#endif
#endif

namespace {

uintptr_t at(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(RecordPool, SlotsFollowEachOtherAndAFreedOneReturnsAfterTheOlderFreedOnes) {
    record_pool pool(100);
    void* a = pool.take();
    void* b = pool.take();
    void* c = pool.take();
    ASSERT_TRUE(a && b && c);
    const uintptr_t stride = at(b) - at(a);
    EXPECT_GE(stride, 100u);
    EXPECT_EQ(at(c) - at(b), stride);
    EXPECT_EQ(at(a) % alignof(std::max_align_t), 0u);
    std::memset(a, 0xAB, 100);  // the whole slot is the caller's

    pool.give(b);
    pool.give(a);
#ifdef QV_TEST_POISON
    EXPECT_TRUE(__asan_address_is_poisoned(b)) << "a free slot is poisoned";
    EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(c) + pool.slot_bytes())) << "the bytes past a slot are poisoned";
#endif
    EXPECT_EQ(pool.take(), b) << "first freed, first taken";
    EXPECT_EQ(pool.take(), a);
    EXPECT_EQ(at(pool.take()), at(c) + stride) << "then the fresh slots";
}

TEST(RecordPool, OwnsOnlyTheSlotsItHandedOutAcrossItsChunks) {
    record_pool pool(4672);
    std::vector<void*> slots;
    while (pool.chunk_count() < 2) slots.push_back(pool.take());
    ASSERT_GT(slots.size(), 400u);
    for (void* slot : slots) ASSERT_TRUE(pool.owns(slot));
    EXPECT_FALSE(pool.owns(static_cast<char*>(slots[0]) + 1));
    EXPECT_FALSE(pool.owns(nullptr));
    auto elsewhere = std::make_unique<char[]>(4672);
    EXPECT_FALSE(pool.owns(elsewhere.get()));
    // The second chunk's first slot starts a chunk of its own.
    EXPECT_EQ(at(slots.back()) % record_pool::chunk_bytes, 0u);
    record_pool other(4672);
    EXPECT_FALSE(other.owns(slots[0]));
    EXPECT_EQ(record_pool(record_pool::chunk_bytes + 1).take(), nullptr) << "a slot larger than a chunk";
}

TEST(RecordPool, FullRecordsComeFromThePoolAndEitherFormFreesTheOther) {
    const bool saved = dynamic_record_pool_enabled;
    dynamic_record_pool_enabled = true;
    dynamic* pooled = new (std::nothrow) dynamic;
    ASSERT_NE(pooled, nullptr);
    EXPECT_TRUE(dynamic_record_pooled(pooled));
    EXPECT_EQ(pooled->next, platform::handle32{}) << "constructed as any record";

    dynamic_record_pool_enabled = false;
    auto* from_heap = new dynamic;
    EXPECT_FALSE(dynamic_record_pooled(from_heap));
    delete pooled;  // a pool record freed while the pool is off
    dynamic_record_pool_enabled = true;
    delete from_heap;  // a heap record freed while it is on
    dynamic_record_pool_enabled = saved;
}

}  // namespace
