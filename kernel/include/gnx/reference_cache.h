// CReferenceCache: the object cache's side of persistent references. It keeps one
// in-memory instance per identifier (the instance table, keyed by the identifier's
// hash value), resolves references, and carries out assignment by the counting rules
// of gnx/reference.h.
//
// The storage behind it (reading an object from its pages, giving a new object an
// identifier, filing an object for writing) belongs to the page cache: the hooks
// DoReadObject, DoCreateObjectID and DoWriteObject, which answer "nothing" here.
// The process's kernel heap is its object cache; references find this interface there
// (GetReferenceCache). Like the references, it takes no lock of its own; the object
// cache's entries belong to the kernel's thread (gnx/cache_l1.h).
#pragma once

#include <cstdint>

#include "gnx/hash.h"
#include "gnx/object_id.h"

namespace gnx {

class CAbstractRef;
class CAnyFactory;
class CAnyObject;

class CReferenceCache {
 public:
  CReferenceCache();
  virtual ~CReferenceCache();
  CReferenceCache(const CReferenceCache&) = delete;
  CReferenceCache& operator=(const CReferenceCache&) = delete;

  // Resolution (see CAbstractRef::DoGetInstance).
  CAnyObject* GetInstance(CAbstractRef* ref, CAnyFactory* factory, bool create);
  // Assignment by the counting rules, under a change guard on the holder.
  void SetInstance(CAbstractRef* ref, const CAnyObject* object);
  // SetInstance for count references that lie in one heap block, the k-th stride bytes
  // after first taking objects[k], in that order: the holder is asked of the heap once.
  void SetInstances(CAbstractRef* first, uint32_t stride, CAnyObject* const* objects, int32_t count);
  // Binding without a guard and without counting.
  void SetInstanceDynamic(CAbstractRef* ref, const CAnyObject* object);
  bool IsLoaded(const CAbstractRef* ref);
  bool IsValid(const CAbstractRef* ref);
  // Commits the target of ref (see CAbstractRef::CommitObject): stored under the
  // store's lock, its DoCommitObject run after the lock is released.
  void CommitReference(CAbstractRef* ref);
  // Gives a pending object an identifier in the database of ref's holder, marks its
  // block stored and enters it in the instance table, under a guard on the object.
  void AssignObjectID(CAbstractRef* ref, CAnyObject* pending);

  // Files object, then, recursively, every object it owns (owning references and
  // embedded objects); each object once per call, so a cycle of owning references
  // ends.
  void WriteObjectTree(CAnyObject* object);
  // Files one object for writing (the object cache's WriteObject).
  void WriteObject(CAnyObject* object) { DoWriteObject(object); }
  // A new identifier for object in database base; false when none can be made.
  bool CreateObjectID(CAnyObject* object, uint16_t base, CObjectID& id) {
    return DoCreateObjectID(object, base, id);
  }
  // A page reserved for object in database base, or an identifier in page; the object
  // leaves the instance table, and on success is pending no more, carries 0x0008 and
  // is entered again under its new identifier.
  bool ReservePage(CAnyObject* object, uint16_t base);
  bool ReserveObjectID(CAnyObject* object, uint16_t page, uint16_t base);
  // Reads object again from its stored blocks; nothing here.
  virtual void ReloadObject(CAnyObject* object);

  // Instance table access. FindInstance answers from the calling thread's memo of
  // recent answers when it can (see InstancesDropped); the table decides otherwise.
  void EnterInstance(CAnyObject* object);
  void ForgetInstance(const void* object);
  CAnyObject* FindInstance(int64_t hashId);
  // Asks the memory of FindInstance(hashId)'s first steps (the calling thread's memo
  // entry, the table's bucket) and of its read (its stored block) to be brought in, so
  // that a caller that knows the next identifiers it resolves overlaps their misses.
  // For identifiers likely not in memory: the stored block is asked for in any case.
  // Reads and changes nothing.
  void PrefetchInstance(int64_t hashId);
  // The objects of count identifiers, each as a reference holding that identifier
  // resolves it without a factory (null for an identifier that names none), handed to
  // take(context, k, object) in order, each before the next is resolved: take holds
  // it, so a heap pass that a later read runs cannot drop it. Those not in memory are
  // read together (see DoReadObjects).
  using TTake = void (*)(void* context, uint32_t k, CAnyObject* object);
  void GetInstances(const CObjectID* ids, uint32_t count, TTake take, void* context);
  // The most identifiers read as one group; a caller that gathers them knows its room.
  static constexpr uint32_t kGroupOfReads = 64;
  // Makes room in the instance table for count more objects at once (a database about
  // to be read, counted when it connects), so that they arrive without the table
  // growing step by step. At most kMaxReservedInstances are made room for in one call.
  void ReserveInstances(uint32_t count);
  static constexpr uint32_t kMaxReservedInstances = 1u << 22;

  // Every memo of an earlier answer is void from now on. REQUIRES: called after any
  // entry left the instance table or was replaced in it, and before the object's
  // memory may be freed. Entering a new key needs no call: a memo only ever holds
  // answers the table gave.
  static void InstancesDropped();
  // How many times InstancesDropped ran. While it reads the same, every answer the
  // instance table gave since it was read still holds: a pointer resolved by
  // identifier may be kept beside its reference and believed under this value.
  static uint64_t InstanceEpoch();

 protected:
  // The instance table; null when this cache keeps none.
  virtual CAnyHash* GetInstanceTable() { return nullptr; }
  // Asks the stored form of the object with that identifier to be brought into the
  // processor's cache, where it is at hand without a read; nothing here.
  virtual void DoPrefetchObject(const CObjectID& id);
  // The object with that identifier read from its pages with factory; null here.
  virtual CAnyObject* DoReadObject(const CObjectID& id, CAnyFactory* factory);
  // GetInstances' step for up to kGroupOfReads identifiers, found[k] what the instance
  // table held for ids[k] under epoch (InstanceEpoch): the others read and entered,
  // and each handed on as take(context, first + k, object). An object found is asked
  // again once the epoch moved (a read's heap pass may have dropped it). Here one by
  // one through DoReadObject.
  virtual void DoReadObjects(const CObjectID* ids, uint32_t count, CAnyObject* const* found, uint64_t epoch,
                             uint32_t first, TTake take, void* context);
  // A new identifier for object in database base; false here (no database).
  virtual bool DoCreateObjectID(CAnyObject* object, uint16_t base, CObjectID& id);
  // Files an object for writing at the next commit; nothing here.
  virtual void DoWriteObject(CAnyObject* object);
  // Reservations by the page cache; false here.
  virtual bool DoReservePage(CAnyObject* object, uint16_t base, CObjectID& id);
  virtual bool DoReserveObjectID(CAnyObject* object, uint16_t page, uint16_t base, CObjectID& id);
  // Whether the database base is connected and holds page; false here.
  virtual bool DoIsValidPage(uint16_t base, uint16_t page);
  // The locks a store runs under (the page cache's, then the heap's); none here.
  virtual void LockForStore() {}
  virtual void UnlockForStore() {}
  // Enters object under key in table, replacing what the key had.
  static void AppendInstance(CAnyHash* table, int64_t key, CAnyObject* object);

 private:
  class CStoreLock;
  // The store's part of CommitReference, under its lock: the loaded target whose
  // DoCommitObject is left to run, or null.
  CAnyObject* StoreReferenced(CAbstractRef* ref);
};

// The object cache of the process (its kernel heap); a cache without storage when the
// heap is not an object cache, or null before the heap exists.
CReferenceCache* GetReferenceCache();

}  // namespace gnx
