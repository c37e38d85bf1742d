#include "util/timerandom.h"

#include <bit>
#include <cmath>

#include "platform/pc.h"

namespace lk {

int RandomSource::draw(int n) {
    int v = static_cast<int>(std::floor(uniform() * n)) + 1;
    return v > n ? n : v;  // u just below 1 times a large n can round up
}

TimeSeededRandom::TimeSeededRandom() : timeOfDay_([] { return pc::timer(); }) {}

TimeSeededRandom::TimeSeededRandom(std::function<double()> timeOfDay)
    : timeOfDay_(std::move(timeOfDay)) {}

void TimeSeededRandom::reseed() {
    double t = timeOfDay_();
    if (seeded_ && t == lastSeed_) return;  // same tick: keep going rather than repeat
    seeded_ = true;
    lastSeed_ = t;
    state_ = std::bit_cast<uint64_t>(t) ^ 0x9E3779B97F4A7C15ull;
}

// splitmix64: small, fast and uniform enough for a game's draws.
double TimeSeededRandom::uniform() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

}  // namespace lk
