// The list, search and sort, conversion, random-number and expression-inspection commands:
// tables of script, result, code and reported message.
#include <set>
#include <string>

#include "commands/language/lists.h"
#include "harness.h"
#include "support/random.h"

using dovektest::CommandsTest;

namespace {

struct Case {
    const char* script;
    const char* result;
    int code;
    const char* message;  // the ::errorMsg text without its trailing CR LF ("" none)
};

class ListCommands : public CommandsTest {
protected:
    ListCommands() {
        dovekLastLrandIndex = -1;
        dovekLastRndseq = 0;
        RandomReset();
    }
    ~ListCommands() override { RandomReset(); }

    // Runs each case after the setup script; the setup's variables stay between cases.
    void table(std::initializer_list<Case> cases, const char* setup = nullptr) {
        for (const Case& c : cases) {
            if (setup) eval(setup);
            dovekSetVar(I, "::errorMsg", "");
            dovektest::ScriptRun r = evalCaptured(c.script);
            std::string msg = errorMsg();
            if (msg.size() >= 2 && msg.compare(msg.size() - 2, 2, "\r\n") == 0) msg.resize(msg.size() - 2);
            EXPECT_EQ(r.result, c.result) << c.script;
            EXPECT_EQ(r.code, c.code) << c.script;
            EXPECT_EQ(msg, c.message) << c.script;
        }
    }
    std::string run(const char* script) {
        eval(script);
        return result();
    }
};

}  // namespace

TEST_F(ListCommands, BuildMeasureIndex) {
    table({
        {"list a {b c} {}", "a {b c} {}", 0, ""},
        {"set r X; list", "", 0, ""},
        {"args a {b c}", "a {b c}", 0, ""},
        {"llength {a {} b}", "3", 0, ""},
        {"llength {{}}", "1", 0, ""},
        {"llength {}", "0", 0, ""},
        {"lcount {a b c  \t}", "3", 0, ""},
        {"is_list {  }", "0", 0, ""},
        {"is_list {a}", "1", 0, ""},
        {"lindex {a b c}", "a b c", 0, ""},
        {"lindex {a b c} end-1", "b", 0, ""},
        {"lindex {a b c} END", "c", 0, ""},
        {"lindex {a b c} end-5", "", 0, ""},
        {"lindex {a b c} 5", "", 0, ""},
        {"lindex {a b c} -1", "", 0, ""},
        {"lindex {a {b c}} 1 -1", "", 0, ""},
        {"lindex {a {b c}} 1 1", "c", 0, ""},
        {"lindex {a {b c}} {1 0}", "b", 0, ""},
        {"lindex {{x y}} 7", "x y", 0, ""},
        {"lindex {a b} x", "", 1, ""},
        {"lrange {a b c d} 1 end-1", "b c", 0, ""},
        {"lrange {a b c} 0 5", "", 1, "lrange: Invalid range value in 0 5 at level 0 in root"},
        {"lrange {a b c} -1 1", "", 1, "lrange: Invalid range value in -1 1 at level 0 in root"},
        {"lrange {} 0 0", "{}", 0, ""},
        {"set r X; lrange {a b c} 2 1", "X", 0, ""},
        {"lrange {a {b c} {}} 0 end", "a {b c} ", 0, ""},
    });
}

