#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "support/hash_table.h"
#include "support/md5.h"

namespace {

using Strings = std::vector<std::string>;

// The bucket rule, written out again for the tests: the 32 hex digits of the key's MD5
// digest folded with h = (h << 1) ^ digit, then h mod size.
unsigned ref_bucket(const std::string& key, unsigned size) {
  char hex[33];
  MD5String(hex, key.data(), static_cast<int>(key.size()));
  uint32_t h = 0;
  for (int i = 0; i < 32; ++i) h = (h << 1) ^ static_cast<unsigned char>(hex[i]);
  return h % size;
}

void free_vector(char** v, int n) {
  for (int i = 0; i < n; ++i) free(v[i]);
  free(v);
}

Strings item_keys(hash_table& t) {
  char** k = nullptr;
  char** v = nullptr;
  int n = t.items(&k, &v);
  Strings out(k, k + n);
  free_vector(k, n);
  free_vector(v, n);
  return out;
}

Strings chain(hash_table& t, unsigned bucket) {
  Strings out;
  for (hash_node* nd = t.buckets()[bucket]; nd != nullptr; nd = nd->next) out.push_back(nd->key);
  return out;
}

std::string value_of(hash_table& t, const char* key) {
  char* v = nullptr;
  return t.get(key, &v) ? std::string(v) : std::string("<none>");
}

// Keys "<prefix><i>" picked by the reference rule so that bucket b (of size) gets per_bucket[b].
Strings keys_filling(const std::string& prefix, unsigned size, const std::vector<int>& per_bucket) {
  std::vector<Strings> by_bucket(per_bucket.size());
  size_t wanted = 0, have = 0;
  for (int n : per_bucket) wanted += static_cast<size_t>(n);
  for (int i = 0; have < wanted; ++i) {
    std::string key = prefix + std::to_string(i);
    unsigned b = ref_bucket(key, size);
    if (b < per_bucket.size() && by_bucket[b].size() < static_cast<size_t>(per_bucket[b])) {
      by_bucket[b].push_back(key);
      ++have;
    }
  }
  Strings out;  // bucket by bucket
  for (const Strings& keys : by_bucket) out.insert(out.end(), keys.begin(), keys.end());
  return out;
}

}  // namespace

// Bucket numbers worked out independently of this code (Python's hashlib and the fold).
TEST(HashTable, BucketIsFoldedMd5Digest) {
  const struct {
    const char* key;
    int size;
    unsigned bucket;
  } cases[] = {
      {"", 250, 171},      {"a", 250, 19},     {"Key", 250, 95},   {"KEY", 250, 96},
      {"key", 250, 10},    {"abc", 250, 150},  {"abc", 101, 65},   {"", INT_MAX, 1580583524},
      {"KEY71", INT_MAX, 1367412672},          {"Key71", 250, 172}, {"KEY71", 250, 172},
  };
  for (const auto& c : cases) EXPECT_EQ(HashKey(c.key, c.size), c.bucket) << c.key << " " << c.size;
}

// Order of items: bucket order, and in a chain the first node, then newest to oldest.
// Buckets of 250: fig 3, apple 24, grape 51, banana 77, date 78, k0 k146 k677 93, cherry 100,
// elder 168.
TEST(HashTable, DefaultTableListsInBucketThenChainOrder) {
  hash_table t;
  EXPECT_EQ(t.table_size, 250);
  for (const char* k : {"apple", "banana", "cherry", "date", "elder", "fig", "grape", "k0", "k146", "k677"})
    ASSERT_EQ(t.set(k, (std::string("v-") + k).c_str(), 1), 1);
  const Strings expected = {"fig", "apple", "grape", "banana", "date", "k0", "k677", "k146", "cherry", "elder"};
  EXPECT_EQ(item_keys(t), expected);
  EXPECT_EQ(t.count(), 10);
  EXPECT_EQ(t.used_buckets, 8);
  EXPECT_EQ(t.max_depth, 3);

  int n = 0;
  char** keys = t.keys(&n);
  char** values = t.values(&n);
  ASSERT_EQ(n, 10);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(keys[i], expected[i]);
    EXPECT_EQ(std::string(values[i]), "v-" + expected[i]);
  }
  free_vector(keys, n);
  free_vector(values, n);
}

