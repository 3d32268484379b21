// File and folder commands. Paths reach the system through the platform's one conversion
// (platform/paths.h); a path too long for a path buffer is refused, never cut, so a command
// never acts on a shorter path that names another file.
#include "commands/system/files.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/lists.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "support/crtnum.h"
#include "support/files.h"
#include "support/strings.h"
#include "support/sysinfo.h"

namespace {

bool isSep(char c) { return c == '/' || c == '\\'; }

// Rewrites the argument word in place, and only while the _option_escape setting is on. A caller's
// later uses of the same argv entry, error messages included, therefore show the unescaped text.
void escapeArg(char* word) {
  if (_option_escape) dovekUnescape(word);
}

// The text passes as a C string, so anything after an embedded zero byte is not part of the
// result.
void setResult(dovekInterp* interp, const std::string& text) {
  dovekSetResult(interp, text.c_str());
}

// The flag is the command's answer and is separate from its return code: a rename that fails sets
// "0" and still returns 0, so the script goes on and can test the result.
void setFlag(dovekInterp* interp, bool yes) { dovekSetResult(interp, yes ? "1" : "0"); }

// The longest value has a sign, 19 digits and the terminating zero, 21 bytes, so the buffer cannot
// cut a number.
std::string i64(int64_t v) {
  char buf[32];
  snprintf(buf, sizeof buf, "%" PRId64, v);
  return buf;
}

// Removes trailing separators, keeping one for a root ("/", "\", "X:\").
void trimTrailingSeps(std::string& p) {
  // The size test keeps a lone "/". With "C:\\" followed by a second separator the first round
  // removes one, then the three-character test below stops at "C:\". "C:\dir\" becomes "C:\dir".
  while (p.size() > 1 && isSep(p.back())) {
    if (p.size() == 3 && p[1] == ':') break;
    p.pop_back();
  }
}

// The index after the last separator (0 when there is none).
size_t namePart(const std::string& p) {
  // For "a\b.txt" this gives 2, and for "dir/" it gives 4, the length of the text, which leaves an
  // empty name part. Callers that need a filter replace that empty name with "*.*".
  size_t at = p.find_last_of("/\\");
  return at == std::string::npos ? 0 : at + 1;
}

// The comparison is strict because the buffer also has to hold the terminating zero.
bool fitsPathBuffer(const std::string& p) { return p.size() < (size_t)kPathBuf; }

// The full path of a command's path word: trailing CR, LF, tab and blank removed. "" when it
// cannot be formed.
std::string fullPathOf(const char* word) {
  // The buffer starts zeroed, so a FullPath that writes nothing reads back as "", which callers
  // test before they use the path.
  char buf[kPathBuf] = {};
  FullPath(word, buf);
  std::string p = buf;
  while (!p.empty() && strchr("\r\n\t ", p.back())) p.pop_back();
  return p;
}

bool hasBlank(const std::string& s) { return s.find(' ') != std::string::npos; }

// Braces keep a name with blanks together as one list element: "my file" becomes "{my file}",
// while "file" stays bare.
std::string braced(const std::string& s) { return hasBlank(s) ? "{" + s + "}" : s; }

std::string lower(std::string s) {
  for (char& c : s) c = lowchar(c);
  return s;
}

// The folder part of a search spec with "/" separators and a trailing "/" ("" for none).
std::string unixFolder(const std::string& spec) {
  // The cut comes right after the last separator, so "C:\a\*.txt" gives "C:/a/" and a name can be
  // appended directly.
  std::string f = spec.substr(0, namePart(spec));
  for (char& c : f)
    if (c == '\\') c = '/';
  return f;
}

// Both the vector and its count belong to the caller and change here: addargv gets the vector's
// address and returns the new count, so neither may be cached across a call.
void appendEntry(char*** vec, int* count, const std::string& text) {
  const char* one[1] = {text.c_str()};
  *count = addargv(vec, *count, one, 1, 0);
}

// Works in two passes: the first adds this folder's matches for the filter, the second enumerates
// "*.*" to find subfolders, because a filter such as "*.txt" would miss most folder names. The
// folder must end in a separator, since names are appended to it directly. The return value counts
// what this call and its recursion added, while *count is the running total of the vector.
int listDirectory(const std::string& folder, const std::string& filter, int withPath,
                  int withDetails, char*** vec, int* count, int most, uint32_t mask) {
  int listed = 0;
  std::vector<plat::FindEntry> entries;
  if (plat::find_files((folder + filter).c_str(), entries)) {
    for (const plat::FindEntry& e : entries) {
      if (e.name == "." || e.name == ".." || (e.attributes & 0x8)) continue;
      uint32_t bits = e.attributes & ~0x8u;
      // An entry with none of these four attributes gets the extra bit 0x100 for the mask test
      // below. A file with only the archive attribute thus passes a mask that holds either the
      // archive bit or 0x100, as one common bit is enough.
      if (!(bits & (plat::ATTR_READONLY | plat::ATTR_HIDDEN | plat::ATTR_SYSTEM |
                    plat::ATTR_DIRECTORY)))
        bits |= 0x100;
      if (!(bits & mask)) continue;
      std::string text;
      if (withDetails) {
        time_t t = (time_t)e.creation_time;
        // The time is broken down as UTC, not local time, and this listing shows the creation
        // time, whereas the non-recursive long form of dovekCommandLs shows the write time.
        struct tm tm {};
        gmtime_r(&t, &tm);
        char stamp[64];
        snprintf(stamp, sizeof stamp, "%2.2i/%2.2i/%2.2i %2.2i:%2.2i ", tm.tm_year + 1900,
                 tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
        text = stamp + i64((int64_t)e.size) + " ";
      }
      std::string name = withPath ? folder + e.name : e.name;
      text += hasBlank(e.name) ? "{" + name + "}" : name;
      appendEntry(vec, count, text);
      listed++;
    }
  }
  // If this enumeration fails, the matches of the first pass still count. From here on the vector
  // holds the candidates for descent and no longer the filtered entries.
  if (!plat::find_files((folder + "*.*").c_str(), entries)) return listed;
  for (const plat::FindEntry& e : entries) {
    if (e.name == "." || e.name == ".." || !(e.attributes & plat::ATTR_DIRECTORY)) continue;
    // A folder link may lead back up the tree: it is listed, never entered.
    if (e.attributes & plat::ATTR_REPARSE_POINT) continue;
    // The limit is tested against the running total and only before a subfolder is entered, so one
    // folder's matches are never split. With most at 10 and 25 matches in the first folder, all 25
    // are listed and no subfolder follows. Zero or less means no limit.
    if (most > 0 && *count >= most) break;
    // The added separator keeps the rule that a folder ends in one. The filter goes down
    // unchanged, so it applies at each depth.
    listed += listDirectory(folder + e.name + "\\", filter, withPath, withDetails, vec, count,
                            most, mask);
  }
  return listed;
}

}  // namespace

// Removes one outer pair in place and returns the same pointer; null comes back as null. "{ab}"
// has length 4, so two bytes move down and the zero goes to index 2. Only the first and last
// characters are looked at, so "{a} {b}" becomes "a} {b". The regions overlap, hence memmove.
char* dovekStripOuterBraces(char* text) {
  if (!text) return text;
  size_t n = strlen(text);
  if (n >= 2 && text[0] == '{' && text[n - 1] == '}') {
    memmove(text, text + 1, n - 2);
    text[n - 2] = 0;
  }
  return text;
}

int dovekListDirectory(const char* spec, int withPath, int withDetails, char*** vec, int* count,
                       int most, uint32_t mask) {
  if (!vec || !count) return 0;
  std::string s = spec ? spec : "";
  // "src\*.cpp" splits at 4 into the folder "src\" and the filter "*.cpp". A bare "*.cpp" searches
  // the current folder, and "src\" alone takes the filter "*.*".
  size_t at = namePart(s);
  std::string filter = s.substr(at);
  if (filter.empty()) filter = "*.*";
  std::string folder = at ? s.substr(0, at) : ".";
  // The folder is made a full path before the walk, so names listed with withPath carry the full
  // path even for a relative spec.
  std::string full = fullPathOf(folder.c_str());
  if (full.empty()) return 0;
  if (!isSep(full.back())) full += "\\";
  return listDirectory(full, filter, withPath, withDetails, vec, count, most, mask);
}

int dovekCommandWritefile(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc < 3) return dovekArgCountError(interp, argc, argv);
  // The strings below can throw when memory runs out; the handler turns that into a failed command
  // instead of letting it pass into the interpreter.
  try {
    bool append = false, unescape = false, useVar = false, haveCount = false;
    long count = 0;
    // Options start after the target path and the text. The first later word without a leading "-"
    // is the byte count, and further such words are ignored.
    for (int i = 3; i < argc; i++) {
      if (strcmp(argv[i], "-append") == 0) append = true;
      else if (strcmp(argv[i], "-unescape") == 0) unescape = true;
      else if (strcmp(argv[i], "-var") == 0) useVar = true;
      else if (argv[i][0] != '-' && !haveCount) {
        count = crt_atol(argv[i]);
        haveCount = true;
      }
    }
    std::string text;
    if (useVar) {
      // With -var the third word names a variable instead of being the text. Its stored size is
      // used, so zero bytes inside the value are written too; a size below 1 falls back to the
      // length up to the first zero.
      dovekVar* v = dovekGetVar(interp, argv[2], -1);
      if (!v || v->type != VT_AUTO || !v->val) {
        dovekSetResult(interp, "0");
        return 1;
      }
      text.assign(v->val, v->size >= 1 ? (size_t)v->size : strlen(v->val));
    } else {
      text = argv[2];
    }
    if (unescape) {
      // Unescaping changes the bytes in place but not the string's size, so the size is taken
      // again from the terminating zero. The count is then compared with the unescaped length, and
      // a value with zero bytes ends at the first of them.
      dovekUnescape(text.data());
      text.resize(strlen(text.c_str()));
    }
    // A count beyond the text writes the text: bytes past it are no part of it.
    size_t n = count < 1 || (size_t)count > text.size() ? text.size() : (size_t)count;
    // With the text "hello", a count of 3 writes "hel", while 0 or 99 writes all five bytes. Only
    // a return of exactly 1 counts as success; any other gives the result "0" with return code 0.
    setFlag(interp, WriteFileBuffer(argv[1], text.data(), (int64_t)n, !append) == 1);
    return 0;
  } catch (const std::exception&) {
    dovekReportException("dovekCommandWritefile", nullptr);
    return 1;
  }
}

