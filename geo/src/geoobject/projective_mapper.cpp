// The perspective renderer, and the grey line bands of the perspective layer.
#include "gnxgeo/projective_mapper.h"

#include <cmath>

#include "gnx/collection.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/geo_type.h"
#include "gnxgraphics/palette.h"
#include "gnxgraphics/projective_scaler.h"
#include "gnxgraphics/region.h"

namespace gnx {

namespace {

// Draws the map in perspective by giving the canvas a projective scaler at initialization and
// asking that scaler for the visible area. Redraw either paints straight to the canvas or
// refreshes an off-screen picture through FlashBitmap and copies it to the window. Turning the
// view goes through the scaler's rotation angle, from the wheel and from sideways scrolling. The
// layer class is separate: it paints line records as grey bands whose width is set in metres by
// these constants.
constexpr double kBandMetres = 60.0;
constexpr int32_t kBandSegments = 4;
constexpr int32_t kBandBrushStyle = 4;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

bool CProjectiveMapper::Initialize(CMapView* view, CCanvas* canvas, CAnyObject* owner, TSize screenSize,
                                   TSize maxUnwrappedSize, bool autoLabels) {
  if (!CMapper::Initialize(view, canvas, owner, screenSize, maxUnwrappedSize, autoLabels)) return false;
  if (!canvas) return true;
  auto* scaler = new CProjectiveScaler;
  // The state is taken over before SetScaler, because afterwards the canvas would return the new
  // scaler and the old settings could not be read from it.
  scaler->ApplyScaler(canvas->GetScaler());
  canvas->SetScaler(scaler);
  scaler->InitPerspective(nullptr);
  return true;
}

bool CProjectiveMapper::DoPaint(CCanvas* canvas, TDrawParams*) {
  PaintThrough(canvas, false);
  return true;
}

bool CProjectiveMapper::DoMouseWheel(int32_t delta, int32_t keys, int32_t x, int32_t y) {
  // With both keys held, one event turns by one step whatever the size of delta. It counts as
  // handled even without a scaler, so the base mapper doesn't get this combination.
  if ((keys & kControlKey) && (keys & kShiftKey)) {
    if (m_Canvas && m_Canvas->HasScaler()) {
      CScaler* scaler = m_Canvas->GetScaler();
      scaler->SetRotationAngle(scaler->GetRotationAngle() + (delta < 0 ? -kTurnStep : kTurnStep));
      UpdateWindow(nullptr, false);
    }
    return true;
  }
  return CMapper::DoMouseWheel(delta, keys, x, y);
}

void CProjectiveMapper::CenterMap(int32_t x, int32_t y, bool) {
  if (!m_Canvas || !m_Canvas->HasScaler()) return;
  m_Canvas->GetScaler()->CenterMap(x, y);
  ++m_PVMaxX;
  UpdateScrolls(true, true, true);
}

bool CProjectiveMapper::Scroll(int32_t dx, int32_t dy, bool) {
  if (!m_Canvas || !m_Canvas->HasScaler()) return true;
  CScaler* scaler = m_Canvas->GetScaler();
  // Purely sideways scrolling turns the view; anything with a vertical part moves it. So (10, 0)
  // turns by -kTurnStep, while (10, 5) shifts by both amounts converted to map units.
  if (dx == 0 || dy != 0) {
    int32_t mapDx = scaler->ScreenToMap(dx), mapDy = scaler->ScreenToMap(dy);
    scaler->ScrollInMapCoords(m_Canvas, mapDx, mapDy);
  } else {
    scaler->SetRotationAngle(scaler->GetRotationAngle() + (dx < 0 ? kTurnStep : -kTurnStep));
  }
  UpdateWindow(nullptr, false);
  return true;
}

// The rectangle passed in is ignored: the visible area is always taken from the scaler and redrawn
// whole.
void CProjectiveMapper::Redraw(TLongRect*, bool direct) {
  if (!m_Canvas || !m_Canvas->HasScaler()) return;
  CScaler* scaler = m_Canvas->GetScaler();
  TLongRect query;
  scaler->GetQueryRect(query, 0);
  if (direct) {
    UpdateBackground(nullptr);
    DrawMapView(&query, nullptr);
  } else {
    // Must be decided before FlashBitmap, which sets the image rectangle to the current query;
    // compared afterwards, the two would no longer show whether the picture had been stale.
    const bool unchanged = GetImageRect() == query;
    if (!unchanged) FlashBitmap(&query);
    int32_t width = 0, height = 0;
    scaler->GetScreenSize(width, height);
    CopyImageToWindow(0, 0, width, height, unchanged);
  }
  // Both paths end here, so labels and the blink overlay go on after the map itself.
  DoAutosignMap(m_Canvas);
  Notify(kMsgRedrawn);
  DrawBlinkOverlay();
}

void CProjectiveMapper::FlashBitmap(TLongRect* rect) {
  if (!m_Canvas || !m_Canvas->HasScaler()) return;
  CScaler* scaler = m_Canvas->GetScaler();
  FitImageToScreen();
  // The device and its memory flag are saved before the switch, since the same canvas, with its
  // scaler, is borrowed for the off-screen drawing and must be put back at the end. A return added
  // in between would leave it on the memory device.
  const uint32_t device = m_Canvas->GetDevice();
  const bool wasMemory = m_Canvas->IsMemoryDC();
  m_Canvas->AttachToDevice(m_MemCanvas.GetDevice(), true, false, false);
  // Painted before the clip region is set, so the strip above the horizon gets the background too.
  UpdateBackground(nullptr);
  int32_t width = 0, height = 0;
  scaler->GetScreenSize(width, height);
  const auto* perspective = dynamic_cast<CProjectiveScaler*>(scaler);
  // With another kind of scaler the fraction is 0 and the region covers the full screen. At height
  // 600 and fraction 0.25 the map is clipped to rows from 150 down.
  const double fraction = perspective ? perspective->GetHorizonFraction() : 0.0;
  // The region is given in screen pixels, so coordinate translation is off while it is created.
  // The earlier setting is restored, not simply switched on, before the map is drawn.
  const bool translating = m_Canvas->SetPretranslation(false);
  m_Canvas->GetRegion()->Create(0, Round(height * fraction), width, height, m_Canvas, 0);
  m_Canvas->SetPretranslation(translating);
  DrawMapView(rect, nullptr);
  m_Canvas->GetRegion()->SetNullRegion(m_Canvas);
  m_Canvas->AttachToDevice(device, wasMemory, false, false);
  // This rectangle is what the next Redraw compares with to see whether the picture can be reused.
  TLongRect query;
  scaler->GetQueryRect(query, 0);
  SetImageRect(query);
  m_IsValidWinShot = true;
}

void CProjectiveMapper::UpdateBackground(TLongRect*) {
  if (!m_Canvas || !m_Canvas->HasScaler()) return;
  int32_t width = 0, height = 0;
  m_Canvas->GetScaler()->GetScreenSize(width, height);
  // The base fills the rectangle it is given, so it gets the whole screen in pixels, with
  // translation off for the call.
  TLongRect screen(0, 0, width, height);
  const bool translating = m_Canvas->SetPretranslation(false);
  CMapper::UpdateBackground(&screen);
  m_Canvas->SetPretranslation(translating);
}

void CProjectiveMapper::DrawMapView(TLongRect* rect, CCanvas* canvas) { DrawPasses(rect, canvas, false); }

// --- the perspective layer ---

bool CProjectiveLayer::DoPaintStub(CCanvas* canvas, CAnyCollection* records, TDrawParams* params, CLayer* layer) {
  CGeoTools* tools = params->m_Tools;
  if (tools) tools->SetPrevToolType(0);
  if (!records || records->GetCount() == 0) return false;
  // All bits are set, so no primitive type is masked out.
  params->m_TypeMask = -1;
  if (tools) {
    // The bands are areas, not lines, so the area tool decides how they look. The change is made
    // in the tool set that params points to and is still there after the call.
    auto* area = static_cast<CAreaTool*>(tools->GetTool(CGeoTools::kArea, true));
    area->GetPen()->SetType(0);
    area->GetBrush()->Create(CBrush::kSolid, CPalette::GetColor(char(128), char(128), char(128)), kBandBrushStyle);
  }
  for (uint32_t i = 0; i < records->GetCount(); ++i) {
    CAnyObject* record = records->DoGetInstance(i);
    CAnyPtr hold;
    // With a layer, the geometry may come from a field of the record and hold keeps it for this
    // turn; without one, the record itself is taken as geometry.
    CGeoType* geometry = layer ? layer->GeometryOf(record, hold) : CGeoType::GetGeoType(record);
    if (geometry) PaintLineBand(canvas, geometry, params);
  }
  return true;
}

bool CProjectiveLayer::PaintLineBand(CCanvas* canvas, CGeoType* geometry, TDrawParams* params) {
  if (!(geometry->GetType() & CGeoType::kLine) || !canvas || !canvas->HasScaler()) return false;
  const double metresInUnit = canvas->GetScaler()->GetMetresInUnit();
  // At 0.5 metres to the unit the band is 120 units wide, at 7 metres 8.57 rounds to 9. A zero or
  // negative scale gives width 0 instead of a division.
  const int32_t width = metresInUnit > 0.0 ? Round(kBandMetres / metresInUnit) : 0;
  CPtr<CGeoType> band(geometry->CreateBufferZone(width, kBandSegments));
  if (band.IsExist()) band->DoPaint(canvas, params);
  band.Remove();  // the band was made for this one draw
  return true;
}

}  // namespace gnx
