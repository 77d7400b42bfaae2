// The selected-objects list: its window (the tree grid of sets and records, taps,
// double taps and deletion) and its tool (commands, state, what the manager calls).
#include "selection/select_list_utility.h"

#include <algorithm>

#include "gnx/class.h"
#include "gnx/message.h"
#include "gnx/subtable.h"
#include "gnxgeo/geo_type.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/object_view.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/rect.h"
#include "platform/scroll_bar.h"
#include "query_internal.h"
#include "selection/query_utility.h"
#include "shell/container_frame.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"
#include "shell/tool_messages.h"
#include "shell/window_background.h"

namespace gnx {

namespace {

using qrl::selection::IsOf;
using qrl::selection::Whole;

constexpr UINT kKeyDown = NM_KEYDOWN;
constexpr UINT kGetDispInfo = LVN_GETDISPINFOW;
// Notice codes are unsigned, so a negative one has to be cast before it can match: -3 becomes
// 0xFFFFFFFD.
constexpr UINT kDoubleTap = static_cast<UINT>(-3);
constexpr UINT kSelChanged = static_cast<UINT>(-101);
constexpr UINT kCellDraw = GRIDN_PREPAINT;
constexpr auto kColumnAlignment = static_cast<CFont::TAlignment>(9);
constexpr auto kHeaderAlignment = static_cast<CFont::TAlignment>(33);
constexpr int32_t kFontHeight = 8;
// The layer icon: 16 x 16 on screens below 130 dots per inch, else 24 x 24.
constexpr int32_t kSmallIcon = qrl::kBmpLayerSmall, kLargeIcon = qrl::kBmpLayerLarge, kLargeIconDpi = 130;
// The cause of a row the window marks itself after a deletion.
constexpr uint32_t kCauseFollow = 2;
constexpr const char16_t* kUnknown = u"Unknown";

// The cast is unchecked and holds only for a header that opens a GRID_NOTIFY. A null header stays
// null, which is why the handlers test the result before they use it.
GRID_NOTIFY* Notice(NMHDR* header) { return reinterpret_cast<GRID_NOTIFY*>(header); }

// Compares addresses, not contents. A null object is answered at once, because the arrays searched
// may themselves hold null entries and would otherwise seem to contain it.
bool Holds(CAnyPtrArray& objects, CAnyObject* object) {
  if (!object) return false;
  for (uint32_t i = 0; i < objects.GetCount(); ++i)
    if (objects.DoGetInstance(i) == object) return true;
  return false;
}

}  // namespace

// A notice is matched by its code and by the child identifier together, so these entries work only
// while OnCreate gives the grid the identifier kGridID.
GNX_BEGIN_MESSAGE_MAP(CSelectListUtilityWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_NOTIFY(kKeyDown, kGridID, OnGridKeyDown)
  GNX_ON_NOTIFY(kGetDispInfo, kGridID, OnGridGetDispInfo)
  GNX_ON_NOTIFY(kDoubleTap, kGridID, OnGridDblClick)
  GNX_ON_NOTIFY(kSelChanged, kGridID, OnGridSelChanged)
  GNX_ON_NOTIFY(kCellDraw, kGridID, OnGridCellDraw)
GNX_END_MESSAGE_MAP()

CSelectListUtilityWnd::CSelectListUtilityWnd() : m_Grid(0, 0, false, false) {}

CSelectListUtilityWnd::~CSelectListUtilityWnd() = default;

// Answers kOwnerToolCode with the owner's address as a whole number and stops there. Any other
// code goes on to the base window.
bool CSelectListUtilityWnd::DoMessage(CMessage* message) {
  if (message->GetCode() == kOwnerToolCode) {
    message->SetResult(Whole(GetOwner()));
    return true;
  }
  return CWindow::DoMessage(message);
}

// --- creation and layout ---

LRESULT CSelectListUtilityWnd::OnCreate(LPARAM createStruct) {
  // Has to come before the icon is chosen below, since that choice reads g_ScreenDpiX.
  CacheScreenDpi();
  m_Collapsed.Clear();
  m_Grid.Create(nullptr, this, kGridID);
  TGridColor colours;
  // The current colours are read first so that only the background changes and the others are
  // written back as they were.
  m_Grid.GetGridColor(colours);
  colours.BackgroundColor = colours.CellBackColor;
  m_Grid.SetGridColor(colours);
  m_Grid.SetGridLines(false);
  m_Grid.SetColHeader(false);
  m_Grid.SetRowHeader(false);
  m_Grid.SetColumnCount(1);
  m_Grid.SetColumnAlignment(0, kColumnAlignment);
  m_Grid.EnableSelection(true);
  m_Grid.SetListMode(true);
  m_Grid.SetFittingColumn(0);
  m_Grid.SetTreeGrid(true);
  m_Grid.AutoSizeColumns();
  m_Grid.SetTransparentBitmaps(true, 0xFFFFFF);
  m_Grid.GetMemoryFont()->SetHeight(kFontHeight);
  // At 129 dots per inch the small icon is loaded, at 130 the large one. The icon is a member
  // because OnGridGetDispInfo later hands its address to the grid.
  m_Icon.Create(static_cast<uint32_t>(qrl::GetResourceInstance()),
                g_ScreenDpiX < kLargeIconDpi ? kSmallIcon : kLargeIcon);
  // Comes last, when the grid has its one column and its tree mode. A new window has no marks to
  // carry over, hence true.
  Fill(true);
  return CWindow::OnCreate(createStruct);
}

void CSelectListUtilityWnd::OnDestroy() {
  // The grid's column cells are on the ordinary heap, and this window lives in its
  // tool in the kernel heap, whose end runs no destructor: they go with the window.
  m_Grid.SetColumnCount(0);
  CWindow::OnDestroy();
}

void CSelectListUtilityWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  const auto width = static_cast<int32_t>(cx), height = static_cast<int32_t>(cy);
  // A width or height of 0 is passed over, and so is a size that arrives before the grid exists.
  // Where ScaleX(2) is 2 and ScaleX(4) is 4, a window 100 wide gives the grid 96, starting at 2.
  if (width >= 1 && height >= 1 && m_Grid.IsValidWindow()) {
    m_Grid.Move(ScaleX(2), ScaleY(2), width - ScaleX(4), height - ScaleY(4), true);
    m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
  }
  CWindow::OnSize(type, cx, cy);
}

bool CSelectListUtilityWnd::OnEraseBkgnd(CCanvas* canvas) {
  qrl::FillBackground(this, canvas, kBackgroundColor);
  // True tells the system that the background is already painted, so that it is not erased a
  // second time.
  return true;
}

// --- sets and rows ---

uint32_t CSelectListUtilityWnd::RecordCount(CAnyObject* set) {
  // A table counts its records, a filter the bits set in it. Anything else, null included, counts
  // as 0 and so gets no rows in BuildRows.
  if (auto* table = dynamic_cast<CTable*>(set)) return table->GetCount();
  if (auto* filter = dynamic_cast<CFilter*>(set)) return filter->GetBitsetReadOnly().GetOneCount();
  return 0;
}

// The index counts within the set, from 0. An index past the end gives null, as does an object
// that is neither a table nor a collection.
CAnyObject* CSelectListUtilityWnd::RecordAt(CAnyObject* set, uint32_t i) {
  if (auto* table = dynamic_cast<CTable*>(set)) return i < table->GetCount() ? table->GetRecord(i) : nullptr;
  if (auto* collection = dynamic_cast<CAnyCollection*>(set))
    return i < collection->GetCount() ? collection->DoGetInstance(i) : nullptr;
  return nullptr;
}

void CSelectListUtilityWnd::Fill(bool rebuild) {
  if (!IsValidWindow()) return;
  // GetAllSets appends to what it is given, so the old pairs must go first. Without a manager the
  // list stays empty and the rebuild takes all rows away.
  m_Sets.Clear();
  if (m_Manager) m_Manager->GetAllSets(&m_Sets);
  BuildRows(rebuild);
  // AddSetRows takes this number as the row of its new header, so it has to match the rows just
  // built from the same m_Sets.
  m_RowCount = CountRows();
}

// m_Sets is a flat run of pairs, the key at an even index and its set right after it. A set with
// records takes one header row besides them, an empty one takes none: sets of 3, 0 and 2 records
// give 4 + 0 + 3 = 7 rows.
uint32_t CSelectListUtilityWnd::CountRows() {
  uint32_t rows = 0;
  for (uint32_t i = 0; i + 1 < m_Sets.GetCount(); i += 2)
    if (const uint32_t n = RecordCount(m_Sets.DoGetInstance(i + 1)); n > 0) rows += n + 1;
  return rows;
}

// The key is compared by address and not followed, so a row parameter whose object may be gone can
// still be asked about. If a key stood twice, the first pair would answer.
CAnyObject* CSelectListUtilityWnd::FindRowSet(CAnyObject* key) {
  if (!key) return nullptr;
  for (uint32_t i = 0; i + 1 < m_Sets.GetCount(); i += 2)
    if (m_Sets.DoGetInstance(i) == key) return m_Sets.DoGetInstance(i + 1);
  return nullptr;
}

// A header row gives its key, a record row gives the record. Null comes back for a row out of
// range, a key no longer in m_Sets or a record index past the end of its set.
CAnyObject* CSelectListUtilityWnd::GetRowObject(int32_t row) {
  if (row < 0 || row >= m_Grid.GetRowCount()) return nullptr;
  const int32_t parent = m_Grid.GetRowParent(row);
  const int32_t header = parent < 0 ? row : parent;
  // A header's parameter is only trusted while the sets still hold it: a key dropped
  // from the selection may be gone.
  auto* key = static_cast<CAnyObject*>(m_Grid.GetRowParam(header));
  CAnyObject* set = FindRowSet(key);
  if (!set) return nullptr;
  if (parent < 0) return key;
  // The record's place follows from its distance to the header: with the header at row 4, row 6 is
  // record 6 - 4 - 1 = 1, the second.
  return RecordAt(set, static_cast<uint32_t>(row - parent - 1));
}

// The reference is to m_Text, which the next call overwrites. A caller that needs two texts at
// once must copy the first.
const CString& CSelectListUtilityWnd::GetRowText(int32_t row) {
  m_Text = kUnknown;
  CAnyObject* object = GetRowObject(row);
  if (!object || !object->GetClass()) return m_Text;
  CString text;
  auto* table = dynamic_cast<CTable*>(object);
  // A layer goes by the alias of its view. With no view the text stays empty here, and the table's
  // name is tried below.
  if (IsOf(object, u"CLayer") && table) {
    if (CLayerView* view = m_Manager ? m_Manager->FindLayerView(table) : nullptr) view->GetAlias(text, -1);
  } else {
    object->GetInscription(text);
  }
  // An empty alias or inscription names nothing: a table is then shown by its name.
  if (text.GetLength() == 0 && table && IsOf(object, u"CTable")) text = *table->GetName();
  if (text.GetLength() > 0) m_Text = text;
  return m_Text;
}

// Leaves the rows in ascending order, which DeleteMarkedRows relies on: it takes the first entry
// as the topmost marked row and works from the last one upwards.
void CSelectListUtilityWnd::MarkedRows(CVector<int32_t>& rows) {
  m_Grid.GetSelectedRows(rows);
  // By place, not by the order of marking: a group's rows are then taken together.
  if (rows.GetCount() > 1) std::sort(&rows[0], &rows[0] + rows.GetCount());
}

void CSelectListUtilityWnd::BuildRows(bool rebuild) {
  CWaitCursor wait;
  const bool window = m_Grid.IsValidWindow();
  const bool hadRows = m_Grid.GetRowCount() > 0;
  bool atEnd = false;
  int32_t oldPosition = 0;
  // The place must be read while the old rows still stand. An end seen earlier by AddSetRows
  // counts too, and that note is used up by this one rebuild.
  if (window) {
    oldPosition = m_Grid.GetScrollPos32(SB_VERT, false);
    atEnd = IsAtEnd() || m_EndBeforeAdd;
  }
  m_EndBeforeAdd = false;

  // What was marked, as objects: the rows move with the rebuild. Held counted, so a
  // record read again is the same object.
  CAnyPtrArray marked;
  if (!rebuild) {
    // m_Sets is already new at this point while the grid still has its old rows, so GetRowObject
    // could give the wrong record. m_Shown still lists the objects row by row as they were last
    // shown.
    CVector<int32_t> rows;
    m_Grid.GetSelectedRows(rows);
    for (uint32_t i = 0; i < rows.GetCount(); ++i)
      if (rows[i] >= 0 && static_cast<uint32_t>(rows[i]) < m_Shown.GetCount())
        if (CAnyObject* object = m_Shown.DoGetInstance(static_cast<uint32_t>(rows[i]))) marked.DoAppend(object);
  }

  m_Collapsed.Clear();
  for (int32_t r = 0; r < m_Grid.GetRowCount(); ++r) {
    const TRowInfo* info = m_Grid.GetRowInfo(r);
    // Only headers carry a collapsed state worth keeping. It is remembered by set, since row
    // numbers shift; a header whose key has left m_Sets finds no set and is forgotten.
    if (!info || info->m_Parent >= 0 || !info->m_Collapsed) continue;
    if (CAnyObject* set = FindRowSet(static_cast<CAnyObject*>(info->m_Param))) m_Collapsed.DoAppend(set);
  }

  // The count goes down to zero before the new one is set, so that no old row is carried over into
  // the new layout.
  m_Grid.SetRowCount(0);
  m_Grid.SetRowCount(static_cast<int32_t>(CountRows()));
  m_Grid.SetTreeGrid(true);
  const int32_t count = m_Grid.GetRowCount();
  m_Shown.Clear();
  // The header row of the set in hand. It moves on by the record count plus one: sets of 3 and 2
  // records have their headers at rows 0 and 4.
  int32_t r = 0;
  for (uint32_t i = 0; i + 1 < m_Sets.GetCount(); i += 2) {
    CAnyObject* key = m_Sets.DoGetInstance(i);
    CAnyObject* set = m_Sets.DoGetInstance(i + 1);
    const auto n = static_cast<int32_t>(RecordCount(set));
    if (n > 0) m_Shown.DoAppend(key);
    for (int32_t k = 1; k <= n; ++k) {
      m_Grid.SetRowParent(r + k, r, false);
      // A record that cannot be read is appended as null rather than left out, because an index in
      // m_Shown has to equal the row number.
      m_Shown.DoAppend(RecordAt(set, static_cast<uint32_t>(k - 1)));
    }
    // An empty set does not move r on, so a key it writes here is overwritten by the next set that
    // has records. After the last rows r equals count, and the test keeps an empty set at the end
    // from writing past them.
    if (r < count) {
      m_Grid.SetRowParam(r, key);
      if (n > 0 && Holds(marked, key)) m_Grid.SelectRow(r, false, 0, false);
      for (int32_t k = 1; k <= n && marked.GetCount() > 0; ++k)
        if (Holds(marked, RecordAt(set, static_cast<uint32_t>(k - 1)))) m_Grid.SelectRow(r + k, false, 0, false);
    }
    if (n > 0) r += n + 1;
  }

  // Rows added below the view leave its last row where it was, yet a list at its end
  // is to follow the end: the place is set whenever the rows were there before.
  if (window && hadRows && count > 0) {
    // The bars are brought up to date before the range is read, or nMax would still describe the
    // rows from before.
    m_Grid.ResetScrollBars();
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE;
    ::GetScrollInfo(m_Grid.GetHandle(), SB_VERT, &info);
    m_Grid.SetScrollPos32(SB_VERT, atEnd ? info.nMax : oldPosition, true);
  }

  // Collapsing comes after the parents, marks and scroll place are set. Headers are matched
  // through their sets, the same way they were collected above.
  for (int32_t row = 0; row < count && m_Collapsed.GetCount() > 0; ++row)
    if (m_Grid.GetRowParent(row) < 0 && Holds(m_Collapsed, FindRowSet(static_cast<CAnyObject*>(m_Grid.GetRowParam(row)))))
      m_Grid.CollapseRow(row);
  m_Collapsed.Clear();
  m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

// With a range up to 99 and a page of 10, position 90 is the end (100 > 99) and 89 is not. A page
// of 0 counts as 1. No window or no scroll data also counts as the end, so a fresh list follows
// its last row.
bool CSelectListUtilityWnd::IsAtEnd() {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  if (!m_Grid.IsValidWindow() || !::GetScrollInfo(m_Grid.GetHandle(), SB_VERT, &info)) return true;
  // The bar stops a page short of its maximum: that is its end.
  return info.nPos + std::max<int32_t>(static_cast<int32_t>(info.nPage), 1) > info.nMax;
}

// Adds one set below the existing rows without a rebuild, so marks and collapsed headers are left
// alone. The header is added even when the filter is null or empty; the next BuildRows gives such
// a set no row.
void CSelectListUtilityWnd::AddSetRows(CAnyObject* key, CFilter* filter) {
  // Noted before the grid grows: once rows stand below the view, IsAtEnd would say no, and the
  // following BuildRows would not scroll to the new end.
  if (m_Grid.GetRowCount() > 0 && IsAtEnd()) m_EndBeforeAdd = true;
  m_Sets.DoAppend(key);
  m_Sets.DoAppend(filter);
  // The old row count is the new header's row. With 7 rows and a filter of 2 records, the header
  // is row 7, the records are rows 8 and 9, and the count becomes 10.
  const auto first = static_cast<int32_t>(m_RowCount);
  m_RowCount += RecordCount(filter) + 1;
  m_Grid.SetRowCount(static_cast<int32_t>(m_RowCount));
  m_Grid.SetRowParam(first, key);
  for (auto row = first + 1; row < static_cast<int32_t>(m_RowCount); ++row) m_Grid.SetRowParent(row, first, false);
  while (m_Shown.GetCount() > static_cast<uint32_t>(first)) m_Shown.DoDelete(m_Shown.GetCount() - 1);
  while (m_Shown.GetCount() < static_cast<uint32_t>(first)) m_Shown.DoAppend(nullptr);
  // m_Shown has just been cut or padded with nulls to exactly first entries, so the key lands at
  // the index of its own row.
  m_Shown.DoAppend(key);
  for (uint32_t i = 0; i < RecordCount(filter); ++i) m_Shown.DoAppend(RecordAt(filter, i));
}

// --- deletion ---

void CSelectListUtilityWnd::Flush(CTable* table, CFilter* filter) {
  // Takes out all the records gathered for one table in a single call, which means one list
  // rebuild and one notice instead of one for each record. With nothing gathered, neither happens.
  if (!m_Manager || !table || !filter || filter->GetBitsetReadOnly().GetOneCount() == 0) return;
  // Created with true, the subtable joins the table's own subtables, so it has to be taken off
  // again once the removal is done.
  CPtr<CSubtable> items(table->CreateSubtable(filter, true));
  m_Manager->RemoveSelItems(table, items.Get());
  table->RemoveSubtable(items.Get());
  items.Remove();
}

void CSelectListUtilityWnd::RemoveWholeSet(CAnyObject* key) {
  // A set keyed by a filter has no table to name it by: it stays.
  auto* table = dynamic_cast<CTable*>(key);
  if (!m_Manager || !table) return;
  // The set is passed as its own list of items to remove. This works because RemoveSelItems copies
  // the items before it touches the set.
  if (CSubtable* set = m_Manager->FindSet(table)) m_Manager->RemoveSelItems(table, set);
}

// Walks the marked rows from the bottom up and gathers records in a filter until the table
// changes. With headers at rows 0 and 4 and rows 1, 2 and 5 marked, row 5 is gathered first, row 2
// makes its table's records go, and rows 2 and 1 go together after the loop.
void CSelectListUtilityWnd::DeleteMarkedRows() {
  CVector<int32_t> rows;
  MarkedRows(rows);
  if (rows.GetCount() == 0) return;
  // The table a row belongs to: a header's key, a record's header's key.
  auto tableOf = [this](int32_t row) {
    const int32_t parent = m_Grid.GetRowParent(row);
    return dynamic_cast<CTable*>(GetRowObject(parent < 0 ? row : parent));
  };
  auto newFilter = [](CTable* table) { return CPtr<CFilter>(table ? table->CreateFilter(false) : nullptr); };
  CPtr<CTable> current(tableOf(rows[rows.GetCount() - 1]));
  CPtr<CFilter> filter = newFilter(current.Get());
  // Kept now because rows is empty by the time the walk ends, and the mark afterwards is to return
  // to this place.
  const int32_t first = rows[0];
  // Each pass unmarks one row (quietly: a notifying unmark lets the grid's list mode
  // mark the focus row again), and no pass can be needed more often than there are
  // rows: the walk ends.
  for (int32_t passes = m_Grid.GetRowCount(); rows.GetCount() > 0 && passes-- > 0;) {
    const int32_t row = rows[rows.GetCount() - 1];
    const int32_t parent = m_Grid.GetRowParent(row);
    // Every row taken is unmarked first, so the walk ends whatever the removal does.
    if (parent < 0) {
      // A header: its key's whole set goes, a layer's or a table's alike.
      CPtr<CAnyObject> key(GetRowObject(row));
      m_Grid.UnselectRow(row, true, false);
      // Records gathered from the header's own table need no removal of their own, as the whole
      // set goes next. Those of another table must go out now, because the filter is replaced
      // below.
      if (key.Get() != current.Get()) Flush(current.Get(), filter.Get());
      RemoveWholeSet(key.Get());
      current = dynamic_cast<CTable*>(key.Get());
      filter = newFilter(current.Get());
    } else {
      CTable* table = tableOf(row);
      if (table != current.Get()) {
        Flush(current.Get(), filter.Get());
        current = table;
        filter = newFilter(table);
      }
      CAnyObject* record = GetRowObject(row);
      // Records under a filter's header have no table and therefore no filter to gather them in:
      // they are unmarked but stay in the list.
      if (record && filter) filter->DoAppend(record);
      m_Grid.UnselectRow(row, true, false);
    }
    // A removal rebuilds the list and moves the marks with their objects, so row numbers read
    // before it no longer hold.
    MarkedRows(rows);
  }
  Flush(current.Get(), filter.Get());
  filter.Remove();
  current.Remove();
  const int32_t last = m_Grid.GetRowCount() - 1;
  // The mark goes to the topmost deleted place or, if the list is now shorter, to its last row:
  // with first at 6 and three rows left, row 2 is marked.
  if (last >= 0) m_Grid.SelectRow(std::min(first, last), false, kCauseFollow, true);
  if (m_Grid.GetRowCount() == 0) SendToOwner(qrl::msg::kSetCurrentObject, m_Manager, 0);
}

// --- the grid's notices ---

void CSelectListUtilityWnd::SendToOwner(const char16_t* name, CAnyObject* sender, int64_t p1, int64_t p2, int64_t p3) {
  // The answer is dropped, so this suits messages that only tell the owner something. Without an
  // owner nothing is sent.
  int64_t result = 0;
  if (CAnyObject* owner = GetOwner()) owner->RunMessage(name, sender, &result, p1, p2, p3);
}

void CSelectListUtilityWnd::OnGridKeyDown(NMHDR* header, LRESULT* result) {
  if (result) *result = 0;
  GRID_NOTIFY* nm = Notice(header);
  if (!nm || nm->lParam != kDeleteKey || m_Grid.GetRowCount() == 0 || m_Grid.GetSelectedCount() == 0) return;
  DeleteMarkedRows();
}

void CSelectListUtilityWnd::OnGridGetDispInfo(NMHDR* header, LRESULT* result) {
  if (result) *result = 0;
  GRID_NOTIFY* nm = Notice(header);
  if (!nm || nm->iRow < 0 || nm->iColumn < 0) return;
  if (nm->mask & GNF_TEXT) {
    if (nm->iColumn != 0) return;
    // The grid gets a pointer into m_Text, not a copy; it holds until the next GetRowText. The
    // text has to be in a member, since a local string would be gone when this handler returns.
    nm->pszText = const_cast<char16_t*>(GetRowText(nm->iRow).GetBuffer());
    if (result) *result = 1;
    return;
  }
  // The grid asks for an image twice: by index into its list (it has none), then as a
  // bitmap of the owner's, which is where the icon goes.
  if (!(nm->mask & GNF_BITMAP) || nm->iColumn != 0) return;
  CAnyObject* object = GetRowObject(nm->iRow);
  // An object that has a class gets the icon only if it is a layer, so records and plain tables
  // show text alone.
  if (!object || (object->GetClass() && !IsOf(object, u"CLayer"))) return;
  nm->iImage = reinterpret_cast<intptr_t>(&m_Icon);
  if (result) *result = 1;
}

void CSelectListUtilityWnd::OnGridCellDraw(NMHDR* header, LRESULT* result) {
  if (result) *result = 0;
  GRID_NOTIFY* nm = Notice(header);
  if (!nm || m_Grid.GetRowParent(nm->iRow) >= 0 || nm->iRow < 0 || nm->iRow >= m_Grid.GetRowCount()) return;
  // The header canvas is prepared once and kept for the window's life.
  if (!m_HeaderCanvas.GetFont()->GetBold()) {
    // The bold flag doubles as the sign that the canvas is ready. Only the first header drawn
    // takes over the grid's own canvas, which arrives in lParam; later ones skip this block.
    if (auto* canvas = reinterpret_cast<CCanvas*>(nm->lParam)) m_HeaderCanvas.ApplyCanvas(canvas, false);
    CFont* font = m_HeaderCanvas.GetFont();
    font->SetBold(true);
    font->SetUnderlined(true);
    font->SetAlignment(kHeaderAlignment);
  }
  // The same field that brought the grid's canvas carries the header's canvas back, and the result
  // 1 says that it was changed.
  nm->lParam = reinterpret_cast<intptr_t>(&m_HeaderCanvas);
  if (result) *result = 1;
}

void CSelectListUtilityWnd::OnGridSelChanged(NMHDR* header, LRESULT* result) {
  if (result) *result = 1;
  GRID_NOTIFY* nm = Notice(header);
  if (!nm || nm->iRow < 0 || nm->iColumn < 0) return;
  CAnyObject* object = GetRowObject(nm->iRow);
  if (object && !IsOf(object, u"CLayer")) {
    // The message carries only a bare address, so the counted pointer has to keep the array alive
    // until the owner has answered.
    CPtr<CAnyPtrArray> objects(new CAnyPtrArray);
    objects->DoAppend(object);
    SendToOwner(qrl::msg::kMakeVisible, this, Whole(objects.Get()));
    objects.Remove();
  }
  // Sent for layers as well, and with 0 when the row leads to no object, so the owner does not
  // keep an earlier current object.
  SendToOwner(qrl::msg::kSetCurrentObject, m_Manager, Whole(object));
}

void CSelectListUtilityWnd::OnGridDblClick(NMHDR* header, LRESULT* result) {
  if (result) *result = 0;
  GRID_NOTIFY* nm = Notice(header);
  // A header (of a layer, a table or a filter) opens nothing.
  if (!nm || m_Grid.GetRowParent(nm->iRow) < 0) return;
  CPtr<CAnyObject> record(GetRowObject(nm->iRow));
  if (!record || IsOf(record.Get(), u"CTable")) return;
  // A record with geometry is sent on its own here, and the general case below then sends it
  // again, inside the table's collection view if there is one.
  if (CGeoType::GetGeoType(record.Get())) {
    CPtr<CAnyPtrArray> objects(new CAnyPtrArray);
    objects->DoAppend(record.Get());
    SendToOwner(qrl::msg::kRunMapper, this, Whole(objects.Get()), 1, 1);
    objects.Remove();
  }
  // Null when the header's key is a filter. No view is looked up then, and the record itself is
  // sent.
  auto* table = dynamic_cast<CTable*>(GetRowObject(m_Grid.GetRowParent(nm->iRow)));
  CCollectionView* view = nullptr;
  CDictionary<CCollectionView>* views = m_Manager ? m_Manager->GetViews() : nullptr;
  if (table && views) {
    const CString name(*table->GetName());
    // Views are kept by table name, so a second double tap in the same table finds the view made
    // for the first. A new one is made only if the table has a layer view to take its tools from.
    view = views->IsExist(name) ? views->GetAt(name) : nullptr;
    if (!view)
      if (CLayerView* layerView = m_Manager->FindLayerView(table)) {
        view = new CCollectionView;
        view->GetTools() = layerView->GetTools();
        views->Append(name, view);
      }
  }
  CPtr<CAnyPtrArray> objects(new CAnyPtrArray);
  if (view) {
    CPtr<CAnyArray> members(new CAnyArray);
    members->DoAppend(record.Get());
    // Replaces whatever the view held from an earlier tap, so it shows just this record.
    view->GetCollection() = members.Get();
    objects->DoAppend(view);
  } else {
    objects->DoAppend(record.Get());
  }
  SendToOwner(qrl::msg::kRunMapper, this, Whole(objects.Get()), 1, 1);
  objects.Remove();
}

}  // namespace gnx

namespace qrl {

using selection::IsOf;
using selection::PointerParam;
using selection::Whole;

namespace {
constexpr uint32_t kNameText = kStrSelectedObjectsTitle;
}  // namespace

// The owner has two parts: messages from the window go to this tool, while the window reads and
// changes the sets by calling the manager directly.
CSelectListUtility::CSelectListUtility(CQueryUtility* owner) {
  SetStyle(0);
  SetOwner(owner);
  m_Wnd.SetOwner(this);
  m_Wnd.SetManager(owner);
}

CSelectListUtility::~CSelectListUtility() = default;

void CSelectListUtility::SaveState(gnx::CStream* stream) { m_Wnd.SaveState(stream); }

void CSelectListUtility::LoadState(gnx::CStream* stream) { m_Wnd.LoadState(stream); }

bool CSelectListUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(kNameText);
  return true;
}

bool CSelectListUtility::GetToolBars(gnx::CAnyArray* bars) { return HandOutToolBar(bars); }

bool CSelectListUtility::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) { return HandOutMenu(commands); }

