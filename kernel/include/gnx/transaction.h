// CTransaction: the unit in which persistent objects change, commit and roll back.
//
// A transaction becomes current with Begin (normally through a CTransactor) and stops
// being current with End; Begin and End nest through the process client's transaction
// stack and switch the change guard's hook (gnx/modificator.h) between recording and
// skipping. While it is current every change guard asks it whether an object may
// change (CheckModification) and records the object once the change is done
// (AppendModified): the object's heap block gets the transaction's identifier as its
// transaction mark and the modified flag, and the object joins the changed objects,
// once however often it changes. An object marked by another named transaction makes
// the change fail: the current transaction is rolled back and a gnxsys::CException
// with code 5006 is thrown.
//
// Commit hands the changed and dropped objects to the object cache's commit (the
// installed ICommitHandOff); Rollback deletes the changed objects that nothing points
// to and re-reads the others from their storage. A Commit while Begin is nested on the
// transaction answers true and does nothing.
//
// The default transaction (identifier 1) lives in the process client; named and
// enclosed transactions (gnx/named_transaction.h, gnx/enclosed_transaction.h) are made
// and kept by the client. Transactions take no lock: the current transaction and the
// stack are process-wide, so one thread drives changes: the kernel's thread
// (gnx/kernel_thread.h), whose commit the object cache refuses to another thread.
#pragma once

#include <cstdint>
#include <vector>

#include "gnx/event.h"
#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/transaction_link.h"

namespace gnx {

class CTransaction;

// Observer of a transaction, attached with CTransaction::AttachEvent. Sinks are told
// from the last attached to the first.
class CTransactionEvent : public CAnyEvent {
 public:
  // After every DoCommit, whatever its result.
  virtual void OnCommit(CTransaction* /*transaction*/) {}
  // After a DoRollback that found changed objects.
  virtual void OnRollback(CTransaction* /*transaction*/) {}

 protected:
  virtual ~CTransactionEvent() = default;
};

// The object cache's side of a commit: moves a transaction's changed and dropped
// objects into the store (detaching the lists it has handled) and answers whether it
// succeeded. The object cache installs itself; without one a commit fails.
class ICommitHandOff {
 public:
  virtual bool Commit(CTransaction* transaction) = 0;
  // Returns once the write-behind has finished with every commit handed off so far.
  virtual void WaitForCommitDone() {}

 protected:
  ~ICommitHandOff() = default;
};

// Installs the commit hand-off (null removes it); returns the previous one.
ICommitHandOff* SetCommitHandOff(ICommitHandOff* handOff);
ICommitHandOff* GetCommitHandOff();

// A list taken off a transaction (CTransaction::DetachModifiedObjects ...): whoever
// holds it owns it, and it is freed, its entries released, when the holder goes.
class CDetachedList {
 public:
  CDetachedList() = default;
  explicit CDetachedList(CAnyPtrArray* list) : m_List(list) {}
  CDetachedList(CDetachedList&& other) noexcept : m_List(other.m_List) { other.m_List = nullptr; }
  CDetachedList(const CDetachedList&) = delete;
  CDetachedList& operator=(const CDetachedList&) = delete;
  CDetachedList& operator=(CDetachedList&&) = delete;
  ~CDetachedList() { m_List.Remove(); }

  CAnyPtrArray* Get() const { return m_List.Get(); }
  CAnyPtrArray* operator->() const { return m_List.Get(); }
  CAnyPtrArray& operator*() const { return *m_List.Get(); }
  explicit operator bool() const { return m_List.IsExist(); }

 private:
  CPtr<CAnyPtrArray> m_List;
};

class CTransaction : public CAnyObject, public ITransaction {
 public:
  // 0 by default; any other value (the system uses 1) locks the objects of remote
  // databases on their server as they enter the transaction.
  using TType = int32_t;
  static constexpr uint8_t kDefaultIdentifier = 1;

  // An empty transaction of type 0 and identifier 1.
  CTransaction();
  ~CTransaction() override;

  // --- virtual interface after the object root's, in slot order ---
  bool IsEnclosed() const override { return false; }
  bool IsNamed() const override { return false; }
  // Makes this transaction current, pushing the one that was current on the client's
  // transaction stack; a Begin while already current counts one more nesting level.
  virtual void Begin();
  // Makes the transaction that was current before the matching Begin current again.
  virtual void End();
  // The work of Commit: the hand-off between a Begin and an End of its own, then the
  // observers' OnCommit. Answers the hand-off's result.
  virtual bool DoCommit();
  // The work of Rollback (see Rollback).
  virtual void DoRollback();
  // 2 (kNothing) for an object never stored nor placed; 1 (kRecord) when its mark is
  // 0, 1 or this transaction's identifier; 0 (kConflict) otherwise.
  int CheckModification(CAnyObject* object) override;
  // Marks the object's block with the identifier and the modified flag, marks a
  // stored object's database modified, and lists the object once. Always true.
  bool AppendModified(CAnyObject* object) override;
  // Takes over an object changed in another transaction: a pending object is accepted
  // unrecorded, one without a stored identifier refused (false), one already listed
  // accepted, any other recorded as by AppendModified.
  virtual bool AdoptModified(CAnyObject* object);
  // Nothing here: a plain transaction keeps what it recorded.
  void ForgetModified(CAnyObject* object) override;
  // Whether the changed objects hold the object.
  virtual bool HasObject(CAnyObject* object);

