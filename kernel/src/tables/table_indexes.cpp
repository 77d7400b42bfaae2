// A table's indexes: making, finding, enumerating, rebuilding and dropping them, and
// changing one field value with its index kept in step.
#include "gnx/btree_index.h"
#include "gnx/database_directory.h"
#include "gnx/database_proxy.h"
#include "gnx/field.h"
#include "gnx/index.h"
#include "gnx/kernel_thread.h"
#include "gnx/modificator.h"
#include "gnx/string_index.h"
#include "gnx/table.h"
#include "gnx/type.h"
#include "indexes/language_scope.h"

namespace gnx {
namespace {

constexpr const char16_t* kNullable = u"nullable";
constexpr int32_t kNoLanguage = -1;

CField* FieldOf(CAnyIndex* index) {
  CRef<CField>& field = index->GetField();
  return field.IsExist() ? field.Get() : nullptr;
}

// Whether index stands for language: any index that is no string index does.
bool IsOfLanguage(CAnyIndex* index, int32_t language) {
  auto* text = dynamic_cast<CStringIndex*>(index);
  return !text || text->GetLangID() == language;
}

// The class name of a field's values: its type's, or for a reference the referenced
// class's.
CString ValueTypeName(CField* field) {
  CType* type = field->GetType();
  const CString& name = type->GetNameText();
  if ((name.IsEqual(u"CRef", true) || name.IsEqual(u"CSoftRef", true)) && type->GetArgumentCount() > 0 &&
      type->GetArgument(0))
    return CString(type->GetArgument(0)->GetNameText().GetBuffer());
  return CString(name.GetBuffer());
}

}  // namespace

void CTable::FillUpIndex(CAnyIndex* index) {
  if (index) index->Create(GetRecords());
}

CAnyIndex* CTable::GetIndex(const char16_t* name, int32_t language) {
  RequireKernelThread(u"internal.gnx.CTable.GetIndex.foreign_thread");
  if (!name || !m_Indexes.IsExist()) return nullptr;
  for (uint32_t i = 0; i < m_Indexes->GetCount(); ++i) {
    CAnyIndex* index = m_Indexes->GetAt(i);
    CField* field = index ? FieldOf(index) : nullptr;
    if (field && field->GetNameText().IsEqual(name, true) && IsOfLanguage(index, language)) return index;
  }
  return nullptr;
}

CAnyIndex* CTable::GetIndex(const char16_t* name) {
  RequireKernelThread(u"internal.gnx.CTable.GetIndex.foreign_thread");
  return GetIndex(name, CAnyObject::GetLangID());
}

bool CTable::EnumIndex(uint32_t n, CString& name, int32_t& language) {
  RequireKernelThread(u"internal.gnx.CTable.EnumIndex.foreign_thread");
  if (!m_Indexes.IsExist() || n >= m_Indexes->GetCount()) return false;
  CAnyIndex* index = m_Indexes->GetAt(n);
  CField* field = index ? FieldOf(index) : nullptr;
  if (!field) return false;
  name = field->GetNameText().GetBuffer();
  auto* text = dynamic_cast<CStringIndex*>(index);
  language = text ? text->GetLangID() : kNoLanguage;
  return true;
}

void CTable::SetIndex(const char16_t* name, int32_t language) {
  RequireKernelThread(u"internal.gnx.CTable.SetIndex.foreign_thread");
  if (!name || !GetTableClass()) return;
  CField* field = GetField(name);
  if (!field) return;
  // The field itself decides, not the spelling of its name: a name in another case
  // finds the same field and so the index it already has.
  if (m_Indexes.IsExist())
    for (uint32_t i = 0; i < m_Indexes->GetCount(); ++i) {
      CAnyIndex* index = m_Indexes->GetAt(i);
      if (index && FieldOf(index) == field && IsOfLanguage(index, language)) return;
    }
  CPtr<CBTreeIndex> index;
  if (ValueTypeName(field).IsEqual(u"CStringTable", true)) {
    auto* text = new CStringIndex;
    index = text;
    text->SetLangID(language);
  } else {
    index = new CBTreeIndex;
  }
  index->GetField() = field;
  {
    TLanguageScope scope(language);
    FillUpIndex(index.Get());
  }
  CModificator guard(this);
  m_Indexes->Append(index.Get());
}

void CTable::SetIndex(const char16_t* name) {
  RequireKernelThread(u"internal.gnx.CTable.SetIndex.foreign_thread");
  int32_t language = CAnyObject::GetLangID();
  if (IsPersistent())
    if (CDatabaseProxy* proxy = FindDatabaseProxy(GetBaseID())) language = proxy->GetLangID();
  SetIndex(name, language);
}

void CTable::RemoveIndex(const char16_t* name, int32_t language) {
  RequireKernelThread(u"internal.gnx.CTable.RemoveIndex.foreign_thread");
  CField* field = name ? GetField(name) : nullptr;
  if (!field || !m_Indexes.IsExist()) return;
  for (uint32_t i = 0; i < m_Indexes->GetCount(); ++i) {
    CAnyIndex* index = m_Indexes->GetAt(i);
    if (index && FieldOf(index) == field && IsOfLanguage(index, language)) {
      CModificator guard(this);
      m_Indexes->DoDelete(i);
      return;
    }
  }
}

void CTable::RemoveIndex(const char16_t* name) {
  RequireKernelThread(u"internal.gnx.CTable.RemoveIndex.foreign_thread");
  RemoveIndex(name, CAnyObject::GetLangID());
}

void CTable::ResetIndexes() {
  RequireKernelThread(u"internal.gnx.CTable.ResetIndexes.foreign_thread");
  if (!m_Indexes.IsExist()) return;
  for (uint32_t i = 0; i < m_Indexes->GetCount(); ++i) {
    CAnyIndex* index = m_Indexes->GetAt(i);
    if (!index) continue;
    index->Clear();
    // A string index orders its texts in its own language, whatever is active now.
    if (auto* text = dynamic_cast<CStringIndex*>(index)) {
      TLanguageScope scope(text->GetLangID());
      FillUpIndex(index);
    } else {
      FillUpIndex(index);
    }
  }
}

bool CTable::SetValue(CAnyObject* record, const char16_t* name, CAnyDomain* value) {
  RequireKernelThread(u"internal.gnx.CTable.SetValue.foreign_thread");
  CField* field = name && record ? GetField(name) : nullptr;
  if (!field) return false;
  // The index through the field's own name: the name given may be spelt in another
  // case, which would leave the field's index filed under the old value.
  CAnyIndex* index = GetIndex(field->GetNameText().GetBuffer());
  CPtr<CAnyObject> hold(record);
  int32_t position = -1;
  if (index) {
    position = index->GetPositionInContainer(record);
    index->Delete(record, false);
  }
  const bool set = field->SetField(record, value);
  // Refused, the record is filed again under the value it kept, or look-ups miss it.
  // A record the index did not hold is not filed.
  if (index && position >= 0) index->Append(record, uint32_t(position), false);
  return set;
}

void CTable::SetNullable(const char16_t* name, bool nullable) {
  RequireKernelThread(u"internal.gnx.CTable.SetNullable.foreign_thread");
  CField* field = name ? GetField(name) : nullptr;
  if (!field) return;
  if (nullable) {
    field->SetDBType(kNullable);
  } else {
    field->ClearDBType(kNullable);
  }
}

bool CTable::GetNullable(const char16_t* name) {
  RequireKernelThread(u"internal.gnx.CTable.GetNullable.foreign_thread");
  CField* field = name ? GetField(name) : nullptr;
  return field && field->IsDBType(kNullable);
}

}  // namespace gnx
