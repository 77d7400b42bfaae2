// CBTreeIndex: the balanced-tree index cartridge. It orders the objects of one
// collection by the value of one field (m_Field) and remembers each object's position
// in that collection. The tree is made of persistent kernel objects: inner nodes and
// leaves (CBTreeNode, CBTreeLeaf) under m_Root; keys are never copied into it, every
// item names an indexed object whose field value is read when compared.
//
// Filing (Append, Delete, UpdateItem, Create) keeps the tree balanced: a full node or
// leaf first pushes one item into a neighbour at its depth, and splits only when both
// are full; an underfull one empties itself into its neighbours when they can take
// all of it. Positions can be shifted as the collection's are by an insertion or a
// removal; that walks every leaf. Every change runs under the changed object's guard
// and so belongs to the caller's transaction.
//
// Reading: point look-ups, the object at a place of the key order, and a cursor that
// steps through the objects in key order, the objects of a key buffer one by one in
// filing order. Every cursor operation exists with a cursor of the caller's and on
// the index's own one.
//
// GroupSelect answers one comparison of a query node with the index's field (=, <>, <,
// <=, >, >=, a LIKE prefix, BETWEEN with both bounds excluded (as the record scan), NOT of those, OR of two
// of them) by walking the leaf chain once, ascending or (sort 2) descending, into a
// filter's bits or a collection. It adds to what the result holds. IN, NOT LIKE and
// every node it cannot answer add nothing: the caller scans for those.
//
// An index without a field files nothing.
//
// Stored form (little-endian): m_Root (8-byte reference), m_Width (u32), then the
// index family's form: m_Field (8-byte reference); 20 bytes in all. The result routine
// of a group selection and the cursor are memory only.
//
// Threads: an index belongs to the kernel's thread (gnx/kernel_thread.h). The index
// slots, the look-ups and the cursor raise "internal.gnx.CBTreeIndex.<operation>.foreign_thread"
// on another thread outside a hand-over, before they touch the tree. No lock.
#pragma once

#include <cstdint>

#include "gnx/index.h"
#include "gnx/ptr.h"
#include "gnx/reference.h"
#include "gnx/string.h"

namespace gnx {

class CAnyArray;
class CAnyDomain;
class CBTreeNode;
class CBTreeLeaf;
struct CBLeafKey;

class CBTreeIndex : public CAnyIndex {
 public:
  // The most items a node or leaf keeps after a change, in every new index.
  static constexpr uint32_t kDefaultWidth = 32;
  // m_ElementIndex when the current element is not a key buffer or none of its
  // elements was reached yet.
  static constexpr int32_t kNoElement = -2;

  // A cursor position: the leaf, the element in it and, for a key buffer, the object
  // inside that. Copying copies all three (the leaf as a counted pointer).
  struct TIterator {
    CPtr<CBTreeLeaf> m_Leaf;
    int16_t m_KeyIndex = 0;
    // 32 bits, so that a key buffer of more than 32,767 objects (one value shared by
    // many records) can be walked whole.
    int32_t m_ElementIndex = kNoElement;

    // No leaf, 0, kNoElement.
    void Reset() {
      m_Leaf.DoSetInstance(nullptr);
      m_KeyIndex = 0;
      m_ElementIndex = kNoElement;
    }
  };

  // Adds one leaf element to the result collection of a group selection.
  using TAppendResult = void (CBTreeIndex::*)(CAnyCollection* result, CBLeafKey* element);

