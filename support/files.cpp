/*
 * Works on path text, looks up files, folders and drives, moves whole files in and out of memory,
 * and resolves shortcuts. Path helpers accept both "\" and "/" and work in buffers of kPathBuf
 * bytes; the disk helpers first refuse an unusable path through path_ok, then hand it to the
 * platform layer, which does the searching and opening. Failure shows as a plain return value such
 * as 0 or NULL, often with the system's last error set beside it. Shortcut targets and special
 * folders leave as OLE strings, blocks with a length in front that must go back through ole_free.
 * The short forms extof, folderof and filenameof answer from static buffers, so a result lasts
 * only until the next call of the same helper.
 */
#include "support/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/paths.h"
#include "support/streams.h"
#include "support/strings.h"

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A path the helpers may use: present, not empty and short enough for a path buffer. A
// longer path is refused with the system's "too long" error rather than cut.
bool path_ok(const char* path) {
  if (!path || !*path) {
    plat::set_last_error(plat::ERR_PATH_NOT_FOUND);
    return false;
  }
  if (strlen(path) >= (size_t)kPathBuf) {
    plat::set_last_error(plat::ERR_FILENAME_EXCED_RANGE);
    return false;
  }
  return true;
}

// Index of the last "\" or "/", or -1.
int last_sep(const char* path) {
  // Starting from -1 lets callers write path + last_sep(path) + 1 for the name part: without a
  // separator that is path itself.
  int at = -1;
  for (int i = 0; path[i]; ++i)
    if (is_sep(path[i])) at = i;
  return at;
}

bool has_wild(const char* s) { return strpbrk(s, "*?") != nullptr; }

// Keeps the number of tries between 1 and 100, so a zero or negative setting still opens the file
// once.
int open_attempts(int retries) {
  if (retries <= 0) return 1;
  return retries > 100 ? 100 : retries;
}

}  // namespace

// ---- OLE strings ------------------------------------------------------------------------

char* ole_alloc_bytes(const char* bytes, uint32_t n) {
  char* block = (char*)malloc(sizeof(uint32_t) + (size_t)n + 2);
  if (!block) return nullptr;
  memcpy(block, &n, sizeof n);
  char* s = block + sizeof(uint32_t);
  if (bytes) memcpy(s, bytes, n);
  else memset(s, 0, n);
  s[n] = 0;
  s[n + 1] = 0;
  return s;
}

// Steps back over the length to the address malloc gave, so s must be exactly what ole_alloc_bytes
// returned, not a pointer further into the text.
void ole_free(char* s) {
  if (s) free(s - sizeof(uint32_t));
}

// Reads the stored length instead of looking for a NUL, so texts with zero bytes inside keep their
// full length.
uint32_t ole_len(const char* s) {
  if (!s) return 0;
  uint32_t n;
  memcpy(&n, s - sizeof(uint32_t), sizeof n);
  return n;
}

// ---- Path text --------------------------------------------------------------------------

char* getext(const char* path, char* out) {
  if (!out) return out;
  out[0] = 0;
  if (!path) return out;
  int n = (int)strlen(path);
  // The search runs backwards, so the last dot wins: "a.tar.gz" gives ".gz". The dot is part of
  // the result, and a name ending in a dot gives ".".
  for (int i = n - 1; i >= 0; --i) {
    if (path[i] == '.') {
      copystr(out, path + i, kPathBuf - 1);
      return out;
    }
    // A "/" ends the name too: a dotted folder is not an extension.
    if (is_sep(path[i])) break;
  }
  // A pattern without a dot, such as "C:\x\*", is treated as having the extension ".*", which also
  // makes addext leave it alone.
  if (n > 0 && path[n - 1] == '*') strcpy(out, ".*");
  return out;
}

char* extof(const char* path) {
  static char buf[kPathBuf];
  return getext(path, buf);
}

// Extends path in place, so its buffer must have room for the extension, a possible dot and the
// NUL. "report" with "txt" or ".txt" becomes "report.txt"; a path for which getext finds anything
// stays as it is.
char* addext(char* path, const char* ext) {
  if (!path || !ext || !*ext) return path;
  char have[kPathBuf];
  if (*getext(path, have)) return path;
  if (ext[0] != '.') strcat(path, ".");
  strcat(path, ext);
  return path;
}

