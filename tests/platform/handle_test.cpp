/*
 * Checks a table that hands out 32-bit handles for pointers, with the slot in the low 20 bits and
 * a generation above them. Erasing or clearing ends a handle's life, and reuse of its slot gives a
 * new generation, so old handles resolve to null.
 */
#include "platform/handle.h"

#include <gtest/gtest.h>

namespace {

TEST(Handle, ResolvesLiveObjectsAndRejectsStaleOnes) {
    platform::handle_table<int> table;
    int a = 1, b = 2;
    platform::handle32 ha = table.insert(&a);
    ASSERT_TRUE(ha);
    EXPECT_EQ(table.resolve(ha), &a);

    EXPECT_TRUE(table.erase(ha));
    EXPECT_FALSE(table.erase(ha));             // twice: stale
    platform::handle32 hb = table.insert(&b);  // reuses the slot with a new generation
    EXPECT_EQ(hb.raw & platform::handle_table_base::slot_mask, ha.raw & platform::handle_table_base::slot_mask);
    EXPECT_NE(hb, ha);
    EXPECT_EQ(table.resolve(ha), nullptr);
    EXPECT_EQ(table.resolve(hb), &b);
}

TEST(Handle, NullAndForeignValuesResolveToNull) {
    platform::handle_table<int> table;
    int a = 1;
    table.insert(&a);
    // Besides null these are generation 0 with slot 1, all bits set, generation 1 with the unused
    // slot 5, and generation 7, which no slot has reached.
    for (uint32_t raw : {0u, 1u, 0xffffffffu, (1u << 20) | 5u, 7u << 20})
        EXPECT_EQ(table.resolve(platform::handle32{raw}), nullptr) << raw;
    EXPECT_FALSE(table.insert(nullptr));
}

TEST(Handle, ClearMakesEveryHandleStale) {
    platform::handle_table<int> table;
    int v[3] = {};
    platform::handle32 h[3];
    for (int i = 0; i < 3; ++i) h[i] = table.insert(&v[i]);
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    for (auto x : h) EXPECT_EQ(table.resolve(x), nullptr);
    EXPECT_EQ(table.resolve(table.insert(&v[0])), &v[0]);
}

TEST(Handle, GenerationWrapsWithoutProducingZero) {
    platform::handle_table<int> table;
    int a = 1;
    platform::handle32 first = table.insert(&a);
    // The first handle stays live, so the loop works on another slot. A generation of 0 would let
    // slot 0 give the null handle, so the wrap must skip it.
    for (int i = 0; i < 5000; ++i) {  // more than the 4095 generations of a slot
        platform::handle32 h = table.insert(&a);
        ASSERT_TRUE(h);
        ASSERT_NE(h.raw >> 20, 0u);
        table.erase(h);
    }
    EXPECT_EQ(table.resolve(first), &a);
}

}  // namespace
