/*
 * Answers small system queries and carries out small system actions on Linux under Windows-style
 * names and return conventions, mostly through thin calls into the plat layer, the password and
 * group databases and /proc. Windows version questions get fixed values, and the network queries
 * report that nothing is available. Error texts start from the last error kept by plat, so they
 * must be asked for before another call changes it. Results come back either as heap or OLE
 * strings that the caller releases, or in static buffers that a later call overwrites.
 */
#include "support/sysinfo.h"

#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/cp1252.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/files.h"
#include "support/random.h"

// Trailing CR, LF and full stops go in any order, so "Denied.\r\n" becomes "Denied". A message
// made only of those characters gives an empty heap string, not NULL.
char* GetErrorText(int code) {
  uint32_t c = code ? (uint32_t)code : plat::last_error();
  const char* msg = plat::error_message(c);
  if (!msg) return c == 12003 ? strdup("Internet extended error") : nullptr;
  size_t n = strlen(msg);
  while (n && (msg[n - 1] == '\r' || msg[n - 1] == '\n' || msg[n - 1] == '.')) n--;
  return strndup(msg, n);
}

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

// Folder that exists, or that create makes now.
bool folder_ready(const std::string& dir, int create) {
  if (IsFolder(dir.c_str())) return true;
  if (!create) return false;
  plat::make_folder(dir.c_str());
  return IsFolder(dir.c_str()) != 0;
}

// The folder part of a temporary name, ending in a separator; false when there is none.
bool temp_folder_for(const char* folder, int create, std::string& out) {
  // The temporary folder is not tested here; if it is missing, the file creation in MakeTempName
  // fails instead.
  if (!folder || !*folder) {
    out = plat::temp_folder();
    if (out.empty() || out.back() != '/') out += '/';
    return true;
  }
  // Must come before the single-separator case below, which would otherwise take "//host/share" as
  // an absolute folder.
  if (is_sep(folder[0]) && is_sep(folder[1])) return false;  // UNC
  if (folder[0] == '.') {
    // Relative to the current folder: ".\sub" is the sub-folder, not the current one.
    std::string full;
    if (!plat::full_path(folder, full) || !folder_ready(full, create)) return false;
    out = full;
    if (out.back() != '/') out += '/';
    return true;
  }
  const char* colon = strchr(folder, ':');
  // A colon counts only at index 1: "C:\x" goes on, while "ab:c" and ":x" are refused.
  if (colon && colon != folder + 1) return false;
  if (colon) {
    std::string dir(folder, 2);
    dir += '\\';
    // Separators after the colon are dropped because one was just added, so "C:", "C:/" and "C:\\"
    // all give "C:\". A form without a separator is also taken from the root: "C:a/b" becomes
    // "C:\a\b\".
    const char* rest = folder + 2;
    while (is_sep(*rest)) rest++;
    for (; *rest; rest++) dir += *rest == '/' ? '\\' : *rest;
    if (dir.back() != '\\') dir += '\\';
    if (!folder_ready(dir, create)) return false;
    out = dir;
    return true;
  }
  if (is_sep(folder[0])) {
    // An absolute folder of this system counts as a drive form (C: is the root).
    std::string dir(folder);
    if (!is_sep(dir.back())) dir += '/';
    if (!folder_ready(dir, create)) return false;
    out = dir;
    return true;
  }
  return false;
}

}  // namespace

