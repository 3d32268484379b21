#include "support/calendar.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/crtnum.h"
#include "support/numtext.h"
#include "support/strings.h"

const char* const WeekdayNames[8] = {"Sunday",   "Monday", "Tuesday",  "Wednesday",
                                     "Thursday", "Friday", "Saturday", "Error"};
const char* const ShortWeekdayNames[8] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Err"};
const char* const MonthNames[13] = {"January", "February", "March",     "April",
                                    "May",     "June",     "July",      "August",
                                    "September", "October", "November", "December", "Error"};
const char* const ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

const int kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The processor clock counts from the process's start on the system clock; a clock put in
// its place (tests) counts from its first reading.
const plat::Clock* g_start_clock = &plat::current_clock();
uint64_t g_start_tick = plat::tick_ms();

bool gregorianLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int monthLength(int month0, int year) {
    if (month0 < 0 || month0 > 11) return 0;
    return kMonthLength[month0] + (month0 == 1 && IsLeapYear(year, 1582) ? 1 : 0);
}

// The tm's offset east of UTC as "+hhmm" (sep ":" gives "+hh:mm").
std::string offsetText(long east, const char* sep) {
    char buf[32];
    long a = east < 0 ? -east : east;
    snprintf(buf, sizeof buf, "%c%2.2li%s%2.2li", east < 0 ? '-' : '+', a / 3600, sep,
             (a / 60) % 60);
    return buf;
}

}  // namespace

// ---- Clock and zone ------------------------------------------------------------------------

time_t WallSeconds() {
    int64_t ms = plat::wall_ms();
    return (time_t)(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000));
}

tm LocalTmNow() {
    tzset();
    time_t now = WallSeconds();
    tm t{};
    localtime_r(&now, &t);
    return t;
}

SystemTime LocalSystemTime() {
    tm t = LocalTmNow();
    int64_t ms = plat::wall_ms();
    SystemTime st{};
    st.year = t.tm_year + 1900;
    st.month = t.tm_mon + 1;
    st.dayOfWeek = t.tm_wday;
    st.day = t.tm_mday;
    st.hour = t.tm_hour;
    st.minute = t.tm_min;
    st.second = t.tm_sec;
    st.milliseconds = (int)(((ms % 1000) + 1000) % 1000);
    return st;
}

long ZoneSecondsWest() {
    tzset();
    return timezone;
}

const char* ZoneStandardName() {
    tzset();
    return tzname[0] ? tzname[0] : "";
}

ZoneInfo ReadZoneInfo() {
    tzset();
    ZoneInfo z{};
    tm now = LocalTmNow();
    z.bias = timezone / 60;
    z.daylightNow = now.tm_isdst > 0 ? 1 : 0;
    // The summer shift is the difference between the offsets of midwinter and midsummer of
    // this year (either half of the year may be the summer).
    long offs[2];
    for (int i = 0; i < 2; i++) {
        tm t{};
        t.tm_year = now.tm_year;
        t.tm_mon = i == 0 ? 0 : 6;
        t.tm_mday = 1;
        t.tm_hour = 12;
        t.tm_isdst = -1;
        mktime(&t);
        offs[i] = t.tm_gmtoff;
    }
    long shift = offs[0] > offs[1] ? offs[0] - offs[1] : offs[1] - offs[0];
    z.daylightBias = -(shift / 60);
    z.standardName = tzname[0] ? tzname[0] : "";
    z.daylightName = tzname[1] ? tzname[1] : "";
    return z;
}

int64_t ProcessClockMs() {
    if (&plat::current_clock() != g_start_clock) {
        g_start_clock = &plat::current_clock();
        g_start_tick = plat::tick_ms();
    }
    return (int64_t)(plat::tick_ms() - g_start_tick);
}

// ---- Calendar ------------------------------------------------------------------------------

int IsLeapYear(int year, int reform) {
    if (year >= reform) return gregorianLeap(year);
    if (year >= 8) return year % 4 == 0 && year % 100 != 0;
    switch (year) {
        case -45: case -42: case -39: case -36: case -33: case -30:
        case -27: case -21: case -18: case -15: case -12: case -9:
            return 1;
        default:
            return 0;
    }
}

