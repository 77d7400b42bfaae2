// The settlement search, the sub-tool that restricts the address search to one settlement.
#include "search/find_settlement_utility.h"

#include <string>
#include <vector>

#include "gnx/client.h"
#include "gnx/field.h"
#include "gnx/message.h"
#include "gnx/ptr_array.h"
#include "gnx/string_table.h"
#include "gnx/subtable.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxforms/layout_map.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/sublayer.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/locale.h"
#include "platform/focus.h"
#include "platform/metrics.h"
#include "platform/timers.h"
#include "platform/tree_view.h"
#include "search/find_object_utilities.h"
#include "search/search_support.h"
#include "selection/query_utility.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"
#include "shell/select_text_on_tap.h"
#include "shell/window_background.h"

#include "shell/tool_messages.h"

namespace gnx {

namespace {

using qrl::search::Whole;

// Lists the settlements of a chosen kind sorted by name and lets the user find one by typing, tick
// it into the selection or show it on the map. Creation only builds the controls; a timer then
// fills the tree, whose selected item picks the layer view, whose name index supplies the rows.
// Rows are positions in that index, whereas the query manager works with record numbers, so
// handlers convert between them. A busy flag keeps the window's own changes from coming back as
// user input. The tool around the window passes on its state and answers commands and messages
// from the enclosing search.
constexpr UINT kEditChanged = 768;
constexpr UINT kEditFocus = 256;
constexpr UINT kTap = static_cast<UINT>(-2);
constexpr UINT kSelChanged = static_cast<UINT>(-101);
constexpr UINT kDoubleTap = static_cast<UINT>(-3);
constexpr UINT kEnter = static_cast<UINT>(-4);
constexpr auto kLabelBorder = static_cast<TBorderStyle>(5);
constexpr int32_t kFontHeight = 8;
constexpr int32_t kCheckColumnChars = 20;
constexpr int32_t kNameColumnChars = 100;
// Column 1: left aligned, vertically centred.
constexpr auto kTextAlignment = static_cast<CFont::TAlignment>(9);
// Layout id of the entries that are gaps and have no child window.
constexpr int32_t kSpacer = -1;
// The transaction the "m_Name" index a kind layer gets on first use is kept in.
constexpr const char16_t* kIndexTransaction = u"qrl_settlement_index";

// A null header stays null, so each handler tests the result before use.
GRID_NOTIFY* Notice(NMHDR* header) { return reinterpret_cast<GRID_NOTIFY*>(header); }

void Handled(LRESULT* result, bool handled) {
  if (result) *result = handled ? 1 : 0;
}

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CQuorlanFindSettlementWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_NOTIFY(kTap, kKindTreeID, OnTreeClick)
  GNX_ON_NOTIFY(TVN_SELCHANGEDW, kKindTreeID, OnTreeSelChanged)
  GNX_ON_NOTIFY(LVN_GETDISPINFOW, kListID, OnGetDispInfo)
  GNX_ON_NOTIFY(kSelChanged, kListID, OnSelChanged)
  GNX_ON_NOTIFY(GRIDN_SELECTIONTOGGLED, kListID, OnCheckChanged)
  GNX_ON_NOTIFY(kDoubleTap, kListID, OnListActivate)
  GNX_ON_NOTIFY(kEnter, kListID, OnListActivate)
  GNX_ON_CONTROL(kEditChanged, kNameEditID, OnNameChanged)
  GNX_ON_CONTROL(kEditFocus, kNameEditID, OnNameSetFocus)
  GNX_ON_MESSAGE(WM_TIMER, kSigTimer, OnSelectTimer)
GNX_END_MESSAGE_MAP()

CQuorlanFindSettlementWnd::~CQuorlanFindSettlementWnd() {
  // Stopped before the members go, so that OnTimer cannot run on a window being taken apart.
  gnxsys::CTimer::Stop(this);
  m_CachedSettlement.Remove();
  m_NameIndex.Remove();
  m_KindView.Remove();
}

qrl::CQuorlanFindSettlementUtility* CQuorlanFindSettlementWnd::Tool() const {
  return dynamic_cast<qrl::CQuorlanFindSettlementUtility*>(GetOwner());
}

// Goes from the window to its tool and on to the tool's owner. A missing link gives null, and
// Manager then gives null too, so the window also works without the enclosing search, only without
// ticks.
qrl::CQuorlanFindObjectUtility* CQuorlanFindSettlementWnd::Search() const {
  qrl::CQuorlanFindSettlementUtility* tool = Tool();
  return tool ? dynamic_cast<qrl::CQuorlanFindObjectUtility*>(tool->GetOwner()) : nullptr;
}

CAnyObject* CQuorlanFindSettlementWnd::Manager() const {
  qrl::CQuorlanFindObjectUtility* search = Search();
  return search ? search->GetQueryUtility() : nullptr;
}

CTable* CQuorlanFindSettlementWnd::KindLayer() const { return m_KindView ? m_KindView->GetLayer() : nullptr; }

// Without the name index there are no rows, even when the layer has records, because rows are
// looked up through the index.
int32_t CQuorlanFindSettlementWnd::RowCount() const {
  CTable* layer = KindLayer();
  return layer && m_NameIndex ? static_cast<int32_t>(layer->GetCount()) : 0;
}

// Setting the text raises the same change notice as typing; m_Busy makes OnNameChanged ignore it.
// The former value is put back, not false, so a caller that was already busy stays so.
void CQuorlanFindSettlementWnd::SetEditText(const char16_t* text) {
  if (!m_NameEdit.IsValidWindow()) return;
  const bool busy = m_Busy;
  m_Busy = true;
  m_NameEdit.SetText(text);
  m_Busy = busy;
}

// The kind is stored as 0 for the whole layer and i + 1 for sublayer i.
bool CQuorlanFindSettlementWnd::SaveState(CStream* stream) {
  qrl::search::WriteRows(stream, m_KindIndex, m_SelRow);
  return true;
}

// Only sets the two numbers. OnTimer applies them once the tree and the list are filled, so the
// state has to be loaded before then to show.
bool CQuorlanFindSettlementWnd::LoadState(CStream* stream) {
  qrl::search::ReadRows(stream, m_KindIndex, m_SelRow);
  return true;
}

// --- layout ---

const TWinrect* CQuorlanFindSettlementWnd::GetLayoutMap() {
  // Built on the first call and kept for the life of the program, so the returned pointer stays
  // valid, and the sizes keep the screen scale of that first call.
  static const std::vector<TWinrect> map = [] {
    using namespace layout;
    // Comes first because the scaled sizes below are computed from the screen resolution.
    CacheScreenDpi();
    const int32_t margins = Margins(ScaleX(1), ScaleY(1));
    return std::vector<TWinrect>{
        Column(margins),
        Fixed(kKindLabelID, ScaleY(14)),
        Fixed(kSpacer, ScaleY(1)),
        ToFit(kKindTreeID),
        Splitter(kSizerID, ScaleX(3)),
        Fixed(kNameLabelID, ScaleY(14)),
        Fixed(kSpacer, ScaleY(1)),
        Fixed(kNameEditID, ScaleY(17)),
        Fixed(kSpacer, ScaleY(2)),
        Rest(kListID),
        End(),
        Last(),
    };
  }();
  return map.data();
}

bool CQuorlanFindSettlementWnd::GetSizeInfo(TSizeinfo& info, int32_t id) {
  if (id == kListID) {
    // The list never asks for less than the height of kListRowsShown rows.
    info.m_Minimum.cy = qrl::search::ListHeightFor(m_List, qrl::search::kListRowsShown);
    return true;
  }
  if (id != kKindTreeID) return CWindow::GetSizeInfo(info, id);
  // The tree asks for a fifth of the screen height, for example 160 pixels on a screen 800 high.
  info.m_Desired.cy = ::GetSystemMetrics(SM_CYSCREEN) / 5;
  return true;
}

void CQuorlanFindSettlementWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  CWindow::OnSize(type, cx, cy);
  // After the base class has laid out the children, since the list's new height decides whether
  // the focused row is still visible.
  qrl::search::KeepFocusRowInView(m_List);
}

bool CQuorlanFindSettlementWnd::PreTranslateMessage(MSG* message) {
  qrl::SelectTextOnTap(message, m_NameEdit);
  return CWindow::PreTranslateMessage(message);
}

// --- creation ---

LRESULT CQuorlanFindSettlementWnd::OnCreate(LPARAM createStruct) {
  SetBackgroundColor(kBackgroundColor);
  const CString kind = qrl::LoadProgramString(qrl::kStrSettlementType),
                name = qrl::LoadProgramString(qrl::kStrNameLabel);
  m_KindLabel.Create(nullptr, kind.GetBuffer(), this, kKindLabelID, false, kLabelBorder);
  m_KindLabel.GetFont()->SetHeight(kFontHeight);
  m_KindLabel.SetFont(m_KindLabel.GetFont());
  m_KindLabel.SetBackgroundColor(kBackgroundColor);
  // Answering -1 to WM_CREATE makes Windows give up creating the window.
  if (!m_KindTree.Create(nullptr, this, kKindTreeID, kLabelBorder)) return -1;
  m_KindTree.SetShowSelAlways(true);
  m_KindTree.SetLinesAtRoot(true);
  m_KindTree.SetBackgroundColor(kBackgroundColor);
  m_KindTree.GetFont()->SetHeight(kFontHeight);
  m_KindTree.SetFont(m_KindTree.GetFont());

  m_List.Create(nullptr, this, kListID);
  TGridColor colours;
  m_List.GetGridColor(colours);
  colours.BackgroundColor = colours.CellBackColor;
  m_List.SetGridColor(colours);
  m_List.SetGridLines(false);
  m_List.SetColHeader(false);
  m_List.SetRowHeader(false);
  m_List.SetColumnCount(2);
  m_List.SetColumnWidthInChars(1, kNameColumnChars);
  m_List.SetColumnAlignment(1, kTextAlignment);
  m_List.EnableSelection(true);
  m_List.SetSingleSelection(true);
  m_List.SetListMode(true);
  m_List.SetToolTipSourceCol(1);
  // Column 0 holds the tick boxes. Ticks live in the query manager, so without one the column is
  // reduced to zero width.
  if (Manager()) {
    m_List.SetColumnType(0, ccSelection);
    m_List.SetColumnWidthInChars(0, kCheckColumnChars);
  } else {
    m_List.SetColumnWidth(0, 0, false);
  }
  m_List.SetFittingColumn(1);

  m_NameEdit.Create(nullptr, this, kNameEditID, kStaticEdge);
  m_NameLabel.Create(nullptr, name.GetBuffer(), this, kNameLabelID, false, kLabelBorder);
  m_List.GetFont()->SetHeight(kFontHeight);
  m_List.SetFont(m_List.GetFont());
  m_NameLabel.GetFont()->SetHeight(kFontHeight);
  m_NameLabel.SetFont(m_NameLabel.GetFont());
  m_NameLabel.SetBackgroundColor(kBackgroundColor);
  m_NameEdit.GetFont()->SetHeight(kFontHeight);
  m_NameEdit.SetFont(m_NameEdit.GetFont());
  // There is nothing to search until a kind is bound; FillSettlements enables the field.
  m_NameEdit.Enable(false);

  m_Busy = false;
  m_NameEdit.SetFocus();
  const LRESULT answer = CWindow::OnCreate(createStruct);
  if (CWinLayout* layout = GetLayout()) layout->SetFocusId(kNameEditID);
  // The tree and the list are still empty here. OnTimer fills them after this delay, so the window
  // can appear first.
  gnxsys::CTimer::Run(this, kFillDelay);
  return answer;
}

// Stops its own timer at once, so the filling happens once per creation.
void CQuorlanFindSettlementWnd::OnTimer(uint32_t) {
  gnxsys::CTimer::Stop(this);
  qrl::CQuorlanFindSettlementUtility* tool = Tool();
  FillKindTree(tool ? tool->GetSettlementsView() : nullptr);
  // Needed even when selecting the kind has already filled the list: if no kind was selected, this
  // call empties the list and disables the name field.
  FillSettlements();
  // A saved row past the list (or any row without a kind) selects nothing.
  if (m_SelRow >= 0 && m_SelRow < RowCount()) {
    m_List.EnsureVisible(m_SelRow, 1);
    // The cause differs from kCauseFollow, so OnSelChanged also writes the restored settlement's
    // name into the edit field.
    m_List.SelectRow(m_SelRow, true, kCauseRestore, true);
  }
}

void CQuorlanFindSettlementWnd::OnDestroy() {
  gnxsys::CTimer::Stop(this);
  // The second timer belongs to the window handle, so it can be stopped only while the handle is
  // valid.
  if (IsValidWindow()) ::KillTimer(GetHandle(), kSelectTimer);
  qrl::CQuorlanFindSettlementUtility* tool = Tool();
  int64_t answer = 0;
  if (CAnyObject* manager = Manager()) manager->RunMessage(qrl::msg::kDetachSelNotify, tool, &answer, 0);
  // The object is 0: once the page is gone its settlement is no longer the current object.
  if (qrl::CQuorlanFindObjectUtility* search = Search())
    search->RunMessage(qrl::msg::kSetCurrentObject, tool, &answer, 0);
  m_List.DeleteAllCell();
  CWindow::OnDestroy();
}

bool CQuorlanFindSettlementWnd::OnEraseBkgnd(CCanvas* canvas) {
  qrl::FillBackground(this, canvas, kBackgroundColor);
  return true;
}

// --- kinds ---

void CQuorlanFindSettlementWnd::FillKindTree(CLayerView* view) {
  if (!m_KindTree.IsValidWindow()) return;
  m_KindTree.DeleteAllItems();
  if (!view) return;
  CString alias;
  view->GetAlias(alias, -1);
  HTREEITEM root = m_KindTree.AddRoot(alias.GetBuffer() ? alias.GetBuffer() : u"", 0);
  // Index 0 stands for the root, the layer as a whole.
  HTREEITEM chosen = m_KindIndex == 0 ? root : nullptr;
  if (view->GetSublayers().IsExist())
    for (uint32_t i = 0; i < view->GetSublayers()->GetCount(); ++i) {
      CLayerView* sub = view->GetSublayers()->GetAt(i);
      CString text;
      if (sub) sub->GetAlias(text, -1);
      // A missing sublayer still gets an item with empty text. ApplyKind finds the sublayer by
      // counting the items before the chosen one, so skipping one would shift the rest.
      HTREEITEM item = m_KindTree.AppendItem(root, text.GetBuffer() ? text.GetBuffer() : u"");
      // For example, a stored index of 3 chooses the item of sublayer 2, the third child.
      if (m_KindIndex == static_cast<int32_t>(i) + 1) chosen = item;
    }
  m_KindTree.Expand(root, true);
  // A stored index past the last sublayer leaves nothing chosen.
  if (chosen) m_KindTree.SelectItem(chosen);
}

// Turns the selected tree item into the layer view to list, the reverse of the numbering in
// FillKindTree. Returns false and changes nothing when no item is selected or no view is set.
bool CQuorlanFindSettlementWnd::ApplyKind() {
  qrl::CQuorlanFindSettlementUtility* tool = Tool();
  CLayerView* view = tool ? tool->GetSettlementsView() : nullptr;
  HTREEITEM item = m_KindTree.GetSelectedItem();
  if (!item || !view) return false;
  CLayerView* candidate = nullptr;
  HTREEITEM root = m_KindTree.GetRootItem();
  if (item == root) {
    candidate = view;
    m_KindIndex = 0;
  } else {
    int32_t n = 0;
    HTREEITEM child = m_KindTree.GetNextItem(root, TVGN_CHILD);
    // Counts the siblings before the selected item. For the second child n ends at 1, which binds
    // sublayer 1 and stores kind index 2.
    while (child && child != item) {
      child = m_KindTree.GetNextSiblingItem(child);
      ++n;
    }
    // The item is no child of the root: no view is bound, and n + 1 below gives index 0.
    if (!child) n = -1;
    if (n >= 0 && view->GetSublayers().IsExist() && static_cast<uint32_t>(n) < view->GetSublayers()->GetCount())
      candidate = view->GetSublayers()->GetAt(static_cast<uint32_t>(n));
    m_KindIndex = n + 1;
  }
  // Refilled only on a real change, so a tap on the kind already shown keeps the selected row and
  // the typed name.
  if (candidate != m_KindView.Get()) {
    m_KindView = candidate;
    FillSettlements();
  }
  return true;
}

void CQuorlanFindSettlementWnd::OnTreeClick(NMHDR*, LRESULT* result) {
  if (result) *result = 0;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  CRect frame;
  m_KindTree.GetWindowRect(&frame);
  uint32_t flags = 0;
  // The cursor is in screen coordinates, so the tree's corner is subtracted: a tap at (310, 220)
  // in a tree at (300, 200) is tested at (10, 20).
  HTREEITEM item = m_KindTree.HitTest(CPoint(cursor.x - frame.GetMinX(), cursor.y - frame.GetMinY()), &flags);
  if (!item) return;
  // Selecting another item raises the selection notice, which applies the kind. The item already
  // selected raises none, so ApplyKind is called directly for it.
  if (item != m_KindTree.GetSelectedItem())
    m_KindTree.SelectItem(item);
  else
    ApplyKind();
}

void CQuorlanFindSettlementWnd::OnTreeSelChanged(NMHDR*, LRESULT* result) {
  const bool applied = ApplyKind();
  if (result) *result = applied ? 1 : 0;
}

// --- the list ---

void CQuorlanFindSettlementWnd::FillSettlements() {
  if (!m_List.IsValidWindow()) return;
  SetEditText(u"");
  // The cached settlement belongs to the old layer; kept, it would be returned for the same row
  // number of the new one.
  m_CachedSettlement.Remove();
  m_NameIndex.Remove();
  m_CachedRow = 0;
  CTable* layer = KindLayer();
  if (!layer) {
    m_NameEdit.Enable(false);
    m_List.UnselectAll(false, false);
    m_List.SetRowCount(0);
    return;
  }
  m_NameEdit.Enable(true);
  auto* index = dynamic_cast<CBTreeIndex*>(layer->GetIndex(u"m_Name"));
  if (!index) {
    // The index changes the layer: it is kept in a transaction of its own, so the
    // database holds it from now on.
    CClient* client = CAnyObject::GetClient();
    CPtr<CTransaction> transaction(client ? client->GetTransaction(kIndexTransaction, nullptr) : nullptr);
    {
      // The inner block ends the transactor before the transaction is committed. Without a client
      // the transaction is null and no commit follows.
      CTransactor scope(transaction.Get());
      layer->SetIndex(u"m_Name");
    }
    if (transaction) transaction->Commit();
    // Fetched again, as the first lookup found nothing. If this one fails too, RowCount gives 0
    // and the list stays empty.
    index = dynamic_cast<CBTreeIndex*>(layer->GetIndex(u"m_Name"));
  }
  m_NameIndex = index;
  if (index) index->GetInstance(0);
  m_List.UnselectAll(false, false);
  // RowCount depends on m_NameIndex, so the index has to be assigned before this line.
  m_List.SetRowCount(RowCount());
  m_List.ClearCheckBits(-1, -1);
  m_List.Refresh(true, static_cast<CRect*>(nullptr));
}

// Remembers one row, since painting asks for the same row several times in succession. The
// returned pointer is held by that cache alone as far as this window goes: a call for another row
// replaces it, so a caller that sends messages in between should hold its own reference.
CAnyObject* CQuorlanFindSettlementWnd::GetSettlement(int32_t row) {
  if (!m_NameIndex || row < 0 || row >= RowCount()) return nullptr;
  if (row == m_CachedRow && m_CachedSettlement) return m_CachedSettlement.Get();
  m_CachedSettlement = m_NameIndex->GetInstance(static_cast<uint32_t>(row));
  m_CachedRow = row;
  return m_CachedSettlement.Get();
}

// Drops the list's stored ticks and repaints, so that OnGetDispInfo asks the manager again.
// Skipped while m_Busy is set, because OnCheckChanged causes such notices itself and the ticks
// must not be wiped in the middle of its work.
bool CQuorlanFindSettlementWnd::RefreshChecks() {
  ++m_RefreshCount;
  if (m_Busy) return true;
  m_List.ClearCheckBits(-1, -1);
  if (m_List.IsValidWindow()) m_List.Refresh(true, static_cast<CRect*>(nullptr));
  return true;
}

void CQuorlanFindSettlementWnd::OnGetDispInfo(NMHDR* header, LRESULT* result) {
  Handled(result, false);
  GRID_NOTIFY* nm = Notice(header);
  CAnyObject* settlement = nm ? GetSettlement(nm->iRow) : nullptr;
  if (!settlement) return;
  if (nm->mask & GNF_TEXT) {
    if (nm->iColumn == 0) return;
    // The notice gets a pointer into this buffer and reads it after the handler has returned, so
    // the text must be in a member and not in a local variable.
    m_Text = u"";
    settlement->GetInscription(m_Text);
    nm->pszText = const_cast<char16_t*>(m_Text.GetBuffer() ? m_Text.GetBuffer() : u"");
    Handled(result, true);
  } else if (nm->mask & GNF_CHECK) {
    Handled(result, true);
    CAnyObject* manager = Manager();
    int64_t answer = 0;
    // The manager knows records by their place in the layer and not by name order: row 0 may well
    // be record 57.
    const int32_t position = m_NameIndex->GetPositionInContainer(settlement);
    nm->state = manager && position >= 0 &&
                        manager->RunMessage(qrl::msg::kIsExistByPos, this, &answer, Whole(KindLayer()), position) &&
                        answer != 0
                    ? 1
                    : 0;
  }
}

// A selected row becomes the settlement of the address search and the current object of the
// enclosing search, and is remembered for SaveState.
void CQuorlanFindSettlementWnd::OnSelChanged(NMHDR* header, LRESULT* result) {
  Handled(result, false);
  GRID_NOTIFY* nm = Notice(header);
  CAnyObject* settlement = nm ? GetSettlement(nm->iRow) : nullptr;
  if (!settlement) return;
  Handled(result, true);
  // The messages below can lead back to GetSettlement for another row, which would let go of the
  // cached object while it is still in use.
  CPtr<CAnyObject> keep(settlement);
  qrl::CQuorlanFindSettlementUtility* tool = Tool();
  if (qrl::CQuorlanFindObjectUtility* search = Search()) {
    search->OnSettlementChosen(settlement);
    int64_t answer = 0;
    search->RunMessage(qrl::msg::kSetCurrentObject, tool, &answer, Whole(settlement));
  }
  m_SelRow = nm->iRow;
  // kCauseFollow marks a selection made by typing. Writing the full name then would replace the
  // few letters the user is still entering.
  if (nm->flags != kCauseFollow) {
    CString text;
    settlement->GetInscription(text);
    SetEditText(text.GetBuffer() ? text.GetBuffer() : u"");
  }
}

// Carries a tick over to the query manager as a subtable holding this one settlement. The notice
// counts as handled even when there is no manager.
void CQuorlanFindSettlementWnd::OnCheckChanged(NMHDR* header, LRESULT* result) {
  Handled(result, false);
  GRID_NOTIFY* nm = Notice(header);
  CAnyObject* settlement = nm ? GetSettlement(nm->iRow) : nullptr;
  CAnyObject* manager = Manager();
  CTable* layer = KindLayer();
  if (!settlement || !layer) return;
  Handled(result, true);
  // The place within the current layer, which GetOwnerIndex then translates: record 4 of a
  // sublayer may be record 57 of its parent, and 57 is the bit to set.
  const int32_t position = m_NameIndex->GetPositionInContainer(settlement);
  if (!manager || position < 0) return;
  const bool busy = m_Busy;
  // Set across the manager calls, whose notices come back to this window through RefreshChecks.
  m_Busy = true;
  int64_t answer = 0;
  // The bit is the settlement's record in the top table: a sublayer's bits are those of
  // its parent layer.
  const uint32_t bit = layer->GetOwnerIndex(static_cast<uint32_t>(position));
  const bool untick = nm->state != 1;
  CTable* target = layer;
  // A settlement can have been selected through the whole layer or through its kind. Unticking
  // therefore starts at the parent layer and goes on to the sublayers below; ticking adds it only
  // to the layer shown.
  if (untick && dynamic_cast<CSublayer*>(layer) && layer->GetOwner()) target = layer->GetOwner();
  CPtr<CSubtable> one(target->CreateSubtable(nullptr, false));
  one->GetFilter()->GetBitset().SetBit(bit, true);
  one->GetFilter()->ResetIndex();
  if (untick) {
    manager->RunMessage(qrl::msg::kRemoveItems, this, &answer, Whole(target), Whole(one.Get()), 0, 0);
    qrl::CQuorlanFindSettlementUtility* tool = Tool();
    CLayerView* view = tool ? tool->GetSettlementsView() : nullptr;
    if (view && view->GetSublayers().IsExist())
      for (uint32_t i = 0; i < view->GetSublayers()->GetCount(); ++i)
        if (CLayerView* sub = view->GetSublayers()->GetAt(i); sub && sub->GetLayer())
          manager->RunMessage(qrl::msg::kRemoveItems, this, &answer, Whole(sub->GetLayer()), Whole(one.Get()), 0, 0);
  } else {
    manager->RunMessage(qrl::msg::kAppendItems, this, &answer, Whole(target), Whole(one.Get()), 0, 0);
  }
  // The layer lets go of the temporary subtable before the last reference here is released, and
  // only after the manager has been given it.
  target->RemoveSubtable(one.Get());
  one.Remove();
  m_Busy = busy;
}

// Double tap and Enter both come here and show the settlement on the map. The array keeps it
// referenced during the call, and the two ones ask for a redraw and for showing the whole
// selection, in the order used by the object search.
void CQuorlanFindSettlementWnd::OnListActivate(NMHDR* header, LRESULT* result) {
  Handled(result, false);
  GRID_NOTIFY* nm = Notice(header);
  CAnyObject* settlement = nm ? GetSettlement(nm->iRow) : nullptr;
  qrl::CQuorlanFindSettlementUtility* tool = Tool();
  if (!settlement || !tool) return;
  Handled(result, true);
  CPtr<CAnyPtrArray> objects(new CAnyPtrArray);
  objects->DoAppend(settlement);
  int64_t answer = 0;
  tool->RunMessage(qrl::msg::kRunMapper, this, &answer, Whole(objects.Get()), 1, 1);
  objects.Remove();
}

// --- typing ---

void CQuorlanFindSettlementWnd::OnNameChanged() {
  // Ignores changes made by SetEditText, and typing while no index is bound.
  if (m_Busy || !m_NameIndex) return;
  m_NameEdit.GetTitle(m_Text);
  const int32_t language = CAnyObject::GetLangID();
  const int32_t input = gnxsys::CLocale::GetInputLanguage();
  if (language != input) {
    // The keys were typed in another layout: the text is read in the map's language.
    std::u16string text(m_Text.GetBuffer() ? m_Text.GetBuffer() : u"");
    for (char16_t& c : text) gnxsys::CLocale::TranslateChar(&c, input, language);
    m_Text = text.c_str();
    // Switched so that the next keys arrive in the right language and need no translation.
    gnxsys::CLocale::SetInputLanguage(language);
    // Replacing the text moves the caret, so the selection is read before and put back after;
    // otherwise the next letter would land in the wrong place.
    int32_t start = 0, end = 0;
    m_NameEdit.GetSelection(&start, &end);
    SetEditText(text.c_str());
    m_NameEdit.SetSelection(start, end);
  }
  // Only the search key is trimmed. The field keeps its spaces, so a name of several words can be
  // typed.
  m_Text.TrimLeft();
  m_Text.TrimRight();
  const int32_t row = FindSettlementRow(m_NameIndex.Get(), static_cast<uint32_t>(RowCount()), m_Text);
  // The text sorts after the last name: the present selection stays.
  if (row < 0) return;
  m_CachedSettlement = m_NameIndex->GetInstance(static_cast<uint32_t>(row));
  m_CachedRow = row;
  m_List.EnsureVisible(row, 1);
  // Selected as kCauseFollow, which tells OnSelChanged to leave the typed text alone.
  m_List.SelectRow(row, true, kCauseFollow, true);
  m_List.Refresh(true, static_cast<CRect*>(nullptr));
}

void CQuorlanFindSettlementWnd::OnNameSetFocus() {
  // The tap that gives the focus also places the caret, which would undo a selection made at once;
  // so it is made a little later.
  if (IsValidWindow()) ::SetTimer(GetHandle(), kSelectTimer, kSelectDelay, nullptr);
}

void CQuorlanFindSettlementWnd::OnSelectTimer(WPARAM id) {
  // WM_TIMER messages with other ids are not meant for this handler.
  if (id != kSelectTimer) return;
  ::KillTimer(GetHandle(), kSelectTimer);
  // From 0 to -1 selects the entire text, so typing replaces the old name.
  m_NameEdit.SetSelection(0, -1);
}

// Finds the sublayers that match a settlement's type by name. The output is cleared first, so it
// holds nothing left over when the answer is false.
bool CQuorlanFindSettlementWnd::GetKindSublayers(CLayerView* view, CSettlement* settlement,
                                                 CPtrArray<CLayerView>* out) {
  if (!out) return false;
  out->Clear();
  if (!view || !settlement) return false;
  // A type can match several sublayers: when both names exist, both views are returned in this
  // order. The null at the end stops the loop below.
  static const char16_t* const kCities[] = {u"city", u"admincenter", nullptr};
  static const char16_t* const kUrban[] = {u"urban", nullptr};
  static const char16_t* const kVillages[] = {u"village", nullptr};
  const char16_t* const* names = nullptr;
  switch (settlement->GetType()) {
    case 41100000:
    case 41100001: names = kCities; break;
    case 41200000: names = kUrban; break;
    case 42100000: names = kVillages; break;
    // For other types names stays null, the loop does not run and the answer is false.
    default: break;
  }
  for (; names && *names; ++names)
    if (CLayerView* sublayer = view->FindSublayer(*names, false)) out->Append(sublayer);
  return out->GetCount() > 0;
}

// Returns the first row whose name does not sort before the text, or -1 when there is none, no key
// field or no rows. The row need not begin with the text: it is where the text would be inserted.
int32_t CQuorlanFindSettlementWnd::FindSettlementRow(CBTreeIndex* index, uint32_t count, const CString& text,
                                                    uint32_t* probes) {
  CField* field = index ? index->GetKeyField() : nullptr;
  if (!field || count == 0) return -1;
  // The keys are compared as the index files them (its field's comparison, without
  // regard to case), so the halving agrees with the index's order whatever the case.
  CStringTable key(text);
  uint32_t low = 0, high = count;
  while (low < high) {
    // Written this way because low + high could overflow for large counts.
    const uint32_t mid = low + (high - low) / 2;
    if (probes) ++*probes;
    CAnyObject* entry = index->GetInstance(mid);
    // A positive result means the entry sorts before the text. An entry that cannot be fetched is
    // treated as not before it, so the search still ends.
    if (entry && field->CompareField(entry, &key) > 0)
      low = mid + 1;
    else
      high = mid;
  }
  return low < count ? static_cast<int32_t>(low) : -1;
}

}  // namespace gnx