int dovekCommandRen(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc != 3) return dovekArgCountError(interp, argc, argv);
  // An existing target stays: the rename fails instead of replacing it.
  setFlag(interp, plat::move_path(argv[1], argv[2], false));
  return 0;
}

int dovekCommandCopyfile(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc < 3) return dovekArgCountError(interp, argc, argv);
  bool overwrite = argc > 3 && strcmp(argv[3], "-y") == 0;
  escapeArg(argv[1]);
  escapeArg(argv[2]);
  // The source may hold wildcards but the target may not: it has to name one folder or one file.
  // The check follows the unescaping so that it sees the text used for copying.
  if (strpbrk(argv[2], "*?")) {
    plat::console_printf("%s: %s target filespec '%s'\r\n", argv[0], "Invalid", argv[2]);
    return 1;
  }
  long copied = 0;
  std::string source = fullPathOf(argv[1]);
  std::string target = fullPathOf(argv[2]);
  if (!source.empty() && !target.empty()) {
    std::string pattern = source;
    // A source that ends in a separator means the contents of that folder: "C:\data\" searches
    // "C:\data\*.*". The folder for the copied names is cut from the source, which gives the same
    // "C:\data\".
    if (isSep(pattern.back())) pattern += "*.*";
    std::string folder = source.substr(0, namePart(source));
    // The target counts as a folder if it exists as one or is written with a trailing separator;
    // in the second case it is created when missing. "out\" thus receives files under their own
    // names, while a missing "out" is taken as a file name.
    if (IsFolder(target.c_str()) || isSep(target.back())) {
      if (!isSep(target.back())) target += "\\";
      if (!IsFolder(target.c_str())) CreatePath(target.c_str());
    }
    bool intoFolder = isSep(target.back());
    std::vector<plat::FindEntry> entries;
    if (fitsPathBuffer(pattern) && plat::find_files(pattern.c_str(), entries)) {
      for (const plat::FindEntry& e : entries) {
        if (e.name == "." || e.name == ".." || (e.attributes & (plat::ATTR_DIRECTORY | 0x8)))
          continue;
        std::string from = folder + e.name;
        // When the target is a single file name, each matched source is copied to that same path.
        std::string to = intoFolder ? target + e.name : target;
        // A path too long for the buffer is skipped like a failed copy. Neither stops the loop, so
        // the script learns of them only through a lower count.
        if (fitsPathBuffer(from) && fitsPathBuffer(to) &&
            plat::copy_file(from.c_str(), to.c_str(), !overwrite))
          copied++;
      }
    }
  }
  setResult(interp, std::to_string(copied));
  return 0;
}

