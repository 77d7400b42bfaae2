/*
 * Keeps a text label as an unturned rectangle, an angle in tenths of a degree and the bounding box
 * of the turned rectangle. The turning itself is computed by the helpers in turned, and the
 * methods here store the results. The bounding box is a cached value that GetMbr returns directly,
 * so code that changes the rectangle or the angle has to bring it up to date as well. Painting
 * uses the unturned rectangle and lets the font angle do the turning.
 */
#include "gnxgeo/label.h"

#include <typeinfo>

#include "geotypes/canvas_access.h"
#include "geotypes/turned_rect.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/points.h"
#include "gnxgraphics/rect.h"

namespace gnx {

void CLabel::GetRectPoints(CPoints* points, TRect& rect, double angle) {
  if (points) turned::Corners(points, rect, angle);
}

// Reads both the rectangle and the angle, so it has to run after both hold their new values.
void CLabel::UpdateBounds() {
  const TRect box = turned::Bounds(LabelRect(), GetAngle());
  m_MinX = box.MinX;
  m_MinY = box.MinY;
  m_MaxX = box.MaxX;
  m_MaxY = box.MaxY;
}

// Takes tenths of a degree, not degrees, and opens no CModificator; the callers do that.
void CLabel::Store(const TRect& r, int32_t tenths) {
  m_LRMinX = r.MinX;
  m_LRMinY = r.MinY;
  m_LRMaxX = r.MaxX;
  m_LRMaxY = r.MaxY;
  m_Angle = tenths;
  UpdateBounds();
}

void CLabel::SetAngle(double angle) {
  // 1.-2.
  CModificator guard(this);
  // Rounds to whole tenths: 45.26 degrees becomes 453. The remainder taken below turns 370 degrees
  // into 100 tenths and keeps the sign, so -10 degrees is stored as -100.
  const auto n = static_cast<int64_t>(RoundHalfAway(angle * 10));
  // 3. The unreduced value is compared: 360 on 0 stores 0 again.
  if (n == m_Angle) return;
  // 4.
  m_Angle = static_cast<int32_t>(n % 3600);
  UpdateBounds();
}

void CLabel::SetText(CString& text) {
  if (m_Text.IsEqual(text, true)) return;
  CModificator guard(this);
  m_Text = text;
}

void CLabel::GetLabelRect(TCoord* minX, TCoord* minY, TCoord* maxX, TCoord* maxY) const {
  if (minX) *minX = m_LRMinX;
  if (minY) *minY = m_LRMinY;
  if (maxX) *maxX = m_LRMaxX;
  if (maxY) *maxY = m_LRMaxY;
}

void CLabel::GetLabelRect(CRect& rect) const { rect.SetValue(m_LRMinX, m_LRMinY, m_LRMaxX, m_LRMaxY, false); }

void CLabel::SetLabelRect(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY) {
  CModificator guard(this);
  Store(TRect(minX, minY, maxX, maxY), m_Angle);
}

// The rectangle is set before the angle, so the bounds that SetAngle recomputes already belong to
// the new rectangle. A null text gives an empty one.
void CLabel::Create(CString* text, TCoord minX, TCoord minY, TCoord maxX, TCoord maxY, double angle) {
  SetLabelRect(minX, minY, maxX, maxY);
  SetAngle(angle);
  CModificator guard(this);
  m_Text = text ? *text : CString();
}

void CLabel::Create(CString* text, CPoints* corners) {
  // Fewer than four points do not describe a rectangle, and the label then stays entirely as it
  // was.
  if (!corners || corners->GetCount() < 4) return;
  CModificator guard(this);
  // 1.
  m_Text = text ? *text : CString();
  // 2. The bounds of every point given.
  corners->UpdateMbr();
  TRect box;
  corners->GetMbr(box);
  m_MinX = box.MinX;
  m_MinY = box.MinY;
  m_MaxX = box.MaxX;
  m_MaxY = box.MaxY;
  // 3.-4.
  TRect r;
  double degrees = 0;
  turned::FromCorners(corners, r, degrees);
  m_LRMinX = r.MinX;
  m_LRMinY = r.MinY;
  m_LRMaxX = r.MaxX;
  m_LRMaxY = r.MaxY;
  // 5. A changed angle recomputes the bounds from the new rectangle.
  SetAngle(degrees);
}

// --- kernel slots ---

CAnyObject* CLabel::Clone(CAnyObject* target) {
  CLabel* copy = target && typeid(*target) == typeid(*this) ? static_cast<CLabel*>(target) : new CLabel;
  if (copy == this) return copy;
  // Comes before the fields are copied because it may recompute the bounds from the copy's old
  // rectangle; the assignments below replace them.
  copy->SetAngle(GetAngle());
  CModificator guard(copy);
  copy->m_Text = m_Text;
  copy->m_LRMinX = m_LRMinX;
  copy->m_LRMinY = m_LRMinY;
  copy->m_LRMaxX = m_LRMaxX;
  copy->m_LRMaxY = m_LRMaxY;
  copy->m_MinX = m_MinX;
  copy->m_MinY = m_MinY;
  copy->m_MaxX = m_MaxX;
  copy->m_MaxY = m_MaxY;
  copy->m_Angle = m_Angle;
  return copy;
}

namespace {

// Eight 16-bit coordinates and a 32-bit angle: 8 * 2 + 4 = 20. It has to follow any change to what
// ObjectToBuffer writes.
constexpr uint32_t kFixedBytes = 20;  // rectangle, bounds, angle

}  // namespace

bool CLabel::ObjectToBuffer(CStream* stream) {
  m_Text.ObjectToBuffer(stream);
  for (TCoord v : {m_LRMinX, m_LRMinY, m_LRMaxX, m_LRMaxY, m_MinX, m_MinY, m_MaxX, m_MaxY})
    stream->WriteU16(static_cast<uint16_t>(v));
  stream->WriteI32(m_Angle);
  return CGeoType::ObjectToBuffer(stream);
}

bool CLabel::ObjectFromBuffer(CStream* stream) {
  // Everything is read aside first: a form cut short leaves the label as it was.
  CString text;
  // The length is checked once for the whole fixed part, which is why the reads below ignore their
  // results.
  if (!text.ObjectFromBuffer(stream) || stream->GetRemaining() < kFixedBytes) return false;
  uint16_t v[8] = {};
  for (uint16_t& value : v) stream->ReadU16(value);
  int32_t angle = 0;
  stream->ReadI32(angle);
  m_Text = text;
  // Same order as the list in ObjectToBuffer; the stored form has no field names, so the two must
  // match.
  TCoord* fields[8] = {&m_LRMinX, &m_LRMinY, &m_LRMaxX, &m_LRMaxY, &m_MinX, &m_MinY, &m_MaxX, &m_MaxY};
  for (int i = 0; i < 8; ++i) *fields[i] = static_cast<TCoord>(v[i]);
  m_Angle = angle;
  return CGeoType::ObjectFromBuffer(stream);
}

uint32_t CLabel::GetPreferredSize() { return m_Text.GetPreferredSize() + kFixedBytes + CGeoType::GetPreferredSize(); }

// --- transforms ---

CGeoType* CLabel::Move(int32_t dx, int32_t dy) {
  CModificator guard(this);
  // 1.
  CPoint::Move(m_MinX, m_MinY, dx, dy);
  CPoint::Move(m_MaxX, m_MaxY, dx, dy);
  // 2. Unturned, the rectangle is its bounds.
  if (m_Angle == 0) {
    m_LRMinX = m_MinX;
    m_LRMinY = m_MinY;
    m_LRMaxX = m_MaxX;
    m_LRMaxY = m_MaxY;
  } else {
    // A shift alters neither size nor angle, so the rectangle and its bounds are moved separately
    // instead of turning the rectangle again.
    CPoint::Move(m_LRMinX, m_LRMinY, dx, dy);
    CPoint::Move(m_LRMaxX, m_LRMaxY, dx, dy);
  }
  return this;
}

CGeoType* CLabel::Rotate(int32_t x, int32_t y, double angle) {
  return Rotate(static_cast<TCoord>(x), static_cast<TCoord>(y), angle);
}

CGeoType* CLabel::Scale(int32_t x, int32_t y, double kx, double ky) {
  return Scale(static_cast<TCoord>(x), static_cast<TCoord>(y), kx, ky);
}

CGeoType* CLabel::Rotate(TCoord x, TCoord y, double angle) {
  CModificator guard(this);
  const TRect r = turned::Rotate(LabelRect(), x, y, angle);
  m_LRMinX = r.MinX;
  m_LRMinY = r.MinY;
  m_LRMaxX = r.MaxX;
  m_LRMaxY = r.MaxY;
  SetAngle(GetAngle() + angle);
  // SetAngle returns early when the stored tenths do not change, as with a turn of 0.01 degrees,
  // so the bounds for the new rectangle are refreshed here.
  UpdateBounds();
  return this;
}

CGeoType* CLabel::Scale(TCoord x, TCoord y, double kx, double ky) {
  CModificator guard(this);
  double degrees = GetAngle();
  const TRect r = turned::Scale(LabelRect(), degrees, x, y, kx, ky);
  // The angle goes first so that Store gets it already rounded and reduced to tenths. Store then
  // recomputes the bounds from the new rectangle and replaces any made from the old one; Symmetric
  // follows the same order.
  SetAngle(degrees);
  Store(r, m_Angle);
  return this;
}

CGeoType* CLabel::Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) {
  CModificator guard(this);
  double degrees = GetAngle();
  const TRect r = turned::Mirror(LabelRect(), degrees, x1, y1, x2, y2);
  SetAngle(degrees);
  Store(r, m_Angle);
  return this;
}

