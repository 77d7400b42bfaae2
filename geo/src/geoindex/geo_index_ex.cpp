// The buffer-kept R-tree: its blocks, the tree operations over them, the query, and
// the stored form with the checks a read buffer must pass.
#include "gnxgeo/geo_index_ex.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <typeinfo>

#include "geoindex/buffer_layout.h"
#include "geoindex/index_values.h"
#include "geoindex/insertion_plan.h"
#include "geoindex/linear_split.h"
#include "geoindex/query_pass.h"
#include "geoindex/rect_ops.h"
#include "geoindex/tree_storage.h"
#include "gnx/collection.h"
#include "gnx/kernel_thread.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/query_context.h"
#include "gnx/reference_cache.h"
#include "gnx/stream.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/exception.h"

namespace gnx {

using geoindex::EmptyRect;
using geoindex::Encloses;
using geoindex::Meets;
using geoindex::SameRect;
using geoindex::Union;

namespace {

constexpr char16_t kNoMbrText[] = u"Warning! Append to index object without MBR";
// A tree of width 2 holding 2^32 records is 32 levels deep.
constexpr int32_t kMostDepth = 64;
constexpr uint16_t kInner = 1;
constexpr uint32_t kRefAt = 4;  // the reference within a leaf key

uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int32_t LoadI32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Checks a buffer block by block: every block must lie inside the buffer on a 4-byte
// step and overlap no other block, which also rules out cycles.
class TLayoutCheck {
 public:
  TLayoutCheck(const uint8_t* bytes, uint32_t size, int32_t width)
      : m_Bytes(bytes), m_Size(size), m_Width(width), m_Taken(size / 4, false) {}

  bool Check(int32_t root, int32_t freeNode, int32_t freeNodeKey, int32_t freeLeafKey, bool storage) {
    m_Storage = storage;
    if (root != CGeoIndexEx::kNone && !Tree(root)) return false;
    for (int32_t n = freeNode; n != CGeoIndexEx::kNone; n = LoadI32(m_Bytes + n + 4))
      if (!Claim(n, CGeoIndexEx::kNodeSize)) return false;
    for (int32_t k = freeNodeKey; k != CGeoIndexEx::kNone; k = LoadI32(m_Bytes + k))
      if (!Claim(k, CGeoIndexEx::kNodeKeySize)) return false;
    for (int32_t k = freeLeafKey; k != CGeoIndexEx::kNone; k = LoadI32(m_Bytes + k)) {
      if (!Claim(k, CGeoIndexEx::kLeafKeySize)) return false;
      // A released key holds an empty owning reference: all 8 bytes 0.
      if (LoadI32(m_Bytes + k + kRefAt) != 0 || LoadI32(m_Bytes + k + kRefAt + 4) != 0) return false;
    }
    return true;
  }

  // The tree's leaf keys, found by the check.
  std::vector<int32_t> m_LeafKeys;

 private:
  struct TVisit {
    int32_t m_Node, m_Parent, m_Depth;
  };

  bool Claim(int32_t at, uint32_t size) {
    if (at < 0 || at % 4 != 0 || uint64_t(at) + size > m_Size) return false;
    for (uint32_t u = static_cast<uint32_t>(at) / 4; u < (static_cast<uint32_t>(at) + size) / 4; ++u) {
      if (m_Taken[u]) return false;
      m_Taken[u] = true;
    }
    return true;
  }

  bool Tree(int32_t root) {
    std::vector<TVisit> stack = {{root, CGeoIndexEx::kNone, 0}};
    int32_t leafDepth = -1;
    while (!stack.empty()) {
      const TVisit v = stack.back();
      stack.pop_back();
      if (v.m_Depth > kMostDepth || !Claim(v.m_Node, CGeoIndexEx::kNodeSize)) return false;
      const uint8_t* n = m_Bytes + v.m_Node;
      const uint16_t count = LoadU16(n), kind = LoadU16(n + 2);
      if (kind > kInner || count > m_Width || LoadI32(n + 8) != v.m_Parent) return false;
      if (kind != kInner) {
        if (leafDepth < 0) leafDepth = v.m_Depth;
        if (leafDepth != v.m_Depth) return false;
      }
      int32_t key = LoadI32(n + 4);
      for (uint16_t i = 0; i < count; ++i) {
        if (i > 0) key = LoadI32(m_Bytes + key);
        if (!Claim(key, kind == kInner ? CGeoIndexEx::kNodeKeySize : CGeoIndexEx::kLeafKeySize)) return false;
        if (kind == kInner) {
          stack.push_back({LoadI32(m_Bytes + key + 4), v.m_Node, v.m_Depth + 1});
        } else {
          // A stored reference never holds the in-memory pointer form.
          if (m_Storage && (LoadU16(m_Bytes + key + kRefAt + 6) & CAbstractRef::kPointerForm)) return false;
          m_LeafKeys.push_back(key);
        }
      }
    }
    return true;
  }