int MonthNumber(const char* text) {
    if (!text) return 0;
    for (int i = 0; i < 12; i++)
        if (str_nicmp(text, ShortMonthNames[i], 3) == 0) return i + 1;
    return 0;
}

int MonthFromText(const char* text) {
    if (!text || strlen(text) < 3) return 0;
    return MonthNumber(text);
}

const char* NumberSuffix(int n) {
    if (n < 0) return "th";
    if (n >= 10 && n <= 20) return "th";
    switch (n % 10) {
        case 1: return "st";
        case 2: return "nd";
        case 3: return "rd";
        default: return "th";
    }
}

int DateToDays(int yyyymmdd) {
    if (yyyymmdd == 0) return 0;
    int64_t year = yyyymmdd / 10000, month = (yyyymmdd / 100) % 100, day = yyyymmdd % 100;
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
    int64_t days = year * 365 + day;
    for (int m = 0; m < month - 1; m++) days += kMonthLength[m];
    if (month > 2 && IsLeapYear((int)year, 1582)) days++;
    days += (year - 1) / 4 - (year - 1) / 100 + (year - 1) / 400;
    return (int)days;
}

int DaysToDate(int days) {
    if (days < 366 || days > 3652424) return 0;
    int64_t y = (days / 1461) * 4;
    int64_t r = days % 1461;
    if (y % 100 != 0 || IsLeapYear((int)y, 1582)) r++;
    int64_t v = r + y / 100 - y / 400;
    for (int i = 0; i < 4; i++) {
        int len = IsLeapYear((int)y, 1582) ? 366 : 365;
        if (v <= len) break;
        v -= len;
        y++;
    }
    int month = 0;
    while (month < 11 && v > monthLength(month, (int)y)) {
        v -= monthLength(month, (int)y);
        month++;
    }
    return (int)(y * 10000 + (month + 1) * 100 + v);
}

time_t MakeTime(tm* t) {
    int asked = t->tm_hour * 3600 + t->tm_min * 60 + t->tm_sec;
    t->tm_isdst = 0;
    time_t r = mktime(t);
    if (r == (time_t)-1) return r;
    int got = t->tm_hour * 3600 + t->tm_min * 60 + t->tm_sec;
    if (got != asked) r -= (got - asked);
    return r;
}

tm* SystemTimeToTm(tm* out, const SystemTime* st, tm* work) {
    work->tm_year = st->year - 1900;
    work->tm_mon = st->month - 1;
    work->tm_mday = st->day;
    work->tm_hour = st->hour;
    work->tm_min = st->minute;
    work->tm_sec = st->second;
    *out = *work;
    return out;
}

int CurrentYear() { return LocalTmNow().tm_year + 1900; }

char* BuildDateText(const char* text) {
    if (!text || !*text) return nullptr;
    char mon[4] = {0};
    copystr(mon, text, 3);
    const char* p = text + strlen(mon);
    int day = (int)strtol(p, const_cast<char**>(&p), 10);
    int year = (int)strtol(p, nullptr, 10);
    std::string s = crt_strprintf("%i/%s/%02i", year, mon, day);
    return strdup(s.c_str());
}

time_t LocalTimeNow() {
    // The wall time goes back to an instant with the zone's own daylight rule.
    tm t = LocalTmNow();
    t.tm_isdst = -1;
    return mktime(&t);
}

int IsoWeekNumber(const tm* t) {
    int year = t->tm_year + 1900;
    int wday = (t->tm_wday + 6) % 7;  // 0 = Monday
    int week = (t->tm_yday - wday + 10) / 7;
    if (week < 1) {
        // The last week of the previous year: 53 when that year began on a Thursday, or on
        // a Wednesday in a leap year.
        int py = year - 1;
        int pdays = gregorianLeap(py) ? 366 : 365;
        int pyday = t->tm_yday + pdays;
        return (pyday - wday + 10) / 7;
    }
    int days = gregorianLeap(year) ? 366 : 365;
    if (week == 53 && (t->tm_yday - wday) > days - 4) return 1;
    return week;
}

