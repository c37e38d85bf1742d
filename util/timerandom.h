#pragma once
// The door's pseudo-random source: uniform draws 0 <= u < 1, reseeded from the date and the
// time of day (a nightly job started at the same moment every night still gets new draws).
// A reseed with the same date and time of day as the previous one (two calls inside one clock
// tick) continues the running sequence instead of restarting it, so draws made in quick
// succession still differ.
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
    // timeOfDay: seconds since midnight, date: any number that names the day (yyyymmdd); by
    // default the BIOS clock (pc::timer) and the DOS date. Without a date the day is 0.
    TimeSeededRandom();
    explicit TimeSeededRandom(std::function<double()> timeOfDay,
                              std::function<int32_t()> date = {});
    void reseed() override;
    double uniform() override;

  private:
    std::function<double()> timeOfDay_;
    std::function<int32_t()> date_;
    bool seeded_ = false;
    double lastSeed_ = 0;
    int32_t lastDay_ = 0;
    uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

// A whole number from low up to (not including) high, from the program's one generator.
float RandomBetween(float low, float high);

}  // namespace lk
