// The overview map ("Map browsing"): a window of its own with a small map of the whole
// area, drawn once into a bitmap the map window tool keeps, and the main map's visible
// rectangle over it. A tap moves the rectangle and shows the main map there; two
// commands shrink or grow the rectangle; "Map..." hands it to the main map.
//
// The image is drawn from the main view's sub-map named "SchemeMap" when it has one. The
// map window tool keeps, beside the image, the scaler it was drawn with and the view it
// shows: an image is reused only at the same size and for the same view, and the
// rectangle and the taps always go through the scaler the image was drawn with.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnxforms/msg_map.h"
#include "gnxforms/window.h"
#include "gnxgeo/map_view.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/coord.h"
#include "gnxgraphics/scaler.h"
#include "shell/program_ids.h"
#include "shell/quorlan_utility.h"

namespace qrl {
class CMapUtil;
}

namespace gnx {

class CQuorlanNavigationSchemeUtilityWnd : public CWindow {
 public:
  static constexpr int32_t kBackgroundColor = 0xE7F3F7;
  static constexpr int32_t kRectangleColor = 0x2E2E2E;
  static constexpr double kZoomFactor = 0.2;
  // A rectangle this small or smaller (pixels) is shown as a cross.
  static constexpr int32_t kSmallest = 3;
  static constexpr int32_t kCrossHalf = 5;

  CQuorlanNavigationSchemeUtilityWnd() = default;
  ~CQuorlanNavigationSchemeUtilityWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  // --- handlers ---
  LRESULT OnCreate(LPARAM createStruct);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  bool OnEraseBkgnd(CCanvas* canvas);
  void OnLButtonDown(WPARAM flags, CPoint point);

  // --- what the tool calls ---
  // 306 hands the rectangle to the main map and brings it forward, 328 and 329 shrink
  // and grow the rectangle; any other id hands the rectangle over only. True.
  bool ExecuteCommand(qrl::CQuorlanCommand* command);
  void Zoom(bool inwards, double factor);
  // The "SchemeMap" sub-map of the main view, else the main view; null without one.
  CMapView* FindOverviewMapView();
  // The image for a client of width x height: kept when the map window tool holds one
  // of that size for the same view, drawn otherwise.
  void BuildImage(int32_t width, int32_t height);

  // The main map's visible area as the overview shows and edits it (map coordinates).
  TLongRect m_VisibleRect;
  // The main map window's canvas.
  CPtr<CCanvas> m_MapCanvas;
  // Overview pixels to map coordinates: the scaler the shown image was drawn with.
  CPtr<CScaler> m_Scaler;

 private:
  void PrepareView();
  // The map window tool: the owner of the window's owner; null outside one.
  qrl::CMapUtil* MapTool() const;
  int64_t Ask(const char16_t* name);
  void Tell(const char16_t* name, int64_t p1, CAnyObject* sender);
  void TakeScaler(CScaler* scaler);
};

}  // namespace gnx

namespace qrl {

class CQuorlanNavigationSchemeUtility : public CQuorlanUtility {
 public:
  static constexpr uint32_t kNameText = qrl::kStrMapBrowsingTitle;
  static constexpr int32_t kShowMap = qrl::kCmdShowOnMap, kShrink = qrl::kCmdZoomInStep, kGrow = qrl::kCmdZoomOutStep;

  CQuorlanNavigationSchemeUtility();
  ~CQuorlanNavigationSchemeUtility() override;

  bool GetName(gnx::CString& name) override;
  gnx::CAnyObject* GetWindow() override { return &m_Window; }
  bool GetToolBars(gnx::CAnyArray* bars) override;
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  bool IsActive() override { return m_Window.IsValidWindow(); }
  bool IsFullScreen() override { return false; }
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  gnx::CString GetHelpFile() override { return gnx::CString(u"help\\quor280.htm"); }
  void CreateCommands() override;

  gnx::CQuorlanNavigationSchemeUtilityWnd* GetOverviewWnd() { return &m_Window; }

 protected:
  bool DoActivate() override { return true; }
  bool DoDeactivate() override { return true; }

 private:
  gnx::CQuorlanNavigationSchemeUtilityWnd m_Window;
};

}  // namespace qrl
