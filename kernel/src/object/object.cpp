#include "gnx/object.h"

#include <cstring>
#include <new>
#include <typeinfo>

#include "gnx/client.h"
#include "gnx/database_directory.h"
#include "gnx/event.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnx/page_cache.h"
#include "gnx/ptr.h"
#include "gnx/reference.h"
#include "gnx/reference_cache.h"
#include "gnx/stream.h"
#include "gnx/string.h"
#include "gnx/transaction_link.h"
#include "heap/address_window.h"
#include "gnx/handle.h"
#include "heap/object_heap.h"
#include "registry/registry_tables.h"

namespace gnx {
namespace {

constexpr int32_t kRemoveMask = 9;  // embedded objects and owning references

ITransaction* CurrentTransaction() {
  ITransactionDirectory* directory = GetTransactionDirectory();
  return directory ? directory->GetCurTransaction() : nullptr;
}

}  // namespace

void* CAnyObject::operator new(size_t size) {
  CHeap* heap = object_heap::Heap();
  void* p = heap && size <= UINT32_MAX ? heap->Alloc(static_cast<uint32_t>(size), true, true) : nullptr;
  if (!p) throw std::bad_alloc();
  return p;
}

void* CAnyObject::operator new(size_t, void* place) { return place; }

void CAnyObject::operator delete(void* p) { object_heap::FreeFromDestructor(p); }

// Where the object lives is asked of the thread's stack and of the heap, not read from
// a word left in the block by operator new: the optimiser may drop such a store as
// dead (the object's lifetime starts with the constructor).
CAnyObject::CAnyObject() : m_ObjectID(), m_PtrCount(0), m_RefCount(0), m_Events(nullptr) {
  if (object_heap::IsStackPtr(this)) {
    SetLocalFlags(kOnStack);
    return;
  }
  if (object_heap::IsObjectStart(this)) SetLocalFlags(kOwnBlock);
  if (object_heap::TrackingNewObjects()) {
    ITransaction* current = CurrentTransaction();
    if (current && current->IsEnclosed()) current->AppendNewObject(this);
  }
}

// The object cache forgets a freed instance through the heap's hook on every object
// block it frees, so the destructor has nothing to tell it.
CAnyObject::~CAnyObject() {
  // The members a database-defined class holds by value live beyond the compiled part
  // and end with the instance.
  if (GetLocalFlags() & kUserDefined) registry::DestroyValueMembers(this);
  delete m_Events;
  m_Events = nullptr;
  // A stack or static object that a reference named holds a handle slot; give it back.
  if (!window::Contains(this)) ReleaseHandleSlot(this);
}

// The source writes itself with internal references in full form; unless the copy is
// plain, this object reads it back as from storage (references as identifiers).
void CAnyObject::Copy(CAnyObject* source, bool plain) {
  if (!source || source == this) return;
  CStream transfer;
  transfer.SetLocalFlags(kFullInternalRefs);
  source->ObjectToBuffer(&transfer);
  transfer.Seek(0);
  if (!plain) transfer.SetLocalFlags(kStorageStream);
  ObjectFromBuffer(&transfer);
}

bool CAnyObject::SetAsNotSerializable(bool value) {
  bool before = (GetLocalFlags() & kNotSerializable) != 0;
  if (value) SetLocalFlags(kNotSerializable);
  else ClearLocalFlags(kNotSerializable);
  return before;
}

CAnyObject* CAnyObject::Clone(CAnyObject* target) {
  if (target) {
    if (typeid(*target) != typeid(*this)) return nullptr;
  } else {
    target = NewInstanceOfClass();
    if (!target) return nullptr;
  }
  CPtr<CAnyObject> hold(target);
  target->Copy(this, true);
  return target;
}

bool CAnyObject::ObjectToBuffer(CStream*) { return false; }
bool CAnyObject::ObjectFromBuffer(CStream*) { return false; }
void CAnyObject::DoSerialize(CStream*) {}
void CAnyObject::DoUnserialize(CStream*) {}
// GetInscription, SetInscription, GetField, SetField and EnumSubObjects ask the class
// registry: object_fields.cpp.
uint32_t CAnyObject::GetPreferredSize() { return 0; }
uint32_t CAnyObject::GetReservedSize() { return 0; }

void CAnyObject::DoRemoveFromDB() {
  TSubObjectIterator it;
  void* where = nullptr;
  while (EnumSubObjects(it, where, kRemoveMask)) {
    if (it.m_Kind == 1) static_cast<CAbstractRef*>(where)->ToPtr();
    else if (it.m_Kind == 8) static_cast<CAnyObject*>(where)->DoRemoveFromDB();
  }
}

void CAnyObject::DoCommitObject() {}
void CAnyObject::DoInitialize() {}
void CAnyObject::DoFinalize() {}

void CAnyObject::DoModify() {
  if (GetLocalFlags() & kOnStack) return;
  CAnyObject* marked = GetAggregate();
  if (!marked) return;
  ITransaction* current = CurrentTransaction();
  if (!current || current->IsRollingBack()) return;
  if (marked->GetLocalFlags() & kPending) {
    current->AppendModified(marked);
    return;
  }
  THeapBlock* block = object_heap::FindBlock(marked);
  if (block && (block->flags & object_heap::kBlockStored)) {
    object_heap::Heap()->SetBlockFlags(marked, object_heap::kBlockModified);
    current->AppendModified(marked);
  }
}

void CAnyObject::DoUnmodify() {
  if (GetLocalFlags() & kOnStack) return;
  if (CHeap* heap = object_heap::Heap()) heap->ClearBlockFlags(this, object_heap::kBlockModified);
}

bool CAnyObject::DoMessage(CMessage*) { return false; }

bool CAnyObject::IsPersistent() const {
  if (GetLocalFlags() & kOnStack) return false;
  if (!(GetLocalFlags() & kOwnBlock)) {
    CAnyObject* aggregate = GetAggregate();
    if (aggregate && aggregate != this) return aggregate->IsPersistent();
  }
  return m_RefCount != 0;
}

bool CAnyObject::IsValidObject() const { return object_heap::IsObjectStart(this); }

CAnyObject* CAnyObject::GetAggregate() const {
  if (GetLocalFlags() & kOnStack) return nullptr;
  THeapBlock* block = object_heap::FindBlock(this);
  if (!block || !(block->flags & object_heap::kBlockObject)) return nullptr;
  return static_cast<CAnyObject*>(object_heap::BlockStart(this));
}

uint16_t CAnyObject::GetBaseID() const {
  if (GetLocalFlags() & kOwnBlock) return m_ObjectID.GetBaseID();
  if (GetLocalFlags() & kOnStack) return 0;
  THeapBlock* block = object_heap::FindBlock(this);
  if (!block) return 0;
  if (block->flags & object_heap::kBlockObject)
    return static_cast<CAnyObject*>(object_heap::BlockStart(this))->m_ObjectID.GetBaseID();
  return block->baseId;
}

uint8_t CAnyObject::GetHeapFlags() const {
  if (GetLocalFlags() & kOnStack) return 0;
  THeapBlock* block = object_heap::FindBlock(this);
  return block ? static_cast<uint8_t>(block->flags & ~CHeap::kYoung) : 0;  // that bit is the collector's
}

void CAnyObject::SetArchived(bool value) {
  if (IsArchived() == value) return;
  CModificator guard(this);
  if (value) SetLocalFlags(kArchived);
  else ClearLocalFlags(kArchived);
}

CClient* CAnyObject::GetClient() { return g_KernelState ? g_KernelState->m_Client : nullptr; }

CClass* CAnyObject::GetClass() const {
  if (GetLocalFlags() & kUserDefined) return registry::ClassOfObject(this, DoGetClassObjID());
  if (CClass* cls = registry::ClassOfObject(this, CObjectID())) return cls;
  // A typed container not registered under its own class names its untyped base's
  // class through the class query.
  return registry::ClassByObjID(DoGetClassObjID());
}

bool CAnyObject::HasClassObjID() const { return DoGetClassObjID().IsExist(); }

CObjectID CAnyObject::DoGetClassObjID() const {
  CObjectID id;
  if (GetLocalFlags() & kUserDefined) {
    // A stored instance's class is the one its head block names; the last 8 bytes of
    // the instance's heap block carry it otherwise.
    if (!(GetLocalFlags() & kPending))
      if (CPageCache* pages = GetProcessPageCache())
        if (int64_t stored = pages->GetClassObjID(const_cast<CAnyObject*>(this))) {
          id.SetID(stored);
          return id;
        }
    THeapBlock* block = object_heap::FindBlock(this);
    if (block && block->size >= sizeof(uint64_t)) {
      const auto* start = static_cast<const uint8_t*>(object_heap::BlockStart(this));
      uint64_t value = 0;
      for (int i = 7; i >= 0; --i) value = (value << 8) | start[block->size - 8 + i];
      id.SetID(static_cast<int64_t>(value));
    }
    return id;
  }
  CObjectID registered = registry::ClassObjIDOfCompiled(this);
  if (registered.IsExist()) return registered;
  // A compiled class without a class-table entry: the object itself may know.
  int64_t answer = 0;
  if (const_cast<CAnyObject*>(this)->RunMessage(kClassQueryMessage, nullptr, &answer))
    id.SetID(answer);
  return id;
}

bool CAnyObject::CanModify() {
  ITransaction* current = CurrentTransaction();
  if (!current || current->IsRollingBack()) return true;
  if (GetLocalFlags() & kOnStack) return true;
  CAnyObject* target = GetAggregate();
  if (!target) return true;
  return current->CheckModification(target) > 0;
}

void CAnyObject::AddRef() {
  CModificator guard(this);
  ++m_RefCount;
}

void CAnyObject::DelRef() {
  CModificator guard(this);
  --m_RefCount;
}

void CAnyObject::CommitObject(uint16_t base, bool withOwned) {
  if (!(GetLocalFlags() & kOwnBlock)) {
    if (CAnyObject* aggregate = GetAggregate()) aggregate->CommitObject(base, withOwned);
    return;
  }
  if ((GetLocalFlags() & kPending) || !m_ObjectID.IsExist()) m_ObjectID.SetBaseID(base);
  CReferenceCache* cache = GetReferenceCache();
  if (withOwned) {
    cache->WriteObjectTree(this);
    return;
  }
  cache->WriteObject(this);
  DoCommitObject();
}

void CAnyObject::ReserveObjectID(uint16_t base) {
  if (m_ObjectID.IsExist() && !(GetLocalFlags() & kPending)) return;
  CModificator guard(this);
  CObjectID fresh;
  if (!GetReferenceCache()->CreateObjectID(this, base, fresh)) return;
  fresh.SetFlags(GetLocalFlags());
  m_ObjectID = fresh;
  ClearLocalFlags(kPending);
  SetLocalFlags(kReservedID);
}

bool CAnyObject::ReservePage(uint16_t base) { return GetReferenceCache()->ReservePage(this, base); }

bool CAnyObject::ReserveObjectID(uint16_t page, uint16_t base) {
  return GetReferenceCache()->ReserveObjectID(this, page, base);
}

void CAnyObject::Reload() { GetReferenceCache()->ReloadObject(this); }

bool CAnyObject::Remove(bool force) {
  if (m_RefCount != 0 && !force) return false;
  DoFinalize();
  return true;
}

bool CAnyObject::RunMethod(const CString&, void*) {
  // Without a class there is no method; a method found goes to an invocation hook
  // that answers false.
  return false;
}

bool CAnyObject::RunMessage(const CString& name, CAnyObject* sender, int64_t* result, int64_t p1,
                            int64_t p2, int64_t p3, int64_t p4) {
  return RunMessage(name.GetBuffer(), sender, result, p1, p2, p3, p4);
}

bool CAnyObject::RunMessage(const char16_t* name, CAnyObject* sender, int64_t* result, int64_t p1,
                            int64_t p2, int64_t p3, int64_t p4) {
  if (!name || !*name) return false;
  CMessage message(name, 0, sender, p1, p2, p3, p4);
  if (result) *result = 0;
  if (!DoMessage(&message)) return false;
  if (result) *result = message.GetResult();
  return true;
}

bool CAnyObject::RunMessage(int32_t code, CAnyObject* sender, int64_t* result, int64_t p1,
                            int64_t p2, int64_t p3, int64_t p4) {
  CMessage message(nullptr, code, sender, p1, p2, p3, p4);
  if (result) *result = 0;
  if (!DoMessage(&message)) return false;
  if (result) *result = message.GetResult();
  return true;
}

bool CAnyObject::RunMessage(CMessage* message) { return message && DoMessage(message); }

void CAnyObject::RunError(TErrorType type, const CString& text, const CAnyObject* object) {
  RunError(type, text.GetBuffer(), object);
}

void CAnyObject::RunError(TErrorType type, const char16_t* text, const CAnyObject* object) {
  if (type != kInternalError) return;
  // The caller's text is an argument: a "%" in it must not read missing arguments.
  CClient::RaiseException(object, u"internal.extension.internal_error", u"%S", text ? text : u"");
}

void CAnyObject::AttachEvent(CAnyEvent* sink) {
  if (!sink) return;
  if (!m_Events) m_Events = new CEventSite;
  m_Events->AttachEvent(sink);
}

void CAnyObject::DetachEvent(CAnyEvent* sink) {
  if (!sink || !m_Events) return;
  m_Events->DetachEvent(sink);
  // A stored object may never be destroyed (the cache lets its heap go at the end), so
  // a site nobody listens to any more is given back at once.
  if (m_Events->GetCount() == 0 && !m_Events->IsFiring()) {
    delete m_Events;
    m_Events = nullptr;
  }
}

CObjectID CAnyObject::IdentifierAt(const void* address) {
  CObjectID id;
  if (address) std::memcpy(&id, static_cast<const char*>(address) + MemberTable().m_Entries[0].m_Offset, sizeof id);
  return id;
}

GNX_MEMBER_TABLE(CAnyObject) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CAnyObject, m_ObjectID), GNX_MEMBER(CAnyObject, m_Events),
      GNX_MEMBER(CAnyObject, m_PtrCount), GNX_MEMBER(CAnyObject, m_RefCount)};
  return {kMembers, 4};
}

bool RunMessageOn(CAnyObject* receiver, const char16_t* name, CAnyObject* sender, int64_t* result,
                  int64_t p1, int64_t p2, int64_t p3, int64_t p4) {
  return receiver && receiver->RunMessage(name, sender, result, p1, p2, p3, p4);
}

bool RunMessageOn(CAnyObject* receiver, int32_t code, CAnyObject* sender, int64_t* result,
                  int64_t p1, int64_t p2, int64_t p3, int64_t p4) {
  return receiver && receiver->RunMessage(code, sender, result, p1, p2, p3, p4);
}

bool RunMessageOn(CAnyObject* receiver, CMessage* message) {
  return receiver && receiver->RunMessage(message);
}

bool IsPersistentObject(const CAnyObject* object) { return object && object->IsPersistent(); }

}  // namespace gnx