int WeekOfYear(const tm* t) {
    char buf[8];
    if (strftime(buf, sizeof buf, "%W", t) == 0) return 0;
    return atoi(buf) + 1;
}

// ---- The letter-coded formatter ------------------------------------------------------------

char* FormatDate(const char* format, char* out, tm* t) {
    const size_t kMax = 512;
    memset(out, ' ', kMax);
    out[0] = 0;
    if (!format || !*format || !t) return out;
    size_t flen = strlen(format);
    if (flen > kMax) return out;
    std::string s(format);
    // Shorthands: only the first one found, only its first occurrence.
    static const char* const kShort[3][2] = {
        {"r", "D, d M Y H:i:s O"}, {"c", "Y-m-d\\TH:i:sO"}, {"C", "D M d H:i:s Y"}};
    for (auto& sh : kShort) {
        size_t at = s.find(sh[0]);
        if (at == std::string::npos) continue;
        std::string rep = sh[1];
        if (s.size() - 1 + rep.size() <= kMax) s.replace(at, 1, rep);
        break;
    }
    tzset();
    int year = t->tm_year + 1900;
    int hour = t->tm_hour;
    const char* stdName = tzname[0] ? tzname[0] : "";
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\\') {
            s.erase(i, 1);
            if (i < s.size()) i++;
            continue;
        }
        std::string rep;
        bool known = true;
        char buf[64];
        switch (c) {
            case 'a': rep = hour < 12 ? "am" : "pm"; break;
            case 'A': rep = hour < 12 ? "AM" : "PM"; break;
            case 'B': rep = "0"; break;
            case 'd': snprintf(buf, sizeof buf, "%2.2i", t->tm_mday); rep = buf; break;
            case 'j': snprintf(buf, sizeof buf, "%i", t->tm_mday); rep = buf; break;
            case 'D': rep = ShortWeekdayNames[(unsigned)t->tm_wday < 7 ? t->tm_wday : 7]; break;
            case 'l': rep = WeekdayNames[(unsigned)t->tm_wday < 7 ? t->tm_wday : 7]; break;
            case 'e':
                if (!*stdName) known = false;
                else rep = stdName;
                break;
            case 'F': rep = MonthNames[(unsigned)t->tm_mon < 12 ? t->tm_mon : 12]; break;
            case 'M': rep = (unsigned)t->tm_mon < 12 ? ShortMonthNames[t->tm_mon] : "Err"; break;
            case 'g': snprintf(buf, sizeof buf, "%i", hour % 12); rep = buf; break;
            case 'h': snprintf(buf, sizeof buf, "%2.2i", hour % 12); rep = buf; break;
            case 'G':
            case 'H': snprintf(buf, sizeof buf, "%2.2i", hour); rep = buf; break;
            case 'i': snprintf(buf, sizeof buf, "%2.2i", t->tm_min); rep = buf; break;
            case 'I':
                // The formatted time's own daylight flag, not today's.
                if (!*stdName) known = false;
                else rep = t->tm_isdst > 0 ? "1" : "0";
                break;
            case 'L': rep = IsLeapYear(year, 1582) ? "1" : "0"; break;
            case 'm': snprintf(buf, sizeof buf, "%2.2i", t->tm_mon + 1); rep = buf; break;
            case 'n': snprintf(buf, sizeof buf, "%i", t->tm_mon + 1); rep = buf; break;
            case 'N': snprintf(buf, sizeof buf, "%i", t->tm_wday == 0 ? 7 : t->tm_wday); rep = buf; break;
            case 'o':
            case 'y':
                snprintf(buf, sizeof buf, "%2.2i", year < 2000 ? year % 1900 : year % 2000);
                rep = buf;
                break;
            case 'O':
                // The formatted time's own offset east of UTC (0 for UTC times).
                rep = offsetText(t->tm_gmtoff, "");
                break;
            case 'P': {
                long west = ZoneSecondsWest();
                long a = west < 0 ? -west : west;
                snprintf(buf, sizeof buf, "%+2.2li:%2.2li", west / 3600, (a / 60) % 60);
                rep = buf;
                break;
            }
            case 's': snprintf(buf, sizeof buf, "%2.2i", t->tm_sec); rep = buf; break;
            case 'S': rep = NumberSuffix(t->tm_mday); break;
            case 't': snprintf(buf, sizeof buf, "%i", monthLength(t->tm_mon, year)); rep = buf; break;
            case 'T':
                if (!*stdName) known = false;
                else rep = std::string(stdName).substr(0, 3);
                break;
            case 'U': {
                // Seconds since 1970 of the time shown, computed on a copy so the caller's
                // tm and the letters after this one stay as they were.
                tm copy = *t;
                time_t v = timegm(&copy) - t->tm_gmtoff;
                snprintf(buf, sizeof buf, "%ld", (long)v);
                rep = buf;
                break;
            }
            case 'w': snprintf(buf, sizeof buf, "%i", t->tm_wday); rep = buf; break;
            case 'W': snprintf(buf, sizeof buf, "%i", IsoWeekNumber(t)); rep = buf; break;
            case 'Y': snprintf(buf, sizeof buf, "%4.4i", year); rep = buf; break;
            case 'z': snprintf(buf, sizeof buf, "%i", t->tm_yday); rep = buf; break;
            case 'Z': snprintf(buf, sizeof buf, "%ld", ZoneSecondsWest()); rep = buf; break;
            default: known = false; break;
        }
        if (!known || s.size() - 1 + rep.size() > kMax) {
            i++;
        } else {
            s.replace(i, 1, rep);
            i += rep.size();
        }
    }
    memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

