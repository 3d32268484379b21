// clock, the date and time commands and the waits, with the zone and the wall clock pinned.
#include <string>

#include "command_cases.h"
#include "harness.h"
#include "time_harness.h"

using namespace dovektest;

using Case = CommandCase;

namespace {

// Scripts run against an interpreter from CommandsTest. GoogleTest builds a new fixture object for
// each test, so variables do not carry over between tests, but rows of one table share an
// interpreter and may see what earlier rows or eval calls set. Results depend on the zone and
// clock, so a test sets these up first and keeps the objects in scope until its last script has
// run.
class TimeTest : public CommandsTest {
protected:
    // Rows hold script, expected result, return code and error text, in that order. Error texts
    // may stop before the end of the message: the rows for date 9999999 and date 2023/13/12 expect
    // the same message cut at different points.
    void run(const Case* cases, size_t n) { runCommandCases(*this, cases, n, true); }
};

}  // namespace

// The accepted spellings of one day must all give 1683849600, midnight on 12 May 2023 in UTC. A
// time adds its seconds: 10:30 is 37800, hence 1683887400. Two-part dates such as 5/12 take their
// year from the pinned clock, so a pin in another year would break those rows.
TEST_F(TimeTest, ClockScanAndFormat) {
    ScopedTZ tz("UTC");
    // The pin is 2 May 2023, 09:30 UTC, or 1683019800 seconds since 1970. The clock milliseconds
    // row counts from 1601 instead: 1683019800 + 11644473600 = 13327493400 seconds, times 1000.
    // The "2nd of May" row also follows from this pin.
    PinnedClock pin(utcSeconds(2023, 5, 2, 9, 30));
    const Case cases[] = {
        {"clock scan 12 May 2023", "1683849600", 0, ""},
        {"clock scan May 12, 2023", "1683849600", 0, ""},
        {"clock scan 5/12/2023", "1683849600", 0, ""},
        {"clock scan 12/May/2023", "1683849600", 0, ""},
        {"clock scan 5/12/23", "1683849600", 0, ""},
        {"clock scan 5/12/2023 10:30", "1683887400", 0, ""},
        {"clock scan {12   May\t2023 10:30:15}", "1683887415", 0, ""},
        {"clock scan 12 May", "1683849600", 0, ""},
        {"clock scan 5/12", "1683849600", 0, ""},
        {"clock scan 1/1/1960", "0", 0, ""},
        {"clock scan 13/12/2023", "", 1, "clock scan: Error 3 in date 13/12/2023' at level 0 in root"},
        {"clock scan 12 May 1960", "", 1, "clock scan: Error 1 in date 12'"},
        {"clock scan 1/2/3/4", "", 1, "clock scan: Error 1 in date 1/2/3/4'"},
        {"clock scan 1/1/2040", "", 1, "clock scan: Error 1 in date"},
        {"clock scan 5/32/2023", "", 1, "clock scan: Error 2 in date"},
        {"clock scan 12 Foo 2023", "", 1, "clock scan: Error 3 in date"},
        {"clock scan 1/2023", "", 1, "clock scan: Error 2 in date"},
        {"clock scan 0/5/2023", "", 1, "clock scan: Error 5 in date"},
        {"clock scan May", "", 1, "clock scan: Error 5 in date"},
        {"clock scan {}", "", 1, "clock scan: Error 6 in date '"},
        {"clock scan", "", 1, "clock scan: <date-string> at level 0 in root"},
        {"clock format 0 -format %Y", "1970", 0, ""},
        {"clock format 0", "Thu Jan 01 00:00:00 1970", 0, ""},
        {"clock format 1683849600 -FORMAT {%D%o of %B %N}", "12th of May 5", 0, ""},
        {"clock format now -format {%D%O of %B}", "2nd of May", 0, ""},
        {"clock format now -format {100%%D}", "100%D", 0, ""},
        {"clock format 0 -format {}", "Thu Jan 01 00:00:00 1970", 0, ""},
        {"clock format 0 -format %c", "Thu Jan  1 00:00:00 1970", 0, ""},
        {"clock format -5", "", 1,
         "clock: clock format <seconds|now> -format \"%Y-%m-%dT%H:%M:%S\" at level 0 in root"},
        {"clock format 0 -format", "", 1, "clock: clock format"},
        {"clock bogus", "", 1, "clock: clock clicks|seconds|milliseconds|format seconds at level 0 in root"},
        {"clock seconds", "1683019800", 0, ""},
        {"clock milliseconds", "13327493400000", 0, ""},
    };
    run(cases, std::size(cases));
    // 127 characters at most.
    std::string longFormat = "clock format 0 -format " + std::string(130, 'x');
    // A format that is too long is not an error: 130 characters give return code 0 and an empty
    // result, so a script has to look at the result to notice it.
    ASSERT_EQ(0, eval(longFormat.c_str()));
    EXPECT_EQ("", result());
    ASSERT_EQ(0, eval("clock clicks"));
    int first = atoi(result().c_str());
    // The start value of clicks is left open and is checked just for not being negative. What
    // counts is the difference: moving the clock by 250 must raise clicks by exactly 250.
    pin.clock().advance(250);
    ASSERT_EQ(0, eval("clock clicks"));
    EXPECT_EQ(first + 250, atoi(result().c_str()));
    EXPECT_LE(0, first);
}

