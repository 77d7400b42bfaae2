// The navigation settings tool and its three pages.
#include "guidance/navigation_setting_utility.h"

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <iterator>

#include "gnx/message.h"
#include "gnx/stream.h"
#include "gnxforms/grid_notify.h"
#include "gnxforms/layout_map.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/font.h"
#include "gps/gps_utility.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi/dc.h"
#include "platform/window.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_dlg.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"
#include "shell/tool_messages.h"
#include "shell/window_background.h"

namespace {

// Edits the settings of the GPS utility through a tabbed window: the tool owns the window, and the
// window takes the utility from the tool's owner and gives it to the pages before creating them. A
// page reads the settings when it is created and writes each accepted change straight back, so
// there is no separate step that applies them. The check boxes of a choice are then redrawn from
// what the utility reports, not from the click. The pages reach back to the tool for their
// background brush by way of their owner.
constexpr uint32_t kPageColour = qrl::CQuorlanNavigationSettingUtility::kPageColour;
constexpr uint32_t kNameText = qrl::kStrNavigationSettingsTitle;
constexpr int32_t kFontHeight = 8;

// The announcement check boxes in slot order, with their distances.
constexpr int32_t kAnnouncementIds[6] = {1063, 1064, 1066, 1067, 1068, 1069};
// Matched to kAnnouncementIds by position, and the same index is the slot passed to
// SetAnnounceDistance; reordering one of them alone would store a distance in the wrong slot.
constexpr const auto& kAnnouncementMetres = gnx::CNavigationMessageWnd::kAnnouncementMetres;
// The ids are paired with kDeviationMetres by position, hence not in numeric order. The message
// map and OnControlColor repeat them as literals, so a new box has to be added there too.
constexpr int32_t kDeviationIds[4] = {1073, 1074, 1097, 1070};
constexpr const auto& kDeviationMetres = gnx::CNavigationMessageWnd::kDeviationMetres;
// Ids count only within their own dialog: 1070, 1073 and 1074 are also boxes of the messages page,
// where they stand for deviation distances.
constexpr int32_t kRecalcIds[9] = {1077, 1070, 1072, 1073, 1078, 1079, 1074, 1080, 1081};
constexpr const auto& kRecalcMetres = gnx::CNavigationRecalcRouteWnd::kRecalcMetres;

int32_t Sx(int32_t v) {
  gnx::CacheScreenDpi();
  return gnx::ScaleX(v);
}
int32_t Sy(int32_t v) {
  gnx::CacheScreenDpi();
  return gnx::ScaleY(v);
}

// A whole number of decimal digits that fits a 32-bit entry; false for anything else
// (empty, a sign, a space, too many digits).
bool ParseEntry(const char16_t* text, int32_t& value) {
  if (!text || !*text) return false;
  // Wider than the result, so that a number too large is seen before it is narrowed.
  int64_t v = 0;
  for (const char16_t* p = text; *p; ++p) {
    if (*p < u'0' || *p > u'9') return false;
    v = v * 10 + (*p - u'0');
    // Tested at each digit: v is at most INT32_MAX before the next step, so v * 10 + 9 cannot
    // overflow 64 bits however long the text is. "2147483647" passes; "2147483648" fails on its
    // last digit.
    if (v > INT32_MAX) return false;
  }
  // Written only on success; after a failure the caller's variable is as it was.
  value = static_cast<int32_t>(v);
  return true;
}

// The longest result, "-2147483648", takes 11 characters and a terminator, so 16 are enough.
gnx::CString Number(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return gnx::CString(text);
}

// Climbs the owners, starting above the window itself, until one is the tool; null when the chain
// ends or meets an owner that is neither the tool nor a window. The pages get the tool as their
// owner in the tool window's OnCreate.
qrl::CQuorlanNavigationSettingUtility* ToolOf(gnx::CWindow* window) {
  for (gnx::CAnyObject* owner = window ? window->GetOwner() : nullptr; owner;) {
    if (auto* tool = dynamic_cast<qrl::CQuorlanNavigationSettingUtility*>(owner)) return tool;
    auto* asWindow = dynamic_cast<gnx::CWindow*>(owner);
    owner = asWindow ? asWindow->GetOwner() : nullptr;
  }
  return nullptr;
}

// The tool's brush for a control of page, its text on the same colour; 0 without one.
LRESULT PageBrush(gnx::CWindow* page, WPARAM dc) {
  qrl::CQuorlanNavigationSettingUtility* tool = ToolOf(page);
  // The brush is made in DoActivate, so a tool that has not been activated has none to give.
  if (!tool || !tool->GetBrush().GetHandle(nullptr)) return 0;
  ::SetBkColor(static_cast<HDC>(dc), kPageColour);
  // The system paints with a brush returned for a colour message but does not delete it; it stays
  // the tool's.
  return static_cast<LRESULT>(tool->GetBrush().GetHandle(nullptr));
}

int32_t ControlId(LPARAM control) { return ::GetDlgCtrlID(static_cast<HWND>(control)); }

// A box in the indeterminate state counts as not checked.
bool Checked(HWND dialog, int32_t id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

}  // namespace

namespace gnx {

// --- scale page ---

GNX_BEGIN_MESSAGE_MAP(CNavigationScaleWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_MESSAGE(WM_CTLCOLORBTN, kSigResultWL, OnControlColor)
  GNX_ON_MESSAGE(WM_CTLCOLORSTATIC, kSigResultWL, OnControlColor)
  GNX_ON_NOTIFY(LVN_ENDLABELEDITW, kGridId, OnEndEdit)
  GNX_ON_CONTROL(BN_CLICKED, k2DId, On2D)
  GNX_ON_CONTROL(BN_CLICKED, k3DId, On3D)
GNX_END_MESSAGE_MAP()

CNavigationScaleWnd::CNavigationScaleWnd() : m_Grid(0, 0, true, true) {}

CNavigationScaleWnd::~CNavigationScaleWnd() = default;

// Only the grid reports a size of its own; for another id info is left untouched.
bool CNavigationScaleWnd::GetSizeInfo(TSizeinfo& info, int32_t id) {
  return id == kGridId ? m_Grid.GetSizeInfo(info, -1) : false;
}

const TWinrect* CNavigationScaleWnd::GetLayoutMap() {
  using namespace layout;
  // Static because the caller gets a pointer to it. It is filled again at each call and shared by
  // all instances, so a result holds only the latest records. Both arrays must keep the same
  // length.
  static TWinrect map[8];
  const TWinrect records[8] = {
      Column(Margins(Sx(2), Sy(2))),
      ToFit(kGridId),
      Fixed(0, Sy(8)),
      Fixed(k2DId, Sy(16)),
      Fixed(0, Sy(4)),
      Fixed(k3DId, Sy(16)),
      End(),
      Last(),
  };
  std::copy(std::begin(records), std::end(records), map);
  return map;
}

// The GPS utility has to be set before the window is created: the limits and ranges are read here
// once, and later edits work on these copies.
LRESULT CNavigationScaleWnd::OnCreate(LPARAM createStruct) {
  SetBackgroundColor(kPageColour);
  m_Grid.Create(nullptr, nullptr, this, kGridId, kChildWindow, kStaticEdge);
  m_Grid.SetBackgroundColor(static_cast<uint32_t>(CCanvas::GetSysColor(CBrush::kButtonFace)));
  m_Grid.SetRowHeader(true);
  m_Grid.SetColHeader(true);
  m_Grid.SetColumnCount(3);
  // One header row, three rows for the limits and a fourth for everything above the last limit.
  m_Grid.SetRowCount(5);
  m_Grid.SetRowHeight(0, Sy(18));
  m_Grid.SetFittingColumn(2);
  m_Grid.SetColumnAlignment(0, static_cast<CFont::TAlignment>(9));
  m_Grid.SetColumnAlignment(1, static_cast<CFont::TAlignment>(9));
  m_Grid.SetColumnWidth(0, Sx(70), false);
  m_Grid.SetColumnWidth(1, Sx(70), false);
  m_Grid.SetHasSizeInfo(true);
  m_Grid.SetEditable(true);
  m_Grid.EnableRowResize(false);
  m_Grid.EnableColResize(false);
  m_Grid.SetColumnType(1, static_cast<TCellClass>(7));
  m_Grid.SetColumnType(2, static_cast<TCellClass>(7));
  m_Grid.GetMemoryFont()->SetHeight(kFontHeight);
  m_Grid.ShowScrollBar(static_cast<TOrientation>(4), false);
  m_Grid.ShowScrollBar(static_cast<TOrientation>(8), false);
  // Row 0 and column 0 are the headers.
  const uint32_t headers[3] = {250, 251, 246};
  for (int32_t c = 0; c < 3; ++c) m_Grid.SetColumnText(c, qrl::LoadProgramString(headers[c]).GetBuffer());
  for (int32_t r = 1; r <= 4; ++r) m_Grid.SetRowText(r, qrl::LoadProgramString(r < 4 ? 247 : 248).GetBuffer());
  for (int32_t r = 1; r <= 3; ++r)
    for (int32_t c = 1; c <= 2; ++c) m_Grid.SetCellType(r, c, static_cast<TCellClass>(1));
  // This cell's class differs from the other value cells: its figure is the copy of the third
  // limit that EndEdit makes.
  m_Grid.SetCellType(4, 1, static_cast<TCellClass>(0));
  m_Grid.SetCellType(4, 2, static_cast<TCellClass>(1));
  // Without the utility there are no entries, and ShowValue leaves the cells as they are.
  if (m_GpsUtility) {
    m_GpsUtility->GetSpeedLimits(m_SpeedLimits);
    m_GpsUtility->GetViewRanges(m_ViewRanges);
  }
  for (int32_t r = 1; r <= 4; ++r) {
    ShowValue(r, 1);
    ShowValue(r, 2);
  }
  m_2D.Create(nullptr, qrl::LoadProgramString(qrl::kStr2DMapper).GetBuffer(), this, k2DId, kNoBorder);
  m_3D.Create(nullptr, qrl::LoadProgramString(qrl::kStr3DMapper).GetBuffer(), this, k3DId, kNoBorder);
  // Must follow the creation of both buttons: RefreshChecks tests only m_2D before it uses the
  // two.
  RefreshChecks();
  return CWindow::OnCreate(createStruct);
}

bool CNavigationScaleWnd::OnEraseBkgnd(CCanvas* canvas) {
  qrl::FillBackground(this, canvas, kPageColour);
  // Tells Windows that the background is done, so that it is not erased again.
  return true;
}

LRESULT CNavigationScaleWnd::OnControlColor(WPARAM dc, LPARAM control) {
  const int32_t id = ControlId(control);
  return id == k2DId || id == k3DId ? PageBrush(this, dc) : 0;
}

// Rows count from 1 and entries from 0: row 3 shows entry 2. Row 0 would wrap to the largest
// unsigned value and be turned away by the count test, as is a row that has no entry.
void CNavigationScaleWnd::ShowValue(int32_t row, int32_t column) {
  const CBuffer<int32_t>& values = column == 1 ? m_SpeedLimits : m_ViewRanges;
  const uint32_t entry = static_cast<uint32_t>(row - 1);
  if (entry >= values.GetCount()) return;
  m_Grid.SetCellText(row, column, Number(values.GetAt(entry)).GetBuffer());
}

// Writes every entry back, not just the edited one, since an edit of the third limit changes the
// fourth as well.
void CNavigationScaleWnd::Store() {
  if (!m_GpsUtility) return;
  for (uint32_t i = 0; i < m_SpeedLimits.GetCount(); ++i) m_GpsUtility->SetSpeedLimit(i, m_SpeedLimits.GetAt(i));
  for (uint32_t i = 0; i < m_ViewRanges.GetCount(); ++i) m_GpsUtility->SetViewRange(i, m_ViewRanges.GetAt(i));
}

void CNavigationScaleWnd::EndEdit(int32_t row, int32_t column, const char16_t* text) {
  // Guarantees that entry (0 to 3) and the neighbours compared below exist in both buffers.
  if (row < 1 || row > 4 || column < 1 || column > 2 || m_SpeedLimits.GetCount() < 4 || m_ViewRanges.GetCount() < 4)
    return;
  int32_t v = 0;
  if (!ParseEntry(text, v)) {
    // The cell gets its stored number back in place of the text that was refused.
    ShowValue(row, column);
    return;
  }
  const auto entry = static_cast<uint32_t>(row - 1);
  // View ranges have no order to keep: any number that ParseEntry accepts is stored, 0 included.
  if (column == 2) {
    m_ViewRanges.SetAt(entry, v);
    ShowValue(row, column);
    Store();
    return;
  }
  // The limits stay increasing: each one between its neighbours.
  bool accepted = true;
  // With limits 40, 60 and 90, row 1 takes up to 59, row 2 takes 61 or 41 but not 40 or 90, and
  // row 3 takes 61 and more. Equal neighbours are refused.
  if (row == 1) accepted = v < m_SpeedLimits.GetAt(1);
  else if (row == 2) accepted = m_SpeedLimits.GetAt(0) < v && v < m_SpeedLimits.GetAt(2);
  else if (row == 3) accepted = v > m_SpeedLimits.GetAt(1);
  if (!accepted) {
    ShowValue(row, 1);
    return;
  }
  m_SpeedLimits.SetAt(entry, v);
  ShowValue(row, 1);
  if (row == 3) {
    // "More than" starts at the last limit.
    m_SpeedLimits.SetAt(3, v);
    // With 100 entered in row 3, row 4 shows 100 too.
    ShowValue(4, 1);
  }
  // Called once both entries are changed, so the utility receives the third limit and its copy
  // together.
  Store();
}

void CNavigationScaleWnd::OnEndEdit(NMHDR* header, LRESULT* result) {
  *result = 0;
  // The cast relies on the message map, which binds this handler to notifications of the grid's id
  // only.
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  EndEdit(nm->iRow, nm->iColumn, nm->pszText);
  m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

// Makes the two boxes act as one choice, drawn from the utility's mode. A mode other than 2 or 3
// leaves both as they are.
void CNavigationScaleWnd::RefreshChecks() {
  if (!m_GpsUtility || !m_2D.IsValidWindow()) return;
  const uint32_t mode = m_GpsUtility->GetMapMode();
  if (mode == 2) {
    m_2D.SetChecked(CButtonCtrl::kChecked);
    m_3D.SetChecked(CButtonCtrl::kUnchecked);
  } else if (mode == 3) {
    m_2D.SetChecked(CButtonCtrl::kUnchecked);
    m_3D.SetChecked(CButtonCtrl::kChecked);
  }
}

// Switches only from mode 3. Clicking the box of the mode already in force changes nothing, and
// RefreshChecks puts its tick back.
void CNavigationScaleWnd::On2D() {
  if (m_GpsUtility && m_GpsUtility->GetMapMode() == 3) m_GpsUtility->SetMapMode(2);
  RefreshChecks();
}

// The mirror of On2D: only mode 2 is switched to 3.
void CNavigationScaleWnd::On3D() {
  if (m_GpsUtility && m_GpsUtility->GetMapMode() == 2) m_GpsUtility->SetMapMode(3);
  RefreshChecks();
}

// --- messages page ---

GNX_BEGIN_MESSAGE_MAP(CNavigationMessageWnd, CDialog)
  GNX_ON_MESSAGE(WM_CTLCOLORBTN, kSigResultWL, OnControlColor)
  GNX_ON_MESSAGE(WM_CTLCOLORSTATIC, kSigResultWL, OnControlColor)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_COMMAND_ENTRY(WM_COMMAND, BN_CLICKED, 1063, 1064, kSigCmdId, OnAnnouncement)
  GNX_ON_COMMAND_ENTRY(WM_COMMAND, BN_CLICKED, 1066, 1069, kSigCmdId, OnAnnouncement)
  GNX_ON_COMMAND_ENTRY(WM_COMMAND, BN_CLICKED, 1070, 1070, kSigCmdId, OnDeviation)
  GNX_ON_COMMAND_ENTRY(WM_COMMAND, BN_CLICKED, 1073, 1074, kSigCmdId, OnDeviation)
  GNX_ON_COMMAND_ENTRY(WM_COMMAND, BN_CLICKED, 1097, 1097, kSigCmdId, OnDeviation)
GNX_END_MESSAGE_MAP()

CNavigationMessageWnd::CNavigationMessageWnd() = default;

CNavigationMessageWnd::~CNavigationMessageWnd() = default;

bool CNavigationMessageWnd::OnInitDialog() {
  SetBackgroundColor(kPageColour);
  const HWND self = GetHandle();
  // Includes the captions 1065 and 1071, which are no check boxes and so are missing from the id
  // tables.
  for (int32_t id : {1065, 1071, 1063, 1064, 1066, 1067, 1068, 1069, 1073, 1074, 1097, 1070})
    LocalizeDlgItemText(self, id);
  if (m_GpsUtility) {
    CBuffer<int32_t> distances;
    m_GpsUtility->GetAnnounceDistances(distances);
    // The box shows whether its slot is in use: a stored distance of 1 or more ticks it, even one
    // that differs from kAnnouncementMetres, and 0 clears it.
    for (uint32_t i = 0; i < 6 && i < distances.GetCount(); ++i)
      ::CheckDlgButton(self, kAnnouncementIds[i], distances.GetAt(i) >= 1 ? BST_CHECKED : BST_UNCHECKED);
  }
  RefreshDeviation();
  return CDialog::OnInitDialog();
}

// Ticks the box whose distance equals the stored tolerance exactly; a tolerance that is not in the
// table leaves all four clear.
void CNavigationMessageWnd::RefreshDeviation() {
  if (!m_GpsUtility) return;
  const auto tolerance = static_cast<int32_t>(m_GpsUtility->GetDeviationTolerance());
  for (int i = 0; i < 4; ++i)
    ::CheckDlgButton(GetHandle(), kDeviationIds[i], kDeviationMetres[i] == tolerance ? BST_CHECKED : BST_UNCHECKED);
}

// Each slot is switched on its own: ticked stores the slot's distance, cleared stores 0, which
// OnInitDialog shows as clear again. No other box is affected, so nothing is redrawn.
void CNavigationMessageWnd::OnAnnouncement(uint32_t id) {
  if (!m_GpsUtility) return;
  for (uint32_t i = 0; i < 6; ++i)
    if (kAnnouncementIds[i] == static_cast<int32_t>(id))
      m_GpsUtility->SetAnnounceDistance(i, Checked(GetHandle(), kAnnouncementIds[i]) ? kAnnouncementMetres[i] : 0);
}

// One choice out of four. Clearing the current box stores nothing, and the refresh ticks it again,
// so the tolerance cannot be switched off here.
void CNavigationMessageWnd::OnDeviation(uint32_t id) {
  if (!m_GpsUtility) return;
  for (int i = 0; i < 4; ++i)
    if (kDeviationIds[i] == static_cast<int32_t>(id) && Checked(GetHandle(), kDeviationIds[i]))
      m_GpsUtility->SetDeviationTolerance(kDeviationMetres[i]);
  RefreshDeviation();
}

LRESULT CNavigationMessageWnd::OnControlColor(WPARAM dc, LPARAM control) {
  const int32_t id = ControlId(control);
  // The range takes in the captions 1065 and 1071 besides the boxes, so that they are painted on
  // the page's colour too.
  return (id >= 1063 && id <= 1071) || id == 1073 || id == 1074 || id == 1097 ? PageBrush(this, dc) : 0;
}

void CNavigationMessageWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  CDialog::OnSize(type, cx, cy);
  FitDlgItemToClientWidth(GetHandle(), 1065);
  FitDlgItemToClientWidth(GetHandle(), 1071);
}

// --- recalculation page ---

GNX_BEGIN_MESSAGE_MAP(CNavigationRecalcRouteWnd, CDialog)
  GNX_ON_MESSAGE(WM_CTLCOLORBTN, kSigResultWL, OnControlColor)
  GNX_ON_MESSAGE(WM_CTLCOLORSTATIC, kSigResultWL, OnControlColor)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_COMMAND_ENTRY(WM_COMMAND, BN_CLICKED, 1070, 1070, kSigCmdId, OnRecalc)
  GNX_ON_COMMAND_ENTRY(WM_COMMAND, BN_CLICKED, 1072, 1074, kSigCmdId, OnRecalc)
  GNX_ON_COMMAND_ENTRY(WM_COMMAND, BN_CLICKED, 1077, 1081, kSigCmdId, OnRecalc)
GNX_END_MESSAGE_MAP()

CNavigationRecalcRouteWnd::CNavigationRecalcRouteWnd() = default;

CNavigationRecalcRouteWnd::~CNavigationRecalcRouteWnd() = default;

bool CNavigationRecalcRouteWnd::OnInitDialog() {
  SetBackgroundColor(kPageColour);
  for (int32_t id : {1096, 1077, 1070, 1072, 1073, 1078, 1079, 1074, 1080, 1081}) LocalizeDlgItemText(GetHandle(), id);
  RefreshChecks();
  return CDialog::OnInitDialog();
}

// Guidance can set the distance to 0 when the user cancels recalculation; an open page shows that
// only at its next refresh.
void CNavigationRecalcRouteWnd::RefreshChecks() {
  if (!m_GpsUtility) return;
  const auto distance = static_cast<int32_t>(m_GpsUtility->GetRecalcDistance());
  for (int i = 0; i < 9; ++i)
    ::CheckDlgButton(GetHandle(), kRecalcIds[i], kRecalcMetres[i] == distance ? BST_CHECKED : BST_UNCHECKED);
}

// Works as OnDeviation does: only a box that ends up ticked stores its distance, and the refresh
// then clears the others or restores the tick just removed.
void CNavigationRecalcRouteWnd::OnRecalc(uint32_t id) {
  if (!m_GpsUtility) return;
  for (int i = 0; i < 9; ++i)
    if (kRecalcIds[i] == static_cast<int32_t>(id) && Checked(GetHandle(), kRecalcIds[i]))
      m_GpsUtility->SetRecalcDistance(kRecalcMetres[i]);
  RefreshChecks();
}

LRESULT CNavigationRecalcRouteWnd::OnControlColor(WPARAM dc, LPARAM control) {
  const int32_t id = ControlId(control);
  // These are the ids of kRecalcIds and the caption 1096, written out as ranges; keep them in step
  // with the table.
  return id == 1070 || (id >= 1072 && id <= 1074) || (id >= 1077 && id <= 1081) || id == 1096 ? PageBrush(this, dc)
                                                                                                : 0;
}

void CNavigationRecalcRouteWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  CDialog::OnSize(type, cx, cy);
  FitDlgItemToClientWidth(GetHandle(), 1096);
}

// --- the tool window ---

GNX_BEGIN_MESSAGE_MAP(CQuorlanNavigationSettingUtilityWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_NOTIFY(CTabWindow::kSwitchCode, kTabsId, OnPageChange)
GNX_END_MESSAGE_MAP()

CQuorlanNavigationSettingUtilityWnd::CQuorlanNavigationSettingUtilityWnd() = default;

CQuorlanNavigationSettingUtilityWnd::~CQuorlanNavigationSettingUtilityWnd() = default;

bool CQuorlanNavigationSettingUtilityWnd::PreCreateWindow(CREATESTRUCTW& record) {
  // Added before the base class gets the record, so that the window is created with the border.
  record.style |= WS_BORDER;
  return CWindow::PreCreateWindow(record);
}

LRESULT CQuorlanNavigationSettingUtilityWnd::OnCreate(LPARAM createStruct) {
  SetBackgroundColor(kPageColour);
  m_Tabs.SetTabColor(kPageColour);
  m_Tabs.SetBackgroundColor(kPageColour);
  m_Tabs.Create(nullptr, nullptr, this, kTabsId, kChildWindow, kNoBorder);
  // The window's owner is the tool, and the tool's owner is the GPS utility. If either cast fails
  // gps is null, and the pages then skip reading and storing settings.
  auto* tool = dynamic_cast<CAnyUtility*>(GetOwner());
  auto* gps = tool ? dynamic_cast<qrl::CGpsUtility*>(tool->GetOwner()) : nullptr;
  // Given before the pages are created, because they read the settings while being created.
  m_ScalePage.SetGpsUtility(gps);
  m_MessagePage.SetGpsUtility(gps);
  m_RecalcPage.SetGpsUtility(gps);
  // The owner is set before creation as well, so that the page can find the tool's brush when its
  // controls ask for colours.
  m_ScalePage.SetOwner(GetOwner());
  m_ScalePage.Create(nullptr, nullptr, &m_Tabs, 1, kChildWindow, kNoBorder);
  m_Tabs.AppendTab(&m_ScalePage, qrl::LoadProgramString(qrl::kStrView).GetBuffer(), nullptr, 0);
  const HMODULE module = qrl::GetResourceInstance();
  m_MessagePage.SetOwner(GetOwner());
  // The template's number travels in the pointer argument, as Windows resource ids do; it is not
  // an address to read from.
  m_MessagePage.Create(reinterpret_cast<const char16_t*>(uintptr_t{CNavigationMessageWnd::kTemplate}), &m_Tabs, 2,
                       CDialog::kChildDialog, module);
  m_Tabs.AppendTab(&m_MessagePage, qrl::LoadProgramString(qrl::kStrMessages).GetBuffer(), nullptr, 0);
  m_RecalcPage.SetOwner(GetOwner());
  m_RecalcPage.Create(reinterpret_cast<const char16_t*>(uintptr_t{CNavigationRecalcRouteWnd::kTemplate}), &m_Tabs, 3,
                      CDialog::kChildDialog, module);
  m_Tabs.AppendTab(&m_RecalcPage, qrl::LoadProgramString(qrl::kStrRouteRecalculation).GetBuffer(), nullptr, 0);
  // A state file from elsewhere may name a page this window does not have.
  if (m_Page < 0 || m_Page >= kPages) m_Page = 0;
  // Comes after all tabs are appended, since m_Page may name the last of them.
  m_Tabs.SetActiveTab(m_Page, true);
  return CWindow::OnCreate(createStruct);
}

// Goes from the inside out: the tabs let go of the pages, then the pages are destroyed, then the
// tab window they are children of, and last this window. Destroying the parent first would take
// its child windows with it. Each is tested, as it may never have been created.
void CQuorlanNavigationSettingUtilityWnd::DestroyWindow() {
  m_Tabs.RemoveAllTabs();
  for (CWindow* page : {static_cast<CWindow*>(&m_ScalePage), static_cast<CWindow*>(&m_MessagePage),
                        static_cast<CWindow*>(&m_RecalcPage), static_cast<CWindow*>(&m_Tabs)})
    if (page->IsValidWindow()) page->DestroyWindow();
  CWindow::DestroyWindow();
}

void CQuorlanNavigationSettingUtilityWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  // A size message can come while the tab window does not exist yet.
  if (m_Tabs.IsValidWindow()) m_Tabs.Move(0, 0, static_cast<int32_t>(cx), static_cast<int32_t>(cy), true);
  Refresh(true, static_cast<CRect*>(nullptr));
  CWindow::OnSize(type, cx, cy);
}

void CQuorlanNavigationSettingUtilityWnd::OnPageChange(NMHDR* header, LRESULT* result) {
  *result = 0;
  // Kept up to date at each switch, so SaveState needs no live window.
  m_Page = reinterpret_cast<TTabSwitch*>(header)->m_Index;
}

bool CQuorlanNavigationSettingUtilityWnd::SaveState(CStream* stream) {
  if (stream) stream->WriteI32(m_Page);
  return true;
}

// A missing stream or a failed read keeps the present page. The number is not checked here but in
// OnCreate, and a window already open does not change its tab.
bool CQuorlanNavigationSettingUtilityWnd::LoadState(CStream* stream) {
  int32_t page = 0;
  if (stream && stream->ReadI32(page)) m_Page = page;
  return true;
}

}  // namespace gnx

namespace qrl {

CQuorlanNavigationSettingUtility::CQuorlanNavigationSettingUtility() {
  SetStyle(0);
  // Set this early because the window's OnCreate reaches the GPS utility and the pages' owner
  // through it.
  m_Window.SetOwner(this);
}

CQuorlanNavigationSettingUtility::~CQuorlanNavigationSettingUtility() {
  // Done in the destructor's body, while the brush and the other members that the pages use still
  // exist.
  if (m_Window.IsValidWindow()) m_Window.DestroyWindow();
}

bool CQuorlanNavigationSettingUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(kNameText);
  return true;
}

bool CQuorlanNavigationSettingUtility::GetSettingName(gnx::CString& name) {
  // A fixed text, unlike the title in GetName, which is loaded from the program's strings.
  name = u"qrlnavutil";
  return true;
}

void CQuorlanNavigationSettingUtility::SaveState(gnx::CStream* stream) { m_Window.SaveState(stream); }

void CQuorlanNavigationSettingUtility::LoadState(gnx::CStream* stream) { m_Window.LoadState(stream); }

bool CQuorlanNavigationSettingUtility::DoActivate() {
  CreateCommands();
  // From here on PageBrush has a brush to hand to the pages' controls.
  m_Brush.Create(gnx::CBrush::kSolid, static_cast<int32_t>(kPageColour), 0);
  return true;
}

bool CQuorlanNavigationSettingUtility::DoMessage(gnx::CMessage* message) {
  if (message->IsName(msg::kGetSipBtn)) {
    // This message is answered here with 1 and goes no further; the others are left to the base
    // class.
    message->SetResult(1);
    return true;
  }
  return CQuorlanUtility::DoMessage(message);
}

void CQuorlanNavigationSettingUtility::CreateCommands() {
  // DoActivate calls this on each activation; without clearing, a second one would append the same
  // nine entries again.
  m_ToolBarCommands.Clear();
  for (int32_t id :
       {kCmdMenu, 0, kCmdShowOnMap, 0, kCmdFindObjects, kCmdNotepad, kCmdSelectedObjects, kCmdFindRoutes, kCmdGps})
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  // Emptied first: the menu is made again each time it is handed out.
  m_MenuCommands.Clear();
  AppendApplicationMenu({qrl::kCmdAbout, qrl::kCmdHelp, 0, qrl::kCmdExit});
}

bool CQuorlanNavigationSettingUtility::GetToolBars(gnx::CAnyArray* bars) { return HandOutToolBar(bars); }

bool CQuorlanNavigationSettingUtility::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) {
  return HandOutMenu(commands);
}

}  // namespace qrl
