#include "util/timerandom.h"

#include <bit>
#include <cmath>
#include <string>

#include "platform/runtime/pc.h"

namespace lk {

int RandomSource::draw(int n) {
    int v = static_cast<int>(std::floor(uniform() * n)) + 1;
    return v > n ? n : v;  // u just below 1 times a large n can round up
}

namespace {

// "mm-dd-yyyy" as yyyymmdd.
int32_t dosDay() {
    const std::string d = pc::dateText();
    auto digits = [&](size_t at, size_t n) {
        int32_t v = 0;
        for (size_t i = at; i < at + n && i < d.size(); ++i)
            if (d[i] >= '0' && d[i] <= '9') v = v * 10 + (d[i] - '0');
        return v;
    };
    return digits(6, 4) * 10000 + digits(0, 2) * 100 + digits(3, 2);
}

}  // namespace

TimeSeededRandom::TimeSeededRandom() : timeOfDay_([] { return pc::timer(); }), date_(dosDay) {}

TimeSeededRandom::TimeSeededRandom(std::function<double()> timeOfDay, std::function<int32_t()> date)
    : timeOfDay_(std::move(timeOfDay)), date_(std::move(date)) {}

void TimeSeededRandom::reseed() {
    const double t = timeOfDay_();
    const int32_t day = date_ ? date_() : 0;
    // Same tick of the same day: keep going rather than repeat.
    if (seeded_ && t == lastSeed_ && day == lastDay_) return;
    seeded_ = true;
    lastSeed_ = t;
    lastDay_ = day;
    state_ = std::bit_cast<uint64_t>(t) ^ 0x9E3779B97F4A7C15ull ^
             (static_cast<uint64_t>(static_cast<uint32_t>(day)) * 0xD1B54A32D192ED03ull);
}

// splitmix64: small, fast and uniform enough for a game's draws.
double TimeSeededRandom::uniform() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

float RandomBetween(float low, float high) {
    // The program's one generator, as the runtime keeps it: a reseed inside the tick of the
    // previous one goes on with its sequence, so calls in quick succession differ.
    static TimeSeededRandom random;
    random.reseed();
    return static_cast<float>(std::floor(random.uniform() * (high - low)) + low);
}

}  // namespace lk
