// Tree rows: child rows kept in the flat row vector, each row's descendants directly
// after it; parents, child lists, folding and the renumbering of every stored row
// reference when rows come and go.
#include "gnxforms/grid_ctrl.h"

namespace gnx {

namespace {

// Every reference at or after from grows by 1, except the entry skip (null: none).
void ShiftReferences(CVector<TRowInfo>& rows, int32_t from, const int32_t* skip) {
  for (uint32_t r = 0; r < rows.GetCount(); ++r) {
    TRowInfo& info = rows[r];
    // Top-level rows hold -1 here, which a from of 0 or more does not reach.
    if (info.m_Parent >= from) ++info.m_Parent;
    if (!info.m_Children) continue;
    for (uint32_t i = 0; i < info.m_Children->GetCount(); ++i) {
      int32_t& child = (*info.m_Children)[i];
      // The exception is told by address, not by value: the new entry and the child it displaces
      // hold the same number. With 3, 5, 5 and the middle entry skipped, from 5 gives 3, 5, 6.
      if (&child != skip && child >= from) ++child;
    }
  }
}

// The children of row take shown; an open child passes it on to its own children.
void ShowChildren(CVector<TRowInfo>& rows, int32_t row, bool shown) {
  const CBuffer<int32_t>* list = rows[row].m_Children;
  if (!list) return;
  for (uint32_t i = 0; i < list->GetCount(); ++i) {
    const int32_t child = (*list)[i];
    // A child lies after its parent; holding to that makes the recursion go to higher rows and so
    // end.
    if (child <= row || child >= static_cast<int32_t>(rows.GetCount())) continue;
    rows[child].m_Visible = shown;
    if (rows[child].m_Collapsed == 0) ShowChildren(rows, child, shown);
  }
}

}  // namespace

// Returns the new row's index, or -1 on failure. The order of steps matters: the list entry goes
// in first, the references are renumbered next, and the row itself is placed last, at the index
// they already allow for.
int32_t CGridCtrl::InsertChildRow(const char16_t* text, int32_t parent, int32_t where) {
  if (parent == -1) {
    if (where == kLastChildRow) return InsertRow(text, -1);
    return InsertRow(text, where == kFirstChildRow ? 0 : where);
  }
  if (parent < 0 || parent >= m_RowCount) return -1;
  TRowInfo row(kDefaultRowHeight, nullptr, nullptr, parent);
  TRowInfo& host = m_Rows[parent];
  if (!host.m_Children || host.m_Children->GetCount() == 0) {
    host.m_Children = new CBuffer<int32_t>;
    // A first child arrives under a collapsed parent, so it stays hidden until the parent is
    // expanded.
    host.m_Collapsed = 1;
  }
  CBuffer<int32_t>& children = *host.m_Children;
  const auto count = static_cast<int32_t>(children.GetCount());
  if (count == 0) where = kFirstChildRow;
  int32_t index = 0;
  uint32_t position = 0;
  if (where == kFirstChildRow) {
    index = parent + 1;
    position = 0;
  } else if (where == kLastChildRow || where > count) {
    // Just after the parent's whole subtree.
    int32_t last = children[static_cast<uint32_t>(count - 1)];
    // Follows the last child of the last child down. With children 3 and 5, and 6 and 7 under row
    // 5, last goes from 5 to 7 and the new row gets index 8.
    while (m_Rows[last].m_Children && m_Rows[last].m_Children->GetCount() > 0)
      last = (*m_Rows[last].m_Children)[m_Rows[last].m_Children->GetCount() - 1];
    index = last + 1;
    position = static_cast<uint32_t>(count);
  } else {
    // The where-th child counted from 1 (0 and below count as the first): the new row
    // takes that child's place and the child with its subtree moves down.
    position = where <= 1 ? 0 : static_cast<uint32_t>(where - 1);
    index = children[position];
  }
  children.Insert(position, index);
  ShiftReferences(m_Rows, index, &children[position]);
  // Taken before PlaceRow, because host refers into the row vector that PlaceRow adds to.
  const bool hidden = host.m_Collapsed != 0 || !host.m_Visible;
  const int32_t placed = PlaceRow(row, index == m_RowCount ? -1 : index, false);
  if (placed < 0) return -1;
  if (hidden) m_Rows[placed].m_Visible = false;
  ResetScrollBars();
  Refresh(true, static_cast<CRect*>(nullptr));
  SetRowText(placed, text);
  return placed;
}

// Relinks the row without moving it in m_Rows; the caller has to see that it lies among the new
// parent's descendants.
void CGridCtrl::SetRowParent(int32_t row, int32_t parent, bool shift) {
  if (row < 0 || row >= m_RowCount || parent < 0 || parent >= m_RowCount) return;
  TRowInfo& info = m_Rows[row];
  // A repeated call with the same parent ends here, so the row is not listed twice.
  if (info.m_Parent == parent) return;
  if (info.m_Parent >= 0 && m_Rows[info.m_Parent].m_Children) {
    CBuffer<int32_t>& old = *m_Rows[info.m_Parent].m_Children;
    for (uint32_t i = 0; i < old.GetCount(); ++i)
      if (old[i] == row) {
        old.Delete(i);
        break;
      }
  }
  info.m_Parent = parent;
  TRowInfo& host = m_Rows[parent];
  if (!host.m_Children) host.m_Children = new CBuffer<int32_t>;
  CBuffer<int32_t>& children = *host.m_Children;
  if (!shift) {
    children.Append(row);
    return;
  }
  int32_t found = -1;
  for (uint32_t i = children.GetCount(); i-- > 0;)
    if (children[i] == row) {
      found = static_cast<int32_t>(i);
      break;
    }
  if (found >= 0)
    children.Insert(static_cast<uint32_t>(found), row);
  else
    children.Append(row);
  IncrementChildrenFromNo(parent + static_cast<int32_t>(children.GetCount()));
  if (found >= 0)
    for (auto i = static_cast<uint32_t>(found + 1); i < children.GetCount(); ++i) ++children[i];
  Refresh(true, static_cast<CRect*>(nullptr));
}

int32_t CGridCtrl::GetRowParent(int32_t row) const {
  return row >= 0 && row < m_RowCount ? m_Rows[row].m_Parent : -1;
}

// Row -1 asks for the top-level data rows. A row out of range leaves children as the caller passed
// it, while a valid one clears it first.
void CGridCtrl::GetRowChildren(int32_t row, CBuffer<int32_t>& children) const {
  if (row < -1 || row >= m_RowCount) return;
  children.Clear();
  if (row == -1) {
    for (int32_t r = GetFixedRowCount(); r < m_RowCount; ++r)
      if (m_Rows[r].m_Parent == -1) children.Append(r);
    return;
  }
  if (const CBuffer<int32_t>* list = m_Rows[row].m_Children)
    for (uint32_t i = 0; i < list->GetCount(); ++i) children.Append((*list)[i]);
}

// A negative row counts over the whole grid; otherwise the direct children are counted, or the
// descendants with allLevels. If row 2 has children 3 and 5, and 5 has two of its own, the answers
// are 2 and 4.
int32_t CGridCtrl::GetRowChildrenCount(int32_t row, bool allLevels) const {
  if (row >= m_RowCount) return 0;
  if (row >= 0) {
    const CBuffer<int32_t>* list = m_Rows[row].m_Children;
    if (!list) return 0;
    auto count = static_cast<int32_t>(list->GetCount());
    if (allLevels)
      for (uint32_t i = 0; i < list->GetCount(); ++i) count += GetRowChildrenCount((*list)[i], true);
    return count;
  }
  int32_t count = 0;
  for (int32_t r = GetFixedRowCount(); r < m_RowCount;) {
    const int32_t below = GetRowChildrenCount(r, true);
    if (allLevels || m_Rows[r].m_Parent == -1) count += 1;
    if (allLevels) count += below;
    // Descendants follow their row directly, so this lands on the next row outside the subtree:
    // from row 1 with four below it to row 6.
    r += 1 + below;
  }
  return count;
}

// A hidden row's children stay hidden whatever its fold says.
void CGridCtrl::SetChildrenVisibility(int32_t row) {
  ShowChildren(m_Rows, row, m_Rows[row].m_Visible && m_Rows[row].m_Collapsed == 0);
}

void CGridCtrl::FoldRow(int32_t row, int16_t collapsed) {
  // Stored first, since SetChildrenVisibility reads it; the scroll bars are reset once the
  // visibility is settled.
  m_Rows[row].m_Collapsed = collapsed;
  SetChildrenVisibility(row);
  ForgetTopLeftRow();
  ResetScrollBars();
  RequestRepaint();
}

void CGridCtrl::CollapseRow(int32_t row) {
  if (row < 0 || row >= m_RowCount || !m_Rows[row].m_Children || m_Rows[row].m_Children->GetCount() == 0) return;
  FoldRow(row, 1);
}

void CGridCtrl::ExpandRow(int32_t row) {
  if (row < 0 || row >= m_RowCount || !m_Rows[row].m_Children || m_Rows[row].m_Children->GetCount() == 0) return;
  FoldRow(row, 0);
}

void CGridCtrl::ExpandCollapseRow(int32_t row) {
  if (row < 0 || row >= m_RowCount || !m_Rows[row].m_Children || m_Rows[row].m_Children->GetCount() == 0) return;
  FoldRow(row, m_Rows[row].m_Collapsed == 0 ? 1 : 0);
}

void CGridCtrl::IncrementChildrenFromNo(int32_t from) {
  for (int32_t r = from < 0 ? 0 : from; r < m_RowCount; ++r) {
    CBuffer<int32_t>* list = m_Rows[r].m_Children;
    if (!list) continue;
    for (uint32_t i = 0; i < list->GetCount(); ++i) {
      int32_t& child = (*list)[i];
      ++child;
      // The entry has already been raised, so the parent corrected is that of the row at the new
      // number; -1 is left alone to keep a top-level row top-level.
      if (child >= 0 && child < m_RowCount && m_Rows[child].m_Parent != -1) ++m_Rows[child].m_Parent;
    }
  }
}

// With row 4 removed, references to 6 become 5 and references to 3 stay.
void CGridCtrl::DecrementChildrenFromNo(int32_t from, int32_t removed) {
  // Parents first, from the references as they stand: a child list names rows by their
  // places before the removal.
  for (int32_t r = 0; r < m_RowCount; ++r)
    if (r != removed && m_Rows[r].m_Parent > removed) --m_Rows[r].m_Parent;
  for (int32_t r = from < 0 ? 0 : from; r < m_RowCount; ++r) {
    CBuffer<int32_t>* list = m_Rows[r].m_Children;
    if (!list) continue;
    for (uint32_t i = 0; i < list->GetCount(); ++i)
      if ((*list)[i] > removed) --(*list)[i];
  }
}

// One row with a parent is enough; Sort then returns without a change.
bool CGridCtrl::HasChildRows() const {
  for (int32_t r = 0; r < m_RowCount; ++r)
    if (m_Rows[r].m_Parent != -1) return true;
  return false;
}

}  // namespace gnx
