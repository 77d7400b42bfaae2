// A column's order: the stable sort of the data rows by a column's texts, and the
// bisection search for a text's prefix in a column sorted that way.
#include <algorithm>

#include "gnxforms/grid_ctrl.h"

namespace gnx {

namespace {

// Orders the data rows by one column's texts and finds a text's prefix by bisection in that order.
// Sort compares neighbouring cell texts and leaves each swap to ExchangeRows, which moves cell
// contents and the row record together. SearchTextInColumn uses the same comparison as Sort, so
// the column has to be sorted before a search can be relied on.
bool StartsWith(const CString& text, const CString& prefix) {
  // An empty prefix matches nothing, so a search for an empty text returns -1.
  if (prefix.IsEmpty() || text.GetLength() < prefix.GetLength()) return false;
  for (uint32_t i = 0; i < prefix.GetLength(); ++i)
    if (text.GetBuffer()[i] != prefix.GetBuffer()[i]) return false;
  return true;
}

}  // namespace

void CGridCtrl::ExchangeRows(int32_t a, int32_t b) {
  for (int32_t c = GetFixedColumnCount(); c < m_ColumnCount; ++c) {
    TColumnInfo& column = m_Columns[c];
    if (column.m_Strings) {
      TColumnStrings& strings = *column.m_Strings;
      if (static_cast<uint32_t>(std::max(a, b)) < strings.GetCount()) {
        TCellStrings* first = strings.GetAt(static_cast<uint32_t>(a));
        TCellStrings* second = strings.GetAt(static_cast<uint32_t>(b));
        if (first && second && first->GetCount() > 0 && second->GetCount() > 0) {
          CString kept(*first->GetAt(0));
          *first->GetAt(0) = *second->GetAt(0);
          *second->GetAt(0) = kept;
        }
      }
      if (static_cast<uint32_t>(std::max(a, b)) < column.m_Images.GetCount()) {
        const int32_t image = column.m_Images[static_cast<uint32_t>(a)];
        column.m_Images.SetAt(static_cast<uint32_t>(a), column.m_Images[static_cast<uint32_t>(b)]);
        column.m_Images.SetAt(static_cast<uint32_t>(b), image);
      }
      continue;
    }
    const int16_t first = GetState(a, c);
    const int16_t second = GetState(b, c);
    if (first & GCS_CHECKSTORED) {
      // Both checks are read before the first write; otherwise the second row would get its own
      // value back.
      const int32_t va = GetCheck(a, c);
      const int32_t vb = GetCheck(b, c);
      SetState(a, c, static_cast<int16_t>(first & ~GCS_THREESTATE));
      SetState(b, c, static_cast<int16_t>(second & ~GCS_THREESTATE));
      SetCheck(a, c, vb != 0);
      SetCheck(b, c, va != 0);
    } else if (first & GCS_THREESTATE) {
      const int32_t va = GetCheck(a, c);
      const int32_t vb = GetCheck(b, c);
      SetCheck3State(a, c, vb);
      SetCheck3State(b, c, va);
    }
  }
  // The row record follows its cells, so height and visibility stay with the row's content.
  const TRowInfo kept(m_Rows[a]);
  m_Rows[a] = m_Rows[b];
  m_Rows[b] = kept;
}

void CGridCtrl::Sort(int32_t col) {
  // Exchanging rows would break the references of tree rows.
  if (HasChildRows()) return;
  const int32_t first = GetFixedRowCount();
  bool exchanged = false;
  // Bubble sort: each pass carries the largest text left down to last + 1. With c, a, b the first
  // pass gives a, b, c; the second exchanges nothing and ends the sort.
  for (int32_t last = m_RowCount - 2; last >= first; --last) {
    bool pass = false;
    for (int32_t i = first; i <= last; ++i) {
      const CString upper(GetCellText(i, col));
      const CString lower(GetCellText(i + 1, col));
      // Strictly more: equal texts are not exchanged, which keeps the sort stable.
      if (upper.IsMore(lower, false)) {
        ExchangeRows(i, i + 1);
        pass = true;
      }
    }
    if (!pass) {
      if (exchanged) RequestRepaint();
      return;
    }
    exchanged = true;
  }
  RequestRepaint();
}

int32_t CGridCtrl::SearchTextInColumn(int32_t col, const char16_t* text, int32_t startRow) {
  if (!text || col < 0 || col >= m_ColumnCount) return -1;
  const TCellClass kind = m_Columns[col].m_Class;
  if (kind == ccCheckBox || kind == ccSelection || kind == ccCheckBox3State) return -1;
  if (startRow < GetFixedRowCount() || startRow >= m_RowCount) return -1;
  const CString sought(text);
  int32_t lo = startRow;
  int32_t hi = m_RowCount - 1;
  int32_t mid = (lo + hi) / 2;
  // Narrows to two neighbouring rows, which are both tested below. A match moves hi, so the search
  // heads for the first one: with ant, bar, bat, cat in rows 1 to 4 and ba sought, mid 2 becomes
  // hi, row 1 fails and 2 is returned.
  while (hi - lo > 1) {
    const CString here(GetCellText(mid, col));
    if (here.IsEmpty())
      lo = mid;
    else if (here.IsMore(sought, false) || StartsWith(here, sought))
      hi = mid;
    else
      lo = mid;
    mid = (lo + hi) / 2;
  }
  if (StartsWith(CString(GetCellText(lo, col)), sought)) return lo;
  if (StartsWith(CString(GetCellText(hi, col)), sought)) return hi;
  return -1;
}

}  // namespace gnx
