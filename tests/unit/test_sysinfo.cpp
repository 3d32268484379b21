// System information: error texts and temporary names.
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "harness.h"
#include "support/sysinfo.h"

using dovektest::owned;

TEST(SysInfo, ErrorTexts) {
  EXPECT_EQ(owned(GetErrorText(2)), "The system cannot find the file specified");
  EXPECT_EQ(owned(GetErrorText(12003)), "Internet extended error");
  EXPECT_EQ(owned(GetErrorText(987654)), "<null>");
  plat::set_last_error(5);
  EXPECT_EQ(owned(GetErrorText(0)), "Access is denied");
  plat::set_last_error(0);
}

class TempNames : public dovektest::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    const char* t = getenv("TMPDIR");
    if (t) old_ = t, had_ = true;
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (had_) setenv("TMPDIR", old_.c_str(), 1); else unsetenv("TMPDIR");
    ScratchDirTest::TearDown();
  }
  std::string old_;
  bool had_ = false;
};

TEST_F(TempNames, DefaultFolderMakesANewPrivateFile) {
  std::string a = MakeTempName(nullptr, ".tmp", 8, 0, 16);
  EXPECT_TRUE(std::regex_match(a, std::regex(dir_ + "/[0-9A-Z]{8}\\.tmp"))) << a;
  struct stat st {};
  ASSERT_EQ(stat(a.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string b = MakeTempName("", ".tmp", 8, 0, 16);
  EXPECT_NE(a, b);
}

TEST_F(TempNames, PlantedNamesAreNeverAnswered) {
  // With one possible name (length 1 of class 7 is "0" or "1") and both planted, every try
  // meets an existing file: no name, and the planted link is not followed.
  std::string target = at("target");
  ASSERT_EQ(symlink(target.c_str(), at("0").c_str()), 0);
  { std::ofstream(at("1")) << "mine"; }
  EXPECT_EQ(MakeTempName(dir_.c_str(), nullptr, 1, 0, 7), nullptr);
  EXPECT_FALSE(std::filesystem::exists(target));
  unlink(at("1").c_str());
  std::string got = MakeTempName(dir_.c_str(), nullptr, 1, 0, 7);
  EXPECT_EQ(got, at("1"));
}

TEST_F(TempNames, FolderForms) {
  std::filesystem::current_path(dir_);
  std::filesystem::create_directory(at("sub"));
  const char* p = MakeTempName(".\\sub", ".t", 4, 0, 3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::filesystem::path(p).parent_path(), std::filesystem::path(at("sub")));
  p = MakeTempName("./made", nullptr, 4, 1, 3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::filesystem::path(p).parent_path(), std::filesystem::path(at("made")));
  EXPECT_EQ(MakeTempName("./missing", nullptr, 4, 0, 3), nullptr);
  // The drive form keeps its Windows spelling; C: is the root.
  std::string drive = "C:" + dir_;
  p = MakeTempName(drive.c_str(), "x", 3, 0, 3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p).substr(0, 3), "C:\\");
  std::string native;
  ASSERT_TRUE(plat::to_native(p, native));
  EXPECT_TRUE(std::filesystem::exists(native));
  for (const char* bad : {"\\\\server\\share", "//server/share", "sub", "a:b:c", "ab:"})
    EXPECT_EQ(MakeTempName(bad, nullptr, 4, 1, 3), nullptr) << bad;
}