TEST_F(ListCommands, Edits) {
    table({
        {"lappend v {a b}", "{a b}", 0, ""},
        {"lappend v {$x} {}", "{a b} \\$x {}", 0, ""},
        {"set s abc; lappend s", "abc", 6, "Wrong number of arguments"},
        {"lassign {1 2 3} a b", "3", 0, ""},
        {"list $a $b", "1 2", 0, ""},
        {"lassign {1} a b; set b", "{}", 0, ""},
        {"lreplace {a b c d} 1 2 X", "a X d", 0, ""},
        {"lreplace {a b} 0 -1 X", "X a b", 0, ""},
        {"lreplace {a b c} 0 0", " b c", 0, ""},
        {"lreplace {a b} 5 6 X", "a b X", 0, ""},
        {"lreplace {a b c} END end Z", "a b Z", 0, ""},
        {"lreplace {} 0 0 X {y z}", "X {y z}", 0, ""},
        {"lreplace {} 1 1 X", "", 1, "lreplace: List doesn't contain element 1 at level 0 in root"},
        {"lreplace {a b c} 2 1 X", "", 1,
         "lreplace: Error, start index (2) > end index (1) at level 0 in root"},
        {"lremove {a b a c} a", "b a c", 0, ""},
        {"lremove {a b a c} a -all", "b c", 0, ""},
        {"lremove {A b} a -nocase", "b", 0, ""},
        {"lremove {a b c} c", "a b ", 0, ""},
        {"lremove {} c", "", 0, ""},
        {"lreverse {a {b c} d}", "d {b c} a", 0, ""},
        {"lpush {a b} c", "a b c", 0, ""},
        {"lpush {a b} {c d}", "a b {c d}", 0, ""},
        {"lpop {a b c} -n 2", "a b", 0, ""},
        {"lpop {a b c} -n 0", "a", 0, ""},
        {"lpop {a b} -n 9", "a b", 0, ""},
        {"lpop {}", "", 0, ""},
        {"lpeek {{x y} z}", "x y", 0, ""},
        {"ltail {a b c}", "b c", 0, ""},
        {"set r X; ltail {a}", "", 0, ""},
        {"lpush nosuch x -var", "", 1, "lpush: Variable 'nosuch' not found at level 0 in root"},
        {"const k {a b}; lpop k -var", "", 1, "lpop: Can't assign to const 'k' at level 0 in root"},
    });
}

TEST_F(ListCommands, Lset) {
    const char* setup = "set w {a b c}";
    table({
        {"lset w 1 X", "a X c", 0, ""},
        {"lset w end Y", "a b Y", 0, ""},
        {"lset w end-2 Y", "Y b c", 0, ""},
        {"lset w end-3 Y", "", 1, "lset: Invalid end argument at level 0 in root"},
        {"lset w endx Y", "", 1, "lset: Invalid end argument at level 0 in root"},
        {"catch {lset w 5 X}; set w", "a b c", 0, ""},
        {"lset w 5 X", "", 1, "lset: Element index value >= list element count at level 0 in root"},
        {"lset w -1 X", "", 1, "lset: Element index value >= list element count at level 0 in root"},
        {"catch {lset w -1 X}; set w", "a b c", 0, ""},
        {"lset w 1 {}", "a {} c", 0, ""},
        {"lset w {} Z", "Z", 0, ""},
        {"lset w Q", "Q", 0, ""},
        {"set w {a {b c}}; lset w 1 0 X", "a {X c}", 0, ""},
        {"set w {a {b c}}; lset w 3 0 X", "", 1, "lset: Element index > total list count at level 0 in root"},
        {"set w {}; lset w end X", "", 1, "lset: Invalid index value 0 at level 0 in root"},
    }, setup);
}

// Every in-place edit reaches the variable a link stands for.
TEST_F(ListCommands, EditsThroughLinks) {
    table({
        {"proc p1 {} {upvar 1 l x; lappend x {b c}}; set l a; p1; set l", "a {b c}", 0, ""},
        {"proc p2 {} {upvar 1 l x; lset x 0 Z}; set l {a b}; p2; set l", "Z b", 0, ""},
        {"proc p3 {} {upvar 1 l x; lremove x a -var}; set l {a b}; p3; set l", "b", 0, ""},
        {"proc p4 {} {upvar 1 l x; lpush x c -var}; set l {a b}; p4; set l", "a b c", 0, ""},
        {"proc p5 {} {upvar 1 l x; lpop x -var}; set l {a b}; p5; set l", "b", 0, ""},
        {"proc p6 {} {upvar 1 l x; lcount x -var}; set l {a b  }; p6; set l", "a b", 0, ""},
        {"proc p7 {} {global g; lappend g y}; set g x; p7; set g", "x y", 0, ""},
    });
}

