/*
 * Presents a selection of another table's records as a table of its own. Its records are a
 * CFilter, which holds a bitset of the selected base positions and an index map giving their
 * order, so an "item" here is an index into that map and a "position" is a place in the base.
 * Selecting, set operations and sorting change only the filter. When the owner inserts or deletes
 * a record, the OnOwner methods test it against the query, update the filter, fire this table's
 * events and pass the change on to its own subtables. Records added or removed directly clear the
 * query.
 */
#include "gnx/subtable.h"

#include <algorithm>
#include <typeinfo>
#include <utility>
#include <vector>

#include "gnx/bitset.h"
#include "gnx/btree_index.h"
#include "gnx/class.h"
#include "gnx/field.h"
#include "gnx/kernel_thread.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "gnx/vector.h"
#include "gnxsys/exception.h"
#include "gnxsys/string.h"

namespace gnx {

namespace {
constexpr int32_t kNotASubtable = 1018;
// Sort walks the index only above this count: 501 items use it, 500 are sorted in place.
constexpr uint32_t kIndexSortFrom = 500;
}  // namespace

GNX_MEMBER_TABLE(CSubtable) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CSubtable, m_QueryContext), GNX_MEMBER(CSubtable, m_Owner),
                                           GNX_MEMBER(CSubtable, m_Reserved)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

// The CTable constructor has already put a CAnyArray into m_Records. The filter must replace it,
// because the methods below work through GetFilter.
CSubtable::CSubtable() { m_Records = new CFilter; }

// Delegating to the default constructor comes first, so that the filter exists before Clone
// assigns to it. The cast is needed because Clone is not const.
CSubtable::CSubtable(const CSubtable& other) : CSubtable() { const_cast<CSubtable&>(other).Clone(this); }

CSubtable& CSubtable::operator=(const CSubtable& other) {
  if (&other != this) const_cast<CSubtable&>(other).Clone(this);
  return *this;
}

// Unlike the assignment from a reference, this takes over only the owner and the query, and leaves
// fields and items alone. If the source has no query, the present one stays.
CSubtable& CSubtable::operator=(const CSubtable* other) {
  if (!other || other == this) return *this;
  auto* source = const_cast<CSubtable*>(other);
  CModificator guard(this);
  SetOwner(source->GetOwner());
  if (CQueryContext* query = source->GetQueryContext()) m_QueryContext = query;
  return *this;
}

CAnyObject* CSubtable::Clone(CAnyObject* target) {
  RequireKernelThread(u"internal.gnx.CSubtable.Clone.foreign_thread");
  if (target == this) return this;
  CSubtable* subtable = nullptr;
  if (target) {
    subtable = dynamic_cast<CSubtable*>(target);
    if (!subtable) throw gnxsys::CException(kNotASubtable);
  } else {
    // A null target gets a plain CSubtable, whereas CTable::Clone asks the object's class for an
    // instance.
    subtable = new CSubtable;
  }
  CloneScheme(*subtable);
  CloneData(*subtable);
  return subtable;
}

void CSubtable::CloneScheme(CTable& target) {
  RequireKernelThread(u"internal.gnx.CSubtable.CloneScheme.foreign_thread");
  if (auto* subtable = dynamic_cast<CSubtable*>(&target)) {
    // The copy becomes a sibling under the same owner and starts without a query. A caller that
    // wants another owner or a query must set them after this call, as SelectIntoSubtable does.
    subtable->SetOwner(GetOwner());
    subtable->SetQueryContext(nullptr);
  }
  CTable::CloneScheme(target);
}

void CSubtable::CloneData(CTable& target) {
  RequireKernelThread(u"internal.gnx.CSubtable.CloneData.foreign_thread");
  // Assigning the filter copies which records are selected and in what order; no record is cloned.
  if (auto* subtable = dynamic_cast<CSubtable*>(&target)) *subtable->GetFilter() = *GetFilter();
}

