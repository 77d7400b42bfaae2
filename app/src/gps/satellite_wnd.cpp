// The GPS start tool's satellite page: the sky plot, the signal bars and the course dial.
#include "gps/satellite_wnd.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gnx/lock.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/module_resources.h"
#include "gps/gps_utility.h"
#include "gps/satellite_system.h"
#include "platform/gdi.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/window_dc.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/window_background.h"
#include "start_gps_common.h"
#include "tracks/track_point.h"

namespace gnx {

namespace {

// Keeps a private copy of the latest satellite list and course, and paints the sky plot, the
// signal bars and the course dial from it. DoCommand brings new data in: it refreshes the copy,
// draws the sky or the dial at once and marks the bar area for repainting. OnDraw paints the same
// parts from the same copy whenever Windows asks. OnSize has to come before useful drawing, since
// it loads the pictures, sets their places and measures the fonts. A record's mutex is held while
// its list is copied, not while it is drawn.
constexpr int32_t kSatellitesCommand = qrl::kCmdSatellites;
constexpr uint32_t kDirectionsText = qrl::kStrCompassPoints;
// A COLORREF holds its bytes as 0x00BBGGRR, so 0xC00000 is a dark blue, not a red.
constexpr uint32_t kUsedColour = 0xC00000, kUnusedColour = 0x808080;
constexpr uint32_t kBarFrameColour = 0x7F7F7F, kBarAreaColour = 0xE7F3F7;
// Pictures by size (80, 110, 220 pixels): the sky plot per language, the dial.
constexpr uint32_t kSkyBitmaps[3][3] = {{qrl::kBmpSkyRu80, qrl::kBmpSkyUk80, qrl::kBmpSkyEn80},
                                        {qrl::kBmpSkyRu110, qrl::kBmpSkyUk110, qrl::kBmpSkyEn110},
                                        {qrl::kBmpSkyRu220, qrl::kBmpSkyUk220, qrl::kBmpSkyEn220}};
constexpr uint32_t kDialBitmaps[3] = {qrl::kBmpDial80, qrl::kBmpDial110, qrl::kBmpDial220};
constexpr double kPi = 3.14159265358979323846;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }

// The flag has to agree with the format: true for %d, false for a floating-point one, because a
// variadic call does not convert its argument. The result is widened byte by byte, which suits the
// plain ASCII that these formats produce.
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

// Texts measured in a font on the screen's device context: a window's context costs its
// visible area anew at every call, the screen's costs nothing of the kind.
class TMeasure {
 public:
  explicit TMeasure(CFont& font) : m_Dc(GetDC(0)) {
    m_Old = SelectObject(m_Dc, static_cast<HGDIOBJ>((font.GetHandle(nullptr, false))));
  }
  // The old font goes back before the context is released, so that the context does not keep a
  // font its owner may delete.
  ~TMeasure() {
    SelectObject(m_Dc, m_Old);
    ReleaseDC(0, m_Dc);
  }
  TMeasure(const TMeasure&) = delete;
  TMeasure& operator=(const TMeasure&) = delete;

