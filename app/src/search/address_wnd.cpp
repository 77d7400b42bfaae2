// The address search's window: the street column and the house column.
#include "search/address_wnd.h"

#include <vector>

#include "gnx/btree_index.h"
#include "gnx/message.h"
#include "gnx/ptr_array.h"
#include "gnx/string_table.h"
#include "gnx/subtable.h"
#include "gnxforms/layout_map.h"
#include "gnxgeo/address.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/street.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/locale.h"
#include "search/address_utility.h"
#include "search/find_object_utilities.h"
#include "search/search_support.h"
#include "selection/query_utility.h"
#include "shell/program_ids.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"
#include "shell/select_text_on_tap.h"
#include "shell/tool_messages.h"
#include "shell/window_background.h"

namespace gnx {

namespace {

using qrl::search::Whole;

// Shows streets and houses in two lists, each with an edit above it, and keeps the four in step.
// The lists store no text: OnGetDispInfo answers for each cell from the tool, and for ticks from
// the query tool. FillLists, run by a timer after creation and by the tool when its streets
// change, rebuilds both lists and restores m_StreetRow and m_HouseRow. Typing selects a row with
// kCauseFollow, which tells the selection handlers to leave the typed text alone, while m_Busy
// mutes the edits' notifications when code sets their text. The house list always belongs to the
// street row in focus.
constexpr UINT kEditChanged = 768;
constexpr UINT kSelChanged = static_cast<UINT>(-101);
constexpr UINT kDoubleTap = static_cast<UINT>(-3);
constexpr UINT kEnter = static_cast<UINT>(-4);
constexpr auto kLabelBorder = static_cast<TBorderStyle>(5);
constexpr int32_t kFontHeight = 8;
constexpr int32_t kCheckColumnChars = 20;
// Column 1 of the lists: left aligned, vertically centred.
constexpr auto kTextAlignment = static_cast<CFont::TAlignment>(9);
constexpr int32_t kSpacer = -1;

GRID_NOTIFY* Notice(NMHDR* header) { return reinterpret_cast<GRID_NOTIFY*>(header); }

void Handled(LRESULT* result, bool handled) {
  if (result) *result = handled ? 1 : 0;
}

CTable* LayerOf(CLayerView* view) { return view ? view->GetLayer() : nullptr; }

// The edit's whole text.
CString TextOf(CTextCtrl& edit) {
  CString text;
  edit.GetTitle(text);
  return text;
}

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CAddressWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_SETFOCUS, kSigFocus, OnSetFocus)
  GNX_ON_MESSAGE(WM_KILLFOCUS, kSigFocus, OnKillFocus)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_NOTIFY(LVN_GETDISPINFOW, kStreetListID, OnGetDispInfo)
  GNX_ON_NOTIFY(LVN_GETDISPINFOW, kHouseListID, OnGetDispInfo)
  GNX_ON_NOTIFY(kSelChanged, kStreetListID, OnStreetSelChanged)
  GNX_ON_NOTIFY(kSelChanged, kHouseListID, OnHouseSelChanged)
  GNX_ON_NOTIFY(GRIDN_SELECTIONTOGGLED, kStreetListID, OnCheckChanged)
  GNX_ON_NOTIFY(GRIDN_SELECTIONTOGGLED, kHouseListID, OnCheckChanged)
  GNX_ON_NOTIFY(kDoubleTap, kStreetListID, OnListActivate)
  GNX_ON_NOTIFY(kDoubleTap, kHouseListID, OnListActivate)
  GNX_ON_NOTIFY(kEnter, kStreetListID, OnListActivate)
  GNX_ON_NOTIFY(kEnter, kHouseListID, OnListActivate)
  GNX_ON_NOTIFY(NM_SETFOCUS, kHouseListID, OnListSetFocus)
  GNX_ON_NOTIFY(NM_SETFOCUS, kStreetListID, OnListSetFocus)
  GNX_ON_CONTROL(kEditChanged, kStreetEditID, OnStreetTextChanged)
  GNX_ON_CONTROL(kEditChanged, kHouseEditID, OnHouseTextChanged)
GNX_END_MESSAGE_MAP()

CAddressWnd::~CAddressWnd() { gnxsys::CTimer::Stop(this); }

qrl::CAddressUtility* CAddressWnd::Tool() const { return dynamic_cast<qrl::CAddressUtility*>(GetOwner()); }

// Climbs from this window to its tool, then to the search tool that owns it, and asks that for the
// query tool. A missing link gives null, and FillLists then hides the tick columns.
CAnyObject* CAddressWnd::Manager() const {
  qrl::CAddressUtility* tool = Tool();
  auto* search = tool ? dynamic_cast<qrl::CQuorlanFindObjectUtility*>(tool->GetOwner()) : nullptr;
  return search ? search->GetQueryUtility() : nullptr;
}

bool CAddressWnd::IsSelectedInManager(CTable* table, CAnyObject* object) {
  CAnyObject* manager = Manager();
  int64_t result = 0;
  // Two things must hold: the message was answered, and its result is not zero.
  return manager && manager->RunMessage(qrl::msg::kIsExist, this, &result, Whole(table), Whole(object)) && result != 0;
}

// --- state ---

bool CAddressWnd::SaveState(CStream* stream) {
  qrl::search::WriteRows(stream, m_StreetRow, m_HouseRow);
  return true;
}

bool CAddressWnd::LoadState(CStream* stream) {
  // The rows are only stored here; FillLists checks them against the lists and selects them.
  qrl::search::ReadRows(stream, m_StreetRow, m_HouseRow);
  return true;
}

// --- layout ---

const TWinrect* CAddressWnd::GetLayoutMap() {
  // Made on first use, at the screen's resolution.
  static const std::vector<TWinrect> map = [] {
    using namespace layout;
    // Has to come before the ScaleX and ScaleY calls below, which work from the cached resolution.
    // The map is static, so this runs once and every later window uses the same sizes.
    CacheScreenDpi();
    const int32_t margins = Margins(ScaleX(1), ScaleY(1));
    // The title lies over a row of two columns. The house column is only as wide as its label,
    // measured in GetSizeInfo, and the street column takes what is left.
    return std::vector<TWinrect>{
        Column(margins),
        Fixed(kSpacer, ScaleY(3)),
        Fixed(kTitleID, ScaleY(14)),
        Fixed(kSpacer, ScaleY(3)),
        Row(),
        Column(),
        Fixed(kStreetLabelID, ScaleY(14)),
        Fixed(kSpacer, ScaleY(1)),
        Fixed(kStreetEditID, ScaleY(17)),
        Fixed(kSpacer, ScaleY(3)),
        Rest(kStreetListID),
        End(),
        Fixed(kSpacer, ScaleX(1)),
        Column(0, kWinrectToFit),
        ToFit(kHouseLabelID),
        Fixed(kSpacer, ScaleY(1)),
        Fixed(kHouseEditID, ScaleY(17)),
        Fixed(kSpacer, ScaleY(3)),
        Rest(kHouseListID),
        End(),
        End(),
        End(),
        Last(),
    };
  }();
  return map.data();
}

bool CAddressWnd::GetSizeInfo(TSizeinfo& info, int32_t id) {
  // The house label is the one entry of the map laid out to fit, so no other size is answered.
  if (id != kHouseLabelID) return false;
  CacheScreenDpi();
  m_HouseLabel.GetTitle(m_Text);
  int width = 0, height = 0, descent = 0, leading = 0;
  m_HouseLabel.GetTextExtent(m_Text.GetBuffer() ? m_Text.GetBuffer() : u"", &width, &height, &descent, &leading,
                             m_HouseLabel.GetFont());
  int32_t w = width;
  // Below 130 dpi the text width is doubled before scaling: a label 30 wide counts as 60 at 96 dpi
  // and stays 30 at 192.
  if (g_ScreenDpiX < 130) w *= 2;
  // The size is scaled without its sign, which is put back on the next line.
  const int32_t magnitude = ScaleX(w < 0 ? -w : w);
  info.m_Minimum.cx = w < 0 ? -magnitude : magnitude;
  info.m_Minimum.cy = ScaleY(14);
  return true;
}

void CAddressWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  // The base class lays out the children first; only then do the lists have the height that
  // decides whether the focus row is in view.
  CWindow::OnSize(type, cx, cy);
  for (CGridCtrl* list : {&m_StreetList, &m_HouseList}) qrl::search::KeepFocusRowInView(*list);
}

