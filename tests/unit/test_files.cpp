// Paths, files and folders of the support library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/clock.h"
#include "platform/paths.h"
#include "support/files.h"
#include "support/streams.h"
#include "support/strings.h"
#include "tests/unit/harness.h"

namespace fs = std::filesystem;

namespace {

using dovektest::DescriptorSqueeze;
using dovektest::slurp;
using dovektest::spit;
using dovektest::windowsForm;

// Checks path functions that work on text alone, then functions that read, write, move and measure
// real files. The text tests run tables of inputs and expected answers, while the SupportFiles
// tests work in a scratch folder and often name a file in backslash form through windowsForm.
// Shell-link files are assembled byte by byte by shell_link and stored by write_bytes, so single
// fields can be damaged on purpose. Tests of waiting replace the clock, so retries cost no real
// time.
class SupportFiles : public dovektest::ScratchDirTest {};

// Little-endian writers for hand-made shell-link files.
void put32(std::vector<unsigned char>& v, uint32_t x) {
  // The lowest byte goes first whatever the host's byte order: 0x4C is stored as 4C 00 00 00.
  for (int i = 0; i < 4; ++i) v.push_back((unsigned char)(x >> (8 * i)));
}
void put16(std::vector<unsigned char>& v, uint16_t x) {
  v.push_back((unsigned char)x);
  v.push_back((unsigned char)(x >> 8));
}

// A shell-link file: header, an item-id list, link info with a local base path and suffix.
std::vector<unsigned char> shell_link(const std::string& base, const std::string& suffix) {
  std::vector<unsigned char> v;
  put32(v, 0x4C);
  const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  v.insert(v.end(), clsid, clsid + 16);
  put32(v, 0x1 | 0x2);  // an id list and link info
  // So far 4 + 16 + 4 = 24 bytes are written; zeros fill the remaining header fields up to 76
  // bytes.
  v.resize(0x4C, 0);
  // The size 6 leaves out its own two bytes, so the link info starts at 0x4C + 2 + 6, the 0x4C + 8
  // used for the damaged files.
  put16(v, 6);  // the id list: one 4-byte item and the terminator
  put16(v, 4);
  put16(v, 0xBBAA);
  put16(v, 0);
  // The info header is seven 4-byte fields, 28 bytes; the volume id is four such fields and one
  // byte for the empty label, 17. Offsets count from the start of the link info, so the base path
  // begins at 45.
  const uint32_t header = 0x1C, volume_size = 17;
  uint32_t base_off = header + volume_size;
  uint32_t suffix_off = base_off + (uint32_t)base.size() + 1;
  uint32_t total = suffix_off + (uint32_t)suffix.size() + 1;
  put32(v, total);
  put32(v, header);
  put32(v, 1);  // volume id and local base path
  put32(v, header);
  put32(v, base_off);
  put32(v, 0);
  put32(v, suffix_off);
  put32(v, volume_size);  // the volume id: size, type, serial, label offset, empty label
  put32(v, 3);
  put32(v, 0x1234);
  put32(v, 0x10);
  v.push_back(0);
  v.insert(v.end(), base.begin(), base.end());
  v.push_back(0);
  v.insert(v.end(), suffix.begin(), suffix.end());
  v.push_back(0);
  put32(v, 0);  // end of the extra data
  return v;
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& v) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before a
  // caller reads it.
  std::ofstream(path, std::ios::binary).write((const char*)v.data(), (std::streamsize)v.size());
}

}  // namespace

TEST(SupportFilesText, Extensions) {
  struct Case {
    const char* in;
    const char* ext;
  } cases[] = {
      {"c:\\dir\\file.txt", ".txt"},
      {"a.tar.gz", ".gz"},
      {"a.b\\c", ""},
      {"dir.d/file", ""},                   // a dotted folder is no extension
      {"/home/u/.local/share/x/f", ""},
      {"x/y.txt", ".txt"},
      {"c:\\*", ".*"},
      {"c:\\*.txt", ".txt"},
      {"noext", ""},
      {"", ""},
  };
  // The two variants must agree on every row. A last part that is just * answers .*, while *.txt
  // keeps its own extension.
  for (const Case& c : cases) {
    char out[kPathBuf];
    EXPECT_STREQ(getext(c.in, out), c.ext) << c.in;
    EXPECT_STREQ(extof(c.in), c.ext) << c.in;
  }
  char p[kPathBuf] = "name";
  EXPECT_STREQ(addext(p, "dll"), "name.dll");
  // p already holds name.dll from the call before, since addext changes the buffer in place; the
  // buffer must have room for the longer name.
  EXPECT_STREQ(addext(p, ".so"), "name.dll");  // an existing extension stays
  char q[kPathBuf] = "dir.d/lib";
  EXPECT_STREQ(addext(q, ".so"), "dir.d/lib.so");
}

