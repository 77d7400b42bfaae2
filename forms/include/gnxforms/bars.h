// CToolBarCtrl and CStatusBarCtrl: the wrappers of the platform's tool bar
// ("ToolbarWindow32") and status bar ("msctls_statusbar32").
//
// Both pass messages to the platform control (a bool result: the reply is not 0), with
// a few conveniences: the fields of a button by index, bitmaps and strings from the
// loaded module that holds them, rectangles as CRect. The destructors destroy a
// platform window that still exists. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "gnxforms/size.h"
#include "gnxforms/window.h"
#include "platform/status_bar.h"
#include "platform/toolbar.h"

namespace gnx {

class CBitmap;

class CToolBarCtrl : public CWindow {
 public:
  CToolBarCtrl() = default;
  ~CToolBarCtrl() override;
  GNX_DECLARE_MESSAGE_MAP()

  using CWindow::Create;
  // 0x50800121: child, visible, border, top, adjustable, tool tips.
  virtual bool Create(const CRect* rect, HWND parent, int32_t id, TBorderStyle border);
  virtual bool Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border);

  bool EnableButton(int id, bool on);
  bool CheckButton(int id, bool on);
  bool PressButton(int id, bool on);
  bool HideButton(int id, bool on);
  bool Indeterminate(int id, bool on);
  bool IsButtonEnabled(int id);
  bool IsButtonChecked(int id);
  bool IsButtonPressed(int id);
  bool IsButtonHidden(int id);
  bool IsButtonIndeterminate(int id);
  bool SetState(int id, uint32_t state);
  int GetState(int id);
  bool DeleteButton(int index);
  bool GetButton(int index, TBBUTTON* button);
  int GetButtonCount();
  uint32_t CommandToIndex(uint32_t id);
  void SetButtonStructSize(int size);
  bool SetButtonSize(const CSize& size);
  bool SetBitmapSize(const CSize& size);
  void AutoSize();
  void SetOwner(CWindow* owner);
  using CWindow::SetOwner;
  void SetRows(int rows, bool larger, RECT* rect);
  int GetRows();
  uint32_t GetBitmapFlags();
  bool SetCmdID(int index, uint32_t id);
  int GetBitmap(int id);
  bool SetButtonWidth(int minimum, int maximum);
  bool GetButtonInfo(int id, TBBUTTONINFOW* info);
  bool SetButtonInfo(int id, TBBUTTONINFOW* info);
  bool AddButtons(int count, TBBUTTON* buttons);
  int HitTest(CPoint* point);
  // Texts each ended by 0, the run ended by an empty one.
  int AddStrings(const char16_t* texts);
  void SetToolTips(uint32_t count, const char16_t** texts);

  // The fields of the button at the index (0 when there is none).
  int GetButtonBitmap(int index);
  int GetButtonCommand(int index);
  uint8_t GetButtonState(int index);
  uint8_t GetButtonStyle(int index);
  uintptr_t GetButtonData(int index);
  intptr_t GetButtonString(int index);
  bool InsertButton(int index, int bitmap, int command, uint8_t state, uint8_t style, void* data, int string);
  // InsertButton after the last button.
  bool AddButton(int bitmap, int command, uint8_t state, uint8_t style, void* data, int string);
  // A bitmap the caller keeps, by its platform handle.
  int AddBitmap(int count, CBitmap* bitmap);
  // A bitmap resource; module 0: the loaded module that holds it (none: module 0).
  int AddBitmap(int count, uint32_t resource, HMODULE module);
  // A string of a string table; module 0: the loaded module that holds its block.
  int AddString(uint32_t resource, HMODULE module);
  // The rectangle of the button at the index / with the command; the CRect only on
  // success.
  bool GetItemRect(int index, CRect* rect);
  bool GetRect(int id, CRect* rect);

  // The window core's creation, then the platform's button record size.
  LRESULT OnCreate(LPARAM createStruct);
};

class CStatusBarCtrl : public CWindow {
 public:
  CStatusBarCtrl() = default;
  ~CStatusBarCtrl() override;

  // The draw message goes to DrawItem.
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  using CWindow::Create;
  // 0x50000000: child, visible.
  virtual bool Create(const CRect* rect, HWND parent, int32_t id, TBorderStyle border);
  virtual bool Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border);
  virtual void DrawItem(DRAWITEMSTRUCT*) {}

  bool SetParts(int count, int* rightEdges);
  int GetParts(int count, int* rightEdges);
  bool GetBorders(int* values);
  // The outputs only on success.
  bool GetBorders(int& horizontal, int& vertical, int& spacing);
  void SetMinHeight(int height);
  bool SetSimple(bool on);
  // The part or-ed with the drawing type.
  bool SetText(const char16_t* text, int part, int type);
  using CWindow::SetText;
  // The CRect only on success.
  bool GetRect(int part, CRect* rect);
  // The length; the type (high 16 bits of the answer) into *type when given.
  int GetText(char16_t* buffer, int part, int* type);
  CString GetText(int part, int* type);
  int GetTextLength(int part, int* type);
};

}  // namespace gnx