bool CAddressWnd::PreTranslateMessage(MSG* message) {
  for (CTextCtrl* edit : {&m_StreetEdit, &m_HouseEdit}) qrl::SelectTextOnTap(message, *edit);
  return CWindow::PreTranslateMessage(message);
}

// --- creation ---

LRESULT CAddressWnd::OnCreate(LPARAM createStruct) {
  SetBackgroundColor(kBackgroundColor);
  m_Title.Create(nullptr, u"", this, kTitleID, false, kLabelBorder);
  m_Title.SetBackgroundColor(kBackgroundColor);
  m_Title.SetAlignment(kAlignCentre);
  for (CGridCtrl* list : {&m_StreetList, &m_HouseList}) {
    list->Create(nullptr, this, list == &m_StreetList ? kStreetListID : kHouseListID);
    TGridColor colours;
    list->GetGridColor(colours);
    // The area below the last row takes the cells' colour, so a short list looks like one even
    // field.
    colours.BackgroundColor = colours.CellBackColor;
    list->SetGridColor(colours);
  }
  m_StreetEdit.Create(nullptr, this, kStreetEditID, kStaticEdge);
  m_HouseEdit.Create(nullptr, this, kHouseEditID, kStaticEdge);
  const CString street = qrl::LoadProgramString(qrl::kStrStreet), house = qrl::LoadProgramString(qrl::kStrNumber);
  m_StreetLabel.Create(nullptr, street.GetBuffer(), this, kStreetLabelID, false, kLabelBorder);
  m_HouseLabel.Create(nullptr, house.GetBuffer(), this, kHouseLabelID, false, kLabelBorder);
  m_StreetLabel.SetBackgroundColor(kBackgroundColor);
  m_HouseLabel.SetBackgroundColor(kBackgroundColor);

  CFont* title = m_Title.GetFont();
  title->SetHeight(kFontHeight);
  title->SetBold(true);
  m_Title.SetFont(title);
  for (CGridCtrl* list : {&m_StreetList, &m_HouseList}) {
    list->GetFont()->SetHeight(kFontHeight);
    list->SetFont(list->GetFont());
  }
  // One font object, taken from the street label, serves both labels and both edits.
  CFont* font = m_StreetLabel.GetFont();
  font->SetHeight(kFontHeight);
  m_StreetLabel.SetFont(font);
  m_HouseLabel.SetFont(font);
  m_StreetEdit.SetFont(font);
  m_HouseEdit.SetFont(font);

  m_Busy = false;
  m_StreetEdit.SetFocus();
  const LRESULT answer = CWindow::OnCreate(createStruct);
  // The window itself gets the focus when its tab is chosen: it goes on to the edit.
  if (CWinLayout* layout = GetLayout()) layout->SetFocusId(kStreetEditID);
  // The lists are filled when this timer fires, not during creation.
  gnxsys::CTimer::Run(this, kFillDelay);
  return answer;
}

