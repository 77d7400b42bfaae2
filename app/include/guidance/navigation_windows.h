// The guidance screen: one tool window that takes the whole screen, with the guidance
// map above (its own renderer, the route corridor, the vehicle picture at a fixed
// point; the GPS utility turns and shifts it under the vehicle) and the status strip
// below (manoeuvre picture, next road, distances to the manoeuvre and to the finish,
// speed, and a small bar graph that moves with every update). A tap on either child
// opens the guidance menu. All three windows belong to the guidance tool and read what
// they show from it and from the GPS utility.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnxforms/msg_map.h"
#include "gnxforms/win_layout.h"
#include "gnxforms/window.h"
#include "gnxgeo/mapper.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/timer.h"
#include "platform/rect.h"

namespace qrl {
class CNavigationUtility;
}

namespace gnx {

class CCanvas;
class CMapView;

// The window's canvas on a device context of its own when it has none (own receives it);
// ReleaseOwnDC gives it back.
void AttachOwnDC(CWindow* window, HDC& own);
void ReleaseOwnDC(CWindow* window, HDC& own);

// A route distance for the user: below 1000 m the metres and the unit "m"; from 1000 m
// on kilometres with two decimals, rounded to the nearest 10 m (5 m rounds up), and
// "km". The unit in the current language.
void FormatRouteDistance(uint32_t metres, CString& number, CString& unit);

// The status strip's areas for a strip of W x H pixels at the given resolutions.
struct TStatusLayout {
  CRect picture, road, bars, maneuver, finish, speed;
  int32_t k = 0;
};
TStatusLayout ComputeStatusLayout(int32_t width, int32_t height, int32_t dpiX, int32_t dpiY);

class CNavigationUtilityStatusWnd : public CWindow {
 public:
  static constexpr uint32_t kBackground = 0xC0C0C0;
  static constexpr uint32_t kTextColour = 0x800000;
  static constexpr uint32_t kBarCount = 12;

  CNavigationUtilityStatusWnd();
  ~CNavigationUtilityStatusWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  LRESULT OnCreate(LPARAM createStruct);
  void OnDestroy();
  bool OnEraseBkgnd(CCanvas* canvas);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  void OnLButtonDown(WPARAM keys, CPoint point);

  // Picture, road name, the two distances and one step of the bar graph; only what
  // changed is cleared and drawn again unless forced. No canvas: the window's own.
  // While the reader has lost the receiver no bar is lit and the graph stands.
  void Update(CCanvas* canvas, bool force);
  // The speed of the last fix; none while the reader has lost the receiver.
  void UpdateSpeed(CCanvas* canvas, bool force);

  const CRect& GetRoadArea() const { return m_RoadArea; }
  const CRect& GetRoadTextRect() const { return m_RoadTextRect; }
  const CRect& GetManeuverArea() const { return m_ManeuverArea; }
  const CRect& GetManeuverTextRect() const { return m_ManeuverTextRect; }
  const CRect& GetFinishArea() const { return m_FinishArea; }
  const CRect& GetFinishTextRect() const { return m_FinishTextRect; }
  const CRect& GetPictureArea() const { return m_PictureArea; }
  const CRect& GetPictureRect() const { return m_PictureRect; }
  const CRect& GetSpeedArea() const { return m_SpeedArea; }
  const CRect& GetSpeedTextRect() const { return m_SpeedTextRect; }
  const CRect& GetBarArea() const { return m_BarArea; }
  uint32_t GetBarPhase() const { return m_BarPhase; }

 private:
  qrl::CNavigationUtility* Tool() const;
  // Clears the old text rectangle when forced or changed; draws a non-empty text
  // centred in area and keeps where it went.
  void DrawField(CCanvas* canvas, const CRect& area, CRect& textRect, const CString& text, bool clear,
                 int32_t height, bool bold);
  void DrawPicture(CCanvas* canvas, bool force);
  void DrawBars(CCanvas* canvas);
  // The frame and the lines between the areas.
  void DrawLines(CCanvas* canvas);
  // The text's rectangle filled with the background, the lines drawn again; rect emptied.
  void ClearRect(CCanvas* canvas, CRect& rect);

  CBrush m_Brush;
  CRect m_RoadArea;
  CRect m_RoadTextRect;
  CString m_LastRoad;
  CRect m_ManeuverArea;
  CRect m_ManeuverTextRect;
  uint32_t m_LastManeuver = 0;
  CRect m_FinishArea;
  CRect m_FinishTextRect;
  uint32_t m_LastFinish = 0;
  CRect m_PictureArea;
  CRect m_PictureRect;
  uint32_t m_LastPicture = 0;
  CRect m_SpeedArea;
  CRect m_SpeedTextRect;
  double m_LastSpeed = 0.0;
  CRect m_BarArea;
  uint32_t m_BarPhase = 0;
  // The window's own device context, held while the window lives: the strip is drawn
  // outside paints too.
  HDC m_OwnDC = 0;
};

class CNavigationUtilityMapperWnd : public CWindow {
 public:
  static constexpr uint32_t kLargeMarker = 380, kSmallMarker = 382;
  static constexpr uint32_t kCorridorColour = 0x0080FF;

  CNavigationUtilityMapperWnd();
  ~CNavigationUtilityMapperWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  bool DoMessage(CMessage* message) override;
  bool OnDraw(CCanvas* canvas) override;

  LRESULT OnCreate(LPARAM createStruct);
  void OnDestroy();
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  void OnLButtonDown(WPARAM keys, CPoint point);

  // A new renderer on the guidance tool's map view (or its sub-view of the same name)
  // for a map of width x height.
  void InitMapper(int32_t width, int32_t height);
  CMapper* GetMapper() const { return m_Mapper.Get(); }
  // Where the vehicle picture stands (its top edge's middle).
  int32_t GetMarkerX() const { return m_MarkerX; }
  int32_t GetMarkerY() const { return m_MarkerY; }
  uint32_t GetMarkerBitmapId() const { return m_MarkerId; }

 private:
  qrl::CNavigationUtility* Tool() const;
  void SetMarkerPlace(int32_t width, int32_t height);
  // The corridor on canvas (null: the renderer's).
  void DrawCorridor(CCanvas* canvas);
  void DrawMarker(CCanvas* canvas);

  CPtr<CMapper> m_Mapper;
  int32_t m_MarkerX = 0;
  int32_t m_MarkerY = 0;
  CBitmap m_Marker;
  uint32_t m_MarkerId = 0;
  // The renderer draws on the window's canvas outside paints too.
  HDC m_OwnDC = 0;
};

class CNavigationUtilityWnd : public CWindow, public gnxsys::CTimeObserver {
 public:
  static constexpr int32_t kMapId = 769, kStatusId = 770;
  static constexpr uint32_t kTakeScreenMs = 5;
  static constexpr int32_t kStripHeight = 55;

  CNavigationUtilityWnd();
  ~CNavigationUtilityWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  const TWinrect* GetLayoutMap() override;
  bool OnDraw(CCanvas* canvas) override;
  // The first tick takes the screen.
  void OnTimer(uint32_t elapsed) override;

  LRESULT OnCreate(LPARAM createStruct);
  void DestroyWindow() override;

  CNavigationUtilityMapperWnd& GetMapWindow() { return m_Map; }
  CNavigationUtilityStatusWnd& GetStatusWindow() { return m_Status; }

  // The main frame's window rectangle from before guidance took the screen.
  static const RECT& SavedFrameRect();

 private:
  void TakeScreen();

  CNavigationUtilityMapperWnd m_Map;
  CNavigationUtilityStatusWnd m_Status;
};

}  // namespace gnx