TEST(SupportFilesText, FoldersAndNames) {
  struct Case {
    const char* in;
    const char* folder;
    const char* name;
    const char* base;
  } cases[] = {
      {"c:\\dir\\file.txt", "c:\\dir", "file.txt", "file"},
      {"c:\\file.txt", "c:\\", "file.txt", "file"},
      {"file.txt", "", "file.txt", "file"},
      {"/a/b", "/a", "b", "b"},
      {"/a", "/", "a", "a"},
      {"c:file", "c:file", "c:file", "file"},
      {"a\\b/c", "a\\b", "c", "c"},          // the last separator of either kind
      {"a/b\\c/d.x", "a/b\\c", "d.x", "d"},
      {"x\\\\/y", "x\\\\", "y", "y"},  // backslashes go before slashes
      {".", ".", "", ""},
      {"..", "..", "", "."},
      {"c:\\dir.x\\file", "c:\\dir.x", "file", "file"},
      {"c:\\dir\\lib.dll", "c:\\dir", "lib.dll", "lib"},
      {"/x/.bashrc", "/x", ".bashrc", ""},
      {"c:\\dir\\", "c:\\dir", "", ""},
  };
  // The base name is cut at the last dot, so .. gives a single dot and .bashrc gives nothing. A
  // drive without a separator, as in c:file, stays in the file name but not in the base name.
  for (const Case& c : cases) {
    char out[kPathBuf + 1];
    EXPECT_STREQ(getfolder(c.in, out, kPathBuf), c.folder) << c.in;
    EXPECT_STREQ(folderof(c.in), c.folder) << c.in;
    EXPECT_STREQ(getfilename(c.in, out), c.name) << c.in;
    EXPECT_STREQ(getbasename(c.in, out), c.base) << c.in;
  }
  char small[6];
  // The path has 7 characters and the size is 5, so the answer is empty, not a shortened folder
  // that could name something else.
  EXPECT_STREQ(getfolder("a\\bcdef", small, 5), "");  // a path of size characters or more
  std::string long_name(400, 'n');
  char name[kPathBuf];
  // Unlike getfolder, this function takes no size and cuts the name to fit: 400 characters become
  // 259.
  EXPECT_EQ(strlen(getfilename(long_name.c_str(), name)), (size_t)kPathBuf - 1);
}

TEST(SupportFilesText, GoingUpAndRoots) {
  struct Case {
    const char* in;
    int n;
    const char* out;
  } cases[] = {
      {"c:\\a\\b\\", 1, "c:\\a"}, {"c:\\a", 2, ""},     {"/a/b/c/", 2, "/a"},
      {"c:\\a\\b \t", 1, "c:\\a"}, {"x/y\\z", 1, "x/y"}, {"c:\\a", 0, "c:\\a"},
  };
  for (const Case& c : cases) {
    char buf[kPathBuf];
    strcpy(buf, c.in);
    EXPECT_STREQ(pathup(buf, c.n), c.out) << c.in << " " << c.n;
  }
  struct Trail {
    const char* in;
    const char* out;
  } trails[] = {{"c:\\x", "c:\\x\\"}, {"c:", "c:"}, {"", ""}, {"a/", "a/"}, {"a\\", "a\\"}};
  for (const Trail& t : trails) {
    char buf[kPathBuf];
    strcpy(buf, t.in);
    EXPECT_STREQ(addtrail(buf, '\\'), t.out) << t.in;
  }
  // A root is one separator alone, or a letter, a colon and a separator; a digit as the drive or a
  // doubled slash does not count.
  for (const char* r : {"\\", "/", "c:\\", "Z:/"}) EXPECT_EQ(isrootpath(r), 1) << r;
  for (const char* r : {"c:", "c:\\x", "1:\\", "//", ""}) EXPECT_EQ(isrootpath(r), 0) << r;
}