// 90061 seconds are 86400 + 3600 + 60 + 1, which is one day, hour, minute and second. The result
// is the number of variables written, here 4.
TEST_F(TimeTest, ClockSplit) {
    ASSERT_EQ(0, eval("clock split 90061 d h m s"));
    EXPECT_EQ("4", result());
    EXPECT_EQ("1 1 1 1", var("d") + " " + var("h") + " " + var("m") + " " + var("s"));
    // A dash skips a unit without passing its share down: h2 gets 1, the hours left after the
    // whole day, and not 25. The skipped unit does not count in the result, so that is 1.
    ASSERT_EQ(0, eval("clock split 90061 - h2"));
    EXPECT_EQ("1", result());
    EXPECT_EQ("1", var("h2"));
    // The last row needs the variable d from the first split above, because clock split refuses to
    // overwrite an existing variable.
    const Case cases[] = {
        {"clock split 90061 d2 -", "", 1, "clock split: Error at level 0 in root"},
        {"clock split -1 d3", "", 1, "clock split: Error"},
        {"clock split 5", "", 1, "clock split: Error"},
        {"clock split 5 d", "", 1, "clock split: Variable 'd' already exists at level 0 in root"},
    };
    run(cases, std::size(cases));
    // A refused split leaves nothing behind: d2 was a valid first name, yet the closing dash stops
    // the command before d2 is created.
    EXPECT_EQ("<none>", var("d2"));
}

