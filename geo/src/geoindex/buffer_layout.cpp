/*
 * Replays tree-building steps on tables alone: new nodes and fresh keys advance one shared end
 * offset and removed keys are reused first, so the steps must arrive in order.
 */
#include "geoindex/buffer_layout.h"

#include "gnxgeo/geo_index_ex.h"

namespace gnx::geoindex {

TBufferLayout::TBufferLayout(int32_t width, size_t count) : m_Stride(static_cast<size_t>(width) + 1) {
  const size_t nodes = count / 4 + 4;
  m_Nodes.reserve(nodes);
  m_Keys.reserve(nodes * m_Stride);
}

void TBufferLayout::NodeMade(int32_t, bool leaf) {
  // The number k is not read: a node's number is its index here, so nodes must be announced in
  // ascending order from 0.
  m_Nodes.push_back({static_cast<int32_t>(m_End), 0, leaf});
  m_End += CGeoIndexEx::kNodeSize;
  m_Keys.resize(m_Nodes.size() * m_Stride, CGeoIndexEx::kNone);
}

void TBufferLayout::EntryAdded(int32_t k) {
  TNode& node = m_Nodes[static_cast<size_t>(k)];
  std::vector<int32_t>& free = node.m_Leaf ? m_FreeLeafKeys : m_FreeInnerKeys;
  int32_t key = 0;
  if (!free.empty()) {
    key = free.back();
    free.pop_back();
  } else {
    key = static_cast<int32_t>(m_End);
    m_End += node.m_Leaf ? CGeoIndexEx::kLeafKeySize : CGeoIndexEx::kNodeKeySize;
  }
  m_Keys[Slot(k, node.m_Count++)] = key;
}

void TBufferLayout::EntryRemoved(int32_t k, int32_t slot) {
  TNode& node = m_Nodes[static_cast<size_t>(k)];
  int32_t* keys = &m_Keys[Slot(k, 0)];
  const int32_t key = keys[slot];
  // Closing the gap keeps the slots in chain order, as KeyAt expects: removing slot 1 of 3 moves
  // slot 2 into 1.
  for (int32_t i = slot + 1; i < node.m_Count; ++i) keys[i - 1] = keys[i];
  --node.m_Count;
  (node.m_Leaf ? m_FreeLeafKeys : m_FreeInnerKeys).push_back(key);
}

}  // namespace gnx::geoindex
