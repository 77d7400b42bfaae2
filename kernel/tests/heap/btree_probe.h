// Structural checks of a CBTreeEx for the tests: fill limits, separators, parent
// links, equal leaf depth and the leaf chain.
#pragma once

#include <string>
#include <vector>

#include "gnx/btree_ex.h"
#include "gnx/handle.h"

namespace gnx {

// Walks the tree depth first from left to right with one State for the whole walk, so that each
// leaf and key can be compared with the one before it. The first broken rule ends the walk, and
// its text becomes the result of Check.
struct CBTreeExProbe {
  using T = CBTreeEx;

  // Empty string when every invariant holds, else what broke. Fills values with the
  // tree's values in leaf-chain order.
  static std::string Check(const CBTreeEx& tree, std::vector<uint32_t>* values = nullptr,
                           size_t* count = nullptr) {
    State st;
    st.out = values;
    if (values) values->clear();
    if (tree.m_Root) {
      if (tree.m_Root->parent) return "root has a parent";
      Walk(tree, tree.m_Root, 0, st);
      if (!st.why.empty()) return st.why;
      // After the walk lastLeaf is the rightmost leaf, so nothing may follow it in the chain.
      if (st.lastLeaf && st.lastLeaf->next) return "leaf chain runs past the last leaf";
    }
    // Reached only when the tree is sound; after a failure count keeps its old value and values
    // may hold a part.
    if (count) *count = st.count;
    return "";
  }

  static uint32_t Smallest(const CBTreeEx& tree, const T::THead* n) { return tree.SmallestUnder(n); }

 private:
  // haveKey tells "no key yet" from a stored key 0, and leafDepth stays at -1 until the first leaf
  // sets the depth for the others.
  struct State {
    std::vector<uint32_t>* out = nullptr;
    const T::TLeaf* lastLeaf = nullptr;
    bool haveKey = false;
    uint32_t lastKey = 0;
    size_t count = 0;
    int leafDepth = -1;
    std::string why;
  };

  static void Walk(const CBTreeEx& tree, const T::THead* n, int depth, State& st) {
    if (!st.why.empty()) return;
    bool isRoot = n == tree.m_Root;
    if (n->count > T::kMaxFill) { st.why = "more than 31 entries"; return; }
    if (n->isLeaf) {
      // Only a root leaf may be empty, which is how a drained tree looks.
      if (!isRoot && n->count == 0) { st.why = "empty leaf"; return; }
      if (st.leafDepth < 0) st.leafDepth = depth;
      if (st.leafDepth != depth) { st.why = "leaves at different depths"; return; }
      const T::TLeaf* leaf = reinterpret_cast<const T::TLeaf*>(n);
      // Checks the link in both directions; the first leaf must have a null prev.
      if (leaf->prev != st.lastLeaf || (st.lastLeaf && st.lastLeaf->next != leaf)) {
        st.why = "leaf chain broken";
        return;
      }
      st.lastLeaf = leaf;
      for (uint32_t i = 0; i < n->count; ++i) {
        uint32_t key = tree.KeyOf(leaf->values[i]);
        // lastKey carries over from the previous leaf, so the order is checked across leaf borders
        // too, and equal keys fail.
        if (st.haveKey && key <= st.lastKey) { st.why = "keys out of order"; return; }
        st.haveKey = true;
        st.lastKey = key;
        ++st.count;
        if (st.out) st.out->push_back(leaf->values[i]);
      }
      return;
    }
    const T::TNode* node = reinterpret_cast<const T::TNode*>(n);
    // A node with count keys has count + 1 children, hence the loop's upper bound.
    if (n->count == 0) { st.why = "internal node with one child"; return; }
    for (uint32_t i = 0; i <= n->count; ++i) {
      const T::THead* kid = T::Child(node, i);
      // A child between two keys is stored twice, as the right of one entry and the left of the
      // next; the last child has no entry after it.
      if (i > 0 && i < n->count && node->entries[i].left != node->entries[i - 1].right) {
        st.why = "entry children disagree";
        return;
      }
      if (kid->parent != node) { st.why = "parent link wrong"; return; }
      if (i > 0 && node->entries[i - 1].key != tree.SmallestUnder(kid)) {
        st.why = "separator is not the smallest key on its right";
        return;
      }
      Walk(tree, kid, depth + 1, st);
    }
  }
};

}  // namespace gnx
