// The frame-level functions over a frame's command bar.
#include <cstdint>

#include "gnxforms/bars.h"
#include "gnxforms/ce_command_bar.h"
#include "gnxforms/frame_window.h"
#include "gnxforms/menu.h"
#include "gnxforms/window_library.h"
#include "platform/menu_bar.h"
#include "platform/resources.h"

namespace gnx {

namespace {

constexpr uint32_t kNewBarStyle = 0x50002800;
// CToolBar::CreateEx tests for this same id and sets kFrameToolBarBit on a bar that has it.
constexpr uint32_t kNewBarID = 0xE800;
constexpr uint32_t kFrameComboStyle = 0x200003;
constexpr int kEnd = 0xFFFF;
// Counts the terminator, so a resource string longer than 255 characters is cut.
constexpr int kStringCapacity = 256;

// Gives a null handle when the frame has no command bar. The lookup can create a bar as a side
// effect, and CommandBarAddComboString takes the null handle as failure.
HWND ComboOf(CFrameWindow* frame) {
  CCeCommandBar* bar = FindCommandBar(frame, false);
  return bar ? bar->m_ComboWindow : HWND{0};
}

}  // namespace

// Returns the first control bar of the frame that is a command bar. A bar is created only for a
// frame without control bars, so even a plain query through the functions below can bring one into
// being.
CCeCommandBar* FindCommandBar(CFrameWindow* frame, bool insertMenu) {
  if (!frame) return nullptr;
  const uint32_t count = frame->m_ControlBars.GetCount();
  for (uint32_t i = 0; i < count; ++i)
    if (auto* bar = dynamic_cast<CCeCommandBar*>(frame->m_ControlBars.GetAt(i))) return bar;
  // The frame has bars, but none is a command bar: nothing is added next to them and the caller
  // gets null.
  if (count > 0) return nullptr;
  CPtr<CCeCommandBar> bar(new CCeCommandBar);
  if (!bar->Create(frame, kNewBarStyle, kNewBarID)) {
    bar.Remove();
    return nullptr;
  }
  // The button count serves as the position, which puts the menu after the buttons already there.
  if (insertMenu && frame->m_CommandBarMenuName) bar->InsertMenuBar(frame->m_CommandBarMenuName, bar->GetNumButtons());
  return bar.Get();
}

HMENU CommandBarSetMenu(CFrameWindow* frame, const char16_t* menuName) {
  CCeCommandBar* bar = FindCommandBar(frame, false);
  if (!bar) return 0;
  CMenu* menu = bar->InsertMenuBar(menuName, bar->GetNumButtons());
  // Read before Detach, which parts the wrapper from its handle.
  const HMENU handle = CMenu::GetHandle(menu);
  // The frame holds the menu now, not the bar.
  if (menu) menu->Detach();
  frame->SetMenu(handle);
  // Remembered so that FindCommandBar can insert the same menu when it creates a bar with
  // insertMenu set.
  frame->m_CommandBarMenuName = menuName;
  return handle;
}

bool CommandBarAddBitmap(CFrameWindow* frame, int count, const char16_t* bitmapName) {
  CCeCommandBar* bar = FindCommandBar(frame, false);
  if (!bar) return false;
  const HMODULE module = FindResourceModule(bitmapName, RT_BITMAP);
  // The name must be a resource number in pointer form, as MAKEINTRESOURCE makes it; the pointer
  // value itself is passed on as the bitmap's id.
  const auto number = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bitmapName));
  return bar->GetToolBarCtrl().AddBitmap(count, number, module) != 0;
}

bool CommandBarAddBitmapButtons(CFrameWindow* frame, TBBUTTON* buttons, int count, int bitmapID, int images) {
  CCeCommandBar* bar = FindCommandBar(frame, false);
  if (!bar) return false;
  // The images go in before the buttons, whose records refer to images by index. A negative result
  // stops here, with no button added.
  if (CommandBar_AddBitmap(bar->GetHandle(), GetFormsModule(), bitmapID, images, 0, 0) < 0) return false;
  return bar->GetToolBarCtrl().AddButtons(count, buttons);
}

HWND CommandBarInsertComboBox(CFrameWindow* frame, int width) {
  CCeCommandBar* bar = FindCommandBar(frame, false);
  if (!bar) return 0;
  bar->InsertComboBox(width, CCeCommandBar::kFrameComboID, kEnd, kFrameComboStyle);
  return bar->m_ComboWindow;
}

bool CommandBarAddComboString(CFrameWindow* frame, const char16_t* text, uintptr_t data) {
  const HWND combo = ComboOf(frame);
  if (!combo) return false;
  // The control returns the place where the text landed, which in a sorted list need not be the
  // end. The data must go to that index.
  const LRESULT index = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
  return true;
}

bool CommandBarAddComboString(CFrameWindow* frame, uint32_t stringID, uintptr_t data) {
  char16_t text[kStringCapacity] = {};
  // String resources are stored in blocks of 16 numbered from 1: string 100 is in block 100 / 16 +
  // 1 = 7, and that block is what the search looks for.
  const HMODULE module = FindResourceModule(MAKEINTRESOURCEW(stringID / 16 + 1), RT_STRING);
  ::LoadStringW(module, stringID, text, kStringCapacity);
  return CommandBarAddComboString(frame, text, data);
}

int CommandBarComboCount(CFrameWindow* frame) {
  CCeCommandBar* bar = FindCommandBar(frame, false);
  return bar ? static_cast<int>(::SendMessageW(bar->m_ComboWindow, CB_GETCOUNT, 0, 0)) : -1;
}

// The control also answers -1 when nothing is selected, so the result does not tell that case from
// a frame without a command bar.
int CommandBarComboGetSel(CFrameWindow* frame) {
  CCeCommandBar* bar = FindCommandBar(frame, false);
  return bar ? static_cast<int>(::SendMessageW(bar->m_ComboWindow, CB_GETCURSEL, 0, 0)) : -1;
}

// Index -1 clears the selection, and the control then returns -1 as well; that value is no sure
// sign of failure.
int CommandBarComboSetSel(CFrameWindow* frame, int index) {
  CCeCommandBar* bar = FindCommandBar(frame, false);
  return bar ? static_cast<int>(::SendMessageW(bar->m_ComboWindow, CB_SETCURSEL, static_cast<WPARAM>(index), 0)) : -1;
}

bool CommandBarAddAdornments(CFrameWindow* frame) {
  CCeCommandBar* bar = FindCommandBar(frame, false);
  return bar && bar->AddAdornments(0);
}

int CommandBarHeight(CFrameWindow* frame) {
  CCeCommandBar* bar = FindCommandBar(frame, false);
  if (!bar) return 0;
  CRect client;
  bar->GetClientRect(&client);
  return client.GetHeight();
}

// More than a getter: each call resets the command bar before it hands out the window.
HWND CommandBarWindow(CFrameWindow* frame) {
  CCeCommandBar* bar = FindCommandBar(frame, false);
  if (!bar) return 0;
  bar->ResetCommandBar();
  return bar->GetHandle();
}

}  // namespace gnx
