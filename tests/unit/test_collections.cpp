// unset and inspect, dicts, whole-array commands, stacks and stores, run through the
// evaluator on an interpreter with the full command set.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/dovek.h"
#include "commands/language/containers.h"
#include "core/globals.h"
#include "tests/unit/harness.h"

namespace {

using dovektest::CommandsTest;

// One table row: the script to run and what must hold afterwards. A null pointer switches a
// comparison off, whereas an empty string is a real expectation: "" in result demands an empty
// result, and "" in out demands that nothing was printed.
struct Case {
    const char* script;
    // The evaluator's return code, compared in each row. Besides 0 for success and 1 for an error,
    // the tables expect 4 where a dict for body ends in continue, and 6 for dict create with a
    // lone word.
    int code;
    const char* result;  // nullptr: not checked
    const char* out;     // console output; nullptr: not checked
    // The check runs in the same interpreter straight after the script, so it sees the variables
    // the script left behind. Only its result is compared, not its code, which lets "catch {set
    // a}" serve as proof that a is gone: the failing read makes catch return 1.
    const char* check;   // a script whose result must be "1" afterwards (nullptr: none)
};

class CollectionsTest : public CommandsTest {
protected:
    // Each case on a fresh interpreter over reset process-wide state.
    void runCases(const Case* cases, size_t n) {
        for (size_t i = 0; i < n; i++) {
            const Case& c = cases[i];
            // The order matters: the old interpreter goes first, then the process-wide state, and
            // the new one is built on the clean state. Freeing the interpreter alone is not
            // enough, because stores survive it. Without the reset, text that one row put in store
            // a would still be there when a later row adds to a.
            dovekFreeInterp(I);
            dovekResetGlobals();
            dovektest::initWithCommands(I);
            auto run = evalCaptured(c.script);
            // These are EXPECT checks, so a wrong row is reported and the loop goes on with the
            // next one. The script is streamed into the message because the failing line number is
            // the same for the whole table; the captured output is added here since it usually
            // holds the error text.
            EXPECT_EQ(run.code, c.code) << c.script << "\n" << run.out;
            if (c.result) {
                EXPECT_EQ(run.result, c.result) << c.script;
            }
            if (c.out) {
                EXPECT_EQ(run.out, c.out) << c.script;
            }
            if (c.check) {
                // Runs even when a comparison above failed, so one run shows both the wrong result
                // and the state it left. The check's own output goes into the message, which helps
                // when the check itself raised an error.
                auto chk = evalCaptured(c.check);
                EXPECT_EQ(chk.result, "1") << c.script << "\ncheck: " << c.check << "\n" << chk.out;
            }
        }
    }
    // 1 when name is a variable of the current frame.
    bool has(const char* name) { return dovekGetVar(I, name, -1) != nullptr; }
};

// The tail of an error raised at the top level of a script. It is a macro so that the compiler can
// join it to the literal before it. Messages that don't carry this tail, such as the one for a
// struct member, are spelled out whole in their rows.
#define AT0 " at level 0 in root \r\n"

// ---- unset -------------------------------------------------------------------------------

TEST_F(CollectionsTest, UnsetFollowsEachTypesRules) {
    // Names are handled from left to right and earlier removals stand: "unset a b" with no b fails
    // with code 1, yet a is gone. -nocomplain silences the error but doesn't lift the protection,
    // so a const keeps its value 5 although the code is 0 and the result 1; it takes -const to
    // remove it. With -glob, dicts, stacks and structs that match are passed over in silence,
    // while a matching array is an error unless -nocomplain is given, and then it is skipped too.
    const Case cases[] = {
        {"set a 1; unset a", 0, "1", "", "catch {set a}"},
        {"set a 1; unset a b", 1, "0", "unset: 'b' not found" AT0, "catch {set a}"},
        {"set a 1; unset a b -nocomplain", 0, "1", "", nullptr},
        // An element ends the command: b is never looked at.
        {"set x(1) p; set x(2) q; set b 1; unset x(1) b", 0, "1", "",
         "expr {[array size x] == 1 && [set b] == 1}"},
        {"set x(1) p; unset \"x(\\\"1\\\")\"", 0, "1", "", "== [array size x] 0"},
        {"set x(1) p; unset x(9)", 1, "0", "unset: Error unsetting array element 'x(9)'" AT0, nullptr},
        {"set x(1) p; unset x(9) -nocomplain", 0, "0", "", nullptr},
        {"set x(1) p; unset x", 0, "1", "", "catch {set x}"},
        {"struct s {a 4 b 4}; unset s", 0, "1", "", "expr {[catch {-> s.a}] && ![array exists s]}"},
        {"struct s {a 4 b 4}; unset s.a", 1, nullptr, "unset: Can't unset a struct member\r\n",
         "expr {$::errorCode == 6}"},
        {"const c 5; unset c", 1, "0", "unset c: Can't unset const 'c' (use -const)" AT0, "== $c 5"},
        {"const c 5; unset c -nocomplain", 0, "1", "", "== $c 5"},
        {"const c 5; unset c -const", 0, "1", "", "catch {set c}"},
        {"static top 4; unset top", 1, "0", "unset: Static variable 'top' is protected" AT0, "== $top 4"},
        // Through a link only the link goes; the dict's table stays with its owner.
        {"set d [dict create a 1]; proc p {} {upvar d e; unset e}; p; dict size d", 0, "1", "", nullptr},
        {"stack create st 2; unset st -nocomplain", 1, nullptr,
         "unset: Unhandled var type 'stack' for 'st'" AT0, "stack push st a"},
        {"set tmp1 1; set tmp2 2; set keep 3; unset tmp* -glob", 0, "1", "",
         "expr {[catch {set tmp1}] && [catch {set tmp2}] && $keep == 3}"},
        {"set tmpa(1) 1; unset tmp* -glob", 1, nullptr,
         "unset: Can't unset array 'tmpa' (use array unset)" AT0, nullptr},
        {"set tmpa(1) 1; set tmp1 1; unset tmp* -glob -nocomplain", 0, "1", "", "array exists tmpa"},
        {"set tmpd [dict create a 1]; stack create tmps 2; struct tmpr {a 4}; set tmp1 1; unset tmp* -glob",
         0, "1", "", "expr {[dict size tmpd] == 1 && [stack size tmps] == 2 && [catch {set tmp1}]}"},
        {"unset nothing* -glob", 1, "0", "unset: 'nothing*' not found" AT0, nullptr},
    };
    // The count has to be passed along because the array becomes a plain pointer in the call;
    // std::size takes it from the array's type, so added rows are counted without further edits.
    // The rows share names such as a, x and tmp1, and so depend on the fresh interpreter that
    // runCases builds for each of them.
    runCases(cases, std::size(cases));
}

// The assertion covers only the script's code; the real test is the teardown that follows. The
// proc p matters here: its three links t, e and f lie in its own frame and point at a stack, a
// dict and an array of the caller, so a link that freed its target would lead to a second free
// later.
TEST_F(CollectionsTest, TeardownRemovesEveryKindOfVariable) {
    // The fixture's interpreter is freed at the end; the sanitizer build checks that nothing
    // leaks or is freed twice, links included.
    EXPECT_EQ(0, eval("set a(1) x; dim b 5; set d [dict create k v]; stack create s 3; stack push s p q;"
                      "struct st {a 4 b 8}; proc p {} {upvar s t; upvar d e; upvar a f}; p;"
                      "const c 1; static g 2; store add kept text"));
}

TEST_F(CollectionsTest, InspectPrintsTheRecord) {
    // Setting a(1) makes two things, the array a and its element. The inspect below names the
    // element, but the record it prints is the array's: name 'a', type 2, no subscript.
    eval("set a(1) x");
    auto run = evalCaptured("inspect a(1) note");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.result, "1");
    // Addresses differ from run to run, so each one is replaced by a fixed mark before the text is
    // compared. The pattern takes lower-case hex digits only; upper-case digits in an address
    // would be left in the text and break the comparison.
    std::string masked = std::regex_replace(run.out, std::regex("0x[0-9a-f]+"), "0x#");
    std::string rule(70, '-');
    // The whole record is compared as one string, so a changed label, space or field order fails
    // the test. Line ends are mixed on purpose in the expected text: a rule is followed by a bare
    // "\n", the fields by "\r\n".
    EXPECT_EQ(masked, rule + "\nINSPECT Var 'a(1)' at 0x# (note)\r\n" + rule +
                          "\nLevel:          '0'\r\n"
                          "Name:           'a'\r\n"
                          "Value:          '<array>'\r\n"
                          "Type:            2 (array)\r\n"
                          "Subscript:      '<NULL>'...\r\n"
                          "Size:            0\r\n"
                          "List:          0x#\r\nStack:         0x#\r\nTable:         0x#\r\n"
                          "Variant:       0x#\r\nParent:        0x#\r\nNext->:        0x#\r\n"
                          "Changed:         1\r\n"
                          "is_pointer       0\r\nis_constant      0\r\nis_protected     0\r\n"
                          "ignore_case      0\r\n" +
                          rule + "\n\r\n");
    // The literal holds a real tab between a and b, and inspect shows it as a dot so that it can't
    // disturb the layout. Only that one line is searched for, which leaves the rest of the record
    // to the comparison above.
    run = evalCaptured("set v \"a\tb\"; inspect v");
    EXPECT_NE(run.out.find("Value:          'a.b'\r\n"), std::string::npos) << run.out;
    // An unknown name prints a message but is no script error: the code stays 0 and the result is
    // "0". In the unset table the same situation, without -nocomplain, gives code 1.
    run = evalCaptured("inspect nosuch");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.result, "0");
    EXPECT_EQ(run.out, "inspect: Variable 'nosuch' not found" AT0);
}


