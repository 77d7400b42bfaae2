// The table's text forms: an element form with one element per record and per public
// field, and the fixed-column listing.
#include "gnx/class.h"
#include "gnx/field.h"
#include "gnx/kernel_thread.h"
#include "gnx/table.h"
#include "record_listing.h"

namespace gnx {

namespace tables {
// Each unit is escaped once as it is copied, so an ampersand written here is not escaped again:
// a<b&c comes out as a&lt;b&amp;c. Quotes pass unchanged, which suits element content but not an
// attribute value.
void AppendEscaped(CString& text, const CString& value) {
  const char16_t* units = value.GetBuffer();
  for (uint32_t i = 0; i < value.GetLength(); ++i) {
    switch (units[i]) {
      case u'&': text.Append(u"&amp;"); break;
      case u'<': text.Append(u"&lt;"); break;
      case u'>': text.Append(u"&gt;"); break;
      default: text.Append(units[i]); break;
    }
  }
}
}  // namespace tables

using tables::AppendEscaped;

bool CTable::ToString(CString& text, const char16_t*) {
  RequireKernelThread(u"internal.gnx.CTable.ToString.foreign_thread");
  text.Clear();
  text.Append(u"<records>");
  CArray<CField>* fields = GetFields(true);
  for (uint32_t n = 0; n < GetCount(); ++n) {
    CAnyObject* record = GetRecord(n);
    text.Append(u"<record>");
    for (uint32_t i = 0; i < fields->GetCount(); ++i) {
      CField* field = fields->GetAt(i);
      if (!field || field->GetAccess() != CAnyMetadata::kPublic) continue;
      text.Append(u"<");
      text.Append(field->GetNameText());
      text.Append(u">");
      CString value;
      // The tags are written even when the conversion fails, so the field then appears as an empty
      // element and each record keeps the same elements in the same order.
      if (field->ObjectToString(value, record)) AppendEscaped(text, value);
      text.Append(u"</");
      text.Append(field->GetNameText());
      text.Append(u">");
    }
    text.Append(u"</record>");
  }
  text.Append(u"</records>");
  return true;
}

// Writes the rows from first up to but not including end. The text is cleared before the checks,
// so it is empty when false is returned for a missing class or for no columns.
bool CTable::Dump(CString& text, uint32_t first, uint32_t end, bool header) {
  RequireKernelThread(u"internal.gnx.CTable.Dump.foreign_thread");
  text.Clear();
  if (!GetTableClass()) return false;
  CArray<CField>* fields = GetFields(true);
  uint32_t count = GetCount();
  tables::CRecordListing listing(count, true);
  for (uint32_t i = 0; i < fields->GetCount(); ++i) listing.AddColumn(fields->GetAt(i));
  if (!listing.HasColumns()) return false;
  if (header) listing.WriteHeader(text);
  // With 10 records, first 8 and end 20 give rows 8 and 9; a first at or past end gives no rows
  // and still returns true.
  if (end == kNoRecord || end > count) end = count;
  for (uint32_t n = first; n < end; ++n) listing.WriteRow(text, n, GetRecord(n));
  return true;
}

bool CTable::GetFormatString(uint32_t, CString&) { return true; }
void CTable::SetFormatString(uint32_t, const CString&) {}

}  // namespace gnx
