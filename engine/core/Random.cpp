// Xorshift128 for the shared generator, xorshift128+ for SystemRandom.
#include "engine/core/Random.h"

#include <chrono>
#include <stdexcept>
#include <string>

namespace tumblix {
namespace {

struct State {
    uint32_t x, y, z, w;
};

State Seeded(uint32_t seed) {
    // Each word from the previous one, so nearby seeds give unrelated sequences.
    State s;
    s.x = seed;
    // The + 1 keeps the state from being all zero, which xorshift could never leave: seed 0 gives
    // x = 0, y = 1, z = 1812433254.
    s.y = s.x * 1812433253u + 1u;
    s.z = s.y * 1812433253u + 1u;
    s.w = s.z * 1812433253u + 1u;
    return s;
}

uint32_t ClockSeed() {
    auto t = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // Folds the high half of the clock count into the low half, as the cast keeps only 32 bits.
    return static_cast<uint32_t>(t ^ (t >> 32));
}

State& Shared() {
    static State s = Seeded(ClockSeed());
    return s;
}

uint32_t NextShared() {
    State& s = Shared();
    // Taken from the oldest word before the shift along x, y, z, w overwrites it.
    uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    return s.w;
}

uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

void Random::InitState(int seed) {
    Shared() = Seeded(static_cast<uint32_t>(seed));
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // Widened first because the distance can exceed an int: from -2147483648 to 2147483647 it is
    // 4294967295.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(NextShared() % span));
}

float Random::Range(float min, float max) {
    float t = value();
    return min + (max - min) * t;
}

float Random::value() {
    // The low 23 bits give 0 to 8388607, so dividing by 8388607 reaches both 0 and 1 exactly.
    return static_cast<float>(NextShared() & 0x7FFFFFu) / 8388607.0f;
}

SystemRandom::SystemRandom() : SystemRandom(static_cast<int>(ClockSeed())) {}

SystemRandom::SystemRandom(int seed) {
    // The cast to 32 bits stops a negative seed from being sign-extended: -1 becomes 4294967295.
    uint64_t x = static_cast<uint32_t>(seed);
    s_[0] = SplitMix(x);
    s_[1] = SplitMix(x);
}

uint64_t SystemRandom::NextBits() {
    uint64_t a = s_[0];
    const uint64_t b = s_[1];
    s_[0] = b;
    a ^= a << 23;
    s_[1] = a ^ b ^ (a >> 17) ^ (b >> 26);
    return s_[1] + b;
}

double SystemRandom::NextDouble() {
    // Keeps the top 53 bits, as many as a double holds exactly; the largest result is 1 - 2^-53,
    // so 1 is not reached.
    return static_cast<double>(NextBits() >> 11) * 0x1.0p-53;
}

int SystemRandom::Next() {
    // The shift leaves 31 bits, 0 to 2147483647, and the modulo turns that top value into 0.
    return static_cast<int>((NextBits() >> 33) % 2147483647u);
}

int SystemRandom::Next(int maxValue) {
    if (maxValue < 0)
        throw std::out_of_range("SystemRandom.Next: maxValue " + std::to_string(maxValue) + " < 0");
    return Next(0, maxValue);
}

int SystemRandom::Next(int minValue, int maxValue) {
    if (minValue > maxValue)
        throw std::out_of_range("SystemRandom.Next: minValue " + std::to_string(minValue) + " > maxValue " +
                                std::to_string(maxValue));
    // Avoids a modulo by zero and leaves the sequence where it was, as no number is drawn.
    if (minValue == maxValue) return minValue;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxValue) - minValue);
    return static_cast<int>(minValue + static_cast<int64_t>(NextBits() % span));
}

} // namespace tumblix
