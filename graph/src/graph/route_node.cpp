// Route nodes and terminal points: manoeuvre pictures, markers, inscriptions and their
// stored forms.
#include "gnxgraph/route_node.h"

#include <algorithm>
#include <typeinfo>

#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "gnxgeo/polyline.h"
#include "gnxgraph/route_bitmaps.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"

namespace gnx {

GNX_MEMBER_TABLE(CRouteNode) {
  static const TMemberOffset k[] = {
      GNX_MEMBER(CRouteNode, m_RealNode),      GNX_MEMBER(CRouteNode, m_PrevPassage),
      GNX_MEMBER(CRouteNode, m_PrevRouteEdge), GNX_MEMBER(CRouteNode, m_NextRouteEdge),
      GNX_MEMBER(CRouteNode, m_TurnType),      GNX_MEMBER(CRouteNode, m_CrossroadType),
      GNX_MEMBER(CRouteNode, m_AtributeSwitch), GNX_MEMBER(CRouteNode, m_ShortCount)};
  return {k, 8};
}

GNX_MEMBER_TABLE(CTerminalRouteNode) {
  static const TMemberOffset k[] = {GNX_MEMBER(CTerminalRouteNode, m_GraphPoint),
                                    GNX_MEMBER(CTerminalRouteNode, m_MapPoint),
                                    GNX_MEMBER(CTerminalRouteNode, m_NameObject),
                                    GNX_MEMBER(CTerminalRouteNode, m_type)};
  return {k, 4};
}

namespace {

// The canvas's icon for the life of the scope; null canvas: nothing.
class CIconScope {
 public:
  CIconScope(CCanvas* canvas, CBitmap* icon) : m_Canvas(canvas) {
    if (m_Canvas) m_Canvas->SetIcon(icon);
  }
  // Leaves the canvas with no icon rather than the one it had before, so a caller that needs the
  // earlier icon has to save it, as CRouteNode::DoPaint does.
  ~CIconScope() {
    if (m_Canvas) m_Canvas->SetIcon(nullptr);
  }
  // A copy would clear the icon when it died, while the first scope was still in use.
  CIconScope(const CIconScope&) = delete;
  CIconScope& operator=(const CIconScope&) = delete;

