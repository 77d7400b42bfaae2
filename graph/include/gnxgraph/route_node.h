// CRouteNode: a node of a route, standing for one node of the road graph (m_RealNode)
// and carrying what guidance announces there: the manoeuvre code m_TurnType (0 straight
// on, 1 finish, 2 turn left, 3 left by a loop, 4 turn right, 5 U-turn left, 6 U-turn by a
// loop, 7 U-turn right, 8 take left, 9 take right), the crossroad code and whether the
// named street or settlement changes here. Sections (gnxgraph/route_edge.h) meet at route
// nodes.
//
// CTerminalRouteNode: a start (m_type 0), finish (1) or via point (2): where the user
// put it (m_MapPoint), where it was placed on the graph (m_GraphPoint) and the map
// object it was taken from (m_NameObject).
//
// Stored forms: route node: m_RealNode, m_PrevPassage, m_PrevRouteEdge,
// m_NextRouteEdge (8 bytes each), m_TurnType i32, m_CrossroadType i32, m_AtributeSwitch
// u8, then the graph node's form (m_ShortCount is not stored). Terminal point: the route
// node's form, then m_GraphPoint, m_MapPoint, m_NameObject (8 each), m_type u32. Every
// form is measured whole before it is read: a form cut short changes nothing.
//
// Empty references answer false, 0 or nothing; no query creates an object.
#pragma once

#include <cstdint>

#include "gnx/reference.h"
#include "gnxgeo/geo_point.h"
#include "gnxgraph/graph_edge.h"
#include "gnxgraph/graph_node.h"

namespace gnx {

class CBitmap;
class CRouteEdge;

class CRouteNode : public CGraphNode {
 public:
  // The bytes of the node's own fields before the graph node's form.
  static constexpr uint32_t kOwnFormSize = 41;

  CRouteNode() = default;
  ~CRouteNode() override = default;
  CRouteNode(const CRouteNode&) = delete;
  CRouteNode& operator=(const CRouteNode&) = delete;

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CGraphNode::GetPreferredSize() + kOwnFormSize; }
  // The real node's inscription; false while there is none.
  bool GetInscription(CString& text) override;
  using CGraphNode::GetInscription;

  // --- geometry slots ---
  // The bounds of the section that ends here; false without one.
  bool GetMbr(TRect& r) override;
  bool GetMbr(CRect& rect) override;
  // The real node drawn with the manoeuvre picture as the canvas's icon, which is put
  // back afterwards. Nothing is drawn for a code without a picture. True.
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  using CGraphNode::DoPaint;

  // --- added slots, in slot order ---
  // A section of the route ends here: the code is not 0 or the named thing changes.
  virtual bool IsSectionBreak();
  // The point of the graph node this node stands for; x and y unchanged without one.
  virtual void GetRealPoint(TCoord& x, TCoord& y);

  // The picture of m_TurnType (the library's handle: never delete it); 0 for a code
  // without one.
  uint32_t GetBitmap();
  // The end of the arriving passage's line away from this node's real point; p
  // unchanged without a passage or a line.
  void GetPrevPassageFarPoint(TPoint& p);

  CGraphNode* GetRealNode() { return m_RealNode.IsExist() ? m_RealNode.Get() : nullptr; }
  CGraphEdge* GetPrevPassage() { return m_PrevPassage.IsExist() ? m_PrevPassage.Get() : nullptr; }
  CRouteEdge* GetPrevRouteEdge();
  CRouteEdge* GetNextRouteEdge();
  void SetRealNode(CGraphNode* node);
  void SetPrevPassage(CGraphEdge* edge);
  void SetPrevRouteEdge(CRouteEdge* section);
  void SetNextRouteEdge(CRouteEdge* section);
  int32_t GetTurnType() const { return m_TurnType; }
  int32_t GetCrossroadType() const { return m_CrossroadType; }
  bool GetAtributeSwitch() const { return m_AtributeSwitch; }
  int32_t GetShortCount() const { return m_ShortCount; }
  void SetTurnType(int32_t code);
  void SetCrossroadType(int32_t code);
  void SetAtributeSwitch(bool on);
  // Not stored: no change guard.
  void SetShortCount(int32_t count) { m_ShortCount = count; }

 protected:
  CRef<CGraphNode> m_RealNode;
  CRef<CGraphEdge> m_PrevPassage;
  CSoftRef<CRouteEdge> m_PrevRouteEdge;
  CRef<CRouteEdge> m_NextRouteEdge;
  // The creators set the codes; a new node starts at 0.
  int32_t m_TurnType = 0;
  int32_t m_CrossroadType = 0;
  bool m_AtributeSwitch = false;
  int32_t m_ShortCount = 0;

  GNX_MEMBERS(CRouteNode);
};

class CTerminalRouteNode : public CRouteNode {
 public:
  static constexpr uint32_t kStart = 0;
  static constexpr uint32_t kFinish = 1;
  static constexpr uint32_t kVia = 2;

  CTerminalRouteNode() = default;
  CTerminalRouteNode(TCoord x, TCoord y);
  ~CTerminalRouteNode() override = default;

  // True when the object is exactly a terminal point (a derived class does not count).
  static bool IsTerminalRouteNode(const CAnyObject* object);

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CRouteNode::GetPreferredSize() + 36; }
  // The name object's inscription; without one the text is cleared and the answer is
  // false.
  bool GetInscription(CString& text) override;
  using CRouteNode::GetInscription;

  // --- geometry slots ---
  // The graph point's bounds; false without one.
  bool GetMbr(TRect& r) override;
  bool GetMbr(CRect& rect) override;
  // Both points' redraw rectangles (each with its marker as the icon) united into r,
  // which keeps what it held; true.
  bool GetRedrawMbr(TRect& r, CCanvas* canvas, CGeoTools* tools, bool withCheckRadius) override;
  using CRouteNode::GetRedrawMbr;
  // The map point, then the graph point over it, each with its marker; the caller's
  // parameters are not passed on. True.
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  using CRouteNode::DoPaint;
  // Clears the style set of the caller's parameters, then checks the graph point with
  // its marker.
  void CheckSelf(CCanvas* canvas, TDrawParams* params) override;

  bool IsSectionBreak() override { return true; }
  // The graph point's coordinates.
  void GetRealPoint(TCoord& x, TCoord& y) override;

  // Same name object (or both none) and both graph points present at one place.
  bool IsEqual(CTerminalRouteNode* other);
  // Attach the marker for m_type without ownership; bitmap unchanged outside 0-2.
  void GetGraphPointBitmap(CBitmap& bitmap);
  void GetMapPointBitmap(CBitmap& bitmap);

  CGeoPoint* GetGraphPoint() { return m_GraphPoint.IsExist() ? m_GraphPoint.Get() : nullptr; }
  CGeoPoint* GetMapPoint() { return m_MapPoint.IsExist() ? m_MapPoint.Get() : nullptr; }
  CAnyObject* GetNameObject() { return m_NameObject.IsExist() ? m_NameObject.Get() : nullptr; }
  void SetGraphPoint(CGeoPoint* point);
  void SetMapPoint(CGeoPoint* point);
  void SetNameObject(CAnyObject* object);
  uint32_t GetTerminalType() const { return m_type; }
  void SetTerminalType(uint32_t type);

 protected:
  CRef<CGeoPoint> m_GraphPoint;
  CRef<CGeoPoint> m_MapPoint;
  CRef<CAnyObject> m_NameObject;
  uint32_t m_type = kStart;

  GNX_MEMBERS(CTerminalRouteNode);
};

}  // namespace gnx
