#include "support/sysinfo.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/paths.h"
#include "support/files.h"
#include "support/random.h"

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
  if (!folder || !*folder) {
    out = plat::temp_folder();
    if (out.empty() || out.back() != '/') out += '/';
    return true;
  }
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
  if (colon && colon != folder + 1) return false;
  if (colon) {
    std::string dir(folder, 2);
    dir += '\\';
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
  static char result[kPathBuf];
  std::string dir;
  if (!temp_folder_for(folder, create, dir)) return nullptr;
  if (length > kPathBuf) length = kPathBuf;
  if (length < 0) length = 0;
  RandSeed(0);
  char name[kPathBuf + 1];
  char path[kPathBuf * 2 + 8];
  for (int i = 0; i < 100; i++) {
    RandomString(name, length, char_class, 1);
    if (dir.size() + strlen(name) + (ext ? strlen(ext) : 0) + 2 > sizeof(path)) return nullptr;
    snprintf(path, sizeof path, "%s%s", dir.c_str(), name);
    if (ext && *ext) addext(path, ext);
    if (strlen(path) >= sizeof result) return nullptr;  // never cut a path
    if (plat::create_new_file(path)) {
      strcpy(result, path);
      return result;
    }
    if (plat::last_error() != plat::ERR_FILE_EXISTS) return nullptr;
  }
  return nullptr;
}
