// The object browser's window: the object list page and the current object's property page.
#include "browser/browse_utility_wnd.h"

#include <vector>

#include "browser/browse_utility.h"
#include "gnx/class.h"
#include "gnx/field.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnx/ptr_array.h"
#include "gnx/table.h"
#include "gnx/table_view.h"
#include "gnx/type.h"
#include "gnxforms/layout_map.h"
#include "gnxgraphics/rect.h"
#include "platform/gdi/sys_color.h"
#include "selection/query_utility.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"
#include "shell/tool_messages.h"
#include "shell/window_background.h"

namespace gnx {

namespace {

// Shows the browser as two tabbed pages, an object list and the fields of the current object; both
// take the tool as owner and keep no records themselves. A selection in the list sets the tool's
// current row, and the property page reads that row when its tab is opened. A finished edit goes
// to the tool, and leaving the property page after a stored edit rebuilds the list. List rows are
// record rows plus one because of the header, while the property grid has no column header and
// counts from 0. The m_Busy and m_Filling flags keep handlers from answering changes made by code.
constexpr UINT kEditChanged = 768;
constexpr UINT kClicked = 0;
// The notification codes are negative numbers held in an unsigned type, so -101 is compared as
// 4294967195.
constexpr UINT kSelChanged = static_cast<UINT>(-101);
constexpr UINT kDoubleTap = static_cast<UINT>(-3);
constexpr UINT kEndEdit = static_cast<UINT>(-176);
constexpr int32_t kFontHeight = 8;
constexpr int32_t kSpacer = -1;
constexpr auto kLabelHeaderAlignment = static_cast<CFont::TAlignment>(17);
constexpr auto kPropertyAlignment = static_cast<CFont::TAlignment>(9);
constexpr auto kPropertyBorder = static_cast<TBorderStyle>(5);
constexpr uint32_t kCaptionString = qrl::kStrStartByObject;
// The property page's images: blank, green star, red star, padlock.
constexpr uint32_t kPropertyBitmaps[] = {qrl::kBmpBlank, qrl::kBmpGreenStar, qrl::kBmpRedStar, qrl::kBmpPadlock};

using gnx::Whole;

GRID_NOTIFY* Notice(NMHDR* header) { return reinterpret_cast<GRID_NOTIFY*>(header); }

void Handled(LRESULT* result, bool handled) {
  if (result) *result = handled ? 1 : 0;
}

// A field information's title: its alias in the interface language, else its name.
CString TitleOf(CFieldInfo* info) {
  CString title;
  if (!info) return title;
  info->GetAlias(title, CAnyObject::GetLangID(), true);
  if (title.GetLength() == 0)
    if (CField* field = info->GetField()) title = *field->GetName();
  return title;
}

}  // namespace

// --- the tool window ---

GNX_BEGIN_MESSAGE_MAP(CBrowseUtilityWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_NOTIFY(CTabWindow::kSwitchCode, kTabsID, OnTabChanged)
GNX_END_MESSAGE_MAP()

CBrowseUtilityWnd::CBrowseUtilityWnd() = default;
CBrowseUtilityWnd::~CBrowseUtilityWnd() = default;

// Only the open tab is kept, as one 32-bit number that LoadState reads back.
bool CBrowseUtilityWnd::SaveState(CStream* stream) {
  if (stream) stream->WriteI32(m_ActiveTab);
  return true;
}

bool CBrowseUtilityWnd::LoadState(CStream* stream) {
  int32_t tab = 0;
  // With fewer than four bytes left the present tab stays. The number is used in OnCreate, so the
  // state must be loaded before the window is created to decide which page opens.
  if (stream && stream->GetRemaining() >= 4 && stream->ReadI32(tab)) m_ActiveTab = tab;
  return true;
}

LRESULT CBrowseUtilityWnd::OnCreate(LPARAM createStruct) {
  if (CWindow::OnCreate(createStruct) < 0) return -1;
  SetBackgroundColor(kBrowseWindowColor);
  m_Tabs.SetTabColor(kBrowseWindowColor);
  m_Tabs.SetBackgroundColor(kBrowseWindowColor);
  // The tab control comes first because both pages are created as its children.
  m_Tabs.Create(nullptr, nullptr, this, kTabsID, kChildWindow, kNoBorder);
  // The page looks for the tool while it is being created, so the owner is set before Create; the
  // property page below needs the same order.
  m_ListWnd.SetOwner(GetOwner());
  m_ListWnd.Create(nullptr, nullptr, &m_Tabs, kListID, kChildWindow, kNoBorder);
  m_Tabs.AppendTab(&m_ListWnd, m_ListCaption.GetBuffer() ? m_ListCaption.GetBuffer() : u"", nullptr, 0);
  m_PropertyWnd.SetOwner(GetOwner());
  m_PropertyWnd.Create(nullptr, nullptr, &m_Tabs, kPropertyID, kChildWindow, kPropertyBorder);
  m_Tabs.AppendTab(&m_PropertyWnd, m_PropertyCaption.GetBuffer() ? m_PropertyCaption.GetBuffer() : u"", nullptr, 0);
  if (CAnyObject* owner = GetOwner()) {
    int64_t frame = 0;
    // If the owner can name a main frame, that window's caption becomes the start text followed by
    // the tool's name.
    if (owner->RunMessage(qrl::msg::kGetMainFrame, this, &frame) && frame != 0) {
      CString caption = qrl::LoadProgramString(kCaptionString);
      CString name;
      if (auto* tool = dynamic_cast<qrl::CBrowseUtility*>(owner)) tool->GetName(name);
      caption += name;
      reinterpret_cast<CWindow*>(static_cast<intptr_t>(frame))
          ->SetText(caption.GetBuffer() ? caption.GetBuffer() : u"");
    }
  }
  // Chosen last, when both pages are in the tab control and either index can be shown.
  m_Tabs.SetActiveTab(m_ActiveTab, true);
  return 1;
}

void CBrowseUtilityWnd::OnDestroy() {
  // The tab records count the pages, which live inside the tool.
  m_Tabs.RemoveAllTabs();
  CWindow::OnDestroy();
}

void CBrowseUtilityWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  if (m_Tabs.IsValidWindow()) m_Tabs.Move(0, 0, static_cast<int>(cx) + 1, static_cast<int>(cy) + 1, true);
  Refresh(true, static_cast<CRect*>(nullptr));
  CWindow::OnSize(type, cx, cy);
}

void CBrowseUtilityWnd::OnTabChanged(NMHDR* header, LRESULT* result) {
  Handled(result, true);
  if (!header) return;
  const int32_t next = reinterpret_cast<TTabSwitch*>(header)->m_Index;
  // Noted before m_ActiveTab is overwritten, since the page being left decides what has to be
  // brought up to date.
  const bool leavingProperties = m_ActiveTab == 1;
  m_ActiveTab = next;
  if (!leavingProperties) {
    // The property page is filled on entry, so it shows whichever object the list has made current
    // in the meantime.
    if (next == 1) m_PropertyWnd.Fill();
    return;
  }
  // A stored edit may have moved the object in the label order.
  if (m_PropertyWnd.IsModified()) {
    m_ListWnd.Refresh();
    if (auto* tool = dynamic_cast<qrl::CBrowseUtility*>(GetOwner()))
      m_ListWnd.SelectRow(tool->GetCurrentRow() + 1, true);
  }
}

// --- the object list page ---

GNX_BEGIN_MESSAGE_MAP(CObjectListWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_MESSAGE(WM_CTLCOLOR, kSigCtlColor, OnCtlColor)
  GNX_ON_NOTIFY(LVN_GETDISPINFOW, kGridID, OnGetDispInfo)
  GNX_ON_NOTIFY(GRIDN_SELECTIONTOGGLED, kGridID, OnCheckChanged)
  GNX_ON_NOTIFY(kDoubleTap, kGridID, OnListActivate)
  GNX_ON_NOTIFY(kSelChanged, kGridID, OnSelChanged)
  GNX_ON_CONTROL(kEditChanged, kSearchID, OnSearchTextChanged)
  GNX_ON_CONTROL(kClicked, kSelectNewID, OnSelectNewClicked)
GNX_END_MESSAGE_MAP()

CObjectListWnd::CObjectListWnd() { m_Brush.Create(CBrush::kSolid, static_cast<int32_t>(kBrowseWindowColor), 0); }

// A pending fill timer must not outlive the page it calls.
CObjectListWnd::~CObjectListWnd() { gnxsys::CTimer::Stop(this); }

// Null when the owner is missing or is another class, so callers test the result before using it.
qrl::CBrowseUtility* CObjectListWnd::Tool() const { return dynamic_cast<qrl::CBrowseUtility*>(GetOwner()); }

const TWinrect* CObjectListWnd::GetLayoutMap() {
  // Made on first use, at the screen's resolution. The root's margins sit in its
  // parameter, which the layout does not read, so the list has none.
  static const std::vector<TWinrect> map = [] {
    using namespace layout;
    // The scaling functions rely on the stored resolution, so it is read before the first size is
    // computed. The map is static and keeps these sizes from then on.
    CacheScreenDpi();
    return std::vector<TWinrect>{
        Column(0, kWinrectRest, Margins(2, 2)),
        Fixed(kLabelID, ScaleY(14)),
        Fixed(kSpacer, ScaleY(1)),
        Fixed(kSearchID, ScaleY(18)),
        Fixed(kSpacer, ScaleY(2)),
        Rest(kGridID),
        Fixed(kSpacer, ScaleY(2)),
        Fixed(kSelectNewID, ScaleY(14)),
        Fixed(kSpacer, ScaleY(2)),
        End(),
        Last(),
    };
  }();
  return map.data();
}

// Builds the label, the search box, the grid and the tick box, but leaves the rows to the timer,
// so the first fill comes after creation has finished.
LRESULT CObjectListWnd::OnCreate(LPARAM createStruct) {
  CacheScreenDpi();
  SetBackgroundColor(kBrowseWindowColor);
  m_Label.Create(nullptr, u"", this, kLabelID, false, kNoBorder);
  m_Label.SetBackgroundColor(kBrowseWindowColor);
  m_Label.SetAlignment(kAlignLeft);
  m_SearchEdit.Create(nullptr, this, kSearchID, kStaticEdge);
  m_Grid.Create(nullptr, this, kGridID);
  TGridColor colours;
  // The present colours are read first, so that setting one of them leaves the rest as they were.
  m_Grid.GetGridColor(colours);
  colours.BackgroundColor = colours.CellBackColor;
  m_Grid.SetGridColor(colours);
  m_Grid.EnableTitleTips(false);
  m_Grid.SetListMode(true);
  m_Grid.EnableSelection(true);
  m_Grid.SetGridLines(false);
  m_Grid.SetRowHeader(true);
  m_Grid.SetColumnCount(3);
  m_Grid.SetFittingColumn(kLabelColumn);
  m_Grid.AutoSizeColumns();
  m_Grid.SetColumnWidth(0, ScaleX(40), false);
  // The ticks are not stored per object here; their state is supplied by OnGetDispInfo and changed
  // through OnCheckChanged.
  m_Grid.SetColumnType(kTickColumn, ccSelection);

  m_Grid.GetMemoryFont()->SetHeight(kFontHeight);
  CFont* font = m_Label.GetFont();
  font->SetHeight(kFontHeight);
  m_Label.SetFont(font);
  m_SearchEdit.SetFont(font);
  // The box's font is made with its window: its height is set after, so that the
  // tick box's text is the list's size, not the default's.
  m_SelectNewBox.Create(nullptr, u"", this, kSelectNewID, kNoBorder);
  m_SelectNewBox.GetFont()->SetHeight(kFontHeight);
  m_SelectNewBox.SetFont(m_SelectNewBox.GetFont());
  m_SelectNewBox.SetBackgroundColor(kBrowseWindowColor);
  m_SelectNewBox.SetLabel(m_SelectNewCaption.GetBuffer() ? m_SelectNewCaption.GetBuffer() : u"");
  // The tool keeps this setting, so the box comes back as it was when the window is created again.
  if (qrl::CBrowseUtility* tool = Tool(); tool && tool->GetSelectNew() == 1)
    m_SelectNewBox.SetChecked(CButtonCtrl::kChecked);

  // From here on a change in the search box counts as typing; OnSearchTextChanged ignores changes
  // while this flag is set.
  m_Busy = false;
  m_SearchEdit.SetFocus();
  const LRESULT answer = CWindow::OnCreate(createStruct);
  gnxsys::CTimer::Run(this, kFillDelay);
  return answer;
}

void CObjectListWnd::OnDestroy() {
  gnxsys::CTimer::Stop(this);
  CWindow::OnDestroy();
}

void CObjectListWnd::OnTimer(uint32_t) {
  // Stopping the timer at its first tick makes the delayed fill happen once.
  gnxsys::CTimer::Stop(this);
  Refresh();
}

bool CObjectListWnd::OnEraseBkgnd(CCanvas* canvas) {
  qrl::FillBackground(this, canvas, kBrowseWindowColor);
  return true;
}

HBRUSH CObjectListWnd::OnCtlColor(CCanvas* canvas, CWindow* control, UINT type) {
  // The tick box is painted with the brush in the window's colour; other controls get the base
  // class's answer.
  if (control && control->GetID() == kSelectNewID) return m_Brush.GetHandle(canvas);
  return CWindow::OnCtlColor(canvas, control, type);
}

CString CObjectListWnd::Title() {
  qrl::CBrowseUtility* tool = Tool();
  return TitleOf(tool ? tool->GetInscriptionInfo() : nullptr);
}

void CObjectListWnd::SetSearchText(const char16_t* text) {
  if (!m_SearchEdit.IsValidWindow()) return;
  // The former value is put back instead of false, so that a call made while another handler is
  // busy does not end that handler's protection early.
  const bool busy = m_Busy;
  m_Busy = true;
  m_SearchEdit.SetText(text);
  m_Busy = busy;
}

void CObjectListWnd::Refresh() {
  qrl::CBrowseUtility* tool = Tool();
  if (!IsValidWindow() || !tool) return;
  // Only a refresh that arrives during guarded work, such as a tick change in OnCheckChanged,
  // empties the search box; at other times the typed text stays.
  if (m_Busy) {
    SetSearchText(u"");
    m_SearchEdit.SetFocus();
  }
  m_Grid.ClearCheckBits(-1, -1);
  m_Grid.SetRowCount(static_cast<int32_t>(tool->GetRowCount()));
  // Without a current object the tool's row is -1, which becomes 0, the header row, and nothing is
  // selected.
  const int32_t row = tool->GetCurrentRow() + 1;
  if (row > 0 && row < m_Grid.GetRowCount()) m_Grid.SelectRow(row, true, kCauseRestore, true);
  const CString title = Title();
  m_Grid.SetColumnText(kLabelColumn, title.GetBuffer() ? title.GetBuffer() : u"");
  m_Grid.SetColHeaderAlignment(kLabelColumn, kLabelHeaderAlignment);
  CString label = title;
  label += u":";
  m_Label.SetText(label.GetBuffer());
  m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

void CObjectListWnd::SelectRow(int32_t row, bool select) {
  // A row past the last (a text after every label) selects nothing.
  if (row <= 0 || row >= m_Grid.GetRowCount()) {
    // The header row and negative rows end here too: DeleteSelected passes -1 when no record is
    // left.
    m_Grid.UnselectAll(true, false);
    return;
  }
  if (select) m_Grid.SelectRow(row, true, kCauseFollow, true);
}

// The grid stores neither labels nor tick states but asks for them here, so each answer comes from
// the tool and the selection manager as they stand now.
void CObjectListWnd::OnGetDispInfo(NMHDR* header, LRESULT* result) {
  Handled(result, false);
  GRID_NOTIFY* nm = Notice(header);
  qrl::CBrowseUtility* tool = Tool();
  if (!nm || !tool) return;
  if (nm->mask & GNF_CHECK) {
    // The header row has no object, and its request for a tick is left unanswered.
    CAnyObject* object = nm->iRow > 0 ? tool->GetObjectByRow(static_cast<uint32_t>(nm->iRow - 1)) : nullptr;
    if (!object) return;
    Handled(result, true);
    int64_t answer = 0;
    CAnyObject* manager = tool->GetQueryUtility();
    const bool selected =
        manager && manager->RunMessage(qrl::msg::kIsExist, this, &answer, Whole(tool->GetTable()), Whole(object)) &&
        answer != 0;
    nm->state = selected ? 1 : 0;
    return;
  }
  if (nm->iColumn >= kLabelColumn && (nm->mask & GNF_TEXT)) {
    m_Text = u"";
    if (CFieldInfo* info = tool->GetInscriptionInfo())
      tool->FormatFieldValue(info->GetField(), nm->iRow - 1, m_Text);
    // The grid reads this pointer after the handler has returned, so the text lives in a member
    // and not in a local variable. The next request overwrites it. For the header row no value is
    // found, and the text stays empty.
    nm->pszText = const_cast<char16_t*>(m_Text.GetBuffer() ? m_Text.GetBuffer() : u"");
    Handled(result, true);
  }
}

void CObjectListWnd::OnCheckChanged(NMHDR* header, LRESULT* result) {
  Handled(result, false);
  GRID_NOTIFY* nm = Notice(header);
  qrl::CBrowseUtility* tool = Tool();
  if (!nm || !tool || nm->iRow <= 0 || nm->iRow >= m_Grid.GetRowCount()) return;
  CAnyObject* object = tool->GetObjectByRow(static_cast<uint32_t>(nm->iRow - 1));
  if (!object) return;
  Handled(result, true);
  const bool busy = m_Busy;
  // Marks the tick change as guarded work, so that a list refresh or a search box change set off
  // by it is not taken for typing.
  m_Busy = true;
  tool->SetObjectSelected(object, nm->state == 1 ? 1 : 0);
  m_Busy = busy;
}

void CObjectListWnd::OnListActivate(NMHDR* header, LRESULT* result) {
  Handled(result, false);
  GRID_NOTIFY* nm = Notice(header);
  qrl::CBrowseUtility* tool = Tool();
  if (!nm || !tool || nm->iRow < 1) return;
  Handled(result, true);
  // The tapped row's object: the current row is -1 while several rows are selected.
  CAnyObject* object = tool->GetObjectByRow(static_cast<uint32_t>(nm->iRow - 1));
  if (!object) return;
  CPtr<CAnyPtrArray> objects(new CAnyPtrArray);
  objects->DoAppend(object);
  int64_t answer = 0;
  tool->RunMessage(qrl::msg::kRunMapper, this, &answer, Whole(objects.Get()), 1, 1);
  objects.Remove();
}

// Makes the selected record the tool's current one and announces it by message. Exactly one
// selected row gives a current object; none or several leave the tool without one.
void CObjectListWnd::OnSelChanged(NMHDR* header, LRESULT* result) {
  Handled(result, false);
  GRID_NOTIFY* nm = Notice(header);
  qrl::CBrowseUtility* tool = Tool();
  if (!nm || !tool) return;
  // The current object is cleared before any check, so each early return below leaves a consistent
  // "nothing current" state.
  tool->SetCurrentRow(-1);
  int64_t answer = 0;
  tool->RunMessage(qrl::msg::kSetCurrentObject, this, &answer, 0);
  const int32_t row = nm->iRow;
  if (row < 0 || row >= m_Grid.GetRowCount()) return;
  Handled(result, true);
  CVector<int32_t> rows;
  m_Grid.GetSelectedRows(rows);
  if (rows.GetCount() != 1) {
    SetSearchText(u"");
    return;
  }
  // Grid row 1 is record 0. The header row gives -1, for which no object is fetched and 0 is sent.
  const int32_t current = row - 1;
  tool->SetCurrentRow(current);
  CAnyObject* object = current >= 0 && current < m_Grid.GetRowCount() - 1
                           ? tool->GetObjectByRow(static_cast<uint32_t>(current))
                           : nullptr;
  tool->RunMessage(qrl::msg::kSetCurrentObject, this, &answer, Whole(object));
  // A selection made with kCauseFollow, as while typing, must leave the search box alone;
  // otherwise the full label would replace the letters typed so far.
  if (nm->flags == kCauseFollow) return;
  CString text;
  if (object)
    if (CFieldInfo* info = tool->GetInscriptionInfo()) tool->FormatFieldValue(info->GetField(), current, text);
  SetSearchText(text.GetBuffer() ? text.GetBuffer() : u"");
}

void CObjectListWnd::OnSearchTextChanged() {
  qrl::CBrowseUtility* tool = Tool();
  if (m_Busy || !tool) return;
  m_SearchEdit.GetTitle(m_Text);
  // With three records the grid has four rows. A text after every label gives 3, plus one is 4,
  // and as that is not below the row count the selection is cleared instead.
  const int32_t row = tool->FindRowByText(m_Text.GetBuffer() ? m_Text.GetBuffer() : u"") + 1;
  if (row > 0 && row < m_Grid.GetRowCount()) {
    m_Grid.EnsureVisible(row, kLabelColumn);
    m_Grid.SelectRow(row, true, kCauseFollow, true);
  } else {
    m_Grid.UnselectAll(false, true);
  }
  m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

void CObjectListWnd::OnSelectNewClicked() {
  if (qrl::CBrowseUtility* tool = Tool())
    tool->SetSelectNew(m_SelectNewBox.GetChecked() == CButtonCtrl::kChecked ? 1 : 0);
}

// Handles the map command alone; false for others lets the tool pass them to its base class.
bool CObjectListWnd::DoCommand(qrl::CQuorlanCommand* command) {
  qrl::CBrowseUtility* tool = Tool();
  if (!command || command->GetCommandId() != kMapCommand || !tool) return false;
  CVector<int32_t> rows;
  m_Grid.GetSelectedRows(rows);
  CPtr<CAnyPtrArray> objects(new CAnyPtrArray);
  int64_t showAll = 0;
  for (uint32_t i = 0; i < rows.GetCount(); ++i)
    if (rows[i] > 0)
      if (CAnyObject* object = tool->GetObjectByRow(static_cast<uint32_t>(rows[i] - 1))) objects->DoAppend(object);
  // Both counts must be 1, because a lone header row is also one selected row but yields no
  // object. The flag is then set if the manager already has that object selected.
  if (rows.GetCount() == 1 && objects->GetCount() == 1)
    if (qrl::CQueryUtility* manager = tool->GetQueryUtility())
      showAll = manager->IsSelected(objects->DoGetInstance(0)) ? 1 : 0;
  int64_t answer = 0;
  // Sent even when no object was gathered; the receiver then gets an empty array.
  tool->RunMessage(qrl::msg::kRunMapper, this, &answer, Whole(objects.Get()), 1, showAll);
  objects.Remove();
  return true;
}

// --- the property page ---

GNX_BEGIN_MESSAGE_MAP(CObjectPropertyWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_NOTIFY(kEndEdit, kGridID, OnEndLabelEdit)
GNX_END_MESSAGE_MAP()

CObjectPropertyWnd::CObjectPropertyWnd() = default;
CObjectPropertyWnd::~CObjectPropertyWnd() = default;

qrl::CBrowseUtility* CObjectPropertyWnd::Tool() const { return dynamic_cast<qrl::CBrowseUtility*>(GetOwner()); }

const TWinrect* CObjectPropertyWnd::GetLayoutMap() {
  static const std::vector<TWinrect> map = [] {
    using namespace layout;
    CacheScreenDpi();
    return std::vector<TWinrect>{
        // The margins in the parameter, as the list's: the layout does not read them.
        Column(0, kWinrectRest, Margins(ScaleX(2), ScaleY(2))),
        ToFit(kGridID),
        End(),
        Last(),
    };
  }();
  return map.data();
}

LRESULT CObjectPropertyWnd::OnCreate(LPARAM createStruct) {
  CacheScreenDpi();
  SetBackgroundColor(kBrowseWindowColor);
  CPtrArray<CBitmap>* images = m_Grid.GetBitmapArray();
  for (uint32_t id : kPropertyBitmaps) {
    CPtr<CBitmap> bitmap(new CBitmap);
    bitmap->Create(static_cast<uint32_t>(qrl::GetResourceInstance()), static_cast<int32_t>(id));
    // The images are appended in the order of kPropertyBitmaps, so a position in that table is
    // also the image's number in the grid.
    images->Append(bitmap.Get());
  }
  m_Grid.ShowScrollBar(static_cast<TOrientation>(12), false);
  m_Grid.Create(nullptr, this, kGridID);
  m_Grid.EnableTitleTips(false);
  TGridColor colours;
  m_Grid.GetGridColor(colours);
  // By word: the first the button face, the second 0, the third takes the seventh.
  colours.HeaderBackColor = GetSysColor(static_cast<int>(kSysColorFlag | COLOR_BTNFACE));
  colours.HeaderTextColor = 0;
  colours.HeaderLineColor = colours.GridLineColor;
  m_Grid.SetGridColor(colours);
  // Without a column header the first field is row 0, so a grid row is directly an index into
  // m_FieldInfos, unlike in the object list.
  m_Grid.SetColHeader(false);
  m_Grid.SetRowHeader(true);
  m_Grid.SetColumnCount(2);
  m_Grid.SetGridLines(true);
  m_Grid.EnableRowResize(false);
  m_Grid.EnableColResize(false);
  m_Grid.SetColumnWidth(0, ScaleX(90), false);
  m_Grid.SetHasSizeInfo(true);
  m_Grid.SetFittingColumn(1);
  m_Grid.GetMemoryFont()->SetHeight(kFontHeight);
  m_Grid.SetColumnAlignment(0, kPropertyAlignment);
  m_Grid.SetColumnAlignment(1, kPropertyAlignment);
  m_Grid.SetColumnType(1, ccAnyType);
  m_Grid.SetEditable(true);
  m_Grid.SetTransparentBitmaps(true, 0xFFFFFF);
  CWindow::OnCreate(createStruct);
  // Filled last, because Fill needs a valid window and a grid that already has its columns and
  // fonts.
  Fill();
  return 1;
}

bool CObjectPropertyWnd::OnEraseBkgnd(CCanvas* canvas) {
  qrl::FillBackground(this, canvas, kBrowseWindowColor);
  return true;
}

// Collects the fields in display order, with the labelling field moved to the front: Id, Name,
// Note with Name as the label becomes Name, Id, Note. A position in this list is the grid row, and
// OnEndLabelEdit relies on that.
void CObjectPropertyWnd::BuildFieldList() {
  m_FieldInfos.Clear();
  qrl::CBrowseUtility* tool = Tool();
  CArray<CFieldInfo>* fields = tool ? tool->GetFields() : nullptr;
  if (!fields) return;
  CField* labelling = tool->GetTable() ? tool->GetTable()->GetFieldByDBType(u"inscription", nullptr) : nullptr;
  // The same fallback as in SetTableView, so the field shown first here is the one that labels the
  // list.
  if (!labelling && fields->GetCount() > 0 && fields->GetAt(0)) labelling = fields->GetAt(0)->GetField();
  for (uint32_t i = 0; i < fields->GetCount(); ++i) {
    CFieldInfo* info = fields->GetAt(i);
    if (!info) continue;
    if (labelling && info->GetField() == labelling)
      m_FieldInfos.Insert(0, info);
    else
      m_FieldInfos.Append(info);
  }
  m_Grid.SetRowCount(static_cast<int32_t>(m_FieldInfos.GetCount()));
}

void CObjectPropertyWnd::FillRows() {
  qrl::CBrowseUtility* tool = Tool();
  if (!tool) return;
  const int32_t current = tool->GetCurrentRow();
  for (uint32_t r = 0; r < m_FieldInfos.GetCount(); ++r) {
    CFieldInfo* info = m_FieldInfos.GetAt(r);
    const auto row = static_cast<int32_t>(r);
    const CString title = TitleOf(info);
    // The row header draws the row's own text (the grid numbers a row without one).
    m_Grid.SetRowText(row, title.GetBuffer() ? title.GetBuffer() : u"");
    CField* field = info ? info->GetField() : nullptr;
    if (current < 0 || !field) {
      // With no current object the titles stay, but the cells are empty plain text and cannot be
      // edited.
      m_Grid.SetCellText(row, 1, u"");
      m_Grid.SetCellType(row, 1, ccText);
      continue;
    }
    m_Text = u"";
    if (tool->FormatFieldValue(field, current, m_Text))
      m_Grid.SetCellText(row, 1, m_Text.GetBuffer() ? m_Text.GetBuffer() : u"");
    CType* type = tool->GetValueType(field);
    if (type && type->IsDomain()) {
      // A cell can be edited only if the grid as a whole is editable and the lowest bit of the
      // field's flags is set; other domain values are shown as plain text.
      m_Grid.SetCellType(row, 1, m_Grid.IsEditable() && (info->GetFlags() & 1) ? ccEdit : ccText);
    } else {
      // A geometry (the layer's own shape) keeps the column's cell; other references link.
      CPtr<CClass> valueClass;
      field->GetValueClass(valueClass);
      const bool geometry = valueClass && valueClass->IsClass(u"CGeoType");
      if (!geometry) m_Grid.SetCellType(row, 1, ccLink);
    }
  }
  // Rows must be allowed heights of their own before the loop, since the comment row is made
  // taller than the rest.
  m_Grid.SetOneRowHeight(false);
  int32_t others = 0;
  int32_t lastComment = -1;
  for (uint32_t r = 0; r < m_FieldInfos.GetCount(); ++r) {
    CField* field = m_FieldInfos.GetAt(r) ? m_FieldInfos.GetAt(r)->GetField() : nullptr;
    const auto row = static_cast<int32_t>(r);
    if (field && field->IsDBType(u"comment")) {
      lastComment = row;
      continue;
    }
    m_Grid.SetRowHeight(row, ScaleY(18));
    others += m_Grid.GetRowHeight(row);
  }
  if (lastComment >= 0) {
    CRect client;
    GetClientRect(&client);
    // The comment row takes the height that is left: at unscaled sizes, a client area of 200 with
    // four other rows of 18 leaves 200 - 72 - 4 = 124.
    m_Grid.SetRowHeight(lastComment, client.GetHeight() - others - ScaleY(4));
  }
}

void CObjectPropertyWnd::Fill() {
  if (!IsValidWindow() || m_Filling) return;
  // The grid's size request below comes back here through the layout.
  m_Filling = true;
  // Going through zero rows drops the cells of the previous object before the new rows are set up.
  m_Grid.SetRowCount(0);
  m_Grid.SetFocus();
  m_Grid.SetColumnCount(2);
  // Counts edits since this fill; OnTabChanged asks for it when the page is left.
  m_Modified = false;
  BuildFieldList();
  FillRows();
  Refresh(true, static_cast<CRect*>(nullptr));
  m_Filling = false;
}

void CObjectPropertyWnd::OnEndLabelEdit(NMHDR* header, LRESULT* result) {
  Handled(result, false);
  GRID_NOTIFY* nm = Notice(header);
  qrl::CBrowseUtility* tool = Tool();
  // The row is checked against the field list before it is used as an index into it.
  if (!nm || !tool || nm->iRow < 0 || static_cast<uint32_t>(nm->iRow) >= m_FieldInfos.GetCount()) return;
  CFieldInfo* info = m_FieldInfos.GetAt(static_cast<uint32_t>(nm->iRow));
  const char16_t* text = nm->pszText ? nm->pszText : u"";
  m_Grid.SetCellText(nm->iRow, 1, text);
  Handled(result, true);
  // Set only when the tool reports a committed change. A later refused edit does not clear it, so
  // one stored edit is enough for the list to be rebuilt.
  if (info && tool->UpdateFieldValue(info->GetField(), tool->GetCurrentRow(), text)) m_Modified = true;
}

// Answers the layout's question about the grid's size and refills the page at the same time, so
// that the comment row is fitted to the new height. The m_Filling flag ends the circle when Fill
// itself causes the question.
bool CObjectPropertyWnd::GetSizeInfo(TSizeinfo& info, int32_t id) {
  if (id != kGridID) return false;
  m_Grid.GetSizeInfo(info, -1);
  CRect client;
  GetClientRect(&client);
  // The height the grid asks for is replaced by the client height less four scaled units, so the
  // grid fills the page however few fields there are.
  info.m_Desired.cy = client.GetHeight() - ScaleY(4);
  if (client.GetHeight() > 0) Fill();
  return true;
}

}  // namespace gnx