TEST_F(ListCommands, SearchAndSort) {
    table({
        {"lsearch {a b c} b", "1", 0, ""},
        {"lsearch {a b c} x", "-1", 0, ""},
        {"lsearch {a b c} ?", "0", 0, ""},
        {"lsearch {} ?", "-1", 0, ""},
        {"lsearch -exact {a* b} a*", "0", 0, ""},
        {"lsearch -exact {ab b} a*", "-1", 0, ""},
        {"lsearch -all {a b a} a", "0 2", 0, ""},
        {"lsearch -all {a b} x", "{}", 0, ""},
        {"lsearch -all -inline {a b a} a", "a a", 0, ""},
        {"lsearch -all -inline {{a b} c} a*", "{a b}", 0, ""},
        {"lsearch -inline -not {a b} a", "b", 0, ""},
        {"lsearch -start 5 {a b c} c", "2", 0, ""},
        {"lsearch -start 1 {a b a} a", "2", 0, ""},
        {"lsearch -start -x {a b} a", "", 1, "lsearch: Invalid argument -start '-x' at level 0 in root"},
        {"lsearch -nocase {Apple pear} apple", "0", 0, ""},
        {"lsearch -not -nocase {Apple} apple", "-1", 0, ""},
        {"lsearch -sort -decreasing {a c b} b", "1", 0, ""},
        {"lsearch -bogus {a b} a", "", 1, "lsearch: Missing or malformed argument at level 0 in root"},
        {"in {a b c} b", "1", 0, ""},
        {"in {a b c} a*", "1", 0, ""},
        {"in {a b} *", "1", 0, ""},
        {"in {A b} a -nocase", "1", 0, ""},
        {"ni {a b c} d", "1", 0, ""},
        {"ni {a b c} a", "0", 0, ""},
        {"lsort {b c a}", "a b c", 0, ""},
        {"lsort {10 9 100} -integer", "9 10 100", 0, ""},
        {"lsort {10 9 100}", "10 100 9", 0, ""},
        {"lsort {b A c} -nocase -descending", "c b A", 0, ""},
        {"lsort {1.5 1.2 1.25} -real", "1.2 1.25 1.5", 0, ""},
        {"lsort {1.5 1.2 1.25} -real -decreasing", "1.5 1.25 1.2", 0, ""},
        {"lsort {4294967297 5 -1} -integer", "-1 5 4294967297", 0, ""},
        {"lsort {b {} {a c}}", "{a c} b", 0, ""},
        {"set x {c a b}; lsort x", "a b c", 0, ""},
        {"lsort {}", "", 0, ""},
    });
}

TEST_F(ListCommands, Conversion) {
    table({
        {"join {a {b c} d} -", "a-b c-d", 0, ""},
        {"join {{{a b} c} d} ,", "a b,c,d", 0, ""},
        {"join {a {} b}", "a  b", 0, ""},
        {"join {a b} {}", "a b", 0, ""},
        {"split a,b,,c ,", "a b {} c", 0, ""},
        {"split a::b :: -literal", "a b", 0, ""},
        {"split abc", "abc", 0, ""},
        {"split abc {}", "a b c", 0, ""},
        {"split {a $} {}", "a { } {$}", 0, ""},
        {"split {a b} ,", "a b", 0, ""},
        {"split {x y,z} ,", "{x y} z", 0, ""},
        {"set r X; split {} ,", "X", 1, ""},
        {"split a,b , -array x; set x(1)", "b", 0, ""},
        {"split a,b , -array x", "", 1, "split: Array variable 'x' exists at level 0 in root"},
        {"split ab -array y", "2", 0, ""},
        {"range a-e", "abcde", 0, ""},
        {"range 65-67", "ABC", 0, ""},
        {"range 48-50", "012", 0, ""},
        {"range c-a", "cba", 0, ""},
        {"range 1-10", "1", 0, ""},
        {"range a-c -separator ,", "a,b,c,", 0, ""},
        {"range {a-b 0-1} x-y", "ab01xy", 0, ""},
        {"range 00-3 -separator ,", "\x01,\x02,\x03,", 0, ""},
        {"range abc", "", 0, ""},
        {"lmap {x {+ $x 1}} {1 2 3}", "2 3 4", 0, ""},
        {"lmap {x {set x}} {}", "{}", 0, ""},
        {"lrand {}", "", 0, ""},
        {"lrand {a}", "a", 0, ""},
        {"lrand {a} -bogus", "", 6, "Wrong number of arguments"},
        {"set arr(k) v; array_to_list arr", "{k v}", 0, ""},
        {"array_to_list arr -values", "v", 0, ""},
        {"set sp(a\\ b) {c d}; array_to_list sp out; set out", "{{a b} {c d}}", 0, ""},
        {"array_to_list nosuch", "", 1, "array_to_list: Array 'nosuch' does not exist at level 0 in root"},
        {"set plain 1; array_to_list plain", "1", 1, "array_to_list: plain is not an array at level 0 in root"},
        {"list_to_array {a b c} la 10", "3", 0, ""},
        {"list $la(10) $la(12)", "a c", 0, ""},
    });
}