bool CSelectListUtility::IsActive() { return m_Wnd.IsValidWindow(); }

// Depends on the manager's store and not on the window. A missing manager or a store that does not
// load counts as disabled.
bool CSelectListUtility::IsEnabled() {
  CQueryUtility* manager = GetManager();
  gnx::CAnyArray* store = manager ? manager->LoadStore() : nullptr;
  return store && store->GetCount() > 0;
}

bool CSelectListUtility::GetSettingName(gnx::CString& name) {
  name = u"qrlslutility";
  return true;
}

bool CSelectListUtility::DoDeactivate() {
  if (m_Wnd.IsValidWindow()) m_Wnd.DestroyWindow();
  return true;
}

// Both lists are built anew each time because kSelectedCommand is there only while something is
// selected. A change of the selection therefore reaches the tool bar only through another call.
void CSelectListUtility::CreateCommands() {
  m_ToolBarCommands.Clear();
  for (int32_t id : {kCmdMenu, 0, kMapCommand, kDeleteCommand, 0, kCmdFindObjects, kCmdNotepad})
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  if (CQueryUtility* manager = GetManager()) {
    gnx::CPtrArray<gnx::CAnyObject> selected;
    manager->GatherSelected(&selected);
    if (selected.GetCount() > 0) m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, kSelectedCommand, nullptr));
  }
  for (int32_t id : {kCmdFindRoutes, kCmdGps})
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  m_MenuCommands.Clear();
  AppendApplicationMenu({qrl::kCmdAbout, qrl::kCmdHelp, 0, qrl::kCmdExit});
}

