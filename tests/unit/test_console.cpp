// The platform console (screen model, terminal output, keys) and the console helpers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "support/console.h"
#include "tests/unit/harness.h"

namespace {

// The text of one screen row.
std::string row_text(int y) {
  // The width is asked for on each call, since several tests resize the screen before they read a
  // row.
  int w = plat::console_width();
  std::string s((size_t)w, '\0');
  // The screen is addressed as one run of cells, row after row: on a screen 5 wide, row 1 starts
  // at cell 5. Rows count from 0 here, while GotoXY counts from 1.
  plat::console_read_chars((size_t)y * w, s.data(), (size_t)w);
  return s;
}

// x and y count from 0. The character is not wanted, so null is passed for it; a starts at 0 so
// that a cell that isn't filled in gives a defined value.
uint16_t attr_at(int x, int y) {
  uint16_t a = 0;
  plat::console_cell(x, y, nullptr, &a);
  return a;
}

// Passes the length along instead of relying on a terminating zero.
void write_text(const std::string& s) { plat::console_write(s.data(), s.size()); }

// Console output goes into a pipe; read() hands back what reached it.
class ConsolePipe : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    // The console keeps a write end open during the test, so a blocking read on an empty pipe
    // would wait for ever. Without blocking it fails at once, which ends the loop in read().
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    // Must come before the close below: the console goes on writing after this test has closed its
    // own descriptor, so it works on a copy of it.
    ASSERT_TRUE(plat::console_reset(fds_[1]));
    close(fds_[1]);
  }
  void TearDown() override {
    // The console is moved off the pipe first and the read end closed after that. The other way
    // round, a late write would meet a pipe without a reader.
    plat::console_reset();
    close(fds_[0]);
  }
  std::string read() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds_[0], buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
    // The bytes are taken out of the pipe, so each call returns only what was written since the
    // last one. Tests use this to drop output they don't want to compare.
    return out;
  }
  // Read end, then write end. After SetUp the second one is closed and its number may already
  // belong to something else.
  int fds_[2];
};

// Console output goes to a pseudo-terminal; read() collects what the terminal received.
class ConsoleTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    term_ = std::make_unique<dovektest::TerminalCapture>();
    // A fatal check, because the descriptors below are of no use when no pseudo-terminal could be
    // opened.
    ASSERT_TRUE(term_->ok());
    master_ = term_->master();
    slave_ = term_->slave();
  }
  void TearDown() override { term_.reset(); }
  std::string read() { return term_->read(); }
  std::unique_ptr<dovektest::TerminalCapture> term_;
  // Borrowed from term_, so they are not closed here and must not be used after it is gone.
  int master_ = -1, slave_ = -1;
};

// Plays back a fixed list of keys in place of a keyboard. When the list runs out it answers Esc
// (27) without end, so an editor that asks for more keys than planned gets a cancel instead of
// hanging the test.
class ScriptedKeys : public plat::KeySource {
 public:
  explicit ScriptedKeys(std::vector<int> keys) : keys_(std::move(keys)) {}
  int read_key() override { return at_ < keys_.size() ? keys_[at_++] : 27; }
  bool key_waiting() override { return at_ < keys_.size(); }
  // Only notes the call and keeps the keys. WaitKey drops waiting input before it reads, so a
  // source that really emptied itself would have no key left to return.
  void discard() override { discarded_ = true; }
  bool discarded_ = false;

 private:
  std::vector<int> keys_;
  size_t at_ = 0;
};

// ---- Pipe output ----

TEST_F(ConsolePipe, CarriesTheBytesWrittenAndNoEscapes) {
  // The pipe must be recognised as no terminal, since that is what keeps the colour, cursor, title
  // and scroll calls below from sending anything.
  EXPECT_FALSE(plat::console_is_terminal());
  SetTextColour(0x1C);
  write_text("red\r\n");
  GotoXY(5, 5);
  ClearScreen('x', 0x4E);
  plat::console_set_title("title");
  HideConsoleCursor();
  ScrollRegion(1, 1, 10, 5, 1);
  unsigned short attrs[3] = {1, 2, 3};
  WriteScreenAttrs(attrs, 3);
  plat::console_resize(100, 40);
  // Text is passed on as it stands, even when it holds an escape sequence, control characters and
  // a byte above 127. What must not appear are sequences the console would add itself.
  char data[] = "a\x1b[2Jb\tc\x01\xc9";
  write_text(data);
  EXPECT_EQ(read(), std::string("red\r\n") + data);
}

