// The administration tool's "Layers" page: the layer views' tree grid and its buttons.
#include "admin/dba_layers_wnd.h"

#include <algorithm>
#include <vector>
#include <iterator>

#include "admin/dba_utility.h"
#include "dba_common.h"
#include "gnx/table.h"
#include "gnx/table_view.h"
#include "gnx/transactor.h"
#include "gnxforms/layout_map.h"
#include "gnxgeo/map_view.h"
#include "gnxsys/exception.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/window_dc.h"
#include "platform/window.h"
#include "shell/program_ids.h"
#include "shell/quorlan_msg_box.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"

namespace gnx {

namespace {

// Fills a tree grid with the layer views of the selected map, a row for each view that can be
// read, and deletes the ones the user marks. A layer row carries a heap-allocated param naming the
// array that holds its view and the index there, so a command goes from row to param to array
// element. These indexes hold only while the arrays stay unchanged, so a deletion is followed by a
// full refill. The refill loses the tree's look, so expanded and selected views, scroll position
// and focus are saved before the deletion and put back afterwards.
constexpr uint32_t kPageColour = 14073525;
constexpr int32_t kFontHeight = 8;
constexpr auto kAlignment = static_cast<CFont::TAlignment>(17);
constexpr TBorderStyle kLabelBorder = static_cast<TBorderStyle>(5);
// The column title ("Name:"), the label ("Attributes") and the delete question.
constexpr uint32_t kNameText = qrl::kStrNameLabel, kAttributesText = qrl::kStrAttributesTab,
                   kDeleteQuestion = qrl::kStrDeleteMarkedLayers;

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CQuorlanLayersWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
GNX_END_MESSAGE_MAP()

CQuorlanLayersWnd::CQuorlanLayersWnd()
    : m_LayerGrid(0, 0, true, true), m_AttrGrid(0, 0, true, true), m_TopLeftCell(-1, -1), m_FocusCell(-1, -1) {}

// The grid keeps the row params as bare pointers, so they are freed here, while the member grid
// still exists.
CQuorlanLayersWnd::~CQuorlanLayersWnd() { RemoveLayerRows(); }

// Null when no owner is set or the owner is another kind of object; ShowLayers then leaves the
// grid empty.
qrl::CQuorlanDBAUtility* CQuorlanLayersWnd::Tool() { return dynamic_cast<qrl::CQuorlanDBAUtility*>(GetOwner()); }

bool CQuorlanLayersWnd::GetSizeInfo(TSizeinfo& info, int32_t index) {
  if (index != kLayerGridID) return CWindow::GetSizeInfo(info, index);
  const HDC dc = ::GetDC(0);
  info.m_Desired.cy = ::GetDeviceCaps(dc, HORZRES) * 2 / 3;
  ::ReleaseDC(0, dc);
  return true;
}

// The map is computed on the first call and shared by later ones, so its sizes keep the screen
// scale of that call. Being static, it stays valid after the return.
const TWinrect* CQuorlanLayersWnd::GetLayoutMap() {
  static TWinrect map[8];
  static bool built = false;
  if (!built) {
    CacheScreenDpi();
    using namespace layout;
    // The closing records carry the spacer id -1, as the page's first maps had them.
    const TWinrect records[8] = {
        Column(Margins(ScaleX(2), ScaleY(2))),
        ToFit(kLayerGridID),
        Fixed(-1, ScaleY(2)),
        Fixed(kAttrLabelID, ScaleY(16)),
        Fixed(-1, ScaleY(1)),
        Rest(kAttrGridID),
        Record(kWinrectGroupEnd, -1),
        Record(0, -1),
    };
    std::copy(std::begin(records), std::end(records), map);
    built = true;
  }
  return map;
}

// Returning -1 makes Windows abandon the window, so a child control that cannot be created fails
// the whole page.
LRESULT CQuorlanLayersWnd::OnCreate(LPARAM createStruct) {
  CacheScreenDpi();
  if (!m_LayerGrid.Create(nullptr, this, kLayerGridID)) return -1;
  dba::SetHeaderColours(m_LayerGrid);
  m_LayerGrid.SetColHeader(true);
  m_LayerGrid.SetRowHeader(false);
  m_LayerGrid.SetColumnCount(1);
  // Row 0 is the column header: a count of 1 means no layers, and loops over layer rows start at
  // 1.
  m_LayerGrid.SetRowCount(1);
  m_LayerGrid.SetColumnText(0, qrl::LoadProgramString(kNameText).GetBuffer());
  m_LayerGrid.SetRowHeight(0, ScaleY(12));
  m_LayerGrid.SetTreeGrid(true);
  m_LayerGrid.SetListMode(true);
  m_LayerGrid.EnableSelection(true);
  m_LayerGrid.SetGridLines(false);
  m_LayerGrid.ShowScrollBar(static_cast<TOrientation>(4), false);
  m_LayerGrid.ShowScrollBar(static_cast<TOrientation>(8), true);
  m_LayerGrid.EnableRowResize(false);
  m_LayerGrid.EnableColResize(false);
  m_LayerGrid.SetFittingColumn(0);
  m_LayerGrid.SetColumnAlignment(0, kAlignment);
  m_LayerGrid.SetColumnType(0, ccAnyType);
  m_LayerGrid.SetEditable(true);
  m_LayerGrid.GetMemoryFont()->SetHeight(kFontHeight);

  if (!m_AttrLabel.Create(nullptr, u"", this, kAttrLabelID, false, kLabelBorder)) return -1;
  if (CFont* font = m_AttrLabel.GetFont()) {
    font->SetHeight(kFontHeight);
    m_AttrLabel.SetFont(font);
  }
  // The same colour that OnEraseBkgnd paints, so the label blends into the page.
  m_AttrLabel.SetBackgroundColor(kPageColour);
  CString label = qrl::LoadProgramString(kAttributesText);
  label += u":";
  m_AttrLabel.SetText(label.GetBuffer());

  if (!m_AttrGrid.Create(nullptr, this, kAttrGridID)) return -1;
  dba::SetHeaderColours(m_AttrGrid);
  m_AttrGrid.SetColHeader(true);
  m_AttrGrid.SetRowHeader(false);
  m_AttrGrid.SetColumnCount(2);
  // The header row alone, so that the two columns show; no attribute rows follow.
  m_AttrGrid.SetRowCount(1);
  m_AttrGrid.SetGridLines(true);
  m_AttrGrid.ShowScrollBar(static_cast<TOrientation>(4), false);
  m_AttrGrid.ShowScrollBar(static_cast<TOrientation>(8), true);
  m_AttrGrid.EnableRowResize(false);
  m_AttrGrid.EnableColResize(false);
  m_AttrGrid.SetFittingColumn(1);
  m_AttrGrid.SetColumnAlignment(0, kAlignment);
  m_AttrGrid.SetColumnAlignment(1, kAlignment);
  m_AttrGrid.SetColumnType(1, ccAnyType);
  m_AttrGrid.SetEditable(true);
  m_AttrGrid.GetMemoryFont()->SetHeight(kFontHeight);

  // The layers are reached through the owner, so the owner must be set before this window is
  // created, as the tool's window does.
  ShowLayers();
  return CWindow::OnCreate(createStruct);
}

// Returning true tells Windows that the background is done, so it does not erase it again with the
// class brush.
bool CQuorlanLayersWnd::OnEraseBkgnd(CCanvas* canvas) {
  if (!canvas) return true;
  RECT client{};
  ::GetClientRect(GetHandle(), &client);
  const HBRUSH brush = ::CreateSolidBrush(kPageColour);
  ::FillRect(canvas->GetDevice(), &client, brush);
  ::DeleteObject(brush);
  return true;
}

// Only layer rows have a param: with a row count of 3, rows 1 and 2 are looked up, while 0, 3 and
// negative numbers give null.
CQuorlanLayersWnd::TLayerRow* CQuorlanLayersWnd::RowParam(int32_t row) {
  return row >= 1 && row < m_LayerGrid.GetRowCount() ? static_cast<TLayerRow*>(m_LayerGrid.GetRowParam(row)) : nullptr;
}

// The view is looked up through array and index each time, not stored in the row. After an array
// has changed, a row may therefore name a neighbouring view until ShowLayers refills the grid.
CLayerView* CQuorlanLayersWnd::GetRowLayer(int32_t row) {
  TLayerRow* param = RowParam(row);
  if (!param || !param->m_Layers || param->m_Index >= param->m_Layers->GetCount()) return nullptr;
  try {
    return param->m_Layers->GetAt(param->m_Index);
  } catch (const gnxsys::CException&) {
    return nullptr;
  }
}

// Rebuilds all rows from the tool's current map; with no tool or no map just the header remains.
// The parent -1 puts the map's own layers at the top level.
void CQuorlanLayersWnd::ShowLayers() {
  RemoveLayerRows();
  qrl::CQuorlanDBAUtility* tool = Tool();
  if (CMapView* view = tool ? tool->GetMapView() : nullptr) AddLayerRows(&view->GetLayers(), -1);
  m_LayerGrid.AutoSize();
  m_LayerGrid.Refresh(true, static_cast<CRect*>(nullptr));
}

// Adds one level and calls itself for each view's sublayers, so a parent row exists before its
// children are inserted under it.
void CQuorlanLayersWnd::AddLayerRows(CArray<CLayerView>* layers, int32_t parent) {
  if (!layers) return;
  for (uint32_t i = 0; i < layers->GetCount(); ++i) {
    CLayerView* view = nullptr;
    try {
      view = layers->GetAt(i);
    } catch (const gnxsys::CException&) {
      // A hole of a damaged array: no row, the later views keep their indexes.
      view = nullptr;
    }
    if (!view) continue;
    CString alias;
    view->GetAlias(alias, -1);
    // A view without an alias of its own is known by its layer's name: a blank row
    // would leave the user nothing to choose by.
    if (alias.IsEmpty())
      if (CTable* layer = view->GetTable(); layer && layer->GetName()) alias = *layer->GetName();
    const int32_t row = m_LayerGrid.InsertChildRow(u"", parent, kLastChildRow);
    if (row < 0) continue;
    m_LayerGrid.SetCellText(row, 0, alias.GetBuffer());
    // The row now owns this param until RemoveLayerRows deletes it. The index is the position in
    // the array, not the row's place among its siblings, so skipped views do not shift it.
    m_LayerGrid.SetRowParam(row, new TLayerRow{CPtr<CArray<CLayerView>>(layers), i});
    // Asked before Get, since reading an empty owning reference would create a new object.
    CRef<CArray<CLayerView>>& sublayers = view->GetSublayers();
    if (sublayers.IsExist()) AddLayerRows(sublayers.Get(), row);
  }
}

// The params must be deleted before the row count shrinks, because afterwards their pointers could
// no longer be reached. Clearing each pointer keeps a second call from deleting it again.
void CQuorlanLayersWnd::RemoveLayerRows() {
  for (int32_t row = 1; row < m_LayerGrid.GetRowCount(); ++row) {
    delete static_cast<TLayerRow*>(m_LayerGrid.GetRowParam(row));
    m_LayerGrid.SetRowParam(row, nullptr);
  }
  if (m_LayerGrid.GetRowCount() > 1) m_LayerGrid.SetRowCount(1);
}

// The window is tested first because the tool may ask for command states before the page has been
// created.
bool CQuorlanLayersWnd::HasSelection() { return m_LayerGrid.IsValidWindow() && m_LayerGrid.GetSelectedCount() >= 1; }

bool CQuorlanLayersWnd::HasSingleSelection() {
  return m_LayerGrid.IsValidWindow() && m_LayerGrid.GetSelectedCount() == 1;
}

// True means the command was dealt with, even if nothing was marked, the user declined or the
// rights were missing; false lets the tool pass it on.
bool CQuorlanLayersWnd::OnCommand(uint32_t id) {
  if (id != kDeleteCommand) return false;
  CVector<int32_t> rows;
  m_LayerGrid.GetSelectedRows(rows);
  if (rows.GetCount() == 0) return true;
  // The box picks the interface language's part of the three texts itself.
  CString question;
  question.Load(qrl::GetResourceInstance(), kDeleteQuestion);
  CQuorlanMsgBox box(CQuorlanMsgBox::kQuestion, question.GetBuffer());
  if (!box.Create(reinterpret_cast<const char16_t*>(uintptr_t{CQuorlanMsgBox::kTemplate}), dba::TopLevel(GetHandle()), 0,
                  CDialog::kTopLevelDialog, qrl::GetResourceInstance()))
    return true;
  box.SetOwner(GetOwner());
  box.CenterOnScreen();
  const int32_t answer = box.ShowModal();
  if (box.IsValidWindow()) box.DestroyWindow();
  if (answer != 1) return true;
  if (!dba::MayAdminister()) {
    dba::ShowNoRights(GetHandle());
    return true;
  }
  // The order matters: the view state is read while rows and indexes still match, and the refill
  // runs even if the deletion failed, so the grid again shows what the arrays hold.
  SaveViewState(rows);
  DeleteLayers(rows);
  ShowLayers();
  RestoreViewState();
  return true;
}

// Deletes all marked layers in one transaction, or none of them. The bare array pointers come from
// the row params, so the rows must not be cleared before this returns.
bool CQuorlanLayersWnd::DeleteLayers(const CVector<int32_t>& rows) {
  // Each array's elements from the highest index down, whatever order the rows came
  // in: a deletion moves only the elements after it.
  struct TTarget {
    CArray<CLayerView>* layers;
    uint32_t index;
  };
  std::vector<TTarget> targets;
  for (uint32_t i = 0; i < rows.GetCount(); ++i)
    if (TLayerRow* param = RowParam(rows[i]); param && param->m_Layers)
      targets.push_back({param->m_Layers.Get(), param->m_Index});
  // With indexes 1 and 3 marked, 3 goes first and 1 still names the same view. The other way
  // round, deleting 1 would move the view at 3 down to 2. std::less gives a valid order even for
  // pointers to unrelated arrays.
  std::sort(targets.begin(), targets.end(), [](const TTarget& a, const TTarget& b) {
    return a.layers != b.layers ? std::less<>()(a.layers, b.layers) : a.index > b.index;
  });
  if (targets.empty()) return false;
  if (!dba::MayAdminister()) return false;
  CNamedTransaction* transaction = dba::Transaction();
  bool deleted = false;
  try {
    CTransactor scope(transaction);
    for (const TTarget& target : targets)
      if (target.index < target.layers->GetCount()) {
        target.layers->DoDelete(target.index);
        deleted = true;
      }
  } catch (const gnxsys::CException&) {
    // One failure discards the whole batch: the rollback below also covers the elements deleted
    // before it.
    deleted = false;
  }
  if (!deleted) {
    transaction->Rollback();
    return false;
  }
  transaction->Commit();
  return true;
}

// Compares by identity, so a view is found again after the refill only if the array still returns
// the same object.
bool CQuorlanLayersWnd::Holds(const CVector<CPtr<CLayerView>>& views, const CLayerView* view) {
  for (uint32_t i = 0; i < views.GetCount(); ++i)
    if (views[i].Get() == view) return true;
  return false;
}

// Remembers views rather than row numbers, because a deletion moves the rows below it. Scroll
// position and focus are kept as cells and are checked against the new grid when restored.
void CQuorlanLayersWnd::SaveViewState(const CVector<int32_t>& rows) {
  m_ExpandedLayers.Clear();
  for (int32_t row = 1; row < m_LayerGrid.GetRowCount(); ++row) {
    const TRowInfo* info = m_LayerGrid.GetRowInfo(row);
    // A row without children does not count as expanded, whatever its collapsed flag says.
    const bool expanded = info && info->m_Children && info->m_Children->GetCount() > 0 && info->m_Collapsed == 0;
    if (CLayerView* view = expanded ? GetRowLayer(row) : nullptr) m_ExpandedLayers.Append(CPtr<CLayerView>(view));
  }
  m_SelectedLayers.Clear();
  for (uint32_t i = 0; i < rows.GetCount(); ++i)
    if (CLayerView* view = GetRowLayer(rows[i])) m_SelectedLayers.Append(CPtr<CLayerView>(view));
  m_TopLeftCell = m_LayerGrid.GetTopleftNonHeaderCell();
  m_FocusCell = m_LayerGrid.GetFocusCell();
}

void CQuorlanLayersWnd::RestoreViewState() {
  for (int32_t row = 1; row < m_LayerGrid.GetRowCount(); ++row) {
    CLayerView* view = GetRowLayer(row);
    if (!view) continue;
    if (Holds(m_ExpandedLayers, view)) m_LayerGrid.ExpandRow(row);
    if (Holds(m_SelectedLayers, view)) m_LayerGrid.SelectRow(row, false, 2, true);
  }
  // The saved row may be gone: if row 9 was on top and the count is now 8, the grid is not
  // scrolled.
  if (m_TopLeftCell.m_Row >= 1 && m_TopLeftCell.m_Row < m_LayerGrid.GetRowCount())
    m_LayerGrid.ScrollToRow(m_TopLeftCell.m_Row);
  if (m_LayerGrid.IsValid(m_FocusCell)) m_LayerGrid.EnsureVisible(m_FocusCell);
  // The views are not held past the refill: deleted ones may go.
  m_ExpandedLayers.Clear();
  m_SelectedLayers.Clear();
  m_LayerGrid.Refresh(true, static_cast<CRect*>(nullptr));
}

}  // namespace gnx