  int32_t Width(const std::u16string& text) const {
    SIZE size{};
    GetTextExtentPoint32W(m_Dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
  }

 private:
  HDC m_Dc;
  HGDIOBJ m_Old = 0;
};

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

// Right and bottom edges are exclusive, as in GDI: a rectangle ending at x = 10 does not overlap
// one starting at x = 10.
bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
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
  for (HBITMAP* composed : {&m_SkyOnPage, &m_DialOnPage}) Forget(*composed);
}

// Zeroing the handle makes a second call harmless, and makes DrawOnPage skip the picture until a
// new one is composed.
void CSatelliteWnd::Forget(HBITMAP& composed) {
  if (composed) DeleteObject(static_cast<HGDIOBJ>(composed));
  composed = 0;
}

// Paints the picture once over the page colour into a bitmap of its own, so that each later draw
// is a plain copy without transparency. The caller owns the result and deletes it through Forget;
// 0 comes back when the picture is missing or GDI has no room.
HBITMAP CSatelliteWnd::ComposeOnPage(CBitmap& picture) {
  if (!picture.IsValid()) return 0;
  const int32_t w = picture.GetWidth(), h = picture.GetHeight();
  const HDC screen = GetDC(0);
  // Made from the screen's context, not the memory one: a fresh memory context holds a monochrome
  // bitmap, and a bitmap compatible with it would have no colours.
  const HBITMAP composed = CreateCompatibleBitmap(screen, w, h);
  const HDC memory = CreateCompatibleDC(screen);
  ReleaseDC(0, screen);
  if (!composed || !memory) {
    if (memory) DeleteDC(memory);
    if (composed) DeleteObject(static_cast<HGDIOBJ>(composed));
    return 0;
  }
  const HGDIOBJ old = SelectObject(memory, static_cast<HGDIOBJ>(composed));
  const HBRUSH page = CreateSolidBrush(kStartGpsColor);
  const RECT all{0, 0, w, h};
  FillRect(memory, &all, page);
  DeleteObject(page);
  // Pixels of the mask colour are skipped, so the page colour filled in just before shows through
  // them.
  TransparentImage(memory, 0, 0, w, h, static_cast<HANDLE>((picture.GetHandle())), 0, 0, w, h,
                   static_cast<COLORREF>(picture.GetBitmapMaskColor()));
  // The bitmap has to leave the memory context before it is used elsewhere, as GDI lets a bitmap
  // be selected into one context at a time.
  SelectObject(memory, old);
  DeleteDC(memory);
  return composed;
}

// The old handle is deleted first because the holder does not own it. When loading fails the
// holder stays empty, which OnDraw checks for the sky picture.
void CSatelliteWnd::Load(CBitmap& bitmap, uint32_t id) {
  if (const uint32_t old = bitmap.DetachHandle()) DeleteObject(static_cast<HGDIOBJ>((old)));
  if (const uint32_t handle = gnxsys::_LoadBitmap(static_cast<uint32_t>(qrl::GetResourceInstance()), id))
    bitmap.AttachHandle(handle);
}

LRESULT CSatelliteWnd::OnCreate(LPARAM createStruct) {
  if (CWindow::OnCreate(createStruct) < 0) return -1;
  SetBackgroundColor(kStartGpsColor);
  // The loaded string is a temporary that lives to the end of the statement, so the pointer from
  // Text is good for this call and must not be kept.
  SetText(Text(qrl::LoadProgramString(kSatelliteTab)));
  m_LabelFont.SetName(u"Tahoma");
  m_LabelFont.SetBold(true);
  m_ValueFont.SetName(u"Tahoma");
  // Holds one letter per quarter turn; DrawDial picks them by index, 0 for 0 degrees up to 3 for
  // 270.
  m_Directions = qrl::LoadProgramString(kDirectionsText);
  m_Course = 0;
  return 1;
}

// The radius in pixels of the horizon circle inside each picture, found by the picture's width.
// DrawSatellites puts elevation 0 at this distance, so a picture with another circle needs another
// number here. Without a known picture the radius is 0 and the points fall on the centre.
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

// With GetDialInnerRadius this bounds the ring that carries the letters and dots. DrawDial uses
// the middle of the two: (40 + 24) / 2 = 32 for the 80 pixel dial, (110 + 71) / 2 = 90 for the
// largest.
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
  // An empty size, as when the window is minimised, keeps the former pictures and layout.
  if (cx == 0 || cy == 0) return;
  const TScreen screen = Screen();
  // Scales a length given for 96 dpi, adding half the divisor to round: 5 stays 5 at 96 dpi and
  // becomes (5 * 130 + 48) / 96 = 7 at 130.
  const auto sx = [&](int32_t v) { return (v * screen.dpiX + 48) / 96; };
  const auto sy = [&](int32_t v) { return (v * screen.dpiY + 48) / 96; };
  // The choice goes by the screen's height, not the window's: below 130 dpi a height of 240 takes
  // the 80 pixel pictures, 320 the 110 and 400 the 220. From 130 dpi up the largest are used
  // whatever the height.
  int size = 2;
  if (screen.dpiY < kLargePicturesDpi) {
    if (screen.height < 300) size = 0;
    else if (screen.height < 350) size = 1;
  }
  // The table has three language columns, so an identifier outside 0 to 2 falls to the nearest
  // column instead of reading past the row.
  const int32_t language = std::clamp(CAnyObject::GetLangID(), 0, 2);
  Load(m_SkyBitmap, kSkyBitmaps[size][language]);
  Load(m_DialBitmap, kDialBitmaps[size]);
  // The composed bitmaps are deleted before their handles are overwritten below, or each resize
  // would leak two of them.
  for (HBITMAP* composed : {&m_SkyOnPage, &m_DialOnPage}) Forget(*composed);
  m_SkyOnPage = ComposeOnPage(m_SkyBitmap);
  m_DialOnPage = ComposeOnPage(m_DialBitmap);
  const int32_t W = static_cast<int32_t>(cx), H = static_cast<int32_t>(cy);
  // Each picture is centred in its half of the page. With W = 240 and w = 80, M is 120, the sky
  // starts at 20 and the dial at 140. The dial's place uses the sky picture's size, so both
  // pictures of a size must have equal extents.
  const int32_t w = m_SkyBitmap.GetWidth(), h = m_SkyBitmap.GetHeight(), M = W / 2;
  m_SkyRect = RECT{(M - w) / 2, sy(5), (M - w) / 2 + w, sy(5) + h};
  m_DialRect = RECT{M + (M - w) / 2, sy(5), M + (M - w) / 2 + w, sy(5) + h};
  const int32_t bottom = H - sy(2);
  int32_t top = bottom - 80;
  // On a dense screen an upright page keeps a bar area of 80 scaled pixels, while a wide one gives
  // the bars what is left under the pictures.
  if (screen.dpiY >= kLargePicturesDpi) top = W < H ? bottom - sy(80) : m_SkyRect.bottom + sy(5);
  m_BarRect = RECT{sx(2), top, W - sx(2), bottom};
  m_DpiX = screen.dpiX;
  HDC dc = GetDC(GetHandle());
  // The text follows the picture's size: w / 14 is 5, 7 or 15 pixels for widths of 80, 110 and
  // 220. The label font is held at 6 or more so that it stays readable on the smallest picture.
  const int32_t points = CFont::GetHeightInPunkts(static_cast<uint32_t>(dc), w / 14);
  m_LabelFont.SetHeight(std::max(points, 6));
  m_ValueFont.SetHeight(points);
  // Measured after the heights are set, since the centring, the rows and SkyInk all count in these
  // extents. The digit 0 stands for an average character.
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
  // True tells Windows that the background is done, so it does not erase it again.
  return true;
}

