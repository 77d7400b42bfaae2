// The tool bar: creation over the platform control, button records and style words,
// and the idle update of its buttons.
#include "gnx/tool_bar.h"

#include <cstring>

#include "gnx/cmd_ui.h"
#include "gnx/dictionary.h"
#include "gnx/window_library.h"
#include "platform/gdi/object.h"
#include "platform/gdi/sys_color.h"
#include "platform/image_list.h"
#include "platform/painting.h"

namespace gnx {

namespace {

constexpr uint32_t kBarStyleMask = 0x0040FFFF;
// No parent alignment, no vertical move, no divider, no resize.
constexpr uint32_t kControlBits = 0x4E;
constexpr uint32_t kFrameToolBarBit = 0x0008;
constexpr int kSeparatorWidth = 6;
constexpr TBorderStyle kControlBorder = static_cast<TBorderStyle>(5);
// The button-record messages of this ABI's record layout.
constexpr UINT kInsertButton = TB_INSERTBUTTONW;
constexpr UINT kAddButtons = TB_ADDBUTTONSW;

LPARAM Pack(int low, int high) {
  return static_cast<LPARAM>((static_cast<uint32_t>(high & 0xFFFF) << 16) | static_cast<uint32_t>(low & 0xFFFF));
}

uint32_t StyleWord(const TBBUTTON& b) { return b.fsStyle | (static_cast<uint32_t>(b.fsState) << 16); }

void SetStyleWord(TBBUTTON& b, uint32_t style) {
  b.fsStyle = static_cast<BYTE>(style & 0xFF);
  b.fsState = static_cast<BYTE>((style >> 16) & 0xFF);
}

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
GNX_END_MESSAGE_MAP()

CToolBar::CToolBar() : m_ImageSize(16, 15), m_ButtonSize(23, 22) {
  m_TopBorder = 3;
  m_BottomBorder = 3;
  m_BackgroundColor = ::GetSysColor(COLOR_BTNFACE);
  SetAutoDestroy(true);
}

CToolBar::~CToolBar() {
  m_ElementCount = 0;
  m_TextMap = nullptr;
}

bool CToolBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return CWindow::OnNotify(wParam, lParam, result);
}

bool CToolBar::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return CWindow::OnChildNotify(message, wParam, lParam, result);
}

// --- creation ---

bool CToolBar::Create(CWindow* parent, uint32_t barStyle, uint32_t id) {
  const CRect borders(static_cast<TCoord>(m_LeftBorder), static_cast<TCoord>(m_TopBorder),
                      static_cast<TCoord>(m_RightBorder), static_cast<TCoord>(m_BottomBorder));
  return CreateEx(parent, 0, barStyle, borders, id);
}

bool CToolBar::CreateEx(CWindow* parent, uint32_t controlStyle, uint32_t barStyle, const CRect& borders,
                        uint32_t id) {
  SetBorders(borders.GetMinX(), borders.GetMinY(), borders.GetMaxX(), borders.GetMaxY());
  m_BarStyle = barStyle & kBarStyleMask;
  if (id == 0xE800) m_BarStyle |= kFrameToolBarBit;
  const uint32_t style = (barStyle & ~kBarStyleMask) | kControlBits | controlStyle;
  RegisterFormsWindowClasses(kBarReg);
  if (!DoCreateWnd(style, 0, TOOLBARCLASSNAMEW, u"", &borders, parent, static_cast<int32_t>(id), kControlBorder))
    return false;
  SetSizes(m_ButtonSize, m_ImageSize);
  return true;
}

