// Type casts and conversions: result, code and message of each command.
#include <string>

#include "command_cases.h"
#include "harness.h"

using namespace dovektest;

using Case = CommandCase;

namespace {

void runCases(CommandsTest& t, const Case* cases, size_t n) {
    runCommandCases(t, cases, n, false);
    // A failure without a message of its own prints nothing.
    for (size_t i = 0; i < n; i++)
        if (cases[i].code != 0 && !*cases[i].message) {
            EXPECT_EQ("", t.evalCaptured(cases[i].script).out) << cases[i].script;
        }
}

}  // namespace

using Convert = CommandsTest;

TEST_F(Convert, TypeCasts) {
    const Case cases[] = {
        {"char 200", "-56", 0, ""},
        {"uchar -1", "255", 0, ""},
        {"short 65535", "-1", 0, ""},
        {"ushort -1", "65535", 0, ""},
        {"long 4294967295", "-1", 0, ""},
        {"ulong -1", "4294967295", 0, ""},
        {"int 0x7fffffffffffffff", "9223372036854775807", 0, ""},
        {"uint -1", "18446744073709551615", 0, ""},
        {"unsigned 0x8000000000000000", "9223372036854775808", 0, ""},
        {"int &hFF", "255", 0, ""},
        {"int &B101", "5", 0, ""},
        {"int 0B11", "3", 0, ""},
        {"wide 0O17", "15", 0, ""},
        {"signed 0123", "123", 0, ""},
        {"char 0x1ff", "-1", 0, ""},
        {"double 3", "3.000000000000000", 0, ""},
        {"float 0.1", "0.100000000000000", 0, ""},
        {"int 3.9", "3", 0, ""},
        {"double 1e3", "1.000000000000000", 0, ""},
        {"double 2.5e2", "250.000000000000000", 0, ""},
        {"int 3 extra words", "3", 0, ""},
        {"int &o17", "", 1, "int: Unknown type &o17 at level 0 in root"},
    };
    runCases(*this, cases, std::size(cases));
    // The full digits of a value near the top of the double range.
    ASSERT_EQ(0, eval("double 1.5e308"));
    std::string r = result();
    EXPECT_EQ(309u + 16u, r.size());
    EXPECT_EQ("15", r.substr(0, 2));
    EXPECT_EQ(".000000000000000", r.substr(r.size() - 16));
    ScriptRun none = evalCaptured("int");
    EXPECT_NE(0, none.code);
}

