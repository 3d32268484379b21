// Script evaluation, the in-place setters and text builders, variable inspection, the is_
// tests and the command line with load and run, on a fresh interpreter with every command.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "commands/language/script.h"
#include "core/dovek.h"
#include "support/strings.h"
#include "tests/unit/harness.h"

namespace {

using namespace dovektest;

struct Case {
    const char* script;
    int code;
    const char* result;
};

class ScriptCmds : public ::testing::Test, public Interp {
public:
    ScriptCmds() : Interp(initWithStartupVars) {}
    void SetUp() override { _option_autoexec = 0; }
    void runTable(const Case* cases, size_t n) {
        for (size_t i = 0; i < n; i++) {
            SCOPED_TRACE(cases[i].script);
            EXPECT_EQ(cases[i].code, eval(cases[i].script));
            EXPECT_EQ(cases[i].result, result());
        }
    }
};
#define RUN_TABLE(c) runTable(c, sizeof(c) / sizeof(c[0]))

// Standard input read from a given text (or at its end) while it lives.
class StdinFrom {
public:
    explicit StdinFrom(const std::string& text) : saved_(dup(0)) {
        FILE* f = tmpfile();
        fwrite(text.data(), 1, text.size(), f);
        fflush(f);
        lseek(fileno(f), 0, SEEK_SET);
        dup2(fileno(f), 0);
        fclose(f);
    }
    ~StdinFrom() {
        dup2(saved_, 0);
        close(saved_);
    }

private:
    int saved_;
};

TEST_F(ScriptCmds, EvalExpandDot) {
    static const Case cases[] = {
        {"eval {set x 1}; set x", 0, "1"},
        {"eval {}", 0, ""},
        {"eval \"{set y 2}z\"; set y", 0, "2"},   // text after the pair is dropped
        {"eval {{set z 3}} {; set z}", 0, "3"},
        {"eval \"{set q 4\"", 0, ""},             // unclosed: nothing
        {"eval set w 5", 0, "5"},
        {"eval {error boom}", 1, "boom"},
        {"catch {eval {return r}} m; set m", 0, "r"},
        {"expand {set e 6}", 0, "6"},
        {". hello", 0, "h"},
        {". {}", 0, ""},
        {"set v world; . v -var", 0, "w"},
        {". nov -var", 0, "n"},
        {"eval", 6, ""},
    };
    Capture cap;
    RUN_TABLE(cases);
}

TEST_F(ScriptCmds, InterpRunsAChildAndComesBack) {
    StdinFrom input("");
    Capture cap;
    static const Case cases[] = {
        {"interp {set x 1; exit}", 0, "1"},
        {"set x", 1, ""},                           // the child's x stayed in the child
        {"interp {error boom}", 1, "boom"},
        {"catch {error again} m; set m", 0, "again"},
        {"set v 7; interp {error $v} -var v", 1, "7"},
        {"interp {} -var nosuch", 1, ""},
    };
    RUN_TABLE(cases);
    EXPECT_EQ(I, _pglobal_interp);
    // With standard input at its end the child's command line ends at once.
    EXPECT_EQ(0, eval("interp {}"));
    EXPECT_EQ(0, eval("interp"));
    EXPECT_NE(std::string::npos, cap.text().find("interp: Variable 'nosuch' not found"));
}

TEST_F(ScriptCmds, Setters) {
    static const Case cases[] = {
        {"set s ----------; setc s abc", 0, "3"},
        {"set s", 0, "---abc----"},
        {"setl s AB", 0, "2"},
        {"set s", 0, "AB-abc----"},
        {"setr s XY", 0, "2"},
        {"set s", 0, "AB-abc--XY"},
        {"setc s 12345 2; set s", 0, "AB-a12--XY"},
        {"setr s 0123456789abc; set s", 0, "0123456789"},
        {"set e {}; setc e abc", 0, "0"},
        {"setl e abc", 1, ""},
        {"set s hello; mid s XY 2", 0, "2"},
        {"set s", 0, "hXYlo"},
        {"mid s XY 6", 1, ""},
        {"set s", 0, "hXYlo"},
        {"mid s XYZ 4", 0, "2"},
        {"set s", 0, "hXYXY"},
        {"set r keep; mid s XY 3 0; set r", 0, "keep"},
        {"mid nosuch a 1", 1, ""},
        {"setc s", 6, ""},
    };
    Capture cap;
    RUN_TABLE(cases);
    std::string out = cap.text();
    EXPECT_NE(std::string::npos, out.find("setl: Target string is empty at level 0 in root"));
    EXPECT_NE(std::string::npos,
              out.find("mid: Bounds error. Insert position 6 in string length 5 at level 0"));
    EXPECT_NE(std::string::npos, out.find("mid: Variable 'nosuch' not found"));
}

// Edits through a link reach the variable that a read shows; a struct's values are
// addresses and are never overwritten.
TEST_F(ScriptCmds, SettersThroughLinksAndOnStructs) {
    Capture cap;
    ASSERT_EQ(0, eval("proc edit {n} {upvar $n v; setc v XY; setl v A; setr v Z; mid v Q 3}\n"
                      "set line ........; edit line; set line"));
    EXPECT_EQ("A.QXY..Z", result());
    ASSERT_EQ(0, eval("set a(1) -----; proc el {} {upvar a(1) e; setl e ab}; el; set a(1)"));
    EXPECT_EQ("ab---", result());
    ASSERT_EQ(0, eval("struct rec {f 8}; new rec r"));
    std::string field = var("r.f"), root = var("r");
    EXPECT_EQ(1, eval("setc r.f abc"));
    EXPECT_EQ(1, eval("setl r abc"));
    EXPECT_EQ(1, eval("setr r.f abc"));
    EXPECT_EQ(field, var("r.f"));
    EXPECT_EQ(root, var("r"));
    EXPECT_NE(std::string::npos, cap.text().find("setc: Can't assign to variable r.f of type field"));
}

TEST_F(ScriptCmds, Builders) {
    static const Case cases[] = {
        {"makestr 5 *", 0, "*****"},
        {"makestr 3 --", 0, "   "},
        {"makestr 0", 0, " "},
        {"makestr 2 xyz", 0, "xx"},
        {"makestr 2 - made; set made", 0, "--"},
        {"wrap {aaaa bbbb cccc} 8 | -wordwrap", 0, "aaaa|bbbb|cccc"},
        {"wrap {aaaa bbbb cccc} 9 | -wordwrap", 0, "aaaa|bbbb cccc"},
        {"wrap abcdefgh 3 |", 0, "abc|def|gh"},
        {"wrap abcdefgh 4 | -indent 2", 0, "abcd|  ef|  gh"},
        {"wrap abcdefgh 4 | -indent 4", 1, ""},
        {"wrap abc 0 |", 0, "a|b|c"},
        {"wrap \"ab\ncd\" 9 | -wordwrap -crlf", 0, "ab \r\ncd"},
        {"wrap \"ab\r\ncd\" 9 | -wordwrap -crlf", 0, "ab \r\ncd"},
        {"wrap \"abc\ncd\" 3 | -wordwrap -crlf", 0, "abc| \r\ncd"},
        {"wrap \"ab\rcd\" 9 | -wordwrap -crlf", 0, "abcd"},
        {"wrap \"ab\ncd\" 9 | -wordwrap", 0, "ab\ncd"},
        {"addslash c:/dir -unix", 0, "c:/dir/"},
        {"addslash c:/dir/", 0, "c:/dir/"},
        {"addslash dir", 0, "dir\\"},
        {"addslash {} -separator :", 0, ":"},
        {"set p /x; addslash p -var -unix; set p", 0, "/x/"},
        {"addslash newp -var -unix; set newp", 0, "/"},
        {"unwrap { {a b} }", 0, "a b"},
        {"unwrap {{a} {b}}", 0, "a} {b"},
        {"unwrap {{}}", 0, ""},
        {"unwrap x", 0, "x"},
        {"escape {a$b[c]{d}\\e}", 0, "a\\$b\\[c\\]\\{d\\}\\\\e"},
        {"escape a b", 6, ""},
        {"unescape {a\\tb\\q\\\\}", 0, "a\tbq\\"},
        {"unescape", 6, ""},
        {"set x 7; set y 8; subst -novariables {$x [set y]}", 0, "$x 8"},
        {"subst {$x [set y]} -nocommands", 0, "7 [set y]"},
        {"set t {a\\tb}; subst {<${t}>}", 0, "<a\tb>"},
        {"subst -nobackslashes {<${t}>}", 0, "<a\\tb>"},
        {"subst {a\\tb}", 0, "a\\tb"},
        {"subst {$nosuch}", 0, ""},
    };
    Capture cap;
    _option_escape = 1;
    RUN_TABLE(cases);
    EXPECT_NE(std::string::npos, cap.text().find("wrap: Error: Indent >= wrap width"));
}

TEST_F(ScriptCmds, MakestrHandsItsBufferToAVariable) {
    ASSERT_EQ(0, eval("set buf x; makestr 4 NUL buf"));
    dovekVar* v = dovekGetVar(I, "buf", -1);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(4, v->size);
    EXPECT_EQ(0, memcmp(v->val, "\0\0\0\0", 5));
    EXPECT_EQ(1, eval("set a(1) x; makestr 2 y a"));
}

TEST_F(ScriptCmds, IsTests) {
    static const Case cases[] = {
        {"is_mod 10 5", 0, "1"},
        {"is_mod 10 3", 0, "0"},
        {"is_mod 10 0", 0, "0"},
        {"is_mod -9223372036854775808 -1", 0, "1"},
        {"set r keep; is_mod 10 0 {set r no}", 0, "keep"},  // result untouched
        {"is_mod 10 5 {error x}", 0, "1"},
        {"is_mod 10 3 {error x}", 0, "0"},
        {"is_empty missing", 0, "1"},
        {"is_empty {}", 0, "1"},
        {"set a(1) x; is_empty a", 0, "0"},
        {"set a(2) {}; is_empty a(2)", 0, "1"},
        {"is_empty a(9)", 0, "0"},
        {"set e {}; is_empty e", 0, "1"},
        {"is_set a(1)", 0, "1"},
        {"is_set A(1)", 0, "0"},
        {"is_set a b", 0, "0"},
        {"set ab 1; is_set a b", 0, "1"},
        {"is_const pi", 0, "1"},
        {"is_const ab", 0, "0"},
        {"is_null {}", 0, "1"},
        {"is_null x", 0, "0"},
        {"is_numeric 1,5 -comma", 0, "1"},
        {"is_numeric 1,5", 0, "0"},
        {"is_numeric {}", 0, "0"},
        {"is_numeric +-", 0, "1"},
        {"is_numeric 1.2.3", 0, "0"},
        {"is_proc set", 0, "0"},
        {"proc myproc {} {}; is_proc myproc", 0, "1"},
        {"is_static pi", 0, "1"},
        {"is_static ab", 0, "0"},
        {"is_array a", 0, "1"},
        {"is_array ab", 0, "0"},
        {"is_pointer {}", 0, "0"},
        {"is_pointer ab", 0, "0"},
        {"is_pointer nosuch", 1, ""},
        {"is_alpha {}", 0, "0"},
        {"is_digit 123", 0, "1"},
        {"is_digit 12a", 0, "0"},
        {"is_alpha \xE9", 0, "0"},
        {"is_upper AB", 0, "1"},
        {"is_xdigit 0fA", 0, "1"},
        {"is_space { }", 0, "1"},
        {"is_punct !?", 0, "1"},
        {"is_alnum a1", 0, "1"},
        {"is_lower ab", 0, "1"},
        {"set w abc; is_alpha w -var", 0, "1"},
        {"is_alpha nosuchvar -var", 0, "0"},
        {"set r keep; is_alpha a -var", 1, "keep"},
        {"is_mod 1", 6, ""},
    };
    Capture cap;
    RUN_TABLE(cases);
    EXPECT_NE(std::string::npos, cap.text().find("is_pointer: Variable 'nosuch' not found"));
}

TEST_F(ScriptCmds, TypeAndVarname) {
    static const Case cases[] = {
        {"type 12", 0, "integer"},
        {"type abc", 0, "string"},
        {"type 1.5", 0, "float"},
        {"type {}", 0, "empty"},
        {"const c 1; type c", 0, "const"},
        {"set a(1) x; type a", 0, "array"},
        {"type pi", 0, "const"},
        {"set n 5; type n", 0, "integer"},
        {"type n -var", 0, "integer"},
        {"type nosuch -var", 0, "undefined"},
        {"type ::n", 0, "integer"},
        {"varname ::a(1)", 0, "a"},
        {"varname b", 0, "b"},
        {"varname {}", 0, ""},
        {"varname", 6, ""},
    };
    Capture cap;
    RUN_TABLE(cases);
}

TEST_F(ScriptCmds, VarsListsCountsAndPrints) {
    Capture cap;
    ASSERT_EQ(0, eval("set x 1; set {a b} 2; vars -const -list"));
    std::string consts = result();
    EXPECT_NE(std::string::npos, consts.find("pi"));
    EXPECT_NE(std::string::npos, consts.find("argc"));
    EXPECT_EQ(std::string::npos, consts.find(" x"));
    ASSERT_EQ(0, eval("vars -list"));
    EXPECT_EQ("{a b} x tcl_cgi autoexec_ran", result());
    ASSERT_EQ(0, eval("vars X* -list"));
    EXPECT_EQ("x", result());
    ASSERT_EQ(0, eval("set averyveryverylongvariablename 12345678901234567890; "
                      "set long [makestr 80 a]; vars -quiet"));
    EXPECT_EQ("6", result());
    EXPECT_EQ("", cap.text());
    ASSERT_EQ(0, eval("vars"));
    EXPECT_EQ("6", result());
    ASSERT_EQ(0, eval("vars nomatch"));
    EXPECT_EQ("0", result());
    std::string out = cap.text();
    EXPECT_NE(std::string::npos, out.find("\r\nDefined variables at level 0\r\n" + std::string(75, '-') + "\n"));
    EXPECT_NE(std::string::npos, out.find("integer   x                    1" + std::string(47, ' ') + "\r\n"));
    EXPECT_NE(std::string::npos, out.find("int64     averyveryverylongva..12345678901234567890"));
    EXPECT_NE(std::string::npos, out.find("string    long                 " + std::string(46, 'a') + "..\r\n"));
    EXPECT_NE(std::string::npos, out.find("Defined variables matching 'nomatch' at level 0\r\n"));
    EXPECT_NE(std::string::npos, out.find("<no matches found> (try: vars -const)\r\n"));
    ASSERT_EQ(0, eval("proc p {} {set loc 1; vars -list}; p"));
    EXPECT_EQ("loc", result());
}

TEST_F(ScriptCmds, WalkPrintsWholeAddresses) {
    Capture cap;
    ASSERT_EQ(0, eval("set r keep; proc p {} {set a 1; set b 2; set c 3; walk 2}; p; set r"));
    EXPECT_EQ("keep", result());
    std::string out = std::regex_replace(cap.text(), std::regex("0x[0-9a-f]+"), "ADDR");
    EXPECT_EQ("walk: Level 1\r\n\r\n    Type Address   Name                    Value\r\n" +
                  std::string(75, '-') + "\n" +
                  "    auto ADDR c                      '3'\r\n"
                  "    auto ADDR b                      '2'\r\n\r\n",
              out);
    dovekVar* any = dovekGetVar(I, "r", -1);
    char address[32];
    snprintf(address, sizeof address, "0x%lx", (unsigned long)(uintptr_t)any);
    Capture again;
    ASSERT_EQ(0, eval("walk"));
    EXPECT_NE(std::string::npos, again.text().find(address));
}

class ScriptFiles : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        std::filesystem::current_path(dir_);
    }
};

