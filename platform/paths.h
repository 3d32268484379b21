// The file layer: every path the program hands to the operating system passes to_native()
// first, so scripts written with Windows paths ("C:\dir\file.txt", "sub\name") reach the same
// files here. It also keeps the process's "last error" (Windows error codes, set from errno),
// the directory search (entries sorted by name, attributes made up from stat), exclusive
// creation of new files and the special folders of the user.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

// ---- Last error -------------------------------------------------------------------------

// The Windows error codes the layer sets.
enum : uint32_t {
  ERR_SUCCESS = 0,
  ERR_INVALID_FUNCTION = 1,
  ERR_FILE_NOT_FOUND = 2,
  ERR_PATH_NOT_FOUND = 3,
  ERR_TOO_MANY_OPEN_FILES = 4,
  ERR_ACCESS_DENIED = 5,
  ERR_INVALID_HANDLE = 6,
  ERR_NOT_ENOUGH_MEMORY = 8,
  ERR_INVALID_DRIVE = 15,
  ERR_NOT_SAME_DEVICE = 17,
  ERR_NO_MORE_FILES = 18,
  ERR_WRITE_PROTECT = 19,
  ERR_NOT_READY = 21,
  ERR_GEN_FAILURE = 31,
  ERR_SHARING_VIOLATION = 32,
  ERR_LOCK_VIOLATION = 33,
  ERR_HANDLE_EOF = 38,
  ERR_NOT_SUPPORTED = 50,
  ERR_BAD_NETPATH = 53,
  ERR_FILE_EXISTS = 80,
  ERR_INVALID_PARAMETER = 87,
  ERR_BROKEN_PIPE = 109,
  ERR_DISK_FULL = 112,
  ERR_INVALID_NAME = 123,
  ERR_DIR_NOT_EMPTY = 145,
  ERR_BUSY = 170,
  ERR_ALREADY_EXISTS = 183,
  ERR_FILENAME_EXCED_RANGE = 206,
  ERR_FILE_TOO_LARGE = 223,
  ERR_DIRECTORY = 267,
  ERR_OPERATION_ABORTED = 995,
  ERR_IO_DEVICE = 1117,
  ERR_CANT_RESOLVE_FILENAME = 1921,
};

uint32_t last_error();
void set_last_error(uint32_t code);
// The Windows code for an errno value.
uint32_t win_error_from_errno(int err);
// Sets the last error from an errno value and answers the code.
uint32_t set_last_error_from_errno(int err);
// The system's message for a code, written as the system writes it (ending in ".\r\n"), or
// nullptr when the layer has no text for it.
const char* error_message(uint32_t code);

// ---- Drives and path conversion ---------------------------------------------------------

// Longest native path the layer hands to the system (PATH_MAX less the terminator).
constexpr size_t kNativePathMax = 4095;

// The drive table: a letter maps to an absolute folder. At start (and after paths_reset) only
// C: is mapped, to "/". A null or empty root unmaps the letter; a root that is not absolute is
// refused (false).
bool set_drive(char letter, const char* root);
// The folder a drive letter maps to; false when the letter is not mapped.
bool drive_root(char letter, std::string& root);

// Turns a path as scripts write it into the path handed to the system: "\" and "/" are both
// separators and a run of them is one; a leading "X:" maps through the drive table ("X:\rest"
// is the drive's folder and rest, "X:rest" is relative to the current folder when that lies on
// the drive, else to the drive's folder); wildcards and other characters pass unchanged.
// Refused, with false and the last error set (nothing is ever cut): a null or empty path (3),
// a UNC or device form, i.e. two separators first (53), an unmapped drive (3), a path longer
// than kNativePathMax before or after the conversion (206).
bool to_native(const char* path, std::string& out);

// The absolute form of a path, worked out from the text and the current folder only ("." and
// ".." folded, nothing resolved on disk), in native form. False as to_native.
bool full_path(const char* path, std::string& out);

// ---- Directory search -------------------------------------------------------------------

