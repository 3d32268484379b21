// format, printf and scan, run through the evaluator on a fresh interpreter with the full
// command set.
#include <gtest/gtest.h>

#include <string>

#include "core/dovek.h"
#include "tests/unit/harness.h"

namespace {

using namespace dovektest;

struct Case {
    const char* script;
    const char* result;
};

class FormatScan : public CommandsTest {
protected:
    void SetUp() override { _option_autoexec = 0; }
    void expectTable(const Case* cases, size_t n) {
        for (size_t i = 0; i < n; i++) {
            SCOPED_TRACE(cases[i].script);
            ScriptRun run = evalCaptured(cases[i].script);
            EXPECT_EQ(0, run.code) << errorMsg();
            EXPECT_EQ(cases[i].result, run.result);
        }
    }
};

TEST_F(FormatScan, FormatConversions) {
    static const Case cases[] = {
        {"format {%05.2f|%-4d|%x} 3.14159 7 255", "03.14|7   |ff"},
        {"format %+d 5", "5"},
        {"format %*d 4 7", "   7"},
        {"format %*d -4 7", "7   "},
        {"format {%d %d} 1", "1 "},
        {"format {%s and %s}", "%s and %s and "},
        {"format %I64d 9223372036854775807", "9223372036854775807"},
        {"format %lld 9223372036854775807", "9223372036854775807"},
        {"format %d 4294967297", "1"},
        {"format %u -1", "4294967295"},
        {"format %o 8", "10"},
        {"format %X 255", "FF"},
        {"format %b 10", "1010"},
        {"format %b 0", "0"},
        {"format %b -1", "1111111111111111111111111111111111111111111111111111111111111111"},
        {"format %5b 2", "10"},
        {"format %c 65", "A"},
        {"format %c 0", ""},
        {"format %q hello", "h"},
        {"format {50% off}", "50"},
        {"format {ab%}", "ab"},
        {"format {%i64 x} 5", ""},
        {"format %hd 5", "5d"},
        {"format %0-5d 7", "75d"},
        {"format {%5%|} 1", "|"},
        {"format {100%%}", "100%"},
        {"format %d 0x10", "0"},
        {"format %lx -1", "ffffffff"},
        {"format %I64x -1", "ffffffffffffffff"},
        {"format %ls abc", "abc"},
        {"format %lc 66", "B"},
        {"format %I64c 67", "C"},
        {"format %lls abc", "abc"},
        {"format %.*d -3 5", "5"},
        {"format %.*f 2 1.5", "1.50"},
        {"format %e 1", "1.000000e+000"},
        {"format %f 1e999", "1.#INF00"},
        {"format %g 0.5", "0.5"},
        {"format %-6s| abc", "abc   |"},
        {"format %.2s abcdef", "ab"},
        {"format %s", "%s"},
        {"format {%d|%s} 1 {a\\tb}", "1|a\tb"},
    };
    expectTable(cases, sizeof cases / sizeof *cases);
}

// Huge widths and precisions: numbers are cut at 1024 characters without building more, and
// no specifier text ever overruns.
TEST_F(FormatScan, FormatHugeFields) {
    ASSERT_EQ(0, eval("format %*d 100000 7"));
    EXPECT_EQ(std::string(1024, ' '), result());
    std::string digits(300, '9');
    ASSERT_EQ(0, eval(("format %" + digits + "d 7").c_str()));
    EXPECT_EQ(1024u, result().size());
    ASSERT_EQ(0, eval(("format %." + digits + "f 1.5").c_str()));
    EXPECT_EQ(1024u, result().size());
    EXPECT_EQ("1.5000", result().substr(0, 6));
    ASSERT_EQ(0, eval("format %-100000d| 7"));
    EXPECT_EQ("7" + std::string(1023, ' ') + "|", result());
    // Texts are not limited.
    ASSERT_EQ(0, eval("format %3000s x"));
    EXPECT_EQ(3000u, result().size());
}

// Escapes in the format word and in %s arguments are read only while the option is on.
TEST_F(FormatScan, EscapesFollowTheOption) {
    ASSERT_EQ(0, eval("format {a\\t%s} {b\\n}"));
    EXPECT_EQ("a\tb\n", result());
    _option_escape = 0;
    ASSERT_EQ(0, eval("format {a\\t%s} {b\\n}"));
    EXPECT_EQ("a\\tb\\n", result());
    ScriptRun run = evalCaptured("printf {ab\\n}");
    EXPECT_EQ("4", run.result);
    EXPECT_EQ("ab\\n", run.out);
}

TEST_F(FormatScan, PrintfWritesInOrder) {
    ScriptRun run = evalCaptured("puts one; set n [printf {ab\\n}]; puts two; set m [printf {}]; set _ $n$m");
    EXPECT_EQ(0, run.code);
    EXPECT_EQ("30", run.result);
    EXPECT_EQ("one\r\nab\ntwo\r\n", run.out);
    run = evalCaptured("printf {%s-%d} x 4");
    EXPECT_EQ("3", run.result);
    EXPECT_EQ("x-4", run.out);
}

TEST_F(FormatScan, ScanStoresValues) {
    static const Case cases[] = {
        {"set _ \"[scan {12 34} {%d %d} a b] $a $b\"", "2 12 34"},
        {"scan 42 %d", "42"},
        {"set _ \"[scan {1 2 3} {%d %d %d} a b] $a $b\"", "3 1 2"},
        {"set _ \"[scan ff %x v] $v\"", "1 255"},
        {"set _ \"[scan 0x1f %i v] $v\"", "1 31"},
        {"set _ \"[scan 017 %i v] $v\"", "1 15"},
        {"set _ \"[scan 17 %o v] $v\"", "1 15"},
        {"set _ \"[scan A %c v] $v\"", "1 65"},
        {"set _ \"[scan {1011 7} {%b %d} a b] $a $b\"", "2 11 7"},
        {"set _ \"[scan {12,34} {%d,%d} a b] $a $b\"", "2 12 34"},
        {"set _ \"[scan {abcdef ghi} {%3s %s} a b] $a $b\"", "2 abc ghi"},
        {"scan x %d v", "0"},
        {"set _ \"[scan 5 %5d v]<$v>\"", "1<    5>"},
        {"set _ \"[scan {a b} {%s %n} w n] $w $n\"", "2 a 1"},
        {"set _ \"[scan {-12} %d v] $v\"", "1 -12"},
        {"set _ \"[scan 4294967297 %d v] $v\"", "1 1"},
        {"set _ \"[scan 9223372036854775807 %I64d v] $v\"", "1 9223372036854775807"},
        {"set _ \"[scan 9223372036854775807 %lld v] $v\"", "1 9223372036854775807"},
        {"set _ \"[scan ffffffffff %llx v] $v\"", "1 1099511627775"},
        {"set _ \"[scan abc %ls v] $v\"", "1 abc"},
        {"set _ \"[scan 1.5 %f v] $v\"", "1 1.500000"},
        {"set _ \"[scan 0.1 %lf v] $v\"", "1 0.100000"},
        {"set _ \"[scan 2.5 %g v] $v\"", "1 2.5"},
        {"set _ \"[scan 3.25 %4f v] $v\"", "1 3.25"},
        {"set _ \"[scan {x y} {%*s %s} v] $v\"", "1 y"},
        {"set _ \"[scan {12 7} {%*d %d} v] $v\"", "1 7"},
        {"set _ \"[scan {a 5} {%% %q %s} v] $v\"", "1 a"},
    };
    expectTable(cases, sizeof cases / sizeof *cases);
    // Bytes above 127 give negative codes.
    ASSERT_EQ(0, eval("scan \"\xE9\" %c v"));
    EXPECT_EQ("-23", var("v"));
}

// Values wider than any fixed buffer are stored whole.
TEST_F(FormatScan, ScanLongValues) {
    std::string word(200, 'w');
    ASSERT_EQ(0, eval(("scan " + word + " %s v").c_str()));
    EXPECT_EQ(word, var("v"));
    ASSERT_EQ(0, eval("scan 7 %100d v"));
    EXPECT_EQ(std::string(99, ' ') + "7", var("v"));
    ASSERT_EQ(0, eval("scan 1.5 %60f v"));
    EXPECT_EQ(60u, var("v").size());
    EXPECT_EQ("1.5000", var("v").substr(0, 6));
}

TEST_F(FormatScan, ScanErrors) {
    struct ErrorCase {
        const char* script;
        const char* message;
    };
    static const ErrorCase cases[] = {
        {"scan {} %d", "scan: String exhausted at '%d' at level 0 in root\r\n"},
        {"scan {12,34} {%i,%i} a b", "scan: String exhausted at '%i' at level 0 in root\r\n"},
        {"scan 5 %-5d v", "scan: Invalid format specifier '%-5d' at level 0 in root\r\n"},
        {"scan 5 %.2f v", "scan: Invalid format specifier '%.2f' at level 0 in root\r\n"},
        {"scan 5 %3c v", "scan: Invalid format specifier '%3c' at level 0 in root\r\n"},
        {"scan abc {%[abc]s} v", "scan: Invalid format specifier '%[ab' at level 0 in root\r\n"},
        {"scan 5 %e v", "scan: Unhandled specifier %e at level 0 in root\r\n"},
        {"scan 5 %5 v", "scan: Unhandled specifier %5 at level 0 in root\r\n"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptRun run = evalCaptured(c.script);
        EXPECT_EQ(1, run.code);
        EXPECT_EQ(c.message, errorMsg());
    }
    // Values stored before the failure stay.
    evalCaptured("scan {12 x} {%d %e} a");
    EXPECT_EQ("12", var("a"));
}

}  // namespace