bool CSatelliteWnd::OnDraw(CCanvas* canvas) {
  // Without the sky picture nothing is painted, the bars and the dial included.
  if (!m_SkyBitmap.IsValid() || !canvas) return true;
  const HDC dc = static_cast<HDC>((canvas->GetDevice()));
  // A paint draws only the parts its area reaches: a new satellite list repaints the
  // bar area alone, and the sky and the dial beside it stay as they were drawn.
  RECT area{};
  // If the clip area cannot be read, every part is drawn rather than risk leaving one out.
  const bool clipped = GetClipBox(dc, &area) != ERROR;
  const auto reaches = [&](const RECT& part) { return !clipped || Overlap(area, part); };
  if (reaches(m_BarRect)) DrawBars(dc);
  // Tested against the ink, not the picture, so that a paint touching just a label's overhang
  // still redraws that label.
  if (reaches(SkyInk())) {
    DrawSkyBitmap(dc);
    DrawSatellites(dc);
  }
  if (reaches(m_DialRect)) {
    DrawDialBitmap(dc);
    DrawDial();
  }
  return true;
}

RECT CSatelliteWnd::SkyInk() const {
  // A label stands centred above its satellite: one near the horizon reaches past the
  // picture by up to half its width, and one at the top by its height.
  const int32_t dx = 2 * m_LabelCharWidth, dy = m_LabelCharHeight;
  return RECT{m_SkyRect.left - dx, m_SkyRect.top - dy, m_SkyRect.right + dx, m_SkyRect.bottom + dy};
}

void CSatelliteWnd::DrawSkyBitmap(HDC dc) { DrawOnPage(dc, m_SkyOnPage, m_SkyBitmap, m_SkyRect); }

void CSatelliteWnd::DrawDialBitmap(HDC dc) { DrawOnPage(dc, m_DialOnPage, m_DialBitmap, m_DialRect); }

// The extent comes from the picture and the place gives just the corner, so the copy is never
// stretched.
void CSatelliteWnd::DrawOnPage(HDC dc, HBITMAP composed, CBitmap& picture, const RECT& place) {
  if (!composed) return;
  platform::BitBltFromBitmap(dc, place.left, place.top, picture.GetWidth(), picture.GetHeight(), composed, 0, 0,
                             SRCCOPY);
}