TEST_F(ConsolePipe, ModelFollowsTextWrapAndScroll) {
  // On 5 by 3 cells a handful of characters is enough to wrap a line or scroll the screen.
  ASSERT_TRUE(plat::console_resize(5, 3));
  struct Case {
    const char* text;
    const char* rows[3];
    // The expected cursor, counted from 0. It is checked apart from the rows because a wrap or a
    // trailing line break may move the cursor without changing a cell.
    int x, y;
  } cases[] = {
      {"ab", {"ab   ", "     ", "     "}, 2, 0},
      {"ab\r\ncd", {"ab   ", "cd   ", "     "}, 2, 1},
      {"abcdefg", {"abcde", "fg   ", "     "}, 2, 1},
      // The fifth character moves the cursor on at once, so "\r\n" after it makes a
      // second line break, as a console does.
      {"abcde\r\nf", {"abcde", "     ", "f    "}, 1, 2},
      {"1\n2\n3\n4", {"2    ", "3    ", "4    "}, 1, 2},
      {"abc\rX", {"Xbc  ", "     ", "     "}, 1, 0},
      {"abc\b\bX", {"aXc  ", "     ", "     "}, 2, 0},
      {"\bab", {"ab   ", "     ", "     "}, 2, 0},
      {"a\tb", {"a    ", "b    ", "     "}, 1, 1},
      {"a\ab", {"ab   ", "     ", "     "}, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Also puts the cursor back to the top left, so each case starts at 0, 0. In "a\tb" the tab
    // then runs past the fifth column, which is why b is expected at the start of the second row.
    plat::console_clear(' ', 7);
    write_text(c.text);
    for (int y = 0; y < 3; y++) EXPECT_EQ(row_text(y), c.rows[y]) << "row " << y;
    int x, y;
    plat::console_cursor(&x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST_F(ConsolePipe, CellsKeepTheAttributeTheyWereWrittenIn) {
  plat::console_resize(6, 2);
  plat::console_clear(' ', 7);
  SetTextColour(0x1E);
  write_text("ab");
  // Changes the low four bits alone: 0x1E becomes 0x1C. The background call below takes a value
  // that is already in the high four bits, so 0x20 turns 0x1C into 0x2C.
  SetForeColour(12);
  write_text("c");
  SetBackColour(0x20);
  write_text("d");
  EXPECT_EQ(attr_at(0, 0), 0x1E);
  EXPECT_EQ(attr_at(2, 0), 0x1C);
  EXPECT_EQ(attr_at(3, 0), 0x2C);
  // Nothing was written here, so the cell still has the 7 from the clear.
  EXPECT_EQ(attr_at(4, 0), 7);
  // A line scrolled in takes the current attribute.
  write_text("\r\n\r\n");
  // The screen has two rows: the first line break moves down to row 1, the second scrolls, and the
  // blank row 1 that comes in is the one looked at.
  EXPECT_EQ(attr_at(0, 1), 0x2C);
}

// ---- Terminal output ----

TEST_F(ConsoleTerminal, ColoursSwapRedAndBlue) {
  // Low four bits are the foreground, the next four the background. Console colours have blue as 1
  // and red as 4, terminals the reverse, so 0x04 becomes 31 and 0x01 becomes 34. In 0x4E the
  // foreground 14 gives 93 and the background 4 gives 41. Grey 7 on black is the default and gets
  // no number of its own, which leaves a bare reset for 0x07.
  struct Case {
    uint16_t attr;
    const char* sgr;
  } cases[] = {
      {0x0C, "\x1b[0;91m"},    {0x09, "\x1b[0;94m"},    {0x04, "\x1b[0;31m"},
      {0x01, "\x1b[0;34m"},    {0x02, "\x1b[0;32m"},    {0x06, "\x1b[0;33m"},
      {0x03, "\x1b[0;36m"},    {0x08, "\x1b[0;90m"},    {0x0F, "\x1b[0;97m"},
      {0x4E, "\x1b[0;93;41m"}, {0x1F, "\x1b[0;97;44m"}, {0x70, "\x1b[0;30;47m"},
      {0xC7, "\x1b[0;101m"},   {0x07, "\x1b[0m"},
  };
  // Starts from a colour that isn't in the table, so the first case is a real change and has to be
  // sent. The read() below throws away what this produced.
  SetTextColour(0x05);
  write_text("-");
  read();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attr);
    SetTextColour(c.attr);
    write_text("x");
    EXPECT_EQ(read(), std::string(c.sgr) + "x");
  }
  // Only a change of colour is sent.
  write_text("y");
  EXPECT_EQ(read(), "y");
}

TEST_F(ConsoleTerminal, ShowsCellBytesAsGlyphsAndNeverAsControls) {
  // On a terminal the bytes are cell codes of the old PC character set and go out as UTF-8: 0xC9
  // becomes a box corner, the escape byte a left arrow and 0x9B a cent sign. An escape passed
  // through raw would let printed text control the terminal. The bell is the exception in this
  // string and still goes out as 7.
  write_text("\xc9\xcd\xbb \x1b[31m\x9b\x07");
  EXPECT_EQ(read(), "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 \xe2\x86\x90[31m\xc2\xa2\x07");
  // A bare line feed also returns to column 1 in the console's model, so a carriage return is
  // added to make the terminal do the same.
  write_text("a\nb");
  EXPECT_EQ(read(), "a\r\nb");
}

TEST_F(ConsoleTerminal, CursorClearTitleAndScrollAreSent) {
  // GotoXY takes column then row, the terminal's sequence wants row then column: 3, 2 goes out as
  // 2;3.
  GotoXY(3, 2);
  EXPECT_EQ(read(), "\x1b[2;3H");
  GotoXY(200, 2);  // outside the screen: no move
  EXPECT_EQ(read(), "");
  ClearScreen(' ', 0x10);
  EXPECT_EQ(read(), "\x1b[0;30;44m\x1b[2J\x1b[1;1H");
  // The escape and the bell are left out of what is sent, because either could end the title
  // sequence early and leave the rest to be taken as a command. The stored title, checked below,
  // keeps them.
  plat::console_set_title("a\x1b]52;c;x\x07z");
  EXPECT_EQ(read(), "\x1b]0;a]52;c;xz\x07");
  EXPECT_EQ(plat::console_title(), "a\x1b]52;c;x\x07z");
  HideConsoleCursor();
  ShowConsoleCursor();
  EXPECT_EQ(read(), "\x1b[?25l\x1b[?25h");
  HideConsole();  // the model's state only
  EXPECT_EQ(read(), "");
  EXPECT_EQ(IsConsoleVisible(), 0);
  // A scrolled rectangle is drawn again from the model.
  plat::console_resize(4, 2);
  // Drops whatever the resize sent, so the comparison below sees the scroll alone.
  read();
  SetTextColour(7);
  GotoXY(1, 1);
  write_text("ab");
  read();
  ScrollRegion(1, 1, 2, 2, 1);
  // The 2 by 2 block moves down one row: row 1 is redrawn as two blanks in attribute 8 (90), row 2
  // as "ab" in attribute 7. The last sequence returns the cursor to column 3 of row 1, where
  // writing "ab" had left it.
  EXPECT_EQ(read(), "\x1b[1;1H\x1b[0;90m  \x1b[2;1H\x1b[0mab\x1b[1;3H");
}

TEST_F(ConsoleTerminal, SizeComesFromTheTerminal) {
  struct winsize ws = {};
  ws.ws_col = 100;
  ws.ws_row = 30;
  // The size is set on the terminal itself and the console isn't told, so the calls below must ask
  // the terminal again.
  ASSERT_EQ(ioctl(slave_, TIOCSWINSZ, &ws), 0);
  EXPECT_EQ(ConsoleWidth(), 100);
  EXPECT_EQ(ConsoleHeight(), 30);
  unsigned char info[11];
  ASSERT_EQ(ConsoleInfo(info), 1);
  // The width less one; bytes 7 and 8 hold the height and the full width.
  EXPECT_EQ(info[2], 99);
  EXPECT_EQ(info[7], 30);
  EXPECT_EQ(info[8], 100);
}

// ---- Keys ----

TEST(ConsoleKeys, PipeBytesPassAndEndOfInputIsEsc) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "a\n\x7f", 3), 3);
  // With the write end closed, a read after the third byte meets the end of input instead of
  // waiting.
  close(fds[1]);
  auto keys = plat::make_fd_key_source(fds[0]);
  EXPECT_TRUE(keys->key_waiting());
  std::vector<int> got;
  for (int i = 0; i < 5; i++) got.push_back(keys->read_key());
  // Five reads on three bytes: the line feed arrives as 13 like the Enter key, 127 passes
  // unchanged, and both reads past the end give Esc. On a terminal, in the next test, 127 becomes
  // 8.
  EXPECT_EQ(got, (std::vector<int>{'a', 13, 127, 27, 27}));
  // At the end of input a read returns at once, so a key counts as waiting. A loop that waits for
  // this to turn false would not end.
  EXPECT_TRUE(keys->key_waiting());
  close(fds[0]);
}