char* getfolder(const char* path, char* out, int size) {
  if (!out || size < 0) return out;
  // Clears size + 1 bytes, so out must be one byte larger than size; folderof declares its buffer
  // that way. A path of size characters or more gives an empty text rather than a cut one.
  memset(out, 0, (size_t)size + 1);
  if (!path || !*path) return out;
  int n = (int)strlen(path);
  if (n >= size) return out;
  if (strcmp(path, ".") == 0 || strcmp(path, "..") == 0) {
    strcpy(out, path);
    return out;
  }
  int sep = last_sep(path);
  if (sep >= 0) {
    // The separator is copied too, so that a root can be told from a plain folder below.
    memcpy(out, path, (size_t)sep + 1);
    out[sep + 1] = 0;
  } else if (strchr(path, ':')) {
    strcpy(out, path);
  } else {
    return out;  // a bare file name
  }
  int len = (int)strlen(out);
  // Roots keep their separator: "C:\file" gives "C:\", because "C:" would mean the drive's current
  // folder. Anything else loses it: "C:\dir\file" gives "C:\dir".
  bool drive_root = len < 4 && len >= 2 && out[1] == ':';
  bool root = strcmp(out, "\\") == 0 || strcmp(out, "/") == 0;
  if (!drive_root && !root) {
    while (len > 0 && out[len - 1] == '\\') out[--len] = 0;
    while (len > 0 && out[len - 1] == '/') out[--len] = 0;
  }
  return out;
}

char* folderof(const char* path) {
  static char buf[kPathBuf + 1];
  return getfolder(path, buf, kPathBuf);
}

char* getfilename(const char* path, char* out) {
  if (!out) return out;
  out[0] = 0;
  if (!path || strcmp(path, ".") == 0 || strcmp(path, "..") == 0) return out;
  // With no separator sep + 1 is 0 and the whole path is the name; a path ending in a separator
  // gives an empty name.
  int sep = last_sep(path);
  copystr(out, path + sep + 1, kPathBuf - 1);
  return out;
}

char* filenameof(const char* path) {
  static char buf[kPathBuf];
  return getfilename(path, buf);
}

char* getbasename(const char* path, char* out) {
  if (!out) return out;
  out[0] = 0;
  if (!path || !*path) return out;
  size_t n = strlen(path);
  char last = path[n - 1];
  // A path that ends in a separator or a colon names a folder or drive, so there is no base name.
  if (is_sep(last) || last == ':') return out;
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (is_sep(*p) || *p == ':') name = p + 1;
  // The dot is looked for in the name only, so dots in folder names do not count.
  // "C:\v1.2\a.tar.gz" gives "a.tar", and a name like ".profile" gives an empty text.
  const char* dot = strrchr(name, '.');
  size_t len = dot ? (size_t)(dot - name) : strlen(name);
  if (len > (size_t)kPathBuf) len = kPathBuf;
  memcpy(out, name, len);
  out[len] = 0;
  return out;
}

// Cuts the last n components off in place: "C:\a\b\c" becomes "C:\a\b" with n 1 and "C:\a" with n
// 2. With fewer than n separators the path becomes empty.
char* pathup(char* path, int n) {
  if (!path || !*path || n < 1) return path;
  int len = (int)strlen(path);
  while (len > 0 && (path[len - 1] == ' ' || path[len - 1] == '\t')) path[--len] = 0;
  // Trailing separators must go before counting, or "C:\a\b\" with n 1 would lose only its last
  // character. Blanks are trimmed earlier because they would hide such a separator.
  char trail = (len > 0 && path[len - 1] == '/') ? '/' : '\\';
  while (len > 0 && path[len - 1] == trail) path[--len] = 0;
  int found = 0;
  for (int i = len - 1; i >= 0; --i) {
    if (is_sep(path[i]) && ++found == n) {
      path[i] = 0;
      return path;
    }
  }
  path[0] = 0;
  return path;
}