int dovekCommandMovefile(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc < 3) return dovekArgCountError(interp, argc, argv);
  bool overwrite = argc > 3 && strcmp(argv[3], "-overwrite") == 0;
  escapeArg(argv[1]);
  escapeArg(argv[2]);
  // The values -1 and -2 become error messages with return code 1. Other values only set the flag,
  // so a move that fails for another reason gives "0" and the script continues.
  int r = MoveFileTo(argv[1], argv[2], overwrite ? 1 : 0);
  if (r == -1) {
    dovekSetErrorMsg(interp, "%s: Source file %s not found at level %i in %s\r\n", argv[0],
                     argv[1], dovekFrameLevel(interp), dovekProcName(interp));
    return 1;
  }
  if (r == -2) {
    dovekSetErrorMsg(interp, "%s: %s already exists. User -overwrite at level %i in %s\r\n",
                     argv[0], argv[2], dovekFrameLevel(interp), dovekProcName(interp));
    return 1;
  }
  setFlag(interp, r == 1);
  return 0;
}

int dovekCommandFilesize(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc != 2) return dovekArgCountError(interp, argc, argv);
  if (!FileExists(argv[1])) {
    // The result is set along with the error, so a script that catches the failure still reads a
    // number.
    dovekSetResult(interp, "0");
    dovekSetErrorMsg(interp, "%s: %s accessing file '%s' at level %i in %s\r\n", argv[0],
                     "Error", argv[1], dovekFrameLevel(interp), dovekProcName(interp));
    return 1;
  }
  setResult(interp, i64(FileSize64(argv[1])));
  return 0;
}

