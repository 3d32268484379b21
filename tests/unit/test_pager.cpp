// The syntax colourer (attribute runs read back from the console model) and the pager on a
// pseudo-terminal with scripted keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/console.h"
#include "support/console.h"
#include "support/pager.h"

namespace {

// The attribute runs of the first n cells of a row: "[attr:text]" each.
std::string runs(int row, size_t n) {
  std::string out;
  int last = -1;
  for (size_t x = 0; x < n; x++) {
    char ch;
    uint16_t a;
    plat::console_cell((int)x, row, &ch, &a);
    if (a != last) {
      if (last >= 0) out += "]";
      out += "[" + std::to_string(a) + ":";
      last = a;
    }
    out += ch;
  }
  if (last >= 0) out += "]";
  return out;
}

// Lists each line on its own row (the colourer state carries from one line to the next)
// and answers the runs of every row.
std::vector<std::string> listing(std::vector<const char*> lines, std::vector<const char*> kw,
                                 int nocase = 0, int mark = 0) {
  dovektest::Capture cap;
  std::vector<std::string> out;
  std::vector<char*> words;
  for (const char* k : kw) words.push_back(const_cast<char*>(k));
  size_t printed = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    ColourListing(0, words.empty() ? nullptr : words.data(), (int)words.size(), lines[i], mark,
                  11, 0, 14, nocase);
    std::string all = cap.text();
    size_t width = all.size() - printed - 2;  // this line's bytes without its "\r\n"
    printed = all.size();
    out.push_back(runs((int)i, width));
  }
  ColourListing(1, nullptr, 0, nullptr, 0, 0, 0, 0, 0);
  return out;
}

}  // namespace

TEST(Colourer, RulesAndColours) {
  struct Case {
    std::vector<const char*> lines;
    std::vector<const char*> kw;
    std::vector<std::string> want;
  } cases[] = {
      {{"set a 12"}, {"set"}, {"[11:set][7: a ][6:12]"}},
      {{"settle"}, {"set"}, {"[7:settle]"}},
      {{"if {$x > 0x1F} # c"}, {}, {"[7:if ][15:{][10:$x][7: ][11:>][7: ][6:0x1F][15:}][7: ][2:# c]"}},
      {{"a /* b", "c */ d"}, {}, {"[7:a ][2:/* b]", "[2:c */][7: d]"}},
      // A string runs on to the next line; CR and LF inside it are shown as \r and \n.
      {{"puts \"ab", "cd\" x"}, {}, {"[7:puts ][14:\"ab]", "[14:cd\"][7: x]"}},
      {{"\"a\r\nb\""}, {}, {"[14:\"a\\r\\nb\"]"}},
      // An escaped quote opens nothing; after an escaped backslash the quote counts.
      {{"a\\\"b", "a\\\\\"b\""}, {}, {"[7:a\\\"b]", "[7:a\\\\][14:\"b\"]"}},
      {{"${a b}c d"}, {}, {"[10:${a b}c][7: d]"}},
      // "#" entries print their own text; operators come before keywords.
      {{"proc x"}, {"#PROC"}, {"[7:proc x]"}},
      {{"&& x|y |z"}, {"&&", "|"}, {"[11:&&][7: x|y ][11:|][7:z]"}},
  };
  for (const Case& c : cases) EXPECT_EQ(listing(c.lines, c.kw), c.want) << c.lines[0];
  EXPECT_EQ(listing({"proc x"}, {"#PROC"}, 1), std::vector<std::string>{"[13:PROC][7: x]"});
  EXPECT_EQ(listing({"x"}, {}, 0, 1), std::vector<std::string>{"[7:x][15:\x11\xD9]"});
}

TEST(Colourer, ResetEndsAnOpenString) {
  dovektest::Capture cap;
  ColourListing(0, nullptr, 0, "\"open", 0, 11, 0, 14, 0);
  ColourListing(1, nullptr, 0, nullptr, 0, 0, 0, 0, 0);
  ColourListing(0, nullptr, 0, "plain", 0, 11, 0, 14, 0);
  EXPECT_EQ(runs(1, 5), "[7:plain]");
}

TEST(Pager, WithoutATerminalWritesEveryLineWithTheTitleBar) {
  dovektest::Capture cap;
  const char* lines[] = {"Title", "a", "b"};
  for (int colour : {16, 0x80}) {
    EXPECT_EQ(PageText(const_cast<char**>(lines), 3, colour, 15, 0, 0, 1, 1, nullptr, 0), 0);
    uint16_t want = colour == 16 ? 0x1F : 0x80;
    EXPECT_EQ(runs(0, 80), "[" + std::to_string(want) + ":Title" + std::string(74, ' ') +
                               "][7: ]");
  }
  std::string title = "Title" + std::string(74, ' ') + "\r\n";
  EXPECT_EQ(cap.text(), title + "a\r\nb\r\n" + title + "a\r\nb\r\n");
}

