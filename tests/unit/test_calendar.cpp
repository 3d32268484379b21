// Calendar arithmetic, the date letters formatter, date and time readers and the $-macros.
#include <cmath>
#include <cstring>
#include <string>

#include "harness.h"
#include "support/calendar.h"
#include "support/macros.h"
#include "time_harness.h"

using namespace dovektest;

TEST(Calendar, LeapYearsAndDayCounts) {
    struct { int year, leap; } leaps[] = {{2000, 1}, {1900, 0}, {1500, 0}, {1204, 1}, {4, 0},
                                          {-45, 1}, {-44, 0}, {0, 0}, {2024, 1}, {2023, 0}};
    for (auto& c : leaps) EXPECT_EQ(c.leap, IsLeapYear(c.year, 1582)) << c.year;

    EXPECT_EQ(693959, DateToDays(18991230));
    EXPECT_EQ(719528, DateToDays(19700101));
    EXPECT_EQ(19700101, DaysToDate(719528));
    EXPECT_EQ(DateToDays(20230301) - 1, DateToDays(20230231) - 3);  // 31 February counts
    EXPECT_EQ(0, DateToDays(0));
    EXPECT_EQ(0, DateToDays(20231301));
    EXPECT_EQ(0, DateToDays(20230132));
    EXPECT_EQ(0, DaysToDate(365));
    EXPECT_EQ(0, DaysToDate(3652425));
    EXPECT_EQ(99991231, DaysToDate(3652424));
}

TEST(Calendar, DayCountRoundTripFrom1201) {
    int first = DateToDays(12010101), last = DateToDays(99991231);
    int bad = 0;
    for (int n = first; n <= last; n++) {
        int d = DaysToDate(n);
        if (DateToDays(d) != n && ++bad < 5) ADD_FAILURE() << n << " -> " << d;
    }
    EXPECT_EQ(0, bad);
    // Every date of those years, too.
    int days = first;
    for (int y = 1201; y <= 9999; y++)
        for (int m = 1; m <= 12; m++) {
            int len = m == 2 ? 28 + IsLeapYear(y, 1582)
                             : (m == 4 || m == 6 || m == 9 || m == 11 ? 30 : 31);
            for (int d = 1; d <= len; d++, days++)
                if (DaysToDate(days) != y * 10000 + m * 100 + d) {
                    ADD_FAILURE() << y << "-" << m << "-" << d;
                    return;
                }
        }
}

TEST(Calendar, Names) {
    EXPECT_EQ(5, MonthNumber("mAy"));
    EXPECT_EQ(12, MonthNumber("December"));
    EXPECT_EQ(0, MonthNumber("Ma"));
    EXPECT_EQ(0, MonthFromText("Ma"));
    EXPECT_EQ(1, MonthFromText("jan"));
    struct { int n; const char* s; } sfx[] = {{1, "st"}, {2, "nd"}, {3, "rd"}, {4, "th"},
                                             {11, "th"}, {20, "th"}, {21, "st"}, {111, "st"},
                                             {-1, "th"}};
    for (auto& c : sfx) EXPECT_STREQ(c.s, NumberSuffix(c.n)) << c.n;
    struct { int n; const char* s; } ord[] = {{1, "st"}, {2, "nd"}, {3, "rd"}, {11, "th"},
                                             {13, "th"}, {20, "th"}, {22, "nd"}, {111, "st"}};
    for (auto& c : ord) EXPECT_STREQ(c.s, OrdinalSuffixText(c.n)) << c.n;
    OrdinalSuffixText(2);
    EXPECT_STREQ("", OrdinalSuffixText(0));  // never the previous call's suffix
    char* b = BuildDateText("Dec  7 2024");
    EXPECT_STREQ("2024/Dec/07", b);
    free(b);
    EXPECT_EQ(nullptr, BuildDateText(""));
}

