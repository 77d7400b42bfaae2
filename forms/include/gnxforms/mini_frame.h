// CMiniFrameWindow: a small popup frame with a tool-window caption whose activation may
// follow its owner; CMiniDockFrameWindow: the floating frame of a bar that left the edge
// of its frame, holding one floating dock bar (id 0xE81F) the floating bars dock into.
//
// Low-word style bits of mini frames: 0x0100 activation follows the owner (the caption
// is drawn active exactly when the owner's top-level window is, Alt+F4 goes to the
// owner); 0x0200 / 0x0400 a sizing border; 0x0800 / 0x1000 marks of floating frames;
// 0x2000 snap to bars (the frame sizes itself to its bars). Main thread only.
#pragma once

#include <cstdint>

#include "gnxforms/dock_bar.h"
#include "gnxforms/frame_window.h"

namespace gnx {

// The float-status message and its flags (also sent by the frame to its floating windows).
constexpr UINT kFloatStatusMessage = 0x036D;
constexpr UINT kQueryCenterWndMessage = 0x036B;
constexpr uint32_t kFloatShow = 0x1;
constexpr uint32_t kFloatHide = 0x2;
constexpr uint32_t kFloatActivate = 0x4;
constexpr uint32_t kFloatDeactivate = 0x8;
constexpr uint32_t kFloatEnable = 0x10;
constexpr uint32_t kFloatDisable = 0x20;
constexpr uint32_t kFloatQuery = 0x40;
// The floating dock bar inside a floating frame.
constexpr uint32_t kFloatDockBarID = 0xE81F;

class CMiniFrameWindow : public CFrameWindow {
 public:
  CMiniFrameWindow() = default;
  // A window that still exists is destroyed first.
  ~CMiniFrameWindow() override;
  GNX_DECLARE_MESSAGE_MAP()

  bool PreCreateWindow(CREATESTRUCTW& record) override;
  // Without a class name the window core registers one; the frame's class is used in
  // the end either way. A null rectangle gives the platform's default place.
  virtual bool CreateFrame(const char16_t* className, const char16_t* title, uint32_t style, const CRect* rect,
                           CWindow* parent, uint32_t id);
  virtual bool CreateFrameEx(uint32_t exStyle, const char16_t* className, const char16_t* title, uint32_t style,
                             const CRect* rect, CWindow* parent, uint32_t id);

  // Grows rect in place to the outer rectangle of a tool window with that style and no
  // menu; exStyle is not used.
  static void CalcBorders(CRect* rect, uint32_t style, uint32_t exStyle);

  void OnSysCommand(WPARAM command, LPARAM lParam);
  bool OnNcCreate(LPARAM createStruct);
  LRESULT OnNcCreateMessage(WPARAM wParam, LPARAM createStruct);
  LRESULT OnFloatStatus(WPARAM flags, LPARAM lParam);
  LRESULT OnQueryCenterWnd(WPARAM wParam, LPARAM lParam);

  static constexpr uint32_t kFollowOwner = 0x0100;
};

class CMiniDockFrameWindow : public CMiniFrameWindow {
 public:
  CMiniDockFrameWindow();
  ~CMiniDockFrameWindow() override = default;
  GNX_DECLARE_MESSAGE_MAP()

  // Nothing while a layout runs or the frame is being built; otherwise the frame's
  // layout and the dock bar's text as the caption.
  void RecalcLayout(bool notify) override;
  // Hides the bars and the frame; the window stays.
  bool OnClose() override;
  // The popup and its floating dock bar (left-aligned for a vertical bar style, else
  // top-aligned); true only when both were made.
  virtual bool Create(CWindow* parent, uint32_t barStyle);

  CDockBar m_FloatDockBar;
};

}  // namespace gnx
