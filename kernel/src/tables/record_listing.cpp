/*
 * Turns records into rows of fixed-width text. AddColumn settles each column's kind and width
 * once, from the field's type and name. WriteHeader and WriteRow then only read those columns, and
 * WriteRow passes each value through Cell for its text and through Pad for its width. All columns
 * must be added before the header is written, or the rows would no longer line up with it.
 */
#include "record_listing.h"

#include "gnx/field.h"
#include "gnx/ptr.h"
#include "gnx/string_table.h"
#include "gnx/timestamp.h"
#include "gnx/type.h"

namespace gnx::tables {
namespace {

// The length of 2147483647, the widest 32-bit integer.
constexpr uint32_t kIntegerWidth = 10;
constexpr uint32_t kDoubleWidth = 25;
constexpr uint32_t kStringWidth = 20;
// What a column of another type adds to its type name's length.
constexpr uint32_t kOtherExtra = 3;
// A cut cell ends in this.
constexpr const char16_t* kCut = u"... ";
// Must equal the length of kCut, since Pad takes up to this many characters from it.
constexpr uint32_t kCutLength = 4;

std::u16string Units(const CString& text) { return std::u16string(text.GetBuffer(), text.GetLength()); }

bool Named(const std::u16string& name, const char16_t* word) { return CString::IsEqual(name.c_str(), word, false); }

// The value passes through a double, which holds every integer up to 2^53 exactly, so 32-bit
// counts and positions come out unchanged.
std::u16string Decimal(int64_t value) {
  return Units(CString::Format(static_cast<double>(value), 10, 0, 0, false));
}

std::u16string TimestampText(const CTimestamp& stamp) { return Units(stamp.GetValue(CString(u""), false)); }

}  // namespace

// A count of 250 has three digits and gives a width of 4, so the largest row number still leaves
// one blank before the first cell.
CRecordListing::CRecordListing(uint32_t recordCount, bool integerClassCells)
    : m_NumberWidth(static_cast<uint32_t>(Decimal(recordCount).size()) + 1), m_IntegerClassCells(integerClassCells) {}

void CRecordListing::AddColumn(CField* field) {
  if (!field) return;
  TColumn column{field, {}, kOther, 0};
  CType* type = field->GetType();
  column.m_TypeName = Units(type->GetNameText());
  // A reference column is typed by what it refers to.
  if (column.m_TypeName == u"CRef" && type->GetArgumentCount() > 0 && type->GetArgument(0))
    column.m_TypeName = Units(type->GetArgument(0)->GetNameText());
  const std::u16string& t = column.m_TypeName;
  // Cell writes such a value as "<" + name + ">", two characters more than the name. With 3 added,
  // a four-letter name gives a 6-character cell in a column of 7, which is padded and not cut.
  uint32_t width = static_cast<uint32_t>(t.size()) + kOtherExtra;
  if (Named(t, u"int") || Named(t, u"long")) {
    column.m_Kind = kInteger;
    width = kIntegerWidth;
  } else if (Named(t, u"double")) {
    column.m_Kind = kDouble;
    width = kDoubleWidth;
  } else if (Named(t, u"CTimestamp")) {
    column.m_Kind = kTimestamp;
    CTimestamp now;
    now.SetCurrent();
    width = static_cast<uint32_t>(TimestampText(now).size());
  } else if (Named(t, u"CString")) {
    column.m_Kind = kString;
    width = kStringWidth;
  } else if (Named(t, u"CStringTable")) {
    column.m_Kind = kStringTable;
    width = kStringWidth;
  } else if (m_IntegerClassCells && t == u"CInteger") {
    // Only the kind changes here: the width stays at the name's 8 characters plus 3, so 11 and not
    // kIntegerWidth.
    column.m_Kind = kInteger;
  }
  uint32_t nameLength = field->GetNameText().GetLength();
  column.m_Width = width > nameLength ? width : nameLength;
  m_Columns.push_back(column);
}

void CRecordListing::Fill(CString& text, const std::u16string& cell, uint32_t width) {
  text.Append(cell.c_str(), static_cast<uint32_t>(cell.size()));
  for (size_t i = cell.size(); i < width; ++i) text.Append(u' ');
}

void CRecordListing::Pad(CString& text, const std::u16string& cell, uint32_t width) {
  if (cell.size() < width) {
    text.Append(cell.c_str(), static_cast<uint32_t>(cell.size()));
    for (size_t i = cell.size(); i < width; ++i) text.Append(u' ');
    return;
  }
  // Cut so that the cell fills the column exactly.
  uint32_t kept = width > kCutLength ? width - kCutLength : 0;
  text.Append(cell.c_str(), kept);
  // A width of 20 keeps 16 characters and adds all 4 of kCut. A width of 3 keeps none and takes
  // just "...", so kCut is not read past its end.
  text.Append(kCut, width - kept);
}

void CRecordListing::WriteHeader(CString& text) const {
  Fill(text, u"#", m_NumberWidth);
  uint32_t total = m_NumberWidth;
  for (const TColumn& column : m_Columns) {
    Fill(text, Units(column.m_Field->GetNameText()), column.m_Width);
    total += column.m_Width;
  }
  text.Append(u'\n');
  for (uint32_t i = 0; i < total; ++i) text.Append(u'-');
  text.Append(u'\n');
}

std::u16string CRecordListing::Cell(const TColumn& column, CAnyObject* record) const {
  if (!record) return u"NULL";
  // The field's one cached value object: nothing is made per cell.
  CAnyPtr held;
  if (!column.m_Field->GetFieldEx(record, held) || !held.IsExist()) return u"NULL";
  auto* value = dynamic_cast<CAnyDomain*>(held.DoGetInstance());
  switch (column.m_Kind) {
    case kInteger:
      return value ? Decimal(value->GetIntegerValue()) : u"NULL";
    case kDouble: {
      if (!value) return u"NULL";
      return Units(CString::Format(u"%.5f", value->GetDoubleValue()));
    }
    case kTimestamp: {
      auto* stamp = dynamic_cast<CTimestamp*>(value);
      return stamp ? TimestampText(*stamp) : u"NULL";
    }
    case kStringTable: {
      auto* table = dynamic_cast<CStringTable*>(value);
      if (!table) return u"NULL";
      // A table with no text for the current language gives an empty cell, while a value that is
      // not a string table gives "NULL".
      CString* text = table->GetString(kCurrentLanguage);
      return text ? Units(*text) : std::u16string();
    }
    case kString: {
      auto* text = dynamic_cast<CString*>(value);
      return text ? Units(*text) : u"NULL";
    }
    case kOther:
      break;
  }
  return u"<" + column.m_TypeName + u">";
}

void CRecordListing::WriteRow(CString& text, uint32_t position, CAnyObject* record) const {
  // Positions count from 0 and rows from 1. Widening before the addition keeps the largest 32-bit
  // position from wrapping to 0.
  Fill(text, Decimal(int64_t{position} + 1), m_NumberWidth);
  for (const TColumn& column : m_Columns) Pad(text, Cell(column, record), column.m_Width);
  text.Append(u'\n');
}

}  // namespace gnx::tables
