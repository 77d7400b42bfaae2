// The GPS start tool's satellite page: the sky plot, the signal bars and the course dial.
#include "gps/satellite_wnd.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "gnx/lock.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/module_resources.h"
#include "gps/gps_utility.h"
#include "gps/satellite_system.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/window_background.h"
#include "start_gps_common.h"
#include "tracks/track_point.h"

namespace gnx {

namespace {

constexpr int32_t kSatellitesCommand = qrl::kCmdSatellites;
constexpr uint32_t kDirectionsText = qrl::kStrCompassPoints;
constexpr uint32_t kUsedColour = 0xC00000, kUnusedColour = 0x808080;
constexpr uint32_t kBarFrameColour = 0x7F7F7F, kBarAreaColour = 0xE7F3F7;
// Pictures by size (80, 110, 220 pixels): the sky plot per language, the dial.
constexpr uint32_t kSkyBitmaps[3][3] = {{qrl::kBmpSkyRu80, qrl::kBmpSkyUk80, qrl::kBmpSkyEn80},
                                        {qrl::kBmpSkyRu110, qrl::kBmpSkyUk110, qrl::kBmpSkyEn110},
                                        {qrl::kBmpSkyRu220, qrl::kBmpSkyUk220, qrl::kBmpSkyEn220}};
constexpr uint32_t kDialBitmaps[3] = {qrl::kBmpDial80, qrl::kBmpDial110, qrl::kBmpDial220};
constexpr double kPi = 3.14159265358979323846;

int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }

std::u16string Number(const char* format, double value, bool integral) {
  char buffer[32];
  if (integral) std::snprintf(buffer, sizeof buffer, format, static_cast<int>(value));
  else std::snprintf(buffer, sizeof buffer, format, value);
  return std::u16string(buffer, buffer + std::strlen(buffer));
}

TLongRect Long(const RECT& r) {
  TLongRect l;
  l.MinX = r.left, l.MinY = r.top, l.MaxX = r.right, l.MaxY = r.bottom;
  return l;
}

// A satellite's label: its system's letter (the letters every receiver's sky view
// uses: G GPS, R GLONASS, E Galileo, C BeiDou, J QZSS, S SBAS), then the number its
// system gives it, in two digits at least ("G05", "R67", "E04").
std::u16string Label(uint32_t prn) {
  const uint32_t number = qrl::NumberInSystem(prn);
  return qrl::SystemLetter(qrl::SatelliteSystemOf(prn)) + Number(number < 10 ? "0%d" : "%d", number, true);
}

// The text's extent in the font on the screen.
SIZE Extent(CFont& font, const char16_t* text) {
  SIZE size{};
  HDC dc = GetDC(0);
  const HGDIOBJ old = SelectObject(dc, static_cast<HGDIOBJ>((font.GetHandle(nullptr, false))));
  GetTextExtentPoint32W(dc, text, static_cast<int>(std::char_traits<char16_t>::length(text)), &size);
  SelectObject(dc, old);
  ReleaseDC(0, dc);
  return size;
}

using startgps::kLargePicturesDpi;
using startgps::kPositionCommand;
using startgps::kSatelliteTab;
using startgps::kTrackPointCommand;
using startgps::Screen;
using startgps::Text;
using startgps::TScreen;

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CSatelliteWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
GNX_END_MESSAGE_MAP()

CSatelliteWnd::CSatelliteWnd() = default;

CSatelliteWnd::~CSatelliteWnd() {
  // The pictures are held without owning their handles.
  for (CBitmap* bitmap : {&m_SkyBitmap, &m_DialBitmap})
    if (const uint32_t handle = bitmap->DetachHandle()) DeleteObject(static_cast<HGDIOBJ>((handle)));
}

void CSatelliteWnd::Load(CBitmap& bitmap, uint32_t id) {
  if (const uint32_t old = bitmap.DetachHandle()) DeleteObject(static_cast<HGDIOBJ>((old)));
  if (const uint32_t handle = gnxsys::_LoadBitmap(static_cast<uint32_t>(qrl::GetResourceInstance()), id))
    bitmap.AttachHandle(handle);
}

LRESULT CSatelliteWnd::OnCreate(LPARAM createStruct) {
  if (CWindow::OnCreate(createStruct) < 0) return -1;
  SetBackgroundColor(kStartGpsColor);
  SetText(Text(qrl::LoadProgramString(kSatelliteTab)));
  m_LabelFont.SetName(u"Tahoma");
  m_LabelFont.SetBold(true);
  m_ValueFont.SetName(u"Tahoma");
  m_Directions = qrl::LoadProgramString(kDirectionsText);
  m_Course = 0;
  return 1;
}

int32_t CSatelliteWnd::GetSkyRadius() {
  switch (m_SkyBitmap.GetWidth()) {
    // clang-format off
    case 80: return 34;
    case 110: return 46;
    case 220: return 94;
    default: return 0;
      // clang-format on
  }
}

double CSatelliteWnd::GetDialOuterRadius() {
  switch (m_DialBitmap.GetWidth()) {
    // clang-format off
    case 80: return 40;
    case 110: return 55;
    case 220: return 110;
    default: return 0;
      // clang-format on
  }
}

double CSatelliteWnd::GetDialInnerRadius() {
  switch (m_DialBitmap.GetWidth()) {
    // clang-format off
    case 80: return 24;
    case 110: return 35;
    case 220: return 71;
    default: return 0;
      // clang-format on
  }
}

void CSatelliteWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  CWindow::OnSize(type, cx, cy);
  if (cx == 0 || cy == 0) return;
  const TScreen screen = Screen();
  const auto sx = [&](int32_t v) { return (v * screen.dpiX + 48) / 96; };
  const auto sy = [&](int32_t v) { return (v * screen.dpiY + 48) / 96; };
  int size = 2;
  if (screen.dpiY < kLargePicturesDpi) {
    if (screen.height < 300) size = 0;
    else if (screen.height < 350) size = 1;
  }
  const int32_t language = std::clamp(CAnyObject::GetLangID(), 0, 2);
  Load(m_SkyBitmap, kSkyBitmaps[size][language]);
  Load(m_DialBitmap, kDialBitmaps[size]);
  const int32_t W = static_cast<int32_t>(cx), H = static_cast<int32_t>(cy);
  const int32_t w = m_SkyBitmap.GetWidth(), h = m_SkyBitmap.GetHeight(), M = W / 2;
  m_SkyRect = RECT{(M - w) / 2, sy(5), (M - w) / 2 + w, sy(5) + h};
  m_DialRect = RECT{M + (M - w) / 2, sy(5), M + (M - w) / 2 + w, sy(5) + h};
  const int32_t bottom = H - sy(2);
  int32_t top = bottom - 80;
  if (screen.dpiY >= kLargePicturesDpi) top = W < H ? bottom - sy(80) : m_SkyRect.bottom + sy(5);
  m_BarRect = RECT{sx(2), top, W - sx(2), bottom};
  HDC dc = GetDC(GetHandle());
  const int32_t points = CFont::GetHeightInPunkts(static_cast<uint32_t>(dc), w / 14);
  m_LabelFont.SetHeight(std::max(points, 6));
  m_ValueFont.SetHeight(points);
  const SIZE label = Extent(m_LabelFont, u"0"), value = Extent(m_ValueFont, u"0");
  m_LabelCharWidth = label.cx, m_LabelCharHeight = label.cy;
  m_ValueCharWidth = value.cx, m_ValueCharHeight = value.cy;
  DrawDialBitmap(dc);
  DrawSkyBitmap(dc);
  ReleaseDC(GetHandle(), dc);
  Refresh(true, static_cast<CRect*>(nullptr));
}

