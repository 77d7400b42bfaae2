// CGraph: the directed road graph, a geometry value that owns its nodes and edges
// (gnxgraph/graph_node.h, gnxgraph/graph_edge.h), makes them of configurable classes, keeps every
// stored position dense and consistent as elements come and go (a node's m_Index is its
// position in the node array, a record's index its edge's position in the edge array),
// keeps every filter (gnxgraph/sub_graph.h) at one bit per edge, and tells its observers
// (CGraphEvent) about each change, last attached first, after the change.
//
// Stored form: the geometry's (empty), the name, five full references (edge class, node
// class, node array, edge array, lock filter), the filter array, m_IsValidPriority and
// m_IsUsePriority (a byte each), m_MultiplicativeCoef (double), m_AdditiveCoef u32.
// m_NotifyFlag is not stored. A form cut short answers false.
//
// Blocking: the lock filter is one of the filters; the search uses only the edges whose
// bit is set in it. The null graph (made on first use, committed in its own enclosed
// transaction "Graph Loacal") stands for nothing blocked; the first block makes a
// blocking set, named "Blocking" and its creation time, and makes it the lock filter;
// unblocking its last blocked edge drops it again. Temporary edges are blocked and
// tested through their real edge. The filter names are the library's own texts, in the
// connected user's interface language.
//
// Priority mode: with it on, a weight includes the edge's two priorities through the
// two coefficients. A change of mode recomputes every weight at once; a change of a
// coefficient marks them stale until CheckValid, which the search calls first.
//
// Hold graph objects in CPtr while working on them: a heap pass deletes objects nothing
// points at.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/collection.h"
#include "gnx/event.h"
#include "gnx/ptr_array.h"
#include "gnx/reference.h"
#include "gnx/string.h"
#include "gnxgeo/geo_type.h"
#include "gnxgraph/graph_edge.h"
#include "gnxgraph/graph_node.h"
#include "gnxgraph/sub_graph.h"

namespace gnx {

class CClass;

class CGraphEvent : public CAnyEvent {
 public:
  virtual void OnLockEdge(CGraphEdge*, bool) {}
  virtual void OnAppendEdge(CGraphEdge*) {}
  virtual void OnAppendNode(CGraphNode*) {}
  virtual void OnRemoveEdge(CGraphEdge*) {}
  virtual void OnRemoveNode(CGraphNode*) {}
  virtual void OnSetLockFilter(CSubGraph*) {}
  virtual void OnSetPriority(CGraphEdge*, bool) {}

 protected:
  ~CGraphEvent() = default;
};

class CGraph : public CGeoType {
 public:
  static constexpr double kDefaultMultiplicativeCoef = 0.4;
  static constexpr uint32_t kDefaultAdditiveCoef = 10000;

  CGraph();
  ~CGraph() override = default;
  CGraph(const CGraph&) = delete;
  CGraph& operator=(const CGraph&) = delete;

  void SetName(const char16_t* name);
  void GetName(CString& name) const { name = m_Name; }
  void SetEdgeClass(CClass* c);
  void SetNodeClass(CClass* c);
  CClass* GetEdgeClass();
  CClass* GetNodeClass();

  // Made empty on first use.
  CArray<CGraphNode>* GetNodes();
  CArray<CGraphEdge>* GetEdges();
  CArray<CSubGraph>* GetFilters() { return &m_Filters; }

  bool IsUsePriority() const { return m_IsUsePriority; }
  bool IsValidPriority() const { return m_IsValidPriority; }
  double GetMultiplicativeCoef() const { return m_MultiplicativeCoef; }
  uint32_t GetAdditiveCoef() const { return m_AdditiveCoef; }
  bool GetNotifyFlag() const { return m_NotifyFlag; }
  void SetNotifyFlag(bool on) { m_NotifyFlag = on; }

  // A node of the node class at (x, y), appended.
  CGraphNode* CreateNode(TCoord x, TCoord y);
  // An edge of the edge class from one node to the other; with a prototype, a copy of
  // its state, polyline, weight and priorities. Null when the from-node is full.
  CGraphEdge* CreateEdge(CGraphNode* from, CGraphNode* to, CGraphEdge* prototype);
  // Appends every from-node of an edge pointing to the node, in ascending edge position.
  void GetNodesConnectInEdges(CGraphNode* node, CArray<CGraphNode>& nodes);

