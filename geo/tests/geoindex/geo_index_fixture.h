// Test support of the spatial index: an invariant checker over the whole tree and a
// brute-force model of (record, position) that a seeded generator drives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gnx/client.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_index_ex.h"
#include "gnxgeo/geo_index_new.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/polygon.h"

namespace gnx::testing {

// A rectangle as an indexed geometry: a point when it has no extent, else a polygon.
inline CGeoType* MakeGeometry(const TRect& r) {
  if (r.MinX == r.MaxX && r.MinY == r.MaxY) return new CGeoPoint(r.MinX, r.MinY);
  auto* polygon = new CPolygon;
  polygon->FromRect(r.MinX, r.MinY, r.MaxX, r.MaxY);
  return polygon;
}

inline TRect RectOf(CGeoType* g) {
  TRect r;
  g->GetMbr(r);
  return r;
}

// A result collection that raises the kernel's error on its second record, as a read
// of a damaged record does during a search.
class TRaisingResult : public CAnyPtrArray {
 public:
  CAnyObject* DoAppend(CAnyObject* object) override {
    if (GetCount() == 1) CClient::RaiseException(nullptr, u"internal.test.damaged", u"damaged record");
    return CAnyPtrArray::DoAppend(object);
  }
};

// What the invariant checker needs of a tree form: its nodes, their keys and owners.
struct GeoIndexView {
  using Node = CGeoNode*;
  CGeoIndex* m_Index;
  static bool IsNone(Node n) { return n == nullptr; }
  Node Root() { return m_Index->GetRoot(); }
  bool RootOwnedByIndex() { return CGeoNode::Target(Root()->GetOwner()) == m_Index; }
  int32_t Width() { return m_Index->GetWidth(); }
  int32_t Count(Node n) { return n->GetCount(); }
  bool IsLeaf(Node n) { return n->IsLeaf(); }
  Node Child(Node n, int32_t i) { return dynamic_cast<CGeoNode*>(CGeoNode::Target(n->NodeKey(i)->m_Child)); }
  TRect KeyRect(Node n, int32_t i) {
    const CNodeKey* k = n->NodeKey(i);
    return TRect(k->MinX, k->MinY, k->MaxX, k->MaxY);
  }
  bool NodeRect(Node n, TRect& r) { return n->CalculateMbr(m_Index, r); }
  bool OwnedBy(Node child, Node parent) { return CGeoNode::Target(child->GetOwner()) == parent; }
};

// Walks the tree and reports the first broken rule: root rules, fill, enclosure, equal
// leaf depth, owner links, entry count.
template <class View>
class BasicTreeChecker {
 public:
  using Node = typename View::Node;
  explicit BasicTreeChecker(View view) : m_View(view) {}

  // "" when every rule holds; entries receives the number of leaf entries.
  std::string Check(uint32_t& entries) {
    entries = 0;
    m_LeafDepth = -1;
    Node root = m_View.Root();
    if (View::IsNone(root)) return "";
    if (!m_View.RootOwnedByIndex()) return "root owner";
    const int32_t w = m_View.Width(), n = m_View.Count(root);
    if (m_View.IsLeaf(root) ? n > w : n < 2 || n > w) return "root count " + std::to_string(n);
    return Walk(root, 0, entries);
  }

  int32_t Height() const { return m_LeafDepth + 1; }

 private:
  std::string Walk(Node node, int32_t depth, uint32_t& entries) {
    const int32_t w = m_View.Width(), least = (w + 1) >> 1, n = m_View.Count(node);
    if (depth > 0 && (n < least || n > w)) return "fill " + std::to_string(n) + " at depth " + std::to_string(depth);
    if (m_View.IsLeaf(node)) {
      if (m_LeafDepth < 0) m_LeafDepth = depth;
      if (m_LeafDepth != depth) return "leaf depth";
      entries += static_cast<uint32_t>(n);
      return "";
    }
    bool leaves = false;
    for (int32_t i = 0; i < n; ++i) {
      Node child = m_View.Child(node, i);
      if (View::IsNone(child)) return "missing child";
      if (i == 0) leaves = m_View.IsLeaf(child);
      if (m_View.IsLeaf(child) != leaves) return "mixed kinds";
      if (!m_View.OwnedBy(child, node)) return "owner link";
      const TRect key = m_View.KeyRect(node, i);
      TRect inner;
      if (m_View.NodeRect(child, inner) &&
          !(inner.MinX >= key.MinX && inner.MinY >= key.MinY && inner.MaxX <= key.MaxX && inner.MaxY <= key.MaxY))
        return "enclosure";
      std::string problem = Walk(child, depth + 1, entries);
      if (!problem.empty()) return problem;
    }
    return "";
  }

