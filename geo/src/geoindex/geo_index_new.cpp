// The R-tree whose leaves keep their objects' rectangles: the index, its nodes' slots
// and stored forms, insertion, deletion and the queries.
#include "gnxgeo/geo_index_new.h"

#include <new>
#include <typeinfo>
#include <vector>

#include "geoindex/index_values.h"
#include "geoindex/linear_split.h"
#include "geoindex/query_pass.h"
#include "geoindex/rect_ops.h"
#include "geoindex/tree_storage.h"
#include "gnx/collection.h"
#include "gnx/filter.h"
#include "gnx/handle.h"
#include "gnx/heap.h"
#include "gnx/kernel_thread.h"
#include "gnx/modificator.h"
#include "gnx/ptr_array.h"
#include "gnx/reference_cache.h"
#include "gnx/stream.h"
#include "gnxgeo/geo_query_context.h"
#include "gnxgeo/geo_type.h"
#include "gnxgraphics/rect.h"

namespace gnx {

using geoindex::EmptyRect;
using geoindex::Encloses;
using geoindex::Meets;
using geoindex::SameRect;
using geoindex::Union;

namespace {

CAnyObject* Target(CAbstractRef& ref) { return ref.IsExist() ? ref.DoGetInstance(nullptr, false) : nullptr; }

CGeoNodeNew* NodeOf(CAbstractRef& ref) { return dynamic_cast<CGeoNodeNew*>(Target(ref)); }

// NodeOf for a descent: a node or a leaf of this library is told by its exact type at
// once, where the cast walks the hierarchy.
CGeoNodeNew* ChildOf(CAbstractRef& ref) {
  CAnyObject* child = Target(ref);
  if (!child) return nullptr;
  const std::type_info& type = typeid(*child);
  if (&type == &typeid(CGeoLeafNew) || &type == &typeid(CGeoNodeNew)) return static_cast<CGeoNodeNew*>(child);
  return dynamic_cast<CGeoNodeNew*>(child);
}

constexpr uint32_t kBatchOfPositions = 64;

void CopyRef(CAbstractRef& target, CAbstractRef& source) {
  if (&target != &source) target.DoSetInstance(Target(source));
}

void WriteRect(CStream* stream, const TRect& r) {
  for (TCoord c : {r.MinX, r.MinY, r.MaxX, r.MaxY}) stream->WriteU16(static_cast<uint16_t>(c));
}

bool ReadRect(CStream* stream, TRect& r) {
  uint16_t c[4] = {};
  bool ok = true;
  for (uint16_t& v : c) ok = stream->ReadU16(v) && ok;
  r = TRect(static_cast<TCoord>(c[0]), static_cast<TCoord>(c[1]), static_cast<TCoord>(c[2]), static_cast<TCoord>(c[3]));
  return ok;
}

}  // namespace

// --- entries ---

CNodeKeyNew& CNodeKeyNew::operator=(const CNodeKeyNew& other) {
  SetRect(other.MinX, other.MinY, other.MaxX, other.MaxY);
  CopyRef(m_Child, const_cast<CNodeKeyNew&>(other).m_Child);
  return *this;
}

bool CNodeKeyNew::Unite(const CNodeKeyNew& other) {
  const TRect before = GetRect(), after = Union(before, other.GetRect());
  SetRect(&after);
  return !SameRect(before, after);
}

bool CNodeKeyNew::ObjectToBuffer(CStream* stream) {
  WriteRect(stream, GetRect());
  return m_Child.ObjectToBuffer(stream);
}

bool CNodeKeyNew::ObjectFromBuffer(CStream* stream) {
  TRect r;
  if (!ReadRect(stream, r)) return false;
  SetRect(&r);
  return m_Child.ObjectFromBuffer(stream);
}

// --- node slots ---

CGeoNodeNew::~CGeoNodeNew() { DestroyItems(); }

void CGeoNodeNew::DestroyItems() {
  for (int32_t i = 0; i < m_Count; ++i) NodeKey(i)->~CNodeKeyNew();
  m_Count = 0;
}

CGeoLeafNew::~CGeoLeafNew() { DestroyItems(); }

void CGeoLeafNew::DestroyItems() {
  // Letting go of an object reads its header, and the objects lie anywhere in the heap:
  // their first touches overlap.
  for (int32_t i = 0; i < m_Count; ++i) {
    const CRef<CAnyObject>& geo = LeafKey(i)->m_Geo;
    if (geo.IsPointerForm()) __builtin_prefetch(HandleToPtr(geo.GetObjectID().GetLow32()));
  }
  for (int32_t i = 0; i < m_Count; ++i) LeafKey(i)->~CLeafKeyNew();
  m_Count = 0;
}

void* CGeoNodeNew::GetInstance(uint32_t slot) {
  return static_cast<uint8_t*>(m_Buffer.GetBuffer()) + uint64_t(slot) * kItemSize;
}

void* CGeoLeafNew::GetInstance(uint32_t slot) {
  return static_cast<uint8_t*>(m_Buffer.GetBuffer()) + uint64_t(slot) * kItemSize;
}

void CGeoNodeNew::SetInstance(uint32_t slot, const void* entry) {
  CPtr<CGeoNodeNew> self(this);
  CModificator guard(this);
  NoteChange();
  CNodeKeyNew* key = NodeKey(slot);
  if (!entry) {
    key->m_Child.DoSetInstance(nullptr);
    key->SetRect(0, 0, 0, 0);
    return;
  }
  auto* from = const_cast<CNodeKeyNew*>(static_cast<const CNodeKeyNew*>(entry));
  if (CGeoNodeNew* child = NodeOf(from->m_Child)) child->SetOwner(this);
  *key = *from;
}

void CGeoLeafNew::SetInstance(uint32_t slot, const void* entry) {
  CPtr<CGeoNodeNew> self(this);
  CModificator guard(this);
  NoteChange();
  CLeafKeyNew* key = LeafKey(slot);
  if (!entry) {
    key->m_Geo.DoSetInstance(nullptr);
    key->m_Position = CLeafKeyNew::kCleared;
    return;
  }
  auto* from = const_cast<CLeafKeyNew*>(static_cast<const CLeafKeyNew*>(entry));
  CopyRef(key->m_Geo, from->m_Geo);
  key->m_Position = from->m_Position;
  key->SetRect(from->GetRect());
}

void* CGeoNodeNew::Append(const void* entry) { return Insert(static_cast<uint32_t>(m_Count), entry); }

void* CGeoNodeNew::Insert(uint32_t slot, const void* entry) {
  CPtr<CGeoNodeNew> self(this);
  CModificator guard(this);
  const uint32_t size = GetItemSize();
  if (slot > static_cast<uint32_t>(m_Count)) slot = static_cast<uint32_t>(m_Count);
  NoteChange();
  m_Buffer.DoInsert(slot * size, size, nullptr);
  ++m_Count;
  SetInstance(slot, entry);
  return GetInstance(slot);
}

void CGeoNodeNew::Delete(uint32_t slot) {
  if (slot >= static_cast<uint32_t>(m_Count)) return;
  CPtr<CGeoNodeNew> self(this);
  CModificator guard(this);
  SetInstance(slot, nullptr);
  NoteChange();
  const uint32_t size = GetItemSize();
  m_Buffer.DoDelete(slot * size, size);
  --m_Count;
}

void CGeoNodeNew::Clear() {
  CPtr<CGeoNodeNew> self(this);
  CModificator guard(this);
  while (m_Count) Delete(static_cast<uint32_t>(m_Count - 1));
}

void CGeoNodeNew::MoveEntry(uint32_t slot, CGeoNodeNew* target) {
  target->Append(GetInstance(slot));
  Delete(slot);
}

CGeoNodeNew* CGeoNodeNew::GetNewInstance() { return new CGeoNodeNew; }
CGeoNodeNew* CGeoLeafNew::GetNewInstance() { return new CGeoLeafNew; }

CGeoNodeNew* CGeoNodeNew::GetChildNode(uint32_t i) { return ChildOf(NodeKey(i)->m_Child); }

CGeoNodeNew* CGeoNodeNew::GetParentNode() { return dynamic_cast<CGeoNodeNew*>(Target(m_Owner)); }

bool CGeoNodeNew::IsRoot() { return dynamic_cast<CGeoIndexNew*>(Target(m_Owner)) != nullptr; }

void CGeoNodeNew::SetOwner(CAnyObject* owner) {
  if (m_Owner.IsEqual(owner)) return;
  CModificator guard(this);
  NoteChange();
  m_Owner = owner;
}

// --- rectangles and look-ups ---

TRect CGeoNodeNew::GetMbr(int32_t i) {
  return IsLeaf() ? static_cast<CGeoLeafNew*>(this)->LeafKey(i)->GetRect() : NodeKey(i)->GetRect();
}

void CGeoNodeNew::CalculateMbr(CNodeKeyNew* key) {
  if (m_Count == 0) return;
  TRect all = GetMbr(0);
  for (int32_t i = 1; i < m_Count; ++i) all = Union(all, GetMbr(i));
  key->SetRect(&all);
}

CAnyObject* CGeoNodeNew::Find(int32_t& index, CAnyObject* target) {
  for (int32_t i = 0; i < m_Count; ++i)
    if (NodeKey(i)->m_Child.IsEqual(target)) {
      index = i;
      return target;
    }
  return nullptr;
}

CAnyObject* CGeoLeafNew::Find(int32_t& index, CAnyObject* target) {
  for (int32_t i = 0; i < m_Count; ++i)
    if (LeafKey(i)->m_Geo.IsEqual(target)) {
      index = i;
      return target;
    }
  return nullptr;
}

CGeoLeafNew* CGeoNodeNew::FindLeaf(const TRect& rect) {
  for (int32_t i = 0; i < m_Count; ++i) {
    if (!Encloses(GetMbr(i), rect)) continue;
    if (CGeoNodeNew* child = NodeOf(NodeKey(i)->m_Child))
      if (CGeoLeafNew* leaf = child->FindLeaf(rect)) return leaf;
  }
  return nullptr;
}

CGeoLeafNew* CGeoLeafNew::FindLeaf(const TRect&) { return this; }

bool CGeoNodeNew::IsExist(CAnyObject* object, const TRect& rect) {
  for (int32_t i = 0; i < m_Count; ++i) {
    if (!Encloses(GetMbr(i), rect)) continue;
    CGeoNodeNew* child = NodeOf(NodeKey(i)->m_Child);
    if (child && child->IsExist(object, rect)) return true;
  }
  return false;
}

bool CGeoLeafNew::IsExist(CAnyObject* object, const TRect&) {
  int32_t slot = 0;
  return Find(slot, object) != nullptr;
}

// --- insertion ---

CGeoNodeNew* CGeoNodeNew::ChooseLeaf(const TRect& rect, bool descend) {
  if (m_Count == 0) return nullptr;
  std::vector<TRect> rects;
  for (int32_t i = 0; i < m_Count; ++i) rects.push_back(GetMbr(i));
  CGeoNodeNew* child = NodeOf(NodeKey(geoindex::LeastEnlargement(rects, rect))->m_Child);
  if (!child || !descend) return child;
  return child->ChooseLeaf(rect, true);
}

CGeoNodeNew* CGeoLeafNew::ChooseLeaf(const TRect&, bool) { return this; }

void CGeoNodeNew::AppendKey(CGeoIndexNew* index, const void* entry, int32_t width) {
  CPtr<CGeoNodeNew> self(this);
  const int32_t before = m_Count;
  Append(entry);
  if (before >= width) {
    Split(index, width);
    return;
  }
  // The new rectangle travels up until an ancestor's entry already encloses it; an
  // ancestor that does not change is not recorded in the transaction.
  TRect r = GetMbr(before);
  CPtr<CGeoNodeNew> child(this);
  CPtr<CGeoNodeNew> parent(GetParentNode());
  while (parent.IsExist()) {
    CModificator guard(parent.Get());
    int32_t at = 0;
    if (!parent->Find(at, child.Get())) {
      guard.Clear();
      break;
    }
    if (!IsLeaf()) {
      CNodeKeyNew all;
      all.SetRect(&r);
      child->CalculateMbr(&all);
      r = all.GetRect();
    }
    CNodeKeyNew* key = parent->NodeKey(static_cast<uint32_t>(at));
    const TRect grown = Union(key->GetRect(), r);
    if (SameRect(grown, key->GetRect())) {
      guard.Clear();
      break;
    }
    parent->NoteChange();
    key->SetRect(&grown);
    child = parent;
    parent = child->GetParentNode();
  }
}

void CGeoNodeNew::Split(CGeoIndexNew* index, int32_t width) {
  CPtr<CGeoNodeNew> self(this);
  const bool wasRoot = IsRoot();
  // 1. The parent and its entry for this node; a root first gets a new root above it.
  CPtr<CGeoNodeNew> parent;
  int32_t slotInParent = 0;
  if (wasRoot) {
    CPtr<CGeoNodeNew> root(new CGeoNodeNew);
    CNodeKeyNew key;
    CalculateMbr(&key);
    key.m_Child = this;
    root->Append(&key);
    index->SetRoot(root.Get());
    parent = root;
  } else {
    parent = GetParentNode();
    if (!parent.IsExist() || !parent->Find(slotInParent, this)) return;
  }
  // 2. The extent of all width + 1 entries.
  TRect extent = parent->GetMbr(slotInParent);
  if (!wasRoot) extent = Union(extent, GetMbr(m_Count - 1));
  // 3-8. The new node takes the entries the linear split gives it.
  std::vector<TRect> rects;
  for (int32_t i = 0; i < m_Count; ++i) rects.push_back(GetMbr(i));
  const geoindex::TSplitPlan plan = geoindex::PlanSplit(rects, extent, width);
  CPtr<CGeoNodeNew> sibling(GetNewInstance());
  for (size_t k = 0; k < plan.m_Moved.size(); ++k)
    MoveEntry(static_cast<uint32_t>(geoindex::SlotAfterMoves(plan, k, plan.m_Moved[k])), sibling.Get());
  // 9. The parent's entry for this node shrinks to it.
  {
    CModificator guard(parent.Get());
    parent->NoteChange();
    CalculateMbr(parent->NodeKey(static_cast<uint32_t>(slotInParent)));
  }
  // 10. The new node joins the parent, which may split in turn.
  CNodeKeyNew key;
  key.SetRect(&plan.m_Rect);
  key.m_Child = sibling.Get();
  parent->AppendKey(index, &key, width);
}

// --- deletion ---

bool CGeoNodeNew::Delete(CGeoIndexNew* index, CAnyObject* object, const TRect& rect, int32_t width) {
  CPtr<CGeoNodeNew> self(this);
  for (int32_t i = 0; i < m_Count; ++i) {
    if (!Encloses(GetMbr(i), rect)) continue;
    CGeoNodeNew* child = NodeOf(NodeKey(i)->m_Child);
    if (child && child->Delete(index, object, rect, width)) return true;
  }
  return false;
}

bool CGeoLeafNew::Delete(CGeoIndexNew* index, CAnyObject* object, const TRect&, int32_t width) {
  return DeleteKey(index, object, width);
}

bool CGeoNodeNew::DeleteKey(CGeoIndexNew* index, CAnyObject* object, int32_t width) {
  CPtr<CGeoNodeNew> self(this);
  // 1. The entry of object goes.
  if (object) {
    int32_t slot = 0;
    if (!Find(slot, object)) return false;
    Delete(static_cast<uint32_t>(slot));
  }
  const int32_t count = m_Count, least = (width + 1) >> 1;
  // 3. A root with one child hands over to it; a root leaf may stay empty.
  if (IsRoot()) {
    CPtr<CGeoNodeNew> root(this);
    while (!root->IsLeaf() && root->m_Count == 1) {
      CPtr<CGeoNodeNew> child(NodeOf(root->NodeKey(0)->m_Child));
      if (!child.IsExist()) break;
      index->SetRoot(child.Get());
      root->Clear();
      root = child;
    }
    return true;
  }
  // 4. The parent and its entry for this node.
  CPtr<CGeoNodeNew> parent(GetParentNode());
  int32_t at = 0;
  if (!parent.IsExist() || !parent->Find(at, this)) return true;
  if (count < least) {
    // 5. Underfull: out of the tree, and every entry, with its stored rectangle, into
    // the sibling it enlarges least.
    parent->Delete(static_cast<uint32_t>(at));
    for (int32_t i = 0; i < m_Count; ++i) {
      CGeoNodeNew* target = parent->ChooseLeaf(GetMbr(i), false);
      if (target) target->AppendKey(index, GetInstance(static_cast<uint32_t>(i)), width);
    }
    // The detached node lets go of what it held, so that nothing is counted twice.
    Clear();
    parent->DeleteKey(index, nullptr, width);
    return true;
  }
  // 6. The rectangles above shrink until one does not change.
  CPtr<CGeoNodeNew> child(this);
  while (parent.IsExist()) {
    CNodeKeyNew now(32767, 32767, -32768, -32768);
    child->CalculateMbr(&now);
    CNodeKeyNew* key = parent->NodeKey(static_cast<uint32_t>(at));
    if (Encloses(now.GetRect(), key->GetRect())) break;
    {
      CModificator guard(parent.Get());
      parent->NoteChange();
      key->SetRect(now.MinX, now.MinY, now.MaxX, now.MaxY);
    }
    child = parent;
    parent = child->GetParentNode();
    if (!parent.IsExist() || !parent->Find(at, child.Get())) break;
  }
  return true;
}

// --- queries ---

void CGeoNodeNew::Search(CGeoIndexNew* index, const TRect& rect) {
  const bool everything = index->DescendsEverything();
  // The children to descend are chosen first and their memory (the object, then its
  // entries) asked for ahead, so that the waits for siblings overlap.
  constexpr int32_t kBatch = 16;
  int32_t chosen[kBatch];
  for (int32_t from = 0; from < m_Count;) {
    int32_t n = 0;
    for (; from < m_Count && n < kBatch; ++from) {
      if (!everything && !Meets(NodeKey(static_cast<uint32_t>(from))->GetRect(), rect)) continue;
      if (CGeoNodeNew* child = ChildOf(NodeKey(static_cast<uint32_t>(from))->m_Child)) {
        __builtin_prefetch(child);
        __builtin_prefetch(reinterpret_cast<const char*>(child) + 64);
        chosen[n++] = from;
      }
    }
    if (n > 1) {
      for (int32_t k = 0; k < n; ++k) {
        CGeoNodeNew* child = ChildOf(NodeKey(static_cast<uint32_t>(chosen[k]))->m_Child);
        if (!child) continue;
        const char* entries = static_cast<const char*>(child->m_Buffer.GetBuffer());
        __builtin_prefetch(entries);
        __builtin_prefetch(entries + 64);
        __builtin_prefetch(entries + 128);
      }
    }
    // Each child is asked for again: a search below one of them may append to a
    // collection, and that may run a heap pass.
    for (int32_t k = 0; k < n; ++k)
      if (CGeoNodeNew* child = ChildOf(NodeKey(static_cast<uint32_t>(chosen[k]))->m_Child)) child->Search(index, rect);
  }
}

void CGeoLeafNew::Search(CGeoIndexNew* index, const TRect& rect) {
  CPtr<CGeoNodeNew> self(this);
  const bool meeting = index->AcceptsMeeting();
  if (index->HandsOverPositions()) {
    // A filter takes the leaf's positions at once, under one change guard.
    uint32_t positions[kBatchOfPositions];
    uint32_t n = 0;
    for (int32_t i = 0; i < m_Count; ++i) {
      CLeafKeyNew* key = LeafKey(static_cast<uint32_t>(i));
      if (!(meeting ? Meets(rect, key->GetRect()) : index->Accepts(rect, key->GetRect()))) continue;
      positions[n++] = key->m_Position;
      if (n == kBatchOfPositions) {
        index->HandOverPositions(positions, n);
        n = 0;
      }
    }
    if (n > 0) index->HandOverPositions(positions, n);
    return;
  }
  if (CAnyPtrArray* batch = index->RecordBatchTarget()) {
    // The objects that pass go into the array in runs: room first, since growing the
    // array may run a heap pass that would void addresses resolved before it; then the
    // objects, appended at once when no object left the cache while they were resolved.
    constexpr int32_t kBatch = 16;
    int32_t chosen[kBatch];
    CAnyObject* objects[kBatch];
    for (int32_t from = 0; from < m_Count;) {
      int32_t n = 0;
      for (; from < m_Count && n < kBatch; ++from) {
        CLeafKeyNew* key = LeafKey(static_cast<uint32_t>(from));
        if (meeting ? Meets(rect, key->GetRect()) : index->Accepts(rect, key->GetRect())) chosen[n++] = from;
      }
      if (n == 0) continue;
      const uint32_t need = batch->GetCount() + static_cast<uint32_t>(n);
      if (batch->GetMemoryBuffer().GetLimit() < need * CAnyPtrArray::kSlotSize) batch->Reserve(2 * need);
      const uint64_t epoch = CReferenceCache::InstanceEpoch();
      int32_t m = 0;
      for (int32_t k = 0; k < n; ++k)
        if (CAnyObject* object = LeafKey(static_cast<uint32_t>(chosen[k]))->GetGeo()) {
          __builtin_prefetch(object, 1);
          objects[m++] = object;
        }
      if (CReferenceCache::InstanceEpoch() == epoch) {
        batch->AppendObjects(objects, static_cast<uint32_t>(m));
        continue;
      }
      for (int32_t k = 0; k < n; ++k) index->HandOver(LeafKey(static_cast<uint32_t>(chosen[k])));
    }
    return;
  }
  for (int32_t i = 0; i < m_Count; ++i) {
    CLeafKeyNew* key = LeafKey(static_cast<uint32_t>(i));
    if (meeting ? Meets(rect, key->GetRect()) : index->Accepts(rect, key->GetRect())) index->HandOver(key);
  }
}

// --- storage ---

bool CGeoNodeNew::ObjectToBuffer(CStream* stream) {
  stream->WriteI32(m_Count);
  if (m_Count > 0) {
    if (GetBaseID() > 0) m_Buffer.UpdateBaseID(GetBaseID());
    m_Buffer.UpdateOwnerFlags(stream);
  }
  for (int32_t i = 0; i < m_Count; ++i) {
    WriteRect(stream, GetMbr(i));
    EntryRef(static_cast<uint32_t>(i)).ObjectToBuffer(stream);
    if (IsLeaf()) stream->WriteU32(static_cast<CGeoLeafNew*>(this)->LeafKey(i)->m_Position);
  }
  m_Owner.ObjectToBuffer(stream);
  return true;
}

// The count is checked against the bytes that follow before anything is resized, so a
// refused form leaves the node as it was. Each reference is read by its own reader,
// which keeps the stored bytes and refuses the in-memory pointer form.
bool CGeoNodeNew::ObjectFromBuffer(CStream* stream) {
  int32_t count = 0;
  const uint32_t size = GetItemSize();
  if (!geoindex::ReadEntryCount(stream, size, count)) return false;
  // A node read again after it changed is rolled back: the copies that met it go.
  if (m_Changed) NoteChange();
  DestroyItems();
  const bool wasNotSerializable = m_Buffer.SetAsNotSerializable(true);
  m_Buffer.Resize(static_cast<uint32_t>(count) * size, true);
  m_Buffer.Fill(0u, static_cast<uint32_t>(count) * size);
  m_Buffer.SetAsNotSerializable(wasNotSerializable);
  for (int32_t i = 0; i < count; ++i) {
    if (IsLeaf())
      new (GetInstance(i)) CLeafKeyNew;
    else
      new (GetInstance(i)) CNodeKeyNew;
  }
  m_Count = count;
  bool ok = true;
  for (int32_t i = 0; i < count && ok; ++i) {
    TRect r;
    ok = ReadRect(stream, r);
    if (IsLeaf()) {
      CLeafKeyNew* key = static_cast<CGeoLeafNew*>(this)->LeafKey(i);
      key->SetRect(r);
      ok = ok && key->m_Geo.ObjectFromBuffer(stream) && stream->ReadU32(key->m_Position);
    } else {
      NodeKey(i)->SetRect(&r);
      ok = ok && NodeKey(i)->m_Child.ObjectFromBuffer(stream);
    }
  }
  ok = ok && m_Owner.ObjectFromBuffer(stream);
  return ok && !stream->IsUnderflow();
}

bool CGeoNodeNew::EnumSubObjects(TSubObjectIterator& it, void*& where, int32_t mask) {
  return geoindex::EnumNodeRefs(it, where, mask, m_Owner, m_Count,
                                [this](uint32_t slot) -> CAbstractRef& { return EntryRef(slot); });
}

void CGeoNodeNew::DoRemoveFromDB() {
  m_Buffer.UnselectBufferFlags(CHeap::kStored);
  for (int32_t i = 0; i < m_Count; ++i) EntryRef(static_cast<uint32_t>(i)).ToPtr();
}

void CGeoNodeNew::DoCommitObject() {
  const uint16_t base = GetBaseID();
  for (int32_t i = 0; i < m_Count; ++i) {
    CAbstractRef& ref = EntryRef(static_cast<uint32_t>(i));
    if (ref.IsExist()) ref.CommitObject(base);
  }
}

// --- the index ---

bool CGeoIndexNew::ObjectToBuffer(CStream* stream) {
  m_Root.ObjectToBuffer(stream);
  stream->WriteI32(m_Width);
  return CAnyIndex::ObjectToBuffer(stream);
}

bool CGeoIndexNew::ObjectFromBuffer(CStream* stream) {
  int32_t width = m_Width;
  if (!geoindex::ReadRootAndWidth(stream, m_Root, width)) return false;
  ForgetKept();
  m_Width = width;
  return CAnyIndex::ObjectFromBuffer(stream);
}

void CGeoIndexNew::DoCommitObject() {
  if (m_Root.IsExist()) m_Root.CommitObject(GetBaseID());
}

CGeoNodeNew* CGeoIndexNew::GetRoot() { return NodeOf(m_Root); }

void CGeoIndexNew::SetRoot(CGeoNodeNew* node) {
  CPtr<CGeoNodeNew> hold(node);
  CModificator guard(this);
  ForgetKept();
  m_Root = node;
  if (node) node->SetOwner(this);
}

bool CGeoIndexNew::GetValueMbr(CAnyObject* object, TRect& rect) {
  CAnyPtr hold;
  CGeoType* geometry = geoindex::GeometryOf(this, object, hold);
  if (!geometry) return false;
  TRect r;
  if (geometry->GetMbr(r) && !geoindex::IsEmptyRect(r)) rect = r;
  return true;
}

bool CGeoIndexNew::IsEmpty() {
  RequireKernelThread(u"internal.gnx.CGeoIndexNew.IsEmpty.foreign_thread");
  CGeoNodeNew* root = GetRoot();
  return !root || root->GetCount() == 0;
}

void CGeoIndexNew::GetMbr(CRect& rect) {
  RequireKernelThread(u"internal.gnx.CGeoIndexNew.GetMbr.foreign_thread");
  CGeoNodeNew* root = GetRoot();
  if (!root || root->GetCount() == 0) return;
  CNodeKeyNew key;
  root->CalculateMbr(&key);
  rect.SetValue(key.MinX, key.MinY, key.MaxX, key.MaxY, false);
}

bool CGeoIndexNew::IsExist(CAnyObject* object) {
  RequireKernelThread(u"internal.gnx.CGeoIndexNew.IsExist.foreign_thread");
  CGeoNodeNew* root = GetRoot();
  TRect r(0, 0, 0, 0);
  return root && GetValueMbr(object, r) && root->IsExist(object, r);
}

void CGeoIndexNew::Clear() {
  RequireKernelThread(u"internal.gnx.CGeoIndexNew.Clear.foreign_thread");
  if (!m_Root.IsExist()) return;
  CModificator guard(this);
  ForgetKept();
  m_Root.DoSetInstance(nullptr);
}

bool CGeoIndexNew::Append(CAnyObject* object, uint32_t position) {
  RequireKernelThread(u"internal.gnx.CGeoIndexNew.Append.foreign_thread");
  // 1. The entry, with the object's rectangle as it is now.
  TRect r(0, 0, 0, 0);
  if (!GetValueMbr(object, r)) return false;
  CPtr<CGeoIndexNew> self(this);
  CPtr<CAnyObject> hold(object);
  CLeafKeyNew entry;
  entry.SetRect(r);
  entry.m_Geo.DoSetInstance(object);
  entry.m_Position = position;
  // 2. The leaf: chosen below the root, or a new root leaf.
  CPtr<CGeoNodeNew> leaf;
  if (CGeoNodeNew* root = GetRoot()) {
    leaf = root->ChooseLeaf(r, true);
  } else {
    leaf = new CGeoLeafNew;
    SetRoot(leaf.Get());
  }
  if (!leaf.IsExist()) return false;
  // 3. The entry goes in.
  leaf->AppendKey(this, &entry, m_Width);
  return true;
}

bool CGeoIndexNew::Delete(CAnyObject* object) {
  RequireKernelThread(u"internal.gnx.CGeoIndexNew.Delete.foreign_thread");
  TRect r(0, 0, 0, 0);
  if (!GetValueMbr(object, r)) return true;
  CPtr<CGeoIndexNew> self(this);
  CPtr<CAnyObject> hold(object);
  if (CGeoNodeNew* root = GetRoot()) root->Delete(this, object, r, m_Width);
  return true;
}

bool CGeoIndexNew::IsMeeting(const TRect& query, const TRect& entry) { return Meets(query, entry); }
bool CGeoIndexNew::IsEnclosed(const TRect& query, const TRect& entry) { return Encloses(query, entry); }
bool CGeoIndexNew::IsApart(const TRect& query, const TRect& entry) { return !Meets(query, entry); }

void CGeoIndexNew::AppendToFilter(CLeafKeyNew* entry) {
  geoindex::SetFilterBit(static_cast<CFilter*>(m_ResultContainer), entry->m_Position);
}

void CGeoIndexNew::HandOverPositions(const uint32_t* positions, uint32_t count) {
  geoindex::SetFilterBits(static_cast<CFilter*>(m_ResultContainer), positions, count);
}

void CGeoIndexNew::AppendToCollection(CLeafKeyNew* entry) {
  CAnyCollection* result = m_ResultContainer;
  if (CAnyObject* object = entry->GetGeo()) result->DoAppend(object);
}

void CGeoIndexNew::GroupSelect(CQueryContext* query, CAnyCollection* result, TSort) {
  RequireKernelThread(u"internal.gnx.CGeoIndexNew.GroupSelect.foreign_thread");
  if (!query || !result) return;
  CPtr<CGeoIndexNew> self(this);
  const CQueryContext::TOperationType op = query->GetOperationType();
  const bool exact = CGeoQueryContext::IsExactOperation(op);
  TRect q;
  CPolygon* polygon = nullptr;
  if (!geoindex::QueryRectOf(query->GetOperandConst(0), exact, q, polygon)) return;
  CPtr<CAnyObject> hold(result);
  // The pass's members name result, which may live on the caller's stack: they are
  // cleared however the pass ends, also when a damaged node raises.
  struct TPassEnd {
    CGeoIndexNew* index;
    ~TPassEnd() {
      index->m_ResultContainer = nullptr;
      index->m_ResultArray = nullptr;
      index->m_AppendResultFunc = nullptr;
      index->m_CheckRequest = nullptr;
    }
  } passEnd{this};
  m_ResultContainer = result;
  // A filter, or the plain array, told by its exact type at once, where the cast walks
  // the hierarchy.
  const std::type_info& type = typeid(*result);
  const bool filter =
      &type == &typeid(CFilter) || (&type != &typeid(CAnyPtrArray) && dynamic_cast<CFilter*>(result) != nullptr);
  m_AppendResultFunc = filter ? &CGeoIndexNew::AppendToFilter : &CGeoIndexNew::AppendToCollection;
  m_ResultArray = &type == &typeid(CAnyPtrArray) && !result->GetEvents() ? static_cast<CAnyPtrArray*>(result) : nullptr;
  switch (op) {
    case CQueryContext::opInside:
    case CQueryContext::opInsideExact:
      m_CheckRequest = &CGeoIndexNew::IsEnclosed;
      break;
    case CQueryContext::opOutside:
    case CQueryContext::opOutsideExact:
      m_CheckRequest = &CGeoIndexNew::IsApart;
      break;
    default:
      m_CheckRequest = &CGeoIndexNew::IsMeeting;
  }
  // A filter and a plain array take what they get without running code of their own:
  // their passes run on the kept copy.
  if (HandsOverPositions() || m_ResultArray)
    SearchKept(q);
  else if (CGeoNodeNew* root = GetRoot())
    root->Search(this, q);
  if (exact) geoindex::ExactPass(this, polygon, result, op);
}

}  // namespace gnx
