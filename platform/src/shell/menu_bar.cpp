// The shell's menu bar: a strip at the bottom of the screen holding a tool bar.
#include "platform/menu_bar.h"

#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <string>

#include "controls/control_support.h"
#include "platform/gdi.h"
#include "platform/painting.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "shell/menu_bar_data.h"
#include "platform/utf16.h"

namespace platform {
namespace {

// MenuBarToolBar and MenuWorkArea tell a menu bar from other windows by comparing this class name.
constexpr char16_t kMenuBarClass[] = u"ShellMenuBar";
// This width and the next go through ScaleToScreen wherever they are used, so neither is a count
// of screen pixels.
constexpr int kButtonWidth96 = 24;
constexpr int kInputPanelButtonWidth96 = 26;

// One bar's state. SHCreateMenuBar fills it and hands it to the window as the creation parameter;
// MenuBarProc stores the pointer at WM_NCCREATE and detaches it at WM_NCDESTROY.
struct MenuBar {
  HWND owner = 0;
  HWND tool_bar = 0;
  HMENU menu = 0;
  // True for a menu loaded from a template's resource, which WM_NCDESTROY destroys. A menu the
  // caller passed with SHCMBF_HMENU stays the caller's.
  bool owns_menu = false;
  bool input_panel_button = true;
  bool has_background = false;
  COLORREF background = 0;
  // The tool bar draws from this bitmap, so it is kept until WM_NCDESTROY, when the child tool bar
  // is already gone.
  HBITMAP images = 0;
  // The handles are borrowed: pop-ups of menu go when it is destroyed, and one set through
  // SHCMBM_SETSUBMENU is not destroyed by the bar.
  std::map<int, HMENU> sub_menus;  // by command id
};

MenuBar* BarOf(HWND hwnd) { return controls::StateOf<MenuBar>(hwnd); }

// In the bar's client coordinates: a fixed scaled width at the right edge, over the full height.
// Painting, tool bar placement and hit testing share it, so they agree.
RECT InputPanelButtonRect(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return RECT{client.right - ScaleToScreen(kInputPanelButtonWidth96), 0, client.right,
              client.bottom};
}

// The bar's own flag and the shell-wide setting must both allow the button.
bool ShowsInputPanelButton(const MenuBar& bar) {
  return bar.input_panel_button && IsInputPanelButtonShown();
}

void Paint(HWND hwnd, HDC dc) {
  MenuBar* bar = BarOf(hwnd);
  RECT client{};
  GetClientRect(hwnd, &client);
  HBRUSH brush = bar && bar->has_background ? CreateSolidBrush(bar->background)
                                            : GetSysColorBrush(COLOR_BTNFACE);
  FillRect(dc, &client, brush);
  // Deletes just the brush created above; a system colour brush is shared and must not be deleted.
  if (bar && bar->has_background) DeleteObject(brush);
  if (bar && ShowsInputPanelButton(*bar)) {
    RECT r = InputPanelButtonRect(hwnd);
    DrawEdge(dc, &r, IsInputPanelUp() ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // A keyboard: a frame with two rows of keys.
    const int s = ScaleToScreen(1);
    RECT keys{r.left + 5 * s, r.top + (r.bottom - r.top) / 2 - 5 * s, r.right - 5 * s,
              r.top + (r.bottom - r.top) / 2 + 5 * s};
    FrameRect(dc, &keys, GetSysColorBrush(COLOR_BTNTEXT));
    // With a scale of 1 and a button 26 wide, the frame is 16 by 10. Keys start 2, 5, 8 and 11
    // from its left, as 14 + 2 would pass the limit of 15, and the rows span 2 to 4 and 6 to 8
    // from its top.
    for (int row = 0; row < 2; ++row)
      for (int x = keys.left + 2 * s; x + 2 * s <= keys.right - s; x += 3 * s) {
        RECT key{x, keys.top + (2 + row * 4) * s, x + 2 * s, keys.top + (4 + row * 4) * s};
        FillRect(dc, &key, GetSysColorBrush(COLOR_BTNTEXT));
      }
  }
}

// Gives the tool bar the client area left of the input panel button, or all of it when that button
// is not shown, and makes its buttons as high as the bar.
void PlaceToolBar(HWND hwnd, const MenuBar& bar) {
  RECT client{};
  GetClientRect(hwnd, &client);
  if (ShowsInputPanelButton(bar)) client.right = InputPanelButtonRect(hwnd).left;
  MoveWindow(bar.tool_bar, 0, 0, client.right, client.bottom, TRUE);
  SendMessageW(bar.tool_bar, TB_SETBUTTONSIZE, 0,
               MAKELPARAM(ScaleToScreen(kButtonWidth96), client.bottom));
}

// Returns 0 for a command with no sub-menu, which DropDown takes as the cue to notify the owner.
HMENU SubMenuOf(const MenuBar& bar, int command) {
  auto it = bar.sub_menus.find(command);
  return it == bar.sub_menus.end() ? 0 : it->second;
}

// Opens the button's sub-menu above it; without one the owner hears of the tap.
LRESULT DropDown(HWND hwnd, MenuBar& bar, WPARAM wParam, NMTOOLBARW* nm) {
  HMENU sub = SubMenuOf(bar, nm->iItem);
  // A handle whose menu has since been destroyed counts as no sub-menu. The owner's answer becomes
  // the notification's result.
  if (sub == 0 || !IsMenu(sub)) return SendMessageW(bar.owner, WM_NOTIFY, wParam, reinterpret_cast<LPARAM>(nm));
  POINT corner{nm->rcButton.left, nm->rcButton.top};
  // The button's rectangle is in the tool bar's coordinates, but the menu is placed on the screen.
  // With TPM_BOTTOMALIGN this top left corner becomes the menu's bottom left one, so the menu
  // opens upwards.
  ClientToScreen(nm->hdr.hwndFrom, &corner);
  SendMessageW(nm->hdr.hwndFrom, TB_PRESSBUTTON, static_cast<WPARAM>(nm->iItem), TRUE);
  // Paints the pressed button now, before the menu's own message loop takes over.
  UpdateWindow(nm->hdr.hwndFrom);
  // Copied because messages handled while the menu is open may destroy the bar or its tool bar.
  // Past TrackPopupMenuEx neither nm nor bar is read, and the tool bar is checked with IsWindow.
  const HWND tool_bar = nm->hdr.hwndFrom;
  const int command = nm->iItem;
  TrackPopupMenuEx(sub, TPM_LEFTALIGN | TPM_BOTTOMALIGN, corner.x, corner.y, bar.owner, nullptr);
  if (IsWindow(tool_bar)) SendMessageW(tool_bar, TB_PRESSBUTTON, static_cast<WPARAM>(command), FALSE);
  (void)hwnd;
  return TBDDRET_DEFAULT;
}

// Settles custom drawing and the tool bar's drop-downs here; other notifications go on to the
// owner, whose result is returned.
LRESULT OnNotify(HWND hwnd, MenuBar& bar, WPARAM wParam, LPARAM lParam) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header == nullptr) return 0;
  if (header->code == NM_CUSTOMDRAW) return CDRF_DODEFAULT;
  if (header->code == TBN_DROPDOWN && header->hwndFrom == bar.tool_bar)
    return DropDown(hwnd, bar, wParam, reinterpret_cast<NMTOOLBARW*>(lParam));
  return SendMessageW(bar.owner, WM_NOTIFY, wParam, lParam);
}

// Toggles the input panel when the tap lands on its button. The repaint follows the toggle because
// Paint picks the sunken or raised edge from IsInputPanelUp.
void OnTap(HWND hwnd, MenuBar& bar, LPARAM point) {
  if (!ShowsInputPanelButton(bar)) return;
  RECT r = InputPanelButtonRect(hwnd);
  POINT p{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  if (!PtInRect(&r, p)) return;
  SHSipPreference(hwnd, IsInputPanelUp() ? SIP_DOWN : SIP_UP);
  InvalidateRect(hwnd, &r, TRUE);
}

// The tool bar's own message range (TB_ENABLEBUTTON .. the last TB_ message).
constexpr UINT kFirstToolBarMessage = 0x0401;
constexpr UINT kLastToolBarMessage = 0x04FF;

// Commands and most notifications pass through to the owner, the SHCMBM_ messages read or change
// the bar's state, and the tool bar's message range is relayed to the child.
LRESULT MenuBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // Must come before BarOf below, so that the state is found from this message on.
    SetWindowLongW(hwnd, 0, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  MenuBar* bar = BarOf(hwnd);
  // Covers messages that arrive before the state is stored or after it is detached.
  if (bar == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_NCDESTROY:
      // IsMenu guards against destroying a menu that something else has already destroyed.
      if (bar->owns_menu && IsMenu(bar->menu)) DestroyMenu(bar->menu);
      if (bar->images != 0) DeleteObject(bar->images);
      controls::DetachState<MenuBar>(hwnd);
      return 0;
    case WM_SIZE:
      // A WM_SIZE sent while the window is being created finds no tool bar yet; SHCreateMenuBar
      // places it once it exists.
      if (bar->tool_bar) PlaceToolBar(hwnd, *bar);
      return 0;
    case WM_PAINT:
      return controls::PaintControl(hwnd, Paint);
    case WM_ERASEBKGND:
      // Paint fills the whole client area, so erasing first would only add flicker.
      return 1;
    case WM_LBUTTONDOWN:
      OnTap(hwnd, *bar, lParam);
      return 0;
    case WM_COMMAND:
      return SendMessageW(bar->owner, WM_COMMAND, wParam, lParam);
    case WM_NOTIFY:
      return OnNotify(hwnd, *bar, wParam, lParam);
    case SHCMBM_GETMENU:
      return static_cast<LRESULT>(bar->menu);
    case SHCMBM_GETSUBMENU:
      return static_cast<LRESULT>(SubMenuOf(*bar, static_cast<int>(lParam)));
    case SHCMBM_SETSUBMENU: {
      HMENU old = SubMenuOf(*bar, static_cast<int>(wParam));
      // A zero handle removes the entry, and taps on that button go to the owner again. The former
      // handle is returned either way, 0 if there was none.
      if (lParam == 0)
        bar->sub_menus.erase(static_cast<int>(wParam));
      else
        bar->sub_menus[static_cast<int>(wParam)] = static_cast<HMENU>(lParam);
      return static_cast<LRESULT>(old);
    }
    default:
      // Tool-bar messages sent to the bar reach its tool bar, as the shell's bar does.
      if (message >= kFirstToolBarMessage && message <= kLastToolBarMessage && IsWindow(bar->tool_bar))
        return SendMessageW(bar->tool_bar, message, wParam, lParam);
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void RegisterMenuBarClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The bar's child is a common control, so its class has to be registered before a bar is made.
    RegisterCommonControlClasses();
    controls::RegisterControlClass(kMenuBarClass, MenuBarProc, 0);
  });
}

// Drops the mnemonic marks of menu texts: "&File" becomes "File".
std::u16string WithoutAmpersands(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text)
    if (c != u'&') out.push_back(c);
  return out;
}

