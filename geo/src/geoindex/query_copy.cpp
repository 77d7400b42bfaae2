// Queries of CGeoIndex through the copy of the nodes they reached.
#include "gnxgeo/geo_query_copy.h"

#include <cstring>

#include "geoindex/passing.h"
#include "geoindex/rect_groups.h"
#include "geoindex/rect_ops.h"
#include "gnx/ptr_array.h"
#include "gnx/reference_cache.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_tree_changes.h"

namespace gnx::geoindex {

static_assert(sizeof(TGroup) == 8 * sizeof(uint64_t));  // an eight is kEight words

namespace {

constexpr int32_t kWords = TPassing::kSlots / 64;

// Calls f with each set bit's number, in order; bits hold none at or past count.
template <class TEach>
void ForEachSet(const uint64_t* bits, int32_t count, TEach f) {
  for (int32_t k = 0; k * 64 < count; ++k)
    for (uint64_t w = bits[k]; w; w &= w - 1) f(64 * k + __builtin_ctzll(w));
}

// The first count bits set, the others clear.
void SetFirst(uint64_t* bits, int32_t count) {
  for (int32_t k = 0; k < kWords; ++k) {
    const int32_t n = count - 64 * k;
    bits[k] = n >= 64 ? ~uint64_t{0} : n > 0 ? ~uint64_t{0} >> (64 - n) : 0;
  }
}

}  // namespace

const TGroup* CQueryCopy::Groups(uint32_t block) const {
  return reinterpret_cast<const TGroup*>(&Words()[block + kHead]);
}

TRect CQueryCopy::Rect(uint32_t block, int32_t i) const {
  const TGroup& g = Groups(block)[static_cast<uint32_t>(i) / kGroup];
  const uint32_t lane = static_cast<uint32_t>(i) % kGroup;
  return TRect(g.m_MinX[lane], g.m_MinY[lane], g.m_MaxX[lane], g.m_MaxY[lane]);
}

void CQueryCopy::SetRects(uint32_t block, const TRect* rects, int32_t count) {
  for (uint32_t e = 0; e < Eights(count); ++e) {
    // Lanes past the count hold the empty rectangle; the tests mask them anyway.
    TGroup g;
    for (uint32_t lane = 0; lane < kGroup; ++lane) {
      const uint32_t i = kGroup * e + lane;
      const TRect r = i < static_cast<uint32_t>(count) ? rects[i] : TRect(32767, 32767, -32768, -32768);
      g.m_MinX[lane] = r.MinX;
      g.m_MinY[lane] = r.MinY;
      g.m_MaxX[lane] = r.MaxX;
      g.m_MaxY[lane] = r.MaxY;
    }
    std::memcpy(&Words()[block + kHead + kEight * e], &g, sizeof g);
  }
}

void CQueryCopy::Meeting(uint32_t block, const TRect& q, bool filled, uint64_t* bits, uint64_t* enclosed) const {
  const int32_t count = Count(block);
  for (int32_t k = 0; k < kWords; ++k) bits[k] = 0;
  if (enclosed)
    for (int32_t k = 0; k < kWords; ++k) enclosed[k] = 0;
  const TWindow window(q);
  const TGroup* groups = Groups(block);
  for (uint32_t e = 0; e < Eights(count); ++e) {
    uint64_t lanes = MeetingOf(groups[e], window);
    if (filled) lanes &= FilledOf(groups[e]);
    bits[e / 8] |= lanes << (8 * (e % 8));
    if (enclosed) enclosed[e / 8] |= (EnclosedOf(groups[e], window) & lanes) << (8 * (e % 8));
  }
  // Lanes past the count pass nothing.
  const auto whole = static_cast<uint32_t>(count) / 64, rest = static_cast<uint32_t>(count) % 64;
  if (whole < static_cast<uint32_t>(kWords)) bits[whole] &= rest ? ~uint64_t{0} >> (64 - rest) : 0;
}

void CQueryCopy::Drop() {
  m_Buffer.Clear();
  m_Root = 0;
}

uint32_t CQueryCopy::Grow(uint32_t words) {
  const uint64_t at = Size(), bytes = (at + words) * 8;
  if (bytes > UINT32_MAX / 2) return 0;
  if (m_Buffer.GetLimit() < bytes) m_Buffer.Reserve(static_cast<uint32_t>(2 * bytes));
  m_Buffer.Resize(static_cast<uint32_t>(bytes), true);
  return m_Buffer.GetSize() == bytes ? static_cast<uint32_t>(at) : 0;
}

bool CQueryCopy::Standing() {
  if (m_Standing && TreeChanges() != m_Changes) m_Standing = false;
  return m_Standing;
}

namespace {
// What a block keeps of the epoch its addresses were taken under: never 0, which is
// "none taken".
uint64_t Stamp() { return CReferenceCache::InstanceEpoch() + 1; }
}  // namespace

bool CQueryCopy::NodeAddressed(uint32_t block) { return Standing() && Words()[block + 2] == Stamp(); }

bool CQueryCopy::RecordsAddressed(uint32_t block) { return Standing() && Words()[block + 3] == Stamp(); }

void CQueryCopy::Search(CGeoIndex* index, const TRect& q) {
  const uint64_t changes = TreeChanges();
  if (changes != m_Changes || Size() == 0) {
    Drop();
    m_Changes = changes;
    Grow(1);  // block 0 is none
  }
  m_Standing = true;
  TPending pending;
  m_Pending = &pending;
  struct TEnd {
    CQueryCopy* copy;
    ~TEnd() { copy->m_Pending = nullptr; }
  } end{this};
  TLevel top{nullptr, 0, m_Root, {}};
  if (!top.block) {
    top.held = index->GetRoot();
    if (top.held) top.block = m_Root = Copy(index, top.held.Get(), 0, 0);
    if (top.held && !top.block) top.held->Search(index, q);
  }
  if (top.block) Visit(index, top, q);
  Flush(index);
  // A tree changed while this query ran: what it copied may show the tree before.
  if (!Standing()) Drop();
}

CGeoNode* CQueryCopy::Node(CGeoIndex* index, TLevel& level) {
  if (level.held) return level.held.Get();
  if (NodeAddressed(level.block)) return reinterpret_cast<CGeoNode*>(static_cast<uintptr_t>(Words()[level.block + 1]));
  if (!level.parent)
    level.held = index->GetRoot();
  else if (CPtr<CGeoNode> parent{Node(index, *level.parent)})
    level.held = parent->ChildNode(level.slot);
  if (level.held && Standing()) {
    Words()[level.block + 1] = reinterpret_cast<uintptr_t>(level.held.Get());
    Words()[level.block + 2] = Stamp();
  }
  return level.held.Get();
}

bool CQueryCopy::Readdress(CGeoIndex* index, TLevel& level) {
  Flush(index);
  CPtr<CGeoNode> node(Node(index, level));
  const int32_t count = Count(level.block);
  if (!node || !node->IsLeaf() || node->GetCount() != count) return false;
  auto* leaf = static_cast<CGeoLeaf*>(node.Get());
  for (int32_t i = 0; i < count; ++i)
    if (!leaf->LeafKey(static_cast<uint32_t>(i))->m_Record.IsLoaded()) return false;
  const uint64_t stamp = Stamp();
  CAnyObject* records[TPassing::kSlots];
  for (int32_t i = 0; i < count; ++i) records[i] = leaf->Record(i);
  // A record read may have run a heap pass that dropped those read before it.
  if (!Standing() || Stamp() != stamp) return false;
  const uint32_t at = RecordsAt(level.block);
  for (int32_t i = 0; i < count; ++i) Words()[at + static_cast<uint32_t>(i)] = reinterpret_cast<uintptr_t>(records[i]);
  Words()[level.block + 1] = reinterpret_cast<uintptr_t>(leaf);
  Words()[level.block + 2] = stamp;
  Words()[level.block + 3] = stamp;
  return true;
}

void CQueryCopy::Flush(CGeoIndex* index) {
  TPending& pending = *m_Pending;
  if (pending.count == 0) return;
  if (index->HandsOverPositions())
    index->HandOverPositions(pending.positions, pending.count);
  else
    index->RecordBatchTarget()->AppendObjects(pending.records, pending.count);
  pending.count = 0;
}

void CQueryCopy::PlaceOneByOne(CGeoIndex* index, TLevel& level, const uint64_t* passing, const TRect& q) {
  Flush(index);
  CPtr<CGeoNode> node(Node(index, level));
  if (!node) return;
  const int32_t count = Count(level.block);
  if (!Standing() || !node->IsLeaf() || node->GetCount() != count) {
    node->Search(index, q);
    return;
  }
  auto* leaf = static_cast<CGeoLeaf*>(node.Get());
  CAnyPtrArray* result = index->RecordBatchTarget();
  ForEachSet(passing, count, [&](int32_t i) {
    // Room first: growing may run a heap pass, which must find nothing unheld.
    const uint32_t need = result->GetCount() + 1;
    if (result->GetMemoryBuffer().GetLimit() < need * CAnyPtrArray::kSlotSize) result->Reserve(2 * need);
    if (CAnyObject* record = leaf->Record(i)) result->AppendObjects(&record, 1);
  });
}

bool CQueryCopy::PlaceByIdentifier(CGeoIndex* index, uint32_t block, const uint64_t* passing) {
  const int32_t count = Count(block);
  const uint32_t ids = IdentifiersAt(block), records = RecordsAt(block);
  bool known = true;
  ForEachSet(passing, count, [&](int32_t i) { known &= Words()[ids + static_cast<uint32_t>(i)] != 0; });
  if (!known) return false;
  // Addresses are kept for a block only when every entry has an identifier: a null one
  // then means "not resolved yet", never "a record in pointer form".
  bool keep = true;
  for (int32_t i = 0; i < count; ++i) keep &= Words()[ids + static_cast<uint32_t>(i)] != 0;
  Flush(index);
  CAnyPtrArray* result = index->RecordBatchTarget();
  // Room for every passing record first: growing may run a heap pass, which must find
  // nothing unheld, and no record is held before the array takes it.
  uint32_t passed = 0;
  ForEachSet(passing, count, [&](int32_t) { ++passed; });
  const uint32_t need = result->GetCount() + passed;
  if (result->GetMemoryBuffer().GetLimit() < need * CAnyPtrArray::kSlotSize) result->Reserve(2 * need);
  // The records are resolved together, in the entries' order, and the array takes each
  // in turn; the addresses are kept under the epoch that stands (a read may run a heap
  // pass), renewed when it moved.
  constexpr uint32_t kGroup = CReferenceCache::kGroupOfReads;
  struct TPlacing {
    CQueryCopy* copy;
    CAnyPtrArray* result;
    uint32_t block, records;
    bool keep;
    int32_t slots[kGroup];
  } placing{this, result, block, records, keep && Standing(), {}};
  if (placing.keep && Words()[block + 3] != Stamp()) {
    for (int32_t k = 0; k < count; ++k) Words()[records + static_cast<uint32_t>(k)] = 0;
    Words()[block + 3] = Stamp();
  }
  CObjectID group[kGroup];
  uint32_t n = 0;
  const auto resolve = [&]() {
    GetReferenceCache()->GetInstances(
        group, n,
        [](void* context, uint32_t k, CAnyObject* record) {
          auto& p = *static_cast<TPlacing*>(context);
          if (!record) return;
          if (p.keep && p.copy->Standing() && Stamp() == p.copy->Words()[p.block + 3])
            p.copy->Words()[p.records + static_cast<uint32_t>(p.slots[k])] = reinterpret_cast<uintptr_t>(record);
          p.result->AppendObjects(&record, 1);
        },
        &placing);
    n = 0;
  };
  ForEachSet(passing, count, [&](int32_t i) {
    placing.slots[n] = i;
    std::memcpy(static_cast<void*>(&group[n++]), &Words()[ids + static_cast<uint32_t>(i)], sizeof(CObjectID));
    if (n == kGroup) resolve();
  });
  if (n) resolve();
  return true;
}

void CQueryCopy::MakeRoom(CGeoIndex* index) {
  Flush(index);
  // Growing may run a heap pass, which would void the records' addresses.
  CAnyPtrArray* result = index->RecordBatchTarget();
  const uint32_t need = result->GetCount() + TPending::kSize;
  if (result->GetMemoryBuffer().GetLimit() < need * CAnyPtrArray::kSlotSize) result->Reserve(2 * need);
}

void CQueryCopy::Visit(CGeoIndex* index, TLevel& level, const TRect& q) {
  if (IsLeaf(level.block))
    VisitLeaf(index, level, q);
  else
    VisitInner(index, level, q);
}

void CQueryCopy::VisitInner(CGeoIndex* index, TLevel& level, const TRect& q) {
  const uint32_t block = level.block;
  const int32_t count = Count(block);
  uint64_t passing[kWords];
  // A window that holds the parent entry's rectangle meets every entry of a block that
  // lies within it: the tests are left out there.
  uint64_t inside[kWords] = {};
  if (index->DescendsEverything() || (level.inside && WithinParent(block)))
    SetFirst(passing, count);
  else
    Meeting(block, q, false, passing, index->AcceptsMeeting() ? inside : nullptr);
  // The children's blocks lie apart in the copy: asked for together before the first
  // is searched, each for the three lines a search of a node of the default width
  // reads (its head, its first eight rectangles, its child blocks or positions).
  const uint32_t children = HalvesAt(block);
  ForEachSet(passing, count, [&](int32_t i) {
    if (const uint32_t child = Half(children, i)) {
      const uint64_t* at = &Words()[child];
      __builtin_prefetch(at);
      __builtin_prefetch(at + 8);
      __builtin_prefetch(at + 16);
    }
  });
  ForEachSet(passing, count, [&](int32_t i) {
    TLevel next{&level, i, Half(children, i), {}, level.inside || ((inside[i >> 6] >> (i & 63)) & 1) != 0};
    if (!next.block) {
      // Not reached before: the node is resolved and copied (a read of it, or of the
      // records of a leaf, may void the copy's addresses, which are then resolved
      // again; a changed tree is searched from the nodes).
      Flush(index);
      CPtr<CGeoNode> parent(Node(index, level));
      CPtr<CGeoNode> node(parent ? parent->ChildNode(i) : nullptr);
      if (!node) return;
      next.block = Copy(index, node.Get(), block, i);
      if (!next.block) {
        node->Search(index, q);
        return;
      }
      next.held = node;
    }
    Visit(index, next, q);
  });
}

void CQueryCopy::VisitLeaf(CGeoIndex* index, TLevel& level, const TRect& q) {
  const uint32_t block = level.block;
  const int32_t count = Count(block);
  uint64_t passing[kWords];
  if (index->AcceptsMeeting()) {
    if (level.inside && WithinParent(block))
      SetFirst(passing, count);
    else
      Meeting(block, q, true, passing);
  } else {
    for (int32_t k = 0; k < kWords; ++k) passing[k] = 0;
    for (int32_t i = 0; i < count; ++i) {
      const TRect r = Rect(block, i);
      if (!IsEmptyRect(r) && index->Accepts(q, r)) passing[i >> 6] |= uint64_t{1} << (i & 63);
    }
  }
  if (index->HandsOverPositions()) {
    const uint64_t* pairs = &Words()[HalvesAt(block)];
    TPending& batch = *m_Pending;
    if (batch.count + static_cast<uint32_t>(count) > TPending::kSize) Flush(index);
    ForEachSet(passing, count, [&](int32_t i) {
      batch.positions[batch.count++] = static_cast<uint32_t>(pairs[i >> 1] >> (32 * (i & 1)));
    });
    return;
  }
  // Into the array: the passing records join the batch, which has room for them in the
  // array (made before the batch's first record was gathered), from the block's
  // addresses taken under the epoch that stands.
  TPending& batch = *m_Pending;
  bool addressed = RecordsAddressed(block);
  if (!addressed && PlaceByIdentifier(index, block, passing)) return;
  if (!addressed) addressed = Readdress(index, level);
  if (addressed && !(batch.count > 0 && batch.count + static_cast<uint32_t>(count) <= TPending::kSize)) {
    MakeRoom(index);
    addressed = RecordsAddressed(block);
  }
  if (!addressed) {
    PlaceOneByOne(index, level, passing, q);
    return;
  }
  // A null address with an identifier kept is a record not resolved yet: the leaf's
  // records are then placed one by one instead, none of them from the batch.
  const uint64_t* records = &Words()[RecordsAt(block)];
  const uint64_t* ids = &Words()[IdentifiersAt(block)];
  const uint32_t start = batch.count;
  uint32_t end = start;  // in a local: the batch's count would be stored at every record
  bool complete = true;
  ForEachSet(passing, count, [&](int32_t i) {
    if (auto* record = reinterpret_cast<CAnyObject*>(static_cast<uintptr_t>(records[i]))) {
      __builtin_prefetch(record, 1);
      batch.records[end++] = record;
    } else {
      complete &= ids[i] == 0;
    }
  });
  if (complete) {
    batch.count = end;
    return;
  }
  if (!PlaceByIdentifier(index, block, passing)) PlaceOneByOne(index, level, passing, q);
}

uint32_t CQueryCopy::Copy(CGeoIndex* index, CGeoNode* node, uint32_t parent, int32_t slot) {
  const int32_t count = node->GetCount();
  if (count <= 0 || count > TPassing::kSlots || !Standing()) return 0;
  const bool leaf = node->IsLeaf();
  TRect rects[TPassing::kSlots];
  uint32_t halves[TPassing::kSlots] = {};
  CAnyObject* records[TPassing::kSlots] = {};
  if (leaf) {
    auto* l = static_cast<CGeoLeaf*>(node);
    // The kept entries hold until a record is read: taken before the records are.
    const CGeoLeaf::TKeptEntry* kept = l->KeptEntries(index);
    if (!kept) return 0;
    for (int32_t i = 0; i < count; ++i) {
      rects[i] = kept[i].rect;
      halves[i] = kept[i].position;
    }
  } else {
    for (int32_t i = 0; i < count; ++i) {
      const CNodeKey* key = node->NodeKey(static_cast<uint32_t>(i));
      rects[i] = TRect(key->MinX, key->MinY, key->MaxX, key->MaxY);
    }
  }
  // A filter needs a leaf's positions only: its records are read when an array asks.
  const bool withRecords = leaf && !index->HandsOverPositions();
  const uint64_t before = Stamp();
  if (withRecords)
    for (int32_t i = 0; i < count; ++i) records[i] = static_cast<CGeoLeaf*>(node)->Record(i);
  const uint32_t u = static_cast<uint32_t>(count);
  // Growing may run a heap pass, which may drop the records whose addresses were taken.
  const uint32_t block = Size() ? Grow(kHead + kEight * Eights(count) + (u + 1) / 2 + (leaf ? 2 * u : 0)) : 0;
  if (!block || !Standing()) return 0;
  const uint64_t now = Stamp();
  bool within = parent != 0;
  if (within) {
    const TRect bound = Rect(parent, slot);
    for (int32_t i = 0; i < count; ++i) within &= !IsEmptyRect(rects[i]) && Encloses(bound, rects[i]);
  }
  Words()[block] = u | (leaf ? uint64_t{1} << 32 : 0) | (within ? uint64_t{1} << 33 : 0);
  Words()[block + 1] = reinterpret_cast<uintptr_t>(node);  // held by the caller
  Words()[block + 2] = now;
  Words()[block + 3] = withRecords && now == before ? now : 0;
  SetRects(block, rects, count);
  const uint32_t halvesAt = HalvesAt(block);
  for (int32_t i = 0; i < count; ++i) SetHalf(halvesAt, i, halves[i]);
  if (leaf) {
    const uint32_t at = RecordsAt(block);
    for (int32_t i = 0; i < count; ++i) Words()[at + static_cast<uint32_t>(i)] = reinterpret_cast<uintptr_t>(records[i]);
    const uint32_t ids = IdentifiersAt(block);
    for (int32_t i = 0; i < count; ++i) {
      const CAnyRef& ref = static_cast<CGeoLeaf*>(node)->LeafKey(static_cast<uint32_t>(i))->m_Record;
      uint64_t word = 0;
      if (ref.IsExist() && !ref.IsPointerForm()) {
        const CObjectID id = ref.GetObjectID();
        std::memcpy(&word, &id, sizeof word);
      }
      Words()[ids + static_cast<uint32_t>(i)] = word;
    }
  }
  if (parent) SetHalf(HalvesAt(parent), slot, block);
  return block;
}

}  // namespace gnx::geoindex