CGeoType* CLabel::Identify(TCoord x, TCoord y, int32_t tolerance, double* distance) {
  return turned::Identify(LabelRect(), GetAngle(), x, y, tolerance, distance) ? this : nullptr;
}

bool CLabel::GetMbr(TRect& r) {
  r.Set(m_MinX, m_MinY, m_MaxX, m_MaxY);
  return true;
}

bool CLabel::GetMbr(CRect& rect) {
  rect.SetValue(m_MinX, m_MinY, m_MaxX, m_MaxY, false);
  return true;
}

// --- drawing ---

bool CLabel::DoPaint(CCanvas* canvas, TDrawParams* params) {
  // 1. Held while drawing: the tools' export may let go of the last other holder.
  CPtr<CGeoType> hold(this);
  // 2.
  if (CGeoType::DoPaint(canvas, params)) return true;
  // 3.-5.
  CCanvasAccess& c = Canvas();
  // The font angle belongs to the canvas, so it is put back afterwards and later text is not
  // turned by this label.
  const int32_t before = c.GetFontAngle(canvas);
  c.SetFontAngle(canvas, m_Angle);
  c.OutText(canvas, m_LRMinX, m_LRMinY, m_LRMaxX, m_LRMaxY, &m_Text);
  c.SetFontAngle(canvas, before);
  return true;
}

