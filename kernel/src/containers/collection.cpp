/*
 * Gives collections their default behaviour, that of a container holding nothing: searches and
 * walks find nothing and the count is 0. Removing, copying and appending whole collections are
 * written in terms of DoFind, DoDelete, DoAppend and the walk calls, so a container that supplies
 * those gets them too. The two-argument DoInsert and DoDelete report an item to the event
 * listeners and return true to let the change go on.
 */
#include "gnx/collection.h"

#include "gnx/factory.h"
#include "gnx/ptr.h"

namespace gnx {

void CCollectionEvent::OnDelete(const CAnyObject*, CAnyObject*) {}
void CCollectionEvent::OnInsert(const CAnyObject*, CAnyObject*) {}

bool CAnyCollection::ObjectToBuffer(CStream*) { return true; }
bool CAnyCollection::ObjectFromBuffer(CStream*) { return true; }

uint32_t CAnyCollection::GetCount() const { return 0; }
void CAnyCollection::Clear() {}
bool CAnyCollection::IsEmpty() { return true; }
bool CAnyCollection::IsExist(CAnyObject*) { return false; }
CAnyObject* CAnyCollection::DoAppend(CAnyObject* object) { return object; }

bool CAnyCollection::DoDelete(const CAnyObject*, CAnyObject* item) {
  FireDelete(item);
  return true;
}

void CAnyCollection::DoDelete(uint32_t) {}
CAnyObject* CAnyCollection::DoGetInstance(uint32_t) const { return nullptr; }
void CAnyCollection::DoSetInstance(uint32_t, CAnyObject*) {}
bool CAnyCollection::DoFind(TIterator&, CAnyObject*) { return false; }

void CAnyCollection::DoRemove(CAnyObject* object) {
  TIterator it;
  // Removes just the one match that DoFind reports.
  if (DoFind(it, object)) DoDelete(it.m_Position);
}

CAnyObject* CAnyCollection::DoFindFirst(TIterator&) { return nullptr; }
CAnyObject* CAnyCollection::DoFindLast(TIterator&) { return nullptr; }
CAnyObject* CAnyCollection::DoFindNext(TIterator&) { return nullptr; }
CAnyObject* CAnyCollection::DoFindPrev(TIterator&) { return nullptr; }

bool CAnyCollection::DoInsert(const CAnyObject*, CAnyObject* item) {
  FireInsert(item);
  return true;
}

CAnyObject* CAnyCollection::DoInsert(uint32_t, CAnyObject*) { return nullptr; }
void CAnyCollection::CommitCollection(uint16_t) {}
CAnyFactory* CAnyCollection::DoGetFactory() const { return nullptr; }

void CAnyCollection::CopyFrom(CAnyCollection* source) {
  if (!source) return;
  // Clearing comes first, so an empty source leaves this collection empty.
  Clear();
  AppendCollection(source);
}

void CAnyCollection::AppendCollection(CAnyCollection* source) {
  if (!source) return;
  CPtr<CAnyCollection> hold(source);
  TIterator it;
  // The walk ends at the first null the source hands out.
  for (CAnyObject* o = source->DoFindFirst(it); o; o = source->DoFindNext(it)) DoAppend(o);
}

CClass* CAnyCollection::GetInstanceClass() {
  CAnyFactory* factory = DoGetFactory();
  if (!factory) return nullptr;
  // The class is learned from a throwaway instance, deleted once its class pointer is taken.
  // Without a factory or an instance the answer is null.
  CAnyObject* probe = factory->CreateInstance();
  if (!probe) return nullptr;
  CClass* result = probe->GetClass();
  delete probe;
  return result;
}

void CAnyCollection::FireDelete(CAnyObject* item) {
  CEventSite::FireEvent(GetEvents(), &CCollectionEvent::OnDelete, static_cast<const CAnyObject*>(this), item);
}

void CAnyCollection::FireInsert(CAnyObject* item) {
  CEventSite::FireEvent(GetEvents(), &CCollectionEvent::OnInsert, static_cast<const CAnyObject*>(this), item);
}

}  // namespace gnx