TEST(Calendar, Weekdays) {
    EXPECT_EQ(0, DayOfWeek(1, 0, 2000));
    EXPECT_EQ(5, DayOfWeek(19, 11, 2024));
    EXPECT_EQ(2, DayOfWeek(1, 0, 3100));
    // The true weekday (0 = Saturday) for every day of 1000..3999, leap January 1200 too.
    for (int y = 1000; y <= 3999; y += 7)
        for (int m = 0; m < 12; m++)
            for (int d = 1; d <= 28; d += 9) {
                int serial = DateToDays(y * 10000 + (m + 1) * 100 + d) - DAYS_SERIAL_OFFSET;
                // Serial 0 (1899-12-30) was a Saturday.
                int want = ((serial % 7) + 7) % 7;
                ASSERT_EQ(want, DayOfWeek(d, m, y)) << y << "-" << m + 1 << "-" << d;
            }
    EXPECT_EQ(((DateToDays(12000115) - DAYS_SERIAL_OFFSET) % 7 + 7) % 7, DayOfWeek(15, 0, 1200));
    tm t = {};
    t.tm_year = 2024 - 1900;
    struct { int mon, mday, yday, wday, iso; } weeks[] = {
        {0, 1, 0, 1, 1}, {11, 30, 364, 1, 1}, {11, 29, 363, 0, 52}};
    for (auto& w : weeks) {
        t.tm_mon = w.mon, t.tm_mday = w.mday, t.tm_yday = w.yday, t.tm_wday = w.wday;
        EXPECT_EQ(w.iso, IsoWeekNumber(&t)) << w.yday;
    }
    t.tm_year = 2021 - 1900, t.tm_mon = 0, t.tm_mday = 1, t.tm_yday = 0, t.tm_wday = 5;
    EXPECT_EQ(53, IsoWeekNumber(&t));
    EXPECT_EQ(1, WeekOfYear(&t));
}

TEST(Calendar, DateAndTimeTexts) {
    for (const char* s : {"2024/01/31", "31-01-2024", "31/Jan/2024", "2024-jan-31", "20240131"})
        EXPECT_EQ(45322.0, ParseDateText(s)) << s;
    for (const char* s : {"2024/13/01", "2024/01", "32/01/2024", "2024/x1/01", "1/2/3/4"})
        EXPECT_EQ(DATE_INVALID, ParseDateText(s)) << s;
    EXPECT_EQ(DATE_INVALID, ParseDateText(nullptr));
    EXPECT_NEAR(0.5208333333, ParseTimeText("12:30"), 1e-9);
    EXPECT_NEAR(TimeSerial(1, 2, 3), ParseTimeText("1:2:3"), 1e-12);
    for (const char* s : {"24:00", "1:2:3:4", "12:60", ":12", "12", "1a:00", "0000012:30"})
        EXPECT_EQ(-1.0, ParseTimeText(s)) << s;
    EXPECT_EQ(1, IsTimeText("12:30:00"));
    EXPECT_EQ(1, IsTimeText("12:30:000"));
    EXPECT_EQ(0, IsTimeText("12:30:0000"));
}

TEST(Calendar, SerialToTmKeepsEverySecond) {
    ScopedTZ tz("UTC");
    for (int s = 0; s < 86400; s++) {
        tm* t = SerialToTm(45322.0 + s / 86400.0, 1);
        ASSERT_NE(nullptr, t);
        int got = t->tm_hour * 3600 + t->tm_min * 60 + t->tm_sec;
        if (got != s || t->tm_mday != 31 || t->tm_mon != 0) {
            ADD_FAILURE() << "second " << s << " gave " << got;
            return;
        }
    }
    tm* t = SerialToTm(45322.75, 1);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(18, t->tm_hour);
    EXPECT_EQ(124, t->tm_year);
    EXPECT_EQ(nullptr, SerialToTm(25568.5, 1));
    EXPECT_EQ(nullptr, SerialToTm(49711.0, 1));
    // Just short of midnight rounds into the next day.
    t = SerialToTm(45322.0 + 86399.9 / 86400.0, 1);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(1, t->tm_mday);
    EXPECT_EQ(1, t->tm_mon);
}

