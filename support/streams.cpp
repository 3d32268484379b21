#include "support/streams.h"

#include <unordered_set>

namespace {

std::unordered_set<uintptr_t>& opened() {
  static std::unordered_set<uintptr_t>* set = new std::unordered_set<uintptr_t>;
  return *set;
}

uintptr_t key(const FILE* stream) { return reinterpret_cast<uintptr_t>(stream); }

bool is_standard(uintptr_t k) { return k == key(stdin) || k == key(stdout) || k == key(stderr); }

}  // namespace

bool StreamRegister(FILE* stream) {
  if (!stream || is_standard(key(stream))) return false;
  return opened().insert(key(stream)).second;
}

bool StreamUnregister(FILE* stream) { return stream && opened().erase(key(stream)) == 1; }

bool StreamIsOpened(const FILE* stream) { return stream && opened().count(key(stream)) == 1; }

FILE* StreamFromNumber(uint64_t handle) {
  if (handle == 0) return nullptr;
  uintptr_t k = (uintptr_t)handle;
  if (is_standard(k) || opened().count(k)) return reinterpret_cast<FILE*>(k);
  return nullptr;
}

std::string StreamHandleText(const FILE* stream) { return std::to_string(key(stream)); }

void StreamCloseAll() {
  for (uintptr_t k : opened()) fclose(reinterpret_cast<FILE*>(k));
  opened().clear();
}
