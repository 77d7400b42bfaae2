// The shell's menu bar as a tool bar: creation from the library's template, menu
// buttons, separators, combo boxes, the rebuild in place and the detaching destructor.
#include "gnxforms/ce_command_bar.h"

#include <string>
#include <vector>

#include "gnx/any_command.h"
#include "gnx/dictionary.h"
#include "gnxforms/combo_box.h"
#include "gnxforms/frame_window.h"
#include "gnxforms/menu.h"
#include "gnxforms/substitutes.h"
#include "gnxforms/window_library.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "platform/gdi/object.h"
#include "platform/image_list.h"
#include "platform/menu_bar.h"
#include "platform/resources.h"

namespace gnx {

namespace {

// Start of the ids that InsertMenuBar gives to menu buttons, one per popup; ResetCommandBar
// returns the counter to it.
constexpr uint16_t kFirstMenuID = 0xF000;
// Insert position for the end of the bar, used when an index equals the button count.
constexpr uint16_t kEnd = 0xFFFF;
constexpr BYTE kMenuButtonStyle = 0x98;  // drop-down, auto-size, 0x80
constexpr int kNoImage = -2;
constexpr int kTextCapacity = 256;  // 255 characters and the terminator

// Drops each ampersand, so "&File" becomes "File"; a doubled one vanishes as well and leaves no
// single sign.
std::u16string WithoutAmpersands(const char16_t* text) {
  std::u16string out;
  for (const char16_t* p = text; *p; ++p)
    if (*p != u'&') out.push_back(*p);
  return out;
}

}  // namespace

// Id 1 gives index 0 and id 10 gives 9. Id 255 is the exception: it shares index 0 with id 1.
int CommandIndexOfButton(uint32_t id) { return id == 255 ? 0 : static_cast<int>(id) - 1; }

GNX_BEGIN_MESSAGE_MAP(CCeCommandBar, CToolBar)
  GNX_ON_COMMAND(10, OnSharedNew)
  GNX_ON_NOTIFY(NM_CUSTOMDRAW, kMenuBarToolBarId, OnCustomDraw)
GNX_END_MESSAGE_MAP()

CCeCommandBar::CCeCommandBar() { m_CommandBarLink = this; }

// Menus and controls go first, because FreeMenusAndControls looks up the frame through the window
// handle that Detach gives up. The frame's m_CommandBarHandle is cleared only while it names this
// bar, so the handle of another bar survives.
CCeCommandBar::~CCeCommandBar() {
  FreeMenusAndControls();
  if (IsValidWindow()) {
    if (CFrameWindow* frame = ParentFrame())
      if (frame->m_CommandBarHandle == GetHandle()) frame->m_CommandBarHandle = 0;
    // The shell's window is not ours to destroy.
    Detach();
  }
  if (m_MenuToolBar) m_MenuToolBar.Remove();
}

// Asks the window for its parent first and falls back on m_DockSite. The IsFrameWindow test guards
// the downcast; for another kind of parent the result is null, so callers must check it.
CFrameWindow* CCeCommandBar::ParentFrame() {
  CWindow* parent = FromHandle(::GetParent(GetHandle()));
  if (!parent) parent = m_DockSite.Get();
  return parent && parent->IsFrameWindow() ? static_cast<CFrameWindow*>(parent) : nullptr;
}

// --- creation ---

bool CCeCommandBar::Create(CWindow* parent, uint32_t barStyle, uint32_t id) {
  const CRect none(0, 0, 0, 0);
  return CreateEx(parent, 0, barStyle, none, id);
}

// Binds this object to the menu bar and m_MenuToolBar to the bar's first child. An existing
// wrapper is attached again after a rebuild instead of being replaced.
void CCeCommandBar::AttachMenuBar(HWND menuBar) {
  Attach(menuBar);
  if (const HWND control = ::GetWindow(menuBar, GW_CHILD)) {
    if (!m_MenuToolBar) m_MenuToolBar = new CMenuToolBarCtrl;
    m_MenuToolBar->Attach(control);
  }
}

void CCeCommandBar::JoinFrame(CWindow* parent) {
  if (!parent || !parent->IsFrameWindow()) return;
  auto* frame = static_cast<CFrameWindow*>(parent);
  m_DockSite = frame;
  frame->AddControlBar(this);
}

// The unnamed parameters have no effect: extended style, rectangle and id are accepted and
// ignored. If the shell makes no bar, the method returns false before anything is attached or the
// frame is told.
bool CCeCommandBar::CreateEx(CWindow* parent, uint32_t, uint32_t barStyle, const CRect&, uint32_t) {
  // The template is the library's own: its module when no catalogue names one.
  HMODULE module = FindResourceModule(MAKEINTRESOURCEW(kTemplateID), RT_MENU);
  if (!module) module = GetFormsModule();
  SHMENUBARINFO info{};
  info.cbSize = sizeof(SHMENUBARINFO);
  info.hwndParent = GetHandle(parent);
  info.dwFlags = (barStyle & kShowInputPanelButton) ? 0 : SHCMBF_HIDESIPBUTTON;
  info.nToolBarId = kTemplateID;
  info.hInstRes = module;
  if (!SHCreateMenuBar(&info) || !info.hwndMB) return false;
  AttachMenuBar(info.hwndMB);
  if (parent && parent->IsFrameWindow()) {
    JoinFrame(parent);
    static_cast<CFrameWindow*>(parent)->m_CommandBarHandle = info.hwndMB;
  }
  // The template's placeholder button goes: a new bar has none.
  SendMessageW(TB_DELETEBUTTON, 0);
  m_ElementCount = GetNumButtons();
  return true;
}

// Asks the control each time. m_ElementCount is a copy, so a method that adds or removes buttons
// refreshes it from here.
int CCeCommandBar::GetNumButtons() { return static_cast<int>(SendMessageW(TB_BUTTONCOUNT)); }

// --- menus ---

void CCeCommandBar::StripMenuTexts(CMenu* menu) {
  // Rewrites one level of the menu in place: "&Save" followed by a tab and "Ctrl+S" becomes
  // "Save". Items inside submenus are not visited. The loop has no count and ends at the first
  // position the system rejects.
  const HMENU h = CMenu::GetHandle(menu);
  for (UINT position = 0;; ++position) {
    char16_t text[kTextCapacity] = {};
    MENUITEMINFOW item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_TYPE;
    item.dwTypeData = text;
    // One less than the zeroed buffer, so even the longest text keeps its terminator.
    item.cch = kTextCapacity - 1;
    if (!::GetMenuItemInfoW(h, position, TRUE, &item)) break;
    // For these types dwTypeData does not hold a text, so they are left as they are.
    if ((item.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) != 0) continue;
    std::u16string cleaned = WithoutAmpersands(text);
    if (const size_t tab = cleaned.find(u'\t'); tab != std::u16string::npos) cleaned.resize(tab);
    item.fMask = MIIM_TYPE;
    item.fType = MFT_STRING;
    item.dwTypeData = cleaned.data();
    ::SetMenuItemInfoW(h, position, TRUE, &item);
  }
}

CMenu* CCeCommandBar::InsertMenuBar(uint32_t number, int index) { return InsertMenuBar(MAKEINTRESOURCEW(number), index); }

// Adds one button for each popup of a menu resource. Null means that the menu could not be loaded
// and the bar is unchanged. The returned object stays in m_Menus, and FreeMenusAndControls
// destroys it, so the caller must not.
CMenu* CCeCommandBar::InsertMenuBar(const char16_t* name, int index) {
  int at = index == GetNumButtons() ? kEnd : index;
  const HMODULE module = FindResourceModule(name, RT_MENU);
  const HMENU loaded = ::LoadMenuW(module, name);
  if (!loaded) return nullptr;
  for (int i = 0;; ++i) {
    const HMENU popup = ::GetSubMenu(loaded, i);
    if (!popup) break;
    char16_t text[kTextCapacity] = {};
    gnx::GetMenuString(loaded, static_cast<UINT>(i), text, kTextCapacity, MF_BYPOSITION);
    std::u16string label = WithoutAmpersands(text);
    label.push_back(u'\0');
    TBBUTTON record{};
    record.iBitmap = kNoImage;
    record.idCommand = m_NextMenuID++;
    record.fsState = TBSTATE_ENABLED;
    record.fsStyle = kMenuButtonStyle;
    record.iString = reinterpret_cast<intptr_t>(label.c_str());
    SendMessageW(TB_INSERTBUTTONW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&record));
    // This wrapper borrows the popup for the cleaning alone. It is detached before it is removed,
    // because the popup remains part of the loaded menu.
    CPtr<CMenu> cleaner(new CMenu);
    cleaner->Attach(popup);
    StripMenuTexts(cleaner.Get());
    cleaner->Detach();
    cleaner.Remove();
    // Keeps the popups in order: index 2 with three popups fills 2, 3 and 4. At the end of the bar
    // the position stays kEnd.
    if (at != kEnd) ++at;
  }
  m_ElementCount = GetNumButtons();
  CPtr<CMenu> menu(new CMenu);
  menu->Attach(loaded);
  m_Menus.DoAppend(menu.Get());
  if (CFrameWindow* frame = ParentFrame()) {
    // The frame takes this menu only if it has none, so the first of several inserted menus stays
    // in place.
    if (!gnx::CeGetMenu(frame->GetHandle())) gnx::CeSetMenu(frame->GetHandle(), loaded);
    frame->DelayRecalcLayout(true);
  }
  return menu.Get();
}