// The texts of a part are drawn in one go, their font and colours set once: each
// setting of a window's device context costs the window's visible area anew.
void CSatelliteWnd::DrawSatellites(HDC dc) {
  const int32_t cx = m_SkyRect.left + (m_SkyRect.right - m_SkyRect.left) / 2;
  const int32_t cy = m_SkyRect.top + (m_SkyRect.bottom - m_SkyRect.top) / 2;
  const double R = GetSkyRadius();
  const TMeasure measure(m_LabelFont);
  const HGDIOBJ old = SelectObject(dc, static_cast<HGDIOBJ>((m_LabelFont.GetHandle(nullptr, false))));
  SetTextColor(dc, 0xFFFFFF);
  // The opaque background makes a filled box behind each white label, and the box's colour tells
  // whether the satellite is used.
  SetBkMode(dc, OPAQUE);
  // Wider than a colour, so that -1 equals none of them and the first label always sets its
  // background.
  int64_t background = -1;
  for (uint32_t i = 0; i < m_SatelliteCount && i < kMaxSatellites; ++i) {
    const qrl::TSatelliteInfo& s = m_Satellites[i];
    // The height above the horizon is projected straight down: elevation 90 gives the centre, 60
    // half the radius and 0 the circle itself. Azimuth runs clockwise from north, so sine goes to
    // x and cosine to y, which is subtracted because screen y grows downwards. With R = 94,
    // elevation 60 and azimuth 90 lie 47 pixels right of the centre.
    const double r = std::cos(s.m_Elevation * kPi / 180) * R, a = s.m_Azimuth * kPi / 180;
    // The label centred above the satellite's point.
    const std::u16string label = Label(s.m_PRN);
    const int32_t x = cx + Round(std::sin(a) * r - measure.Width(label) / 2.0);
    const int32_t y = cy - Round(std::cos(a) * r + m_LabelCharHeight);
    const uint32_t colour = s.m_Used ? kUsedColour : kUnusedColour;
    if (background != colour) SetBkColor(dc, colour);
    background = colour;
    ExtTextOutW(dc, x, y, 0, nullptr, label.c_str(), static_cast<UINT>(label.size()), nullptr);
  }
  SelectObject(dc, old);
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
  // Twelve bars leave thirteen gaps, counting both ends. A width of 236 gives B = 16 and G =
  // Round(44 / 13.0) = 3.
  const int32_t G = Round((width - 12.0 * B) / 13);
  // Twelve bars to a row, as many rows as the satellites fill, each a column above its
  // label: every satellite has its bar, and no bar stands for none.
  const uint32_t shown = std::min(m_SatelliteCount, kMaxSatellites);
  // Rounded up: 12 satellites make one row and 13 make two. An empty list still counts as one row,
  // which keeps the grid drawn and the division below valid.
  const int32_t rows = std::max<int32_t>(1, static_cast<int32_t>((shown + kMaxBars - 1) / kMaxBars));
  const int32_t rowHeight = (area.bottom - area.top) / rows;
  // Four lines split the columns' room into thirds, with the labels' strip left below. A row of 70
  // with text 10 high gives S = 20, so the lines lie at 0, 20, 40 and 60, the last at the columns'
  // foot.
  const int32_t S = Round((rowHeight - m_ValueCharHeight) / 3.0);
  for (int32_t row = 0; row < rows; ++row)
    for (int32_t k = 3; k >= 0; --k) {
      MoveToEx(dc, area.left, area.top + row * rowHeight + k * S, nullptr);
      LineTo(dc, area.right, area.top + row * rowHeight + k * S);
    }
  // The pen and the brush must leave the context before they are deleted, as a selected GDI object
  // must not be destroyed.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(fill);
  std::vector<TBar> bars;
  bars.reserve(shown);
  for (uint32_t i = 0; i < shown; ++i) {
    const int32_t x = G + static_cast<int32_t>(i % kMaxBars) * (B + G);
    const int32_t top = area.top + static_cast<int32_t>(i / kMaxBars) * rowHeight;
    // Only a page too narrow for twelve columns (bars under 69 pixels wide) has a column
    // that starts beyond the area: it is left out of each row, the rows below drawn.
    if (x >= width) continue;
    // The bar keeps a pointer into m_Satellites, so the list must not change until both passes
    // below are done.
    bars.push_back(Bar(x, top, x + B, top + rowHeight - m_ValueCharHeight, m_Satellites[i]));
  }
  DrawBarColumns(dc, bars);
  DrawBarTexts(dc, bars);
}

