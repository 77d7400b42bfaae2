// The kept copy of a CGeoIndexNew's nodes, for the queries into a filter or a plain
// array: each node a query reached, once, in one block of plain memory, its entries'
// rectangles beside their children's blocks (a leaf's: beside positions and records).
// A descent then reads no node object, calls no slot and resolves no reference; the
// records a leaf resolved are believed only under the reference cache's instance epoch
// they were resolved under. The copy is made under the nodes' change count and goes
// as soon as that count moves, so it never differs from the tree it answers for.
#include <algorithm>
#include <bit>

#include "geoindex/rect_ops.h"
#include "gnx/geo_index_new.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/reference_cache.h"

namespace gnx {

namespace {

// A block: the head, then count entries of the node's kind.
struct TKeptHead {
  uint32_t m_Count;
  uint32_t m_Leaf;
  // A leaf's: the instance epoch its records were resolved under; 0 for none.
  uint64_t m_Epoch;
};
struct TKeptInner {
  TRect m_Rect;
  uint32_t m_Kept;  // the child's block, 0 until a query reaches it
};
struct TKeptLeaf {
  TRect m_Rect;
  uint32_t m_Position;
  uint32_t m_Unused;
  CAnyObject* m_Record;  // null until resolved under the head's epoch
};
static_assert(sizeof(TKeptHead) == 16 && sizeof(TKeptInner) == 12 && sizeof(TKeptLeaf) == 24);

// Blocks end below this, so that no offset passes 31 bits.
constexpr uint64_t kMostKept = 0x7FFFFFFF;
// Deeper nodes (a tree of width 2 over billions of entries) are searched as they are.
constexpr int32_t kDeepest = 64;
constexpr uint32_t kChunk = 64;

// The leaf tests of the three kinds of pass.
enum : uint32_t { kMeeting = 0, kEnclosed = 1, kApart = 2 };

// Meets, with every comparison made: no branch to mispredict per entry.
bool MeetsAtOnce(const TRect& a, const TRect& b) {
  return (a.MinX <= b.MaxX) & (b.MinX <= a.MaxX) & (a.MinY <= b.MaxY) & (b.MinY <= a.MaxY);
}

bool EnclosesAtOnce(const TRect& outer, const TRect& inner) {
  return (outer.MinX <= inner.MinX) & (outer.MinY <= inner.MinY) & (inner.MaxX <= outer.MaxX) &
         (inner.MaxY <= outer.MaxY);
}

TKeptHead* Head(CAnyMemoryBuffer& kept, uint32_t block) {
  return reinterpret_cast<TKeptHead*>(static_cast<uint8_t*>(kept.GetBuffer()) + block);
}
TKeptInner* Inner(CAnyMemoryBuffer& kept, uint32_t block) {
  return reinterpret_cast<TKeptInner*>(static_cast<uint8_t*>(kept.GetBuffer()) + block + sizeof(TKeptHead));
}
TKeptLeaf* Leaves(CAnyMemoryBuffer& kept, uint32_t block) {
  return reinterpret_cast<TKeptLeaf*>(static_cast<uint8_t*>(kept.GetBuffer()) + block + sizeof(TKeptHead));
}

// The first lines of a block a pass is about to enter.
void PrefetchBlock(const uint8_t* at) {
  __builtin_prefetch(at);
  __builtin_prefetch(at + 64);
  __builtin_prefetch(at + 128);
}

}  // namespace

// What one pass carries down: the window and its leaf test, the target, the slots
// from the root to the block being searched, the positions not yet handed to a filter
// and the instance epoch, read again after every call that may let an instance go.
struct CGeoIndexNew::TKeptPass {
  TRect m_Rect;
  uint32_t m_Test = kMeeting;
  CAnyPtrArray* m_Array = nullptr;  // null: into the filter
  uint64_t m_Epoch = 0;
  uint32_t m_Path[kDeepest];
  uint32_t m_Positions[kChunk];
  uint32_t m_PositionCount = 0;

  // The entries of rects[0..n) the leaf test takes, as bits.
  uint64_t Taken(const TKeptLeaf* leaves, uint32_t n) const {
    uint64_t taken = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const TRect& r = leaves[i].m_Rect;
      const bool take = m_Test == kMeeting    ? MeetsAtOnce(m_Rect, r)
                        : m_Test == kEnclosed ? EnclosesAtOnce(m_Rect, r)
                                              : !MeetsAtOnce(m_Rect, r);
      taken |= uint64_t(take) << i;
    }
    return taken;
  }
};

void CGeoIndexNew::ForgetKept() {
  m_KeptRoot = 0;
  if (m_Kept.GetSize() != 0) m_Kept.Clear();
}

CGeoNodeNew* CGeoIndexNew::NodeAt(const uint32_t* path, int32_t depth) {
  CGeoNodeNew* node = GetRoot();
  for (int32_t d = 0; d < depth && node; ++d) {
    if (node->IsLeaf() || path[d] >= static_cast<uint32_t>(node->GetCount())) return nullptr;
    node = node->GetChildNode(path[d]);
  }
  return node;
}