 private:
  CCanvas* m_Canvas;
};

}  // namespace

// --- route node ---

CRouteEdge* CRouteNode::GetPrevRouteEdge() { return m_PrevRouteEdge.IsExist() ? m_PrevRouteEdge.Get() : nullptr; }

CRouteEdge* CRouteNode::GetNextRouteEdge() { return m_NextRouteEdge.IsExist() ? m_NextRouteEdge.Get() : nullptr; }

void CRouteNode::SetRealNode(CGraphNode* node) {
  CModificator guard(this);
  m_RealNode = node;
}

void CRouteNode::SetPrevPassage(CGraphEdge* edge) {
  CModificator guard(this);
  m_PrevPassage = edge;
}

void CRouteNode::SetPrevRouteEdge(CRouteEdge* section) {
  CModificator guard(this);
  m_PrevRouteEdge = section;
}

void CRouteNode::SetNextRouteEdge(CRouteEdge* section) {
  CModificator guard(this);
  m_NextRouteEdge = section;
}

void CRouteNode::SetTurnType(int32_t code) {
  CModificator guard(this);
  m_TurnType = code;
}

void CRouteNode::SetCrossroadType(int32_t code) {
  CModificator guard(this);
  m_CrossroadType = code;
}

void CRouteNode::SetAtributeSwitch(bool on) {
  CModificator guard(this);
  m_AtributeSwitch = on;
}

// Only turn type 0 with the switch off is no break; a negative code, for which GetBitmap has no
// picture, still breaks the section.
bool CRouteNode::IsSectionBreak() { return m_AtributeSwitch || m_TurnType != 0; }

// Without a real node x and y keep the values they came with. GetPrevPassageFarPoint relies on
// this and fills in the node's own coordinates first.
void CRouteNode::GetRealPoint(TCoord& x, TCoord& y) {
  if (CGraphNode* node = GetRealNode()) node->GetValue(x, y);
}

// Codes 0 to 9 index the table, and both a code outside it and an empty entry give 0, which
// DoPaint takes as nothing to draw.
uint32_t CRouteNode::GetBitmap() {
  if (m_TurnType < 0 || m_TurnType > 9) return 0;
  const uint32_t resource = kTurnBitmaps[m_TurnType];
  return resource ? GetRouteBitmap(resource) : 0;
}

bool CRouteNode::GetInscription(CString& text) {
  CGraphNode* node = GetRealNode();
  return node && node->GetInscription(text);
}

// The box is that of the section leading to this node, so a node with no previous section has none
// and r is left alone.
bool CRouteNode::GetMbr(TRect& r) {
  CRouteEdge* section = GetPrevRouteEdge();
  return section && section->GetMbr(r);
}

bool CRouteNode::GetMbr(CRect& rect) {
  CRouteEdge* section = GetPrevRouteEdge();
  return section && section->GetMbr(rect);
}

bool CRouteNode::DoPaint(CCanvas* canvas, TDrawParams* params) {
  if (!canvas) return true;
  // The icon in use is held over the painting, because the real node is drawn with the turn
  // picture as the canvas icon and the earlier one has to come back afterwards.
  CPtr<CBitmap> before = canvas->GetIcon();
  const uint32_t handle = GetBitmap();
  if (handle == 0) return true;
  CPtr<CBitmap> picture = new CBitmap;
  picture->AttachHandle(handle);
  canvas->SetIcon(picture);
  if (CGraphNode* node = GetRealNode()) node->DoPaint(canvas, params);
  // The canvas gets its old icon back before the handle is taken off the picture, so it never
  // holds a picture without a handle.
  canvas->SetIcon(before);
  picture->DetachHandle();
  return true;
}

// Gives the end of the previous passage that lies away from this node. For a line from (0,0) to
// (5,5), a node at (0,0) gets (5,5) and a node at (5,5) gets (0,0). Only the first point is
// compared, so a node on neither end also gets the first point. Without a passage or points p
// stays unchanged.
void CRouteNode::GetPrevPassageFarPoint(TPoint& p) {
  CGraphEdge* passage = GetPrevPassage();
  CPolyline* line = passage ? passage->GetPolyline() : nullptr;
  CPoints* points = line ? line->GetPoints() : nullptr;
  if (!points || points->GetCount() == 0) return;
  TCoord x = GetX(), y = GetY();
  GetRealPoint(x, y);
  const TPoint first = points->GetPoints()[0];
  p = (first.x == x && first.y == y) ? points->GetPoints()[points->GetCount() - 1] : first;
}

// The own fields come first and the graph node's form last: four references, two 32-bit codes and
// one byte for the switch. ObjectFromBuffer reads in this same order and skips kOwnFormSize bytes
// to reach the graph node's form, so a field added here changes that constant too.
bool CRouteNode::ObjectToBuffer(CStream* stream) {
  if (!m_RealNode.ObjectToBuffer(stream) || !m_PrevPassage.ObjectToBuffer(stream) ||
      !m_PrevRouteEdge.ObjectToBuffer(stream) || !m_NextRouteEdge.ObjectToBuffer(stream))
    return false;
  stream->WriteI32(m_TurnType);
  stream->WriteI32(m_CrossroadType);
  stream->WriteU8(m_AtributeSwitch ? 1 : 0);
  return CGraphNode::ObjectToBuffer(stream);
}

bool CRouteNode::ObjectFromBuffer(CStream* stream) {
  // The graph node's form after the own fields is measured before anything is read.
  const uint32_t start = stream->GetPosition();
  if (stream->GetRemaining() < kOwnFormSize) return false;
  stream->Seek(start + kOwnFormSize);
  uint32_t size = 0;
  const bool whole = MeasureStoredForm(stream, size);
  // Measuring moved the stream, so it goes back both for the real reading and for a caller that is
  // told the form is cut short.
  stream->Seek(start);
  if (!whole) return false;
  if (!m_RealNode.ObjectFromBuffer(stream) || !m_PrevPassage.ObjectFromBuffer(stream) ||
      !m_PrevRouteEdge.ObjectFromBuffer(stream) || !m_NextRouteEdge.ObjectFromBuffer(stream))
    return false;
  uint8_t flag = 0;
  if (!stream->ReadI32(m_TurnType) || !stream->ReadI32(m_CrossroadType) || !stream->ReadU8(flag)) return false;
  m_AtributeSwitch = flag != 0;
  return CGraphNode::ObjectFromBuffer(stream);
}

// --- terminal point ---

CTerminalRouteNode::CTerminalRouteNode(TCoord x, TCoord y) { SetValue(x, y); }

// Compares the exact type, so an object of a derived class does not count, and null gives false.
bool CTerminalRouteNode::IsTerminalRouteNode(const CAnyObject* object) {
  return object && typeid(*object) == typeid(CTerminalRouteNode);
}

void CTerminalRouteNode::SetGraphPoint(CGeoPoint* point) {
  CModificator guard(this);
  m_GraphPoint = point;
}

void CTerminalRouteNode::SetMapPoint(CGeoPoint* point) {
  CModificator guard(this);
  m_MapPoint = point;
}

void CTerminalRouteNode::SetNameObject(CAnyObject* object) {
  CModificator guard(this);
  m_NameObject = object;
}

void CTerminalRouteNode::SetTerminalType(uint32_t type) {
  CModificator guard(this);
  m_type = type;
}

// The position comes from the graph point here, not from the real node; without one x and y stay
// as they were.
void CTerminalRouteNode::GetRealPoint(TCoord& x, TCoord& y) {
  if (CGeoPoint* point = GetGraphPoint()) point->GetValue(x, y);
}

bool CTerminalRouteNode::GetInscription(CString& text) {
  if (CAnyObject* object = GetNameObject()) return object->GetInscription(text);
  text.Clear();
  return false;
}

// Two terminals are equal when their name objects match, or both have none, and their graph points
// have the same coordinates. A missing graph point on either side makes them unequal, even when a
// terminal is compared with itself. The map point and the type play no part.
bool CTerminalRouteNode::IsEqual(CTerminalRouteNode* other) {
  if (!other) return false;
  const bool sameName = m_NameObject.IsExist() ? m_NameObject.IsEqual(other->m_NameObject)
                                               : !other->m_NameObject.IsExist();
  CGeoPoint* mine = GetGraphPoint();
  CGeoPoint* theirs = other->GetGraphPoint();
  return sameName && mine && theirs && mine->GetX() == theirs->GetX() && mine->GetY() == theirs->GetY();
}

// Types 0 to 2 index the marker table; for a larger type the bitmap is left as it came.
void CTerminalRouteNode::GetGraphPointBitmap(CBitmap& bitmap) {
  if (m_type < 3) bitmap.AttachHandle(GetRouteBitmap(kGraphPointMarkers[m_type]));
}

void CTerminalRouteNode::GetMapPointBitmap(CBitmap& bitmap) {
  if (m_type < 3) bitmap.AttachHandle(GetRouteBitmap(kMapPointMarkers[m_type]));
}

bool CTerminalRouteNode::GetMbr(TRect& r) {
  CGeoPoint* point = GetGraphPoint();
  return point && point->GetMbr(r);
}

bool CTerminalRouteNode::GetMbr(CRect& rect) {
  CGeoPoint* point = GetGraphPoint();
  return point && point->GetMbr(rect);
}

// Widens r by the redraw boxes of the graph point and the map point, and does not set it afresh,
// so the caller must pass a box that is already filled in. If r.MinX is 10 and a point's box
// starts at 4, it becomes 4. The result is true even when neither point added anything.
bool CTerminalRouteNode::GetRedrawMbr(TRect& r, CCanvas* canvas, CGeoTools* tools, bool withCheckRadius) {
  CPtr<CBitmap> marker = new CBitmap;
  // The marker is attached through a member pointer, so that one body serves both points with
  // their different pictures.
  auto unite = [&](CGeoPoint* point, void (CTerminalRouteNode::*attach)(CBitmap&)) {
    if (!point) return;
    (this->*attach)(*marker);
    TRect own;
    bool found;
    {
      // The point is measured with its marker as the canvas icon, and the inner block takes the
      // icon off again before the next point is handled.
      CIconScope icon(canvas, marker);
      found = point->GetRedrawMbr(own, canvas, tools, withCheckRadius);
    }
    // With no box found, own holds nothing to unite and r must stay as it is.
    if (!found) return;
    r.MinX = std::min(r.MinX, own.MinX);
    r.MinY = std::min(r.MinY, own.MinY);
    r.MaxX = std::max(r.MaxX, own.MaxX);
    r.MaxY = std::max(r.MaxY, own.MaxY);
  };
  unite(GetGraphPoint(), &CTerminalRouteNode::GetGraphPointBitmap);
  unite(GetMapPoint(), &CTerminalRouteNode::GetMapPointBitmap);
  marker->DetachHandle();
  return true;
}

bool CTerminalRouteNode::DoPaint(CCanvas* canvas, TDrawParams*) {
  CPtr<CBitmap> marker = new CBitmap;
  // The map point is painted first, so the graph point's marker lies on top where the two overlap.
  // Each icon scope ends with its block, so the canvas has let go of the marker before the shared
  // bitmap takes its next handle.
  if (CGeoPoint* point = GetMapPoint()) {
    GetMapPointBitmap(*marker);
    CIconScope icon(canvas, marker);
    point->DoPaint(canvas, nullptr);
  }
  if (CGeoPoint* point = GetGraphPoint()) {
    GetGraphPointBitmap(*marker);
    CIconScope icon(canvas, marker);
    point->DoPaint(canvas, nullptr);
  }
  marker->DetachHandle();
  return true;
}

void CTerminalRouteNode::CheckSelf(CCanvas* canvas, TDrawParams* params) {
  TDrawParams defaults;
  if (!params) params = &defaults;
  // This clears the tools in the caller's own params too, and does so even when there is no graph
  // point to check.
  params->m_Tools = nullptr;
  CGeoPoint* point = GetGraphPoint();
  if (!point) return;
  CPtr<CBitmap> marker = new CBitmap;
  GetGraphPointBitmap(*marker);
  {
    CIconScope icon(canvas, marker);
    point->CheckSelf(canvas, params);
  }
  marker->DetachHandle();
}

bool CTerminalRouteNode::ObjectToBuffer(CStream* stream) {
  if (!CRouteNode::ObjectToBuffer(stream)) return false;
  if (!m_GraphPoint.ObjectToBuffer(stream) || !m_MapPoint.ObjectToBuffer(stream) ||
      !m_NameObject.ObjectToBuffer(stream))
    return false;
  stream->WriteU32(m_type);
  return true;
}

bool CTerminalRouteNode::ObjectFromBuffer(CStream* stream) {
  // The route node's form is measured, then its own 28 bytes, before anything is read.
  const uint32_t start = stream->GetPosition();
  if (stream->GetRemaining() < kOwnFormSize) return false;
  stream->Seek(start + kOwnFormSize);
  uint32_t size = 0;
  const bool node = MeasureStoredForm(stream, size);
  stream->Seek(start);
  // The 28 bytes are three references of 8 and the 4-byte type. The stream is back at the start,
  // so the remaining bytes must cover the whole form: with a measured size of 100 that is
  // kOwnFormSize + 128. The sum is made in 64 bits so that a huge size cannot wrap round and pass.
  if (!node || stream->GetRemaining() < uint64_t(kOwnFormSize) + size + 28) return false;
  if (!CRouteNode::ObjectFromBuffer(stream)) return false;
  if (!m_GraphPoint.ObjectFromBuffer(stream) || !m_MapPoint.ObjectFromBuffer(stream) ||
      !m_NameObject.ObjectFromBuffer(stream))
    return false;
  return stream->ReadU32(m_type);
}

}  // namespace gnx
