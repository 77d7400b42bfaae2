// The grid's content: the row and column counts, inserting and deleting rows and
// columns, and what each cell shows (text, image, check value, kind), with the
// per-row and per-column parameters and alignments.
#include "gnxforms/grid_ctrl.h"

namespace gnx {
namespace {

// A per-row list takes an entry at a new row's place when it already covers that
// place, or when it covers every row and the row is appended: full lists stay full,
// empty ones stay empty.
template <class T>
void InsertRowEntry(CVector<T>& list, int32_t index, int32_t oldRows, const T& value) {
  // A list in step with the rows is as long as oldRows. With 5 rows and 5 entries, appending at
  // index 5 fails index < count but passes count == oldRows, so the list grows to 6. A list of 3
  // in the same grid ignores an insert at 4. The early return matters when the grid has no rows: 0
  // == 0 would otherwise give an empty list an entry.
  const auto count = static_cast<int32_t>(list.GetCount());
  if (count == 0) return;
  if (index < count || count == oldRows) list.Insert(static_cast<uint32_t>(index), value);
}

template <class T>
void DeleteRowEntry(CVector<T>& list, int32_t row) {
  // A list may be shorter than the row count; a row past its end has no entry to remove.
  if (row < static_cast<int32_t>(list.GetCount())) list.Delete(static_cast<uint32_t>(row));
}

}  // namespace

// A column with a string list keeps its own texts; one without it leaves them to the owner.
// Setters test this before calling SetNonCallbackMode. The range check comes first, so any col may
// be passed.
bool CGridCtrl::HasStoredTexts(int32_t col) const {
  return col >= 0 && col < static_cast<int32_t>(m_Columns.GetCount()) && m_Columns[col].m_Strings;
}

// --- counts ---

bool CGridCtrl::SetRowCount(int32_t n) {
  if (n < 0) return false;
  const int32_t old = m_RowCount;
  if (n == old) return true;
  for (uint32_t c = 0; c < m_CellStates.GetCount(); ++c) m_CellStates[c].SetSize(static_cast<uint32_t>(n), 0);
  if (n > old) {
    // One prepared row is appended for each new one, so they all start with the same height.
    const TRowInfo row(RowHeightForNewRecord());
    for (int32_t r = old; r < n; ++r) m_Rows.Append(row);
  } else {
    // Runs from the end so the remaining indices stay valid: going from 5 rows to 3 deletes row 4,
    // then row 3.
    for (int32_t r = old; r-- > n;) m_Rows.Delete(static_cast<uint32_t>(r));
    // The column header is row 0, so it can't stay on when no rows are left.
    if (n == 0) SetOption(goColHeader, false);
    // The rebuild reads the states of the rows that remain: the count first.
    m_RowCount = n;
    RebuildSelectedRows();
  }
  m_RowCount = n;
  ForgetTopLeftRow();
  if (m_FocusCell.m_Row >= n - 1) SetFocusCell(-1, -1, 2, true, false);
  // The sum starts at 2, the same base PlaceRow sets for an empty grid, so both ways of adding
  // rows agree: three rows of 20 give 62. It is added up in 64 bits and narrowed only when stored.
  int64_t height = 2;
  for (int32_t r = 0; r < n; ++r) height += m_Rows[r].m_Height;
  m_ContentSize.cy = static_cast<int32_t>(height);
  for (uint32_t c = 0; c < m_Columns.GetCount(); ++c) {
    TColumnInfo& column = m_Columns[c];
    column.m_CellClasses.SetSize(static_cast<uint32_t>(n), column.m_Class);
    // A column that asks the owner for its images (no list yet) keeps asking.
    if (column.m_Strings || column.m_Images.GetCount() != 0) column.m_Images.SetSize(static_cast<uint32_t>(n), -1);
    if (!column.m_Strings) continue;
    TColumnStrings& strings = *column.m_Strings;
    if (n == 0) {
      for (uint32_t r = strings.GetCount(); r-- > 0;) {
        // The list pointer is saved before its slot is deleted, because the index no longer
        // reaches it afterwards. The strings are then released through the saved pointer.
        // DeleteRow follows the same order.
        CPtr<TCellStrings> list(strings.GetAt(r));
        strings.DoDelete(r);
        ReleaseCellStrings(list);
        list.Remove();
      }
    } else {
      // Each row needs its own list, even an unused one, because SetCellText fetches it by row
      // index.
      for (auto r = static_cast<int32_t>(strings.GetCount()); r < n; ++r) strings.Append(NewCellStrings());
      for (auto r = static_cast<int32_t>(strings.GetCount()); r-- > n;) {
        CPtr<TCellStrings> list(strings.GetAt(static_cast<uint32_t>(r)));
        strings.DoDelete(static_cast<uint32_t>(r));
        ReleaseCellStrings(list);
        list.Remove();
      }
    }
  }
  if (IsValidWindow()) {
    ResetScrollBars();
    TLongRect client;
    GetClientSize(client.MaxX, client.MaxY);
    EraseBackground(&m_MemCanvas, client);
    Refresh(true, static_cast<CRect*>(nullptr));
  }
  // Only the step from no rows to some rows schedules fitting; later growth does not.
  if (old == 0) ScheduleFitting();
  return true;
}

bool CGridCtrl::SetColumnCount(int32_t n) {
  if (n < 0) return false;
  const int32_t old = m_ColumnCount;
  if (n == old) return true;
  // Focus is dropped while the old columns still exist, and only if its column is about to go:
  // shrinking to 3 columns clears focus in column 3 but keeps it in column 2.
  if (n <= m_FocusCell.m_Col) SetFocusCell(-1, -1, 2, true, false);
  if (n < old) {
    for (int32_t c = old; c-- > n;) {
      // m_CellStates and m_Columns share the column index, so both must lose the same entry in the
      // same pass.
      m_CellStates.Delete(static_cast<uint32_t>(c));
      m_Columns.Delete(static_cast<uint32_t>(c));
    }
  } else {
    CVector<int16_t> states;
    states.SetSize(static_cast<uint32_t>(m_RowCount), 0);
    for (int32_t c = old; c < n; ++c) {
      m_Columns.Append(TColumnInfo());
      // MakeCell is called on the element inside m_Columns, not on the temporary that was
      // appended.
      m_Columns[c].MakeCell(this);
      // A full list of -1 makes GetCellImage answer "no image" from the list, without asking the
      // owner.
      m_Columns[c].m_Images.SetSize(static_cast<uint32_t>(m_RowCount), -1);
      m_CellStates.Append(states);
    }
  }
  m_ColumnCount = n;
  if (IsValidWindow() && m_RowCount > 0 && n > 0) ResetScrollBars();
  int64_t width = 0;
  for (int32_t c = 0; c < n; ++c) width += m_Columns[c].m_Width;
  m_ContentSize.cx = static_cast<int32_t>(width);
  return true;
}

int32_t CGridCtrl::InsertColumn(const char16_t* title, int32_t index) {
  // Any negative index appends. An index equal to the count is refused: with 3 columns, 3 returns
  // -1, while -1 adds the column and returns 3.
  if (index >= m_ColumnCount) return -1;
  // Must come before the states are sized, so that the new column's list covers the row added
  // here.
  if (m_RowCount == 0) SetRowCount(1);
  CVector<int16_t> states;
  states.SetSize(static_cast<uint32_t>(m_RowCount), 0);
  if (index < 0) {
    index = m_ColumnCount;
    m_Columns.Append(TColumnInfo());
    m_CellStates.Append(states);
  } else {
    m_Columns.Insert(static_cast<uint32_t>(index), TColumnInfo());
    m_CellStates.Insert(static_cast<uint32_t>(index), states);
  }
  m_Columns[index].MakeCell(this);
  ++m_ColumnCount;
  if (m_FocusCell.m_Col > index) ++m_FocusCell.m_Col;
  RebuildSelectedRows();
  ResetScrollBars();
  // The title is set last, once the column is at its final index; a null title leaves it
  // untouched.
  if (title) SetColumnText(index, title);
  return index;
}

// Shared insertion path for rows. A negative index appends, an index at or past the row count
// returns -1, and otherwise the row's final index is returned. The height is settled in the
// caller's row object before it is copied into m_Rows.
int32_t CGridCtrl::PlaceRow(TRowInfo& row, int32_t index, bool oneHeight) {
  if (index >= m_RowCount) return -1;
  // kDefaultRowHeight acts as a marker for "not chosen yet" and is replaced by a real height
  // before the content height is changed.
  if (row.m_Height == kDefaultRowHeight) row.m_Height = RowHeightForNewRecord();
  // In a grid with one common height, row 0 decides, overriding the height the row came with.
  if (oneHeight && IsOneRowHeight() && m_RowCount > 0) row.m_Height = GetRowHeight(0);
  if (m_RowCount == 0) m_ContentSize.cy = 2;
  ChangeContentHeight(row.m_Height);
  // Runs while m_RowCount is still the old value. In an empty grid the new column's state list
  // therefore starts with 0 entries, and the loop below adds the one for this row. Counting the
  // row first would leave that list one entry too long.
  if (m_ColumnCount == 0) SetColumnCount(1);
  const int32_t old = m_RowCount;
  if (index < 0) {
    index = old;
    m_Rows.Append(row);
  } else {
    m_Rows.Insert(static_cast<uint32_t>(index), row);
  }
  for (uint32_t c = 0; c < m_Columns.GetCount(); ++c) {
    m_CellStates[c].Insert(static_cast<uint32_t>(index), 0);
    TColumnInfo& column = m_Columns[c];
    InsertRowEntry(column.m_CellClasses, index, old, column.m_Class);
    InsertRowEntry(column.m_Images, index, old, -1);
    // A column that stores texts gets a fresh list at the same place, or the texts of later rows
    // would shift against their rows.
    if (column.m_Strings) column.m_Strings->Insert(static_cast<uint32_t>(index), NewCellStrings());
  }
  ++m_RowCount;
  ForgetTopLeftRow();
  RebuildSelectedRows();
  ResetScrollBars();
  Refresh(true, static_cast<CRect*>(nullptr));
  return index;
}

int32_t CGridCtrl::InsertRow(const char16_t* text, int32_t index) {
  // A plain row inside the rows of a tree would break its references and layout.
  if (index >= 0 && HasChildRows()) return -1;
  TRowInfo row;
  const int32_t placed = PlaceRow(row, index);
  // With a null text the row keeps no text of its own, and GetRowText then falls back to its
  // number.
  if (placed >= 0) SetRowText(placed, text);
  return placed;
}

// Appending passes -1, which skips the tree check in InsertRow, so it also works when rows have
// children.
int32_t CGridCtrl::AppendRow(const char16_t* text) { return InsertRow(text, -1); }

bool CGridCtrl::DeleteRow(int32_t row) {
  if (row < 0 || row >= m_RowCount) return false;
  // The subtree goes first, then the row leaves its parent's list and every later
  // reference moves down.
  while (m_Rows[row].m_Children && m_Rows[row].m_Children->GetCount() > 0) {
    // Index 0 is always the next child: the recursive call takes the child out of this list
    // through its m_Parent, so the list shrinks.
    const int32_t child = (*m_Rows[row].m_Children)[0];
    // Children must lie below their parent. That keeps row valid during the recursion, since
    // deleting a later row doesn't move it. An entry that breaks this, or lies outside the grid,
    // is dropped from the list without deleting any row.
    if (child <= row || child >= m_RowCount) {
      m_Rows[row].m_Children->Delete(0);
      continue;
    }
    DeleteRow(child);
  }
  if (const int32_t parent = m_Rows[row].m_Parent; parent >= 0 && parent < m_RowCount && m_Rows[parent].m_Children) {
    CBuffer<int32_t>& siblings = *m_Rows[parent].m_Children;
    for (uint32_t i = 0; i < siblings.GetCount(); ++i)
      if (siblings[i] == row) {
        siblings.Delete(i);
        break;
      }
  }
  DecrementChildrenFromNo(0, row);
  // Read before the removal, since afterwards the same index names the next row.
  const bool visible = IsCellVisible(row, 0);
  for (uint32_t c = 0; c < m_Columns.GetCount(); ++c) {
    m_CellStates[c].Delete(static_cast<uint32_t>(row));
    TColumnInfo& column = m_Columns[c];
    if (column.m_Strings && row < static_cast<int32_t>(column.m_Strings->GetCount())) {
      CPtr<TCellStrings> list(column.m_Strings->GetAt(static_cast<uint32_t>(row)));
      column.m_Strings->DoDelete(static_cast<uint32_t>(row));
      ReleaseCellStrings(list);
      list.Remove();
    }
    DeleteRowEntry(column.m_Images, row);
    DeleteRowEntry(column.m_CellClasses, row);
  }
  m_Rows.Delete(static_cast<uint32_t>(row));
  --m_RowCount;
  ForgetTopLeftRow();
  // Row 0 holds the column header, so deleting it turns the header off rather than making the next
  // row a header.
  if (row == 0) SetOption(goColHeader, false);
  // Focus stays on the same content: with focus in row 5, deleting row 3 moves it to 4, and
  // deleting row 5 clears it.
  if (m_FocusCell.m_Row == row)
    m_FocusCell = CCellID(-1, -1);
  else if (m_FocusCell.m_Row > row)
    --m_FocusCell.m_Row;
  ResetScrollBars();
  if (visible) {
    TLongRect client;
    GetClientSize(client.MaxX, client.MaxY);
    InvalidateRect(client);
  }
  RebuildSelectedRows();
  return true;
}

bool CGridCtrl::DeleteColumn(int32_t col) {
  if (col < 0 || col >= m_ColumnCount) return false;
  // As in DeleteRow, visibility is read while the index still names the column being removed.
  const bool visible = IsCellVisible(0, col);
  m_CellStates.Delete(static_cast<uint32_t>(col));
  m_Columns.Delete(static_cast<uint32_t>(col));
  --m_ColumnCount;
  if (col == 0) SetOption(goRowHeader, false);
  if (m_FocusCell.m_Col == col)
    m_FocusCell = CCellID(-1, -1);
  else if (m_FocusCell.m_Col > col)
    --m_FocusCell.m_Col;
  ResetScrollBars();
  if (visible) {
    TLongRect client;
    GetClientSize(client.MaxX, client.MaxY);
    InvalidateRect(client);
  }
  RebuildSelectedRows();
  return true;
}

bool CGridCtrl::DeleteAllCell() {
  for (uint32_t c = 0; c < m_Columns.GetCount(); ++c) {
    // The string lists are released while the columns that hold them still exist.
    ReleaseColumnStrings(m_Columns[c].m_Strings);
    m_Columns[c].m_Images.RemoveAll();
  }
  m_Columns.RemoveAll();
  m_Rows.RemoveAll();
  m_CellStates.RemoveAll();
  // The counts are zeroed before RebuildSelectedRows, which reads states by row and column, and
  // those are already gone.
  m_RowCount = 0;
  m_ColumnCount = 0;
  m_TopLeft = CCellID(-1, -1);
  m_FocusCell = CCellID(-1, -1);
  RebuildSelectedRows();
  RequestRepaint();
  return true;
}

// The row is ignored: a column has one cell object that serves all its rows. Callers must handle
// null for a column out of range.
CGridCell* CGridCtrl::GetCell(int32_t, int32_t col) const {
  if (col < 0 || col >= static_cast<int32_t>(m_Columns.GetCount())) return nullptr;
  return m_Columns[col].m_Cell;
}

// --- texts ---

bool CGridCtrl::SetCellText(int32_t row, int32_t col, const char16_t* text) {
  if (!IsValid(row, col)) return false;
  // With both headers on, the corner cell belongs to neither and takes no text.
  if (row == 0 && col == 0 && HasRowHeader() && HasColHeader()) return false;
  // Switches the column to stored texts; the next line relies on m_Strings being set after it.
  if (!HasStoredTexts(col)) SetNonCallbackMode(col);
  TCellStrings* list = m_Columns[col].m_Strings->GetAt(static_cast<uint32_t>(row));
  if (!list) return false;
  // Entry 0 is the cell's own text, the one GetCellText reads. An existing string is reused; if
  // the first slot is missing or null, a new string goes in at the front.
  if (list->GetCount() > 0 && list->GetAt(0))
    list->GetAt(0)->SetBuffer(text);
  else
    list->Insert(0, new CString(text));
  if (IsValidWindow()) RedrawCell(row, col);
  return true;
}

// Tries the headers first, then the stored text, then the owner. The result may point into
// m_ScratchText or the column's text buffer, both of which a later call can overwrite, so copy it
// if it must last.
const char16_t* CGridCtrl::GetCellText(int32_t row, int32_t col) {
  if (!IsValid(row, col)) return u"";
  if (HasColHeader() && row == 0) return GetColumnText(col);
  if (HasRowHeader() && col == 0) {
    // GetRowText returns a temporary, so it is kept in a member for the returned pointer to stay
    // valid.
    m_ScratchText = GetRowText(row);
    return m_ScratchText.GetBuffer();
  }
  TColumnInfo& column = m_Columns[col];
  if (column.m_Strings && row < static_cast<int32_t>(column.m_Strings->GetCount())) {
    TCellStrings* list = column.m_Strings->GetAt(static_cast<uint32_t>(row));
    // An empty stored text does not count as an answer, and the owner is asked instead.
    if (list && list->GetCount() > 0 && list->GetAt(0) && !list->GetAt(0)->IsEmpty())
      return list->GetAt(0)->GetBuffer();
  }
  GRID_NOTIFY nm;
  nm.iRow = row;
  nm.iColumn = col;
  nm.mask = GNF_TEXT;
  // Cleared so that an owner who writes nothing yields an empty text, not the one left from the
  // previous cell.
  column.m_TextBuffer[0] = 0;
  nm.pszText = column.m_TextBuffer.GetBuffer();
  // One place is kept back for the terminator: a buffer of 256 characters is announced as 255.
  nm.cchTextMax = static_cast<int32_t>(column.m_TextBuffer.GetCount()) - 1;
  if (AskOwner(nm) != 1 || !nm.pszText) return u"";
  // The owner may write into the buffer or point pszText at its own text; either way the pointer
  // is passed on as it is.
  return nm.pszText;
}

TCellStrings* CGridCtrl::GetCellStrings(int32_t row, int32_t col) {
  if (!IsValid(row, col) || !HasStoredTexts(col)) return nullptr;
  TColumnInfo& column = m_Columns[col];
  // In a column of mixed kinds, only the combo box cells hand out their list.
  if (column.m_Class == ccAnyType && GetCellType(row, col) != ccComboBox) return nullptr;
  if (row >= static_cast<int32_t>(column.m_Strings->GetCount())) return nullptr;
  return column.m_Strings->GetAt(static_cast<uint32_t>(row));
}

const char16_t* CGridCtrl::GetColumnText(int32_t col) const {
  if (col < 0 || col >= static_cast<int32_t>(m_Columns.GetCount())) return u"";
  return m_Columns[col].GetTitle();
}

void CGridCtrl::SetColumnText(int32_t col, const char16_t* text) {
  if (!text || col < 0 || col >= static_cast<int32_t>(m_Columns.GetCount())) return;
  m_Columns[col].SetTitle(text);
}

CString CGridCtrl::GetRowText(int32_t row) const {
  if (row < GetFixedRowCount() || row >= m_RowCount) return CString();
  const TRowInfo& info = m_Rows[row];
  if (info.HasText()) return CString(info.GetText());
  // Numbering starts at 1 below the fixed rows: with one fixed row, row 1 shows "1" and row 4
  // shows "4".
  return CString::Format(u"%d", row - GetFixedRowCount() + 1);
}

void CGridCtrl::SetRowText(int32_t row, const char16_t* text) {
  if (!text || row < 0 || row >= m_RowCount) return;
  m_Rows[row].SetText(text);
}

// --- images ---

bool CGridCtrl::SetCellImage(int32_t row, int32_t col, int32_t image) {
  if (!IsValid(row, col)) return false;
  if (!HasStoredTexts(col)) SetNonCallbackMode(col);
  CVector<int32_t>& images = m_Columns[col].m_Images;
  if (row < static_cast<int32_t>(images.GetCount())) images.SetAt(static_cast<uint32_t>(row), image);
  if (IsValidWindow()) RedrawCell(row, col);
  return true;
}

int32_t CGridCtrl::GetCellImage(int32_t row, int32_t col) {
  if (!IsValid(row, col)) return -1;
  const TColumnInfo& column = m_Columns[col];
  // A header image set by SetColumnImage wins over the list entry for row 0 that SetColImage
  // writes; -1 means none is set.
  if (HasColHeader() && row == 0 && column.m_HeaderImage != -1) return column.m_HeaderImage;
  // Once the list covers the row, its entry is final: a stored -1 is returned without asking the
  // owner.
  if (row < static_cast<int32_t>(column.m_Images.GetCount())) return column.m_Images[row];
  GRID_NOTIFY nm;
  nm.iRow = row;
  nm.iColumn = col;
  nm.mask = GNF_IMAGE;
  nm.iImage = -1;
  return AskOwner(nm) != 0 ? static_cast<int32_t>(nm.iImage) : -1;
}

CBitmap* CGridCtrl::GetCellBitmap(int32_t row, int32_t col) {
  GRID_NOTIFY nm;
  nm.iRow = row;
  nm.iColumn = col;
  nm.mask = GNF_BITMAP;
  nm.iImage = -1;
  // -1 is set beforehand, so an owner who answers but fills in no image still gives null.
  // Otherwise iImage carries a bitmap pointer, not an image index.
  if (AskOwner(nm) == 0 || nm.iImage == -1) return nullptr;
  return reinterpret_cast<CBitmap*>(nm.iImage);
}

void CGridCtrl::SetColumnImage(int32_t col, int32_t image) {
  if (col >= 0 && col < static_cast<int32_t>(m_Columns.GetCount())) m_Columns[col].m_HeaderImage = image;
}

bool CGridCtrl::SetColImage(int32_t col, int32_t image) {
  if (!HasColHeader() || !SetCellImage(0, col, image)) return false;
  RedrawCell(0, col);
  return true;
}

bool CGridCtrl::SetRowImage(int32_t row, int32_t image) {
  if (!HasRowHeader() || !IsValid(row, 0)) return false;
  // Every column is switched to stored texts, not just the first one that receives the image.
  for (int32_t c = 0; c < m_ColumnCount; ++c)
    if (!HasStoredTexts(c)) SetNonCallbackMode(c);
  SetCellImage(row, 0, image);
  RedrawCell(row, 0);
  return true;
}

// --- check values and states ---

int16_t CGridCtrl::GetCellState(int32_t row, int32_t col) const {
  return IsValid(row, col) ? GetState(row, col) : 0;
}

// A stored check comes first and gives 0 or 1, then the three-state bits, which add -1 for
// indeterminate. With neither set, the owner is asked, and its state is returned unchanged, or 0
// if it leaves it alone.
int32_t CGridCtrl::GetCheck(int32_t row, int32_t col) {
  if (!IsValid(row, col)) return 0;
  const int16_t state = GetState(row, col);
  if (state & GCS_CHECKSTORED) return (state & GCS_CHECKED) ? 1 : 0;
  if (state & GCS_THREESTATE) {
    if (state & GCS_INDETERMINATE) return -1;
    return (state & GCS_CHECKED) ? 1 : 0;
  }
  GRID_NOTIFY nm;
  nm.iRow = row;
  nm.iColumn = col;
  nm.mask = GNF_CHECK;
  nm.state = 0;
  AskOwner(nm);
  return nm.state;
}

void CGridCtrl::SetCheck(int32_t row, int32_t col, bool check) {
  if (!IsValid(row, col)) return;
  int16_t state = GetState(row, col);
  if (state & GCS_THREESTATE) {
    SetCheck3State(row, col, check ? 1 : 0);
    return;
  }
  // The mark is set for unchecking too; without it GetCheck would ask the owner instead of
  // returning the stored 0.
  state |= GCS_CHECKSTORED;
  state = check ? (state | GCS_CHECKED) : (state & ~GCS_CHECKED);
  SetState(row, col, state);
  if (IsValidWindow()) RedrawCell(row, col);
}

void CGridCtrl::SetCheck3State(int32_t row, int32_t col, int32_t value) {
  if (!IsValid(row, col)) return;
  // CHECKED and INDETERMINATE exclude each other here: 1 sets the first, -1 the second, 0 clears
  // both. Any other value turns on three-state mode and leaves both bits alone.
  int16_t state = GetState(row, col) | GCS_THREESTATE;
  if (value == 1) {
    state = (state & ~GCS_INDETERMINATE) | GCS_CHECKED;
  } else if (value == 0) {
    state &= ~(GCS_INDETERMINATE | GCS_CHECKED);
  } else if (value == -1) {
    state = (state & ~GCS_CHECKED) | GCS_INDETERMINATE;
  }
  SetState(row, col, state);
  if (IsValidWindow()) RedrawCell(row, col);
}

void CGridCtrl::ClearCheckBits(int32_t row, int32_t col) {
  // A -1 in either argument means the whole grid, so (3, -1) clears every cell, not just row 3.
  // Only the stored mark goes; the checked bit stays, and GetCheck asks the owner again unless the
  // cell is three-state.
  if (row != -1 && col != -1) {
    if (IsValid(row, col)) SetState(row, col, GetState(row, col) & ~GCS_CHECKSTORED);
    return;
  }
  for (int32_t c = 0; c < m_ColumnCount; ++c)
    for (int32_t r = 0; r < m_RowCount; ++r) SetState(r, c, GetState(r, c) & ~GCS_CHECKSTORED);
}

// --- parameters, alignments, kinds ---

void CGridCtrl::SetRowParam(int32_t row, void* param) {
  if (row >= 0 && row < m_RowCount) m_Rows[row].m_Param = param;
}

void* CGridCtrl::GetRowParam(int32_t row) const { return row >= 0 && row < m_RowCount ? m_Rows[row].m_Param : nullptr; }

void CGridCtrl::SetColumnParam(int32_t col, void* param) {
  if (col >= 0 && col < static_cast<int32_t>(m_Columns.GetCount())) m_Columns[col].m_Param = param;
}

void* CGridCtrl::GetColumnParam(int32_t col) const {
  return col >= 0 && col < static_cast<int32_t>(m_Columns.GetCount()) ? m_Columns[col].m_Param : nullptr;
}

void CGridCtrl::SetColumnAlignment(int32_t col, CFont::TAlignment alignment) {
  if (col >= 0 && col < static_cast<int32_t>(m_Columns.GetCount())) m_Columns[col].m_Alignment = alignment;
}

CFont::TAlignment CGridCtrl::GetColumnAlignment(int32_t col) const {
  return col >= 0 && col < static_cast<int32_t>(m_Columns.GetCount()) ? m_Columns[col].m_Alignment
                                                                       : kDefaultGridAlignment;
}

void CGridCtrl::SetColHeaderAlignment(int32_t col, CFont::TAlignment alignment) {
  if (col >= 0 && col < static_cast<int32_t>(m_Columns.GetCount())) m_Columns[col].m_HeaderAlignment = alignment;
}

CFont::TAlignment CGridCtrl::GetColHeaderAlignment(int32_t col) const {
  return col >= 0 && col < static_cast<int32_t>(m_Columns.GetCount()) ? m_Columns[col].m_HeaderAlignment
                                                                       : kDefaultGridAlignment;
}

void CGridCtrl::SetColumnType(int32_t col, TCellClass cellClass) {
  if (col < 0 || col >= static_cast<int32_t>(m_Columns.GetCount())) return;
  m_Columns[col].m_Class = cellClass;
  m_Columns[col].MakeCell(this);
  if (IsValidWindow()) ResetScrollBars();
}

void CGridCtrl::SetCellType(int32_t row, int32_t col, TCellClass cellClass) {
  if (!IsValid(row, col)) return;
  if (!HasStoredTexts(col)) SetNonCallbackMode(col);
  CVector<TCellClass>& classes = m_Columns[col].m_CellClasses;
  if (row < static_cast<int32_t>(classes.GetCount())) classes.SetAt(static_cast<uint32_t>(row), cellClass);
  // The bit makes SetCheck go through SetCheck3State for this cell, and lets GetCheck answer
  // without the owner.
  if (cellClass == ccCheckBox3State) SetState(row, col, GetState(row, col) | GCS_THREESTATE);
}

TCellClass CGridCtrl::GetCellType(int32_t row, int32_t col) const {
  if (col < 0 || col >= static_cast<int32_t>(m_Columns.GetCount())) return ccText;
  const TColumnInfo& column = m_Columns[col];
  // An entry for the row wins over the column's class, which serves only rows the list doesn't
  // cover.
  if (row >= 0 && row < static_cast<int32_t>(column.m_CellClasses.GetCount())) return column.m_CellClasses[row];
  return column.m_Class;
}

// The answer is per column: the row is ignored, and the class asked for is that of the shared cell
// object, not GetCellType's.
bool CGridCtrl::IsCellEditable(int32_t, int32_t col) const {
  CGridCell* cell = GetCell(0, col);
  return IsEditable() && cell && cell->GetCellClass() != ccText;
}

void CGridCtrl::SetBackgroundColor(uint32_t colour) {
  m_Colors.BackgroundColor = colour;
  if (IsValidWindow() && IsVisible()) Refresh(true, static_cast<CRect*>(nullptr));
}

// Callers read the result differently: texts need exactly 1, images and bitmaps any non-zero
// value, and GetCheck ignores it and reads nm.state.
LRESULT CGridCtrl::AskOwner(GRID_NOTIFY& nm) { return SendNotify(&nm, LVN_GETDISPINFOW); }

}  // namespace gnx