// The manager keeps the current object and this tool asks for it each time. Null means no manager,
// a message nobody handled or no current object.
gnx::CAnyObject* CSelectListUtility::CurrentObject() {
  int64_t result = 0;
  gnx::CAnyUtility* manager = GetOwner();
  if (!manager || !manager->RunMessage(msg::kGetCurrentObject, this, &result)) return nullptr;
  return PointerParam<gnx::CAnyObject>(result);
}

bool CSelectListUtility::DoMessage(gnx::CMessage* message) {
  if (message->IsName(msg::kGetCurSel)) {
    gnx::CAnyObject* current = CurrentObject();
    // For a layer, or with no current object, the result is left as it came, yet the message still
    // counts as handled.
    if (current && !IsOf(current, u"CLayer")) message->SetResult(Whole(current));
    return true;
  }
  return CQuorlanUtility::DoMessage(message);
}

bool CSelectListUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  const int32_t id = command ? command->GetCommandId() : 0;
  if (id == kDeleteCommand) {
    m_Wnd.DeleteMarkedRows();
    // An emptied list can change which commands belong on the bar, since CreateCommands looks at
    // the selection.
    if (m_Wnd.GetGrid()->GetRowCount() == 0) RebuildToolBar();
    return true;
  }
  if (id == kMapCommand) {
    CQueryUtility* manager = GetManager();
    gnx::CAnyObject* current = CurrentObject();
    const int64_t changed = manager && manager->IsSelectionChanged() ? 1 : 0;
    int64_t result = 0;
    if (!manager) return true;
    if (!current) {
      manager->RunMessage(msg::kRunMapper, this, &result, 0, changed, 0);
      return true;
    }
    gnx::CPtr<gnx::CAnyPtrArray> objects(new gnx::CAnyPtrArray);
    if (IsOf(current, u"CLayer")) {
      // A layer is not sent itself: the records of its set are gathered and sent in its place. Any
      // other object goes alone, with a further argument of 1.
      manager->AppendRecords(objects.Get(), manager->FindSet(dynamic_cast<gnx::CTable*>(current)));
      manager->RunMessage(msg::kRunMapper, this, &result, Whole(objects.Get()), changed, 0);
    } else {
      objects->DoAppend(current);
      manager->RunMessage(msg::kRunMapper, this, &result, Whole(objects.Get()), changed, 0, 1);
    }
    objects.Remove();
    return true;
  }
  return CQuorlanUtility::OnCommand(command, object);
}