bool CSatelliteWnd::OnEraseBkgnd(CCanvas* canvas) {
  qrl::FillBackground(this, canvas, kStartGpsColor);
  return true;
}

bool CSatelliteWnd::OnDraw(CCanvas* canvas) {
  if (!m_SkyBitmap.IsValid() || !canvas) return true;
  const HDC dc = static_cast<HDC>((canvas->GetDevice()));
  DrawBars(dc);
  DrawSkyBitmap(dc);
  DrawSatellites(dc);
  DrawDialBitmap(dc);
  DrawDial();
  return true;
}

void CSatelliteWnd::Out(HDC dc, CFont& font, const char16_t* text, int32_t x, int32_t y, uint32_t colour,
                        int32_t background) {
  const HGDIOBJ old = SelectObject(dc, static_cast<HGDIOBJ>((font.GetHandle(nullptr, false))));
  SetTextColor(dc, colour);
  if (background >= 0) {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, static_cast<COLORREF>(background));
  } else {
    SetBkMode(dc, TRANSPARENT);
  }
  ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(std::char_traits<char16_t>::length(text)), nullptr);
  SelectObject(dc, old);
}

void CSatelliteWnd::DrawSkyBitmap(HDC dc) {
  if (!m_SkyBitmap.IsValid()) return;
  const int32_t w = m_SkyBitmap.GetWidth(), h = m_SkyBitmap.GetHeight();
  TransparentImage(dc, m_SkyRect.left, m_SkyRect.top, w, h, static_cast<HANDLE>((m_SkyBitmap.GetHandle())), 0, 0, w, h,
                   static_cast<COLORREF>(m_SkyBitmap.GetBitmapMaskColor()));
}

