// Calendar arithmetic and date text: leap years with a reform year, day counts and day
// serials, conversions between serials, time values and broken-down times, a letter-coded
// date formatter, readers for date and time texts, week numbers and weekdays.
//
// Day serial (double): days since 30 December 1899, the fraction being the time of day
// (25569 is 1970-01-01). Texts that fail to read give the marker DATE_INVALID (9999999.0).
// Day count (DateToDays): proleptic Gregorian day number with 0001-01-01 = 366; the serial is
// the day count minus 693959. Date integer: yyyymmdd as one number.
//
// Time zones come from the C library (TZ honoured); every reading of the wall clock goes
// through the platform clock, so a test that pins that clock pins every date.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

constexpr double DATE_INVALID = 9999999.0;
constexpr int DAYS_SERIAL_OFFSET = 693959;  // DateToDays(18991230)
constexpr double SERIAL_EPOCH = 25569.0;    // 1970-01-01

extern const char* const WeekdayNames[8];       // "Sunday" .. "Saturday", "Error"
extern const char* const ShortWeekdayNames[8];  // "Sun" .. "Sat", "Err"
extern const char* const MonthNames[13];        // "January" .. "December", "Error"
extern const char* const ShortMonthNames[12];   // "Jan" .. "Dec"

// The local wall clock in the fields of the system time record (month 1-12, weekday 0 =
// Sunday) and its broken-down form.
struct SystemTime {
    int year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};
SystemTime LocalSystemTime();
// localtime of the platform wall clock.
tm LocalTmNow();
// Seconds since 1970 of the platform wall clock.
time_t WallSeconds();

// The time-zone information of the system as the commands show it: bias in minutes west of
// UTC, the daylight bias (minus the summer shift, minutes), whether daylight time is in
// effect now, and the zone's standard and daylight names.
struct ZoneInfo {
    long bias;
    long daylightBias;
    int daylightNow;
    std::string standardName;
    std::string daylightName;
};
ZoneInfo ReadZoneInfo();
// The C library's idea of the zone after tzset: seconds west of UTC, and the standard name.
long ZoneSecondsWest();
const char* ZoneStandardName();

int IsLeapYear(int year, int reform);
// 1-12 when the first three characters name a month ("Jan" .. "Dec", any case), else 0.
int MonthNumber(const char* text);
// The same; 0 also for texts shorter than three characters.
int MonthFromText(const char* text);
// "th" for 10..20, else by the last digit ("st", "nd", "rd", "th"); negatives "th".
const char* NumberSuffix(int n);
int DateToDays(int yyyymmdd);
int DaysToDate(int days);
// mktime with the daylight flag forced to 0, the answer corrected by any shift of the time
// of day that mktime made (the tm keeps mktime's normalised form).
time_t MakeTime(tm* t);
tm* SystemTimeToTm(tm* out, const SystemTime* st, tm* work);
int CurrentYear();
// "Mmm dd yyyy" (the compiler's build date) to a new heap string "yyyy/Mmm/dd"; NULL for
// NULL or "".
char* BuildDateText(const char* text);
// The current instant's seconds since 1970, derived from the local wall time.
time_t LocalTimeNow();
int IsoWeekNumber(const tm* t);
int WeekOfYear(const tm* t);

// The letter-coded formatter; out must hold 513 bytes. Returns out.
char* FormatDate(const char* format, char* out, tm* t);
char* FormatDateStatic(const char* format, tm* t);
char* FormatGmTime(const char* format, char* out, const time_t* value);
char* FormatTimeValue(const char* format, char* out, time_t value);

double NowSerial();
int64_t SerialToTime(double serial);
double TimeToSerial(double t);
double TimeSerial(int h, int m, int s);
int IsTimeText(const char* text);
double ParseTimeText(const char* text);
double ParseDateText(const char* text);
// The serial as a local broken-down time (static tm) for 1970-01-01 .. 2036-02-07; NULL
// outside. normalise: mktime, else MakeTime.
tm* SerialToTm(double serial, int normalise);
// The serial read as local wall time, as seconds since 1970; -1 outside SerialToTm's range.
time_t SerialToLocalTime(double serial);
// 0 = Saturday, 1 = Sunday .. 6 = Friday for the day (1-31), month (0-11) and year.
int DayOfWeek(int day, int month0, int year);

// Milliseconds since the process started (the runtime's processor clock).
int64_t ProcessClockMs();