int dovekCommandMkdir(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc != 2) return dovekArgCountError(interp, argc, argv);
  setFlag(interp, plat::make_folder(argv[1]));
  return 0;
}

int dovekCommandMkdirs(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc != 2) return dovekArgCountError(interp, argc, argv);
  // CreatePath returns a number, and anything above zero is reported as "1".
  setFlag(interp, CreatePath(argv[1]) > 0);
  return 0;
}

int dovekCommandRmdir(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc != 2) return dovekArgCountError(interp, argc, argv);
  setFlag(interp, plat::remove_folder(argv[1]));
  return 0;
}

int dovekCommandIsFile(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc != 2) return dovekArgCountError(interp, argc, argv);
  escapeArg(argv[1]);
  // The folder test comes first, so a folder answers "0" whatever FileExists says of it.
  setFlag(interp, !IsFolder(argv[1]) && FileExists(argv[1]));
  return 0;
}

int dovekCommandIsDir(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc != 2) return dovekArgCountError(interp, argc, argv);
  // The edits are made on a copy, which leaves argv as it was. Each one can shorten the text
  // without changing the string's size, hence the resize after both. "{C:\my dir}" is tested as
  // "C:\my dir".
  std::string path = argv[1];
  dovekStripOuterBraces(path.data());
  path.resize(strlen(path.c_str()));
  escapeArg(path.data());
  path.resize(strlen(path.c_str()));
  // The word "nul" answers "0" before the file system is asked.
  setFlag(interp, str_icmp(path.c_str(), "nul") != 0 && IsFolder(path.c_str()));
  return 0;
}

int dovekCommandFileExists(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc != 2) return dovekArgCountError(interp, argc, argv);
  escapeArg(argv[1]);
  std::string path = argv[1];
  // The trailing separator goes first, so "dir\" is looked up as the entry "dir". A root keeps its
  // separator and takes the other branch below.
  trimTrailingSeps(path);
  // A root is no entry of any folder: it exists when it is a folder.
  bool exists = isrootpath(path.c_str()) ? FolderExists(path.c_str()) : FileExists(path.c_str());
  setFlag(interp, exists);
  return 0;
}