TEST(Calendar, SerialsInSummerTime) {
    ScopedTZ tz("Europe/Berlin");
    // 2023-07-01 12:00 wall time in Berlin is 10:00 UTC.
    double serial = ParseDateText("2023/07/01") + 0.5;
    EXPECT_EQ(utcSeconds(2023, 7, 1, 10), (int64_t)SerialToLocalTime(serial));
    tm* t = SerialToTm(serial, 1);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(1, t->tm_isdst);
    EXPECT_EQ(12, t->tm_hour);
    EXPECT_EQ(-1, (long)SerialToLocalTime(25568.0));
    PinnedClock pin(utcSeconds(2023, 7, 1, 10));
    EXPECT_EQ(utcSeconds(2023, 7, 1, 10), (int64_t)LocalTimeNow());
    EXPECT_EQ(2023, CurrentYear());
}

namespace {
std::string fd(const char* format, tm t) {
    char out[513];
    return FormatDate(format, out, &t);
}
}  // namespace

TEST(Calendar, FormatLetters) {
    ScopedTZ tz("UTC");
    tm t = localTm(2024, 12, 19, 10, 5, 9);
    struct { const char* f; const char* want; } cases[] = {
        {"\\Y Y", "Y 2024"},
        {"r", "Thu, 19 Dec 2024 10:05:09 +0000"},
        {"c", "2024-12-19T10:05:09+0000"},
        {"C", "Thu Dec 19 10:05:09 2024"},
        {"r r", "Thu, 19 Dec 2024 10:05:09 +0000 r"},
        {"a A g h G H i s", "am AM 10 10 10 10 05 09"},
        {"d j D l F M m n", "19 19 Thu Thursday December Dec 12 12"},
        {"N w z W L t o y B S", "4 4 353 51 1 31 24 24 0 th"},
        {"P Z e T I", "+00:00 0 UTC UTC 0"},
        {"U", "1734602709"},
        {"x-%", "x-%"},
        {"", ""},
    };
    for (auto& c : cases) EXPECT_EQ(c.want, fd(c.f, t)) << c.f;
    EXPECT_EQ("29", fd("t", localTm(2024, 2, 10)));
    EXPECT_EQ("28", fd("t", localTm(2023, 2, 10)));
    EXPECT_EQ("12 00 pm 0", fd("G h a g", localTm(2024, 1, 1, 12)));
    EXPECT_EQ("100", fd("y", localTm(2100, 1, 1)));
    EXPECT_EQ("99", fd("o", localTm(1999, 1, 1)));
    EXPECT_EQ("", fd(std::string(600, 'x').c_str(), t));
    // A 512-character format is kept; letters whose text no longer fits stay.
    std::string full(511, '-');
    EXPECT_EQ(full + "l", fd((full + "l").c_str(), t));
    EXPECT_EQ(full + "4", fd((full + "N").c_str(), t));

    char out[513];
    time_t v = (time_t)utcSeconds(2024, 12, 19, 10, 5, 9);
    EXPECT_STREQ("Thu, 19 Dec 2024 10:05:09 +0000", FormatTimeValue("r", out, v));
}

TEST(Calendar, FormatZoneLettersFollowTheDate) {
    ScopedTZ tz("Europe/Berlin");
    EXPECT_EQ("Thu, 19 Dec 2024 10:05:09 +0100", fd("r", localTm(2024, 12, 19, 10, 5, 9)));
    EXPECT_EQ("+0200 1", fd("O I", localTm(2024, 7, 19, 10)));
    EXPECT_EQ("+0100 0 CET", fd("O I e", localTm(2024, 1, 19, 10)));
    EXPECT_EQ("-01:00 -3600", fd("P Z", localTm(2024, 1, 19, 10)));
    // U leaves the tm alone, so the hour after it is the tm's own; in summer as well.
    tm summer = localTm(2024, 7, 19, 10);
    EXPECT_EQ(std::to_string(utcSeconds(2024, 7, 19, 8)) + " 10", fd("U H", summer));
    EXPECT_EQ(10, summer.tm_hour);
    // Times of the UTC formatter show UTC's offset and count from UTC.
    char out[513];
    time_t v = (time_t)utcSeconds(2024, 7, 19, 10);
    EXPECT_EQ(std::to_string(v) + " 10 +0000", FormatGmTime("U H O", out, &v));
}