// A range through code 0 skips that character and its separator (a text ends at NUL).
TEST_F(ListCommands, RangeSkipsCodeZero) {
    EXPECT_EQ(run("range -3"), "\x01\x02\x03");
    std::string down = run("range a-");  // 97 down to -1 as signed bytes
    ASSERT_EQ(down.size(), 97u + 1);
    EXPECT_EQ(down.front(), 'a');
    EXPECT_EQ((unsigned char)down.back(), 0xFF);
    EXPECT_EQ(run("range 127-128").size(), 2u);
}

TEST_F(ListCommands, LrandDrawsMembers) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; i++) seen.insert(run("lrand {a b {c d}}"));
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c d"}));
    // -norepeat never answers the same index twice in a row.
    std::string prev = run("lrand {x y} -norepeat");
    for (int i = 0; i < 20; i++) {
        std::string next = run("lrand {x y} -norepeat");
        EXPECT_NE(next, prev);
        prev = next;
    }
    long remembered = dovekLastLrandIndex;
    EXPECT_EQ(run("lrand {}"), "");
    EXPECT_EQ(dovekLastLrandIndex, remembered);
    EXPECT_EQ(run("lrand {a} -norepeat"), "a");
    EXPECT_EQ(run("lrand {a} -norepeat"), "a");
}

TEST_F(ListCommands, RandomNumbers) {
    table({
        {"rnd 7 7", "7", 0, ""},
        {"rnd -5 5", "5", 0, ""},
        {"rnd 1 abc", "", 1, "rnd: Unknown type abc at level 0 in root"},
        {"rnd64 x 1", "", 1, "rnd64: Unknown type x at level 0 in root"},
        {"rnd 1", "", 6, "Wrong number of arguments"},
        {"rndseq 5 5", "5", 0, ""},
        {"randomstr 4 1 -var s", "1", 0, ""},
        {"randomstr 4 1 -var s", "", 1, "randomstr: Variable 's' exists at level 0 in root"},
        {"randomstr 4 1 -var s -nocomplain", "1", 0, ""},
        {"randomstr 0", "", 0, ""},
    });
    for (int i = 0; i < 1000; i++) {
        long v = atol(run("rnd 0x10 0x1f").c_str());
        ASSERT_TRUE(v >= 16 && v <= 31) << v;
        long w = atol(run("rnd 10 1").c_str());
        ASSERT_TRUE(w >= 1 && w <= 10) << w;
        long long z = atoll(run("rnd64 0 10000000000").c_str());
        ASSERT_TRUE(z >= 0 && z <= 10000000000LL) << z;
        long long y = atoll(run("rnd64 -5000000000 5000000001").c_str());
        ASSERT_TRUE(y >= 5000000000LL && y <= 5000000001LL) << y;
    }
    // The one 32-bit value without a positive counterpart counts as the largest positive.
    EXPECT_EQ(run("rnd 0x80000000 2147483647"), "2147483647");
    std::string digits = run("randomstr 8 3");
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(digits.size(), 8u);
    // randomstr's byte class keeps its length even through zero bytes.
    eval("randomstr 300 5 -var bytes");
    EXPECT_EQ(dovekGetVar(I, "bytes", -1)->size, 300);
}

