// hash_table: chained string map whose bucket is the folded MD5 digest of the key.
#include "support/hash_table.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <new>

#include <unistd.h>

#include "platform/console.h"
#include "support/console.h"
#include "support/md5.h"

namespace {

// Esc waiting on an interactive keyboard stops a listing. Only a terminal counts: a pipe or
// file on standard input is script input, not a key the user pressed, and its end would read
// as Esc.
bool EscapeKeyWaiting() {
  if (isatty(STDIN_FILENO) != 1 || !plat::console_kbhit()) return false;
  return plat::console_getch() == 27;
}

constexpr int kDefaultSize = 250;

char* copy_text(const char* s) {
  size_t n = strlen(s) + 1;
  char* p = static_cast<char*>(malloc(n));
  if (p != nullptr) memcpy(p, s, n);
  return p;
}

unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Case-blind comparison of at most n bytes (n < 0: the whole texts); 0 when equal.
int compare_nocase(const char* a, const char* b, long n) {
  for (long i = 0; n < 0 || i < n; ++i) {
    unsigned char ca = fold(static_cast<unsigned char>(a[i]));
    unsigned char cb = fold(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

bool texts_match(const char* a, const char* b, int nocase, long n) {
  if (nocase) return compare_nocase(a, b, n) == 0;
  return n < 0 ? strcmp(a, b) == 0 : strncmp(a, b, static_cast<size_t>(n)) == 0;
}

// A node and its key are one block (the key follows the node), so a lookup that compares the
// key touches one place in memory.
void free_node(hash_node* nd, unsigned short is_binary) {
  if (!is_binary) free(nd->value);
  free(nd);
}

void trim_text(char* s, const char* set, int mode) {
  if (mode != 1) {  // right end
    size_t len = strlen(s);
    while (len > 0 && strchr(set, s[len - 1]) != nullptr) s[--len] = '\0';
  }
  if (mode != 2) {  // left end
    size_t skip = strspn(s, set);
    if (skip > 0) memmove(s, s + skip, strlen(s + skip) + 1);
  }
}

unsigned long address(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

void print_rule() {
  char rule[72];
  memset(rule, '-', 70);
  rule[70] = '\n';
  rule[71] = '\0';
  ConsolePrintf("%s", rule);
}

}  // namespace

namespace {

uint32_t fold_digest(const char* key) {
  char digest[33];
  MD5String(digest, key, static_cast<int>(strlen(key)));
  uint32_t h = 0;
  for (int i = 0; i < 32; ++i) h = (h << 1) ^ static_cast<unsigned char>(digest[i]);
  return h;
}

// a % d without a division: d's reciprocal taken once per table size (exact for every
// 32-bit a and d >= 1).
struct fast_mod {
  uint64_t m;
  uint32_t d;
  explicit fast_mod(uint32_t divisor) : m(UINT64_C(0xFFFFFFFFFFFFFFFF) / divisor + 1), d(divisor) {}
  uint32_t operator()(uint32_t a) const {
    uint64_t low = m * a;
    return static_cast<uint32_t>((static_cast<unsigned __int128>(low) * d) >> 64);
  }
};

}  // namespace

unsigned int HashKey(const char* key, int table_size) {
  if (table_size < 1) return 0;
  if (key == nullptr) key = "";
  return fold_digest(key) % static_cast<uint32_t>(table_size);
}

hash_table::hash_table() { init(0, 0); }

hash_table::hash_table(int size, unsigned short binary) { init(size, binary); }

void hash_table::init(int size, unsigned short binary) {
  node_size = static_cast<int>(sizeof(hash_node));
  ignore_case = 1;
  is_binary = binary ? 1 : 0;
  resize(1, size < 1 ? kDefaultSize : size);
}

hash_table::~hash_table() {
  for (hash_node* nd : nodes_) free_node(nd, is_binary);
  free(table);
  table = nullptr;
  index_.clear();
  index_used_ = 0;
  nodes_.clear();
  hashes_.clear();
  free(occupancy_);
  occupancy_ = nullptr;
  pending_.clear();
  stale_ = false;
  chain_size_ = 0;
  used_buckets = total_nodes = table_size = bucket_count = max_depth = 0;
  grow_step = 100;
  node_size = 0;
  grow_load = 2.5;
  ignore_case = 1;
  is_binary = 0;
}

int hash_table::free_nodes(hash_node** array, int size, unsigned short binary) {
  if (array == nullptr) return 0;
  for (int b = 0; b < size; ++b) {
    hash_node* nd = array[b];
    while (nd != nullptr) {
      hash_node* next = nd->next;
      free_node(nd, binary);
      nd = next;
    }
    array[b] = nullptr;
  }
  return 1;
}

// Links nd into bucket b of array: as the first node of an empty bucket, else directly
// after the first node. Keeps the counts of this table.
void hash_table::link_node(hash_node** array, unsigned int b, hash_node* nd) {
  hash_node* first = array[b];
  if (first == nullptr) {
    nd->next = nullptr;
    nd->chain_length = 1;
    array[b] = nd;
    ++used_buckets;
  } else {
    nd->next = first->next;
    nd->chain_length = 0;
    first->next = nd;
    ++first->chain_length;
    if (first->chain_length > max_depth) max_depth = first->chain_length;
  }
  ++total_nodes;
  ++bucket_count;
}

// The chains are rebuilt as the steps would have left them. The iteration order (bucket by
// bucket, chain by chain) is kept as an array with bucket offsets; a growth step is then a
// counting sort into the new buckets that applies the insert rule (a bucket's first arrival
// stays first, every later one goes directly after it), and inserts between growth steps join
// their bucket directly after its first node.
void hash_table::materialize() {
  if (!stale_) return;
  // Entries are small (digest and node number) so that the steps move little memory.
  struct entry {
    uint32_t hash;
    uint32_t node;  // index in nodes_
  };
  int size = chain_size_;
  std::vector<entry> order;
  order.reserve(nodes_.size());
  std::vector<int> off(static_cast<size_t>(size) + 1);
  for (int b = 0; b < size; ++b) {
    off[b] = static_cast<int>(order.size());
    for (hash_node* nd = table[b]; nd != nullptr; nd = nd->next)
      order.push_back({nd->hash, static_cast<uint32_t>(nd->slot)});
  }
  off[size] = static_cast<int>(order.size());

  std::vector<std::pair<uint32_t, entry>> ins;  // inserts since the last step: bucket at `size`
  // Calls f for every node in the iteration order at `size`, the pending inserts applied.
  auto walk = [&](auto&& f) {
    std::stable_sort(ins.begin(), ins.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    size_t k = 0;
    for (int b = 0; b < size; ++b) {
      size_t k0 = k;
      while (k < ins.size() && ins[k].first == static_cast<uint32_t>(b)) ++k;
      int lo = off[b], hi = off[b + 1];
      if (lo < hi) {
        f(order[lo]);
        for (size_t i = k; i > k0; --i) f(ins[i - 1].second);
        for (int i = lo + 1; i < hi; ++i) f(order[i]);
      } else if (k > k0) {
        f(ins[k0].second);
        for (size_t i = k; i > k0 + 1; --i) f(ins[i - 1].second);
      }
    }
  };

  // Where the next arrivals of a bucket go: the first one to the front, every later one
  // just before the previous later one (so the chain reads first, newest, ..., oldest).
  struct cursor {
    int first;  // -1 once the first arrival is placed
    int tail;
  };
  std::vector<int> cnt, noff;
  std::vector<cursor> cur;
  std::vector<entry> out;
  for (const pending_step& step : pending_) {
    if (step.node != nullptr) {
      ins.push_back({step.node->hash % static_cast<uint32_t>(size),
                     entry{step.node->hash, static_cast<uint32_t>(step.node->slot)}});
      continue;
    }
    int ns = step.new_size;
    fast_mod mod(static_cast<uint32_t>(ns));
    cnt.assign(static_cast<size_t>(ns), 0);
    for (const entry& e : order) ++cnt[mod(e.hash)];
    for (const auto& i : ins) ++cnt[mod(i.second.hash)];
    noff.resize(static_cast<size_t>(ns) + 1);
    cur.resize(static_cast<size_t>(ns));
    int sum = 0;
    for (int b = 0; b < ns; ++b) {
      noff[b] = sum;
      cur[b] = cursor{sum, sum + cnt[b]};
      sum += cnt[b];
    }
    noff[ns] = sum;
    out.resize(static_cast<size_t>(sum));
    walk([&](const entry& e) {
      cursor& c = cur[mod(e.hash)];
      if (c.first >= 0) {
        out[static_cast<size_t>(c.first)] = e;
        c.first = -1;
      } else {
        out[static_cast<size_t>(--c.tail)] = e;
      }
    });
    order.swap(out);
    off.swap(noff);
    ins.clear();
    size = ns;
  }

  hash_node** array = static_cast<hash_node**>(calloc(static_cast<size_t>(size), sizeof(hash_node*)));
  if (array == nullptr) throw std::bad_alloc();
  hash_node* last = nullptr;
  walk([&](const entry& e) {
    hash_node* nd = nodes_[e.node];
    uint32_t b = e.hash % static_cast<uint32_t>(size);
    nd->next = nullptr;
    nd->chain_length = 0;
    if (array[b] == nullptr)
      array[b] = nd;
    else
      last->next = nd;
    ++array[b]->chain_length;
    last = nd;
  });
  free(table);
  table = array;
  chain_size_ = size;
  pending_.clear();
  stale_ = false;
}

hash_node** hash_table::buckets() {
  materialize();
  return table;
}

int hash_table::set(const char* key, const char* value, int allow_resize) {
  if (allow_resize) resize(needs_resize(), 0);
  if (table == nullptr || key == nullptr) return 0;
  if (value == nullptr && !is_binary) value = "";

  uint32_t hash = fold_digest(key);
  if (hash_node* nd = index_find(key, hash)) {
    if (is_binary) {
      nd->value = const_cast<char*>(value);
      return 1;
    }
    char* copy = copy_text(value);
    if (copy == nullptr) return 0;
    free(nd->value);
    nd->value = copy;
    return 1;
  }

  size_t key_size = strlen(key) + 1;
  hash_node* nd = static_cast<hash_node*>(malloc(sizeof(hash_node) + key_size));
  if (nd == nullptr) return 0;
  nd->key = reinterpret_cast<char*>(nd + 1);
  memcpy(nd->key, key, key_size);
  nd->value = is_binary ? const_cast<char*>(value) : copy_text(value);
  if (nd->value == nullptr) {
    free(nd);
    return 0;
  }
  nd->hash = hash;
  nd->slot = static_cast<int>(nodes_.size());
  try {
    // Room for one more in each list first, so that nothing below can fail half-way.
    auto room = [](auto& v) {
      if (v.size() == v.capacity()) v.reserve(v.capacity() * 2 + 16);
    };
    room(nodes_);
    room(hashes_);
    if (stale_) room(pending_);
  } catch (...) {
    free_node(nd, is_binary);
    return 0;
  }
  if (!index_add(nd)) {
    free_node(nd, is_binary);
    return 0;
  }
  nodes_.push_back(nd);
  hashes_.push_back(hash);
  if (stale_) pending_.push_back({nd, 0});
  uint32_t b = nd->hash % static_cast<uint32_t>(table_size);
  if (!stale_) {
    link_node(table, b, nd);
  } else {
    // The counts the insert rule would leave, without touching the chains.
    int len = occupancy_[b] + 1;
    if (len == 1) ++used_buckets;
    else if (len > max_depth) max_depth = len;
    ++total_nodes;
    ++bucket_count;
  }
  ++occupancy_[b];
  return 1;
}

hash_node* hash_table::find(const char* key) {
  if (table == nullptr || key == nullptr) return nullptr;
  return index_find(key, fold_digest(key));
}

namespace {

hash_node* index_gone() {
  static hash_node mark{};
  return &mark;
}

// The slot a digest starts probing at (Fibonacci hashing: every digest bit counts).
size_t index_start(uint32_t hash, size_t capacity) {
  return static_cast<size_t>((static_cast<uint64_t>(hash) * UINT64_C(0x9E3779B97F4A7C15)) >> 32) &
         (capacity - 1);
}

}  // namespace

hash_node* hash_table::index_find(const char* key, uint32_t hash) const {
  size_t cap = index_.size();
  if (cap == 0) return nullptr;
  for (size_t i = index_start(hash, cap);; i = (i + 1) & (cap - 1)) {
    const index_slot& sl = index_[i];
    if (sl.node == nullptr) return nullptr;
    if (sl.hash == hash && sl.node != index_gone() && strcmp(sl.node->key, key) == 0) return sl.node;
  }
}

bool hash_table::index_rebuild(size_t capacity) {
  std::vector<index_slot> fresh;
  try {
    fresh.assign(capacity, index_slot{0, nullptr});
  } catch (...) {
    return false;
  }
  for (const index_slot& sl : index_) {
    if (sl.node == nullptr || sl.node == index_gone()) continue;
    size_t i = index_start(sl.hash, capacity);
    while (fresh[i].node != nullptr) i = (i + 1) & (capacity - 1);
    fresh[i] = sl;
  }
  index_.swap(fresh);
  index_used_ = nodes_.size();
  return true;
}

// Adds nd (whose key is not in the index yet).
bool hash_table::index_add(hash_node* nd) {
  size_t cap = index_.size();
  if ((index_used_ + 1) * 2 > cap) {
    size_t want = 16;
    while (want < (nodes_.size() + 1) * 4) want *= 2;
    if (!index_rebuild(want)) return false;
    cap = want;
  }
  size_t i = index_start(nd->hash, cap);
  while (index_[i].node != nullptr && index_[i].node != index_gone()) i = (i + 1) & (cap - 1);
  if (index_[i].node == nullptr) ++index_used_;
  index_[i] = index_slot{nd->hash, nd};
  return true;
}

void hash_table::index_drop(hash_node* nd) {
  size_t cap = index_.size();
  for (size_t i = index_start(nd->hash, cap);; i = (i + 1) & (cap - 1)) {
    if (index_[i].node == nullptr) return;
    if (index_[i].node == nd) {
      index_[i].node = index_gone();
      return;
    }
  }
}

int hash_table::get(const char* key, char** value) {
  hash_node* nd = find(key);
  if (value != nullptr) *value = nd ? nd->value : nullptr;
  return nd ? 1 : 0;
}

// Drops nd from the index and the node list (not from the chains).
void hash_table::forget_node(hash_node* nd) {
  index_drop(nd);
  size_t last = nodes_.size() - 1;
  size_t at = static_cast<size_t>(nd->slot);
  if (at != last) {
    nodes_[at] = nodes_[last];
    hashes_[at] = hashes_[last];
    nodes_[at]->slot = static_cast<int>(at);
  }
  nodes_.pop_back();
  hashes_.pop_back();
}

int hash_table::remove(const char* key) {
  hash_node* target = find(key);
  if (target == nullptr) return 0;
  materialize();
  uint32_t b = target->hash % static_cast<uint32_t>(table_size);
  hash_node* prev = nullptr;
  for (hash_node* nd = table[b]; nd != nullptr; prev = nd, nd = nd->next) {
    if (nd != target) continue;
    if (prev == nullptr) {
      // The next node becomes first and inherits the chain length.
      table[b] = nd->next;
      if (nd->next != nullptr)
        nd->next->chain_length = nd->chain_length - 1;
      else
        --used_buckets;
    } else {
      prev->next = nd->next;
      --table[b]->chain_length;
    }
    --occupancy_[b];
    forget_node(nd);
    free_node(nd, is_binary);
    --total_nodes;
    --bucket_count;
    return 1;
  }
  return 0;
}

int hash_table::needs_resize() {
  if (table_size < 200 || table == nullptr || used_buckets == 0) return 0;
  if (table_size >= 2 * used_buckets) return 0;
  double load = static_cast<double>(total_nodes) / used_buckets;
  return load > grow_load ? 1 : 0;
}

int hash_table::resize(int direction, int size) {
  if (direction == 0) return 0;
  int new_size;
  if (direction > 0) {
    if (table != nullptr)
      new_size = grow_step < 1 ? table_size * 2 : table_size + grow_step;
    else
      new_size = size < 1 ? kDefaultSize : size;
  } else {
    new_size = table_size / 2 > grow_step ? table_size / 2 : grow_step;
  }
  if (new_size < 1) new_size = 1;

  if (table == nullptr || nodes_.empty()) {
    hash_node** array =
        static_cast<hash_node**>(calloc(static_cast<size_t>(new_size), sizeof(hash_node*)));
    int* occupancy = static_cast<int*>(calloc(static_cast<size_t>(new_size), sizeof(int)));
    if (array == nullptr || occupancy == nullptr) {
      free(array);
      free(occupancy);
      return 0;
    }
    free(occupancy_);
    occupancy_ = occupancy;
    free(table);
    table = array;
    table_size = chain_size_ = new_size;
    pending_.clear();
    stale_ = false;
    bucket_count = total_nodes = max_depth = used_buckets = 0;
    return 1;
  }

  // Relinking every node would leave these counts; the chains follow when walked. The
  // count runs over bytes first (chains are short; the array stays in cache) and again over
  // ints only when some bucket holds 255 nodes or more.
  int* c = static_cast<int*>(calloc(static_cast<size_t>(new_size), sizeof(int)));
  if (c == nullptr) return 0;
  try {
    small_counts_.assign(static_cast<size_t>(new_size), 0);
    if (!stale_) {
      chain_size_ = table_size;
      stale_ = true;
    }
    pending_.push_back({nullptr, new_size});
  } catch (...) {
    free(c);
    return 0;
  }
  fast_mod mod(static_cast<uint32_t>(new_size));
  int used = 0, deepest = 0;
  uint8_t* c8 = small_counts_.data();
  for (uint32_t h : hashes_) {
    uint8_t n = ++c8[mod(h)];
    used += n == 1;
    deepest = n > deepest ? n : deepest;
  }
  if (deepest < 255) {
    for (int b = 0; b < new_size; ++b) c[b] = c8[b];
  } else {
    used = deepest = 0;
    for (uint32_t h : hashes_) {
      int n = ++c[mod(h)];
      used += n == 1;
      deepest = n > deepest ? n : deepest;
    }
  }
  free(occupancy_);
  occupancy_ = c;
  table_size = new_size;
  used_buckets = used;
  max_depth = deepest >= 2 ? deepest : 0;
  bucket_count = total_nodes = static_cast<int>(nodes_.size());
  return 1;
}

namespace {

// Copies of the keys (or values) of every node in bucket order, at most count of them; the
// vector has count slots. NULL when the table is empty or a copy can't be made.
char** copy_node_texts(hash_node** table, int table_size, int count, bool keys, int* n) {
  if (n != nullptr) *n = 0;
  if (table == nullptr || count < 1) return nullptr;
  char** v = static_cast<char**>(calloc(static_cast<size_t>(count), sizeof(char*)));
  if (v == nullptr) return nullptr;
  int i = 0;
  for (int b = 0; b < table_size; ++b)
    for (hash_node* nd = table[b]; nd != nullptr && i < count; nd = nd->next) {
      v[i] = copy_text(keys ? nd->key : nd->value);
      if (v[i++] == nullptr) {
        for (int j = 0; j < i; ++j) free(v[j]);
        free(v);
        return nullptr;
      }
    }
  if (n != nullptr) *n = i;
  return v;
}

}  // namespace

char** hash_table::values(int* n) {
  materialize();
  if (is_binary) {
    if (n != nullptr) *n = 0;
    return nullptr;
  }
  return copy_node_texts(table, table_size, bucket_count, false, n);
}

char** hash_table::keys(int* n) {
  materialize();
  return copy_node_texts(table, table_size, bucket_count, true, n);
}

int hash_table::items(char*** keys_out, char*** values_out) {
  if (keys_out == nullptr || values_out == nullptr) return 0;
  if (*keys_out != nullptr || *values_out != nullptr) return 0;
  if (is_binary) return 0;
  int nk = 0, nv = 0;
  char** k = keys(&nk);
  if (k == nullptr) return 0;
  char** v = values(&nv);
  if (v == nullptr || nv != nk) {
    for (int i = 0; i < nk; ++i) free(k[i]);
    free(k);
    for (int i = 0; i < nv; ++i) free(v[i]);
    free(v);
    return 0;
  }
  *keys_out = k;
  *values_out = v;
  return nk;
}

int hash_table::search(const char* key, char** value, int nocase) {
  materialize();
  if (value != nullptr) *value = nullptr;
  if (key == nullptr || *key == '\0' || is_binary || table == nullptr) return 0;
  for (int b = 0; b < table_size; ++b)
    for (hash_node* nd = table[b]; nd != nullptr; nd = nd->next)
      if (texts_match(nd->key, key, nocase, -1)) {
        if (value != nullptr) *value = nd->value;
        return 1;
      }
  return 0;
}

char* hash_table::find_value(const char* value, int nocase, int n, int nth) {
  materialize();
  if (value == nullptr || *value == '\0' || is_binary || table == nullptr) return nullptr;
  int seen = 0;
  int wanted = nth > 0 ? nth : 1;
  for (int b = 0; b < table_size; ++b)
    for (hash_node* nd = table[b]; nd != nullptr; nd = nd->next)
      if (nd->value != nullptr && texts_match(nd->value, value, nocase, n > 0 ? n : -1) &&
          ++seen == wanted)
        return nd->key;
  return nullptr;
}

int hash_table::trim_values(const char* set, int mode) {
  materialize();
  if (set == nullptr || *set == '\0') set = " \t";
  if (is_binary || table == nullptr) return 0;
  if (mode != 1 && mode != 2) mode = 0;
  for (int b = 0; b < table_size; ++b)
    for (hash_node* nd = table[b]; nd != nullptr; nd = nd->next)
      if (nd->value != nullptr) trim_text(nd->value, set, mode);
  return 0;
}

int hash_table::clear() {
  if (stale_) {
    // The chains are out of date and about to be empty: an empty array of the current size.
    hash_node** array =
        static_cast<hash_node**>(calloc(static_cast<size_t>(table_size), sizeof(hash_node*)));
    if (array == nullptr) throw std::bad_alloc();
    free(table);
    table = array;
    chain_size_ = table_size;
    pending_.clear();
    stale_ = false;
    if (occupancy_ != nullptr) memset(occupancy_, 0, sizeof(int) * static_cast<size_t>(table_size));
  } else if (table != nullptr) {
    // Only the buckets that held nodes are touched: a big, sparsely used table stays
    // uncommitted.
    for (hash_node* nd : nodes_) {
      uint32_t b = nd->hash % static_cast<uint32_t>(table_size);
      table[b] = nullptr;
      occupancy_[b] = 0;
    }
  }
  for (hash_node* nd : nodes_) free_node(nd, is_binary);
  index_.clear();
  index_used_ = 0;
  nodes_.clear();
  hashes_.clear();
  used_buckets = total_nodes = bucket_count = max_depth = 0;
  return 1;
}

void hash_table::statistics() {
  materialize();
  OpenConsole(0);
  long used = 0, chained = 0;
  long classes[11] = {0};
  for (int b = 0; b < table_size && table != nullptr; ++b) {
    long len = table[b] ? table[b]->chain_length : 0;
    if (len > 0) ++used;
    chained += len;
    ++classes[len < 10 ? len : 10];
  }
  if (table == nullptr) classes[0] = 0;
  double use = (used > 0 && table_size > 0) ? 100.0 * used / table_size : 0.0;
  ConsolePrintf("%li entries in table, %li bucket(s) (%.2f%% use)\n", static_cast<long>(bucket_count),
                static_cast<long>(table_size), use);
  long totals = 0;
  for (long k = 0; k <= 10; ++k) {
    long total = k < 10 ? k * classes[k] : chained - totals;
    totals += total;
    ConsolePrintf("Buckets with %2li or more entries: %li\t", k, classes[k]);
    ConsolePrintf("(Total: %li)\n", total);
  }
  ConsolePrintf("Mean search distance per entry: %.2f\n",
                used > 0 ? static_cast<double>(chained) / used : 0.0);
}

void hash_table::dump(int limit, int html, int brief) {
  materialize();
  OpenConsole(0);
  if (html) ConsolePrintf("<pre>\n");
  if (!brief) {
    SetTextColour(14);
    print_rule();
    ConsolePrintf("hash_table object:0x%lx size:%li\n", address(table), static_cast<long>(table_size));
    print_rule();
    ResetTextColour();
  }
  int last = (limit < 1 || limit > table_size) ? table_size : limit;
  long found = 0;
  for (int b = 0; b < last && table != nullptr; ++b) {
    if (EscapeKeyWaiting()) break;
    hash_node* first = table[b];
    if (first == nullptr) continue;
    ++found;
    if (!brief) {
      SetTextColour(11);
      ConsolePrintf("Bucket(%li) Node: 0x%lx chained nodes:%li\n", static_cast<long>(b), address(first),
                    static_cast<long>(first->chain_length));
      ResetTextColour();
    }
    long pos = 0;
    for (hash_node* nd = first; nd != nullptr; nd = nd->next) {
      ++pos;
      if (brief) {
        ConsolePrintf("%.30s %.40s\n", nd->key ? nd->key : "",
                      (!is_binary && nd->value) ? nd->value : "");
        continue;
      }
      ConsolePrintf("   %li: 0x%lx key:'%s' => '", pos, address(nd), nd->key ? nd->key : "[null]");
      if (is_binary)
        ConsolePrintf("%li\n", static_cast<long>(reinterpret_cast<intptr_t>(nd->value)));
      else if (nd->value == nullptr)
        ConsolePrintf("[null]'\n");
      else if (strlen(nd->value) > 20)
        ConsolePrintf("%-.30s...'\n", nd->value);
      else
        ConsolePrintf("%-.30s'\n", nd->value);
    }
  }
  if (!brief) {
    SetTextColour(14);
    ConsolePrintf("\nHash Table Statistics:\n");
    ConsolePrintf("Root size:%li Found:%li (%.2f%%) Max depth:%li Nodes:%li\n",
                  static_cast<long>(table_size), found,
                  table_size > 0 ? 100.0 * found / table_size : 0.0, static_cast<long>(max_depth),
                  static_cast<long>(bucket_count));
    print_rule();
    ResetTextColour();
  }
  if (html) ConsolePrintf("</pre>\n");
}

void hash_table::print_info(int n) {
  materialize();
  if (table == nullptr) {
    ConsolePrintf("table:\t\tNULL\n");
    ConsolePrintf("table size:\t%li\n", static_cast<long>(table_size));
    return;
  }
  ConsolePrintf("table array:\t0x%lx\n", address(table));
  ConsolePrintf("table size:\t%li\n", static_cast<long>(table_size));
  ConsolePrintf("bucket_count:\t%li\n", static_cast<long>(bucket_count));
  ConsolePrintf("total nodes:\t%li\n", static_cast<long>(total_nodes));
  ConsolePrintf("max_depth:\t%li\n", static_cast<long>(max_depth));
  ConsolePrintf("is_binary:\t%s\n", is_binary ? "True" : "False");
  ConsolePrintf("ignore_case:\t%s\n", ignore_case ? "True" : "False");
  int last = n < table_size ? n : table_size;
  for (int b = 0; b < last; ++b) {
    hash_node* first = table[b];
    ConsolePrintf("root node: %i->0x%lx '%.40s'\n", b, address(first),
                  (first && first->key) ? first->key : "");
  }
}
