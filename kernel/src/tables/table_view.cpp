/*
 * Keeps a presentation of a table: a list of field entries with their own titles, formats, widths
 * and flags, beside a title and a filter for the view itself. An entry holds its field by name and
 * reaches it through its owner view and that view's table, so it depends on the owner being set.
 * Setting a table rebuilds the entries, and the lookups fill an empty list or add an entry when a
 * name is known only to the table. Copying gives the new view its own entries over the same table.
 * The text form walks the table's records and writes the fields whose entries are shown.
 */
#include "gnx/table_view.h"

#include "gnx/field.h"
#include "gnx/filter.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxsys/exception.h"
#include "record_listing.h"

namespace gnx {

namespace {
constexpr int32_t kNotAView = 1018;
constexpr uint32_t kEntryFixedSize = 40;
}  // namespace

// The array is static because the returned table points into it after the call ends. Its count is
// taken from the array, so a new member needs only a new line here.
GNX_MEMBER_TABLE(CFieldInfo) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CFieldInfo, m_Owner),  GNX_MEMBER(CFieldInfo, m_Field),     GNX_MEMBER(CFieldInfo, m_Alias),
      GNX_MEMBER(CFieldInfo, m_Format), GNX_MEMBER(CFieldInfo, m_Flags),     GNX_MEMBER(CFieldInfo, m_Width),
      GNX_MEMBER(CFieldInfo, m_Reserved1), GNX_MEMBER(CFieldInfo, m_Reserved2)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

GNX_MEMBER_TABLE(CTableView) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CTableView, m_Table),  GNX_MEMBER(CTableView, m_Alias), GNX_MEMBER(CTableView, m_Filter),
      GNX_MEMBER(CTableView, m_Fields), GNX_MEMBER(CTableView, m_Flags), GNX_MEMBER(CTableView, m_Reserved)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

// ---------------------------------------------------------------- field entries

bool CFieldInfo::ObjectToBuffer(CStream* stream) {
  // The order of these writes is the stored layout: ObjectFromBuffer reads the same members in the
  // same order, so a change to one must be made in both.
  m_Owner.ObjectToBuffer(stream);
  m_Field.ObjectToBuffer(stream);
  m_Alias.ObjectToBuffer(stream);
  m_Format.ObjectToBuffer(stream);
  stream->WriteI32(m_Flags);
  stream->WriteI32(m_Width);
  m_Reserved1.ObjectToBuffer(stream);
  m_Reserved2.ObjectToBuffer(stream);
  return true;
}

bool CFieldInfo::ObjectFromBuffer(CStream* stream) {
  CModificator guard(this);
  // Flags and width are read into locals, so a failed read leaves both members as they were. The
  // members read before the failure may already have changed.
  int32_t flags = 0, width = 0;
  if (!m_Owner.ObjectFromBuffer(stream) || !m_Field.ObjectFromBuffer(stream) || !m_Alias.ObjectFromBuffer(stream) ||
      !m_Format.ObjectFromBuffer(stream) || !stream->ReadI32(flags) || !stream->ReadI32(width))
    return false;
  m_Flags = flags;
  m_Width = width;
  return m_Reserved1.ObjectFromBuffer(stream) && m_Reserved2.ObjectFromBuffer(stream);
}

// Adds a flat amount to what the name, alias and format report: sizes of 10, 20 and 6 give 76.
uint32_t CFieldInfo::GetPreferredSize() {
  return kEntryFixedSize + m_Field.GetPreferredSize() + m_Alias.GetPreferredSize() + m_Format.GetPreferredSize();
}

void CFieldInfo::SetField(const char16_t* name) {
  // An empty name is ignored and the entry keeps the name it had.
  if (CString::IsEmpty(name)) return;
  CModificator guard(this);
  m_Field = name;
}

void CFieldInfo::SetOwner(CTableView* view) {
  CModificator guard(this);
  m_Owner = view;
}

CTableView* CFieldInfo::GetOwner() { return m_Owner.IsExist() ? m_Owner.Get() : nullptr; }

// The name is looked up afresh on each call, so the result follows the owner's current table. It
// is null without an owner, a table or a name, or when the table finds no such field.
CField* CFieldInfo::GetField() {
  CTableView* view = GetOwner();
  CTable* table = view ? view->GetTable() : nullptr;
  return table && m_Field.GetLength() ? table->GetField(m_Field.GetBuffer()) : nullptr;
}

