// The map renderer: binding, the draw passes through the memory image, the owner
// messages, the distance grid and the clipboard copy.
#include "gnxgeo/mapper.h"

#include <algorithm>
#include <cstdlib>

#include "gnxgeo/geo_type.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/text_label_position.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/region.h"
#include "platform/clipboard.h"
#include "platform/script_events.h"
#include "platform/timers.h"

namespace gnx {

// Draws the map view, the owner's data and the labels onto a canvas by way of an off-screen image
// of the screen. Redraw is the centre: it clips to the asked part, has FlashBitmap refresh the
// image when the view has moved or the image is not valid, copies the image to the canvas and then
// places the automatic labels on top. The map box kept by SetImageRect and the flag
// m_IsValidWinShot decide together whether that refresh can be skipped. Initialize has to bind a
// view and a canvas first; without a scaler on the canvas the drawing passes return at once.
GNX_MEMBER_TABLE(CMapper) { return {}; }  // its descriptor lists no fields

namespace {

// Message parameters are 64-bit integers, so pointers travel as numbers. Several point to locals
// of the sending method, such as drawn in Redraw, so the receiver may use them only while it
// handles the message.
int64_t Param(const void* pointer) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(pointer)); }

// The 16-bit rectangle of a map rectangle, and whether it holds the scaler's map
// bounds (edges touching allowed).
bool HoldsMap(CScaler* scaler, const CRect& rect) {
  CRect bounds;
  scaler->GetMapBounds(bounds);
  return rect.IsInside(bounds, true);
}

// The clip turned back by the view's rotation, about the pivot.
void UnturnClip(CScaler* scaler, CRect& clip) {
  TCoord x = 0, y = 0;
  scaler->GetPivotPoint(x, y);
  clip.Rotate(x, y, -scaler->GetRotationAngle());
}

}  // namespace

CMapper::CMapper() = default;

CMapView* CMapper::GetMapView() const { return m_MapView.Get(); }

CMapper::~CMapper() {
  // StopBlinking ends whichever blink is running, so the test keeps this renderer from ending
  // another one's. It comes first because it may still invert a lit phase back through m_Canvas.
  if (m_StaticMapper == this) StopBlinking();
  delete m_LabelPosition;
  m_LabelPosition = nullptr;
  // The image canvas lets go of the image first: the bitmap member goes before it.
  m_MemCanvas.AssignBitmap(nullptr);
  m_MemCanvas.Release(true);
}

// --- lifecycle ---

bool CMapper::Initialize(CMapper* other) {
  if (!other || !other->m_Canvas) return false;
  TSize screen, unwrapped;
  if (other->m_Canvas->HasScaler()) {
    CScaler* scaler = other->m_Canvas->GetScaler();
    scaler->GetScreenSize(screen.cx, screen.cy);
    scaler->GetMaximumUnwrappedSize(unwrapped.cx, unwrapped.cy);
  }
  return Initialize(other->m_MapView.Get(), other->m_Canvas, other->m_Owner, screen, unwrapped,
                    other->m_LabelPosition != nullptr);
}

bool CMapper::Initialize(CMapView* view, CCanvas* canvas, CAnyObject* owner, TSize screenSize,
                         TSize maxUnwrappedSize, bool autoLabels) {
  m_Style = 0;
  m_Owner = owner;
  m_MapView = view;
  m_PaintDevice = canvas ? canvas->GetDevice() : 0;
  m_Canvas = canvas;
  m_Step = m_Mode = kNone;
  if (view && canvas) view->InitCanvas(canvas, screenSize, maxUnwrappedSize);
  if (m_MemCanvas.GetDevice() == 0) m_MemCanvas.CreateMemoryCanvas();
  delete m_LabelPosition;  // a renderer bound again without DeInitialize
  m_LabelPosition = nullptr;
  if (autoLabels) {
    m_LabelPosition = new CTextLabelPosition;
    m_LabelPosition->CreateMask(canvas, screenSize.cx, screenSize.cy, 4);
  }
  // The image may still hold another view's drawing; an empty record does not match a real view,
  // so the next Redraw refreshes it.
  SetImageRect(TLongRect(0, 0, 0, 0));
  return true;
}

bool CMapper::DeInitialize() {
  if (m_StaticMapper == this) StopBlinking();
  if (m_Canvas) m_Canvas->Release(true);
  m_MapView = nullptr;
  delete m_LabelPosition;
  m_LabelPosition = nullptr;
  return true;
}