TEST_F(SupportFiles, BackslashPathsReachTheFiles) {
  fs::create_directories(at("Dir/Sub"));
  spit(at("Dir/Sub/f.txt"), "0123456789");
  std::string win = windowsForm(dir_);
  EXPECT_EQ(FileExists((win + "\\Dir\\Sub\\f.txt").c_str()), 1);
  EXPECT_EQ(FileExists((win + "\\Dir\\Sub\\*.txt").c_str()), 1);
  EXPECT_EQ(FileExists((win + "\\Dir\\Sub\\g.txt").c_str()), 0);
  EXPECT_EQ(FileSize64((win + "\\Dir\\Sub\\f.txt").c_str()), 10);
  EXPECT_EQ(FileSize64((win + "\\Dir\\Sub\\*.txt").c_str()), 0);  // no wildcards here
  // This one resolves the pattern and gives the size of the file found, where FileSize64 answers
  // 0.
  EXPECT_EQ(FindFileSize((win + "\\Dir\\Sub\\*.txt").c_str()), 10u);
  EXPECT_EQ(FileSizeSeek((win + "\\Dir\\Sub\\f.txt").c_str()), 10);
  // A null pointer asks the reader to allocate, and the caller frees the result. The text
  // comparison also relies on a terminating zero after the 10 counted bytes.
  char* buf = nullptr;
  EXPECT_EQ(ReadFileBuffer((win + "\\Dir\\Sub\\f.txt").c_str(), &buf, 0, "rb", 0), 10);
  EXPECT_STREQ(buf, "0123456789");
  free(buf);
  EXPECT_EQ(WriteFileBuffer((win + "\\Dir\\new.txt").c_str(), "abc", 3, 1), 1);
  EXPECT_EQ(slurp(at("Dir/new.txt")), "abc");
}

TEST_F(SupportFiles, FolderTests) {
  fs::create_directories(at("d"));
  spit(at("f"), "x");
  ASSERT_TRUE(plat::change_dir(dir_.c_str()));
  struct Case {
    std::string path;
    int is_folder, folder_exists;
  } cases[] = {
      {at("d"), 1, 1},           {at("d") + "\\", 1, 1}, {at("d") + "/", 1, 1},
      {at("f"), 0, 0},           {at("missing"), 0, 0},  {at("d*"), 0, 1},
      {"\\", 1, 1},              {"/", 1, 1},            {".", 1, 1},
      {"C:", 1, 1},              {"C:\\", 1, 1},         {"d", 1, 1},
      {"Q:\\", 0, 0},
  };
  // The two functions differ only on the wildcard row: d* matches a folder for FolderExists but is
  // no folder for IsFolder.
  for (const Case& c : cases) {
    EXPECT_EQ(IsFolder(c.path.c_str()), c.is_folder) << c.path;
    EXPECT_EQ(FolderExists(c.path.c_str()), c.folder_exists) << c.path;
  }
  EXPECT_EQ(FolderExistsNoWild(at("d*").c_str()), 0);
  EXPECT_EQ(FolderExistsNoWild(at("d").c_str()), 1);
}

TEST_F(SupportFiles, OverLongPathsAreRefusedNotCut) {
  // A path whose first 259 characters name an existing file.
  std::string prefix = dir_ + "/";
  // The name is filled up so that the whole path has 259 characters, the longest that fits a
  // kPathBuf buffer with its terminating zero.
  std::string name(kPathBuf - 1 - prefix.size(), 'x');
  std::string existing = prefix + name;
  ASSERT_EQ(existing.size(), (size_t)kPathBuf - 1);
  spit(existing, "keep me");
  // Cutting this path to the buffer size would give exactly the existing file, so an overwriting
  // call that cut it would destroy the text checked below.
  std::string too_long = existing + std::string(40, 'y');

  EXPECT_EQ(FileExists(existing.c_str()), 1);
  EXPECT_EQ(FileExists(too_long.c_str()), 0);
  EXPECT_EQ(plat::last_error(), plat::ERR_FILENAME_EXCED_RANGE);
  EXPECT_EQ(WriteFileBuffer(too_long.c_str(), "lost", 4, 1), 0);
  char* buf = nullptr;
  EXPECT_EQ(ReadFileBuffer(too_long.c_str(), &buf, 0, "rb", 0), 0);
  EXPECT_EQ(buf, nullptr);
  char** lines = nullptr;
  uint16_t err = 0;
  EXPECT_EQ(ReadFileLines(too_long.c_str(), &lines, &err, 0, "rb", nullptr, 0, 0), 0);
  EXPECT_EQ(CreatePath((too_long + "/sub").c_str()), 0);
  EXPECT_EQ(MoveFileTo(existing.c_str(), too_long.c_str(), 1), 0);
  EXPECT_EQ(slurp(existing), "keep me");
  // The old text makes the cleared answer visible. An over-long path empties the buffer, whereas
  // an empty path leaves it alone.
  char full[kPathBuf] = "old";
  EXPECT_STREQ(FullPath(too_long.c_str(), full), "");
}