void CAddressWnd::OnTimer(uint32_t) {
  // Stopped before filling, so the timer fires once per creation.
  gnxsys::CTimer::Stop(this);
  FillLists();
}

void CAddressWnd::OnDestroy() {
  gnxsys::CTimer::Stop(this);
  qrl::CAddressUtility* tool = Tool();
  CAnyObject* search = tool ? tool->GetOwner() : nullptr;
  // The query tool is reached through the search tool, so whenever it is found, search is not null
  // either.
  if (CAnyObject* manager = Manager()) {
    int64_t result = 0;
    manager->RunMessage(qrl::msg::kDetachSelNotify, search, &result, Whole(search));
  }
  // The lists' column cells are on the ordinary heap, and this window lives in its
  // tool in the kernel heap, whose end runs no destructor: they go with the window.
  for (CGridCtrl* list : {&m_StreetList, &m_HouseList}) list->SetColumnCount(0);
  CWindow::OnDestroy();
}

bool CAddressWnd::OnEraseBkgnd(CCanvas* canvas) {
  qrl::FillBackground(this, canvas, kBackgroundColor);
  return true;
}

// --- filling ---

void CAddressWnd::FillLists() {
  ++m_FillCount;
  qrl::CAddressUtility* tool = Tool();
  // The tool may call this before the windows exist, for example when a settlement is set early.
  // The saved rows are left alone and used by the fill after creation.
  if (!tool || !m_StreetList.IsValidWindow() || !m_HouseList.IsValidWindow()) return;
  // Both lists are emptied before anything else, so that no row of the former streets is left
  // while the columns are set up.
  for (CGridCtrl* list : {&m_StreetList, &m_HouseList}) {
    list->ClearCheckBits(-1, -1);
    list->UnselectAll(false, false);
    list->DeleteAllCell();
    list->SetRowCount(0);
  }
  m_Busy = true;
  SetEditText(m_StreetEdit, u"");
  SetEditText(m_HouseEdit, u"");
  m_Busy = false;

  m_StreetList.SetGridLines(false);
  m_StreetList.SetColHeader(false);
  m_StreetList.SetRowHeader(false);
  m_StreetList.SetColumnCount(2);
  m_StreetList.SetColumnAlignment(1, kTextAlignment);
  m_StreetList.EnableSelection(true);
  m_StreetList.SetSingleSelection(true);
  m_StreetList.SetListMode(true);
  m_StreetList.SetToolTipSourceCol(1);
  // Streets of one name are told apart by their zones in brackets.
  m_StreetList.KeepBracketedEnds(true);
  m_StreetList.SetRowCount(tool->GetStreetCount());

  m_HouseList.SetGridLines(false);
  m_HouseList.SetColHeader(false);
  m_HouseList.SetRowHeader(false);
  m_HouseList.SetRowCount(0);
  m_HouseList.SetColumnCount(2);

  // Without a query tool there is nothing to tick, so column 0 shrinks to zero width but keeps its
  // index, and the text stays in column 1.
  const bool ticks = Manager() != nullptr;
  for (CGridCtrl* list : {&m_StreetList, &m_HouseList}) {
    if (ticks) {
      list->SetColumnType(0, ccSelection);
      list->SetColumnWidthInChars(0, kCheckColumnChars);
    } else {
      list->SetColumnWidth(0, 0, false);
    }
  }
  m_HouseList.SetColumnAlignment(1, kTextAlignment);
  m_HouseList.EnableSelection(true);
  m_HouseList.SetListMode(true);
  m_HouseList.SetToolTipSourceCol(1);
  m_HouseList.SetSingleSelection(true);
  for (CGridCtrl* list : {&m_StreetList, &m_HouseList}) list->SetFittingColumn(1);

  // Selecting the street empties the saved house row: it is put aside first.
  const int32_t house = m_HouseRow;
  // A saved row may come from a longer list: row 5 is ignored when the settlement has 3 streets.
  // Selecting the street runs OnStreetSelChanged, which sets the number of house rows, so the
  // house can be checked only after it.
  if (m_StreetRow >= 0 && m_StreetRow < tool->GetStreetCount()) {
    m_StreetList.EnsureVisible(m_StreetRow, 1);
    m_StreetList.SelectRow(m_StreetRow, true, kCauseRestore, true);
    if (house >= 0 && house < m_HouseList.GetRowCount()) {
      m_HouseList.EnsureVisible(house, 1);
      m_HouseList.SelectRow(house, true, kCauseRestore, true);
    }
  }
  m_StreetList.Refresh(true, static_cast<CRect*>(nullptr));
  m_HouseList.Refresh(true, static_cast<CRect*>(nullptr));
  CString title;
  tool->GetTitle(title);
  m_Title.SetText(title.GetBuffer() ? title.GetBuffer() : u"");
}