// Removing a bucket's first node makes the next one first with the chain length.
TEST(HashTable, RemoveKeepsChainRules) {
  hash_table t;
  for (const char* k : {"k0", "k146", "k677"}) t.set(k, "x", 0);
  ASSERT_EQ(chain(t, 93), (Strings{"k0", "k677", "k146"}));
  EXPECT_EQ(t.remove("k0"), 1);
  EXPECT_EQ(chain(t, 93), (Strings{"k677", "k146"}));
  EXPECT_EQ(t.buckets()[93]->chain_length, 2);
  t.set("k0", "y", 0);
  EXPECT_EQ(chain(t, 93), (Strings{"k677", "k0", "k146"}));
  EXPECT_EQ(t.buckets()[93]->chain_length, 3);
  EXPECT_EQ(t.remove("k146"), 1);
  EXPECT_EQ(t.remove("k146"), 0);
  EXPECT_EQ(t.buckets()[93]->chain_length, 2);
  EXPECT_EQ(t.remove("k677"), 1);
  EXPECT_EQ(t.remove("k0"), 1);
  EXPECT_EQ(t.buckets()[93], nullptr);
  EXPECT_EQ(t.used_buckets, 0);
  EXPECT_EQ(t.count(), 0);
}

// "Key71" and "KEY71" share bucket 172 of 250 and agree in their first character: they must
// still never find, replace or remove each other.
TEST(HashTable, KeysDifferingInCaseInOneBucketStayApart) {
  for (bool upper_first : {false, true}) {
    hash_table t;
    const char* a = upper_first ? "KEY71" : "Key71";
    const char* b = upper_first ? "Key71" : "KEY71";
    t.set(a, "first", 0);
    t.set(b, "second", 0);
    ASSERT_EQ(chain(t, 172).size(), 2u);
    EXPECT_EQ(value_of(t, a), "first");
    EXPECT_EQ(value_of(t, b), "second");
    EXPECT_EQ(t.find("kEY71"), nullptr);
    EXPECT_EQ(t.remove("KeY71"), 0);
    EXPECT_EQ(t.remove(b), 1);
    EXPECT_EQ(value_of(t, a), "first");
    EXPECT_EQ(value_of(t, b), "<none>");
    EXPECT_EQ(t.count(), 1);
  }
}

TEST(HashTable, SetReplacesValueAndCopiesTexts) {
  hash_table t;
  char key[] = "name";
  char value[] = "one";
  t.set(key, value, 1);
  key[0] = 'X';
  value[0] = 'X';
  EXPECT_EQ(value_of(t, "name"), "one");
  t.set("name", "two", 1);
  EXPECT_EQ(value_of(t, "name"), "two");
  EXPECT_EQ(t.count(), 1);
  t.set("empty", nullptr, 1);
  EXPECT_EQ(value_of(t, "empty"), "");
  EXPECT_EQ(t.set(nullptr, "v", 1), 0);
}

TEST(HashTable, TablesBelow200BucketsNeverGrow) {
  hash_table t(100, 0);
  for (int i = 0; i < 1000; ++i) t.set(("n" + std::to_string(i)).c_str(), "v", 1);
  EXPECT_EQ(t.table_size, 100);
  EXPECT_EQ(t.count(), 1000);
  EXPECT_EQ(value_of(t, "n999"), "v");
  hash_table small(0, 0);
  EXPECT_EQ(small.table_size, 250);
}