// --- drawing ---

void CMapper::Notify(int32_t code, int64_t p1, int64_t p2, int64_t p3) {
  if (m_Owner) m_Owner->RunMessage(code, this, nullptr, p1, p2, p3, 0);
}

CLayer* CMapper::CosmeticLayer() {
  // Drawn only once someone made it: a map view without one is not given one here.
  if (!m_DrawCosmeticLayer || !m_MapView.IsExist() || !m_MapView->HasCosmeticLayer()) return nullptr;
  return m_MapView->GetCosmeticLayer();
}

uint32_t CMapper::SelectColor(uint32_t fallback) const {
  return m_MapView.IsExist() ? static_cast<uint32_t>(m_MapView->GetSelectColor()) : fallback;
}

TLongRect CMapper::ScreenRectOf(const TLongRect* rect) {
  CScaler* scaler = m_Canvas->GetScaler();
  TLongRect map = rect ? *rect : scaler->GetVisibleBox();
  if (rect) scaler->PrepareQueryRect(map, 0);
  TLongRect screen;
  scaler->MapToScreen(map.MinX, map.MinY, screen.MinX, screen.MinY);
  scaler->MapToScreen(map.MaxX, map.MaxY, screen.MaxX, screen.MaxY);
  // Map y grows upward and screen y downward, so the corner with MinY lands on the larger pixel
  // row and the two have to be put in order.
  screen.Normalize();
  if (!m_Canvas->IsPrinterDevice()) screen.Inflate(5);
  return screen;
}

bool CMapper::ImageShowsView() { return GetImageRect() == m_Canvas->GetScaler()->GetVisibleBox(); }

void CMapper::SetImageRect(const TLongRect& r) {
  m_PVMinX = r.MinX;
  m_PVMinY = r.MinY;
  m_PVMaxX = r.MaxX;
  m_PVMaxY = r.MaxY;
}

bool CMapper::DoPaint(CCanvas* canvas, TDrawParams*) {
  PaintThrough(canvas, true);
  return true;
}

// Redraw draws through m_Canvas whatever canvas comes in here; this one lends its clip box and its
// device, which DrawPasses hands to the view for progress. The former device is put back at the
// end.
void CMapper::PaintThrough(CCanvas* canvas, bool clipBox) {
  if (!canvas) return;
  const uint32_t device = canvas->GetDevice();
  const bool wasMemory = canvas->IsMemoryDC();
  const uint32_t paintDevice = m_PaintDevice;
  if (device != 0) {
    canvas->AttachToDevice(device, false, false, false);
    m_PaintDevice = device;
  }
  if (clipBox && m_Canvas && m_Canvas->HasScaler() && m_Canvas->GetScaler()->GetRotationAngle() == 0.0) {
    // The clip box of the paint canvas, in map coordinates of the window's view. A
    // paint canvas without a scaler of its own answers its screen box, which the
    // window's scaler converts (so a paint context's clip box is used, not the
    // window canvas's).
    TLongRect box;
    canvas->GetRegion()->GetRegionBox(box, canvas);
    if (!canvas->HasScaler() && box.GetWidth() != 0 && box.GetHeight() != 0) {
      CScaler* scaler = m_Canvas->GetScaler();
      scaler->ScreenToMapEx(box.MinX, box.MinY);
      scaler->ScreenToMapEx(box.MaxX, box.MaxY);
      // The top of the screen is the smaller y but the larger map y, so after the conversion MinY
      // and MaxY have changed places.
      std::swap(box.MinY, box.MaxY);
    }
    Redraw(&box, false);
  } else {
    // An upright screen box is not an upright box on a turned map, so a turned view comes here and
    // is redrawn whole.
    Redraw(nullptr, false);
  }
  if (device != 0) {
    canvas->AttachToDevice(device, wasMemory, false, false);
    m_PaintDevice = paintDevice;
  }
}

