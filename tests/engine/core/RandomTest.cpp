// The shared generator's ranges and seeding, and SystemRandom's bounds.
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <stdexcept>
#include <vector>

using namespace tumblix;

TEST(Random, SeedRepeatsTheSequence) {
    // Reseeds and then takes eight floats and one integer, so that both kinds of draw have to
    // repeat for equal seeds.
    auto draw = [](int seed) {
        Random::InitState(seed);
        std::vector<float> v;
        for (int i = 0; i < 8; ++i)
            v.push_back(Random::value());
        v.push_back(float(Random::Range(0, 1000)));
        return v;
    };
    EXPECT_EQ(draw(42), draw(42));
    EXPECT_NE(draw(42), draw(43));
    EXPECT_EQ(draw(0), draw(0));
}

TEST(Random, IntegerRangeIsHalfOpen) {
    Random::InitState(7);
    struct Case {
        // The upper bound is left out: {0, 3} gives 0, 1 and 2. An empty or reversed range, such
        // as {5, 5} or {5, 2}, gives min.
        int min, max;
        std::set<int> allowed;
    } cases[] = {
        {0, 3, {0, 1, 2}}, {-3, -1, {-3, -2}}, {5, 6, {5}}, {5, 5, {5}}, {5, 2, {5}},
    };
    for (const Case& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i)
            seen.insert(Random::Range(c.min, c.max));
        EXPECT_EQ(seen, c.allowed) << c.min << ", " << c.max;
    }
    for (int i = 0; i < 1000; ++i) {
        // The width of this range is 4294967295, more than an int can hold, so the span cannot be
        // computed in int.
        int r = Random::Range(INT_MIN, INT_MAX);
        EXPECT_LT(r, INT_MAX);
    }
}

TEST(Random, FloatRangeIsClosed) {
    Random::InitState(9);
    // Started at the opposite ends, so that the samples pull them apart.
    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        float v = Random::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        float r = Random::Range(-2.0f, 3.0f);
        ASSERT_GE(r, -2.0f);
        ASSERT_LE(r, 3.0f);
    }
    // Of 20000 even draws about 20 fall in the lowest thousandth, so the sequence should come this
    // close to both ends.
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
    EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
}

TEST(SystemRandom, BoundsAndSeeds) {
    SystemRandom a(123), b(123), c(124);
    bool differs = false;
    for (int i = 0; i < 50; ++i) {
        int x = a.Next();
        EXPECT_EQ(x, b.Next());
        // Two seeds may agree on a single draw, so one difference in fifty is all that is asked.
        differs |= x != c.Next();
        EXPECT_GE(x, 0);
        EXPECT_LT(x, INT_MAX);
    }
    EXPECT_TRUE(differs);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        seen.insert(a.Next(-2, 2));
        int n = a.Next(4);
        EXPECT_TRUE(n >= 0 && n < 4);
        double d = a.NextDouble();
        EXPECT_TRUE(d >= 0.0 && d < 1.0);
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1}));
    // An empty range gives its lower bound, but a negative or reversed one throws, unlike
    // Random::Range, which returns min.
    EXPECT_EQ(a.Next(0), 0);
    EXPECT_EQ(a.Next(3, 3), 3);
    EXPECT_THROW(a.Next(-1), std::out_of_range);
    EXPECT_THROW(a.Next(3, 2), std::out_of_range);
    EXPECT_LE(a.Next(INT_MIN, INT_MAX), INT_MAX - 1);
}
