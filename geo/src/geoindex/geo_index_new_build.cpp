// The building of the tree whose leaves keep their objects' rectangles: the tree that
// appending the collection's objects one by one would give, worked out in memory, and
// each node made once with its final entries.
#include <new>
#include <vector>

#include "geoindex/child_references.h"
#include "geoindex/insertion_plan.h"
#include "gnx/collection.h"
#include "gnx/kernel_thread.h"
#include "gnx/reference_cache.h"
#include "gnxgeo/geo_index_new.h"

namespace gnx {

void CGeoIndexNew::Create(CAnyCollection* collection) {
  RequireKernelThread(u"internal.gnx.CGeoIndexNew.Create.foreign_thread");
  Clear();
  if (!collection) return;
  // The objects that have a geometry, held until the tree holds them.
  std::vector<CPtr<CAnyObject>> objects;
  std::vector<TRect> rects;
  std::vector<uint32_t> positions;
  CAnyDomain::TIterator it;
  uint32_t place = 0;
  for (CAnyObject* object = collection->DoFindFirst(it); object; object = collection->DoFindNext(it), ++place) {
    TRect r(0, 0, 0, 0);
    if (!GetValueMbr(object, r)) continue;
    objects.emplace_back(object);
    rects.push_back(r);
    positions.push_back(place);
  }
  if (objects.empty()) return;
  const geoindex::TInsertionPlan plan = geoindex::PlanInsertions(rects.data(), rects.size(), m_Width);
  CPtr<CGeoIndexNew> self(this);
  std::vector<CPtr<CGeoNodeNew>> nodes(static_cast<size_t>(plan.NodeCount()));
  for (int32_t n = 0; n < plan.NodeCount(); ++n)
    nodes[static_cast<size_t>(n)] = plan.Node(n).m_Leaf ? static_cast<CGeoNodeNew*>(new CGeoLeafNew) : new CGeoNodeNew;
  std::vector<CAnyObject*> held;
  std::vector<uint32_t> at;
  std::vector<CGeoNodeNew*> children;
  for (int32_t n = 0; n < plan.NodeCount(); ++n) {
    const geoindex::TInsertionPlan::TNode& node = plan.Node(n);
    const size_t k = static_cast<size_t>(n);
    const int32_t* targets = plan.Targets(n);
    if (node.m_Leaf) {
      held.clear();
      at.clear();
      for (int32_t i = 0; i < node.m_Count; ++i) {
        held.push_back(objects[static_cast<size_t>(targets[i])].Get());
        at.push_back(positions[static_cast<size_t>(targets[i])]);
      }
      CGeoLeafNew* leaf = static_cast<CGeoLeafNew*>(nodes[k].Get());
      leaf->FillEntries(plan.Rects(n), held.data(), at.data(), node.m_Count);
      // The leaf holds its objects now; letting go of the build's holds here, while each
      // object is in the processor's cache, spares a second walk over the whole heap.
      if (leaf->GetCount() == node.m_Count)
        for (int32_t i = 0; i < node.m_Count; ++i) objects[static_cast<size_t>(targets[i])].DoSetInstance(nullptr);
    } else {
      children.clear();
      for (int32_t i = 0; i < node.m_Count; ++i) children.push_back(nodes[static_cast<size_t>(targets[i])].Get());
      nodes[k]->FillEntries(plan.Rects(n), children.data(), node.m_Count);
    }
  }
  SetRoot(nodes[static_cast<size_t>(plan.Root())].Get());
}

void CGeoNodeNew::FillEntries(const TRect* rects, CGeoNodeNew* const* children, int32_t count) {
  CPtr<CGeoNodeNew> self(this);
  const uint32_t bytes = static_cast<uint32_t>(count) * kItemSize;
  const bool wasNotSerializable = m_Buffer.SetAsNotSerializable(true);  // nothing to report
  m_Buffer.Resize(bytes, true);
  m_Buffer.SetAsNotSerializable(wasNotSerializable);
  if (m_Count != 0 || m_Buffer.GetSize() != bytes) return;
  NoteChange();
  for (int32_t i = 0; i < count; ++i) new (GetInstance(static_cast<uint32_t>(i))) CNodeKeyNew;
  m_Count = count;
  for (int32_t i = 0; i < count; ++i) {
    NodeKey(static_cast<uint32_t>(i))->SetRect(&rects[i]);
    children[i]->m_Owner = this;
  }
  if (count > 0) geoindex::SetChildReferences(GetReferenceCache(), &NodeKey(0)->m_Child, kItemSize, children, count);
}

void CGeoLeafNew::FillEntries(const TRect* rects, CAnyObject* const* objects, const uint32_t* positions,
                              int32_t count) {
  CPtr<CGeoNodeNew> self(this);
  // The objects lie anywhere in the heap: their first touches overlap.
  for (int32_t i = 0; i < count; ++i) __builtin_prefetch(objects[i]);
  const uint32_t bytes = static_cast<uint32_t>(count) * kItemSize;
  const bool wasNotSerializable = m_Buffer.SetAsNotSerializable(true);
  m_Buffer.Resize(bytes, true);
  m_Buffer.SetAsNotSerializable(wasNotSerializable);
  if (m_Count != 0 || m_Buffer.GetSize() != bytes) return;
  NoteChange();
  for (int32_t i = 0; i < count; ++i) new (GetInstance(static_cast<uint32_t>(i))) CLeafKeyNew;
  m_Count = count;
  for (int32_t i = 0; i < count; ++i) {
    CLeafKeyNew* key = LeafKey(static_cast<uint32_t>(i));
    key->SetRect(rects[i]);
    key->m_Position = positions[i];
  }
  // The entries lie side by side in one block: its holder is asked once.
  GetReferenceCache()->SetInstances(&LeafKey(0)->m_Geo, kItemSize, objects, count);
}

}  // namespace gnx