// Day numbers put 1 January 1970 at 25569. Midnight on 12 May 2023 is 1683849600 / 86400 = 19489
// days later, so it is 45058, and the fraction is the part of the day, .5 for noon. date goes both
// ways: a number becomes text, a date text becomes a number.
TEST_F(TimeTest, DatesAndTimes) {
    ScopedTZ tz("UTC");
    // The time 06:07:08 is 22028 seconds, or 0.2549537037 of a day. This gives the fraction in the
    // date now and now rows, and 1683849600 + 22028 = 1683871628 in the -ctime rows.
    PinnedClock pin(utcSeconds(2023, 5, 12, 6, 7, 8));
    // The limits are tested from both sides: -693593 is 0001/01/01 and -693594 is refused. A time
    // that rounds up to 24:00:00 is an error and does not move on to the next day. In dateserial a
    // dash or an empty word stands for the lowest value, so "2023 - 12 {} 30" is 12 January,
    // 00:30. In date_to_ctime day 0 is the last day of the month before, so "2023 3 0" is 28
    // February.
    const Case cases[] = {
        {"date", "2023/05/12", 0, ""},
        {"date -separator -", "2023-05-12", 0, ""},
        {"date -separator {}", "20230512", 0, ""},
        {"date -separator", "2023/05/12", 0, ""},
        {"date 45058.5", "2023/05/12 12:00:00", 0, ""},
        {"date 45058.5 -longmonth", "2023/May/12 12:00:00", 0, ""},
        {"date 45058.5 -list -notime", "2023 05 12", 0, ""},
        {"date 45058.5 -list", "2023 05 12 12 00 00", 0, ""},
        {"date 45058.5 -longmonth -list -notime", "2023 May 12", 0, ""},
        {"date 45058.5 -separator {}", "20230512 12:00:00", 0, ""},
        {"date 45058.5 -separator 0 -longmonth -notime", "2023May12", 0, ""},
        {"date 45058.5 -format {Y-m-d H}", "2023-05-12 12", 0, ""},
        {"date -693593", "0001/01/01 00:00:00", 0, ""},
        {"date 2958465.5", "9999/12/31 12:00:00", 0, ""},
        {"date 2023/05/12", "45058", 0, ""},
        {"date 2023/05/12 06:00", "45058.2500000000", 0, ""},
        {"date {06:00 2023/05/12}", "45058.2500000000", 0, ""},
        {"date 2023/05/12 -ctime", "1683849600", 0, ""},
        {"date now", "45058.2549537037", 0, ""},
        {"date now -format {D, d M Y H:i:s}", "Fri, 12 May 2023 06:07:08", 0, ""},
        {"date -year", "2023", 0, ""},
        {"date -month", "5", 0, ""},
        {"date -day", "12", 0, ""},
        {"date -yday", "132", 0, ""},
        {"date 9999999", "", 1, "date: Value '9999999.000000' is outside range for 0001/01/01 to 9999/12/31"},
        {"date -693594", "", 1, "date: Value"},
        {"date 2023/13/12", "", 1, "date: Value '9999999.000000' is outside range"},
        {"date 2023/05/12 25:00", "", 1, "date: Invalid time value in '25:00' at level 0 in root"},
        {"date 45058.99999999", "0.0", 1,
         "date: Time value in '45059.000000' -> 24:00:00 is out of range at level 0 in root"},
        {"time", "06:07:08", 0, ""},
        {"time -hyphen -noseconds", "06-07", 0, ""},
        {"time -separator .", "06.07.08", 0, ""},
        {"time -separator {}", "06:07:08", 0, ""},
        {"time -ctime", "1683871628", 0, ""},
        {"time 12:30", "0.520833", 0, ""},
        {"time 45058.75", "18:00:00", 0, ""},
        {"time 45058.75 -ctime", "1683914400", 0, ""},
        {"time 25568 -ctime", "", 1, "time: Invalid C epoch time: 25568.000000 < 25569 at level 0 in root"},
        {"time 24:00", "0", 1, "time: Invalid time value '24:00' at level 0 in root"},
        {"now", "45058.254953703705000", 0, ""},
        {"now -ctime", "1683871628", 0, ""},
        {"dateserial 2023 5 12", "45058.0000000000", 0, ""},
        {"dateserial {2023 5 12 6}", "45058.2500000000", 0, ""},
        {"dateserial 2023 - 12 {} 30", "44938.0208333333", 0, ""},
        {"dateserial", "-693593.0000000000", 0, ""},
        {"dateserial 2023 13", "", 1, "dateserial: Invalid argument '13' at level 0 in root"},
        {"dateserial 0", "", 1, "dateserial: Invalid argument 'Year 0' at level 0 in root"},
        {"dateserial 2023 1 1 24", "", 1, "dateserial: Invalid argument '24'"},
        {"ctime_to_double 1683849600", "45058.000000000000000", 0, ""},
        {"double_to_ctime 45058.5", "1683892800", 0, ""},
        {"double_to_ctime 25568", "-1", 0, ""},
        {"date_to_ctime 2023 5 12 12", "1683892800", 0, ""},
        {"date_to_ctime 2023 may 12", "1683849600", 0, ""},
        {"date_to_ctime 2023 3 0", "1677542400", 0, ""},
        {"date_to_ctime 1960 1 1", "0", 1, "date_to_ctime: Error in date conversion at level 0 in root"},
        {"is_leapyear 1900", "0", 0, ""},
        {"is_leapyear 2000", "1", 0, ""},
        {"day_of_week 1 1 2000", "6", 0, ""},
        {"day_of_week 19 12 2024", "4", 0, ""},
        {"day_of_week 1 13 2024", "", 1, "day_of_week: Invalid argument at level 0 in root"},
        {"day_of_week 1 1 999", "", 1, "day_of_week: Invalid argument"},
        {"is_date 45058.5", "1", 0, ""},
        {"is_date -693959", "1", 0, ""},
        {"is_date 2958466", "0", 0, ""},
        {"is_date {}", "0", 0, ""},
        {"is_date 2023/05/12", "1", 0, ""},
        {"is_date 2023/05/12 12:30", "1", 0, ""},
        {"is_date 2023/05/12 25:30", "0", 0, ""},
        {"is_date 12:30", "1", 0, ""},
        {"is_date 2023/13/12", "0", 0, ""},
        {"is_dst", "0", 0, ""},
        {"is_dst -bias", "0", 0, ""},
        {"is_dst -offset", "0", 0, ""},
        {"is_dst -standardname", "UTC", 0, ""},
    };
    run(cases, std::size(cases));
    // These calls have missing, extra or unknown arguments. Just a non-zero code is required, so
    // their messages can change without breaking the test.
    for (const char* s : {"date_to_ctime", "is_leapyear", "day_of_week 1 1", "double_to_ctime",
                          "ctime_to_double 1 2", "is_dst -bogus"})
        EXPECT_NE(0, evalCaptured(s).code) << s;
}

