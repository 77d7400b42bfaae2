// Two tools on a graph's structure. CGeoGraphEditor::DivideEdge splits a stored edge of
// a geographic graph at a node for good: the node moves onto the edge's polyline and
// two new edges (from-node to node, node to to-node) take the two halves. (The split
// that route requests make is temporary and leaves the stored graph alone.)
// CDephFirstSearch walks a graph depth-first along its edges' directions, ignoring the
// lock filter, and hands each node reached to a visitor, once.
#pragma once

#include <cstdint>

#include "gnx/bitset.h"
#include "gnx/ptr.h"

namespace gnx {

class CGeoGraph;
class CGraph;
class CGraphEdge;
class CGraphNode;

class CGeoGraphEditor {
 public:
  explicit CGeoGraphEditor(CGeoGraph* graph) : m_Graph(graph) {}

  // Moves node onto the nearest point of the edge's polyline and makes first (from the
  // edge's from-node to node) and second (node to its to-node), copies of the edge with
  // the polyline's halves; removes the edge when removeEdge. False, nothing changed,
  // without a polyline or when the polyline begins at neither end node.
  bool DivideEdge(CGraphNode* node, CGraphEdge* edge, CPtr<CGraphEdge>& first, CPtr<CGraphEdge>& second,
                  bool removeEdge);

 private:
  CPtr<CGeoGraph> m_Graph;
};

// Holds a bit set (a kernel value): make it on the stack or inside a kernel object.
class CDephFirstSearch {
 public:
  struct CVisitor {
    // Once for every node reached, before its successors.
    virtual void OnNode(CGraphNode* node) = 0;
    // Asked at every step; true ends the walk.
    virtual bool IsStopped() = 0;

   protected:
    ~CVisitor() = default;
  };

  // One clear bit per node of the graph. REQUIRES: the graph gains no node until the
  // walks are done.
  void Init(CGraph* graph, CVisitor* handler);
  // Pre-order from node: the node, then the subtree of its last record, ..., then that
  // of its first. An explicit stack, so deep graphs cannot overflow the call stack.
  void Recursion(CGraphNode* node);

 private:
  CBitset m_Reached;
  CVisitor* m_Handler = nullptr;
};

}  // namespace gnx
