// The About tool: its window with the logo, title, version and the project's lines.
#include "about/about_utility.h"

#include <algorithm>
#include <string>

#include "gnxgraphics/brush.h"
#include "gnxgraphics/canvas.h"
#include "gnx/client.h"
#include "gnx/message.h"
#include "gnxgraphics/rect.h"
#include "shell/map_databases.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/controls.h"
#include "platform/window.h"
#include "platform/window_messages.h"

#include "shell/tool_messages.h"

namespace gnx {

namespace {

// String-table texts of the labels in field order; 0: the web address.
constexpr uint32_t kLabelTexts[CQuorlanAboutUtilityWnd::kLabelCount] = {9, 51, 10, 54, 67, 213, 214, 0};
// Shared by the eight labels, so a label is told apart by its index in GetLabel, not by its window
// ID.
constexpr int32_t kLabelID = 1;
constexpr int32_t kLabelFontHeight = 8;

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CQuorlanAboutUtilityWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
GNX_END_MESSAGE_MAP()

CQuorlanAboutUtilityWnd::~CQuorlanAboutUtilityWnd() = default;

// The order here must match kLabelTexts, because OnCreate takes the text and the label by the same
// index. An index outside 0 to kLabelCount - 1 gives null; the loops below stay inside that range
// and so use the result unchecked.
CTextLabel* CQuorlanAboutUtilityWnd::GetLabel(int32_t index) {
  CTextLabel* labels[kLabelCount] = {&m_TitleLabel,    &m_VersionLabel, &m_RightsLabel, &m_AddressLabel1,
                                     &m_AddressLabel2, &m_PhoneLabel,   &m_MailLabel,   &m_WebLabel};
  return index >= 0 && index < kLabelCount ? labels[index] : nullptr;
}

// The logo is loaded first: if that fails, -1 makes the window's creation fail before a label
// exists.
LRESULT CQuorlanAboutUtilityWnd::OnCreate(LPARAM createStruct) {
  CString path;
  CClient::GetSysDir(path);
  path += kLogoFile;
  if (!m_Logo.Create(path.GetBuffer())) return -1;
  for (int32_t i = 0; i < kLabelCount; ++i) {
    CTextLabel* label = GetLabel(i);
    const CString text = kLabelTexts[i] ? qrl::LoadProgramString(kLabelTexts[i]) : CString(kWebAddress);
    label->Create(nullptr, text.GetBuffer(), this, kLabelID, false, kNoBorder);
    // Left text that wraps at blanks: OnSize gives each label the lines it takes.
    label->ModifyStyle(SS_TYPEMASK, SS_LEFT);
    // The height is changed in the label's own font and handed back with SetFont; LinesOf later
    // asks the label for this font to measure with.
    if (CFont* font = label->GetFont()) {
      font->SetHeight(kLabelFontHeight);
      label->SetFont(font);
    }
    label->SetBackgroundColor(kBackgroundColor);
  }
  return CWindow::OnCreate(createStruct);
}

namespace {

// How many lines the label's text takes at width, wrapped at blanks as the label
// wraps it, and how high one of them is.
int32_t LinesOf(CTextLabel* label, int32_t width, int32_t& lineHeight) {
  const HWND hwnd = label->GetHandle();
  const HDC dc = ::GetDC(hwnd);
  // Widths and line height are only right in the font the label draws with. The previous object is
  // kept and selected back before the DC is released.
  const HGDIOBJ old = ::SelectObject(dc, static_cast<HGDIOBJ>(::SendMessageW(hwnd, WM_GETFONT, 0, 0)));
  TEXTMETRICW tm{};
  ::GetTextMetricsW(dc, &tm);
  lineHeight = tm.tmHeight;
  // At most 255 characters and the closing null fit, so measuring covers no more than that.
  char16_t buffer[256] = {};
  ::GetWindowTextW(hwnd, buffer, 256);
  const std::u16string text(buffer);
  auto widthOf = [&](const std::u16string& t) {
    SIZE size{0, 0};
    ::GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &size);
    return static_cast<int32_t>(size.cx);
  };
  // Starts at one, so an empty text still takes a line.
  int32_t lines = 1;
  std::u16string line;
  for (size_t i = 0; i < text.size();) {
    size_t j = text.find(u' ', i);
    if (j == std::u16string::npos) j = text.size();
    const std::u16string word = text.substr(i, j - i);
    const std::u16string candidate = line.empty() ? word : line + u' ' + word;
    // The test for an empty line keeps a single word wider than width on its own line without
    // counting an extra one before it.
    if (!line.empty() && widthOf(candidate) > width) {
      ++lines;
      line = word;
    } else {
      line = candidate;
    }
    i = j + 1;
  }
  ::SelectObject(dc, old);
  ::ReleaseDC(hwnd, dc);
  return lines;
}

}  // namespace

// Each label as high as its wrapped lines: a text wider than the screen goes on in
// a second line instead of running off the edge.
void CQuorlanAboutUtilityWnd::OnSize(WPARAM, uint32_t cx, uint32_t) {
  // Measuring and moving need the label windows, so a size that arrives before OnCreate has made
  // them is passed over.
  if (!m_TitleLabel.IsValidWindow()) return;
  const int32_t left = ScaleX(kMargin);
  const int32_t width = static_cast<int32_t>(cx) - ScaleX(2 * kMargin);
  const int32_t gap = ScaleY(kLineGap);
  int32_t top = ScaleY(kFirstTop);
  for (int32_t i = 0; i < kLabelCount; ++i) {
    int32_t line = 0;
    const int32_t lines = LinesOf(GetLabel(i), width, line);
    const int32_t height = lines == 1 ? std::max(ScaleY(kLineHeight), line) : lines * line;
    GetLabel(i)->Move(left, top, width, height, true);
    top += height + gap;
  }
}

// Without a logo nothing is painted, not even the background.
bool CQuorlanAboutUtilityWnd::OnDraw(CCanvas* canvas) {
  if (m_Logo.GetHandle() == 0) return true;
  CRect client;
  GetClientRect(&client);
  CPtr<CBrush> brush(new CBrush);
  brush->Create(CBrush::kSolid, static_cast<int32_t>(kBackgroundColor), 0);
  canvas->FillRect(client, brush.Get());
  brush.Remove();
  int32_t width = 0, height = 0;
  m_Logo.GetSize(width, height);
  const int32_t mask = m_Logo.GetBitmapMaskColor();
  // Centred across and set against the top edge: a right edge of 240 and a logo 100 wide give x =
  // 70. Pixels of the mask colour are left out, so the background filled above shows there.
  m_Logo.Transparent(canvas, (client.GetMaxX() - width) / 2, 0, width, height, 0, 0, width, height, mask);
  return true;
}

}  // namespace gnx

