// The crossing-node table on which the polygon set operations overlay two rings A and
// B: one record per point where the rings cross or touch, threaded three ways by
// index (along each segment of A, along each segment of B, and in one ring of all
// nodes in the order made). Records are only appended; removing a node relinks its
// neighbours and leaves the record in place.
#pragma once

#include <cstdint>
#include <vector>

#include "gnxgraphics/coord.h"

namespace gnx {

// How A passes B at a node. 2-5 are crossings, 6-8 touchings.
enum TCrossNodeKind : int32_t {
  cnStart = 1,        // start node of the ring being traced
  cnEnter = 2,        // A passes from outside B into B
  cnExit = 3,         // A passes from inside B out of B
  cnEnterAlong = 4,   // an entry where the rings part or join along a common stretch
  cnExitAlong = 5,    // an exit where the rings part or join along a common stretch
  cnTouchApart = 6,   // the rings touch, each polygon outside the other there
  cnTouchWithin = 7,  // A touches B's ring from inside B
  cnTouchAround = 8,  // B touches A's ring from inside A
};

// One node: the point, then ten 32-bit fields. Links are node indexes, -1 for none.
struct TCrossNode {
  TPoint pt;
  int32_t ringNext = -1;  // ring of all nodes; -1 while the node is alone
  int32_t ringPrev = -1;
  int32_t nextOnA = -1;   // farther from the start of A's segment; -1 at the end
  int32_t prevOnA = -1;   // -1 at the head
  int32_t nextOnB = -1;
  int32_t prevOnB = -1;
  int32_t kind = 0;       // TCrossNodeKind
  int32_t segA = -1;
  int32_t segB = -1;
  // Bit 0: the node placed last in its group of equal points on A's list; bit 8: the
  // same on B's list.
  uint32_t groupFlags = 0;
};
static_assert(sizeof(TCrossNode) == 44, "the point and ten 32-bit fields");

// A work table of one overlay: it lives for one operation and is never stored, so it
// is plain process memory, which spares the object heap a block at every growth step.
// Sizes are in bytes, as the kernel's buffers take them.
template <class T>
class TWorkRecords {
 public:
  uint32_t GetCount() const { return static_cast<uint32_t>(m_Records.size()); }
  // REQUIRES: i < GetCount().
  T& operator[](uint32_t i) { return m_Records[i]; }
  const T& operator[](uint32_t i) const { return m_Records[i]; }
  void Append(const T& value) { m_Records.push_back(value); }
  // Records added by a growth start as T's default (zero for numbers).
  void Resize(uint32_t bytes, bool /*zeroFill*/) { m_Records.resize(bytes / sizeof(T)); }

 private:
  std::vector<T> m_Records;
};

using TCrossNodes = TWorkRecords<TCrossNode>;
using TNodeHeads = TWorkRecords<int32_t>;

}  // namespace gnx