// Growth needs more than half of the buckets used (126 of 250) and more than 2.5 nodes per
// used bucket, checked at the start of a set with allow_resize.
TEST(HashTable, GrowsBy100WhenOverHalfUsedAndLoadAbove2_5) {
  {  // 125 buckets with 3 nodes each: load 3 but only half the buckets used.
    hash_table t;
    Strings keys = keys_filling("g", 250, std::vector<int>(125, 3));
    for (const std::string& k : keys) t.set(k.c_str(), "v", 1);
    t.set(keys[0].c_str(), "again", 1);
    EXPECT_EQ(t.table_size, 250);
    Strings extra = keys_filling("x", 250, [] { std::vector<int> v(126, 0); v[125] = 1; return v; }());
    t.set(extra[0].c_str(), "v", 1);  // checked before it lands: still 125 buckets used
    EXPECT_EQ(t.table_size, 250);
    EXPECT_EQ(t.used_buckets, 126);
    t.set("trigger", "v", 0);  // no growth without allow_resize
    EXPECT_EQ(t.table_size, 250);
    t.set("trigger2", "v", 1);
    EXPECT_EQ(t.table_size, 350);
    EXPECT_EQ(t.count(), 378);
    for (const std::string& k : keys) ASSERT_EQ(value_of(t, k.c_str()), k == keys[0] ? "again" : "v");
    for (unsigned b = 0; b < 350; ++b)
      for (const std::string& k : chain(t, b)) ASSERT_EQ(ref_bucket(k, 350), b) << k;
  }
  {  // 126 buckets, 315 nodes: load exactly 2.5 does not grow; one node more does.
    hash_table t;
    std::vector<int> fill(126, 2);
    for (int i = 0; i < 63; ++i) fill[i] = 3;
    Strings keys = keys_filling("h", 250, fill);
    ASSERT_EQ(keys.size(), 315u);
    for (const std::string& k : keys) t.set(k.c_str(), "v", 1);
    t.set(keys[5].c_str(), "w", 1);  // replacing adds nothing
    EXPECT_EQ(t.table_size, 250);
    Strings more = keys_filling("m", 250, {1});
    t.set(more[0].c_str(), "v", 1);  // 316 nodes now, checked at 315
    EXPECT_EQ(t.table_size, 250);
    t.set(keys[6].c_str(), "w", 1);
    EXPECT_EQ(t.table_size, 350);
    EXPECT_EQ(t.count(), 316);
  }
}

// Resizing relinks bucket by bucket and chain by chain with the insert rule. r0, r6, r130 and
// r189 all fall into bucket 50 of 101.
TEST(HashTable, ResizeRelinksWithTheInsertRule) {
  hash_table t(1, 0);
  for (const char* k : {"r0", "r6", "r130", "r189"}) t.set(k, k, 1);
  EXPECT_EQ(item_keys(t), (Strings{"r0", "r189", "r130", "r6"}));
  EXPECT_EQ(t.resize(1, 0), 1);
  EXPECT_EQ(t.table_size, 101);
  EXPECT_EQ(chain(t, 50), (Strings{"r0", "r6", "r130", "r189"}));
  EXPECT_EQ(t.buckets()[50]->chain_length, 4);
  EXPECT_EQ(t.used_buckets, 1);
  EXPECT_EQ(t.max_depth, 4);
  EXPECT_EQ(t.count(), 4);
  EXPECT_EQ(t.resize(0, 0), 0);

  hash_table big;
  big.set("abc", "1", 0);
  big.resize(-1, 0);
  EXPECT_EQ(big.table_size, 125);
  big.resize(-1, 0);
  EXPECT_EQ(big.table_size, 100);
  EXPECT_EQ(value_of(big, "abc"), "1");
}

TEST(HashTable, ClearKeepsSize) {
  hash_table t(300, 0);
  for (int i = 0; i < 50; ++i) t.set(std::to_string(i).c_str(), "v", 1);
  EXPECT_EQ(t.clear(), 1);
  EXPECT_EQ(t.count(), 0);
  EXPECT_EQ(t.used_buckets, 0);
  EXPECT_EQ(t.max_depth, 0);
  EXPECT_EQ(t.table_size, 300);
  int n = -1;
  EXPECT_EQ(t.keys(&n), nullptr);
  EXPECT_EQ(n, 0);
  char** k = nullptr;
  char** v = nullptr;
  EXPECT_EQ(t.items(&k, &v), 0);
  EXPECT_EQ(k, nullptr);
  t.set("again", "1", 1);
  EXPECT_EQ(value_of(t, "again"), "1");
  // items refuses vectors that are already set
  char* dummy[1] = {nullptr};
  k = dummy;
  EXPECT_EQ(t.items(&k, &v), 0);
}

