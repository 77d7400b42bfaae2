// Edge and node classes that carry what route naming needs; a graph makes its edges
// and nodes of the classes it names, so a map database chooses them.
//
// CCityPassage: an edge of a town graph that knows the number of its street.
// CCountryPassage: an edge of a country graph; its class describes StartID and
// FinishID, which no object stores.
// CHybridPassage: a country passage that may carry a street number (0 or -5 on
// country stretches).
// CCountryGraphNode: a node that knows the settlement it lies in, which names it.
//
// Stored forms: a city or hybrid passage is the edge's form then m_StreetID i32; a
// country passage is exactly the edge's; a country node is m_Settlement (8 bytes) then
// the node's form. A form cut short answers false with the object unchanged.
#pragma once

#include <cstdint>

#include "gnx/reference.h"
#include "gnxgraph/graph_edge.h"
#include "gnxgraph/graph_node.h"

namespace gnx {

class CSettlement;

class CCityPassage : public CGraphEdge {
 public:
  CCityPassage() = default;
  ~CCityPassage() override = default;

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CGraphEdge::GetPreferredSize() + 4; }

  int32_t GetStreetID() const { return m_StreetID; }
  void SetStreetID(int32_t id);

 protected:
  int32_t m_StreetID = 0;

  GNX_MEMBERS(CCityPassage);
};

class CCountryPassage : public CGraphEdge {
 public:
  CCountryPassage() = default;
  ~CCountryPassage() override = default;

  GNX_MEMBERS(CCountryPassage);
};

class CHybridPassage : public CCountryPassage {
 public:
  CHybridPassage() = default;
  ~CHybridPassage() override = default;

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CCountryPassage::GetPreferredSize() + 4; }

  int32_t GetStreetID() const { return m_StreetID; }
  void SetStreetID(int32_t id);

 protected:
  int32_t m_StreetID = 0;

  GNX_MEMBERS(CHybridPassage);
};

class CCountryGraphNode : public CGraphNode {
 public:
  CCountryGraphNode() = default;
  ~CCountryGraphNode() override = default;

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 8 + CGraphNode::GetPreferredSize(); }
  // The settlement's inscription and its answer; false, text untouched, outside
  // settlements.
  bool GetInscription(CString& text) override;
  using CGraphNode::GetInscription;

  // Null outside settlements.
  CSettlement* GetSettlement();
  void SetSettlement(CSettlement* settlement);

 protected:
  CRef<CSettlement> m_Settlement;

  GNX_MEMBERS(CCountryGraphNode);
};

}  // namespace gnx