int dovekCommandCd(dovekInterp* interp, int argc, char** argv, void*) {
  std::string target;
  // "cd.." written without a blank arrives as the command's own name, so the target comes from
  // argv[0] and other words are ignored.
  if (str_icmp(argv[0], "cd..") == 0) {
    target = "..";
  } else {
    if (argc > 2) return dovekArgCountError(interp, argc, argv);
    // Without a target nothing changes, and the result is not set either.
    if (argc < 2) return 0;
    escapeArg(argv[1]);
    target = argv[1];
    if (!fitsPathBuffer(target)) {
      dovekSetResult(interp, "0");
      return 0;
    }
    for (char& c : target)
      if (c == '/') c = '\\';
    // A root keeps its separator here because "C:" alone means the current folder of that drive on
    // Windows, not its root.
    trimTrailingSeps(target);
  }
  setFlag(interp, plat::change_dir(target.c_str()));
  return 0;
}

int dovekCommandGetcwd(dovekInterp* interp, int argc, char** argv, void*) {
  bool unix = false;
  for (int i = 1; i < argc; i++)
    if (strcmp(argv[i], "-unix") == 0) unix = true;
  std::string cwd = plat::current_dir();
  if (cwd.empty()) {
    dovekSetResult(interp, "");
    return 1;
  }
  if (unix)
    for (char& c : cwd)
      if (c == '\\') c = '/';
  // The name the command was called by picks the form: getcwd escapes special characters unless
  // -unix is given, and pwd returns the path as it is.
  if (strcmp(argv[0], "getcwd") == 0) {
    if (unix) {
      setResult(interp, cwd);
    } else {
      // The escaped text is allocated for this caller and has to be freed once the result is set.
      char* escaped = dovekEscapeSpecials(cwd.c_str());
      dovekSetResult(interp, escaped ? escaped : "");
      free(escaped);
    }
  } else if (strcmp(argv[0], "pwd") == 0) {
    setResult(interp, cwd);
  }
  return 0;
}