// ---- dict --------------------------------------------------------------------------------

TEST_F(CollectionsTest, DictSubcommands) {
    // Bucket orders computed apart from the table (MD5 fold): keys a..h lie in a 100-bucket
    // table (made by dict set) as e c f g b h a d, in a 50-bucket one (temporary tables) as
    // e c b h f a d g.
    const Case cases[] = {
        {"set r x; dict create", 0, "", "", nullptr},
        {"dict create a", 6, nullptr, nullptr, nullptr},
        {"dict create a {x y}", 0, "a {x y}", "", nullptr},
        {"dict create {} b", 0, "{} b", "", nullptr},
        {"dict create a 1 b", 1, nullptr, "dict create: Mismatched key/value pair" AT0, nullptr},
        {"foreach k {a b c d e f g h} {dict set d $k 1}; set d", 0,
         "e 1 c 1 f 1 g 1 b 1 h 1 a 1 d 1", "", nullptr},
        {"dict merge {a 1 b 2 c 3 d 4} {e 5 f 6 g 7 h 8}", 0, "e 5 c 3 b 2 h 8 f 6 a 1 d 4 g 7", "", nullptr},
        {"dict replace {a 1 b 2} c 3 a 9", 0, "c 3 b 2 a 9", "", nullptr},
        {"dict remove {a 1 b 2 c 3} b", 0, "c 3 a 1", "", nullptr},
        {"dict remove {a 1} z", 1, nullptr, "dict remove: Failed to remove key 'z'" AT0, nullptr},
        {"dict map {k v} {a 1 b 2} {set v $v$v}", 0, "b 22 a 11", "", nullptr},
        {"dict get {a {b 1}} a b", 0, "1", "", nullptr},
        {"dict get {a 1} z", 1, "", "dict get: Key 'z' not in dictionary" AT0, nullptr},
        {"dict filter {a 1} z", 1, "", "dict filter: Key 'z' not known in dictionary" AT0, nullptr},
        {"set nm 1; dict get nm k", 1, "",
         "dict get: Received varname 'nm', expected dict list rvalue" AT0, nullptr},
        {"dict get {a 1 b} a", 1, "", "dict get: Missing key value" AT0, nullptr},
        {"dict item {Key 1} key -nocase", 0, "1", "", nullptr},
        {"dict item {a 1} z none", 0, "none", "", nullptr},
        {"dict item {abc 1} a* -glob", 0, "1", "", nullptr},
        {"set d [dict create a 1]; dict exists d", 0, "1", "", nullptr},
        {"set d [dict create a 1]; dict exists d x a", 0, "1", "", nullptr},
        {"set d [dict create a 1]; dict exists d x", 0, "0", "", nullptr},
        {"dict size {a 1 b 2}", 0, "2", "", nullptr},
        {"dict size {a}", 1, nullptr, "dict size: Mismatched key/value pair in 'a'" AT0, nullptr},
        {"dict keys {apple 1 Avocado 2 b 3} a*", 0, "apple Avocado", "", nullptr},
        {"dict values {a 1 b 2} b", 0, "2", "", nullptr},
        {"dict keys {a 1 b}", 1, nullptr, "dict keys: Mismatched key/value pairs (3)" AT0, nullptr},
        {"set n 0; dict for {k v} {a 1 b 2} {incr n; continue}", 4, "", "", "== $n 2"},
        {"set n 0; dict for {k v} {a 1 b 2} {incr n; error x}", 1, "", nullptr, "== $n 2"},
        {"dict for {k v} {} {error x}", 0, "", "", nullptr},
        {"dict for {k} {a 1} {}", 1, "", "dict for: Incorrect number of iterator variables (1)" AT0, nullptr},
        {"dict set d a b c v; dict get $d a", 0, "b {c v}", "", nullptr},
        {"dict set d a b c v", 0, "a {b {c v}}", "", nullptr},
        {"dict set d a {x 1}; dict set d a x 5; dict set d a y z 2; dict get $d a", 0, "x 5 y {z 2}", "",
         nullptr},
        {"set p 1; dict set p a 1", 1, nullptr, "dict set: Variable 'p' is not a dictionary" AT0, nullptr},
        {"dict append d k x y", 0, "k xy", "", nullptr},
        {"dict lappend d k a {b c}; set d", 0, "k {a {b c}}", "", nullptr},
        {"set d [dict create a 1 b 2]; dict unset d a zz", 0, "b 2", "", nullptr},
        {"set w {p 1 q 2}; dict with w -unset {+ $p $q}", 0, "3", "", "expr {[catch {set p}] && [catch {set q}]}"},
        {"set w <dict>; dict with w {}", 1, nullptr, "dict with: Mismatched key/value pairs (1)" AT0, nullptr},
        {"set d [dict create a 1]; set e [dict create b 2]; dict clear d e -nocomplain", 0, "3", "",
         "== [dict size d] 0"},
        {"set d [dict create a 1]; dict clear d nosuch", 1, "1",
         "dict clear: Failed to clear dictionary 'nosuch'" AT0, nullptr},
        {"dict nosuch x", 1, nullptr, "dict: Unknown option 'nosuch'" AT0, nullptr},
        // A dict value assigned with set makes a dict variable; a plain value later makes it plain.
        {"set d [dict create a 1]; set x $d", 0, "a 1", "", "== [dict size d] 1"},
        {"set d [dict create a 1]; set d foo; set d", 0, "foo", "", "catch {dict size d}"},
    };
    // Rows that expect a list in an odd order are checking the walk through the buckets, so a
    // changed table size or hash changes them although no pair is lost. In dict for, neither
    // continue nor an error stops the walk: with two pairs n reaches 2 both times, and the code
    // that comes out is 4 or 1. A path in dict set builds the levels in between: "dict set d a b c
    // v" gives a {b {c v}}. dict unset passes over a missing key such as zz, while dict remove
    // raises an error for z.
    runCases(cases, std::size(cases));
}