bool CSubtable::ObjectToBuffer(CStream* stream) {
  // ObjectFromBuffer reads in this same order: query, owner, reserved value, then the CTable part.
  // A change to one needs the same change in the other.
  m_QueryContext.ObjectToBuffer(stream);
  m_Owner.ObjectToBuffer(stream);
  stream->WriteI64(m_Reserved);
  return CTable::ObjectToBuffer(stream);
}

bool CSubtable::ObjectFromBuffer(CStream* stream) {
  CModificator guard(this);
  // Read into a local first, so that m_Reserved keeps its old value when the stream fails.
  int64_t reserved = 0;
  if (!m_QueryContext.ObjectFromBuffer(stream) || !m_Owner.ObjectFromBuffer(stream) || !stream->ReadI64(reserved))
    return false;
  m_Reserved = reserved;
  return CTable::ObjectFromBuffer(stream);
}

uint32_t CSubtable::GetPreferredSize() { return CTable::GetPreferredSize() + 16; }

// ---------------------------------------------------------------- owner and query

CTable* CSubtable::GetOwner() { return m_Owner.IsExist() ? m_Owner.Get() : nullptr; }

CTable* CSubtable::GetTopOwner() {
  CTable* table = this;
  // Follows the owners up to the last one: for a subtable of a subtable of T it returns T, and
  // without an owner it returns this table. The test against this ends the walk if the chain leads
  // back to its start.
  for (CTable* owner = table->GetOwner(); owner && owner != this; owner = owner->GetOwner()) table = owner;
  return table;
}

void CSubtable::SetOwner(CTable* owner) {
  RequireKernelThread(u"internal.gnx.CSubtable.SetOwner.foreign_thread");
  CModificator guard(this);
  m_Owner = owner;
}

void CSubtable::SetQueryContext(CQueryContext* query) {
  RequireKernelThread(u"internal.gnx.CSubtable.SetQueryContext.foreign_thread");
  CModificator guard(this);
  m_QueryContext = query;
}

uint32_t CSubtable::GetOwnerIndex(uint32_t n) {
  RequireKernelThread(u"internal.gnx.CSubtable.GetOwnerIndex.foreign_thread");
  CVector<uint32_t>& map = GetFilter()->GetIndexMap();
  // Turns an item into its base position. With a map of {7, 2, 9}, item 1 gives 2 and item 3 gives
  // kNoRecord.
  return n < map.GetCount() ? map[n] : kNoRecord;
}

void CSubtable::DropQuery() {
  RequireKernelThread(u"internal.gnx.CSubtable.DropQuery.foreign_thread");
  // Clears the query object itself and keeps the pointer, so whoever else holds that object sees
  // it cleared too.
  if (CQueryContext* query = GetQueryContext()) query->Clear();
}

// ---------------------------------------------------------------- direct changes

void CSubtable::AppendRecord(CAnyObject* record, bool notify, bool applySchema) {
  CTable::AppendRecord(record, notify, applySchema);
  DropQuery();
}

void CSubtable::InsertRecord(uint32_t position, CAnyObject* record, bool notify, bool applySchema) {
  CTable::InsertRecord(position, record, notify, applySchema);
  // Dropped after the insertion, so the notifications sent by CTable::InsertRecord still run with
  // the query in place. The same order holds for appending and deleting.
  DropQuery();
}

void CSubtable::DeleteRecord(uint32_t position, bool notify) {
  CTable::DeleteRecord(position, notify);
  DropQuery();
}

void CSubtable::DoInitFilterForQuery(CFilter* filter) { CTable::DoInitFilterForQuery(filter); }

// ---------------------------------------------------------------- forwarded to the owner

void CSubtable::AppendRecordToOwner(CAnyObject* record) {
  RequireKernelThread(u"internal.gnx.CSubtable.AppendRecordToOwner.foreign_thread");
  // Nothing is added to this filter here. The owner notifies its subtables, and the record arrives
  // through OnOwnerInsert, where the query decides whether it becomes an item.
  if (CTable* owner = GetOwner(); owner && record) owner->AppendRecord(record, true, false);
}

