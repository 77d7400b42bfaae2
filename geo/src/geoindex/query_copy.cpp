// Queries of CGeoIndex through the copy of the nodes they reached.
#include "gnx/geo_query_copy.h"

#include <emmintrin.h>

#include <cstring>

#include "geoindex/passing.h"
#include "geoindex/rect_ops.h"
#include "geoindex/tree_changes.h"
#include "gnx/geo_index.h"
#include "gnx/ptr_array.h"
#include "gnx/reference_cache.h"

namespace gnx::geoindex {

std::atomic<uint64_t> g_TreeChanges{1};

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

__m128i Row(const uint64_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

}  // namespace

TRect CQueryCopy::Rect(uint32_t block, int32_t i) const {
  const uint64_t* eight = &Words()[block + kHead + kEight * (static_cast<uint32_t>(i) / 8)];
  const uint32_t lane = static_cast<uint32_t>(i) % 8;
  TCoord v[4];
  for (uint32_t row = 0; row < 4; ++row)
    std::memcpy(&v[row], reinterpret_cast<const char*>(eight + 2 * row) + 2 * lane, sizeof(TCoord));
  return TRect(v[0], v[1], v[2], v[3]);
}

void CQueryCopy::SetRects(uint32_t block, const TRect* rects, int32_t count) {
  for (uint32_t e = 0; e < Eights(count); ++e) {
    // Lanes past the count hold the empty rectangle; the tests mask them anyway.
    TCoord rows[4][8];
    for (uint32_t lane = 0; lane < 8; ++lane) {
      const uint32_t i = 8 * e + lane;
      const TRect r = i < static_cast<uint32_t>(count) ? rects[i] : TRect(32767, 32767, -32768, -32768);
      rows[0][lane] = r.MinX;
      rows[1][lane] = r.MinY;
      rows[2][lane] = r.MaxX;
      rows[3][lane] = r.MaxY;
    }
    std::memcpy(&Words()[block + kHead + kEight * e], rows, sizeof rows);
  }
}

void CQueryCopy::Meeting(uint32_t block, const TRect& q, bool filled, uint64_t* bits) const {
  const int32_t count = Count(block);
  for (int32_t k = 0; k < kWords; ++k) bits[k] = 0;
  const __m128i minX = _mm_set1_epi16(q.MinX), minY = _mm_set1_epi16(q.MinY);
  const __m128i maxX = _mm_set1_epi16(q.MaxX), maxY = _mm_set1_epi16(q.MaxY);
  const uint64_t* eight = &Words()[block + kHead];
  for (uint32_t e = 0; e < Eights(count); ++e, eight += kEight) {
    const __m128i eMinX = Row(eight), eMinY = Row(eight + 2), eMaxX = Row(eight + 4), eMaxY = Row(eight + 6);
    // Apart on some axis: one bound beyond the window's opposite bound.
    __m128i apart = _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi16(eMinX, maxX), _mm_cmpgt_epi16(minX, eMaxX)),
                                 _mm_or_si128(_mm_cmpgt_epi16(eMinY, maxY), _mm_cmpgt_epi16(minY, eMaxY)));
    if (filled)
      apart = _mm_or_si128(apart, _mm_or_si128(_mm_cmpgt_epi16(eMinX, eMaxX), _mm_cmpgt_epi16(eMinY, eMaxY)));
    const auto lanes = static_cast<uint64_t>(~_mm_movemask_epi8(_mm_packs_epi16(apart, apart)) & 0xFF);
    bits[e / 8] |= lanes << (8 * (e % 8));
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

bool CQueryCopy::Believed() {
  if (m_Believed && (TreeChanges() != m_Changes || CReferenceCache::InstanceEpoch() != m_Epoch)) m_Believed = false;
  return m_Believed;
}

void CQueryCopy::Search(CGeoIndex* index, const TRect& q) {
  const uint64_t changes = TreeChanges(), epoch = CReferenceCache::InstanceEpoch();
  if (changes != m_Changes || epoch != m_Epoch || Size() == 0) {
    Drop();
    m_Changes = changes;
    m_Epoch = epoch;
    Grow(1);  // block 0 is none
  }
  m_Believed = true;
  TPositions positions;
  m_Positions = &positions;
  struct TEnd {
    CQueryCopy* copy;
    ~TEnd() { copy->m_Positions = nullptr; }
  } end{this};
  TLevel top{nullptr, 0, m_Root, {}};
  if (!top.block) {
    top.held = index->GetRoot();
    if (top.held) top.block = m_Root = Copy(index, top.held.Get(), 0, 0);
    if (top.held && !top.block) top.held->Search(index, q);
  }
  if (top.block) Visit(index, top, q);
  Flush(index);
  // What this query read or dropped may have left the copy's addresses void.
  if (!Believed()) Drop();
}

CGeoNode* CQueryCopy::Node(CGeoIndex* index, TLevel& level) {
  if (level.held) return level.held.Get();
  if (Believed()) return reinterpret_cast<CGeoNode*>(static_cast<uintptr_t>(Words()[level.block + 1]));
  if (!level.parent)
    level.held = index->GetRoot();
  else if (CPtr<CGeoNode> parent{Node(index, *level.parent)})
    level.held = parent->ChildNode(level.slot);
  return level.held.Get();
}

void CQueryCopy::Flush(CGeoIndex* index) {
  if (m_Positions->count == 0) return;
  index->HandOverPositions(m_Positions->at, m_Positions->count);
  m_Positions->count = 0;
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
  if (index->DescendsEverything())
    SetFirst(passing, count);
  else
    Meeting(block, q, false, passing);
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
    TLevel next{&level, i, Half(children, i), {}};
    if (!next.block) {
      // Not reached before: the node is resolved and copied (a read of it, or of the
      // records of a leaf, may void the copy's addresses; its part below is then
      // searched from the nodes).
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
    TPositions& batch = *m_Positions;
    if (batch.count + static_cast<uint32_t>(count) > TPositions::kSize) Flush(index);
    ForEachSet(passing, count, [&](int32_t i) {
      batch.at[batch.count++] = static_cast<uint32_t>(pairs[i >> 1] >> (32 * (i & 1)));
    });
    return;
  }
  int32_t chosen[TPassing::kSlots];
  uint32_t n = 0;
  ForEachSet(passing, count, [&](int32_t i) { chosen[n++] = i; });
  if (n == 0) return;
  // Room first: growing the array may run a heap pass, which would void the records'
  // addresses; the leaf is then searched as a node.
  CAnyPtrArray* result = index->RecordBatchTarget();
  const uint32_t need = result->GetCount() + n;
  if (result->GetMemoryBuffer().GetLimit() < need * CAnyPtrArray::kSlotSize) result->Reserve(2 * need);
  if (!Believed()) {
    if (CPtr<CGeoNode> leaf{Node(index, level)}) leaf->Search(index, q);
    return;
  }
  CAnyObject* records[TPassing::kSlots];
  uint32_t m = 0;
  const uint32_t at = RecordsAt(block);
  for (uint32_t k = 0; k < n; ++k)
    if (auto* record = reinterpret_cast<CAnyObject*>(static_cast<uintptr_t>(Words()[at + uint32_t(chosen[k])]))) {
      __builtin_prefetch(record, 1);
      records[m++] = record;
    }
  result->AppendObjects(records, m);
}

uint32_t CQueryCopy::Copy(CGeoIndex* index, CGeoNode* node, uint32_t parent, int32_t slot) {
  const int32_t count = node->GetCount();
  if (count <= 0 || count > TPassing::kSlots || !Believed()) return 0;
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
    for (int32_t i = 0; i < count; ++i) records[i] = l->Record(i);
  } else {
    for (int32_t i = 0; i < count; ++i) {
      const CNodeKey* key = node->NodeKey(static_cast<uint32_t>(i));
      rects[i] = TRect(key->MinX, key->MinY, key->MaxX, key->MaxY);
    }
  }
  if (!Believed()) return 0;
  const uint32_t u = static_cast<uint32_t>(count);
  // Growing may run a heap pass, which may drop the records whose addresses were taken.
  const uint32_t block = Size() ? Grow(kHead + kEight * Eights(count) + (u + 1) / 2 + (leaf ? u : 0)) : 0;
  if (!block || !Believed()) return 0;
  Words()[block] = u | (leaf ? uint64_t{1} << 32 : 0);
  Words()[block + 1] = reinterpret_cast<uintptr_t>(node);
  SetRects(block, rects, count);
  const uint32_t halvesAt = HalvesAt(block);
  for (int32_t i = 0; i < count; ++i) SetHalf(halvesAt, i, halves[i]);
  if (leaf) {
    const uint32_t at = RecordsAt(block);
    for (int32_t i = 0; i < count; ++i) Words()[at + static_cast<uint32_t>(i)] = reinterpret_cast<uintptr_t>(records[i]);
  }
  if (parent) SetHalf(HalvesAt(parent), slot, block);
  return block;
}

}  // namespace gnx::geoindex
