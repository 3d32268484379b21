// The registry of live blocks and the checked copies that go through it.
#include "core/memcheck.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "core/dovek.h"
#include "support/crtnum.h"

namespace {

struct Block {
    size_t size;
    const void* owner;
    bool ours;  // allocated here (freed here); registered blocks are freed by their maker
    const dovekVar* text;  // a value-text region: the record whose text this is
};

// Blocks by start address, and the owned ones by owner. Made on first use, so that other
// static initialisers may already use the registry, and never destroyed: blocks released
// while the process ends (after static destructors have run) still find it, and the live
// blocks stay reachable from it to the end.
std::map<uintptr_t, Block>& blocks() {
    static auto* m = new std::map<uintptr_t, Block>;
    return *m;
}
std::unordered_map<const void*, uintptr_t>& owners() {
    static auto* m = new std::unordered_map<const void*, uintptr_t>;
    return *m;
}

std::unordered_set<const dovekVar*>& records() {
    static auto* s = new std::unordered_set<const dovekVar*>;
    return *s;
}
// Value-text regions by record (start address).
std::unordered_map<const dovekVar*, uintptr_t>& texts() {
    static auto* m = new std::unordered_map<const dovekVar*, uintptr_t>;
    return *m;
}

// A value-text entry is current while its record is live and still holds the text that
// starts there; its size is then measured again (the text may have changed in place).
// Answers false for an entry whose text has gone, which is forgotten.
bool currentText(std::map<uintptr_t, Block>::iterator it) {
    const dovekVar* v = it->second.text;
    if (!v) return true;
    if (records().count(v) && reinterpret_cast<uintptr_t>(v->val) == it->first) {
        it->second.size = strlen(v->val) + 1;
        return true;
    }
    auto t = texts().find(v);
    if (t != texts().end() && t->second == it->first) texts().erase(t);
    blocks().erase(it);
    return false;
}

// The entry whose block holds address, or end().
std::map<uintptr_t, Block>::iterator containing(uintptr_t address) {
    auto& m = blocks();
    for (;;) {
        auto it = m.upper_bound(address);
        if (it == m.begin()) return m.end();
        --it;
        // A text that has gone is forgotten; a block below it may still hold the address.
        if (!currentText(it)) continue;
        if (address - it->first < it->second.size) return it;
        return m.end();
    }
}

// forWrite: a value text keeps its terminator, so its last byte is not writable.
bool rangeLive(uintptr_t address, size_t length, bool forWrite = false) {
    if (!address) return false;
    auto it = containing(address);
    if (it == blocks().end()) return false;
    // address lies in the block; the range must end inside it too.
    size_t have = it->second.size - (address - it->first);
    if (forWrite && it->second.text) have--;
    return length <= have;
}

void forget(std::map<uintptr_t, Block>::iterator it) {
    if (it->second.owner) {
        auto o = owners().find(it->second.owner);
        if (o != owners().end() && o->second == it->first) owners().erase(o);
    }
    if (it->second.ours) free(reinterpret_cast<void*>(it->first));
    blocks().erase(it);
}

}  // namespace

// ---- The registry ------------------------------------------------------------------------

void* dovekMemAlloc(size_t size, const void* owner) {
    if (!size) return nullptr;
    if (owner) dovekMemRelease(owner);
    void* p = calloc(1, size);
    if (!p) return nullptr;
    blocks()[reinterpret_cast<uintptr_t>(p)] = Block{size, owner, true, nullptr};
    if (owner) owners()[owner] = reinterpret_cast<uintptr_t>(p);
    return p;
}