// The tool bar's index of a new text (its list of texts ends with an empty one).
intptr_t AddText(const MenuBar& bar, const std::u16string& text) {
  // The added null and the one c_str supplies make the double ending that TB_ADDSTRINGW needs:
  // "ok" is sent as o, k, 0, 0.
  const std::u16string run = text + u'\0';
  return SendMessageW(bar.tool_bar, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(run.c_str()));
}

// Adds the template's buttons (texts from the module's strings) to the tool bar.
void AddTemplateButtons(MenuBar& bar, HINSTANCE module, const MenuBarTemplate& t) {
  for (const MenuBarButton& b : t.buttons) {
    TBBUTTON record{};
    // The template's mark is an unsigned 0xFFFE, which would widen to 65534, so it is turned into
    // the tool bar's own "no image" value, -2.
    record.iBitmap = b.image == kMenuBarNoImage ? -2 : b.image;
    record.idCommand = b.command;
    record.fsState = static_cast<BYTE>(b.state);
    record.fsStyle = static_cast<BYTE>(b.style);
    // Stays -1, no text, when the button names no string or the string can't be loaded.
    record.iString = -1;
    char16_t text[256];
    if (b.string != 0 && LoadStringW(module, b.string, text, 256) > 0) record.iString = AddText(bar, text);
    if (b.sub_menu != kMenuBarNoSubMenu && bar.menu != 0) {
      // The template gives the sub-menu as a position in bar.menu. An item there that opens no
      // pop-up gives 0, and the button is added without a sub-menu.
      HMENU sub = GetSubMenu(bar.menu, b.sub_menu);
      if (sub != 0) bar.sub_menus[b.command] = sub;
    }
    SendMessageW(bar.tool_bar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&record));
  }
}