void CMapper::Redraw(TLongRect* rect, bool direct) {
  if (!m_Canvas || !m_Canvas->HasScaler()) return;
  CScaler* scaler = m_Canvas->GetScaler();
  if (rect) rect->Normalize();
  const TLongRect screen = ScreenRectOf(rect);
  TLongRect query;
  scaler->GetQueryRect(query, 0);
  TLongRect drawn = query;
  if (rect) {
    drawn = *rect;
    scaler->PrepareQueryRect(drawn, 5);
    // A part outside the view ends here, before the clip is set and without a message to the
    // owner.
    if (!drawn.IsIntersect(query)) return;
    drawn.Intersect(query);
  }
  // The rectangle is in pixels already; with pretranslation on, the canvas would convert it as if
  // it were map coordinates. The former state is put back for the map drawing that follows.
  bool translating = m_Canvas->SetPretranslation(false);
  m_Canvas->GetRegion()->Create(screen.MinX, screen.MinY, screen.MaxX, screen.MaxY, m_Canvas, 0);
  m_Canvas->SetPretranslation(translating);

  if (direct) {
    UpdateBackground(&drawn);
    DrawMapView(&drawn, nullptr);
  } else {
    // Asked before FlashBitmap, which records the present view and so would make the answer true;
    // CopyImageToWindow needs to know how things stood before.
    const bool unchanged = ImageShowsView();
    TLongRect screenRect = screen;
    if (!unchanged || !m_IsValidWinShot) FlashBitmap(&drawn, &screenRect);
    translating = m_Canvas->SetPretranslation(false);
    CopyImageToWindow(screen.MinX, screen.MinY, screen.GetWidth() + 1, screen.GetHeight() + 1, unchanged);
    m_Canvas->SetPretranslation(translating);
  }
  // The placed labels go on after the copy, over the finished map, and are worked out afresh at
  // each redraw.
  DoAutosignMap(m_Canvas);
  Notify(kMsgRedrawn, Param(&drawn));
  DrawBlinkOverlay();
  m_Canvas->GetRegion()->SetNullRegion(m_Canvas);
  // A test script may wait for the map on the screen to be whole again.
  platform::AnnounceScriptEvent("map_drawn");
}

void CMapper::CopyImageToWindow(int32_t x, int32_t y, int32_t width, int32_t height, bool unchanged) {
  // A memory canvas with a bitmap of its own received the new drawing in that bitmap
  // (FlashBitmap draws through it), so it is the source after a change. Without a
  // bitmap of its own the drawing went into the image, as for a window.
  const bool drewIntoCanvas = m_Canvas->IsMemoryDC() && m_Canvas->GetBitmap() != nullptr && !unchanged;
  if (drewIntoCanvas)
    m_MemCanvas.BitBlt(x, y, width, height, m_Canvas, x, y, CBitmap::kCopy);
  else
    m_Canvas->BitBlt(x, y, width, height, &m_MemCanvas, x, y, CBitmap::kCopy);
}

void CMapper::UpdateWindow(TLongRect* rect, bool direct) {
  // Shifts one edge of the recorded box so that it no longer equals the view: ImageShowsView then
  // answers false, and Redraw draws the map anew even though nothing moved.
  --m_PVMinX;
  Redraw(rect, direct);
}

// A bitmap that is large enough is kept: 800 by 600 also serves a screen of 640 by 480, while 640
// by 700 is too tall and brings a new one of just that size. True means the bitmap was remade and
// its picture lost.
bool CMapper::FitImageToScreen() {
  int32_t width = 0, height = 0;
  m_Canvas->GetScaler()->GetScreenSize(width, height);
  if (m_WinShot.GetHandle() != 0 && width <= m_WinShot.GetWidth() && height <= m_WinShot.GetHeight()) return false;
  // A bitmap still selected into a device context cannot be deleted, so the canvas lets go of it
  // before Clear.
  m_MemCanvas.AssignBitmap(nullptr);
  m_WinShot.Clear();
  m_WinShot.CreateCompatible(width, height, nullptr);
  m_MemCanvas.AssignBitmap(&m_WinShot);
  return true;
}

