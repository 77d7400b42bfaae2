// One count of the changes of every node-object R-tree in the process (CGeoIndex's
// nodes and CGeoIndexNew's alike). A node's entries, its stored form read again (a
// rollback, a reload) and an index's root each advance it; what a query keeps of a
// tree outside its nodes is believed only while the count stands where it stood when
// that was kept. A count for all trees, not one per tree: a
// node cannot always name its index (a node being split has no parent yet), and trees
// change seldom next to how often they are asked.
#pragma once

#include <atomic>
#include <cstdint>

namespace gnx::geoindex {

extern std::atomic<uint64_t> g_TreeChanges;

inline void NoteTreeChange() { g_TreeChanges.fetch_add(1, std::memory_order_acq_rel); }
inline uint64_t TreeChanges() { return g_TreeChanges.load(std::memory_order_acquire); }

}  // namespace gnx::geoindex
