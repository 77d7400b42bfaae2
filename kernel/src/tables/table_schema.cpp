// The schema words of a table's class, enforced for one record before it enters the
// table or for the whole table.
#include <vector>

#include "gnx/class.h"
#include "gnx/domain.h"
#include "gnx/field.h"
#include "gnx/ptr.h"
#include "gnx/query_context.h"
#include "gnx/table.h"

namespace gnx {
namespace {

// The fields of cls (and its parents) whose schema words hold word, in order.
std::vector<CField*> FieldsWith(CClass* cls, const char16_t* word) {
  std::vector<CField*> out;
  for (CField* f = cls->GetFieldByDBType(word, nullptr); f; f = cls->GetFieldByDBType(word, f)) {
    if (!out.empty() && f == out.front()) break;  // a walk that came round again
    out.push_back(f);
  }
  return out;
}

// The field's value in record; false when it cannot be read or is not set.
bool ValueOf(CField* field, CAnyObject* record, CAnyPtr& value) {
  return record && field->GetField(record, value) && value.IsExist();
}

bool WithinBounds(CField* field, CAnyObject* record) {
  CAnyPtr value;
  if (!ValueOf(field, record, value)) return false;
  auto* domain = dynamic_cast<CAnyDomain*>(value.DoGetInstance());
  if (!domain) return false;
  // A bound that is not set limits nothing, and asking for it would attach one to the
  // class's field: a check must leave the class as it is.
  if (field->HasMin() && field->GetMin()->Compare(domain) == 1) return false;
  return !field->HasMax() || field->GetMax()->Compare(domain) != -1;
}

}  // namespace

bool CTable::ApplySchema(CAnyObject* record, bool whole) {
  CClass* cls = GetTableClass();
  if (!cls || !cls->GetFields() || cls->GetFields()->GetCount() == 0) return false;
  CClass* recordClass = record ? record->GetClass() : nullptr;
  if (!recordClass || !cls->IsIdentical(recordClass, true)) return false;

  if (!whole) {
    for (CField* f : FieldsWith(cls, u"NONNULL")) {
      CAnyPtr value;
      if (!ValueOf(f, record, value)) return false;
    }
    for (CField* f : FieldsWith(cls, u"CHECKED"))
      if (!WithinBounds(f, record)) return false;
    for (CField* f : FieldsWith(cls, u"UNIQUE")) {
      CAnyPtr value;
      if (!ValueOf(f, record, value)) return false;
      auto* domain = dynamic_cast<CAnyDomain*>(value.DoGetInstance());
      if (!domain) return false;
      CPtr<CAnyDomain> mine(domain->GetDomainValue());
      for (uint32_t i = 0; i < GetCount(); ++i) {
        CAnyPtr theirs;
        if (!ValueOf(f, GetRecord(i), theirs)) return false;
        if (mine->Compare(static_cast<CAnyDomain*>(theirs.DoGetInstance())) == 0) return false;
      }
    }
    return true;
  }

  for (CField* f : FieldsWith(cls, u"INDEXED"))
    if (!GetIndex(f->GetNameText().GetBuffer())) SetIndex(f->GetNameText().GetBuffer());
  const std::vector<CField*> nonNull = FieldsWith(cls, u"NONNULL");
  for (uint32_t i = 0; i < GetCount(); ++i)
    for (CField* f : nonNull) {
      CAnyPtr value;
      if (!ValueOf(f, GetRecord(i), value)) return false;
    }
  const std::vector<CField*> checked = FieldsWith(cls, u"CHECKED");
  for (uint32_t i = 0; i < GetCount(); ++i)
    for (CField* f : checked)
      if (!WithinBounds(f, GetRecord(i))) return false;
  if (CField* sortable = cls->GetFieldByDBType(u"SORTABLE", nullptr)) Sort(sortable->GetNameText().GetBuffer(), kSortAscending);
  const std::vector<CField*> unique = FieldsWith(cls, u"UNIQUE");
  if (unique.empty()) return true;
  CPtr<CTable> copy(new CTable);
  CPtr<CQueryContext> all(new CQueryContext);
  Select(copy.Get(), all.Get(), nullptr, nullptr, kSortAscending);
  for (CField* f : unique) {
    if (!copy->Sort(f->GetNameText().GetBuffer(), kSortAscending)) return false;
    for (uint32_t j = 0; j + 1 < copy->GetCount(); ++j) {
      CAnyPtr a, b;
      if (!ValueOf(f, copy->GetRecord(j), a) || !ValueOf(f, copy->GetRecord(j + 1), b)) return false;
      auto* first = dynamic_cast<CAnyDomain*>(a.DoGetInstance());
      auto* second = dynamic_cast<CAnyDomain*>(b.DoGetInstance());
      if (!first || !second) return false;
      CPtr<CAnyDomain> mine(first->GetDomainValue());
      if (mine->Compare(second) == 0) return false;
    }
  }
  return true;
}

}  // namespace gnx