TEST_F(SupportFiles, CreatePathCountsTheFoldersMade) {
  fs::create_directories(at("x"));
  // x is there already, so only y and z are counted.
  EXPECT_EQ(CreatePath(windowsForm(at("x\\y\\z")).c_str()), 2);
  EXPECT_TRUE(fs::is_directory(at("x/y/z")));
  EXPECT_EQ(CreatePath(at("x/y/z").c_str()), 0);  // all there already
  ASSERT_TRUE(plat::change_dir(dir_.c_str()));
  // A doubled separator counts as one and a trailing one adds no folder, which leaves rel, a and
  // b.
  EXPECT_EQ(CreatePath("rel\\\\a/b\\"), 3);
  EXPECT_TRUE(fs::is_directory(at("rel/a/b")));
  EXPECT_EQ(CreatePath("\\\\server\\share\\dir"), 0);
  EXPECT_EQ(CreatePath(""), 0);
}

TEST_F(SupportFiles, MoveFileTo) {
  spit(at("a"), "AAA");
  spit(at("b"), "BBB");
  fs::create_directories(at("into"));
  // The answer is -1 for a missing source, -2 for an existing target without overwrite, and 1 for
  // a completed move.
  EXPECT_EQ(MoveFileTo(at("missing").c_str(), at("c").c_str(), 0), -1);
  EXPECT_EQ(MoveFileTo(at("a").c_str(), at("b").c_str(), 0), -2);
  EXPECT_EQ(slurp(at("b")), "BBB");
  EXPECT_EQ(MoveFileTo(at("a").c_str(), at("b").c_str(), 1), 1);  // overwrite replaces
  EXPECT_EQ(slurp(at("b")), "AAA");
  // When the target is an existing folder, the file moves into it under its own name.
  EXPECT_EQ(MoveFileTo(windowsForm(at("b")).c_str(), windowsForm(at("into")).c_str(), 0), 1);
  EXPECT_EQ(slurp(at("into/b")), "AAA");
}

TEST_F(SupportFiles, ReadFileBufferReadsWhatIsThere) {
  spit(at("100"), std::string(100, 'z'));
  char* buf = nullptr;
  // A limit of 10 stops the read there; 0, as used elsewhere, reads the whole file.
  EXPECT_EQ(ReadFileBuffer(at("100").c_str(), &buf, 10, "rb", 0), 10);
  EXPECT_EQ(strlen(buf), 10u);
  free(buf);

  char mine[8] = "-------";
  // A non-null pointer on entry makes the reader fill that buffer and allocate nothing, so no zero
  // is added and the fifth dash survives.
  char* into = mine;
  EXPECT_EQ(ReadFileBuffer(at("100").c_str(), &into, 4, "rb", 0), 4);
  EXPECT_STREQ(mine, "zzzz---");  // the caller's buffer: only the bytes read are written

  spit(at("empty"), "");
  buf = nullptr;
  EXPECT_EQ(ReadFileBuffer(at("empty").c_str(), &buf, 0, "rb", 0), 0);
  // Empty, missing and unreadable inputs all answer 0 and leave the pointer null, so the count
  // alone cannot tell them apart and there is nothing to free.
  EXPECT_EQ(ReadFileBuffer(at("missing").c_str(), &buf, 0, "rb", 0), 0);
  EXPECT_EQ(ReadFileBuffer(dir_.c_str(), &buf, 0, "rb", 0), 0);
  EXPECT_EQ(buf, nullptr);
}