  // No field, no root, width 32, no result routine, the cursor reset.
  CBTreeIndex() = default;
  // Releases the cursor's leaf, then the root (the tree goes with its last holder),
  // then the field.
  ~CBTreeIndex() override = default;
  CBTreeIndex(const CBTreeIndex&) = delete;
  CBTreeIndex& operator=(const CBTreeIndex&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  // The stored root, width and field replace the current ones, in that order; false
  // when the 20 bytes are not all there (a reference that did not read whole is left
  // empty, a width that did not is left as it was).
  // A width below 2 cannot hold a tree and is refused.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return kStoredSize; }
  // Commits the root into the index's own database.
  void DoCommitObject() override;

  // Empties the root; the nodes, leaves and key buffers of the old tree go with their
  // last reference. The field and the indexed collection are not touched.
  void Clear() override;
  // Clear, then files every element of the collection with its place in one walk.
  void Create(CAnyCollection* collection) override;
  // Files object under its field's current value at position (positions at or above
  // it move up first when shift). True.
  bool Append(CAnyObject* object, uint32_t position, bool shift) override;
  // Removes object's element, found through its current value (positions above it
  // move down when shift). True, also when nothing was filed.
  bool Delete(CAnyObject* object, bool shift) override;
  // Files object again with the position it had; false when it was not found.
  bool UpdateItem(CAnyObject* object) override;
  // Whether an element of that key value (a value object) is filed.
  bool IsExist(CAnyObject* value) override;
  // The stored position of that very object; −2 when it is not filed.
  int32_t GetPositionInContainer(CAnyObject* object) override;
  // Adds the records that satisfy node to result: a filter gets their positions' bits,
  // any other collection the objects, in key order (descending for sort 2).
  void GroupSelect(CQueryContext* node, CAnyCollection* result, TSort sort) override;

  // --- slots of the B-tree index, in slot order (nothing in the system calls them) ---
  // True for the double and the single quotation mark.
  virtual bool IsOpeningQuote(char16_t c);
  virtual bool IsClosingQuote(char16_t c);
  // "Balanced Tree Index".
  virtual CString GetTypeTitle();

  // --- the tree, for its nodes and for tests ---
  // True with no root or a root without items.
  bool IsEmpty();
  // The root; null while nothing was filed.
  CBTreeNode* GetRoot();
  // Under the index's guard; the new root's owner must be the index already.
  void SetRoot(CBTreeNode* root);
  uint32_t GetWidth() const { return m_Width; }
  // The indexed field; null when there is none.
  CField* GetKeyField();
  // Adds delta to every stored position at least from, in every leaf.
  void ShiftPositions(int32_t from, int32_t delta);

  // --- look-ups and the cursor ---
  // The key object of the first (last) element, a key buffer's first object; null
  // when nothing is filed.
  CAnyObject* GetMin();
  CAnyObject* GetMax();
  // The object at place n of the key order (each object of a key buffer is a place);
  // null past the last. Walks the leaves from the first.
  CAnyObject* GetInstance(uint32_t n);
  // Appends to array the key object of every item at depth level (1 is the root), left
  // to right. REQUIRES: level does not exceed the tree's height.
  void GetLevel(CAnyArray* array, int32_t level);

  // Each answers the object at the cursor's new place, null when there is none. Past
  // either end the cursor is reset, so the next step starts again at that end.
  CAnyObject* GetFirst(TIterator& it);
  CAnyObject* GetLast(TIterator& it);
  CAnyObject* GetNext(TIterator& it);
  CAnyObject* GetPrevious(TIterator& it);
  CAnyObject* GetCurrent(TIterator& it);
  // On that object's element (for a key buffer, on that very object); null when its
  // value is not filed. A single object of that value is the one answered.
  CAnyObject* SetCurrent(CAnyObject* object, TIterator& it);
  // On the first object at or after value (forward), or the last at or before it.
  CAnyObject* SetCurrent(CAnyDomain* value, TIterator& it, bool forward);
  // The same on the index's own cursor.
  CAnyObject* GetFirst() { return GetFirst(m_Iterator); }
  CAnyObject* GetLast() { return GetLast(m_Iterator); }
  CAnyObject* GetNext() { return GetNext(m_Iterator); }
  CAnyObject* GetPrevious() { return GetPrevious(m_Iterator); }
  CAnyObject* GetCurrent() { return GetCurrent(m_Iterator); }
  CAnyObject* SetCurrent(CAnyObject* object) { return SetCurrent(object, m_Iterator); }
  CAnyObject* SetCurrent(CAnyDomain* value, bool forward) { return SetCurrent(value, m_Iterator, forward); }

 private:
  static constexpr uint32_t kStoredSize = 20;

  CRef<CBTreeNode> m_Root;
  uint32_t m_Width = kDefaultWidth;
  TAppendResult m_AppendResultFunc = nullptr;
  TIterator m_Iterator;
  // Set while Create files a collection: Create holds the index and the field's owner
  // scope for the whole walk, and Append need not take them again per record. Not
  // stored.
  bool m_Creating = false;

  // Append's filing, with the index pinned and the field's owner scope open. True.
  bool File(CField* field, CAnyObject* object, uint32_t position, bool shift);
  // The leaf in which value belongs and the search's sign there; null without a root.
  CBTreeLeaf* Find(CAnyDomain* value, uint32_t& index, int32_t& sign);

  // The result routines of a group selection: an element's positions into a filter's
  // bits, or its objects appended to a collection (a key buffer's in filing order).
  void AppendToFilter(CAnyCollection* result, CBLeafKey* element);
  void AppendToCollection(CAnyCollection* result, CBLeafKey* element);
  // One node of a group selection; whether the index could answer it.
  bool Select(CQueryContext* node, CAnyCollection* result, TSort sort, bool negate);
  // Whether node compares this index's field with a constant.
  bool IsOwnComparison(CQueryContext* node);
  // The prefix selection of a LIKE node.
  void SelectLike(CAnyDomain* prefix, CAnyCollection* result, TSort sort);

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CBTreeIndex);
};

}  // namespace gnx
