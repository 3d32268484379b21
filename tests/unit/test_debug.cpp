// Raw addresses over the checked-memory registry (records, value texts, struct blocks),
// goto_block's result codes, and the debugging commands that a golden cannot check: the
// trace log's file, dumps of memory whose addresses change from run to run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "core/dovek.h"
#include "core/memcheck.h"
#include "tests/unit/harness.h"

namespace {

using dovektest::CommandsTest;
using dovektest::ScriptRun;

// ---- The registry: live records and value-text regions ---------------------------------

TEST(DebugMemcheck, RecordsAreLiveFromCreationToRelease) {
    dovektest::Interp in;
    dovekVar* v = dovekNewVar(in.I->callframe, "v", "abc");
    ASSERT_NE(nullptr, v);
    uintptr_t at = reinterpret_cast<uintptr_t>(v);
    EXPECT_EQ(v, dovekMemLiveRecord(at));
    EXPECT_EQ(nullptr, dovekMemLiveRecord(at + 1));
    ASSERT_EQ(1, dovekDetachVar(in.I->callframe, v));
    dovekFreeVar(v);
    EXPECT_EQ(nullptr, dovekMemLiveRecord(at));
}

TEST(DebugMemcheck, ValueTextRegionFollowsItsText) {
    dovektest::Interp in;
    dovekVar* v = dovekNewVar(in.I->callframe, "v", "abcdef");
    ASSERT_EQ(1, dovekMemRegisterValText(v));
    uintptr_t at = reinterpret_cast<uintptr_t>(v->val);
    EXPECT_EQ(v, dovekMemValTextAt(at + 3));
    EXPECT_EQ(7u, dovekMemReadableAt(at));
    // Writes keep the terminator: the last writable byte is the text's last.
    EXPECT_EQ(6u, dovekMemWritableAt(at));
    EXPECT_EQ(0, dovekMemWrite(at + 4, "xyz", 3));
    EXPECT_EQ(1, dovekMemWrite(at + 4, "xy", 2));
    EXPECT_STREQ("abcdxy", v->val);
    // The same block keeps a shorter text: the region shrinks with it.
    ASSERT_EQ(0, dovekAssignVal(v, "ab"));
    ASSERT_EQ(at, reinterpret_cast<uintptr_t>(v->val));
    EXPECT_EQ(3u, dovekMemReadableAt(at));
    EXPECT_EQ(0u, dovekMemReadableAt(at + 4));
    // A text that another command swaps in behind the core's back is not followed either.
    char* old = v->val;
    v->val = strdup("a much longer text than the block held before");
    free(old);
    EXPECT_EQ(nullptr, dovekMemValTextAt(at));
    EXPECT_EQ(0u, dovekMemReadableAt(at));
    // Released with its record.
    ASSERT_EQ(1, dovekMemRegisterValText(v));
    uintptr_t again = reinterpret_cast<uintptr_t>(v->val);
    dovekDetachVar(in.I->callframe, v);
    dovekFreeVar(v);
    EXPECT_EQ(0u, dovekMemReadableAt(again));
}

TEST(DebugMemcheck, ClampedReadFillsPastTheBlockWithZeros) {
    char* b = static_cast<char*>(dovekMemAlloc(3, nullptr));
    ASSERT_NE(nullptr, b);
    memcpy(b, "ABC", 3);
    unsigned char out[8];
    memset(out, 0xEE, sizeof out);
    uintptr_t at = reinterpret_cast<uintptr_t>(b);
    ASSERT_EQ(1, dovekMemReadClamped(out, at + 1, 8));
    EXPECT_EQ('B', out[0]);
    EXPECT_EQ('C', out[1]);
    for (int i = 2; i < 8; i++) EXPECT_EQ(0, out[i]) << i;
    EXPECT_EQ(0, dovekMemReadClamped(out, at + 3, 1));  // starts past the end
    EXPECT_EQ(1, dovekMemFreeBlock(b));
    EXPECT_EQ(0, dovekMemReadClamped(out, at, 1));
}

// ---- Raw address commands -----------------------------------------------------------------

class Pointers : public CommandsTest {
protected:
    ScriptRun run(const std::string& script) { return evalCaptured(script.c_str()); }
};

TEST_F(Pointers, RecordAddressesRoundTripAndGoneRecordsAreRefused) {
    ASSERT_EQ(0, eval("set v hello; set p [addressof v]"));
    EXPECT_EQ("hello", run("ofaddress $p").result);
    EXPECT_EQ("hello", run("ofaddress p").result);
    EXPECT_EQ("hello", run("ofaddress $p -string").result);

    ScriptRun r = run("ofaddress 12345");
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.out.find("Exception in 'ofaddress'")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("(dereferencing)")) << r.out;

