// A table's selections (query evaluation into a result table or a subtable, by record
// numbers), its subtables, its field narrowing, its sort by a field and its removal
// of records with equal values.
#include <algorithm>
#include <vector>

#include "gnx/bitset.h"
#include "gnx/class.h"
#include "gnx/dictionary.h"
#include "gnx/field.h"
#include "gnx/filter.h"
#include "gnx/kernel_thread.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/query_context.h"
#include "gnx/set.h"
#include "gnx/subtable.h"
#include "gnx/table.h"
#include "gnx/type.h"
#include "gnx/vector.h"

namespace gnx {
namespace {

constexpr uint32_t kHeapSortFrom = 500;

// The order of two records by a field: negative when a ranks below b. A record without
// a value ranks above every value.
class CRecordOrder {
 public:
  CRecordOrder(CField* field, TSort order) : m_Field(field), m_Ascending(order == kSortAscending) {}

  int32_t Rank(CAnyObject* a, CAnyObject* b) {
    const bool ea = m_Field->IsEmpty(a), eb = m_Field->IsEmpty(b);
    if (ea || eb) return int32_t(ea) - int32_t(eb);
    CAnyPtr value;
    m_Field->GetField(b, value);
    // CompareField answers the sign of b's value less a's.
    return -m_Field->CompareField(a, static_cast<CAnyDomain*>(value.DoGetInstance()));
  }
  // Whether a goes before b in the asked order.
  bool Before(CAnyObject* a, CAnyObject* b) {
    const int32_t r = Rank(a, b);
    return m_Ascending ? r < 0 : r > 0;
  }

