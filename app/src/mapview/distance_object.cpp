// One distance measurement: its legs, its length in metres and its drawing.
#include "mapview/distance_object.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gnxgeo/geo_point.h"
#include "gnxgeo/poly.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/scaler.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"

namespace qrl {

namespace {

constexpr int32_t kLabelFontHeight = 8;
// Twice kLabelInset: the measured text gets its inset on both sides. Change the two together.
constexpr int32_t kLabelMargin = 4;
constexpr int32_t kLabelInset = 2;
constexpr int32_t kWhite = 0xFFFFFF;
// Centred horizontally and vertically.
constexpr gnx::CFont::TAlignment kCentred = 18;
constexpr int32_t kTraceWidth = 3;

// Whole metres from a length: half a metre and more counts as a whole one. A length
// that no 32-bit count holds (or none at all) is not converted as it stands.
uint32_t WholeMetres(double metres) {
  const double rounded = gnx::RoundHalfAway(metres);
  // Negated rather than written as <= 0, so that a length that is not a number also gives 0.
  if (!(rounded > 0)) return 0;
  if (rounded >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(rounded);
}

}  // namespace

CDistanceObject::CDistanceObject(gnx::CAnyProjection* projection, gnx::CCanvas* canvas, gnx::CGeoTools* tools)
    : m_Projection(projection), m_Canvas(canvas), m_Tools(tools), m_TotalLength(0) {}

CDistanceObject::~CDistanceObject() = default;

// m_Label is scratch space shared with the drawing and measuring methods, each of which overwrites
// it; its text holds only until the next of them runs.
bool CDistanceObject::GetInscription(gnx::CString& text) {
  m_Label = gnx::CString::Format(u"%dм", static_cast<int32_t>(m_TotalLength));
  text = LoadProgramString(kInscriptionStringID);
  text += u":  ";
  text += m_Label.GetBuffer();
  return true;
}

void CDistanceObject::Append(TCoord x, TCoord y) {
  gnx::CPoints* points = GetPoints();
  const uint32_t count = points->GetCount();
  // A vertex equal to the last one is dropped, so a repeated position adds no segment of zero
  // length.
  if (count > 0 && points->GetPointX(count - 1) == x && points->GetPointY(count - 1) == y) return;
  gnx::CPolyline::Append(x, y);
  // The whole path is measured again instead of adding the new segment, so rounding happens once.
  // Two segments of 10.4 m give 21, not 10 + 10; leg lengths, rounded one by one, need not add up
  // to the total.
  m_TotalLength = MetresBetween(0, points->GetCount() - 1);
}

// Both indices are inclusive, hence to - from + 1 points. No projection, an index past the end or
// a reversed pair gives 0.
uint32_t CDistanceObject::MetresBetween(uint32_t from, uint32_t to) {
  gnx::CPoints* points = GetPoints();
  if (!m_Projection || to >= points->GetCount() || from > to) return 0;
  return WholeMetres(m_Projection->GetLengthInMeters(points->GetPoints() + from, to - from + 1));
}

gnx::TPoint CDistanceObject::GetLastPoint() {
  gnx::CPoints* points = GetPoints();
  const uint32_t count = points->GetCount();
  return count == 0 ? gnx::TPoint() : points->GetPoints()[count - 1];
}

// Ends the current leg at the last vertex. m_LegEnds keeps the index of each leg's closing vertex,
// and the next leg starts at that same vertex: ends 3 and 7 mean legs over vertices 0 to 3 and 3
// to 7. Calling it again with no new vertex finds start equal to end and adds nothing.
void CDistanceObject::CloseLeg() {
  gnx::CPoints* points = GetPoints();
  const uint32_t count = points->GetCount();
  if (count < 2) return;
  const uint32_t end = count - 1;
  const uint32_t legs = m_LegEnds.GetCount();
  const uint32_t start = legs == 0 ? 0 : static_cast<uint32_t>(m_LegEnds[legs - 1]);
  if (start >= end) return;
  // Segments shorter than one map unit count as nothing: a leg needs more than one
  // whole unit of path.
  const gnx::TPoint* p = points->GetPoints();
  uint32_t sum = 0;
  for (uint32_t i = start; i < end; ++i) {
    sum += static_cast<uint32_t>(gnx::CPoly::Distance(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y));
    // One segment of length 1 is not enough, two of them are. The sum never falls, so the rest of
    // the leg need not be measured.
    if (sum > 1) {
      m_LegEnds.Append(static_cast<int32_t>(end));
      return;
    }
  }
}

uint32_t CDistanceObject::GetLegLength(int32_t index) {
  const uint32_t legs = m_LegEnds.GetCount();
  if (index < 0 || static_cast<uint32_t>(index) >= legs) return 0;
  const uint32_t from = index == 0 ? 0 : static_cast<uint32_t>(m_LegEnds[index - 1]);
  return MetresBetween(from, static_cast<uint32_t>(m_LegEnds[index]));
}

uint32_t CDistanceObject::GetLastLegLength() {
  const uint32_t legs = m_LegEnds.GetCount();
  return legs == 0 ? 0 : GetLegLength(static_cast<int32_t>(legs - 1));
}

// Works only when the last vertex closes the last leg, and never removes the first leg. With ends
// 1 and 2 over three vertices, vertex 2 and its end go, leaving one leg from 0 to 1.
void CDistanceObject::RemoveLastLeg() {
  const uint32_t legs = m_LegEnds.GetCount();
  gnx::CPoints* points = GetPoints();
  const uint32_t count = points->GetCount();
  if (legs < 2 || count == 0 || static_cast<uint32_t>(m_LegEnds[legs - 1]) != count - 1) return;
  points->Delete(count - 1);
  m_LegEnds.Delete(legs - 1);
  // count was read before the deletion, so count - 2 is the index of the vertex that is now last.
  m_TotalLength = MetresBetween(0, count - 2);
}

// A second length of 0 means there is none to show. 999 gives " 999m ", while 1500 with 200 gives
// " 1.500km ( 200m ) ": the bracketed length stays in metres.
void CDistanceObject::FormatDistance(gnx::CString& text, uint32_t metres, uint32_t second) {
  const auto m = static_cast<int32_t>(metres);
  const auto s = static_cast<int32_t>(second);
  const double km = static_cast<float>(metres) / 1000.0;
  if (second == 0)
    text = metres <= 999 ? gnx::CString::Format(u" %dm ", m) : gnx::CString::Format(u" %.3fkm ", km);
  else
    text = metres <= 999 ? gnx::CString::Format(u" %dm ( %dm ) ", m, s)
                         : gnx::CString::Format(u" %.3fkm ( %dm ) ", km, s);
}

bool CDistanceObject::GetLabelText(gnx::CString& text, uint32_t index) {
  text = gnx::CString();
  const uint32_t legs = m_LegEnds.GetCount();
  if (index >= legs) return false;
  // From the second leg on, the last label carries the total with its own leg in brackets. Legs of
  // 300 m and 1200 m read 300m and 1.500km ( 1200m ). The total also counts vertices added since
  // that leg was closed.
  if (index == legs - 1 && legs >= 2)
    FormatDistance(text, m_TotalLength, GetLastLegLength());
  else
    FormatDistance(text, GetLegLength(static_cast<int32_t>(index)), 0);
  return true;
}

// --- drawing ---

void CDistanceObject::ScreenPosition(const gnx::TPoint& vertex, int32_t& sx, int32_t& sy) {
  sx = sy = 0;
  if (gnx::CScaler* scaler = m_Canvas ? m_Canvas->GetScaler() : nullptr) scaler->MapToScreen(vertex.x, vertex.y, sx, sy);
}

void CDistanceObject::GetLabelSize(gnx::CCanvas* canvas, gnx::CString& text, int32_t& width, int32_t& height) {
  width = height = 0;
  if (!canvas) return;
  // The same font settings as in DrawLabel; if they differed, the measured box would not match the
  // text drawn in it.
  canvas->GetFont()->Default();
  canvas->GetFont()->SetHeight(kLabelFontHeight);
  canvas->GetTextSize(&text, width, height);
  width += kLabelMargin;
  height += kLabelMargin;
}

gnx::TLongRect CDistanceObject::LabelBox(gnx::CCanvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height) {
  int32_t screenWidth = 0, screenHeight = 0;
  if (gnx::CScaler* scaler = canvas ? canvas->GetScaler() : nullptr) scaler->GetScreenSize(screenWidth, screenHeight);
  // A box running over the right edge is pushed back: on a screen 480 wide, x 460 with width 50
  // becomes 430. One wider than the screen starts at 0. A screen size of 0 counts as unknown and
  // moves nothing.
  if (screenWidth > 0 && x + width > screenWidth) x = std::max(0, screenWidth - width);
  if (screenHeight > 0 && y + height > screenHeight) y = std::max(0, screenHeight - height);
  return gnx::TLongRect(x, y, x + width, y + height);
}

void CDistanceObject::DrawLabel(gnx::CCanvas* canvas, gnx::TLongRect* box, gnx::CString& text) {
  if (!canvas || !box) return;
  // The box is already in screen coordinates, so the canvas must not translate it again; the
  // former setting is put back at the end.
  const bool translating = canvas->SetPretranslation(false);
  canvas->GetPen()->Default();
  canvas->GetFont()->Default();
  canvas->GetFont()->SetHeight(kLabelFontHeight);
  canvas->GetBrush()->Create(gnx::CBrush::kSolid, kWhite, 4);
  canvas->Rectangle(box->MinX, box->MinY, box->MaxX - 1, box->MaxY - 1);
  canvas->GetFont()->SetAlignment(kCentred);
  canvas->OutText(box->MinX + kLabelInset, box->MinY + kLabelInset, box->MaxX - kLabelInset, box->MaxY - kLabelInset,
                  &text);
  canvas->SetPretranslation(translating);
}

void CDistanceObject::DrawWithLabels(gnx::CCanvas* canvas) {
  gnx::CPoints* points = GetPoints();
  const uint32_t count = points->GetCount();
  if (!canvas || count == 0) return;
  if (m_Tools)
    if (gnx::CLineTool* line = m_Tools->GetLineTool()) line->ExportToCanvas(canvas);
  gnx::CPolyline::DoPaint(canvas, nullptr);

  // The canvas's icon is borrowed for the markers and given back at the end: the
  // bitmap here lives only for this drawing.
  gnx::CPtr<gnx::CBitmap> icon(canvas->GetIcon());
  gnx::CBitmap marker;
  marker.Create(static_cast<uint32_t>(GetResourceInstance()), kVertexBitmapID);
  canvas->SetIcon(&marker);
  gnx::CGeoPoint point;
  for (uint32_t i = count; i-- > 0;) {
    point.SetValue(points->GetPointX(i), points->GetPointY(i));
    point.DoPaint(canvas, nullptr);
  }

  if (m_Tools)
    if (gnx::CPointTool* symbol = m_Tools->GetPointTool()) symbol->ExportToCanvas(canvas);
  // The label's corner normally lies on the leg's end vertex and would cover its marker, so the
  // point is painted once more after the label.
  for (uint32_t leg = 0; leg < m_LegEnds.GetCount(); ++leg) {
    GetLabelText(m_Label, leg);
    const gnx::TPoint end = points->GetPoints()[m_LegEnds[leg]];
    int32_t sx = 0, sy = 0, width = 0, height = 0;
    ScreenPosition(end, sx, sy);
    GetLabelSize(canvas, m_Label, width, height);
    gnx::TLongRect box = LabelBox(canvas, sx, sy, width, height);
    DrawLabel(canvas, &box, m_Label);
    point.SetValue(end.x, end.y);
    point.DoPaint(canvas, nullptr);
  }
  canvas->SetIcon(icon.Get());
}

void CDistanceObject::DrawTrace(gnx::CCanvas* canvas) {
  if (!canvas) return;
  canvas->GetPen()->SetColor(-1);
  canvas->GetPen()->SetWidth(gnx::ScaleX(kTraceWidth));
  gnx::CPolyline::DoPaint(canvas, nullptr);
}

bool CDistanceObject::DrawTotalLabel(gnx::CCanvas* canvas) {
  if (GetPoints()->GetCount() == 0) return false;
  m_Label = gnx::CString::Format(u" %dm ", static_cast<int32_t>(m_TotalLength));
  int32_t sx = 0, sy = 0, width = 0, height = 0;
  ScreenPosition(GetLastPoint(), sx, sy);
  GetLabelSize(canvas, m_Label, width, height);
  gnx::TLongRect box = LabelBox(canvas, sx, sy, width, height);
  DrawLabel(canvas, &box, m_Label);
  return true;
}

// The path's rectangle widened on all four sides by the widest and the tallest leg label,
// converted to map units. With no canvas to measure on, it stays the path's own.
bool CDistanceObject::GetLabelsMbr(gnx::TRect& rect, gnx::CCanvas* canvas) {
  rect = gnx::TRect();
  GetMbr(rect);
  gnx::CCanvas* measure = canvas ? canvas : m_Canvas.Get();
  if (!measure) return true;
  int32_t widest = 0, tallest = 0;
  for (uint32_t leg = 0; leg < m_LegEnds.GetCount(); ++leg) {
    GetLabelText(m_Label, leg);
    int32_t width = 0, height = 0;
    measure->GetTextSize(&m_Label, width, height);
    if (width > widest) widest = width;
    if (height > tallest) tallest = height;
  }
  if (gnx::CScaler* scaler = measure->GetScaler()) {
    const int32_t dx = scaler->ScreenToMap(widest), dy = scaler->ScreenToMap(tallest);
    // Near the edges of the coordinate range the rectangle stops at its limits.
    rect.MinX = gnx::SaturateCoord(int64_t{rect.MinX} - dx);
    rect.MaxX = gnx::SaturateCoord(int64_t{rect.MaxX} + dx);
    rect.MinY = gnx::SaturateCoord(int64_t{rect.MinY} - dy);
    rect.MaxY = gnx::SaturateCoord(int64_t{rect.MaxY} + dy);
  }
  return true;
}

// The last leg's label always counts as fitting, so the total is not left out for lack of room.
// The others must be narrower, in map units, than mapLength; equal width does not fit.
bool CDistanceObject::IsLabelFitting(gnx::TLongRect* box, uint32_t mapLength, uint32_t index) {
  const uint32_t legs = m_LegEnds.GetCount();
  if (legs > 0 && index == legs - 1) return true;
  if (!box) return false;
  gnx::CScaler* scaler = m_Canvas ? m_Canvas->GetScaler() : nullptr;
  const int32_t width = scaler ? scaler->ScreenToMap(box->MaxX - box->MinX) : 0;
  return static_cast<uint32_t>(width) < mapLength;
}

}  // namespace qrl
