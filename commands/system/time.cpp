// Clock, dates, times and timers: epoch seconds ("ctime"), day serials and text, and the
// waits. Every reading of the clocks and every wait goes through the platform clock.
#include "commands/system/time.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "core/globals.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/window.h"
#include "support/calendar.h"
#include "support/crtnum.h"
#include "support/macros.h"
#include "support/numtext.h"
#include "support/strings.h"

namespace {

constexpr double kDateMin = -693593.0;  // 0001-01-01, for date
// This lower bound of is_date lies 366 days below that of date: the serial -693700 is a date to
// is_date but outside the range of date.
constexpr double kIsDateMin = -693959.0;
constexpr double kDateMax = 2958465.0;  // 9999-12-31
// Serial to epoch seconds of time -ctime and clock scan: the small addition keeps whole
// seconds whole against the serial's rounding.
constexpr double kSerialNudge = 0.000000002;

// Sets the result and yields DOVEK_OK in one expression, so a command can end with "return
// setText(...)".
int setText(dovekInterp* interp, const std::string& text) {
    dovekSetResult(interp, text.c_str());
    return DOVEK_OK;
}

std::string strftimeText(const char* format, const tm& t) {
    char buf[128];
    // strftime returns 0 when the text and its terminator do not fit the 128 bytes. The buffer's
    // content is then unspecified, so the string is built from the count and comes out empty.
    size_t n = strftime(buf, sizeof buf, format, &t);
    return std::string(buf, n);
}

std::string withoutLeadingZeros(std::string s) {
    // The loop stops before the last character, so "005" becomes "5" and "00" becomes "0" rather
    // than an empty text. An empty text passes through unchanged.
    size_t i = 0;
    while (i + 1 < s.size() && s[i] == '0') i++;
    return s.substr(i);
}

// Cuts the text at any of the separators. Runs of separators give no empty words, so "3//24" cut
// at "/" yields two words, and callers that need three can tell by the count.
std::vector<std::string> splitAny(const std::string& text, const char* seps) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find_first_of(seps, i);
        if (j == std::string::npos) j = text.size();
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// Lets scanDateParts read "Mar." and "5," as "Mar" and "5".
void trimTrailing(std::string& s, const char* chars) {
    while (!s.empty() && strchr(chars, s.back())) s.pop_back();
}

// Two-digit years turn at 50: 49 becomes 2049, 50 becomes 1950 and 99 becomes 1999. From 100 on
// the year is taken as written.
int fullYear(int y) { return y < 100 ? (y < 50 ? 2000 + y : 1900 + y) : y; }

// The time of day of a serial's fraction: fraction x 86400.1, truncated.
void timeOfDay(double serial, int* h, int* m, int* s) {
    // The fraction counts as a magnitude, also below zero: -1.25 is 06:00:00 of day -1. The
    // commands that build serials keep to this by subtracting the time from a negative day.
    double frac = std::fabs(serial - std::trunc(serial));
    // The extra tenth lifts fractions that were rounded down. 08:00:00 printed with ten decimals
    // is 0.3333333333, which times 86400 truncates to 28799, but times 86400.1 gives 28800. The
    // price is at the day's end: 0.999999 gives 86400, thus hour 24, so callers must check the
    // range of the results.
    int64_t secs = crt_dtoi64(frac * 86400.1);
    *h = (int)(secs / 3600);
    *m = (int)((secs / 60) % 60);
    *s = (int)(secs % 60);
}

int timeRangeError(dovekInterp* interp, const char* cmd, double value, int h, int m, int s) {
    dovekSetErrorMsg(interp,
                     "%s: Time value in '%f' -> %2.2i:%2.2i:%2.2i is out of range at level %i in "
                     "%s\r\n",
                     cmd, value, h, m, s, dovekFrameLevel(interp), dovekProcName(interp));
    // The caller gets a result text of 0.0 along with the error code and the message.
    dovekSetResult(interp, "0.0");
    return DOVEK_ERROR;
}

// The date and time words of date and is_date: the first argument split at its first blank
// (else tab) into a date and a time, completed from the second argument.
void splitDateTime(int argc, char** argv, std::string* date, std::string* time, bool* hasDate,
                   bool* hasTime) {
    *hasDate = *hasTime = false;
    // argv[1] is read without a check, so callers must make sure that argc is at least 2. On
    // return at least one of hasDate and hasTime is true.
    std::string a = argv[1];
    size_t cut = a.find(' ');
    if (cut == std::string::npos) cut = a.find('\t');
    if (cut != std::string::npos) {
        std::string before = a.substr(0, cut), rest = a.substr(cut + 1);
        // Only the first half is tested for a colon, which lets the two come in either order:
        // "2024/05/01 08:30" and "08:30 2024/05/01" give the same date and time.
        if (before.find(':') == std::string::npos) *date = before, *time = rest;
        else *time = before, *date = rest;
        *hasDate = *hasTime = true;
    } else if (a.find(':') != std::string::npos) {
        *time = a, *hasTime = true;
    } else {
        *date = a, *hasDate = true;
    }
    // The second argument is used only to fill a gap, and a leading '-' marks it as an option
    // instead.
    if ((!*hasDate || !*hasTime) && argc > 2 && argv[2][0] != '-') {
        std::string b = argv[2];
        // Here a date has to show a '-' or '/', since a word without either, or a colon, may be
        // meant for something else; it is then left out.
        if (b.find(':') != std::string::npos && !*hasTime) *time = b, *hasTime = true;
        else if (b.find_first_of("-/") != std::string::npos && !*hasDate) *date = b, *hasDate = true;
    }
}

// Keeps the low 32 bits of the tick count, so the value starts again at 0 after 4294967296 ms,
// about 49.7 days. Compare two readings by unsigned subtraction, not by size.
uint32_t timerMs() { return (uint32_t)plat::tick_ms(); }

// The year, month and day of the date part of a clock scan text: 0, or the reader's error
// code. enough is cleared when the text has too few parts to name a day.
int scanDateParts(const std::string& datePart, int slashes, int* year, int* month, int* day,
                  bool* byName, bool* enough) {
    // With slashes the year comes last and is optional: "3/5/24" is 5 March 2024 and "3/5" is 5
    // March of the current year.
    if (slashes > 0) {
        std::vector<std::string> parts = splitAny(datePart, "/: \t");
        // The words are counted again although the slashes are known, because splitAny drops empty
        // ones: "3//24" has two slashes but only two words and ends here with 4.
        if (parts.size() < (slashes == 2 ? 3u : 2u)) return 4;
        *year = slashes == 2 ? fullYear(crt_atol(parts[2].c_str())) : CurrentYear();
        trimTrailing(parts[0], ".,");
        trimTrailing(parts[1], ".,");
        // A month name in second place turns the order round: "5/Mar/24" is day, month, year,
        // while a number there is the day.
        if (int named = MonthNumber(parts[1].c_str())) {
            *month = named, *byName = true;
            *day = crt_atol(parts[0].c_str());
        } else {
            *month = crt_atol(parts[0].c_str());
            // A month of 0 passes here, as a day of 0 does below. Both are left to ParseDateText,
            // which dovekClockScan calls on the rebuilt text.
            if (*month < 0 || *month > 12) return 3;
            *day = crt_atol(parts[1].c_str());
        }
        return *day < 0 || *day > 31 ? 2 : 0;
    }
    // Without slashes the words are month and day in either order, then an optional year: "Mar 5,
    // 2024" or "5 Mar 2024".
    std::vector<std::string> parts = splitAny(datePart, " \t:");
    if (parts.size() >= 3) {
        trimTrailing(parts[2], ".,");
        *year = fullYear(crt_atol(parts[2].c_str()));
        // This check applies to a year given as the third word. The form with slashes has no such
        // check and is bounded at the top by the limit on the seconds in dovekClockScan.
        if (*year < 1970 || *year > 2038) return 1;
    } else {
        *year = CurrentYear();
    }
    // "2024-03-05" has no separator known here and is a single word. It returns 0 with enough
    // cleared, and dovekClockScan then reports 5.
    if (parts.size() < 2) {
        *enough = false;
        return 0;
    }
    // The name is tried on the first word. When that is no month, the first word is the day and
    // the second one must be the name.
    if (int named = MonthNumber(parts[0].c_str())) {
        *month = named, *byName = true;
        *day = crt_atol(parts[1].c_str());
        return *day < 0 || *day > 31 ? 2 : 0;
    }
    *day = crt_atol(parts[0].c_str());
    // The day is checked before the month is looked up, so a text with both wrong reports 2, not
    // 3.
    if (*day < 0 || *day > 31) return 2;
    *month = MonthNumber(parts[1].c_str());
    return *month < 1 || *month > 12 ? 3 : 0;
}

}  // namespace