// Turns a signal into a column's top: with t = 20, b = 80 and a signal of 45, the top is 80 - 27 =
// 53. The fields t and b keep the full room, top the filled part.
CSatelliteWnd::TBar CSatelliteWnd::Bar(int32_t l, int32_t t, int32_t r, int32_t b,
                                       const qrl::TSatelliteInfo& entry) const {
  TBar bar{l, t, r, b, 0, &entry};
  const int32_t H = b - t;
  // NMEA's ratios end at 99: a larger one fills its column, never the row above.
  bar.top = Round(b - H * static_cast<double>(std::min<uint32_t>(entry.m_SNR, 100)) / 100);
  if (H == 0) --bar.top;
  return bar;
}

void CSatelliteWnd::DrawBarColumns(HDC dc, const std::vector<TBar>& bars) {
  const HBRUSH used = CreateSolidBrush(kUsedColour), unused = CreateSolidBrush(kUnusedColour);
  for (const TBar& bar : bars) {
    const RECT column{bar.l, bar.top, bar.r, bar.b};
    FillRect(dc, &column, bar.entry->m_Used ? used : unused);
  }
  DeleteObject(used);
  DeleteObject(unused);
}

// Each bar's label under its column, black, and its signal inside the column, white,
// where the column is taller than the text.
void CSatelliteWnd::DrawBarTexts(HDC dc, const std::vector<TBar>& bars) {
  const TMeasure measure(m_ValueFont);
  const HGDIOBJ old = SelectObject(dc, static_cast<HGDIOBJ>((m_ValueFont.GetHandle(nullptr, false))));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0x000000);
  for (const TBar& bar : bars) {
    const std::u16string label = Label(bar.entry->m_PRN);
    // The column's foot is the label's top: DrawBars left one text height free beneath it in each
    // row.
    ExtTextOutW(dc, (bar.l + bar.r) / 2 - measure.Width(label) / 2, bar.b, 0, nullptr, label.c_str(),
                static_cast<UINT>(label.size()), nullptr);
  }
  SetTextColor(dc, 0xFFFFFF);
  for (const TBar& bar : bars) {
    // The test is on the full room from t to b, not on the filled part. The rows are equally high,
    // so either all bars show their number or none does.
    if (bar.b - bar.t <= m_ValueCharHeight) continue;
    const std::u16string value = Number("%d", bar.entry->m_SNR, true);
    // Centred in the filled part: a top of 53 and a foot of 80 with text 10 high put it at 66 - 5
    // = 61.
    ExtTextOutW(dc, (bar.l + bar.r) / 2 - measure.Width(value) / 2, (bar.b + bar.top) / 2 - m_ValueCharHeight / 2, 0,
                nullptr, value.c_str(), static_cast<UINT>(value.size()), nullptr);
  }
  SelectObject(dc, old);
}

void CSatelliteWnd::SetCourse(double degrees) {
  // An unchanged course costs no drawing. Without a window the new course is not stored either.
  if (degrees == m_Course || !IsValidWindow()) return;
  HDC dc = GetDC(GetHandle());
  // The bare dial goes first to wipe the old letters and the old number, and the course is stored
  // before DrawDial reads it.
  DrawDialBitmap(dc);
  ReleaseDC(GetHandle(), dc);
  // FLT_MAX means that the fix has no course: the last known one stays on the dial.
  if (degrees != static_cast<double>(FLT_MAX)) m_Course = degrees;
  DrawDial();
}

