// Structural checks of a CBTreeIndex for the tests: distinct keys per element, order
// within and across leaves, linked children and owners, separators equal to the
// smallest key on their right, equal leaf depth, the leaf chain both ways and the
// fill limit outside the root. Collects the filed (object, position) pairs in order.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gnx/btree_index.h"
#include "gnx/btree_node.h"
#include "gnx/field.h"
#include "gnx/ptr.h"

namespace gnx::testing {

class BTreeIndexProbe {
 public:
  using TFiled = std::vector<std::pair<CAnyObject*, int32_t>>;
  // The sign of (key of a − key of b); by default through the index's field.
  using TCompare = std::function<int(CAnyObject* a, CAnyObject* b)>;

  // Empty when every invariant holds, else what broke. filed gets every element in
  // key order, a key buffer's objects in their order. A long run may give a compare
  // that reads the keys directly (it must order as the field does).
  static std::string Check(CBTreeIndex& index, TFiled* filed = nullptr, TCompare compare = nullptr) {
    BTreeIndexProbe probe(index);
    probe.m_Compare = std::move(compare);
    probe.m_Filed = filed;
    if (filed) filed->clear();
    CBTreeNode* root = index.GetRoot();
    if (!root) return "";
    if (!root->GetOwner().IsEqual(&index)) return "the root's owner is not the index";
    probe.Walk(root, 0, nullptr, nullptr);
    if (!probe.m_Why.empty()) return probe.m_Why;
    if (probe.m_LastLeaf && probe.m_LastLeaf->GetRightLeaf()) return "the last leaf has a right neighbour";
    return "";
  }

 private:
  explicit BTreeIndexProbe(CBTreeIndex& index) : m_Index(index), m_Field(index.GetKeyField()) {}

  // Sign of (value of a − value of b).
  int Compare(CAnyObject* a, CAnyObject* b) {
    if (m_Compare) return m_Compare(a, b);
    CAnyPtr value;
    m_Field->GetField(a, value);
    return m_Field->CompareField(b, static_cast<CAnyDomain*>(value.DoGetInstance()));
  }
  void Fail(const std::string& why) {
    if (m_Why.empty()) m_Why = why;
  }

  // Every key under node lies in [low, high) (a null bound is open).
  void Walk(CBTreeNode* node, int depth, CAnyObject* low, CAnyObject* high) {
    if (!m_Why.empty()) return;
    const bool isRoot = node == m_Index.GetRoot();
    const uint32_t n = node->GetCount();
    if (!isRoot && n > m_Index.GetWidth()) return Fail("more items than the width outside the root");
    if (node->IsLeaf()) return Leaf(static_cast<CBTreeLeaf*>(node), depth, low, high);
    if (n == 0) return Fail("an inner node without items");
    for (uint32_t i = 0; i < n && m_Why.empty(); ++i) {
      CBNodeKey* item = node->NodeItem(i);
      CAnyObject* key = node->GetKey(item);
      CBTreeNode* left = CBTreeNode::NodeOf(item->m_Left);
      CBTreeNode* right = CBTreeNode::NodeOf(item->m_Right);
      if (!key || !left || !right) return Fail("an item with an empty reference");
      if (i > 0 && Compare(node->GetKey(node->NodeItem(i - 1)), key) >= 0) return Fail("separators out of order");
      if (i + 1 < n && !(item->m_Right == CBTreeNode::NodeOf(node->NodeItem(i + 1)->m_Left)))
        return Fail("an item's right child is not the next item's left");
      for (CBTreeNode* child : {left, right})
        if (!child->GetOwner().IsEqual(node)) return Fail("a child's owner is not its parent");
      CAnyObject* smallest = right->GetLeftmost(false);
      if (!smallest || Compare(smallest, key) != 0) return Fail("a separator is not the smallest key on its right");
      if (i == 0) Walk(left, depth + 1, low, key);
      CAnyObject* next = i + 1 < n ? node->GetKey(node->NodeItem(i + 1)) : high;
      Walk(right, depth + 1, key, next);
    }
  }

  void Leaf(CBTreeLeaf* leaf, int depth, CAnyObject* low, CAnyObject* high) {
    if (m_LeafDepth < 0) m_LeafDepth = depth;
    if (depth != m_LeafDepth) return Fail("leaves at different depths");
    const bool isRoot = leaf == m_Index.GetRoot();
    if (!isRoot && leaf->GetCount() == 0) return Fail("an empty leaf outside the root");
    if (leaf->GetLeftLeaf() != m_LastLeaf) return Fail("a leaf's left neighbour is not the leaf before it");
    if (m_LastLeaf && m_LastLeaf->GetRightLeaf() != leaf) return Fail("a leaf's right neighbour is not the next leaf");
    m_LastLeaf = leaf;
    for (uint32_t i = 0; i < leaf->GetCount(); ++i) {
      CBLeafKey* element = leaf->Element(i);
      CAnyObject* key = leaf->GetKey(element);
      if (!key) return Fail("an element without a key");
      if (m_LastKey && Compare(m_LastKey, key) >= 0) return Fail("elements out of order or a key filed twice");
      if (low && Compare(key, low) < 0) return Fail("a key below its subtree's separator");
      if (high && Compare(key, high) >= 0) return Fail("a key at or above the next separator");
      m_LastKey = key;
      if (element->m_Position == CBLeafKey::kKeyBuffer) {
        auto* buffer = dynamic_cast<CKeyBuffer*>(CBTreeNode::Target(element->m_Object));
        if (!buffer || buffer->GetCount() < 2) return Fail("a key buffer of fewer than two objects");
        for (uint32_t k = 0; k < buffer->GetCount(); ++k) {
          CBLeafKey* inner = buffer->Element(k);
          CAnyObject* object = CBTreeNode::Target(inner->m_Object);
          if (!object || inner->m_Position < 0) return Fail("a key buffer element without object or position");
          if (Compare(object, key) != 0) return Fail("a key buffer holding two values");
          if (m_Filed) m_Filed->push_back({object, inner->m_Position});
        }
      } else {
        if (element->m_Position < 0) return Fail("an element without a position");
        if (m_Filed) m_Filed->push_back({key, element->m_Position});
      }
    }
  }

  CBTreeIndex& m_Index;
  CField* m_Field;
  TFiled* m_Filed = nullptr;
  TCompare m_Compare;
  CBTreeLeaf* m_LastLeaf = nullptr;
  CAnyObject* m_LastKey = nullptr;
  int m_LeafDepth = -1;
  std::string m_Why;
};

}  // namespace gnx::testing
