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

namespace gnx {

class CAnyCollection;
class CContainerFrame;
class CMapView;

// The last visible boxes of the map: a ring of kSize boxes.
class CBoxHistory {
 public:
  static constexpr int32_t kSize = 100;

  void Clear();
  void Push(const TLongRect& box);
  bool IsEmpty() const { return m_Marker == -1; }
  // The newest box; false when empty.
  bool Newest(TLongRect& box) const;
  // At least two boxes.
  bool HasPrevious() const { return !IsEmpty() && m_Oldest != m_Newest; }
  int32_t GetCount() const;

 private:
  TLongRect m_Boxes[kSize];
  int32_t m_Newest = -1;
  int32_t m_Marker = -1;
  int32_t m_Oldest = -1;
};

// The last visible box per map view name: a string map whose values are kept in a
// vector under the map's value indexes; a missing name reads (0, 0, 0, 0).
class CBoxMap : public CAnyStringMap {
 public:
  void Set(const CString& name, const TLongRect& box);
  bool Get(const CString& name, TLongRect& box) const;
  uint32_t GetCount() const { return m_Count; }
  void Clear();

 private:
  std::vector<TLongRect> m_Values;
  uint32_t m_Count = 0;
};

// Two boxes are equal when all four coordinates are.
inline bool SameBox(const TLongRect& a, const TLongRect& b) {
  return a.MinX == b.MinX && a.MinY == b.MinY && a.MaxX == b.MaxX && a.MaxY == b.MaxY;
}

class CMapUtilWnd : public CWindow {
 public:
  // Renderer modes.
  static constexpr int32_t kModeNone = 0, kModeZoomIn = 1, kModeZoomOut = 2, kModePan = 3;
  static constexpr uint32_t kDragCursorID = 129, kPanCursorID = 130, kArrowCursorID = 32512;
  static constexpr uint32_t kGpsIconID = 265, kLogIconID = 385;
  // SHFullScreen flags on entering and on leaving.
  static constexpr uint32_t kEnterFullScreen = 0x2A, kLeaveFullScreen = 0x11;
  // The margin around objects the map is fitted to, in metres.
  static constexpr double kScaleMarginMetres = 150.0;
  // A class name of its own, so that what looks at windows by class (the sweep's
  // record of texts) can tell the map from the tools beside it.
  static constexpr const char16_t* kClassName = u"CMapUtilWnd";

  CMapUtilWnd();
  ~CMapUtilWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  // --- overrides ---
  // The renderer's owner notifications; everything else to the window base.
  bool DoMessage(CMessage* message) override;
  bool PreCreateWindow(CREATESTRUCTW& record) override;
  // The renderer paints, then the input owner draws over it; false without a renderer.
  bool OnDraw(CCanvas* canvas) override;
  // The tool must deactivate first; a refusal keeps the window.
  bool OnClose() override;

  // --- handlers ---
  LRESULT OnCreate(LPARAM createStruct);
  // The renderer and the device context go with the window, whoever destroys it.
  void OnDestroy();
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  void OnLButtonDown(WPARAM keys, CPoint point);
  void OnLButtonUp(WPARAM keys, CPoint point);
  void OnRButtonDown(WPARAM keys, CPoint point);
  void OnRButtonUp(WPARAM keys, CPoint point);
  void OnMouseMove(WPARAM keys, CPoint point);
  void OnLButtonDblClk(WPARAM keys, CPoint point);
  bool OnMouseWheel(uint32_t keys, int delta, CPoint point);
  bool OnSetCursor(CWindow* window, uint32_t hitTest, uint32_t message, CPoint point);
  void OnKeyDown(WPARAM key, uint32_t repeat, uint32_t flags);

  // --- what the tool calls ---
  // The map commands; false for an id that is not one of them.
  bool ExecuteCommand(int32_t id);
  // The handler holds the input from now on. The previous holder's owner is told
  // ("InputChanged") when a different handler takes it.
  void SetInput(CWindowEventEx* handler, qrl::CQuorlanUtility* owner);
  void ReleaseInput(CWindowEventEx* handler);
  CWindowEventEx* GetInputHandler() const { return m_InputHandler; }
  qrl::CQuorlanUtility* GetInputOwner() const { return m_InputOwner.Get(); }
  void AttachTask(CWindowEventEx* handler, CAnyUtility* owner);
  void DetachTask(CWindowEventEx* handler, CAnyUtility* owner);
  void CenterOnObject(CAnyObject* object);
  void ScaleToObjects(CAnyCollection* objects);
  void BlinkObjects(CAnyCollection* objects);
  // The margin on each side of an extent of objects: 150 metres in map units, or three
  // quarters of the extent once the extent exceeds that.
  static int32_t ScaleMargin(double metresInUnit, int32_t extent);
  void EnterFullScreen();
  void LeaveFullScreen();
  void DrawGpsIcon();
  void DrawLogIcon();
  void SetCurrentCursor(HCURSOR cursor, bool showNow);

  CMapper* GetMapper() const { return m_Mapper.Get(); }
  CBoxHistory& GetHistory() { return m_History; }
  TLongRect& VisibleBox() { return m_VisibleBox; }
  uint32_t GetFullScreenMode() const { return m_FullScreenMode; }
  CPtrArray<CAnyUtility>* GetTaskOwners() { return &m_TaskOwners; }
  HCURSOR GetCurrentCursor() const { return m_CurrentCursor; }
  const TLongRect& GetGpsIconRect() const { return m_GpsIconRect; }
  // The frame's window rectangle when full-screen mode was last entered.
  static const RECT& SavedFrameRect();

 private:
  qrl::CQuorlanUtility* OwnerTool() const;
  CAnyUtility* GpsTool() const;
  CContainerFrame* MainFrame();
  bool Forward(CMessage* message);
  void DrawIcon(uint32_t id, bool right, TLongRect& where);
  void ReleaseOwnDC();
  void ReleaseMapper();

  HCURSOR m_DragCursor = 0;
  HCURSOR m_PanCursor = 0;
  HCURSOR m_CurrentCursor = 0;
  CBoxHistory m_History;
  CPtrArray<CAnyUtility> m_TaskOwners;
  uint8_t m_Forwarding = 0;
  CPtr<CMapper> m_Mapper;
  TLongRect m_VisibleBox;
  CWindowEventEx* m_InputHandler = nullptr;
  CPtr<qrl::CQuorlanUtility> m_InputOwner;
  uint32_t m_FullScreenMode = 0;
  TLongRect m_GpsIconRect;
  TLongRect m_LogIconRect;
  // The device context taken at creation when the window's canvas had none.
  HDC m_OwnDC = 0;
};

}  // namespace gnx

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
