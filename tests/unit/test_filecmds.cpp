// File and folder commands on what a golden script cannot set up: fixed file times, folder
// links that loop, folder names with script characters, and the workers `file` calls.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <string>

#include "commands/system/files.h"
#include "harness.h"
#include "support/strings.h"

namespace {

// Runs file and folder commands in an interpreter that has the command set loaded, inside a
// scratch folder made anew for the test. A script expected to succeed goes through run, which
// demands code 0 and hands back the result; one whose code or printed output matters goes through
// evalCaptured directly. The worker helper skips script parsing and calls a command function with
// a ready word list. Fixed times and modes are set on the files first, so the expected text and
// stat values are exact.
class FileCommands : public dovektest::ScratchDirTest, public dovektest::Interp {
 protected:
  FileCommands() : Interp(dovektest::initWithCommands) {}
  void SetUp() override {
    ScratchDirTest::SetUp();
    // Scripts name files relatively while the tests create them through at, so both meet only
    // while the scratch folder is current.
    std::filesystem::current_path(dir_);
  }
  std::string run(const std::string& script) {
    dovektest::ScriptRun r = evalCaptured(script.c_str());
    EXPECT_EQ(r.code, 0) << script << "\n" << r.out;
    return r.result;
  }
  // Calls a worker with the words that `file` hands it.
  std::string worker(dovekCmdFunc f, std::vector<std::string> words, int* code) {
    // The pointers lead into the strings of words, which is a by-value copy and outlives the call.
    // No null entry ends the array, so argc is the only bound.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    dovektest::Capture cap;
    *code = f(I, (int)argv.size(), argv.data(), nullptr);
    return result();
  }
};

}  // namespace

TEST_F(FileCommands, LongListingShowsTheLastWriteTimeInUtc) {
  dovektest::spit(at("a.txt"), "12345");
  dovektest::spit(at("b c.txt"), "");
  // The times are set after the files are written, because a later write would move them to the
  // present.
  struct utimbuf t = {1684060245, 1684060245};  // 14 May 2023 10:30:45 UTC
  utime(at("a.txt").c_str(), &t);
  utime(at("b c.txt").c_str(), &t);
  EXPECT_EQ(run("ls *.txt -la"), "14/05/2023 10:30:45               5 a.txt\r\n"
                                 "14/05/2023 10:30:45               0 b c.txt\r\n");
  // Each file becomes one list element of date, time, size and name. The name b c.txt gets braces
  // of its own because of its space.
  EXPECT_EQ(run("ls *.txt -la -list"),
            "{14/05/2023 10:30:45 5 a.txt} {14/05/2023 10:30:45 0 {b c.txt}}");
  // The array stores the bare names.
  EXPECT_EQ(run("ls *.txt -la -path -array a"), "2");
  // Elements count from 0, so 1 is the second of the 2 files, without the folder that -path might
  // suggest.
  EXPECT_EQ(element("a", "1"), "b c.txt");
}

TEST_F(FileCommands, RecursiveListingListsFolderLinksWithoutEnteringThem) {
  std::filesystem::create_directories(at("top/sub"));
  dovektest::spit(at("top/sub/f.txt"), "x");
  // The link leads back to the scratch folder, so following it would go through
  // top/sub/loop/top/sub/loop and so on.
  ASSERT_EQ(symlink(dir_.c_str(), at("top/sub/loop").c_str()), 0);
  EXPECT_EQ(run("ls top -r -list"), "sub f.txt loop");
  char** vec = nullptr;
  int count = 0;
  // f.txt lies in top/sub, so finding it shows that the search goes below top and applies the
  // pattern there too.
  EXPECT_EQ(dovekListDirectory("top/*.txt", 0, 0, &vec, &count, 0, 0x37), 1);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(vec[0], "f.txt");
  freeargv(&vec, count);
}

TEST_F(FileCommands, CurrentFolderWithScriptCharacters) {
  std::filesystem::create_directories(at("a$b[c]{d}"));
  std::filesystem::current_path(at("a$b[c]{d}"));
  std::string native = dir_ + "/a$b[c]{d}";
  EXPECT_EQ(run("pwd"), native);
  EXPECT_EQ(run("getcwd -unix"), native);
  // Plain getcwd puts a backslash before $, brackets and braces, while pwd and getcwd -unix give
  // the name as it is on disk.
  EXPECT_EQ(run("getcwd"), dir_ + "/a\\$b\\[c\\]\\{d\\}");
  EXPECT_EQ(run("set r keep; alias here pwd; here; set r"), "keep");  // no answer under an alias
}