char* MakeTempName(const char* folder, const char* ext, int length, int create,
                   int char_class) {
  // Overwritten by the next successful call, so a caller that needs two names must copy the first.
  static char result[kPathBuf];
  std::string dir;
  if (!temp_folder_for(folder, create, dir)) return nullptr;
  if (length > kPathBuf) length = kPathBuf;
  if (length < 0) length = 0;
  RandSeed(0);
  // One byte more than the largest length allowed above, for the terminator.
  char name[kPathBuf + 1];
  char path[kPathBuf * 2 + 8];
  for (int i = 0; i < 100; i++) {
    RandomString(name, length, char_class, 1);
    // Checked before path is written, because addext is not told the size of the buffer. The 2
    // leaves space for the terminator and one more character.
    if (dir.size() + strlen(name) + (ext ? strlen(ext) : 0) + 2 > sizeof(path)) return nullptr;
    snprintf(path, sizeof path, "%s%s", dir.c_str(), name);
    if (ext && *ext) addext(path, ext);
    if (strlen(path) >= sizeof result) return nullptr;  // never cut a path
    // Testing for the name and making the file are one step, so two programs that draw the same
    // name cannot both get it.
    if (plat::create_new_file(path)) {
      strcpy(result, path);
      return result;
    }
    // Only a name already taken is worth another draw; a missing folder or a refused permission
    // would fail the same way with every name.
    if (plat::last_error() != plat::ERR_FILE_EXISTS) return nullptr;
  }
  return nullptr;
}

// ---- Windows version ----

int GetRtlVersion(WinVersionRecord* rec) {
  if (!rec) return 0;
  rec->size = 284;
  rec->major = 10;
  rec->minor = 0;
  rec->build = 0;
  rec->platform = 2;
  rec->service_pack[0] = 0;
  return 1;
}

// These two hold their own constants and do not ask GetRtlVersion, so a change of version has to
// be made in both places.
int GetWinMajor() { return 10; }
int GetWinMinor() { return 0; }
int GetWinBuild() {
  WinVersionRecord r;
  return GetRtlVersion(&r) ? (int)r.build : 0;
}

const char* GetWinServicePack() {
  static WinVersionRecord r;
  return GetRtlVersion(&r) ? r.service_pack : nullptr;
}

const char* GetWinVersionText() {
  // Six bytes hold "10.0" and its terminator with one to spare; a longer version text would be cut
  // by snprintf.
  static char text[6];
  WinVersionRecord r;
  if (GetRtlVersion(&r)) snprintf(text, sizeof text, "%i.%i", (int)r.major, (int)r.minor);
  else strcpy(text, "0.0");
  return text;
}

char* GetWinVersionBstr() {
  const char* t = GetWinVersionText();
  return *t ? ole_alloc_bytes(t, (uint32_t)strlen(t)) : nullptr;
}

int GetWinVersion(int* major, int* minor, int* build) {
  WinVersionRecord r;
  if (!GetRtlVersion(&r)) return 0;
  if (major) *major = (int)r.major;
  if (minor) *minor = (int)r.minor;
  if (build) *build = (int)r.build;
  return 1;
}

const char* GetWinVersionName() {
  static const struct {
    int major, minor;
    const char* name;
  } names[] = {{3, 1, "NT"},   {3, 51, "NT"},         {4, 0, "NT"},
               {4, 1, "98"},   {4, 9, "ME"},          {5, 0, "2000"},
               {5, 1, "XP"},   {5, 2, "2003/XP64"},   {6, 0, "Vista/Server 2008"},
               {6, 1, "7/Server 2008R2"}, {6, 2, "8/Server 2012"},
               {6, 3, "8.1/Server 2012R2"}, {6, 4, "10/Server 2016"},
               {6, 5, "12/Server 2019"}};
  int major = 0, minor = 0, build = 0;
  if (!GetWinVersion(&major, &minor, &build)) return "Unknown Version";
  // Both numbers must match exactly. The fixed 10.0 matches no row, since the row whose name
  // begins with 10 is keyed 6.4.
  for (const auto& n : names)
    if (n.major == major && n.minor == minor) return n.name;
  return "Unknown Version";
}

// ---- Errors, accounts and rights ----

void ShowLastError(const char* text, int box) {
  // Read first, before the display test or the box can replace the last error.
  uint32_t code = plat::last_error();
  const char* msg = plat::error_message(code);
  std::string m = msg ? msg : "";
  if (box && plat::display_available()) {
    std::string body = std::string(text ? text : "") + ": (GetLastError: " +
                       std::to_string(code) + ")";
    if (body.size() > 256) body.resize(256);
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
    plat::message_box(body.c_str(), m.c_str(), 0x40);
    return;
  }
  // A console that fails must never wait on a box nobody sees.
  while (!m.empty() && (m.back() == '\n' || m.back() == '.')) m.pop_back();
  fprintf(stderr, "GetLastError(%li) [%s]\n", (long)code, m.c_str());
}

