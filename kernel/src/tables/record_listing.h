// The fixed-column listing of records that tables and filters write: a number column
// one character wider than the decimal record count, then one column per field, as
// wide as the larger of its type's value width and its name. Names and cells shorter
// than their column are padded with blanks; a cell as long as its column or longer is
// cut to its first width - 4 characters followed by "... ", so that every row lines up
// without separators.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gnx/string.h"

namespace gnx {

class CAnyObject;
class CField;

namespace tables {

// Appends a field's text as element content: the markup characters escaped, so that a
// reader of the element form gets the text back.
void AppendEscaped(CString& text, const CString& value);

class CRecordListing {
 public:
  // integerClassCells: a column whose type is named "CInteger" (case counting) shows
  // the integer, as the table's listing does; otherwise it shows "<CInteger>".
  CRecordListing(uint32_t recordCount, bool integerClassCells);

  void AddColumn(CField* field);
  bool HasColumns() const { return !m_Columns.empty(); }
  // "#" and the field names padded to their columns, "\n", a line of dashes, "\n".
  void WriteHeader(CString& text) const;
  // position + 1, then one cell per column read from record through the column's
  // field ("NULL" where it gives no value, and in every column for a null record),
  // then "\n".
  void WriteRow(CString& text, uint32_t position, CAnyObject* record) const;

 private:
  enum TKind { kInteger, kDouble, kTimestamp, kString, kStringTable, kOther };
  struct TColumn {
    CField* m_Field;
    std::u16string m_TypeName;
    TKind m_Kind;
    uint32_t m_Width;
  };
  // The text and blanks up to width (names and record numbers are never cut).
  static void Fill(CString& text, const std::u16string& cell, uint32_t width);
  // A cell: padded when shorter than width, else cut to fill it exactly.
  static void Pad(CString& text, const std::u16string& cell, uint32_t width);
  std::u16string Cell(const TColumn& column, CAnyObject* record) const;

  uint32_t m_NumberWidth;
  bool m_IntegerClassCells;
  std::vector<TColumn> m_Columns;
};

}  // namespace tables
}  // namespace gnx