  View m_View;
  int32_t m_LeafDepth = -1;
};

class TreeChecker : public BasicTreeChecker<GeoIndexView> {
 public:
  explicit TreeChecker(CGeoIndex* index) : BasicTreeChecker(GeoIndexView{index}) {}
};

// The buffer-kept tree: nodes are offsets, -1 is none.
struct GeoIndexExView {
  using Node = int32_t;
  CGeoIndexEx* m_Index;
  static bool IsNone(Node n) { return n == CGeoIndexEx::kNone; }
  Node Root() { return m_Index->GetRoot(); }
  bool RootOwnedByIndex() { return m_Index->GetNodeOwner(Root()) == CGeoIndexEx::kNone; }
  int32_t Width() { return m_Index->GetWidth(); }
  int32_t Count(Node n) { return m_Index->GetKeysCount(n); }
  bool IsLeaf(Node n) { return m_Index->IsLeafNode(n); }
  Node Child(Node n, int32_t i) { return m_Index->GetInnerKey(m_Index->GetNodeKey(n, i)).m_Child; }
  TRect KeyRect(Node n, int32_t i) { return m_Index->GetInnerKey(m_Index->GetNodeKey(n, i)).GetRect(); }
  bool NodeRect(Node n, TRect& r) {
    CNodeKeyEx key;
    if (!m_Index->CalculateMbr(n, &key)) return false;
    r = key.GetRect();
    return true;
  }
  bool OwnedBy(Node child, Node parent) { return m_Index->GetNodeOwner(child) == parent; }
};
using ExTreeChecker = BasicTreeChecker<GeoIndexExView>;

// The tree whose leaves keep their rectangles.
struct GeoIndexNewView {
  using Node = CGeoNodeNew*;
  CGeoIndexNew* m_Index;
  static bool IsNone(Node n) { return n == nullptr; }
  Node Root() { return m_Index->GetRoot(); }
  bool RootOwnedByIndex() { return Root()->GetOwner().IsEqual(m_Index); }
  int32_t Width() { return m_Index->GetWidth(); }
  int32_t Count(Node n) { return n->GetCount(); }
  bool IsLeaf(Node n) { return n->IsLeaf(); }
  Node Child(Node n, int32_t i) {
    CNodeKeyNew* key = n->NodeKey(i);
    return key->m_Child.IsExist() ? dynamic_cast<CGeoNodeNew*>(key->m_Child.DoGetInstance(nullptr, false)) : nullptr;
  }
  TRect KeyRect(Node n, int32_t i) { return n->GetMbr(i); }
  bool NodeRect(Node n, TRect& r) {
    if (n->GetCount() == 0) return false;
    CNodeKeyNew key;
    n->CalculateMbr(&key);
    r = key.GetRect();
    return true;
  }
  bool OwnedBy(Node child, Node parent) { return child->GetOwner().IsEqual(parent); }
};
using NewTreeChecker = BasicTreeChecker<GeoIndexNewView>;

// Random rectangles of every kind the index must take: points, rectangles, copies of
// one another, rectangles inside others, rectangles at the coordinate limits.
class RectGenerator {
 public:
  explicit RectGenerator(uint32_t seed) : m_Random(seed) {}

  TRect Next() {
    std::uniform_int_distribution<int> kind(0, 9), coord(-32768, 32767), size(0, 2000);
    TRect r;
    switch (kind(m_Random)) {
      case 0:
      case 1: {  // a point
        const auto x = static_cast<TCoord>(coord(m_Random)), y = static_cast<TCoord>(coord(m_Random));
        r = TRect(x, y, x, y);
        break;
      }
      case 2:  // the same as an earlier one
        if (!m_Made.empty()) {
          r = m_Made[std::uniform_int_distribution<size_t>(0, m_Made.size() - 1)(m_Random)];
          break;
        }
        [[fallthrough]];
      case 3:  // inside an earlier one
        if (!m_Made.empty()) {
          const TRect& o = m_Made[std::uniform_int_distribution<size_t>(0, m_Made.size() - 1)(m_Random)];
          const int x1 = std::uniform_int_distribution<int>(o.MinX, o.MaxX)(m_Random);
          const int y1 = std::uniform_int_distribution<int>(o.MinY, o.MaxY)(m_Random);
          r = TRect(static_cast<TCoord>(x1), static_cast<TCoord>(y1),
                    static_cast<TCoord>(std::uniform_int_distribution<int>(x1, o.MaxX)(m_Random)),
                    static_cast<TCoord>(std::uniform_int_distribution<int>(y1, o.MaxY)(m_Random)));
          break;
        }
        [[fallthrough]];
      case 4: {  // at the limits
        const bool low = coord(m_Random) < 0;
        const int s = size(m_Random);
        r = low ? TRect(-32768, -32768, static_cast<TCoord>(-32768 + s), static_cast<TCoord>(-32768 + s))
                : TRect(static_cast<TCoord>(32767 - s), static_cast<TCoord>(32767 - s), 32767, 32767);
        break;
      }
      default: {
        const int x = coord(m_Random), y = coord(m_Random);
        r = TRect(static_cast<TCoord>(x), static_cast<TCoord>(y),
                  static_cast<TCoord>(std::min(32767, x + size(m_Random))),
                  static_cast<TCoord>(std::min(32767, y + size(m_Random))));
      }
    }
    m_Made.push_back(r);
    return r;
  }

  std::mt19937& Random() { return m_Random; }

 private:
  std::mt19937 m_Random;
  std::vector<TRect> m_Made;
};

}  // namespace gnx::testing
