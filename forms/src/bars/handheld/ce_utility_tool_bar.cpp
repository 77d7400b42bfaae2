// The command-list bar: buttons from commands, their pictures, tips, taps and the idle
// update.
#include "gnx/ce_utility_tool_bar.h"

#include <algorithm>

#include "gnx/any_command.h"
#include "gnx/bitmap.h"
#include "gnx/cmd_ui.h"
#include "platform/image_list.h"
#include "platform/toolbar.h"

namespace gnx {

namespace {

constexpr uint32_t kFirstButtonID = 255;

// The command's picture: its default bitmap, else its icon handle, which the command
// keeps (borrowed: give it back with DetachHandle before the wrapper goes).
bool ReadPicture(CAnyCommand* command, CBitmap& picture, bool& borrowed) {
  borrowed = false;
  if (command->GetDefaultBitmap(&picture) && picture.GetHandle()) return true;
  picture.AttachHandle(static_cast<uint32_t>(command->GetDefaultIcon()));
  borrowed = true;
  return picture.GetHandle() != 0;
}

void DisplayFactors(int& x, int& y) {
  int dpiX = 96, dpiY = 96;
  CWindow::GetDisplayResolution(dpiX, dpiY);
  x = std::max(1, dpiX / 96);
  y = std::max(1, dpiY / 96);
}

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CCeUtilityToolBar, CCeCommandBar)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
GNX_END_MESSAGE_MAP()

CCeUtilityToolBar::CCeUtilityToolBar() {
  std::fill(std::begin(m_SavedWindowRect), std::end(m_SavedWindowRect), 0);
  m_SavedDockBarID = -1;
  m_SavedFloating = false;
  m_FloatStyle = 0;
  m_ToolTipCount = 0;
}

CCeUtilityToolBar::~CCeUtilityToolBar() = default;

bool CCeUtilityToolBar::LoadState(CStream* stream) {
  CToolBar::LoadState(stream);
  return true;
}

// --- the list ---

int CCeUtilityToolBar::AppendCommand(CAnyCommand* command) {
  if (m_Commands.GetCount() >= kMaxCommands) return -1;
  m_Commands.Append(CPtr<CAnyCommand>(command));
  const uint32_t count = m_Commands.GetCount();
  if (GetHandle()) AddCommandButton(command, count);
  return static_cast<int>(count) - 1;
}

CAnyCommand* CCeUtilityToolBar::GetCommand(int index) {
  if (index < 0 || static_cast<uint32_t>(index) >= m_Commands.GetCount()) return nullptr;
  return m_Commands[static_cast<uint32_t>(index)].Get();
}

bool CCeUtilityToolBar::SetCommand(CAnyCommand* command, int index) {
  if (index < 0 || static_cast<uint32_t>(index) >= m_Commands.GetCount()) return false;
  CPtr<CAnyCommand>& entry = m_Commands[static_cast<uint32_t>(index)];
  if (entry.Get() == command) return true;
  entry = command;
  if (!command) return true;
  CBitmap picture;
  bool borrowed = false;
  if (ReadPicture(command, picture, borrowed)) CToolBar::SetBitmap(&picture, index);
  if (borrowed) picture.DetachHandle();
  return true;
}

void CCeUtilityToolBar::Clear() {
  if (GetHandle())
    for (int i = GetCount() - 1; i >= 0; --i) SendMessageW(TB_DELETEBUTTON, static_cast<WPARAM>(i));
  m_Commands.RemoveAll();
}

CString CCeUtilityToolBar::GetToolTipText(uint32_t id) {
  m_ToolTip = CString();
  if (CAnyCommand* command = GetCommand(CommandIndexOfButton(id))) {
    CString name, hotKey;
    command->GetName(name);
    command->GetHotKey(hotKey);
    hotKey.Replace(u"&", u"");
    m_ToolTip = name;
    if (!name.IsEmpty() && !hotKey.IsEmpty()) {
      m_ToolTip += u" (";
      m_ToolTip += hotKey;
      m_ToolTip += u")";
    }
  }
  return m_ToolTip;
}

// --- commands and updates ---

bool CCeUtilityToolBar::OnCommand(WPARAM wParam, LPARAM) {
  if (CAnyCommand* command = GetCommand(CommandIndexOfButton(LOWORD(wParam)))) command->DoExecute(nullptr);
  return true;
}

void CCeUtilityToolBar::OnUpdateCmdUI(CWindow*, bool) {
  CToolCmdUI ui;
  ui.m_Other = this;
  ui.m_IndexMax = static_cast<uint32_t>(SendMessageW(TB_BUTTONCOUNT));
  for (uint32_t index = 0; index < ui.m_IndexMax; ++index) {
    TBBUTTON record{};
    ReadButton(static_cast<int>(index), &record);
    if (record.fsStyle & TBSTYLE_SEP) continue;
    CAnyCommand* command = GetCommand(CommandIndexOfButton(static_cast<uint32_t>(record.idCommand)));
    if (!command) continue;
    ui.m_Index = index;
    ui.m_ID = static_cast<uint32_t>(record.idCommand);
    if (command->IsEnabled()) {
      ui.Enable(true);
      ui.SetCheck(command->IsChecked() ? 1 : 0);
    } else {
      ui.SetCheck(0);
      ui.Enable(false);
    }
  }
}

// --- buttons and pictures ---

int CCeUtilityToolBar::AppendBitmap(CBitmap* bitmap) {
  if (!GetHandle() || !bitmap) return -1;
  if (SendMessageW(TB_GETIMAGELIST)) return CToolBar::AppendBitmap(bitmap);
  int x = 1, y = 1;
  DisplayFactors(x, y);
  const HIMAGELIST list = ImageList_Create(bitmap->GetWidth() * x, bitmap->GetHeight() * y, ILC_MASK | ILC_COLOR32, 0, 4);
  if (!list) return -1;
  const int index = ImageList_AddMasked(list, bitmap->GetHandle(), bitmap->GetBitmapMaskColor());
  if (index < 0) {
    ImageList_Destroy(list);
    return -1;
  }
  SendMessageW(TB_SETIMAGELIST, 0, static_cast<LPARAM>(list));
  return index;
}

void CCeUtilityToolBar::AddCommandButton(CAnyCommand* command, uint32_t id) {
  TBBUTTON record{};
  if (command) {
    CBitmap picture;
    bool borrowed = false;
    const int image = ReadPicture(command, picture, borrowed) ? AppendBitmap(&picture) : -1;
    if (borrowed) picture.DetachHandle();
    record.iBitmap = image;
    record.idCommand = static_cast<int>(id == 1 ? kFirstButtonID : id);
    record.fsState = TBSTATE_ENABLED;
  } else {
    record.fsState = TBSTATE_ENABLED;
    record.fsStyle = TBSTYLE_SEP;
  }
  SendMessageW(TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&record));
  SendMessageW(TB_AUTOSIZE);
}