char* addtrail(char* path, char c) {
  if (!path || !*path) return path;
  size_t n = strlen(path);
  // "C:" is left alone: with a separator it would turn from the drive's current folder into its
  // root. For other paths the buffer needs room for one more character.
  if (n == 2 && path[1] == ':') return path;
  if (is_sep(path[n - 1])) return path;
  path[n] = c;
  path[n + 1] = 0;
  return path;
}

int isrootpath(const char* path) {
  if (!path) return 0;
  if (strcmp(path, "\\") == 0 || strcmp(path, "/") == 0) return 1;
  return strlen(path) == 3 && is_letter(path[0]) && path[1] == ':' && is_sep(path[2]);
}

char* FullPath(const char* path, char* out) {
  if (!out || !path || !*path) return out;
  // out is cleared before path is read, so the two must not overlap. Clearing first also means
  // that a failed or too long result leaves an empty text.
  memset(out, 0, kPathBuf);
  std::string full;
  if (plat::full_path(path, full)) {
    if (full.size() < (size_t)kPathBuf) memcpy(out, full.c_str(), full.size() + 1);
    else plat::set_last_error(plat::ERR_FILENAME_EXCED_RANGE);
  }
  return out;
}

// ---- Files, folders and drives ----------------------------------------------------------

int FileExists(const char* path) {
  if (!path_ok(path)) return 0;
  // Whatever the search finds counts, so a folder gives 1 as well.
  return plat::find_first(path, nullptr) ? 1 : 0;
}

namespace {

// stat follows symbolic links, so a link to a folder counts as a folder.
bool native_is_folder(const char* path) {
  std::string native;
  struct stat st{};
  return plat::to_native(path, native) && stat(native.c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

}  // namespace

int IsFolder(const char* path) {
  if (!path_ok(path)) return 0;
  // Only the last component is checked for wildcards.
  if (has_wild(path + last_sep(path) + 1)) return 0;
  if (strcmp(path, "\\") == 0 || strcmp(path, "/") == 0 || strcmp(path, ".") == 0) return 1;
  size_t n = strlen(path);
  if (is_letter(path[0]) && path[1] == ':' && (n == 2 || (n == 3 && is_sep(path[2])))) {
    // A drive stands for its root folder.
    char root[4] = {path[0], ':', '\\', 0};
    return native_is_folder(root) ? 1 : 0;
  }
  // Trailing separators are dropped so that the search sees the folder's own name. A path of
  // separators alone, such as "//", ends up empty and is no folder here.
  std::string probe(path);
  while (!probe.empty() && is_sep(probe.back())) probe.pop_back();
  if (probe.empty()) return 0;
  plat::FindEntry e;
  if (!plat::find_first(probe.c_str(), &e)) return 0;
  // An entry named "nul" counts as a folder even without the directory attribute.
  return ((e.attributes & plat::ATTR_DIRECTORY) || str_icmp(e.name.c_str(), "nul") == 0) ? 1
                                                                                          : 0;
}

int FolderExists(const char* path) {
  if (!path_ok(path)) return 0;
  // The roots ("\", "/", "X:\") are folders; the search itself never lists a root.
  if (isrootpath(path)) return native_is_folder(path) ? 1 : 0;
  // Just one trailing separator is removed, and not from a single-character path, which would
  // become empty.
  std::string p(path);
  if (p.size() > 1 && is_sep(p.back())) p.pop_back();
  plat::FindEntry e;
  if (!plat::find_first(p.c_str(), &e)) return 0;
  return (e.attributes & plat::ATTR_DIRECTORY) ? 1 : 0;
}

int FolderExistsNoWild(const char* path) {
  if (!path || has_wild(path)) return 0;
  return FolderExists(path);
}

// Makes each missing level from the top down and returns how many make_folder calls succeeded, so
// the result is a count and not a plain yes or no. A level that fails does not stop the walk.
int CreatePath(const char* path) {
  if (!path_ok(path)) return 0;
  std::string p(path);
  for (char& c : p)
    if (c == '/') c = '\\';
  size_t start = 0;
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
    // Network shares are not reachable here.
    plat::set_last_error(plat::ERR_BAD_NETPATH);
    return 0;
  }
  // Skips the drive or root, which cannot be created. For "C:\a\b" start is 3, and the loop tries
  // "C:\a" at i = 4 and "C:\a\b" at i = 6.
  if (is_letter(p[0]) && p.size() >= 2 && p[1] == ':') start = (p.size() >= 3 && p[2] == '\\') ? 3 : 2;
  else if (p[0] == '\\') start = 1;
  int made = 0;
  // i runs up to p.size() itself so that a last component without a trailing separator is made
  // too.
  for (size_t i = start; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != '\\') continue;
    // Testing i == start first also keeps p[i - 1] from being read at index -1 when the path is
    // relative.
    if (i == start || p[i - 1] == '\\') continue;  // empty component
    std::string part = p.substr(0, i);
    if (plat::make_folder(part.c_str())) ++made;
  }
  return made;
}