// Replaces the bar with one built from the caller's template. The name must be an integer resource
// id, since it is passed on as the number nToolBarId. Null does not prove that no bar exists: it
// also comes back when the new bar stands but its menu is absent or cannot be loaded.
CMenu* CCeCommandBar::LoadSHMenuBar(const char16_t* name, HMODULE module) {
  // Looked up before the teardown, because a destroyed window can no longer be asked for its
  // parent.
  CWindow* parent = FromHandle(::GetParent(GetHandle()));
  if (!parent) parent = m_DockSite.Get();
  ResetCommandBar();
  CWindow::DestroyWindow();
  if (!module) module = FindResourceModule(name, RT_RCDATA);
  SHMENUBARINFO info{};
  info.cbSize = sizeof(SHMENUBARINFO);
  info.hwndParent = GetHandle(parent);
  info.nToolBarId = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
  info.hInstRes = module;
  if (!SHCreateMenuBar(&info) || !info.hwndMB) return nullptr;
  AttachMenuBar(info.hwndMB);
  JoinFrame(parent);
  m_ElementCount = GetNumButtons();
  const HRSRC found = ::FindResourceW(module, name, RT_RCDATA);
  const auto* data = static_cast<const uint8_t*>(::LockResource(::LoadResource(module, found)));
  // The first two bytes hold the menu's id, low byte first, so the size is checked before they are
  // read: 0x34, 0x12 give 0x1234.
  if (!data || ::SizeofResource(module, found) < 2) return nullptr;
  const uint16_t menuNumber = static_cast<uint16_t>(data[0] | (data[1] << 8));
  if (menuNumber == 0) return nullptr;
  const HMENU loaded = ::LoadMenuW(module, MAKEINTRESOURCEW(menuNumber));
  if (!loaded) return nullptr;
  CPtr<CMenu> menu(new CMenu);
  menu->Attach(loaded);
  m_Menus.DoAppend(menu.Get());
  if (CFrameWindow* frame = ParentFrame()) {
    if (!gnx::CeGetMenu(frame->GetHandle())) gnx::CeSetMenu(frame->GetHandle(), loaded);
    frame->DelayRecalcLayout(true);
  }
  const auto barMenu = static_cast<HMENU>(SendMessageW(SHCMBM_GETMENU));
  for (int i = 0; i < 2; ++i)
    if (const HMENU popup = ::GetSubMenu(barMenu, i)) ::RemoveMenu(popup, 0, MF_BYPOSITION);
  return menu.Get();
}

