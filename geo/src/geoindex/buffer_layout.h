// Where the blocks of CGeoIndexEx's buffer lie after a run of insertions into an empty
// buffer. The buffer takes a key from the free list of its kind (the key released last
// first) or else from its end, makes a node at its end (insertions release no node),
// and puts a key that a node lets go of at the head of its kind's list. Following the
// steps of an insertion plan with these rules gives every block of the finished tree
// the offset that appending the records one by one gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geoindex/insertion_plan.h"

namespace gnx::geoindex {

class TBufferLayout : public TPlanSteps {
 public:
  // For a tree of width width; count (the records to come) only sizes the tables.
  TBufferLayout(int32_t width, size_t count);

  void NodeMade(int32_t k, bool leaf) override;
  void EntryAdded(int32_t k) override;
  void EntryRemoved(int32_t k, int32_t slot) override;

  // The bytes the blocks take, released ones included.
  uint32_t Size() const { return m_End; }
  // The offset of node k's record.
  int32_t NodeAt(int32_t k) const { return m_Nodes[static_cast<size_t>(k)].m_At; }
  // The offset of node k's key in slot i (its place in the node's chain).
  int32_t KeyAt(int32_t k, int32_t i) const { return m_Keys[Slot(k, i)]; }
  // The released keys of each kind, the head of the free list last.
  const std::vector<int32_t>& FreeLeafKeys() const { return m_FreeLeafKeys; }
  const std::vector<int32_t>& FreeInnerKeys() const { return m_FreeInnerKeys; }

 private:
  struct TNode {
    int32_t m_At;
    int32_t m_Count;
    bool m_Leaf;
  };
  size_t Slot(int32_t k, int32_t i) const { return static_cast<size_t>(k) * m_Stride + static_cast<size_t>(i); }

  size_t m_Stride;  // width + 1 keys: a node overflows by one before its split
  uint32_t m_End = 0;
  std::vector<TNode> m_Nodes;
  std::vector<int32_t> m_Keys;
  std::vector<int32_t> m_FreeLeafKeys;
  std::vector<int32_t> m_FreeInnerKeys;
};

}  // namespace gnx::geoindex
