// CAnyCollection: the interface of every container of objects in the kernel (arrays,
// dictionaries, filters): count, clear, membership, append, insert, delete, positional
// access, search and iteration with a caller-held iterator record, and commit.
//
// A collection is a value (CAnyDomain), so it can be a field of a registered class and
// be stored. The base stores nothing and answers "empty" to everything; its stored
// part is empty and ObjectToBuffer/ObjectFromBuffer answer true.
//
// Event hooks: before an element is added or removed, the collection fires its event
// site (gnx/event.h) with (collection, element); every attached CCollectionEvent sink
// is called, the last attached first. The base hooks always agree.
//
// Thread safety: none; a collection belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "gnx/domain.h"
#include "gnx/event.h"

namespace gnx {

class CAnyFactory;
class CClass;

// A sink observing a collection's elements. The base handlers do nothing.
class CCollectionEvent : public CAnyEvent {
 public:
  CCollectionEvent() = default;
  virtual ~CCollectionEvent() = default;

  // An element is about to leave the collection (null: the collection is cleared).
  virtual void OnDelete(const CAnyObject* collection, CAnyObject* item);
  // An element is about to enter the collection.
  virtual void OnInsert(const CAnyObject* collection, CAnyObject* item);
};

class CAnyCollection : public CAnyDomain {
 public:
  CAnyCollection() = default;
  ~CAnyCollection() override = default;

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;

  // --- collection slots, in slot order ---
  virtual uint32_t GetCount() const;
  virtual void Clear();
  virtual bool IsEmpty();
  virtual bool IsExist(CAnyObject* object);
  // The object added (the base stores nothing and returns it); null when refused.
  virtual CAnyObject* DoAppend(CAnyObject* object);

 protected:
  // The delete hook: tells the sinks, answers true.
  virtual bool DoDelete(const CAnyObject* collection, CAnyObject* item);

 public:
  virtual void DoDelete(uint32_t position);
  // The element at position, resolved; null in the base.
  virtual CAnyObject* DoGetInstance(uint32_t position) const;
  virtual void DoSetInstance(uint32_t position, CAnyObject* object);
  // Positions the iterator at the first element equal to object; false when none.
  virtual bool DoFind(TIterator& iterator, CAnyObject* object);
  // Finds the object into a fresh iterator and deletes at its position.
  virtual void DoRemove(CAnyObject* object);
  // Iteration: each answers the element reached, null at the end (or in the base).
  virtual CAnyObject* DoFindFirst(TIterator& iterator);
  virtual CAnyObject* DoFindLast(TIterator& iterator);
  virtual CAnyObject* DoFindNext(TIterator& iterator);
  virtual CAnyObject* DoFindPrev(TIterator& iterator);

 protected:
  // The insert hook: tells the sinks, answers true.
  virtual bool DoInsert(const CAnyObject* collection, CAnyObject* item);

 public:
  // The object inserted at position (clamped to the count); null in the base.
  virtual CAnyObject* DoInsert(uint32_t position, CAnyObject* object);
  // Files the elements and the collection for writing into database baseID.
  virtual void CommitCollection(uint16_t baseID);

 protected:
  // The factory of the element class, used to resolve elements; null in the base.
  virtual CAnyFactory* DoGetFactory() const;

 public:
  // --- non-virtual interface ---
  // Nothing for null; otherwise Clear, then AppendCollection(source).
  void CopyFrom(CAnyCollection* source);
  // Nothing for null; walks source with DoFindFirst/DoFindNext until null and appends
  // each element with this collection's DoAppend.
  void AppendCollection(CAnyCollection* source);
  // The class of the element factory's instances; null without a factory or class.
  CClass* GetInstanceClass();

  // Sinks observing the elements (see CCollectionEvent).
  void AttachCollectionEvent(CCollectionEvent* sink) { AttachEvent(sink); }
  void DetachCollectionEvent(CCollectionEvent* sink) { DetachEvent(sink); }

 protected:
  // Fires the sinks of this collection's event site.
  void FireDelete(CAnyObject* item);
  void FireInsert(CAnyObject* item);
};

}  // namespace gnx