  // --- operations ---
  // Nothing while Begin is nested (answers true); otherwise raises the process's
  // transaction number and answers DoCommit.
  bool Commit();
  // Commit, then, when it succeeded, waits without limit for the object cache's
  // write-behind to finish.
  bool SynchronousCommit();
  // Undoes every recorded change with the rolling-back flag set (guards record nothing
  // meanwhile): each object's database unlocks it (a remote one collects the unlock),
  // an object nothing points to is deleted, any other re-read from its storage and
  // unmarked; the observers' OnRollback follows. Then every database proxy of the
  // process server sends the unlocks it collected, in the order of the proxy list.
  void Rollback() override;
  // False when no changed-objects list was made, else whether it holds objects.
  bool HasModifiedObjects() const;
  // Changes the type. With changed objects, every modified remote database of the
  // process server first unlocks them (to type 0) or locks them (to any other type);
  // a database refusing the locks answers false and the type stays as it was (locks
  // other databases granted meanwhile are kept).
  bool SetType(TType type);
  TType GetType() const { return m_Type; }

  uint8_t GetIdentifier() const { return m_Identifier; }
  uint16_t GetNesting() const { return m_Nesting; }

  // The changed objects, null until the first one is recorded. The lists are
  // in-memory arrays (never stored), made on first use; each entry counts on its
  // object, so a listed object stays in memory.
  CAnyPtrArray* GetModifiedObjects() const { return m_Modified.Get(); }
  // The objects to delete at commit when nothing refers to them; made on first use.
  CAnyPtrArray* GetDeletedObjects();
  // Take a list away from the transaction (the commit's and the rollback's way of
  // handling the objects recorded so far while new ones land in a new list). The
  // holder frees the list when it goes; it holds none when there was none.
  CDetachedList DetachModifiedObjects();
  CDetachedList DetachDeletedObjects();
  // Releases and frees both lists (the client does so when it disconnects).
  void ReleaseLists();
  // After a commit that failed while moving its objects (CCacheL1::Commit): the objects
  // of the lists it took (taken, emptied here) and of the lists still held return to
  // their stored state: each is unlocked, re-read and unmarked (unlike Rollback, an
  // object no pointer counts on is not deleted: the failed commit's caller may hold it
  // by a plain pointer). An object that has no stored state (new) or whose database is
  // gone keeps its values, unmarked. No observer is told: the commit's own notice
  // follows.
  void RollbackFailedCommit(std::vector<CDetachedList>& taken);

  // The position of object in list; list's count when it is not there.
  static uint32_t IndexOf(CAnyPtrArray* list, CAnyObject* object);

  // The process-wide transaction number, raised by every Commit that does work.
  static uint32_t GetTransactionCounter();

  using CAnyObject::AttachEvent;
  using CAnyObject::DetachEvent;

  // --- ITransaction ---
  uint8_t GetTransactionNumber() const override { return m_Identifier; }
  bool IsRollingBack() const override { return m_RollingBack != 0; }
  const char16_t* GetNameText() const override { return nullptr; }
  void AppendDropped(CAnyObject* object) override;
  // Only enclosed transactions list new objects.
  void AppendNewObject(CAnyObject* object) override;

 protected:
  void SetIdentifier(uint8_t identifier) { m_Identifier = identifier; }
  // The changed objects, made when absent.
  CAnyPtrArray* MakeModifiedObjects();
  // A new empty list, made with new-object tracking off and marked not serializable.
  static CPtr<CAnyPtrArray> MakeList();
  // Writes identifier into the object's transaction mark; MarkBlock also sets the
  // block's modified flag.
  static void WriteMark(CAnyObject* object, uint8_t identifier);
  static void MarkBlock(CAnyObject* object, uint8_t identifier);
  // The object's transaction mark; 0 outside the heap.
  static uint8_t MarkOf(const CAnyObject* object);
  // Rolls back the objects of one detached list (unlocking, then deleting or
  // re-reading them).
  void RollbackList(CAnyPtrArray* list);
  // Lets the proxy of the object's database unlock it; deferred while rolling back (a
  // remote database sends the unlocks it collected when the rollback ends).
  void UnlockInDatabase(CAnyObject* object);
  void NotifyCommit();
  void NotifyRollback();

 private:
  CPtr<CAnyPtrArray> m_Modified;
  CPtr<CAnyPtrArray> m_Dropped;
  TType m_Type;
  uint8_t m_Identifier;
  uint8_t m_RollingBack;
  uint16_t m_Nesting;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CTransaction);
};

}  // namespace gnx
