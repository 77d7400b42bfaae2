// Pop-up menus: a window of items with a loop of its own until a choice or a dismissal.
#include <algorithm>

#include "menu_model.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/text.h"
#include "platform/gdi/window_dc.h"
#include "platform/painting.h"
#include "platform/scripted_answers.h"
#include "platform/screen.h"
#include "platform/window_position.h"

namespace platform {
namespace {

constexpr char16_t kPopupClass[] = u"#32768";
constexpr int kSeparatorHeight96 = 8;
constexpr int kTextPadding96 = 6;
constexpr int kBorder = 1;

struct Row {
  MenuItem item;
  RECT rect{};
};

struct Popup {
  HMENU menu = 0;
  HWND owner = 0;
  std::vector<Row> rows;
  int hot = -1;
  bool done = false;
  UINT chosen = 0;
};

bool Selectable(const MenuItem& it) {
  return !(it.type & MFT_SEPARATOR) && !(it.state & (MF_GRAYED | MF_DISABLED)) && it.submenu == 0;
}

void Measure(Popup* p) {
  HDC dc = GetDC(0);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  int y = kBorder, width = 0;
  for (Row& row : p->rows) {
    int w = 0, h = 0;
    if (row.item.type & MFT_OWNERDRAW) {
      MEASUREITEMSTRUCT mis{ODT_MENU, 0, row.item.id, 0, 0, row.item.data};
      SendMessageW(p->owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
      w = static_cast<int>(mis.itemWidth);
      h = static_cast<int>(mis.itemHeight);
    } else if (row.item.type & MFT_SEPARATOR) {
      h = ScaleToScreen(kSeparatorHeight96);
    } else {
      SIZE size{0, 0};
      GetTextExtentPoint32W(dc, row.item.text.c_str(), static_cast<int>(row.item.text.size()), &size);
      w = size.cx + 2 * tm.tmHeight;
      h = tm.tmHeight + ScaleToScreen(kTextPadding96);
    }
    row.rect = {kBorder, y, 0, y + h};
    y += h;
    width = std::max(width, w);
  }
  for (Row& row : p->rows) row.rect.right = kBorder + width;
  SelectObject(dc, old);
  ReleaseDC(0, dc);
}

void PaintPopup(HWND hwnd, Popup* p, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
  FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  for (size_t i = 0; i < p->rows.size(); ++i) {
    const Row& row = p->rows[i];
    const bool hot = static_cast<int>(i) == p->hot;
    const bool grayed = (row.item.state & (MF_GRAYED | MF_DISABLED)) != 0;
    if (row.item.type & MFT_OWNERDRAW) {
      DRAWITEMSTRUCT dis{ODT_MENU, 0, row.item.id, ODA_DRAWENTIRE,
                         (hot ? ODS_SELECTED : 0u) | (grayed ? ODS_GRAYED | ODS_DISABLED : 0u) |
                             ((row.item.state & MF_CHECKED) ? ODS_CHECKED : 0u),
                         static_cast<HWND>(p->menu), dc, row.rect, row.item.data};
      SendMessageW(p->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    if (row.item.type & MFT_SEPARATOR) {
      RECT line{row.rect.left + 2, (row.rect.top + row.rect.bottom) / 2, row.rect.right - 2, 0};
      line.bottom = line.top + 1;
      FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
      continue;
    }
    if (hot) FillRect(dc, &row.rect, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(grayed ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    const int h = row.rect.bottom - row.rect.top;
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    ExtTextOutW(dc, row.rect.left + tm.tmHeight, row.rect.top + (h - tm.tmHeight) / 2, ETO_CLIPPED, &row.rect,
                row.item.text.c_str(), static_cast<UINT>(row.item.text.size()), nullptr);
    if (row.item.state & MF_CHECKED) {
      RECT mark{row.rect.left + tm.tmHeight / 4, row.rect.top + h / 2 - tm.tmHeight / 4,
                row.rect.left + tm.tmHeight * 3 / 4, row.rect.top + h / 2 + tm.tmHeight / 4};
      FillRect(dc, &mark, GetSysColorBrush(grayed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    }
  }
  SelectObject(dc, old);
}

int RowAt(const Popup* p, POINT pt) {
  for (size_t i = 0; i < p->rows.size(); ++i) {
    if (PtInRect(&p->rows[i].rect, pt)) return static_cast<int>(i);
  }
  return -1;
}

// The first ending counts: releasing the capture afterwards ends nothing more.
void Finish(Popup* p, UINT chosen) {
  if (p->done) return;
  p->done = true;
  p->chosen = chosen;
}

void Step(HWND hwnd, Popup* p, int direction) {
  const int n = static_cast<int>(p->rows.size());
  for (int step = 1; step <= n; ++step) {
    const int i = ((p->hot < 0 ? (direction > 0 ? -1 : 0) : p->hot) + direction * step + n * 2) % n;
    if (Selectable(p->rows[static_cast<size_t>(i)].item)) {
      p->hot = i;
      InvalidateRect(hwnd, nullptr, FALSE);
      return;
    }
  }
}

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* p = reinterpret_cast<Popup*>(GetWindowLongW(hwnd, GWL_USERDATA));
  if (message == WM_CREATE) {
    SetWindowLongW(hwnd, GWL_USERDATA,
                   reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams));
    return 0;
  }
  if (p == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc != 0) PaintPopup(hwnd, p, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: {
      const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT client;
      GetClientRect(hwnd, &client);
      if (message == WM_LBUTTONDOWN && !PtInRect(&client, pt)) {
        Finish(p, 0);  // a tap outside dismisses the menu
        return 0;
      }
      const int at = RowAt(p, pt);
      const int hot = at >= 0 && Selectable(p->rows[static_cast<size_t>(at)].item) ? at : -1;
      if (hot != p->hot) {
        p->hot = hot;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      const int at = RowAt(p, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (at >= 0 && Selectable(p->rows[static_cast<size_t>(at)].item)) Finish(p, p->rows[static_cast<size_t>(at)].item.id);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) Finish(p, 0);
      if (wParam == VK_DOWN) Step(hwnd, p, 1);
      if (wParam == VK_UP) Step(hwnd, p, -1);
      if (wParam == VK_RETURN && p->hot >= 0) Finish(p, p->rows[static_cast<size_t>(p->hot)].item.id);
      return 0;
    case WM_CAPTURECHANGED:
      if (static_cast<HWND>(lParam) != hwnd) Finish(p, 0);
      return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void RegisterPopupClass() {
  static const bool done = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PopupProc;
    wc.lpszClassName = kPopupClass;
    RegisterSystemClass(&wc);
    return true;
  }();
  (void)done;
}

// Where the menu goes: aligned to (x, y) as flags say, then pushed onto the screen.
POINT Place(UINT flags, int x, int y, int w, int h) {
  if (flags & TPM_RIGHTALIGN) x -= w;
  else if (flags & TPM_CENTERALIGN) x -= w / 2;
  if (flags & TPM_BOTTOMALIGN) y -= h;
  else if (flags & TPM_VCENTERALIGN) y -= h / 2;
  const RECT screen = ScreenRect();
  x = std::max<int>(screen.left, std::min<int>(x, screen.right - w));
  y = std::max<int>(screen.top, std::min<int>(y, screen.bottom - h));
  return {x, y};
}

// Whether id names a selectable item of the menu.
bool Offers(const Popup& p, UINT id) {
  for (const Row& r : p.rows) {
    if (r.item.id == id && Selectable(r.item)) return true;
  }
  return false;
}

}  // namespace
}  // namespace platform

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS*) {
  using namespace platform;
  std::shared_ptr<Menu> m = FindMenu(menu);
  if (!m || !IsWindow(owner)) return FALSE;
  RegisterPopupClass();
  Popup p;
  p.menu = menu;
  p.owner = owner;
  if (!(flags & TPM_NONOTIFY)) SendMessageW(owner, WM_INITMENUPOPUP, static_cast<WPARAM>(menu), MAKELPARAM(0, FALSE));
  {
    std::lock_guard<std::mutex> guard(MenuLock());
    for (const MenuItem& it : m->items) p.rows.push_back({it, {}});
  }
  Measure(&p);
  const int w = (p.rows.empty() ? 0 : p.rows.back().rect.right) + kBorder;
  const int h = (p.rows.empty() ? 0 : p.rows.back().rect.bottom) + kBorder;
  const POINT at = Place(flags, x, y, w, h);
  HWND window = CreateWindowExW(WS_EX_TOPMOST, kPopupClass, u"", WS_POPUP, at.x, at.y, w, h, owner, 0, 0, &p);
  if (window == 0) return FALSE;
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  SetCapture(window);
  SetOpenPopup([&p, window](UINT id) {
    Finish(&p, Offers(p, id) ? id : 0);
    PostMessageW(window, WM_NULL, 0, 0);
  });
  while (!p.done && IsWindow(window)) {
    MSG msg;
    const BOOL got = GetMessageW(&msg, 0, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Keys go to the menu while it is open.
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) msg.hwnd = window;
    DispatchMessageW(&msg);
  }
  SetOpenPopup({});
  if (GetCapture() == window) ReleaseCapture();
  DestroyWindow(window);
  // The command goes out after the loop has ended, the loop's end right after it.
  if (flags & TPM_RETURNCMD) {
    SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
    return static_cast<BOOL>(p.chosen);
  }
  if (p.chosen != 0) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(p.chosen), 0), 0);
  PostMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}
