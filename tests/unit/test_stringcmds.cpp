// The string command and its stand-alone family, run through the evaluator on a fresh
// interpreter with the full command set: result, code and ::errorMsg per case.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/dovek.h"
#include "tests/unit/harness.h"

namespace {

using namespace dovektest;

using Case = ScriptCase;

class StringCommands : public CommandsTest {
protected:
    void SetUp() override { _option_autoexec = 0; }
    void expectTable(const Case* cases, size_t n) { expectScriptCases(*this, cases, n); }
};

TEST_F(StringCommands, DispatcherAndSubcommands) {
    static const Case cases[] = {
        {"string foo x y", 1, "", "string foo: Unhandled command at level 0 in root"},
        {"string foo x", 1, "", "string foo: Unhandled command at level 0 in root"},
        {"string index abc 0", 0, "a", ""},
        {"string INDEX abc 2", 0, "c", ""},
        {"string index abc 3", 1, "", "string index: Invalid argument at level 0 in root"},
        {"string index abc -1", 1, "", "string index: Invalid argument at level 0 in root"},
        {"set s xyz; string index s 1 -var", 0, "y", ""},
        {"string range abcdef 2 end", 0, "cdef", ""},
        {"string range abcdef 1 end-2", 0, "bcde", ""},
        {"string range abcdef 1 end-1", 0, "bcdef", ""},
        {"string range abcdef 1 end-0", 0, "bcdef", ""},
        {"string range abcdef 0 end+1", 0, "a", ""},
        {"string range abcdef 4 2", 0, "", ""},
        {"string range abcdef 2 99", 0, "cdef", ""},
        {"string range {} 0 end", 1, "", "string: Invalid argument 'end' at level 0 in root"},
        {"string range abc -1 2", 1, "", "string: Invalid argument '-1' at level 0 in root"},
        {"string repeat xyz 3 ,", 0, "x,x,x", ""},
        {"string repeat xyz", 0, "x", ""},
        {"string repeat x -2", 0, "", ""},
        {"string trimleft {  a }", 0, "a ", ""},
        {"string trimleft \"\t a\"", 0, "\t a", ""},
        {"string trimright xaa a", 0, "x", ""},
        {"string trimleft { a} {}", 0, " a", ""},
        {"string trim \"\t a \t\"", 0, "a", ""},
        {"string trim \"\t a \t\" {}", 0, "a", ""},
        {"string trim xxaxx x", 0, "a", ""},
        {"set s { x }; string trim s -var; set s", 0, "x", ""},
        {"string totitle {  hELLO there}", 0, "  Hello there", ""},
        {"set s hello; string totitle s -var; set s", 0, "Hello", ""},
        {"string initcaps {hello world-wide 1st}", 0, "Hello World-Wide 1st", ""},
        {"set s HeLLo; string tolower -var s; set s", 0, "hello", ""},
        {"string tolower -var nosuch", 0, "-var", ""},
        {"string toupper nosuch -var", 0, "NOSUCH", ""},
        {"string tolower ABC", 0, "abc", ""},
        {"string isempty {}", 0, "1", ""},
        {"string length abcd", 0, "4", ""},
        {"string is_alpha {}", 0, "1", ""},
        {"string is_alnum ab1", 0, "1", ""},
        {"string is_alpha ab1", 0, "0", ""},
        {"set s abc; string reverse s -var; set s", 0, "cba", ""},
        {"string equal a a", 0, "1", ""},
        {"string equal a A", 0, "0", ""},
        {"set s q; string equal s q -var", 0, "1", ""},
        {"string replace aaa a {}", 0, "", ""},
        {"string replace a.b.c . -", 0, "a-b-c", ""},
        {"string replace abc {} x", 0, "abc", ""},
        {"string replace \"a\tb\" {\\t} +", 0, "a+b", ""},
        {"string replace \"a\tb\" {\\t} + -noescape", 0, "a\tb", ""},
        {"string replace abc b x -glob", 1, "", "string replace: -glob not implemented"},
        {"string toarray \"a\nb\n\" lines; set _ \"$lines(0) $lines(1)\"", 0, "a b", ""},
        {"string toarray \"a\n\nb\" l2", 0, "3", ""},
        {"string toarray {} l3", 1, "0", ""},
        {"set l4 1; string toarray x l4", 1, "1", "string toarray: Array 'l4' exists at level 0 in root"},
        {"string left abc 2", 0, "ab", ""},
        {"string mids abcdef 2 3", 0, "bcd", ""},
        {"string mids {} 2", 1, "", "mids : Improper argument at level 0 in root"},
        {"string match a* abc", 0, "1", ""},
        {"string map {a b} abc", 0, "bbc", ""},
        {"string slice abcdef 2 4", 0, "ab cd", ""},
    };
    expectTable(cases, sizeof cases / sizeof *cases);
}

TEST_F(StringCommands, WrongWordCountsGoToTheArgumentRoutine) {
    static const char* const scripts[] = {"string equal a", "string", "string replace a b",
                                          "string range a 1", "trim", "mids a", "map {a b}",
                                          "match x", "format", "scan a"};
    for (const char* s : scripts) {
        SCOPED_TRACE(s);
        ScriptRun run = evalCaptured(s);
        EXPECT_EQ(6, run.code);
    }
    evalCaptured("string equal a");
    EXPECT_EQ("6", global("::errorCode"));
}

TEST_F(StringCommands, StandAlones) {
    static const Case cases[] = {
        {"slice abcdef 2 4", 0, "ab cd", ""},
        {"slice \"abcdef\nghijkl\" 2 4", 0, "ab cd ef gh ij", ""},
        {"slice {a  bc def} 3 6", 0, "a bc", ""},
        {"slice \"a  bc def\nxy\" 3 6", 0, "a bc def xy", ""},
        {"slice {ab cdef} 4", 0, "{ab c}", ""},
        {"slice \"a\r\nb\" 3", 0, "a b", ""},
        {"slice xyz", 0, "xyz", ""},
        {"slice x 3 2", 1, "", "slice: stop value 2 out of sequence at level 0 in root"},
        {"match -nocase A* abc", 0, "1", ""},
        {"match a?c abd", 0, "0", ""},
        {"set s hello; set _ \"[replacechar s l L] $s\"", 0, "2 heLLo", ""},
        {"set s hello; set _ \"[replacechar s l {}] $s\"", 0, "2 heo", ""},
        {"set s education; set _ \"[replacechar s aeiou * -mask] $s\"", 0, "5 *d*c*t**n", ""},
        {"replacechar nosuch a b", 1, "", "replacechar: 'nosuch' not found at level 0 in root"},
        {"set arr(k) banana; set _ \"[replacechar arr(k) a o] $arr(k)\"", 0, "3 bonono", ""},
        {"set arr(k) x; replacechar arr(q) a o", 1, "0",
         "replacechar: Error processing array element 'arr(q)' at level 0 in root"},
        {"set arr(k) x; replacechar arr a o", 1, "x",
         "replacechar: Variable 'arr' is not a string at level 0 in root"},
        {"tolower AbC x", 0, "abc", ""},
        {"toupper AbC", 0, "ABC", ""},
        {"set f a.txt; set _ \"[trimsuffix f .txt] $f\"", 0, "1 a", ""},
        {"set f a.TXT; set _ \"[trimsuffix f .txt -nocase] $f\"", 0, "1 a", ""},
        {"set f a.txt; set _ \"[trimsuffix f .doc] $f\"", 0, "0 a.txt", ""},
        {"set f a.txt; trimsuffix f {}", 0, "5", ""},
        {"set f ab; trimsuffix f xab", 0, "0", ""},
        {"set f xab; set _ \"[trimprefix f ab] $f\"", 0, "0 xab", ""},
        {"set f abx; set _ \"[trimprefix f AB -nocase] $f\"", 0, "2 x", ""},
        {"trimprefix nosuch a", 1, "", "trimprefix: nosuch not found at level 0 in root"},
        {"trim \"\r\n x \t\"", 0, "x", ""},
        {"trim xxaxx x", 0, "a", ""},
        {"set s {  y  }; set _ \"[trim s -var] $s\"", 0, "y y", ""},
        {"trim nosuch -var", 1, "", "trim: Variable 'nosuch' not found at level 0 in root"},
        {"trunc 3.14159 2", 0, "3.14", ""},
        {"trunc 12 2", 0, "12", ""},
        {"trunc 3.7 0", 0, "3.", ""},
        {"trunc 3.7 -4", 0, "3.", ""},
        {"trunc abc 1", 1, "", "trunc: Expected real number. Got abc at level 0 in root"},
        {"len abc", 0, "3", ""},
        {"left abc 5", 0, "abc", ""},
        {"left abc 0", 0, "", ""},
        {"left abc 2 x", 0, "", ""},
        {"set s hello; left s 2 -var", 0, "he", ""},
        {"left nosuch 2 -var", 0, "", ""},
        {"right abc 2", 0, "bc", ""},
        {"right abc 9", 0, "abc", ""},
        {"right abc -1", 0, "", ""},
        {"mids abcdef 2 3", 0, "bcd", ""},
        {"mids abcdef 0 2", 0, "ab", ""},
        {"mids abcdef 3", 0, "cdef", ""},
        {"mids abcdef 3 -2", 0, "", ""},
        {"mids abc 9", 0, "", ""},
        {"set s hello; mids s 2 2 -var", 0, "el", ""},
        {"mids nosuch 2 -var", 1, "", "mids nosuch: Improper argument at level 0 in root"},
        {"map {ab X a Y} aabab", 0, "YXX", ""},
        {"map -nocase {AB X} abab", 0, "XX", ""},
        {"set t abc; set _ \"[map {b B} t] $t\"", 0, "aBc aBc", ""},
        {"map {a} x", 1, "", "map: Error unpaired arglist:'a...' argcount:1 at level 0 in root"},
        {"map {{} x} x", 1, "", "map: Error list lvalue 0 is empty: {} at level 0 in root"},
    };
    expectTable(cases, sizeof cases / sizeof *cases);
}

// Through upvar: the editors that pass the change on mark the caller's record changed; the
// ones that do not still leave the caller's variable edited (a link is refreshed from its
// target at every read).
TEST_F(StringCommands, InPlaceEditsThroughLinks) {
    static const Case cases[] = {
        {"proc p0 {} {upvar y v; string toupper v -var}; set y abc; p0; set y", 0, "ABC", ""},
        {"proc p1 {} {upvar y v; string trim v -var}; set y { a }; p1; set y", 0, "a", ""},
        {"proc p2 {} {upvar y v; map {a b} v}; set y aaa; p2; set y", 0, "bbb", ""},
        {"proc p3 {} {upvar y v; replacechar v a b}; set y aaa; p3; set y", 0, "bbb", ""},
        {"proc p4 {} {upvar y v; trimprefix v ab}; set y abc; p4; set y", 0, "c", ""},
    };
    expectTable(cases, sizeof cases / sizeof *cases);
    eval("proc q {} {upvar z v; string toupper v -var}");
    eval("set z abc");
    dovekVar* z = dovekGetVar(I, "z", -1);
    ASSERT_NE(nullptr, z);
    z->changed = 0;
    eval("q");
    EXPECT_EQ(1, z->changed);
    EXPECT_EQ("ABC", var("z"));
}

TEST_F(StringCommands, WideTextRoundTrip) {
    ASSERT_EQ(0, eval("string to_wchar hi w"));
    eval("wchar_length w");
    EXPECT_EQ("2", result());
    eval("wchar_to_string w");
    EXPECT_EQ("hi", result());
    // A byte above 127 becomes the unit of the same value and comes back.
    std::string script = "string to_wchar \"a\xE9\" w2; wchar_to_string w2";
    eval(script.c_str());
    EXPECT_EQ("a\xE9", result());
    // to_wchar sets no result of its own.
    eval("set r before; string to_wchar x w3");
    EXPECT_EQ("before", result());
    // On plain values the scan for the 2-byte zero stays inside the block.
    eval("set p abc");
    dovekVar* p = dovekGetVar(I, "p", -1);
    ASSERT_NE(nullptr, p);
    size_t units = malloc_usable_size(p->val) / 2;
    eval("wchar_length p");
    EXPECT_GE(atol(result().c_str()), 2);
    EXPECT_LE((size_t)atol(result().c_str()), units);
    eval("wchar_to_string p");
    EXPECT_LE(result().size(), units);
    // An empty wide value: code 1 and no message.
    eval("set e x");
    dovekVar* e = dovekGetVar(I, "e", -1);
    ASSERT_NE(nullptr, e);
    free(e->val);
    e->val = static_cast<char*>(calloc(2, 1));
    eval("set ::errorMsg {}");
    EXPECT_EQ(1, eval("wchar_to_string e"));
    EXPECT_EQ("", errorMsg());
    static const Case cases[] = {
        {"string to_wchar {} w", 1, "", "to_wchar: Error getting string length at level 0 in root"},
        {"wchar_to_string nosuch", 1, "", "wchar_to_string: Variable 'nosuch' not found at level 0 in root"},
        {"wchar_length nosuch", 1, "", "wchar_length: 'nosuch' not found at level 0 in root"},
    };
    expectTable(cases, sizeof cases / sizeof *cases);
}

// A struct's field and root hold addresses as their value texts: the in-place editors refuse
// them and the field still reads as before.
TEST_F(StringCommands, StructRecordsAreNeverRewritten) {
    ASSERT_EQ(0, evalCaptured("struct s {f 8}").code) << errorMsg();
    ASSERT_EQ(0, eval("=> s.f hello"));
    std::string address = var("s.f"), root = var("s");
    static const Case cases[] = {
        {"trimprefix s.f 1", 1, "", "trimprefix: s.f not found at level 0 in root"},
        {"trimsuffix s.f 1", 1, "", "trimsuffix: s.f not found at level 0 in root"},
        {"trim s.f -var", 1, "", "trim: Variable 's.f' not found at level 0 in root"},
        {"replacechar s.f 1 2", 1, "", "replacechar: Variable 's.f' is not a string at level 0 in root"},
        {"replacechar s 1 2", 1, "", "replacechar: Variable 's' is not a string at level 0 in root"},
        {"string to_wchar x s.f", 1, "", "to_wchar: Variable 's.f' is not a string at level 0 in root"},
        {"string toupper s.f -var", 0, "S.F", ""},
        {"map {1 2} s.f", 0, "s.f", ""},
    };
    expectTable(cases, sizeof cases / sizeof *cases);
    EXPECT_EQ(address, var("s.f"));
    EXPECT_EQ(root, var("s"));
    eval("-> s.f");
    EXPECT_EQ("hello", result());
}

}  // namespace
