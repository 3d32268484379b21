// The line reader over in-memory streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "support/linereader.h"

namespace {

struct Read {
  int answer;
  std::string buf;
};

// Reads calls lines of data with the given settings; buf keeps its text between calls.
std::vector<Read> readAll(const std::string& data, int calls, int maxlen, int tab, int skip) {
  std::vector<Read> out;
  FILE* f = fmemopen(const_cast<char*>(data.data()), data.size(), "rb");
  EXPECT_NE(f, nullptr);
  std::vector<char> buf((size_t)maxlen + 1, 0);
  for (int i = 0; i < calls; i++) {
    int r = fgetstr(f, buf.data(), maxlen, tab, skip);
    out.push_back({r, buf.data()});
  }
  fclose(f);
  return out;
}

}  // namespace

TEST(LineReader, LinesTabsCarriageReturnsAndCuts) {
  struct Case {
    const char* name;
    std::string data;
    int maxlen, tab, skip;
    std::vector<Read> want;
  } cases[] = {
      {"tab as two blanks, CR dropped", "a\tb\r\n", 10, 2, 0, {{10, "a  b"}, {-1, ""}}},
      {"tab kept", "a\tb\n", 10, 0, 0, {{10, "a\tb"}}},
      {"last line without LF, then the buffer is kept", "x\nabc", 10, 0, 0,
       {{10, "x"}, {10, "abc"}, {-1, "abc"}, {-1, "abc"}}},
      {"cut line: its rest is the next line", "abcdef\nxy\n", 3, 0, 0,
       {{'c', "abc"}, {'f', "def"}, {10, ""}, {10, "xy"}}},
      {"cut line: the rest thrown away", "abcdef\nxy\n", 3, 0, 1, {{10, "abc"}, {10, "xy"}}},
      {"0xFF ends the throwing-away", "abcde\xFFgh\n", 2, 0, 1, {{255, "ab"}, {10, "gh"}}},
      {"tab blanks stop at maxlen", "\tz\n", 1, 4, 1, {{10, " "}, {-1, ""}}},
      {"empty stream", "", 10, 0, 0, {{-1, ""}}},
  };
  for (const Case& c : cases) {
    std::vector<Read> got = readAll(c.data, (int)c.want.size(), c.maxlen, c.tab, c.skip);
    for (size_t i = 0; i < c.want.size(); i++) {
      EXPECT_EQ(got[i].answer, c.want[i].answer) << c.name << ", call " << i;
      EXPECT_EQ(got[i].buf, c.want[i].buf) << c.name << ", call " << i;
    }
  }
}

TEST(LineReader, NullBufferAndLoopGuard) {
  char data[] = "abc\n";
  FILE* f = fmemopen(data, 4, "rb");
  EXPECT_EQ(fgetstr(f, nullptr, 5, 0, 0), 0);
  fclose(f);

  // An endless line: the guard stops the throwing-away, keeps what was stored.
  std::string big(200010, 'x');
  dovektest::Capture cap;
  FILE* g = fmemopen(big.data(), big.size(), "rb");
  char buf[4] = {};
  EXPECT_EQ(fgetstr(g, buf, 3, 0, 1), -1);
  EXPECT_STREQ(buf, "xxx");
  EXPECT_EQ(cap.text().rfind("FATAL: Loop guard in linereader.cpp:fgetstr, line: ", 0), 0u)
      << cap.text();
  fclose(g);
}