int dovekMemRegister(void* block, size_t size, const void* owner) {
    if (!block || !size) return 0;
    uintptr_t a = reinterpret_cast<uintptr_t>(block);
    if (size > UINTPTR_MAX - a) return 0;
    auto& m = blocks();
    // Value texts that have gone do not count as overlapping.
    for (auto it = m.lower_bound(a); it != m.end() && it->first < a + size;) {
        auto cur = it++;
        if (cur->second.text) currentText(cur);
    }
    if (auto it = m.lower_bound(a); it != m.begin()) {
        auto prev = std::prev(it);
        if (prev->second.text) currentText(prev);
    }
    // No overlap with the block below or the one above.
    auto next = m.lower_bound(a);
    if (next != m.end() && next->first < a + size) return 0;
    if (next != m.begin()) {
        auto prev = std::prev(next);
        if (a - prev->first < prev->second.size) return 0;
    }
    if (owner) dovekMemRelease(owner);
    m[a] = Block{size, owner, false, nullptr};
    if (owner) owners()[owner] = a;
    return 1;
}

int dovekMemSetOwner(void* block, const void* owner) {
    auto it = blocks().find(reinterpret_cast<uintptr_t>(block));
    if (it == blocks().end() || !owner) return 0;
    if (it->second.owner) return it->second.owner == owner ? 1 : 0;
    dovekMemRelease(owner);
    it->second.owner = owner;
    owners()[owner] = it->first;
    return 1;
}

int dovekMemUnregister(const void* block) {
    auto it = blocks().find(reinterpret_cast<uintptr_t>(block));
    if (it == blocks().end()) return 0;
    it->second.ours = false;
    forget(it);
    return 1;
}

int dovekMemRelease(const void* owner) {
    if (!owner) return 0;
    auto o = owners().find(owner);
    if (o == owners().end()) return 0;
    auto it = blocks().find(o->second);
    if (it == blocks().end()) {
        owners().erase(o);
        return 0;
    }
    forget(it);
    return 1;
}

int dovekMemFreeBlock(void* block) {
    auto it = blocks().find(reinterpret_cast<uintptr_t>(block));
    if (it == blocks().end() || it->second.owner || !it->second.ours) return 0;
    forget(it);
    return 1;
}

void* dovekMemBlockOf(const void* owner, size_t* size) {
    if (!owner) return nullptr;
    auto o = owners().find(owner);
    if (o == owners().end()) return nullptr;
    auto it = blocks().find(o->second);
    if (it == blocks().end()) return nullptr;
    if (size) *size = it->second.size;
    return reinterpret_cast<void*>(it->first);
}

int dovekMemFind(uintptr_t address, size_t length, uintptr_t* blockStart, size_t* blockSize) {
    if (!rangeLive(address, length)) return 0;
    auto it = containing(address);
    if (blockStart) *blockStart = it->first;
    if (blockSize) *blockSize = it->second.size;
    return 1;
}

size_t dovekMemBlockCount() { return blocks().size(); }

// ---- Variable records and their value texts ----------------------------------------------

void dovekMemAddRecord(const dovekVar* var) {
    if (var) records().insert(var);
}

void dovekMemDropRecord(const dovekVar* var) {
    if (!var) return;
    dovekMemValTextChanged(var, 0);
    records().erase(var);
}

dovekVar* dovekMemLiveRecord(uintptr_t address) {
    if (!address) return nullptr;
    const dovekVar* v = reinterpret_cast<const dovekVar*>(address);
    return records().count(v) ? const_cast<dovekVar*>(v) : nullptr;
}

int dovekMemRegisterValText(dovekVar* var) {
    if (!var || !var->val || !records().count(var)) return 0;
    uintptr_t a = reinterpret_cast<uintptr_t>(var->val);
    auto t = texts().find(var);
    if (t != texts().end()) {
        if (t->second == a) {
            auto it = blocks().find(a);
            if (it != blocks().end() && it->second.text == var && currentText(it)) return 1;
        }
        dovekMemValTextChanged(var, 0);
    }
    if (!dovekMemRegister(var->val, strlen(var->val) + 1, nullptr)) return 0;
    blocks()[a].text = var;
    texts()[var] = a;
    return 1;
}