// Works on dict text rather than on a variable. The path b, c goes into the value of b and
// replaces the value of c there, and the pairs around it keep their places, since no hash table
// comes between input and output.
TEST_F(CollectionsTest, DictSetNestedReplacesAlongThePath) {
    // The function takes its path as an array of char pointers that are not const, so the keys are
    // writable arrays; string literals could not be put there.
    char k1[] = "b", k2[] = "c";
    char* keys[] = {k1, k2};
    EXPECT_EQ(dovektest::owned(dovekDictSetNested("a 1 b {c 2 d 3}", keys, 2, "9", 1)), "a 1 b {c 9 d 3}");
    // A path without keys names nothing to replace, and the line below it gives a path but an
    // empty dict. Neither yields a changed dict, and both are expected to come out as "<null>"
    // rather than as an empty string.
    EXPECT_EQ(dovektest::owned(dovekDictSetNested("a 1", keys, 0, "9", 1)), "<null>");
    EXPECT_EQ(dovektest::owned(dovekDictSetNested("", keys, 2, "9", 1)), "<null>");
}

// ---- array and the conversions ------------------------------------------------------------

TEST_F(CollectionsTest, ArraySubcommands) {
    // Orders in a default 250-bucket table (computed apart): p q r; x y; b a c.
    const Case cases[] = {
        {"dim a 10; dim a 10", 1, nullptr, "dim: Array 'a' already exists" AT0, nullptr},
        {"array create b 0", 1, nullptr, "array create: size <=0 (try: array set)" AT0, nullptr},
        {"array set x {p 1 q {2 3} r {}}; array get x", 0, "p 1 q {2 3} r ", "", nullptr},
        {"array set x {p 1 q {2 3} r {}}; array get x q*", 0, "q {2 3} ", "", nullptr},
        {"array set x {p 1 q {2 3} r {}}; array get x -pair", 0, "{p 1} {q 2 3} {r } ", "", nullptr},
        {"array set x {p 1 q 2 r 3}; array names x", 0, "p  q  r ", "", nullptr},
        {"array set x {p 1 q 2 r 3}; array names x r -pair", 0, "{r } ", "", nullptr},
        {"dim e 5; array get e", 0, "", "", nullptr},
        {"set r kept; array size nosuch", 0, "kept", "", nullptr},
        {"array set v {a b b A c c}; array sort v -reverse", 0, "c b A", "", nullptr},
        {"array set v {a 10 b 9 c 100}; array sort v -numeric -reverse", 0, "9 10 100", "", nullptr},
        {"array set v {a 5000000000 b -5000000000 c 0}; array sort v -numeric", 0,
         "-5000000000 0 5000000000", "", nullptr},
        {"array set v {a b b a}; array sort v out", 0, "2", "", "== $out {a b}"},
        {"array set v {a b b a}; array sort v -names -array t", 0, "2", "", "== $t(1) b"},
        {"array set v {x 1 y 2}; array swap v x y", 0, "1", "", "expr {$v(x) == 2 && $v(y) == 1}"},
        {"array set v {x 1}; array swap v x y", 1, "0", "array swap: Subscript 'y' not found in v" AT0, nullptr},
        {"array swap nosuch x y", 1, "", "array swap: Syntax error \r\n", nullptr},
        {"array setint a {p q} {r}; array get a", 0, nullptr, "", "== \"$a(0)$a(1)$a(2)\" pqr"},
        {"array setint a {p q} -base 5", 0, "", "", "== \"$a(5)$a(6)\" pq"},
        {"array setint a {}", 1, nullptr, "array setint: Requires at least 1 list item" AT0, nullptr},
        {"array setint t {a b}; array setint s {x y z}; array append t s", 0, "5", "",
         "== \"$t(2)$t(3)$t(4)\" xyz"},
        {"array blank a 3 x -start 2", 0, "3", "", "== \"$a(2)$a(3)$a(4)\" xxx"},
        {"set r kept; array blank a 0", 0, "kept", "", nullptr},
        {"array_set a {k v k}", 1, nullptr, "array set: Bad list pair count (3) for 'a'" AT0, nullptr},
        {"array_set a k v j w -const", 0, "2", "", "catch {set a(k) z}"},
        {"array_set a {0 p 1 q 2 r}; array_to_string a -join ,", 0, "p,q,r", "", nullptr},
        {"array_set a {0 p 1 q 2 r}; array_to_string a -join , -stopstr q", 0, "p", "", nullptr},
        {"array_set a {1 q 2 r}; array_to_string a -join ,", 0, ",q", "", nullptr},
        {"array_to_string nosuch", 1, nullptr, "array_to_string: Error accessing array 'nosuch'" AT0, nullptr},
        {"string_to_array abc s -chars -asc", 0, "3", "", "== \"$s(0) $s(1) $s(2)\" {97 98 99}"},
        {"string_to_array \xe9 s -chars -asc", 0, "1", "", "== $s(0) 233"},
        {"string_to_array abc s -chars -start 5", 0, "3", "", "== \"$s(5)$s(7)\" ac"},
        {"string_to_array \"one\r\n\r\ntwo\nthree\" s", 0, "3", "", "== $s(2) three"},
        {"string_to_array \"a\nbxc\nd\" s -stopchar x", 0, "2", "", "== $s(1) b"},
        {"string_to_array abcxd s -chars -stopchar x", 0, "3", "", nullptr},
        {"array_set a {0 p 2 r}; array walk a -integer", 0, nullptr, "ARRAY WALK: a (2 elements)\r\n\r\n0:\t'p'\r\n",
         nullptr},
        {"set s 1; string_to_array abc s", 1, nullptr, "string_to_array: Array variable 's' exists" AT0, nullptr},
        {"array set x {p 1}; array exists x(p)", 0, "1", "", nullptr},
        {"array set x {p 1}; array exists x(q)", 0, "0", "", nullptr},
        {"array exists x()", 1, "0", "array exists: Syntax error 'x()'" AT0, nullptr},
        {"array set x {p 1}; array item x q dflt", 0, "dflt", "", nullptr},
        {"array set x {p 1}; array item x P -nocase", 0, "1", "", nullptr},
        {"array set x {p ab q abc}; array find x ab 2 -length 2", 0, nullptr, "", nullptr},
        {"array set x {p 1}; array bogus x", 1, nullptr, "array bogus: Not implemented" AT0, nullptr},
        {"array set x {p 1}; array unset x", 0, "1", "", "catch {set x}"},
        {"array unset nosuch", 1, "0", "array unset: No such array 'nosuch'" AT0, nullptr},
        {"option echo off; array unset nosuch", 0, "0", "", nullptr},
        // A struct field stays with its struct, a struct goes whole, a stack is refused.
        {"struct s {a 4 b 4}; array unset s.a", 1, "0", "unset: Can't unset a struct member\r\n",
         "== $::errorCode[catch {-> s.a}] 60"},
        {"struct s {a 4 b 4}; array unset s", 0, "1", "", "catch {-> s.a}"},
        {"stack create st 2; array unset st", 1, "0", "unset: Unhandled var type 'stack' for 'st'" AT0,
         "stack push st a"},
    };
    // Subscripts count from 0 unless -base or -start moves them: "array blank a 3 x -start 2"
    // fills 2, 3 and 4. array append goes on after the target's last item, so 2 plus 3 items
    // return 5 and x lands in t(2). array_to_string and array walk -integer go up to the number of
    // elements, not to the highest subscript: with {1 q 2 r} there are two elements, so 0 and 1
    // are visited, giving an empty item and q, and 2 is not reached. The expected 60 for s.a is
    // errorCode 6 followed by catch's 0.
    runCases(cases, std::size(cases));
}

