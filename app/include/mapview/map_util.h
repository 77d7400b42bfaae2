// The map window tool and its window. The tool shows the current map view through the
// map renderer, remembers each view's last visible box, creates its sub-tools on demand
// and answers the map messages every other tool sends ("SetMapView", "GetInput",
// "AttachTask", "Scale", "Blink" ...; the others travel on to the utility manager).
// The window routes pen and keys to the renderer's modes, to the one tool that holds
// the input or to the attached tasks, forwards the renderer's drawing notifications to
// the tools, keeps the box history and carries the full-screen mode.
//
// Message parameters carry pointers whole; boxes are 32-bit TLongRect.
// Main thread only.
#pragma once

#include <cstdint>

#include <vector>

#include "gnx/string_map.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/coord.h"
#include "gnxforms/event_source.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/mapper.h"
#include "gnxgraphics/point.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnxgraphics/scaler.h"
#include "gnxforms/window.h"
#include "shell/program_ids.h"
#include "shell/quorlan_utility.h"

// What the tool owns: its window and the boxes it remembers.
#include "mapview/box_map.h"
#include "mapview/map_util_wnd.h"

namespace qrl {

class CMapUtil : public CQuorlanUtility {
 public:
  // Command ids of the tool.
  static constexpr int32_t kFullScreen = qrl::kCmdFullScreen, kZoomIn = qrl::kCmdZoomIn, kZoomOut = qrl::kCmdZoomOut,
                           kPrevFragment = qrl::kCmdPreviousFragment, kBaseScale = qrl::kCmdBaseScale,
                           kRedraw = qrl::kCmdRedraw, kDistance = qrl::kCmdDistance, kBrowse = qrl::kCmdMapBrowsing,
                           kLegend = qrl::kCmdMapLegend;
  // More remembered views than this forget them all.
  static constexpr uint32_t kMaxSavedBoxes = 100;

  CMapUtil();
  ~CMapUtil() override;

  void SaveState(gnx::CStream*) override {}
  void LoadState(gnx::CStream*) override {}
  // The application's name, then " - " and the current view's alias.
  bool GetName(gnx::CString& name) override;
  gnx::CAnyObject* GetWindow() override { return &m_Wnd; }
  bool GetToolBars(gnx::CAnyArray* bars) override;
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  bool IsActive() override;
  bool IsFullScreen() override { return m_Wnd.GetFullScreenMode() == 1; }
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  bool GetSettingName(gnx::CString& name) override;
  gnx::CString GetHelpFile() override { return gnx::CString(u"help\\quor210.htm"); }
  void CreateCommands() override;

  // The sub-tools, created and run on first use; null when one cannot be made.
  gnx::CAnyUtility* GetQueryUtility();
  gnx::CAnyUtility* GetGpsUtility();
  gnx::CAnyUtility* GetGraphUtility();
  gnx::CAnyUtility* GetNotepadUtility();
  gnx::CAnyUtility* GetFindStartUtility();
  gnx::CAnyUtility* GetDistanceUtility() const { return m_DistanceUtility.Get(); }
  // The map part of the menu.
  bool GetMapMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands);
  void ChangeMapView(gnx::CMapView* view);
  gnx::CMapView* GetMapView() const { return m_MapView.Get(); }
  gnx::CMapUtilWnd* GetMapWnd() { return &m_Wnd; }
  uint32_t GetSavedBoxCount() const;
  // The overview's image, kept between its runs, with the scaler it was drawn with and
  // the view it shows: the overview reuses it only for that view at that size.
  gnx::CBitmap* GetOverviewImage() const { return m_OverviewImage.Get(); }
  void SetOverviewImage(gnx::CBitmap* image) { m_OverviewImage = image; }
  gnx::CScaler* GetOverviewScaler() const { return m_OverviewScaler.Get(); }
  void SetOverviewScaler(gnx::CScaler* scaler) { m_OverviewScaler = scaler; }
  gnx::CMapView* GetOverviewView() const { return m_OverviewView.Get(); }
  void SetOverviewView(gnx::CMapView* view) { m_OverviewView = view; }
  // The box remembered for a view name; false when none.
  bool GetSavedBox(const gnx::CString& name, gnx::TLongRect& box) const;

 protected:
  bool DoMessage(gnx::CMessage* message) override;
  bool DoActivate() override;

 private:
  gnx::CAnyUtility* Ensure(gnx::CPtr<gnx::CAnyUtility>& member, const char16_t* className);
  void RunSubTool(gnx::CAnyUtility* tool);
  void SwitchDistance();
  // The distance tool stops itself when another tool takes the input ("InputChanged");
  // a stopped one held here would make the next measurement take two taps.
  void ForgetStoppedDistance();
  // Sends the current view's change to the sub-tools.
  void TellSubTools();
  // The answers to the messages of DoMessage's table, one a name (shell/tool_messages.h
  // says what each carries); true when answered.
  bool OnSetMapView(gnx::CMessage* message);
  bool OnNavigationInfo(gnx::CMessage* message);
  bool OnGetSipBtn(gnx::CMessage* message);
  bool OnGetCanvas(gnx::CMessage* message);
  bool OnGetMapCanvas(gnx::CMessage* message);
  bool OnGetInput(gnx::CMessage* message);
  bool OnReleaseInput(gnx::CMessage* message);
  bool OnGetUtility(gnx::CMessage* message);
  bool OnGetType(gnx::CMessage* message);
  bool OnScale(gnx::CMessage* message);
  bool OnCenterMap(gnx::CMessage* message);
  bool OnSetVisibleRect(gnx::CMessage* message);
  bool OnBlink(gnx::CMessage* message);
  bool OnGetSelectedObject(gnx::CMessage* message);
  bool OnUnselectAll(gnx::CMessage* message);
  bool OnAttachTask(gnx::CMessage* message);
  bool OnDetachTask(gnx::CMessage* message);
  bool OnRedraw(gnx::CMessage* message);
  bool OnIsMapVisible(gnx::CMessage* message);
  bool OnGetMapView(gnx::CMessage* message);
  bool OnStopDistanceUtility(gnx::CMessage* message);
  bool OnStopMarkWaypoint(gnx::CMessage* message);
  bool OnDropPassageSelection(gnx::CMessage* message);

  gnx::CMapUtilWnd m_Wnd;
  gnx::CPtr<gnx::CMapView> m_MapView;
  gnx::CBoxMap m_SavedBoxes;
  gnx::CPtr<gnx::CAnyUtility> m_QueryUtility;
  gnx::CPtr<gnx::CAnyUtility> m_DistanceUtility;
  gnx::CPtr<gnx::CAnyUtility> m_GpsUtility;
  gnx::CPtr<gnx::CAnyUtility> m_GraphUtility;
  gnx::CPtr<gnx::CAnyUtility> m_NotepadUtility;
  gnx::CPtr<gnx::CAnyUtility> m_FindStartUtility;
  gnx::CPtr<gnx::CBitmap> m_OverviewImage;
  gnx::CPtr<gnx::CScaler> m_OverviewScaler;
  gnx::CPtr<gnx::CMapView> m_OverviewView;
};

}  // namespace qrl