namespace qrl {

CQuorlanFindSettlementUtility::CQuorlanFindSettlementUtility() {
  SetStyle(0);
  // The window finds its tool by casting its owner, so without this it would have neither a layer
  // view nor a manager.
  m_Window.SetOwner(this);
}

CQuorlanFindSettlementUtility::~CQuorlanFindSettlementUtility() { m_SettlementsView.Remove(); }

void CQuorlanFindSettlementUtility::SaveState(gnx::CStream* stream) { m_Window.SaveState(stream); }

void CQuorlanFindSettlementUtility::LoadState(gnx::CStream* stream) { m_Window.LoadState(stream); }

bool CQuorlanFindSettlementUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(kStrSettlementSearch);
  return true;
}

bool CQuorlanFindSettlementUtility::GetDescription(gnx::CString& text) {
  text = LoadProgramString(kStrSettlements);
  return true;
}

// The layer itself comes first, then its sublayers. The query manager keeps a set per layer, so
// clearing or counting the settlements has to visit each of them. Empty while no view is set.
std::vector<gnx::CTable*> CQuorlanFindSettlementUtility::KindLayers() {
  std::vector<gnx::CTable*> layers;
  if (!m_SettlementsView) return layers;
  if (gnx::CTable* layer = m_SettlementsView->GetLayer()) layers.push_back(layer);
  if (m_SettlementsView->GetSublayers().IsExist())
    for (uint32_t i = 0; i < m_SettlementsView->GetSublayers()->GetCount(); ++i)
      if (gnx::CLayerView* sub = m_SettlementsView->GetSublayers()->GetAt(i); sub && sub->GetLayer())
        layers.push_back(sub->GetLayer());
  return layers;
}