void CSubtable::InsertRecordToOwner(uint32_t i, CAnyObject* record) {
  RequireKernelThread(u"internal.gnx.CSubtable.InsertRecordToOwner.foreign_thread");
  if (CTable* owner = GetOwner(); owner && record) owner->InsertRecord(GetOwnerIndex(i), record, true, false);
}

void CSubtable::DeleteRecordFromOwner(uint32_t i) {
  RequireKernelThread(u"internal.gnx.CSubtable.DeleteRecordFromOwner.foreign_thread");
  CTable* owner = GetOwner();
  // The range is tested first, so an item past the end is ignored and its kNoRecord does not reach
  // the owner.
  if (owner && i < GetCount()) owner->DeleteRecord(GetOwnerIndex(i), true);
}

void CSubtable::RemoveRecordFromOwner(CAnyObject* record) {
  uint32_t item = 0;
  // The search covers this subtable's items only: a record that the owner holds but this selection
  // does not is left alone.
  if (FindRecord(record, item)) DeleteRecordFromOwner(item);
}

// ---------------------------------------------------------------- set operations

void CSubtable::Unite(CSubtable* other) {
  // The set operations join, cut or reduce the two filters and ignore a null operand. They leave
  // the query in place, unlike the direct changes above.
  if (other) AppendItems(other->GetFilter());
}
void CSubtable::Intersect(CSubtable* other) {
  RequireKernelThread(u"internal.gnx.CSubtable.Intersect.foreign_thread");
  if (other) GetFilter()->Intersect(other->GetFilter());
}
void CSubtable::Subtract(CSubtable* other) {
  if (other) RemoveItems(other->GetFilter());
}
void CSubtable::AppendItems(CFilter* filter) {
  RequireKernelThread(u"internal.gnx.CSubtable.AppendItems.foreign_thread");
  if (filter) GetFilter()->AppendItems(filter);
}
void CSubtable::RemoveItems(CFilter* filter) {
  RequireKernelThread(u"internal.gnx.CSubtable.RemoveItems.foreign_thread");
  if (filter) GetFilter()->RemoveItems(filter);
}
void CSubtable::SetItems(CFilter* filter) {
  RequireKernelThread(u"internal.gnx.CSubtable.SetItems.foreign_thread");
  // Copies the contents into the filter already held, so the two do not share later changes.
  if (filter) *GetFilter() = *filter;
}

// ---------------------------------------------------------------- owner notifications

bool CSubtable::IsSelected(CAnyObject* record) {
  RequireKernelThread(u"internal.gnx.CSubtable.IsSelected.foreign_thread");
  CQueryContext* query = GetQueryContext();
  // Without a query no inserted record counts as selected, so such a subtable does not grow with
  // its owner.
  if (!query || !record) return false;
  CPtr<CTable> one(new CTable);
  one->SetTableClass(GetTableClass(), true);
  // The record goes into a throwaway table of the same class, with no notification and no schema
  // step, so the test leaves no trace on the real tables. Its position there is 0, which is why
  // bit 0 below is the answer.
  one->AppendRecord(record, false, false);
  CBitset bit(1);
  // A copy of the query's own class, so that a derived node answers its own codes.
  CClass* cls = query->GetClass();
  CPtr<CQueryContext> copy(cls ? dynamic_cast<CQueryContext*>(cls->CreateInstance()) : nullptr);
  if (!copy.IsExist()) copy = new CQueryContext;
  *copy = *query;
  // The test run must not work on the result that belongs to the original query.
  copy->SetResult(nullptr);
  copy->Process(one.Get(), kSortNone, &bit, nullptr, false, nullptr);
  return bit.GetBit(0);
}

