// Map navigation: the mouse modes and gestures, the wheel, zoom steps, pixel scrolling
// with the uncovered strips drawn alone, pages, scroll-bar positions, centring, the
// base scale, one level of history, resizes and the scroll ranges reported to the
// owner. The view is the window canvas's scaler.
#include <cmath>
#include <cstdlib>

#include "gnxgeo/mapper.h"
#include "gnxgeo/text_label_position.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/region.h"
#include "platform/focus.h"
#include "platform/icons.h"

namespace gnx {

namespace {

// Turns mouse input and navigation commands into changes of the window scaler's view, then brings
// the picture and the owner's scroll ranges after it. A press sets m_Step, moves draw a rubber
// band or shift the picture without touching the view, and the release applies the result. Methods
// that keep history store the old view for PrevFragment before they move the scaler. UpdateScrolls
// then tells the owner the ranges and redraws if asked, while Scroll saves work by moving the
// pixels of the memory image and drawing just the uncovered strips.
constexpr int32_t kTapPixels = 6;      // a press and release closer than this is a tap
constexpr int32_t kTapMapUnits = 6;    // a box smaller than this is a tap too
constexpr int32_t kZoomDivisor = 8;    // one step: an eighth off each side
constexpr int32_t kStripMargin = 3;    // pixels and map units around a scroll strip
constexpr int32_t kPanGrain = 8;       // a pan drag moves in multiples of this
constexpr uint16_t kArrowCursor = 32512;

// v rounded toward zero to a multiple of the pan grain, so that a clamped offset
// never passes the map's edge.
int32_t ToGrain(int32_t v) { return v >= 0 ? v / kPanGrain * kPanGrain : -(-v / kPanGrain * kPanGrain); }

void ShowCursor(uint16_t id) { SetCursor(LoadCursorW(0, MAKEINTRESOURCEW(id))); }

int32_t Quarter(int32_t length) { return static_cast<int32_t>(std::lround(length / 4.0)); }

}  // namespace

bool CMapper::SetMode(TMode mode) {
  if (mode != m_Mode) {
    // Has to run before the mode changes, since it decides by the old mode whether a rubber band
    // needs clearing. Setting the same mode again leaves a drag going.
    ClearToolResource();
    m_Mode = mode;
  }
  return true;
}

void CMapper::ClearToolResource() {
  if (m_Mode != kZoomIn && m_Mode != kZoomOut && m_Mode != kRectangle) return;
  // A second XOR with the same corners takes the band off; done when none is drawn it would paint
  // one, so m_IsDrawn must match what is on the screen.
  if (m_IsDrawn && m_Canvas) {
    m_Canvas->XorRectangle(TLongPoint(m_StartPointX, m_StartPointY), TLongPoint(m_EndPointX, m_EndPointY), false,
                           false);
    m_IsDrawn = false;
  }
  m_Step = 0;
}

void CMapper::StoreFragment() {
  // One level deep: each call overwrites the view stored before, so it must come ahead of the
  // change it is to undo.
  if (m_Canvas && m_Canvas->HasScaler()) m_PrevFragment.ApplyScaler(m_Canvas->GetScaler());
}

// --- mouse ---

bool CMapper::DoMouseDown(int32_t x, int32_t y, int32_t) {
  int32_t mapX = x, mapY = y;
  if (m_Canvas && m_Canvas->HasScaler()) m_Canvas->GetScaler()->ScreenToMapL(mapX, mapY);
  switch (m_Mode) {
    case kZoomIn:
    case kZoomOut:
      if (m_Step == 0) {
        m_StartPointX = x, m_StartPointY = y;
        m_Step = 1;
      }
      break;
    case kPan:
      m_StartPointX = m_EndPointX = x;
      m_StartPointY = m_EndPointY = y;
      m_ptDeltaX = m_ptDeltaY = 0;
      ShowCursor(m_CursorID);
      m_Step = 1;
      break;
    case kRectangle:
      if (m_Step == 0) {
        if (m_IsDrawn && m_Canvas) {
          m_Canvas->XorRectangle(TLongPoint(m_StartPointX, m_StartPointY), TLongPoint(m_EndPointX, m_EndPointY), true,
                                 true);
          m_IsDrawn = false;
        }
        m_StartPointX = mapX, m_StartPointY = mapY;
        m_Step = 1;
      } else {
        ClearToolResource();
      }
      break;
    default:
      break;
  }
  Notify(kMsgMouseDown);
  return true;
}

bool CMapper::DoMouseMove(int32_t x, int32_t y, int32_t) {
  if ((m_Mode == kZoomIn || m_Mode == kZoomOut || m_Mode == kRectangle) && m_Step == 1 && m_Canvas) {
    const bool dashed = m_Mode == kRectangle;
    if (m_IsDrawn)
      m_Canvas->XorRectangle(TLongPoint(m_StartPointX, m_StartPointY), TLongPoint(m_EndPointX, m_EndPointY), dashed,
                             false);
    m_EndPointX = x, m_EndPointY = y;
    m_Canvas->XorRectangle(TLongPoint(m_StartPointX, m_StartPointY), TLongPoint(m_EndPointX, m_EndPointY), dashed,
                           false);
    m_IsDrawn = true;
  } else if (m_Mode == kPan && m_Step >= 1) {
    const int32_t dx = x - m_EndPointX, dy = y - m_EndPointY;
    if (dx == 0 && dy == 0) return true;
    m_EndPointX += dx, m_EndPointY += dy;
    m_ptDeltaX += dx, m_ptDeltaY += dy;
    // Takes the running offset by reference and writes the held one back, so DoMouseUp scrolls by
    // the limited amount and not by the raw mouse travel.
    TrackImage(m_ptDeltaX, m_ptDeltaY);
  }
  return true;
}

bool CMapper::DoMouseUp(int32_t x, int32_t y, int32_t) {
  if ((m_Mode == kZoomIn || m_Mode == kZoomOut) && m_Step == 1 && m_Canvas && m_Canvas->HasScaler()) {
    const bool zoomIn = m_Mode == kZoomIn;
    StoreFragment();
    ClearToolResource();
    if (std::abs(m_StartPointX - x) < kTapPixels && std::abs(m_StartPointY - y) < kTapPixels) {
      Zoom(zoomIn, kZoomDivisor);
    } else {
      CScaler* scaler = m_Canvas->GetScaler();
      int32_t x1 = m_StartPointX, y1 = m_StartPointY, x2 = m_EndPointX, y2 = m_EndPointY;
      scaler->ScreenToMapL(x1, y1);
      scaler->ScreenToMapL(x2, y2);
      if (std::abs(x1 - x2) < kTapMapUnits && std::abs(y1 - y2) < kTapMapUnits) {
        Zoom(zoomIn, kZoomDivisor);
      } else {
        scaler->Zoom(x1, y1, x2, y2, zoomIn);
        UpdateScrolls(true, true, true);
      }
    }
  } else if (m_Mode == kPan && m_Step >= 1) {
    StoreFragment();
    // Dragging the picture right moves the view left, so x changes sign. For y, Scroll already
    // takes positive as the view moving up, which is what a downward drag means.
    m_ptDeltaX = -m_ptDeltaX;
    Scroll(m_ptDeltaX, m_ptDeltaY, true);
    m_Step = 0;
    ShowCursor(kArrowCursor);
  }
  Notify(kMsgMouseUp);
  return true;
}

// Control zooms, in for a negative delta; Shift scrolls sideways; otherwise the view goes up or
// down, by a quarter of the window. In one of 800 by 600, a negative delta with Shift goes 200
// pixels right, a positive one alone 150 up.
bool CMapper::DoMouseWheel(int32_t delta, int32_t keys, int32_t, int32_t) {
  if (!m_Canvas || !m_Canvas->HasScaler()) return true;
  int32_t width = 0, height = 0;
  m_Canvas->GetScaler()->GetScreenSize(width, height);
  if (keys & kControlKey)
    Zoom(delta < 0, kZoomDivisor);
  else if (keys & kShiftKey)
    Scroll(delta < 0 ? Quarter(width) : -Quarter(width), 0, true);
  else
    Scroll(0, delta <= 0 ? -Quarter(height) : Quarter(height), true);
  return true;
}

// --- view changes ---

void CMapper::Zoom(bool zoomIn, int32_t divisor) {
  if (!m_Canvas || !m_Canvas->HasScaler() || divisor == 0) return;
  CScaler* scaler = m_Canvas->GetScaler();
  bool changed = false;
  if (m_Mode == kRectangle) {
    changed = scaler->Zoom(m_StartPointX, m_StartPointY, m_EndPointX, m_EndPointY, zoomIn);
  } else {
    const TLongRect box = scaler->GetVisibleBox();
    // With divisor 8, a box from 0 to 8000 loses 1000 at each end and leaves 1000 to 7000; the
    // same inner box serves zooming out, told apart by zoomIn. Storing the old view is left to the
    // caller, as in DoMouseUp.
    const int32_t dx = box.GetWidth() / divisor, dy = box.GetHeight() / divisor;
    changed = scaler->Zoom(box.MinX + dx, box.MinY + dy, box.MaxX - dx, box.MaxY - dy, zoomIn);
  }
  if (changed) UpdateScrolls(true, true, true);
}

// Positive dx moves the view right, positive dy up. Pass save as false only after storing the
// fragment and moving the scaler, as ScrollPage does; with true the view would move a second time.
bool CMapper::Scroll(int32_t dx, int32_t dy, bool save) {
  if (!m_Canvas || !m_Canvas->HasScaler()) return false;
  CScaler* scaler = m_Canvas->GetScaler();
  int32_t width = 0, height = 0;
  scaler->GetScreenSize(width, height);
  // 1. A turned view moves its centre instead of its pixels.
  if ((dx != 0 || dy != 0) && scaler->GetRotationAngle() != 0.0) {
    // The new centre is the middle pixel shifted by the amounts; dy is taken off because screen y
    // grows downward. In 800 by 600, a dx of 200 alone gives 600, 300.
    int32_t x = width / 2 + dx, y = height / 2 - dy;
    scaler->ScreenToMapEx(x, y);
    CenterMap(x, y, true);
    return true;
  }
  // 2. The scaler clamps the amounts to the map.
  if (save) {
    StoreFragment();
    scaler->Scroll(m_Canvas, dx, dy);
  }
  // 3. The picture moves opposite to the view horizontally (screen y already points
  // down).
  dx = -dx;
  if (dx == 0 && dy == 0) return false;
  // 5. The image's pixels move.
  TLongRect area(0, 0, width + kStripMargin, height + kStripMargin);
  m_MemCanvas.Scroll(dx, 0, area);
  m_MemCanvas.Scroll(0, dy, area);
  // 6. The uncovered strips are drawn into the image.
  const TLongRect view = scaler->GetVisibleBox();
  TLongRect strip = view;
  if (dx != 0) {
    // dx now belongs to the picture: below zero it went left and bared the right edge. The length
    // from ScreenToMap is negative then, so it is measured back from MaxX.
    if (dx < 0)
      strip.MinX = strip.MaxX + scaler->ScreenToMap(dx - kStripMargin);
    else
      strip.MaxX = strip.MinX + scaler->ScreenToMap(dx + kStripMargin);
    strip.Inflate(kStripMargin);
    FlashBitmap(&strip, nullptr);
    strip = view;
    // When both directions move, the corner was drawn with the first strip, so the second one
    // leaves that column out.
    if (dy != 0) {
      if (dx < 0)
        strip.MaxX = view.MaxX + scaler->ScreenToMap(dx - kStripMargin);
      else
        strip.MinX = view.MinX + scaler->ScreenToMap(dx + kStripMargin);
    }
  }
  if (dy != 0) {
    if (dy > 0)
      strip.MinY = strip.MaxY - scaler->ScreenToMap(dy + kStripMargin);
    else
      strip.MaxY = strip.MinY - scaler->ScreenToMap(dy - kStripMargin);
    strip.Inflate(kStripMargin);
    FlashBitmap(&strip, nullptr);
  }
  // 7-9.
  SetImageRect(scaler->GetVisibleBox());
  Redraw(nullptr, false);
  UpdateScrolls(true, true, false);
  return true;
}

void CMapper::TrackImage(int32_t& dx, int32_t& dy) {
  if (!m_Canvas || !m_Canvas->HasScaler()) return;
  CScaler* scaler = m_Canvas->GetScaler();
  const TLongRect bounds = scaler->GetMapBounds();
  int32_t left = 0, bottom = 0, right = 0, top = 0;
  scaler->MapToScreen(bounds.MinX, bounds.MinY, left, bottom);
  scaler->MapToScreen(bounds.MaxX, bounds.MaxY, right, top);
  int32_t width = 0, height = 0;
  scaler->GetScreenSize(width, height);
  // The offset is held so that the map's edge never comes inside the window, and the
  // grain is applied to every offset (toward zero, so the clamp still holds).
  if (width < right - left && dx != 0) {
    // With a window 800 wide and the map from -300 to 900 on the screen, a dx of -200 would pull
    // the right edge in to 700; it becomes 800 - 900 = -100, and the grain makes that -96.
    if (dx < 0 && right + dx < width)
      dx = width - right;
    else if (dx > 0 && left + dx > 0)
      dx = -left;
    dx = ToGrain(dx);
  } else {
    dx = 0;
  }
  if (height < bottom - top && dy != 0) {
    if (dy < 0 && bottom + dy < height)
      dy = height - bottom;
    else if (dy > 0 && std::lround(top / 8.0) * 8 + dy > 0)
      dy = -top;
    dy = ToGrain(dy);
  } else {
    dy = 0;
  }
  if (dx == 0 && dy == 0) return;
  if (!m_IsValidWinShot) FlashBitmap(nullptr, nullptr);
  m_Canvas->BitBlt(dx, dy, width, height, &m_MemCanvas, 0, 0, CBitmap::kCopy);
  int32_t mapX = dx, mapY = dy;
  scaler->ScreenToMapL(mapX, mapY);
  const TLongRect view = scaler->GetVisibleBox();
  // Shuts out the place the shifted picture covers, so the background fill touches just the bared
  // strips. mapY is the picture's top edge, hence the box reaches down from it by the view's
  // height.
  m_Canvas->GetRegion()->ExcludeClipRect(m_Canvas, mapX, mapY - view.GetHeight(), mapX + view.GetWidth(), mapY);
  UpdateBackground(nullptr);
  m_Canvas->GetRegion()->SetNullRegion(m_Canvas);
}

bool CMapper::ScrollPage(bool vertical, bool forward) {
  if (!m_Canvas || !m_Canvas->HasScaler()) return false;
  CScaler* scaler = m_Canvas->GetScaler();
  StoreFragment();
  int32_t width = 0, height = 0;
  scaler->GetScreenSize(width, height);
  int32_t dx = vertical ? 0 : (forward ? width : -width);
  int32_t dy = vertical ? (forward ? height : -height) : 0;
  if (!scaler->Scroll(m_Canvas, dx, dy)) return false;
  return Scroll(dx, dy, false);
}

bool CMapper::SetScrollPos(bool vertical, int32_t position) {
  if (!m_Canvas || !m_Canvas->HasScaler()) return false;
  CScaler* scaler = m_Canvas->GetScaler();
  StoreFragment();
  int32_t count = 0, current = 0;
  scaler->GetScrollParams(count, current, vertical);
  if (position == current) return false;
  CRect bounds;
  scaler->GetMapBounds(bounds);
  const TLongRect view = scaler->GetVisibleBox();
  int32_t width = 0, height = 0;
  scaler->GetScreenSize(width, height);
  int32_t dx = 0, dy = 0;
  if (!vertical) {
    const int32_t w = view.GetWidth();
    // Positions count from 1 in steps of a quarter view: with MinX 0 and a view 1000 wide,
    // position 3 is at 500. The last one is set against the far edge, as the steps need not end
    // there.
    const int32_t target = position == count ? bounds.GetMaxX() - w
                                             : static_cast<int32_t>(bounds.GetMinX() + (position - 1) * (w / 4.0));
    dx = scaler->MapToScreen(target - view.MinX);
    // Less than one screen away, part of the image can be kept and Scroll shifts it; farther off,
    // the view jumps and is drawn whole. The comma makes the result true whatever Scroll answers.
    if (std::abs(dx) < width) return Scroll(dx, 0, true), true;
  } else {
    const int32_t h = view.GetHeight();
    const int32_t target = position == count ? bounds.GetMinY() + h
                                             : static_cast<int32_t>(bounds.GetMaxY() - (position - 1) * (h / 4.0));
    dy = scaler->MapToScreen(target - view.MaxY);
    if (std::abs(dy) < height) return Scroll(0, dy, true), true;
  }
  scaler->Scroll(m_Canvas, dx, dy);
  Redraw(nullptr, false);
  return true;
}

void CMapper::SetVisibleRect(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, bool redraw) {
  if (!m_Canvas || !m_Canvas->HasScaler()) return;
  StoreFragment();
  m_Canvas->GetScaler()->SetVisibleBox(minX, minY, maxX, maxY, true);
  UpdateScrolls(true, true, redraw);
}

void CMapper::CenterMap(int32_t x, int32_t y, bool record) {
  if (!m_Canvas || !m_Canvas->HasScaler()) return;
  if (record) StoreFragment();
  m_Canvas->GetScaler()->CenterMap(static_cast<TCoord>(x), static_cast<TCoord>(y));
  // Spoils the recorded box, so that Redraw does not take the image for current.
  if (record) ++m_PVMaxX;
  UpdateScrolls(true, true, false);
  if (record) Redraw(nullptr, false);
}

void CMapper::BaseScale() {
  if (!m_Canvas || !m_Canvas->HasScaler()) return;
  StoreFragment();
  m_Canvas->GetScaler()->SetBaseScale();
  UpdateScrolls(true, true, true);
}

void CMapper::PrevFragment() {
  if (!m_Canvas || !m_Canvas->HasScaler()) return;
  if (m_PrevFragment.GetScreenToVisible() <= 0.0) return;  // no view stored yet
  CScaler* scaler = m_Canvas->GetScaler();
  int32_t width = 0, height = 0;
  scaler->GetScreenSize(width, height);
  CScaler current;
  // Kept in a local because the next line overwrites the scaler; the stored and the shown view
  // change places, so a second call goes back again.
  current.ApplyScaler(scaler);
  scaler->ApplyScaler(&m_PrevFragment);
  m_PrevFragment.ApplyScaler(&current);
  // The window keeps its size whichever view it shows.
  scaler->SetScreenSize(width, height);
  UpdateScrolls(true, true, true);
}

bool CMapper::DoResize(int32_t, int32_t, int32_t right, int32_t bottom, uint32_t) {
  if (m_Canvas && m_Canvas->HasScaler()) {
    CScaler* scaler = m_Canvas->GetScaler();
    if (m_LabelPosition) m_LabelPosition->CreateMask(m_Canvas, right + 1, bottom + 1, 4);
    // right and bottom are the last pixels, so 799 means a width of 800.
    scaler->SetScreenSize(right + 1, bottom + 1);
    UpdateScrolls(true, true, scaler->GetRotationAngle() != 0.0);
  }
  // Cleared after UpdateScrolls, whose redraw could set it again; the next drawing then covers the
  // whole image.
  m_IsValidWinShot = false;
  return true;
}

void CMapper::UpdateScrolls(bool horizontal, bool vertical, bool redraw) {
  if (!m_Canvas || !m_Canvas->HasScaler()) return;
  CScaler* scaler = m_Canvas->GetScaler();
  int32_t count = 0, position = 0;
  if (horizontal) {
    scaler->GetScrollParams(count, position, false);
    Notify(kMsgScrollRange, 1, count, position);
  }
  if (vertical) {
    scaler->GetScrollParams(count, position, true);
    Notify(kMsgScrollRange, 0, count, position);
  }
  const bool changed = scaler->CheckVisible();
  // The blink image was drawn for the former view: BlinkTick redraws it when it finds the flag
  // below false, and the last tick repaints the window.
  m_RedrawAfterBlink = true;
  m_BlinkImageValid = false;
  // Passing redraw as false does not rule out a redraw: one still follows when CheckVisible
  // reports a change.
  if (redraw || changed) Redraw(nullptr, false);
}

}  // namespace gnx