TEST(ConsoleKeys, TerminalSequencesBecomeExtendedCodes) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // Keys typed while no read runs meet the terminal's own mode; here they meet a mode
  // without line editing, as while a read runs.
  struct termios typing;
  tcgetattr(slave, &typing);
  // With ICANON on, keys would be held back until a line end. With ISIG on, byte 3 would raise a
  // signal instead of arriving as a key, and ICRNL would turn a carriage return into a line feed
  // before the reader saw it.
  typing.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG);
  typing.c_iflag &= ~(tcflag_t)ICRNL;
  tcsetattr(slave, TCSANOW, &typing);
  auto keys = plat::make_fd_key_source(slave);
  // A special key takes two reads, first 224 or 0 and then the key's code, so Up is 224, 72. An
  // escape followed by an ordinary character stays two keys. An unknown sequence such as
  // "\x1b[99~" is swallowed whole, leaving only the q after it.
  struct Case {
    const char* input;
    std::vector<int> codes;
  } cases[] = {
      {"\x1b[A", {224, 72}},  {"\x1b[D", {224, 75}},     {"\x1bOH", {224, 71}},
      {"\x1b[5~", {224, 73}}, {"\x1b[1;5B", {224, 80}}, {"\x1bOP", {0, 59}},
      {"\x1b[21~", {0, 68}},  {"\x1b[24~", {224, 134}}, {"\x7f", {8}},
      {"\x03", {3}},          {"\r", {13}},            {"\n", {13}},             {"\x1bx", {27, 'x'}},
      {"\x1b[99~q", {'q'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ASSERT_EQ(write(master, c.input, strlen(c.input)), (ssize_t)strlen(c.input));
    std::vector<int> got;
    // Reads exactly as many codes as the case expects. A code too many would stay behind and spoil
    // the next case.
    for (size_t i = 0; i < c.codes.size(); i++) got.push_back(keys->read_key());
    EXPECT_EQ(got, c.codes);
  }
  // The terminal is back in its own mode after each read.
  struct termios t;
  // Sets a mode that differs from the one used for typing, so the check that follows can tell
  // whether key_waiting put the terminal back as it found it.
  typing.c_lflag |= ICANON | ECHO;
  tcsetattr(slave, TCSANOW, &typing);
  EXPECT_FALSE(keys->key_waiting());
  tcgetattr(slave, &t);
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ECHO);
  close(slave);
  close(master);
}

