// The route with levels: coarse sections joined from the sections of another route,
// their objects kept in a pool between fillings.
#include "gnxgraph/route_ex.h"

#include "gnx/modificator.h"
#include "gnxgraph/graph_node.h"

namespace gnx {

CRouteEx::~CRouteEx() {
  m_SectionPool.Clear();
  m_CurrentSection = nullptr;
}

// Sections go back to the pool and other items are simply dropped. A section still open is let go
// without being pooled, as it is not among the items yet.
void CRouteEx::Reset() {
  CModificator guard(this);
  GetName().Clear();
  CArray<CAnyObject>& items = GetItems();
  // Walking backwards lets TakeSection, which takes from the end, hand them out in route order:
  // sections A, B fill an empty pool as B, A, and A is reused first.
  for (uint32_t i = items.GetCount(); i-- > 0;) {
    CAnyObject* item = GetItem(static_cast<int32_t>(i));
    if (CRouteEdge::IsRouteEdge(item) && !m_SectionPool.IsExist(item))
      m_SectionPool.Append(static_cast<CRouteEdge*>(item));
  }
  items.Clear();
  GetPoints()->Clear();
  m_CurrentSection = nullptr;
}

CPtr<CRouteEdge> CRouteEx::TakeSection() {
  const uint32_t count = m_SectionPool.GetCount();
  if (count == 0) return CPtr<CRouteEdge>(new CRouteEdge);
  // Held here before the pool entry is deleted. The section still carries its old contents, so
  // AppendSection resets it.
  CPtr<CRouteEdge> section(m_SectionPool.GetAt(count - 1));
  m_SectionPool.DoDelete(count - 1);
  return section;
}

void CRouteEx::AppendSection(CRouteEdge* section) {
  if (!section) return;
  if (!m_CurrentSection.IsExist()) {
    m_CurrentSection = TakeSection();
    CRouteEdge* open = m_CurrentSection.Get();
    open->Reset();
    CArray<CAnyObject>& items = GetItems();
    const uint32_t count = items.GetCount();
    // A new section starts where the last item ends: at a section's end node, or at the item
    // itself if it is a graph node.
    CAnyObject* last = count > 0 ? GetItem(static_cast<int32_t>(count - 1)) : nullptr;
    if (count == 0)
      open->SetNodeFrom(section->GetNodeFrom());
    else if (CRouteEdge::IsRouteEdge(last))
      open->SetNodeFrom(static_cast<CRouteEdge*>(last)->GetNodeTo());
    else
      open->SetNodeFrom(dynamic_cast<CGraphNode*>(last));
  }
  CRouteEdge* current = m_CurrentSection.Get();
  CPolyline::UniteLinesByEnds(current, section);
  current->AppendPassages(section->GetPassages());
  // The end moves with each part: A-B followed by B-C gives A-C.
  current->SetNodeTo(section->GetNodeTo());
}

void CRouteEx::CloseSection() {
  if (!m_CurrentSection.IsExist()) return;
  CModificator guard(this);
  GetItems().Append(m_CurrentSection.Get());
  m_CurrentSection = nullptr;
}

void CRouteEx::AddNode(CAnyObject* node) {
  if (!node) return;
  // The open section must enter the items before the node that ends it.
  if (m_CurrentSection.IsExist()) {
    m_CurrentSection->SetNodeTo(dynamic_cast<CGraphNode*>(node));
    CloseSection();
  }
  CModificator guard(this);
  GetItems().Append(node);
}

void CRouteEx::GetItemName(CAnyObject* item, CString& name) {
  name.Clear();
  if (!item) return;
  item->GetInscription(name);
  if (name.IsEmpty() && CRouteEdge::IsRouteEdge(item)) {
    auto* section = static_cast<CRouteEdge*>(item);
    section->SetNameByNodes();
    section->GetInscription(name);
  }
}

}  // namespace gnx