LRESULT CToolBar::OnCreate(LPARAM createStruct) {
  const LRESULT result = CControlBar::OnCreate(createStruct);
  // This ABI's button record, pointer-sized data and string fields included.
  if (result != -1) SendMessageW(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  return result;
}

void CToolBar::OnDestroy() {
  if (m_ImageBitmap) {
    ::DeleteObject(m_ImageBitmap);
    m_ImageBitmap = 0;
  }
  if (const auto list = static_cast<HIMAGELIST>(SendMessageW(TB_GETIMAGELIST))) ImageList_Destroy(list);
  CControlBar::OnDestroy();
}

void CToolBar::SetSizes(const CSize& button, const CSize& image) {
  if (GetHandle()) {
    SendMessageW(TB_SETBITMAPSIZE, 0, Pack(image.GetWidth(), image.GetHeight()));
    SendMessageW(TB_SETBUTTONSIZE, 0, Pack(button.GetWidth(), button.GetHeight()));
    Invalidate(true, static_cast<const CRect*>(nullptr));
  } else {
    m_ButtonSize.SetValue(button.GetWidth(), button.GetHeight());
    m_ImageSize.SetValue(image.GetWidth(), image.GetHeight());
  }
}

// --- buttons ---

bool CToolBar::SetButtons(const uint32_t* ids, int count) {
  const int existing = static_cast<int>(SendMessageW(TB_BUTTONCOUNT));
  int image = 0;
  if (!m_CommandBarLink) {
    for (int i = 0; i < existing; ++i) SendMessageW(TB_DELETEBUTTON, 0);
  } else if (const auto list = static_cast<HIMAGELIST>(SendMessageW(TB_GETIMAGELIST))) {
    image = ImageList_GetImageCount(list);
  }
  TBBUTTON record{};
  record.iString = -1;
  for (int i = 0; i < count; ++i) {
    record.fsState = TBSTATE_ENABLED;
    record.fsStyle = TBSTYLE_BUTTON;
    record.idCommand = 0;
    record.iBitmap = 0;
    if (ids) {
      record.idCommand = static_cast<int>(ids[i]);
      if (ids[i] == 0) {
        record.fsStyle = TBSTYLE_SEP;
        record.iBitmap = kSeparatorWidth;
      } else {
        record.iBitmap = image++;
      }
    }
    if (!SendMessageW(kAddButtons, 1, reinterpret_cast<LPARAM>(&record))) return false;
  }
  m_ElementCount = static_cast<int32_t>(SendMessageW(TB_BUTTONCOUNT));
  m_LayoutPending = true;
  return true;
}

int CToolBar::CommandToIndex(uint32_t id) { return static_cast<int>(SendMessageW(TB_COMMANDTOINDEX, id)); }

uint32_t CToolBar::GetItemID(int index) {
  TBBUTTON record{};
  ReadButton(index, &record);
  return static_cast<uint32_t>(record.idCommand);
}

void CToolBar::ReadButton(int index, TBBUTTON* record) {
  SendMessageW(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(record));
  record->fsState ^= TBSTATE_ENABLED;
}

void CToolBar::WriteButton(int index, TBBUTTON* record) {
  TBBUTTON old{};
  SendMessageW(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&old));
  std::memset(old.bReserved, 0, sizeof(old.bReserved));
  std::memset(record->bReserved, 0, sizeof(record->bReserved));
  record->fsState ^= TBSTATE_ENABLED;
  if (std::memcmp(&old, record, sizeof(TBBUTTON)) == 0) return;

  const uint32_t shown = GetStyle() & WS_VISIBLE;
  ModifyStyle(shown, 0);
  SendMessageW(TB_DELETEBUTTON, static_cast<WPARAM>(index));
  // Setting the text rows makes the control lay its buttons out again.
  SendMessageW(WM_SETREDRAW, 0);
  const LRESULT rows = SendMessageW(TB_GETTEXTROWS);
  SendMessageW(TB_SETMAXTEXTROWS, static_cast<WPARAM>(rows + 1));
  SendMessageW(TB_SETMAXTEXTROWS, static_cast<WPARAM>(rows));
  SendMessageW(WM_SETREDRAW, 1);
  SendMessageW(kInsertButton, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(record));
  ModifyStyle(0, shown);

  const bool oldSep = (old.fsStyle & TBSTYLE_SEP) != 0, newSep = (record->fsStyle & TBSTYLE_SEP) != 0;
  if (oldSep != newSep || (oldSep && old.iBitmap != record->iBitmap)) {
    Invalidate(true, static_cast<const CRect*>(nullptr));
  } else {
    RECT r{};
    if (SendMessageW(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
      ::InvalidateRect(GetHandle(), &r, TRUE);
  }
}

uint32_t CToolBar::GetButtonStyle(int index) {
  TBBUTTON record{};
  ReadButton(index, &record);
  return StyleWord(record);
}

void CToolBar::SetButtonStyle(int index, uint32_t style) {
  TBBUTTON record{};
  ReadButton(index, &record);
  if (StyleWord(record) == (style & 0x00FF00FF)) return;
  SetStyleWord(record, style);
  WriteButton(index, &record);
  m_LayoutPending = true;
}

void CToolBar::GetButtonInfo(int index, uint32_t& id, uint32_t& style, int& image) {
  TBBUTTON record{};
  ReadButton(index, &record);
  id = static_cast<uint32_t>(record.idCommand);
  style = StyleWord(record);
  image = record.iBitmap;
}

void CToolBar::SetButtonInfo(int index, uint32_t id, uint32_t style, int image) {
  TBBUTTON record{};
  ReadButton(index, &record);
  TBBUTTON changed = record;
  changed.idCommand = static_cast<int>(id);
  SetStyleWord(changed, style);
  changed.iBitmap = image;
  if (std::memcmp(&changed, &record, sizeof(TBBUTTON)) == 0) return;
  WriteButton(index, &changed);
  m_LayoutPending = true;
}

// --- idle update ---

void CToolBar::OnUpdateCmdUI(CWindow* target, bool disableIfNoHandler) {
  CToolCmdUI ui;
  ui.m_Other = this;
  ui.m_IndexMax = static_cast<uint32_t>(SendMessageW(TB_BUTTONCOUNT));
  for (uint32_t index = 0; index < ui.m_IndexMax; ++index) {
    TBBUTTON record{};
    ReadButton(static_cast<int>(index), &record);
    ui.m_Index = index;
    ui.m_ID = static_cast<uint32_t>(record.idCommand);
    if (record.fsStyle & TBSTYLE_SEP) continue;
    // The bar's own maps first: a reflected update, then an update of the id. The
    // window core's lookup, not an override of it.
    if (CWindow::OnCmdMsg(0, static_cast<int32_t>(0xBD1100FF), &ui, nullptr)) continue;
    if (CWindow::OnCmdMsg(ui.m_ID, -1, &ui, nullptr)) continue;
    if (m_CommandBarLink) {
      const uint32_t id = ui.m_ID;
      if (id == 83 || id == 16 || id == 10 || id == 11 || (record.fsStyle & TBSTYLE_DROPDOWN)) continue;
    }
    ui.DoUpdate(target, disableIfNoHandler ? 1 : 0);
  }
}

}  // namespace gnx