bool CSubtable::FindItem(uint32_t position, uint32_t& item) {
  RequireKernelThread(u"internal.gnx.CSubtable.FindItem.foreign_thread");
  CVector<uint32_t>& map = GetFilter()->GetIndexMap();
  // The reverse of GetOwnerIndex, by a walk over the whole map, since sorting leaves the positions
  // in no usable order. With {7, 2, 9}, position 9 gives item 2. When nothing is found, item keeps
  // its old value.
  for (uint32_t k = 0; k < map.GetCount(); ++k)
    if (map[k] == position) {
      item = k;
      return true;
    }
  return false;
}

namespace {
enum TStep { kInsert, kInsertUI, kDelete, kDeleteUI };

// This subtable's own subtables hear the base position, registered ones first.
template <class TList>
void Pass(TList* list, CAnyObject* record, uint32_t position, TStep step) {
  if (!list) return;
  // The count is read anew on each round, because a handler may change the list while it is
  // walked.
  for (uint32_t i = 0; i < list->GetCount(); ++i) {
    CSubtable* s = list->GetAt(i);
    if (!s) continue;
    switch (step) {
      case kInsert: s->OnOwnerInsert(record, position); break;
      case kInsertUI: s->OnOwnerInsertUI(record, position); break;
      case kDelete: s->OnOwnerDelete(record, position); break;
      case kDeleteUI: s->OnOwnerDeleteUI(record, position); break;
    }
  }
}
}  // namespace

// Uses the record and position of the function it stands in. Registered and work subtables are
// kept in different list types, which is why Pass is a template.
#define GNX_PASS_ON(step)                                                          \
  do {                                                                             \
    Pass(m_Subtables.IsExist() ? m_Subtables.Get() : nullptr, record, position, step); \
    Pass(m_WorkSubtable, record, position, step);                                  \
  } while (false)

void CSubtable::OnOwnerInsert(CAnyObject* record, uint32_t position) {
  // Holds a reference for the whole call, since a listener may release the last other one.
  CPtr<CSubtable> self(this);
  const bool selected = IsSelected(record);
  // The filter hears of every insertion, selected or not, because the positions behind the new
  // record move up in the base. FindItem must wait until this is done, or the new position is not
  // in the map.
  GetFilter()->OnOwnerInsert(record, position, selected);
  uint32_t item = 0;
  if (selected && FindItem(position, item)) FireInserted(record, item);
  GNX_PASS_ON(kInsert);
}

void CSubtable::OnOwnerInsertUI(CAnyObject* record, uint32_t position) {
  CPtr<CSubtable> self(this);
  uint32_t item = 0;
  // The UI step carries nothing over from OnOwnerInsert, so it asks the query and looks up the
  // item again. The filter is not touched a second time.
  if (IsSelected(record) && FindItem(position, item)) FireInsertedUI(record, item);
  GNX_PASS_ON(kInsertUI);
}

// The deleted record's item is found before the filter drops it and reported in both
// steps, only for a record the subtable held.
void CSubtable::OnOwnerDelete(CAnyObject* record, uint32_t position) {
  CPtr<CSubtable> self(this);
  uint32_t item = 0;
  // Kept in a member because OnOwnerDeleteUI needs the item later, when the map no longer holds
  // it.
  m_DeletedItem = FindItem(position, item) ? item : kNoRecord;
  GetFilter()->OnOwnerDelete(position);
  GNX_PASS_ON(kDelete);
  if (m_DeletedItem != kNoRecord) FireDeleted(record, m_DeletedItem);
}

void CSubtable::OnOwnerDeleteUI(CAnyObject* record, uint32_t position) {
  CPtr<CSubtable> self(this);
  GNX_PASS_ON(kDeleteUI);
  if (m_DeletedItem != kNoRecord) FireDeletedUI(record, m_DeletedItem);
  // Cleared so that a later UI step cannot report this item again.
  m_DeletedItem = kNoRecord;
}

#undef GNX_PASS_ON

// ---------------------------------------------------------------- selection

