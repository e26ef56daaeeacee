#pragma once

#include <cstdint>

namespace eng {

// Seeded source of every random draw in a run, so one seed gives one run on every machine
// (xoshiro256**, seeded through splitmix64; no library distribution whose output varies).
class Random {
public:
    explicit Random(std::uint64_t seed = 0) { Seed(seed); }
    void Seed(std::uint64_t seed);

    std::uint64_t NextU64();
    // Both ends included.
    float Range(float min, float max);
    // Upper end excluded; min when the range is empty.
    int Range(int min, int max);
    // In [0, 1], both ends included.
    float Value() { return Range(0.0f, 1.0f); }

private:
    std::uint64_t s_[4];
};

}  // namespace eng