TEST_F(ListCommands, SeededDrawsAndSequences) {
    MTSeed(5489);
    EXPECT_EQ(run("rnd 0 2147483647"), "1351727964");
    std::string a = run("rndseq 1 2");
    for (int i = 0; i < 10; i++) {
        std::string b = run("rndseq 1 2");
        EXPECT_NE(a, b);
        a = b;
    }
    // rndseq bounds outside 0..2147483646 count as 2147483647.
    EXPECT_EQ(run("rndseq 2147483647 -3"), "2147483647");
    // srand seeds only the runtime generator.
    MTSeed(5489);
    eval("srand 42");
    EXPECT_EQ(run("rnd 0 2147483647"), "1351727964");
}

TEST_F(ListCommands, ExpressionInspection) {
    table({
        {"functions s*", "sgn sin sinh sqr sqrt srand", 0, ""},
        {"functions ?o?", "cos log pow", 0, ""},
        {"functions zz*", "", 0, ""},
        {"explain 1+2*3", "[+ 1 [* 2 3]]", 0, ""},
        {"explain max(1,2)*3", "[* [funct max 1 2] 3]", 0, ""},
        {"explain {$a} ? 1 : 2", "[? $a 1 2]", 0, ""},
        {"explain 1---2", "", 1, "explain: Improper combination of + or - in '1---2' at level 0 in root"},
    });
    EXPECT_EQ(run("functions").substr(0, 19), "abs acos asin atan ");
    _option_fold_constants = 1;
    eval("explain 1---2");
    EXPECT_EQ(_option_fold_constants, 1);
    EXPECT_EQ(run("calc 2*3"), "6");
    // A text the decomposer refuses fails and leaves the folding switch as it was.
    EXPECT_EQ(evalCaptured("explain {? :}").code, 1);
    EXPECT_EQ(_option_fold_constants, 1);
    evalCaptured("explain {(1+2}");
    EXPECT_EQ(run("calc 2*3"), "6");
}

// A closing quote followed by a line break is reported, and the result is "0".
TEST_F(ListCommands, QuoteBeforeLineBreak) {
    dovekSetVar(I, "q", "\"a\"\nb");
    dovekSetVar(I, "qi", "\"0\"\n1");
    table({
        {"lindex $q end", "0", 1, "lindex: List element in quotes followed by \"\\r\\n\" instead of space"},
        {"lindex {a b} $qi", "0", 1,
         "lindex: List element in quotes followed by \"\\r\\n\" instead of space"},
    });
    // lappend braces on a blank only.
    dovekSetVar(I, "t", "a\tb");
    EXPECT_EQ(run("lappend u $t"), "a\tb");
}

// Only lset and lremove -var edit plain variables; an array is refused by name and type.
TEST_F(ListCommands, EditsRefuseOtherTypes) {
    table({
        {"set arr(k) v; lset arr 0 X", "", 1,
         "lset: Variable 'arr', object type array not handled at level 0 in root"},
        {"lremove arr v -var", "", 1,
         "lremove: Variable 'arr', object type array not handled at level 0 in root"},
        {"lappend arr x", "", 1, "lappend: Can't lappend to existing var type in arr at level 0 in root"},
    });
}

// Long values pass whole through every builder.
TEST_F(ListCommands, LongValuesAreNeverCut) {
    std::string big(5000, 'x');
    dovekSetVar(I, "big", big.c_str());
    EXPECT_EQ(run("lappend v $big; lappend v $big"), big + " " + big);
    EXPECT_EQ(run("lpush $v $big"), big + " " + big + " " + big);
    EXPECT_EQ(run("lpop $v -n 2"), big + " " + big);
    EXPECT_EQ(run("set arr(k) $big; array_to_list arr -values"), big);
}