bool CAddressWnd::RefreshChecks() {
  ++m_RefreshCount;
  // OnCheckChanged raises m_Busy while the query tool works. A refresh message sent back during
  // that time is answered but leaves the list being ticked alone.
  if (m_Busy) return true;
  for (CGridCtrl* list : {&m_StreetList, &m_HouseList}) {
    // The lists' own tick bits are dropped, so that repainting asks OnGetDispInfo for the current
    // state.
    list->ClearCheckBits(-1, -1);
    if (list->IsValidWindow()) list->Refresh(true, static_cast<CRect*>(nullptr));
  }
  return true;
}

// Name "Mill Lane" with zone "North" gives "Mill Lane (North)"; with an empty zone no brackets are
// added. A null street gives an empty text. The list cells and the edit both use this form.
void CAddressWnd::FormatStreetName(CStreet* street, CString& text) {
  text = u"";
  if (!street) return;
  if (street->GetName().IsExist())
    if (CString* name = street->GetName()->GetString(-1)) text = *name;
  if (street->GetZone().IsExist()) {
    const char16_t* zone = street->GetZone()->GetBuffer();
    if (zone && *zone) {
      text += u" (";
      text += zone;
      text += u")";
    }
  }
}

void CAddressWnd::SetEditText(CTextCtrl& edit, const char16_t* text) {
  if (!edit.IsValidWindow()) return;
  // The former value is put back instead of false, so a call made inside a busy stretch does not
  // end it early.
  const bool busy = m_Busy;
  m_Busy = true;
  edit.SetText(text);
  m_Busy = busy;
}

