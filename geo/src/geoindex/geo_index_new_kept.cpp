// The kept copy of a CGeoIndexNew's nodes, for the queries into a filter or a plain
// array: each node a query reached, once, in one block of plain memory, its entries'
// rectangles beside their children's blocks (a leaf's: beside positions and records).
// A descent then reads no node object, calls no slot and resolves no reference; the
// records a leaf resolved are believed only under the reference cache's instance epoch
// they were resolved under. The copy is made under the nodes' change count and goes
// as soon as that count moves, so it never differs from the tree it answers for.
#include <algorithm>
#include <bit>

#include "geoindex/rect_groups.h"
#include "geoindex/rect_ops.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/reference_cache.h"
#include "gnxgeo/geo_index_new.h"

namespace gnx {

using geoindex::EnclosedOf;
using geoindex::kGroup;
using geoindex::MeetingOf;
using geoindex::TGroup;
using geoindex::TWindow;

namespace {

// A block: the head, then the entries' rectangles in groups of 8 (what a pass reads of
// every entry), then per entry a 32-bit word: an inner entry's child block (0 until a
// query reaches it), a leaf entry's position; a leaf's block ends with its records
// (each null until resolved under the head's epoch). The groups and the words run to a
// multiple of 8 entries (the rest zero), so that a group is tested at once with no
// branch on the count; blocks are 8-byte aligned.
struct TKeptHead {
  uint32_t m_Count;
  uint16_t m_Leaf;
  // Every entry's rectangle is filled and lies within the one the parent's entry gives
  // the node.
  uint16_t m_Within;
  // A leaf's: the instance epoch its records were resolved under; 0 for none.
  uint64_t m_Epoch;
};
static_assert(sizeof(TKeptHead) == 16);

uint64_t Padded(uint64_t count) { return (count + kGroup - 1) / kGroup * kGroup; }

// Blocks end below this, so that no offset passes 31 bits.
constexpr uint64_t kMostKept = 0x7FFFFFFF;
// Deeper nodes (a tree of width 2 over billions of entries) are searched as they are.
constexpr int32_t kDeepest = 64;
constexpr uint32_t kChunk = 64;
// Hits waiting for their hand-over: two chunks, so that a chunk always fits.
constexpr uint32_t kWaiting = 2 * kChunk;

// The set bits of bits, without the library call that std::popcount is on a CPU of
// the base instruction set.
uint32_t BitCount(uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555u;
  bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<uint32_t>((bits * 0x0101010101010101u) >> 56);
}

// The bits of the first n (at most 64) of bits.
uint64_t FirstBits(uint32_t n) { return n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1; }

// The leaf tests of the three kinds of pass.
enum : uint32_t { kMeeting = 0, kEnclosed = 1, kApart = 2 };

TKeptHead* Head(CAnyMemoryBuffer& kept, uint32_t block) {
  return reinterpret_cast<TKeptHead*>(static_cast<uint8_t*>(kept.GetBuffer()) + block);
}
TGroup* Groups(CAnyMemoryBuffer& kept, uint32_t block) {
  return reinterpret_cast<TGroup*>(static_cast<uint8_t*>(kept.GetBuffer()) + block + sizeof(TKeptHead));
}
// The children's blocks of an inner block, the positions of a leaf's.
uint32_t* Words(CAnyMemoryBuffer& kept, uint32_t block, uint32_t count) {
  return reinterpret_cast<uint32_t*>(Groups(kept, block) + Padded(count) / kGroup);
}
CAnyObject** Records(CAnyMemoryBuffer& kept, uint32_t block, uint32_t count) {
  return reinterpret_cast<CAnyObject**>(Words(kept, block, count) + Padded(count));
}

// The first lines of a block a pass is about to enter (a leaf of 8: its records too).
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
  explicit TKeptPass(const TRect& rect) : m_Rect(rect), m_Window(rect) {}