// ---- stack -------------------------------------------------------------------------------

TEST_F(CollectionsTest, StackSubcommands) {
    // Item 0 is the oldest entry, and -end counts from the newest. list gives the newest first and
    // listr the oldest first. A push beyond the capacity keeps what fitted: with room for 2,
    // pushing a b c fails but leaves {a b}. An empty word is not pushed, so "a {} b c" counts 3.
    // Popping an empty stack gives an empty result without an error. The row expecting 1011 joins
    // four answers: count 1, not empty 0, one entry cleared 1, empty 1.
    const Case cases[] = {
        {"stack create s 2; stack push s a b", 0, "2", "", nullptr},
        {"stack create s 2; stack push s a b c", 1, "Stack overflow", "", "== [stack listr s] {a b}"},
        {"stack create s 3; stack push s a b; set o [stack pop s][stack pop s]<[stack pop s]>", 0, "ba<>", "",
         nullptr},
        {"stack create s 3; stack push s a {} b c", 0, "3", "", "== [stack list s] {c b a}"},
        {"stack create s 3; stack push s a b c; stack listr s", 0, "a b c", "", nullptr},
        {"stack create s 3; stack push s a b; stack item s 0", 0, "a", "", nullptr},
        {"stack create s 3; stack push s a b; stack item s 0 -end", 0, "b", "", nullptr},
        {"stack create s 3; stack push s a b; stack item s 9 none", 0, "none", "", nullptr},
        {"stack create s 3; stack push s a b; stack item s 9", 0, "{}", "", nullptr},
        {"stack create s 0; stack size s", 0, "1", "", nullptr},
        {"stack create s 2; stack push s a; set o [stack count s][stack is_empty s][stack clear s][stack is_empty s]",
         0, "1011", "", nullptr},
        {"stack create s 2; stack Count s", 1, nullptr, "stack: Unknown argument 'Count'" AT0, nullptr},
        {"stack create s 2; stack create s 2", 1, "0", "stack create: Variable 's' already exists" AT0, nullptr},
        {"stack peek nosuch -nocomplain", 0, "1", "", nullptr},
        {"stack peek nosuch", 1, "0", "stack peek: 'nosuch' not found" AT0, nullptr},
        {"set p 1; stack peek p", 1, nullptr, "stack peek: 'p' exists and is not a stack variable" AT0, nullptr},
        {"stack create s 3; stack push s a b; set o {}; stack foreach s v {set o $o$v} -r; set o", 0, "ba", "",
         nullptr},
        {"stack create s 3; stack push s a b; stack unset s", 0, "1", "", "catch {set s}"},
        // Through a link only the link goes: the caller's stack stays whole.
        {"stack create s 3; stack push s a b; proc p {} {upvar s t; stack unset t}; p; stack pop s", 0, "b", "",
         nullptr},
        // A body that removes, pops or clears the stack it walks ends the walk cleanly.
        {"stack create s 3; stack push s a b c; stack foreach s v {stack unset s}", 0, nullptr, "",
         "catch {set s}"},
        {"stack create s 3; stack push s a b c; set o {}; stack foreach s v {set o $o$v; stack pop s}; set o", 0,
         "ab", "", nullptr},
        {"stack create s 3; stack push s a b c; stack foreach s v {stack clear s}", 0, nullptr, "", nullptr},
        {"stack create s 3; stack push s a b; stack foreach s v {return}", 0, nullptr, "", nullptr},
        {"stack create s 3; stack push s a b; stack foreach s v {error x}", 1, nullptr, nullptr, nullptr},
    };
    // The foreach rows change the stack under the walk, so the command has to look at the stack
    // again after the body has run. In the pop row the body sees a and pops c, then sees b and
    // pops b; one entry is left, the next position lies beyond it, and o ends as "ab".
    runCases(cases, std::size(cases));
}