TEST_F(SupportFiles, ReadFileBufferRetriesAndCountsTheBytesActuallyRead) {
  std::string file = at("shrinking");
  spit(file, std::string(100, 'q'));
  plat::ManualClock clock;
  plat::ScopedClock use(clock);
  char* buf = nullptr;
  {
    DescriptorSqueeze squeeze(clock);
    // The first wait changes nothing, so the second try fails too. The second wait gives the
    // descriptors back and shortens the file from 100 to 5 bytes, so the third try must report 5.
    clock.on_sleep = [&](int n) {
      if (n < 2) return;
      squeeze.release();
      EXPECT_EQ(truncate(file.c_str(), 5), 0);  // the file shrinks while the reader waits
    };
    EXPECT_EQ(ReadFileBuffer(file.c_str(), &buf, 0, "rb", 3), 5);
  }
  // Three tries have two waits between them, of 1000 ms each.
  EXPECT_EQ(clock.sleeps, 2);
  EXPECT_EQ(clock.slept_ms, 2000u);
  free(buf);

  clock.sleeps = 0;
  // The callback refers to the squeeze of the block above, which no longer exists, so it must go
  // before the next sleep.
  clock.on_sleep = nullptr;
  buf = nullptr;
  {
    DescriptorSqueeze squeeze(clock);
    // 1000 tries are asked for, but the count is capped at 100, and no wait follows the last one.
    EXPECT_EQ(ReadFileBuffer(file.c_str(), &buf, 0, "rb", 1000), 0);
  }
  EXPECT_EQ(clock.sleeps, 99);  // at most 100 tries
  EXPECT_EQ(buf, nullptr);
}

