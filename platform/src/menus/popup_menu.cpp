// Pop-up menus: windows of items (the menu and the sub-menus opened from it) with a
// loop of their own until a choice or a dismissal.
#include <algorithm>
#include <memory>
#include <vector>

#include "menu_model.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/menu_bar.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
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

struct Session;

// One open menu of the session: the pop-up menu itself or a sub-menu opened from it.
struct Level {
  Session* session = nullptr;
  HMENU menu = 0;
  std::vector<Row> rows;
  int hot = -1;
  HWND window = 0;
};

struct Session {
  HWND owner = 0;
  std::vector<std::unique_ptr<Level>> levels;  // root first, the deepest open last
  bool done = false;
  UINT chosen = 0;
};

bool Grayed(const MenuItem& it) { return (it.state & (MF_GRAYED | MF_DISABLED)) != 0; }
// Rows the stylus and the keys can land on: commands and sub-menus that are not grayed.
bool Hoverable(const MenuItem& it) { return !(it.type & MFT_SEPARATOR) && !Grayed(it); }
// Rows whose choice ends the menu with their command.
bool Choosable(const MenuItem& it) { return Hoverable(it) && it.submenu == 0; }

void Measure(Level* p) {
  HDC dc = GetDC(0);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  int y = kBorder, width = 0;
  for (Row& row : p->rows) {
    int w = 0, h = 0;
    if (row.item.type & MFT_OWNERDRAW) {
      MEASUREITEMSTRUCT mis{ODT_MENU, 0, row.item.id, 0, 0, row.item.data};
      SendMessageW(p->session->owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
      w = static_cast<int>(mis.itemWidth);
      h = static_cast<int>(mis.itemHeight);
    } else if (row.item.type & MFT_SEPARATOR) {
      h = ScaleToScreen(kSeparatorHeight96);
    } else {
      SIZE size{0, 0};
      GetTextExtentPoint32W(dc, row.item.text.c_str(), static_cast<int>(row.item.text.size()), &size);
      w = size.cx + 2 * tm.tmHeight;  // room for the check mark and the sub-menu arrow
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

// A small triangle pointing right: the row opens a sub-menu.
void PaintSubmenuArrow(HDC dc, const RECT& row, int size, COLORREF colour) {
  const int cx = row.right - size / 2, cy = (row.top + row.bottom) / 2, a = std::max(2, size / 4);
  POINT tri[3] = {{cx - a / 2, cy - a}, {cx - a / 2, cy + a}, {cx + a / 2, cy}};
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, tri, 3);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(brush);
}

void PaintPopup(HWND hwnd, Level* p, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
  FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  for (size_t i = 0; i < p->rows.size(); ++i) {
    const Row& row = p->rows[i];
    const bool hot = static_cast<int>(i) == p->hot;
    const bool grayed = Grayed(row.item);
    if (row.item.type & MFT_OWNERDRAW) {
      DRAWITEMSTRUCT dis{ODT_MENU, 0, row.item.id, ODA_DRAWENTIRE,
                         (hot ? ODS_SELECTED : 0u) | (grayed ? ODS_GRAYED | ODS_DISABLED : 0u) |
                             ((row.item.state & MF_CHECKED) ? ODS_CHECKED : 0u),
                         static_cast<HWND>(p->menu), dc, row.rect, row.item.data};
      SendMessageW(p->session->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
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
    const COLORREF fore = GetSysColor(grayed ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    SetTextColor(dc, fore);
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
    if (row.item.submenu != 0) PaintSubmenuArrow(dc, row.rect, tm.tmHeight, fore);
  }
  SelectObject(dc, old);
}

int RowAt(const Level* p, POINT pt) {
  for (size_t i = 0; i < p->rows.size(); ++i) {
    if (PtInRect(&p->rows[i].rect, pt)) return static_cast<int>(i);
  }
  return -1;
}

// The first ending counts: releasing the capture afterwards ends nothing more.
void Finish(Session* s, UINT chosen) {
  if (s->done) return;
  s->done = true;
  s->chosen = chosen;
}

void SetHot(Level* p, int hot) {
  if (hot == p->hot) return;
  p->hot = hot;
  InvalidateRect(p->window, nullptr, FALSE);
}

void Step(Level* p, int direction) {
  const int n = static_cast<int>(p->rows.size());
  for (int step = 1; step <= n; ++step) {
    const int i = ((p->hot < 0 ? (direction > 0 ? -1 : 0) : p->hot) + direction * step + n * 2) % n;
    if (Hoverable(p->rows[static_cast<size_t>(i)].item)) {
      SetHot(p, i);
      return;
    }
  }
}

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* p = reinterpret_cast<Level*>(GetWindowLongW(hwnd, GWL_USERDATA));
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
    case WM_CAPTURECHANGED:
      // Another window took the stylus: the whole menu goes.
      if (static_cast<HWND>(lParam) != hwnd) Finish(p->session, 0);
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

// Where the menu goes: aligned to (x, y) as flags say, then pushed into the work area
// (a menu taller than the room above a bar slides down beside it, never over the bar;
// one taller than the whole area starts at its top).
POINT Place(UINT flags, int x, int y, int w, int h) {
  if (flags & TPM_RIGHTALIGN) x -= w;
  else if (flags & TPM_CENTERALIGN) x -= w / 2;
  if (flags & TPM_BOTTOMALIGN) y -= h;
  else if (flags & TPM_VCENTERALIGN) y -= h / 2;
  const RECT area = MenuWorkArea();
  x = std::max<int>(area.left, std::min<int>(x, area.right - w));
  y = std::max<int>(area.top, std::min<int>(y, area.bottom - h));
  return {x, y};
}

// Whether id names a command the open menu or its sub-menus offer.
bool Offers(HMENU menu, UINT id, int depth = 0) {
  constexpr int kMaxDepth = 16;  // a menu hung into itself must not loop for ever
  std::shared_ptr<Menu> m = FindMenu(menu);
  if (!m || depth > kMaxDepth) return false;
  std::vector<MenuItem> items;
  {
    std::lock_guard<std::mutex> guard(MenuLock());
    items = m->items;
  }
  for (const MenuItem& it : items) {
    if (Choosable(it) && it.id == id) return true;
    if (Hoverable(it) && it.submenu != 0 && Offers(it.submenu, id, depth + 1)) return true;
  }
  return false;
}

// Opens menu as a new deepest level at (x, y) with flags' alignment; false when it
// cannot be shown. position: where the menu hangs in its parent (0 for the root).
bool OpenLevel(Session* s, HMENU menu, UINT flags, int x, int y, int position, bool notify) {
  std::shared_ptr<Menu> m = FindMenu(menu);
  if (!m) return false;
  if (notify) SendMessageW(s->owner, WM_INITMENUPOPUP, static_cast<WPARAM>(menu), MAKELPARAM(position, FALSE));
  auto level = std::make_unique<Level>();
  level->session = s;
  level->menu = menu;
  {
    std::lock_guard<std::mutex> guard(MenuLock());
    for (const MenuItem& it : m->items) level->rows.push_back({it, {}});
  }
  Measure(level.get());
  const int w = (level->rows.empty() ? 0 : level->rows.back().rect.right) + kBorder;
  const int h = (level->rows.empty() ? 0 : level->rows.back().rect.bottom) + kBorder;
  const POINT at = Place(flags, x, y, w, h);
  Level* raw = level.get();
  s->levels.push_back(std::move(level));
  raw->window = CreateWindowExW(WS_EX_TOPMOST, kPopupClass, u"", WS_POPUP, at.x, at.y, w, h, s->owner, 0, 0, raw);
  if (raw->window == 0) {
    s->levels.pop_back();
    return false;
  }
  SetWindowPos(raw->window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  return true;
}

// Closes the levels deeper than depth (0: all but the root).
void CloseBelow(Session* s, size_t depth) {
  while (s->levels.size() > depth + 1) {
    DestroyWindow(s->levels.back()->window);
    s->levels.pop_back();
  }
}

// Opens the sub-menu of level depth's row beside that row: to its right, or to its
// left when the screen has no room there.
void OpenSubmenu(Session* s, size_t depth, int row, UINT notify_flags) {
  CloseBelow(s, depth);
  Level* parent = s->levels[depth].get();
  const Row& r = parent->rows[static_cast<size_t>(row)];
  RECT box;
  GetWindowRect(parent->window, &box);
  if (!OpenLevel(s, r.item.submenu, TPM_LEFTALIGN | TPM_TOPALIGN, box.right - kBorder, box.top + r.rect.top - kBorder,
                 row, !(notify_flags & TPM_NONOTIFY))) {
    return;
  }
  Level* child = s->levels.back().get();
  RECT placed;
  GetWindowRect(child->window, &placed);
  if (placed.left < box.right - kBorder) {
    // Pushed back over its parent: hang it on the left side instead.
    const int w = placed.right - placed.left;
    SetWindowPos(child->window, 0, std::max<int>(ScreenRect().left, box.left - w + kBorder), placed.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// The deepest level under a screen point, as its depth; -1 outside them all.
int LevelAt(const Session& s, POINT screen) {
  for (size_t i = s.levels.size(); i-- > 0;) {
    RECT box;
    GetWindowRect(s.levels[i]->window, &box);
    if (PtInRect(&box, screen)) return static_cast<int>(i);
  }
  return -1;
}

// The stylus over the menus: moving and pressing light the row under it (a sub-menu
// row opens its menu); lifting over a command chooses it; a press outside every
// level dismisses the menu.
void Stylus(Session* s, UINT message, POINT screen, UINT flags) {
  const int depth = LevelAt(*s, screen);
  if (depth < 0) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) Finish(s, 0);
    return;
  }
  Level* p = s->levels[static_cast<size_t>(depth)].get();
  POINT local = screen;
  ScreenToClient(p->window, &local);
  const int at = RowAt(p, local);
  const bool hoverable = at >= 0 && Hoverable(p->rows[static_cast<size_t>(at)].item);
  if (message == WM_LBUTTONUP) {
    if (hoverable && Choosable(p->rows[static_cast<size_t>(at)].item)) Finish(s, p->rows[static_cast<size_t>(at)].item.id);
    return;
  }
  const int hot = hoverable ? at : -1;
  if (hot == p->hot) return;
  SetHot(p, hot);
  if (hot >= 0 && p->rows[static_cast<size_t>(hot)].item.submenu != 0) {
    OpenSubmenu(s, static_cast<size_t>(depth), hot, flags);
  } else if (hot >= 0) {
    CloseBelow(s, static_cast<size_t>(depth));
  }
}

// Keys work on the deepest level: up and down move, right or Enter opens a sub-menu
// (lighting its first row), left or Escape closes it (Escape at the root dismisses),
// Enter chooses a command.
void Key(Session* s, WPARAM vk, UINT flags) {
  const size_t depth = s->levels.size() - 1;
  Level* p = s->levels.back().get();
  const bool on_submenu = p->hot >= 0 && p->rows[static_cast<size_t>(p->hot)].item.submenu != 0;
  switch (vk) {
    case VK_ESCAPE:
    case VK_LEFT:
      if (depth > 0) {
        CloseBelow(s, depth - 1);
      } else if (vk == VK_ESCAPE) {
        Finish(s, 0);
      }
      return;
    case VK_DOWN: Step(p, 1); return;
    case VK_UP: Step(p, -1); return;
    case VK_RIGHT:
    case VK_RETURN:
      if (on_submenu) {
        OpenSubmenu(s, depth, p->hot, flags);
        if (s->levels.size() > depth + 1) Step(s->levels.back().get(), 1);
      } else if (vk == VK_RETURN && p->hot >= 0) {
        Finish(s, p->rows[static_cast<size_t>(p->hot)].item.id);
      }
      return;
    default: return;
  }
}

bool IsStylusMessage(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_MOUSEMOVE || m == WM_LBUTTONUP;
}

}  // namespace
}  // namespace platform

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS*) {
  using namespace platform;
  if (!FindMenu(menu) || !IsWindow(owner)) return FALSE;
  RegisterPopupClass();
  Session s;
  s.owner = owner;
  if (!OpenLevel(&s, menu, flags, x, y, 0, !(flags & TPM_NONOTIFY))) return FALSE;
  const HWND root = s.levels.front()->window;
  SetCapture(root);
  SetOpenPopup([&s, root, menu](UINT id) {
    Finish(&s, Offers(menu, id) ? id : 0);
    PostMessageW(root, WM_NULL, 0, 0);
  });
  while (!s.done && IsWindow(root)) {
    MSG msg;
    const BOOL got = GetMessageW(&msg, 0, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // The root holds the stylus for every level; keys go to the menus while open.
    if (msg.hwnd == root && IsStylusMessage(msg.message)) {
      Stylus(&s, msg.message, msg.pt, flags);
      continue;
    }
    if (msg.message == WM_KEYDOWN) {
      Key(&s, msg.wParam, flags);
      continue;
    }
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) continue;
    DispatchMessageW(&msg);
  }
  SetOpenPopup({});
  if (GetCapture() == root) ReleaseCapture();
  CloseBelow(&s, 0);
  DestroyWindow(root);
  // The command goes out after the loop has ended, the loop's end right after it.
  if (flags & TPM_RETURNCMD) {
    SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
    return static_cast<BOOL>(s.chosen);
  }
  if (s.chosen != 0) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(s.chosen), 0), 0);
  PostMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}
