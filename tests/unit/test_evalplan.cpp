// Evaluation plans: a text run again is run from its plan, and whatever a plan cannot stand
// for, every change of the text (between runs or while it runs) and every parse error gives
// what tokenising the text afresh gives.
#include <cstring>
#include <string>

#include "core/evalplan.h"
#include "harness.h"

namespace {

using dovektest::Capture;

char g_text[256];  // a script text the tests evaluate in place and change

// poke OFFSET TEXT: writes TEXT over g_text from OFFSET on (no terminator).
int cmdPoke(dovekInterp* in, int argc, char** argv, void*) {
    if (argc != 3) return dovekArgCountError(in, argc, argv);
    memcpy(g_text + atoi(argv[1]), argv[2], strlen(argv[2]));
    return 0;
}

class EvalPlans : public dovektest::CommandsTest {
protected:
    void SetUp() override {
        _option_autoexec = 0;
        dovekPlansOn = true;
        ASSERT_EQ(0, dovekRegisterCommand(I, "poke", cmdPoke, nullptr, DOVEK_CMD_BUILTIN));
    }
    void TearDown() override { dovekPlansOn = true; }
    void setText(const std::string& s) {
        ASSERT_LT(s.size(), sizeof g_text);
        memset(g_text, 0, sizeof g_text);
        memcpy(g_text, s.data(), s.size());
    }
    // Everything a run of g_text shows: code, result, console, the error variables.
    std::string runText() {
        Capture cap;
        int code = dovekEval(I, g_text);
        return std::to_string(code) + "|" + dovekResultText(I) + "|" + cap.text() + "|" +
               var("::errorMsg");
    }
};

TEST_F(EvalPlans, PlannedRunsMatchLiveRuns) {
    // Each text is run once with plans off, then three times with them on (met, planned,
    // run from the plan): all four must show the same. The set-up line puts the state back.
    ASSERT_EQ(0, dovekEval(I, "proc p {x} {return [+ $x 1]}"));
    // A dict tag left by one command must not make the next command's list a dict.
    ASSERT_EQ(0, dovekEval(I, "proc q {} {dict create k v; set d {k v}; append d x; return $d}"));
    const char* setup = "set a 1; set b two; set r {}; set n 0; set arr(k) v; set ref a";
    const char* cases[] = {
        "set r [p $a]",
        "set r \"$b and [set a] x$b$a[p 2]y\"",
        "set r {$a [b]} ; set s $b",
        "# a comment\nset r $b\n  # another\n set r $r$r",
        "set r $arr(k)",
        "set r $$ref",
        "set r ${b}x",
        "set r [list {*}{x y z} $a]",
        "set r \"a b\" ; set s [42]",
        "while {< $n 5} {incr n; if {== $n 3} {continue}; append r $n}",
        "loop 4 {incr n; if {> $n 2} {break}}; set r $n",
        "set r $nope",
        "set r [set nope]",
        "set r a$(",
        "set r {unterminated",
        "p",
        "set r [q]",
        "set r [dict create k v]; set d [dict create x 1]",
        "set r \\$a\\ b",
        "set r 1;;; set r 2\n\n",
        " set r 3",
        "set r []",
        "return 5; set r after",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        setText(c);
        dovekPlansOn = false;
        ASSERT_EQ(0, dovekEval(I, setup));
        std::string live = runText();
        dovekPlansOn = true;
        for (int run = 0; run < 3; run++) {
            ASSERT_EQ(0, dovekEval(I, setup));
            EXPECT_EQ(live, runText()) << "run " << run;
        }
    }
}

TEST_F(EvalPlans, LoopBodiesRunFromPlans) {
    unsigned long long before = dovekPlanRuns();
    ASSERT_EQ(0, dovekEval(I, "set s {}; set i 0; while {< $i 100} {append s x; incr i}"));
    EXPECT_EQ(100u, var("s").size());
    EXPECT_GE(dovekPlanRuns() - before, 190u);  // condition and body, but for their first turns
}

TEST_F(EvalPlans, TextChangedInPlaceBetweenRuns) {
    setText("set r {ab cd}");
    for (int run = 0; run < 3; run++) ASSERT_EQ(0, dovekEval(I, g_text));
    EXPECT_EQ("ab cd", var("r"));
    // Same address and length, other words; then other words with the same ends.
    ASSERT_EQ(0, dovekEval(I, "set v 7"));
    memcpy(g_text, "set r [set v]", 13);
    for (int run = 0; run < 3; run++) {
        ASSERT_EQ(0, dovekEval(I, g_text));
        EXPECT_EQ("7", var("r"));
    }
    memcpy(g_text, "set r [list v]", 14);
    for (int run = 0; run < 3; run++) {
        ASSERT_EQ(0, dovekEval(I, g_text));
        EXPECT_EQ("v", var("r"));
    }
    memcpy(g_text, "set r [lisq v]", 14);  // same first and last eight characters
    ASSERT_EQ(1, dovekEval(I, g_text));
    // Two texts taking turns at one address: each run gives its own text's answer.
    for (int run = 0; run < 4; run++) {
        setText(run % 2 ? "set r [set v]" : "set r {ab cd}");
        ASSERT_EQ(0, dovekEval(I, g_text));
        EXPECT_EQ(run % 2 ? "7" : "ab cd", var("r"));
    }
}

TEST_F(EvalPlans, TextChangedWhileItRuns) {
    // The first command writes over the second one's word; the second must see the change,
    // whether the plan was made with or without it.
    std::string body = "poke 00 $c\nset r abc\n";
    std::string off = std::to_string(body.find("abc"));
    body.replace(5, 2, off);
    setText(body);
    ASSERT_EQ(0, dovekEval(I, "set c a"));
    for (int run = 0; run < 3; run++) {  // pokes the same letter: the text stays as it was
        ASSERT_EQ(0, dovekEval(I, g_text));
        EXPECT_EQ("abc", var("r"));
    }
    ASSERT_EQ(0, dovekEval(I, "set c Q"));
    for (int run = 0; run < 3; run++) {
        setText(body);
        ASSERT_EQ(0, dovekEval(I, g_text));
        EXPECT_EQ("Qbc", var("r"));
    }
    // Written over from inside a bracket, and into a parse error.
    std::string inner = "set r [poke 00 $c]abc";
    inner.replace(12, 2, std::to_string(inner.find("abc")));
    for (int run = 0; run < 3; run++) {
        setText(inner);
        ASSERT_EQ(0, dovekEval(I, g_text));
        EXPECT_EQ("Qbc", var("r"));
    }
    setText(body);
    ASSERT_EQ(0, dovekEval(I, "set c {$(}"));
    Capture cap;
    EXPECT_EQ(1, dovekEval(I, g_text));
    EXPECT_NE(std::string::npos, cap.text().find("Parse error"));
}

TEST_F(EvalPlans, ParseErrorsAreReportedAlikeEveryRun) {
    setText("set r 1; set s [set r]; set t $(");
    std::string first;
    for (int run = 0; run < 3; run++) {
        ASSERT_EQ(0, dovekEval(I, "set r 0; set s 0"));
        std::string report = runText();
        EXPECT_EQ("1", var("s"));  // what came before the error ran
        if (run == 0) first = report;
        EXPECT_EQ(first, report);
    }
    EXPECT_NE(std::string::npos, first.find("Parse error"));
    // In a loop body, turn after turn.
    Capture cap;
    EXPECT_EQ(1, dovekEval(I, "set n 0; loop 3 {incr n; if {< $n 3} {continue}; set t {*} x}"));
    EXPECT_EQ("3", var("n"));
}

TEST_F(EvalPlans, ElementFieldMovesTheParser) {
    // After an array element the evaluator reads ".field" itself: the rest of the text goes
    // on from where the parser then stands.
    ASSERT_EQ(0, dovekEval(I, "struct p1 {x 4}\n=> p1.x 42\nset a(1) p1"));
    setText("set r $a(1).x;set s \"$a(1).x $a(1).y\"");
    for (int run = 0; run < 3; run++) {
        ASSERT_EQ(0, dovekEval(I, g_text));
        EXPECT_EQ("42", var("r"));
        EXPECT_EQ("42 p1.y", var("s"));
    }
    ASSERT_EQ(0, dovekEval(I, "set t {}; loop 3 {append t $a(1).x;append t -}"));
    EXPECT_EQ("42-42-42-", var("t"));
    // Planned while the element named no struct, run once it names one.
    ASSERT_EQ(0, dovekEval(I, "set a(2) none"));
    setText("set r $a(2).x;set s -");
    for (int run = 0; run < 2; run++) {
        ASSERT_EQ(0, dovekEval(I, g_text));
        EXPECT_EQ("none.x", var("r"));
    }
    ASSERT_EQ(0, dovekEval(I, "set a(2) p1"));
    for (int run = 0; run < 2; run++) {
        ASSERT_EQ(0, dovekEval(I, g_text));
        EXPECT_EQ("42", var("r"));
        EXPECT_EQ("-", var("s"));
    }
}

TEST_F(EvalPlans, RecursionSharesOnePlan) {
    // A procedure body running inside itself: every level runs the one plan.
    ASSERT_EQ(0, dovekEval(I, "proc f {n} {if {<= $n 0} {return 0}; return [+ $n [f [- $n 1]]]}"));
    for (int run = 0; run < 3; run++) {
        ASSERT_EQ(0, dovekEval(I, "set r [f 50]"));
        EXPECT_EQ("1275", var("r"));
    }
}

}  // namespace