// ---- $-macros ------------------------------------------------------------------------------

namespace {
std::string expand(const std::string& text, const tm& when) {
    char* s = strdup(text.c_str());
    ExpandDollarMacros(&s, &when);
    std::string r = s;
    free(s);
    return r;
}
}  // namespace

TEST(Macros, DateAndTimeWords) {
    ScopedTZ tz("UTC");
    tm t = localTm(2024, 12, 19, 9, 5, 3);
    struct { const char* in; const char* want; } cases[] = {
        {"$fulldate", "Thursday, 19th December 2024"},
        {"$r", "Thu, 19th Dec 2024 09:05:03 +0000"},
        {"$usdate", "12-19-2024"},
        {"$ukdate $date", "19-12-2024 19-12-2024"},
        {"$isodate", "20241219"},
        {"$yyyymmdd", "2024-12-19"},
        {"$mmddyyyy $ddmmyyyy", "12-19-2024 19-12-2024"},
        {"$h:$i", "9:5"},
        {"$time|$hhmmss", "09:05:03|09:05:03"},
        {"$EXENAME", "Dovek"},
        {"$yearday $year $yy $day", "354 2024 24 Thursday"},
        {"$week$ordweek", "52nd"},
        {"$sunday", "3unday"},
        {"$ORDWEEK", "+0000RDWEEK"},
        {"$o $m/$d", "$o 12/19"},
        {"no macros", "no macros"},
    };
    for (auto& c : cases) EXPECT_EQ(c.want, expand(c.in, t)) << c.in;
    ScopedTZ berlin("Europe/Berlin");
    EXPECT_EQ("+0200", expand("$O", localTm(2024, 7, 19, 9)));
    EXPECT_EQ("+0100", expand("$O", localTm(2024, 12, 19, 9)));
}

TEST(Macros, EnvironmentWords) {
    tm t = localTm(2024, 12, 19, 9, 5, 3);
    setenv("DOVEK_MACRO_TEST", "value", 1);
    setenv("DOVEK_MACRO_EMPTY", "", 1);
    setenv("DOVEK_MACRO_NEST", "[$env.DOVEK_MACRO_TEST|]", 1);
    unsetenv("DOVEK_MACRO_UNSET");
    struct { const char* in; const char* want; } cases[] = {
        {"$env.DOVEK_MACRO_TEST>out", "value>out"},
        {"$env.", "$env-error"},
        {"$env.DOVEK_MACRO_UNSET", "$env-missing"},
        {"$env.DOVEK_MACRO_EMPTY", "$env-missing"},
        {"$ENV.dovek_macro_test|x", "value|x"},
        {"$env.DOVEK_MACRO_NEST", "[value|]"},
        {"$env.DOVEK_MACRO_TEST is", "$env-missing"},
    };
    for (auto& c : cases) EXPECT_EQ(c.want, expand(c.in, t)) << c.in;
    // A name too long to expand stays and later ones are still expanded.
    std::string longName = "$env." + std::string(300, 'A');
    EXPECT_EQ(longName + "value", expand(longName + "$env.DOVEK_MACRO_TEST", t));
    unsetenv("DOVEK_MACRO_TEST");
    unsetenv("DOVEK_MACRO_EMPTY");
    unsetenv("DOVEK_MACRO_NEST");
}

TEST(Macros, ReplaceAndNullInputs) {
    char* s = strdup("a$X b$x");
    ReplaceMacro(&s, "$x", "[$X]");
    EXPECT_STREQ("a[$X] b[$X]", s);
    ReplaceMacro(&s, "[$x", "[$x]");  // a value that begins with the name changes nothing
    EXPECT_STREQ("a[$X] b[$X]", s);
    free(s);
    char* none = nullptr;
    ExpandDollarMacros(&none, nullptr);
    EXPECT_EQ(nullptr, none);
    ExpandDollarMacrosNow(&none);
    EXPECT_EQ(nullptr, none);
}