TEST_F(ScriptFiles, ArgumentsOptionsAndErrors) {
    Interp in(initWithStartupVars);
    _option_autoexec = 0;
    spit(at("inc.tcl"),
         "#define GREETING hello\n"
         "set g GREETING\nset seen \"$argc|$argv(0)|$argv(2)|[escape $argv(3)]|$g\"\n"
         "return done\n");
    spit(at("empty.tcl"), "");
    Capture cap;
    ASSERT_EQ(0, in.eval("proc on_error {} {set ::ran 1}; set ::errorMsg none"));
    _option_preprocessor = 0;
    _option_escape = 0;
    ASSERT_EQ(0, in.eval("source inc.tcl a b {x$y}"));
    EXPECT_EQ("done", in.result());
    EXPECT_EQ("4|inc.tcl|b|x\\\\\\$y|hello", in.var("seen"));
    EXPECT_EQ(0, _option_preprocessor);
    EXPECT_EQ(1, _option_escape);
    EXPECT_EQ("1", in.var("argc"));  // the caller's arguments are back
    EXPECT_EQ("<none>", in.element("argv", "1"));
    EXPECT_EQ("none", in.errorMsg());
    EXPECT_EQ("<none>", in.var("ran"));
    EXPECT_EQ(std::filesystem::canonical(at("inc.tcl")).string(), _global_script_path);

    EXPECT_EQ(1, in.eval("source missing.tcl"));
    EXPECT_EQ(0u, in.errorMsg().find("source: File 'missing.tcl' not found at level 0 in root"));
    EXPECT_EQ(0, _option_preprocessor);
    EXPECT_EQ(1, in.eval("source empty.tcl"));
    EXPECT_EQ(0u, in.errorMsg().find("eval: Error reading file 'empty.tcl' at level 0"));
    EXPECT_EQ(1, in.eval(("source " + std::string(300, 'n')).c_str()));
    EXPECT_EQ(0u, in.errorMsg().find("eval: Error reading file 'nnnn"));
}