void CMapper::FlashBitmap(TLongRect* mapRect, TLongRect* screenRect) {
  if (!m_Canvas || !m_Canvas->HasScaler()) return;
  CScaler* scaler = m_Canvas->GetScaler();
  TLongRect screen, map;
  // An invalid image cannot be patched, so both rectangles are dropped and the whole view is
  // drawn. With a valid one and no screen rectangle, as for the strips of Scroll, the pixels are
  // worked out from mapRect.
  if (!screenRect || !m_IsValidWinShot) {
    if (!m_IsValidWinShot) mapRect = nullptr;
    screen = ScreenRectOf(mapRect);
    screenRect = &screen;
  }
  if (!mapRect) {
    map = scaler->GetVisibleBox();
    mapRect = &map;
  }
  const bool recreated = FitImageToScreen();

  const uint32_t device = m_Canvas->GetDevice();
  const bool wasMemory = m_Canvas->IsMemoryDC();
  // The window's canvas itself is turned to the image's device, so that its scaler serves
  // unchanged. Until it is attached back below, its drawing does not reach the window, so no early
  // return may be put in between.
  m_Canvas->AttachToDevice(m_MemCanvas.GetDevice(), true, false, false);
  const bool translating = m_Canvas->SetPretranslation(false);
  m_Canvas->GetRegion()->Create(screenRect->MinX, screenRect->MinY, screenRect->MaxX, screenRect->MaxY, m_Canvas, 0);
  UpdateBackground(screenRect);
  m_Canvas->SetPretranslation(translating);
  DrawMapView(mapRect, nullptr);
  m_Canvas->GetRegion()->SetNullRegion(m_Canvas);
  m_Canvas->AttachToDevice(device, wasMemory, false, false);

  SetImageRect(scaler->GetVisibleBox());
  // A remade bitmap may have received just a part of the view, so it does not count as valid yet:
  // the next FlashBitmap then ignores its rectangles and draws everything.
  m_IsValidWinShot = !recreated;
}

void CMapper::UpdateBackground(TLongRect* rect) {
  if (!m_Canvas) return;
  const TLongRect r = rect ? *rect : m_Canvas->GetScaler()->GetVisibleBox();
  CBrush* brush = m_Canvas->GetBrush();
  brush->CreateSysColorBrush(CBrush::kButtonFace, m_Canvas);
  brush->SetColor(static_cast<int32_t>(m_BKColor));
  m_Canvas->FillRect(r.MinX, r.MinY, r.MaxX, r.MaxY);
}

// Stores the colour and returns the old one without drawing. While the view stays put, Redraw goes
// on copying a valid image with the old ground; UpdateWindow brings the new one out.
int32_t CMapper::SetBKColor(int32_t color) {
  const int32_t before = static_cast<int32_t>(m_BKColor);
  m_BKColor = static_cast<uint32_t>(color);
  return before;
}

void CMapper::DrawMapView(TLongRect* rect, CCanvas* canvas) { DrawPasses(rect, canvas, true); }

void CMapper::DrawPasses(TLongRect* rect, CCanvas* canvas, bool unturn) {
  if (!m_Canvas || !m_Canvas->HasScaler()) return;
  CCanvas* target = canvas ? canvas : m_Canvas;
  CScaler* scaler = m_Canvas->GetScaler();
  CRect clip(rect ? *rect : scaler->GetVisibleBox());
  const bool wholeMap = HoldsMap(scaler, clip);

  // While the whole map is visible a startup image stands for it; the owner's data are
  // still drawn and labelled.
  if (scaler->GetRotationAngle() == 0.0 && m_StartupImage.IsExist() && m_StartupImage->GetHandle() != 0 &&
      HoldsMap(scaler, CRect(scaler->GetVisibleBox()))) {
    int32_t width = 0, height = 0;
    scaler->GetScreenSize(width, height);
    CBitmap* image = m_StartupImage.Get();
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    // Centres the image: 300 pixels wide in a window of 800, it starts at 400 - 150 = 250. One
    // wider than the window gets a negative start, so its middle shows.
    image->BitBlt(m_Canvas, width / 2 - w / 2, height / 2 - h / 2, w, h, 0, 0, CBitmap::kCopy);
    DrawOptionalData(&clip, true, m_Canvas);
    SignOptionalData(&clip, true, m_Canvas, nullptr);
    return;
  }

  TDrawParams params;
  CCanvas progress;  // the map view copies its progress to the paint device
  if (m_PaintDevice != 0) progress.AttachToDevice(m_PaintDevice, false, false, false);
  if (unturn && !wholeMap && scaler->GetRotationAngle() > 0.0) UnturnClip(scaler, clip);
  params.m_WholeMap = wholeMap;
  params.m_Canvas = &progress;
  params.m_Rect = &clip;
  target->GetBackground()->SetRop(0);
  if (m_MapView.IsExist()) m_MapView->DoPaint(target, &params);
  DrawOptionalData(&clip, wholeMap, target);
  if (m_HighlightObject.IsExist()) {
    if (CGeoType* geometry = CGeoType::GetGeoType(m_HighlightObject.Get())) {
      TDrawParams selected;
      selected.m_CheckMode = cmRedraw;
      selected.m_CheckColor = 255;
      geometry->CheckSelf(target, &selected);
    }
  }
  params.m_LabelPosition = nullptr;
  if (m_MapView.IsExist()) m_MapView->DoSign(target, &params);
  SignOptionalData(&clip, wholeMap, target, nullptr);
}