TEST_F(FileCommands, ExistsWorkerKeepsRoots) {
  dovektest::spit(at("f"), "x");
  int code;
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {{"/", "1"}, {"\\", "1"}, {"C:\\", "1"}, {"f", "1"}, {"f/", "1"},
               {"nothing", "0"}, {".", "1"}};
  // A missing path answers 0 but still returns code 0. The row f/ names a plain file and answers
  // 1, although a POSIX stat would refuse the trailing slash.
  for (const Case& c : cases) {
    EXPECT_EQ(worker(dovekCommandFileExists, {"exists", c.path}, &code), c.want) << c.path;
    EXPECT_EQ(code, 0);
  }
  worker(dovekCommandFileExists, {"exists"}, &code);
  EXPECT_EQ(code, 6);  // a wrong argument count
  // These are writable arrays because the function takes char*. Only a matching pair of braces is
  // removed, so {a stays whole.
  char text[] = "{a b}", single[] = "{a", bare[] = "x";
  EXPECT_STREQ(dovekStripOuterBraces(text), "a b");
  EXPECT_STREQ(dovekStripOuterBraces(single), "{a");
  EXPECT_STREQ(dovekStripOuterBraces(bare), "x");
}

TEST_F(FileCommands, CopyKeepsModeAndTime) {
  dovektest::spit(at("src.sh"), "#!/bin/sh\n");
  chmod(at("src.sh").c_str(), 0750);
  struct utimbuf t = {1600000000, 1600000000};
  utime(at("src.sh").c_str(), &t);
  EXPECT_EQ(run("copyfile src.sh dst.sh"), "1");
  struct stat st {};
  ASSERT_EQ(stat(at("dst.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  EXPECT_EQ(st.st_mtime, 1600000000);
  EXPECT_EQ(dovektest::slurp(at("dst.sh")), "#!/bin/sh\n");
}

TEST_F(FileCommands, MktempCreatesAPrivateFile) {
  const char* old = getenv("TMPDIR");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  setenv("TMPDIR", dir_.c_str(), 1);
  std::string path = run("mktemp");
  // The variable is restored before the first ASSERT, which would leave the test early and leak
  // the setting into later ones.
  if (old) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(path.rfind(dir_ + "/", 0), 0u) << path;
  std::string name = path.substr(dir_.size() + 1);
  // Eight random letters plus the four characters of .tmp make 12.
  ASSERT_EQ(name.size(), 12u) << name;
  EXPECT_EQ(name.substr(8), ".tmp");
  for (char c : name.substr(0, 8)) EXPECT_TRUE(c >= 'a' && c <= 'z') << name;
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  // An extension and a folder of the script's choosing; a folder that cannot be made fails.
  std::string other = run("mktemp log ./sub");
  EXPECT_EQ(other.substr(other.size() - 4), ".log");
  EXPECT_EQ(other.rfind(dir_ + "/sub/", 0), 0u) << other;
  EXPECT_EQ(evalCaptured("mktemp tmp nowhere:x").code, 1);
  EXPECT_EQ(errorMsg().rfind("mktemp: Failed to create temp file or folder at level 0", 0), 0u);
}

TEST_F(FileCommands, VerboseUnlinkNamesWhatItDeletesAndWhatFailed) {
  dovektest::spit(at("a.tmp"), "x");
  std::filesystem::create_directories(at(".hidden"));  // hidden: tried, and unlink fails on it
  dovektest::ScriptRun r = evalCaptured("unlink *.tmp -verbose");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.result, "1");
  EXPECT_EQ(r.out, dir_ + "/a.tmp\r\n");
  r = evalCaptured("unlink .hid* -verbose");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.result, "0");
  EXPECT_EQ(r.out, "unlink: Unlink '.hid*' failed (Access is denied) at level 0 in root \r\n"
                   "unlink: " + dir_ + "/.hidden not found at level 0 in root \r\n");
  // 5 is the Windows code for access denied, in step with the printed text. The same failure under
  // -nocomplain returns code 0, though the count stays 0.
  EXPECT_EQ(plat::last_error(), 5u);
  r = evalCaptured("unlink .hid* -nocomplain");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.result, "0");
  EXPECT_EQ(plat::last_error(), 0u);  // cleared at the end
}
