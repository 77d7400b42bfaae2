// CSubGraph: a set of one graph's edges, one bit per position of the graph's edge array
// (bit i stands for the edge whose record index is i). The graph's filters are
// subgraphs; in its lock filter a set bit is a usable edge and a clear bit a blocked
// one. As a collection its items are the edges with a set bit, in position order.
// CNullGraph stands for a graph with nothing blocked.
//
// m_Count is the number of set bits: Init counts them, a bit operation counts only a
// bit it changes, and the graph keeps it in step when it appends or removes an edge (it
// decides when a blocking set can be dropped).
//
// Stored form: the graph as a full reference (8 bytes), the name, the bitset, m_Count
// u32. A form cut short answers false.
#pragma once

#include <cstdint>

#include "gnx/bitset.h"
#include "gnx/collection.h"
#include "gnx/reference.h"
#include "gnx/string.h"

namespace gnx {

class CGraph;
class CGraphEdge;
struct TTopoEdge;

class CSubGraph : public CAnyCollection {
 public:
  CSubGraph() = default;
  ~CSubGraph() override = default;
  CSubGraph(const CSubGraph&) = delete;
  CSubGraph& operator=(const CSubGraph&) = delete;

  // The bits sized to the graph's edges, new bits set; with bits, a copy of them
  // (false, nothing copied, when their count differs from the edges').
  bool Init(CGraph* graph, CBitset* bits);
  void ExcludeEdge(CGraphEdge* edge);
  void IncludeEdge(CGraphEdge* edge);
  // False when the record's index is past the bits.
  bool IsEdgeIncluded(const TTopoEdge& record) const;
  CBitset* GetBitset() { return &m_Bitset; }
  CGraph* GetGraph();
  void SetName(const char16_t* name);
  const CString& GetName() const { return m_Name; }

  // Every bit set, m_Count the number of edges.
  void IncludeAll();
  // Kept by the graph as edges come and go.
  void AppendEdgeBit();
  void DeleteEdgeBit(uint32_t position);

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

  // --- collection slots: the iterator's m_Position is the position ---
  CAnyObject* DoFindFirst(TIterator& iterator) override;
  CAnyObject* DoFindLast(TIterator& iterator) override;
  CAnyObject* DoFindNext(TIterator& iterator) override;
  CAnyObject* DoFindPrev(TIterator& iterator) override;

  // --- added slots ---
  virtual bool IsNull() { return false; }
  virtual uint32_t GetEdgeCount() { return m_Count; }

 private:
  CAnyObject* EdgeAt(uint32_t position);
  void SetEdgeBit(CGraphEdge* edge, bool value);

  CSoftRef<CAnyObject> m_Graph;
  CString m_Name;
  CBitset m_Bitset;
  uint32_t m_Count = 0;

  GNX_MEMBERS(CSubGraph);
};

class CNullGraph : public CSubGraph {
 public:
  bool IsNull() override { return true; }

  GNX_MEMBERS(CNullGraph);
};

}  // namespace gnx