// ---- store -------------------------------------------------------------------------------

TEST_F(CollectionsTest, StoreSubcommands) {
    // Adding to an existing name appends, and get hands the text over and removes the store, so x
    // and y come back as xy and the name is gone. What a second get does depends on what is left:
    // with store b still there it is an error, with no stores at all it gives an empty result and
    // code 0. Text added without a name goes to a store that list shows as {}. With -var the text
    // goes into the variable and the previous result, here "kept", stays in place.
    const Case cases[] = {
        {"store add a x; store add a y; store get a", 0, "xy", "", "== [store exists a] 0"},
        {"store add a x; store add b y; store get a; store get a", 1, nullptr, "store: Object not found \r\n", nullptr},
        {"store add a x; store get a; store get a", 0, "", "", nullptr},
        {"store add hello; set o [store peek]/[store length]", 0, "hello/5", "", "store exists"},
        {"store add hello; store peek nosuch", 1, nullptr, "store: object not found \r\n", nullptr},
        {"store add hello; store length nosuch", 1, nullptr, "store: Object not found" AT0, nullptr},
        {"store exists a", 0, "0", "", nullptr},
        {"store add {b c} xy; store add hello; store list", 0, "{b c} 2 {} 5", "", nullptr},
        {"set r kept; store add a xy; store get a -var v", 0, "kept", "", "== $v xy"},
        {"store add a xy; store GET a", 1, nullptr, "store: Syntax error 'GET'" AT0, nullptr},
        {"store add a xy; store clear", 0, "0", "", "== [store exists a] 0"},
        {"set r kept; store clear", 0, "", "", nullptr},
        // A target that can't take the text leaves the store whole.
        {"store add a xy; set arr(1) 1; store get a -var arr", 1, nullptr,
         "store: Variable 'arr' is not a plain variable" AT0, "== [store peek a] xy"},
    };
    // Stores belong to the process, not to the interpreter, so these rows lean on the reset in
    // runCases more than the other tables do: "store exists a" and "store list" would otherwise
    // answer for what earlier rows had left.
    runCases(cases, std::size(cases));
}

