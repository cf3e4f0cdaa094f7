/*
 * Pins the random generator to exact numbers, so a change to its arithmetic or seeding shows up as
 * a different draw. Seeding sets a state private to the calling thread, and each draw advances it,
 * so the tests seed first and the order of calls decides the expected values.
 */
#include "core/random.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<int> draws(uint32_t seed, int n) {
    crt::srand(seed);
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(crt::rand());
    return out;
}

TEST(Random, FirstDrawsAfterSrand) {
    struct {
        uint32_t seed;
        std::vector<int> first;
    } const cases[] = {
        {4, {51, 17945, 27159, 386, 17345}},
        {51, {205, 31600, 14807, 17250, 10610}},
        {1, {41, 18467, 6334, 26500, 19169}},  // the runtime's well-known sequence
    };
    for (const auto& c : cases) EXPECT_EQ(draws(c.seed, 5), c.first) << "seed " << c.seed;
}

TEST(Random, SeedPairIsFixedAndStartsTheGameFromState51) {
    int a = 0, b = 0;
    random_seed_pair(a, b);
    EXPECT_EQ(a, 51);
    EXPECT_EQ(b, 17945);
    // The next draw, 205, is the first one of seed 51, so the state comes from a.
    random_seed(a, b);
    EXPECT_EQ(crt::rand(), 205);
}

TEST(Random, SameDrawsInTheSameOrderSeeTheSameNumbers) {
    EXPECT_EQ(draws(12345, 100), draws(12345, 100));
}

TEST(Random, EveryDrawIsWithinRange) {
    crt::srand(7);
    for (int i = 0; i < 100000; ++i) {
        int r = crt::rand();
        // ASSERT stops at the first bad draw instead of reporting up to 100000 of them.
        ASSERT_GE(r, 0);
        ASSERT_LE(r, crt::rand_max);
    }
}

// The seed whose first draw is 32767, the one draw that reaches n itself.
constexpr uint32_t seed_for_32767 = 4028364353u;

TEST(Random, RandomBelow) {
    crt::srand(4);  // draws 51, 17945, 27159
    EXPECT_EQ(random_below(1000), 1);   // 51000 / 32767
    EXPECT_EQ(random_below(100), 54);   // 1794500 / 32767
    EXPECT_EQ(random_below(0), 0);
    crt::srand(seed_for_32767);
    EXPECT_EQ(random_below(10), 10);
    // The previous call used up the draw, so seed again. 32767 * 1000000 is far above the 32-bit
    // limit.
    crt::srand(seed_for_32767);
    EXPECT_EQ(random_below(1000000), 1000000);  // no overflow of the product
}

TEST(Random, RandFloat) {
    crt::srand(4);
    EXPECT_FLOAT_EQ(rand_float(10.0f), 510.0f / 32767.0f);
    EXPECT_FLOAT_EQ(rand_float(1.0f), 17945.0f / 32767.0f);
    for (float n : {1.0f, 0.3f, 7.7f, 1000.0f, 12345.678f}) {
        // Compared exactly: the top draw must give n itself, without rounding error.
        crt::srand(seed_for_32767);
        EXPECT_EQ(rand_float(n), n);
    }
}

TEST(Random, EachThreadHasItsOwnState) {
    crt::srand(4);
    int other = -1;
    std::thread([&] { other = crt::rand(); }).join();  // a fresh thread starts from state 1
    EXPECT_EQ(other, 41);
    // Still the first draw of seed 4, so the other thread's draw left this state alone.
    EXPECT_EQ(crt::rand(), 51);
}

}  // namespace