TEST(ConsoleKeys, AHeldTerminalStaysRawForTheWholeOperation) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  auto keys = plat::make_fd_key_source(slave);
  // The console gets a plain pointer and keys stays the owner, so the source must be taken out
  // again before this function returns.
  plat::console_set_key_source(keys.get());
  // Asks the terminal for its live flags on each call rather than keeping a copy.
  auto lflag = [slave] {
    struct termios t;
    tcgetattr(slave, &t);
    return t.c_lflag;
  };
  // The test means something only if the terminal starts with line editing on.
  ASSERT_TRUE(lflag() & ICANON);
  {
    plat::ConsoleKeyHold hold;
    EXPECT_FALSE(lflag() & (ICANON | ECHO));
    // Checks and reads inside the hold leave the terminal raw between them.
    EXPECT_FALSE(plat::console_kbhit());
    EXPECT_FALSE(lflag() & (ICANON | ECHO));
    // No line end follows the k, so the read below can return it only because the terminal is in
    // raw mode.
    ASSERT_EQ(write(master, "k", 1), 1);
    EXPECT_EQ(plat::console_getch(), 'k');
    EXPECT_FALSE(lflag() & (ICANON | ECHO));
    { plat::ConsoleKeyHold inner; }
    // The inner hold has ended by now, but the outer one still counts: the mode comes back when
    // the last hold goes.
    EXPECT_FALSE(lflag() & ICANON);
  }
  EXPECT_TRUE(lflag() & ICANON);
  EXPECT_TRUE(lflag() & ECHO);
  plat::console_set_key_source(nullptr);
  close(slave);
  close(master);
}