// A one-bucket table makes the scan order the chain order: k1, k4, k3, k2.
TEST(HashTable, SearchAndFindValueFollowScanOrder) {
  hash_table t(1, 0);
  t.set("k1", "abc", 0);
  t.set("k2", "xyz", 0);
  t.set("k3", "abd", 0);
  t.set("k4", "ABe", 0);
  ASSERT_EQ(item_keys(t), (Strings{"k1", "k4", "k3", "k2"}));
  auto fv = [&](const char* value, int nocase, int n, int nth) {
    char* k = t.find_value(value, nocase, n, nth);
    return k ? std::string(k) : std::string("<none>");
  };
  EXPECT_EQ(fv("ab", 0, 2, 0), "k1");
  EXPECT_EQ(fv("ab", 0, 2, 2), "k3");
  EXPECT_EQ(fv("ab", 1, 2, 2), "k4");
  EXPECT_EQ(fv("ab", 0, 2, 3), "<none>");
  EXPECT_EQ(fv("ab", 0, 0, 0), "<none>");
  EXPECT_EQ(fv("abd", 0, 0, 0), "k3");
  EXPECT_EQ(fv("", 0, 0, 0), "<none>");

  char* v = nullptr;
  EXPECT_EQ(t.search("K3", &v, 0), 0);
  EXPECT_EQ(t.search("K3", &v, 1), 1);
  EXPECT_STREQ(v, "abd");
  EXPECT_EQ(t.search("", &v, 1), 0);
}

TEST(HashTable, TrimValues) {
  const struct {
    const char* set;
    int mode;
    const char* expected;
  } cases[] = {
      {nullptr, 0, "a b"}, {"", 1, "a b \t"}, {" \t", 2, " \ta b"}, {"x \t", 0, "a b"},
  };
  for (const auto& c : cases) {
    hash_table t;
    t.set("k", " \ta b \t", 0);
    EXPECT_EQ(t.trim_values(c.set, c.mode), 0);
    EXPECT_EQ(value_of(t, "k"), c.expected) << c.mode;
  }
}

// A binary table keeps the caller's words: never copied, never freed, never listed as text.
TEST(HashTable, BinaryTableStoresWords) {
  static char block_a[4], block_b[4];
  hash_table t(0, 1);
  t.set("a", block_a, 1);
  t.set("b", block_b, 1);
  char* v = nullptr;
  ASSERT_EQ(t.get("a", &v), 1);
  EXPECT_EQ(v, block_a);
  int n = -1;
  EXPECT_EQ(t.values(&n), nullptr);
  EXPECT_EQ(n, 0);
  char** keys = nullptr;
  char** values = nullptr;
  EXPECT_EQ(t.items(&keys, &values), 0);
  EXPECT_EQ(t.search("a", &v, 0), 0);
  t.set("a", block_b, 1);
  t.get("a", &v);
  EXPECT_EQ(v, block_b);
  EXPECT_EQ(t.remove("a"), 1);
}