int dovekCommandGlob(dovekInterp* interp, int argc, char** argv, void*) {
  // The last word is the pattern, which is why the option loop stops at argc - 1 and an option
  // value may not be taken from that last place.
  std::string pattern = argc > 1 ? argv[argc - 1] : "*";
  bool files = true, folders = true, nocase = false, typeSeen = false;
  std::string directory;
  for (int i = 1; i < argc - 1; i++) {
    // The first type option drops the default of files and folders. Later ones only add, so "-type
    // d -type f" allows both again.
    if (strncmp(argv[i], "-type", 5) == 0 && !typeSeen) {
      typeSeen = true;
      files = folders = false;
    }
    if (strcmp(argv[i], "-type") == 0 && i + 1 < argc - 1) {
      const char* kinds = argv[++i];
      if (strchr(kinds, 'd')) folders = true;
      if (strchr(kinds, 'f')) files = true;
    } else if (strcmp(argv[i], "-directory") == 0 && i + 1 < argc - 1) {
      directory = argv[++i];
      if (!strpbrk(directory.c_str(), "*?")) directory += "/*.*";
      if (!fitsPathBuffer(directory)) {
        dovekSetResult(interp, "");
        return 0;
      }
    } else if (strcmp(argv[i], "-nocase") == 0) {
      nocase = true;
    }
  }
  size_t at = namePart(pattern);
  // The prefix comes from the pattern alone, so names found through -directory are returned
  // without that folder.
  std::string prefix = unixFolder(pattern);
  std::string filter = pattern.substr(at);
  if (filter.empty()) filter = "*.*";
  std::string search = !directory.empty() ? directory : at ? pattern.substr(0, at) + "*.*" : "*.*";
  std::string out;
  std::vector<plat::FindEntry> entries;
  if (fitsPathBuffer(search) && plat::find_files(search.c_str(), entries)) {
    for (const plat::FindEntry& e : entries) {
      if (e.name == "." || e.name == ".." || (e.attributes & 0x8)) continue;
      bool isDir = (e.attributes & plat::ATTR_DIRECTORY) != 0;
      if (isDir ? !folders : !files) continue;
      if (!WildcardMatch(e.name.c_str(), filter.c_str(), nocase ? 1 : 0)) continue;
      out += braced(prefix + e.name) + " ";
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  setResult(interp, out);
  return 0;
}

int dovekCommandLs(dovekInterp* interp, int argc, char** argv, void*) {
  std::string pattern = "*.*";
  for (int i = 1; i < argc; i++)
    if (argv[i][0] != '-') {
      pattern = argv[i];
      break;
    }
  const uint32_t fileBits = plat::ATTR_READONLY | plat::ATTR_HIDDEN | plat::ATTR_SYSTEM |
                            plat::ATTR_ARCHIVE;
  uint32_t mask = 0;
  bool files = true, folders = true, kindGiven = false;
  bool longForm = false, lowerCase = false, withPath = false, recursive = false, listMode = false;
  const char* listVar = nullptr;
  const char* array = nullptr;
  for (int i = 2; i < argc; i++) {
    const char* w = argv[i];
    // The first kind option clears the default of files and folders, and later ones add to it, so
    // "-af -ad" lists both. The plain listing goes by the two flags, the recursive one by the
    // mask, so a new kind has to set both.
    auto kind = [&](bool f, bool d, uint32_t bits) {
      if (!kindGiven) files = folders = false;
      kindGiven = true;
      files = files || f;
      folders = folders || d;
      mask |= bits;
    };
    if (strcmp(w, "-af") == 0) kind(true, false, fileBits);
    else if (strcmp(w, "-ad") == 0) kind(false, true, plat::ATTR_DIRECTORY);
    else if (strcmp(w, "-all") == 0) kind(true, true, plat::ATTR_DIRECTORY);
    else if (strcmp(w, "-la") == 0) longForm = true;
    else if (strcmp(w, "-lc") == 0) lowerCase = true;
    else if (strcmp(w, "-path") == 0) withPath = true;
    else if (strcmp(w, "-r") == 0) recursive = true;
    else if (strcmp(w, "-list") == 0) {
      listMode = true;
      // The variable name is optional: a following word with a leading "-" is read as the next
      // option.
      if (i + 1 < argc && argv[i + 1][0] != '-') listVar = argv[++i];
    } else if (strcmp(w, "-array") == 0 && i + 1 < argc && argv[i + 1][0] != '-') {
      array = argv[++i];
    }
  }
  if (!kindGiven) mask = fileBits | plat::ATTR_DIRECTORY;
  // An array name already in use is refused before anything is listed, so old elements cannot mix
  // with new ones.
  if (array && dovekVarExists(interp, array)) {
    dovekSetErrorMsg(interp, "%s: Variable '%s' exists at level %i in %s\r\n", argv[0], array,
                     dovekFrameLevel(interp), dovekProcName(interp));
    return 1;
  }
  if (!fitsPathBuffer(pattern)) {
    dovekSetResult(interp, "");
    return 0;
  }
  std::string search = pattern;
  for (char& c : search)
    if (c == '/') c = '\\';
  while (!search.empty() && strchr("\r\n\t ", search.back())) search.pop_back();
  // An existing folder is listed by its contents: "src" becomes "src\*.*", while "src\*.c" stays
  // as it is. The separators and trailing blanks are tidied first so that these tests see the
  // final path.
  if (!search.empty() && (isrootpath(search.c_str()) || IsFolder(search.c_str()))) {
    if (!isSep(search.back())) search += "\\";
    search += "*.*";
  }
  std::string text;
  int entries = 0;
  // The running count doubles as the array index, so elements are numbered from "0". An array
  // stores the second text, a list joins items with one blank, and plain output ends each line
  // with CR LF. If both -array and -list are given, the array wins.
  auto add = [&](const std::string& listed, const std::string& bare) {
    if (array) {
      dovekSetArrayElement(interp, array, std::to_string(entries).c_str(), bare.c_str());
    } else if (listMode) {
      if (entries > 0) text += " ";
      text += listed;
    } else {
      text += listed + "\r\n";
    }
    entries++;
  };
  if (!recursive) {
    std::vector<plat::FindEntry> found;
    std::string folder = unixFolder(search);
    if (!search.empty() && plat::find_files(search.c_str(), found)) {
      for (const plat::FindEntry& e : found) {
        if (e.name == "." || e.name == ".." || (e.attributes & 0x8)) continue;
        bool isDir = (e.attributes & plat::ATTR_DIRECTORY) != 0;
        if (isDir ? !folders : !files) continue;
        std::string name = lowerCase ? lower(e.name) : e.name;
        std::string item;
        if (longForm) {
          time_t t = (time_t)e.write_time;
          struct tm tm {};
          gmtime_r(&t, &tm);
          char stamp[64];
          snprintf(stamp, sizeof stamp, "%2.2i/%2.2i/%4.4i %2.2i:%2.2i:%2.2i ", tm.tm_mday,
                   tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
          char size[40];
          // Plain output pads the size to 15 columns so that names line up; a list needs no
          // padding, and the size stays one element.
          snprintf(size, sizeof size, listMode ? "%" PRId64 " " : "%15" PRId64 " ",
                   (int64_t)e.size);
          item = std::string(stamp) + size;
        }
        if (withPath) item += folder;
        // A list item gets its own braces and the name may get a second pair: "my file" becomes
        // "{{my file}}". The outer pair makes the item one element, and the inner pair keeps the
        // name whole when the item is taken apart.
        if (listMode) item = "{" + item + braced(name) + "}";
        else item += name;
        add(item, name);
      }
    }
  } else {
    // The vector starts empty and belongs to this block, which releases it with the count the
    // listing left.
    char** vec = nullptr;
    int count = 0;
    dovekListDirectory(search.c_str(), withPath, longForm, &vec, &count, 0, mask);
    for (int i = 0; i < count; i++) {
      if (!vec[i] || !*vec[i]) continue;
      // The vector holds finished text, so lower case and "/" apply to the whole item, path
      // included, and an array element receives that whole item too.
      std::string item = lowerCase ? lower(vec[i]) : vec[i];
      for (char& c : item)
        if (c == '\\') c = '/';
      add(listMode ? braced(item) : item, item);
    }
    freeargv(&vec, count);
  }
  // When the entries went into an array or a named variable, the result is their number; otherwise
  // it is the listing itself.
  if (array) {
    setResult(interp, std::to_string(entries));
  } else if (listMode && listVar) {
    if (dovekSetVar(interp, listVar, text.c_str())) return 1;
    setResult(interp, std::to_string(entries));
  } else {
    setResult(interp, text);
  }
  return 0;
}

int dovekCommandMktemp(dovekInterp* interp, int argc, char** argv, void*) {
  const char* ext = argc > 1 ? argv[1] : "tmp";
  const char* folder = argc > 2 ? argv[2] : nullptr;
  // The name is taken by creating the file (exclusively, readable by its owner only), so
  // no file or link planted under a guessed name is ever handed out.
  char* path = MakeTempName(folder, ext, 8, 1, 1);
  if (!path) {
    dovekSetErrorMsg(interp, "%s: Failed to create temp file or folder at level %i in %s\r\n",
                     argv[0], dovekFrameLevel(interp), dovekProcName(interp));
    return 1;
  }
  dovekSetResult(interp, path);
  return 0;
}

int dovekCommandUnlink(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc < 2) return dovekArgCountError(interp, argc, argv);
  try {
    bool verbose = false, complain = true;
    for (int i = 2; i < argc; i++) {
      if (strcmp(argv[i], "-verbose") == 0) verbose = true;
      else if (strcmp(argv[i], "-nocomplain") == 0) complain = false;
    }
    // Unescaping has to come before the wildcard check, so that the check sees the same text the
    // search uses.
    escapeArg(argv[1]);
    const char* pattern = argv[1];
    // The refusal covers "*.*" anywhere in the path, such as "C:\x\*.*", and a lone "*". Narrower
    // patterns such as "*.txt" pass.
    if (strstr(pattern, "*.*") || strcmp(pattern, "*") == 0) {
      dovekSetResult(interp, "");
      dovekSetErrorMsg(interp, "%s: Wildcard *.* or * is not allowed at level %i in %s\r\n",
                       argv[0], dovekFrameLevel(interp), dovekProcName(interp));
      return 1;
    }
    std::string full = fullPathOf(pattern);
    // The search returns bare names, so the folder is kept to rebuild each full path for deletion.
    std::string folder = full.substr(0, namePart(full));
    long deleted = 0;
    std::vector<plat::FindEntry> entries;
    if (!full.empty() && plat::find_files(full.c_str(), entries)) {
      for (const plat::FindEntry& e : entries) {
        if (e.name == "." || e.name == "..") continue;
        // An entry with none of these bits is left alone and does not count; a folder among them
        // is reported unless -nocomplain is given.
        if (!(e.attributes & 0x927)) {
          if ((e.attributes & plat::ATTR_DIRECTORY) && complain)
            plat::console_printf("%s: %s is a directory (0x%x)\r\n", argv[0], e.name.c_str(),
                                 (unsigned)e.attributes);
          continue;
        }
        std::string path = folder + e.name;
        if (plat::remove_file(path.c_str())) {
          deleted++;
          if (verbose) plat::console_printf("%s\r\n", path.c_str());
          continue;
        }
        // With -nocomplain a failed deletion is passed over. Otherwise the first failure ends the
        // command: files already deleted stay deleted, and their number is not reported.
        if (!complain) continue;
        if (verbose) {
          char* text = GetErrorText(0);
          dovekSetErrorMsg(interp, "%s: Unlink '%s' failed (%s) at level %i in %s\r\n", argv[0],
                           pattern, text ? text : "0", dovekFrameLevel(interp), dovekProcName(interp));
          if (text) dovekSetResult(interp, "0");
          free(text);
        }
        dovekSetErrorMsg(interp, "%s: %s not found at level %i in %s\r\n", argv[0], path.c_str(),
                         dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
      }
    }
    // A pattern that matches nothing gives "0" and is no error.
    setResult(interp, std::to_string(deleted));
    // Clears the error code that passed-over failures may have left, so it is not taken for a
    // later command's error.
    plat::set_last_error(0);
    return 0;
  } catch (const std::exception&) {
    dovekReportException("dovekCommandUnlink", nullptr);
    return 1;
  }
}

int dovekCommandNormalPath(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc < 2) return dovekArgCountError(interp, argc, argv);
  // Unlike fullPathOf, this returns the path without removing trailing blanks. The zeroed buffer
  // makes the result "" when nothing is written.
  char buf[kPathBuf] = {};
  FullPath(argv[1], buf);
  dovekSetResult(interp, buf);
  return 0;
}

int dovekCommandLinkToPath(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc < 2) return dovekArgCountError(interp, argc, argv);
  char buf[kPathBuf] = {};
  // A link that cannot be resolved fails the command without a result or message being set here.
  if (!GetShortcutTarget(argv[1], buf, kPathBuf)) return 1;
  dovekSetResult(interp, buf);
  return 0;
}

namespace {

// The drive letter a path names: its first character, or C: for a path from the root.
char driveOf(const char* path) { return isSep(path[0]) ? 'C' : path[0]; }

}  // namespace

int dovekCommandDiskfree(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc != 2) return dovekArgCountError(interp, argc, argv);
  // "D:\data" asks for "D:" and "\data" for "C:". An empty word has no drive letter, so it gives 0
  // without a query.
  char drive[3] = {driveOf(argv[1]), ':', 0};
  setResult(interp, i64(argv[1][0] ? DiskFree(drive) : 0));
  return 0;
}

