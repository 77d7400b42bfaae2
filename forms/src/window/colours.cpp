// The control-colour path: the request goes to the control concerned first, so a
// control class with a reflected 0xBC19 entry chooses its own colours and every other
// control gets the platform's.
#include <string>

#include "gnxforms/window.h"
#include "gnxsys/exception.h"
#include "platform/focus.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/object.h"
#include "platform/gdi/sys_color.h"
#include "window/registries.h"

namespace gnx {

namespace {

constexpr uint32_t kCtlTypeListBox = 2;
constexpr uint32_t kDropDownStyle = 2;  // CBS_DROPDOWN in the low 4 style bits

}  // namespace

LRESULT CWindow::OnNTCtlColor(WPARAM dc, LPARAM control) {
  TCtlColor record{static_cast<HWND>(control), static_cast<HDC>(dc),
                   forms::Registries().m_Current.message - WM_CTLCOLORMSGBOX};
  return DirectWindowProc(WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&record));
}

HBRUSH CWindow::OnCtlColor(CCanvas*, CWindow* control, uint32_t) {
  LRESULT brush = 0;
  if (control && control->SendChildNotifyLastMsg(&brush) && brush) return static_cast<HBRUSH>(brush);
  return static_cast<HBRUSH>(Default());
}

bool CWindow::GrayCtlColor(CCanvas* canvas, CWindow* control, uint32_t type, HBRUSH brush, uint32_t textColor) {
  if (!canvas || canvas->GetDevice() == 0) {
    gnxsys::CException::Debug(
        u"Warning: Canvas is NULL or invalid in CWindow::GrayCtlColor; WM_CTLCOLOR not processed.\n");
    return false;
  }
  if (!brush || type == 0 || type == 1) return false;
  if (type == kCtlTypeListBox) {
    // Only the list of a drop-down combo box counts.
    const HWND hwnd = GetHandle(control);
    char16_t name[11] = {};
    ::GetClassNameW(hwnd, name, 11);
    std::u16string lower(name);
    for (char16_t& c : lower) c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
    if ((::GetWindowLongW(hwnd, GWL_STYLE) & 0xF) != kDropDownStyle || lower != u"combobox") return false;
  }
  LOGBRUSH description{};
  ::GetObjectW(brush, sizeof description, &description);
  ::SetBkColor(canvas->GetDevice(), description.lbColor);
  canvas->SetTextColor(
      static_cast<int32_t>(textColor == 0xFFFFFFFF ? (kSysColorFlag | COLOR_WINDOWTEXT) : textColor));
  return true;
}

CWindow* CWindow::MSWFindFocus() { return FromHandle(::GetFocus()); }

}  // namespace gnx