// Returns 1 when moved, -1 when the source is unusable or absent, -2 when the target exists and
// may not be replaced, and 0 for other failures. Callers must compare with 1, since the negative
// codes also test as true.
int MoveFileTo(const char* src, const char* dst, int overwrite) {
  if (!path_ok(src)) return -1;
  if (!path_ok(dst)) return 0;
  std::string s, d;
  if (!plat::full_path(src, s) || s.size() >= (size_t)kPathBuf) return -1;
  if (!plat::full_path(dst, d) || d.size() >= (size_t)kPathBuf) return 0;
  if (!FileExists(s.c_str())) return -1;
  // An existing folder as target means "move into it", keeping the source's name. The length is
  // checked again because the joined path may have outgrown the buffer size.
  if (FolderExists(d.c_str())) {
    if (d.back() != '/') d += '/';
    d += filenameof(s.c_str());
    if (d.size() >= (size_t)kPathBuf) {
      plat::set_last_error(plat::ERR_FILENAME_EXCED_RANGE);
      return 0;
    }
  }
  if (!overwrite && FileExists(d.c_str())) return -2;
  if (plat::move_path(s.c_str(), d.c_str(), overwrite != 0)) return 1;
  // Someone else created the target after the check above.
  if (!overwrite && plat::last_error() == plat::ERR_ALREADY_EXISTS) return -2;
  return 0;
}

unsigned DriveType(const char* path) {
  // Only the first character matters, so a full path serves as well as a drive letter.
  if (!path || !*path) return 0;
  return plat::drive_type(path[0]);
}

int DriveExists(const char* path) {
  unsigned t = DriveType(path);
  // Yes is -1, not 1, so callers should test for nonzero.
  return (t >= 2 && t <= 6) ? -1 : 0;
}

int64_t DiskFree(const char* path) {
  if (!path_ok(path)) return 0;
  // A path on a drive is measured at the drive's root; any other path where it is.
  std::string where(path);
  if (is_letter(path[0]) && path[1] == ':') where = std::string() + path[0] + ":\\";
  uint64_t free_bytes = 0;
  if (!plat::disk_space(where.c_str(), &free_bytes, nullptr)) return 0;
  return (int64_t)free_bytes;
}

int64_t DiskSize(const char* path) {
  if (!path_ok(path)) return 0;
  // Unlike DiskFree, this passes the path on as given, without going to the drive's root.
  uint64_t total = 0;
  if (!plat::disk_space(path, nullptr, &total)) return 0;
  return (int64_t)total;
}

// Takes the size from the directory entry without opening the file. 0 can mean an empty file, a
// missing one or a refused path.
int64_t FileSize64(const char* path) {
  if (!path_ok(path) || has_wild(path)) return 0;
  plat::FindEntry e;
  if (!plat::find_first(path, &e)) return 0;
  return (int64_t)e.size;
}

// Keeps the low 32 bits: a file of 4294967301 bytes reads as 5.
uint32_t FileSize32(const char* path) { return (uint32_t)FileSize64(path); }

// Accepts wildcards, which FileSize64 refuses, and reports the size of the first match alone.
uint32_t FindFileSize(const char* pattern) {
  if (!path_ok(pattern)) return 0;
  plat::FindEntry e;
  if (!plat::find_first(pattern, &e)) return 0;
  return (uint32_t)e.size;
}