// ---- clock ---------------------------------------------------------------------------------

char* dovekClockFormat(long seconds, const char* format) {
    // localtime_r need not read the zone setting itself, as localtime does, so tzset comes first
    // to pick up the current one.
    tzset();
    time_t value = (time_t)seconds;
    tm t{};
    // The caller has to handle this null; "clock format" turns it into an empty result.
    if (!localtime_r(&value, &t)) return nullptr;
    // A null or empty format gives a text like "Fri Mar 01 08:05:09 2024".
    std::string f = format && *format ? format : "%a %b %d %H:%M:%S %Y";
    // The system's own letters first; an escaped "%%" stays as it is.
    std::string out;
    // Works in two passes: this loop puts the day and month texts into the format, then strftime
    // expands the rest. The letters taken here hide strftime's own use of them, such as "%D" for
    // month/day/year and "%O" as a modifier. Copying "%%" as a pair keeps the D of "%%D" from
    // being taken for a letter of its own.
    for (size_t i = 0; i < f.size(); i++) {
        if (f[i] != '%' || i + 1 >= f.size()) {
            out += f[i];
            continue;
        }
        char c = f[i + 1];
        if (c == 'o' || c == 'O') out += OrdinalSuffixText(t.tm_mday);
        else if (c == 'D') out += std::to_string(t.tm_mday);
        else if (c == 'N') out += std::to_string(t.tm_mon + 1);
        else {
            out += f[i];
            out += c;
        }
        i++;
    }
    char buf[128];
    // strftime returns 0 when the text does not fit and leaves the buffer unspecified. Ending it
    // at n then gives an empty text, and n is at most 127, so the terminator stays inside the
    // buffer.
    size_t n = out.empty() ? 0 : strftime(buf, sizeof buf, out.c_str(), &t);
    buf[n] = 0;
    return strdup(buf);
}

