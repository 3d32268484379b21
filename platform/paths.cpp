/*
 * Runs file operations on Windows-style paths by converting the text to a native path, making the
 * POSIX call and translating a failing errno into a Windows error code. The calls that take such a
 * path go through to_native() first and stop when it refuses, with the error it has set. Two
 * pieces of state last between calls: the drive table, which conversion reads, and the last error.
 * Failures leave errno and the last error in step, because callers here such as open_file_retry()
 * and move_path() go on to read errno. Cleanup after a failed system call must therefore not
 * disturb errno before it has been used.
 */
#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/clock.h"

namespace plat {

// ---- Last error -------------------------------------------------------------------------

namespace {

// One value for the whole process, not one per thread. A successful call does not reset it to 0,
// so it is worth reading only after a failure.
uint32_t g_last_error = 0;

// Fails a call: sets errno and the last error together, answers false.
bool fail(uint32_t code, int err) {
  g_last_error = code;
  errno = err;
  return false;
}

// Must run straight after the failed system call, because any library call in between may change
// errno. It leaves errno itself as it was, so the caller's caller can still test it.
bool fail_errno() {
  set_last_error_from_errno(errno);
  return false;
}

}  // namespace

uint32_t last_error() { return g_last_error; }
void set_last_error(uint32_t code) { g_last_error = code; }

// Several errno values share one code, so the mapping cannot be reversed. It knows nothing of the
// operation that failed: where the same errno means something more exact, as EEXIST does for a
// folder, the calling function sets its own code instead. An errno without a case answers 31.
uint32_t win_error_from_errno(int err) {
  switch (err) {
    case 0: return ERR_SUCCESS;
    case EPERM:
    case EACCES:
    case EISDIR: return ERR_ACCESS_DENIED;
    case ENOENT: return ERR_FILE_NOT_FOUND;
    case ENOTDIR: return ERR_PATH_NOT_FOUND;
    case EINTR: return ERR_OPERATION_ABORTED;
    case EIO: return ERR_IO_DEVICE;
    case ENXIO:
    case ENODEV: return ERR_NOT_READY;
    case EBADF: return ERR_INVALID_HANDLE;
    case ENOMEM: return ERR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERR_FILE_EXISTS;
    case EXDEV: return ERR_NOT_SAME_DEVICE;
    case EINVAL: return ERR_INVALID_PARAMETER;
    case ENFILE:
    case EMFILE: return ERR_TOO_MANY_OPEN_FILES;
    case ETXTBSY: return ERR_SHARING_VIOLATION;
    case EAGAIN: return ERR_LOCK_VIOLATION;
    case EFBIG: return ERR_FILE_TOO_LARGE;
    case ENOSPC:
    case EDQUOT: return ERR_DISK_FULL;
    case EROFS: return ERR_WRITE_PROTECT;
    case EPIPE: return ERR_BROKEN_PIPE;
    case ENAMETOOLONG: return ERR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERR_DIR_NOT_EMPTY;
    case ELOOP: return ERR_CANT_RESOLVE_FILENAME;
    case EBUSY: return ERR_BUSY;
    case ENOSYS:
    case EOPNOTSUPP: return ERR_NOT_SUPPORTED;
    default: return ERR_GEN_FAILURE;
  }
}

uint32_t set_last_error_from_errno(int err) {
  g_last_error = win_error_from_errno(err);
  return g_last_error;
}

// The texts are static, so the pointer stays valid for the life of the process and must not be
// freed. Every code in the header's list has a row here; a new code without one would answer
// nullptr.
const char* error_message(uint32_t code) {
  struct Text {
    uint32_t code;
    const char* text;
  };
  static const Text texts[] = {
      {0, "The operation completed successfully.\r\n"},
      {1, "Incorrect function.\r\n"},
      {2, "The system cannot find the file specified.\r\n"},
      {3, "The system cannot find the path specified.\r\n"},
      {4, "The system cannot open the file.\r\n"},
      {5, "Access is denied.\r\n"},
      {6, "The handle is invalid.\r\n"},
      {8, "Not enough memory resources are available to process this command.\r\n"},
      {15, "The system cannot find the drive specified.\r\n"},
      {17, "The system cannot move the file to a different disk drive.\r\n"},
      {18, "There are no more files.\r\n"},
      {19, "The media is write protected.\r\n"},
      {21, "The device is not ready.\r\n"},
      {31, "A device attached to the system is not functioning.\r\n"},
      {32, "The process cannot access the file because it is being used by another "
           "process.\r\n"},
      {33, "The process cannot access the file because another process has locked a "
           "portion of the file.\r\n"},
      {38, "Reached the end of the file.\r\n"},
      {50, "The request is not supported.\r\n"},
      {53, "The network path was not found.\r\n"},
      {80, "The file exists.\r\n"},
      {87, "The parameter is incorrect.\r\n"},
      {109, "The pipe has been ended.\r\n"},
      {112, "There is not enough space on the disk.\r\n"},
      {123, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
      {145, "The directory is not empty.\r\n"},
      {170, "The requested resource is in use.\r\n"},
      {183, "Cannot create a file when that file already exists.\r\n"},
      {206, "The filename or extension is too long.\r\n"},
      {223, "The file size exceeds the limit allowed and cannot be saved.\r\n"},
      {267, "The directory name is invalid.\r\n"},
      {995, "The I/O operation has been aborted because of either a thread exit or an "
            "application request.\r\n"},
      {1117, "The request could not be performed because of an I/O device error.\r\n"},
      {1921, "The name of the file cannot be resolved by the system.\r\n"},
  };
  for (const Text& t : texts)
    if (t.code == code) return t.text;
  return nullptr;
}

// ---- Drives and path conversion ---------------------------------------------------------

namespace {

// The letter must already be an upper-case A to Z, since it indexes the array unchecked; callers
// go through is_letter() and upper() first. An empty string means unmapped. The reference lets
// set_drive() and paths_reset() write the table in place.
std::string& drive_slot(char letter) {
  static std::string drives[26] = {"", "", "/"};  // A:, B: unmapped; C: is the root
  return drives[letter - 'A'];
}

bool is_sep(char c) { return c == '\\' || c == '/'; }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

// True when folder lies at or below root (both native, root without a trailing "/" except
// the root itself).
bool lies_under(const std::string& folder, const std::string& root) {
  // The root needs its own case: the test below looks for a "/" just after the root's text, and in
  // "/etc" the character after "/" is "e".
  if (root == "/") return !folder.empty() && folder[0] == '/';
  // The character after the common part must end a name, or a mere prefix would count: with root
  // "/home", "/home/ann" lies under it but "/homework" does not. A folder shorter than root
  // already fails the compare, so the index stays in range.
  return folder.compare(0, root.size(), root) == 0 &&
         (folder.size() == root.size() || folder[root.size()] == '/');
}

// The drive the current folder lies on: the mapped drive with the longest matching root.
char current_drive() {
  std::string cwd = current_dir();
  char best = 0;
  size_t best_len = 0;
  for (char l = 'A'; l <= 'Z'; ++l) {
    const std::string& root = drive_slot(l);
    if (root.empty() || !lies_under(cwd, root)) continue;
    // The longest root wins because roots may nest: with C: at "/" and D: at "/data", the folder
    // "/data/x" lies under both and counts as D:. Two letters with the same root go to the earlier
    // one, as the comparison is strict.
    if (!best || root.size() > best_len) {
      best = l;
      best_len = root.size();
    }
  }
  return best;
}

// Appends text with "\" turned into "/" and runs of separators made one.
void append_collapsed(std::string& out, const char* text) {
  for (const char* p = text; *p; ++p) {
    char c = is_sep(*p) ? '/' : *p;
    // Looks at the end of out, not only at the text, so a separator already there merges with the
    // first one of the text: "/" followed by "\dir" gives "/dir". A trailing separator is kept.
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
}

}  // namespace

bool set_drive(char letter, const char* root) {
  if (!is_letter(letter)) return fail(ERR_INVALID_DRIVE, EINVAL);
  std::string& slot = drive_slot(upper(letter));
  if (!root || !*root) {
    slot.clear();
    return true;
  }
  if (root[0] != '/') return fail(ERR_INVALID_PARAMETER, EINVAL);
  std::string r;
  append_collapsed(r, root);
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  // The slot is written only once the root has been accepted, so a refused call leaves the old
  // mapping alone. The stored form has single separators and none at the end except for "/" itself
  // ("/data//x/" becomes "/data/x"), which lies_under() depends on.
  slot = r;
  return true;
}

// Unlike set_drive(), a false answer here sets no error and leaves root untouched; to_native()
// sets the error for an unmapped drive itself.
bool drive_root(char letter, std::string& root) {
  if (!is_letter(letter)) return false;
  const std::string& slot = drive_slot(upper(letter));
  if (slot.empty()) return false;
  root = slot;
  return true;
}

bool to_native(const char* path, std::string& out) {
  // Path must not point into out, since this would wipe the text before it is read. Out stays
  // empty on every failure.
  out.clear();
  if (!path) return fail(ERR_INVALID_PARAMETER, EINVAL);
  size_t n = strlen(path);
  if (n == 0) return fail(ERR_PATH_NOT_FOUND, ENOENT);
  if (n > kNativePathMax) return fail(ERR_FILENAME_EXCED_RANGE, ENAMETOOLONG);
  const char* rest = path;
  if (is_letter(path[0]) && path[1] == ':') {
    char letter = upper(path[0]);
    std::string root;
    if (!drive_root(letter, root)) return fail(ERR_PATH_NOT_FOUND, ENOENT);
    rest = path + 2;
    // "X:\rest" starts at the drive's folder; "X:rest" at the current folder when that is on
    // the drive, else at the drive's folder.
    if (is_sep(*rest) || current_drive() != letter) {
      // With C: at "/" and D: at "/data", and the current folder "/home": "D:\a" and "D:a" both
      // become "/data/a", while "C:a" becomes plain "a" and is left to the current folder.
      out = root;
      if (out.back() != '/') out += '/';
    }
  } else if (is_sep(path[0]) && is_sep(path[1])) {
    // "\\server\share", "\\?\..." and "\\.\...": no network or device names here.
    return fail(ERR_BAD_NETPATH, ENOENT);
  }
  append_collapsed(out, rest);
  // Only a bare "X:" on the current drive gets here with nothing in out; it means the current
  // folder.
  if (out.empty()) out = ".";
  // Checked again because the drive's folder may have made the path longer than the text that
  // passed the first check.
  if (out.size() > kNativePathMax) {
    out.clear();
    return fail(ERR_FILENAME_EXCED_RANGE, ENAMETOOLONG);
  }
  return true;
}

bool full_path(const char* path, std::string& out) {
  std::string native;
  out.clear();
  if (!to_native(path, native)) return false;
  std::string text = native;
  // A relative result needs the current folder in front. When that cannot be read, errno is still
  // the one from getcwd(), which fail_errno() reports.
  if (text[0] != '/') {
    std::string cwd = current_dir();
    if (cwd.empty()) return fail_errno();
    text = cwd + "/" + text;
  }
  // Noted now because splitting drops empty parts and the final separator with them. "/a/b/../c/"
  // gives the parts a and c, then "/a/c/".
  bool trailing = text.size() > 1 && text.back() == '/';
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find('/', i);
    if (j == std::string::npos) j = text.size();
    std::string part = text.substr(i, j - i);
    if (part == "..") {
      // A ".." at the root is dropped, so "/../a" gives "/a". The folding is textual: where the
      // part before ".." is a symbolic link, the system could arrive at a different folder.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  for (const std::string& p : parts) out += "/" + p;
  // No parts left means the root itself, which must not get a second "/" from the trailing case.
  if (out.empty()) out = "/";
  else if (trailing) out += '/';
  if (out.size() > kNativePathMax) {
    out.clear();
    return fail(ERR_FILENAME_EXCED_RANGE, ENAMETOOLONG);
  }
  return true;
}

// ---- Directory search -------------------------------------------------------------------

namespace {

bool has_wild(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// "*" matches any run, "?" one character, everything else itself (exactly).
bool wild_match(const char* text, const char* pat) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*text) {
    if (*pat == '*') {
      // Tested before the literal comparison, so a "*" in the pattern is a wildcard even where the
      // text also holds a "*".
      star = ++pat;
      resume = text;
    } else if (*pat == '?' || *pat == *text) {
      ++pat;
      ++text;
    } else if (star) {
      pat = star;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pat == '*') ++pat;
  return *pat == 0;
}

// Fills e from the entry name in the folder dirfd (AT_FDCWD for a path); false when the
// entry cannot be examined.
bool describe(int dirfd, const char* path, const std::string& name, FindEntry& e) {
  struct statx lx{}, tx{};
  const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
  // This failure's errno is what find_files() reads for a name without wildcards, so nothing may
  // run between here and the return.
  if (statx(dirfd, path, AT_SYMLINK_NOFOLLOW, mask, &lx) != 0) return false;
  bool link = S_ISLNK(lx.stx_mode);
  // A link is described by its target; a dangling link by itself.
  if (!link || statx(dirfd, path, 0, mask, &tx) != 0) tx = lx;
  e.name = name;
  uint32_t a = 0;
  if (S_ISDIR(tx.stx_mode)) a |= ATTR_DIRECTORY;
  else if (S_ISREG(tx.stx_mode)) a |= ATTR_ARCHIVE;
  else a |= ATTR_SYSTEM;
  // The length test keeps "." from counting as hidden, the last one "..".
  if (name.size() > 1 && name[0] == '.' && name != "..") a |= ATTR_HIDDEN;
  // Looks at the owner's write bit alone, not at whether this process could write the file.
  if (!(tx.stx_mode & S_IWUSR)) a |= ATTR_READONLY;
  if (link) a |= ATTR_REPARSE_POINT;
  e.attributes = a;
  e.size = S_ISREG(tx.stx_mode) ? tx.stx_size : 0;
  e.write_time = tx.stx_mtime.tv_sec;
  e.access_time = tx.stx_atime.tv_sec;
  // Not every file system records a birth time; the returned mask tells whether the field was
  // filled.
  e.creation_time = (tx.stx_mask & STATX_BTIME) ? tx.stx_btime.tv_sec : tx.stx_mtime.tv_sec;
  return true;
}

// Names that differ only in case are ordered by bytes, so "A.txt" comes before "a.txt". Without
// that last step they would compare equal, and their order would depend on how the folder happens
// to list them.
bool entry_less(const FindEntry& a, const FindEntry& b) {
  auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
  int ra = rank(a.name), rb = rank(b.name);
  if (ra != rb) return ra < rb;
  int c = strcasecmp(a.name.c_str(), b.name.c_str());
  if (c != 0) return c < 0;
  return a.name < b.name;
}

bool folder_exists(const std::string& folder) {
  struct stat st{};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool find_files(const char* pattern, std::vector<FindEntry>& out) {
  out.clear();
  std::string native;
  if (!to_native(pattern, native)) return false;
  size_t slash = native.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
  std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
  if (name.empty()) return fail(ERR_FILE_NOT_FOUND, ENOENT);
  if (!has_wild(name)) {
    FindEntry e;
    if (!describe(AT_FDCWD, native.c_str(), name, e)) {
      // Saved first because folder_exists() makes a system call that may change errno. That call
      // decides between a missing file (2) and a missing folder (3), both of which arrive as
      // ENOENT.
      int err = errno;
      if (err == ENOENT && !folder_exists(folder)) return fail(ERR_PATH_NOT_FOUND, ENOENT);
      return fail(err == ENOENT ? ERR_FILE_NOT_FOUND : win_error_from_errno(err), err);
    }
    out.push_back(std::move(e));
    return true;
  }
  // Taken literally, "*.*" would leave out names without a dot.
  if (name == "*.*") name = "*";
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    int err = errno;
    return fail(err == ENOENT ? ERR_PATH_NOT_FOUND : win_error_from_errno(err), err);
  }
  // Entries are examined relative to the open folder, so their names need no joining. The
  // descriptor belongs to dir and is closed by closedir(), not separately.
  int fd = dirfd(dir);
  while (dirent* d = readdir(dir)) {
    if (!wild_match(d->d_name, name.c_str())) continue;
    FindEntry e;
    // An entry that cannot be examined, for instance one deleted since it was listed, is left out
    // and does not fail the search.
    if (describe(fd, d->d_name, d->d_name, e)) out.push_back(std::move(e));
  }
  closedir(dir);
  if (out.empty()) return fail(ERR_FILE_NOT_FOUND, ENOENT);
  std::sort(out.begin(), out.end(), entry_less);
  return true;
}

bool find_first(const char* pattern, FindEntry* entry) {
  std::vector<FindEntry> all;
  if (!find_files(pattern, all)) return false;
  // The front exists because find_files() answers true only with at least one entry. The whole
  // folder is still read and sorted, as the first entry is only known after sorting.
  if (entry) *entry = std::move(all.front());
  return true;
}

// ---- Files and folders ------------------------------------------------------------------

FILE* open_file(const char* path, const char* mode) {
  std::string native;
  if (!to_native(path, native)) return nullptr;
  char m[8];
  size_t k = 0;
  for (const char* p = mode ? mode : ""; *p && k < 5; ++p) {
    if (*p == ',') break;  // ",ccs=..." and the like
    // A "+" or "b" before the first kept letter is dropped, so the result can start with r, w or
    // a: "rt" passes on "r", and "w+b,ccs=UTF-8" passes on "w+b". At most five letters are kept,
    // which leaves room in m for the "e" and the terminator.
    if (strchr("rwa+b", *p) && !(k == 0 && (*p == '+' || *p == 'b'))) m[k++] = *p;
  }
  if (k == 0 || !strchr("rwa", m[0])) {
    fail(ERR_INVALID_PARAMETER, EINVAL);
    return nullptr;
  }
  m[k++] = 'e';  // not inherited by child processes
  m[k] = 0;
  FILE* f = fopen(native.c_str(), m);
  if (!f) {
    fail_errno();
    return nullptr;
  }
  struct stat st{};
  // Opening a folder for reading succeeds on Linux and would fail only at the first read, so it is
  // caught here. The error is set after fclose(), which may change errno.
  if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(f);
    fail(ERR_ACCESS_DENIED, EISDIR);
    return nullptr;
  }
  return f;
}

bool open_error_is_transient(int err) {
  switch (err) {
    case EINTR:
    case EMFILE:
    case ENFILE:
    case EAGAIN:
    case ETXTBSY:
    case EBUSY:
    case ENOMEM:
    case ENOBUFS: return true;
    default: return false;
  }
}

// With 3 attempts and 100 ms it sleeps at most twice, 200 ms in all, and never after the last try.
// The error left behind is that of the last try.
FILE* open_file_retry(const char* path, const char* mode, int attempts, uint32_t interval_ms) {
  if (attempts < 1) attempts = 1;
  for (int i = 0; i < attempts; ++i) {
    if (i > 0) sleep_ms(interval_ms);
    FILE* f = open_file(path, mode);
    if (f) return f;
    // Relies on open_file() leaving errno set on each failure, including a path refused by
    // to_native(); those values are not transient, so a bad path is tried once.
    if (!open_error_is_transient(errno)) break;
  }
  return nullptr;
}

bool create_new_file(const char* path) {
  std::string native;
  if (!to_native(path, native)) return false;
  int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail_errno();
  close(fd);
  return true;
}

bool make_folder(const char* path) {
  std::string native;
  if (!to_native(path, native)) return false;
  if (mkdir(native.c_str(), 0777) == 0) return true;
  // An existing name answers 183 here, where the general mapping would give 80.
  if (errno == EEXIST) return fail(ERR_ALREADY_EXISTS, EEXIST);
  return fail_errno();
}

bool remove_folder(const char* path) {
  std::string native;
  if (!to_native(path, native)) return false;
  if (rmdir(native.c_str()) == 0) return true;
  // A target that is not a folder answers 267, where the general mapping would give 3.
  if (errno == ENOTDIR) return fail(ERR_DIRECTORY, ENOTDIR);
  return fail_errno();
}

bool remove_file(const char* path) {
  std::string native;
  if (!to_native(path, native)) return false;
  return unlink(native.c_str()) == 0 || fail_errno();
}

bool change_dir(const char* path) {
  std::string native;
  if (!to_native(path, native)) return false;
  return chdir(native.c_str()) == 0 || fail_errno();
}

std::string current_dir() {
  std::vector<char> buf(256);
  for (;;) {
    if (getcwd(buf.data(), buf.size())) return std::string(buf.data());
    // ERANGE alone means the buffer was too small. It doubles from 256 up to 131072 bytes; after
    // that, or on another error, the answer is empty and errno tells why.
    if (errno != ERANGE || buf.size() > 65536) return std::string();
    buf.resize(buf.size() * 2);
  }
}

namespace {

// write() may take only part of the data, on a pipe or a nearly full disk for example, so it goes
// on from where the last call stopped. On failure errno is that of write() and part of the data
// may already be out.
bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= (size_t)w;
  }
  return true;
}

// Copies a regular file for a move across file systems, keeping its mode and times. The
// copy is written to a temporary file beside the target and only then moved over it, so a
// failed copy (a full disk, say) never touches an existing target.
bool copy_for_move(const char* src, const char* dst, bool replace) {
  int in = open(src, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st{};
  if (fstat(in, &st) != 0) {
    int e = errno;
    close(in);
    errno = e;
    return false;
  }
  // The temporary file sits in the target's folder so that both are on one file system; rename()
  // and link() cannot cross to another.
  std::string tmpl = std::string(dst) + ".moveXXXXXX";
  std::vector<char> tmp(tmpl.begin(), tmpl.end());
  tmp.push_back('\0');
  int out = mkostemp(tmp.data(), O_CLOEXEC);
  if (out < 0) {
    int e = errno;
    close(in);
    errno = e;
    return false;
  }
  char buf[65536];
  // mkostemp() creates the file readable by its owner only, so the source's mode has to be set
  // explicitly. If that fails, the copy loop is skipped and the temporary file removed.
  bool ok = fchmod(out, st.st_mode & 07777) == 0;
  while (ok) {
    ssize_t r = read(in, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (r == 0) break;
    if (!write_all(out, buf, (size_t)r)) ok = false;
  }
  // Keeps the error of the failed step before the calls below can overwrite it. After a good copy
  // the value means nothing and is not used.
  int e = errno;
  if (ok) {
    // Set after the last write, since writing would move the modification time again.
    timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
  }
  // Some file systems report a write error only at close, so a failure here must stop the copy
  // from going into place. An earlier error takes precedence.
  if (close(out) != 0 && ok) {
    ok = false;
    e = errno;
  }
  close(in);
  if (ok) {
    // Into place: over the target when replacing, else only where no target exists.
    int r = replace ? rename(tmp.data(), dst) : link(tmp.data(), dst);
    if (r != 0) {
      ok = false;
      e = errno;
    }
    // link() leaves the file under two names, so the temporary one is removed; after a successful
    // rename() it is already gone.
    if (!ok || !replace) unlink(tmp.data());
  } else {
    unlink(tmp.data());
  }
  if (!ok) errno = e;
  return ok;
}

}  // namespace

bool move_path(const char* src, const char* dst, bool replace) {
  std::string s, d;
  if (!to_native(src, s) || !to_native(dst, d)) return false;
  int r;
  if (replace) {
    r = rename(s.c_str(), d.c_str());
  } else {
    r = renameat2(AT_FDCWD, s.c_str(), AT_FDCWD, d.c_str(), RENAME_NOREPLACE);
    // EINVAL also comes from moving a folder into itself; the plain rename below then fails with
    // the same error.
    if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the no-replace move: refuse an existing target first.
      struct stat st{};
      if (lstat(d.c_str(), &st) == 0) return fail(ERR_ALREADY_EXISTS, EEXIST);
      r = rename(s.c_str(), d.c_str());
    }
  }
  if (r == 0) return true;
  if (errno == EEXIST && !replace) return fail(ERR_ALREADY_EXISTS, EEXIST);
  // From here on source and target are on different file systems, and only a regular file is
  // carried over by copying. Folders, links and devices answer 17 and stay where they are.
  if (errno != EXDEV) return fail_errno();
  struct stat st{};
  if (lstat(s.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return fail(ERR_NOT_SAME_DEVICE, EXDEV);
  if (!copy_for_move(s.c_str(), d.c_str(), replace)) {
    if (errno == EEXIST) return fail(ERR_ALREADY_EXISTS, EEXIST);
    return fail_errno();
  }
  if (unlink(s.c_str()) != 0) {
    // The copy is in place (it may have replaced the old target), so it stays: two copies
    // lose nothing, removing the new one could.
    int e = errno;
    set_last_error_from_errno(e);
    errno = e;
    return false;
  }
  return true;
}

bool copy_file(const char* src, const char* dst, bool fail_if_exists) {
  std::string s, d;
  if (!to_native(src, s) || !to_native(dst, d)) return false;
  struct stat ss{}, ds{};
  // Follows symbolic links, so a link to a regular file is copied as the file it points to.
  if (stat(s.c_str(), &ss) != 0) return fail_errno();
  if (!S_ISREG(ss.st_mode)) return fail(ERR_ACCESS_DENIED, EISDIR);
  if (stat(d.c_str(), &ds) == 0) {
    // Writing the target would empty the source before it is read.
    if (ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino) return fail(ERR_SHARING_VIOLATION, EBUSY);
    // Comes after the same-file test, so copying a file onto itself answers 32 even with
    // fail_if_exists.
    if (fail_if_exists) return fail(ERR_FILE_EXISTS, EEXIST);
    if (S_ISDIR(ds.st_mode)) return fail(ERR_ACCESS_DENIED, EISDIR);
  }
  if (copy_for_move(s.c_str(), d.c_str(), !fail_if_exists)) return true;
  // The target may have appeared since the check above, or be a dangling link that stat() reports
  // as missing; link() in the helper refuses both.
  if (errno == EEXIST) return fail(ERR_FILE_EXISTS, EEXIST);
  return fail_errno();
}

bool disk_space(const char* path, uint64_t* free_bytes, uint64_t* total_bytes) {
  std::string native;
  if (!to_native(path, native)) return false;
  struct statvfs v{};
  if (statvfs(native.c_str(), &v) != 0) return fail_errno();
  // f_bavail leaves out blocks reserved for the superuser. Block counts are in units of f_frsize,
  // and widening before the multiplication avoids overflow where these types are 32 bits wide:
  // 1,000 blocks of 4,096 bytes are 4,096,000 bytes.
  if (free_bytes) *free_bytes = (uint64_t)v.f_bavail * (uint64_t)v.f_frsize;
  if (total_bytes) *total_bytes = (uint64_t)v.f_blocks * (uint64_t)v.f_frsize;
  return true;
}

unsigned drive_type(char letter) {
  std::string root;
  return drive_root(letter, root) ? 3u : 1u;
}

// ---- Special folders --------------------------------------------------------------------

namespace {

// An XDG base folder: the variable when it holds an absolute path, else home + fallback.
std::string xdg(const char* var, const char* fallback) {
  const char* v = getenv(var);
  // A relative value is ignored as if the variable were unset, since it would shift with the
  // current folder.
  if (v && v[0] == '/') return v;
  std::string home = home_folder();
  if (home.empty()) return std::string();
  return home + "/" + fallback;
}

std::string under_home(const char* rel) {
  std::string home = home_folder();
  if (home.empty()) return std::string();
  return rel ? home + "/" + rel : home;
}

// Creates each leading part in turn: for "/a/b" first "/a", then "/a/b". A part that exists is no
// error, so the closing check is what catches a last part that is a file and not a folder.
bool make_folders(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return folder_exists(path);
}

}  // namespace

std::string home_folder() {
  const char* h = getenv("HOME");
  std::string home;
  if (h && *h) {
    home = h;
  } else if (passwd* pw = getpwuid(getuid())) {
    // The text belongs to the C library and may be overwritten by the next lookup, so it is copied
    // at once.
    if (pw->pw_dir) home = pw->pw_dir;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

std::string temp_folder() {
  const char* t = getenv("TMPDIR");
  // Checked for existence now, so a TMPDIR that is relative or names a missing folder falls back
  // to "/tmp".
  std::string dir = (t && t[0] == '/' && folder_exists(t)) ? std::string(t) : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

bool special_folder(int csidl, std::string& out) {
  out.clear();
  bool create = (csidl & 0x8000) != 0;
  std::string p;
  // The low byte picks the folder and the upper bits are flags: 0x801A is 0x1A, the configuration
  // folder, with the request to create it.
  switch (csidl & 0xFF) {
    case 0x00:  // desktop
    case 0x10: p = under_home("Desktop"); break;
    case 0x02:  // programs, start menu
    case 0x0B: p = xdg("XDG_DATA_HOME", ".local/share"); if (!p.empty()) p += "/applications"; break;
    case 0x05:  // personal, documents
    case 0x0C:
    case 0x28: p = under_home(nullptr); break;  // profile
    case 0x07: p = xdg("XDG_CONFIG_HOME", ".config"); if (!p.empty()) p += "/autostart"; break;
    case 0x0D: p = under_home("Music"); break;
    case 0x0E: p = under_home("Videos"); break;
    case 0x14: p = xdg("XDG_DATA_HOME", ".local/share"); if (!p.empty()) p += "/fonts"; break;
    case 0x15: p = under_home("Templates"); break;
    case 0x16:  // common start menu, common programs
    case 0x17: p = "/usr/share/applications"; break;
    case 0x18: p = "/etc/xdg/autostart"; break;
    case 0x1A: p = xdg("XDG_CONFIG_HOME", ".config"); break;
    case 0x1C: p = xdg("XDG_DATA_HOME", ".local/share"); break;
    case 0x20: p = xdg("XDG_CACHE_HOME", ".cache"); break;
    case 0x23: p = "/usr/share"; break;  // common application data
    case 0x27: p = under_home("Pictures"); break;
    default: break;
  }
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // Covers both a number without a case and a user whose home folder cannot be found.
  if (p.empty()) return fail(ERR_FILE_NOT_FOUND, ENOENT);
  if (p.size() > kNativePathMax) return fail(ERR_FILENAME_EXCED_RANGE, ENAMETOOLONG);
  if (create && !folder_exists(p) && !make_folders(p)) return fail_errno();
  out = p;
  return true;
}

void paths_reset() {
  for (char l = 'A'; l <= 'Z'; ++l) drive_slot(l).clear();
  // The loop has just cleared C: too, so its start value must be put back after it.
  drive_slot('C') = "/";
  g_last_error = 0;
}

}  // namespace plat
