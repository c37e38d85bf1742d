#pragma once
// The PC's notion of "now": the host's local time, or a manual clock that tests move by hand.
#include <cstdint>

namespace pc {

struct CalendarDate {
    int year = 1980;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
};

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds of local wall-clock time since 1970-01-01 00:00 local (no time zone shifts
    // inside a run: the host clock folds the zone offset in). Date and time of day derive from it.
    virtual int64_t nowMs() = 0;
    // True for the host clock: the machine may really sleep while it waits.
    virtual bool isReal() const = 0;

    CalendarDate today();
    // Milliseconds since local midnight, 0..86'399'999.
    int64_t msSinceMidnight();
};

class HostClock final : public Clock {
  public:
    HostClock();
    int64_t nowMs() override;
    bool isReal() const override { return true; }

  private:
    // The zone offset is taken once, so a run sees no jump when daylight saving changes.
    int64_t offsetMs_ = 0;
};

// Deterministic time for tests: starts where it is set and moves only when told to.
class ManualClock final : public Clock {
  public:
    ManualClock();  // 2026-01-15 12:00:00.000
    int64_t nowMs() override { return now_; }
    bool isReal() const override { return false; }

    void set(CalendarDate date, int hour, int minute, int second, int ms = 0);
    void advanceMs(int64_t ms) { now_ += ms; }
    void advanceSeconds(double s) { now_ += static_cast<int64_t>(s * 1000.0); }

  private:
    int64_t now_;
};

// Days since 1970-01-01 for a proleptic Gregorian date, and back.
int64_t daysFromCivil(CalendarDate d);
CalendarDate civilFromDays(int64_t days);

}  // namespace pc