void CFieldInfo::GetAlias(CString& text, int32_t language, bool useFieldTitle) {
  text.Clear();
  if (m_Alias.GetLength())
    if (CString* own = m_Alias.GetString(language)) text = *own;
  // The test is on the resulting text, so an own alias that is present but empty also gives way to
  // the field's title.
  if (useFieldTitle && text.GetLength() == 0)
    if (CField* field = GetField()) field->GetAlias(text, language, true);
}

void CFieldInfo::SetAlias(const CString& text, int32_t language) {
  CModificator guard(this);
  m_Alias.SetString(text, language);
}

void CFieldInfo::SetShown(bool shown) {
  CModificator guard(this);
  m_Flags = shown ? (m_Flags | kShown) : (m_Flags & ~kShown);
}

void CFieldInfo::SetFormat(const CString& format) {
  CModificator guard(this);
  m_Format.SetBuffer(format);
}

// Replaces the whole word, including the bit that SetShown keeps, so a caller changing one flag
// must pass the others along.
void CFieldInfo::SetFlags(int32_t flags) {
  CModificator guard(this);
  m_Flags = flags;
}

void CFieldInfo::SetWidth(int32_t width) {
  CModificator guard(this);
  m_Width = width;
}

// ---------------------------------------------------------------- the view

CAnyObject* CTableView::Clone(CAnyObject* target) {
  // CloneScheme clears the target's entries before it reads the source's, so a view cloned onto
  // itself would lose its fields without this return.
  if (target == this) return this;
  CTableView* view = nullptr;
  if (target) {
    view = dynamic_cast<CTableView*>(target);
    if (!view) throw gnxsys::CException(kNotAView);
  } else {
    view = new CTableView;
  }
  CModificator guard(view);
  // The clone refers to the same table. Assigning the member directly avoids SetTable, which would
  // build default entries.
  view->m_Table = GetTable();
  // A target that was passed in keeps its own alias or filter where this view has none.
  if (m_Alias.IsExist()) view->m_Alias = static_cast<CStringTable*>(m_Alias->Clone(nullptr));
  if (m_Filter.IsExist()) view->m_Filter = static_cast<CFilter*>(m_Filter->Clone(nullptr));
  CloneScheme(*view);
  view->m_Flags = m_Flags;
  return view;
}

void CTableView::CloneScheme(CTableView& target) {
  // With no entries to copy, the target's list is left as it is, not cleared.
  if (!m_Fields.IsExist() || m_Fields->GetCount() == 0) return;
  CArray<CFieldInfo>* entries = target.m_Fields.Get();
  entries->Clear();
  for (uint32_t i = 0; i < m_Fields->GetCount(); ++i) {
    CFieldInfo* entry = m_Fields->GetAt(i);
    // Empty places are dropped, so three places with one empty give two entries and later ones
    // move down.
    if (!entry) continue;
    auto* copy = static_cast<CFieldInfo*>(entry->Clone(nullptr));
    // A cloned entry belongs to the view it was cloned for.
    copy->SetOwner(&target);
    entries->Append(copy);
  }
}

bool CTableView::ObjectToBuffer(CStream* stream) {
  // ObjectFromBuffer depends on this order, as with the field entries.
  m_Table.ObjectToBuffer(stream);
  m_Alias.ObjectToBuffer(stream);
  m_Filter.ObjectToBuffer(stream);
  m_Fields.ObjectToBuffer(stream);
  stream->WriteI32(m_Flags);
  m_Reserved.ObjectToBuffer(stream);
  return true;
}

bool CTableView::ObjectFromBuffer(CStream* stream) {
  CModificator guard(this);
  int32_t flags = 0;
  if (!m_Table.ObjectFromBuffer(stream) || !m_Alias.ObjectFromBuffer(stream) || !m_Filter.ObjectFromBuffer(stream) ||
      !m_Fields.ObjectFromBuffer(stream) || !stream->ReadI32(flags))
    return false;
  m_Flags = flags;
  return m_Reserved.ObjectFromBuffer(stream);
}

