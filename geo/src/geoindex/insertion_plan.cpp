/*
 * Works out the shape of an R-tree in flat arrays by replaying the insertions one after another.
 * PlanInsertions feeds each rectangle to a CPlanner, which descends to a leaf and appends there.
 * The append either carries the rectangle up through the parents or splits the node, and a split
 * appends the new sibling to the parent, so an overflow climbs by mutual recursion until a node
 * has room. Nodes refer to each other by index, because making a node may move the arrays.
 */
#include "geoindex/insertion_plan.h"

#include "geoindex/linear_split.h"
#include "geoindex/rect_ops.h"

namespace gnx::geoindex {

// The insertions, step for step as the node objects make them (see CGeoNode's
// ChooseLeaf, AppendKey and Split).
class CPlanner {
 public:
  CPlanner(TInsertionPlan& plan, int32_t width, size_t count, TPlanSteps* steps)
      : m_Plan(plan), m_Width(width), m_Steps(steps) {
    // The spare slot holds the overflowing entry until the split: width 4 gives 5 slots a node.
    m_Plan.m_Stride = static_cast<size_t>(width) + 1;
    // Only a first reservation (100 rectangles reserve 29 nodes); the arrays grow past it when
    // needed.
    const size_t nodes = count / 4 + 4;
    m_Plan.m_Nodes.reserve(nodes);
    m_Plan.m_Rects.reserve(nodes * m_Plan.m_Stride);
    m_Plan.m_Targets.reserve(nodes * m_Plan.m_Stride);
  }

  void Add(const TRect& rect, int32_t item) {
    if (m_Plan.m_Root < 0) m_Plan.m_Root = NewNode(true);
    int32_t node = m_Plan.m_Root;
    while (!Node(node).m_Leaf) node = Targets(node)[LeastEnlargement(Rects(node), Node(node).m_Count, rect)];
    AppendKey(node, rect, item);
  }

 private:
  TInsertionPlan::TNode& Node(int32_t k) { return m_Plan.m_Nodes[static_cast<size_t>(k)]; }
  TRect* Rects(int32_t k) { return &m_Plan.m_Rects[m_Plan.Offset(k)]; }
  int32_t* Targets(int32_t k) { return &m_Plan.m_Targets[m_Plan.Offset(k)]; }

  int32_t NewNode(bool leaf) {
    m_Plan.m_Nodes.emplace_back();
    m_Plan.m_Nodes.back().m_Leaf = leaf;
    m_Plan.m_Rects.resize(m_Plan.m_Nodes.size() * m_Plan.m_Stride);
    m_Plan.m_Targets.resize(m_Plan.m_Nodes.size() * m_Plan.m_Stride);
    const auto k = static_cast<int32_t>(m_Plan.m_Nodes.size() - 1);
    if (m_Steps) m_Steps->NodeMade(k, leaf);
    return k;
  }

  void Push(int32_t node, const TRect& rect, int32_t target) {
    const int32_t at = Node(node).m_Count++;
    Rects(node)[at] = rect;
    Targets(node)[at] = target;
    // A child moved to a sibling gets its new parent here, so Erase leaves m_Parent alone.
    if (!Node(node).m_Leaf) Node(target).m_Parent = node;
    if (m_Steps) m_Steps->EntryAdded(node);
  }

  void Erase(int32_t node, int32_t at) {
    TRect* rects = Rects(node);
    int32_t* targets = Targets(node);
    const int32_t count = --Node(node).m_Count;
    for (int32_t i = at; i < count; ++i) {
      rects[i] = rects[i + 1];
      targets[i] = targets[i + 1];
    }
    if (m_Steps) m_Steps->EntryRemoved(node, at);
  }

  // The slot of child in parent; -1 when it holds none.
  int32_t SlotOf(int32_t parent, int32_t child) {
    const int32_t* targets = Targets(parent);
    for (int32_t i = 0; i < Node(parent).m_Count; ++i)
      if (targets[i] == child) return i;
    return -1;
  }

  TRect Extent(int32_t node) {
    TRect all = EmptyRect();
    const TRect* rects = Rects(node);
    for (int32_t i = 0; i < Node(node).m_Count; ++i) all = Union(all, rects[i]);
    return all;
  }

  void AppendKey(int32_t node, const TRect& rect, int32_t target) {
    const int32_t before = Node(node).m_Count;
    Push(node, rect, target);
    // With width 4, the fifth entry finds before == 4 and splits the node.
    if (before >= m_Width) {
      Split(node);
      return;
    }
    const bool leaf = Node(node).m_Leaf;
    TRect r = rect;
    int32_t child = node;
    int32_t parent = Node(node).m_Parent;
    while (parent >= 0) {
      const int32_t at = SlotOf(parent, child);
      if (at < 0) break;
      if (!leaf) r = Extent(child);
      TRect& key = Rects(parent)[at];
      const TRect grown = Union(key, r);
      if (SameRect(grown, key)) break;
      key = grown;
      child = parent;
      parent = Node(child).m_Parent;
    }
  }

  void Split(int32_t node) {
    const bool wasRoot = Node(node).m_Parent < 0;
    int32_t parent = 0, slot = 0;
    if (wasRoot) {
      parent = NewNode(false);
      // The old root takes slot 0 of the new one, which is what slot already says.
      Push(parent, Extent(node), node);
      m_Plan.m_Root = parent;
    } else {
      parent = Node(node).m_Parent;
      slot = SlotOf(parent, node);
      if (slot < 0) return;
    }
    TRect extent = Rects(parent)[slot];
    // The parent's key does not cover the entry just appended yet; a new root's key does.
    if (!wasRoot) extent = Union(extent, Rects(node)[Node(node).m_Count - 1]);
    m_Split.assign(Rects(node), Rects(node) + Node(node).m_Count);
    const TSplitPlan plan = PlanSplit(m_Split, extent, m_Width);
    const int32_t sibling = NewNode(Node(node).m_Leaf);
    for (size_t k = 0; k < plan.m_Moved.size(); ++k) {
      // The plan names slots before the split, and each Erase shifts later ones: for moves 3, 1, 4
      // the entries are taken from slots 3, 1, 2.
      const int32_t from = SlotAfterMoves(plan, k, plan.m_Moved[k]);
      const TRect r = Rects(node)[from];
      const int32_t t = Targets(node)[from];
      Push(sibling, r, t);
      Erase(node, from);
    }
    // Must precede AppendKey, which may split the parent and so move this entry out of slot.
    if (Node(node).m_Count > 0) Rects(parent)[slot] = Extent(node);
    AppendKey(parent, plan.m_Rect, sibling);
  }

  TInsertionPlan& m_Plan;
  const int32_t m_Width;
  TPlanSteps* const m_Steps;
  std::vector<TRect> m_Split;
};

TInsertionPlan PlanInsertions(const TRect* rects, size_t count, int32_t width, TPlanSteps* steps) {
  TInsertionPlan plan;
  CPlanner planner(plan, width, count, steps);
  // A leaf's target is thus the position in rects; with count 0 the root stays -1.
  for (size_t i = 0; i < count; ++i) planner.Add(rects[i], static_cast<int32_t>(i));
  return plan;
}

}  // namespace gnx::geoindex