uint32_t CGeoIndexNew::KeepNode(CGeoNodeNew* node) {
  // Growing the block may run a heap pass: the node is held meanwhile.
  CPtr<CGeoNodeNew> hold(node);
  const uint32_t count = static_cast<uint32_t>(std::max(node->GetCount(), 0));
  const bool leaf = node->IsLeaf();
  // Block 0 is none: the first block starts after an unused head. Blocks stay 8-byte
  // aligned.
  const uint32_t at = std::max<uint32_t>(m_Kept.GetSize(), sizeof(TKeptHead));
  const uint64_t entries = leaf ? uint64_t(count) * sizeof(TKeptLeaf) : (uint64_t(count) * sizeof(TKeptInner) + 7) / 8 * 8;
  const uint64_t end = uint64_t(at) + sizeof(TKeptHead) + entries;
  if (end > kMostKept) return 0;
  if (m_Kept.GetLimit() < end) m_Kept.Reserve(static_cast<uint32_t>(std::max<uint64_t>(end + end / 2, 4096)));
  m_Kept.Resize(static_cast<uint32_t>(end), true);
  if (m_Kept.GetSize() != end) return 0;
  *Head(m_Kept, at) = {count, leaf ? 1u : 0u, 0};
  if (leaf) {
    auto* from = static_cast<CGeoLeafNew*>(node);
    TKeptLeaf* to = Leaves(m_Kept, at);
    for (uint32_t i = 0; i < count; ++i) {
      const CLeafKeyNew* key = from->LeafKey(i);
      to[i] = {key->GetRect(), key->m_Position, 0, nullptr};
    }
  } else {
    TKeptInner* to = Inner(m_Kept, at);
    for (uint32_t i = 0; i < count; ++i) to[i] = {node->NodeKey(i)->GetRect(), 0};
  }
  return at;
}

void CGeoIndexNew::SearchKept(const TRect& rect) {
  if (m_KeptChanges != CGeoNodeNew::ChangeCount()) {
    ForgetKept();
    m_KeptChanges = CGeoNodeNew::ChangeCount();
  }
  TKeptPass pass;
  pass.m_Rect = rect;
  pass.m_Test = AcceptsMeeting() ? kMeeting : DescendsEverything() ? kApart : kEnclosed;
  pass.m_Array = HandsOverPositions() ? nullptr : m_ResultArray;
  if (m_KeptRoot == 0) {
    CGeoNodeNew* root = GetRoot();
    if (!root) return;
    m_KeptRoot = KeepNode(root);
    if (m_KeptRoot == 0) {
      if ((root = GetRoot())) root->Search(this, rect);
      return;
    }
  }
  pass.m_Epoch = CReferenceCache::InstanceEpoch();
  SearchKeptBlock(m_KeptRoot, pass, 0);
  if (pass.m_PositionCount > 0) HandOverPositions(pass.m_Positions, pass.m_PositionCount);
}

bool CGeoIndexNew::SearchKeptBlock(uint32_t block, TKeptPass& pass, int32_t depth) {
  // m_Kept grows as nodes are reached and may move when it does: entries are looked
  // up by offset after every call. Entries are tested a chunk at a time without a
  // branch per entry, then only the ones taken are visited, in slot order.
  const uint64_t changes = m_KeptChanges;
  const TKeptHead head = *Head(m_Kept, block);
  if (!head.m_Leaf) {
    for (uint32_t first = 0; first < head.m_Count; first += kChunk) {
      const uint32_t n = std::min(head.m_Count - first, kChunk);
      const TKeptInner* entries = Inner(m_Kept, block) + first;
      uint64_t taken = 0;
      if (pass.m_Test == kApart)
        taken = n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
      else
        for (uint32_t i = 0; i < n; ++i) taken |= uint64_t(MeetsAtOnce(entries[i].m_Rect, pass.m_Rect)) << i;
      // The children to enter are asked for first, so that their misses overlap.
      for (uint64_t m = taken; m != 0; m &= m - 1)
        if (const uint32_t child = entries[std::countr_zero(m)].m_Kept)
          PrefetchBlock(static_cast<const uint8_t*>(m_Kept.GetBuffer()) + child);
      for (uint64_t m = taken; m != 0; m &= m - 1) {
        const uint32_t i = first + static_cast<uint32_t>(std::countr_zero(m));
        uint32_t child = Inner(m_Kept, block)[i].m_Kept;
        if (child == 0) {
          if (depth + 1 >= kDeepest) {
            CGeoNodeNew* parent = NodeAt(pass.m_Path, depth);
            if (CGeoNodeNew* node = parent ? parent->GetChildNode(i) : nullptr) node->Search(this, pass.m_Rect);
            if (CGeoNodeNew::ChangeCount() != changes) return false;
            pass.m_Epoch = CReferenceCache::InstanceEpoch();
            continue;
          }
          pass.m_Path[depth] = i;
          CGeoNodeNew* node = NodeAt(pass.m_Path, depth + 1);
          if (node) child = KeepNode(node);
          if (CGeoNodeNew::ChangeCount() != changes) return false;
          pass.m_Epoch = CReferenceCache::InstanceEpoch();
          if (!node) continue;  // as the live pass, which skips an entry without a node
          if (child == 0) {
            // No memory for its block: this subtree is searched as it is.
            if ((node = NodeAt(pass.m_Path, depth + 1))) node->Search(this, pass.m_Rect);
            if (CGeoNodeNew::ChangeCount() != changes) return false;
            pass.m_Epoch = CReferenceCache::InstanceEpoch();
            continue;
          }
          Inner(m_Kept, block)[i].m_Kept = child;
        }
        pass.m_Path[depth] = i;
        if (!SearchKeptBlock(child, pass, depth + 1)) return false;
      }
    }
    return true;
  }
  for (uint32_t first = 0; first < head.m_Count; first += kChunk) {
    const uint32_t n = std::min(head.m_Count - first, kChunk);
    const uint64_t taken = pass.Taken(Leaves(m_Kept, block) + first, n);
    if (taken == 0) continue;
    if (!pass.m_Array) {
      // A filter takes positions only, in runs across leaves.
      const TKeptLeaf* leaves = Leaves(m_Kept, block) + first;
      for (uint64_t m = taken; m != 0; m &= m - 1) {
        pass.m_Positions[pass.m_PositionCount++] = leaves[std::countr_zero(m)].m_Position;
        if (pass.m_PositionCount == kChunk) {
          HandOverPositions(pass.m_Positions, kChunk);
          pass.m_PositionCount = 0;
          leaves = Leaves(m_Kept, block) + first;
        }
      }
      continue;
    }
    int32_t chosen[kChunk];
    int32_t k = 0;
    for (uint64_t m = taken; m != 0; m &= m - 1) chosen[k++] = static_cast<int32_t>(first) + std::countr_zero(m);
    if (!AppendKeptRecords(block, pass, depth, chosen, k)) return false;
  }
  return CGeoNodeNew::ChangeCount() == changes;
}