int dovekCommandDisktype(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc != 2) return dovekArgCountError(interp, argc, argv);
  // DriveType receives the letter alone, without the colon that DiskFree gets.
  char drive[2] = {driveOf(argv[1]), 0};
  setResult(interp, std::to_string(argv[1][0] ? DriveType(drive) : 0u));
  return 0;
}

int dovekCommandDiskstat(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc < 2) return dovekArgCountError(interp, argc, argv);
  bool name = false;
  for (int i = 2; i < argc; i++)
    if (strcmp(argv[i], "-name") == 0) name = true;
  // The letter is raised first, so "c:\x" and "C" name the same drive. A path from the root gets
  // no default of C: here: its separator, like an empty word, fails the range check and is an
  // error.
  char drive[3] = {upchar(argv[1][0]), ':', 0};
  if (drive[0] < 'A' || drive[0] > 'Z') {
    dovekSetErrorMsg(interp, "%s: Invalid drive %s at level %i in %s\r\n", argv[0], drive,
                     dovekFrameLevel(interp), dovekProcName(interp));
    return 1;
  }
  // No drive here has a network name: a mapped drive is a connected local one.
  if (name) dovekSetResult(interp, drive);
  else setFlag(interp, plat::drive_type(drive[0]) == 3);
  return 0;
}