void dovekMemValTextChanged(const dovekVar* var, int kept) {
    auto& t = texts();
    if (t.empty() || kept) return;  // a kept block is measured again at the next lookup
    auto e = t.find(var);
    if (e == t.end()) return;
    auto it = blocks().find(e->second);
    if (it != blocks().end() && it->second.text == var) blocks().erase(it);
    t.erase(e);
}

dovekVar* dovekMemValTextAt(uintptr_t address) {
    auto it = containing(address);
    if (it == blocks().end() || !it->second.text) return nullptr;
    return const_cast<dovekVar*>(it->second.text);
}

// ---- Address texts -------------------------------------------------------------------------

uintptr_t dovekMemParseAddress(const char* text) {
    int64_t v = crt_atoi64(text);
    return v > 0 ? static_cast<uintptr_t>(v) : 0;
}

std::string dovekMemAddressText(const void* address) {
    return std::to_string(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address)));
}

// ---- Checked access ------------------------------------------------------------------------

int dovekMemRead(void* out, uintptr_t address, size_t length) {
    if (!length) return rangeLive(address, 0) ? 1 : 0;
    if (!out || !rangeLive(address, length)) return 0;
    memmove(out, reinterpret_cast<const void*>(address), length);
    return 1;
}

int dovekMemWrite(uintptr_t address, const void* data, size_t length) {
    if (!length) return rangeLive(address, 0) ? 1 : 0;
    if (!data || !rangeLive(address, length, true)) return 0;
    memmove(reinterpret_cast<void*>(address), data, length);
    return 1;
}

int dovekMemSet(uintptr_t address, int byte, size_t length) {
    if (!rangeLive(address, length, true)) return 0;
    if (length) memset(reinterpret_cast<void*>(address), byte, length);
    return 1;
}

int dovekMemCopy(uintptr_t target, uintptr_t source, size_t length) {
    if (!rangeLive(target, length, true) || !rangeLive(source, length)) return 0;
    if (length)
        memmove(reinterpret_cast<void*>(target), reinterpret_cast<const void*>(source), length);
    return 1;
}

int dovekMemReadText(std::string& out, uintptr_t address, size_t max) {
    out.clear();
    if (!rangeLive(address, max)) return 0;
    const char* p = reinterpret_cast<const char*>(address);
    out.assign(p, strnlen(p, max));
    return 1;
}

int dovekMemReadClamped(void* out, uintptr_t address, size_t length) {
    if (!address || !out) return 0;
    auto it = containing(address);
    if (it == blocks().end()) return 0;
    size_t have = it->second.size - (address - it->first);
    size_t n = length < have ? length : have;
    memmove(out, reinterpret_cast<const void*>(address), n);
    if (n < length) memset(static_cast<char*>(out) + n, 0, length - n);
    return 1;
}

size_t dovekMemReadableAt(uintptr_t address) {
    if (!address) return 0;
    auto it = containing(address);
    if (it == blocks().end()) return 0;
    return it->second.size - (address - it->first);
}

size_t dovekMemWritableAt(uintptr_t address) {
    if (!address) return 0;
    auto it = containing(address);
    if (it == blocks().end()) return 0;
    size_t have = it->second.size - (address - it->first);
    // A value text keeps its terminator.
    if (it->second.text && have) have--;
    return have;
}

void dovekMemReadChecked(void* out, uintptr_t address, size_t length, const char* detail) {
    if (!dovekMemRead(out, address, length)) throw dovekFault(detail ? detail : "bad address");
}

void dovekMemWriteChecked(uintptr_t address, const void* data, size_t length,
                          const char* detail) {
    if (!dovekMemWrite(address, data, length)) throw dovekFault(detail ? detail : "bad address");
}

std::string dovekMemReadTextChecked(uintptr_t address, size_t max, const char* detail) {
    std::string s;
    if (!dovekMemReadText(s, address, max)) throw dovekFault(detail ? detail : "bad address");
    return s;
}