TEST_F(Convert, BasesAndCodes) {
    const Case cases[] = {
        {"inttohex 255", "0xff", 0, ""},
        {"inttohex 255 -noprefix -full", "00000000000000ff", 0, ""},
        {"inttohex -full 255", "0x00000000000000ff", 0, ""},
        {"inttohex -1", "0xffffffffffffffff", 0, ""},
        {"inttohex 0x123456789", "0x12345678", 0, ""},
        {"inttohex 0xFFFFFFFF", "0xffffffffffffffff", 0, ""},
        {"inttohex 0o17", "0xf", 0, ""},
        {"inttohex 0O17", "0x0", 0, ""},
        {"inttobin 5", "0b101", 0, ""},
        {"inttobin 0 -noprefix", "0", 0, ""},
        {"inttobin 5 -full -noprefix", "0000000000000000000000000000000000000000000000000000000000000101", 0, ""},
        {"inttooct 8", "0o10\n", 0, ""},
        {"bintoint 0b101", "5", 0, ""},
        {"bintoint &B11", "3", 0, ""},
        {"bintoint 102", "0", 0, ""},
        {"octtoint 0o17", "15", 0, ""},
        {"hextoint 0xff", "255", 0, ""},
        {"hextoint &hFF", "255", 0, ""},
        {"hextoint 0xffffffffffffffff", "0", 0, ""},
        {"convbase ff 16", "255", 0, ""},
        {"convbase 101 2", "5", 0, ""},
        {"baseconv 255 16 -ucase", "FF", 0, ""},
        {"baseconv 255 16", "ff", 0, ""},
        {"baseconv -1 16", "ffffffffffffffff", 0, ""},
        {"baseconv 5 2", "101", 0, ""},
        {"baseconv 255 17", "", 1, "baseconv: Base 2 to 16 only allowed at level 0 in root"},
        {"convbase 1 1", "", 1, "convbase: Base 2 to 16 only allowed at level 0 in root"},
        {"tohex AB", "4142", 0, ""},
        {"tohex ABCD 2", "4142", 0, ""},
        {"tohex ABCD 99", "41424344", 0, ""},
        {"fromhex 0x4142", "AB", 0, ""},
        {"fromhex 41004243", "A", 0, ""},
        {"fromhex 414", "A", 0, ""},
        {"fromhex 4", "", 1, ""},
        {"asc A", "65", 0, ""},
        {"asc {\\n}", "110", 0, ""},
        {"asc {}", "0", 0, ""},
        {"chr 65", "A", 0, ""},
        {"chr 65 1", "B", 0, ""},
        {"chr 0x41", "A", 0, ""},
        {"chr 0b1000001", "A", 0, ""},
        {"chr 0o101", "A", 0, ""},
        {"chr 0", "", 0, ""},
        {"chr -191", "A", 0, ""},
        {"chr 64 257", "A", 0, ""},
        {"chr 300", "", 1, "chr: Overflow in '300' at level 0 in root"},
        {"chr 255 1", "", 1, "chr: Overflow in '255' at level 0 in root"},
    };
    runCases(*this, cases, std::size(cases));
    // tohex with nothing to write sets no result.
    ASSERT_EQ(0, eval("tohex ABCD 0"));
    EXPECT_EQ("", result());
    // The "exactly" commands refuse extra words.
    for (const char* s : {"inttooct 8 9", "bintoint 1 1", "octtoint 1 1", "convbase 1 2 3",
                          "fromhex 41 1", "asc A B", "sbool"})
        EXPECT_NE(0, evalCaptured(s).code) << s;
}

TEST_F(Convert, NumbersAddressesDatesTruth) {
    const Case cases[] = {
        {"comma 1234567.891", "1,234,567.89", 0, ""},
        {"comma 1234567 .", "1.234.567", 0, ""},
        {"comma 1234567.891 -round 0", "1,234,567.", 0, ""},
        {"comma 1234567.891 { } -round 1", "1 234 567.8", 0, ""},
        {"comma -1234567.891 -round -3", "-1,234,567.", 0, ""},
        {"ip_to_long 192.168.0.1", "3232235521", 0, ""},
        {"ip_to_long 010.0.0.1", "134217729", 0, ""},
        {"ip_to_long 1.2.3.4.5", "0", 0, ""},
        {"long_to_ip 3232235521", "192.168.0.1", 0, ""},
        {"long_to_ip -1062731775", "192.168.0.1", 0, ""},
        {"iso_to_double 2024/01/31", "45322.000000", 0, ""},
        {"iso_to_double 20240131", "45322.000000", 0, ""},
        {"iso_to_double 2024/13/01", "", 1, "iso_to_double: Invalid date '2024/13/01' at level 0 in root"},
        {"true", "1", 0, ""},
        {"false", "0", 0, ""},
        {"bool", "false", 0, ""},
        {"bool 5", "true", 0, ""},
        {"bool TRUE", "1", 0, ""},
        {"bool False", "0", 0, ""},
        {"true 0", "false", 0, ""},
        {"bool 0x10", "true", 0, ""},
        {"bool abc", "false", 0, ""},
        {"sbool 3", "-1", 0, ""},
        {"sbool 0", "0", 0, ""},
    };
    runCases(*this, cases, std::size(cases));
    // A number too long to group is refused, not answered empty.
    std::string big = "comma " + std::string(120, '9');
    ScriptRun r = evalCaptured(big.c_str());
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(0u, r.out.find("comma: Invalid argument '999"));
}
