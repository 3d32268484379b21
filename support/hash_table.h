// hash_table: the string-to-string map behind arrays, dicts, the mode settings and the
// profiler table. Keys and values are NUL-terminated texts that the table copies and owns.
//
// A key's bucket is chosen by folding the MD5 digest of the key's exact bytes (HashKey);
// collisions are chained. Within a chain the first node stays first and every new node goes
// directly after it, so a chain reads "first, newest, ..., oldest". Iteration (keys, values,
// items, search, find_value, dump) walks bucket 0 .. size-1 and each chain in that order;
// dict string forms and array listings show exactly this order.
//
// Every key comparison of set, find, get and remove is exact (strcmp): two keys that differ
// only in case never find, replace or remove each other, even when they share a bucket.
// Only search and find_value offer a case-blind scan, on request.
//
// Tables of 200 or more buckets grow by `grow_step` (100) buckets when set is called with
// allow_resize and the nodes per used bucket exceed `grow_load` (2.5); smaller tables keep
// their size. The default size is 250 buckets.
//
// A binary table (is_binary = 1) stores each value pointer as given (a machine word, not a
// text): it is neither copied nor freed, and the listing calls answer nothing for it.
//
// Growing stays cheap although every growth step must leave the chains exactly as relinking
// every node would: each node keeps its folded digest (so no digest is computed twice), an
// exact key index answers set, find, get and remove, and a growth step only recounts the
// bucket occupancy (which gives the used-bucket count and max_depth). The chains themselves
// are rebuilt, by replaying the growth steps and inserts in order, only when something walks
// them (listings, scans, removal, buckets()).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One entry. chain_length is kept up to date only in the first node of a bucket.
struct hash_node {
  hash_node* next;
  int chain_length;
  uint32_t hash;  // the key's folded digest before the modulo
  char* key;      // owned copy, kept in the same block right after the node
  char* value;    // owned copy; the caller's word in a binary table
  int slot;       // position in the table's node list
};

// The bucket of key in a table of table_size buckets: the 32 lower-case hex digits of the
// key's MD5 digest folded as h = (h << 1) ^ digit (unsigned 32-bit), then h mod table_size.
// 0 for a table_size below 1; a NULL key counts as "".
unsigned int HashKey(const char* key, int table_size);

class hash_table {
 public:
  using node = hash_node;

  hash_node** table = nullptr;  // the bucket array; NULL before sizing and after destruction
                                // (walk it through buckets(), which brings it up to date)
  int used_buckets = 0;         // buckets whose chain is not empty
  int total_nodes = 0;          // number of nodes (always equal to bucket_count)
  int table_size = 0;           // number of buckets
  int bucket_count = 0;         // number of entries; count() answers it
  int max_depth = 0;            // longest chain seen since the last sizing (not lowered)
  int grow_step = 100;          // buckets added when growing
  int node_size = 0;            // bytes allocated per node (0 after destruction)
  double grow_load = 2.5;       // nodes per used bucket above which the table grows
  unsigned short ignore_case = 1;  // kept for print_info; removal compares exactly regardless
  unsigned short is_binary = 0;    // fixed at construction

  hash_table();                                   // 250 buckets, not binary
  hash_table(int size, unsigned short is_binary); // size < 1 means 250
  ~hash_table();
  hash_table(const hash_table&) = delete;
  hash_table& operator=(const hash_table&) = delete;

  // Frees every node of a bucket array of size buckets (keys always, values unless
  // is_binary), not the array itself. 1, or 0 for a NULL table.
  static int free_nodes(hash_node** table, int size, unsigned short is_binary);

  // Stores a copy of value under a copy of key (replacing the value of an existing key).
  // With allow_resize the table first grows when needs_resize() says so. 1 when stored,
  // 0 for no bucket array, a NULL key or no memory (the table is then unchanged). A NULL
  // value is stored as "" in a text table.
  int set(const char* key, const char* value, int allow_resize);
  // The node holding exactly key, or NULL.
  hash_node* find(const char* key);
  // 1 and the stored value (borrowed) in *value, or 0 and NULL.
  int get(const char* key, char** value);
  // 1 when the node holding exactly key was removed, 0 otherwise.
  int remove(const char* key);

  // 1 when the table should grow, else 0.
  int needs_resize();
  // direction > 0 grows, < 0 shrinks, 0 does nothing (answers 0); size is the size for a
  // table without buckets (250 when < 1). Nodes are relinked, not copied. Else 1.
  int resize(int direction, int size);

  int count() const { return bucket_count; }

  // New string vectors (char** with exactly *n slots, each a heap copy; free them with
  // freeargv or free()). Bucket order, then chain order. NULL and *n = 0 when there is
  // nothing (and always for values() of a binary table).
  char** values(int* n);
  char** keys(int* n);
  // Fills *keys and *values (both must be NULL on entry) in the same order and answers the
  // count; 0 (nothing allocated) for a binary or empty table or non-NULL vectors.
  int items(char*** keys, char*** values);

  // Linear scan in iteration order for key, exactly or (nocase) ignoring case: 1 and the
  // borrowed value, else 0 (also for an empty key or a binary table).
  int search(const char* key, char** value, int nocase);
  // The key (borrowed) of the nth (nth > 0, else the first) node in iteration order whose
  // value equals value (n < 1) or whose first n characters equal those of value, exactly or
  // ignoring case. NULL when none, for an empty value or a binary table.
  char* find_value(const char* value, int nocase, int n, int nth);
  // Trims every value in place of the characters of set (blank and tab when set is NULL or
  // empty): mode 0 both ends, 1 the left end, 2 the right end. Answers 0.
  int trim_values(const char* set, int mode);

  // The bucket array itself, for callers that walk the chains.
  hash_node** buckets();
  // Removes every entry; the table size stays. Answers 1.
  int clear();

  // Console reports: statistics(); dump(limit, html, brief) lists up to limit buckets (all
  // when limit < 1); print_info(n) lists the members and the first n bucket heads.
  void statistics();
  void dump(int limit, int html, int brief);
  void print_info(int n);

 private:
  void init(int size, unsigned short binary);
  void link_node(hash_node** array, unsigned int b, hash_node* nd);
  // The exact key index: open addressing over the folded digests.
  hash_node* index_find(const char* key, uint32_t hash) const;
  bool index_add(hash_node* nd);
  void index_drop(hash_node* nd);
  bool index_rebuild(size_t capacity);
  // Rebuilds the chains for the current size when growth steps are pending.
  void materialize();
  void forget_node(hash_node* nd);

  // One step to replay on the chains: an insert (node) or a growth to new_size (node NULL).
  struct pending_step {
    hash_node* node;
    int new_size;
  };
  struct index_slot {
    uint32_t hash;
    hash_node* node;  // NULL: never used; index_gone(): removed
  };
  std::vector<index_slot> index_;       // capacity a power of two, at most half in use
  size_t index_used_ = 0;               // slots holding a node or a removal mark
  std::vector<hash_node*> nodes_;       // every node, in no particular order
  std::vector<uint32_t> hashes_;        // nodes_[i]->hash, kept contiguous for recounts
  int* occupancy_ = nullptr;            // nodes per bucket at the current size (calloc'd,
                                        // so a huge empty table commits no pages)
  std::vector<uint8_t> small_counts_;   // the next size's counts as bytes while growing
  std::vector<pending_step> pending_;   // steps not yet applied to the chains
  int chain_size_ = 0;                  // size the chains in `table` are built for
  bool stale_ = false;                  // pending_ holds steps
};