// ---- Helpers ----

TEST(ConsoleHelpers, ColourValueNames) {
  // Names are matched without regard to case, and an unknown one gives 7. A number must take up
  // the whole text: "14" is 14 and "1.9" is cut to 1, but "12abc" counts as an unknown name. An
  // empty or null name gives 0.
  struct Case {
    const char* name;
    int value;
  } cases[] = {
      {"Red", 12},      {"grey", 7},      {"DarkGray", 8}, {"14", 14},    {"purple", 7},
      {"", 0},          {"WHITE", 15},    {"black", 0},    {"darkblue", 1}, {"DarkYellow", 6},
      {"gray", 7},      {"darkgrey", 8},  {"-3", -3},      {"1.9", 1},    {"12abc", 7},
      {"Magenta", 13},  {"cyan", 11},
  };
  for (const Case& c : cases) EXPECT_EQ(ColourValue(c.name), c.value) << c.name;
  EXPECT_EQ(ColourValue(nullptr), 0);
  // Blue is 9, and as a background it moves up four bits: 9 times 16 is 144.
  EXPECT_EQ(BackColourValue("blue"), 144);
}

TEST_F(ConsolePipe, ConsolePrintfCutsAt10204Characters) {
  std::string big(20000, 'z');
  // The overlong text is cut and still written, and -1 reports the cut. Text that fits returns its
  // length, as with the 5 characters of "42-ok" below.
  EXPECT_EQ(ConsolePrintf("%s", big.c_str()), -1);
  EXPECT_EQ(read().size(), 10204u);
  EXPECT_EQ(ConsolePrintf("%d-%s", 42, "ok"), 5);
  EXPECT_EQ(read(), "42-ok");
  EXPECT_EQ(ConsolePrintf(nullptr), 0);
  EXPECT_EQ(IsConsoleOpen(), 1);
}

TEST_F(ConsolePipe, FailedWriteIsReportedOnceAndFails) {
  struct sigaction ignore = {}, old;
  ignore.sa_handler = SIG_IGN;
  // Writing to a pipe without a reader raises SIGPIPE, which would end the whole test program.
  // Ignored, it leaves the write to fail with an error the console can report.
  sigaction(SIGPIPE, &ignore, &old);
  close(fds_[0]);
  // Gives TearDown a valid descriptor to close in place of the read end closed above.
  fds_[0] = open("/dev/null", O_RDONLY);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SafeWriteFile("lost"));
  EXPECT_EQ(IsConsoleOpen(), 0);
  EXPECT_FALSE(SafeWriteFile("lost again"));
  std::string err = testing::internal::GetCapturedStderr();
  sigaction(SIGPIPE, &old, nullptr);
  // The message must stand at the very start, and the first line end must be the last character,
  // so there is exactly one line although two writes failed.
  EXPECT_EQ(err.find("SafeWriteFile: Console not open"), 0u) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_FALSE(SafeWriteFile(nullptr));
}