  const uint8_t* m_Bytes;
  uint32_t m_Size;
  int32_t m_Width;
  bool m_Storage = false;
  std::vector<bool> m_Taken;
};

}  // namespace

GNX_MEMBER_TABLE(CGeoIndexEx) {
  static const TMemberOffset k[] = {GNX_MEMBER(CGeoIndexEx, m_Root),        GNX_MEMBER(CGeoIndexEx, m_Width),
                                    GNX_MEMBER(CGeoIndexEx, m_FreeNode),    GNX_MEMBER(CGeoIndexEx, m_FreeNodeKey),
                                    GNX_MEMBER(CGeoIndexEx, m_FreeLeafKey), GNX_MEMBER(CGeoIndexEx, m_Buffer)};
  return {k, 6};
}

// --- values and views ---

bool CNodeKeyEx::Unite(const CNodeKeyEx& other) {
  const TRect before = GetRect(), after = Union(before, other.GetRect());
  SetRect(after);
  return !SameRect(before, after);
}

void CGeoNodeEx::GetMbr(CGeoIndexEx* index, int32_t i, CNodeKeyEx* key) const {
  if (!index->IsLeafNode(m_Offset)) {
    *key = index->GetInnerKey(index->GetNodeKey(m_Offset, i));
    return;
  }
  key->SetRect(index->KeyRect(m_Offset, i));
}

int32_t CGeoNodeEx::FindLeaf(CGeoIndexEx* index, const TRect& rect) const {
  if (index->IsLeafNode(m_Offset)) return m_Offset;
  for (int32_t i = 0; i < index->GetKeysCount(m_Offset); ++i) {
    const CNodeKeyEx key = index->GetInnerKey(index->GetNodeKey(m_Offset, i));
    if (!Encloses(key.GetRect(), rect)) continue;
    const int32_t leaf = CGeoNodeEx{key.m_Child}.FindLeaf(index, rect);
    if (leaf != CGeoIndexEx::kNone) return leaf;
  }
  return CGeoIndexEx::kNone;
}

// --- blocks ---

void CGeoIndexEx::SetU16(int32_t at, uint16_t v) {
  ForgetKept();
  uint8_t* p = static_cast<uint8_t*>(m_Buffer.GetBuffer()) + at;
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void CGeoIndexEx::SetI32(int32_t at, int32_t v) {
  ForgetKept();
  uint8_t* p = static_cast<uint8_t*>(m_Buffer.GetBuffer()) + at;
  const auto u = static_cast<uint32_t>(v);
  for (int b = 0; b < 4; ++b) p[b] = static_cast<uint8_t>(u >> (8 * b));
}

void CGeoIndexEx::Grow(uint32_t bytes) {
  // Blocks come one at a time: a buffer that took exactly what each asked would be
  // copied whole for every key a tree is built with.
  const uint64_t need = uint64_t(m_Buffer.GetSize()) + bytes;
  if (m_Buffer.GetLimit() < need)
    m_Buffer.Reserve(static_cast<uint32_t>(std::min<uint64_t>(need + need / 2, 0xFFFFFFF0u)));
  m_Buffer.Resize(static_cast<uint32_t>(need), true);
}

CNodeKeyEx CGeoIndexEx::GetInnerKey(int32_t key) const {
  CNodeKeyEx k(static_cast<TCoord>(U16(key + 8)), static_cast<TCoord>(U16(key + 10)),
               static_cast<TCoord>(U16(key + 12)), static_cast<TCoord>(U16(key + 14)));
  k.m_Next = I32(key);
  k.m_Child = I32(key + 4);
  return k;
}

CLeafKeyEx* CGeoIndexEx::GetLeafKey(int32_t key) const {
  return reinterpret_cast<CLeafKeyEx*>(static_cast<uint8_t*>(m_Buffer.GetBuffer()) + key);
}

void CGeoIndexEx::SetKeyRect(int32_t key, const TRect& r) {
  SetU16(key + 8, static_cast<uint16_t>(r.MinX));
  SetU16(key + 10, static_cast<uint16_t>(r.MinY));
  SetU16(key + 12, static_cast<uint16_t>(r.MaxX));
  SetU16(key + 14, static_cast<uint16_t>(r.MaxY));
}

int32_t CGeoIndexEx::GetNodeKey(int32_t node, int32_t i) const {
  if (i < 0 || i >= GetKeysCount(node)) return kNone;
  int32_t key = I32(node + 4);
  while (i-- > 0) key = I32(key);
  return key;
}

void CGeoIndexEx::SetNodeOwner(int32_t node, int32_t owner) {
  CModificator guard(this);
  SetI32(node + 8, owner);
}

int32_t CGeoIndexEx::AppendNode() {
  CModificator guard(this);
  if (m_FreeNode == kNone) {
    const auto at = static_cast<int32_t>(m_Buffer.GetSize());
    Grow(kNodeSize);
    return at;
  }
  const int32_t at = m_FreeNode;
  m_FreeNode = I32(at + 4);
  for (uint32_t b = 0; b < kNodeSize; b += 4) SetI32(at + static_cast<int32_t>(b), 0);
  return at;
}

void CGeoIndexEx::FreeNode(int32_t node) {
  CModificator guard(this);
  SetU16(node, 0);
  SetI32(node + 4, m_FreeNode);
  SetI32(node + 8, kNone);
  m_FreeNode = node;
}

int32_t CGeoIndexEx::AppendBlock(int32_t node) {
  CModificator guard(this);
  const bool leaf = IsLeafNode(node);
  int32_t& freeList = leaf ? m_FreeLeafKey : m_FreeNodeKey;
  int32_t key = freeList;
  if (key != kNone) {
    freeList = I32(key);
  } else {
    key = static_cast<int32_t>(m_Buffer.GetSize());
    Grow(leaf ? kLeafKeySize : kNodeKeySize);
    if (leaf) new (&GetLeafKey(key)->m_Record) CRef<CAnyObject>;
  }
  const int32_t count = GetKeysCount(node);
  if (count == 0)
    SetI32(node + 4, key);
  else
    SetI32(GetNodeKey(node, count - 1), key);
  SetI32(key, kNone);
  SetU16(node, static_cast<uint16_t>(count + 1));
  return key;
}

void CGeoIndexEx::DeleteBlock(int32_t node, int32_t i) {
  const int32_t key = GetNodeKey(node, i);
  if (key == kNone) return;
  CPtr<CGeoIndexEx> self(this);
  CModificator guard(this);
  const int32_t count = GetKeysCount(node);
  const int32_t next = i == count - 1 ? kNone : I32(key);
  if (i == 0)
    SetI32(node + 4, next);
  else
    SetI32(GetNodeKey(node, i - 1), next);
  if (IsLeafNode(node)) {
    ForgetKept();
    GetLeafKey(key)->m_Record.DoSetInstance(nullptr);
    SetI32(key, m_FreeLeafKey);
    m_FreeLeafKey = key;
  } else {
    SetI32(key + 4, kNone);
    SetKeyRect(key, TRect(0, 0, 0, 0));
    SetI32(key, m_FreeNodeKey);
    m_FreeNodeKey = key;
  }
  SetU16(node, static_cast<uint16_t>(count - 1));
}

void CGeoIndexEx::SetKey(int32_t node, int32_t key, CAnyObject* record, const CNodeKeyEx* source) {
  CModificator guard(this);
  if (IsLeafNode(node)) {
    ForgetKept();
    GetLeafKey(key)->SetRef(record);
    return;
  }
  if (!source) {
    SetI32(key, kNone);
    SetI32(key + 4, kNone);
    SetKeyRect(key, TRect(0, 0, 0, 0));
    return;
  }
  if (source->m_Child != kNone) SetNodeOwner(source->m_Child, node);
  SetI32(key + 4, source->m_Child);
  SetKeyRect(key, source->GetRect());
}

void CGeoIndexEx::SetRoot(int32_t node) {
  CModificator guard(this);
  ForgetKept();
  m_Root = node;
  if (node != kNone) SetI32(node + 8, kNone);
}

int32_t CGeoIndexEx::Find(int32_t node, int32_t& index, int32_t child, CAnyObject* record) {
  const bool leaf = IsLeafNode(node);
  int32_t key = I32(node + 4);
  for (int32_t i = 0; i < GetKeysCount(node); ++i, key = I32(key)) {
    if (leaf ? GetLeafKey(key)->m_Record.IsEqual(record) : I32(key + 4) == child) {
      index = i;
      return key;
    }
  }
  return kNone;
}

// --- rectangles ---

bool CGeoIndexEx::GetValueMbr(CAnyObject* object, TRect& rect) { return geoindex::ValueMbr(this, object, rect); }

bool CGeoIndexEx::GetValueMbr(CAnyObject* object, CRect& rect) {
  TRect r;
  if (!GetValueMbr(object, r)) return false;
  rect.SetValue(r.MinX, r.MinY, r.MaxX, r.MaxY, false);
  return true;
}

TRect CGeoIndexEx::KeyRect(int32_t node, int32_t i) { return KeyRectAt(GetNodeKey(node, i), IsLeafNode(node)); }

TRect CGeoIndexEx::KeyRectAt(int32_t key, bool leaf) {
  if (!leaf) return InnerRect(key);
  TRect r;
  // A record that lost its rectangle since it was filed adds nothing and meets nothing.
  if (!GetValueMbr(GetLeafKey(key)->GetRef(), r)) r = EmptyRect();
  return r;
}

void CGeoIndexEx::KeyRects(int32_t node, std::vector<TRect>& rects) {
  // The chain is walked once; reading a record changes no key.
  const bool leaf = IsLeafNode(node);
  const int32_t count = GetKeysCount(node);
  rects.clear();
  int32_t key = I32(node + 4);
  for (int32_t i = 0; i < count; ++i, key = I32(key)) rects.push_back(KeyRectAt(key, leaf));
}

bool CGeoIndexEx::CalculateMbr(int32_t node, CNodeKeyEx* key) {
  const bool leaf = IsLeafNode(node);
  const int32_t count = GetKeysCount(node);
  if (count == 0) return false;
  TRect all = EmptyRect();
  int32_t at = I32(node + 4);
  for (int32_t i = 0; i < count; ++i, at = I32(at)) all = Union(all, KeyRectAt(at, leaf));
  key->SetRect(all);
  return true;
}

void CGeoIndexEx::GetMbr(CRect& rect) {
  RequireKernelThread(u"internal.gnx.CGeoIndexEx.GetMbr.foreign_thread");
  CNodeKeyEx key;
  if (m_Root == kNone || !CalculateMbr(m_Root, &key)) return;
  rect.SetValue(key.MinX, key.MinY, key.MaxX, key.MaxY, false);
}

// --- insertion ---

int32_t CGeoIndexEx::ChooseLeaf(int32_t node, const TRect& rect, bool descend) {
  if (IsLeafNode(node)) return node;
  const int32_t count = GetKeysCount(node);
  if (count == 0) return kNone;
  // An inner node's keys: no record is read, so one list serves every level.
  thread_local std::vector<TRect> rects;
  KeyRects(node, rects);
  const int32_t child = I32(GetNodeKey(node, geoindex::LeastEnlargement(rects, rect)) + 4);
  return descend ? ChooseLeaf(child, rect, true) : child;
}

void CGeoIndexEx::AppendKey(int32_t node, CAnyObject* record, const CNodeKeyEx* key, int32_t width) {
  const int32_t before = GetKeysCount(node);
  const int32_t added = AppendBlock(node);
  SetKey(node, added, record, key);
  if (before >= width) {
    Split(node, width);
    return;
  }
  // The new rectangle travels up until an ancestor's key already encloses it.
  const bool leaf = IsLeafNode(node);
  TRect r = EmptyRect();
  if (!leaf || !GetValueMbr(record, r)) r = KeyRectAt(added, leaf);
  int32_t child = node;
  for (int32_t parent = GetNodeOwner(node); parent != kNone; parent = GetNodeOwner(child)) {
    int32_t at = 0;
    const int32_t parentKey = Find(parent, at, child, nullptr);
    if (parentKey == kNone) break;
    CNodeKeyEx grown;
    if (!leaf && CalculateMbr(child, &grown)) r = grown.GetRect();
    const TRect was = InnerRect(parentKey), now = Union(was, r);
    if (SameRect(was, now)) break;
    CModificator guard(this);
    SetKeyRect(parentKey, now);
    child = parent;
  }
}

void CGeoIndexEx::Split(int32_t node, int32_t width) {
  const bool leaf = IsLeafNode(node);
  // 1. The parent and its key for this node; a root first gets a new root above it.
  const bool wasRoot = node == m_Root;
  if (wasRoot) {
    CNodeKeyEx key;
    CalculateMbr(node, &key);
    key.m_Child = node;
    const int32_t root = AppendNode();
    {
      CModificator guard(this);
      SetU16(root + 2, kInner);
    }
    SetRoot(root);
    SetKey(root, AppendBlock(root), nullptr, &key);
  }
  const int32_t parent = GetNodeOwner(node);
  int32_t slotInParent = 0;
  const int32_t parentKey = Find(parent, slotInParent, node, nullptr);
  if (parentKey == kNone) return;
  // 2. The extent of all width + 1 keys.
  std::vector<TRect> rects;
  KeyRects(node, rects);
  TRect extent = InnerRect(parentKey);
  if (!wasRoot) extent = Union(extent, rects.back());
  // 3-8. The new node takes the keys the linear split gives it, seed B first.
  const geoindex::TSplitPlan plan = geoindex::PlanSplit(rects, extent, width);
  const int32_t sibling = AppendNode();
  {
    CModificator guard(this);
    SetU16(sibling + 2, leaf ? 0 : kInner);
    SetI32(sibling + 8, parent);
  }
  for (size_t k = 0; k < plan.m_Moved.size(); ++k) {
    const int32_t slot = geoindex::SlotAfterMoves(plan, k, plan.m_Moved[k]);
    const int32_t from = GetNodeKey(node, slot);
    CPtr<CAnyObject> record(leaf ? GetLeafKey(from)->GetRef() : nullptr);
    const CNodeKeyEx source = leaf ? CNodeKeyEx() : GetInnerKey(from);
    SetKey(sibling, AppendBlock(sibling), record.Get(), &source);
    DeleteBlock(node, slot);
  }
  // 9. The parent's key for this node shrinks to it (the keys that stayed, read once
  // above); 10. the new node joins the parent.
  std::vector<bool> moved(rects.size(), false);
  for (int32_t m : plan.m_Moved) moved[static_cast<size_t>(m)] = true;
  TRect shrunk = EmptyRect();
  for (size_t i = 0; i < rects.size(); ++i)
    if (!moved[i]) shrunk = Union(shrunk, rects[i]);
  {
    CModificator guard(this);
    SetKeyRect(parentKey, shrunk);
  }
  CNodeKeyEx key;
  key.SetRect(plan.m_Rect);
  key.m_Child = sibling;
  AppendKey(parent, nullptr, &key, width);
}

bool CGeoIndexEx::Append(CAnyObject* object) {
  RequireKernelThread(u"internal.gnx.CGeoIndexEx.Append.foreign_thread");
  TRect r;
  if (!GetValueMbr(object, r)) {
    gnxsys::CException::Debug(kNoMbrText);
    return false;
  }
  CPtr<CGeoIndexEx> self(this);
  CPtr<CAnyObject> hold(object);
  int32_t leaf = kNone;
  if (m_Root == kNone) {
    leaf = AppendNode();
    SetRoot(leaf);
  } else {
    leaf = ChooseLeaf(m_Root, r, true);
  }
  if (leaf == kNone) return false;
  AppendKey(leaf, object, nullptr, m_Width);
  return true;
}

// --- deletion ---

bool CGeoIndexEx::Delete(CAnyObject* object) {
  RequireKernelThread(u"internal.gnx.CGeoIndexEx.Delete.foreign_thread");
  TRect r;
  if (!GetValueMbr(object, r)) {
    gnxsys::CException::Debug(kNoMbrText);
    return false;
  }
  CPtr<CGeoIndexEx> self(this);
  CPtr<CAnyObject> hold(object);
  if (m_Root != kNone) DeleteNode(m_Root, object, r, m_Width);
  return true;
}

bool CGeoIndexEx::DeleteNode(int32_t node, CAnyObject* object, const TRect& rect, int32_t width) {
  if (IsLeafNode(node)) return DeleteKey(node, object, width);
  for (int32_t i = 0; i < GetKeysCount(node); ++i) {
    const CNodeKeyEx key = GetInnerKey(GetNodeKey(node, i));
    if (Encloses(key.GetRect(), rect) && DeleteNode(key.m_Child, object, rect, width)) return true;
  }
  return false;
}

bool CGeoIndexEx::DeleteKey(int32_t node, CAnyObject* object, int32_t width) {
  if (object) {
    int32_t slot = 0;
    if (Find(node, slot, kNone, object) == kNone) return false;
    DeleteBlock(node, slot);
  }
  const int32_t count = GetKeysCount(node), least = (width + 1) >> 1;
  // A root with one child hands over to it; the records left behind are released.
  if (node == m_Root) {
    while (!IsLeafNode(m_Root) && GetKeysCount(m_Root) == 1) {
      const int32_t old = m_Root;
      SetRoot(I32(GetNodeKey(old, 0) + 4));
      DeleteBlock(old, 0);
      FreeNode(old);
    }
    return true;
  }
  const int32_t parent = GetNodeOwner(node);
  int32_t at = 0;
  int32_t parentKey = Find(parent, at, node, nullptr);
  if (parentKey == kNone) return true;
  if (count < least) {
    // Underfull: out of the tree, released, and each key into the child of the parent
    // it enlarges least.
    DeleteBlock(parent, at);
    const bool leaf = IsLeafNode(node);
    std::vector<CPtr<CAnyObject>> records;
    std::vector<CNodeKeyEx> keys;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t key = GetNodeKey(node, i);
      if (leaf)
        records.emplace_back(GetLeafKey(key)->GetRef());
      else
        keys.push_back(GetInnerKey(key));
    }
    while (GetKeysCount(node) > 0) DeleteBlock(node, GetKeysCount(node) - 1);
    FreeNode(node);
    for (int32_t i = 0; i < count; ++i) {
      CAnyObject* record = leaf ? records[static_cast<size_t>(i)].Get() : nullptr;
      const CNodeKeyEx* key = leaf ? nullptr : &keys[static_cast<size_t>(i)];
      TRect r = EmptyRect();
      if (!leaf)
        r = key->GetRect();
      else if (!GetValueMbr(record, r))
        r = EmptyRect();
      const int32_t target = ChooseLeaf(parent, r, false);
      if (target != kNone) AppendKey(target, record, key, width);
    }
    DeleteKey(parent, nullptr, width);
    return true;
  }
  // The rectangles above shrink until one does not change.
  int32_t child = node, above = parent;
  while (above != kNone) {
    CNodeKeyEx now(32767, 32767, -32768, -32768);
    CalculateMbr(child, &now);
    if (Encloses(now.GetRect(), InnerRect(parentKey))) break;
    {
      CModificator guard(this);
      SetKeyRect(parentKey, now.GetRect());
    }
    child = above;
    above = GetNodeOwner(child);
    if (above == kNone || (parentKey = Find(above, at, child, nullptr)) == kNone) break;
  }
  return true;
}

// --- look-ups and queries ---

bool CGeoIndexEx::IsExistBelow(int32_t node, CAnyObject* object, const TRect& rect) {
  int32_t slot = 0;
  if (IsLeafNode(node)) return Find(node, slot, kNone, object) != kNone;
  for (int32_t i = 0; i < GetKeysCount(node); ++i) {
    const CNodeKeyEx key = GetInnerKey(GetNodeKey(node, i));
    if (Encloses(key.GetRect(), rect) && IsExistBelow(key.m_Child, object, rect)) return true;
  }
  return false;
}

bool CGeoIndexEx::IsExist(CAnyObject* object) {
  RequireKernelThread(u"internal.gnx.CGeoIndexEx.IsExist.foreign_thread");
  TRect r;
  return m_Root != kNone && GetValueMbr(object, r) && IsExistBelow(m_Root, object, r);
}

// --- the kept nodes ---

namespace {

struct TKeptHead {
  uint32_t m_Count;
  uint32_t m_Leaf;
  // A leaf's: the instance epoch its kept records were resolved under; 0 for none.
  uint64_t m_Epoch;
};
struct TKeptEntry {
  TRect m_Rect;
  int32_t m_Child;  // the child's node offset
  uint32_t m_Kept;  // the child's block, 0 until reached
};
// A leaf's entry: the record, null until resolved under the head's epoch; the keys'
// offsets follow the entries, for the records that must be resolved.
struct TKeptLeaf {
  TRect m_Rect;
  CAnyObject* m_Record;
};
static_assert(sizeof(TKeptHead) == 16 && sizeof(TKeptEntry) == 16 && sizeof(TKeptLeaf) == 16);

// Blocks are no larger than this, so that no sum of offsets passes 32 bits.
constexpr uint64_t kMostKept = 0x7FFFFFFF;

TKeptHead* Head(CAnyMemoryBuffer& kept, uint32_t block) {
  return reinterpret_cast<TKeptHead*>(static_cast<uint8_t*>(kept.GetBuffer()) + block);
}
TKeptEntry* Entries(CAnyMemoryBuffer& kept, uint32_t block) {
  return reinterpret_cast<TKeptEntry*>(static_cast<uint8_t*>(kept.GetBuffer()) + block + sizeof(TKeptHead));
}
TKeptLeaf* Leaves(CAnyMemoryBuffer& kept, uint32_t block) {
  return reinterpret_cast<TKeptLeaf*>(static_cast<uint8_t*>(kept.GetBuffer()) + block + sizeof(TKeptHead));
}
// A leaf block's key offsets, after its entries.
int32_t* Keys(CAnyMemoryBuffer& kept, uint32_t block, uint32_t count) {
  return reinterpret_cast<int32_t*>(Leaves(kept, block) + count);
}
// Meets, with every comparison made: no branch to mispredict per key.
bool MeetsAtOnce(const TRect& a, const TRect& b) {
  return (a.MinX <= b.MaxX) & (b.MinX <= a.MaxX) & (a.MinY <= b.MaxY) & (b.MinY <= a.MaxY);
}

// The first lines of a block that a query is about to enter.
void PrefetchBlock(const uint8_t* at) {
  __builtin_prefetch(at);
  __builtin_prefetch(at + 64);
  __builtin_prefetch(at + 128);
}

}  // namespace

// The records a query found, handed to the result in batches in the order found: the
// records of a batch are fetched into the cache together before their appends touch
// them. A record is appended as it was resolved while no instance left the reference
// cache since, and resolved again otherwise. A plain array (one that runs no hooks)
// takes a batch whole, once it has room for it.
struct CGeoIndexEx::THits {
  static constexpr uint32_t kBatch = 64;