// One drop-down button per pop-up of menu.
void AddMenuButtons(MenuBar& bar, HMENU menu) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    HMENU sub = GetSubMenu(menu, i);
    // Plain items get no button.
    if (sub == 0) continue;
    char16_t text[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
    const std::u16string label = WithoutAmpersands(text);
    TBBUTTON record{};
    record.iBitmap = -2;
    // Numbered by menu position, not by button: pop-ups at positions 0 and 2 get
    // kFirstMenuButtonId and kFirstMenuButtonId + 2.
    record.idCommand = kFirstMenuButtonId + i;
    record.fsState = TBSTATE_ENABLED;
    record.fsStyle = TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE;
    record.iString = AddText(bar, label);
    bar.sub_menus[record.idCommand] = sub;
    SendMessageW(bar.tool_bar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&record));
  }
}

std::optional<MenuBarTemplate> LoadTemplate(HINSTANCE module, UINT id) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_RCDATA);
  if (found == 0) return std::nullopt;
  // ReadMenuBarTemplate turns down a null pointer, so a failed load ends as no template.
  const void* bytes = LockResource(LoadResource(module, found));
  return ReadMenuBarTemplate(static_cast<const uint8_t*>(bytes), SizeofResource(module, found));
}

}  // namespace

// Accepts either a menu bar or a tool bar itself, and gives 0 for a window of another class. The
// class is checked before BarOf, because another class's window data is no MenuBar.
HWND MenuBarToolBar(HWND bar) {
  char16_t name[32] = {};
  GetClassNameW(bar, name, 32);
  if (Utf16Compare(name, TOOLBARCLASSNAMEW) == 0) return bar;
  if (Utf16Compare(name, kMenuBarClass) != 0) return 0;
  MenuBar* state = BarOf(bar);
  return state ? state->tool_bar : 0;
}