void CSatelliteWnd::DrawDialBitmap(HDC dc) {
  if (!m_DialBitmap.IsValid()) return;
  const int32_t w = m_DialBitmap.GetWidth(), h = m_DialBitmap.GetHeight();
  TransparentImage(dc, m_DialRect.left, m_DialRect.top, w, h, static_cast<HANDLE>((m_DialBitmap.GetHandle())), 0, 0, w,
                   h, static_cast<COLORREF>(m_DialBitmap.GetBitmapMaskColor()));
}

void CSatelliteWnd::DrawSatellites(HDC dc) {
  const int32_t cx = m_SkyRect.left + (m_SkyRect.right - m_SkyRect.left) / 2;
  const int32_t cy = m_SkyRect.top + (m_SkyRect.bottom - m_SkyRect.top) / 2;
  const double R = GetSkyRadius();
  for (uint32_t i = 0; i < m_SatelliteCount && i < kMaxSatellites; ++i) {
    const qrl::TSatelliteInfo& s = m_Satellites[i];
    const double r = std::cos(s.m_Elevation * kPi / 180) * R, a = s.m_Azimuth * kPi / 180;
    // The label centred above the satellite's point.
    const std::u16string label = Label(s.m_PRN);
    const int32_t x = cx + Round(std::sin(a) * r - Extent(m_LabelFont, label.c_str()).cx / 2.0);
    const int32_t y = cy - Round(std::cos(a) * r + m_LabelCharHeight);
    Out(dc, m_LabelFont, label.c_str(), x, y, 0xFFFFFF, static_cast<int32_t>(s.m_Used ? kUsedColour : kUnusedColour));
  }
}

void CSatelliteWnd::DrawBars(HDC dc) {
  RECT area = m_BarRect;
  area.top += 10;
  const HPEN pen = CreatePen(PS_SOLID, 1, kBarFrameColour);
  const HBRUSH fill = CreateSolidBrush(kBarAreaColour);
  const HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, fill);
  Rectangle(dc, area.left, area.top, area.right, area.bottom);
  const int32_t width = m_BarRect.right - m_BarRect.left;
  const int32_t B = width / 14;
  const int32_t G = Round((width - 12.0 * B) / 13);
  // Twelve bars to a row, as many rows as the satellites fill, each a column above its
  // label: every satellite has its bar, and no bar stands for none.
  const uint32_t shown = std::min(m_SatelliteCount, kMaxSatellites);
  const int32_t rows = std::max<int32_t>(1, static_cast<int32_t>((shown + kMaxBars - 1) / kMaxBars));
  const int32_t rowHeight = (area.bottom - area.top) / rows;
  const int32_t S = Round((rowHeight - m_ValueCharHeight) / 3.0);
  for (int32_t row = 0; row < rows; ++row)
    for (int32_t k = 3; k >= 0; --k) {
      MoveToEx(dc, area.left, area.top + row * rowHeight + k * S, nullptr);
      LineTo(dc, area.right, area.top + row * rowHeight + k * S);
    }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(fill);
  for (uint32_t i = 0; i < shown; ++i) {
    const int32_t x = G + static_cast<int32_t>(i % kMaxBars) * (B + G);
    const int32_t top = area.top + static_cast<int32_t>(i / kMaxBars) * rowHeight;
    // Only a page too narrow for twelve columns (bars under 69 pixels wide) has a column
    // that starts beyond the area: it is left out of each row, the rows below drawn.
    if (x >= width) continue;
    DrawBar(dc, x, top, x + B, top + rowHeight - m_ValueCharHeight, m_Satellites[i]);
  }
}

void CSatelliteWnd::DrawBar(HDC dc, int32_t l, int32_t t, int32_t r, int32_t b, const qrl::TSatelliteInfo& entry) {
  const std::u16string label = Label(entry.m_PRN);
  Out(dc, m_ValueFont, label.c_str(), (l + r) / 2 - Extent(m_ValueFont, label.c_str()).cx / 2, b, 0x000000, -1);
  const int32_t H = b - t;
  // NMEA's ratios end at 99: a larger one fills its column, never the row above.
  int32_t top = Round(b - H * static_cast<double>(std::min<uint32_t>(entry.m_SNR, 100)) / 100);
  if (H == 0) --top;
  const HBRUSH brush = CreateSolidBrush(entry.m_Used ? kUsedColour : kUnusedColour);
  const RECT bar{l, top, r, b};
  FillRect(dc, &bar, brush);
  DeleteObject(brush);
  if (H > m_ValueCharHeight) {
    const std::u16string value = Number("%d", entry.m_SNR, true);
    Out(dc, m_ValueFont, value.c_str(), (l + r) / 2 - Extent(m_ValueFont, value.c_str()).cx / 2,
        (b + top) / 2 - m_ValueCharHeight / 2, 0xFFFFFF, -1);
  }
}