void CLabel::CheckSelf(CCanvas* canvas, TDrawParams* params) {
  if (!params) return;
  PrepareCheck(canvas, params);
  TRect r = LabelRect();
  switch (params->m_CheckMode) {
    case cmVertices: {
      // The corners of the turned rectangle go into a temporary polyline, which marks them through
      // its own CheckSelf.
      CPolyline corners;
      GetRectPoints(corners.GetPoints(), r, GetAngle());
      corners.CheckSelf(canvas, params);
      break;
    }
    case cmFrame: {
      CRect box;
      // The frame follows the cached bounds, so it stays parallel to the axes even for a turned
      // label.
      GetMbr(box);
      DrawCheckFrame(canvas, box);
      break;
    }
    case cmRedraw: {
      CPolygon ring;
      GetRectPoints(ring.GetPoints(), r, GetAngle());
      // The first corner is repeated to close the ring.
      ring.GetPoints()->Append(ring.GetPoints()->GetPointX(0), ring.GetPoints()->GetPointY(0));
      Canvas().SetBrushType(canvas, 0);
      ring.DoPaint(canvas, nullptr);
      break;
    }
  }
}

// Reports no intersection with any shape, so uniting a point with a label, for example, puts both
// into a composite.
bool CLabel::IsIntersect(CGeoType*, TIntersect* kind) {
  if (kind) *kind = itNone;
  return false;
}

// Projects only the rectangle; the angle is kept as it is. Without a source projection the corners
// are merely put in order, and a label given as target is still filled.
bool CLabel::ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) {
  TCoord x1 = m_LRMinX, y1 = m_LRMinY, x2 = m_LRMaxX, y2 = m_LRMaxY;
  ConvertRectToProjection(x1, y1, x2, y2, from, to);
  CLabel* into = this;
  if (target && (target->GetType() & 0xffff) == kLabel) into = static_cast<CLabel*>(target);
  CModificator guard(into);
  if (into != this) {
    into->m_Text = m_Text;
    into->m_Angle = m_Angle;
  }
  // Goes through Store so that the receiving label's bounds are recomputed from the converted
  // rectangle.
  into->Store(TRect(x1, y1, x2, y2), into->m_Angle);
  return true;
}

}  // namespace gnx
