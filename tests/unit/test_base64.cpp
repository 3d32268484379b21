#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/base64.h"

namespace {

std::string encode(const std::string& bytes, int width = 0, int crlf = 0) {
  char* out = nullptr;
  char* r = EncodeString64(bytes.data(), &out, (int)bytes.size(), width, (uint16_t)crlf);
  EXPECT_EQ(r, out);
  std::string s = r ? r : "<null>";
  free(out);
  return s;
}

// The decoded bytes, and their count through n.
std::string decode(const char* text, int* n) {
  char* out = nullptr;
  *n = DecodeString64(text, &out);
  std::string s = out ? std::string(out, (size_t)*n) : "<null>";
  if (out) {
    EXPECT_EQ(out[*n], '\0');
  }
  free(out);
  return s;
}

}  // namespace

TEST(Base64, EncodesGroupsWithPadding) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"Man", "TWFu"}, {"Ma", "TWE="}, {"M", "TQ=="}, {"", ""}, {"ManM", "TWFuTQ=="}};
  for (const auto& c : cases) EXPECT_EQ(encode(c.in), c.out) << c.in;
  char block[4] = {'M', 'a', 'n', 'x'};
  Base64Triplet(block);
  EXPECT_EQ(std::string(block, 4), "TWFu");
}

TEST(Base64, LineBreaks) {
  std::string b57(57, 'x');
  std::string e = encode(b57, 76, 1);
  EXPECT_EQ(e.size(), 78u);
  EXPECT_EQ(e.substr(76), "\r\n");
  // 70 rounds up to 72; LF alone without crlf; no break after a padded last group.
  std::string e2 = encode(std::string(56, 'x'), 70, 0);
  ASSERT_EQ(e2.size(), 72u + 1 + 4);
  EXPECT_EQ(e2[72], '\n');
  EXPECT_EQ(e2.find('\n', 73), std::string::npos);
  // Below 4: no breaks at all.
  EXPECT_EQ(encode(b57, 3, 1).find('\n'), std::string::npos);
  EXPECT_EQ(encode(std::string(6, 'x'), 4, 0), "eHh4\neHh4\n");
}

TEST(Base64, RefusesWhatItCannotEncode) {
  char* out = nullptr;
  EXPECT_EQ(EncodeString64(nullptr, &out, 2, 0, 0), nullptr);
  char busy[] = "x";
  out = busy;
  EXPECT_EQ(EncodeString64("Man", &out, 3, 0, 0), nullptr);
  EXPECT_EQ(out, busy);
  EXPECT_EQ(DecodeString64("TWFu", &out), 0);
  EXPECT_EQ(out, busy);
  out = nullptr;
  EXPECT_EQ(DecodeString64(nullptr, &out), 0);
  EXPECT_EQ(out, nullptr);
}

TEST(Base64, Decodes) {
  const struct {
    const char* in;
    const char* out;
    int n;
  } cases[] = {
      {"TW\r\nFu", "Man", 3},     {"TQ==", "M", 1},           {"TWE=", "Ma", 2},
      {"abc", "<null>", 0},       {"TWFu!!TWFu", "ManMan", 6}, {"  TW Fu\n", "Man", 3},
      {"TWFuTW", "Man", 3},       // values after the last group are ignored
      {"====", "", 0},            {"A===", "", 0},             // "=" early gives nothing
      {"TWFu=AAA", "Man", 3},     {"TQ==TWFu", "MMan", 4},
  };
  for (const auto& c : cases) {
    int n = -1;
    EXPECT_EQ(decode(c.in, &n), c.out) << c.in;
    EXPECT_EQ(n, c.n) << c.in;
  }
}

TEST(Base64, AllByteValuesRoundTrip) {
  std::string all;
  for (int i = 0; i < 256; i++) all += (char)i;
  for (int width : {0, 76}) {
    std::string e = encode(all, width, 1);
    int n = 0;
    EXPECT_EQ(decode(e.c_str(), &n), all);
    EXPECT_EQ(n, 256);
  }
}