TEST_F(ConsolePipe, CursorMovesStayOnTheScreen) {
  GotoXY(0, 0);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  // The far corner of the 80 by 24 screen is still a valid position; one column or one row further
  // is refused and leaves the cursor where it was.
  GotoXY(80, 24);
  EXPECT_EQ(WhereX(), 80);
  GotoXY(81, 3);  // outside: not taken
  EXPECT_EQ(WhereX(), 80);
  EXPECT_EQ(WhereY(), 24);
  GotoXY(3, 25);  // below the last row of an 80 x 24 screen: not taken
  EXPECT_EQ(WhereY(), 24);

  GotoXY(10, 5);
  // A new record starts with the current cursor position.
  CursorPos pos;
  EXPECT_EQ(pos.col, 10);
  // Flags combine in one call. The save comes after the steps, so the saved column is 11 and not
  // 10.
  MoveCursor(&pos, kMoveRight | kMoveUp | kMoveSaveInRecord);
  EXPECT_EQ(pos.col, 11);
  EXPECT_EQ(pos.row, 4);
  EXPECT_EQ(pos.saved_col, 11);
  MoveCursor(&pos, kMoveLineEnd | kMoveDown);
  EXPECT_EQ(WhereX(), 80);
  EXPECT_EQ(WhereY(), 5);
  // The restore comes before the step: back to 11, 4 and then one to the left.
  MoveCursor(&pos, kMoveToSaved | kMoveLeft);
  EXPECT_EQ(WhereX(), 10);
  EXPECT_EQ(WhereY(), 4);
  GotoXY(1, 1);
  MoveCursor(&pos, kMoveLeft | kMoveUp);  // not below 1
  EXPECT_EQ(pos.col, 1);
  EXPECT_EQ(pos.row, 1);
  // Stores the position in the console session instead of the caller's record.
  MoveCursor(&pos, kMoveRemember);
  EXPECT_EQ(plat::console_session().saved_col, 1);
}

TEST_F(ConsolePipe, FillToEolLeavesTheLastColumn) {
  plat::console_resize(10, 2);
  GotoXY(4, 1);
  FillToEol('.');
  // Columns 4 to 9 are filled, six dots, and the cursor stops in column 10. Writing that last
  // column as well would move it on to the next line.
  EXPECT_EQ(row_text(0), "   ...... ");
  EXPECT_EQ(WhereX(), 10);
  EXPECT_EQ(WhereY(), 1);
  GotoXY(10, 1);
  FillToEol(0);  // nothing left to fill
  EXPECT_EQ(read(), "......");
}

TEST_F(ConsolePipe, PrintControlCharsShowsSubstitutesInRed) {
  plat::console_resize(20, 2);
  SetTextColour(0x1F);
  // The format is filled in first and makes six characters. The tab and the byte above 127 become
  // the given '?', the bell becomes a blank, and the return value counts the substitutes too.
  EXPECT_EQ(PrintControlChars('?', "a\tb\a%s\xe9", "c"), 6);
  EXPECT_EQ(read(), "a?b c?");
  EXPECT_EQ(row_text(0).substr(0, 6), "a?b c?");
  EXPECT_EQ(attr_at(0, 0), 0x1F);
  EXPECT_EQ(attr_at(1, 0), 12);
  // After a substitute the colour is 7, not the 0x1F that was set before, and it stays 7 after the
  // call.
  EXPECT_EQ(attr_at(2, 0), 7);
  EXPECT_EQ(attr_at(5, 0), 12);
  EXPECT_EQ(GetTextColour(), 7);
}

TEST_F(ConsolePipe, ClearScreenResetsOnlyWhenAColourIsGiven) {
  SetTextColour(0x1E);
  GotoXY(3, 3);
  // With -1 the clear uses the current attribute and leaves it set.
  ClearScreen('#', -1);
  EXPECT_EQ(GetTextColour(), 0x1E);
  EXPECT_EQ(attr_at(79, 23), 0x1E);
  EXPECT_EQ(row_text(23), std::string(80, '#'));
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  // A zero character clears with blanks. The cells take the given colour 0, while the colour for
  // later text goes back to 7.
  ClearScreen(0, 0);
  EXPECT_EQ(GetTextColour(), 7);
  EXPECT_EQ(attr_at(0, 0), 0);
  EXPECT_EQ(row_text(0), std::string(80, ' '));
}