TEST_F(SupportFiles, SizesOfFourGigabytesAndMore) {
  const int64_t big = (int64_t(1) << 32) + 10;  // low 32 bits: 10
  std::string file = at("sparse");
  int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // Extending the file this way normally takes up no disk space for the gap, though a file system
  // may refuse such a size.
  if (ftruncate(fd, big) != 0) {
    close(fd);
    GTEST_SKIP() << "no sparse files here";
  }
  ASSERT_EQ(pwrite(fd, "head", 4, 0), 4);
  close(fd);
  EXPECT_EQ(FileSize64(file.c_str()), big);
  // The 32-bit size keeps only the low half: 4294967306 becomes 10. Reading 100 bytes below shows
  // that the reader does not rely on that value.
  EXPECT_EQ(FileSize32(file.c_str()), 10u);
  EXPECT_EQ(FileSizeSeek(file.c_str()), big);
  char* buf = nullptr;
  EXPECT_EQ(ReadFileBuffer(file.c_str(), &buf, 100, "rb", 0), 100);
  EXPECT_EQ(std::string(buf, 4), "head");
  free(buf);
  FILE* f = plat::open_file(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(StreamSize(f), big);
  EXPECT_EQ(StreamValid(f), 0);  // not opened for a script: no stream of the registry
  ASSERT_TRUE(StreamRegister(f));
  EXPECT_EQ(StreamValid(f), 1);
  // The stream leaves the registry before fclose, since a closed FILE pointer may be reused for
  // another stream.
  StreamUnregister(f);
  fclose(f);
  EXPECT_EQ(StreamValid(nullptr), 0);
}

TEST_F(SupportFiles, ReadFileLines) {
  spit(at("t"), "# comment\r\na\r\n\r\n#x\nb\n");
  char** v = nullptr;
  // The starting value 9 shows that success really writes 0 to the error.
  uint16_t err = 9;
  // The comment lines and the empty line are dropped, leaving a and b; both CRLF and a lone LF are
  // removed from the ends.
  ASSERT_EQ(ReadFileLines(at("t").c_str(), &v, &err, 0, "rb", "#", 0, 0), 2);
  EXPECT_EQ(err, 0);
  EXPECT_STREQ(v[0], "a");
  EXPECT_STREQ(v[1], "b");
  freeargv(&v, 2);
  // With empty lines kept, the read that meets the end gives one more empty entry.
  ASSERT_EQ(ReadFileLines(at("t").c_str(), &v, &err, 0, "rb", nullptr, 1, 0), 6);
  // The six entries are the comment, a, the empty line, #x, b and the extra one from the end of
  // the file, so 2 and 5 are empty.
  EXPECT_STREQ(v[2], "");
  EXPECT_STREQ(v[5], "");
  freeargv(&v, 6);

  spit(at("long"), std::string(9000, 'L') + "\n");
  // A line longer than 8191 characters is split, not cut: 9000 gives entries of 8191 and 809.
  ASSERT_EQ(ReadFileLines(at("long").c_str(), &v, &err, 0, "rb", nullptr, 0, 0), 2);
  EXPECT_EQ(strlen(v[0]), 8191u);
  EXPECT_EQ(strlen(v[1]), 9000u - 8191u);
  freeargv(&v, 2);

  EXPECT_EQ(ReadFileLines(at("missing").c_str(), &v, &err, 0, "rb", nullptr, 0, 0), 0);
  // Error 2 means the file could not be opened; an empty name gives 1.
  EXPECT_EQ(err, 2);
  EXPECT_EQ(ReadFileLines("", &v, &err, 0, "rb", nullptr, 0, 0), 0);
  EXPECT_EQ(err, 1);
}

TEST_F(SupportFiles, ReadFileLinesEndsOnAReadError) {
  // Reading this file fails at once with an I/O error (and never reaches its end).
  char** v = nullptr;
  uint16_t err = 9;
  // Empty lines are kept here, so a loop that waited only for the end of the file would go on
  // adding entries without end.
  EXPECT_EQ(ReadFileLines("/proc/self/mem", &v, &err, 0, "rb", nullptr, 1, 0), 0);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(ReadFileLines(dir_.c_str(), &v, &err, 0, "rb", nullptr, 1, 0), 0);
}

TEST_F(SupportFiles, WriteFileBufferReportsFailedWrites) {
  EXPECT_EQ(WriteFileBuffer(at("w").c_str(), "one", 3, 1), 1);
  // A last argument of 0 appends and 1 replaces, which is why the file holds onetwo here and only
  // new afterwards.
  EXPECT_EQ(WriteFileBuffer(at("w").c_str(), "two", 3, 0), 1);
  EXPECT_EQ(slurp(at("w")), "onetwo");
  EXPECT_EQ(WriteFileBuffer(at("w").c_str(), "new", 3, 1), 1);
  EXPECT_EQ(slurp(at("w")), "new");
  EXPECT_EQ(WriteFileBuffer(at("w").c_str(), nullptr, 3, 1), 0);
  EXPECT_EQ(WriteFileBuffer(at("nofolder/w").c_str(), "x", 1, 1), 0);
  // A device that is always full: the bytes never arrive, so the answer is 0.
  EXPECT_EQ(WriteFileBuffer("/dev/full", "data", 4, 1), 0);
  // Four bytes fit in the stdio buffer, so the write itself can seem to succeed and the failure
  // may show only on flush or close; that result has to be checked too.
  EXPECT_EQ(plat::last_error(), plat::ERR_DISK_FULL);
}

TEST_F(SupportFiles, ShortcutsFromLinksAndLinkFiles) {
  fs::create_directories(at("folder"));
  spit(at("folder/target.txt"), "t");
  ASSERT_EQ(symlink("folder/target.txt", at("rel.lnk").c_str()), 0);
  // The target need not exist, since only the link is read, and the upper-case extension counts as
  // .lnk.
  ASSERT_EQ(symlink("/somewhere/else", at("abs.LNK").c_str()), 0);
  write_bytes(at("win.lnk"), shell_link("C:\\Users\\me\\", "notes.txt"));
  write_bytes(at("nosuffix.lnk"), shell_link("D:\\data\\f.bin", ""));

  char out[kPathBuf];
  struct Case {
    std::string file, target;
  } cases[] = {
      {at("rel.lnk"), at("folder/target.txt")},  // relative to the link's folder
      {windowsForm(at("abs.LNK")), "/somewhere/else"},
      {at("win.lnk"), "C:\\Users\\me\\notes.txt"},
      {at("nosuffix.lnk"), "D:\\data\\f.bin"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetShortcutTarget(c.file.c_str(), out, kPathBuf), 1) << c.file;
    EXPECT_STREQ(out, c.target.c_str()) << c.file;
  }
  // The answer is a length-carrying string that the caller releases with ole_free, not free.
  char* ole = ResolveShortcut(at("win.lnk").c_str());
  ASSERT_NE(ole, nullptr);
  EXPECT_EQ(ole_len(ole), strlen("C:\\Users\\me\\notes.txt"));
  ole_free(ole);

  // Too small an answer buffer, a name without ".lnk", a missing file.
  EXPECT_EQ(GetShortcutTarget(at("win.lnk").c_str(), out, 10), 0);
  // This is a real symbolic link, so only its name can be the reason for the refusal.
  ASSERT_EQ(symlink("x", at("plain").c_str()), 0);
  EXPECT_EQ(GetShortcutTarget(at("plain").c_str(), out, kPathBuf), 0);
  EXPECT_EQ(GetShortcutTarget(at("none.lnk").c_str(), out, kPathBuf), 0);
}

TEST_F(SupportFiles, DamagedLinkFilesAreRefused) {
  std::vector<unsigned char> good = shell_link("C:\\x\\", "y");
  std::vector<std::vector<unsigned char>> bad;
  bad.push_back(std::vector<unsigned char>(good.begin(), good.begin() + 60));   // cut header
  bad.push_back(std::vector<unsigned char>(good.begin(), good.begin() + 100));  // cut info
  // Each case below starts from a fresh copy of good, so one field at a time is wrong.
  std::vector<unsigned char> v = good;
  v[4] ^= 0xFF;  // another class id
  bad.push_back(v);
  v = good;
  // Together the two bytes make a list size of 0xFFF0, or 65520, in a file of 141 bytes.
  v[0x4C] = 0xF0;  // the id list runs past the end
  v[0x4D] = 0xFF;
  bad.push_back(v);
  v = good;
  // The offset changes from 45 to 240, while the link info is only 53 bytes long.
  v[0x4C + 8 + 16] = 0xF0;  // the local base path lies outside the link info
  bad.push_back(v);
  v = good;
  // The stated length drops from 53 to 32, which ends before the base path at 45.
  v[0x4C + 8 + 0] = 0x20;  // link info too short to hold its own texts
  v[0x4C + 8 + 1] = 0;
  bad.push_back(v);
  v = good;
  v[0x4C + 8 + 8] = 0x2;  // a network-only link
  bad.push_back(v);
  for (size_t i = 0; i < bad.size(); ++i) {
    write_bytes(at("bad.lnk"), bad[i]);
    EXPECT_EQ(ResolveShortcut(at("bad.lnk").c_str()), nullptr) << i;
  }
}

TEST_F(SupportFiles, SpecialFoldersAndDrives) {
  // The optional keeps an unset variable apart from one set to empty, so the end of the test can
  // restore either state.
  std::optional<std::string> old;
  if (const char* v = getenv("XDG_DATA_HOME")) old = v;
  setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
  char* f = GetSpecialFolder(28);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f, (dir_ + "/data").c_str());
  // The stored length must match the text: /data adds 5 characters to the folder.
  EXPECT_EQ(ole_len(f), dir_.size() + 5);
  ole_free(f);
  EXPECT_EQ(GetSpecialFolder(0x25), nullptr);
  if (old) setenv("XDG_DATA_HOME", old->c_str(), 1);
  else unsetenv("XDG_DATA_HOME");

  EXPECT_EQ(DriveType("C:\\x"), 3u);
  EXPECT_EQ(DriveType("q:"), 1u);
  EXPECT_EQ(DriveType(""), 0u);
  // An existing drive answers -1, not 1, so callers should test for nonzero; the letter's case
  // does not matter.
  EXPECT_EQ(DriveExists("c:"), -1);
  EXPECT_EQ(DriveExists("Q:"), 0);
  EXPECT_GT(DiskFree("C:"), 0);
  EXPECT_GT(DiskSize(dir_.c_str()), 0);
  EXPECT_GE(DiskSize(dir_.c_str()), DiskFree(dir_.c_str()));
  EXPECT_EQ(DiskFree("Q:"), 0);
  char full[kPathBuf] = "untouched";
  EXPECT_STREQ(FullPath("", full), "untouched");
  // The drive C: maps to the file system root, and .. removes a, which leaves /b without either
  // folder having to exist.
  EXPECT_STREQ(FullPath("C:\\a\\..\\b", full), "/b");
}
