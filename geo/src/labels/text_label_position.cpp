// The label placer's set-up and the preparation of each kind of geometry for the two
// mask searches (label_mask_search.cpp).
#include "gnxgeo/text_label_position.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/string.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_type.h"
#include "gnxgeo/poly.h"
#include "gnxgraphics/rect.h"

namespace gnx {

namespace {

// Pixels to cells, half away from zero.
int32_t ToCells(int32_t pixels, int32_t divisor) {
  const double q = static_cast<double>(pixels) / divisor;
  return static_cast<int32_t>(q > 0 ? q + 0.5 : q - 0.5);
}

// The whole cells that hold pixels.
int32_t WholeCells(int32_t pixels, int32_t divisor) { return pixels <= 0 ? 0 : (pixels + divisor - 1) / divisor; }

TLongPoint Midpoint(const TLongPoint& a, const TLongPoint& b) {
  return TLongPoint(static_cast<int32_t>((int64_t{a.x} + b.x) / 2), static_cast<int32_t>((int64_t{a.y} + b.y) / 2));
}

// The part of segment a-b inside [0, width) x [0, height) (Liang-Barsky); false when
// none of it is.
bool ClipSegment(const TLongPoint& a, const TLongPoint& b, int32_t width, int32_t height, TLongPoint* from,
                 TLongPoint* to) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  double t0 = 0.0, t1 = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {double(a.x), double(width - 1) - a.x, double(a.y), double(height - 1) - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  from->Set(static_cast<int32_t>(a.x + t0 * dx), static_cast<int32_t>(a.y + t0 * dy));
  to->Set(static_cast<int32_t>(a.x + t1 * dx), static_cast<int32_t>(a.y + t1 * dy));
  return true;
}

}  // namespace

CTextLabelPosition::CTextLabelPosition() = default;

CTextLabelPosition::~CTextLabelPosition() {
  // The mask bitmap goes before the canvas that holds it: give the canvas's own
  // bitmap back to its device and let go of the mask first.
  m_MaskCanvas.AssignBitmap(nullptr);
  m_MaskCanvas.Release(true);
  m_ClearCanvas.SetScaler(nullptr);
  m_ClearCanvas.AssignBitmap(nullptr);
  m_ClearCanvas.Release(true);
}

// --- set-up ---

int32_t CTextLabelPosition::CreateMask(CCanvas* canvas, int32_t width, int32_t height, int32_t divisor) {
  // 1. A divisor below 1 or a negative size makes no cells.
  const bool cells = divisor >= 1 && width >= 0 && height >= 0;
  m_Height = cells ? height / divisor : 0;
  m_Width = cells ? width / divisor : 0;
  // 2. The old bitmap leaves the mask canvas before it is replaced.
  m_MaskCanvas.AssignBitmap(nullptr);
  CreateMaskBitmap();
  // 3.
  const uint32_t size = static_cast<uint32_t>(m_Width) * static_cast<uint32_t>(m_Height);
  m_Occupied.Resize(size, true);
  m_Runs.Resize(size, true);
  m_RowRuns.Resize(static_cast<uint32_t>(m_Height) * sizeof(int32_t), true);
  if (m_Occupied.GetSize() != size || m_Runs.GetSize() != size || m_RowRuns.GetCount() != uint32_t(m_Height)) {
    // Out of memory: an empty mask finds no place.
    m_Width = m_Height = 0;
    CreateMaskBitmap();
  }
  // 4.
  m_MaskCanvas.CreateMemoryCanvas();
  if (m_Mask.GetHandle() != 0) m_MaskCanvas.AssignBitmap(&m_Mask);
  m_MaskCanvas.GetPen()->SetType(CPen::kNoLine);
  // 5.
  m_Bounds = TLongRect(0, 0, m_Width, m_Height);
  m_Divisor = divisor >= 1 ? divisor : 1;
  m_Canvas = canvas;
  m_LineEnds.clear();
  return 0;
}

void CTextLabelPosition::CreateMaskBitmap() {
  if (m_Width != 0 && m_Height != 0) {
    m_Mask.Create(m_Width, -m_Height, 8, nullptr);
    m_RowSize = static_cast<int32_t>(m_Mask.GetRowSize());
    m_MaskBits = m_Mask.GetDIBBits();
    return;
  }
  m_Mask.Clear();
  // The section's memory went with it.
  m_MaskBits = nullptr;
  m_RowSize = 0;
}

int32_t CTextLabelPosition::ResetMask() {
  if (m_Mask.GetHandle() == 0 || !m_MaskBits) return -1;
  CAnyMemoryBuffer::Fill(m_MaskBits, static_cast<uint32_t>(m_Height) * static_cast<uint32_t>(m_RowSize));
  m_Occupied.Fill(0u, m_Occupied.GetSize());
  m_Runs.Fill(0u, m_Runs.GetSize());
  m_PolygonID = 0;
  m_LineEnds.clear();
  return 0;
}

bool CTextLabelPosition::GetMaskMapRect(CRect& rect) {
  if (!m_Canvas || !m_Canvas->HasScaler()) return false;
  CScaler* scaler = m_Canvas->GetScaler();
  TLongRect r(0, 0, m_Width * m_Divisor, m_Height * m_Divisor);
  scaler->ScreenToMapL(r.MinX, r.MinY);
  scaler->ScreenToMapL(r.MaxX, r.MaxY);
  r.Normalize();
  rect.SetValue(r);
  rect.Inflate(rect.GetWidth(), rect.GetHeight());
  return true;
}

// --- one geometry ---

bool CTextLabelPosition::PlaceLabel(CGeoType* geometry, CString* text, int32_t) {
  // 1.
  if (!text || text->IsEmpty()) return true;
  assert(m_Canvas);
  // 2.
  const int32_t type = geometry->GetType();
  if (type & CGeoType::kComposite) return PlaceComplexObjectLabels(geometry, text);
  const int32_t kind = type & 0xFFFF;
  if (m_Phase != TPhase::kAll) {
    const bool haloLine = kind == CGeoType::kLine && m_Canvas->GetFont()->GetOreol() > 0;
    if (haloLine != (m_Phase == TPhase::kHaloLines)) return true;
  }
  // 3.
  int32_t width = 0, height = 0;
  m_Canvas->GetTextSize(text, width, height);
  m_TextWidth = width;
  m_TextHeight = height;
  m_LetterWidth = LetterWidth(text);
  m_Halo = m_Canvas->GetFont()->GetOreol();
  m_Space = m_Halo > 0 ? m_Canvas->GetTextWidth(u" ", 1) : 0;
  int32_t labelWidth = ToCells(width, m_Divisor), labelHeight = ToCells(height, m_Divisor);
  if (m_Halo > 0 && labelWidth > 0 && labelHeight > 0) {
    labelWidth = WholeCells(width + 2 * m_Halo + m_Space, m_Divisor);
    labelHeight = WholeCells(height + 2 * m_Halo, m_Divisor);
  }
  m_PlacedWidth = labelWidth;
  m_PlacedHeight = labelHeight;
  if (labelWidth == 0 || labelHeight == 0) return false;
  if (kind != CGeoType::kArea && kind != CGeoType::kComplexArea) {
    // 5. for the kinds that need no screen box.
    if (kind == CGeoType::kLine) return PlaceLineLabel(geometry, text, labelWidth, labelHeight);
    if (kind == CGeoType::kPoint) return PlacePointLabel(geometry, text, labelWidth, labelHeight);
    return false;
  }
  // 4. The screen box of the areas.
  TRect mbr;
  geometry->GetMbr(mbr);
  TLongRect box(mbr);
  if (m_Canvas->HasScaler()) {
    CScaler* scaler = m_Canvas->GetScaler();
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    scaler->MapToScreen(mbr.MinX, mbr.MinY, x1, y1);
    scaler->MapToScreen(mbr.MaxX, mbr.MaxY, x2, y2);
    // Screen y grows downward: the map's top edge is the box's minimum.
    box.Set(x1, y2, x2, y1);
    if (const double angle = scaler->GetRotationAngle(); angle != 0.0) {
      const TLongPoint centre = box.GetCenter();
      CRect turned(box);
      turned.Rotate(SaturateCoord(centre.x), SaturateCoord(centre.y), angle);
      turned.GetValue(box);
    }
  }
  // 5.
  if (kind == CGeoType::kArea) return PlaceAreaLabel(geometry, &box, text, labelWidth, labelHeight);
  return PlaceComplexAreaLabel(geometry, &box, text, labelWidth, labelHeight);
}

bool CTextLabelPosition::PlaceComplexObjectLabels(CGeoType* geometry, CString* text) {
  CPtr<CAnyPtrArray> primitives(new CAnyPtrArray);
  geometry->ExtractPrimitives(primitives.Get());
  for (uint32_t i = 0; i < primitives->GetCount(); ++i) {
    auto* primitive = static_cast<CGeoType*>(primitives->DoGetInstance(i));
    // A value that hands out itself would recur for ever.
    if (primitive && primitive != geometry) PlaceLabel(primitive, text);
  }
  return true;
}

namespace {

std::vector<CTextLabelPosition::TPlacedLabel>* g_PlacedRecord = nullptr;

}  // namespace

void CTextLabelPosition::SetPlacedRecord(std::vector<TPlacedLabel>* record) { g_PlacedRecord = record; }

void CTextLabelPosition::DrawAt(CString* text, const TLongPoint& position) {
  const int32_t width = m_PlacedWidth * m_Divisor, height = m_PlacedHeight * m_Divisor;
  const bool before = m_Canvas->SetPretranslation(false);
  // A plain label's block is its text rounded to cells: the text starts at its corner.
  const int32_t dx = m_Halo > 0 ? (width - m_TextWidth) / 2 : 0, dy = m_Halo > 0 ? (height - m_TextHeight) / 2 : 0;
  m_Canvas->OutText(text, position.x + dx, position.y + dy);
  m_Canvas->SetPretranslation(before);
  if (!g_PlacedRecord) return;
  TPlacedLabel placed{std::u16string(text->GetBuffer()),
                      TLongRect(position.x, position.y, position.x + width, position.y + height),
                      0,
                      position.x + width / 2.0,
                      position.y + height / 2.0,
                      double(width),
                      double(height),
                      {},
                      m_Halo,
                      m_Space};
  if (m_Halo > 0) {
    // The text with its halo and half a space at each end, where it was drawn.
    placed.centreX = position.x + dx + m_TextWidth / 2.0;
    placed.centreY = position.y + dy + m_TextHeight / 2.0;
    placed.length = m_TextWidth + 2.0 * m_Halo + m_Space;
    placed.height = m_TextHeight + 2.0 * m_Halo;
  }
  g_PlacedRecord->push_back(std::move(placed));
}

void CTextLabelPosition::RecordTurned(CString* text, const TLongRect& box, double angle, double x, double y,
                                      double length, double height) {
  if (g_PlacedRecord)
    g_PlacedRecord->push_back(
        {std::u16string(text->GetBuffer()), box, angle, x, y, length, height, {}, m_Halo, m_Space});
}

void CTextLabelPosition::RecordPlaced(TPlacedLabel placed) {
  if (g_PlacedRecord) g_PlacedRecord->push_back(std::move(placed));
}

int32_t CTextLabelPosition::PrepareRing(const TPoint* points, int32_t count, uint32_t offset) {
  int32_t capacity = count;
  for (;;) {
    m_ScreenPoints.Resize((offset + static_cast<uint32_t>(capacity)) * sizeof(TLongPoint), false);
    if (m_ScreenPoints.GetCount() < offset + static_cast<uint32_t>(capacity)) return 0;
    int32_t written = count;
    const int32_t needed = m_Canvas->PreparePoint(m_ScreenPoints.GetBuffer() + offset, capacity, points, written);
    if (needed <= capacity) return written;
    capacity = needed;
  }
}

bool CTextLabelPosition::PlaceAreaLabel(CGeoType* geometry, TLongRect* box, CString* text, int32_t labelWidth,
                                        int32_t labelHeight) {
  auto* area = dynamic_cast<CPoly*>(geometry);
  // 1. Without a scaler there is no clip rectangle, and no label.
  CRect clip;
  if (!area || !GetMaskMapRect(clip)) return true;
  // 2. A polygon far larger than the screen is cut to three screens around it.
  CPoints* points = area->GetPoints();
  CPoints clipped(false);
  CRect mbr;
  area->GetMbr(mbr);
  if (!clip.IsInside(mbr, true)) {
    points->ClipByRect(clip.GetMinX(), clip.GetMinY(), clip.GetMaxX(), clip.GetMaxY(), clipped, true);
    points = &clipped;
  }
  // 3.
  if (points->GetCount() < 3) return true;
  // 4.
  int32_t count = PrepareRing(points->GetPoints(), static_cast<int32_t>(points->GetCount()), 0);
  // 5.
  TLongPoint position;
  if (FindPlaceInPolygon(m_ScreenPoints.GetBuffer(), &count, 1, box, labelHeight, labelWidth, &position) == 1)
    DrawAt(text, position);
  return true;
}

bool CTextLabelPosition::PlaceComplexAreaLabel(CGeoType* geometry, TLongRect* box, CString* text,
                                               int32_t labelWidth, int32_t labelHeight) {
  auto* area = dynamic_cast<CComplexArea*>(geometry);
  if (!area) return true;
  CAnyArray* contours = area->GetPolygons();
  CMemoryBuffer<int32_t>& counts = m_RingCounts;
  counts.Clear();
  uint32_t used = 0;
  for (uint32_t i = 0; i < contours->GetCount(); ++i) {
    auto* contour = dynamic_cast<CPoly*>(contours->DoGetInstance(i));
    if (!contour) continue;
    CPoints* points = contour->GetPoints();
    const int32_t n = PrepareRing(points->GetPoints(), static_cast<int32_t>(points->GetCount()), used);
    if (n < 3) continue;
    counts.Append(n);
    used += static_cast<uint32_t>(n);
  }
  if (counts.GetCount() == 0) return true;
  TLongPoint position;
  if (FindPlaceInPolygon(m_ScreenPoints.GetBuffer(), counts.GetBuffer(), static_cast<int32_t>(counts.GetCount()), box,
                         labelHeight, labelWidth, &position) == 1)
    DrawAt(text, position);
  return true;
}

int32_t CTextLabelPosition::ScreenLine(CPoints* points) {
  const int32_t count = static_cast<int32_t>(points->GetCount());
  if (count < 1) return 0;
  if (!m_Canvas->HasScaler()) {
    m_ScreenPoints.Resize(static_cast<uint32_t>(count) * sizeof(TLongPoint), false);
    if (m_ScreenPoints.GetCount() < static_cast<uint32_t>(count)) return 0;
    for (int32_t i = 0; i < count; ++i) points->GetPoint(static_cast<uint32_t>(i), m_ScreenPoints.GetBuffer()[i]);
    return count;
  }
  // The rotated transform; a perspective one cuts the line at the viewer, which may
  // drop every point or join the kept stretches with points of its own.
  CScaler* scaler = m_Canvas->GetScaler();
  for (int32_t capacity = count;;) {
    m_ScreenPoints.Resize(static_cast<uint32_t>(capacity) * sizeof(TLongPoint), false);
    if (m_ScreenPoints.GetCount() < static_cast<uint32_t>(capacity)) return 0;
    int32_t written = count;
    const int32_t needed = scaler->MapToScreenEx(m_ScreenPoints.GetBuffer(), capacity, points->GetPoints(), written);
    if (needed <= capacity) return written;
    capacity = needed;
  }
}

bool CTextLabelPosition::PlaceLineLabel(CGeoType* geometry, CString* text, int32_t labelWidth,
                                        int32_t labelHeight) {
  auto* line = dynamic_cast<CPoly*>(geometry);
  if (!line) return true;
  const int32_t count = ScreenLine(line->GetPoints());
  // A perspective view cuts a line at its near edge: all of it may lie behind.
  if (count < 2) return true;
  TLongPoint* screen = m_ScreenPoints.GetBuffer();
  if (m_Halo > 0) {
    PlaceTurned(screen, count, text);
    return true;
  }
  TLongPoint position;
  if (PlaceAlongLine(screen, count, labelHeight, labelWidth, &position)) DrawAt(text, position);
  return true;
}

bool CTextLabelPosition::PlaceAlongLine(TLongPoint* points, int32_t count, int32_t labelHeight, int32_t labelWidth,
                                        TLongPoint* position) {
  const bool before = m_SingleDirection;
  m_SingleDirection = true;
  auto tryAt = [&](TLongPoint centre) {
    return FindFreePlace(&centre, 0, 0, labelHeight, labelWidth, position, kCentred) == 1;
  };
  // 1. The middle segment first, then outward, alternately, over the inner vertices
  // and the midpoints of the segments with a length.
  const int32_t middle = (count - 1) / 2;
  bool placed = tryAt(Midpoint(points[middle], points[middle + 1]));
  // 2.
  int32_t backward = middle, forward = middle + 1;
  for (int32_t k = count - 1; !placed && --k > 0;) {
    if (k % 2 == 1) {
      // 3.
      assert(backward >= 1);
      placed = tryAt(points[backward]);
      if (!placed && !(points[backward - 1] == points[backward]))
        placed = tryAt(Midpoint(points[backward - 1], points[backward]));
      --backward;
    } else {
      // 4.
      assert(forward + 1 < count);
      placed = tryAt(points[forward]);
      if (!placed && !(points[forward + 1] == points[forward]))
        placed = tryAt(Midpoint(points[forward], points[forward + 1]));
      ++forward;
    }
  }
  // 5. A line that crosses the window with its vertices and midpoints outside it (a
  // long street in a close view) is labelled on the middle of a visible stretch.
  for (int32_t i = 0; !placed && i + 1 < count; ++i) {
    TLongPoint from, to;
    if (!ClipSegment(points[i], points[i + 1], m_Width * m_Divisor, m_Height * m_Divisor, &from, &to)) continue;
    if (from == points[i] && to == points[i + 1]) continue;  // tried whole above
    placed = tryAt(Midpoint(from, to));
  }
  m_SingleDirection = before;
  return placed;
}

bool CTextLabelPosition::PlacePointLabel(CGeoType* geometry, CString* text, int32_t labelWidth,
                                         int32_t labelHeight) {
  auto* point = dynamic_cast<CGeoPoint*>(geometry);
  if (!point) return false;
  // 1.
  int32_t x = point->GetX(), y = point->GetY();
  m_Canvas->PreparePoint(x, y);
  // 2. - 3.
  TLongPoint topLeft(x - kPointBox / 2, y - kPointBox / 2);
  TLongPoint position;
  if (FindFreePlace(&topLeft, kPointBox, kPointBox, labelHeight, labelWidth, &position, kLowerRight) != 1)
    return false;
  // 4.
  DrawAt(text, position);
  return true;
}

}  // namespace gnx
