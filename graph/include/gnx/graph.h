// CGraph: the directed road graph, a geometry value that owns its nodes and edges
// (gnx/graph_node.h, gnx/graph_edge.h), makes them of configurable classes, keeps every
// stored position dense and consistent as elements come and go (a node's m_Index is its
// position in the node array, a record's index its edge's position in the edge array),
// keeps every filter (gnx/sub_graph.h) at one bit per edge, and tells its observers
// (CGraphEvent) about each change, last attached first, after the change.
//
// Stored form: the geometry's (empty), the name, five full references (edge class, node
// class, node array, edge array, lock filter), the filter array, m_IsValidPriority and
// m_IsUsePriority (a byte each), m_MultiplicativeCoef (double), m_AdditiveCoef u32.
// m_NotifyFlag is not stored. A form cut short answers false.
//
// Hold graph objects in CPtr while working on them: a heap pass deletes objects nothing
// points at.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/event.h"
#include "gnx/geo_type.h"
#include "gnx/graph_edge.h"
#include "gnx/graph_node.h"
#include "gnx/ptr_array.h"
#include "gnx/reference.h"
#include "gnx/string.h"
#include "gnx/sub_graph.h"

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
