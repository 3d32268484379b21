// The help viewer over a manual of the test's own (dovek.man in the current folder): topics,
// mark-up blocks, find, and the texts for a missing topic or file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>

#include <filesystem>
#include <string>

#include "tests/unit/harness.h"

namespace {

const char* const kManual =
    ".intro\n"
    "Introduction\n"
    "The first topic mentions string once.\n"
    "..end\n"
    ".puts\n"
    "puts - write a line\n"
    "puts ?handle? text\n"
    "Writes the text.   \n"
    "..end\n"
    ".colours\n"
    "Colours\n"
    "..red\n"
    "in red\n"
    "..end\n"
    "after the block\n"
    "..asm\n"
    "set x 1\n"
    "..end\n"
    "..about the links\n"
    "a link line\n"
    "..end\n"
    ".hidden line\n"
    "still the topic\n"
    "..end\n"
    ".strings\n"
    "Text commands\n"
    "see also: string\n"
    "  string length text\n"
    "string again\n"
    "..end\n";

class HelpViewer : public dovektest::ScratchDirTest, public dovektest::Interp {
protected:
    HelpViewer() : Interp(dovektest::initWithCommands) {}
    void SetUp() override {
        ScratchDirTest::SetUp();
        std::filesystem::current_path(dir_);
    }
    std::string run(const char* script) {
        dovektest::Capture cap;
        EXPECT_EQ(0, eval(script)) << script;
        return cap.text();
    }
    static std::string bar(const std::string& title) {
        return title + std::string(79 - title.size(), ' ') + "\r\n";
    }
};

}  // namespace

TEST_F(HelpViewer, ShowsOneTopicWithItsMarkup) {
    dovektest::spit(at("dovek.man"), kManual);
    EXPECT_EQ(bar("puts - write a line") + "puts ?handle? text\r\nWrites the text.\r\n",
              run("help puts"));
    // Blocks close with their own "..end" and the topic goes on; mark-up is never shown;
    // code lines go through the colourer; a later "." line is skipped.
    std::string out = run("help COLOURS");
    EXPECT_EQ(0u, out.find(bar("Colours") + "in red\r\nafter the block\r\n")) << out;
    EXPECT_NE(std::string::npos, out.find("set x 1")) << out;
    EXPECT_NE(std::string::npos, out.find("a link line\r\nstill the topic\r\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("..")) << out;
    EXPECT_EQ(std::string::npos, out.find("Text commands")) << out;  // stops at the topic's end
}

TEST_F(HelpViewer, MissingTopicOrFile) {
    EXPECT_EQ("Help file 'dovek.man' not found\r\n", run("help puts"));
    std::string out = run("find x");
    EXPECT_EQ(0u, out.find(" Help topics containing keyword 'x'" + std::string(79 - 35, ' ') +
                           "\r\n\r\nTopic                     Text"))
        << out;
    EXPECT_EQ("\r\n\r\nHelp file 'dovek.man' not found\r\n", out.substr(out.size() - 37)) << out;
    EXPECT_EQ(std::string::npos, out.find("-1")) << out;
    dovektest::spit(at("dovek.man"), kManual);
    EXPECT_EQ("Help topic 'no such' not found\r\n", run("help no such"));
    EXPECT_EQ("", run("find"));
}

TEST_F(HelpViewer, FindListsEachTopicOnceSorted) {
    dovektest::spit(at("dovek.man"), kManual);
    std::string out = run("find STRING");
    size_t list = out.find("\r\n\r\n", out.find("Topic"));
    ASSERT_NE(std::string::npos, list) << out;
    char first[128], second[128];
    snprintf(first, sizeof first, "%-25.25s %-54.54s\r\n", "intro",
             "The first topic mentions string once.");
    snprintf(second, sizeof second, "%-25.25s %-54.54s\r\n", "strings", "string length text");
    EXPECT_EQ(std::string(first) + second + "\r\nFound 2 topic(s)\r\n", out.substr(list + 4));
}

// A wrong argument count with "/?" shows the command's help and answers help's code.
TEST_F(HelpViewer, WrongCountWithHelpWordAsksForHelp) {
    dovektest::spit(at("dovek.man"), kManual);
    dovektest::Capture cap;
    EXPECT_EQ(0, eval("spawn /?"));
    EXPECT_EQ(0, eval("gotoxy /?"));
    EXPECT_EQ("Help topic 'spawn' not found\r\nHelp topic 'gotoxy' not found\r\n", cap.text());
}

namespace {

// A key source that answers Esc and counts how often it was asked.
struct EscKeys : plat::KeySource {
    int read_key() override {
        reads++;
        return 27;
    }
    bool key_waiting() override { return false; }
    void discard() override {}
    int reads = 0;
};

}  // namespace

// On a 25-row terminal a page holds 23 lines; Esc at "-- more --" ends the viewer.
TEST_F(HelpViewer, PagesOnATerminalAndEscEnds) {
    std::string manual = ".long\nTitle\n";
    for (int i = 0; i < 30; i++) manual += "L" + std::to_string(100 + i) + "\n";
    dovektest::spit(at("dovek.man"), manual + "..end\n");
    int master = -1, slave = -1;
    ASSERT_EQ(0, openpty(&master, &slave, nullptr, nullptr, nullptr));
    struct winsize ws = {25, 80, 0, 0};
    ioctl(slave, TIOCSWINSZ, &ws);
    fcntl(master, F_SETFL, O_NONBLOCK);
    EscKeys keys;
    ASSERT_TRUE(plat::console_reset(slave));
    plat::console_set_key_source(&keys);
    eval("help long");
    plat::console_flush();
    plat::console_set_key_source(nullptr);
    plat::console_reset();
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) out.append(buf, (size_t)n);
    close(slave);
    close(master);
    EXPECT_EQ(1, keys.reads);
    EXPECT_NE(std::string::npos, out.find("-- more --"));
    EXPECT_NE(std::string::npos, out.find("L121"));  // the title and 22 lines
    EXPECT_EQ(std::string::npos, out.find("L122"));
}