void CMapper::DoAutosignMap(CCanvas* canvas) {
  if (!m_LabelPosition || !canvas || !m_Canvas || !m_Canvas->HasScaler()) return;
  CScaler* scaler = m_Canvas->GetScaler();
  m_LabelPosition->ResetMask();
  CRect clip(scaler->GetVisibleBox());
  const bool wholeMap = HoldsMap(scaler, clip);
  if (!wholeMap && scaler->GetRotationAngle() > 0.0) UnturnClip(scaler, clip);
  TDrawParams params;
  params.m_WholeMap = wholeMap;
  params.m_Rect = &clip;
  params.m_LabelPosition = m_LabelPosition;
  canvas->GetBackground()->SetRop(0);
  KeepOwnerDataClear(&clip);
  // Streets' names with a halo claim their places along the streets first; the names
  // of areas and points then find room around them.
  if (m_MapView.IsExist()) {
    m_LabelPosition->SetPhase(CTextLabelPosition::TPhase::kHaloLines);
    m_MapView->DoSign(canvas, &params);
    m_LabelPosition->SetPhase(CTextLabelPosition::TPhase::kRest);
    m_MapView->DoSign(canvas, &params);
  }
  // Lifts the phase filter before the owner signs its data, or the owner's labels would be held to
  // the last phase.
  m_LabelPosition->SetPhase(CTextLabelPosition::TPhase::kAll);
  SignOptionalData(&clip, wholeMap, canvas, m_LabelPosition);
}

void CMapper::KeepOwnerDataClear(CRect* clip) {
  // The owner's data lie over the map, but the labels come after them: the cells under
  // them are taken first, so no label or its band hides a route or a marker.
  if (!m_EnableOptionalData) return;
  CCanvas* blank = m_LabelPosition->BeginKeepClear();
  if (!blank) return;
  Notify(kMsgKeepClear, Param(blank), Param(clip), Param(m_LabelPosition));
  m_LabelPosition->EndKeepClear();
}

void CMapper::DrawOptionalData(CRect* rect, bool, CCanvas* canvas) {
  if (!m_EnableOptionalData) return;
  CCanvas* target = canvas ? canvas : m_Canvas;
  if (CLayer* cosmetic = CosmeticLayer()) {
    TDrawParams params;
    cosmetic->DoPaint(target, &params);
  }
  // A repaint wipes the rubber band, so it is drawn again. In the zoom modes that is done just
  // while a drag has one on the screen; in rectangle mode it is done at each pass.
  const bool band = m_Mode == kZoomIn || m_Mode == kZoomOut || m_Mode == kRectangle;
  if (band && (m_Step == 1 || m_Mode == kRectangle) && (m_IsDrawn || m_Mode == kRectangle))
    target->XorRectangle(TLongPoint(m_StartPointX, m_StartPointY), TLongPoint(m_EndPointX, m_EndPointY),
                         m_Mode == kRectangle, true);
  Notify(kMsgDrawData, Param(target), Param(rect));
}

void CMapper::SignOptionalData(CRect* rect, bool, CCanvas* canvas, CTextLabelPosition* placer) {
  if (!m_EnableOptionalData) return;
  CCanvas* target = canvas ? canvas : m_Canvas;
  if (CLayer* cosmetic = CosmeticLayer()) {
    TDrawParams params;
    cosmetic->DoSign(target, &params);
  }
  // The owner hears this from the drawing passes with a null placer and again from DoAutosignMap
  // with a real one, so the third parameter tells the two apart.
  Notify(kMsgSignData, Param(target), Param(rect), Param(placer));
  if (m_Style & 1) DrawDistanceGrid();
}

void CMapper::DrawDistanceGrid() {
  const int64_t step = m_DistGridRibLength;
  if (step <= 0 || !m_Canvas || !m_Canvas->HasScaler()) return;  // a spacing <= 0 would never end
  const TLongRect box = m_Canvas->GetScaler()->GetVisibleBox();
  m_Canvas->GetPen()->Create(1, 0, 1, 0, 0, 0, 0);
  // Rounds down to a multiple of the step, so that the first line lies at or before the box.
  // Division cuts toward zero, so a negative start takes one step more: with step 1000, 2500 gives
  // 2000 and -2500 gives -2000 - 1000 = -3000. An exact -3000 gives -4000, one extra line outside
  // the box.
  const auto first = [step](int32_t from) { return from / step * step - (from < 0 ? step : 0); };
  // Counted in 64 bits, because adding the step near the top of the 32-bit range would overflow.
  int64_t x = first(box.MinX);
  do {
    m_Canvas->Line(static_cast<int32_t>(x), box.MinY, static_cast<int32_t>(x), box.MaxY);
    x += step;
  } while (x <= box.MaxX);
  int64_t y = first(box.MinY);
  do {
    m_Canvas->Line(box.MinX, static_cast<int32_t>(y), box.MaxX, static_cast<int32_t>(y));
    y += step;
  } while (y <= box.MaxY);
}

