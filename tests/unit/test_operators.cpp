// The arithmetic, number and comparison commands, run through the evaluator on a fresh
// interpreter with the full command set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/dovek.h"
#include "tests/unit/harness.h"

namespace {

using namespace dovektest;

struct Case {
    const char* script;
    const char* result;
};

class Operators : public CommandsTest {
protected:
    void SetUp() override { _option_autoexec = 0; }
    void expectTable(const Case* cases, size_t n) {
        for (size_t i = 0; i < n; i++) {
            SCOPED_TRACE(cases[i].script);
            EXPECT_EQ(0, eval(cases[i].script));
            EXPECT_EQ(cases[i].result, result());
        }
    }
};

TEST_F(Operators, IntegerArithmetic) {
    static const Case cases[] = {
        {"+ 2 3", "5"},
        {"- 2 5", "-3"},
        {"* -4 5", "-20"},
        {"+ \"0x10\" 1", "17"},
        {"+ \"&b101\" 1", "6"},
        {"+ \"&H1f\" 0", "31"},
        {"+ \"0o17\" 0", "15"},
        {"+ \"&q1\" 5", "5"},   // other "&" text counts as 0
        {"+ abc 1", "1"},
        {"+ 1e5 0", "1"},       // digits up to the first other character
        {"/ 7 2", "3"},
        {"/ -7 2", "-3"},
        {"% -7 2", "-1"},
        {"% 7 -2", "1"},
        {"&& 2 0", "0"},
        {"&& 2 3", "1"},
        {"|| 0 5", "1"},
        {"|| 0 0", "0"},
        {"& 12 10", "8"},
        {"| 12 10", "14"},
        {"^ 12 10", "6"},
        // Wrapping in 64 bits, and the cases the processor traps on.
        {"+ 9223372036854775807 1", "-9223372036854775808"},
        {"- -9223372036854775808 1", "9223372036854775807"},
        {"* 4611686018427387904 4", "0"},
        {"* 3037000500 3037000500", "-9223372036709301616"},
        {"/ -9223372036854775808 -1", "-9223372036854775808"},
        {"% -9223372036854775808 -1", "0"},
        {"% -9223372036854775808 3", "-2"},
    };
    expectTable(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(Operators, Shifts) {
    static const Case cases[] = {
        {"<< 1 3", "8"},
        {"<< 1 63", "9223372036854775808"},  // written unsigned
        {"<< 1 64", "0"},
        {"<< 1 1000", "0"},
        {">> -1 1", "9223372036854775807"},  // 64-bit right shift is logical
        {">> -1 64", "0"},
        {">> 256 4", "16"},
        {"<< 1 9 8", "0"},
        {"<< 1 3 8", "8"},
        {"<< 255 4 8", "240"},
        {"<< 1 15 16", "32768"},
        {"<< 1 31 32", "2147483648"},
        {"<< 1 40 12", "1099511627776"},  // another width: the 64-bit shift
        {">> -16 2 8", "252"},            // within a width the right shift is arithmetic
        {">> -16 70 16", "65535"},        // counts of 64 or more fill with the sign
        {">> -1 0 32", "4294967295"},
    };
    expectTable(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(Operators, Power) {
    static const Case cases[] = {
        {"** 2 10", "1024"},
        {"** 7 0", "1"},
        {"** 7 1", "7"},
        {"** -3 3", "-27"},
        {"** 2 64", "0"},
        {"** 3 41", "-420491770248316829"},  // wrapped as by plain repeated multiplication
        {"** 2 -1", "0"},
        {"** -1 -3", "-1"},
        // Huge exponents answer at once; beyond 32 bits the full exponent counts.
        {"** 3 1000000000000", "8078920949372764161"},
        {"** 2 4294967296", "0"},
        {"** -1 4294967297", "-1"},
        {"** 1 -4294967297", "1"},
        {"** 2 0.5", "1.414213562373095"},
    };
    expectTable(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(Operators, FloatMode) {
    static const Case cases[] = {
        {"+ 1.5 2", "3.500000000000000"},
        {"- 1 0.25", "0.750000000000000"},
        {"/ 7.0 2", "3.500000000000000"},
        {"* 2. \"0x10\"", "32.000000000000000"},  // the integer operand keeps its prefix
        {"+ .5 -1", "-0.500000000000000"},
        {"+ 1.2.3 1", "2"},                     // two points: not a decimal
        {"+ 1.5e3 0", "1"},                     // an exponent makes it no decimal: integer 1
        {"&& 1.5 1", "1.000000000000000"},      // bitwise on the texts read as integers
        {"&& 2.0 1", "0.000000000000000"},
        {"| 4.9 \"0x3\"", "4.000000000000000"},
        {"^ 6.5 3", "5.000000000000000"},
        {">> -16.0 2", "-4.000000000000000"},   // arithmetic in floating-point mode
        {"<< 1.0 4", "16.000000000000000"},
        {"<< 1.0 64", "0.000000000000000"},
        {">> -1.0 99", "-1.000000000000000"},
        {"% 7.5 2", "1.500000000000000"},
        {"% -7.5 2", "-1.500000000000000"},
        {"% 1e12.0 0.5", "0.000000000000000"},  // "1e12.0" is no decimal: integer 1
        {"% 5000000000.0 1", "7147483648.000000000000000"},  // quotient cut to 32 bits
        {"** 10.0 400", "1.#INF00000000000"},
        {"* 2147483647.5 2147483647.5", "4611686016279904255.250000000000000"},
        {"* 2147483648.25 2147483648.25", "4611686019501129728.06250000000000"},
        // Beyond the 64-bit integer part the plain product is written.
        {"* 9999999999.5 9999999999.5", "99999999989999993000.000000000000000"},
    };
    expectTable(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(Operators, DivisionByZeroIsReported) {
    static const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"/ 1 0", "Integer division by zero (1 / 0) at level 0 in root\r\n"},
        {"/ 5 abc", "Integer division by zero (5 / abc) at level 0 in root\r\n"},
        {"/ 1.5 0", "Float division by zero (1.5 / 0) at level 0 in root\r\n"},
        {"/ 1 0.0", "Float division by zero (1 / 0.0) at level 0 in root\r\n"},
    };
    _option_verbose = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(1, eval(c.script));
        EXPECT_EQ("0", result());
        EXPECT_EQ(c.message, global("::errorMsg"));
    }
}

TEST_F(Operators, ExceptionReports) {
    static const struct {
        const char* script;
        const char* report;
    } cases[] = {
        {"% 5 0", "Exception in '%' at line"},
        {"% 5.5 0", "Exception in '%' at line"},
        {"<< 1 -1", "Exception in '<<' at line"},
        {">> 1 -3 8", "Exception in '>>' at line"},
        {">> 1.5 -1", "Exception in '>>' at line"},
        {"** 2 63", "Exception in '**' at line"},
        {"** -2 63", "Exception in '**' at line"},
    };
    static const char* details[] = {"(Division by zero)",       "(Division by zero)",
                                    "(Negative shift argument)", "(Negative shift argument)",
                                    "(Negative shift argument)", "(** Math overflow)",
                                    "(** Math overflow)"};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        SCOPED_TRACE(cases[i].script);
        Capture cap;
        EXPECT_EQ(1, eval(cases[i].script));
        std::string out = cap.text();
        EXPECT_NE(std::string::npos, out.find(cases[i].report)) << out;
        EXPECT_NE(std::string::npos, out.find(details[i])) << out;
        EXPECT_EQ("<none>", global("::errorMsg"));  // not a report of the error reporter
    }
    // Silent while verbose is off.
    _option_verbose = 0;
    Capture cap;
    EXPECT_EQ(1, eval("% 5 0"));
    EXPECT_EQ("", cap.text());
}

TEST_F(Operators, NumberCommands) {
    static const Case cases[] = {
        {"ceil 1.2", "2"},
        {"ceil -1.2", "-1"},
        {"ceil 3", "3"},
        {"ceil 1e300", "-9223372036854775808"},  // out of range converts as the processor does
        {"atof 2.5x", "2.500000000000000"},
        {"atof \"0x10\"", "0.000000000000000"},  // no hexadecimal floats
        {"atof inf", "0.000000000000000"},
        {"ftoa 1234.5", "1.234500000000000e+003"},
        {"ftoa 1e300", "1.000000000000000e+300"},
        {"max 3 \"0x10\" -2", "16"},
        {"min \"0x10\" 3", "0"},  // the first value is read as plain decimal
        {"min 3 -9223372036854775808", "-9223372036854775808"},
        {"max -1", "-1"},
        {"precision 3.1400", "2"},
        {"precision 2.50", "1"},
        {"precision 10", "0"},
        {"precision 0.125", "3"},
        {"precision .5", "1"},
        {"precision 5.", "0"},
        {"precision 1.0", "0"},
        {"precision {}", "0"},
        {"precision 1.5.25", "2"},  // the scan stops at the last point
    };
    expectTable(cases, sizeof cases / sizeof cases[0]);
}

int g_onErrorRuns = 0;
int cmdOnError(dovekInterp*, int, char**, void*) {
    g_onErrorRuns++;
    return 0;
}

TEST_F(Operators, MaxMinUnknownTypeFailsEvenWhenHandled) {
    _option_verbose = 0;
    EXPECT_EQ(1, eval("max 1 \"&z1\""));
    EXPECT_EQ("max: Unknown type &z1 at level 0 in root\r\n", global("::errorMsg"));
    ASSERT_EQ(0, dovekRegisterCommand(I, "on_error", cmdOnError, nullptr, 0));
    g_onErrorRuns = 0;
    EXPECT_EQ(1, eval("min 1 2 \"&k\""));
    EXPECT_EQ(1, g_onErrorRuns);
}

TEST_F(Operators, Relational) {
    dovekSetVar(I, "e", "{}");
    static const Case cases[] = {
        {"== 10 10.0", "1"},
        {"== \"0x1F\" 31", "1"},
        {"== \"0xFF\" 255", "0"},  // 0xFF is no number to numtype: text comparison
        {"== \"0b11\" 3", "1"},
        {"< abc abd", "1"},
        {"< 10 9", "0"},
        {"== 007 +7", "1"},
        {"< 999999999999999999 1000000000000000000", "1"},
        {"< 10 9a", "1"},
        {"> -1 1", "0"},
        {"> -1 1 -unsigned", "1"},
        {"< 1 -1 -unsigned", "1"},
        {">= 5 5", "1"},
        {"<= 5 4", "0"},
        {"!= 1 1.0", "0"},
        {"< 1.5 2", "1"},
        {"> 9223372036854775807 -9223372036854775808", "1"},
        {"== $e $e", "1"},
        {"== $e {}", "1"},
        {"< $e a", "1"},
        {"< a \xe9", "1"},  // bytes compare unsigned
        {"== 1.2.3 1", "1"},  // a second point ends the scan: an integer
    };
    expectTable(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(Operators, WordOperators) {
    dovekSetVar(I, "e", "{}");
    dovekSetVar(I, "q", "\"\"");
    static const Case cases[] = {
        {"eq ABC abc", "0"},
        {"eqi ABC abc", "1"},
        {"eq ABC abc -nocase", "1"},
        {"ne ABC abc -nocase", "0"},
        {"nei ABC abd", "1"},
        {"lt _ a", "1"},
        {"lti _ a", "1"},  // letters fold to lower case: "_" before letters
        {"lt _ A", "0"},
        {"gti B a", "1"},
        {"lei abc ABC", "1"},
        {"gei abc ABD", "0"},
        {"le a b", "1"},
        {"ge a b", "0"},
        {"gt b a", "1"},
        {"eqn abcdef abcxyz 3", "1"},
        {"eqn abcdef abcxyz 4", "0"},
        {"nen abcdef abcxyz 4", "1"},
        {"eqn abc ABD 2 -nocase", "1"},
        {"eqn abc xyz -5", "1"},  // a negative length counts as 0
        {"eq $e {}", "1"},
        {"eq $q {}", "1"},
        {"eq a a $e", "1"},   // an empty-text word is no length
        {"eq a a -nocase $q", "1"},
        {"eq 10 10.0", "0"},  // always text
    };
    expectTable(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(Operators, WrongArguments) {
    static const char* scripts[] = {
        "+ 1",         "** 2",        "== 1",   "eq a",           "ceil",
        "atof",        "ftoa",        "max",    "precision",      "eqn abc abd",
        "eq a b 3",    "eqi a b 3",   "eqi a b -nocase", "nen a b -nocase",
    };
    _option_verbose = 0;
    for (const char* s : scripts) {
        SCOPED_TRACE(s);
        Capture cap;
        EXPECT_EQ(DOVEK_STOP, eval(s));
        EXPECT_NE(std::string::npos, cap.text().find("Wrong number of args"));
    }
}

TEST_F(Operators, CountedAndTracedAsCommands) {
    // The operators are commands of the table: the evaluator counts them like any other.
    I->cmd_counter = 0;
    EXPECT_EQ(0, eval("+ [* 2 3] [- 5 1]"));
    EXPECT_EQ("10", result());
    EXPECT_EQ(3u, I->cmd_counter);
    EXPECT_EQ(0, eval("set x 4; == [+ $x 1] 5"));
    EXPECT_EQ("1", result());
}

}  // namespace