// Compares handles, so only menus held in m_Menus are found; the bar keeps ownership of the
// result.
CMenu* CCeCommandBar::GetMenuBar(int button) {
  const HMENU menu = CommandBar_GetMenu(GetHandle(), static_cast<WORD>(button));
  if (!menu) return nullptr;
  for (uint32_t i = 0; i < m_Menus.GetCount(); ++i) {
    auto* entry = static_cast<CMenu*>(m_Menus.DoGetInstance(i));
    if (entry && entry->GetHandle() == menu) return entry;
  }
  return nullptr;
}

bool CCeCommandBar::DrawMenuBar(int button) {
  CommandBar_GetMenu(GetHandle(), static_cast<WORD>(button));
  return CommandBar_DrawMenuBar(GetHandle(), static_cast<WORD>(button)) != 0;
}

// --- separators and combo boxes ---

bool CCeCommandBar::InsertSeparator(int width, int index) {
  const int at = index == GetNumButtons() ? kEnd : index;
  TBBUTTON record{};
  // For a separator the tool bar takes iBitmap as a width in pixels, not as an image index.
  record.iBitmap = width;
  record.fsState = TBSTATE_ENABLED;
  record.fsStyle = TBSTYLE_SEP;
  const bool done = SendMessageW(TB_INSERTBUTTONW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&record)) != 0;
  m_ElementCount = GetNumButtons();
  if (CFrameWindow* frame = ParentFrame()) frame->DelayRecalcLayout(true);
  return done;
}