namespace {

// The pager on a pseudo-terminal of the given size. Each key read records which of the
// lines "Lnn" are on the screen then.
class PagerTerminal : public ::testing::Test, public plat::KeySource {
 protected:
  void open(int rows) {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    struct winsize ws = {(unsigned short)rows, 80, 0, 0};
    ioctl(slave_, TIOCSWINSZ, &ws);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    ASSERT_TRUE(plat::console_reset(slave_));
    plat::console_set_key_source(this);
  }
  void TearDown() override {
    plat::console_set_key_source(nullptr);
    plat::console_reset();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  int page(int count) {
    for (int i = 0; i < count; i++) {
      char buf[8];
      snprintf(buf, sizeof buf, "L%02d", i);
      texts_.push_back(buf);
    }
    std::vector<char*> lines;
    for (std::string& t : texts_) lines.push_back(t.data());
    return PageText(lines.data(), count, 0, 15, 0, 0, 1, 0, nullptr, 0);
  }
  int read_key() override {
    drain();
    std::string shown;
    int h = plat::console_height();
    for (int y = 0; y < h; y++) {
      char c[3];
      for (int x = 0; x < 3; x++) plat::console_cell(x, y, &c[x], nullptr);
      if (c[0] == 'L') shown += std::string(c, 3) + " ";
      if (c[0] == '-' && c[1] == '-' && c[2] == ' ') {
        uint16_t a;
        plat::console_cell(0, y, nullptr, &a);
        shown += a == 0x70 ? "<end>" : "<more>";
      }
    }
    screens_.push_back(shown);
    if (keys_.empty()) return 27;
    int k = keys_.front();
    keys_.pop_front();
    return k;
  }
  bool key_waiting() override { return !keys_.empty(); }
  void discard() override {}
  void drain() {
    char buf[4096];
    while (::read(master_, buf, sizeof buf) > 0) {
    }
  }
  static std::string span(int from, int to) {
    std::string s;
    for (int i = from; i <= to; i++) {
      char buf[8];
      snprintf(buf, sizeof buf, "L%02d ", i);
      s += buf;
    }
    return s;
  }

  int master_ = -1, slave_ = -1;
  std::deque<int> keys_;
  std::vector<std::string> screens_;
  std::vector<std::string> texts_;
};

}  // namespace

TEST_F(PagerTerminal, PagesOfTwentyTwoLinesAndTheEndBanner) {
  open(24);
  keys_ = {224, 81, 224, 81, 224, 73, 27};
  EXPECT_EQ(page(50), 27);
  ASSERT_EQ(screens_.size(), 7u);
  EXPECT_EQ(screens_[0], span(0, 21) + "<more>");
  EXPECT_EQ(screens_[2], span(22, 43) + "<more>");
  EXPECT_EQ(screens_[4], span(44, 49) + "<end>");
  EXPECT_EQ(screens_[6], span(22, 43) + "<more>");  // PgUp at the banner: from line 22
}

TEST_F(PagerTerminal, EndHomeAndEndOfInput) {
  open(24);
  keys_ = {224, 79, 224, 71};  // End at the first prompt, Home at the banner
  EXPECT_EQ(page(50), 27);      // then the keys run out: end of input reads as Esc
  ASSERT_EQ(screens_.size(), 5u);
  EXPECT_EQ(screens_[2], span(44, 49) + "<end>");
  EXPECT_EQ(screens_[4], span(0, 21) + "<more>");
}

TEST_F(PagerTerminal, OneAndTwoRowConsolesPageLineByLine) {
  for (int rows : {1, 2}) {
    open(rows);
    keys_ = {224, 81, 224, 81, 224, 81, 224, 81};
    EXPECT_EQ(page(5), 27) << rows;
    EXPECT_EQ(screens_.size(), 9u) << rows;  // four prompts of two keys, then the banner
    TearDown();
    screens_.clear();
    texts_.clear();
  }
}

TEST(Pager, LogoBarIsBrightWhiteOnTheBarColour) {
  dovektest::Capture cap;
  ShowLogo(0x1A, 7, 0x10);
  std::string row = runs(0, 80);
  EXPECT_EQ(row.rfind("[31: Dovek 1.27", 0), 0u) << row;  // 0x1F
  EXPECT_EQ(row.substr(row.size() - 6), "][7: ]");       // 79 characters wide
  EXPECT_EQ(plat::console_attribute(), 0x17);
  EXPECT_EQ(cap.text().substr(79), "\r\n\r\n");
}
