// CFilter: the collection a query returns: those records of an owner collection whose
// positions are set in its bitset, in an order of its own kept by an index map.
//
// Item i is the owner's record at the position held in entry i of the index map. The
// map is a cache of the bitset: operations that change many bits (SetCount, SetBits,
// GetBitset, Intersect) only mark it dirty, and the next operation that needs item
// indexes rebuilds it with the set positions ascending. Positions added one by one
// afterwards go to the end, so the item order is the map's, not the bit order.
//
// The bit count equals the owner's record count: it is set when the owner is attached
// and, for a subtable's filter, kept by the owner notifications (OnOwnerInsert,
// OnOwnerDelete), which adjust a valid map in place. A filter no subtable holds is not
// told of owner changes. The owner is never itself a filter: CreateFilter replaces a
// filter given as owner by that filter's owner. Nothing the filter does changes the
// owner's records.
//
// Operations that need the owner answer null or false without one. Every change runs
// under a change guard on the filter.
//
// Stored form: the collection base (empty), the bitset's form, m_Name and m_Owner as
// 8-byte references. The map is not stored: a filter read back rebuilds it on first use.
//
// Thread safety: none; a filter belongs to the thread of its holder.
#pragma once

#include <cstdint>

#include "gnx/bitset.h"
#include "gnx/collection.h"
#include "gnx/member_table.h"
#include "gnx/reference.h"
#include "gnx/sort.h"
#include "gnx/string.h"
#include "gnx/vector.h"

namespace gnx {

class CClass;

class CFilter : public CAnyCollection {
 public:
  // Empty bitset, index dirty, index map not stored.
  CFilter();
  // A copy of bits, index dirty.
  explicit CFilter(CBitset& bits);
  // count clear bits with a valid, empty index map.
  explicit CFilter(uint32_t count);
  // The bitset copied, the same owner, the index map and its dirty flag copied.
  CFilter(const CFilter& other);
  CFilter& operator=(const CFilter& other);
  CFilter& operator=(const CFilter* other);
  ~CFilter() override = default;

  // A new filter over collection (over its owner when collection is a filter), one bit
  // per owner record, all clear, or all set with selectAll. The caller owns it; null
  // for a null collection.
  static CFilter* CreateFilter(CAnyCollection* collection, bool selectAll);

  // --- owner, bits and index ---
  // The owner; null when none is attached.
  CAnyCollection* GetOwner() {
    return m_Owner.IsExist() ? static_cast<CAnyCollection*>(m_Owner.DoGetInstance(nullptr, false)) : nullptr;
  }
  // Attaches collection and sizes the bitset to its record count.
  void SetOwner(CAnyCollection* collection);
  // Marks the index dirty and resizes the bitset to count (new bits clear).
  void SetCount(uint32_t count);
  // Marks the index dirty and sets or clears every bit.
  void SetBits(bool value);
  // The bitset, for changing: the index is marked dirty.
  CBitset& GetBitset();
  const CBitset& GetBitsetReadOnly() const { return m_Bitset; }
  // The index map, rebuilt first when dirty.
  CVector<uint32_t>& GetIndexMap();
  // Rebuilds the index map from the bitset, set positions ascending.
  void ResetIndex();

  // --- owner notifications (from the subtable that holds the filter) ---
  // A record was inserted into the owner at position; selected is its bit.
  void OnOwnerInsert(CAnyObject* object, uint32_t position, bool selected);
  // The owner's record at position was deleted.
  void OnOwnerDelete(uint32_t position);

  // --- combining filters over the same owner ---
  // Keeps the items other holds too (this bitset takes other's count first).
  void Intersect(CFilter* other);
  // Adds other's items this one lacks, at the end of the item order.
  void AppendItems(CFilter* other);
  // Drops the items other holds (positions up to this bit count).
  void RemoveItems(CFilter* other);

  // --- collection interface ---
  // The number of items.
  uint32_t GetCount() const override;
  // Every bit cleared, the map emptied; the owner is not touched.
  void Clear() override;
  bool IsEmpty() override;
  // Whether object is one of the items (by identity).
  bool IsExist(CAnyObject* object) override;
  // Selects the owner's record object (found in the owner); null without an owner or
  // when the owner does not hold it. The owner is not changed.
  CAnyObject* DoAppend(CAnyObject* object) override;
  using CAnyCollection::DoDelete;
  // Drops item position from the filter; the owner keeps the record.
  // REQUIRES: position < GetCount().
  void DoDelete(uint32_t position) override;
  // The owner's record of item position. REQUIRES: position < GetCount().
  CAnyObject* DoGetInstance(uint32_t position) const override;
  // The item holding object: the iterator's m_Position is its item index.
  bool DoFind(TIterator& iterator, CAnyObject* object) override;
  // Walks the set positions of the owner: the iterator holds an owner position.
  CAnyObject* DoFindFirst(TIterator& iterator) override;
  CAnyObject* DoFindLast(TIterator& iterator) override;
  CAnyObject* DoFindNext(TIterator& iterator) override;
  CAnyObject* DoFindPrev(TIterator& iterator) override;
  using CAnyCollection::DoInsert;
  // As DoAppend, with the new item at item index position (appended past the count).
  CAnyObject* DoInsert(uint32_t position, CAnyObject* object) override;
  // True, the order unchanged: subtables sort by field.
  virtual bool Sort(const char16_t* fieldName, TSort order);

  // A fixed-column listing of the selected owner positions first .. end - 1 (end =
  // 0xFFFFFFFF: the owner's record count), with recordClass's fields as columns; with
  // header, a line of names and a line of dashes first. False, the text empty, when
  // recordClass has no fields or there is no owner.
  bool Dump(CString& text, CClass& recordClass, uint32_t first, uint32_t end, bool header);

  // --- stored form ---
  bool ObjectToBuffer(CStream* stream) override;
  // False when the bitset's form or a reference is cut short or inconsistent.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

 protected:
  GNX_MEMBERS(CFilter);

  CBitset m_Bitset;
  CRef<CString> m_Name;
  CSoftRef<CAnyCollection> m_Owner;
  CVector<uint32_t> m_IndexMap;
  bool m_IndexDirty = true;

 private:
  CAnyObject* OwnerRecord(uint32_t position) const;
  // The owner position of object; false when there is no owner or it lacks object.
  bool FindInOwner(CAnyObject* object, uint32_t& position);
  // Removes the map entry holding position, if any.
  void ForgetPosition(uint32_t position);
};

}  // namespace gnx