void CCeCommandBar::WrapAtButton(int index) {
  TBBUTTON record{};
  SendMessageW(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&record));
  // A separator whose dwData is a live window is the slot of a combo box. The wrap style then goes
  // to a narrow separator inserted behind it: for a slot at 3, the style lands on 4.
  if (record.fsStyle == TBSTYLE_SEP && record.dwData != 0 && ::IsWindow(static_cast<HWND>(record.dwData))) {
    InsertSeparator(1, index + 1);
    ++index;
  }
  SetButtonStyle(index, GetButtonStyle(index) | kStyleWrap);
  if (CFrameWindow* frame = ParentFrame()) frame->DelayRecalcLayout(true);
}

CComboBox* CCeCommandBar::InsertComboBox(int width, uint32_t id, int index, uint32_t style) {
  return InsertComboBox(nullptr, width, id, index, style);
}

// A combo passed in is subclassed and stays the caller's; without one, a wrapper is made and kept
// in m_Controls. For kFrameComboID only the window handle is stored, in m_ComboWindow, and the
// result is null even on success.
CComboBox* CCeCommandBar::InsertComboBox(CComboBox* combo, int width, uint32_t id, int index, uint32_t style) {
  const bool frameCombo = id == kFrameComboID;
  if (frameCombo) id = kFrameComboWindowID;
  bool helper = false;
  if (index == kEnd || index == GetNumButtons()) {
    // A separator to stand before, so the box goes to the end.
    InsertSeparator(1, GetNumButtons());
    // With 5 buttons the separator gets index 5. The box goes in before it and pushes it to 6,
    // which is the index + 1 deleted below.
    index = GetNumButtons() - 1;
    helper = true;
  }
  const HWND control = m_MenuToolBar ? m_MenuToolBar->GetHandle() : ::GetWindow(GetHandle(), GW_CHILD);
  const HWND box = CommandBar_InsertComboBox(control, GetFormsModule(), width, style | CBS_DROPDOWN,
                                             static_cast<WORD>(id), static_cast<WORD>(index));
  if (helper) SendMessageW(TB_DELETEBUTTON, static_cast<WPARAM>(index + 1));
  CComboBox* result = nullptr;
  if (frameCombo) {
    m_ComboWindow = box;
  } else if (box) {
    if (combo) {
      combo->SubclassWin(box);
      result = combo;
    } else {
      CPtr<CComboBox> made(new CComboBox);
      made->Attach(box);
      m_Controls.DoAppend(made.Get());
      result = made.Get();
    }
  }
  m_ElementCount = GetNumButtons();
  if (m_ElementCount > 0) {
    TBBUTTON last{};
    ReadButton(m_ElementCount - 1, &last);
    last.idCommand = -1;
    WriteButton(m_ElementCount - 1, &last);
  }
  if (CFrameWindow* frame = ParentFrame()) frame->DelayRecalcLayout(true);
  return result;
}

// --- tearing down ---

void CCeCommandBar::FreeMenusAndControls() {
  // Fetched once for the whole loop; without a frame it is 0 and the menus are destroyed without
  // asking one.
  const HWND frameWindow = [this] {
    CFrameWindow* frame = ParentFrame();
    return frame ? frame->GetHandle() : HWND{0};
  }();
  for (uint32_t i = 0; i < m_Menus.GetCount(); ++i) {
    auto* menu = static_cast<CMenu*>(m_Menus.DoGetInstance(i));
    if (!menu) continue;
    // The frame lets go of the menu before it is destroyed, or it would keep a dead handle.
    if (frameWindow && gnx::CeGetMenu(frameWindow) == menu->GetHandle()) gnx::CeSetMenu(frameWindow, 0);
    if (menu->GetHandle()) menu->DestroyMenu();
  }
  // The combo boxes stay in the shell's tool bar; only their objects go.
  std::vector<CWindow*> controls;
  for (uint32_t i = 0; i < m_Controls.GetCount(); ++i) {
    auto* control = static_cast<CWindow*>(m_Controls.DoGetInstance(i));
    if (!control) continue;
    // Detached first, so that removing the object does not take the window with it.
    control->Detach();
    controls.push_back(control);
  }
  std::vector<CMenu*> menus;
  for (uint32_t i = 0; i < m_Menus.GetCount(); ++i)
    if (auto* menu = static_cast<CMenu*>(m_Menus.DoGetInstance(i))) menus.push_back(menu);
  // The arrays are emptied before the objects go, so they never hold pointers to removed ones. A
  // second call finds them empty and does nothing.
  m_Menus.Clear();
  m_Controls.Clear();
  for (CWindow* control : controls) {
    CPtr<CWindow> hold(control);
    hold.Remove();
  }
  for (CMenu* menu : menus) {
    CPtr<CMenu> hold(menu);
    hold.Remove();
  }
}

