// The R-tree's nodes: entry slots, look-ups, the stored form and the storage hooks.
#include <new>

#include "geoindex/rect_ops.h"
#include "geoindex/tree_storage.h"
#include "gnx/handle.h"
#include "gnx/heap.h"
#include "gnx/modificator.h"
#include "gnx/reference_cache.h"
#include "gnx/stream.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_tree_changes.h"

namespace gnx {

using geoindex::EmptyRect;
using geoindex::Encloses;
using geoindex::Meets;
using geoindex::Union;

namespace {

CGeoNode* NodeOf(CAbstractRef& ref) { return dynamic_cast<CGeoNode*>(CGeoNode::Target(ref)); }

void CopyRef(CAbstractRef& target, CAbstractRef& source) {
  if (&target != &source) target.DoSetInstance(CGeoNode::Target(source));
}

TRect KeyRect(const CNodeKey* key) { return TRect(key->MinX, key->MinY, key->MaxX, key->MaxY); }

}  // namespace

GNX_MEMBER_TABLE(CGeoNode) {
  static const TMemberOffset k[] = {GNX_MEMBER(CGeoNode, m_Count), GNX_MEMBER(CGeoNode, m_Buffer),
                                    GNX_MEMBER(CGeoNode, m_Owner)};
  return {k, 3};
}

CAnyObject* CGeoNode::Target(CAbstractRef& ref) { return ref.IsExist() ? ref.DoGetInstance(nullptr, false) : nullptr; }

CGeoNode::~CGeoNode() { DestroyItems(); }

// An unchanged node that leaves memory changes no tree: it reads back as it was. One
// that goes with changes no store holds (a reset, a database unloaded before its
// commit) leaves a tree that reads back otherwise.
void CGeoNode::DestroyItems() {
  if (m_Count > 0 && IsModified()) geoindex::NoteTreeChange();
  for (int32_t i = 0; i < m_Count; ++i) NodeKey(i)->~CNodeKey();
  m_Count = 0;
  ForgetTargets();
}

CGeoLeaf::~CGeoLeaf() { DestroyItems(); }

void CGeoLeaf::DestroyItems() {
  if (m_Count > 0 && IsModified()) geoindex::NoteTreeChange();
  // Letting go of a record reads its header, and the records lie anywhere in the heap:
  // their first touches overlap.
  for (int32_t i = 0; i < m_Count; ++i) {
    const CRef<CAnyObject>& record = LeafKey(i)->m_Record;
    if (record.IsPointerForm()) __builtin_prefetch(HandleToPtr(record.GetObjectID().GetLow32()));
  }
  for (int32_t i = 0; i < m_Count; ++i) LeafKey(i)->~CLeafKey();
  m_Count = 0;
  m_Kept.Clear();
}

namespace {

// Inverted, so it is never a rectangle a geometry reports, and distinct from the empty
// rectangle a record without geometry gets.
const TRect kUnread(1, 1, 0, 0);
static_assert(sizeof(CGeoLeaf::TKeptEntry) == 12);  // as RecordsOffset counts them

bool IsUnread(const TRect& r) { return r.MinX == 1 && r.MinY == 1 && r.MaxX == 0 && r.MaxY == 0; }

}  // namespace

bool CGeoLeaf::EnsureKept() {
  const uint32_t bytes = KeptBytes(m_Count);
  if (m_Kept.GetSize() == bytes) return bytes != 0;
  m_Kept.Resize(bytes, false);
  if (m_Kept.GetSize() != bytes || bytes == 0) return false;
  TKeptEntry* entries = Entries();
  for (int32_t k = 0; k < m_Count; ++k) entries[k] = {kUnread, LeafKey(static_cast<uint32_t>(k))->m_Position};
  for (int32_t k = 0; k < m_Count; ++k) Records()[k] = nullptr;
  return true;
}

TRect CGeoLeaf::RecordRect(CGeoIndex* index, int32_t i) {
  TRect read;
  if (EnsureKept() && !IsUnread(read = Entries()[i].rect)) return read;
  index->GetRecordMbr(Target(LeafKey(static_cast<uint32_t>(i))->m_Record), read);
  // Reading a record does not change the leaf; the size is looked at again so that
  // nothing rests on that (and a block that got no memory only reads live).
  if (m_Kept.GetSize() == KeptBytes(m_Count) && m_Count > 0) Entries()[i].rect = read;
  return read;
}

const CGeoLeaf::TKeptEntry* CGeoLeaf::KeptEntries(CGeoIndex* index) {
  if (m_Count == 0) return nullptr;
  if (m_Kept.GetSize() == KeptBytes(m_Count)) {
    // A leaf asked before has every rectangle read, unless an entry changed since.
    const TKeptEntry* kept = Entries();
    int32_t i = 0;
    while (i < m_Count && !IsUnread(kept[i].rect)) ++i;
    if (i == m_Count) return kept;
  }
  for (int32_t i = 0; i < m_Count; ++i) RecordRect(index, i);
  return m_Kept.GetSize() == KeptBytes(m_Count) ? Entries() : nullptr;
}

CAnyObject** CGeoLeaf::KeptRecords(uint64_t epoch) {
  if (m_Count == 0 || m_Kept.GetSize() != KeptBytes(m_Count)) return nullptr;
  CAnyObject** records = Records();
  if (m_KeptEpoch != epoch) {
    for (int32_t k = 0; k < m_Count; ++k) records[k] = nullptr;
    m_KeptEpoch = epoch;
  }
  return records;
}

// The kept rectangles of before entries into rects, and the block made for the current
// count; false (the block cleared) when it got no memory.
bool CGeoLeaf::RelayOutKept(int32_t before, TRect* rects) {
  for (int32_t k = 0; k < before; ++k) rects[k] = Entries()[k].rect;
  m_Kept.Resize(KeptBytes(m_Count), false);
  if (m_Kept.GetSize() == KeptBytes(m_Count)) return true;
  m_Kept.Clear();
  return false;
}

void CGeoLeaf::RectOpened(uint32_t slot) {
  // Called with the count already raised: kept rectangles of the old count take a slot;
  // a leaf that keeps none starts none (building a tree asks no query). The block is
  // laid out anew; its records are forgotten, as at every entry change.
  const int32_t before = m_Count - 1;
  if (before <= 0 || before > 257 || m_Kept.GetSize() != KeptBytes(before) || slot > static_cast<uint32_t>(before)) {
    m_Kept.Clear();
    return;
  }
  TRect rects[258];
  if (!RelayOutKept(before, rects)) return;
  TKeptEntry* entries = Entries();
  for (int32_t k = m_Count - 1; k >= 0; --k) {
    const uint32_t u = static_cast<uint32_t>(k);
    const TRect r = u == slot ? kUnread : rects[u < slot ? u : u - 1];
    entries[k] = {r, LeafKey(u)->m_Position};
  }
  for (int32_t k = 0; k < m_Count; ++k) Records()[k] = nullptr;
}

void CGeoLeaf::RectRemoved(uint32_t slot) {
  // Called with the count already lowered.
  const int32_t before = m_Count + 1;
  if (m_Count == 0 || before > 258 || m_Kept.GetSize() != KeptBytes(before) || slot >= static_cast<uint32_t>(before)) {
    m_Kept.Clear();
    return;
  }
  TRect rects[258];
  if (!RelayOutKept(before, rects)) return;
  TKeptEntry* entries = Entries();
  for (int32_t k = 0; k < m_Count; ++k) {
    const uint32_t u = static_cast<uint32_t>(k);
    entries[k] = {rects[u < slot ? u : u + 1], LeafKey(u)->m_Position};
  }
  for (int32_t k = 0; k < m_Count; ++k) Records()[k] = nullptr;
}

void CGeoLeaf::PositionsChanged() {
  if (m_Count == 0 || m_Kept.GetSize() != KeptBytes(m_Count)) return;
  for (int32_t k = 0; k < m_Count; ++k) Entries()[k].position = LeafKey(static_cast<uint32_t>(k))->m_Position;
}

CGeoNode::TKeptChild* CGeoNode::KeptChildren(uint64_t epoch) {
  const uint32_t bytes = static_cast<uint32_t>(m_Count) * static_cast<uint32_t>(sizeof(TKeptChild));
  if (bytes == 0) return nullptr;
  if (m_Kept.GetSize() != bytes) {
    m_Kept.Resize(bytes, false);
    if (m_Kept.GetSize() != bytes) {
      m_Kept.Clear();
      return nullptr;
    }
    m_KeptEpoch = epoch + 1;  // filled below
  }
  auto* kept = static_cast<TKeptChild*>(m_Kept.GetBuffer());
  if (m_KeptEpoch != epoch) {
    for (int32_t k = 0; k < m_Count; ++k) kept[k] = {nullptr, nullptr, nullptr};
    m_KeptEpoch = epoch;
  }
  return kept;
}

void CGeoNode::ForgetTargets() {
  if (m_Kept.GetSize() == 0) return;
  if (IsLeaf()) {
    // The rectangles and positions stay: they are the entries', kept up slot by slot.
    auto* leaf = static_cast<CGeoLeaf*>(this);
    if (m_Kept.GetSize() == CGeoLeaf::KeptBytes(m_Count))
      for (int32_t k = 0; k < m_Count; ++k) leaf->Records()[k] = nullptr;
    else
      m_Kept.Clear();
    return;
  }
  m_Kept.Clear();
}

CAnyObject* CGeoLeaf::Record(int32_t i) {
  // The epoch is read before anything is resolved: an object that leaves the cache
  // after this read leaves every address kept under it void.
  const uint64_t epoch = CReferenceCache::InstanceEpoch();
  if (CAnyObject** kept = KeptRecords(epoch))
    if (CAnyObject* record = kept[i]) return record;
  CAnyObject* record = Target(LeafKey(static_cast<uint32_t>(i))->m_Record);
  // Resolving may read the record, and a read may run a heap pass: the address is kept
  // only when no object left the cache meanwhile, and a leaf that keeps no block only
  // resolves live.
  if (CReferenceCache::InstanceEpoch() == epoch)
    if (CAnyObject** kept = KeptRecords(epoch)) kept[i] = record;
  return record;
}

// --- slots ---

void* CGeoNode::GetInstance(uint32_t slot) {
  return static_cast<uint8_t*>(m_Buffer.GetBuffer()) + uint64_t(slot) * kItemSize;
}

void* CGeoLeaf::GetInstance(uint32_t slot) {
  return static_cast<uint8_t*>(m_Buffer.GetBuffer()) + uint64_t(slot) * kItemSize;
}

void CGeoNode::SetInstance(uint32_t slot, const void* entry) {
  CPtr<CGeoNode> self(this);
  CModificator guard(this);
  geoindex::NoteTreeChange();
  m_Filled = true;
  ForgetTargets();
  CNodeKey* key = NodeKey(slot);
  if (!entry) {
    key->m_Child.DoSetInstance(nullptr);
    key->MinX = key->MinY = key->MaxX = key->MaxY = 0;
    return;
  }
  auto* from = const_cast<CNodeKey*>(static_cast<const CNodeKey*>(entry));
  if (CGeoNode* child = NodeOf(from->m_Child)) child->SetOwner(this);
  CopyRef(key->m_Child, from->m_Child);
  key->MinX = from->MinX;
  key->MinY = from->MinY;
  key->MaxX = from->MaxX;
  key->MaxY = from->MaxY;
}

void CGeoLeaf::SetInstance(uint32_t slot, const void* entry) {
  CPtr<CGeoNode> self(this);
  CModificator guard(this);
  geoindex::NoteTreeChange();
  m_Filled = true;
  CLeafKey* key = LeafKey(slot);
  ForgetTargets();
  if (!entry) {
    key->m_Record.DoSetInstance(nullptr);
    key->m_Position = CLeafKey::kCleared;
  } else {
    auto* from = const_cast<CLeafKey*>(static_cast<const CLeafKey*>(entry));
    CopyRef(key->m_Record, from->m_Record);
    key->m_Position = from->m_Position;
  }
  if (slot < static_cast<uint32_t>(m_Count) && m_Kept.GetSize() == KeptBytes(m_Count))
    Entries()[slot] = {kUnread, key->m_Position};
}

uint32_t CGeoNode::Append(const void* entry) { return Insert(static_cast<uint32_t>(m_Count), entry); }

// Entries are packed: opening slot i moves the later ones up as plain bytes, as the
// kernel's arrays move their references.
uint32_t CGeoNode::Insert(uint32_t slot, const void* entry) {
  CPtr<CGeoNode> self(this);
  CModificator guard(this);
  const uint32_t size = GetItemSize();
  if (slot > static_cast<uint32_t>(m_Count)) slot = static_cast<uint32_t>(m_Count);
  m_Buffer.DoInsert(slot * size, size, nullptr);
  ++m_Count;
  if (IsLeaf()) static_cast<CGeoLeaf*>(this)->RectOpened(slot);
  SetInstance(slot, entry);
  return slot;
}

void CGeoNode::Delete(uint32_t slot) {
  if (slot >= static_cast<uint32_t>(m_Count)) return;
  CPtr<CGeoNode> self(this);
  CModificator guard(this);
  SetInstance(slot, nullptr);
  const uint32_t size = GetItemSize();
  m_Buffer.DoDelete(slot * size, size);
  --m_Count;
  if (IsLeaf()) static_cast<CGeoLeaf*>(this)->RectRemoved(slot);
}

void CGeoNode::Clear() {
  CPtr<CGeoNode> self(this);
  CModificator guard(this);
  while (m_Count) Delete(static_cast<uint32_t>(m_Count - 1));
}

void CGeoNode::MoveEntry(uint32_t slot, CGeoNode* target) {
  target->Append(GetInstance(slot));
  Delete(slot);
}

CGeoNode* CGeoNode::GetNewInstance() { return new CGeoNode; }
CGeoNode* CGeoLeaf::GetNewInstance() { return new CGeoLeaf; }

// --- owner ---

CGeoNode* CGeoNode::GetParentNode() { return dynamic_cast<CGeoNode*>(Target(m_Owner)); }

bool CGeoNode::IsRoot() { return dynamic_cast<CGeoIndex*>(Target(m_Owner)) != nullptr; }

void CGeoNode::SetOwner(CAnyObject* owner) {
  if (m_Owner.IsEqual(owner)) return;
  CModificator guard(this);
  m_Owner = owner;
}

// --- rectangles and look-ups ---

void CGeoNode::GetMbr(CGeoIndex* index, int32_t i, TRect& rect) {
  // Asked of the record itself: the tree's upkeep sees a record's rectangle as it is now.
  if (IsLeaf()) {
    index->GetRecordMbr(Target(static_cast<CGeoLeaf*>(this)->LeafKey(i)->m_Record), rect);
    return;
  }
  rect = KeyRect(NodeKey(i));
}

bool CGeoNode::CalculateMbr(CGeoIndex* index, TRect& rect) {
  if (m_Count == 0) return false;
  TRect all = EmptyRect();
  for (int32_t i = 0; i < m_Count; ++i) {
    TRect r;
    GetMbr(index, i, r);
    all = Union(all, r);
  }
  rect = all;
  return true;
}

bool CGeoNode::CalculateMbr(CGeoIndex* index, CNodeKey* key) {
  TRect r;
  if (!CalculateMbr(index, r)) return false;
  geoindex::NoteTreeChange();  // key may be an entry of a node
  key->MinX = r.MinX;
  key->MinY = r.MinY;
  key->MaxX = r.MaxX;
  key->MaxY = r.MaxY;
  return true;
}

CAnyObject* CGeoNode::Find(int32_t& index, CAnyObject* target) {
  for (int32_t i = 0; i < m_Count; ++i)
    if (NodeKey(i)->m_Child.IsEqual(target)) {
      index = i;
      return target;
    }
  return nullptr;
}

CAnyObject* CGeoLeaf::Find(int32_t& index, CAnyObject* target) {
  for (int32_t i = 0; i < m_Count; ++i)
    if (LeafKey(i)->m_Record.IsEqual(target)) {
      index = i;
      return target;
    }
  return nullptr;
}

CGeoLeaf* CGeoNode::FindLeaf(const TRect& rect) {
  for (int32_t i = 0; i < m_Count; ++i) {
    if (!Encloses(KeyRect(NodeKey(i)), rect)) continue;
    if (CGeoNode* child = NodeOf(NodeKey(i)->m_Child))
      if (CGeoLeaf* leaf = child->FindLeaf(rect)) return leaf;
  }
  return nullptr;
}

CGeoLeaf* CGeoLeaf::FindLeaf(const TRect&) { return this; }

bool CGeoNode::IsExist(CGeoIndex* index, CAnyObject* object, const TRect& rect) {
  for (int32_t i = 0; i < m_Count; ++i) {
    if (!Encloses(KeyRect(NodeKey(i)), rect)) continue;
    CGeoNode* child = NodeOf(NodeKey(i)->m_Child);
    if (child && child->IsExist(index, object, rect)) return true;
  }
  return false;
}

bool CGeoLeaf::IsExist(CGeoIndex*, CAnyObject* object, const TRect&) {
  int32_t slot = 0;
  return Find(slot, object) != nullptr;
}

int32_t CGeoNode::GetPositionInContainer(CGeoIndex* index, const TRect& rect, CAnyObject* object) {
  for (int32_t i = 0; i < m_Count; ++i) {
    if (!Meets(KeyRect(NodeKey(i)), rect)) continue;
    CGeoNode* child = NodeOf(NodeKey(i)->m_Child);
    const int32_t p = child ? child->GetPositionInContainer(index, rect, object) : kNotFound;
    if (p != kNotFound) return p;
  }
  return kNotFound;
}

int32_t CGeoLeaf::GetPositionInContainer(CGeoIndex*, const TRect&, CAnyObject* object) {
  int32_t slot = 0;
  if (!Find(slot, object)) return kNotFound;
  return static_cast<int32_t>(LeafKey(slot)->m_Position);
}

void CGeoNode::UpdateIndexes(uint32_t position, bool insert, CAnyObject* except) {
  for (int32_t i = 0; i < m_Count; ++i)
    if (CGeoNode* child = NodeOf(NodeKey(i)->m_Child)) child->UpdateIndexes(position, insert, except);
}

void CGeoLeaf::UpdateIndexes(uint32_t position, bool insert, CAnyObject* except) {
  auto moves = [&](CLeafKey* key) {
    if (key->m_Position == CLeafKey::kCleared) return false;
    if (insert) return key->m_Position >= position && !(except && key->m_Record.IsEqual(except));
    return key->m_Position > position;
  };
  bool any = false;
  for (int32_t i = 0; i < m_Count && !any; ++i) any = moves(LeafKey(i));
  if (!any) return;  // an unchanged leaf is not recorded
  CModificator guard(this);
  geoindex::NoteTreeChange();
  for (int32_t i = 0; i < m_Count; ++i) {
    CLeafKey* key = LeafKey(i);
    if (moves(key)) key->m_Position += insert ? 1 : static_cast<uint32_t>(-1);
  }
  PositionsChanged();
}

// --- storage ---

bool CGeoNode::ObjectToBuffer(CStream* stream) {
  stream->WriteI32(m_Count);
  if (m_Count > 0) {
    if (GetBaseID() > 0) m_Buffer.UpdateBaseID(GetBaseID());
    m_Buffer.UpdateOwnerFlags(stream);
  }
  for (int32_t i = 0; i < m_Count; ++i) {
    if (IsLeaf()) {
      CLeafKey* key = static_cast<CGeoLeaf*>(this)->LeafKey(i);
      key->m_Record.ObjectToBuffer(stream);
      stream->WriteU32(key->m_Position);
    } else {
      CNodeKey* key = NodeKey(i);
      for (TCoord c : {key->MinX, key->MinY, key->MaxX, key->MaxY}) stream->WriteU16(static_cast<uint16_t>(c));
      key->m_Child.ObjectToBuffer(stream);
    }
  }
  m_Owner.ObjectToBuffer(stream);
  return true;
}

// The count is checked against the bytes that follow before anything is resized, so a
// refused form leaves the node as it was.
bool CGeoNode::ObjectFromBuffer(CStream* stream) {
  int32_t count = 0;
  const uint32_t size = GetItemSize();
  if (!geoindex::ReadEntryCount(stream, size, count)) return false;
  // Read into a node that held entries (a rollback, a reload): whatever was kept of the
  // tree is void.
  if (m_Filled) geoindex::NoteTreeChange();
  m_Filled = true;
  DestroyItems();
  const bool wasNotSerializable = m_Buffer.SetAsNotSerializable(true);
  m_Buffer.Resize(static_cast<uint32_t>(count) * size, true);
  m_Buffer.Fill(0u, static_cast<uint32_t>(count) * size);
  m_Buffer.SetAsNotSerializable(wasNotSerializable);
  for (int32_t i = 0; i < count; ++i) {
    if (IsLeaf())
      new (GetInstance(i)) CLeafKey;
    else
      new (GetInstance(i)) CNodeKey;
  }
  m_Count = count;
  bool ok = true;
  for (int32_t i = 0; i < count && ok; ++i) {
    if (IsLeaf()) {
      CLeafKey* key = static_cast<CGeoLeaf*>(this)->LeafKey(i);
      ok = key->m_Record.ObjectFromBuffer(stream) && stream->ReadU32(key->m_Position);
    } else {
      CNodeKey* key = NodeKey(i);
      uint16_t c[4] = {};
      for (uint16_t& v : c) ok = ok && stream->ReadU16(v);
      key->MinX = static_cast<TCoord>(c[0]);
      key->MinY = static_cast<TCoord>(c[1]);
      key->MaxX = static_cast<TCoord>(c[2]);
      key->MaxY = static_cast<TCoord>(c[3]);
      ok = ok && key->m_Child.ObjectFromBuffer(stream);
    }
  }
  ok = ok && m_Owner.ObjectFromBuffer(stream);
  return ok && !stream->IsUnderflow();
}

bool CGeoNode::EnumSubObjects(TSubObjectIterator& it, void*& where, int32_t mask) {
  return geoindex::EnumNodeRefs(it, where, mask, m_Owner, m_Count, [this](uint32_t slot) -> CAbstractRef& {
    if (IsLeaf()) return static_cast<CGeoLeaf*>(this)->LeafKey(slot)->m_Record;
    return NodeKey(slot)->m_Child;
  });
}

void CGeoNode::DoRemoveFromDB() {
  // The entries' references change form: a query copy's identifiers of them no longer
  // name what the entries hold.
  geoindex::NoteTreeChange();
  m_Buffer.UnselectBufferFlags(CHeap::kStored);
  ForgetTargets();
  for (int32_t i = 0; i < m_Count; ++i) {
    if (IsLeaf())
      static_cast<CGeoLeaf*>(this)->LeafKey(i)->m_Record.ToPtr();
    else
      NodeKey(i)->m_Child.ToPtr();
  }
}

void CGeoNode::DoCommitObject() {
  const uint16_t base = GetBaseID();
  for (int32_t i = 0; i < m_Count; ++i) {
    CAbstractRef& ref =
        IsLeaf() ? static_cast<CAbstractRef&>(static_cast<CGeoLeaf*>(this)->LeafKey(i)->m_Record) : NodeKey(i)->m_Child;
    if (ref.IsExist()) ref.CommitObject(base);
  }
}

}  // namespace gnx
