// The info command, with the Windows-version text and the network words it shares with the
// system information commands.
#include <regex>
#include <string>

#include "commands/system/sysinfo_cmds.h"
#include "script_fixture.h"

namespace {

class Info : public dovektest::ScriptTest {};

TEST_F(Info, WindowsVersionAndNetworkWords) {
    EXPECT_EQ("Windows Unknown Version [10.0.0] 64 bit", dovekWinVerString(false, false));
    // The name contains blanks, so as a list element it needs braces.
    EXPECT_EQ("{Windows Unknown Version} 10.0.0 64", run("info winver -list"));
    EXPECT_EQ("10.0", run("info winver -vernum"));
    EXPECT_EQ("10.0", run("info winver -vernum -truever"));
    // Even with a count of zero, the failures below name adapter #1, also when adapter 3 was asked
    // for. The plain hostname command reports under the name "info hostname".
    EXPECT_EQ("0", run("info adapter_count"));
    fails("info hostname", "info hostname: Failed for adapter #1 at level 0 in root\r\n");
    fails("hostname", "info hostname: Failed for adapter #1 at level 0 in root\r\n");
    fails("info ip_address 3", "info ip_address: Failed for adapter #1 at level 0 in root\r\n");
}

TEST_F(Info, InfoSummaryAndFixedWords) {
    // The summary and both executable words take their path from this variable, so it must be set
    // before they run.
    dovekSetVar(I, "exe_name", "/usr/bin/drawlet");
    std::string s = run("info");
    // The number of commands is left open. regex_match has to cover the whole string, so extra
    // text before or after would fail.
    std::regex shape(
        "Tcl Version\t1\\.27\r\nWindows:\tWindows Unknown Version \\[10\\.0\\.0\\] 64 bit\r\n"
        "Executable:\t/usr/bin/drawlet\r\nCommands:\t[0-9]+\r\n");
    EXPECT_TRUE(std::regex_match(s, shape)) << s;

    // IS_DLL is accepted in upper case, unlike MEMTOTAL further down. An empty script name gives
    // an empty result, whereas scriptpath gives a pair of braces.
    struct Case {
        const char* script;
        const char* result;
    } cases[] = {
        {"info patchlevel", "0"},         {"info tclversion", "1.27"},
        {"info is_dll", "0"},             {"info IS_DLL", "0"},
        {"info disks", "C"},              {"info disktype C", "3"},
        {"info script", ""},              {"info scriptpath", "{}"},
        {"info lib", "\\lib"},            {"info level", "0"},
        {"info frame x y", "0"},          {"info procname", ""},
        {"info executablename", "/usr/bin/drawlet"},
        {"info nameofexecutable", "/usr/bin/drawlet"},
        {"info exists exe_name", "1"},    {"info exists nosuch", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, run(c.script)) << c.script;

    // Memory and disk figures depend on the machine, so their form alone is checked: two decimals
    // for megabytes and percentages, a whole number above zero for the rest.
    EXPECT_TRUE(std::regex_match(run("info memtotal -mb"), std::regex("[0-9]+\\.[0-9]{2}")));
    EXPECT_TRUE(std::regex_match(run("info memavailvirtual"), std::regex("[1-9][0-9]*")));
    EXPECT_TRUE(std::regex_match(run("info mempercentfree"), std::regex("[0-9]+\\.[0-9]{2}")));
    EXPECT_TRUE(std::regex_match(run("info disksize C"), std::regex("[1-9][0-9]*")));
    // The fixed 4 and the 8, 9, A or B are the version and variant digits of a random UUID.
    EXPECT_TRUE(std::regex_match(
        run("info guid"),
        std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")));
    EXPECT_NE(run("info guid"), run("info guid"));
    fails("info MEMTOTAL", "info: Unknown argument 'MEMTOTAL' at level 0 in root\r\n");
    fails("info nosuch x", "info: Bad argument 'nosuch' at level 0 in root\r\n");
    run("info args");
    // A missing procedure name ends with DOVEK_STOP, unlike the code 1 checked for other failures.
    EXPECT_EQ(DOVEK_STOP, code);

    // Done last because the cases above need the variable. Without it, nameofexecutable leaves the
    // earlier result standing, while executablename gives an empty one.
    dovekUnsetVar(I, "exe_name");
    EXPECT_EQ("kept", run("set k kept; info nameofexecutable"));
    EXPECT_EQ("", run("info executablename"));
}

TEST_F(Info, InfoOnVariablesProceduresAndFrames) {
    // Inside a procedure both words list the arguments first, then the other variables in the
    // order they were set, not alphabetically. The name "y w" contains a blank and so comes back
    // in braces.
    run("proc p {a {b 5}} {set z 1; set {y w} 2; return \"[info vars] | [info locals]\"}");
    EXPECT_EQ("a b z {y w} | a b z {y w}", run("p 1"));
    run("set xa 1; set xb 2; set other 3");
    EXPECT_EQ("xa xb", run("info globals x*"));
    EXPECT_EQ("xa xb", run("info globals X* -nocase"));

    EXPECT_EQ("1", run("info default p b v"));
    EXPECT_EQ("5", var("v"));
    // An argument without a default returns 0 and also empties v, which still held 5 from the call
    // before.
    EXPECT_EQ("0", run("info default p a v"));
    EXPECT_EQ("", var("v"));
    EXPECT_EQ("0", run("info default nosuch a v"));
    run("info default p a");
    EXPECT_EQ(DOVEK_STOP, code);

    EXPECT_EQ("a b", run("info args p"));
    // The body comes back as written, with its bracketed commands not run.
    EXPECT_EQ("set z 1; set {y w} 2; return \"[info vars] | [info locals]\"", run("info body p"));
    fails("info args nosuch", "proc 'nosuch' not defined at level 0 in root\r\n");
    // A built-in command exists but has no body, so its message differs from that for an unknown
    // name.
    fails("info body set", "proc 'set' data is empty at level 0 in root\r\n");

    run("proc q {x} {return [info level 0]/[info level]/[info procname]}");
    // Level 0 gives the words of the current call, and level without a number gives the depth, 1
    // inside a procedure called from the top.
    EXPECT_EQ("q 7/1/q", run("q 7"));
    EXPECT_EQ("q", run("info procs q*"));
    EXPECT_EQ("urldecode urlencode", run("info commands url*"));
    // The message names 4 for a requested level of 5.
    fails("info level 5", "info level: Invalid callframe reference 4 at level 0 in root\r\n");

    fails("info argcount nosuch", "info: 'nosuch' is not an array at level 0 in root\r\n");
    run("set arr(a) 1; set arr(b) 2; set arr(/c) 3");
    // Three elements were set but two are counted: the one whose name begins with a slash is left
    // out.
    EXPECT_EQ("2", run("info argcount arr"));
}

}  // namespace