// --- memory image ---

void CMapper::UpdateMemoryImage() {
  if (!m_Canvas || !m_Canvas->HasScaler()) return;
  int32_t width = 0, height = 0;
  m_Canvas->GetScaler()->GetScreenSize(width, height);
  m_MemCanvas.BitBlt(0, 0, width + 1, height + 1, m_Canvas, 0, 0, CBitmap::kCopy);
  SetImageRect(m_Canvas->GetScaler()->GetVisibleBox());
}

void CMapper::ValidateImage() {
  if (!m_Canvas || !m_Canvas->HasScaler()) return;
  int32_t width = 0, height = 0;
  m_Canvas->GetScaler()->GetScreenSize(width, height);
  m_MemCanvas.BitBlt(0, 0, width, height, m_Canvas, 0, 0, CBitmap::kCopy);
}

void CMapper::EnableImage(bool enable) {
  if (!m_Canvas || !m_Canvas->HasScaler()) return;
  if (!m_IsValidWinShot) FlashBitmap(nullptr, nullptr);
  if (!enable) {
    m_MemCanvas.AssignBitmap(nullptr);
    m_WinShot.Clear();
    return;
  }
  const bool madeCanvas = m_MemCanvas.GetDevice() == 0;
  if (madeCanvas) m_MemCanvas.CreateMemoryCanvas();
  int32_t width = 0, height = 0;
  m_Canvas->GetScaler()->GetScreenSize(width, height);
  bool remade = false;
  // Here the size has to match exactly, whereas FitImageToScreen is content with a larger bitmap.
  if (m_WinShot.GetHandle() == 0 || m_WinShot.GetWidth() != width || m_WinShot.GetHeight() != height) {
    m_MemCanvas.AssignBitmap(nullptr);
    m_WinShot.Clear();
    m_WinShot.CreateCompatible(width, height, nullptr);
    remade = true;
  }
  if (remade || madeCanvas) m_MemCanvas.AssignBitmap(&m_WinShot);
  m_IsDrawn = false;
  ValidateImage();
}

void CMapper::Copy() {
  if (!m_Canvas || !m_Canvas->HasScaler()) return;
  const TLongRect box = m_Canvas->GetScaler()->GetVisibleBox();
  int32_t x1 = box.MinX, y1 = box.MinY, x2 = box.MaxX, y2 = box.MaxY;
  m_Canvas->PreparePoint(x1, y1);
  m_Canvas->PreparePoint(x2, y2);
  // The corners change order when y is converted, hence the absolute values; both end pixels
  // count, so 0 to 799 makes 800.
  const int32_t width = std::abs(x2 - x1) + 1, height = std::abs(y2 - y1) + 1;
  CCanvas into;
  into.CreateMemoryCanvas();
  CBitmap bitmap;
  bitmap.CreateCompatible(width, height, nullptr);
  into.AssignBitmap(&bitmap);
  into.BitBlt(0, 0, width, height, &m_MemCanvas, std::min(x1, x2), std::min(y1, y2), CBitmap::kCopy);
  // The clipboard needs a bitmap that is not selected into any device context.
  into.AssignBitmap(nullptr);
  if (!OpenClipboard(0)) return;
  EmptyClipboard();
  // The clipboard owns what it holds, so the bitmap gives its handle up.
  SetClipboardData(CF_BITMAP, bitmap.DetachHandle());
  CloseClipboard();
}

int32_t CMapper::HitTest(int32_t x, int32_t y, TCoord& mapX, TCoord& mapY) {
  if (!m_Canvas || !m_Canvas->HasScaler()) {
    mapX = static_cast<TCoord>(x);
    mapY = static_cast<TCoord>(y);
    return 0;
  }
  return m_Canvas->GetScaler()->HitTest(x, y, mapX, mapY);
}

}  // namespace gnx