    // Unset with no record made in between: the address names nothing live any more.
    std::string p = var("p");
    dovekUnsetVar(I, "v");
    r = run(("ofaddress " + p).c_str());
    EXPECT_EQ(1, r.code) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("(dereferencing)")) << r.out;

    r = run("ofaddress -5");
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.out.find("ofaddress: Invalid address '-5' at level 0 in root"));
    EXPECT_EQ(1, run("const k 1; addressof k").code);
}

TEST_F(Pointers, SetbThroughStructFields) {
    ASSERT_EQ(0, eval("struct s {a 1 n 4 t 3}"));
    struct Case {
        const char* write;
        const char* check;
        const char* want;
    } cases[] = {
        {"setb s.n 0xFFFFFFFF", "ofaddressb s.n 4", "-1"},
        {"setb s.n 0", "ofaddressb s.n 4", "0"},          // no digits after the 0: all four
        {"setb s.n 0xFF", "ofaddressb s.n 4", "255"},     // one byte
        {"setb s.n 0x1234", "ofaddressb s.n 4", "4660"},  // two bytes
        {"setb s.n 65", "ofaddressb s.n 4", "65"},        // decimal: the field's four bytes
        {"setb s.t hello -value", "-> s.t", "hel"},       // text up to the field's width
        {"setb s.a 0x41", "ofaddressb s.a 1", "65"},
        {"setb s.a 0x41", "ofaddressb s.a 2", "16705"},   // with the next field's first byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        ScriptRun w = run(c.write);
        EXPECT_EQ(0, w.code) << w.out;
        ScriptRun r = run(c.check);
        EXPECT_EQ(0, r.code) << r.out;
        EXPECT_EQ(c.want, r.result);
    }
    // The one-byte write left the upper bytes of the -1 alone.
    ASSERT_EQ(0, eval("setb s.n 0xFFFFFFFF; setb s.n 0x00"));
    EXPECT_EQ("-256", run("ofaddressb s.n 4").result);
    EXPECT_EQ("1", run("== [addressofb s] $s").result);

    ScriptRun r = run("setb q 5");
    EXPECT_EQ(1, r.code);
    EXPECT_EQ("0", r.result);
    EXPECT_NE(std::string::npos,
              r.out.find("setb: Failed to dereference address '5' (5) for var 'q' at level 0 in root"))
        << r.out;
}

TEST_F(Pointers, ValueTextsAreBoundedAndForgottenWithTheirText) {
    // Reference mode writes into the source's own text and keeps its terminator.
    ScriptRun r = run("set v 65; setb q v");
    EXPECT_EQ(0, r.code) << r.out;
    EXPECT_EQ("A", var("v"));
    EXPECT_EQ("A", r.result);
    EXPECT_EQ("65", run("ofaddressb q").result);

    // The pointer and the source one record: refused before anything is freed or written.
    r = run("setb q q");
    EXPECT_EQ(1, r.code);
    EXPECT_EQ("0", r.result);
    EXPECT_NE(std::string::npos, r.out.find("Failed to dereference address 'q'")) << r.out;

    // A struct can be neither the source nor, through a field, the pointer.
    ASSERT_EQ(0, eval("struct s {a 4}"));
    std::string before = var("s.a");
    EXPECT_EQ(1, run("setb q s").code);
    EXPECT_EQ(1, run("setb s.a v").code);
    EXPECT_EQ(before, var("s.a"));

    ASSERT_EQ(0, eval("set w abc; set a [strptr w]"));
    EXPECT_EQ("abc", run("ofaddressb $a").result);
    dovekUnsetVar(I, "w");
    for (const char* refused : {"ofaddressb $a", "ofaddressb 4096", "dumpmem 4096"}) {
        r = run(refused);
        EXPECT_EQ(1, r.code) << refused;
        EXPECT_NE(std::string::npos, r.out.find("Exception in '")) << refused << r.out;
    }
    // dumpmem refused shows the exception and nothing of the dump.
    r = run("dumpmem 4096");
    EXPECT_EQ(std::string::npos, r.out.find("Memory Dump")) << r.out;

    // Value mode through a pointer into a text: eight bytes cut before the terminator.
    ASSERT_EQ(0, eval("set t 65535; setb p t"));
    EXPECT_EQ("\xFF\xFF", var("t"));
    r = run("setb p 4702111234474983745");  // eight bytes "A"
    EXPECT_EQ(0, r.code) << r.out;
    EXPECT_EQ("AA", var("t"));
    // Widths 3, 5, 6 and 7 take eight bytes, which a pointer setb made (size 0) refuses.
    EXPECT_EQ(1, run("setb p 0x414141").code);
    EXPECT_EQ("AA", var("t"));

    r = run("set z 0; ofaddressb z");
    EXPECT_EQ(0, r.code);
    EXPECT_EQ("", r.result);
    r = run("ofaddressb 0");
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.out.find("'0' resolves to NULL address")) << r.out;
}