  TRect m_Rect;
  TWindow m_Window;
  uint32_t m_Test = kMeeting;
  CAnyPtrArray* m_Array = nullptr;  // null: into the filter
  uint64_t m_Epoch = 0;
  uint32_t m_Path[kDeepest];
  // A filter's positions, or the records for the array, found under m_Epoch.
  uint32_t m_Positions[kWaiting];
  CAnyObject* m_Records[kWaiting];
  uint32_t m_Waiting = 0;

  // The first n (at most 64) entries of groups that meet the window, as bits.
  uint64_t Meeting(const TGroup* groups, uint32_t n) const {
    uint64_t taken = 0;
    for (uint32_t g = 0; g * kGroup < n; ++g) taken |= uint64_t(MeetingOf(groups[g], m_Window)) << (g * kGroup);
    return taken & FirstBits(n);
  }
  // The first n (at most 64) entries of groups that lie inside the window, as bits.
  uint64_t Enclosed(const TGroup* groups, uint32_t n) const {
    uint64_t inside = 0;
    for (uint32_t g = 0; g * kGroup < n; ++g) inside |= uint64_t(EnclosedOf(groups[g], m_Window)) << (g * kGroup);
    return inside & FirstBits(n);
  }
  // The same for the leaf test.
  uint64_t Taken(const TGroup* groups, uint32_t n) const {
    if (m_Test == kMeeting) return Meeting(groups, n);
    if (m_Test == kApart) return ~Meeting(groups, n) & FirstBits(n);
    uint64_t taken = 0;
    for (uint32_t g = 0; g * kGroup < n; ++g) taken |= uint64_t(EnclosedOf(groups[g], m_Window)) << (g * kGroup);
    return taken & FirstBits(n);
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

uint32_t CGeoIndexNew::KeepNode(CGeoNodeNew* node, const TRect* bound) {
  // Growing the block may run a heap pass: the node is held meanwhile.
  CPtr<CGeoNodeNew> hold(node);
  const uint32_t count = static_cast<uint32_t>(std::max(node->GetCount(), 0));
  const bool leaf = node->IsLeaf();
  // Block 0 is none: the first block starts after an unused head. Blocks stay 8-byte
  // aligned.
  const uint32_t at = std::max<uint32_t>(m_Kept.GetSize(), sizeof(TKeptHead));
  const uint64_t entries = Padded(count) * (sizeof(TGroup) / kGroup + 4) + (leaf ? uint64_t(count) * 8 : 0);
  const uint64_t end = uint64_t(at) + sizeof(TKeptHead) + entries;
  if (end > kMostKept) return 0;
  if (m_Kept.GetLimit() < end) m_Kept.Reserve(static_cast<uint32_t>(std::max<uint64_t>(end + end / 2, 4096)));
  m_Kept.Resize(static_cast<uint32_t>(end), true);
  if (m_Kept.GetSize() != end) return 0;
  *Head(m_Kept, at) = {count, uint16_t(leaf ? 1 : 0), uint16_t(bound ? 1 : 0), 0};
  TGroup* groups = Groups(m_Kept, at);
  uint32_t* words = Words(m_Kept, at, count);
  for (uint32_t i = 0; i < count; ++i) {
    const TRect r = leaf ? static_cast<CGeoLeafNew*>(node)->LeafKey(i)->GetRect() : node->NodeKey(i)->GetRect();
    if (bound && (r.MinX > r.MaxX || r.MinY > r.MaxY || !geoindex::Encloses(*bound, r))) Head(m_Kept, at)->m_Within = 0;
    TGroup& g = groups[i / kGroup];
    const uint32_t j = i % kGroup;
    g.m_MinX[j] = r.MinX, g.m_MinY[j] = r.MinY, g.m_MaxX[j] = r.MaxX, g.m_MaxY[j] = r.MaxY;
    if (leaf) words[i] = static_cast<CGeoLeafNew*>(node)->LeafKey(i)->m_Position;
  }
  return at;
}

void CGeoIndexNew::SearchKept(const TRect& rect) {
  if (m_KeptChanges != CGeoNodeNew::ChangeCount()) {
    ForgetKept();
    m_KeptChanges = CGeoNodeNew::ChangeCount();
  }
  TKeptPass pass(rect);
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
  HandOverWaiting(pass);
}

void CGeoIndexNew::HandOverWaiting(TKeptPass& pass) {
  if (pass.m_Waiting == 0) return;
  if (pass.m_Array) {
    pass.m_Array->AppendObjects(pass.m_Records, pass.m_Waiting);
    pass.m_Epoch = CReferenceCache::InstanceEpoch();
  } else {
    HandOverPositions(pass.m_Positions, pass.m_Waiting);
  }
  pass.m_Waiting = 0;
}

bool CGeoIndexNew::SearchKeptBlock(uint32_t block, TKeptPass& pass, int32_t depth, bool inside) {
  // m_Kept grows as nodes are reached and may move when it does: entries are looked
  // up by offset after every call. Entries are tested a chunk at a time without a
  // branch per entry, then only the ones taken are visited, in slot order.
  const uint64_t changes = m_KeptChanges;
  const TKeptHead head = *Head(m_Kept, block);
  // A window that holds the parent entry's rectangle meets, and holds, every entry of a
  // block that lies within it: the tests are left out there.
  const bool all = inside && head.m_Within;
  if (!head.m_Leaf) {
    for (uint32_t first = 0; first < head.m_Count; first += kChunk) {
      const uint32_t n = std::min(head.m_Count - first, kChunk);
      const TGroup* groups = Groups(m_Kept, block) + first / kGroup;
      const uint32_t* children = Words(m_Kept, block, head.m_Count) + first;
      const bool tested = pass.m_Test != kApart && !all;
      const uint64_t taken = tested ? pass.Meeting(groups, n) : FirstBits(n);
      const uint64_t enclosed = tested ? pass.Enclosed(groups, n) & taken : 0;
      // The children to enter are asked for first, so that their misses overlap.
      for (uint64_t m = taken; m != 0; m &= m - 1)
        if (const uint32_t child = children[std::countr_zero(m)])
          PrefetchBlock(static_cast<const uint8_t*>(m_Kept.GetBuffer()) + child);
      for (uint64_t m = taken; m != 0; m &= m - 1) {
        const uint32_t i = first + static_cast<uint32_t>(std::countr_zero(m));
        uint32_t child = Words(m_Kept, block, head.m_Count)[i];
        if (child == 0) {
          // What waits was found under the epoch, which what follows may move.
          HandOverWaiting(pass);
          if (depth + 1 >= kDeepest) {
            CGeoNodeNew* parent = NodeAt(pass.m_Path, depth);
            if (CGeoNodeNew* node = parent ? parent->GetChildNode(i) : nullptr) node->Search(this, pass.m_Rect);
            if (CGeoNodeNew::ChangeCount() != changes) return false;
            pass.m_Epoch = CReferenceCache::InstanceEpoch();
            continue;
          }
          pass.m_Path[depth] = i;
          CGeoNodeNew* node = NodeAt(pass.m_Path, depth + 1);
          const TGroup& g = Groups(m_Kept, block)[i / kGroup];
          const TRect bound(g.m_MinX[i % kGroup], g.m_MinY[i % kGroup], g.m_MaxX[i % kGroup], g.m_MaxY[i % kGroup]);
          if (node) child = KeepNode(node, &bound);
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
          Words(m_Kept, block, head.m_Count)[i] = child;
        }
        pass.m_Path[depth] = i;
        if (!SearchKeptBlock(child, pass, depth + 1, inside || ((enclosed >> (i - first)) & 1) != 0)) return false;
      }
    }
    return true;
  }
  for (uint32_t first = 0; first < head.m_Count; first += kChunk) {
    const uint32_t n = std::min(head.m_Count - first, kChunk);
    const uint64_t taken = all ? FirstBits(n) : pass.Taken(Groups(m_Kept, block) + first / kGroup, n);
    if (taken == 0) continue;
    if (!pass.m_Array) {
      // A filter takes positions only, in runs across leaves, gathered without a
      // branch per entry.
      if (pass.m_Waiting > kWaiting - kChunk) HandOverWaiting(pass);
      const uint32_t* positions = Words(m_Kept, block, head.m_Count) + first;
      uint32_t at = pass.m_Waiting;
      for (uint32_t g = 0; g < n; g += kGroup)
        for (uint32_t j = 0; j < kGroup; ++j) {
          pass.m_Positions[at] = positions[g + j];
          at += static_cast<uint32_t>(taken >> (g + j)) & 1;
        }
      pass.m_Waiting = at;
      continue;
    }
    if (!AppendKeptRecords(block, pass, depth, first, taken)) return false;
  }
  return CGeoNodeNew::ChangeCount() == changes;
}

bool CGeoIndexNew::AppendKeptRecords(uint32_t block, TKeptPass& pass, int32_t depth, uint32_t first,
                                     uint64_t taken) {
  const uint32_t n = BitCount(taken);
  if (pass.m_Waiting > kWaiting - kChunk) HandOverWaiting(pass);
  // Room first: growing the array may run a heap pass that would void the records
  // resolved before it (those waiting go in first, into the room made for them).
  CAnyPtrArray* batch = pass.m_Array;
  const uint32_t need = batch->GetCount() + pass.m_Waiting + n;
  if (batch->GetMemoryBuffer().GetLimit() < need * CAnyPtrArray::kSlotSize) {
    HandOverWaiting(pass);
    batch->Reserve(2 * need);
    pass.m_Epoch = CReferenceCache::InstanceEpoch();
  }
  TKeptHead* head = Head(m_Kept, block);
  CAnyObject** records = Records(m_Kept, block, head->m_Count);
  if (head->m_Epoch != pass.m_Epoch) {
    // An instance left the cache since these records were resolved.
    std::fill(records, records + head->m_Count, nullptr);
    head->m_Epoch = pass.m_Epoch;
  }
  uint32_t at = pass.m_Waiting;
  uint64_t m = taken;
  for (; m != 0; m &= m - 1) {
    CAnyObject* record = records[first + static_cast<uint32_t>(std::countr_zero(m))];
    if (!record) break;
    __builtin_prefetch(record, 1);
    pass.m_Records[at++] = record;
  }
  if (m == 0) {
    pass.m_Waiting = at;
    return true;
  }
  // Some are not resolved: through the leaf itself, as the live pass does; they are
  // kept when no instance left the cache while they were resolved.
  HandOverWaiting(pass);
  CPtr<CGeoNodeNew> leaf(NodeAt(pass.m_Path, depth));
  if (!leaf.IsExist() || !leaf->IsLeaf()) return false;
  auto* from = static_cast<CGeoLeafNew*>(leaf.Get());
  const uint64_t epoch = CReferenceCache::InstanceEpoch();
  uint32_t chosen[kChunk];
  CAnyObject* resolved[kChunk];
  CAnyObject* objects[kChunk];
  uint32_t count = 0, found = 0;
  for (m = taken; m != 0; m &= m - 1) {
    chosen[count] = first + static_cast<uint32_t>(std::countr_zero(m));
    resolved[count] = from->LeafKey(chosen[count])->GetGeo();
    if (resolved[count]) {
      __builtin_prefetch(resolved[count], 1);
      objects[found++] = resolved[count];
    }
    ++count;
  }
  if (CReferenceCache::InstanceEpoch() != epoch) {
    for (uint32_t k = 0; k < count; ++k) HandOver(from->LeafKey(chosen[k]));
  } else {
    head = Head(m_Kept, block);
    records = Records(m_Kept, block, head->m_Count);
    if (head->m_Epoch != epoch) {
      std::fill(records, records + head->m_Count, nullptr);
      head->m_Epoch = epoch;
    }
    for (uint32_t k = 0; k < count; ++k) records[chosen[k]] = resolved[k];
    batch->AppendObjects(objects, found);
  }
  pass.m_Epoch = CReferenceCache::InstanceEpoch();
  return CGeoNodeNew::ChangeCount() == m_KeptChanges;
}

}  // namespace gnx
