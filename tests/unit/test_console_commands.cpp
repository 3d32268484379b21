// The console commands on the console model: boxes, colours and clearing, the screen's
// attributes, and the keyboard commands fed through a pipe or a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "support/base64.h"
#include "support/console.h"
#include "tests/unit/harness.h"

namespace {

// Runs console scripts through the interpreter and compares the console model with expected cells,
// attributes, results, captured output and key codes. One fixture gathers what the commands write
// and offers helpers to run a script and to paint the screen with a known background; a second
// builds on it, feeding keys through a pipe and replacing the clock so that waits can be counted.
// Most tests walk a table of scripts, putting the shared screen, clock or variable back to a known
// state before a case where an earlier one could show through. The last test uses a
// pseudo-terminal, where echo matters.
struct Cell {
    int ch;    // -1: any character
    int attr;  // -1: any attribute
};

// Reads one cell at zero-based coordinates. A failed read gives -2 in both fields, which no real
// character or attribute equals, so a probe off the screen fails its comparison. The cast to
// unsigned char keeps line-drawing codes such as 201 positive.
Cell cellAt(int x, int y) {
    char ch = 0;
    uint16_t attr = 0;
    if (!plat::console_cell(x, y, &ch, &attr)) return {-2, -2};
    return {(unsigned char)ch, attr};
}

// Console output goes to a scratch file for the whole test.
class ConsoleCommands : public dovektest::CommandsTest {
protected:
    // The program opens its console at start.
    ConsoleCommands() { OpenConsole(0); }
    // As a member it is constructed before the constructor body runs, so the capture is already in
    // place when OpenConsole is called.
    dovektest::Capture cap_;

