/*
 * Keeps a selection over another collection, the owner, with one bit per owner position. A second
 * view, the index map, lists the selected positions, turns item numbers into records and can hold
 * an order other than ascending. Edits either update both views or set m_IndexDirty, and
 * GetIndexMap rebuilds a stale map from the bits. Bit n must keep meaning owner record n, so
 * changes in the owner have to reach OnOwnerInsert and OnOwnerDelete.
 */
#include "gnx/filter.h"

#include "gnx/class.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "record_listing.h"

namespace gnx {

GNX_MEMBER_TABLE(CFilter) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CFilter, m_Bitset), GNX_MEMBER(CFilter, m_Name),
                                           GNX_MEMBER(CFilter, m_Owner),
                                           GNX_MEMBER_OTHER_SIZE(CFilter, m_IndexMap)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

// ---------------------------------------------------------------- construction

CFilter::CFilter() { m_IndexMap.SetAsNotSerializable(true); }

CFilter::CFilter(CBitset& bits) : m_Bitset(bits) {}

CFilter::CFilter(uint32_t count) : m_Bitset(count), m_IndexDirty(false) {}

CFilter::CFilter(const CFilter& other)
    : CAnyCollection(), m_Bitset(other.m_Bitset), m_Owner(other.m_Owner), m_IndexMap(other.m_IndexMap),
      m_IndexDirty(other.m_IndexDirty) {}

CFilter& CFilter::operator=(const CFilter& other) {
  if (&other == this) return *this;
  CModificator guard(this);
  m_Bitset = other.m_Bitset;
  m_Owner = const_cast<CFilter&>(other).m_Owner;
  m_IndexMap = other.m_IndexMap;
  m_IndexDirty = other.m_IndexDirty;
  return *this;
}

CFilter& CFilter::operator=(const CFilter* other) { return other ? *this = *other : *this; }

// Filters are not stacked: given a filter, the new one is set on that filter's owner and does not
// take over its selection. Null gives null, and a filter without an owner gives a plain CFilter
// whatever selectAll says.
CFilter* CFilter::CreateFilter(CAnyCollection* collection, bool selectAll) {
  if (!collection) return nullptr;
  if (auto* filter = dynamic_cast<CFilter*>(collection)) {
    collection = filter->GetOwner();
    if (!collection) return new CFilter;
  }
  auto* made = new CFilter;
  made->SetOwner(collection);
  if (selectAll) made->SetBits(true);
  return made;
}

// ---------------------------------------------------------------- owner, bits, index

void CFilter::SetOwner(CAnyCollection* collection) {
  CModificator guard(this);
  m_Owner = collection;
  SetCount(collection ? collection->GetCount() : 0);
}

void CFilter::SetCount(uint32_t count) {
  CModificator guard(this);
  m_IndexDirty = true;
  m_Bitset.Resize(count, false);
}

void CFilter::SetBits(bool value) {
  CModificator guard(this);
  m_IndexDirty = true;
  m_Bitset.SetBits(value);
}

// The caller can write through the result, so the index counts as stale from here on. Bits changed
// through a reference kept past the next GetIndexMap call go unnoticed; fetch the bitset again
// instead.
CBitset& CFilter::GetBitset() {
  m_IndexDirty = true;
  return m_Bitset;
}

CVector<uint32_t>& CFilter::GetIndexMap() {
  if (m_IndexDirty) ResetIndex();
  return m_IndexMap;
}

// Lists the set bits in ascending order, which discards any other order the map had. With bits 2
// and 5 set, the search from 0 finds 2, the one from 3 finds 5, and the one from 6 fails.
void CFilter::ResetIndex() {
  CModificator guard(this);
  m_IndexMap.RemoveAll();
  m_IndexMap.Reserve(m_Bitset.GetCount() / 8);
  uint32_t position = 0;
  for (uint32_t from = 0; m_Bitset.FindNext(true, from, position); from = position + 1) m_IndexMap.Append(position);
  m_IndexDirty = false;
}

void CFilter::ForgetPosition(uint32_t position) {
  uint32_t entry = 0;
  if (m_IndexMap.Find(position, entry)) m_IndexMap.Delete(entry);
}

// ---------------------------------------------------------------- owner notifications

void CFilter::OnOwnerInsert(CAnyObject*, uint32_t position, bool selected) {
  CModificator guard(this);
  m_Bitset.InsertBit(position, selected);
  if (m_IndexDirty) return;  // the next rebuild lists the new position
  // Entries at or after the insertion move up before the new position is appended, or it would be
  // shifted too. Inserting a selected record at 3 turns {1, 3, 7} into {1, 4, 8} and then {1, 4,
  // 8, 3}.
  for (uint32_t i = 0; i < m_IndexMap.GetCount(); ++i)
    if (m_IndexMap[i] >= position) m_IndexMap.SetAt(i, m_IndexMap[i] + 1);
  if (selected) m_IndexMap.Append(position);
}