// The screen less the strips now visible: the task bar cuts the top, and one visible menu bar is
// enough to cut the bottom.
RECT MenuWorkArea() {
  RECT area = ScreenRect();
  if (const HWND task = TaskBarWindow(); task != 0 && IsWindowVisible(task)) area.top = TaskBarRect().bottom;
  bool bar_shown = false;
  EnumWindows(
      [](HWND hwnd, LPARAM shown) {
        char16_t name[32] = {};
        GetClassNameW(hwnd, name, 32);
        if (Utf16Compare(name, kMenuBarClass) != 0 || !IsWindowVisible(hwnd)) return TRUE;
        *reinterpret_cast<bool*>(shown) = true;
        // Ends the enumeration at the first visible bar.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&bar_shown));
  if (bar_shown) area.bottom = MenuBarRect().top;
  return area;
}

}  // namespace platform

// Checks the request and loads its resources, then creates the bar, its tool bar and the buttons,
// and shows the result last. Buttons come from the caller's menu with SHCMBF_HMENU, from a
// template resource by default, or not at all with SHCMBF_EMPTYBAR.
BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
  using namespace platform;
  if (info == nullptr) return FALSE;
  // Cleared first, so that the later failure returns leave no window handle behind.
  info->hwndMB = 0;
  if (info->cbSize != sizeof(SHMENUBARINFO) || !IsWindow(info->hwndParent)) return FALSE;
  auto bar = std::make_unique<MenuBar>();
  bar->owner = info->hwndParent;
  bar->input_panel_button = (info->dwFlags & SHCMBF_HIDESIPBUTTON) == 0;
  bar->has_background = (info->dwFlags & SHCMBF_COLORBK) != 0;
  bar->background = info->clrBk;
  std::optional<MenuBarTemplate> t;
  if (info->dwFlags & SHCMBF_HMENU) {
    if (!IsMenu(info->nToolBarId)) return FALSE;
    // With SHCMBF_HMENU this field carries a menu handle; otherwise it is the template's resource
    // id.
    bar->menu = info->nToolBarId;
  } else if ((info->dwFlags & SHCMBF_EMPTYBAR) == 0) {
    t = LoadTemplate(info->hInstRes, info->nToolBarId);
    if (!t) return FALSE;
    if (t->menu != 0) {
      bar->menu = LoadMenuW(info->hInstRes, MAKEINTRESOURCEW(t->menu));
      if (bar->menu == 0) return FALSE;
      bar->owns_menu = true;
    }
  }
  HBITMAP images = 0;
  if (info->nBmpId != 0) {
    images = LoadBitmapW(info->hInstRes, MAKEINTRESOURCEW(info->nBmpId));
    if (images == 0) {
      // MenuBar has no destructor that frees its handles, so the loaded menu is destroyed by hand
      // before the return.
      if (bar->owns_menu) DestroyMenu(bar->menu);
      return FALSE;
    }
  }
  RegisterMenuBarClass();
  const RECT strip = MenuBarRect();
  // Shown once it is filled, without taking the activation from its owner.
  const DWORD style = WS_POPUP;
  // Kept because release() below empties the smart pointer while the state is still needed.
  MenuBar* state = bar.get();
  HWND hwnd = CreateWindowExW(WS_EX_NOACTIVATE, kMenuBarClass, u"", style, strip.left, strip.top,
                              strip.right - strip.left, strip.bottom - strip.top,
                              info->hwndParent, 0, info->hInstRes, bar.release());
  if (hwnd == 0) {
    if (state->owns_menu) DestroyMenu(state->menu);
    if (images != 0) DeleteObject(images);
    delete state;
    return FALSE;
  }
  state->tool_bar = CreateWindowExW(0, TOOLBARCLASSNAMEW, u"",
                                    WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NOPARENTALIGN |
                                        CCS_NORESIZE | CCS_NODIVIDER,
                                    0, 0, 0, 0, hwnd, static_cast<HMENU>(kMenuBarToolBarId),
                                    info->hInstRes, nullptr);
  if (state->tool_bar == 0) {
    DestroyWindow(hwnd);
    return FALSE;
  }
  // The tool bar must know the record's size before any button is added.
  SendMessageW(state->tool_bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // Sizes the tool bar, which was created empty at 0 by 0.
  PlaceToolBar(hwnd, *state);
  if (images != 0) {
    // From here the bar owns the bitmap and deletes it at WM_NCDESTROY.
    state->images = images;
    // With a zero instance the second field is a bitmap handle, not a resource id.
    TBADDBITMAP add{0, static_cast<UINT_PTR>(images)};
    SendMessageW(state->tool_bar, TB_ADDBITMAP, static_cast<WPARAM>(info->cBmpImages),
                 reinterpret_cast<LPARAM>(&add));
  }
  if (t) AddTemplateButtons(*state, info->hInstRes, *t);
  if (info->dwFlags & SHCMBF_HMENU) AddMenuButtons(*state, state->menu);
  if ((info->dwFlags & SHCMBF_HIDDEN) == 0) ShowWindow(hwnd, SW_SHOWNA);
  info->hwndMB = hwnd;
  // Returns the running task bar or makes one. Its result is ignored, so the menu bar succeeds
  // without it.
  StartTaskBar();
  return TRUE;
}