bool CGeoIndexNew::AppendKeptRecords(uint32_t block, TKeptPass& pass, int32_t depth, const int32_t* chosen,
                                     int32_t n) {
  // Room first: growing the array may run a heap pass that would void the records
  // resolved before it.
  CAnyPtrArray* batch = pass.m_Array;
  const uint32_t need = batch->GetCount() + static_cast<uint32_t>(n);
  if (batch->GetMemoryBuffer().GetLimit() < need * CAnyPtrArray::kSlotSize) {
    batch->Reserve(2 * need);
    pass.m_Epoch = CReferenceCache::InstanceEpoch();
  }
  TKeptHead* head = Head(m_Kept, block);
  TKeptLeaf* leaves = Leaves(m_Kept, block);
  if (head->m_Epoch != pass.m_Epoch) {
    // An instance left the cache since these records were resolved.
    for (uint32_t i = 0; i < head->m_Count; ++i) leaves[i].m_Record = nullptr;
    head->m_Epoch = pass.m_Epoch;
  }
  CAnyObject* objects[kChunk];
  int32_t m = 0;
  for (; m < n; ++m) {
    CAnyObject* record = leaves[chosen[m]].m_Record;
    if (!record) break;
    __builtin_prefetch(record, 1);
    objects[m] = record;
  }
  if (m < n) {
    // Some are not resolved: through the leaf itself, as the live pass does; they are
    // kept when no instance left the cache while they were resolved.
    CPtr<CGeoNodeNew> leaf(NodeAt(pass.m_Path, depth));
    if (!leaf.IsExist() || !leaf->IsLeaf()) return false;
    auto* from = static_cast<CGeoLeafNew*>(leaf.Get());
    const uint64_t epoch = CReferenceCache::InstanceEpoch();
    CAnyObject* resolved[kChunk];
    m = 0;
    for (int32_t k = 0; k < n; ++k) {
      resolved[k] = from->LeafKey(static_cast<uint32_t>(chosen[k]))->GetGeo();
      if (resolved[k]) {
        __builtin_prefetch(resolved[k], 1);
        objects[m++] = resolved[k];
      }
    }
    if (CReferenceCache::InstanceEpoch() != epoch) {
      for (int32_t k = 0; k < n; ++k) HandOver(from->LeafKey(static_cast<uint32_t>(chosen[k])));
      pass.m_Epoch = CReferenceCache::InstanceEpoch();
      return CGeoNodeNew::ChangeCount() == m_KeptChanges;
    }
    head = Head(m_Kept, block);
    leaves = Leaves(m_Kept, block);
    if (head->m_Epoch != epoch) {
      for (uint32_t i = 0; i < head->m_Count; ++i) leaves[i].m_Record = nullptr;
      head->m_Epoch = epoch;
    }
    for (int32_t k = 0; k < n; ++k) leaves[chosen[k]].m_Record = resolved[k];
  }
  batch->AppendObjects(objects, static_cast<uint32_t>(m));
  pass.m_Epoch = CReferenceCache::InstanceEpoch();
  return CGeoNodeNew::ChangeCount() == m_KeptChanges;
}

}  // namespace gnx