void CFilter::OnOwnerDelete(uint32_t position) {
  CModificator guard(this);
  m_Bitset.DeleteBit(position);
  if (m_IndexDirty) return;
  // The deleted position leaves the map and the later ones close the gap: deleting 3 turns {1, 3,
  // 7} into {1, 7}, then {1, 6}.
  ForgetPosition(position);
  for (uint32_t i = 0; i < m_IndexMap.GetCount(); ++i)
    if (m_IndexMap[i] > position) m_IndexMap.SetAt(i, m_IndexMap[i] - 1);
}

// ---------------------------------------------------------------- combining filters

void CFilter::Intersect(CFilter* other) {
  if (!other) return;
  CModificator guard(this);
  if (m_Bitset.GetCount() != other->m_Bitset.GetCount()) m_Bitset.Resize(other->m_Bitset.GetCount(), false);
  m_Bitset.UnaryAND(other->m_Bitset);
  m_IndexDirty = true;
}

void CFilter::AppendItems(CFilter* other) {
  if (!other || other == this) return;
  CModificator guard(this);
  if (m_Bitset.GetCount() != other->m_Bitset.GetCount()) SetCount(other->m_Bitset.GetCount());
  // The map must be current before the OR, because the loop recognises new positions by testing
  // the old bits. They go after the existing entries: {5, 1} joined with bits 1 and 3 gives {5, 1,
  // 3}.
  CVector<uint32_t>& map = GetIndexMap();
  const CBitset& theirs = other->m_Bitset;
  uint32_t position = 0;
  for (uint32_t from = 0; theirs.FindNext(true, from, position); from = position + 1)
    if (!m_Bitset.GetBit(position)) map.Append(position);
  m_Bitset.UnaryOR(other->m_Bitset);
}

void CFilter::RemoveItems(CFilter* other) {
  if (!other) return;
  CModificator guard(this);
  CBitset inverted(other->m_Bitset);
  inverted.UnaryNOT();
  // Called only for its rebuild, so that ForgetPosition edits a current map and the remaining
  // entries keep their order: {7, 2, 5} without 2 and 9 is {7, 5}.
  GetIndexMap();
  const CBitset& theirs = other->m_Bitset;
  uint32_t position = 0;
  for (uint32_t from = 0; theirs.FindNext(true, from, position) && position < m_Bitset.GetCount();
       from = position + 1)
    if (m_Bitset.GetBit(position)) ForgetPosition(position);
  // The bits change last because the loop above still tests them.
  m_Bitset.UnaryAND(inverted);
}

// ---------------------------------------------------------------- collection interface

CAnyObject* CFilter::OwnerRecord(uint32_t position) const {
  CAnyCollection* owner = const_cast<CFilter*>(this)->GetOwner();
  return owner ? owner->DoGetInstance(position) : nullptr;
}

bool CFilter::FindInOwner(CAnyObject* object, uint32_t& position) {
  CAnyCollection* owner = GetOwner();
  if (!owner || !object) return false;
  TIterator it;
  if (!owner->DoFind(it, object)) return false;
  position = it.m_Position;
  return position < m_Bitset.GetCount();
}

uint32_t CFilter::GetCount() const { return const_cast<CFilter*>(this)->GetIndexMap().GetCount(); }

void CFilter::Clear() {
  CModificator guard(this);
  m_Bitset.SetBits(false);
  m_IndexMap.RemoveAll();
  m_IndexDirty = false;
}

bool CFilter::IsEmpty() { return GetCount() == 0; }

bool CFilter::IsExist(CAnyObject* object) {
  if (!GetOwner()) return false;
  TIterator it;
  return DoFind(it, object);
}

CAnyObject* CFilter::DoAppend(CAnyObject* object) {
  uint32_t position = 0;
  if (!FindInOwner(object, position)) return nullptr;
  CModificator guard(this);
  if (!m_Bitset.GetBit(position)) {
    m_Bitset.SetBit(position, true);
    // A stale map is left alone; the rebuild will pick the position up from its bit.
    if (!m_IndexDirty) m_IndexMap.Append(position);
  }
  return object;
}

// Here item is a place in the map, not an owner position, and one past the end appends. It has
// effect only while the map is current, since a rebuild lists by position.
CAnyObject* CFilter::DoInsert(uint32_t item, CAnyObject* object) {
  if (!GetOwner()) return object;
  uint32_t position = 0;
  if (!FindInOwner(object, position)) return nullptr;
  CModificator guard(this);
  if (!m_Bitset.GetBit(position)) {
    m_Bitset.SetBit(position, true);
    if (!m_IndexDirty) {
      if (item < m_IndexMap.GetCount())
        m_IndexMap.Insert(item, position);
      else
        m_IndexMap.Append(position);
    }
  }
  return object;
}