// Tears the bar down and builds it again from the library's template. Parent, styles and id are
// read first, while the window can still answer. Without a valid window nothing happens.
void CCeCommandBar::ResetCommandBar() {
  if (!IsValidWindow()) return;
  CWindow* parent = FromHandle(::GetParent(GetHandle()));
  if (!parent) parent = m_DockSite.Get();
  const uint32_t style = GetStyle(), barStyle = m_BarStyle;
  const CRect borders(static_cast<TCoord>(m_LeftBorder), static_cast<TCoord>(m_TopBorder),
                      static_cast<TCoord>(m_RightBorder), static_cast<TCoord>(m_BottomBorder));
  const int32_t id = GetID();
  ::ShowWindow(GetHandle(), SW_HIDE);
  while (GetNumButtons() > 0) {
    TBBUTTON record{};
    SendMessageW(TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&record));
    // A combo box's window hangs on its separator through dwData and is destroyed here, before the
    // button that leads to it is deleted.
    if ((record.fsStyle & TBSTYLE_SEP) && record.idCommand != 0 && record.dwData != 0 &&
        ::IsWindow(static_cast<HWND>(record.dwData)))
      ::DestroyWindow(static_cast<HWND>(record.dwData));
    // A refused deletion ends the loop; the count would otherwise never reach zero.
    if (!SendMessageW(TB_DELETEBUTTON, 0)) break;
  }
  FreeMenusAndControls();
  CWindow::DestroyWindow();
  if (m_ImageBitmap) ::DeleteObject(m_ImageBitmap);
  // Zeroed after the deletion, so a later reset does not delete the same bitmap twice.
  m_ImageBitmap = 0;
  m_ImageModule = 0;
  m_ImageResource = 0;
  m_TextMap = nullptr;
  m_BitmapAdded = false;
  m_CommandBarLink = this;
  m_ComboWindow = 0;
  m_NextMenuID = kFirstMenuID;
  CreateEx(parent, style, barStyle, borders, static_cast<uint32_t>(id));
  // CreateEx ignores the style passed to it, so the old one is written back here. It was read
  // before the bar was hidden.
  if (GetHandle()) ::SetWindowLongW(GetHandle(), GWL_STYLE, static_cast<LONG_PTR>(style));
  m_BarStyle = barStyle;
  if (CFrameWindow* frame = ParentFrame()) frame->DelayRecalcLayout(true);
}

// --- custom drawing ---

void CCeCommandBar::OnCustomDraw(NMHDR* header, LRESULT* result) {
  // Without a wrapped tool bar the buttons are drawn on the bar's own window.
  const HWND control = m_MenuToolBar ? m_MenuToolBar->GetHandle() : GetHandle();
  CustomDrawButtons(header, result, control, [this](CCanvas* canvas, const NMCUSTOMDRAW& draw) {
    // The notice carries the button's id, not its position, hence the conversion; a button without
    // a command is left alone.
    CAnyCommand* command = CommandForButton(CommandIndexOfButton(static_cast<uint32_t>(draw.dwItemSpec)));
    if (!command) return;
    CBitmap picture;
    // The command keeps its icon: the wrapper gives the handle back before it goes.
    bool borrowed = false;
    if (!command->GetDefaultBitmap(&picture)) {
      picture.AttachHandle(static_cast<uint32_t>(command->GetDefaultIcon()));
      borrowed = true;
    }
    if (picture.GetHandle()) {
      int dpiX = 96, dpiY = 96;
      CWindow::GetDisplayResolution(dpiX, dpiY);
      const int w = picture.GetWidth(), h = picture.GetHeight();
      // The division gives whole factors only: 192 dpi doubles the picture, while 120 dpi leaves
      // it at its own size.
      picture.Transparent(canvas, draw.rc.left + 4, draw.rc.top + 4, w * (dpiX / 96), h * (dpiY / 96), 0, 0, w, h,
                          picture.GetBitmapMaskColor());
    }
    if (borrowed) picture.DetachHandle();
  });
}

}  // namespace gnx