char* FormatDateStatic(const char* format, tm* t) {
    static char buf[513];
    return FormatDate(format, buf, t);
}

char* FormatGmTime(const char* format, char* out, const time_t* value) {
    tm t{};
    if (!value || !gmtime_r(value, &t)) {
        out[0] = 0;
        return out;
    }
    return FormatDate(format, out, &t);
}

char* FormatTimeValue(const char* format, char* out, time_t value) {
    return FormatGmTime(format, out, &value);
}

// ---- Serials -------------------------------------------------------------------------------

double NowSerial() { return TimeToSerial((double)LocalTimeNow()); }

int64_t SerialToTime(double serial) {
    if (serial <= SERIAL_EPOCH) return 0;
    return crt_dtoi64((serial - SERIAL_EPOCH) * 86400.0);
}

double TimeToSerial(double t) { return t / 86400.0 + SERIAL_EPOCH; }

double TimeSerial(int h, int m, int s) {
    return ((double)h * 3600.0 + (double)m * 60.0 + (double)s) / 86400.0;
}

int IsTimeText(const char* text) {
    if (!text) return 0;
    size_t n = strlen(text);
    if (n == 0 || n > 9 || text[0] == ':') return 0;
    int colons = 0;
    for (const char* p = text; *p; p++) {
        if (*p == ':') colons++;
        else if (*p < '0' || *p > '9') return 0;
    }
    return colons == 1 || colons == 2;
}

namespace {

std::vector<std::string> splitFields(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t at = text.find(sep, start);
        if (at == std::string::npos) at = text.size();
        if (at > start) out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return out;
}

}  // namespace

double ParseTimeText(const char* text) {
    if (!text || !IsTimeText(text)) return -1.0;
    std::vector<std::string> f = splitFields(text, ':');
    if (f.size() < 2 || f.size() > 3) return -1.0;
    int h = crt_atol(f[0].c_str()), m = crt_atol(f[1].c_str());
    int s = f.size() > 2 ? crt_atol(f[2].c_str()) : 0;
    if (h < 0 || h >= 24 || m < 0 || m >= 60 || s < 0 || s >= 60) return -1.0;
    return TimeSerial(h, m, s);
}