// Berlin is two hours ahead of UTC in July, so the pin of 10:00 UTC reads as 12:00. now keeps the
// UTC fraction 10/24 = .41666, while time and date now show the local hour.
TEST_F(TimeTest, SummerTimeInBerlin) {
    ScopedTZ tz("Europe/Berlin");
    PinnedClock pin(utcSeconds(2023, 7, 1, 10));
    // The conversions must pick the offset by the date given, not by the pinned season: noon on 1
    // July is 10:00 UTC, but noon on 1 January is 11:00 UTC, which is 1672570800, although the
    // clock stands in summer.
    const Case cases[] = {
        {"now", "45108.416666666672000", 0, ""},
        {"date now -format H", "12", 0, ""},
        {"is_dst", "1", 0, ""},
        {"is_dst -bias", "60", 0, ""},
        {"is_dst -offset", "60", 0, ""},
        {"is_dst -standardname", "CET", 0, ""},
        {"is_dst -daylightname", "CEST", 0, ""},
        {"now -ctime", "1688205600", 0, ""},
        {"time", "12:00:00", 0, ""},
        {"date", "2023/07/01", 0, ""},
        // Wall time read with the zone's own summer rule.
        {"double_to_ctime 45108.5", "1688205600", 0, ""},
        {"date_to_ctime 2023 7 1 12", "1688205600", 0, ""},
        {"date_to_ctime 2023 1 1 12", "1672570800", 0, ""},
        {"clock format 1688205600 -format %H", "12", 0, ""},
    };
    run(cases, std::size(cases));
}

// Waits run on a manual clock, so totals can be compared exactly. slept_ms adds up over the whole
// test, while sleeps is set back to 0 before each part that counts calls.
TEST_F(TimeTest, WaitsAndTimers) {
    plat::ManualClock clock(5000, 0);
    plat::ScopedClock scoped(clock);
    ASSERT_EQ(0, eval("sleep 100"));
    EXPECT_EQ("1", result());
    EXPECT_EQ(100u, clock.slept_ms);
    // A negative time adds no sleep, and a huge one is cut to 4294967294, one below the largest
    // 32-bit value.
    ASSERT_EQ(0, eval("sleep -1"));
    EXPECT_EQ(100u, clock.slept_ms);
    ASSERT_EQ(0, eval("sleep 99999999999"));
    EXPECT_EQ(100ull + 4294967294ull, clock.slept_ms);
    EXPECT_NE(0, evalCaptured("sleep").code);

    clock.sleeps = 0;
    // x does not exist yet, so the wait runs to its timeout. Ten or eleven sleeps for 100 ms
    // correspond to a poll about every 10 ms.
    ASSERT_EQ(0, eval("vwait x 100"));
    EXPECT_EQ("1", result());
    EXPECT_GE(clock.sleeps, 10);
    EXPECT_LE(clock.sleeps, 11);
    clock.sleeps = 0;
    ASSERT_EQ(0, eval("set x 1; vwait x"));
    EXPECT_EQ(0, clock.sleeps);
    // A variable set while waiting ends the wait.
    clock.sleeps = 0;
    // The hook creates w when it is given 3, and vwait must notice this at once: the count stops
    // at 3, far short of the 1000 ms timeout.
    clock.on_sleep = [&](int n) {
        if (n == 3) dovekSetVar(I, "w", "2");
    };
    ASSERT_EQ(0, eval("vwait w 1000"));
    EXPECT_EQ(3, clock.sleeps);
    // Later parts sleep on the same clock, and without this they would still call the hook.
    clock.on_sleep = nullptr;

    uint64_t before = clock.slept_ms;
    // The words after the delay form the script, and {a b} must stay one value. An error in such a
    // script comes back as the code of after.
    ASSERT_EQ(0, eval("after 10 set y {a b}"));
    EXPECT_EQ("a b", var("y"));
    EXPECT_EQ(before + 10, clock.slept_ms);
    EXPECT_EQ(1, evalCaptured("after 0 error e").code);

    // Given a script, time measures it instead of telling the time of day. Four runs of sleep 2
    // take 8 ms, an average of 2000 microseconds. A failing body passes its code on even with
    // -quiet.
    ScriptRun r = evalCaptured("time {error e} 5 -quiet");
    EXPECT_EQ(1, r.code);
    r = evalCaptured("time {sleep 2} 4");
    EXPECT_EQ(0, r.code);
    EXPECT_EQ("2000", r.result);
    EXPECT_EQ("2000 microsecond(s) per iteration\r\n", r.out);
    r = evalCaptured("time {sleep 3} 2 -info");
    EXPECT_NE(std::string::npos, r.out.find("Exit code:0 (ok) start:"));
    EXPECT_NE(std::string::npos, r.out.find("diff:6 ms iters:2\r\n3000 microsecond(s)"));
    // With a count of 0 the body does not run, so z stays unset, and this is no error.
    r = evalCaptured("time {set z 1} 0");
    EXPECT_EQ(0, r.code);
    EXPECT_EQ("<none>", var("z"));

    ASSERT_EQ(0, eval("ticks"));
    uint64_t t1 = std::stoull(result());
    clock.advance(5);
    ASSERT_EQ(0, eval("ticks"));
    EXPECT_EQ(t1 + 5, std::stoull(result()));
    ASSERT_EQ(0, eval("timer"));
    // timer gives the low 32 bits of the tick count, hence the cast before comparing.
    EXPECT_EQ(std::to_string((uint32_t)clock.tick_ms()), result());
}
