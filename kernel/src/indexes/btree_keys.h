// The key values of one index build, kept beside the tree's items.
//
// Keys are never copied into the tree: every probe of a search reads the key through
// the item's reference, to the record (in a leaf, through a key buffer first), i.e.
// three or four dependent loads per probe. Building an index from a whole collection
// searches the tree once for every record, so the same items are probed again and
// again. While a build over an integer field runs, each node keeps the key its items'
// objects carried when first probed, so that later probes compare without leaving the
// node; and the build counts the records of each key first, so that a key buffer is
// made at its whole size instead of growing.
//
// Nothing here is stored and nothing outlives the build: the records and the field do
// not change while an index is built from them, and an entry counts only while its
// item still names the object it was read from (its 8 reference bytes are compared at
// every use). The tree's shape and every comparison's answer are those of the plain
// reads.
//
// Thread safety: a build belongs to the thread that opened it and counts only there.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "metadata/field_reads.h"

namespace gnx {

class CField;

namespace btree_keys {

// The key read for one item: the item's reference bytes when read (0: none) and the
// number its object carried.
struct TEntry {
  uint64_t m_Ref = 0;
  int64_t m_Value = 0;
};

// An index build of this thread: while it lives, nodes keep their items' keys in
// entries it hands out, freed with it. Builds nest; only the innermost counts.
class TBuildScope {
 public:
  // width: the index's, which bounds a node's item count; field: the indexed one.
  TBuildScope(uint32_t width, CField* field);
  ~TBuildScope();
  TBuildScope(const TBuildScope&) = delete;
  TBuildScope& operator=(const TBuildScope&) = delete;

  // This thread's open build; null when none.
  static TBuildScope* Current();

  uint64_t GetID() const { return m_ID; }
  // How many items' entries a node gets.
  uint32_t GetCapacity() const { return m_Capacity; }
  // The read by which CompareField compares field with an integer value, when field
  // is the build's and is compared so; null otherwise (nothing is kept then).
  const field_reads::TIntegerKey* KeyOf(const CField* field) const {
    return field == m_Field && m_Integer ? &m_Reader : nullptr;
  }
  // Capacity empty entries, freed with the build.
  TEntry* NewEntries();

  // One more record of the build carries number as its key.
  void Count(int64_t number) { ++m_Counts[number]; }
  // How many were counted with number; 0 when none.
  uint32_t CountOf(int64_t number) const;

 private:
  uint64_t m_ID;
  uint32_t m_Capacity;
  const CField* m_Field;
  field_reads::TIntegerKey m_Reader;
  bool m_Integer;
  std::vector<std::unique_ptr<TEntry[]>> m_Blocks;
  std::unordered_map<int64_t, uint32_t> m_Counts;
  TBuildScope* m_Outer;
};

}  // namespace btree_keys
}  // namespace gnx