long dovekClockScan(const char* text, int* code) {
    *code = 0;
    if (!text || !*text) {
        *code = 6;
        return 0;
    }
    int slashes = 0;
    for (const char* p = text; *p; p++) slashes += *p == '/';
    if (slashes > 2) {
        *code = 1;
        return 0;
    }
    std::string copy;
    for (const char* p = text; *p; p++) {
        char c = *p == '\t' ? ' ' : *p;
        // Blanks and tabs shrink to single blanks, which gives the search for the start of the
        // time one clear boundary.
        if (c == ' ' && !copy.empty() && copy.back() == ' ') continue;
        copy += c;
    }
    std::string datePart = copy, timePart;
    bool hasTime = false;
    size_t colon = copy.find(':');
    if (colon != std::string::npos) {
        // The time starts after the last blank before the first colon: "Mar 5 2024 08:30:15"
        // splits into "Mar 5 2024" and "08:30:15". Without such a blank, or with only a leading
        // one, the whole text stays the date part and no time is read.
        size_t blank = copy.rfind(' ', colon);
        if (blank != std::string::npos && blank > 0) {
            datePart = copy.substr(0, blank);
            timePart = copy.substr(blank + 1);
            hasTime = true;
        }
    }
    int year = 0, month = 0, day = 0;
    bool monthByName = false, enough = true;
    int err = scanDateParts(datePart, slashes, &year, &month, &day, &monthByName, &enough);
    if (err) {
        *code = err;
        return 0;
    }
    // The start value doubles as the failure mark: when scanDateParts clears enough, it is still
    // in place at the check below and gives code 5.
    double serial = DATE_INVALID;
    if (enough) {
        // Whatever form was read, ParseDateText gets year/month/day: "3/5/24" is passed on as
        // "2024/3/5". A month read by name goes in by its short name.
        std::string norm = std::to_string(year) + "/" +
                           (monthByName ? std::string(ShortMonthNames[month - 1])
                                        : std::to_string(month)) +
                           "/" + std::to_string(day);
        // The floor is taken before the comparison with DATE_INVALID, which therefore must stay a
        // whole number for the check to work.
        serial = std::floor(ParseDateText(norm.c_str()));
    }
    if (serial == DATE_INVALID) {
        *code = 5;
        return 0;
    }
    if (hasTime) {
        double t = ParseTimeText(timePart.c_str());
        // A time that cannot be read is no error here: the date stands without it, at midnight.
        // Below zero the time is subtracted, to match the way timeOfDay reads a negative serial.
        if (t != -1.0) serial = serial < 0 ? serial - t : serial + t;
    }
    // Serial 25569.5 is half a day past the epoch and gives 43200. The nudge amounts to about 0.17
    // ms, enough to lift a product just under a whole second before it is truncated.
    double secs = std::trunc((serial + kSerialNudge - SERIAL_EPOCH) * 86400.0);
    if (secs > 2147483647.0) {
        // Beyond the 32-bit seconds: the year is out of range.
        *code = 1;
        return 0;
    }
    long r = crt_dtoi32(secs);
    // A date somewhat before 1970, such as "1/1/1960", gives 0 with *code still 0, the same answer
    // as for the epoch itself.
    return r < 0 ? 0 : r;
}