// Takes the window's context itself, so that SetCourse can call it outside a paint. It draws the
// marks and the number alone, and the caller lays the dial picture beneath them first.
void CSatelliteWnd::DrawDial() {
  if (!IsValidWindow()) return;
  HDC dc = GetDC(GetHandle());
  const int32_t cx = m_DialRect.left + (m_DialRect.right - m_DialRect.left) / 2;
  const int32_t cy = m_DialRect.top + (m_DialRect.bottom - m_DialRect.top) / 2;
  const int32_t outer = static_cast<int32_t>(GetDialOuterRadius()), inner = static_cast<int32_t>(GetDialInnerRadius());
  const int32_t r = (outer + inner) / 2;
  const int32_t dot = (2 * m_DpiX + 48) / 96;
  const HBRUSH black = CreateSolidBrush(0x000000);
  const HPEN pen = CreatePen(PS_SOLID, 1, 0x000000);
  const HGDIOBJ oldBrush = SelectObject(dc, black), oldPen = SelectObject(dc, pen);
  const HGDIOBJ oldFont = SelectObject(dc, static_cast<HGDIOBJ>((m_LabelFont.GetHandle(nullptr, false))));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0x000000);
  const char16_t* directions = Text(m_Directions);
  const size_t letters = std::char_traits<char16_t>::length(directions);
  for (int32_t a = 0; a < 360; a += 30) {
    // The rose turns against the course, so the direction of travel is at the top: at a course of
    // 90 the letter for 90 gets an angle of 0.
    const double theta = (a - m_Course) * kPi / 180;
    const int32_t x = cx + Round(std::sin(theta) * r), y = cy - Round(std::cos(theta) * r);
    if (a % 90 == 0) {
      const size_t index = static_cast<size_t>(a / 90);
      // A translated text with fewer than four letters leaves its last quarters blank instead of
      // being read past its end.
      if (index < letters)
        ExtTextOutW(dc, x - m_LabelCharWidth / 2, y - m_LabelCharHeight / 2, 0, nullptr, &directions[index], 1,
                    nullptr);
    } else {
      Ellipse(dc, x - dot, y - dot, x + dot, y + dot);
    }
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(black);
  DeleteObject(pen);
  const std::u16string course = Number("%.1f", m_Course, false) + u"\u00B0";
  // The width is estimated from the character count: "90.0°" counts as five digits.
  const int32_t x = cx - static_cast<int32_t>(course.size()) * m_LabelCharWidth / 2;
  SetTextColor(dc, 0xFFFFFF);
  ExtTextOutW(dc, x, cy - inner + m_LabelCharHeight / 2, 0, nullptr, course.c_str(), static_cast<UINT>(course.size()),
              nullptr);
  SelectObject(dc, oldFont);
  ReleaseDC(GetHandle(), dc);
}

void CSatelliteWnd::RefreshArea(const RECT& area) {
  TLongRect rect = Long(area);
  Refresh(true, &rect);
}

// The lock covers the count and the entries together, so that both belong to the same list. The
// count is cut to the array's size before it bounds the loop. The record must not be null.
void CSatelliteWnd::CopySatellites(qrl::CSatteliteGpsData* record) {
  gnx::CLock lock(*record->GetClassMutex());
  m_SatelliteCount = std::min<uint32_t>(record->m_Info.m_Count, kMaxSatellites);
  for (uint32_t i = 0; i < m_SatelliteCount; ++i) m_Satellites[i] = record->m_Info.m_Satellites[i];
}

// Either argument may be null, and its part then stays as it was. The data is taken even without a
// window, and the two locks are held one after the other, not together.
void CSatelliteWnd::TakeHeld(qrl::CSatteliteGpsData* satellites, qrl::CCoordGpsData* position) {
  if (satellites) CopySatellites(satellites);
  if (position) {
    gnx::CLock lock(*position->GetClassMutex());
    if (position->m_Course != FLT_MAX) m_Course = position->m_Course;
  }
  if (IsValidWindow()) Refresh(true, static_cast<CRect*>(nullptr));
}

// Needs a live window, which DoCommand has checked. The sky is redrawn at once and the bars wait
// for the next paint.
void CSatelliteWnd::ShowSatellites(qrl::CSatteliteGpsData* record) {
  CopySatellites(record);
  HDC dc = GetDC(GetHandle());
  DrawSkyBitmap(dc);
  DrawSatellites(dc);
  ReleaseDC(GetHandle(), dc);
  RefreshArea(m_BarRect);
}

bool CSatelliteWnd::DoCommand(qrl::CQuorlanCommand* command, CAnyObject* parameter) {
  // False means not handled. The casts below also answer false for a null parameter or one of
  // another kind.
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
        // A point without satellite data clears the page: a count of 0 is enough, as the drawing
        // reads no entry beyond it.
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
