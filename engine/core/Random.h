// The engine's random numbers: one shared seedable generator with the engine's ranges, and a separate
// generator object for code that wants its own sequence.
#pragma once

#include <cstdint>

namespace tumblix {

class Random {
public:
    // Seeds the shared generator; it is seeded from the clock at start otherwise.
    static void InitState(int seed);
    // [min, max); min when max <= min.
    static int Range(int min, int max);
    // [min, max], both ends included.
    static float Range(float min, float max);
    // [0, 1], both ends included.
    static float value();
};

// An independent generator: Next() in [0, 2147483647), Next(max) in [0, max), Next(min, max) in [min, max),
// NextDouble() in [0, 1). Bad bounds throw std::out_of_range.
class SystemRandom {
public:
    SystemRandom(); // seeded from the clock
    explicit SystemRandom(int seed);

    int Next();
    int Next(int maxValue);
    int Next(int minValue, int maxValue);
    double NextDouble();

private:
    uint64_t NextBits();
    uint64_t s_[2];
};

} // namespace tumblix
