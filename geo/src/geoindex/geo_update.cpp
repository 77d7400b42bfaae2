// The R-tree's building from a collection, insertion (least enlargement, linear
// split, growth at the root) and deletion (removal, the re-adding of an underfull
// node's entries into its siblings, shrinking rectangles, the collapse of the root).
#include <new>
#include <vector>

#include "geoindex/child_references.h"
#include "geoindex/insertion_plan.h"
#include "geoindex/linear_split.h"
#include "geoindex/rect_ops.h"
#include "gnx/collection.h"
#include "gnx/kernel_thread.h"
#include "gnx/modificator.h"
#include "gnx/reference_cache.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_tree_changes.h"

namespace gnx {

using geoindex::EmptyRect;
using geoindex::Encloses;
using geoindex::SameRect;
using geoindex::Union;

namespace {

CGeoNode* NodeOf(CAbstractRef& ref) { return dynamic_cast<CGeoNode*>(CGeoNode::Target(ref)); }

TRect KeyRect(const CNodeKey* key) { return TRect(key->MinX, key->MinY, key->MaxX, key->MaxY); }

void SetKeyRect(CNodeKey* key, const TRect& r) {
  geoindex::NoteTreeChange();
  key->MinX = r.MinX;
  key->MinY = r.MinY;
  key->MaxX = r.MaxX;
  key->MaxY = r.MaxY;
}

}  // namespace

void CGeoIndex::Create(CAnyCollection* collection) {
  RequireKernelThread(u"internal.gnx.CGeoIndex.Create.foreign_thread");
  Clear();
  if (!collection) return;
  // The objects that have a rectangle, held until the tree holds them.
  std::vector<CPtr<CAnyObject>> records;
  std::vector<TRect> rects;
  std::vector<uint32_t> positions;
  CAnyDomain::TIterator it;
  uint32_t place = 0;
  for (CAnyObject* object = collection->DoFindFirst(it); object; object = collection->DoFindNext(it), ++place) {
    TRect r;
    if (!GetValueMbr(object, r)) continue;
    records.emplace_back(object);
    rects.push_back(r);
    positions.push_back(place);
  }
  if (records.empty()) return;
  // Appending them one by one would move entries between node objects at every split;
  // the plan gives the same tree, and each node is made once.
  const geoindex::TInsertionPlan plan = geoindex::PlanInsertions(rects.data(), rects.size(), m_Width);
  CPtr<CGeoIndex> self(this);
  std::vector<CPtr<CGeoNode>> nodes(static_cast<size_t>(plan.NodeCount()));
  for (int32_t n = 0; n < plan.NodeCount(); ++n)
    nodes[static_cast<size_t>(n)] = plan.Node(n).m_Leaf ? static_cast<CGeoNode*>(new CGeoLeaf) : new CGeoNode;
  std::vector<CAnyObject*> objects;
  std::vector<uint32_t> at;
  std::vector<CGeoNode*> children;
  for (int32_t n = 0; n < plan.NodeCount(); ++n) {
    const geoindex::TInsertionPlan::TNode& node = plan.Node(n);
    const size_t k = static_cast<size_t>(n);
    const int32_t* targets = plan.Targets(n);
    if (node.m_Leaf) {
      objects.clear();
      at.clear();
      for (int32_t i = 0; i < node.m_Count; ++i) {
        objects.push_back(records[static_cast<size_t>(targets[i])].Get());
        at.push_back(positions[static_cast<size_t>(targets[i])]);
      }
      CGeoLeaf* leaf = static_cast<CGeoLeaf*>(nodes[k].Get());
      leaf->FillEntries(objects.data(), at.data(), node.m_Count);
      // The leaf holds its records now; letting go of the build's holds here, while each
      // record is in the processor's cache, spares a second walk over the whole heap.
      if (leaf->GetCount() == node.m_Count)
        for (int32_t i = 0; i < node.m_Count; ++i) records[static_cast<size_t>(targets[i])].DoSetInstance(nullptr);
    } else {
      children.clear();
      for (int32_t i = 0; i < node.m_Count; ++i) children.push_back(nodes[static_cast<size_t>(targets[i])].Get());
      nodes[k]->FillEntries(plan.Rects(n), children.data(), node.m_Count);
    }
  }
  SetRoot(nodes[static_cast<size_t>(plan.Root())].Get());
}

void CGeoNode::FillEntries(const TRect* rects, CGeoNode* const* children, int32_t count) {
  CPtr<CGeoNode> self(this);
  m_Filled = true;
  const uint32_t bytes = static_cast<uint32_t>(count) * kItemSize;
  const bool wasNotSerializable = m_Buffer.SetAsNotSerializable(true);  // nothing to report
  m_Buffer.Resize(bytes, true);
  m_Buffer.SetAsNotSerializable(wasNotSerializable);
  if (m_Count != 0 || m_Buffer.GetSize() != bytes) return;
  for (int32_t i = 0; i < count; ++i) new (GetInstance(static_cast<uint32_t>(i))) CNodeKey;
  m_Count = count;
  for (int32_t i = 0; i < count; ++i) {
    SetKeyRect(NodeKey(static_cast<uint32_t>(i)), rects[i]);
    children[i]->m_Owner = this;
  }
  if (count > 0) geoindex::SetChildReferences(GetReferenceCache(), &NodeKey(0)->m_Child, kItemSize, children, count);
  ForgetTargets();
}

void CGeoLeaf::FillEntries(CAnyObject* const* records, const uint32_t* positions, int32_t count) {
  CPtr<CGeoNode> self(this);
  geoindex::NoteTreeChange();
  m_Filled = true;
  // The records lie anywhere in the heap: their first touches overlap.
  for (int32_t i = 0; i < count; ++i) __builtin_prefetch(records[i]);
  const uint32_t bytes = static_cast<uint32_t>(count) * kItemSize;
  const bool wasNotSerializable = m_Buffer.SetAsNotSerializable(true);  // nothing to report
  m_Buffer.Resize(bytes, true);
  m_Buffer.SetAsNotSerializable(wasNotSerializable);
  if (m_Count != 0 || m_Buffer.GetSize() != bytes) return;
  for (int32_t i = 0; i < count; ++i) new (GetInstance(static_cast<uint32_t>(i))) CLeafKey;
  m_Count = count;
  for (int32_t i = 0; i < count; ++i) LeafKey(static_cast<uint32_t>(i))->m_Position = positions[i];
  // The entries lie side by side in one block: its holder is asked once.
  GetReferenceCache()->SetInstances(&LeafKey(0)->m_Record, kItemSize, records, count);
  m_Kept.Clear();  // rectangles, positions and records alike: every entry is new
}

CGeoNode* CGeoNode::ChooseLeaf(CGeoIndex* index, const TRect& rect, bool descend) {
  if (m_Count == 0) return nullptr;
  std::vector<TRect> rects;
  for (int32_t i = 0; i < m_Count; ++i) rects.push_back(KeyRect(NodeKey(i)));
  CGeoNode* child = NodeOf(NodeKey(geoindex::LeastEnlargement(rects, rect))->m_Child);
  if (!child || !descend) return child;
  return child->ChooseLeaf(index, rect, true);
}

CGeoNode* CGeoLeaf::ChooseLeaf(CGeoIndex*, const TRect&, bool) { return this; }

void CGeoNode::AppendKey(CGeoIndex* index, const void* entry, int32_t width) {
  CPtr<CGeoNode> self(this);
  const int32_t before = m_Count;
  const uint32_t slot = Append(entry);
  if (before >= width) {
    Split(index, width);
    return;
  }
  // The new rectangle travels up until an ancestor's entry already encloses it; an
  // ancestor that does not change is not recorded in the transaction.
  TRect r;
  GetMbr(index, static_cast<int32_t>(slot), r);
  CPtr<CGeoNode> child(this);
  CPtr<CGeoNode> parent(GetParentNode());
  while (parent.IsExist()) {
    CModificator guard(parent.Get());
    int32_t at = 0;
    if (!parent->Find(at, child.Get())) {
      guard.Clear();
      break;
    }
    if (!IsLeaf()) child->CalculateMbr(index, r);
    CNodeKey* key = parent->NodeKey(static_cast<uint32_t>(at));
    const TRect grown = Union(KeyRect(key), r);
    if (SameRect(grown, KeyRect(key))) {
      guard.Clear();
      break;
    }
    SetKeyRect(key, grown);
    child = parent;
    parent = child->GetParentNode();
  }
}

void CGeoNode::Split(CGeoIndex* index, int32_t width) {
  CPtr<CGeoNode> self(this);
  const bool wasRoot = IsRoot();
  // 1. The parent and its entry for this node; a root first gets a new root above it.
  CPtr<CGeoNode> parent;
  int32_t slotInParent = 0;
  if (wasRoot) {
    CPtr<CGeoNode> root(new CGeoNode);
    CNodeKey key;
    CalculateMbr(index, &key);
    key.m_Child = this;
    root->Append(&key);
    index->SetRoot(root.Get());
    parent = root;
  } else {
    parent = GetParentNode();
    if (!parent.IsExist() || !parent->Find(slotInParent, this)) return;
  }
  // 2. The extent of all width + 1 entries.
  TRect extent = KeyRect(parent->NodeKey(static_cast<uint32_t>(slotInParent)));
  if (!wasRoot) {
    TRect last;
    GetMbr(index, m_Count - 1, last);
    extent = Union(extent, last);
  }
  // 3-8. The new node takes the entries the linear split gives it.
  std::vector<TRect> rects(static_cast<size_t>(m_Count));
  for (int32_t i = 0; i < m_Count; ++i) GetMbr(index, i, rects[static_cast<size_t>(i)]);
  const geoindex::TSplitPlan plan = geoindex::PlanSplit(rects, extent, width);
  CPtr<CGeoNode> sibling(GetNewInstance());
  for (size_t k = 0; k < plan.m_Moved.size(); ++k)
    MoveEntry(static_cast<uint32_t>(geoindex::SlotAfterMoves(plan, k, plan.m_Moved[k])), sibling.Get());
  // 9. The parent's entry for this node shrinks to it.
  {
    CModificator guard(parent.Get());
    CalculateMbr(index, parent->NodeKey(static_cast<uint32_t>(slotInParent)));
  }
  // 10. The new node joins the parent, which may split in turn.
  CNodeKey key;
  SetKeyRect(&key, plan.m_Rect);
  key.m_Child = sibling.Get();
  parent->AppendKey(index, &key, width);
}

int32_t CGeoNode::Delete(CGeoIndex* index, CAnyObject* object, const TRect& rect, int32_t width) {
  CPtr<CGeoNode> self(this);
  for (int32_t i = 0; i < m_Count; ++i) {
    if (!Encloses(KeyRect(NodeKey(i)), rect)) continue;
    CGeoNode* child = NodeOf(NodeKey(i)->m_Child);
    const int32_t p = child ? child->Delete(index, object, rect, width) : kNotFound;
    if (p != kNotFound) return p;
  }
  return kNotFound;
}

int32_t CGeoLeaf::Delete(CGeoIndex* index, CAnyObject* object, const TRect&, int32_t width) {
  return DeleteKey(index, object, width);
}

int32_t CGeoNode::DeleteKey(CGeoIndex* index, CAnyObject* object, int32_t width) {
  CPtr<CGeoNode> self(this);
  int32_t result = kNotFound;
  // 1. The entry of object goes.
  if (object) {
    int32_t slot = 0;
    if (!Find(slot, object)) return kNotFound;
    if (IsLeaf()) result = static_cast<int32_t>(static_cast<CGeoLeaf*>(this)->LeafKey(slot)->m_Position);
    Delete(static_cast<uint32_t>(slot));
  }
  const int32_t count = m_Count, least = (width + 1) >> 1;
  // 3. A root with one child hands over to it; a root leaf may stay empty.
  if (IsRoot()) {
    CPtr<CGeoNode> root(this);
    while (!root->IsLeaf() && root->m_Count == 1) {
      CPtr<CGeoNode> child(NodeOf(root->NodeKey(0)->m_Child));
      if (!child.IsExist()) break;
      index->SetRoot(child.Get());
      root->Clear();
      root = child;
    }
    return result;
  }
  // 4. The parent and its entry for this node.
  CPtr<CGeoNode> parent(GetParentNode());
  int32_t at = 0;
  if (!parent.IsExist() || !parent->Find(at, this)) return result;
  if (count < least) {
    // 5. Underfull: out of the tree, and every entry into the sibling it enlarges least.
    parent->Delete(static_cast<uint32_t>(at));
    for (int32_t i = 0; i < m_Count; ++i) {
      TRect r;
      GetMbr(index, i, r);
      CGeoNode* target = parent->ChooseLeaf(index, r, false);
      if (target) target->AppendKey(index, GetInstance(static_cast<uint32_t>(i)), width);
    }
    // The detached node lets go of what it held, so that nothing is counted twice.
    Clear();
    parent->DeleteKey(index, nullptr, width);
    return result;
  }
  // 6. The rectangles above shrink until one does not change.
  CPtr<CGeoNode> child(this);
  while (parent.IsExist()) {
    TRect r;
    if (!child->CalculateMbr(index, r)) r = EmptyRect();
    CNodeKey* key = parent->NodeKey(static_cast<uint32_t>(at));
    if (Encloses(r, KeyRect(key))) break;
    {
      CModificator guard(parent.Get());
      SetKeyRect(key, r);
    }
    child = parent;
    parent = child->GetParentNode();
    if (!parent.IsExist() || !parent->Find(at, child.Get())) break;
  }
  return result;
}

}  // namespace gnx
