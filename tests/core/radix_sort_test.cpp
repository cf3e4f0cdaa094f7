/*
 * Checks a sorter for float keys that leaves the keys in place and produces ranks: entry i is the
 * index of the i-th smallest key. The sorter keeps its ranks from one call to the next and first
 * tests whether they still put the keys in order. If they do, the call counts as coherent and the
 * ranks stay as they are. The tests follow that state through repeated calls, changed counts,
 * empty input and release, and compare full sorts with a standard library sort.
 */
#include "core/radix_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace {

std::vector<uint32_t> ranks_of(const radix_sorter& s, size_t count) {
    // Copies the ranks, because the next sort may rewrite the sorter's own array. count must not
    // exceed the number of keys last sorted.
    return std::vector<uint32_t>(s.ranks(), s.ranks() + count);
}

// The ranks a comparison sort gives for distinct keys.
std::vector<uint32_t> reference_ranks(const std::vector<float>& keys) {
    std::vector<uint32_t> r(keys.size());
    std::iota(r.begin(), r.end(), 0u);
    // Sorts indices by the keys they refer to; equal keys would stay in index order.
    std::stable_sort(r.begin(), r.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    return r;
}

TEST(RadixSort, RanksOfSmallArrays) {
    struct {
        std::vector<float> keys;
        // For keys 3, 1, 2 the smallest is at index 1, then index 2, then index 0. The rows with
        // negative keys matter because the raw bits of negative floats grow as the value falls, so
        // a plain bytewise order would reverse them.
        std::vector<uint32_t> ranks;
    } const cases[] = {
        {{3, 1, 2}, {1, 2, 0}},
        {{-1, 2, -3, 0}, {2, 0, 3, 1}},
        {{-1.5f, -1.25f, -1.75f}, {2, 0, 1}},          // all negative, one top byte
        {{1.5f, 1.25f, 1.75f}, {1, 0, 2}},             // all positive, one top byte
        {{-0.0f, 5, -1e30f, 1e-30f, -2}, {2, 4, 0, 3, 1}},
        {{4, 4, 4}, {0, 1, 2}},
        {{7}, {0}},
    };
    for (const auto& c : cases) {
        radix_sorter s;
        s.sort(c.keys.data(), uint32_t(c.keys.size()));
        EXPECT_EQ(ranks_of(s, c.keys.size()), c.ranks);
    }
}

TEST(RadixSort, SortingTheSameKeysAgainIsACoherentCall) {
    const float keys[] = {3, 1, 2};
    radix_sorter s;
    // The starting order 0, 1, 2 fails at once because 3 is above 1, so this call sorts. The
    // second call finds its own result still valid.
    s.sort(keys, 3);
    EXPECT_EQ(s.total_calls(), 1u);
    EXPECT_EQ(s.coherent_calls(), 0u);
    s.sort(keys, 3);
    EXPECT_EQ(s.total_calls(), 2u);
    EXPECT_EQ(s.coherent_calls(), 1u);
    EXPECT_EQ(ranks_of(s, 3), (std::vector<uint32_t>{1, 2, 0}));
}

TEST(RadixSort, AChangedCountResetsTheRanksBeforeTheTest) {
    const float five[] = {5, 4, 3, 2, 1};
    const float four[] = {1, 2, 3, 4};
    radix_sorter s;
    s.sort(five, 5);
    EXPECT_EQ(ranks_of(s, 5), (std::vector<uint32_t>{4, 3, 2, 1, 0}));
    // Without the reset the old ranks would still name index 4, which lies outside these four
    // keys.
    s.sort(four, 4);  // reset to 0, 1, 2, 3: already in order
    EXPECT_EQ(s.coherent_calls(), 1u);
    EXPECT_EQ(ranks_of(s, 4), (std::vector<uint32_t>{0, 1, 2, 3}));
    // The smaller count fits into the existing arrays, so the capacity does not shrink.
    EXPECT_EQ(s.capacity(), 5u);
}

TEST(RadixSort, ACountAboveTheCapacityReallocates) {
    std::vector<float> keys = {2, 1};
    radix_sorter s;
    s.sort(keys.data(), 2);
    EXPECT_EQ(s.capacity(), 2u);
    keys = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    s.sort(keys.data(), 10);
    // The capacity becomes exactly the requested count, with nothing spare.
    EXPECT_EQ(s.capacity(), 10u);
    EXPECT_EQ(ranks_of(s, 10), reference_ranks(keys));
}

TEST(RadixSort, NullOrEmptyChangesNothing) {
    const float keys[] = {2, 1};
    radix_sorter s;
    // Neither call is counted or allocates, so ranks() stays null until the first real sort.
    s.sort(nullptr, 5);
    s.sort(keys, 0);
    EXPECT_EQ(s.total_calls(), 0u);
    EXPECT_EQ(s.capacity(), 0u);
    EXPECT_EQ(s.ranks(), nullptr);
    s.sort(keys, 2);
    // A null array returns early and leaves the earlier ranks readable.
    s.sort(nullptr, 2);
    EXPECT_EQ(s.total_calls(), 1u);
    EXPECT_EQ(ranks_of(s, 2), (std::vector<uint32_t>{1, 0}));
}

TEST(RadixSort, SortsAgainAfterRelease) {
    const float keys[] = {3, 1, 2};
    radix_sorter s;
    s.sort(keys, 3);
    s.release();
    EXPECT_EQ(s.ranks(), nullptr);
    // The capacity survives the release, so it cannot tell by itself whether the arrays exist; the
    // next sort has to allocate them although 3 keys would seem to fit.
    EXPECT_EQ(s.capacity(), 3u);
    s.sort(keys, 3);
    ASSERT_NE(s.ranks(), nullptr);
    EXPECT_EQ(ranks_of(s, 3), (std::vector<uint32_t>{1, 2, 0}));
}

TEST(RadixSort, CoherentInputIsRecognisedInOneWalk) {
    std::vector<float> keys(1000);
    // The keys rise from -500 to 249.25, which matches the starting ranks. Even the first call is
    // therefore coherent, making three out of three.
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = -500.0f + float(i) * 0.75f;
    radix_sorter s;
    for (int frame = 0; frame < 3; ++frame) s.sort(keys.data(), uint32_t(keys.size()));
    EXPECT_EQ(s.total_calls(), 3u);
    EXPECT_EQ(s.coherent_calls(), 3u);
    EXPECT_EQ(ranks_of(s, keys.size()), reference_ranks(keys));
}

TEST(RadixSort, ShuffledInputMatchesAComparisonSort) {
    std::mt19937 rng(1234);
    // 65537 is more than 16 bits can count, so it would expose a rank or counter of that width.
    for (uint32_t count : {2u, 17u, 256u, 1000u, 65537u}) {
        std::vector<float> keys(count);
        // Distinct keys of both signs and wide magnitudes, shuffled.
        for (uint32_t i = 0; i < count; ++i) {
            // The exponent runs from -20 to 20 and the fraction grows with i, so keys that share
            // an exponent still differ. Distinct keys leave just one correct answer to compare
            // with.
            float magnitude = std::ldexp(1.0f + float(i) / float(count), int(i % 41) - 20);
            keys[i] = (i % 3 == 0) ? -magnitude : magnitude;
        }
        std::shuffle(keys.begin(), keys.end(), rng);
        radix_sorter s;
        s.sort(keys.data(), count);
        EXPECT_EQ(ranks_of(s, count), reference_ranks(keys)) << count << " keys";
        EXPECT_EQ(s.coherent_calls(), 0u);

        // The next frame: the same objects a little moved. The previous ranks
        // are tested first and the sort starts from them.
        for (float& k : keys) k *= 1.001f;
        // Scaling by a common factor keeps the order, so the ends are exchanged to make the
        // previous ranks wrong.
        std::swap(keys.front(), keys.back());
        s.sort(keys.data(), count);
        EXPECT_EQ(ranks_of(s, count), reference_ranks(keys)) << count << " keys, second frame";
    }
}

TEST(RadixSort, EqualKeysComeOutTogether) {
    std::mt19937 rng(99);
    // Only 41 values are possible for 5000 keys, so many are equal.
    std::uniform_int_distribution<int> pick(-20, 20);
    std::vector<float> keys(5000);
    for (float& k : keys) k = float(pick(rng)) * 0.5f;
    radix_sorter s;
    s.sort(keys.data(), uint32_t(keys.size()));
    std::vector<uint32_t> r = ranks_of(s, keys.size());
    std::vector<uint32_t> sorted_ids = r;
    // Sorted, the ranks must read 0, 1, 2 and so on; a lost or doubled index would break the run.
    std::sort(sorted_ids.begin(), sorted_ids.end());
    for (uint32_t i = 0; i < keys.size(); ++i) ASSERT_EQ(sorted_ids[i], i);  // a permutation
    // Only the order of the key values is checked, so equal keys may follow each other in any
    // index order.
    for (size_t i = 1; i < r.size(); ++i) ASSERT_LE(keys[r[i - 1]], keys[r[i]]) << i;
}

}  // namespace
