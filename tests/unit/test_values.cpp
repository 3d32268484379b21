// Search, cut and split commands, number commands and the variable value commands (append,
// swap, item, chain, let, setat, sizeof, mkn, cvn, clear, clearprocs), run through the
// evaluator on a fresh interpreter with the full command set.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/dovek.h"
#include "tests/unit/harness.h"

namespace {

using namespace dovektest;

using Case = ScriptCase;

// Tables run through the shared harness on the interpreter of the fixture. Rows hold script,
// return code, result and error text; code comes before result, unlike the rows in test_time.cpp.
// Rows of a table run in order on one interpreter, and many build on variables set by earlier
// ones, so moving or deleting a row can break those after it.
class ValueCommands : public CommandsTest {
protected:
    // GoogleTest calls this after the fixture is constructed and before the test body, so the
    // option is off for the scripts of the test. The override replaces the SetUp of the base class
    // and does not call it.
    void SetUp() override { _option_autoexec = 0; }
    void expectTable(const Case* cases, size_t n) { expectScriptCases(*this, cases, n); }
};

TEST_F(ValueCommands, WrongArgumentCountsStop) {
    // Both ends of the allowed range are covered: swap fails with one name and with three, and let
    // with three words that have no operator in the right place. The code must be exactly
    // DOVEK_STOP, so an ordinary script error does not pass.
    static const char* const scripts[] = {
        "instr a", "strchr a", "charcount a", "cmp a", "sc a", "stripto a", "striptor a",
        "extract a", "filter a", "index a", "strstr", "rinstr", "strstrr", "strto", "strtor",
        "chomp", "lastchar", "strsplit", "chartok a b", "strtok a b", "content a b",
        "fib", "fpart", "fraction", "fraction 1 2", "integral", "round", "vfract", "bit",
        "fmod 1", "mode", "median", "mean", "all", "any", "inrange 1",
        "append a", "swap a", "swap a b c", "item", "chain", "let", "let a", "let a b c",
        "setat a b 1", "sizeof", "sizeof a b", "mkn", "cvn",
    };
    for (const char* s : scripts) {
        // All scripts share the one check below, so the trace is what names the failing script in
        // the report.
        SCOPED_TRACE(s);
        EXPECT_EQ(DOVEK_STOP, evalCaptured(s).code);
    }
}

// Positions count from 1 and 0 means not found, except for index, which counts from 0. With a
// start position instr counts from that start: in abcabc from 4 the rest is abc, so c is at 3 and
// not at 6.
TEST_F(ValueCommands, Search) {
    // cmp answers 1 for equal, but sc answers 0 for equal and otherwise gives the first differing
    // position, so the two read in opposite ways. charcount takes its second word as a set: "lo"
    // in hello matches l, l and o, which makes 3. A missing -var name is handled differently by
    // command: index falls back to the word itself, giving the i of "missing", while strstr
    // reports an error.
    static const Case cases[] = {
        {"instr abcabc c", 0, "3", ""},
        {"instr abcabc c 4", 0, "3", ""},
        {"instr abcabc C 4 -nocase", 0, "3", ""},
        {"instr abc x", 0, "0", ""},
        {"instr abc c 9", 0, "0", ""},
        {"instr abc {}", 0, "0", ""},
        {"strchr hello l", 0, "3", ""},
        {"strchr hello L -nocase", 0, "3", ""},
        {"strstr hello ll", 0, "3", ""},
        {"strstr hello", 0, "0", ""},
        {"strstr hello LL -nocase", 0, "3", ""},
        {"set t abab; set n b; strstr t n -var", 0, "2", ""},
        {"set t abab; strstr t nope -var", 1, "abab", "strstr: Variable 'nope' not found at level 0 in root"},
        {"rinstr abab b", 0, "4", ""},
        {"strstrr abAb b -nocase", 0, "4", ""},
        {"charcount hello lo", 0, "3", ""},
        {"charcount hello LO -nocase", 0, "3", ""},
        {"charcount hello LO x -nocase", 0, "0", ""},
        {"cmp hello help 1 3", 0, "1", ""},
        {"cmp hello help", 0, "0", ""},
        {"cmp hello HEL 1 3 -nocase", 0, "1", ""},
        {"cmp hello lo 4", 0, "1", ""},
        {"cmp hi x 9", 0, "0", ""},
        {"cmp hello world 0", 1, "0", "cmp: Bad start index 0 at level 0 in root"},
        {"cmp hello world 1 0", 1, "0", "cmp: Bad compare length 0 at level 0 in root"},
        {"set a hello; cmp a hel 1 3", 0, "1", ""},
        {"sc abc abd", 0, "3", ""},
        {"sc abc ab", 0, "3", ""},
        {"sc abc abc", 0, "0", ""},
        {"sc abc ABC -nocase", 0, "0", ""},
        {"index abc 1", 0, "b", ""},
        {"index abc -5", 0, "a", ""},
        {"index abc 3", 0, "", ""},
        {"set v xyz; index v 2 -var", 0, "z", ""},
        {"index missing 1 -var", 0, "i", ""},
        {"lastchar abc", 0, "c", ""},
        {"lastchar {}", 0, "", ""},
    };
    expectTable(cases, std::size(cases));
}

// The cutting commands differ in which end they keep and whether the separator stays. stripto
// drops what stands before the first match, striptor what follows the last, and both keep the
// separator unless -remove is given.
TEST_F(ValueCommands, CutAndBuild) {
    // content accepts a missing bracket: without the opening one it starts at the beginning,
    // without the closing one it runs to the end. extract takes the leading run of allowed
    // characters and returns its third word if that run is empty, but does not mistake -nocase for
    // that word. concat with a single blank argument leaves the earlier result in place, which is
    // why "keep" comes back.
    static const Case cases[] = {
        {"stripto = key=value", 0, "=value", ""},
        {"stripto = key=value -remove", 0, "value", ""},
        {"stripto x key=value", 0, "key=value", ""},
        {"striptor / a/b/c", 0, "a/b/", ""},
        {"striptor / a/b/c -remove", 0, "a/b", ""},
        {"striptor / /abc -remove", 0, "/abc", ""},
        {"set p a/b; stripto / p -var", 0, "/b", ""},
        {"set arr(1) x; stripto / arr -var", 1, "x",
         "stripto: Variable 'arr', object type array not handled at level 0 in root"},
        {"strto {a,b;c} {,;}", 0, "a", ""},
        {"strto {a,b;c} {,;} -right", 0, "b;c", ""},
        {"strto abc ,", 0, "", ""},
        {"strto abc {}", 0, "abc", ""},
        {"strtor {a,b;c} {,;}", 0, "c", ""},
        {"strtor {a,b;c} {,;} -right", 0, "a,b", ""},
        {"extract 123abc 0123456789", 0, "123", ""},
        {"extract abc 0123456789 none", 0, "none", ""},
        {"extract abc 0123456789 -nocase", 0, "", ""},
        {"extract ab12c 0123456789 -offset 2", 0, "12", ""},
        {"extract ab12 0123456789 dflt -offset 99", 0, "dflt", ""},
        {"extract ABc abc -nocase", 0, "ABc", ""},
        {"content f(a(b)c)d ( )", 0, "a(b)c", ""},
        {"content x<y>z < >", 0, "y", ""},
        {"content f(a(b ( )", 0, "a(b", ""},
        {"content abc ( )", 0, "abc", ""},
        {"content x<yz < >", 0, "yz", ""},
        {"content xy>z < >", 0, "xy", ""},
        {"content a ( )", 0, "", ""},
        {"content word ( ) -var", 0, "word", ""},
        {"set v {a\\tb(c)}; content w ( ) -var v", 0, "c", ""},
        {"content w ( ) -var nope", 1, "", "content: Variable 'nope' not found at level 0 in root"},
        {"filter a1b2c3 0123456789", 0, "123", ""},
        {"filter a1b2c3 0123456789 -exclude", 0, "abc", ""},
        {"filter aAbB ab -nocase", 0, "aAbB", ""},
        {"concat { a } b {  }", 0, "a b ", ""},
        {"set x keep; concat { }", 0, "keep", ""},
        {"concat {} { }", 0, " ", ""},
        {"tab 3", 0, "   ", ""},
        {"tab 0", 0, " ", ""},
        {"tab", 0, " ", ""},
    };
    expectTable(cases, std::size(cases));
}

// The result of chartok and strtok is the number of pieces, stored from element 0. Separators in a
// row count as one, so a,,b gives 2 pieces, but a leading separator still produces an empty
// element 0.
TEST_F(ValueCommands, Split) {
    // When strsplit is given a variable, the list in it must protect blanks: the piece " b" is
    // written as { b}. An empty input fails and leaves the earlier result "keep" untouched.
    static const Case cases[] = {
        {"chartok a,,b , arr", 0, "2", ""},
        {"chartok ,a , arr2; set arr2(0)", 0, "", ""},
        {"strtok a--b----c -- brr", 0, "3", ""},
        {"strtok aXbxc x crr -nocase", 0, "3", ""},
        {"strtok aXbxc x drr", 0, "2", ""},
        {"strsplit {a{}\" b{}\" c d}", 0, "a b {c d}", ""},
        {"strsplit {a b  c} { }", 0, "a b c", ""},
        {"strsplit {a, b,c} , out; set out", 0, "a { b} c", ""},
        {"set x keep; strsplit {} ,", 1, "keep", ""},
    };
    expectTable(cases, std::size(cases));
    // The arrays outlive their table rows, so single elements can be checked here. brr(2) shows
    // that four dashes did not add an empty piece between b and c.
    EXPECT_EQ("a", element("arr", "0"));
    EXPECT_EQ("b", element("arr", "1"));
    EXPECT_EQ("c", element("brr", "2"));
    EXPECT_EQ("b", element("crr", "1"));
}

// "   one two" through an upvar link: the caller's variable loses each word.
TEST_F(ValueCommands, ChompPassesTheChangeOn) {
    // chomp works on a link here, so the word it removes has to disappear from s in the global
    // frame and not from a local copy.
    eval("proc take {name} {upvar $name v; return [chomp v]}");
    eval("set s {  one two}");
    EXPECT_EQ(0, eval("take s"));
    EXPECT_EQ("one", result());
    // The leading blanks go with the word, but the blank after it stays and is skipped by the next
    // call. That call takes "two" and leaves s empty, which is not the same as removing it.
    EXPECT_EQ(" two", var("s"));
    EXPECT_EQ(0, eval("take s"));
    EXPECT_EQ("two", result());
    EXPECT_EQ("", var("s"));
    // A number takes that many characters instead of a word, and a value beyond the length takes
    // the whole text. -leave keeps the word in the variable but still drops leading blanks, so {
    // ab cd} becomes {ab cd}. Constants, arrays and unknown names are refused with the same
    // message.
    static const Case cases[] = {
        {"set c {ab cd}; chomp c 1", 0, "a", ""},
        {"set c {ab cd}; chomp c -1; set c", 0, "", ""},
        {"set c {ab cd}; chomp c 99", 0, "ab cd", ""},
        {"set c {  ab cd}; chomp c -leave; set c", 0, "ab cd", ""},
        {"set c {ab cd}; chomp c 2 -leave; set c", 0, "ab cd", ""},
        {"const k {a b}; chomp k", 1, "", "chomp: Variable 'k' is invalid at level 0 in root"},
        {"set r(1) x; chomp r", 1, "", "chomp: Variable 'r' is invalid at level 0 in root"},
        {"chomp nothing", 1, "", "chomp: Variable 'nothing' is invalid at level 0 in root"},
    };
    expectTable(cases, std::size(cases));
}

// The printed report is compared here instead of the result, which needs a row type of its own.
// Positions count from 1, as in the result of sc, and the tail shown as remaining comes from
// whichever string is longer.
TEST_F(ValueCommands, ScVerboseReport) {
    static const struct {
        const char* script;
        const char* out;
    } cases[] = {
        {"sc abc abd -verbose", "sc: Mismatch at char 3, 'c' != 'd'\r\n"},
        {"sc ab abcd -verbose", "sc: String length mismatch: lvalue < rvalue, remaining 'cd'...\r\n"},
        {"sc abcd ab -verbose", "sc: String length mismatch: lvalue > rvalue, remaining 'cd'...\r\n"},
        {"sc abc abc -verbose", "sc: Strings match at length 3\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // One side is a std::string, so this compares the characters and not the pointers.
        EXPECT_EQ(c.out, evalCaptured(c.script).out);
    }
}

TEST_F(ValueCommands, Numbers) {
    // bit invert mirrors the bit order within the width: 1 becomes 128 in 8 bits and &b11 becomes
    // 128 + 64 = 192. The width is 64 by default, and the last width given wins. For an even count
    // median takes the lower middle value, so 1 2 3 4 gives 2 and not 2.5. mode settles a tie for
    // the value that comes first. The third word of inrange is a percentage, 10 by default: 110 is
    // within 10 percent of 100, but 111 is not.
    static const Case cases[] = {
        {"fib 0", 0, "0", ""},
        {"fib 10", 0, "55", ""},
        {"fib -3", 0, "0", ""},
        {"fib 93", 0, "12200160415121876738", ""},
        {"fib 94", 1, "", "fib: 94 Overflow at level 0 in root"},
        {"fraction 3.25", 0, "0.250000000000000", ""},
        {"fraction -3.25", 0, "-0.250000000000000", ""},
        {"fraction 4294967296.5", 0, "0.500000000000000", ""},
        {"integral -3.75", 0, "-3", ""},
        {"integral 4294967296.5", 0, "4294967296", ""},
        {"round 2.5", 0, "3", ""},
        {"round -2.5", 0, "-3", ""},
        {"round 3.14159 2", 0, "3.14", ""},
        {"round 3.14159 -1", 0, "3", ""},
        {"set x 3.14159; fpart $x 2", 0, "14", ""},
        {"set x 3.05; fpart $x 2", 0, "05", ""},
        {"fpart -3.25", 0, "2500000000", ""},
        {"set x 2.999; fpart $x 2", 0, "1.00", ""},
        {"set x 2.5; fpart $x 0", 0, "5", ""},
        {"vfract 2.75", 0, "3/4", ""},
        {"vfract 0.1", 0, "1/10", ""},
        {"vfract 0.333", 0, "333/1000", ""},
        {"vfract 0.3333333", 0, "0.3333333", ""},
        {"vfract 0.3333333 2", 0, "33/100", ""},
        {"vfract -0.5 -float", 0, "1.0/2.0", ""},
        {"vfract 3", 0, "", ""},
        {"vfract 0.9999999", 0, "", ""},
        {"bit invert 1 -8", 0, "128", ""},
        {"bit invert 1 -16", 0, "32768", ""},
        {"bit invert 1 -32", 0, "2147483648", ""},
        {"bit invert 1", 0, "9223372036854775808", ""},
        {"bit invert 0x1 -8 -16", 0, "32768", ""},
        {"bit invert &b11 -8", 0, "192", ""},
        {"bit invert &q1", 1, "", "bit: Unknown type &q1 at level 0 in root"},
        {"set x keep; bit other 1", 1, "keep", ""},
        {"fmod 7 3", 0, "1.000000", ""},
        {"fmod -7 3", 0, "0.000000", ""},
        {"fmod 7 0", 1, "", "fmod: Division by zero at level 0 in root"},
        {"fmod 7 -2", 1, "", "fmod: Division by zero at level 0 in root"},
        {"mode 1 2 2 3 3", 0, "2", ""},
        {"mode 1.0 1 1.0", 0, "1.0", ""},
        {"mode 1 2 3", 1, "", "mode: Series has no mode at level 0 in root"},
        {"median 3 1 2", 0, "2.000000000000000", ""},
        {"median 4 1 3 2", 0, "2.000000000000000", ""},
        {"median 0.5 0.2 0.9", 0, "0.500000000000000", ""},
        {"median 7", 0, "7.000000000000000", ""},
        {"mean 1 2", 0, "1.500000000000000", ""},
        {"all 1 2 0", 0, "0", ""},
        {"all 1 2 3", 0, "1", ""},
        {"any 0 0 5", 0, "1", ""},
        {"any 0 abc", 0, "0", ""},
        {"inrange 105 100", 0, "1", ""},
        {"inrange 110 100", 0, "1", ""},
        {"inrange 111 100", 0, "0", ""},
        {"inrange -95 -100", 0, "1", ""},
        {"inrange 100 100 -5", 0, "1", ""},
        {"inrange 101 100 -5", 0, "0", ""},
        {"inrange 0 2147483647 200", 0, "1", ""},
    };
    expectTable(cases, std::size(cases));
    // A scaled value beyond the double range is written unrounded, not as NaN.
    ASSERT_EQ(0, eval("round 1e300 10"));
    // Some C runtimes print infinity and NaN with a # sign, as in 1.#INF, so the check looks for
    // that character.
    EXPECT_EQ(std::string::npos, result().find('#'));
    // 1e300 has 301 digits before the point; the point and ten decimals add 11. The digits
    // themselves are not compared.
    EXPECT_EQ(301u + 11u, result().size());
    EXPECT_EQ(".0000000000", result().substr(301));
}

// append returns an empty result unless -return is its last word; anywhere else that word is plain
// text and gets appended, which gives abc-returnx. It can extend an array element that exists, but
// does not create one.
TEST_F(ValueCommands, AppendItemChain) {
    // chain follows names from value to value, here ca, cb, cc and then 5, and -depth stops it
    // after that many steps. A cycle must end instead of looping: ra and rb point at each other
    // and give ra. Names with a leading :: have to count as the same variable, or the ga and gc
    // rows would not stop. For item, -literal makes the first word a value, so the fallback is
    // used just when that word is empty.
    static const Case cases[] = {
        {"append s a b", 0, "", ""},
        {"set s", 0, "ab", ""},
        {"append s c -return", 0, "abc", ""},
        {"append s -return x", 0, "", ""},
        {"set s", 0, "abc-returnx", ""},
        {"set x keep; append q(1) x", 1, "keep", "append: Variable 'q' can't store an array at level 0 in root"},
        {"set q(0) z; set x keep; append q(1) x", 1, "keep", ""},
        {"set a(1) y; append a(1) x z; set a(1)", 0, "yxz", ""},
        {"append a(\"1\") w; set a(1)", 0, "yxzw", ""},
        {"append a() x", 1, "", "append: Exception at level 0 in root"},
        {"set p 1; append p(1) x", 1, "1", ""},
        {"stack create st 2; append st(1) x", 1, "1",
         "append: Variable 'st' can't store an array at level 0 in root"},
        {"item missing fallback", 0, "fallback", ""},
        {"item missing", 0, "", ""},
        {"item {} x -literal", 0, "x", ""},
        {"item word x -literal", 0, "word", ""},
        {"set e {{}}; item e", 0, "", ""},
        {"set a(2) two; item a(2)", 0, "two", ""},
        {"set ca cb; set cb cc; set cc 5; chain ca", 0, "5", ""},
        {"chain ca -depth 1", 0, "cb", ""},
        {"chain ca -depth 2", 0, "cc", ""},
        {"chain missing def", 0, "def", ""},
        {"chain missing -depth 1", 0, "-depth", ""},
        {"chain missing", 1, "", "chain: No intermediate variable 'missing' at level 0 in root"},
        {"set self self; chain self", 0, "self", ""},
        {"set ra rb; set rb ra; chain ra", 0, "ra", ""},
        {"set ga ::gb; set gb ga; chain ga", 0, "ga", ""},
        {"set gc ::gc; chain gc", 0, "::gc", ""},
    };
    expectTable(cases, std::size(cases));
}

// The length that append keeps for its block follows every other way a value changes.
TEST_F(ValueCommands, AppendAfterOtherWriters) {
    // The rows follow one pattern: append, change the value by another route, append again. After
    // abcdefg a stale length of 7 would put the ! behind the end of "short" instead of at position
    // 5. The makestr row expects length 1, because its text counts as empty before x is added. The
    // loop row grows the block up to 5000 times 10 characters.
    static const Case cases[] = {
        {"set s abcdef; append s g; set s short; append s !; set s", 0, "short!", ""},
        {"set s abc; append s d; makestr 2 NUL s; append s x; string length $s", 0, "1", ""},
        {"set s abc; append s d; setat s xy 1 1; append s z; set s", 0, "xz", ""},
        {"set s abcd; append s e; chomp s 2; append s f; set s", 0, "cdef", ""},
        {"set s {}; loop 5000 {append s 0123456789}; string length $s", 0, "50000", ""},
        {"set g ab; proc ap {} {upvar g v; append v c; append v d}; ap; set g", 0, "abcd", ""},
    };
    expectTable(cases, std::size(cases));
}

// Struct roots and fields hold addresses: append and setat leave them alone.
TEST_F(ValueCommands, StructRecordsAreRefused) {
    // => stores text in the memory of the field, and -> reads it back in the last row, which shows
    // that the refused calls did not touch that memory.
    ASSERT_EQ(0, eval("struct s {x 4}; => s.x ab"));
    // The addresses differ from run to run, so they are saved before the table and compared with
    // the same variables after it.
    std::string root = var("s"), field = var("s.x");
    static const Case cases[] = {
        {"append s.x 5", 1, "", "append: Variable 's.x', object type 'field' not handled at level 0 in root"},
        {"append s 5", 1, "",
         "append: Can't change struct 's': its value is the struct's address at level 0 in root"},
        {"setat s.x abc 1 1", 1, "", "setat: Variable 's.x', object type 'field' not handled at level 0 in root"},
        {"-> s.x", 0, "ab", ""},
    };
    expectTable(cases, std::size(cases));
    EXPECT_EQ(root, var("s"));
    EXPECT_EQ(field, var("s.x"));
}

// Within one frame the names change places, so an array and a plain value can be swapped whole,
// without converting either. The const row also relies on a still existing after the failed swap
// before it.
TEST_F(ValueCommands, SwapInOneFrameExchangesNames) {
    ASSERT_EQ(0, eval("set a(1) one; set b plain; swap a b"));
    EXPECT_EQ("plain", var("a"));
    EXPECT_EQ("one", element("b", "1"));
    static const Case cases[] = {
        {"swap a nope", 1, "", "swap: Variable 'nope' not found at level 0 in 'root'"},
        {"const k 1; swap a k", 1, "", "swap: Can't swap const values at level 0 in 'root'"},
    };
    expectTable(cases, std::size(cases));
}

// Two frames cannot trade names, since each variable has to stay in its own frame. The contents
// move instead: the global a becomes the array and the local b the plain text.
TEST_F(ValueCommands, SwapAcrossFramesExchangesContents) {
    ASSERT_EQ(0, eval("set a global; proc p {} {set b(1) local; swap ::a b; return [set b]}"));
    EXPECT_EQ(0, eval("p"));
    EXPECT_EQ("global", result());
    EXPECT_EQ("local", element("a", "1"));
    // The local b ended with the procedure, and the swap must not have left a b in the global
    // frame.
    EXPECT_EQ("<none>", var("b"));
    // The link goes with the contents: the global h becomes the link to g, the local name
    // a plain variable holding h's old value.
    ASSERT_EQ(0, eval("set g gv; set h hv; proc q {} {upvar g lg; swap lg ::h; "
                      "set r $lg; set lg changed; return $r}"));
    EXPECT_EQ(0, eval("q"));
    EXPECT_EQ("hv", result());
    // If lg were still a link, "changed" would be in g. h reads gv because it now leads to g.
    EXPECT_EQ("gv", global("g"));
    EXPECT_EQ("gv", global("h"));
    // Reading alone would not tell a link from a copy of gv, so a write to h must turn up in g.
    ASSERT_EQ(0, eval("set h new"));
    EXPECT_EQ("new", global("g"));
}

// = evaluates an expression and can fill several variables at once, while := stores the rest of
// the line as text, braces included.
TEST_F(ValueCommands, Let) {
    // ++ and -- work on 64-bit integers, start a missing variable at 0 and wrap at the limits:
    // 9223372036854775807 goes to -9223372036854775808. += and -= calculate in floating point and
    // write six decimals. A dictionary is not overwritten by a plain value. In the last row the
    // result is 5 even though the assignment failed, so the expression was evaluated first.
    static const Case cases[] = {
        {"let a b = 1 + 2; list $a $b", 0, "3 3", ""},
        {"let x = 1 + 2 * 3", 0, "9", ""},
        {"let s := hello world", 0, "hello world", ""},
        {"let s := {a b} c", 0, "{a b} c", ""},
        {"set y yv; let x = {$y}", 0, "yv", ""},
        {"set arr(1) av; let x = {$arr(1)}", 0, "av", ""},
        {"let x = {$missing}; set x", 0, "", ""},
        {"let n ++", 0, "1", ""},
        {"let n --", 0, "0", ""},
        {"set t 1; let t += 2", 0, "3.000000", ""},
        {"let fresh += 2", 0, "2.000000", ""},
        {"set t 5; let t -= 1.5", 0, "3.500000", ""},
        {"set c(1) 4; let c(1) ++; set c(1)", 0, "5", ""},
        {"let c(2) ++", 0, "", ""},
        {"set big 9223372036854775807; let big ++", 0, "-9223372036854775808", ""},
        {"set low -9223372036854775808; let low --", 0, "9223372036854775807", ""},
        {"dict set d k v; catch {let d = 5}", 0, "1", ""},
        {"dict set d2 k v; let d2 y = 5", 1, "5",
         "set_var: Can't assign to 'd2' (type dictionary) at level 0 in root"},
    };
    expectTable(cases, std::size(cases));
}

// setat stores a part of a text, given by a start from 1 and a length: hello 2 3 gives ell. mkn
// packs a number and cvn must return the same text, including a decimal comma.
TEST_F(ValueCommands, SetatSizeofPacked) {
    // Starts and lengths outside the text are pulled in rather than refused: 4 with length 10
    // gives lo, 9 gives the last character, and the smallest 32-bit integer counts as 1. That last
    // case matters because subtracting 1 from it would overflow. An index on a plain variable is
    // ignored, so p(1) writes p itself.
    static const Case cases[] = {
        {"setat s hello 2 3; set s", 0, "ell", ""},
        {"setat s hello 4 10; set s", 0, "lo", ""},
        {"setat s hello 9 1; set s", 0, "o", ""},
        {"setat s {} 1 1; set s", 0, "", ""},
        {"setat s hello -2147483648 2; set s", 0, "he", ""},
        {"setat s hello 1 0; set s", 0, "", ""},
        {"set a(0) x; setat a(1) abc 1 1; set a(1)", 0, "a", ""},
        {"set p plain; setat p(1) abc 2 1; set p", 0, "b", ""},
        {"const k old; setat k new 1 3; set k", 0, "new", ""},
        {"sizeof SHORT", 0, "2", ""},
        {"sizeof int", 0, "4", ""},
        {"sizeof float", 0, "8", ""},
        {"sizeof Char", 0, "1", ""},
        {"sizeof int64", 0, "8", ""},
        {"cvn [mkn 12.5]", 0, "12.5", ""},
        {"cvn [mkn -3,25]", 0, "-3,25", ""},
        {"mkn {}", 0, "", ""},
    };
    expectTable(cases, std::size(cases));
    // Through a link the owning record takes the new text.
    ASSERT_EQ(0, eval("set g hello; proc p {} {upvar g v; setat v world 1 3}; p"));
    EXPECT_EQ("wor", global("g"));
}

}  // namespace

namespace {

// clear among the start-up variables, which it keeps.
class ClearCommands : public ::testing::Test, public Interp {
protected:
    // This fixture brings its own Interp instead of deriving from CommandsTest, because it needs
    // the start-up variables loaded. The start-up step runs in the constructor, before SetUp
    // switches the option off.
    ClearCommands() : Interp(initWithStartupVars) {}
    void SetUp() override { _option_autoexec = 0; }
    void expectTable(const Case* cases, size_t n) { expectScriptCases(*this, cases, n); }
};

TEST_F(ClearCommands, OnlyAtTheGlobalLevel) {
    static const Case cases[] = {
        {"proc p {} {clear}; p", 1, "", "clear: Valid only at global level at level 1 in p"},
    };
    expectTable(cases, std::size(cases));
    // What counts is the frame in which clear runs, not who calls it: through uplevel 1 it works
    // at the global level and is allowed from inside q.
    ASSERT_EQ(0, eval("set x 1; proc q {} {uplevel 1 {clear -list}}; q"));
    EXPECT_NE(std::string::npos, result().find("x "));
    EXPECT_EQ("<none>", var("x"));
}

TEST_F(ClearCommands, KeepsProtectedRecords) {
    // pi is saved before anything is cleared, so the later comparison catches a changed value as
    // well as a removed variable.
    std::string pi = var("pi");
    ASSERT_NE("<none>", pi);
    ASSERT_NE("<none>", var("argv"));
    // The call is needed, since the static variable comes into being when count runs. It is kept
    // as count::n with the value 1.
    ASSERT_EQ(0, eval("proc count {} {static n 0; incr n}; count"));
    // One variable of each kind is made, so a kind that clear fails to remove is caught. A
    // constant is no exception and goes like the others.
    ASSERT_EQ(0, eval("set x 1; const c 2; set ::errorMsg oops; struct s {a 4}; set l(1) 1; "
                      "stack create st 2; dict set d k v"));
    ASSERT_EQ(0, eval("clear -list"));
    std::string removed = result();
    // Every name in the list is followed by a blank, even the last, and the search below relies on
    // that.
    EXPECT_EQ(' ', removed.back());
    for (const char* name : {"x", "c", "errorMsg", "s", "l", "st", "d"}) {
        SCOPED_TRACE(name);
        // A blank is put in front as well, so short names match as whole words: a plain search for
        // "s" would also find it inside "errorMsg".
        EXPECT_NE(std::string::npos, (" " + removed).find(std::string(" ") + name + " "));
        EXPECT_EQ("<none>", var(name));
    }
    // Fields are records of their own, and one left behind would point into memory of a struct
    // that is gone.
    EXPECT_EQ("<none>", var("s.a"));
    EXPECT_EQ(pi, var("pi"));
    EXPECT_NE("<none>", var("argv"));
    EXPECT_NE("<none>", var("env"));
    EXPECT_EQ("1", var("count::n"));
    // Nothing is left to remove, which gives {} for the list form and 0 for the plain form.
    // Protected variables do not count in either.
    EXPECT_EQ(0, eval("clear -list"));
    EXPECT_EQ("{}", result());
    EXPECT_EQ(0, eval("clear"));
    EXPECT_EQ("0", result());
}

// Links into the global frame turn plain when clear, run by uplevel, removes their targets.
TEST_F(ClearCommands, ClearUnderLiveLinks) {
    // The procedure still holds v while its target g is removed. The next write has to land in v
    // itself, not in the freed record, and must not create g again.
    ASSERT_EQ(0, eval("set g 1; proc p {} {upvar g v; uplevel 1 clear; set v 2; return $v}"));
    EXPECT_EQ(0, eval("p"));
    EXPECT_EQ("2", result());
    EXPECT_EQ("<none>", global("g"));
}

// The pattern ignores case, so a* removes both abc and Abd and returns 2.
TEST_F(ClearCommands, Clearprocs) {
    ASSERT_EQ(0, eval("proc abc {} {}; proc Abd {} {}; proc zz {} {}"));
    // The order matters: the repeated pattern finds nothing, -nocomplain leaves zz in place, and
    // the last row still counts it as 1.
    static const Case cases[] = {
        {"clearprocs a*", 0, "2", ""},
        {"clearprocs a*", 0, "0", ""},
        {"clearprocs -nocomplain", 0, "0", ""},
        {"clearprocs", 0, "1", ""},
    };
    expectTable(cases, std::size(cases));
    // Removing all procedures must not take built-in commands with it, while the command made for
    // zz has to be gone.
    EXPECT_NE(nullptr, dovekGetCommand(I, "set"));
    EXPECT_EQ(nullptr, dovekGetCommand(I, "zz"));
}

}  // namespace