void CCeUtilityToolBar::AddAllButtons() {
  for (uint32_t i = 0; i < m_Commands.GetCount(); ++i) AddCommandButton(m_Commands[i].Get(), i + 1);
}

void CCeUtilityToolBar::GiveToolTips() {
  m_ToolTipTexts.clear();
  m_ToolTipCount = 0;
  for (uint32_t i = 0; i < m_Commands.GetCount(); ++i) {
    CAnyCommand* command = m_Commands[i].Get();
    if (!command) continue;
    CString name;
    command->GetName(name);
    m_ToolTipTexts.emplace_back(name.GetBuffer());
  }
  m_ToolTipCount = static_cast<uint32_t>(m_ToolTipTexts.size());
  std::vector<const char16_t*> table;
  for (const std::u16string& text : m_ToolTipTexts) table.push_back(text.c_str());
  SendMessageW(TB_SETTOOLTIPS, m_ToolTipCount, reinterpret_cast<LPARAM>(table.data()));
}

// --- creation ---

bool CCeUtilityToolBar::Create(CWindow* parent, uint32_t barStyle, uint32_t id) {
  const CRect none(0, 0, 0, 0);
  return CreateEx(parent, 0, barStyle, none, id);
}

bool CCeUtilityToolBar::CreateEx(CWindow* parent, uint32_t controlStyle, uint32_t barStyle, const CRect& borders,
                                 uint32_t id) {
  m_MaxBitmapSize = CSize(0, 0);
  const bool created = CCeCommandBar::CreateEx(parent, controlStyle, barStyle, borders, id);
  int width = 0, height = 0;
  for (uint32_t i = 0; i < m_Commands.GetCount(); ++i) {
    CAnyCommand* command = m_Commands[i].Get();
    if (!command) continue;
    CBitmap picture;
    bool borrowed = false;
    if (ReadPicture(command, picture, borrowed)) {
      width = std::max(width, static_cast<int>(picture.GetWidth()));
      height = std::max(height, static_cast<int>(picture.GetHeight()));
    }
    if (borrowed) picture.DetachHandle();
  }
  m_MaxBitmapSize = CSize(static_cast<TCoord>(width), static_cast<TCoord>(height));
  SendMessageW(TB_SETBITMAPSIZE, 0, static_cast<LPARAM>((height << 16) | (width & 0xFFFF)));
  AddAllButtons();
  GiveToolTips();
  return created;
}

LRESULT CCeUtilityToolBar::OnCreate(LPARAM createStruct) {
  AddAllButtons();
  const auto list = static_cast<HIMAGELIST>(SendMessageW(TB_GETIMAGELIST));
  if (!list) return -1;
  int w = 0, h = 0;
  ImageList_GetIconSize(list, &w, &h);
  SendMessageW(TB_SETBITMAPSIZE, 0, static_cast<LPARAM>((h << 16) | (w & 0xFFFF)));
  SendMessageW(TB_SETBUTTONSIZE, 0, static_cast<LPARAM>(((h + 7) << 16) | ((w + 7) & 0xFFFF)));
  const LRESULT result = CToolBar::OnCreate(createStruct);
  SetText(m_Caption.GetBuffer());
  return result;
}

void CCeUtilityToolBar::ResetCommandBar() {
  CCeCommandBar::ResetCommandBar();
  m_Commands.RemoveAll();
}

}  // namespace gnx
