#include "engine/core/Services.h"

#include <stdexcept>

namespace engine {

Scene& currentScene() {
    FrameState& state = FrameState::current();
    if (!state.scene) throw std::logic_error("the running frame has no scene");
    return *state.scene;
}

// ---- RandomGenerator --------------------------------------------------------------------------

void RandomGenerator::reseed(uint64_t seed) {
    // splitmix64 spreads any seed, including 0, over both words of state.
    auto split = [&seed]() {
        uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    s0_ = split();
    s1_ = split();
}

double RandomGenerator::nextUnit() {
    uint64_t x = s0_;
    const uint64_t y = s1_;
    s0_ = y;
    x ^= x << 23;
    s1_ = x ^ y ^ (x >> 17) ^ (y >> 26);
    return double((s1_ + y) >> 11) * (1.0 / 9007199254740992.0);
}

float RandomGenerator::range(float min, float max) {
    // 2^24 + 1 evenly spaced values so that both bounds can come out.
    const double u = double(static_cast<uint32_t>(nextUnit() * 16777217.0)) / 16777216.0;
    return static_cast<float>(min + (double(max) - min) * u);
}

}  // namespace engine
