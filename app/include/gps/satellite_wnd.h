// The GPS start tool's third page: the satellites in view on a sky plot, their signal
// strengths as bars, and the course on a dial. Every system's satellites show, each
// labelled by its system's letter and its number ("G05", "R67", "E04", "C13").
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "gnx/string.h"
#include "gnxforms/window.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/font.h"
#include "gps/gps_data.h"

namespace qrl {
class CQuorlanCommand;
}  // namespace qrl

namespace gnx {

// Page 2: the satellites in view on a sky plot, a bar of signal strength for each
// (twelve to a row, as many rows as they fill), and the course on a dial.
class CSatelliteWnd : public CWindow {
 public:
  static constexpr uint32_t kMaxSatellites = qrl::TSatelliteList::kCapacity;
  // Bars in one row.
  static constexpr uint32_t kMaxBars = 12;

  CSatelliteWnd();
  ~CSatelliteWnd() override;

  // 1030 (the course of a position), 1034 (the satellites in view) and 1036 (a track
  // point); false for other commands and while the page is no window.
  bool DoCommand(qrl::CQuorlanCommand* command, CAnyObject* parameter);
  // Turns the dial to the course; FLT_MAX (no course) redraws it at the previous one.
  void SetCourse(double degrees);
  // The satellites and the course the GPS side holds (either may be null), taken when
  // the page comes to the front and drawn by the paint that shows it: the page shows
  // them at once instead of from the receiver's next list on.
  void TakeHeld(qrl::CSatteliteGpsData* satellites, qrl::CCoordGpsData* position);
  bool OnDraw(CCanvas* canvas) override;

  uint32_t GetSatelliteCount() const { return m_SatelliteCount; }
  double GetCourse() const { return m_Course; }
  const RECT& GetSkyRect() const { return m_SkyRect; }
  const RECT& GetBarRect() const { return m_BarRect; }
  const RECT& GetDialRect() const { return m_DialRect; }
  // Radii by the loaded pictures' width (80, 110, 220); 0 for any other.
  int32_t GetSkyRadius();
  double GetDialOuterRadius();
  double GetDialInnerRadius();
  GNX_DECLARE_MESSAGE_MAP()

  LRESULT OnCreate(LPARAM createStruct);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  bool OnEraseBkgnd(CCanvas* canvas);

 private:
  // A bar's column (left, top, right, bottom), the top of its fill and its satellite.
  struct TBar {
    int32_t l, t, r, b, top;
    const qrl::TSatelliteInfo* entry;
  };

  void ShowSatellites(qrl::CSatteliteGpsData* record);
  void CopySatellites(qrl::CSatteliteGpsData* record);
  // Repaints the area at once, erasing it first.
  void RefreshArea(const RECT& area);
  // Where the sky plot and its labels may be drawn.
  RECT SkyInk() const;
  void DrawSkyBitmap(HDC dc);
  void DrawDialBitmap(HDC dc);
  void DrawSatellites(HDC dc);
  void DrawBars(HDC dc);
  TBar Bar(int32_t l, int32_t t, int32_t r, int32_t b, const qrl::TSatelliteInfo& entry) const;
  void DrawBarColumns(HDC dc, const std::vector<TBar>& bars);
  void DrawBarTexts(HDC dc, const std::vector<TBar>& bars);
  void DrawDial();
  // Loads the picture in place of the one held (whose handle is deleted).
  static void Load(CBitmap& bitmap, uint32_t id);
  // The picture as it shows on the page: its mask colour filled with the page's colour,
  // so that it is drawn by a plain copy, the labels of the last list with it. 0 without
  // a picture.
  static HBITMAP ComposeOnPage(CBitmap& picture);
  static void Forget(HBITMAP& composed);
  // The composed picture at the top-left corner of its place, at the picture's size.
  static void DrawOnPage(HDC dc, HBITMAP composed, CBitmap& picture, const RECT& place);

  uint32_t m_SatelliteCount = 0;
  qrl::TSatelliteInfo m_Satellites[kMaxSatellites] = {};
  double m_Course = 0;
  RECT m_SkyRect{}, m_BarRect{}, m_DialRect{};
  CBitmap m_SkyBitmap, m_DialBitmap;
  HBITMAP m_SkyOnPage = 0, m_DialOnPage = 0;
  CFont m_LabelFont, m_ValueFont;
  CString m_Directions;
  CString m_Text;
  int32_t m_LabelCharWidth = 0, m_LabelCharHeight = 0, m_ValueCharWidth = 0, m_ValueCharHeight = 0;
  // The screen's horizontal resolution at the last layout.
  int32_t m_DpiX = 96;
};

}  // namespace gnx