TEST(HashTable, ConsoleReports) {
  hash_table t(1, 0);
  t.set("k1", "abc", 0);
  t.set("k2", "a value longer than twenty characters", 0);
  t.set("k3", "", 0);
  testing::internal::CaptureStdout();
  t.statistics();
  t.dump(0, 1, 1);
  plat::console_flush();
  std::string out = testing::internal::GetCapturedStdout();
  std::string expected = "3 entries in table, 1 bucket(s) (100.00% use)\n";
  for (int k = 0; k <= 10; ++k) {
    char line[80];
    snprintf(line, sizeof line, "Buckets with %2d or more entries: %d\t(Total: %d)\n", k, k == 3,
             k == 3 ? 3 : 0);
    expected += line;
  }
  expected += "Mean search distance per entry: 3.00\n";
  expected += "<pre>\nk1 abc\nk3 \nk2 a value longer than twenty characters\n</pre>\n";
  EXPECT_EQ(out, expected);

  testing::internal::CaptureStdout();
  t.dump(5, 0, 0);
  plat::console_flush();
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Bucket(0) Node: 0x"), std::string::npos);
  EXPECT_NE(out.find(" chained nodes:3\n   1: 0x"), std::string::npos);
  EXPECT_NE(out.find(" key:'k2' => 'a value longer than twenty cha...'\n"), std::string::npos);
  EXPECT_NE(out.find(" key:'k3' => ''\n"), std::string::npos);
  EXPECT_NE(out.find("Root size:1 Found:1 (100.00%) Max depth:3 Nodes:3\n"), std::string::npos);
}

// ---- Growth stays exact ----------------------------------------------------------------

namespace {

// The table as the plain rules describe it: a bucket array of chains, every growth step
// relinking every node bucket by bucket with the insert rule. The fast table must agree with
// it on every count, every chain and therefore every listing.
class ReferenceTable {
 public:
  explicit ReferenceTable(unsigned size) : buckets_(size) {}
  void set(const std::string& key, const std::string& value) {
    if (needs_resize()) grow();
    auto& chain = buckets_[ref_bucket(key, static_cast<unsigned>(buckets_.size()))];
    for (auto& n : chain)
      if (n.first == key) {
        n.second = value;
        return;
      }
    link(chain, {key, value});
    ++count_;
  }
  void remove(const std::string& key) {
    auto& chain = buckets_[ref_bucket(key, static_cast<unsigned>(buckets_.size()))];
    for (size_t i = 0; i < chain.size(); ++i)
      if (chain[i].first == key) {
        chain.erase(chain.begin() + static_cast<long>(i));
        if (chain.empty()) --used_;
        --count_;
        return;
      }
  }
  void clear() {
    for (auto& c : buckets_) c.clear();
    used_ = count_ = max_depth_ = 0;
  }
  int used() const { return used_; }
  int count() const { return count_; }
  int max_depth() const { return max_depth_; }
  size_t size() const { return buckets_.size(); }
  const std::vector<std::pair<std::string, std::string>>& chain(size_t b) const { return buckets_[b]; }

 private:
  using Chain = std::vector<std::pair<std::string, std::string>>;
  bool needs_resize() const {
    if (buckets_.size() < 200 || used_ == 0 || buckets_.size() >= 2u * static_cast<unsigned>(used_))
      return false;
    return static_cast<double>(count_) / used_ > 2.5;
  }
  void link(Chain& chain, std::pair<std::string, std::string> node) {
    if (chain.empty()) {
      chain.push_back(std::move(node));
      ++used_;
      return;
    }
    chain.insert(chain.begin() + 1, std::move(node));
    if (static_cast<int>(chain.size()) > max_depth_) max_depth_ = static_cast<int>(chain.size());
  }
  void grow() {
    std::vector<Chain> old;
    old.swap(buckets_);
    buckets_.resize(old.size() + 100);
    used_ = max_depth_ = 0;
    for (auto& c : old)
      for (auto& n : c) {
        unsigned b = ref_bucket(n.first, static_cast<unsigned>(buckets_.size()));
        link(buckets_[b], std::move(n));
      }
  }
  std::vector<Chain> buckets_;
  int used_ = 0, count_ = 0, max_depth_ = 0;
};

void expect_same_counts(const hash_table& t, const ReferenceTable& r, int step) {
  ASSERT_EQ(t.table_size, static_cast<int>(r.size())) << "step " << step;
  ASSERT_EQ(t.count(), r.count()) << "step " << step;
  ASSERT_EQ(t.total_nodes, r.count()) << "step " << step;
  ASSERT_EQ(t.used_buckets, r.used()) << "step " << step;
  ASSERT_EQ(t.max_depth, r.max_depth()) << "step " << step;
}

void expect_same_chains(hash_table& t, const ReferenceTable& r, int step) {
  hash_node** b = t.buckets();
  for (size_t i = 0; i < r.size(); ++i) {
    const auto& want = r.chain(i);
    size_t k = 0;
    for (hash_node* nd = b[i]; nd != nullptr; nd = nd->next, ++k) {
      ASSERT_LT(k, want.size()) << "bucket " << i << " step " << step;
      ASSERT_EQ(nd->key, want[k].first) << "bucket " << i << " step " << step;
      ASSERT_EQ(nd->value, want[k].second) << "bucket " << i << " step " << step;
      ASSERT_EQ(nd->chain_length, k == 0 ? static_cast<int>(want.size()) : 0) << "bucket " << i;
    }
    ASSERT_EQ(k, want.size()) << "bucket " << i << " step " << step;
  }
}

}  // namespace

