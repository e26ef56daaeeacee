/*
 * Turns one seed into a repeatable stream of 64-bit numbers and maps it onto float and int ranges.
 * Seed fills the four state words. Both ranges draw through NextU64, which advances that state, so
 * results depend on the order of calls.
 */
#include "engine/core/Random.h"

namespace eng {

namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(std::uint64_t seed) {
    // SplitMix advances seed through its reference, so the four words differ and cannot all be
    // zero, a state NextU64 would never leave.
    for (auto& s : s_) s = SplitMix(seed);
}

std::uint64_t Random::NextU64() {
    const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
}

float Random::Range(float min, float max) {
    // 24 bits fill a float's mantissa; dividing by 2^24 - 1 lets both ends come out exactly.
    constexpr std::uint32_t kSteps = (1u << 24) - 1;
    const std::uint32_t k = static_cast<std::uint32_t>(NextU64() >> 40);
    const double u = static_cast<double>(k) / kSteps;
    return static_cast<float>(min + (static_cast<double>(max) - min) * u);
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // Widened first, since max - min can overflow int. Range(3, 7) gives span 4 and results 3 to
    // 6.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t r;
    do r = NextU64(); while (r >= limit);
    return static_cast<int>(min + static_cast<std::int64_t>(r % span));
}

}  // namespace eng
