// The precedence rewriter and the decomposition into prefix commands, with and without
// constant folding, and the expression commands and operators built on them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "core/dovek.h"
#include "core/precedence.h"
#include "support/strings.h"
#include "tests/unit/harness.h"

namespace {

using namespace dovektest;

struct RewriteCase {
    const char* in;
    int code;
    const char* out;
};

std::string rewrite(const char* in, int* code) {
    char* s = strdup(in);
    *code = dovekApplyPrecedence(&s);
    std::string r = s;
    free(s);
    return r;
}

TEST(PrecedenceRewrite, Table) {
    const RewriteCase cases[] = {
        {"a+b*c", 0, "a+(b*c)"},
        {"a*b*c+d", 0, "a*b*c+d"},
        {"a+b*c*d", 0, "a+(b*c*d)"},
        {"a+b*c-d", 0, "a+(b*c)-d"},
        {"1+2*3-4/2", 0, "1+(2*3)-(4/2)"},
        {"2**3+1", 0, "2**3+1"},
        {"1+2**3", 0, "1+(2**3)"},
        {"a + b * c - d", 0, "a +( b * c )- d"},
        {"a + b * c * d", 0, "a +(( b * c * d))"},
        {"a * b + c", 0, "a * b + c"},
        {"-2*3", 0, "0-2*3"},
        {"-x * 2", 0, "0-x * 2"},
        {"-(1+2)*3", 0, "0-((1+2)*3)"},
        {"a && b || c", 0, "(((a ))&&(( b )))||( c)"},
        // A group already in parentheses is regrouped once, by the rewriting of its inside.
        {"a && b && c", 0, "(((a ))&&(( b )))&&( c)"},
        {"(a || b) && c", 0, "(((a )||( b)) )&&( c)"},
        {"1 * 2", 0, "1 * 2"},  // no + - & |: untouched
        {"1---2", 1, "1---2"},
        {"1+-+2", 1, "1+-+2"},
        {"max($a, 3)+1", 0, "max($a, 3)+1"},
        // Quoted texts, bracketed commands and braced groups are single tokens.
        {"$n eq \"Jean-Paul\"", 0, "$n eq \"Jean-Paul\""},
        {"$n eq \"a  \tb\" || $m", 0, "($n eq \"a  \tb\" )||( $m)"},
        {"$s eq \"x---y\"", 0, "$s eq \"x---y\""},
        {"[f a && b] || c", 0, "([f a && b] )||( c)"},
        {"{a  b}-1", 0, "{a  b}-1"},
        // "~" and empty argument lists of functions are kept.
        {"~$a + 1", 0, "~$a + 1"},
        {"rand()*6+1", 0, "rand()*6+1"},
        // The preprocessor's stand-in for a ternary ":" (byte 5) stays where it was.
        {"$x ? 1 \x05 -2", 0, "$x ? 1 \x05 -2"},
    };
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.in);
        int code = -1;
        EXPECT_EQ(rewrite(c.in, &code), c.out);
        EXPECT_EQ(code, c.code);
    }
}

TEST(PrecedenceRewrite, TooManyTokensIsRefusedNotCut) {
    std::string big = "1";
    for (int i = 0; i < 1500; i++) big += "+1";  // about 3000 tokens
    int code = -1;
    EXPECT_EQ(rewrite(big.c_str(), &code), big);
    EXPECT_EQ(code, 2);
    std::string deep(3000, '(');
    deep += "1+2";
    deep += std::string(3000, ')');
    EXPECT_EQ(rewrite(deep.c_str(), &code), deep);
    EXPECT_EQ(code, 2);
}

TEST(PrecedenceHelpers, TopLevelCommasAndSimpleTexts) {
    EXPECT_EQ(dovekHasTopLevelComma("1, 2"), 1);
    EXPECT_EQ(dovekHasTopLevelComma("max(1,2)"), 0);
    EXPECT_EQ(dovekHasTopLevelComma("\"a,b\" [f a,b] {x,y}"), 0);
    char** v = nullptr;
    int n = dovekSplitTopLevel("a,,max(1,2), b,", &v, ',');
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(v[0], "a");
    EXPECT_STREQ(v[1], "max(1,2)");
    EXPECT_STREQ(v[2], " b");
    freeargv(&v, n);

    const struct {
        const char* text;
        int simple;
    } cases[] = {
        {"", 1},
        {"[+ 1 [* 2 3]]", 1},
        {"[> [funct max 1 3] 2]", 1},
        {"[+ $a 1]", 0},
        {"[eq a b]", 0},
        {"[funct rnd 1 6]", 0},
        {"[+ [funct RAND ] 1]", 0},
        {"[funct srand 5]", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dovekIsSimpleExpression(c.text), c.simple);
    }
}

class Decompose : public CommandsTest {
protected:
    void SetUp() override { _option_autoexec = 0; }
    // Rewrites and decomposes; answers the decomposition or "<fail>".
    std::string run(const char* text) {
        char* s = strdup(text);
        int rc = dovekApplyPrecedence(&s);
        char* out = nullptr;
        std::string r = "<fail>";
        if (rc == 0 && DecomposeExpression(s, &out) == 0) r = out;
        free(out);
        free(s);
        return r;
    }
};