TEST(HashTableGrowth, AgreesWithThePlainRulesUnderRandomUse) {
  for (unsigned seed : {1u, 2u, 3u}) {
    srand(seed);
    hash_table t;
    ReferenceTable r(250);
    for (int step = 0; step < 8000; ++step) {
      int op = rand() % 100;
      std::string key = "k" + std::to_string(rand() % 6000);
      if (op < 80) {
        std::string value = "v" + std::to_string(step);
        ASSERT_EQ(1, t.set(key.c_str(), value.c_str(), 1));
        r.set(key, value);
      } else if (op < 95) {
        t.remove(key.c_str());
        r.remove(key);
      } else if (op == 99 && step % 7 == 0) {
        t.clear();
        r.clear();
      } else {
        char* v = nullptr;
        int found = t.get(key.c_str(), &v);
        bool want = false;
        for (const auto& n : r.chain(ref_bucket(key, static_cast<unsigned>(r.size()))))
          if (n.first == key) want = true;
        ASSERT_EQ(found, want ? 1 : 0) << key;
      }
      expect_same_counts(t, r, step);
      // Listing now and then, so that several growth steps are often pending at once.
      if (rand() % 701 == 0) expect_same_chains(t, r, step);
    }
    expect_same_chains(t, r, -1);
  }
}

TEST(HashTableGrowth, TwentyThousandKeysEndAsBefore) {
  hash_table t;
  for (int i = 0; i < 20000; ++i) {
    std::string k = std::to_string(i);
    t.set(k.c_str(), ("v" + k).c_str(), 1);
  }
  EXPECT_EQ(t.table_size, 8950);
  EXPECT_EQ(t.used_buckets, 8000);
  EXPECT_EQ(t.max_depth, 9);
  EXPECT_EQ(t.count(), 20000);
  testing::internal::CaptureStdout();
  t.statistics();
  plat::console_flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "20000 entries in table, 8950 bucket(s) (89.39% use)\n"
            "Buckets with  0 or more entries: 950\t(Total: 0)\n"
            "Buckets with  1 or more entries: 2102\t(Total: 2102)\n"
            "Buckets with  2 or more entries: 2413\t(Total: 4826)\n"
            "Buckets with  3 or more entries: 1817\t(Total: 5451)\n"
            "Buckets with  4 or more entries: 1011\t(Total: 4044)\n"
            "Buckets with  5 or more entries: 450\t(Total: 2250)\n"
            "Buckets with  6 or more entries: 148\t(Total: 888)\n"
            "Buckets with  7 or more entries: 38\t(Total: 266)\n"
            "Buckets with  8 or more entries: 16\t(Total: 128)\n"
            "Buckets with  9 or more entries: 5\t(Total: 45)\n"
            "Buckets with 10 or more entries: 0\t(Total: 0)\n"
            "Mean search distance per entry: 2.50\n");
  // The order of items(), as the table listed it when every growth step relinked every node:
  // the MD5 digest of the keys, each followed by a line feed.
  std::string all;
  for (const std::string& k : item_keys(t)) all += k + "\n";
  char hex[33];
  MD5String(hex, all.data(), static_cast<int>(all.size()));
  EXPECT_STREQ(hex, "1ea611f396fda53b05a314f4d08d465a");
}