TEST_F(Pointers, DumpmemRowsAndTheirEnd) {
    ASSERT_EQ(0, eval("set v abcdefghi"));
    ScriptRun r = run("dumpmem [strptr v] 9");
    EXPECT_EQ(0, r.code) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("\t61 62 63 64 65 66 67 68   abcdefgh\r\n")) << r.out;
    // Ten bytes live (the terminator included): the rest of the row stays blank.
    EXPECT_NE(std::string::npos, r.out.find("\t69 00                     i.      \r\n")) << r.out;
    r = run("dumpmem [strptr v] 0");
    EXPECT_EQ(std::string::npos, r.out.find("61 62")) << r.out;
    r = run("dumpmem [strptr v] 1000");
    EXPECT_EQ(std::string::npos, r.out.find("\t   ")) << r.out;  // no row past the block
}

// ---- goto_block ---------------------------------------------------------------------------

TEST_F(CommandsTest, GotoBlockCodeTable) {
    ASSERT_TRUE(addCommands({{"code", dovektest::cmdCode}}));
    struct Case {
        const char* block;
        int code;
        bool reached;
    } cases[] = {
        {"a {code 7 c} b {set reached 1} c {}", 0, false},
        {"a {code 3} b {set reached 1}", 0, false},
        {"a {code 2} b {set reached 1}", 0, false},
        {"s {} gosub sub n {set reached 1; break} sub {code 2}", 0, true},
        {"s {} gosub sub n {set reached 1; break} sub {code 0}", 0, true},
        {"a {code 1} b {set reached 1}", 1, false},
        {"a {code 5} b {set reached 1}", 5, false},
        {"a {code 6} b {set reached 1}", 6, false},
        {"a {code 0} b {set reached 1}", 0, true},
        {"a {code 4} b {set reached 1}", 0, true},
        {"a {code 8} b {set reached 1}", 0, true},
        {"a {set reached 1} b {code 4}", 4, true},  // the last script's code
        {"a {set reached 1} b {code 8}", 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        dovekUnsetVar(I, "reached");
        std::string script = std::string("goto_block {") + c.block + "}";
        ScriptRun r = evalCaptured(script.c_str());
        EXPECT_EQ(c.code, r.code) << r.out;
        EXPECT_EQ(c.reached, var("reached") == "1");
    }
    ScriptRun r = evalCaptured("goto_block {one {goto two} two {set seen $this}}");
    EXPECT_EQ(0, r.code);
    EXPECT_EQ("two", var("seen"));
    r = evalCaptured("goto_block {a {goto zz}}");
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.out.find("goto: label 'zz' not found at level 0 in root"));
}

// ---- Debugging commands ---------------------------------------------------------------------

TEST_F(CommandsTest, AssertTestsTheVariableItWasGiven) {
    ScriptRun r = evalCaptured("assert 5 -var v");
    EXPECT_EQ(0, r.code) << r.out;
    EXPECT_EQ("1", r.result);
    EXPECT_EQ("<none>", var("v"));  // the temporary is gone
    r = evalCaptured("assert 0 -var v");
    EXPECT_EQ(1, r.code);
    EXPECT_EQ("assert: Assertion failed: '0' != '!= $v 0'\r\n", r.out);
    r = evalCaptured("set _ 1; assert 5");
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.out.find("Local variable '_' already exists")) << r.out;
}