CSubtable* CSubtable::SelectIntoSubtable(CQueryContext* query, CSubtable* target, CSet<CString>* fields,
                                         TSort order) {
  RequireKernelThread(u"internal.gnx.CSubtable.SelectIntoSubtable.foreign_thread");
  CFilter* filter = target ? target->GetFilter() : CreateFilter(false);
  DoInitFilterForQuery(filter);
  if (query && query->GetOperationType() != CQueryContext::opSelectAll) {
    // The query runs over the top table, so its bits are base positions. The intersection then
    // keeps those this subtable also holds: bits {1, 4, 6} against items {4, 6, 9} leave {4, 6}.
    query->Process(GetTopOwner(), order, &filter->GetBitset(), nullptr, false, nullptr);
    filter->Intersect(GetFilter());
  } else {
    // Every record: this subtable's items in this subtable's order.
    *filter = *GetFilter();
  }
  CSubtable* result = target ? target : new CSubtable;
  // Must come before the next two setters and before SetOwner, because it copies all the fields,
  // clears the query and sets this table's owner as the result's owner.
  CloneScheme(*result);
  result->SelectFields(fields);
  result->SetQueryContext(query);
  // A target may be used again for another selection. Both lists are searched, so that it is not
  // registered twice and told of each change twice.
  bool known = false;
  if (m_Subtables.IsExist())
    for (uint32_t i = 0; i < m_Subtables->GetCount() && !known; ++i) known = m_Subtables->GetAt(i) == result;
  if (m_WorkSubtable)
    for (uint32_t i = 0; i < m_WorkSubtable->GetCount() && !known; ++i) known = m_WorkSubtable->GetAt(i) == result;
  if (!known) {
    CModificator guard(this);
    m_Subtables->Append(result);
  }
  result->SetOwner(this);
  result->SetRecords(filter);
  return result;
}

// ---------------------------------------------------------------- ordering

void CSubtable::SortFromIndex(CAnyIndex* index, TSort order) {
  RequireKernelThread(u"internal.gnx.CSubtable.SortFromIndex.foreign_thread");
  // The cast is unchecked: both callers test the index's type before they call.
  auto* tree = static_cast<CBTreeIndex*>(index);
  CFilter* filter = GetFilter();
  const CBitset& bits = filter->GetBitsetReadOnly();
  CVector<uint32_t>& map = filter->GetIndexMap();
  std::vector<uint32_t> positions;
  std::vector<bool> taken(bits.GetCount(), false);
  CBTreeIndex::TIterator it;
  for (CAnyObject* object = tree->GetFirst(it); object; object = tree->GetNext(it)) {
    const int32_t p = tree->GetPositionInContainer(object);
    // An index entry is passed over if it has no position, lies beyond the bitset, is not selected
    // here or was already taken. The negative test stands first because the later ones convert p
    // to unsigned.
    if (p < 0 || uint32_t(p) >= bits.GetCount() || !bits.GetBit(uint32_t(p)) || taken[uint32_t(p)]) continue;
    taken[uint32_t(p)] = true;
    positions.push_back(uint32_t(p));
  }
  // Reversing comes before the records missing from the index are added, so these stay last in
  // both orders. With index order 4, 1, 6 and 2 not indexed, ascending gives 4, 1, 6, 2 and
  // descending 6, 1, 4, 2.
  if (order != kSortAscending) std::reverse(positions.begin(), positions.end());
  // Selected records the index does not hold stay items, after the others, ascending.
  for (uint32_t p = 0; p < bits.GetCount(); ++p)
    if (bits.GetBit(p) && !taken[p]) positions.push_back(p);
  map.SetSize(uint32_t(positions.size()));
  for (uint32_t k = 0; k < positions.size(); ++k) map[k] = positions[k];
}