    int run(const std::string& script) { return eval(script.c_str()); }
    // Fills the screen with a character the commands never write, in attribute 7.
    void mark() { plat::console_clear('.', 7); }
};

// ---- Console text ----

TEST_F(ConsoleCommands, BoxesOnTheModel) {
    // Probes count from 0 while the scripts count from 1: "box 1 1 10 5" has its corners at cells
    // 0,0 and 9,4.
    struct Probe {
        int x, y;
        Cell want;
    };
    // An attribute holds the background in the high four bits and the foreground in the low four.
    // Red is 12 and blue is 9, so "red blue" gives 0x9C, and a "-" in place of the foreground
    // keeps the 7, giving 0x97. For "28 17" the low four bits of each number count: 12 and 1,
    // hence 0x1C.
    struct Case {
        const char* script;
        std::vector<Probe> probes;
    } cases[] = {
        {"box 1 1 10 5",
         {{0, 0, {201, 7}}, {9, 0, {187, 7}}, {0, 4, {200, 7}}, {9, 4, {188, 7}},
          {1, 0, {205, 7}}, {8, 4, {205, 7}}, {0, 2, {186, 7}}, {9, 3, {186, 7}},
          {1, 1, {' ', 7}}, {8, 3, {' ', 7}}, {10, 0, {'.', 7}}, {0, 5, {'.', 7}}}},
        {"box 2 3 4 3 -single",
         {{1, 2, {218, 7}}, {4, 2, {191, 7}}, {1, 4, {192, 7}}, {4, 4, {217, 7}},
          {2, 2, {196, 7}}, {1, 3, {179, 7}}, {4, 3, {179, 7}}, {2, 3, {' ', 7}}}},
        {"box 1 1 5 4 -solid",
         {{0, 0, {219, 7}}, {2, 0, {219, 7}}, {4, 3, {219, 7}}, {0, 1, {219, 7}},
          {4, 2, {219, 7}}, {1, 1, {' ', 7}}, {3, 2, {' ', 7}}}},
        {"box 1 1 5 4 -nofill",
         {{0, 1, {186, 7}}, {4, 1, {186, 7}}, {1, 1, {'.', 7}}, {3, 2, {'.', 7}}}},
        {"box 1 1 5 4 -solid -nofill", {{0, 1, {219, 7}}, {2, 1, {'.', 7}}}},
        {"box 5 5 1 3 -single",
         {{4, 4, {179, 7}}, {4, 5, {179, 7}}, {4, 6, {179, 7}}, {4, 7, {'.', 7}},
          {5, 4, {'.', 7}}}},
        {"box 3 2 4 1", {{2, 1, {205, 7}}, {5, 1, {205, 7}}, {6, 1, {'.', 7}}}},
        {"box 3 2 1 1 -solid", {{2, 1, {219, 7}}, {2, 2, {'.', 7}}}},
        // Sizes below 1 count as 1; a position below 1 is the edge.
        {"box -4 0 0 0", {{0, 0, {186, 7}}, {1, 0, {'.', 7}}, {0, 1, {'.', 7}}}},
        {"box 1 1 4 3 red blue", {{0, 0, {201, 0x9C}}, {1, 1, {' ', 0x9C}}}},
        {"box 1 1 4 3 - blue", {{0, 0, {201, 0x97}}}},
        // Colours are words 6 and 7 by position.
        {"box 1 1 4 3 -single red", {{0, 0, {218, 0xC7}}}},
        // A colour number above 15 stays a colour: it never reaches the background.
        {"box 1 1 4 3 28 17", {{0, 0, {201, 0x1C}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Repainted for each case, so a '.' in a probe proves that the box left that cell alone,
        // and nothing drawn by the previous case can satisfy this one.
        mark();
        ASSERT_EQ(run(c.script), 0);
        for (const Probe& p : c.probes) {
            Cell got = cellAt(p.x, p.y);
            EXPECT_EQ(got.ch, p.want.ch) << "at " << p.x << "," << p.y;
            EXPECT_EQ(got.attr, p.want.attr) << "at " << p.x << "," << p.y;
        }
        // The box's colours apply to its own cells only; the attribute for later output is back at
        // 7.
        EXPECT_EQ(plat::console_attribute(), 7);
    }
}

TEST_F(ConsoleCommands, WideBoxesStopAt256Columns) {
    // The screen is made wider than the limit, so that column 256 exists and the box is seen to
    // stop by its own rule and not at the screen's edge.
    ASSERT_TRUE(plat::console_resize(300, 6));
    mark();
    ASSERT_EQ(run("box 1 1 300 3"), 0);
    EXPECT_EQ(cellAt(0, 0).ch, 201);
    EXPECT_EQ(cellAt(254, 0).ch, 205);
    // The right border moves in to the last permitted column, so a box asked to be 300 wide is
    // still closed.
    EXPECT_EQ(cellAt(255, 0).ch, 187);
    EXPECT_EQ(cellAt(255, 1).ch, 186);
    EXPECT_EQ(cellAt(254, 1).ch, ' ');
    EXPECT_EQ(cellAt(256, 0).ch, '.');
    EXPECT_EQ(cellAt(256, 1).ch, '.');
}

TEST_F(ConsoleCommands, ColoursClearAndCursor) {
    // A "-" or a missing second colour keeps the current value, while textcolor without words
    // restores 7. Numbers wrap to four bits: 200 is 0xC8 and gives background 8, and -3 gives
    // foreground 13. The unknown word purple leaves foreground 7, and the third word has no
    // effect.
    struct Case {
        const char* script;
        int attribute;
    } cases[] = {
        {"textcolor 12", 0x0C},
        {"textcolor 12 blue", 0x9C},
        {"textcolor 12 blue; textcolor - red", 0xCC},
        {"textcolor 12 blue; textcolor yellow -", 0x9E},
        {"textcolor 12 blue; textcolor green", 0x9A},
        {"textcolor 12 blue; textcolor", 7},
        {"textcolor 12 200", 0x8C},
        {"textcolor -3 white", 0xFD},
        {"textcolor purple 1 ignored", 0x17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The leading textcolor resets the attribute to 7, so a case that keeps one of its colours
        // doesn't inherit it from the case before.
        ASSERT_EQ(run("textcolor; " + std::string(c.script)), 0);
        EXPECT_EQ(plat::console_attribute(), c.attribute);
        ASSERT_EQ(run("console attribute"), 0);
        EXPECT_EQ(result(), std::to_string(c.attribute));
    }

    // Colour and cursor are moved away first, so that the checks below show cls putting the
    // attribute back to 7 and the cursor back to 1 1, even though the fill itself uses attribute
    // 30.
    ASSERT_EQ(run("textcolor 14; gotoxy 5 3; cls x 30"), 0);
    EXPECT_EQ(cellAt(0, 0).ch, 'x');
    EXPECT_EQ(cellAt(79, 23).attr, 30);
    EXPECT_EQ(plat::console_attribute(), 7);
    ASSERT_EQ(run("set p \"[console curx] [console cury]\""), 0);
    EXPECT_EQ(result(), "1 1");
    // A word that starts with "-" is not taken as the fill character, so the screen is filled with
    // spaces; 300 keeps its low byte, 44.
    ASSERT_EQ(run("cls -x 300"), 0);  // an attribute stays within 8 bits
    EXPECT_EQ(cellAt(3, 3).ch, ' ');
    EXPECT_EQ(cellAt(3, 3).attr, 300 & 0xFF);
    ASSERT_EQ(run("cls"), 0);
    EXPECT_EQ(cellAt(3, 3).attr, 0);

    ASSERT_EQ(run("gotoxy -5 -5; set p \"[console curx] [console cury]\""), 0);
    EXPECT_EQ(result(), "1 1");
    ASSERT_EQ(run("gotoxy 7 4; set p \"[console curx] [console cury]\""), 0);
    EXPECT_EQ(result(), "7 4");
    // Both coordinates are required; with one missing the script stops with DOVEK_STOP.
    EXPECT_EQ(run("gotoxy 7"), DOVEK_STOP);

    mark();
    // Column 4 is cell 3, so clearing starts there and leaves cell 2 alone. It ends one short of
    // the right edge: on this 80-column screen cell 78 is blanked and cell 79 keeps its mark.
    ASSERT_EQ(run("gotoxy 4 2; clreol"), 0);
    EXPECT_EQ(cellAt(2, 1).ch, '.');
    EXPECT_EQ(cellAt(3, 1).ch, ' ');
    EXPECT_EQ(cellAt(78, 1).ch, ' ');
    EXPECT_EQ(cellAt(79, 1).ch, '.');
}

TEST_F(ConsoleCommands, NewlineWritesBreaksOnly) {
    struct Case {
        const char* script;
        size_t breaks;
    } cases[] = {
        {"newline", 1}, {"newline 3", 3}, {"newline -3", 3}, {"newline 0", 0}, {"newline x", 0},
        {"newline 600", 600},
    };
    // The capture grows through the whole test; this offset marks where the current case's output
    // begins.
    size_t before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_EQ(run(c.script), 0);
        std::string out = cap_.text();
        // Comparing the whole added text, not just counting breaks, also shows that nothing else
        // is written. A negative count works by its size, and a word that is no number counts as
        // 0.
        std::string added = out.substr(before);
        before = out.size();
        std::string want;
        for (size_t i = 0; i < c.breaks; i++) want += "\r\n";
        EXPECT_EQ(added, want);
    }
}

// ---- Console window ----

TEST_F(ConsoleCommands, ScreenTextAndAttributes) {
    ASSERT_EQ(run("console get_text"), 0);
    EXPECT_EQ(result(), "");
    ASSERT_EQ(run("puts hello; console get_text"), 0);
    EXPECT_EQ(result(), "hello");
    // Without a fifth number the 10 by 3 area moves down one row. The row left free at the top is
    // filled with spaces in attribute 8, and the -1 below moves the text up again.
    ASSERT_EQ(run("console scroll 1 1 10 3"), 0);
    EXPECT_EQ(cellAt(0, 0).ch, ' ');
    EXPECT_EQ(cellAt(0, 1).ch, 'h');
    EXPECT_EQ(cellAt(0, 0).attr, 8);
    ASSERT_EQ(run("console scroll 1 1 10 3 -1"), 0);
    EXPECT_EQ(cellAt(0, 0).ch, 'h');
}

// A non-zero width breaks the encoded text into lines, which one case below uses to put line
// breaks into its data.
std::string base64(const std::vector<unsigned char>& bytes, int width = 0) {
    char* text = nullptr;
    EncodeString64(bytes.data(), &text, (int)bytes.size(), width, 1);
    return dovektest::owned(text);
}

// Reads the whole screen from cell 0, one 16-bit attribute per cell. The vector is sized from the
// current console, so call it again after a resize.
std::vector<uint16_t> screenAttrs() {
    std::vector<uint16_t> attrs((size_t)plat::console_width() * plat::console_height());
    plat::console_read_attrs(0, attrs.data(), attrs.size());
    return attrs;
}

TEST_F(ConsoleCommands, AttributeSnapshotsRoundTrip) {
    ASSERT_EQ(run("console size 80 25; cls x 30; box 3 3 10 4 red blue"), 0);
    // Two cells get values that cls and box don't produce. 0x1234 has different high and low
    // bytes, so losing the high byte or swapping the two would show.
    std::vector<uint16_t> attrs = {0x1234, 0x00FF};
    plat::console_write_attrs(10, attrs.data(), attrs.size());
    std::vector<uint16_t> before = screenAttrs();
    ASSERT_EQ(run("set snap [console get_attributes]"), 0);
    std::string snap = result();

    // Two bytes a cell, low byte first, in lines of 80 characters (78 rounded up to whole
    // groups) broken with CR LF.
    char* bytes = nullptr;
    // 80 by 25 is 2000 cells, thus 4000 bytes. Cell 10 starts at byte 20, where the 0x34 of 0x1234
    // comes first.
    ASSERT_EQ(DecodeString64(snap.c_str(), &bytes), 4000);
    EXPECT_EQ((unsigned char)bytes[20], 0x34);
    EXPECT_EQ((unsigned char)bytes[21], 0x12);
    EXPECT_EQ((unsigned char)bytes[0], 30);
    // The decoded buffer belongs to the caller and is released with free.
    free(bytes);
    EXPECT_EQ(snap.find("\r\n"), 80u);
    // The search starts after the first CR LF, at 82; another 80 characters put the next break at
    // 162.
    EXPECT_EQ(snap.find("\r\n", 82), 162u);

    // The cls sets the attributes to 0 first, so the match below can only come from the snapshot.
    ASSERT_EQ(run("cls; console set_attributes $snap"), 0);
    EXPECT_EQ(result(), "2000");
    EXPECT_EQ(screenAttrs(), before);

    // A width is rounded up to whole groups of four characters: 8 stays 8 and 10 becomes 12. Zero
    // or a negative number gives one unbroken line, and -wrap without a number falls back to 80.
    struct Wrap {
        const char* option;
        size_t firstBreak;
    } wraps[] = {{"-wrap 8", 8}, {"-wrap 10", 12}, {"-wrap 0", std::string::npos},
                 {"-wrap -5", std::string::npos}, {"-wrap", 80}};
    for (const Wrap& w : wraps) {
        SCOPED_TRACE(w.option);
        ASSERT_EQ(run(std::string("console get_attributes ") + w.option), 0);
        EXPECT_EQ(result().find("\r\n"), w.firstBreak);
    }
}

TEST_F(ConsoleCommands, SetAttributesWritesWholeCellsThatFit) {
    // This test runs at the starting size of 80 by 24, not the 80 by 25 set in the snapshot test.
    size_t cells = 80 * 24;
    struct Case {
        std::string data;
        const char* answer;
        int cell0;  // attribute of the first cell afterwards
    } cases[] = {
        {base64({0x01, 0x02, 0x03}), "1", 0x0201},         // the odd byte is left over
        {base64({0x05}), "0", 7},                          // no whole cell
        {base64(std::vector<unsigned char>(cells * 2 + 41, 0x4E)), "1920", 0x4E4E},
        {base64({0x1E, 0x00, 0x1F, 0x00}, 4), "2", 0x1E},  // line breaks are skipped
        {"!!!!", "0", 7},
        {"abc", "0", 7},
        {"", "0", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.substr(0, 40));
        // Attribute 7 everywhere beforehand makes cells that were not written recognisable, in the
        // cases that answer "0" as well.
        plat::console_clear(' ', 7);
        ASSERT_EQ(run("console set_attributes {" + c.data + "}"), 0);
        EXPECT_EQ(result(), c.answer);
        EXPECT_EQ(screenAttrs()[0], c.cell0);
        // The last cell changes only when the data covers the screen. That case carries 41 bytes
        // too many, and the answer still stops at 1920 cells.
        EXPECT_EQ(screenAttrs()[cells - 1], std::string(c.answer) == "1920" ? 0x4E4E : 7);
    }
    // A missing argument is an error with a message, unlike the empty text in the table, which is
    // an argument and simply writes 0 cells.
    EXPECT_EQ(run("console set_attributes"), 1);
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(errorMsg(), "console: 'set_attributes' failed at level 0 in root\r\n");
}

TEST_F(ConsoleCommands, SizeAndCursor) {
    ASSERT_EQ(run("console size 100 40"), 0);
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(plat::console_width(), 100);
    EXPECT_EQ(plat::console_height(), 40);
    // Sizes below 1 are raised to 1 rather than refused.
    ASSERT_EQ(run("console size 0 -4"), 0);
    EXPECT_EQ(plat::console_width(), 1);
    EXPECT_EQ(plat::console_height(), 1);
    ASSERT_EQ(run("console buffer 50 20"), 0);
    EXPECT_EQ(result(), "1");
    // A size that can't be had is answered with "0", not with a script error, and the earlier 50
    // columns stay.
    ASSERT_EQ(run("console buffer 100000 100000"), 0);
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(plat::console_width(), 50);
    ASSERT_EQ(run("console hidecursor"), 0);
    EXPECT_EQ(result(), "0");
    EXPECT_FALSE(plat::console_cursor_visible());
    ASSERT_EQ(run("console showcursor"), 0);
    EXPECT_TRUE(plat::console_cursor_visible());
    // The title is the model's, never asked of the terminal, and at most 255 characters.
    std::string longTitle(300, 't');
    ASSERT_EQ(run("console set_title " + longTitle + "; console get_title"), 0);
    EXPECT_EQ(result(), std::string(255, 't'));
    // The limit applies to what get_title returns; the model keeps all 300 characters.
    EXPECT_EQ(plat::console_title(), longTitle);
}

// ---- Keyboard ----

// Keys come from a pipe the test writes into; the clock is a manual one, so no wait waits.
class KeyboardCommands : public ConsoleCommands {
protected:
    // A failed pipe is reported with EXPECT because the ASSERT macros return from the function,
    // which a constructor doesn't allow.
    KeyboardCommands() : scoped_(clock_) {
        EXPECT_EQ(pipe(fds_), 0);
        keys_ = plat::make_fd_key_source(fds_[0]);
        plat::console_set_key_source(keys_.get());
    }
    // The console holds a plain pointer to the key source, so it is detached before the source is
    // destroyed, and the descriptor the source reads from is closed last.
    ~KeyboardCommands() override {
        plat::console_set_key_source(nullptr);
        keys_.reset();
        close(fds_[0]);
        if (fds_[1] >= 0) close(fds_[1]);
    }
    // The pipe buffers the bytes, so keys can be typed before the command that reads them starts,
    // without a second thread.
    void type(const std::string& keys) {
        ASSERT_EQ(write(fds_[1], keys.data(), keys.size()), (ssize_t)keys.size());
    }
    void endInput() {
        close(fds_[1]);
        // The -1 tells the destructor that this end is already closed.
        fds_[1] = -1;
    }
    // A key typed while the command sleeps for the n-th time.
    void typeOnSleep(int n, std::string keys) {
        // The keys are captured by value because the handler outlives this call; it stays on the
        // clock until it is replaced or cleared.
        clock_.on_sleep = [this, n, keys](int number) {
            if (number == n) type(keys);
        };
    }
    // Returns only what was written since the previous call, so calling it and ignoring the result
    // skips earlier output.
    std::string printed() {
        std::string out = cap_.text();
        std::string added = out.substr(seen_);
        seen_ = out.size();
        return added;
    }

    // Must stay declared before scoped_, which is built from it and, by reverse order of
    // destruction, is gone before it.
    plat::ManualClock clock_;
    plat::ScopedClock scoped_;
    int fds_[2] = {-1, -1};
    std::unique_ptr<plat::KeySource> keys_;
    size_t seen_ = 0;
};

TEST_F(KeyboardCommands, KeysAndWaits) {
    // With no key waiting, inkey answers "0" at once instead of sleeping.
    ASSERT_EQ(run("inkey"), 0);
    EXPECT_EQ(result(), "0");
    type("a");
    ASSERT_EQ(run("inkey"), 0);
    EXPECT_EQ(result(), "97");

    // With both options given, -lower wins over -upper. Characters without case pass through
    // unchanged, and -integer gives the code after the conversion: 'a' becomes 'A', 65.
    struct Case {
        const char* keys;
        const char* script;
        const char* result;
    } cases[] = {
        {"a", "getkey -integer -upper", "65"},
        {"Q", "getkey -lower", "q"},
        {"Q", "getkey -upper -lower", "q"},
        {"q", "getkey -upper", "Q"},
        {"5", "getkey -upper", "5"},
        {"[", "getkey -lower -integer", "91"},
        {"x", "getkey", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        type(c.keys);
        ASSERT_EQ(run(c.script), 0);
        EXPECT_EQ(result(), c.result);
    }

    // getkey checks every 10 ms until a key comes.
    typeOnSleep(3, "g");
    ASSERT_EQ(run("getkey"), 0);
    EXPECT_EQ(result(), "g");
    // The count covers the whole test, so it also shows that none of the calls above slept: their
    // keys were already there or they didn't wait.
    EXPECT_EQ(clock_.sleeps, 3);
    EXPECT_EQ(clock_.slept_ms, 30u);
}

TEST_F(KeyboardCommands, WaitkeyCountsHundredMillisecondSteps) {
    // The time is divided by 100 and the rest dropped: 399 makes 3 steps and 50 makes none.
    // Without a number there are 10 steps. A key typed during the second sleep ends the wait
    // there, with 119 for 'w'.
    struct Case {
        const char* script;
        int keyOnSleep;  // 0: none
        const char* result;
        int sleeps;
    } cases[] = {
        {"waitkey 300", 0, "0", 3},   {"waitkey 399", 0, "0", 3},
        {"waitkey 50", 0, "0", 0},    {"waitkey -5", 0, "0", 0},
        {"waitkey", 0, "0", 10},      {"waitkey 300", 2, "119", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The count and the handler both outlast a case; left alone, they would add old sleeps or
        // type a key nobody asked for.
        clock_.sleeps = 0;
        clock_.on_sleep = nullptr;
        if (c.keyOnSleep) typeOnSleep(c.keyOnSleep, "w");
        ASSERT_EQ(run(c.script), 0);
        EXPECT_EQ(result(), c.result);
        EXPECT_EQ(clock_.sleeps, c.sleeps);
    }
    type("z");
    ASSERT_EQ(run("waitkey -flush"), 0);  // script input on a pipe is not drained
    EXPECT_EQ(result(), "");
    ASSERT_EQ(run("inkey -flush; inkey"), 0);
    // 122 is the 'z' typed before both flushes, so neither of them consumed it.
    EXPECT_EQ(result(), "122");
}

TEST_F(KeyboardCommands, PauseQuietLeavesTheKey) {
    typeOnSleep(2, "p");
    ASSERT_EQ(run("pause -quiet"), 0);
    EXPECT_EQ(result(), "");
    EXPECT_EQ(clock_.sleeps, 2);
    EXPECT_EQ(printed(), "");
    // The quiet pause only waits until a key is there; inkey then finds the same 'p', 112.
    ASSERT_EQ(run("inkey"), 0);
    EXPECT_EQ(result(), "112");

    type("k");
    ASSERT_EQ(run("pause"), 0);
    EXPECT_EQ(printed(), "Press a key...\r\n");
    type("k");
    ASSERT_EQ(run("pause {Go on}; inkey"), 0);
    EXPECT_EQ(printed(), "Go on\r\n");
    EXPECT_EQ(result(), "0");  // the prompted key was read
}

TEST_F(KeyboardCommands, EndOfInputEndsEveryWait) {
    // Closed once for all the cases: the end of input stays readable, and each wait sees it as key
    // 27, the code of Escape. That is also why input leaves the earlier result in place.
    endInput();
    struct Case {
        const char* script;
        const char* result;
    } cases[] = {
        {"inkey", "27"},        {"getkey -integer", "27"}, {"waitkey 1000", "27"},
        {"pause -q; inkey", "27"}, {"pause; inkey", "27"},
        {"set r before; input 10 abc -var k; set p \"$r $k\"", "before 27"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_EQ(run(c.script), 0);
        EXPECT_EQ(result(), c.result);
    }
}

TEST_F(KeyboardCommands, InputEditsALine) {
    // Typing continues after the default text, so "de" makes abcde. Enter and Tab accept the line,
    // while Escape, Ctrl-C and Ctrl-Z keep the earlier result. Enter on a line that was rubbed out
    // gives 10 instead of 13.
    struct Case {
        const char* keys;
        const char* script;
        const char* result;  // the result after `set r before` and the input
        const char* k;       // the ending key given to -var k
    } cases[] = {
        {"\r", "input 10 abc -var k", "abc", "13"},
        {"\x1b", "input 10 abc -var k", "before", "27"},
        {"x\x03", "input 10 abc -var k", "before", "3"},
        {"de\t", "input 10 abc -var k", "abcde", "9"},
        {"\b\b\b\r", "input 10 abc -var k", "", "10"},
        {"\x1a", "input 10 abc -var k", "before", "26"},
        // Width at least 1; the default is cut to the width.
        {"yz\r", "input 0 -var k", "y", "13"},
        {"\r", "input 3 abcdef -var k", "abc", "13"},
        // A "-" word ends width and default; an option without its word is ignored.
        {"hi\r", "input -var k", "hi", "13"},
        {"hi\r", "input 5 -default -var k", "hi", "13"},
        {"\r", "input 5 -var", "", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.script << " <- " << testing::PrintToString(c.keys));
        // Otherwise the ending key of the previous case could pass for this one's; the last case
        // depends on k being unset.
        dovekUnsetVar(I, "k");
        type(c.keys);
        ASSERT_EQ(run(std::string("set r before; ") + c.script), 0);
        EXPECT_EQ(result(), c.result);
        EXPECT_EQ(var("k"), c.k);
    }
}

TEST_F(KeyboardCommands, InputColoursAndLineEnd) {
    mark();
    ASSERT_EQ(run("gotoxy 3 2"), 0);
    // Drops what mark and gotoxy may have written, so the later comparison starts at the edit.
    printed();
    type("ab\r");
    ASSERT_EQ(run("input 4 -f -3 -b 17 -crlf"), 0);
    EXPECT_EQ(result(), "ab");
    // The edit ran in colour 13 on 1: colours wrap into 0..15, never into other bits.
    EXPECT_EQ(cellAt(2, 1).ch, 'a');
    EXPECT_EQ(cellAt(2, 1).attr, 0x1D);
    EXPECT_EQ(cellAt(3, 1).attr, 0x1D);
    EXPECT_EQ(plat::console_attribute(), 7);
    // The field is first painted as four spaces, four backspaces return to its start, and then the
    // text follows. The line end comes from -crlf; the password edit below has none.
    EXPECT_EQ(printed(), "    \b\b\b\bab\r\n");

    type("pw\r");
    ASSERT_EQ(run("input 4 -password"), 0);
    EXPECT_EQ(result(), "pw");
    EXPECT_EQ(printed(), "    \b\b\b\b**");
}

// A terminal: the typed characters are masked and the terminal echoes nothing itself.
TEST(KeyboardTerminal, PasswordInputShowsMasks) {
    dovektest::Interp in(dovektest::initWithCommands);
    dovektest::TerminalCapture term;
    ASSERT_TRUE(term.ok());
    auto keys = plat::make_fd_key_source(term.slave());
    plat::console_set_key_source(keys.get());
    // The literal is split because "c" is a hex digit and would be read as part of the \x7f
    // escape. DEL removes the "e", which leaves "scr".
    ASSERT_EQ(write(term.master(), "se\x7f" "cr\r", 6), 6);
    ASSERT_EQ(in.eval("input 8 -password -var k"), 0);
    EXPECT_EQ(in.result(), "scr");
    EXPECT_EQ(in.var("k"), "13");
    std::string out = term.read();
    EXPECT_EQ(out.find("se"), std::string::npos) << out;
    // Two masks, the rub-out of the second, then masks for "c" and "r". An echo by the terminal
    // would have shown "se".
    EXPECT_NE(out.find("**\b \b**"), std::string::npos) << out;
    // Detached while keys still exists, since the console doesn't own it.
    plat::console_set_key_source(nullptr);
}

}  // namespace