TEST_F(CommandsTest, DumpShowsEveryRowOnAPipeAndTheStructBlock) {
    ASSERT_EQ(0, eval("set v xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"));
    ScriptRun r = evalCaptured("dump v");
    EXPECT_EQ(0, r.code);
    size_t rows = 0;
    for (size_t at = 0; (at = r.out.find("78 78 78 78 78 78 78 78 - ", at)) != std::string::npos; at++)
        rows++;
    EXPECT_EQ(3u, rows) << r.out;  // two whole rows and a part row of 8, blank past the data
    EXPECT_NE(std::string::npos, r.out.find("78 - " + std::string(24, ' ') + " xxxxxxxx" +
                                            std::string(8, ' ') + "\r\n"))
        << r.out;
    EXPECT_NE(std::string::npos, r.out.find("40 byte(s)")) << r.out;

    ASSERT_EQ(0, eval("struct s {a 2 b 2}; => s.b A"));
    r = evalCaptured("dump s");
    EXPECT_NE(std::string::npos, r.out.find("4 byte(s), 2 member(s)")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("00 00 41 00 ")) << r.out;

    r = evalCaptured("dump nosuch");
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.out.find("Variable 'nosuch' not found at level 0 in root"));
    r = evalCaptured("dump");
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.out.find("No script loaded")) << r.out;
}

// ---- The trace log --------------------------------------------------------------------------

class TraceLog : public dovektest::ScratchDirTest, public dovektest::Interp {
protected:
    TraceLog() : Interp(dovektest::initWithCommands) {}
    void SetUp() override {
        ScratchDirTest::SetUp();
        std::filesystem::current_path(dir_);
    }
};

TEST_F(TraceLog, LinesAreAppendedWithTheUtcTime) {
    dovektest::spit(at("trace.log"), "old\r\n");
    ScriptRun r = evalCaptured("trace add set; trace log enabled; set a 1; set b 2; trace log disabled");
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(std::string::npos, r.out.find("Exec")) << r.out;
    std::string log = dovektest::slurp(at("trace.log"));
    std::regex line("\"\\d{4}-\\d\\d-\\d\\d@\\d\\d:\\d\\d:\\d\\d\",\"set (a 1|b 2)\"\r\n");
    ASSERT_EQ(0u, log.find("old\r\n"));
    std::string rest = log.substr(5);
    std::smatch m;
    int lines = 0;
    while (std::regex_search(rest, m, line) && m.position(0) == 0) {
        rest = m.suffix();
        lines++;
    }
    EXPECT_EQ(2, lines) << log;
    EXPECT_EQ("", rest);

    // The time is universal time: a fixed clock gives a fixed text.
    plat::ManualClock clock(1000, (int64_t)1719795600 * 1000);  // 2024-07-01 01:00:00 UTC
    plat::Clock* was = plat::set_clock(&clock);
    char word[] = "x y";
    char* words[] = {word};
    dovekTraceLog("fixed.log", words, 1);
    plat::set_clock(was);
    EXPECT_EQ("\"2024-07-01@01:00:00\",\"x y\"\r\n", dovektest::slurp(at("fixed.log")));
}

TEST_F(TraceLog, AnUnwritableLogLosesTheLinesOnly) {
    // A folder in the log's place cannot be opened for appending, whoever runs the test
    // (a read-only folder stops only those who are not root).
    std::filesystem::create_directory(at("trace.log"));
    chmod(dir_.c_str(), 0555);
    ScriptRun r = evalCaptured("trace add set; trace log enabled; set a 1; set b 2");
    chmod(dir_.c_str(), 0755);
    EXPECT_EQ(0, r.code);
    EXPECT_EQ("2", var("b"));
    EXPECT_EQ("", r.out);
}

}  // namespace

namespace {

TEST_F(TraceLog, DumpListsOrEchoesTheLoadedScript) {
    dovektest::spit(at("s.dvk"), "proc hello {} {\r\n\r\n    puts hi\r\n}\r\n");
    ScriptRun r = evalCaptured(("load " + at("s.dvk")).c_str());
    ASSERT_EQ(0, r.code) << r.out;
    r = evalCaptured("dump -echo");
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(_global_script, r.result);
    EXPECT_EQ(0u, r.result.find("proc hello {} {\r\n\r\n    puts hi\r\n}"));
    // The lister: every line, the empty one included, and nothing waits on a pipe.
    r = evalCaptured("dump");
    EXPECT_EQ(0, r.code) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("puts")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("hello")) << r.out;
}

}  // namespace
