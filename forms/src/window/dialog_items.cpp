// Dialog items: children found by control id as handles, texts and numbers, or as the
// wrapper of their platform class; the descendant search; windows from templates.

#include "gnxforms/button.h"
#include "gnxforms/combo_box.h"
#include "gnxforms/dialog.h"
#include "gnxforms/label.h"
#include "gnxforms/list_box.h"
#include "gnxforms/list_ctrl.h"
#include "gnxforms/text_ctrl.h"
#include "gnxforms/tree_ctrl.h"
#include "gnxforms/window.h"
#include "gnxforms/window_library.h"
#include "gnxsys/module_resources.h"
#include "platform/dialog.h"
#include "platform/window_position.h"

namespace gnx {

namespace {

// Reaches the controls of a window by their ids and makes windows from dialog templates. Text,
// number and message calls go straight to the platform, while GetDlgItemCtrl returns the object
// bound to a control or wraps the control according to its class name. A window made from a
// template runs on CDialog::DlgProc and depends on the same pending-object binding as a dialog.
constexpr int kClassNameCapacity = 129;  // class names are at most 128 units

struct TItemClass {
  const char16_t* m_Name;
  CWindow* (*m_Make)();
};

// Each instantiation has the same signature, which lets one table hold factories for unrelated
// control classes.
template <class T>
CWindow* Make() {
  return new T;
}

// In order; the first whose name matches without case wins.
constexpr TItemClass kItemClasses[] = {
    {u"Button", &Make<CButton>},         {u"Static", &Make<CTextLabel>},
    {u"Edit", &Make<CTextCtrl>},         {u"ListBox", &Make<CListBox>},
    {u"ComboBox", &Make<CComboBox>},     {u"SysListView32", &Make<CListCtrl>},
    {u"SysTreeView32", &Make<CTreeCtrl>},
};

}  // namespace

HWND CWindow::GetDlgItem(int32_t id) const { return ::GetDlgItem(m_Handle, id); }

CWindow* CWindow::GetDlgItemCtrl(int32_t id) {
  const HWND item = GetDlgItem(id);
  if (!item) return nullptr;
  // An existing object comes first, so a control that is already bound never gets a second
  // wrapper.
  if (CWindow* bound = FromHandle(item)) return bound;
  char16_t name[kClassNameCapacity] = {};
  ::GetClassNameW(item, name, kClassNameCapacity);
  WNDCLASSW info{};
  if (!::GetClassInfoW(0, name, &info)) return nullptr;
  const CString className(name);
  for (const TItemClass& row : kItemClasses) {
    // The whole name has to match apart from case: "EDIT" gives a CTextCtrl, while a class derived
    // under another name gives null.
    if (!className.IsEqual(row.m_Name, false)) continue;
    CWindow* wrapper = row.m_Make();
    if (!wrapper) return nullptr;
    // Attach ties the wrapper to the control that already exists; no window is created.
    wrapper->Attach(item);
    return wrapper;
  }
  return nullptr;
}

LRESULT CWindow::SendDlgItemMsg(int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendDlgItemMessageW(m_Handle, id, message, wParam, lParam);
}

void CWindow::SetDlgItemTxt(int id, const char16_t* text) { ::SetDlgItemTextW(m_Handle, id, text); }

uint32_t CWindow::GetDlgItemTxt(int id, char16_t* buffer, int size) {
  return ::GetDlgItemTextW(m_Handle, id, buffer, size);
}

// The flag decides how the same bits read: 0xFFFFFFFF is shown as -1 when signed and as 4294967295
// otherwise.
void CWindow::SetDlgItemInteger(int id, uint32_t value, bool isSigned) {
  ::SetDlgItemInt(m_Handle, id, value, isSigned ? TRUE : FALSE);
}

uint32_t CWindow::GetDlgItemInteger(int id, int32_t* ok, bool isSigned) {
  BOOL translated = FALSE;
  const UINT value = ::GetDlgItemInt(m_Handle, id, &translated, isSigned ? TRUE : FALSE);
  // A result of 0 may be a real zero or a failed conversion, and only this flag tells them apart;
  // a caller may pass null for it.
  if (ok) *ok = translated ? 1 : 0;
  return value;
}

CWindow* CWindow::GetDescendantWindow(HWND hwnd, int id, int flag) {
  // Direct children are tried before the search goes deeper. A match without an object gives null,
  // and the caller one level up then continues with the next sibling.
  if (const HWND child = ::GetDlgItem(hwnd, id)) return FromHandle(child);
  for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (CWindow* found = GetDescendantWindow(child, id, flag)) return found;
  }
  return nullptr;
}

bool CWindow::CreateFromDialogTemplate(const char16_t* templateName, HWND parent, int x, int y, int width,
                                       int height) {
  int placeX = CW_USEDEFAULT, placeY = 0, placeWidth = CW_USEDEFAULT, placeHeight = 100;
  RECT client{};
  if (parent && ::GetClientRect(parent, &client)) {
    placeWidth = client.right - client.left;
    placeHeight = client.bottom - client.top;
  }
  // -1 means not given. In a parent with a 240 by 268 client area, width 100 with height -1 gives
  // 100 by 268.
  if (x != -1) placeX = x;
  if (y != -1) placeY = y;
  if (width != -1) placeWidth = width;
  if (height != -1) placeHeight = height;

  const HMODULE module = GetInstanceHandle();
  const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(templateName) & 0xFFFF);
  const void* dialogTemplate = gnxsys::_LoadDialogTemplate(module, id, 0);
  if (!dialogTemplate) return false;
  // The object must be pending before the call, because DlgProc receives the first messages before
  // the handle is returned.
  SetPendingWindow(this);
  const HWND hwnd = ::CreateDialogIndirectParamW(module, dialogTemplate, parent, &CDialog::DlgProc, 0);
  if (!hwnd) {
    ClearPendingWindow();
    return false;
  }
  SetHandle(hwnd);
  ::MoveWindow(hwnd, placeX, placeY, placeWidth, placeHeight, FALSE);
  ClearPendingWindow();
  AddToHandlesMap(hwnd, this);
  return true;
}

}  // namespace gnx
