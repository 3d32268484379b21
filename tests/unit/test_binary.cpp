// The keyed scrambler and the binary length kept beside a variable's value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/system/binary.h"
#include "harness.h"
#include "support/random.h"
#include "support/scramble.h"

namespace {

class ScrambleTest : public testing::Test {
 protected:
  void SetUp() override { RandomReset(); }
  void TearDown() override { RandomReset(); }
};

}  // namespace

TEST_F(ScrambleTest, ChecksumWeightsEachSignedCharacterByItsPosition) {
  struct Case {
    const char* key;
    int sum;
  } cases[] = {
      {"a", 97},           // 0 x 'a' is 0: the first character instead
      {"Za", 97},          // the first character is weighted 0
      {"ab", 98},
      {"key", 'e' + 2 * 'y'},
      {"\xff", -1},        // signed 8-bit values
      {"a\xff", -1},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(StringChecksum(c.key), c.sum) << c.key;
  EXPECT_EQ(StringChecksum(nullptr), 0);
}

TEST_F(ScrambleTest, ChecksumOfALongKeyWrapsInThirtyTwoBits) {
  // 100000 characters of "z": the sum exceeds 2^31 many times over.
  std::string key(100000, 'z');
  uint32_t expect = 0;
  for (uint32_t i = 0; i < key.size(); i++) expect += i * 122u;
  EXPECT_EQ(StringChecksum(key.c_str()), (int32_t)expect);
}

TEST_F(ScrambleTest, KeyBytesOnlyReachTheFirstLengthBytes) {
  // Zero bytes scrambled with key "abc" (checksum 'b' + 2 * 'c' = 296) show what was mixed in.
  unsigned char zeros[6] = {};
  RandSeed((uint32_t)StringChecksum("abc"));
  XorScramble((char*)zeros, 6, "abc");
  // The same generator values, worked out from the formula s = s * 214013 + 2531011.
  uint32_t s = 296;
  const unsigned char keyBytes[6] = {'a', 'b', 'a', 0, 0, 0};  // key[3 mod (k + 1)]
  for (int k = 0; k < 6; k++) {
    s = s * 214013u + 2531011u;
    unsigned char r = (unsigned char)(((s >> 16) & 0x7FFF) % 254 + 1);
    EXPECT_EQ(zeros[k], (unsigned char)(keyBytes[k] ^ r)) << k;
  }
}

TEST_F(ScrambleTest, TwiceWithTheSameSeedRestoresAndNothingIsDoneWithoutAKey) {
  char text[] = "secret\0bytes";
  const size_t n = sizeof text - 1;
  RandSeed((uint32_t)StringChecksum("k"));
  XorScramble(text, (int)n, "k");
  EXPECT_NE(memcmp(text, "secret\0bytes", n), 0);
  RandSeed((uint32_t)StringChecksum("k"));
  XorScramble(text, (int)n, "k");
  EXPECT_EQ(memcmp(text, "secret\0bytes", n), 0);

  char same[] = "plain";
  EXPECT_EQ(XorScramble(same, 5, ""), same);
  XorScramble(same, 5, nullptr);
  XorScramble(same, 0, "k");
  EXPECT_STREQ(same, "plain");
  EXPECT_EQ(XorScramble(nullptr, 5, "k"), nullptr);
}

// A plain assignment through the core replaces a binary value with a text: its length must
// not survive, or the readers would take 3 bytes from a 2-byte buffer.
using BinaryValues = dovektest::CommandsTest;

TEST_F(BinaryValues, PlainAssignmentResetsTheBinaryLength) {
  ASSERT_EQ(eval("binary set b {A\\x00B}"), 0);
  dovekVar* v = dovekGetVar(I, "b", -1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->size, 3);
  ASSERT_EQ(dovekSetVar(I, "b", "x"), 0);
  EXPECT_EQ(v->size, 0);
  size_t n = 0;
  EXPECT_STREQ(dovekBinaryBytes(v, &n), "x");
  EXPECT_EQ(n, 1u);
  ASSERT_EQ(eval("binary length b"), 0);
  EXPECT_EQ(result(), "1");
  ASSERT_EQ(eval("md5 b -var"), 0);
  EXPECT_EQ(result(), "9dd4e461268c8034f5c8564e155c67a6");
}

namespace {

std::string crcWords;
int fakeFileCrc(dovekInterp* in, int argc, char** argv, void*) {
  crcWords.clear();
  for (int i = 0; i < argc; i++) crcWords += std::string(i ? " " : "") + argv[i];
  dovekSetResult(in, "1234");
  return 0;
}

class FileCommand : public dovektest::ScratchDirTest, public dovektest::Interp {
 protected:
  FileCommand() : dovektest::Interp(dovektest::initWithCommands) {}
};

}  // namespace

// A plug-in's file_crc receives its own name and the path; its answer is the command's.
TEST_F(FileCommand, CrcRunsThePluginCommandWhenThereIsOne) {
  ASSERT_TRUE(addCommands({{"file_crc", fakeFileCrc}}));
  EXPECT_EQ(eval("file crc some/path.txt"), 0);
  EXPECT_EQ(result(), "1234");
  EXPECT_EQ(crcWords, "file_crc some/path.txt");
}

// The identity fields come at their full width, not cut to 16 bits.
TEST_F(FileCommand, StatWritesTheFieldsAtFullWidth) {
  dovektest::spit(at("f.txt"), "12345");
  struct stat st {};
  ASSERT_EQ(stat(at("f.txt").c_str(), &st), 0);
  std::string script = "file stat {" + at("f.txt") + "} st";
  ASSERT_EQ(eval(script.c_str()), 0);
  EXPECT_EQ(result(), "1");
  EXPECT_EQ(element("st", "ino"), std::to_string((unsigned long)st.st_ino));
  EXPECT_EQ(element("st", "uid"), std::to_string((unsigned)st.st_uid));
  EXPECT_EQ(element("st", "gid"), std::to_string((unsigned)st.st_gid));
  EXPECT_EQ(element("st", "nlink"), std::to_string((unsigned long)st.st_nlink));
  EXPECT_EQ(element("st", "mtime"), std::to_string((long)st.st_mtime));
  EXPECT_EQ(element("st", "size"), "5");
  EXPECT_EQ(element("st", "drive"), "C");
}
