// The command-list bar: buttons from commands, their pictures, tips, taps and the idle
// update.
#include "gnxforms/ce_utility_tool_bar.h"

#include <algorithm>

#include "bars/command_list.h"
#include "gnx/any_command.h"
#include "gnxgraphics/bitmap.h"
#include "platform/image_list.h"
#include "platform/toolbar.h"

namespace gnx {

namespace {

// Id of the first command's button. AddCommandButton puts it in place of id 1, so the command at
// index 0 sits behind button 255, while index 1 keeps id 2.
constexpr uint32_t kFirstButtonID = 255;

// Whole-number scale against 96 dpi: 192 dpi gives 2, 144 dpi gives 1 because the division drops
// the remainder, and a lower resolution is raised to 1 so that no size becomes zero.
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
  // A full list refuses the command before anything is added, so the list and the buttons stay in
  // step.
  if (m_Commands.GetCount() >= kMaxCommands) return -1;
  return bars::AppendToList(*this, m_Commands, command,
                            [this](CAnyCommand* listed, uint32_t id) { AddCommandButton(listed, id); });
}

CAnyCommand* CCeUtilityToolBar::GetCommand(int index) { return bars::CommandAt(m_Commands, index); }

bool CCeUtilityToolBar::SetCommand(CAnyCommand* command, int index) {
  return bars::ReplaceCommand(*this, m_Commands, command, index);
}

void CCeUtilityToolBar::Clear() { bars::ClearCommands(*this, m_Commands); }

// The text is cleared first, so an id without a command gives an empty text and not the one from
// the call before.
CString CCeUtilityToolBar::GetToolTipText(uint32_t id) {
  m_ToolTip = CString();
  if (CAnyCommand* command = GetCommand(CommandIndexOfButton(id))) m_ToolTip = bars::CommandToolTip(command);
  return m_ToolTip;
}

// --- commands and updates ---

bool CCeUtilityToolBar::OnCommand(WPARAM wParam, LPARAM) {
  // The button id is in the low word of wParam. An id that leads to no command executes nothing,
  // yet the method still answers true.
  if (CAnyCommand* command = GetCommand(CommandIndexOfButton(LOWORD(wParam)))) command->DoExecute(nullptr);
  return true;
}

void CCeUtilityToolBar::OnUpdateCmdUI(CWindow*, bool) {
  bars::UpdateButtons(*this, [this](uint32_t id) { return GetCommand(CommandIndexOfButton(id)); });
}

// --- buttons and pictures ---

int CCeUtilityToolBar::AppendBitmap(CBitmap* bitmap) {
  if (!GetHandle() || !bitmap) return -1;
  // Once the control has an image list, the base class adds the picture and stretches it to the
  // list's size. The code below runs when the control has no list yet.
  if (SendMessageW(TB_GETIMAGELIST)) return CToolBar::AppendBitmap(bitmap);
  int x = 1, y = 1;
  DisplayFactors(x, y);
  // The first picture fixes the image size of the list: 16 by 16 at 192 dpi makes a list of 32 by
  // 32 images. It starts empty and grows by four.
  const HIMAGELIST list = ImageList_Create(bitmap->GetWidth() * x, bitmap->GetHeight() * y, ILC_MASK | ILC_COLOR32, 0, 4);
  if (!list) return -1;
  const int index = ImageList_AddMasked(list, bitmap->GetHandle(), bitmap->GetBitmapMaskColor());
  // The control has not been given the list at this point, so it must be destroyed here.
  if (index < 0) {
    ImageList_Destroy(list);
    return -1;
  }
  // From here the control holds the list, and CToolBar::OnDestroy fetches it from there to destroy
  // it.
  SendMessageW(TB_SETIMAGELIST, 0, static_cast<LPARAM>(list));
  return index;
}

void CCeUtilityToolBar::AddCommandButton(CAnyCommand* command, uint32_t id) {
  bars::AddButton(*this, command, id == 1 ? kFirstButtonID : id);
  SendMessageW(TB_AUTOSIZE);
}

void CCeUtilityToolBar::AddAllButtons() {
  // Ids are the index plus one, because id 0 marks a separator. Index 0 passes 1, which becomes
  // 255, and index 2 passes 3.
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
  // The pointers are collected in a second pass, after the last text is stored. Growing the vector
  // can move its strings, which would leave pointers taken in the first loop dangling.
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
    bars::CCommandPicture picture(command);
    if (picture.Found()) {
      // Width and height are raised separately, so pictures of 16 by 24 and 20 by 16 give room for
      // 20 by 24.
      width = std::max(width, static_cast<int>(picture.Get().GetWidth()));
      height = std::max(height, static_cast<int>(picture.Get().GetHeight()));
    }
  }
  m_MaxBitmapSize = CSize(static_cast<TCoord>(width), static_cast<TCoord>(height));
  // The height goes in the high word and the width in the low word: 16 by 16 is sent as
  // 0x00100010.
  SendMessageW(TB_SETBITMAPSIZE, 0, static_cast<LPARAM>((height << 16) | (width & 0xFFFF)));
  AddAllButtons();
  GiveToolTips();
  return created;
}

LRESULT CCeUtilityToolBar::OnCreate(LPARAM createStruct) {
  AddAllButtons();
  return bars::FinishCreate(*this, createStruct, m_Caption);
}

void CCeUtilityToolBar::ResetCommandBar() {
  CCeCommandBar::ResetCommandBar();
  // The commands go together with the buttons; a list left filled would still answer for ids of
  // the bar before the reset.
  m_Commands.RemoveAll();
}

}  // namespace gnx