TEST_F(Decompose, UnfoldedShapes) {
    _option_fold_constants = 0;
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"1+2*3", "[+ 1 [* 2 3]]"},
        {"$a*2+1", "[+ [* $a 2] 1]"},
        {"max($a, 3) > 2", "[> [funct max $a 3] 2]"},
        {"max(1,2)*3", "[* [funct max 1 2] 3]"},
        {"$x ? 1 : 2", "[? $x 1 2]"},
        {"$x ? 1 \x05 -2", "[? $x 1 -2]"},
        {"a + (!b)", "[+ a [! b] ]"},
        {"2*(3+4)", "[* 2 [+ 3 4]]"},
        {"1, 2+3", "1 [+ 2 3]"},
        {"\"1+2\"", "[+ 1 2]"},
        {"$n eq \"Jean-Paul\"", "[eq $n \"Jean-Paul\"]"},
        {"$::g + 1", "[+ $::g 1]"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(run(c.in), c.out);
    }
}

TEST_F(Decompose, FoldsConstantsButNeverRandomCalls) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"1+2*3", "7"},
        {"2*(3+4)", "14"},
        {"1, 2+3", "1 5"},
        {"$a(1+2)", "$a(3)"},
        {"$x*(2+3)", "[* $x 5]"},
        {"rnd(1,6)", "[funct rnd 1 6]"},
        {"rand()*6+1", "[+ [* [funct rand ] 6] 1]"},
        {"srand(5)", "[funct srand 5]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(run(c.in), c.out);
    }
}