TEST_F(ConsolePipe, ScrollRegionMovesRowsByExactlyN) {
  plat::console_resize(4, 5);
  struct Case {
    // col and row count from 1. A positive n moves rows down, a negative one up, and cells outside
    // the rectangle stay put: scrolling columns 2 and 3 of rows 2 to 4 leaves "1  1" in the second
    // row. A height that runs off the screen is cut, and an n beyond the height blanks the whole
    // rectangle.
    int col, row, w, h, n;
    const char* rows[5];
  } cases[] = {
      {1, 1, 4, 5, 1, {"    ", "0000", "1111", "2222", "3333"}},
      {1, 1, 4, 5, -1, {"1111", "2222", "3333", "4444", "    "}},
      {1, 1, 4, 5, -2, {"2222", "3333", "4444", "    ", "    "}},
      {1, 1, 4, 5, 3, {"    ", "    ", "    ", "0000", "1111"}},
      {2, 2, 2, 3, 1, {"0000", "1  1", "2112", "3223", "4444"}},
      {1, 4, 4, 9, -1, {"0000", "1111", "2222", "4444", "    "}},
      {1, 1, 4, 5, 0, {"0000", "1111", "2222", "3333", "4444"}},
      {1, 1, 4, 5, 9, {"    ", "    ", "    ", "    ", "    "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.col << "," << c.row << " " << c.w << "x" << c.h
                                    << " by " << c.n);
    // Gives each row its own digit, so the result shows where a row came from.
    for (int y = 0; y < 5; y++) plat::console_fill(0, y, 4, 1, (char)('0' + y), 7);
    ScrollRegion(c.col, c.row, c.w, c.h, c.n);
    for (int y = 0; y < 5; y++) EXPECT_EQ(row_text(y), c.rows[y]) << "row " << y;
  }
  // Vacated cells are blanks in attribute 8.
  EXPECT_EQ(attr_at(0, 0), 8);
}

TEST_F(ConsolePipe, ReadScreenTextReflowsAtTheScreenWidth) {
  plat::console_resize(10, 3);
  // A screen without text gives null, not an empty string.
  EXPECT_EQ(ReadScreenText(1), nullptr);
  write_text("hello\r\n\r\nx");
  char* flowed = ReadScreenText(1);
  ASSERT_NE(flowed, nullptr);
  // Rows before the last one with text keep their full width and get a line break; the last is cut
  // after its text, and empty rows below it would be left out. The caller owns the buffer and
  // frees it.
  EXPECT_STREQ(flowed, "hello     \r\n          \r\nx");
  free(flowed);
  char* raw = ReadScreenText(0);
  ASSERT_NE(raw, nullptr);
  // 10 by 3 cells without line breaks.
  EXPECT_EQ(strlen(raw), 30u);
  free(raw);
  GotoXY(1, 1);
  write_text(std::string(20, 'a'));
  flowed = ReadScreenText(1);
  EXPECT_STREQ(flowed, "aaaaaaaaaa\r\naaaaaaaaaa\r\nx");
  free(flowed);
}

TEST_F(ConsolePipe, ScreenAttributesRoundTrip) {
  int count = -1;
  unsigned short* attrs = ReadScreenAttrs(&count);
  ASSERT_NE(attrs, nullptr);
  // 80 columns by 24 rows.
  EXPECT_EQ(count, 1920);
  for (int i = 0; i < count; i++) attrs[i] = (unsigned short)(i & 0xFF);
  EXPECT_EQ(WriteScreenAttrs(attrs, count), 1920);
  // Cell 3 of row 1 is number 80 + 3, and each cell was given its own number.
  EXPECT_EQ(attr_at(3, 1), 83);
  // A count above the screen's size is cut to 1920, so the call doesn't read past the end of
  // attrs.
  EXPECT_EQ(WriteScreenAttrs(attrs, 5000), 1920);
  EXPECT_EQ(WriteScreenAttrs(nullptr, 3), 0);
  EXPECT_EQ(WriteScreenAttrs(attrs, 0), 0);
  free(attrs);
}

TEST_F(ConsolePipe, WindowStateAndSize) {
  EXPECT_EQ(IsConsoleVisible(), 1);
  HideConsole();
  EXPECT_EQ(IsConsoleVisible(), 0);
  ShowConsole();
  EXPECT_EQ(IsConsoleVisible(), 1);
  // The return value tells whether the frame changed: it is there at the start, so asking for it
  // gives 0, while taking it away and bringing it back both give 1.
  EXPECT_EQ(ConsoleFrame(1), 0);
  EXPECT_EQ(ConsoleFrame(0), 1);
  EXPECT_EQ(ConsoleFrame(1), 1);
  // Output that is not a terminal has the console's fallback size.
  EXPECT_EQ(ConsoleWidth(), 80);
  EXPECT_EQ(ConsoleHeight(), 24);
  EXPECT_EQ(SetConsoleBufferSize(101, 40), 1);
  EXPECT_EQ(SetConsoleSize(100, 40), 1);
  EXPECT_EQ(ConsoleWidth(), 100);
  EXPECT_EQ(ConsoleHeight(), 40);
  EXPECT_EQ(SetConsoleBufferSize(100000, 100000), 0);  // refused, not allocated
  // The refused request left the earlier size in force.
  EXPECT_EQ(ConsoleWidth(), 100);
  ClearConsoleIcon();
  EXPECT_EQ(plat::console_title(), "Dovek");
  CloseConsole();
  EXPECT_EQ(IsConsoleOpen(), 0);
  // None of the window calls above may write to output that isn't a terminal.
  EXPECT_EQ(read(), "");
}

TEST_F(ConsolePipe, ConsoleLineEditKeys) {
  // The code is the key that ended the edit, except that Enter on an empty line gives 10. Esc and
  // byte 3 bring back the starting text. An extended key may end the edit too: 0, 59 returns 59
  // times 256, or 15104. A character beyond maxlen is dropped with a bell, as is a backspace on an
  // empty line. Trailing blanks are trimmed, and the cursor steps back over them with one "\b"
  // each.
  struct Case {
    const char* start;
    int maxlen;
    std::vector<int> keys;
    const char* result;
    int code;
    const char* shown;
  } cases[] = {
      {"", 3, {'a', 'b', 'c', 'd', 13}, "abc", 13, "abc\a"},
      {"old", 3, {'x', 27}, "old", 27, "old\a"},
      {"old", 5, {'x', 3}, "old", 3, "oldx"},
      {"", 5, {13}, "", 10, ""},
      {"abc    ", 10, {13}, "abc", 13, "abc    \b\b\b\b"},
      {"abc", 10, {8, 8, 8, 8, 'z', 9}, "z", 9, "abc\b \b\b \b\b \b\az"},
      {"", 10, {'a', 1, 224, 'K', 'b', 26}, "ab", 26, "ab"},
      {"", 10, {'a', 0, 59}, "a", 15104, "a"},
      {"keep", 10, {'a', 0, 68}, "keep", 27, "keepa"},
      {"", 10, {'a', 0, 60}, "a", 0, "a"},
      {"ab", 10, {8, 8, 0, 61}, "", 10, "ab\b \b\b \b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    ScriptedKeys keys(c.keys);
    // Points at this round's local source. The next round replaces it before any key is read, and
    // the last one is taken out after the loop.
    plat::console_set_key_source(&keys);
    char buf[300];
    snprintf(buf, sizeof buf, "%s", c.start);
    EXPECT_EQ(ConsoleLineEdit(buf, c.maxlen, 0, '*'), c.code);
    EXPECT_STREQ(buf, c.result);
    EXPECT_EQ(read(), c.shown);
  }
  plat::console_set_key_source(nullptr);
}

TEST_F(ConsolePipe, ConsoleLineEditMasksTypedCharacters) {
  ScriptedKeys keys({'p', 'w', 13});
  plat::console_set_key_source(&keys);
  char buf[16] = "";
  EXPECT_EQ(ConsoleLineEdit(buf, 10, 1, '*'), 13);
  EXPECT_STREQ(buf, "pw");
  // The mask affects only what is shown; the buffer above holds the real text.
  EXPECT_EQ(read(), "**");
  EXPECT_EQ(row_text(0).substr(0, 3), "** ");
  // The limit is at least 1 and at most 255.
  ScriptedKeys more({'a', 'b', 13});
  plat::console_set_key_source(&more);
  char one[4] = "";
  // A limit of 0 is raised to 1, so a is taken and b refused.
  EXPECT_EQ(ConsoleLineEdit(one, 0, 0, 0), 13);
  EXPECT_STREQ(one, "a");
  plat::console_set_key_source(nullptr);
}

TEST_F(ConsolePipe, WaitKeyDropsWaitingKeysAndPrompts) {
  ScriptedKeys keys({'k'});
  plat::console_set_key_source(&keys);
  EXPECT_EQ(WaitKey("Press", 1), 'k');
  // Keys typed before the prompt must not answer it.
  EXPECT_TRUE(keys.discarded_);
  EXPECT_EQ(read(), "Press\n");
  OpenConsole(0);
  ScriptedKeys again({'q'});
  plat::console_set_key_source(&again);
  EXPECT_EQ(PromptKey("Go", 12, 0), 'q');
  EXPECT_EQ(read(), "Go\r\n");
  // Both sources are local, so the console must let go of them before they end.
  plat::console_set_key_source(nullptr);
}

}  // namespace
