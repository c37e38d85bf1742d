/*
 * Turns a count of local milliseconds since 1970 into dates and times of day. today() and
 * msSinceMidnight() each read nowMs() afresh, so a pair of calls can straddle midnight. The host
 * clock adds its fixed zone offset to the system time, while the manual one returns a stored
 * count.
 */
#include "platform/pc/clock.h"

#include <ctime>

namespace pc {

namespace {
constexpr int64_t kMsPerDay = 86'400'000;

// Rounds down where plain division rounds toward zero: -1 ms gives day -1, not day 0.
int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
}  // namespace

// Howard Hinnant's days-from-civil algorithm on the proleptic Gregorian calendar.
int64_t daysFromCivil(CalendarDate d) {
    // Years start in March here, putting the leap day last.
    int64_t y = d.year - (d.month <= 2 ? 1 : 0);
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t mp = (d.month + 9) % 12;
    // Days before the month: April has mp 1, giving (153 + 2) / 5 = 31.
    const int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CalendarDate civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // The corrections keep leap days in their year: doe 1460 gives 1459 / 365 = 3, not 4.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    CalendarDate d;
    d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
    return d;
}

CalendarDate Clock::today() {
    return civilFromDays(floorDiv(nowMs(), kMsPerDay));
}

int64_t Clock::msSinceMidnight() {
    const int64_t ms = nowMs();
    return ms - floorDiv(ms, kMsPerDay) * kMsPerDay;
}

HostClock::HostClock() {
    time_t t = time(nullptr);
    tm local{};
    localtime_r(&t, &local);
    offsetMs_ = static_cast<int64_t>(local.tm_gmtoff) * 1000;
}

int64_t HostClock::nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000 + offsetMs_;
}

ManualClock::ManualClock() {
    set({2026, 1, 15}, 12, 0, 0);
}

// Fields are not range-checked; hour 24 lands on the next day.
void ManualClock::set(CalendarDate date, int hour, int minute, int second, int ms) {
    now_ = daysFromCivil(date) * kMsPerDay + ((hour * 60 + minute) * 60 + second) * 1000LL + ms;
}

}  // namespace pc