  // --- blocking ---
  // The lock filter; the null graph is made and committed when there is none.
  // REQUIRES: a connected process client.
  CSubGraph* GetLockFilter();
  // Makes a filter of the list the lock filter (no change guard of its own: callers
  // change the graph inside their transaction). Filters not in the list are ignored.
  void SetLockFilter(CSubGraph* filter);
  // Drops a blocking set from the list and activates the filter that took its place,
  // or the one before when it was the last. Nothing for the null graph or a filter
  // not in the list.
  void RemoveLockFilter(CSubGraph* filter);
  // A new blocking set with every edge usable, appended to the list, not activated.
  CSubGraph* CreateSubGraph();
  // Blocks (lock true) or unblocks one edge of the lock filter; a change is notified.
  void LockEdge(CGraphEdge* edge, bool lock);
  // The same for every edge of the collection, one notification (null edge) at the end.
  void LockEdges(CAnyCollection* edges, bool lock);
  // False while there is no lock filter (none is made).
  bool IsLock(CGraphEdge* edge);
  // The blocked edges, in ascending position, into edges (emptied first).
  void GetLockEdges(CPtrArray<CGraphEdge>& edges);
  // Every edge of a blocking lock filter usable again; the filter stays active.
  void UnLockAll();

  // --- priority mode ---
  void SetPriorityMode(bool on);
  void SetMultiplicativeCoef(double coef);
  void SetAdditiveCoef(uint32_t coef);
  // The edge's priority byte, its weight recomputed, then OnSetPriority.
  void SetPriority(CGraphEdge* edge, uint16_t value, bool high);
  // Brings the weights up to date. Always true.
  bool CheckValid();

  void AttachGraphEvent(CGraphEvent* sink) { AttachEvent(sink); }
  void DetachGraphEvent(CGraphEvent* sink) { DetachEvent(sink); }

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;
  bool GetInscription(CString& text) override { return CAnyObject::GetInscription(text); }
  using CAnyObject::GetInscription;

  // --- added slots ---
  virtual void AppendNode(CGraphNode* node);
  // Past the count it appends.
  virtual void InsertNode(uint32_t position, CGraphNode* node);
  // False, nothing changed, when the from-node holds its maximum of records.
  virtual bool AppendEdge(CGraphEdge* edge, CGraphNode* from, CGraphNode* to, const TTopoEdge* record);
  // False, nothing changed, for a node or edge that is not in the graph.
  virtual bool RemoveNode(CGraphNode* node);
  virtual bool RemoveEdge(CGraphEdge* edge);
  // Appends every edge whose to-node is the node, in descending edge position.
  virtual void GetEdgesPointedTo(CGraphNode* node, CPtrArray<CGraphEdge>& edges);

 protected:
  void RemoveEdgesPointedTo(CGraphNode* node);
  void RemoveEdgesFrom(CGraphNode* node);
  // Every edge's weight recomputed, last to first, when they are stale.
  void UpdateWeights();

  template <class... P, class... A>
  void Notify(void (CGraphEvent::*handler)(P...), A&&... args) {
    if (m_NotifyFlag) CEventSite::FireEvent(GetEvents(), handler, args...);
  }

 private:
  CString m_Name;
  CRef<CClass> m_EdgeClass;
  CRef<CClass> m_NodeClass;
  CRef<CArray<CGraphNode>> m_Nodes;
  CRef<CArray<CGraphEdge>> m_Edges;
  CRef<CSubGraph> m_LockFilter;
  CArray<CSubGraph> m_Filters;
  bool m_IsValidPriority = true;
  bool m_IsUsePriority = true;
  double m_MultiplicativeCoef = kDefaultMultiplicativeCoef;
  uint32_t m_AdditiveCoef = kDefaultAdditiveCoef;
  bool m_NotifyFlag = true;

  GNX_MEMBERS(CGraph);
};

}  // namespace gnx