// Measures by opening the file and seeking to its end, so it needs read access, which the
// directory lookup in FileSize64 does not ask for.
int64_t FileSizeSeek(const char* path) {
  if (!path_ok(path)) return 0;
  FILE* f = plat::open_file(path, "rb");
  if (!f) return 0;
  int64_t size = 0;
  if (fseeko(f, 0, SEEK_END) == 0) {
    off_t at = ftello(f);
    if (at > 0) size = (int64_t)at;
  }
  fclose(f);
  return size;
}

int64_t StreamSize(FILE* stream) {
  if (!stream) return 0;
  // The stream is left at its start, so a caller in the middle of reading must save and restore
  // its position.
  rewind(stream);  // also writes out what is buffered
  struct stat st{};
  if (fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return (int64_t)st.st_size;
}

int StreamValid(FILE* stream) {
  // Only a stream the registry knows is looked at: any other address is no stream.
  if (!StreamFromNumber(reinterpret_cast<uintptr_t>(stream))) return 0;
  int fd = fileno(stream);
  // F_GETFD fails on a closed descriptor, which catches a stream whose descriptor was closed
  // underneath it.
  return (fd >= 0 && fcntl(fd, F_GETFD) != -1) ? 1 : 0;
}

// ---- Whole files ------------------------------------------------------------------------

int64_t ReadFileBuffer(const char* path, char** buf, int64_t max, const char* mode,
                       int retries) {
  // With *buf NULL a buffer is allocated and the caller frees it; otherwise the caller's buffer
  // must hold the whole file, or max bytes when max is at least 1.
  if (!buf || !path_ok(path)) return 0;
  plat::FindEntry e;
  if (!plat::find_first(path, &e) || e.size == 0) return 0;
  uint64_t want = e.size;
  // A max below 1 means no limit. A file of 1000 bytes with max 300 gives 300, and with max 5000
  // gives 1000.
  if (max >= 1 && (uint64_t)max < want) want = (uint64_t)max;
  // Keeps want + 1 below from overflowing and the size within what one allocation can hold.
  if (want >= (uint64_t)SIZE_MAX / 2) {
    plat::set_last_error(plat::ERR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  bool mine = false;
  if (!*buf) {
    *buf = (char*)calloc((size_t)want + 1, 1);
    if (!*buf) {
      plat::set_last_error(plat::ERR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    mine = true;
  }
  FILE* f = plat::open_file_retry(path, mode ? mode : "rb", open_attempts(retries), 1000);
  size_t got = 0;
  if (f) {
    got = fread(*buf, 1, (size_t)want, f);
    if (ferror(f)) plat::set_last_error_from_errno(errno);
    fclose(f);
  }
  // Only a buffer allocated here is released; one passed in stays with the caller. A partial read
  // is kept and its real length returned.
  if (got == 0 && mine) {
    free(*buf);
    *buf = nullptr;
  }
  return (int64_t)got;
}

int ReadFileLines(const char* path, char*** lines, uint16_t* err, int /*ignored*/,
                  const char* mode, const char* prefix, int keepempty, int retries) {
  // Lets the rest of the code write *err without testing for NULL each time.
  uint16_t dummy;
  if (!err) err = &dummy;
  *err = 0;
  if (!path || !*path || !lines) {
    *err = 1;
    return 0;
  }
  if (!path_ok(path)) {
    *err = 1;
    return 0;
  }
  if (!FileExists(path)) {
    *err = 2;
    return 0;
  }
  FILE* f = plat::open_file_retry(path, mode ? mode : "rb", open_attempts(retries), 1000);
  if (!f) return 0;
  size_t plen = prefix ? strlen(prefix) : 0;
  char** v = nullptr;
  int count = 0, cap = 0;
  // A line longer than 8191 characters arrives in pieces, each stored as a line of its own.
  char buf[8192];
  while (!feof(f)) {
    // At the end of the file fgets can return without touching buf, and the previous line would
    // then be stored twice. With keepempty, a file ending in a line break therefore yields one
    // last empty line.
    buf[0] = 0;
    // A failed read that is not the end of the file ends the loop too: it would fail again.
    if (!fgets(buf, sizeof buf, f) && ferror(f)) break;
    // The line feed goes first because in a "\r\n" ending it stands behind the carriage return.
    rtrimchar(buf, '\n');
    rtrimchar(buf, '\r');
    if (!*buf && !keepempty) continue;
    // Drops lines that begin with the prefix. plen is tested first because comparing zero
    // characters would match every line.
    if (plen && str_nicmp(buf, prefix, plen) == 0) continue;
    if (count == cap) {
      // The table grows by 4096 pointers at a time: 5000 lines need two steps, to 8192, and are
      // trimmed to 5000 at the end. If growing fails, v is still valid and the lines read so far
      // are returned.
      char** grown = (char**)realloc(v, sizeof(char*) * (size_t)(cap + 4096));
      if (!grown) break;
      v = grown;
      cap += 4096;
    }
    char* copy = strdup(buf);
    if (!copy) break;
    v[count++] = copy;
  }
  fclose(f);
  // A table without lines arises when copying the very first line fails. Otherwise the caller owns
  // both the table and every line in it, each to be freed separately.
  if (count == 0) {
    free(v);
    v = nullptr;
  } else if (count < cap) {
    if (char** trimmed = (char**)realloc(v, sizeof(char*) * (size_t)count)) v = trimmed;
  }
  *lines = v;
  return count;
}

int WriteFileBuffer(const char* path, const char* data, int64_t length, int overwrite) {
  if (!data || !path_ok(path)) return 0;
  // The file is opened before length is looked at, so a length of 0 or less still creates it, or
  // empties it when overwriting.
  FILE* f = plat::open_file(path, overwrite ? "wb" : "ab+");
  if (!f) return 0;
  size_t n = length > 0 ? (size_t)length : 0;
  bool ok = fwrite(data, 1, n, f) == n;
  if (!ok) plat::set_last_error_from_errno(errno);
  // Buffered bytes may reach the disk only in fclose, so a full disk can show up here first. An
  // earlier write error keeps its place as the last error.
  if (fclose(f) != 0) {
    if (ok) plat::set_last_error_from_errno(errno);
    ok = false;
  }
  return ok ? 1 : 0;
}

// ---- Shell ------------------------------------------------------------------------------

namespace {

// Builds the value from single bytes, so it works at odd offsets and on any byte order: 4C 00 00
// 00 gives 0x4C.
uint32_t le32(const unsigned char* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
uint16_t le16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }

// A NUL-terminated text at off inside [0, end) of d; false when it runs past end.
bool text_at(const unsigned char* d, size_t off, size_t end, std::string& out) {
  if (off >= end) return false;
  const void* nul = memchr(d + off, 0, end - off);
  if (!nul) return false;
  out.assign((const char*)d + off, (const char*)nul);
  return true;
}

// The target of a shell-link file from its published binary layout: a 76-byte header
// (size 0x4C, the link class id, flags), an optional item-id list, then the link info whose
// local base path and common path suffix make up the target. Every offset is checked
// against the data.
bool parse_shell_link(const unsigned char* d, size_t n, std::string& target) {
  static const unsigned char kClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                             0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  const uint32_t kHasIdList = 0x1, kHasLinkInfo = 0x2, kForceNoLinkInfo = 0x100;
  if (n < 0x4C || le32(d) != 0x4C || memcmp(d + 4, kClassId, 16) != 0) return false;
  uint32_t flags = le32(d + 0x14);
  size_t pos = 0x4C;
  if (flags & kHasIdList) {
    if (pos + 2 > n) return false;
    // The list's 16-bit size does not count its own two bytes: a size of 0x20 moves pos from 0x4C
    // to 0x6E.
    pos += 2 + (size_t)le16(d + pos);
  }
  if (!(flags & kHasLinkInfo) || (flags & kForceNoLinkInfo)) return false;
  // This also catches a pos that the list size pushed past the data, so n - pos below cannot wrap
  // around.
  if (pos + 0x1C > n) return false;
  const unsigned char* info = d + pos;
  size_t info_size = le32(info);
  size_t header_size = le32(info + 4);
  uint32_t info_flags = le32(info + 8);
  size_t base_off = le32(info + 16);
  size_t suffix_off = le32(info + 24);
  // The offsets read above count from info, so info_size must fit in the remaining data before
  // text_at may use it as its limit.
  if (header_size < 0x1C || info_size < header_size || info_size > n - pos) return false;
  if (!(info_flags & 0x1)) return false;  // no local path (a network-only link)
  std::string base, suffix;
  if (!text_at(info, base_off, info_size, base) || base.empty()) return false;
  // An offset of 0 means there is no suffix. The two parts are joined without adding a separator:
  // "C:\dir\" and "a.txt" give "C:\dir\a.txt".
  if (suffix_off && !text_at(info, suffix_off, info_size, suffix)) return false;
  target = base + suffix;
  return true;
}

bool read_small_file(const std::string& native, std::vector<unsigned char>& data) {
  const size_t kLimit = 1 << 20;  // link files are a few kilobytes
  FILE* f = plat::open_file(native.c_str(), "rb");
  if (!f) return false;
  // Allocates the full limit of 1048576 bytes, then shrinks to what was read; a longer file is cut
  // there and an empty one counts as a failure.
  data.resize(kLimit);
  size_t got = fread(data.data(), 1, kLimit, f);
  fclose(f);
  data.resize(got);
  return got > 0;
}

}  // namespace

// Handles two kinds of shortcut: a symbolic link is read with readlink, and any other file is
// parsed as a shell link. The result is an OLE string that the caller frees with ole_free.
char* ResolveShortcut(const char* path) {
  if (!FileExists(path)) return nullptr;
  std::string native;
  if (!plat::to_native(path, native)) return nullptr;
  std::string target;
  struct stat st{};
  // lstat looks at the link itself; stat would follow it and never report a link.
  if (lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::vector<char> buf(256);
    for (;;) {
      ssize_t r = readlink(native.c_str(), buf.data(), buf.size());
      if (r < 0) {
        plat::set_last_error_from_errno(errno);
        return nullptr;
      }
      // readlink neither terminates its text nor reports cutting it, so only a result shorter than
      // the buffer is known to be whole. A target of exactly 256 bytes is read again with 512.
      if ((size_t)r < buf.size()) {
        target.assign(buf.data(), (size_t)r);
        break;
      }
      if (buf.size() > plat::kNativePathMax) return nullptr;
      buf.resize(buf.size() * 2);
    }
    if (target.empty()) return nullptr;
    if (target[0] != '/') {
      // Relative to the folder holding the link.
      size_t slash = native.rfind('/');
      // For a link "/home/u/l" to "../x" the text "/home/u/../x" goes to full_path; without the
      // folder it would be resolved against the current directory.
      std::string folder = slash == std::string::npos ? "./" : native.substr(0, slash + 1);
      std::string full;
      if (!plat::full_path((folder + target).c_str(), full)) return nullptr;
      target = full;
    }
  } else {
    std::vector<unsigned char> data;
    if (!read_small_file(native, data) || !parse_shell_link(data.data(), data.size(), target))
      return nullptr;
  }
  return ole_alloc_bytes(target.data(), (uint32_t)target.size());
}

int GetShortcutTarget(const char* path, char* out, int size) {
  if (!path || !out || size < 1) return 0;
  char ext[kPathBuf];
  if (str_icmp(getext(path, ext), ".lnk") != 0) return 0;
  char* target = ResolveShortcut(path);
  if (!target) return 0;
  uint32_t len = ole_len(target);
  int ok = 0;
  // A target that does not fit with its NUL is refused, not cut: a size of 10 takes at most 9
  // characters. On failure out is left unchanged.
  if (len < (uint32_t)size) {
    memcpy(out, target, len);
    out[len] = 0;
    ok = 1;
  }
  // Reached whether or not the target fitted, so the OLE string is released either way.
  ole_free(target);
  return ok;
}

char* GetSpecialFolder(int csidl) {
  std::string folder;
  // An empty folder name counts as a failure, so a non-NULL result always holds text. The caller
  // frees it with ole_free.
  if (!plat::special_folder(csidl, folder) || folder.empty()) return nullptr;
  if (folder.size() >= (size_t)kPathBuf) {
    plat::set_last_error(plat::ERR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  return ole_alloc_bytes(folder.data(), (uint32_t)folder.size());
}