TEST_F(ScriptFiles, ErrorsInsideAndFramesWithoutArguments) {
    Interp in(initWithStartupVars);
    _option_autoexec = 0;
    spit(at("fail.tcl"), "set ::inner $argc\nerror broken\n");
    Capture cap;
    EXPECT_EQ(1, in.eval("source fail.tcl a"));
    EXPECT_EQ("broken", in.result());
    EXPECT_EQ("2", in.var("inner"));
    EXPECT_EQ("1", in.var("argc"));
    // A procedure's frame has no argc: the file's stay there.
    ASSERT_EQ(0, in.eval("proc p {} {catch {source fail.tcl x y}; set argc}; p"));
    EXPECT_EQ("3", in.result());
}

TEST_F(ScriptFiles, CommandLineThroughAPipe) {
    Interp in(initWithStartupVars);
    _option_autoexec = 1;
    copystr(_global_cli_prompt, "$g", 256);
    std::string longLine = "set long " + std::string(5000, 'x') + "\n";
    StdinFrom input("puts a\\tb\n\nset v 12\n" + longLine + "string length $long\nexit 3\nputs never\n");
    Capture cap;
    EXPECT_EQ(3, dovekCommandLineLoop(in.I, _global_host_name, _global_cli_prompt));
    std::string out = cap.text();
    EXPECT_EQ("> Note: Backslash escapes are disabled in the CLI with autoexec ON + escape OFF\n"
              "a\\tb\r\n[0:ok]\r\n"
              "> [0:ok]\r\n"
              "> [0:ok]\r\n"
              "> [0:ok]\r\n"
              "> [0:ok]\r\n"
              "> ",
              out);
    EXPECT_EQ(std::string(5000, 'x'), in.var("long"));
}