namespace {

// Spreads seconds over up to four variables for days, hours, minutes and seconds: 93784 gives 1,
// 2, 3 and 4. With fewer names the later values are simply not stored.
int clockSplit(dovekInterp* interp, int argc, char** argv) {
    auto fail = [&]() {
        dovekSetErrorMsg(interp, "%s %s: Error at level %i in %s\r\n", argv[0], argv[1],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    };
    if (argc < 4) return fail();
    long secs = crt_atol(argv[2]);
    // The last name that counts, the fourth when there are more, may not be "-": skipping a value
    // makes sense only when a later one is stored.
    if (secs < 0 || strcmp(argv[argc > 7 ? 6 : argc - 1], "-") == 0) return fail();
    long values[4] = {secs / 86400, (secs % 86400) / 3600, (secs % 3600) / 60, secs % 60};
    long made = 0;
    for (int i = 0; i < 4 && 3 + i < argc; i++) {
        const char* name = argv[3 + i];
        // A name starting with '-' skips its value but keeps its place, so "clock split 93784 - h"
        // stores only the hours.
        if (name[0] == '-') continue;
        // An existing variable is not overwritten. The loop runs in order, so variables made
        // before the clash stay set although the command fails.
        if (dovekGetVar(interp, name, -1)) {
            dovekSetErrorMsg(interp, "%s: Variable '%s' already exists at level %i in %s\r\n",
                             "clock split", name, dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        dovekSetVar(interp, name, std::to_string(values[i]).c_str());
        made++;
    }
    // The result counts the variables made, without the skipped places.
    return setText(interp, std::to_string(made));
}

int clockCommand(dovekInterp* interp, int argc, char** argv) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* sub = argv[1];
    if (str_icmp(sub, "clicks") == 0)
        return setText(interp, std::to_string((int32_t)ProcessClockMs()));
    if (str_icmp(sub, "format") == 0) {
        // The -1 for a missing argument falls under the same test as a negative number, so both
        // end in the usage message.
        long secs = argc > 2 ? (str_icmp(argv[2], "now") == 0 ? (long)(int32_t)WallSeconds()
                                                              : (long)crt_atol(argv[2]))
                             : -1;
        bool ok = argc > 2 && secs >= 0 &&
                  (argc == 3 || (argc == 5 && str_icmp(argv[3], "-format") == 0));
        if (!ok) {
            dovekSetErrorMsg(interp,
                             "clock: clock format <seconds|now> -format "
                             "\"%%Y-%%m-%%dT%%H:%%M:%%S\" at level %i in %s\r\n",
                             dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        char* s = dovekClockFormat(secs, argc == 5 ? argv[4] : nullptr);
        dovekSetResult(interp, s ? s : "");
        free(s);
        return DOVEK_OK;
    }
    if (str_icmp(sub, "scan") == 0) {
        if (argc < 3) {
            dovekSetErrorMsg(interp, "clock scan: <date-string> at level %i in %s\r\n",
                             dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        // Joining the remaining words lets a date be given unquoted: clock scan Mar 5 2024 reads
        // the same text as one quoted argument.
        std::string joined;
        for (int i = 2; i < argc; i++) {
            if (i > 2) joined += ' ';
            joined += argv[i];
        }
        int code = 0;
        long secs = dovekClockScan(joined.c_str(), &code);
        if (code != 0) {
            dovekSetErrorMsg(interp, "clock scan: Error %li in date %s' at level %i in %s\r\n",
                             (long)code, argv[2], dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        return setText(interp, std::to_string(secs));
    }
    if (str_icmp(sub, "seconds") == 0)
        return setText(interp, std::to_string((int32_t)WallSeconds()));
    // The added constant equals 134774 days, the span from 1601-01-01 to 1970-01-01, so this is
    // not simply 1000 times the value of "clock seconds".
    if (str_icmp(sub, "milliseconds") == 0)
        return setText(interp, std::to_string((uint64_t)(plat::wall_ms() + 11644473600000LL)));
    if (str_icmp(sub, "split") == 0) return clockSplit(interp, argc, argv);
    dovekSetErrorMsg(interp,
                     "clock: clock clicks|seconds|milliseconds|format seconds at level %i in "
                     "%s\r\n",
                     dovekFrameLevel(interp), dovekProcName(interp));
    return DOVEK_ERROR;
}

}  // namespace

// Standard exceptions, for example from a failed string allocation, are reported and turned into
// an error code here, so they do not travel on into the caller.
int dovekCommandClock(dovekInterp* interp, int argc, char** argv, void*) {
    try {
        return clockCommand(interp, argc, argv);
    } catch (const std::exception& e) {
        dovekReportException("dovekCommandClock", e.what());
        return DOVEK_ERROR;
    }
}

// ---- date ----------------------------------------------------------------------------------

namespace {

struct DateOptions {
    bool list = false, notime = false, longmonth = false, hasFormat = false;
    // 0 means no separator at all.
    char sep = '/';
    std::string format;
    // Counts the words that are not options of this struct. That includes "-ctime", "-year" and
    // the like, so it is 0 only when the command has nothing to convert or pick out.
    int values = 0;
};

// Collects options from any position. The value itself is read from argv[1] by the command, so
// options belong behind it.
DateOptions dateOptions(int argc, char** argv) {
    DateOptions o;
    for (int i = 1; i < argc; i++) {
        const char* w = argv[i];
        if (strcmp(w, "-list") == 0) o.list = true;
        else if (strcmp(w, "-notime") == 0) o.notime = true;
        else if (strcmp(w, "-longmonth") == 0) o.longmonth = true;
        else if (strcmp(w, "-separator") == 0) {
            if (i + 1 < argc) {
                const char* s = argv[++i];
                // An empty word, "{}" or a word starting with '0' turns the separator off, which
                // gives dates like 20240305. Of other words only the first character counts.
                o.sep = (!*s || s[0] == '0' || strcmp(s, "{}") == 0) ? 0 : s[0];
            }
        } else if (strcmp(w, "-format") == 0) {
            if (i + 1 < argc) {
                o.format = argv[++i];
                o.hasFormat = true;
            }
        } else {
            o.values++;
        }
    }
    return o;
}

bool hasWord(int argc, char** argv, const char* word) {
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], word) == 0) return true;
    return false;
}

int outsideRange(dovekInterp* interp, const char* cmd, double value) {
    dovekSetErrorMsg(interp, "%s: Value '%f' is outside range for 0001/01/01 to 9999/12/31\r\n",
                     cmd, value);
    return DOVEK_ERROR;
}

int dateOfSerial(dovekInterp* interp, const char* cmd, double serial, const DateOptions& o) {
    double ip = std::trunc(serial);
    // The test is written as a negated "inside" so that a NaN, for which both comparisons are
    // false, is refused too. Only the whole part is compared, so a time on the last day, such as
    // 2958465.75, is still accepted.
    if (!(ip >= kDateMin && ip <= kDateMax)) return outsideRange(interp, cmd, serial);
    int h, m, s;
    timeOfDay(serial, &h, &m, &s);
    // Reached by fractions just below 1, for which timeOfDay gives 24:00:00.
    if (h > 23 || m > 59 || s > 59) return timeRangeError(interp, cmd, serial, h, m, s);
    if (o.hasFormat) {
        time_t t = (time_t)SerialToTime(serial);
        tm lt{};
        tzset();
        if (!localtime_r(&t, &lt)) return setText(interp, "");
        return setText(interp, FormatDateStatic(o.format.c_str(), &lt));
    }
    // The date comes back as one decimal number, year x 10000 + month x 100 + day: 20240305 is
    // taken apart into 2024, 3 and 5.
    int ymd = DaysToDate((int)ip + DAYS_SERIAL_OFFSET);
    int year = ymd / 10000, month = (ymd / 100) % 100, day = ymd % 100;
    // With -list blanks replace both separators, so the result reads as a list of numbers, "2024
    // 03 05 08 30 00", and -separator has no effect.
    std::string dsep = o.list ? " " : (o.sep ? std::string(1, o.sep) : "");
    std::string tsep = o.list ? " " : ":";
    char buf[96];
    std::string monthText;
    if (o.longmonth) {
        snprintf(buf, sizeof buf, "%3.3s", month >= 1 && month <= 12 ? ShortMonthNames[month - 1] : "Err");
    } else {
        snprintf(buf, sizeof buf, "%2.2i", month);
    }
    // The month is copied out because buf is used again for the year on the next line.
    monthText = buf;
    snprintf(buf, sizeof buf, "%4.4i", year);
    std::string out = buf + dsep + monthText + dsep;
    snprintf(buf, sizeof buf, "%2.2i", day);
    out += buf;
    if (!o.notime) {
        snprintf(buf, sizeof buf, " %2.2i%s%2.2i%s%2.2i", h, tsep.c_str(), m, tsep.c_str(), s);
        out += buf;
    }
    return setText(interp, out);
}

// A serial as date shows it: "%li" when whole, else "%.10f".
std::string serialText(double serial) {
    if (serial == std::trunc(serial)) return std::to_string(crt_dtoi32(serial));
    // One unit of the tenth decimal is about 8.6 microseconds, so seconds survive the trip through
    // text.
    return crt_strprintf("%.10f", serial);
}

}  // namespace

int dovekCommandDate(dovekInterp* interp, int argc, char** argv, void*) {
    const char* cmd = argv[0];
    DateOptions o = dateOptions(argc, argv);
    tm now = LocalTmNow();
    if (o.values == 0) {
        std::string sep = o.sep ? std::string(1, o.sep) : "";
        return setText(interp, strftimeText(("%Y" + sep + "%m" + sep + "%d").c_str(), now));
    }
    const char* v = argv[1];
    if (isnumber(v)) return dateOfSerial(interp, cmd, crt_atof(v), o);
    if (str_icmp(v, "now") == 0) {
        if (o.hasFormat) return setText(interp, FormatDateStatic(o.format.c_str(), &now));
        return setText(interp, crt_strprintf("%15.10f", NowSerial()));
    }
    bool ctime = hasWord(argc, argv, "-ctime");
    // These words are tested one after the other, so with several given the first in this order
    // decides. They describe the present moment, not a date passed along with them.
    if (hasWord(argc, argv, "-year")) return setText(interp, strftimeText("%Y", now));
    if (hasWord(argc, argv, "-month"))
        return setText(interp, withoutLeadingZeros(strftimeText("%m", now)));
    if (hasWord(argc, argv, "-day"))
        return setText(interp, withoutLeadingZeros(strftimeText("%d", now)));
    if (hasWord(argc, argv, "-yday"))
        return setText(interp, withoutLeadingZeros(strftimeText("%j", now)));

    std::string dateText, timeText;
    bool hasDate, hasTime;
    splitDateTime(argc, argv, &dateText, &timeText, &hasDate, &hasTime);
    // With a time alone this stays 0 and the result is just the fraction of the day: 06:00 gives
    // 0.2500000000.
    double serial = 0;
    if (hasDate) {
        serial = std::floor(ParseDateText(dateText.c_str()));
        // There is no separate test for DATE_INVALID here, so that constant must lie outside this
        // range for an unreadable date to be refused.
        if (!(serial >= kDateMin && serial <= kDateMax)) return outsideRange(interp, cmd, serial);
    }
    if (hasTime) {
        double t = ParseTimeText(timeText.c_str());
        if (t == -1.0) {
            dovekSetErrorMsg(interp, "%s: %s time value in '%s' at level %i in %s\r\n", cmd,
                             "Invalid", timeText.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        serial = (hasDate && serial < 0) ? serial - t : serial + t;
    }
    if (ctime)
        return setText(interp, std::to_string(crt_dtoi32((serial - SERIAL_EPOCH) * 86400.0)));
    return setText(interp, serialText(serial));
}

// ---- time ----------------------------------------------------------------------------------

int dovekCommandTime(dovekInterp* interp, int argc, char** argv, void*) {
    const char* cmd = argv[0];
    char sep = ':';
    bool ctime = false, noseconds = false;
    // The count starts at 1 for the command name, so 1 after the loop means that only options were
    // given.
    int values = 1;
    for (int i = 1; i < argc; i++) {
        const char* w = argv[i];
        if (strcmp(w, "-hyphen") == 0) sep = '-';
        else if (strcmp(w, "-ctime") == 0) ctime = true;
        else if (strcmp(w, "-noseconds") == 0) noseconds = true;
        else if (strcmp(w, "-separator") == 0) {
            // An empty word keeps the default.
            if (i + 1 < argc && argv[++i][0]) sep = argv[i][0];
        } else values++;
    }
    if (values == 1) {
        if (ctime) return setText(interp, std::to_string((int32_t)WallSeconds()));
        std::string s(1, sep);
        std::string f = "%H" + s + "%M" + (noseconds ? "" : s + "%S");
        return setText(interp, strftimeText(f.c_str(), LocalTmNow()));
    }
    const char* v = argv[1];
    // The argument is tried as a time text, then as a serial, and what is neither is run as a
    // script. A time text gives its fraction of the day: 06:00 becomes 0.250000.
    if (IsTimeText(v)) {
        double t = ParseTimeText(v);
        if (t == -1.0) {
            dovekSetErrorMsg(interp, "%s: Invalid time value '%s' at level %i in %s\r\n", cmd, v,
                             dovekFrameLevel(interp), dovekProcName(interp));
            dovekSetResult(interp, "0");
            return DOVEK_ERROR;
        }
        return setText(interp, crt_strprintf("%.6f", t));
    }
    if (isnumber(v)) {
        double serial = crt_atof(v);
        if (ctime) {
            // Serials before 1970 would give negative seconds and are refused; 25569 itself gives
            // 0.
            if (serial < SERIAL_EPOCH) {
                dovekSetErrorMsg(interp, "time: Invalid C epoch time: %f < 25569 at level %i in %s\r\n",
                                 serial, dovekFrameLevel(interp), dovekProcName(interp));
                return DOVEK_ERROR;
            }
            return setText(interp, std::to_string(crt_dtoi32(
                                       (serial + kSerialNudge - SERIAL_EPOCH) * 86400.0)));
        }
        int h, m, s;
        timeOfDay(serial, &h, &m, &s);
        if (h > 23 || m > 59 || s > 59) return timeRangeError(interp, cmd, serial, h, m, s);
        char buf[32];
        snprintf(buf, sizeof buf, "%2.2i:%2.2i:%2.2i", h, m, s);
        return setText(interp, buf);
    }
    // A script to be timed.
    int count = argc > 2 ? crt_atol(argv[2]) : 1;
    // Both options are looked for only in the place after the count, so a count must be given to
    // use one, and the two cannot be combined.
    bool info = argc > 3 && strcmp(argv[3], "-info") == 0;
    bool quiet = argc > 3 && strcmp(argv[3], "-quiet") == 0;
    // A count of zero or less runs nothing and leaves the result untouched.
    if (count <= 0) return DOVEK_OK;
    std::string script = v;
    uint32_t start = timerMs();
    int code = DOVEK_OK;
    for (int i = 0; i < count; i++) {
        code = dovekEval(interp, script.c_str());
        // Any code other than DOVEK_OK ends the runs and is handed back to the caller after the
        // timing has been printed and stored.
        if (code != DOVEK_OK) break;
    }
    uint32_t end = timerMs();
    // The unsigned subtraction stays right when the counter wraps: a start of 4294967290 and an
    // end of 10 give 16 ms. Runs must stay below 2147483648 ms, about 24.8 days, or the signed
    // value turns negative.
    long diff = (long)(int32_t)(end - start);
    if (info)
        plat::console_printf("Exit code:%i (%s) start:%lu ms end:%lu ms diff:%li ms iters:%i\r\n",
                             code, dovekResultName(interp, code), (unsigned long)start,
                             (unsigned long)end, diff, count);
    // Milliseconds per run turned into microseconds and rounded up: 5 ms over 3 runs is 1666.67
    // and becomes 1667.
    long per = (long)std::ceil((double)diff / (double)count * 1000.0);
    // The console echo option overrides -quiet.
    if (!quiet || _option_console_echo)
        plat::console_printf("%li microsecond(s) per iteration\r\n", per);
    // Replaces whatever result the script left behind.
    dovekSetResult(interp, std::to_string(per).c_str());
    return code;
}

// ---- serials and epochs --------------------------------------------------------------------

int dovekCommandNow(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc > 1 && strcmp(argv[1], "-ctime") == 0)
        return setText(interp, std::to_string((int32_t)WallSeconds()));
    // Fifteen decimals behind a five-digit serial exceed the 17 significant digits a double needs,
    // so the text can be read back without loss.
    return setText(interp, crt_strprintf("%.15f", NowSerial()));
}

int dovekCommandDateSerial(dovekInterp* interp, int argc, char** argv, void*) {
    std::vector<std::string> words;
    // The parts may come as one blank-separated word or as separate arguments.
    if (argc > 1 && strchr(argv[1], ' ')) words = splitAny(argv[1], " ");
    else
        for (int i = 1; i < argc; i++) words.push_back(argv[i]);
    // Year, month, day, hour, minute and second. Missing parts keep these defaults, so 2024 alone
    // means 1 January 2024 at midnight.
    int f[6] = {1, 1, 1, 0, 0, 0};
    // The year limit keeps the packed date below within an int: 214747 x 10000 + 1231 is
    // 2147471231, under 2147483647.
    const int lo[6] = {0, 1, 1, 0, 0, 0}, hi[6] = {214747, 12, 31, 23, 59, 59};
    for (size_t i = 0; i < words.size() && i < 6; i++) {
        const std::string& w = words[i];
        // A word starting with '-' keeps the default of its place. A negative number therefore
        // counts as skipped, not as out of range.
        if (w.empty() || w[0] == '-') continue;
        int v = crt_atol(w.c_str());
        if (v < lo[i] || v > hi[i]) {
            dovekSetErrorMsg(interp, "%s: %s argument '%s' at level %i in %s\r\n", argv[0],
                             "Invalid", w.c_str(), dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        f[i] = v;
    }
    // The table lets year 0 through, so it is refused here by its own message.
    if (f[0] == 0) {
        dovekSetErrorMsg(interp, "%s: %s argument '%s' at level %i in %s\r\n", argv[0], "Invalid",
                         "Year 0", dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // The reverse of the conversion in dateOfSerial: the packed date becomes a day count, and the
    // same offset is taken off that is added there.
    double day = (double)(DateToDays(f[0] * 10000 + f[1] * 100 + f[2]) - DAYS_SERIAL_OFFSET);
    double t = TimeSerial(f[3], f[4], f[5]);
    double serial = day < 0 ? day - t : day + t;
    return setText(interp, crt_strprintf("%.10f", serial));
}

int dovekCommandDateToCtime(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    tm t{};
    int year = crt_atol(argv[1]);
    // Without a positive year tm_year stays 0, which is 1900. That lies before the epoch and ends
    // in the error below.
    if (year > 0) t.tm_year = year - 1900;
    if (argc > 2) {
        int m = crt_atol(argv[2]);
        // A number from 1 to 12 is taken first, and any other word is tried as a month name. If
        // that fails too, the month stays January.
        if (m >= 1 && m <= 12) t.tm_mon = m - 1;
        else if (int named = MonthNumber(argv[2])) t.tm_mon = named - 1;
    }
    auto field = [&](int i, int lo, int hi, int* out) {
        if (argc > i) {
            int v = crt_atol(argv[i]);
            if (v >= lo && v <= hi) *out = v;
        }
    };
    field(3, 1, 31, &t.tm_mday);
    // Hour 24 and minute or second 60 are let in because mktime carries them over: 24:00 becomes
    // 00:00 of the next day.
    field(4, 0, 24, &t.tm_hour);
    field(5, 0, 60, &t.tm_min);
    field(6, 0, 60, &t.tm_sec);
    // The zone's own daylight rule decides the instant of the wall time.
    t.tm_isdst = -1;
    tzset();
    time_t r = mktime(&t);
    // -1 is how mktime reports failure, and the second test also refuses moments before 1970.
    if (r == (time_t)-1 || r < 0) {
        dovekSetErrorMsg(interp, "%s: Error in date conversion at level %i in %s\r\n", argv[0],
                         dovekFrameLevel(interp), dovekProcName(interp));
        dovekSetResult(interp, "0");
        return DOVEK_ERROR;
    }
    return setText(interp, std::to_string((unsigned long)r));
}

int dovekCommandDoubleToCtime(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    return setText(interp, std::to_string((long)SerialToLocalTime(crt_atof(argv[1]))));
}

int dovekCommandCtimeToDouble(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    return setText(interp, crt_strprintf("%.15f", TimeToSerial(crt_atof(argv[1]))));
}

int dovekCommandIsLeapYear(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    return setText(interp, IsLeapYear(crt_atol(argv[1]), 1582) ? "1" : "0");
}

int dovekCommandDayOfWeek(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return dovekArgCountError(interp, argc, argv);
    int day = crt_atol(argv[1]), month = crt_atol(argv[2]), year = crt_atol(argv[3]);
    if (day < 1 || month < 1 || month > 12 || year < 1000 || year > 4099) {
        dovekSetErrorMsg(interp, "%s: Invalid argument at level %i in %s\r\n", argv[0],
                         dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // DayOfWeek takes day and month counted from zero: 5 March 2024 is passed as 4, 2, 2024.
    return setText(interp, std::to_string(DayOfWeek(day - 1, month - 1, year)));
}

int dovekCommandIsDst(dovekInterp* interp, int argc, char** argv, void*) {
    ZoneInfo z = ReadZoneInfo();
    if (argc < 2) return setText(interp, z.daylightNow ? "1" : "0");
    const char* o = argv[1];
    // The bias and the offset are shown with the sign turned: a stored 300 gives -300.
    if (strcmp(o, "-bias") == 0) return setText(interp, std::to_string(-z.bias));
    if (strcmp(o, "-offset") == 0) return setText(interp, std::to_string(-z.daylightBias));
    if (strcmp(o, "-standardname") == 0) return setText(interp, z.standardName);
    if (strcmp(o, "-daylightname") == 0) return setText(interp, z.daylightName);
    return dovekArgCountError(interp, argc, argv);
}

int dovekCommandIsDate(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* v = argv[1];
    if (!*v) return setText(interp, "0");
    if (isnumber(v)) {
        double s = crt_atof(v);
        // The fraction counts in this comparison, so 2958465.5 lies above the upper bound and
        // gives 0.
        return setText(interp, s >= kIsDateMin && s <= kDateMax ? "1" : "0");
    }
    std::string dateText, timeText;
    bool hasDate, hasTime;
    splitDateTime(argc, argv, &dateText, &timeText, &hasDate, &hasTime);
    bool ok;
    if (hasDate) {
        double d = ParseDateText(dateText.c_str());
        ok = d != DATE_INVALID;
        if (ok && hasTime) {
            double t = ParseTimeText(timeText.c_str());
            double sum = d + t;
            // The sum is formed before the time is known to be good, and the test for -1.0 keeps a
            // failed reading from passing as a valid sum.
            ok = t != -1.0 && sum >= kIsDateMin && sum <= kDateMax;
        }
    } else {
        // splitDateTime finds at least one part, so without a date there is a time to test.
        ok = ParseTimeText(timeText.c_str()) != -1.0;
    }
    return setText(interp, ok ? "1" : "0");
}

// ---- timers and waits ----------------------------------------------------------------------

int dovekCommandTicks(dovekInterp* interp, int, char**, void*) {
    // Gives the whole tick count, while dovekCommandTimer gives its low 32 bits; the two part once
    // the count passes 4294967295.
    return setText(interp, std::to_string((int64_t)plat::tick_ms()));
}

int dovekCommandTimer(dovekInterp* interp, int, char**, void*) {
    return setText(interp, std::to_string(timerMs()));
}

int dovekCommandSleep(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    // One unbroken wait: events are not handled during it, as they are in dovekCommandVwait.
    plat::sleep_ms(crt_atoul_wait(argv[1]));
    return setText(interp, "1");
}

// Nothing is scheduled: the call blocks for the whole delay, then runs the script itself and
// returns the script's code.
int dovekCommandAfter(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return dovekArgCountError(interp, argc, argv);
    int ms = crt_atol(argv[1]);
    std::string script;
    for (int i = 2; i < argc; i++) {
        if (i > 2) script += ' ';
        // Joining the words loses their quoting, so a word with blanks gets braces to stay one
        // word: set x "a b" becomes set x {a b}.
        bool blank = strpbrk(argv[i], " \t") != nullptr;
        if (blank) script += '{';
        script += argv[i];
        if (blank) script += '}';
    }
    // A negative delay counts as 0; cast directly, it would become a wait of weeks.
    plat::sleep_ms(ms < 0 ? 0u : (uint32_t)ms);
    return dovekEval(interp, script.c_str());
}

int dovekCommandVwait(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    std::string name = argv[1];
    // A timeout of 0 or less means waiting without limit.
    long timeout = argc > 2 ? crt_atol(argv[2]) : 0;
    dovekVar* var = dovekGetVar(interp, name.c_str(), -1);
    // A change already marked on the variable ends the command at once, without handling events.
    if (var && var->changed) return setText(interp, "1");
    if (var) var->changed = 0;
    uint64_t start = plat::tick_ms();
    for (;;) {
        plat::sleep_ms(10);
        plat::do_events();
        // The variable is looked up again on each turn, since what runs during do_events may
        // create or remove it and an earlier pointer could then be stale. It need not exist when
        // the wait begins.
        var = dovekGetVar(interp, name.c_str(), -1);
        if (var && var->changed) break;
        // The limit is tested once per turn, after the sleep and the events, so the wait can
        // overrun it by a turn or by however long the events take.
        if (timeout > 0 && plat::tick_ms() - start > (uint64_t)timeout) break;
    }
    // The result is 1 after a change and after a timeout alike, so a script has to look at the
    // variable itself to tell them apart.
    return setText(interp, "1");
}