  CGeoIndexEx* m_Index;
  CAnyCollection* m_Result;
  CAnyPtrArray* m_Array;  // m_Result when it is a plain array, else null
  uint32_t m_Count = 0;
  CAnyObject* m_Record[kBatch];
  int32_t m_Key[kBatch];
  uint64_t m_Epoch[kBatch];

  bool IsFull() const { return m_Count == kBatch; }
  void Add(CAnyObject* record, int32_t key, uint64_t epoch) {
    __builtin_prefetch(record, 1);
    m_Record[m_Count] = record;
    m_Key[m_Count] = key;
    m_Epoch[m_Count] = epoch;
    ++m_Count;
  }
  // False when the tree changed meanwhile: the keys left are then no longer known.
  bool Flush() {
    const uint32_t drops = m_Index->m_KeptDrops;
    if (m_Array && m_Count > 0 && FlushWhole()) return m_Index->m_KeptDrops == drops;
    if (m_Index->m_KeptDrops != drops) {
      m_Count = 0;
      return false;
    }
    for (uint32_t i = 0; i < m_Count; ++i) {
      CAnyObject* record = m_Record[i];
      if (CReferenceCache::InstanceEpoch() != m_Epoch[i]) record = m_Index->GetLeafKey(m_Key[i])->GetRef();
      if (record) m_Result->DoAppend(record);
      if (m_Index->m_KeptDrops != drops) {
        m_Count = 0;
        return false;
      }
    }
    m_Count = 0;
    return true;
  }
  // Room first: growing may run a heap pass, which may let go of records taken before
  // it. The batch goes whole only if every record still stands as it was resolved.
  bool FlushWhole() {
    const uint64_t need = (uint64_t(m_Array->GetCount()) + m_Count) * CAnyPtrArray::kSlotSize;
    if (need > UINT32_MAX / 4) return false;
    if (m_Array->GetMemoryBuffer().GetLimit() < need)
      m_Array->Reserve(static_cast<uint32_t>(2 * need / CAnyPtrArray::kSlotSize));
    if (m_Array->GetMemoryBuffer().GetLimit() < need) return false;
    const uint64_t now = CReferenceCache::InstanceEpoch();
    bool standing = true;
    for (uint32_t i = 0; i < m_Count; ++i) standing &= m_Epoch[i] == now;
    if (!standing) return false;
    m_Array->AppendObjects(m_Record, m_Count);
    m_Count = 0;
    return true;
  }
};

void CGeoIndexEx::ForgetKept() {
  if (m_Kept.GetSize() == 0) return;
  m_Kept.Clear();
  m_KeptRoot = 0;
  ++m_KeptDrops;
}

uint32_t CGeoIndexEx::KeepNode(int32_t node) {
  const uint32_t count = GetKeysCount(node);
  const bool leaf = IsLeafNode(node);
  const uint32_t at = std::max<uint32_t>(m_Kept.GetSize(), sizeof(TKeptHead));
  // Entries of 16 bytes, and for a leaf its keys, rounded up to 8 bytes.
  const uint64_t end =
      uint64_t(at) + sizeof(TKeptHead) + uint64_t(count) * 16 + (leaf ? (uint64_t(count) * 4 + 7) / 8 * 8 : 0);
  if (end > kMostKept) return 0;
  if (m_Kept.GetLimit() < end) m_Kept.Reserve(static_cast<uint32_t>(std::max<uint64_t>(end + end / 2, 4096)));
  m_Kept.Resize(static_cast<uint32_t>(end), true);
  if (m_Kept.GetSize() != end) return 0;
  TKeptHead* head = Head(m_Kept, at);
  head->m_Count = count;
  head->m_Leaf = leaf ? 1 : 0;
  int32_t key = I32(node + 4);
  if (!leaf) {
    TKeptEntry* entries = Entries(m_Kept, at);
    for (uint32_t i = 0; i < count; ++i, key = I32(key)) {
      entries[i].m_Rect = InnerRect(key);
      entries[i].m_Child = I32(key + 4);
    }
    return at;
  }
  int32_t* keys = Keys(m_Kept, at, count);
  for (uint32_t i = 0; i < count; ++i, key = I32(key)) keys[i] = key;
  // The epoch is read before anything is resolved: an instance that leaves the cache
  // after this read leaves every record kept under it void. Reading a record changes
  // no key, but a read may run a heap pass: the block is looked up again each time.
  const uint32_t drops = m_KeptDrops;
  const uint64_t epoch = CReferenceCache::InstanceEpoch();
  for (uint32_t i = 0; i < count; ++i) {
    CAnyObject* record = GetLeafKey(Keys(m_Kept, at, count)[i])->GetRef();
    TRect r;
    // A record that lost its rectangle since it was filed adds nothing and meets nothing.
    if (!GetValueMbr(record, r)) r = EmptyRect();
    if (m_KeptDrops != drops) return 0;
    Leaves(m_Kept, at)[i] = {r, record};
  }
  Head(m_Kept, at)->m_Epoch = CReferenceCache::InstanceEpoch() == epoch ? epoch : 0;
  return at;
}

bool CGeoIndexEx::SearchKept(uint32_t block, const TRect& rect, THits& hits) {
  // The buffer and m_Kept do not change during a query (appending to a result changes
  // no key), but m_Kept grows as nodes are reached, and may move when it does. Keys
  // are tested 64 at a time without a branch per key, and then only the keys that
  // meet the window are visited, in chain order.
  const uint32_t drops = m_KeptDrops;
  const uint32_t count = Head(m_Kept, block)->m_Count;
  if (!Head(m_Kept, block)->m_Leaf) {
    for (uint32_t first = 0; first < count; first += 64) {
      const uint32_t n = std::min(count - first, 64u);
      uint64_t meeting = 0;
      const TKeptEntry* entries = Entries(m_Kept, block) + first;
      for (uint32_t i = 0; i < n; ++i) meeting |= uint64_t(MeetsAtOnce(entries[i].m_Rect, rect)) << i;
      // The children to enter are asked for first, so that their misses overlap.
      for (uint64_t m = meeting; m != 0; m &= m - 1)
        if (const uint32_t child = entries[std::countr_zero(m)].m_Kept)
          PrefetchBlock(static_cast<const uint8_t*>(m_Kept.GetBuffer()) + child);
      for (uint64_t m = meeting; m != 0; m &= m - 1) {
        const uint32_t i = first + static_cast<uint32_t>(std::countr_zero(m));
        const TKeptEntry entry = Entries(m_Kept, block)[i];
        uint32_t child = entry.m_Kept;
        if (child == 0) {
          child = KeepNode(entry.m_Child);
          if (m_KeptDrops != drops) return false;
          if (child == 0) {
            if (!SearchLive(entry.m_Child, rect, hits)) return false;
            continue;
          }
          Entries(m_Kept, block)[i].m_Kept = child;
        }
        if (!SearchKept(child, rect, hits)) return false;
      }
    }
    return true;
  }
  // A leaf's records are believed under the epoch they were kept under; after any call
  // that may let an instance go, the epoch is read again.
  uint64_t epoch = 0;
  auto refresh = [&] {
    const uint64_t now = CReferenceCache::InstanceEpoch();
    if (now == epoch) return;
    epoch = now;
    TKeptHead* head = Head(m_Kept, block);
    if (head->m_Epoch == now) return;
    TKeptLeaf* leaves = Leaves(m_Kept, block);
    for (uint32_t i = 0; i < count; ++i) leaves[i].m_Record = nullptr;
    head->m_Epoch = now;
  };
  refresh();
  for (uint32_t first = 0; first < count; first += 64) {
    const uint32_t n = std::min(count - first, 64u);
    uint64_t meeting = 0;
    const TKeptLeaf* leaves = Leaves(m_Kept, block) + first;
    for (uint32_t i = 0; i < n; ++i) meeting |= uint64_t(MeetsAtOnce(leaves[i].m_Rect, rect)) << i;
    for (uint64_t m = meeting; m != 0; m &= m - 1) {
      const uint32_t i = first + static_cast<uint32_t>(std::countr_zero(m));
      const int32_t key = Keys(m_Kept, block, count)[i];
      CAnyObject* record = Leaves(m_Kept, block)[i].m_Record;
      const uint64_t resolvedUnder = epoch;
      if (!record) {
        record = GetLeafKey(key)->GetRef();
        if (m_KeptDrops != drops) return false;
        if (CReferenceCache::InstanceEpoch() == epoch) Leaves(m_Kept, block)[i].m_Record = record;
        refresh();
      }
      if (!record) continue;
      hits.Add(record, key, resolvedUnder);
      if (hits.IsFull()) {
        if (!hits.Flush()) return false;
        refresh();
      }
    }
  }
  return true;
}

bool CGeoIndexEx::SearchLive(int32_t node, const TRect& rect, THits& hits) {
  const uint32_t drops = m_KeptDrops;
  const bool leaf = IsLeafNode(node);
  const int32_t count = GetKeysCount(node);
  int32_t key = I32(node + 4);
  for (int32_t i = 0; i < count; ++i, key = I32(key)) {
    if (!leaf) {
      if (Meets(InnerRect(key), rect) && !SearchLive(I32(key + 4), rect, hits)) return false;
      continue;
    }
    const uint64_t epoch = CReferenceCache::InstanceEpoch();
    CAnyObject* record = GetLeafKey(key)->GetRef();
    TRect r;
    const bool meets = GetValueMbr(record, r) && Meets(r, rect);
    if (m_KeptDrops != drops) return false;
    if (!meets) continue;
    hits.Add(record, key, epoch);
    if (hits.IsFull() && !hits.Flush()) return false;
  }
  return true;
}

void CGeoIndexEx::Search(int32_t node, CAnyCollection* result, const TRect& rect) {
  // The keys in chain order, depth first, from the kept copy of each node reached.
  CAnyPtrArray* array =
      &typeid(*result) == &typeid(CAnyPtrArray) && !result->GetEvents() ? static_cast<CAnyPtrArray*>(result) : nullptr;
  THits hits{this, result, array, 0, {}, {}, {}};
  const uint32_t drops = m_KeptDrops;
  uint32_t block = node == m_Root ? m_KeptRoot : 0;
  if (block == 0) {
    block = KeepNode(node);
    if (m_KeptDrops != drops) return;
    if (node == m_Root) m_KeptRoot = block;
  }
  if (block != 0 ? SearchKept(block, rect, hits) : SearchLive(node, rect, hits)) hits.Flush();
}

void CGeoIndexEx::GroupSelect(CQueryContext* query, CAnyCollection* result, TSort) {
  RequireKernelThread(u"internal.gnx.CGeoIndexEx.GroupSelect.foreign_thread");
  if (!query || !result || m_Root == kNone) return;
  TRect q;
  CPolygon* unused = nullptr;
  if (!geoindex::QueryRectOf(query->GetOperandConst(0), false, q, unused)) return;
  CPtr<CGeoIndexEx> self(this);
  CPtr<CAnyObject> hold(result);
  Search(m_Root, result, q);
}

// --- whole-index operations ---

std::vector<int32_t> CGeoIndexEx::LeafKeys() const {
  std::vector<int32_t> keys;
  if (m_Root == kNone) return keys;
  std::vector<int32_t> stack = {m_Root};
  while (!stack.empty()) {
    const int32_t node = stack.back();
    stack.pop_back();
    const bool leaf = IsLeafNode(node);
    int32_t key = I32(node + 4);
    for (int32_t i = 0; i < GetKeysCount(node); ++i, key = I32(key)) {
      if (leaf)
        keys.push_back(key);
      else
        stack.push_back(I32(key + 4));
    }
  }
  return keys;
}

void CGeoIndexEx::ReleaseRecords(const std::vector<int32_t>& keys) {
  for (int32_t key : keys) std::destroy_at(&GetLeafKey(key)->m_Record);
}

CGeoIndexEx::~CGeoIndexEx() { ReleaseRecords(LeafKeys()); }

void CGeoIndexEx::Clear() {
  RequireKernelThread(u"internal.gnx.CGeoIndexEx.Clear.foreign_thread");
  CPtr<CGeoIndexEx> self(this);
  CModificator guard(this);
  ForgetKept();
  for (int32_t key : LeafKeys()) GetLeafKey(key)->SetRef(nullptr);
  m_Buffer.Clear();
  m_Root = m_FreeNode = m_FreeNodeKey = m_FreeLeafKey = kNone;
}

void CGeoIndexEx::Create(CAnyCollection* collection) {
  RequireKernelThread(u"internal.gnx.CGeoIndexEx.Create.foreign_thread");
  Clear();
  if (!collection) return;
  // The objects Append files, held until the tree holds them; the others are refused
  // as Append refuses them.
  std::vector<CPtr<CAnyObject>> records;
  std::vector<TRect> rects;
  CAnyDomain::TIterator it;
  for (CAnyObject* object = collection->DoFindFirst(it); object; object = collection->DoFindNext(it)) {
    TRect r;
    if (!GetValueMbr(object, r)) {
      gnxsys::CException::Debug(kNoMbrText);
      continue;
    }
    records.emplace_back(object);
    rects.push_back(r);
  }
  if (records.empty()) return;
  // Appending them one by one would rewrite keys, and move records between keys, at
  // every split; the plan gives the same tree, and its steps the same offsets.
  geoindex::TBufferLayout layout(m_Width, records.size());
  const geoindex::TInsertionPlan plan = geoindex::PlanInsertions(rects.data(), rects.size(), m_Width, &layout);
  WriteTree(plan, layout, records);
}

void CGeoIndexEx::WriteTree(const geoindex::TInsertionPlan& plan, const geoindex::TBufferLayout& layout,
                            const std::vector<CPtr<CAnyObject>>& records) {
  CPtr<CGeoIndexEx> self(this);
  CModificator guard(this);
  ForgetKept();
  m_Buffer.Reserve(layout.Size());
  m_Buffer.Resize(layout.Size(), true);
  if (m_Buffer.GetSize() != layout.Size()) return;
  std::vector<int32_t> keyOf(records.size(), kNone);
  for (int32_t k = 0; k < plan.NodeCount(); ++k) {
    const geoindex::TInsertionPlan::TNode& node = plan.Node(k);
    const int32_t at = layout.NodeAt(k);
    SetU16(at, static_cast<uint16_t>(node.m_Count));
    SetU16(at + 2, node.m_Leaf ? 0 : kInner);
    SetI32(at + 4, node.m_Count > 0 ? layout.KeyAt(k, 0) : kNone);
    SetI32(at + 8, node.m_Parent < 0 ? kNone : layout.NodeAt(node.m_Parent));
    const int32_t* targets = plan.Targets(k);
    for (int32_t i = 0; i < node.m_Count; ++i) {
      const int32_t key = layout.KeyAt(k, i);
      SetI32(key, i + 1 < node.m_Count ? layout.KeyAt(k, i + 1) : kNone);
      if (node.m_Leaf) {
        new (&GetLeafKey(key)->m_Record) CRef<CAnyObject>;
        keyOf[static_cast<size_t>(targets[i])] = key;
      } else {
        SetI32(key + 4, layout.NodeAt(targets[i]));
        SetKeyRect(key, plan.Rects(k)[i]);
      }
    }
  }
  // The released keys, as DeleteBlock leaves them.
  const std::vector<int32_t>& freeInner = layout.FreeInnerKeys();
  for (size_t j = 0; j < freeInner.size(); ++j) {
    SetI32(freeInner[j], j > 0 ? freeInner[j - 1] : kNone);
    SetI32(freeInner[j] + 4, kNone);
    SetKeyRect(freeInner[j], TRect(0, 0, 0, 0));
  }
  const std::vector<int32_t>& freeLeaf = layout.FreeLeafKeys();
  for (size_t j = 0; j < freeLeaf.size(); ++j) {
    SetI32(freeLeaf[j], j > 0 ? freeLeaf[j - 1] : kNone);
    new (&GetLeafKey(freeLeaf[j])->m_Record) CRef<CAnyObject>;
  }
  m_FreeNodeKey = freeInner.empty() ? kNone : freeInner.back();
  m_FreeLeafKey = freeLeaf.empty() ? kNone : freeLeaf.back();
  m_Root = layout.NodeAt(plan.Root());
  // The records last, in the collection's order as the appends first refer to them;
  // each reference counts its record.
  for (size_t i = 0; i < records.size(); ++i) GetLeafKey(keyOf[i])->SetRef(records[i].Get());
}

void CGeoIndexEx::DoCommitObject() {
  const uint16_t base = GetBaseID();
  for (int32_t key : LeafKeys()) {
    CRef<CAnyObject>& ref = GetLeafKey(key)->m_Record;
    if (ref.IsExist()) ref.CommitObject(base);
  }
}

// --- stored form ---

bool CGeoIndexEx::ObjectToBuffer(CStream* stream) {
  for (int32_t v : {m_Root, m_Width, m_FreeNode, m_FreeNodeKey, m_FreeLeafKey}) stream->WriteI32(v);
  CAnyMemoryBuffer& memory = m_Buffer.GetMemoryBuffer();
  if (!memory.IsEmpty()) {
    if (GetBaseID() > 0) memory.UpdateBaseID(GetBaseID());
    memory.UpdateOwnerFlags(stream);
  }
  // The bytes, with each record reference written by its own writer, which gives a
  // storage stream identifiers in place of in-memory forms.
  stream->WriteU32(memory.GetSize());
  std::vector<int32_t> keys = LeafKeys();
  std::sort(keys.begin(), keys.end());
  uint32_t done = 0;
  for (int32_t key : keys) {
    const uint32_t ref = static_cast<uint32_t>(key) + kRefAt;
    stream->Write(static_cast<uint8_t*>(memory.GetBuffer()) + done, ref - done);
    GetLeafKey(key)->m_Record.ObjectToBuffer(stream);
    done = ref + 8;
  }
  stream->Write(static_cast<uint8_t*>(memory.GetBuffer()) + done, memory.GetSize() - done);
  return CAnyIndex::ObjectToBuffer(stream);
}

bool CGeoIndexEx::ObjectFromBuffer(CStream* stream) {
  if (stream->IsUnderflow() || stream->GetRemaining() < kHeaderSize + 4 + 8) return false;
  const uint32_t start = stream->GetPosition();
  int32_t head[5] = {};
  for (int32_t& v : head) stream->ReadI32(v);
  uint32_t size = 0;
  stream->ReadU32(size);
  const int32_t width = head[1];
  const uint32_t bytesAt = stream->GetPosition();
  if (width < geoindex::kLeastWidth || width > geoindex::kMostWidth || size % 4 != 0 ||
      stream->GetRemaining() < uint64_t(size) + 8) {
    stream->Seek(start);
    return false;
  }
  std::vector<uint8_t> bytes(size);
  stream->Read(bytes.data(), size);
  TLayoutCheck check(bytes.data(), size, width);
  const bool storage = (stream->GetLocalFlags() & CAnyObject::kStorageStream) != 0;
  if (!check.Check(head[0], head[2], head[3], head[4], storage)) {
    stream->Seek(start);
    return false;
  }
  // The old tree lets go of its records; the new bytes come in with their reference
  // slots empty, and each reference is then read by its own reader.
  ReleaseRecords(LeafKeys());
  ForgetKept();
  CAnyMemoryBuffer& memory = m_Buffer.GetMemoryBuffer();
  const bool wasNotSerializable = memory.SetAsNotSerializable(true);
  memory.Resize(size, false);
  memory.Write(0, size, bytes.data());
  for (int32_t key : check.m_LeafKeys) new (&GetLeafKey(key)->m_Record) CRef<CAnyObject>;
  memory.SetAsNotSerializable(wasNotSerializable);
  m_Root = head[0];
  m_Width = width;
  m_FreeNode = head[2];
  m_FreeNodeKey = head[3];
  m_FreeLeafKey = head[4];
  bool ok = true;
  for (int32_t key : check.m_LeafKeys) {
    stream->Seek(bytesAt + static_cast<uint32_t>(key) + kRefAt);
    ok = GetLeafKey(key)->m_Record.ObjectFromBuffer(stream) && ok;
  }
  stream->Seek(bytesAt + size);
  return CAnyIndex::ObjectFromBuffer(stream) && ok;
}

}  // namespace gnx