namespace qrl {

CQuorlanAboutUtility::CQuorlanAboutUtility() {
  SetStyle(0);
  m_Wnd.SetOwner(this);
}

CQuorlanAboutUtility::~CQuorlanAboutUtility() = default;

bool CQuorlanAboutUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(kStrQuorlan);
  return true;
}

bool CQuorlanAboutUtility::IsActive() { return m_Wnd.IsValidWindow() && m_Wnd.IsVisible(); }

bool CQuorlanAboutUtility::GetToolBars(gnx::CAnyArray* bars) {
  return HandOutToolBar(bars);
}

bool CQuorlanAboutUtility::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) {
  return HandOutMenu(commands);
}

// The base class has the first try; what it leaves goes to the window, if there is one. The answer
// is true either way, so the caller sees every command as handled.
bool CQuorlanAboutUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (CQuorlanUtility::OnCommand(command, object)) return true;
  if (command && m_Wnd.IsValidWindow()) m_Wnd.OnCommand(static_cast<WPARAM>(command->GetCommandId()), 0);
  return true;
}

bool CQuorlanAboutUtility::OnUpdateCommand(CQuorlanCommand* command) {
  if (CQuorlanUtility::OnUpdateCommand(command)) return true;
  if (command && command->GetCommandId() == kMapCommand) {
    command->SetEnabled(true);
    command->SetChecked(false);
    return true;
  }
  return false;
}

// Both lists are emptied first, so that a repeated call does not double the entries.
void CQuorlanAboutUtility::CreateCommands() {
  m_ToolBarCommands.Clear();
  m_MenuCommands.Clear();
  for (int32_t id :
       {kCmdMenu, 0, kMapCommand, kCmdFindObjects, kCmdNotepad, kCmdSelectedObjects, kCmdFindRoutes, kCmdGps})
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  AppendApplicationMenu({qrl::kCmdHelp, 0, qrl::kCmdExit});
}

// kGetSipBtn is answered with 0 here and does not reach the base class, which gets all other
// messages.
bool CQuorlanAboutUtility::DoMessage(gnx::CMessage* message) {
  if (message->IsName(msg::kGetSipBtn)) {
    message->SetResult(0);
    return true;
  }
  return CQuorlanUtility::DoMessage(message);
}

}  // namespace qrl
