// The guidance screen: tool window, guidance map and status strip.
#include "guidance/navigation_windows.h"

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <iterator>

#include "gnx/message.h"
#include "gnxforms/layout_map.h"
#include "gnxforms/text_fit.h"
#include "gnxgeo/geo_type.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/projective_mapper.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/pen.h"
#include "gnxgraphics/scaler.h"
#include "gps/gps_utility.h"
#include "guidance/navigation_utility.h"
#include "mapview/data_layers.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/shell.h"
#include "shell/container_frame.h"
#include "shell/program_ids.h"
#include "shell/quorlan_dlg.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"
#include "shell/tool_messages.h"

namespace gnx {

namespace {

// The three names hold resource ids, not text; the strings are loaded through LoadProgramString
// when a distance or a speed is formatted.
constexpr uint32_t kMetresText = qrl::kStrMetresUnit, kKilometresText = qrl::kStrKmUnit,
                   kKmPerHourText = qrl::kStrKmPerHour;
// Number of lit bars for each phase of the graph, indexed by m_BarPhase. DrawBars steps through
// the table, so the heights come from here and not from a measurement. The table needs an entry
// for each phase below kBarCount.
constexpr int32_t kBarLevels[12] = {4, 3, 5, 4, 6, 3, 3, 4, 4, 5, 3, 4};
// The speed field's value while the receiver is lost: none a fix can carry.
constexpr double kNoSpeed = -1.0;
constexpr DWORD kFullScreenFlags = SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON;
constexpr uint16_t kArrowCursor = 0x7F00;

// Place of the main frame before TakeScreen enlarges it. It stays all zero until a frame has been
// found, and it is shared by every instance of the tool window.
RECT g_SavedFrameRect{};

// Falls back to 96 dots per inch when the cached value is zero or negative, so that scaling never
// works with a useless resolution.
int32_t DpiX() {
  CacheScreenDpi();
  return g_ScreenDpiX > 0 ? g_ScreenDpiX : 96;
}
int32_t DpiY() {
  CacheScreenDpi();
  return g_ScreenDpiY > 0 ? g_ScreenDpiY : 96;
}
int32_t Sx(int32_t v) { return ScaleDpi(v, DpiX()); }
int32_t Sy(int32_t v) { return ScaleDpi(v, DpiY()); }

// Changes the canvas's own font in place, so it has to run before the text is measured as well as
// before it is drawn; otherwise the size would belong to the font of the previous field.
void SetTextFont(CCanvas* canvas, int32_t height, bool bold) {
  CFont* font = canvas->GetFont();
  font->SetHeight(height);
  font->SetBold(bold);
  font->SetTextColor(static_cast<int32_t>(CNavigationUtilityStatusWnd::kTextColour));
  font->SetAlignment(static_cast<CFont::TAlignment>(9));
}

// Changes the canvas's own pen and leaves it changed. The width is taken as device pixels:
// DrawLines scales it beforehand, DrawBars passes a plain 1.
void SetLinePen(CCanvas* canvas, int32_t width) {
  CPen* pen = canvas->GetPen();
  pen->SetType(1);
  pen->SetStyle(23);
  pen->SetWidth(width);
  pen->SetColor(static_cast<int32_t>(CNavigationUtilityStatusWnd::kTextColour));
}

// The frame pointer comes back as the integer result of a message, hence the cast through
// intptr_t. The answer is null when there is no tool or the message is not handled, so callers
// must check it.
CContainerFrame* MainFrameOf(CAnyObject* tool) {
  int64_t result = 0;
  if (!tool || !tool->RunMessage(qrl::msg::kGetMainFrame, tool, &result)) return nullptr;
  return reinterpret_cast<CContainerFrame*>(static_cast<intptr_t>(result));
}

}  // namespace

// Does nothing if a context is already held, the window has no handle yet or the canvas already
// has a device. In that last case own stays 0, so ReleaseOwnDC will not release a context that was
// not taken here.
void AttachOwnDC(CWindow* window, HDC& own) {
  if (own || !window->GetHandle() || window->GetCanvas()->GetDevice() != 0) return;
  own = ::GetDC(window->GetHandle());
  window->GetCanvas()->AttachToDevice(own, false, false, false);
}

void ReleaseOwnDC(CWindow* window, HDC& own) {
  if (!own) return;
  // The canvas lets go of the context before it is released, or it would keep drawing on a dead
  // handle. A device attached by someone else in the meantime is left alone.
  if (window->GetCanvas()->GetDevice() == own) window->GetCanvas()->AttachToDevice(0, false, false, false);
  if (window->GetHandle()) ::ReleaseDC(window->GetHandle(), own);
  own = 0;
}

// Below 1000 the whole metres are written; from 1000 on, kilometres with two decimals. Thus 999
// gives "999", 1000 gives "1.00" and 1235 gives "1.24". Zero gives "0" here; it is the status
// strip that leaves a zero distance blank.
void FormatRouteDistance(uint32_t metres, CString& number, CString& unit) {
  char text[32];
  if (metres < 1000) {
    std::snprintf(text, sizeof text, "%u", metres);
    unit = qrl::LoadProgramString(kMetresText);
  } else {
    // Rounds to tens of metres, half up: 1234 + 5 = 1239 gives 123, shown as 1.23. The sum is 64
    // bits wide because adding 5 close to the top of uint32_t would wrap around.
    const uint64_t tens = (static_cast<uint64_t>(metres) + 5) / 10;
    std::snprintf(text, sizeof text, "%llu.%02llu", static_cast<unsigned long long>(tens / 100),
                  static_cast<unsigned long long>(tens % 100));
    unit = qrl::LoadProgramString(kKilometresText);
  }
  number = CString(text);
}

// Works from its arguments alone. Each area is derived from edges of the ones before it, so the
// order of the assignments matters. With lengths left unscaled, a 240 by 60 strip gets the picture
// at x 0 to 40, the road at 41 to 240 down to y 20, and the bars at 190 to 240 from y 21 down.
TStatusLayout ComputeStatusLayout(int32_t width, int32_t height, int32_t dpiX, int32_t dpiY) {
  auto sx = [dpiX](int32_t v) { return ScaleDpi(v, dpiX); };
  auto sy = [dpiY](int32_t v) { return ScaleDpi(v, dpiY); };
  TStatusLayout l;
  auto c = [](int32_t v) { return static_cast<TCoord>(v); };
  l.picture = CRect(0, 1, c(sx(40)), c(height));
  const int32_t roadLeft = l.picture.GetMaxX() + sx(1);
  l.road = CRect(c(roadLeft), 0, c(width), c(sy(20)));
  const int32_t lowTop = l.road.GetMaxY() + sy(1);
  l.bars = CRect(c(width - sx(50)), c(lowTop), c(width), c(height));
  // Six tenths of the span between the picture and the bars go to the manoeuvre distance,
  // multiplied first so that little is lost: 149 * 6 / 10 = 89. The remaining 60 pixels are shared
  // by the finish distance above and the speed below.
  l.k = ((l.bars.GetMinX() - roadLeft) * 6) / 10;
  l.maneuver = CRect(c(roadLeft), c(lowTop), c(roadLeft + l.k), c(height));
  l.finish = CRect(l.maneuver.GetMaxX(), l.maneuver.GetMinY(), l.bars.GetMinX(), c(l.maneuver.GetMinY() + sy(18)));
  l.speed = CRect(l.finish.GetMinX(), l.finish.GetMaxY(), l.finish.GetMaxX(), c(height));
  return l;
}

// --- status strip ---

GNX_BEGIN_MESSAGE_MAP(CNavigationUtilityStatusWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_LBUTTONDOWN, kSigMouse, OnLButtonDown)
GNX_END_MESSAGE_MAP()

CNavigationUtilityStatusWnd::CNavigationUtilityStatusWnd() = default;

CNavigationUtilityStatusWnd::~CNavigationUtilityStatusWnd() = default;

// Null when the owner is missing or is of another type. The tool window sets the owner before it
// creates this window, and the callers here test the result.
qrl::CNavigationUtility* CNavigationUtilityStatusWnd::Tool() const {
  return dynamic_cast<qrl::CNavigationUtility*>(GetOwner());
}

// The brush made here is the one OnEraseBkgnd and ClearRect fill with, so it has to exist before
// the first painting.
LRESULT CNavigationUtilityStatusWnd::OnCreate(LPARAM createStruct) {
  AttachOwnDC(this, m_OwnDC);
  m_Brush.Create(CBrush::kSolid, static_cast<int32_t>(kBackground), 0);
  return CWindow::OnCreate(createStruct);
}

// The context is released while the window handle still exists, since ReleaseOwnDC needs that
// handle to give it back.
void CNavigationUtilityStatusWnd::OnDestroy() {
  ReleaseOwnDC(this, m_OwnDC);
  CWindow::OnDestroy();
}

// A size without width or height is ignored and the previous areas are kept. Until a first real
// size arrives the areas are empty, and Update and UpdateSpeed return early on that.
void CNavigationUtilityStatusWnd::OnSize(WPARAM, uint32_t cx, uint32_t cy) {
  if (cx < 1 || cy < 1) return;
  const TStatusLayout l = ComputeStatusLayout(static_cast<int32_t>(cx), static_cast<int32_t>(cy), DpiX(), DpiY());
  m_PictureArea = l.picture;
  m_RoadArea = l.road;
  m_BarArea = l.bars;
  m_ManeuverArea = l.maneuver;
  m_FinishArea = l.finish;
  m_SpeedArea = l.speed;
  Refresh(true, static_cast<CRect*>(nullptr));
}

void CNavigationUtilityStatusWnd::OnLButtonDown(WPARAM, CPoint) {
  if (qrl::CNavigationUtility* tool = Tool()) tool->ShowMenu();
}

// Paints the whole strip, with the lines before the texts. The fields are updated without force
// because the background has just been filled; they still draw their texts, as an unchanged value
// skips the clearing but not the drawing.
bool CNavigationUtilityStatusWnd::OnEraseBkgnd(CCanvas* canvas) {
  if (!canvas) return true;
  CRect client;
  GetClientRect(&client);
  canvas->FillRect(client, &m_Brush);
  DrawLines(canvas);
  Update(canvas, false);
  UpdateSpeed(canvas, false);
  return true;
}

// Draws the frame's top and two sides and the separators from the areas last set by OnSize.
// ClearRect calls it too, so it must not clear or draw any field itself.
void CNavigationUtilityStatusWnd::DrawLines(CCanvas* canvas) {
  CRect client;
  GetClientRect(&client);
  SetLinePen(canvas, Sy(1));
  const int32_t right = client.GetMaxX() - 1, bottom = client.GetMaxY();
  canvas->MoveTo(1, 1);
  canvas->LineTo(right, 1);
  canvas->LineTo(right, bottom);
  canvas->MoveTo(1, 1);
  canvas->LineTo(1, bottom);
  canvas->Line(m_PictureArea.GetMaxX(), m_PictureArea.GetMinY(), m_PictureArea.GetMaxX(), m_PictureArea.GetMaxY());
  canvas->Line(m_RoadArea.GetMinX(), m_RoadArea.GetMaxY(), m_RoadArea.GetMaxX(), m_RoadArea.GetMaxY());
  canvas->Line(m_ManeuverArea.GetMaxX(), m_ManeuverArea.GetMinY(), m_ManeuverArea.GetMaxX(),
               m_ManeuverArea.GetMaxY());
  canvas->Line(m_FinishArea.GetMinX(), m_FinishArea.GetMaxY(), m_FinishArea.GetMaxX(), m_FinishArea.GetMaxY());
  canvas->Line(m_BarArea.GetMinX(), m_BarArea.GetMinY(), m_BarArea.GetMinX(), m_BarArea.GetMaxY());
}

// Afterwards the rectangle is empty, so a second call without new text in between does nothing.
// The canvas's pen is left as DrawLines set it.
void CNavigationUtilityStatusWnd::ClearRect(CCanvas* canvas, CRect& rect) {
  if (!rect.IsEmpty()) {
    canvas->FillRect(rect, &m_Brush);
    // A text wider than its area (a speed in km/год) lay over the lines beside it:
    // cleared, it took them along.
    DrawLines(canvas);
  }
  rect = CRect();
}

// Centres the text in its area and records where it really lay in textRect for the next clearing.
// A text 80 wide in an area 60 wide starts (60 - 80) / 2 = -10 from the area's left edge, and the
// recorded rectangle covers that overhang too.
void CNavigationUtilityStatusWnd::DrawField(CCanvas* canvas, const CRect& area, CRect& textRect, const CString& text,
                                            bool clear, int32_t height, bool bold) {
  // The clearing precedes the test for an empty text, so a value that has become blank still wipes
  // its old text.
  if (clear) ClearRect(canvas, textRect);
  if (text.IsEmpty()) return;
  SetTextFont(canvas, height, bold);
  CString measured(text);
  int32_t w = 0, h = 0;
  canvas->GetTextSize(&measured, w, h);
  const int32_t x = area.GetMinX() + (area.GetWidth() - w) / 2;
  const int32_t y = area.GetMinY() + (area.GetHeight() - h) / 2;
  canvas->OutText(&measured, x, y);
  textRect = CRect(static_cast<TCoord>(x), static_cast<TCoord>(y), static_cast<TCoord>(x + w),
                   static_cast<TCoord>(y + h));
}

// Refreshes everything but the speed, which UpdateSpeed handles. A null canvas means the window's
// own. With force, the old texts are cleared even if their values are unchanged; each call also
// moves the bar graph on by a phase while the receiver is there.
void CNavigationUtilityStatusWnd::Update(CCanvas* canvas, bool force) {
  qrl::CNavigationUtility* tool = Tool();
  if (!tool || !IsValidWindow() || m_RoadArea.IsEmpty()) return;
  if (!canvas) canvas = GetCanvas();
  DrawPicture(canvas, force);

  // The road name: a name too wide for its area starts at its left edge and is
  // shortened to end in "…" there, never cut mid-letter by the strip's frame.
  const CString& road = tool->GetNextRoadName();
  // The comparison has to come before m_LastRoad is overwritten. An unchanged name is drawn again
  // over itself without being cleared.
  const bool roadChanged = force || !road.IsEqual(m_LastRoad, true);
  if (roadChanged) ClearRect(canvas, m_RoadTextRect);
  m_LastRoad = road;
  if (!road.IsEmpty()) {
    SetTextFont(canvas, 9, true);
    CString measured(road);
    int32_t w = 0, h = 0;
    canvas->GetTextSize(&measured, w, h);
    const int32_t room = m_RoadArea.GetWidth() - 2 * Sx(1);
    // Shortening measures on the device context, so a canvas without one keeps the full name.
    const bool shortened = w > room && canvas->GetDevice();
    if (shortened) {
      measured.SetBuffer(FitText(canvas->GetDevice(), road.GetBuffer(), road.GetLength(), room).c_str());
      canvas->GetTextSize(&measured, w, h);
    }
    int32_t x = m_RoadArea.GetMinX() + (m_RoadArea.GetWidth() - w) / 2;
    // Besides shortened names, this catches one that fits so tightly that centring would put it on
    // or before the area's left edge.
    if (shortened || x <= m_RoadArea.GetMinX()) x = m_RoadArea.GetMinX() + Sx(1);
    const int32_t y = m_RoadArea.GetMinY() + (m_RoadArea.GetHeight() - h) / 2;
    canvas->OutText(&measured, x, y);
    // The recorded right edge is capped inside the road area, so clearing an overlong name later
    // does not reach past the strip's frame.
    int32_t right = x + w;
    if (right > m_RoadArea.GetMaxX() - Sx(1)) right = m_RoadArea.GetMaxX() - Sx(1);
    m_RoadTextRect = CRect(static_cast<TCoord>(x), static_cast<TCoord>(y), static_cast<TCoord>(right),
                           static_cast<TCoord>(y + h));
  }

  // A distance of zero becomes an empty text: DrawField then wipes the old number and draws
  // nothing in its place.
  auto distanceText = [](uint32_t metres) {
    CString text;
    if (metres == 0) return text;
    CString number, unit;
    FormatRouteDistance(metres, number, unit);
    text = number;
    text += u" ";
    text += unit;
    return text;
  };
  const uint32_t maneuver = tool->GetDistanceToManeuver();
  DrawField(canvas, m_ManeuverArea, m_ManeuverTextRect, distanceText(maneuver), force || maneuver != m_LastManeuver,
            12, true);
  // Stored after DrawField has been told whether the value changed; stored earlier, the old number
  // would never be cleared.
  m_LastManeuver = maneuver;
  const uint32_t finish = tool->GetDistanceToFinish();
  DrawField(canvas, m_FinishArea, m_FinishTextRect, distanceText(finish), force || finish != m_LastFinish, 8,
            false);
  m_LastFinish = finish;
  // Takes two rows off the bottom of the rectangle to be cleared next time, as the speed field
  // begins directly beneath this area. DrawField sets the rectangle anew with each text it draws,
  // so the cut does not add up over repeated calls.
  if (!m_FinishTextRect.IsEmpty()) m_FinishTextRect.SetMaxY(static_cast<TCoord>(m_FinishTextRect.GetMaxY() - 2));
  DrawBars(canvas);
}

// Chooses among three sources in order: a lost receiver blanks the field, then the fix's own
// speed, then the average speed. Without a GPS tool the speed is 0 and the text stays empty.
void CNavigationUtilityStatusWnd::UpdateSpeed(CCanvas* canvas, bool force) {
  qrl::CNavigationUtility* tool = Tool();
  if (!tool || !IsValidWindow() || m_SpeedArea.IsEmpty()) return;
  if (!canvas) canvas = GetCanvas();
  qrl::CGpsUtility* gps = tool->GetGpsUtility();
  double speed = 0.0;
  CString text;
  if (tool->IsReceiverLost()) {
    // Without the receiver the last fix's speed is not the car's: the field is cleared.
    speed = kNoSpeed;
  } else if (gps) {
    // The receiver's own speed whenever the fix carries one: 0 at a light reads 0,
    // never the speed the jittering positions would give.
    if (gps->HasFixSpeed()) {
      speed = gps->GetFixSpeed();
      gps->GetDisplayOptions().FormatSpeed(speed, text);
    } else {
      speed = gps->GetAverageSpeed();
      // Metres per second to kilometres per hour, cut to a whole number: 13.9 gives 50.04 and
      // shows 50, while 0.2 gives 0.72, becomes 0 and leaves the field blank.
      const auto kmh = static_cast<int64_t>(speed * 3600.0 / 1000.0);
      // A computed 0 is none: the average is emptied below 1 m/s.
      if (kmh != 0) {
        char number[32];
        std::snprintf(number, sizeof number, "%lld ", static_cast<long long>(kmh));
        text = CString(number);
        text += qrl::LoadProgramString(kKmPerHourText);
      }
    }
  }
  // The clearing depends on the speed, not on the text. That is why a lost receiver has a value of
  // its own: going from a shown 0 to a blank field would otherwise look like no change, and the 0
  // would stay.
  DrawField(canvas, m_SpeedArea, m_SpeedTextRect, text, force || speed != m_LastSpeed, 8, false);
  m_LastSpeed = speed;
}

void CNavigationUtilityStatusWnd::DrawPicture(CCanvas* canvas, bool force) {
  qrl::CNavigationUtility* tool = Tool();
  const uint32_t id = tool ? tool->GetManeuverBitmapId() : 0;
  // The old picture is wiped when another one or none follows. With no picture before, there is
  // nothing to wipe unless force asks for it.
  if (force || (m_LastPicture != 0 && id != m_LastPicture)) ClearRect(canvas, m_PictureRect);
  m_LastPicture = id;
  if (id == 0) return;
  CBitmap picture;
  // The bitmap is loaded from the resources at each call and lives only for this drawing. If
  // loading fails the area simply stays without a picture.
  if (!picture.Create(static_cast<uint32_t>(qrl::GetResourceInstance()), static_cast<int32_t>(id))) return;
  int32_t w = 0, h = 0;
  picture.GetSize(w, h);
  const int32_t x = Sx(2), y = Sy(2);
  // The picture is stretched to the area less its margins. Unscaled, an area 40 wide gives x = 2
  // and width 37, so the picture ends at 39, just short of the separator at 40.
  const int32_t width = m_PictureArea.GetWidth() - Sx(3), height = m_PictureArea.GetHeight() - Sy(2);
  picture.Transparent(canvas, x, y, width, height, 0, 0, w, h, picture.GetBitmapMaskColor());
  m_PictureRect = CRect(static_cast<TCoord>(x), static_cast<TCoord>(y), static_cast<TCoord>(x + width),
                        static_cast<TCoord>(y + height));
}

void CNavigationUtilityStatusWnd::DrawBars(CCanvas* canvas) {
  // Without the receiver no bar is lit, and the graph stands still until it is back.
  qrl::CNavigationUtility* tool = Tool();
  const bool signal = !tool || !tool->IsReceiverLost();
  // The phase moves on before it is used and wraps to 0 at kBarCount, which keeps the table index
  // in range.
  if (signal) m_BarPhase = (m_BarPhase + 1) % kBarCount;
  const int32_t level = signal ? kBarLevels[m_BarPhase] : 0;
  const int32_t barWidth = Sx(3);
  // The 36 is twelve bars of width 3, centred in the area: unscaled, an area 50 wide leaves 7
  // pixels on the left.
  const int32_t left = m_BarArea.GetMinX() + (m_BarArea.GetWidth() - Sx(36)) / 2;
  const int32_t bottom = m_BarArea.GetMaxY() - Sy(1);
  // Height added from one bar to the next, cut to whole pixels. Unscaled, an area 39 high gives
  // (39 - 4) / 12 = 2, so the first bar is 2 high and the twelfth 24.
  const int32_t step = (m_BarArea.GetHeight() - Sx(4)) / 12;
  SetLinePen(canvas, 1);
  CBrush lit, dark;
  lit.Create(CBrush::kSolid, static_cast<int32_t>(kTextColour), 0);
  dark.Create(CBrush::kSolid, static_cast<int32_t>(kBackground), 0);
  for (int32_t i = 1; i <= static_cast<int32_t>(kBarCount); ++i) {
    const int32_t x = left + (i - 1) * barWidth;
    const int32_t top = bottom - i * step;
    // Unlit bars are filled with the background colour as well, which erases those lit in the
    // previous phase without a separate clearing. At level 0 no bar is lit, as counting starts at
    // 1.
    canvas->FillRect(x, top, x + barWidth, bottom, i <= level ? &lit : &dark);
    canvas->MoveTo(x, top);
    canvas->LineTo(x + barWidth, top);
    canvas->LineTo(x + barWidth, bottom);
    canvas->LineTo(x, bottom);
    canvas->LineTo(x, top);
  }
}

// --- guidance map ---

GNX_BEGIN_MESSAGE_MAP(CNavigationUtilityMapperWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_LBUTTONDOWN, kSigMouse, OnLButtonDown)
GNX_END_MESSAGE_MAP()

CNavigationUtilityMapperWnd::CNavigationUtilityMapperWnd() = default;

// Covers a renderer that is still there when the object goes. After OnDestroy the pointer is
// already empty and this does nothing.
CNavigationUtilityMapperWnd::~CNavigationUtilityMapperWnd() {
  if (m_Mapper) m_Mapper->DeInitialize();
  m_Mapper.Remove();
}

qrl::CNavigationUtility* CNavigationUtilityMapperWnd::Tool() const {
  return dynamic_cast<qrl::CNavigationUtility*>(GetOwner());
}

LRESULT CNavigationUtilityMapperWnd::OnCreate(LPARAM createStruct) {
  AttachOwnDC(this, m_OwnDC);
  // Below 130 dots per inch the small marker is used, from 130 on the large one. The bitmap is
  // loaded once here and drawn by DrawMarker.
  m_MarkerId = DpiX() < 130 ? kSmallMarker : kLargeMarker;
  m_Marker.Create(static_cast<uint32_t>(qrl::GetResourceInstance()), static_cast<int32_t>(m_MarkerId));
  return CWindow::OnCreate(createStruct);
}

void CNavigationUtilityMapperWnd::OnDestroy() {
  // The renderer goes with the window it draws on.
  if (m_Mapper) m_Mapper->DeInitialize();
  m_Mapper.Remove();
  // Has to follow the renderer's removal: the renderer was initialised with this window's canvas,
  // which draws on this context.
  ReleaseOwnDC(this, m_OwnDC);
  CWindow::OnDestroy();
}

// Makes the renderer for the given size, replacing an earlier one. Without a tool or map view it
// returns at once, leaving the window as it was.
void CNavigationUtilityMapperWnd::InitMapper(int32_t width, int32_t height) {
  qrl::CNavigationUtility* tool = Tool();
  CMapView* view = tool ? tool->GetMapView() : nullptr;
  if (!view) return;
  // A map view with sub-views shows its own layers through the one of its own name.
  if (CArray<CMapView>* subs = view->GetSubMapViews().Get()) {
    for (uint32_t i = 0; i < subs->GetCount(); ++i) {
      CMapView* sub = subs->GetAt(i);
      if (sub && sub->GetName().IsEqual(view->GetName(), true)) {
        view = sub;
        break;
      }
    }
  }
  if (m_Mapper) m_Mapper->DeInitialize();
  m_Mapper.Remove();
  qrl::CGpsUtility* gps = tool->GetGpsUtility();
  // Map mode 3 gets the projective renderer; other modes, or a missing GPS tool, get the plain
  // one. The mode is read at this point, when the renderer is made.
  if (gps && gps->GetMapMode() == 3)
    m_Mapper = CPtr<CMapper>(new CProjectiveMapper);
  else
    m_Mapper = CPtr<CMapper>(new CMapper);
  const TSize size(width, height);
  // Automatic labels: without the placer a street's name stands at the middle of its
  // whole extent, which in the close view of guidance lies far off the window, so a
  // driver would see no street named.
  m_Mapper->Initialize(view, GetCanvas(), this, size, size, true);
  if (CScaler* scaler = GetCanvas()->GetScaler()) scaler->SetMaxScale(scaler->GetMaxScale() * 2);
  // The cursor is named by number: the pointer carries the resource id itself and must not be
  // followed as an address.
  m_Mapper->SetCursorID(reinterpret_cast<uint16_t*>(static_cast<uintptr_t>(kArrowCursor)));
  m_Mapper->SetMode(CMapper::kNone);
  // The window may already have its size (then no resize follows): the vehicle's place
  // is the one the renderer was made for.
  SetMarkerPlace(width, height);
}

// Until InitMapper has made a renderer there is nothing to paint, and false reports that.
bool CNavigationUtilityMapperWnd::OnDraw(CCanvas* canvas) {
  if (!m_Mapper) return false;
  m_Mapper->DoPaint(canvas, nullptr);
  return true;
}

// Places the marker at half the width and three quarters of the way down, leaving more of the map
// above it than below: 240 by 280 gives 120 and 280 - 70 = 210.
void CNavigationUtilityMapperWnd::SetMarkerPlace(int32_t width, int32_t height) {
  m_MarkerX = width / 2;
  m_MarkerY = height - height / 4;
}

void CNavigationUtilityMapperWnd::OnSize(WPARAM, uint32_t cx, uint32_t cy) {
  // Sizes that arrive before the renderer exists can be dropped, because InitMapper is given its
  // size directly and sets the marker's place itself.
  if (!m_Mapper) return;
  // The renderer takes the client area's last pixel, not its size.
  m_Mapper->DoResize(0, 0, static_cast<int32_t>(cx) - 1, static_cast<int32_t>(cy) - 1, 0);
  SetMarkerPlace(static_cast<int32_t>(cx), static_cast<int32_t>(cy));
}

void CNavigationUtilityMapperWnd::OnLButtonDown(WPARAM, CPoint) {
  if (qrl::CNavigationUtility* tool = Tool()) tool->ShowMenu();
}

// Handles the renderer's messages before the message map sees them; all other codes go on to
// CWindow. Canvas and rectangle pointers travel as integers in the message's parameters.
bool CNavigationUtilityMapperWnd::DoMessage(CMessage* message) {
  switch (message->GetCode()) {
    case CMapper::kMsgDrawData:
      DrawCorridor(nullptr);
      return true;
    case CMapper::kMsgKeepClear: {
      // The route ahead and the car lie under no street's name.
      auto* canvas = reinterpret_cast<CCanvas*>(static_cast<intptr_t>(message->GetParam1()));
      if (!canvas) return true;
      // Data layers, corridor and marker are painted onto the canvas that came with the message,
      // not onto the map's own, so the renderer can tell which places are taken.
      qrl::PaintDataLayers(m_Mapper ? m_Mapper->GetMapView() : nullptr, canvas,
                           reinterpret_cast<CRect*>(static_cast<intptr_t>(message->GetParam2())));
      DrawCorridor(canvas);
      DrawMarker(canvas);
      return true;
    }
    case CMapper::kMsgSignData:
      DrawMarker(reinterpret_cast<CCanvas*>(static_cast<intptr_t>(message->GetParam1())));
      return true;
    case CMapper::kMsgMouseDown:
      CaptureMouse();
      return true;
    case CMapper::kMsgMouseUp:
      ReleaseMouse();
      return true;
    default:
      return CWindow::DoMessage(message);
  }
}

// A null canvas means the renderer's own. Nothing is drawn while there is no corridor or no
// renderer. The pen and brush settings stay on the canvas afterwards.
void CNavigationUtilityMapperWnd::DrawCorridor(CCanvas* canvas) {
  qrl::CNavigationUtility* tool = Tool();
  CGeoType* corridor = tool ? tool->GetCorridor() : nullptr;
  if (!corridor || !m_Mapper || !m_Mapper->GetCanvas()) return;
  if (!canvas) canvas = m_Mapper->GetCanvas();
  canvas->GetPen()->SetType(0);
  canvas->GetBrush()->SetType(CBrush::kSolid);
  canvas->GetBrush()->SetColor(static_cast<int32_t>(kCorridorColour));
  TDrawParams params;
  corridor->DoPaint(canvas, &params);
}

void CNavigationUtilityMapperWnd::DrawMarker(CCanvas* canvas) {
  // Coordinates below 1 mean that no place has been set yet; a marker bitmap that failed to load
  // is skipped too.
  if (m_MarkerX < 1 || m_MarkerY < 1 || !m_Marker.GetHandle()) return;
  if (!canvas) canvas = m_Mapper ? m_Mapper->GetCanvas() : GetCanvas();
  if (!canvas) return;
  int32_t w = 0, h = 0;
  m_Marker.GetSize(w, h);
  if (h < 2) return;
  // The marker is centred across m_MarkerX, with its top edge at m_MarkerY. Copying starts at the
  // bitmap's second row, so its first row is not shown; both heights are h - 1, which avoids
  // stretching. This is why a bitmap less than 2 high is refused above.
  m_Marker.Transparent(canvas, m_MarkerX - w / 2, m_MarkerY, w, h - 1, 0, 1, w, h - 1, m_Marker.GetBitmapMaskColor());
}

// --- the tool window ---

GNX_BEGIN_MESSAGE_MAP(CNavigationUtilityWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
GNX_END_MESSAGE_MAP()

CNavigationUtilityWnd::CNavigationUtilityWnd() = default;

// The timer is registered with this object, so it must be stopped before the object goes, even if
// DestroyWindow was not called.
CNavigationUtilityWnd::~CNavigationUtilityWnd() { gnxsys::CTimer::Stop(this); }

const RECT& CNavigationUtilityWnd::SavedFrameRect() { return g_SavedFrameRect; }

// One column: the map takes the height left over by the strip, which has a fixed scaled height.
// The table is refilled at each call, but the returned pointer refers to one static array shared
// by all instances.
const TWinrect* CNavigationUtilityWnd::GetLayoutMap() {
  using namespace layout;
  static TWinrect map[5];
  const TWinrect records[5] = {Column(), Rest(kMapId), Fixed(kStatusId, Sy(kStripHeight)), End(), Last()};
  std::copy(std::begin(records), std::end(records), map);
  return map;
}

// The owners are set before the children are created, because creating a window already sends it
// messages, and the handlers reach the tool through the owner.
LRESULT CNavigationUtilityWnd::OnCreate(LPARAM createStruct) {
  m_Map.SetOwner(GetOwner());
  m_Status.SetOwner(GetOwner());
  m_Map.Create(nullptr, nullptr, this, kMapId, kChildWindow, kNoBorder);
  m_Status.Create(nullptr, nullptr, this, kStatusId, kChildWindow, kNoBorder);
  Refresh(true, static_cast<CRect*>(nullptr));
  // Taking over the screen is put off to a timer, so it happens after the creation has finished.
  // Until then the map window has no renderer.
  gnxsys::CTimer::Run(this, kTakeScreenMs);
  return CWindow::OnCreate(createStruct);
}

// The timer goes first, so no tick can start TakeScreen during the teardown. The children follow
// while their parent still exists, and each releases its own device context.
void CNavigationUtilityWnd::DestroyWindow() {
  gnxsys::CTimer::Stop(this);
  for (CWindow* child : {static_cast<CWindow*>(&m_Map), static_cast<CWindow*>(&m_Status)})
    if (child->IsValidWindow()) child->DestroyWindow();
  CWindow::DestroyWindow();
}

// Passes the repaint on to the map; the strip paints itself when its background is erased.
bool CNavigationUtilityWnd::OnDraw(CCanvas*) {
  if (m_Map.IsValidWindow()) m_Map.Refresh(true, static_cast<CRect*>(nullptr));
  return true;
}

void CNavigationUtilityWnd::OnTimer(uint32_t) {
  // Makes the repeating timer fire once: a second tick would rebuild the renderer and save the
  // already enlarged frame's rectangle.
  gnxsys::CTimer::Stop(this);
  TakeScreen();
}

// Enlarges the main frame and then this window to the full screen, building the map's renderer in
// between. Without a main frame the first part is skipped, but the map is still set up and the
// window moved.
void CNavigationUtilityWnd::TakeScreen() {
  const HDC screen = ::GetDC(0);
  const int32_t width = screen ? ::GetDeviceCaps(screen, HORZRES) : 0;
  const int32_t height = screen ? ::GetDeviceCaps(screen, VERTRES) : 0;
  if (screen) ::ReleaseDC(0, screen);
  auto* tool = dynamic_cast<qrl::CNavigationUtility*>(GetOwner());
  if (CContainerFrame* frame = MainFrameOf(tool); frame && frame->GetHandle()) {
    ::GetWindowRect(frame->GetHandle(), &g_SavedFrameRect);
    // Must be read and handed over before the frame is moved, or the full-screen rectangle would
    // be saved as the one to go back to.
    if (tool) tool->SaveFrameRect(g_SavedFrameRect);
    frame->RemoveUtilityToolBar();
    ::SHFullScreen(frame->GetHandle(), kFullScreenFlags);
    frame->Move(0, 0, width, height, true);
  }
  // The renderer gets the screen less the strip, the size the layout leaves to the map. It is made
  // before the move so that a resize caused by the move already finds it.
  m_Map.InitMapper(width, height - Sy(kStripHeight));
  Move(0, 0, width, height, true);
}

}  // namespace gnx
