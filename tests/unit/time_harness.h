// Pinned time zones and wall clocks for the date and time tests.
#pragma once
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/clock.h"

namespace dovektest {

// Sets TZ for the lifetime of the object and puts the previous value back after.
class ScopedTZ {
public:
    explicit ScopedTZ(const char* zone) {
        const char* old = getenv("TZ");
        had_ = old != nullptr;
        if (had_) saved_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTZ() {
        if (had_) setenv("TZ", saved_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    ScopedTZ(const ScopedTZ&) = delete;
    ScopedTZ& operator=(const ScopedTZ&) = delete;

private:
    std::string saved_;
    bool had_;
};

// The fields of a date and time (not normalised; daylight flag "unknown").
inline tm fieldsTm(int y, int mo, int d, int h, int mi, int s) {
    tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return t;
}

// Seconds since 1970 of a UTC date and time.
inline int64_t utcSeconds(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    tm t = fieldsTm(y, mo, d, h, mi, s);
    return (int64_t)timegm(&t);
}

// A local tm of the zone in force, normalised by mktime (daylight flag and offset filled in).
inline tm localTm(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    tm t = fieldsTm(y, mo, d, h, mi, s);
    mktime(&t);
    return t;
}

// A ManualClock whose wall clock stands at the given UTC time, installed while it lives.
class PinnedClock {
public:
    explicit PinnedClock(int64_t utc) : clock_(1000, utc * 1000), scoped_(clock_) {}
    plat::ManualClock& clock() { return clock_; }

private:
    plat::ManualClock clock_;
    plat::ScopedClock scoped_;
};

}  // namespace dovektest