bool CSubtable::Sort(const char16_t* name, TSort order) {
  RequireKernelThread(u"internal.gnx.CSubtable.Sort.foreign_thread");
  if (order == kSortNone || !name) return false;
  CField* field = GetField(name);
  if (!field) return false;
  const uint32_t n = GetCount();
  CAnyIndex* index = GetTopOwner()->GetIndex(name);
  // The index belongs to the top table, whose positions are what the map holds. The typeid test
  // accepts exactly CBTreeIndex and no derived class.
  if (index && typeid(*index) == typeid(CBTreeIndex) && n > kIndexSortFrom) {
    SortFromIndex(index, order);
    return true;
  }
  CFilter* filter = GetFilter();
  CVector<uint32_t>& map = filter->GetIndexMap();
  CAnyCollection* base = filter->GetOwner();
  if (!base) return true;
  // A record without a value ranks above every value, as in the table's own sort and
  // in the index: last ascending, first descending, whatever the subtable's size.
  const bool descending = order == kSortDescending;
  const int32_t d = descending ? -1 : 1;
  // A Shell sort on the map alone: the gap halves each time, for 10 items 5, 2, 1, and the records
  // stay where they are. j is signed so that it can fall below 0 and end the loop.
  for (uint32_t gap = n / 2; gap > 0; gap /= 2)
    for (uint32_t i = gap; i < n; ++i)
      for (int64_t j = int64_t(i) - gap; j >= 0; j -= gap) {
        CAnyObject* a = base->DoGetInstance(map[uint32_t(j) + gap]);
        CAnyObject* b = base->DoGetInstance(map[uint32_t(j)]);
        CAnyPtr av, bv;
        const bool aEmpty = !field->GetField(a, av) || !av.IsExist();
        const bool bEmpty = !field->GetField(b, bv) || !bv.IsExist();
        // Whether a must go before b.
        bool before = false;
        if (aEmpty || bEmpty)
          before = descending ? aEmpty && !bEmpty : bEmpty && !aEmpty;
        else
          before = field->CompareField(a, static_cast<CAnyDomain*>(bv.DoGetInstance())) * d >= 1;
        // Equal values, or two records that both lack one, give no reason to swap, so the inner
        // loop ends there.
        if (!before) break;
        std::swap(map[uint32_t(j)], map[uint32_t(j) + gap]);
      }
  return true;
}

void CSubtable::SortByInscription() {
  RequireKernelThread(u"internal.gnx.CSubtable.SortByInscription.foreign_thread");
  CTable* top = GetTopOwner();
  CFilter* filter = GetFilter();
  const uint32_t n = GetCount();
  // The index is walked over the whole table, so it is used only when the items exceed a quarter
  // of the records: for 1000 records, from 251 items on.
  if (CField* field = top->GetFieldByDBType(u"inscription", nullptr))
    if (CAnyIndex* index = top->GetIndex(field->GetNameText().GetBuffer()))
      if (dynamic_cast<CBTreeIndex*>(index) && n > top->GetCount() / 4) {
        SortFromIndex(index, kSortAscending);
        return;
      }
  CVector<uint32_t>& map = filter->GetIndexMap();
  CAnyCollection* base = filter->GetOwner();
  if (!base) return;
  for (uint32_t gap = n / 2; gap > 0; gap /= 2)
    for (uint32_t i = gap; i < n; ++i)
      for (int64_t j = int64_t(i) - gap; j >= 0; j -= gap) {
        CAnyObject* a = base->DoGetInstance(map[uint32_t(j) + gap]);
        CAnyObject* b = base->DoGetInstance(map[uint32_t(j)]);
        CString at, bt;
        // A record without an inscription does not move forward. One with an inscription passes
        // those without, so the latter gather at the end.
        if (!a || !a->GetInscription(at)) break;
        if (b && b->GetInscription(bt) && gnxsys::CString::Compare(bt.GetBuffer(), at.GetBuffer(), false) <= 0) break;
        std::swap(map[uint32_t(j)], map[uint32_t(j) + gap]);
      }
}

}  // namespace gnx
