// Edge blocking through the graph's named filters, and the priority mode.
#include <cstdint>

#include "gnx/client.h"
#include "gnx/modificator.h"
#include "gnx/named_transaction.h"
#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnx/timestamp.h"
#include "gnx/transactor.h"
#include "gnxgraph/graph.h"
#include "gnxgraph/temp_edge.h"
#include "graph_text.h"

namespace gnx {

namespace {

// Blocks edges by clearing their bits in the graph's active filter; a set bit means the edge can
// be used. A CNullGraph filter is the starting state, and the first block replaces it with a new
// named subgraph. Unlocking the last blocked edge through LockEdge or LockEdges drops that
// subgraph and activates a neighbour in the list. The priority half marks weights as out of date
// when a setting changes and recomputes them through UpdateWeights.
constexpr uint32_t kNotBlockingText = 102;
constexpr uint32_t kBlockingText = 103;
constexpr char16_t kLockTransaction[] = u"Graph Loacal";
// The leading space separates the time from the text it is appended to in CreateSubGraph.
constexpr char16_t kCreationPicture[] = u" DD-MMM-YY hh::mm";

// A temporary edge stands for its real edge.
CGraphEdge* Blockable(CGraphEdge* edge) {
  if (CTempEdge::IsTempEdge(edge)) return static_cast<CTempEdge*>(edge)->GetRealEdge();
  return edge;
}

// An edge without a record counts as not usable, so IsLock reports it as locked.
bool IsUsable(CSubGraph* filter, CGraphEdge* edge) {
  const TTopoEdge* record = edge->GetTopoEdge();
  return record && filter->IsEdgeIncluded(*record);
}

}  // namespace

CSubGraph* CGraph::GetLockFilter() {
  if (!m_LockFilter.IsExist()) {
    // The default filter is made in an enclosed transaction of its own. The inner block ends the
    // transactor's scope before Commit is called.
    CNamedTransaction* transaction = GetClient()->GetEnclosedTransaction(kLockTransaction, nullptr);
    {
      CTransactor scope(transaction);
      CPtr<CNullGraph> filter(new CNullGraph);
      {
        CModificator guard(this);
        // The reference is set before Init and SetName run, so a nested call to GetLockFilter
        // would find this filter and not make a second one.
        m_LockFilter = filter.Get();
      }
      filter->Init(this, nullptr);
      CString name;
      LoadGraphText(name, kNotBlockingText);
      filter->SetName(name.GetBuffer());
      m_Filters.Append(filter.Get());
    }
    transaction->Commit();
  }
  return m_LockFilter.Get();
}

CSubGraph* CGraph::CreateSubGraph() {
  CPtr<CSubGraph> filter(new CSubGraph);
  filter->Init(this, nullptr);
  // Membership in m_Filters matters twice: SetLockFilter refuses a filter outside the list, and
  // only listed filters get their bits adjusted as edges come and go. The new filter is not active
  // until the caller sets it.
  m_Filters.Append(filter.Get());
  CString name;
  LoadGraphText(name, kBlockingText);
  CTimestamp now;
  now.SetCurrent();
  CString when;
  now.ToString(when, kCreationPicture);
  name += when;
  filter->SetName(name.GetBuffer());
  return filter.Get();
}

// Nothing changes and nobody is notified when the filter is null, already active or not in the
// graph's list.
void CGraph::SetLockFilter(CSubGraph* filter) {
  if (!filter || filter == GetLockFilter() || !m_Filters.IsExist(filter)) return;
  m_LockFilter = filter;
  Notify(&CGraphEvent::OnSetLockFilter, filter);
}

void CGraph::RemoveLockFilter(CSubGraph* filter) {
  if (!filter || filter->IsNull()) return;
  uint32_t position = 0;
  const uint32_t count = m_Filters.GetCount();
  while (position < count && m_Filters.GetAt(position) != filter) ++position;
  if (position == count) return;
  CPtr<CSubGraph> hold(filter);
  m_Filters.DoDelete(position);
  // After the deletion the next filter has moved into this position; only when the last one was
  // removed is the previous one taken. From a list of N, A, B, removing A selects B, and removing
  // B selects A.
  if (position == m_Filters.GetCount()) {
    if (position == 0) return;  // nothing left to activate
    --position;
  }
  SetLockFilter(m_Filters.GetAt(position));
}

void CGraph::LockEdge(CGraphEdge* edge, bool lock) {
  edge = Blockable(edge);
  if (!edge || !edge->GetTopoEdge()) return;
  // Held by a pointer because RemoveLockFilter below can take the filter out of the graph while it
  // is still in use here.
  CPtr<CSubGraph> filter(GetLockFilter());
  if (filter->IsNull() && lock) {
    filter = CreateSubGraph();
    SetLockFilter(filter);
  }
  const bool usable = IsUsable(filter, edge);
  if (lock) {
    // An edge already in the requested state returns without a notification.
    if (!usable) return;
    filter->ExcludeEdge(edge);
  } else {
    if (usable) return;
    filter->IncludeEdge(edge);
    // With every bit set the filter blocks nothing. If one of 10 edges was blocked, unlocking it
    // raises the count from 9 to 10 and the filter is removed.
    if (filter->GetEdgeCount() == GetEdges()->GetCount()) RemoveLockFilter(filter);
  }
  Notify(&CGraphEvent::OnLockEdge, edge, lock);
}

void CGraph::LockEdges(CAnyCollection* edges, bool lock) {
  if (!edges) return;
  CAnyDomain::TIterator it;
  CAnyObject* item = edges->DoFindFirst(it);
  // An empty collection ends here, before a blocking set could be created for nothing.
  if (!item) return;
  CPtr<CSubGraph> filter(GetLockFilter());
  if (filter->IsNull() && lock) {
    filter = CreateSubGraph();
    SetLockFilter(filter);
  }
  // Only bits that change are counted (gnxgraph/sub_graph.h), so listing an edge already in
  // the requested state cannot drop a blocking set that still blocks edges.
  for (; item; item = edges->DoFindNext(it)) {
    CGraphEdge* edge = Blockable(dynamic_cast<CGraphEdge*>(item));
    if (!edge) continue;
    if (lock) {
      filter->ExcludeEdge(edge);
    } else {
      filter->IncludeEdge(edge);
      if (filter->GetEdgeCount() == GetEdges()->GetCount()) {
        RemoveLockFilter(filter);
        break;  // every bit is set: the rest are usable already
      }
    }
  }
  // One notification with a null edge stands for the whole collection.
  Notify(&CGraphEvent::OnLockEdge, static_cast<CGraphEdge*>(nullptr), lock);
}

bool CGraph::IsLock(CGraphEdge* edge) {
  // The member is read directly, so a mere question does not create the default filter.
  if (!m_LockFilter.IsExist()) return false;
  edge = Blockable(edge);
  if (!edge) return false;
  return !IsUsable(m_LockFilter.Get(), edge);
}

void CGraph::GetLockEdges(CPtrArray<CGraphEdge>& edges) {
  if (!m_LockFilter.IsExist()) return;
  CSubGraph* filter = m_LockFilter.Get();
  // The bits are turned over and back for the copy: no stored change.
  const bool before = filter->SetAsNotSerializable(true);
  // Walking a filter yields its included edges, so with the bits inverted the copy receives the
  // blocked ones. The second inversion must follow before anything else reads the filter.
  filter->GetBitset()->UnaryNOT();
  static_cast<CAnyCollection&>(edges).CopyFrom(filter);
  filter->GetBitset()->UnaryNOT();
  filter->SetAsNotSerializable(before);
}

// The filter stays active and listed with all bits set, unlike in LockEdge, which removes a filter
// that has become full.
void CGraph::UnLockAll() {
  CSubGraph* filter = GetLockFilter();
  if (filter->IsNull()) return;
  filter->IncludeAll();
  Notify(&CGraphEvent::OnLockEdge, static_cast<CGraphEdge*>(nullptr), false);
}

// --- priority mode ---

void CGraph::SetPriorityMode(bool on) {
  CModificator guard(this);
  if (on == m_IsUsePriority) return;
  // UpdateWeights returns at once while the weights are marked valid, so the mark has to be
  // cleared first.
  m_IsValidPriority = false;
  m_IsUsePriority = on;
  UpdateWeights();
}

// Only marks the weights as out of date; CheckValid recomputes them later if priority mode is on.
void CGraph::SetMultiplicativeCoef(double coef) {
  CModificator guard(this);
  m_IsValidPriority = false;
  m_MultiplicativeCoef = coef;
}

void CGraph::SetAdditiveCoef(uint32_t coef) {
  CModificator guard(this);
  if (coef == m_AdditiveCoef) return;
  m_IsValidPriority = false;
  m_AdditiveCoef = coef;
}

void CGraph::SetPriority(CGraphEdge* edge, uint16_t value, bool high) {
  if (!edge) return;
  edge->SetPriority(value, high);
  // The weight depends on the priority just stored, so it is renewed second, and for this edge
  // alone.
  edge->UpdateTopoEdgeWeight(m_IsUsePriority, this);
  Notify(&CGraphEvent::OnSetPriority, edge, high);
}

bool CGraph::CheckValid() {
  // With the mode off, weights do not depend on the coefficients, so a cleared mark needs no work
  // yet.
  if (m_IsUsePriority && !m_IsValidPriority) UpdateWeights();
  return true;
}

void CGraph::UpdateWeights() {
  CModificator guard(this);
  if (m_IsValidPriority) return;
  CArray<CGraphEdge>* edges = GetEdges();
  for (uint32_t i = edges->GetCount(); i-- > 0;)
    if (CGraphEdge* edge = edges->GetAt(i)) edge->UpdateTopoEdgeWeight(m_IsUsePriority, this);
  m_IsValidPriority = true;
}

}  // namespace gnx