// The script asks for a size of 10, but the smallest chunk is 1024, so that is where the split
// falls. The loop adds 150 times 10 characters, 1500 in all, which makes one full chunk and a
// rest.
TEST_F(CollectionsTest, StoreChunkHoldsOnlyTheLatestPart) {
    // A chunk of at least 1024 characters: peek and length see what came after the last
    // full chunk, get gives everything.
    EXPECT_EQ(0, eval("store clear; set i 0; while {< $i 150} {store add a 0123456789 -size 10; incr i}"));
    EXPECT_EQ(0, eval("store length a"));
    // 1500 characters less the full chunk of 1024 leave 476. The peek below must agree with this
    // number.
    EXPECT_EQ(result(), "476");
    EXPECT_EQ(0, eval("store peek a"));
    EXPECT_EQ(result().size(), 476u);
    // This has to come after length and peek, because get removes the store.
    EXPECT_EQ(0, eval("store get a"));
    EXPECT_EQ(result().size(), 1500u);
    // The text repeats every 10 characters, so a new run starts at 1020, and the chunk boundary at
    // 1024 cuts it after its fourth digit. Finding the run whole shows that the two parts were
    // joined in order, with nothing lost, doubled or put between them.
    EXPECT_EQ(result().substr(1020, 10), "0123456789");
}

// Frees and rebuilds the interpreter by hand, leaving out the reset that runCases does between the
// two steps; that omission is what the test is about.
TEST_F(CollectionsTest, StoresOutliveInterpretersUntilTheReset) {
    eval("store add kept text");
    dovekFreeInterp(I);
    dovektest::initWithCommands(I);
    EXPECT_EQ(0, eval("store get kept"));
    EXPECT_EQ(result(), "text");
    eval("store add again x");
    // The count is 1 and not 2 because the get above took the store "kept" away before "again" was
    // added.
    EXPECT_EQ(_global_store_count, 1);
    // Called while the interpreter is still alive. Both the counter and the list head must be
    // cleared: a count of 0 with a stale pointer would leave the next add working on freed memory.
    dovekResetGlobals();
    EXPECT_EQ(_global_store_count, 0);
    EXPECT_EQ(_global_stores, nullptr);
}

}  // namespace
