#pragma once
// The door's pseudo-random source: uniform draws 0 <= u < 1, reseeded from the time of day.
// A reseed with the same time of day as the previous one (two calls inside one clock tick)
// continues the running sequence instead of restarting it, so draws made in quick succession
// still differ.
#include <cstdint>
#include <functional>

namespace lk {

class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // Reseeds from the time of day.
    virtual void reseed() = 0;
    // 0 <= u < 1.
    virtual double uniform() = 0;
    // floor(u * n) + 1: a whole number from 1 to n (n >= 1).
    int draw(int n);
};

class TimeSeededRandom final : public RandomSource {
  public:
    // timeOfDay: seconds since midnight; by default the BIOS clock (pc::timer).
    TimeSeededRandom();
    explicit TimeSeededRandom(std::function<double()> timeOfDay);
    void reseed() override;
    double uniform() override;

  private:
    std::function<double()> timeOfDay_;
    bool seeded_ = false;
    double lastSeed_ = 0;
    uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace lk