CStreet* CAddressWnd::FocusStreet() {
  qrl::CAddressUtility* tool = Tool();
  const int32_t row = m_StreetList.GetFocusCell().m_Row;
  return tool && row >= 0 ? tool->GetStreet(row) : nullptr;
}

// --- cells ---

void CAddressWnd::OnGetDispInfo(NMHDR* header, LRESULT* result) {
  // Set first, so that each early return below reports the cell as not handled.
  Handled(result, false);
  GRID_NOTIFY* nm = Notice(header);
  qrl::CAddressUtility* tool = Tool();
  if (!nm || !tool) return;
  if (header->idFrom == kStreetListID) {
    CStreet* street = tool->GetStreet(nm->iRow);
    if (!street) return;
    if (nm->mask & GNF_TEXT) {
      if (nm->iColumn == 0) return;
      FormatStreetName(street, m_Text);
      // The list gets a pointer into m_Text, not a copy. A local string would be gone when the
      // handler returns; the member lasts, but only until its next use, here or in another method.
      nm->pszText = const_cast<char16_t*>(m_Text.GetBuffer() ? m_Text.GetBuffer() : u"");
      Handled(result, true);
    } else if (nm->mask & GNF_CHECK) {
      nm->state = IsSelectedInManager(LayerOf(tool->GetStreetsView()), street) ? 1 : 0;
      Handled(result, true);
    }
    return;
  }
  // A house row means nothing by itself: it counts within the street in focus, and with no such
  // street there is no house to show.
  const int32_t streetRow = m_StreetList.GetFocusCell().m_Row;
  if (streetRow < 0) return;
  CAddress* house = tool->GetAddress(streetRow, nm->iRow);
  if (!house) return;
  if (nm->mask & GNF_TEXT) {
    if (nm->iColumn == 0) return;
    CStreet* street = tool->GetStreet(streetRow);
    house->GetNumber(street ? street->GetID() : 0, m_Text);
    nm->pszText = const_cast<char16_t*>(m_Text.GetBuffer() ? m_Text.GetBuffer() : u"");
    Handled(result, true);
  } else if (nm->mask & GNF_CHECK) {
    nm->state = IsSelectedInManager(LayerOf(tool->GetAddressesView()), house) ? 1 : 0;
    Handled(result, true);
  }
}

// --- selections ---

void CAddressWnd::OnStreetSelChanged(NMHDR* header, LRESULT* result) {
  Handled(result, false);
  GRID_NOTIFY* nm = Notice(header);
  qrl::CAddressUtility* tool = Tool();
  if (!nm || !tool) return;
  const int32_t row = nm->iRow;
  int64_t answer = 0;
  if (row >= 0 && row < tool->GetStreetCount()) {
    CStreet* street = tool->GetStreet(row);
    if (!street) {
      m_StreetRow = -1;
      return;
    }
    Handled(result, true);
    // Rows are positions in the street's address list, so the sorting has to come before the list
    // is given its row count and starts asking for cells.
    street->SortAddresses();
    tool->RunMessage(qrl::msg::kSetCurrentObject, this, &answer, Whole(street));
    m_HouseList.UnselectAll(false, false);
    m_HouseList.SetRowCount(street->GetAddressCount());
    m_HouseList.ClearCheckBits(-1, -1);
    m_HouseList.Refresh(true, static_cast<CRect*>(nullptr));
    m_StreetRow = row;
    // No house of the new street is chosen yet.
    m_HouseRow = -1;
    SetEditText(m_HouseEdit, u"");
    // When the row was chosen by typing, the edit keeps what was typed: "Mi" must not turn into
    // "Mill Lane" under the user's hands.
    if (nm->flags != kCauseFollow) {
      CString text;
      FormatStreetName(street, text);
      SetEditText(m_StreetEdit, text.GetBuffer() ? text.GetBuffer() : u"");
    }
    return;
  }
  // A row outside the list means that no street is chosen: the houses go, both edits are emptied
  // and the current object is cleared by sending 0.
  m_HouseList.SetRowCount(0);
  m_HouseRow = -1;
  tool->RunMessage(qrl::msg::kSetCurrentObject, this, &answer, 0);
  SetEditText(m_StreetEdit, u"");
  SetEditText(m_HouseEdit, u"");
}