void CSatelliteWnd::SetCourse(double degrees) {
  if (degrees == m_Course || !IsValidWindow()) return;
  HDC dc = GetDC(GetHandle());
  DrawDialBitmap(dc);
  ReleaseDC(GetHandle(), dc);
  if (degrees != static_cast<double>(FLT_MAX)) m_Course = degrees;
  DrawDial();
}

void CSatelliteWnd::DrawDial() {
  if (!IsValidWindow()) return;
  HDC dc = GetDC(GetHandle());
  const int32_t cx = m_DialRect.left + (m_DialRect.right - m_DialRect.left) / 2;
  const int32_t cy = m_DialRect.top + (m_DialRect.bottom - m_DialRect.top) / 2;
  const int32_t outer = static_cast<int32_t>(GetDialOuterRadius()), inner = static_cast<int32_t>(GetDialInnerRadius());
  const int32_t r = (outer + inner) / 2;
  const TScreen screen = Screen();
  const int32_t dot = (2 * screen.dpiX + 48) / 96;
  const HBRUSH black = CreateSolidBrush(0x000000);
  const HPEN pen = CreatePen(PS_SOLID, 1, 0x000000);
  const HGDIOBJ oldBrush = SelectObject(dc, black), oldPen = SelectObject(dc, pen);
  const char16_t* directions = Text(m_Directions);
  const size_t letters = std::char_traits<char16_t>::length(directions);
  for (int32_t a = 0; a < 360; a += 30) {
    const double theta = (a - m_Course) * kPi / 180;
    const int32_t x = cx + Round(std::sin(theta) * r), y = cy - Round(std::cos(theta) * r);
    if (a % 90 == 0) {
      const size_t index = static_cast<size_t>(a / 90);
      if (index < letters) {
        const char16_t letter[2] = {directions[index], u'\0'};
        Out(dc, m_LabelFont, letter, x - m_LabelCharWidth / 2, y - m_LabelCharHeight / 2, 0x000000, -1);
      }
    } else {
      Ellipse(dc, x - dot, y - dot, x + dot, y + dot);
    }
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(black);
  DeleteObject(pen);
  const std::u16string course = Number("%.1f", m_Course, false) + u"\u00B0";
  const int32_t x = cx - static_cast<int32_t>(course.size()) * m_LabelCharWidth / 2;
  Out(dc, m_LabelFont, course.c_str(), x, cy - inner + m_LabelCharHeight / 2, 0xFFFFFF, -1);
  ReleaseDC(GetHandle(), dc);
}

void CSatelliteWnd::RefreshArea(const RECT& area) {
  TLongRect rect = Long(area);
  Refresh(true, &rect);
}

void CSatelliteWnd::ShowSatellites(qrl::CSatteliteGpsData* record) {
  {
    gnx::CLock lock(*record->GetClassMutex());
    m_SatelliteCount = std::min<uint32_t>(record->m_Info.m_Count, kMaxSatellites);
    for (uint32_t i = 0; i < m_SatelliteCount; ++i) m_Satellites[i] = record->m_Info.m_Satellites[i];
  }
  HDC dc = GetDC(GetHandle());
  DrawSkyBitmap(dc);
  DrawSatellites(dc);
  ReleaseDC(GetHandle(), dc);
  RefreshArea(m_BarRect);
}

bool CSatelliteWnd::DoCommand(qrl::CQuorlanCommand* command, CAnyObject* parameter) {
  if (!command || !IsValidWindow()) return false;
  switch (command->GetCommandId()) {
    case kPositionCommand: {
      auto* fix = dynamic_cast<qrl::CCoordGpsData*>(parameter);
      if (!fix) return false;
      SetCourse(fix->m_Course);
      return true;
    }
    case kSatellitesCommand: {
      auto* record = dynamic_cast<qrl::CSatteliteGpsData*>(parameter);
      if (!record) return false;
      ShowSatellites(record);
      return true;
    }
    case kTrackPointCommand: {
      auto* point = dynamic_cast<qrl::CTrackPoint*>(parameter);
      if (!point) return false;
      SetCourse(point->GetCourse());
      if (qrl::CSatteliteGpsData* record = point->GetSatelliteData()) {
        ShowSatellites(record);
      } else {
        m_SatelliteCount = 0;
        RefreshArea(m_BarRect);
        HDC dc = GetDC(GetHandle());
        DrawSkyBitmap(dc);
        ReleaseDC(GetHandle(), dc);
        RefreshArea(m_SkyRect);
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace gnx