TEST_F(ScriptFiles, CommandLineEndsAtEndOfInputWithTheLastValue) {
    Interp in(initWithStartupVars);
    _option_autoexec = 0;
    _option_console_echo = 1;
    copystr(_global_cli_prompt, "", 256);
    StdinFrom input("error bad\nprompt {$c$s$f$l$h$n$_}\nset v 12\n");
    Capture cap;
    _option_escape = 1;
    EXPECT_EQ(12, dovekCommandLineLoop(in.I, _global_host_name, _global_cli_prompt));
    EXPECT_EQ(1, _option_escape);  // put back
    std::string out = cap.text();
    EXPECT_NE(std::string::npos, out.find("Dovek> "));
    EXPECT_NE(std::string::npos, out.find("[1:error]\r\n")) << out;
    EXPECT_NE(std::string::npos, out.find("( )<\n 12\r\n[0:ok]\r\n")) << out;
}

// `cli` runs the command line on standard input: the loop's value 5 is not 0, so the command
// answers 1; without input it ends at once instead of waiting.
TEST_F(ScriptFiles, CliRunsTheCommandLineAndEndsAtEndOfInput) {
    Interp in(initWithStartupVars);
    {
        StdinFrom input("set x 5\nexit\n");
        Capture cap;
        EXPECT_EQ(1, in.eval("cli"));
    }
    EXPECT_EQ("5", in.var("x"));
    StdinFrom nothing("");
    Capture cap;
    EXPECT_EQ(0, in.eval("cli"));
}