TEST_F(Decompose, MalformedExpressionsFailWithoutEndingTheProcess) {
    Capture cap;
    const struct {
        const char* in;
        const char* message;
    } cases[] = {
        {"*", "decompose_expression: Mismatched arguments\r\n"},
        {"/", "decompose_expression: Mismatched arguments\r\n"},
        {"[a + 1", ""},
        {"$a eq \"abc", ""},
        {"$a eq \"abc\\\"", ""},
        {"1/0", "DecomposeExpression: Error 1: while optimising '[/ 1 0]' (Check /NEO /NES)\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        dovekSetVar(I, "::errorMsg", "");
        EXPECT_EQ(run(c.in), "<fail>");
        if (*c.message) {
            EXPECT_EQ(errorMsg(), c.message);
        }
    }
    // The rewriter drops an unmatched "("; the decomposition itself refuses it, and its out
    // slot stays empty after a failure.
    for (const char* text : {"(1 + 2", "max(1, 2", "*"}) {
        SCOPED_TRACE(text);
        char* out = nullptr;
        EXPECT_EQ(DecomposeExpression(text, &out), 1);
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(Decompose, TooManyItemsAreRefused) {
    Capture cap;
    _option_fold_constants = 0;
    std::string big = "$a";
    for (int i = 0; i < 600; i++) big += " * $a";  // 1201 queue items
    char* out = nullptr;
    EXPECT_EQ(DecomposeExpression(big.c_str(), &out), 1);
    EXPECT_EQ(out, nullptr);
}

// The commands, run through the evaluator.
struct CmdCase {
    const char* script;
    int code;
    const char* result;
};

class ExprCommands : public Decompose {
protected:
    void expectTable(const CmdCase* cases, size_t n) {
        for (size_t i = 0; i < n; i++) {
            const CmdCase& c = cases[i];
            SCOPED_TRACE(c.script);
            dovekSetResult(I, "");
            EXPECT_EQ(dovekEval(I, c.script), c.code);
            if (c.code == 0 || *c.result) {
                EXPECT_EQ(std::string(dovekResultText(I)), c.result);
            }
        }
    }
};

TEST_F(ExprCommands, ExprHasPrecedenceFlowConditionsDoNot) {
    Capture cap;
    const CmdCase cases[] = {
        {"expr {1 + 2 * 3}", 0, "7"},
        {"expr 1 + 2 * 3", 0, "7"},
        {"expr {(1 + 2) * 3}", 0, "9"},
        {"expr {1 + 2 * 3 - 4 / 2}", 0, "5"},
        {"set n Jean-Paul; expr {$n eq \"Jean-Paul\"}", 0, "1"},
        {"set n {Jean  Paul}; expr {$n eq \"Jean  Paul\" || 0}", 0, "1"},
        {"expr {1 --- 2}", 1, ""},
        {"calc 1+2*3", 0, "7"},
        {"set a 5; calc {$a*2+1}", 0, "11"},
        {"calc {max(2,5)+1}", 0, "6.000000000000000"},
        // The comma becomes a blank; the argument list "1 5" is not folded to its first word.
        {"calc max(1,5)", 0, "5.000000000000000"},
        {"set r keep; calc", 0, "keep"},
        {"arity max", 0, "2"},
        {"arity MAX", 0, "-1"},
        {"arity error", 0, "-1"},
        {"arity nosuch", 0, "-1"},
        {"funct abs -5", 0, "5.000000000000000"},
        {"funct max 2 7", 0, "7.000000000000000"},
        {"funct nosuch 1", 1, ""},
    };
    expectTable(cases, sizeof cases / sizeof cases[0]);
    // The same text as a flow condition with the option expression on is 9.
    _option_flow_eval = 0;
    EXPECT_EQ(dovekEval(I, "if {1 + 2 * 3 == 9} {set r nine} else {set r seven}"), 0);
    EXPECT_EQ(std::string(dovekResultText(I)), "nine");
}

TEST_F(ExprCommands, MalformedCalcIsAnErrorOfTheCommand) {
    Capture cap;
    const CmdCase cases[] = {
        {"calc *", 1, ""},
        {"calc /", 1, ""},
        {"calc 1---2", 1, ""},
    };
    for (const CmdCase& c : cases) {
        SCOPED_TRACE(c.script);
        dovekSetResult(I, "");
        EXPECT_EQ(dovekEval(I, c.script), c.code);
    }
    EXPECT_EQ(errorMsg(), "calc: (Runtime) Improper combination of + or - in '1---2'\r\n");
    EXPECT_EQ(dovekEval(I, "calc *"), 1);
    EXPECT_EQ(errorMsg(), "calc: (Runtime) Failed to decompose expression '*'\r\n");
    // Folding still works afterwards.
    EXPECT_EQ(dovekEval(I, "calc 2*3"), 0);
    EXPECT_EQ(std::string(dovekResultText(I)), "6");
}

TEST_F(ExprCommands, CalcAliasOfExprExplains) {
    Capture cap;
    ASSERT_EQ(dovekUnregisterCommand(I, "calc"), 1);
    ASSERT_EQ(dovekEval(I, "alias calc expr"), 0) << dovekResultText(I);
    const CmdCase cases[] = {
        {"calc 1 + 2 * 3 -explain", 0, "[+ 1 [* 2 3]]"},
        {"calc 1+2", 0, ""},
        {"calc 1 --- 2 -explain", 1, ""},
    };
    expectTable(cases, 2);
    EXPECT_EQ(dovekEval(I, cases[2].script), 1);
    EXPECT_EQ(_option_fold_constants, 1);  // restored after the run
}

TEST_F(ExprCommands, AssignmentAndIncrements) {
    Capture cap;
    const CmdCase cases[] = {
        {"set x 5; += x 2", 0, "7"},
        {"set x", 0, "7"},
        {"+= x 0.5", 0, "7.500000000000000"},
        {"set x 7; /= x 0", 1, ""},
        {"+= 0x10 1", 0, "1"},
        {"set y {}; *= y 3", 0, "0"},
        {"set y -1; /= y 2 -unsigned", 0, "9223372036854775807"},
        {"set y 1; &= y 0.5", 1, ""},
        {"set n 0xFF; ++ n", 0, "256"},
        {"++ n 5", 0, "261"},
        {"-- n -unsigned", 0, "261"},
        {"set a(1) 7; ++ a(1)", 0, "8"},
        {"set a(1) 255; ++ a(1) 1 -width 8", 0, "0"},
        {"set a(1) 65535; incr a(1) 1 -width 16", 0, "0"},
        {"set a(1) 0; decr a(1) 1 -width 32", 0, "4294967295"},
        {"set a(1) 5; ++ a(1) 1 -width 64", 0, ""},
        {"set a(2) x; ++ a(2)", 1, ""},
        {"++ 41", 0, "42"},
        {"proc bump {} {upvar 1 c c; incr c; incr c 5}; set c 1; bump; set c", 0, "7"},
        {"set u 18446744073709551615; incr u 1 -unsigned", 0, "0"},
        {"set d [dict create a 1]; incr d", 1, ""},
        {"++ nosuch", 1, ""},
        {"set h &q1; ++ h", 1, ""},
        {"set p 0x0F; +++ p", 0, "16"},
        {"+++ 9", 0, "10"},
        {"! 0", 0, "1"},
        {"! 7", 0, "0"},
        {"~ 0", 0, "-1"},
        {"~ 0 -unsigned", 0, "18446744073709551615"},
        {"~ 0x0F", 0, "-16"},
        {"! 0b1", 1, ""},
        {"! {}", 0, "1"},
        {"? 1 {set r yes} {set r no}", 0, "yes"},
        {"? 0 a : {set r no}", 0, "no"},
        {"? 0 a :", 0, ""},
        {"? {error boom} a b", 1, ""},
    };
    expectTable(cases, sizeof cases / sizeof cases[0]);
    // The ternary obeys the option expression, without precedence.
    _option_flow_eval = 0;
    EXPECT_EQ(dovekEval(I, "? {1 + 2 * 3 == 9} {set r nine} {set r seven}"), 0);
    EXPECT_EQ(std::string(dovekResultText(I)), "nine");
}

}  // namespace