 private:
  CField* m_Field;
  bool m_Ascending;
};

bool Holds(CArray<CSubtable>* list, CSubtable* subtable) {
  if (!list) return false;
  for (uint32_t i = 0; i < list->GetCount(); ++i)
    if (list->GetAt(i) == subtable) return true;
  return false;
}

bool HoldsWork(CPtrArray<CSubtable>* list, CSubtable* subtable) {
  if (!list) return false;
  for (uint32_t i = 0; i < list->GetCount(); ++i)
    if (list->GetAt(i) == subtable) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- subtables

void CTable::DoInitFilterForQuery(CFilter* filter) {
  if (!filter) return;
  filter->SetOwner(GetBaseCollection());
  filter->SetBits(false);
}

CSubtable* CTable::CreateSubtable(CFilter* filter, bool registerIt) {
  RequireKernelThread(u"internal.gnx.CTable.CreateSubtable.foreign_thread");
  auto* subtable = new CSubtable;
  if (filter) {
    filter->SetOwner(GetBaseCollection());
  } else {
    filter = CFilter::CreateFilter(GetBaseCollection(), false);
  }
  subtable->SetRecords(filter);
  subtable->SetOwner(this);
  CloneScheme(*subtable);
  if (registerIt && !Holds(m_Subtables.Get(), subtable)) {
    CModificator guard(this);
    m_Subtables->Append(subtable);
  }
  return subtable;
}

void CTable::RemoveSubtable(CSubtable* subtable) {
  RequireKernelThread(u"internal.gnx.CTable.RemoveSubtable.foreign_thread");
  if (!subtable || !m_Subtables.IsExist()) return;
  CModificator guard(this);
  m_Subtables->DoRemove(subtable);
}

CSubtable* CTable::GetWorkSubtable(CQueryContext* query) {
  RequireKernelThread(u"internal.gnx.CTable.GetWorkSubtable.foreign_thread");
  CSubtable* subtable = CreateSubtable(nullptr, false);
  GetWorkSubtables()->Append(subtable);
  if (query) SelectIntoSubtable(query, subtable, nullptr, kSortNone);
  return subtable;
}

void CTable::ReleaseWorkSubtable(CSubtable* subtable) {
  RequireKernelThread(u"internal.gnx.CTable.ReleaseWorkSubtable.foreign_thread");
  if (subtable && m_WorkSubtable) m_WorkSubtable->Remove(subtable);
}

CSubtable* CTable::SelectIntoSubtable(CQueryContext* query, CSubtable* target, CSet<CString>* fields, TSort sort) {
  RequireKernelThread(u"internal.gnx.CTable.SelectIntoSubtable.foreign_thread");
  CSubtable* result = target ? target : new CSubtable;
  CloneScheme(*result);
  CFilter* filter = target ? target->GetFilter() : CreateFilter(false);
  DoInitFilterForQuery(filter);
  if (query) query->Process(this, sort, &filter->GetBitset(), nullptr, false, nullptr);
  result->SelectFields(fields);
  result->SetQueryContext(query);
  if (!Holds(m_Subtables.IsExist() ? m_Subtables.Get() : nullptr, result) && !HoldsWork(m_WorkSubtable, result)) {
    CModificator guard(this);
    m_Subtables->Append(result);
  }
  result->SetOwner(this);
  result->SetRecords(filter);
  result->ResetIndexes();
  return result;
}

// ---------------------------------------------------------------- selections

bool CTable::Select(CTable* result, CQueryContext* query, CClass* cls, CSet<CString>* fields, TSort sort) {
  RequireKernelThread(u"internal.gnx.CTable.Select.foreign_thread");
  if (!result || !query) return false;
  if (!cls) {
    result->SetTableClass(GetTableClass(), true);
  } else {
    result->SelectFields(fields);
  }
  CPtr<CDictionary<CField>> dictionary(new CDictionary<CField>);
  if (CArray<CField>* list = result->GetFields(true))
    for (uint32_t i = 0; i < list->GetCount(); ++i)
      if (CField* field = list->GetAt(i)) dictionary->Append(field->GetNameText(), field);

  CTable* top = GetTopOwner();
  if (top == this) return query->Process(this, sort, result->GetRecords(), cls, false, dictionary.Get());
  // A subtable's scans would set bit i for its item i while the delivery reads base
  // record i: the query runs over the top owner and only this subtable's records stay.
  auto* mine = dynamic_cast<CFilter*>(GetRecords());
  CPtr<CFilter> selected(top->CreateFilter(false));
  if (!mine || !selected.IsExist()) return false;
  if (!query->Process(top, sort, &selected->GetBitset(), nullptr, false, nullptr)) return false;
  CBitset own(mine->GetBitset());
  own.Resize(selected->GetBitsetReadOnly().GetCount(), false);
  selected->GetBitset().UnaryAND(own);
  query->ProcessResult(result->GetRecords(), cls, top, selected.Get(), dictionary.Get());
  return true;
}

void CTable::SelectFields(CSet<CString>* fields) {
  RequireKernelThread(u"internal.gnx.CTable.SelectFields.foreign_thread");
  if (!fields || fields->IsEmpty()) return;
  CArray<CField>* list = GetFields(true);
  if (!list) return;
  for (uint32_t i = list->GetCount(); i-- > 0;) {
    CField* field = list->GetAt(i);
    CString lower(field ? field->GetNameText().GetBuffer() : u"");
    lower.Lower();
    if (!fields->IsExist(lower)) list->DoDelete(i);
  }
}

void CTable::SelectByRecordNum(CVector<uint32_t>& numbers, CSubtable& subtable) {
  RequireKernelThread(u"internal.gnx.CTable.SelectByRecordNum.foreign_thread");
  CFilter* filter = subtable.GetFilter();
  filter->SetOwner(GetBaseCollection());
  filter->SetBits(false);
  CBitset& bits = filter->GetBitset();
  const bool sub = GetOwner() != nullptr;
  for (uint32_t n = 0; n < numbers.GetCount(); ++n) {
    const uint32_t k = numbers[n];
    // A subtable's item past its count has no base position.
    if (sub && k >= GetCount()) continue;
    bits.SetBit(sub ? GetOwnerIndex(k) : k, true);
  }
  CloneScheme(subtable);
  subtable.SetOwner(this);
  subtable.ResetIndexes();
}

void CTable::ReplaceRecord(uint32_t i, CAnyObject* record) {
  CAnyCollection* records = GetRecords();
  if (records && i < records->GetCount()) records->DoSetInstance(i, record);
}

// ---------------------------------------------------------------- sorting

bool CTable::Sort(const char16_t* name, TSort order) {
  RequireKernelThread(u"internal.gnx.CTable.Sort.foreign_thread");
  CField* field = name ? GetField(name) : nullptr;
  if (!field) return false;
  const uint32_t n = GetCount();
  if (n == 0) return true;
  if (!field->GetType()->IsDomain()) return false;
  CAnyCollection* records = GetRecords();
  CRecordOrder rank(field, order);
  // The records held while they move between places.
  std::vector<CPtr<CAnyObject>> held;
  held.reserve(n);
  for (uint32_t i = 0; i < n; ++i) held.emplace_back(records->DoGetInstance(i));
  auto at = [&](uint32_t i) { return held[i].Get(); };

  if (n >= kHeapSortFrom) {
    // In-place heap sort: the record that goes last at the top of the heap.
    auto siftDown = [&](uint32_t root, uint32_t end) {
      for (uint32_t child = 2 * root + 1; child < end; child = 2 * root + 1) {
        if (child + 1 < end && rank.Before(at(child), at(child + 1))) ++child;
        if (!rank.Before(at(root), at(child))) break;
        std::swap(held[root], held[child]);
        root = child;
      }
    };
    for (uint32_t parent = n / 2; parent-- > 0;) siftDown(parent, n);
    for (uint32_t end = n - 1; end > 0; --end) {
      std::swap(held[0], held[end]);
      siftDown(0, end);
    }
  } else {
    // Quick sort with the first record as the pivot, moved through a hole. A record
    // without a value is a pivot like any other: it ranks above every value.
    std::vector<std::pair<int32_t, int32_t>> ranges{{0, int32_t(n) - 1}};
    while (!ranges.empty()) {
      auto [lo, hi] = ranges.back();
      ranges.pop_back();
      if (lo >= hi) continue;
      CPtr<CAnyObject> pivot = held[lo];
      int32_t i = lo, j = hi;
      while (i < j) {
        while (j > i && !rank.Before(at(j), pivot.Get())) --j;
        if (i != j) held[i++] = held[j];
        while (i < j && !rank.Before(pivot.Get(), at(i))) ++i;
        if (i != j) held[j--] = held[i];
      }
      held[i] = pivot;
      ranges.push_back({lo, i - 1});
      ranges.push_back({i + 1, hi});
    }
  }
  CModificator guard(this);
  for (uint32_t i = 0; i < n; ++i)
    if (records->DoGetInstance(i) != held[i].Get()) records->DoSetInstance(i, held[i].Get());
  return true;
}

void CTable::EliminateDuplicates(const char16_t* name) {
  RequireKernelThread(u"internal.gnx.CTable.EliminateDuplicates.foreign_thread");
  CField* field = name ? GetField(name) : nullptr;
  if (!field) return;
  const uint32_t n = GetCount();
  // The records in ascending value order, equal values in table order: the first of
  // each run is the value's first record, the others go.
  std::vector<uint32_t> order(n);
  std::vector<CPtr<CAnyObject>> held;
  for (uint32_t i = 0; i < n; ++i) {
    order[i] = i;
    held.emplace_back(GetRecord(i));
  }
  CRecordOrder rank(field, kSortAscending);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return rank.Rank(held[a].Get(), held[b].Get()) < 0; });
  std::vector<bool> drop(n, false);
  for (uint32_t k = 1; k < n; ++k) {
    CAnyObject* previous = held[order[k - 1]].Get();
    CAnyObject* record = held[order[k]].Get();
    // Records without a value are never equal to each other.
    if (field->IsEmpty(previous) || field->IsEmpty(record)) continue;
    if (rank.Rank(record, previous) == 0) drop[order[k]] = true;
  }
  for (uint32_t i = n; i-- > 0;)
    if (drop[i]) DeleteRecord(i, true);
}

}  // namespace gnx
