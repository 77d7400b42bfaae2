// The map tool's window: it routes pen and keys to the renderer's modes, to the one tool
// that holds the input or to the attached tasks, forwards the renderer's drawing
// notifications to the tools, keeps the box history and carries the full-screen mode.
//
// Message parameters carry pointers whole; boxes are 32-bit TLongRect.
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnxforms/event_source.h"
#include "gnxforms/window.h"
#include "gnxgeo/mapper.h"
#include "gnxgraphics/coord.h"
#include "gnxgraphics/point.h"
#include "mapview/box_history.h"
#include "shell/quorlan_utility.h"

namespace gnx {

class CAnyCollection;
class CContainerFrame;
class CMapView;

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