// Null is ignored, so this cannot detach a table. A table without a class only brings a warning
// and is still set. The entries are rebuilt even for the same table, which discards their aliases,
// formats and widths.
void CTableView::SetTable(CTable* table) {
  if (!table) return;
  if (!table->GetTableClass()) gnxsys::CException::Debug(u"WARNING: setting table without table class for table view\n");
  CModificator guard(this);
  m_Table = table;
  FillFields();
}

// Does not look for an existing entry of that name: FillFields clears the list first and the
// lookup by name searches it first.
CFieldInfo* CTableView::NewEntry(const CString& name) {
  auto* entry = new CFieldInfo;
  entry->SetOwner(this);
  entry->SetShown(true);
  entry->SetField(name.GetBuffer());
  m_Fields->Append(entry);
  return entry;
}

void CTableView::FillFields() {
  CTable* table = GetTable();
  if (!table) return;
  m_Fields->Clear();
  if (CArray<CField>* fields = table->GetFields(true))
    for (uint32_t i = 0; i < fields->GetCount(); ++i)
      if (CField* field = fields->GetAt(i)) NewEntry(field->GetNameText());
}

CFieldInfo* CTableView::GetField(uint32_t i) {
  CTable* table = GetTable();
  // Fills only an empty list, for instance when the table had no fields at the time it was set. An
  // entry list that already holds something is not brought up to date here.
  if (table && table->GetFields(true)->GetCount() && m_Fields->GetCount() == 0) FillFields();
  return i < m_Fields->GetCount() ? m_Fields->GetAt(i) : nullptr;
}

CFieldInfo* CTableView::GetField(const char16_t* name) {
  CTable* table = GetTable();
  if (!name) return nullptr;
  if (table && table->GetFields(true)->GetCount() && m_Fields->GetCount() == 0) FillFields();
  for (uint32_t i = 0; i < m_Fields->GetCount(); ++i)
    if (CFieldInfo* entry = m_Fields->GetAt(i); entry && entry->GetFieldName().IsEqual(name, false)) return entry;
  // A field known only to the table gets a shown entry at the end, so a lookup can lengthen the
  // list: with three entries the new one is at index 3.
  CField* field = table ? table->GetField(name) : nullptr;
  return field ? NewEntry(field->GetNameText()) : nullptr;
}

void CTableView::GetAlias(CString& text, int32_t language) {
  text.Clear();
  if (m_Alias.IsExist())
    if (CString* own = m_Alias->GetString(language)) text = *own;
}

void CTableView::SetAlias(const CString& text, int32_t language) {
  CModificator guard(this);
  m_Alias->SetString(text, language);
}

CFilter* CTableView::GetFilter() {
  CTable* table = GetTable();
  if (!table) return nullptr;
  if (!m_Filter.IsExist()) {
    CFilter* filter = table->CreateFilter(false);
    // A new filter starts with its bits set, so it begins by selecting records, not excluding
    // them. It is made on first request and kept for later calls.
    filter->SetBits(true);
    CModificator guard(this);
    m_Filter = filter;
  }
  return m_Filter.Get();
}

bool CTableView::ToString(CString& text, const char16_t*) {
  text.Clear();
  text.Append(u"<records>");
  CTable* table = GetTable();
  // Without a table the loop does not run, and the result is the bare outer element with true
  // returned.
  for (uint32_t n = 0; table && n < table->GetCount(); ++n) {
    CAnyObject* record = table->GetRecord(n);
    text.Append(u"<record>");
    for (uint32_t i = 0; m_Fields.IsExist() && i < m_Fields->GetCount(); ++i) {
      CFieldInfo* entry = m_Fields->GetAt(i);
      // Skips hidden entries and those whose name the table no longer resolves. The order is that
      // of the entries, not of the table's fields.
      CField* field = entry && entry->IsShown() ? entry->GetField() : nullptr;
      if (!field) continue;
      text.Append(u"<");
      text.Append(field->GetNameText());
      text.Append(u">");
      CString value;
      if (field->ObjectToString(value, record)) tables::AppendEscaped(text, value);
      text.Append(u"</");
      text.Append(field->GetNameText());
      text.Append(u">");
    }
    text.Append(u"</record>");
  }
  text.Append(u"</records>");
  return true;
}

}  // namespace gnx