void CAddressWnd::OnHouseSelChanged(NMHDR* header, LRESULT* result) {
  Handled(result, false);
  GRID_NOTIFY* nm = Notice(header);
  qrl::CAddressUtility* tool = Tool();
  // Cleared before the checks, so each early return leaves no house chosen.
  m_HouseRow = -1;
  if (!nm || !tool || nm->iRow < 0 || nm->iRow >= m_HouseList.GetRowCount()) return;
  CStreet* street = FocusStreet();
  if (!street) return;
  CAddress* house = street->GetAddress(static_cast<uint32_t>(nm->iRow));
  if (!house) return;
  Handled(result, true);
  m_HouseRow = nm->iRow;
  // A house found by typing is remembered, but the edit keeps the typed text and the current
  // object is not changed.
  if (nm->flags == kCauseFollow) return;
  CString number;
  house->GetNumber(street->GetID(), number);
  SetEditText(m_HouseEdit, number.GetBuffer() ? number.GetBuffer() : u"");
  int64_t answer = 0;
  tool->RunMessage(qrl::msg::kSetCurrentObject, this, &answer, Whole(house));
}

void CAddressWnd::OnListSetFocus(NMHDR* header, LRESULT* result) {
  Handled(result, true);
  GRID_NOTIFY* nm = Notice(header);
  if (!nm) return;
  if (header->idFrom == kHouseListID) {
    if (m_HouseList.GetRowCount() > 0) {
      int32_t row = m_HouseList.GetFocusCell().m_Row;
      // With no focus row yet, the topmost row in view takes the focus.
      if (row == -1) row = m_HouseList.GetTopleftNonHeaderCell().m_Row;
      m_HouseList.SetFocusCell(row, nm->iColumn, kCauseFollow, true, true);
    } else {
      // An empty house list has nothing to focus, so the focus goes back to the street edit.
      m_StreetEdit.SetFocus();
    }
    return;
  }
  // A focus row that can be seen is kept. Otherwise the topmost row in view is selected, as
  // kCauseFollow, so the street edit keeps its text. The range check below covers an empty list.
  if (nm->iRow >= 0 && m_StreetList.IsCellVisible(nm->iRow, nm->iColumn)) return;
  const int32_t top = m_StreetList.GetTopleftNonHeaderCell().m_Row;
  if (top >= 0 && top < m_StreetList.GetRowCount()) m_StreetList.SelectRow(top, true, kCauseFollow, true);
}

// --- ticks and showing ---

void CAddressWnd::OnCheckChanged(NMHDR* header, LRESULT* result) {
  Handled(result, true);
  GRID_NOTIFY* nm = Notice(header);
  qrl::CAddressUtility* tool = Tool();
  CAnyObject* manager = Manager();
  if (!nm || !tool || !manager) return;
  int64_t answer = 0;
  const bool busy = m_Busy;
  // Mutes RefreshChecks until the tick has been passed on; the former value is put back at the
  // end.
  m_Busy = true;
  if (header->idFrom == kHouseListID) {
    CAddress* house = tool->GetAddress(m_StreetList.GetFocusCell().m_Row, nm->iRow);
    CTable* table = LayerOf(tool->GetAddressesView());
    if (house && table) {
      // The current state is asked for just before the change, so the tick always turns into its
      // opposite, whatever the list shows.
      const bool selected = IsSelectedInManager(table, house);
      manager->RunMessage(selected ? qrl::msg::kRemoveItem : qrl::msg::kAppendItem, this, &answer, Whole(table),
                          Whole(house));
    }
  } else if (CStreet* street = tool->GetStreet(nm->iRow)) {
    CTable* layer = LayerOf(tool->GetBaseStreetsView());
    auto* index = layer ? dynamic_cast<CBTreeIndex*>(layer->GetIndex(u"m_Name")) : nullptr;
    // The street is named to the query tool by its place in the full streets layer, not by its
    // row: a street shown in row 0 may have place 12 there, and then bit 12 is set. A place of -1
    // means the index does not know it, and nothing is sent.
    const int32_t position = index ? index->GetPositionInContainer(street) : -1;
    if (layer && position >= 0) {
      // A temporary subtable whose filter has this one bit set, because the messages for streets
      // take a set of records. The filter's index is reset after the bit changes.
      CPtr<CSubtable> one(layer->CreateSubtable(nullptr, false));
      one->GetFilter()->GetBitset().SetBit(static_cast<uint32_t>(position), true);
      one->GetFilter()->ResetIndex();
      const bool selected = IsSelectedInManager(layer, street);
      manager->RunMessage(selected ? qrl::msg::kRemoveItems : qrl::msg::kAppendItems, this, &answer, Whole(layer),
                          Whole(one.Get()), 0, 0);
      // Taken off the layer before the pointer is released, so the layer's list of subtables does
      // not keep it.
      layer->RemoveSubtable(one.Get());
      one.Remove();
    }
  }
  m_Busy = busy;
}