bool CSelectListUtility::OnUpdateCommand(CQuorlanCommand* command) {
  if (CQuorlanUtility::OnUpdateCommand(command)) return true;
  if (!command || command->GetCommandId() != kDeleteCommand) return false;
  // Deletion works on marked rows, so it needs a visible window with at least one of them.
  command->SetEnabled(m_Wnd.IsValidWindow() && m_Wnd.IsVisible() && m_Wnd.GetGrid()->GetSelectedCount() > 0);
  command->SetChecked(false);
  return true;
}

void CSelectListUtility::Refresh(bool rebuild) {
  Trace(rebuild ? u"Refresh(1) " : u"Refresh(0) ");
  m_Wnd.Fill(rebuild);
}

void CSelectListUtility::AddSet(gnx::CTable* key, gnx::CFilter* filter) {
  Trace(u"AddSet ");
  m_Wnd.AddSetRows(key, filter);
}

void CSelectListUtility::RebuildToolBar() {
  Trace(u"RebuildToolBar ");
  if (!m_Wnd.IsValidWindow()) return;
  // Comes before the frame is looked up, so the commands are current even if the owner gives no
  // frame to show them in.
  CreateCommands();
  int64_t result = 0;
  gnx::CAnyUtility* owner = GetOwner();
  if (!owner || !owner->RunMessage(msg::kGetMainFrame, this, &result) || result == 0) return;
  PointerParam<gnx::CContainerFrame>(result)->ShowUtilityToolBar(this);
}

}  // namespace qrl
