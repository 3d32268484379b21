// Variables, call frames and links.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/system/binary.h"
#include "core/dovek.h"
#include "support/hash_table.h"
#include "tests/unit/harness.h"

namespace {

class CoreVars : public dovektest::InterpTest {
protected:
    void SetUp() override { _option_verbose = 0; }
    // A link in the current frame named local, to target.
    dovekVar* link(const char* local, dovekVar* target) {
        dovekVar* l = dovekNewVar(I->callframe, local, target->val);
        dovekLinkVar(l, target);
        return l;
    }
};

TEST_F(CoreVars, ScopeIsCurrentLinkOrGlobalOnly) {
    ASSERT_EQ(0, dovekSetVar(I, "g", "global"));
    dovekPushCallFrame(I);
    ASSERT_EQ(0, dovekSetVar(I, "mid", "1"));
    dovekPushCallFrame(I);
    EXPECT_EQ(2, I->callframe->level);
    EXPECT_EQ("<none>", var("g"));    // not searched outward
    EXPECT_EQ("<none>", var("mid"));  // intermediate frames never
    EXPECT_EQ("global", var("::g"));
    EXPECT_EQ("global", std::string(dovekGetVar(I, "g", 3)->val));  // any level but -1: global
    ASSERT_EQ(0, dovekSetVar(I, "::g", "changed"));
    ASSERT_EQ(0, dovekSetVar(I, "loc", "x"));
    EXPECT_EQ(nullptr, dovekFindVarInFrame(dovekFrameAtLevel(I, 0), "loc"));
    // frame lookup clamps
    EXPECT_EQ(0, dovekFrameAtLevel(I, -5)->level);
    EXPECT_EQ(1, dovekFrameAtLevel(I, 1)->level);
    EXPECT_EQ(2, dovekFrameAtLevel(I, 9)->level);
    dovekDropCallFrame(I);
    dovekDropCallFrame(I);
    EXPECT_EQ("changed", var("g"));
    // newest first
    dovekNewVar(I->callframe, "dup", "old");
    dovekNewVar(I->callframe, "dup", "new");
    EXPECT_EQ("new", var("dup"));
    dovekVar* m = dovekGetVarGlob(I, "du?", 0, -1);
    ASSERT_NE(nullptr, m);
    EXPECT_STREQ("new", m->val);
    EXPECT_EQ(nullptr, dovekGetVarGlob(I, "DU*", 0, -1));
    EXPECT_NE(nullptr, dovekGetVarGlob(I, "DU*", 1, -1));
}

TEST_F(CoreVars, LinksReadAndWriteTheTargetsCurrentValue) {
    ASSERT_EQ(0, dovekSetVar(I, "x", "1"));
    dovekVar* gx = dovekGetVar(I, "x", -1);
    // procedure A: `global x`
    dovekPushCallFrame(I);
    dovekVar* lx = link("x", gx);
    lx->level = I->callframe->level;
    // procedure B (called from A) changes ::x
    dovekPushCallFrame(I);
    ASSERT_EQ(0, dovekSetVar(I, "::x", "2"));
    dovekDropCallFrame(I);
    EXPECT_EQ("2", var("x"));  // A sees the new value
    // writing through a two-link chain reaches every record at once
    dovekPushCallFrame(I);
    dovekVar* l2 = link("y", lx);
    l2->level = I->callframe->level;
    ASSERT_EQ(0, dovekSetVar(I, "y", "3"));
    EXPECT_STREQ("3", lx->val);
    EXPECT_STREQ("3", gx->val);
    EXPECT_TRUE(gx->changed);
    dovekDropCallFrame(I);
    dovekDropCallFrame(I);
    EXPECT_EQ("3", var("x"));
    EXPECT_EQ(nullptr, gx->links);  // the dropped frames' links left the target
}

// A link to a binary value holds the whole byte string its length counts, NULs included.
TEST_F(CoreVars, LinkToABinaryValueCopiesEveryByte) {
    ASSERT_EQ(0, dovekSetVar(I, "b", "x"));
    dovekVar* b = dovekGetVar(I, "b", -1);
    ASSERT_EQ(0, dovekSetBinaryValue(b, "A\0BC", 4, 0));
    dovekPushCallFrame(I);
    dovekVar* l = link("v", b);
    l->level = I->callframe->level;
    dovekRefreshLink(I, l);
    ASSERT_EQ(4, l->size);
    EXPECT_EQ(0, memcmp(l->val, "A\0BC", 5));
    dovekDropCallFrame(I);
}

TEST_F(CoreVars, LinksNeverReachAFreedRecord) {
    // A link in the global frame to a procedure's variable: dropping the frame cuts it.
    dovekPushCallFrame(I);
    ASSERT_EQ(0, dovekSetVar(I, "local", "v"));
    dovekVar* target = dovekGetVar(I, "local", -1);
    dovekVar* l = dovekNewVar(dovekFrameAtLevel(I, 0), "outer", "v");
    dovekLinkVar(l, target);
    dovekDropCallFrame(I);
    EXPECT_EQ(nullptr, l->parent);
    EXPECT_EQ("v", var("outer"));
    EXPECT_EQ(0, dovekSetVar(I, "outer", "w"));  // a plain variable now
    // unset cuts links too
    ASSERT_EQ(0, dovekSetVar(I, "t", "1"));
    dovekVar* l1 = link("lt", dovekGetVar(I, "t", -1));
    EXPECT_EQ(1, dovekUnsetVar(I, "t"));
    EXPECT_EQ(nullptr, l1->parent);
    EXPECT_EQ(0, dovekSetVar(I, "lt", "2"));
    EXPECT_EQ("2", var("lt"));
    // the link leaves its target's list when it goes first
    ASSERT_EQ(0, dovekSetVar(I, "t2", "1"));
    dovekVar* t2 = dovekGetVar(I, "t2", -1);
    link("l2", t2);
    EXPECT_EQ(1, dovekUnsetVar(I, "l2"));
    EXPECT_EQ(nullptr, t2->links);
}

TEST_F(CoreVars, EmptyTargetReadFromAnotherLevelShowsBraces) {
    ASSERT_EQ(0, dovekSetVar(I, "e", ""));
    dovekVar* l = link("le", dovekGetVar(I, "e", -1));
    l->level = 5;  // made at another level
    EXPECT_EQ("{}", var("le"));
    l->level = 0;
    EXPECT_EQ("", var("le"));
}

TEST_F(CoreVars, AssignmentRefusalsAndConstants) {
    dovekVar* d = dovekNewVar(I->callframe, "d", "<dict>");
    d->type = VT_DICT;
    d->table = new hash_table();
    dovekVar* a = dovekNewVar(I->callframe, "a", "<array>");
    a->type = VT_ARRAY;
    a->table = new hash_table();
    EXPECT_EQ(1, dovekSetVar(I, "d", "x"));
    EXPECT_EQ("set_var: Can't assign to 'd' (type dictionary) at level 0 in root\r\n", errorMsg());
    EXPECT_EQ(1, dovekSetVar(I, "a", "x"));
    EXPECT_EQ("set_var: Bad variable type 'a' (type array) at level 0 in root\r\n", errorMsg());
    EXPECT_EQ(0, dovekUnsetVar(I, "a"));
    EXPECT_EQ(0, dovekUnsetVar(I, "d"));
    EXPECT_EQ(0, dovekCreateConst(I, "c", "1", 1, 0));
    dovekVar* c = dovekGetVar(I, "c", -1);
    EXPECT_TRUE(c->is_constant && c->is_protected);
    EXPECT_EQ(1, dovekCreateConst(I, "c", "2", 0, 0));
    EXPECT_EQ("const: Variable 'c' already exists at level 0 in root\r\n", errorMsg());
    EXPECT_EQ(0, dovekCreateConst(I, "c", nullptr, 0, 1));
    EXPECT_STREQ("", c->val);
    EXPECT_FALSE(c->is_protected);
    EXPECT_EQ(0, dovekSetVar(I, "c", "3"));  // the set engine, not this routine, refuses
}

TEST_F(CoreVars, ValueClassesAndTypeNames) {
    struct {
        const char* v;
        const char* cls;
    } cases[] = {{"", "empty"},          {"1.5", "float"},       {"-.5", "float"},
                 {"0x1F", "hexint"},     {"0x", "hexint"},       {"&HfF", "hexint"},
                 {"&b101", "binary"},    {"0o17", "octal"},      {"2147483647", "integer"},
                 {"-2147483648", "integer"}, {"2147483648", "int64"}, {"  42", "integer"},
                 {"{a b}", "list"},      {"1e5", "sci"},         {"1e+", "sci"},
                 {"abc", "string"},      {"1.2.3", "string"},    {"0x1G", "string"}};
    char out[256];
    for (auto& c : cases) {
        ASSERT_EQ(1, dovekValueType(c.v, out, sizeof out));
        EXPECT_STREQ(c.cls, out) << "'" << c.v << "'";
    }
    EXPECT_EQ(0, dovekValueType("x", out, 255));
    EXPECT_STREQ("dictionary", dovekTypeName(VT_DICT));
    EXPECT_STREQ("error", dovekTypeName(11));
    EXPECT_STREQ("error", dovekTypeName(-1));
    EXPECT_EQ(1, dovekIsArrayRef("$a(1)"));
    EXPECT_EQ(0, dovekIsArrayRef("a()"));
    EXPECT_EQ(1, dovekIsArrayRef("a()x)"));
    EXPECT_EQ(0, dovekIsArrayRef("1(2)"));
}

}  // namespace
