#include "geoindex/insertion_plan.h"

#include "geoindex/linear_split.h"
#include "geoindex/rect_ops.h"

namespace gnx::geoindex {

namespace {

// The insertions, step for step as the node objects make them (see CGeoNode's
// ChooseLeaf, AppendKey and Split), with the nodes in one vector.
class CPlanner {
 public:
  CPlanner(TInsertionPlan& plan, int32_t width) : m_Plan(plan), m_Width(width) {}

  void Add(const TRect& rect, int32_t item) {
    if (m_Plan.m_Root < 0) m_Plan.m_Root = NewNode(true);
    int32_t node = m_Plan.m_Root;
    while (!Node(node).m_Leaf) {
      const TPlannedNode& inner = Node(node);
      node = inner.m_Targets[static_cast<size_t>(LeastEnlargement(inner.m_Rects, rect))];
    }
    AppendKey(node, rect, item);
  }

 private:
  TPlannedNode& Node(int32_t i) { return m_Plan.m_Nodes[static_cast<size_t>(i)]; }

  int32_t NewNode(bool leaf) {
    m_Plan.m_Nodes.emplace_back();
    TPlannedNode& node = m_Plan.m_Nodes.back();
    node.m_Leaf = leaf;
    node.m_Rects.reserve(static_cast<size_t>(m_Width) + 1);
    node.m_Targets.reserve(static_cast<size_t>(m_Width) + 1);
    return static_cast<int32_t>(m_Plan.m_Nodes.size() - 1);
  }

  void Push(int32_t node, const TRect& rect, int32_t target) {
    TPlannedNode& n = Node(node);
    n.m_Rects.push_back(rect);
    n.m_Targets.push_back(target);
    if (!n.m_Leaf) Node(target).m_Parent = node;
  }

  // The slot of child in parent; -1 when it holds none.
  int32_t SlotOf(int32_t parent, int32_t child) {
    const std::vector<int32_t>& targets = Node(parent).m_Targets;
    for (size_t i = 0; i < targets.size(); ++i)
      if (targets[i] == child) return static_cast<int32_t>(i);
    return -1;
  }

  TRect Extent(int32_t node) {
    TRect all = EmptyRect();
    for (const TRect& r : Node(node).m_Rects) all = Union(all, r);
    return all;
  }

  void AppendKey(int32_t node, const TRect& rect, int32_t target) {
    const size_t before = Node(node).m_Rects.size();
    Push(node, rect, target);
    if (before >= static_cast<size_t>(m_Width)) {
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
      TRect& key = Node(parent).m_Rects[static_cast<size_t>(at)];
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
      Push(parent, Extent(node), node);
      m_Plan.m_Root = parent;
    } else {
      parent = Node(node).m_Parent;
      slot = SlotOf(parent, node);
      if (slot < 0) return;
    }
    TRect extent = Node(parent).m_Rects[static_cast<size_t>(slot)];
    if (!wasRoot) extent = Union(extent, Node(node).m_Rects.back());
    const TSplitPlan plan = PlanSplit(Node(node).m_Rects, extent, m_Width);
    const int32_t sibling = NewNode(Node(node).m_Leaf);
    for (size_t k = 0; k < plan.m_Moved.size(); ++k) {
      const size_t from = static_cast<size_t>(SlotAfterMoves(plan, k, plan.m_Moved[k]));
      TPlannedNode& n = Node(node);
      const TRect r = n.m_Rects[from];
      const int32_t t = n.m_Targets[from];
      n.m_Rects.erase(n.m_Rects.begin() + static_cast<std::ptrdiff_t>(from));
      n.m_Targets.erase(n.m_Targets.begin() + static_cast<std::ptrdiff_t>(from));
      Push(sibling, r, t);
    }
    if (!Node(node).m_Rects.empty()) Node(parent).m_Rects[static_cast<size_t>(slot)] = Extent(node);
    AppendKey(parent, plan.m_Rect, sibling);
  }

  TInsertionPlan& m_Plan;
  const int32_t m_Width;
};

}  // namespace

TInsertionPlan PlanInsertions(const TRect* rects, size_t count, int32_t width) {
  TInsertionPlan plan;
  plan.m_Nodes.reserve(count / 4 + 4);
  CPlanner planner(plan, width);
  for (size_t i = 0; i < count; ++i) planner.Add(rects[i], static_cast<int32_t>(i));
  return plan;
}

}  // namespace gnx::geoindex
