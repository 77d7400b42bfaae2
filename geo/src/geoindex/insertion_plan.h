// The shape an R-tree takes when rectangles are added to an empty tree one by one
// (least enlargement, the linear split, growth at the root), worked out on plain
// memory. A tree built from a collection has this shape entry for entry, so the
// forms of the tree that store node objects can make each node once, with its final
// entries, instead of moving entries between kernel objects at every split, and the
// form kept in one buffer can write its buffer once.
#pragma once

#include <cstdint>
#include <vector>

#include "gnxgraphics/coord.h"

namespace gnx::geoindex {

class TInsertionPlan {
 public:
  struct TNode {
    bool m_Leaf = true;
    int32_t m_Parent = -1;  // node index; -1 for the root
    int32_t m_Count = 0;
  };

  int32_t NodeCount() const { return static_cast<int32_t>(m_Nodes.size()); }
  const TNode& Node(int32_t k) const { return m_Nodes[static_cast<size_t>(k)]; }
  // Node k's entries, in slot order: the rectangle (a leaf entry's is its item's, an
  // inner entry's the key rectangle the insertions left) and what it holds (a leaf:
  // the item's index in the input; an inner node: the child's node index).
  const TRect* Rects(int32_t k) const { return &m_Rects[Offset(k)]; }
  const int32_t* Targets(int32_t k) const { return &m_Targets[Offset(k)]; }
  int32_t Root() const { return m_Root; }  // -1 when nothing was added

 private:
  friend class CPlanner;
  size_t Offset(int32_t k) const { return static_cast<size_t>(k) * m_Stride; }

  std::vector<TNode> m_Nodes;
  // width + 1 slots per node, side by side: a descent reads one run per node.
  std::vector<TRect> m_Rects;
  std::vector<int32_t> m_Targets;
  size_t m_Stride = 0;
  int32_t m_Root = -1;
};

// The steps the insertions make, in their order, for a form of the tree whose storage
// places each block as it is taken and released: that form follows the steps to know
// where each block of the finished tree lies. Each step is told once it is made.
class TPlanSteps {
 public:
  virtual ~TPlanSteps() = default;
  // Node k was made (nodes are numbered in the order they are made).
  virtual void NodeMade(int32_t k, bool leaf) = 0;
  // Node k took an entry after its last one.
  virtual void EntryAdded(int32_t k) = 0;
  // Node k let go of the entry in slot; the entries after it moved one slot down.
  virtual void EntryRemoved(int32_t k, int32_t slot) = 0;
};

// The tree of width width (2..256) after rects[0], rects[1], ... were added to an
// empty tree in that order, each as CGeoIndex::Append adds a record: the leaf by least
// enlargement from the root, the rectangle carried up until an ancestor already
// encloses it (a leaf carries the new rectangle, an inner node its whole rectangle),
// and a node of width + 1 entries split linearly, a split root growing a new root.
// An entry that a split moves joins the new node before it leaves the old one. steps,
// when given, is told every step.
TInsertionPlan PlanInsertions(const TRect* rects, size_t count, int32_t width, TPlanSteps* steps = nullptr);

}  // namespace gnx::geoindex
