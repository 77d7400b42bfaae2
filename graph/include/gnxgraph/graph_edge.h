// The elements of the directed road graph (gnxgraph/graph.h owns and numbers them):
//
// TTopoEdge: what a node keeps for each edge leaving it, so that a search step reads
// the node alone: the to-node (soft), the edge (owning), the edge's position in the
// graph's edge array, its 16-bit weight and the priority word (low byte the low
// priority, high byte the high priority).
//
// CGraphEdge: one direction of travel along a piece of road. Its polyline may be shared
// with the opposite edge; the direction of travel follows from which end of the
// polyline lies at the from-node. The edge finds its record through its from-node and
// the one-byte position m_TopoEdgeIndx (255 once the edge was taken off its node).
//
// Stored forms (little-endian, field by field): the edge is the polyline reference, the
// from-node reference (internal references: 4 bytes, 8 on a stream with
// kFullInternalRefs) and the position byte; a record is to-node, edge, index u32,
// weight u16, priority word u16 (low priority first).
//
// Stored positions come from a map database, which is outside input: wherever one
// indexes (the record position, a record count) it is checked, and a position out of
// range answers null, 0 or false.
#pragma once

#include <cstdint>

#include "gnx/member_table.h"
#include "gnx/object.h"
#include "gnx/reference.h"
#include "gnxgraphics/coord.h"

namespace gnx {

class CAnyProjection;
class CGraph;
class CGraphEdge;
class CGraphNode;
class CPolyline;
class CStream;

struct TTopoEdge {
  static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

  TTopoEdge() = default;
  // Copies both references (an empty one stays empty; nothing is created), then index,
  // weight and priority word.
  TTopoEdge(const TTopoEdge& other);
  TTopoEdge& operator=(const TTopoEdge& other);
  ~TTopoEdge() = default;

  CGraphNode* GetNodeTo() const;
  CGraphEdge* GetEdge() const;
  uint8_t GetLowPriority() const { return static_cast<uint8_t>(m_Priority & 0xFF); }
  uint8_t GetHighPriority() const { return static_cast<uint8_t>(m_Priority >> 8); }

  // The bytes of one record on this stream (16, or 24 with full internal references).
  static uint32_t GetStoredSize(const CStream* stream);
  bool ObjectToBuffer(CStream* stream);
  // REQUIRES: the caller checked that GetStoredSize bytes remain.
  bool ObjectFromBuffer(CStream* stream);

  CAnyInternalSoftRef m_NodeTo;
  CAnyInternalRef m_Edge;
  uint32_t m_Index = kNoIndex;
  uint16_t m_Weight = 0;
  uint16_t m_Priority = 0;
};

class CGraphEdge : public CAnyObject {
 public:
  static constexpr uint8_t kRemoved = 255;

  CGraphEdge() = default;
  ~CGraphEdge() override = default;
  CGraphEdge(const CGraphEdge&) = delete;
  CGraphEdge& operator=(const CGraphEdge&) = delete;

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  // A form cut short answers false with the edge unchanged.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CAnyObject::GetPreferredSize() + 9; }
  // The bytes of the edge's own form on this stream (9, or 17 with full internal
  // references).
  static uint32_t GetStoredFormSize(const CStream* stream);

  // --- added slots ---
  // Null when the edge has no record.
  virtual CGraphNode* GetNodeTo();
  virtual CGraphNode* GetNodeFrom();
  // 0 when the edge has no record.
  virtual uint32_t GetWeight();
  virtual uint16_t GetPriority(bool high);
  // Replaces the selected byte of the priority word with the low 8 bits of value; the
  // weight is left as it is (the graph recomputes it).
  virtual void SetPriority(uint16_t value, bool high);

  // The record's index; all ones when the edge has no record.
  uint32_t GetIndex();
  bool IsIncidental(CGraphNode* node);

  uint32_t GetPointCount();
  // Point i in the direction of travel; false, x and y unchanged, past the points.
  bool GetPoint(uint32_t i, TCoord& x, TCoord& y);
  double GetLengthInMeters(CAnyProjection* projection);
  // Degrees in [0, 360), counter-clockwise from the x axis.
  double GetAngle();
  double GetStartAngle(uint32_t distance);
  double GetFinishAngle(uint32_t distance);

  // The record at m_TopoEdgeIndx in the from-node; null when there is none.
  TTopoEdge* GetTopoEdge();
  uint8_t GetTopoEdgeIndex() const { return m_TopoEdgeIndx; }
  // Null while the edge has no polyline; never makes one.
  CPolyline* GetPolyline();
  void SetPolyline(CPolyline* polyline, CGraph* graph);
  void UpdateTopoEdgeWeight(bool usePriority, CGraph* graph);
  void SetIndex(uint32_t index);
  void SetTopoEdgeIndex(uint8_t position);
  void SetNodeFrom(CGraphNode* node);

  // The weight of a polyline of length L: L rounded half away from zero, plus in
  // priority mode trunc(w * high * multiplicative) and low * additive. Each step is held
  // at 65535: a wrap would make long or low-priority roads almost free.
  static uint16_t ComputeWeight(double length, bool usePriority, uint32_t high, uint32_t low, double multiplicative,
                                uint32_t additive);

 private:
  // The polyline's points in stored order and whether travel runs against them.
  const TPoint* GetStoredPoints(uint32_t& count, bool& reversed);

  CAnyInternalRef m_Polyline;
  CAnyInternalSoftRef m_NodeFrom;
  uint8_t m_TopoEdgeIndx = kRemoved;

  GNX_MEMBERS(CGraphEdge);
};

}  // namespace gnx