namespace {

CQueryUtility* ManagerOf(gnx::CAnyUtility* tool) {
  int64_t result = 0;
  gnx::CAnyUtility* owner = tool->GetOwner();
  // The tool is given as the sender, so the object search answers this itself and does not hand it
  // back down to the tool while that is the active one.
  if (!owner || !owner->RunMessage(msg::kGetUtility, tool, &result, search::Whole(u"CQueryUtility"))) return nullptr;
  return dynamic_cast<CQueryUtility*>(search::PointerParam<gnx::CAnyUtility>(result));
}

}  // namespace

bool CQuorlanFindSettlementUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (command && command->GetCommandId() == kCmdUnselectAll) {
    if (CQueryUtility* manager = ManagerOf(this)) {
      // Clears the sets of the kinds not shown as well, so no settlement stays selected out of
      // sight.
      for (gnx::CTable* layer : KindLayers()) manager->ClearSet(layer);
      // The list keeps its own copy of the ticks, which has to be dropped after the sets are
      // cleared.
      m_Window.RefreshChecks();
    }
    return true;
  }
  return CQuorlanUtility::OnCommand(command, object);
}

bool CQuorlanFindSettlementUtility::OnUpdateCommand(CQuorlanCommand* command) {
  if (CQuorlanUtility::OnUpdateCommand(command)) return true;
  if (!command || command->GetCommandId() != kCmdUnselectAll) return false;
  // Stays false without a manager, so the command is then disabled.
  bool enabled = false;
  if (CQueryUtility* manager = ManagerOf(this))
    for (gnx::CTable* layer : KindLayers())
      if ((enabled = manager->GetCount(layer) != 0)) break;
  command->SetEnabled(enabled);
  command->SetChecked(false);
  return true;
}

bool CQuorlanFindSettlementUtility::DoMessage(gnx::CMessage* message) {
  // Sent by the object search when the manager reports a changed selection.
  if (message->IsName(msg::kRefresh)) {
    m_Window.RefreshChecks();
    return true;
  }
  if (message->IsName(msg::kGetType)) {
    message->SetResult(2);
    return true;
  }
  if (message->IsName(msg::kGetSipBtn)) {
    message->SetResult(1);
    return true;
  }
  // Answered with true in either case. When there is no settlement the result is left unset, so
  // the asker has to look at the result and not only at the return value.
  if (message->IsName(msg::kGetCurSel)) {
    // Nothing while no kind is bound or the saved row is past the list.
    if (m_Window.GetKindIndex() >= 0 && m_Window.GetSelRow() >= 0)
      if (gnx::CAnyObject* settlement = m_Window.GetSettlement(m_Window.GetSelRow()))
        message->SetResult(search::Whole(settlement));
    return true;
  }
  return CQuorlanUtility::DoMessage(message);
}

}  // namespace qrl