void CFilter::DoDelete(uint32_t item) {
  if (!GetOwner()) return;
  CVector<uint32_t>& map = GetIndexMap();
  if (item >= map.GetCount()) return;
  uint32_t position = map[item];
  if (!m_Bitset.GetBit(position)) return;
  CModificator guard(this);
  map.Delete(item);
  m_Bitset.SetBit(position, false);
}

CAnyObject* CFilter::DoGetInstance(uint32_t item) const {
  const CVector<uint32_t>& map = const_cast<CFilter*>(this)->GetIndexMap();
  return item < map.GetCount() ? OwnerRecord(map[item]) : nullptr;
}

// Compares owner records by pointer, one by one. The iterator receives the item number in the map,
// not an owner position as in DoFindNext.
bool CFilter::DoFind(TIterator& iterator, CAnyObject* object) {
  if (!GetOwner()) return false;
  CVector<uint32_t>& map = GetIndexMap();
  for (uint32_t i = 0; i < map.GetCount(); ++i) {
    if (OwnerRecord(map[i]) == object) {
      iterator.m_Position = i;
      return true;
    }
  }
  return false;
}

CAnyObject* CFilter::DoFindFirst(TIterator& iterator) {
  iterator.m_Position = 0;
  return DoFindNext(iterator);
}

// The iterator holds the owner position where the next search starts. With bits 2 and 5 set,
// DoFindFirst returns record 2 and leaves 3, the next call returns record 5 and leaves 6, and the
// one after returns null.
CAnyObject* CFilter::DoFindNext(TIterator& iterator) {
  uint32_t position = 0;
  if (!m_Bitset.FindNext(true, iterator.m_Position, position)) return nullptr;
  iterator.m_Position = position + 1;
  return OwnerRecord(position);
}

// Leaves the found position itself in the iterator, and DoFindPrev searches strictly below it. The
// empty bitset is caught first because count - 1 would wrap around.
CAnyObject* CFilter::DoFindLast(TIterator& iterator) {
  uint32_t count = m_Bitset.GetCount();
  uint32_t position = 0;
  if (count == 0 || !m_Bitset.FindPrevious(true, count - 1, position)) return nullptr;
  iterator.m_Position = position;
  return OwnerRecord(position);
}

CAnyObject* CFilter::DoFindPrev(TIterator& iterator) {
  if (iterator.m_Position == 0) return nullptr;
  uint32_t position = 0;
  if (!m_Bitset.FindPrevious(true, iterator.m_Position - 1, position)) return nullptr;
  iterator.m_Position = position;
  return OwnerRecord(position);
}

bool CFilter::Sort(const char16_t*, TSort) { return true; }

// ---------------------------------------------------------------- listing

bool CFilter::Dump(CString& text, CClass& recordClass, uint32_t first, uint32_t end, bool header) {
  text.Clear();
  CAnyCollection* owner = GetOwner();
  if (recordClass.GetFieldCount() == 0 || !owner) return false;
  uint32_t count = owner->GetCount();
  tables::CRecordListing listing(count, false);
  for (uint32_t j = 0; j < recordClass.GetFieldCount(); ++j) listing.AddColumn(recordClass.GetFieldAt(j));
  if (header) listing.WriteHeader(text);
  // This value asks for everything up to the owner's count. The end is exclusive: first 2 and end
  // 6 over bits 1, 2, 5 and 6 give rows 2 and 5.
  if (end == 0xFFFFFFFFu) end = count;
  if (end > m_Bitset.GetCount()) end = m_Bitset.GetCount();
  uint32_t position = 0;
  for (uint32_t from = first; from < end && m_Bitset.FindNext(true, from, position) && position < end;
       from = position + 1) {
    // Columns are read through the given class's fields: a record of another class
    // (not derived from it) has none of them.
    CAnyObject* record = owner->DoGetInstance(position);
    CClass* own = record ? record->GetClass() : nullptr;
    listing.WriteRow(text, position, own && own->IsClass(&recordClass) ? record : nullptr);
  }
  return true;
}

// ---------------------------------------------------------------- stored form

bool CFilter::ObjectToBuffer(CStream* stream) {
  if (!CAnyCollection::ObjectToBuffer(stream) || !m_Bitset.ObjectToBuffer(stream)) return false;
  m_Name.ObjectToBuffer(stream);
  m_Owner.ObjectToBuffer(stream);
  return true;
}

bool CFilter::ObjectFromBuffer(CStream* stream) {
  CModificator guard(this);
  // Set before reading, so that a read failing midway still leaves the map to be rebuilt from the
  // bits.
  m_IndexDirty = true;
  m_IndexMap.RemoveAll();
  if (!CAnyCollection::ObjectFromBuffer(stream) || !m_Bitset.ObjectFromBuffer(stream)) return false;
  return m_Name.ObjectFromBuffer(stream) && m_Owner.ObjectFromBuffer(stream) && !stream->IsUnderflow();
}

uint32_t CFilter::GetPreferredSize() { return CAnyObject::GetPreferredSize() + m_Bitset.GetPreferredSize() + 24; }

}  // namespace gnx