double ParseDateText(const char* text) {
    if (!text) return DATE_INVALID;
    std::string s(text);
    if (s.size() == 8 && s.find('/') == std::string::npos && s.find('-') == std::string::npos)
        s = s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
    std::vector<std::string> f = splitFields(s, '/');
    if (f.size() < 2) f = splitFields(s, '-');
    if (f.size() != 3) return DATE_INVALID;
    size_t l0 = f[0].size(), l1 = f[1].size(), l2 = f[2].size();
    bool short1 = l1 == 1 || l1 == 2, short2 = l2 == 1 || l2 == 2, short0 = l0 == 1 || l0 == 2;
    int y, m, d;
    if (l0 == 4 && short1 && short2) {
        for (auto& x : f)
            if (!isnumchars(x.c_str())) return DATE_INVALID;
        y = crt_atol(f[0].c_str());
        m = crt_atol(f[1].c_str());
        d = crt_atol(f[2].c_str());
    } else if (l0 == 4 && l1 == 3 && short2) {
        y = crt_atol(f[0].c_str());
        m = MonthFromText(f[1].c_str());
        d = crt_atol(f[2].c_str());
    } else if (short0 && short1 && l2 == 4) {
        d = crt_atol(f[0].c_str());
        m = crt_atol(f[1].c_str());
        y = crt_atol(f[2].c_str());
    } else if (short0 && l1 == 3 && l2 == 4) {
        d = crt_atol(f[0].c_str());
        m = MonthFromText(f[1].c_str());
        y = crt_atol(f[2].c_str());
    } else {
        return DATE_INVALID;
    }
    if (m < 1 || m > 12 || d < 1 || d > 31) return DATE_INVALID;
    int64_t v = (int64_t)y * 10000 + m * 100 + d;
    if (v < 0 || v > 99991231) return DATE_INVALID;
    int days = DateToDays((int)v);
    if (days == 0) return DATE_INVALID;
    return (double)(days - DAYS_SERIAL_OFFSET);
}

namespace {

// The wall time of a serial in 1970-01-01 .. 2036-02-07 as tm fields (not normalised):
// false outside. The fraction is rounded to the nearest second; 86400 carries into the next
// day.
bool serialFields(double serial, tm* t) {
    if (!(serial >= SERIAL_EPOCH && serial < 49711.0)) return false;
    double ip = std::floor(serial);
    int64_t s = (int64_t)std::floor((serial - ip) * 86400.0 + 0.5);
    int day = (int)ip - 25569;
    if (s >= 86400) {
        s -= 86400;
        day++;
    }
    *t = LocalTmNow();
    t->tm_hour = (int)(s / 3600);
    t->tm_min = (int)((s / 60) % 60);
    t->tm_sec = (int)(s % 60);
    t->tm_year = 70;
    t->tm_mon = 0;
    t->tm_mday = day + 1;
    t->tm_isdst = -1;
    return true;
}

}  // namespace

tm* SerialToTm(double serial, int normalise) {
    static tm result;
    tm t{};
    if (!serialFields(serial, &t)) return nullptr;
    if (normalise) mktime(&t);
    else MakeTime(&t);
    result = t;
    return &result;
}

time_t SerialToLocalTime(double serial) {
    tm t{};
    if (!serialFields(serial, &t)) return -1;
    t.tm_isdst = -1;
    return mktime(&t);
}

int DayOfWeek(int day, int month0, int year) {
    static const int kMonthCode[12] = {0, 3, 3, 6, 1, 4, 6, 2, 5, 0, 3, 5};
    static const int kCentury[4] = {2, 0, 6, 4};
    int yy = year % 100;
    int yearCode = (yy / 4 + yy) % 7;
    int century = year < 1000 ? 0 : year >= 4000 ? 6 : kCentury[(year / 100 - 10) % 4];
    int month = (month0 >= 0 && month0 < 12) ? kMonthCode[month0] : 0;
    int sum = century + month + yearCode + day;
    if (month0 < 2 && gregorianLeap(year)) return ((sum % 7) + 7) % 7;
    return (((sum + 1) % 7) + 7) % 7;
}