TEST_F(ScriptFiles, PromptFormats) {
    Interp in(initWithStartupVars);
    in.I->cmd_counter = 41;
    EXPECT_EQ("h>41", owned(dovekCommandLinePrompt(in.I, "", "$hh$g$k")));
    EXPECT_EQ("Dovek>", owned(dovekCommandLinePrompt(in.I, "", "")));
    // "$t" becomes the time through the $-macros; "$p" the current folder.
    std::string timed = owned(dovekCommandLinePrompt(in.I, "", "$t|$p"));
    EXPECT_TRUE(std::regex_match(timed, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}\\|.*"))) << timed;
    EXPECT_EQ(std::filesystem::current_path().string(), timed.substr(9));
    ASSERT_EQ(0, in.eval("prompt {$g$g}"));
    EXPECT_STREQ("$g$g", _global_cli_prompt);
    ASSERT_EQ(0, in.eval("prompt x -reset"));
    EXPECT_STREQ("$u@$h$s$k$g", _global_cli_prompt);
}

TEST_F(ScriptFiles, LoadAndRun) {
    Interp in(initWithStartupVars);
    _option_autoexec = 0;
    spit(at("demo.tcl"), "set ::ran \"$argc $argv(0) [escape $argv(2)] $argv0\"\n\n");
    spit(at("plain.tcl"), "set ::plain 1\n  \r\n");
    spit(at("bad.tcl"), "set x {\n");
    spit(at("nested.tcl"), "run\n");
    Capture cap;
    static const Case cases[] = {
        {"load", 0, ""},
        {"run", 1, ""},
        {"load plain", 0, ""},
        {"load plain -quiet text; set text", 0, "set ::plain 1"},
        {"load bad", 1, "set ::plain 1"},
        {"run", 1, "set ::plain 1"},
        {"set keep 1; run plain.tcl; set ::plain", 0, "1"},
        {"run demo.tcl a {b$c}; set ::ran", 0, "3 demo.tcl b\\\\\\$c demo.tcl"},
        {"run nested.tcl", 0, ""},
        {"load -clear", 0, ""},
        {"load", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(c.code, in.eval(c.script));
        if (c.code == 0 && *c.result) {
            EXPECT_EQ(c.result, in.result());
        }
    }
    EXPECT_EQ("<none>", in.var("keep"));
    // A name too long for the script path is refused whole, never opened cut.
    EXPECT_EQ(1, in.eval(("load " + std::string(300, 'n')).c_str()));
    EXPECT_EQ(0u, in.errorMsg().find("load: Error reading source file 'nnnn"));
    // run's "/" to "\" still opens the file here.
    std::filesystem::create_directory(at("sub"));
    spit(at("sub/inner.tcl"), "set ::inner ok\n");
    EXPECT_EQ(0, in.eval("run sub/inner.tcl"));
    EXPECT_EQ("ok", in.var("inner"));
    std::string out = cap.text();
    EXPECT_EQ(0u, out.find("No script loaded\r\nNo script loaded\r\nLoaded plain.tcl OK 13 byte(s)\r\n"));
    EXPECT_NE(std::string::npos, out.find("load: Error preprocessing file 'bad.tcl'"));
    EXPECT_NE(std::string::npos, out.find("run: A script is running. [run] is blocked."));
    EXPECT_EQ(std::string::npos, out.find("Loaded plain.tcl OK 13 byte(s)\r\nLoaded"));
}

}  // namespace