char* GetUserNameBstr() {
  char buf[4096];
  struct passwd pw, *found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, leaving found null, so both results are
  // tested.
  if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) != 0 || !found) return nullptr;
  size_t n = strlen(found->pw_name);
  if (n >= 25) return nullptr;  // the name buffer holds 24 characters and the terminator
  return ole_alloc_bytes(found->pw_name, (uint32_t)n);
}

// Users are looked up before groups, so a name that is both gives the user form; uid 1000 becomes
// "S-1-22-1-1000".
char* GetAccountSid(const char* name) {
  if (!name || !*name) return nullptr;
  char buf[4096];
  struct passwd pw, *pf = nullptr;
  if (getpwnam_r(name, &pw, buf, sizeof buf, &pf) == 0 && pf)
    return strdup(("S-1-22-1-" + std::to_string(pf->pw_uid)).c_str());
  struct group gr, *gf = nullptr;
  if (getgrnam_r(name, &gr, buf, sizeof buf, &gf) == 0 && gf)
    return strdup(("S-1-22-2-" + std::to_string(gf->gr_gid)).c_str());
  return nullptr;
}

int IsWow64() { return 0; }
int IsElevated() { return geteuid() == 0 ? -1 : 0; }
int IsUserAdmin() { return IsElevated(); }

namespace {

// The program path of pkexec on PATH (or its usual place), "" when missing.
std::string find_pkexec() {
  const char* path = getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // Start passes the size only after the last entry: for "/usr/bin:/bin", 13 characters long, it
  // goes 0, 9, 14 and the loop ends.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    // Empty and relative entries mean the current folder or one below it; they are skipped, so
    // that a pkexec lying there is not picked up to start something as root.
    if (!dir.empty() && dir[0] == '/') {
      std::string p = dir + "/pkexec";
      if (access(p.c_str(), X_OK) == 0) return p;
    }
    start = end + 1;
  }
  return "";
}

}  // namespace

// A result of 1 means either that this process is already root or that pkexec was started, so the
// caller needs IsElevated to tell the two apart. It does not say that the user was granted the
// rights, as nothing waits for pkexec to finish.
int RunElevated(unsigned long owner, int argc, char** argv) {
  (void)owner;
  ResetTextColour();
  if (IsElevated()) return 1;
  std::string pkexec = find_pkexec();
  if (pkexec.empty()) return 0;
  char self[4096];
  // readlink adds no terminator, so one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 0;
  self[n] = 0;
  std::vector<std::string> args = {pkexec, self};
  size_t length = 0;
  // Starts at 1 because the resolved program path in self already stands in for argv[0].
  for (int i = 1; i < argc && argv; i++) {
    if (!argv[i] || !*argv[i]) continue;
    length += strlen(argv[i]) + 3;  // the room each word took in the original's parameters
    args.push_back(argv[i]);
  }
  if (length > 2048) return 0;  // refused, never cut
  std::vector<char*> av;
  // These pointers lead into the strings of args, so args must not grow or change from here until
  // the spawn.
  for (auto& a : args) av.push_back(a.data());
  av.push_back(nullptr);
  // Detached: an intermediate child starts it and ends at once, so nothing is left to reap.
  pid_t pid = fork();
  if (pid < 0) return 0;
  if (pid == 0) {
    // A new session separates the started program from this one's terminal and job control.
    setsid();
    pid_t grandchild = -1;
    posix_spawn(&grandchild, av[0], nullptr, nullptr, av.data(), environ);
    _exit(grandchild > 0 ? 0 : 1);
  }
  int status = 0;
  // Collects the intermediate child, which ends right after the spawn, so the wait is short; its
  // exit status tells whether a process was started.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
}

// ---- Clipboard ----

char* ClipboardGetText() {
  std::string text;
  if (!plat::clipboard_get(&text)) return nullptr;
  return ole_alloc_bytes(text.data(), (uint32_t)text.size());
}