enum : uint32_t {
  ATTR_READONLY = 0x1,       // the owner may not write it
  ATTR_HIDDEN = 0x2,         // the name starts with "." (not "." and "..")
  ATTR_SYSTEM = 0x4,         // neither a regular file nor a folder (device, pipe, socket)
  ATTR_DIRECTORY = 0x10,
  ATTR_ARCHIVE = 0x20,       // a regular file
  ATTR_REPARSE_POINT = 0x400 // a symbolic link (the other bits describe its target)
};

struct FindEntry {
  std::string name;          // the entry's own name, without its folder
  uint32_t attributes = 0;
  uint64_t size = 0;         // bytes of a regular file, else 0
  int64_t creation_time = 0; // seconds since 1970 UTC (birth time when known, else mtime)
  int64_t access_time = 0;
  int64_t write_time = 0;
};

// The entries a pattern names. The pattern is split at its last separator into a folder
// (default the current one) and a name; a name with "*" (any run) or "?" (one character)
// is matched against every entry of the folder ("*.*" is "*", names compare exactly), a name
// without them names one entry. Results are sorted by name: "." and ".." first, then without
// regard to case, then by byte order. False when nothing is found, with the last error 2 (no
// match, or a pattern that ends with a separator), 3 (no such folder) or that of to_native.
bool find_files(const char* pattern, std::vector<FindEntry>& out);
// The first entry of find_files (entry may be null).
bool find_first(const char* pattern, FindEntry* entry);

// ---- Files and folders ------------------------------------------------------------------

// fopen of a converted path. Only the mode letters r, w, a, + and b are passed on (the
// Windows-only letters t, c, n ... are dropped). A folder is never opened as a file: it fails
// with the last error 5, as on Windows.
FILE* open_file(const char* path, const char* mode);
// open_file tried up to attempts times (at least once), sleeping interval_ms on the installed
// clock between two tries. Only failures that waiting can cure are tried again (interrupted
// calls, too many open files, a busy or vanished file); the others end the loop at once.
FILE* open_file_retry(const char* path, const char* mode, int attempts, uint32_t interval_ms);
// True when a failed open with this errno may succeed later.
bool open_error_is_transient(int err);

// Creates a new file that must not exist yet (one exclusive create, mode 0600, so no other
// process can slip a file or link in between a check and the create). False with the last
// error 80 when the name exists.
bool create_new_file(const char* path);

// mkdir, rmdir, unlink, chdir of a converted path; false with the last error set.
bool make_folder(const char* path);
bool remove_folder(const char* path);
bool remove_file(const char* path);
bool change_dir(const char* path);
// The current folder in native form ("" when it cannot be read).
std::string current_dir();

// Moves a file or folder. Without replace an existing target is never touched (the check and
// the move are one step; last error 80). A regular file moved to another file system is
// copied and then removed. False with the last error set.
bool move_path(const char* src, const char* dst, bool replace);

// Copies a regular file, keeping its mode and times. The copy is written beside the target
// and then moved into place, so a failed copy never touches an existing target. A source and
// target that are one file are refused (last error 32), as is an existing target with
// fail_if_exists (80). False with the last error set.
bool copy_file(const char* src, const char* dst, bool fail_if_exists);

// Free bytes available to the user and total bytes of the file system holding path.
bool disk_space(const char* path, uint64_t* free_bytes, uint64_t* total_bytes);
// The Windows drive type of a letter: 3 (fixed) when mapped, else 1 (no such root).
unsigned drive_type(char letter);

// ---- Special folders --------------------------------------------------------------------

// The folder of a CSIDL number (the flag bits 0xFF00 are ignored, except that 0x8000 creates
// the folder when it is missing). Local application data (28) is $XDG_DATA_HOME or
// ~/.local/share, application data (26) $XDG_CONFIG_HOME or ~/.config, personal (5) and the
// profile (40) $HOME, the desktop (0, 16) ~/Desktop; numbers without a Linux counterpart
// answer false. No trailing separator.
bool special_folder(int csidl, std::string& out);
// The folder for temporary files: $TMPDIR when it names a folder, else /tmp.
std::string temp_folder();
// $HOME, else the home folder of the account.
std::string home_folder();

// Puts the layer's process-wide state back as at start: only C: mapped, last error 0.
void paths_reset();

}  // namespace plat