void CAddressWnd::OnListActivate(NMHDR* header, LRESULT* result) {
  Handled(result, false);
  GRID_NOTIFY* nm = Notice(header);
  qrl::CAddressUtility* tool = Tool();
  if (!nm || !tool) return;
  CAnyObject* object = nullptr;
  if (header->idFrom == kHouseListID)
    object = tool->GetAddress(m_StreetList.GetFocusCell().m_Row, nm->iRow);
  else
    object = tool->GetStreet(nm->iRow);
  // A double tap or Enter outside the rows finds no object and is reported as not handled.
  if (!object) return;
  Handled(result, true);
  // The message takes an array, so the one object is wrapped in it; the array is released as soon
  // as the call returns.
  CPtr<CAnyPtrArray> objects(new CAnyPtrArray);
  objects->DoAppend(object);
  int64_t answer = 0;
  tool->RunMessage(qrl::msg::kRunMapper, this, &answer, Whole(objects.Get()), 1, 1);
  objects.Remove();
}

// --- typing ---

void CAddressWnd::OnStreetTextChanged() {
  qrl::CAddressUtility* tool = Tool();
  // Text set by code comes through here too and must not start a search.
  if (m_Busy || !tool) return;
  m_Text = TextOf(m_StreetEdit);
  const int32_t language = CAnyObject::GetLangID();
  const int32_t input = gnxsys::CLocale::GetInputLanguage();
  if (language != input) {
    // The keys were typed in another layout: the text is read in the map's language.
    std::u16string text(m_Text.GetBuffer() ? m_Text.GetBuffer() : u"");
    for (char16_t& c : text) gnxsys::CLocale::TranslateChar(&c, input, language);
    m_Text = text.c_str();
    // Switched to the map's language, so that the keys that follow need no translation.
    gnxsys::CLocale::SetInputLanguage(language);
    int32_t start = 0, end = 0;
    // Read before the text is replaced and put back after it, so the caret does not move. The
    // positions still fit because the translation goes character for character and keeps the
    // length.
    m_StreetEdit.GetSelection(&start, &end);
    SetEditText(m_StreetEdit, text.c_str());
    m_StreetEdit.SetSelection(start, end);
  }
  const int32_t row = tool->FindStreetByText(m_Text);
  // A text after every name gives the row past the last, such as 3 for three streets; the
  // selection then stays where it was.
  if (row < 0 || row >= tool->GetStreetCount()) return;
  m_StreetList.EnsureVisible(row, 1);
  // kCauseFollow makes OnStreetSelChanged load the houses without rewriting the edit.
  m_StreetList.SelectRow(row, true, kCauseFollow, true);
  m_StreetList.Refresh(true, static_cast<CRect*>(nullptr));
}

void CAddressWnd::OnHouseTextChanged() {
  qrl::CAddressUtility* tool = Tool();
  if (m_Busy || !tool) return;
  const int32_t streetRow = m_StreetList.GetFocusCell().m_Row;
  if (streetRow < 0) return;
  // While a number is half typed there may be no such house; -1 then leaves the selected row as it
  // is.
  const int32_t row = tool->FindHouse(streetRow, TextOf(m_HouseEdit));
  if (row < 0 || row >= m_HouseList.GetRowCount()) return;
  m_HouseList.EnsureVisible(row, 0);
  m_HouseList.SelectRow(row, true, kCauseFollow, true);
}

}  // namespace gnx