// Empty text is refused before anything is touched, so it cannot be used to clear the clipboard;
// ClipboardClear does that.
int ClipboardSetText(const char* text, int append) {
  if (!text || !*text) return 0;
  std::string t;
  // Appending reads the present text, joins the new text to it and sets the whole again, so
  // another program's change between the two steps is lost.
  if (append) plat::clipboard_get(&t);
  t += text;
  return plat::clipboard_set(t) ? -1 : 0;
}

int ClipboardClear() { return plat::clipboard_clear() ? -1 : 0; }
int ClipboardIsEmpty() { return plat::clipboard_is_empty() ? -1 : 0; }

// ---- Network records ----

int GetNetParams(NetParams*) { return 2; }
int GetAdapterRecord(int, AdapterRecord*) { return 2; }

// Frees the strings, which must come from malloc or strdup, but not the record itself. The
// pointers are set to null, so a second call does nothing.
void FreeNetParams(NetParams* p) {
  if (!p) return;
  for (char** s : {&p->host, &p->domain, &p->dns}) {
    free(*s);
    *s = nullptr;
  }
}

void FreeAdapterRecord(AdapterRecord* r) {
  if (!r) return;
  for (char** s : {&r->name, &r->description, &r->mac, &r->address, &r->mask, &r->gateway}) {
    free(*s);
    *s = nullptr;
  }
}

int AdapterCount() { return 0; }

// ---- Sound, memory, messages, keys, text ----

int PlayWav(const char* sound, int loop, int isfile, size_t n) {
  // A memory image with a given n may begin with a zero byte, so the first byte counts as "empty"
  // only when n is 0.
  if (!sound || (isfile ? !*sound : (n == 0 && !*sound))) {
    plat::sound_stop();
    return 0;
  }
  bool ok;
  if (isfile) {
    ok = loop ? plat::sound_play_file_looped(sound) : plat::sound_play_file(sound, true);
  } else {
    // Suits only data without zero bytes; strlen stops at the first one, so a binary image needs
    // its real size in n.
    if (n == 0) n = strlen(sound);
    ok = loop ? plat::sound_play_looped(sound, n) : plat::sound_play(sound, n, true);
  }
  return ok ? -1 : 0;
}

int StopWav() { return PlayWav(nullptr, 0, 1); }

namespace {

// The number after key in a /proc status-style file, -1 when missing.
int64_t proc_field(const std::string& path, const char* key) {
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return -1;
  char line[512];
  size_t klen = strlen(key);
  int64_t v = -1;
  while (fgets(line, sizeof line, f))
    if (strncmp(line, key, klen) == 0) {
      v = strtoll(line + klen, nullptr, 10);
      break;
    }
  fclose(f);
  return v;
}

// A pid of 0 means the calling process, as in "/proc/self/status".
std::string proc_path(int pid, const char* file) {
  return "/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/" + file;
}

}  // namespace

int64_t ProcessWorkingSetSize(int pid) {
  int64_t kb = proc_field(proc_path(pid, "status"), "VmRSS:");
  // The kernel reports kilobytes: 1234 becomes 1263616 bytes. A missing field is treated like an
  // unreadable process.
  return kb < 0 ? -3 : kb * 1024;
}

int64_t PrivateWorkingSetKB(int pid) {
  std::string p = proc_path(pid, "smaps_rollup");
  int64_t clean = proc_field(p, "Private_Clean:");
  int64_t dirty = proc_field(p, "Private_Dirty:");
  // Both figures are required, since adding a -1 would give a wrong sum. The resulting 0 looks the
  // same as a true total of zero.
  if (clean < 0 || dirty < 0) return 0;
  return clean + dirty;
}

void DoEvents() { plat::do_events(); }

void PressPrintScreen() { plat::clipboard_set_screen_image(); }

char* WideToNarrow(const wchar_t* text, int) {
  if (!text) return nullptr;
  std::string out;
  // Each wide character gives exactly one byte: U+00E9 becomes 0xE9 and the euro sign U+20AC
  // becomes 0x80.
  for (const wchar_t* p = text; *p; p++) out += (char)plat::cp1252_from_unicode((uint32_t)*p);
  return strdup(out.c_str());
}
