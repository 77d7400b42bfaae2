// CEnclosedTransaction: a named transaction that can run inside another one (the
// transaction current at its Begin, the enclosing transaction) and be undone alone.
//
// Inside another transaction it keeps a before image of each object at its first
// change, marks the objects it records with the enclosing transaction's identifier
// (the inherited identifier), lists the objects constructed while it is current
// (local flag 0x0100) and, on Commit, hands its objects to the enclosing transaction
// instead of the store; its Rollback copies the before images back and leaves the
// enclosing transaction as it was. Begun with no transaction current it behaves as a
// plain named transaction.
//
// The before image is the object's own stored form (ObjectToBuffer) in a stream of its
// own, read back with ObjectFromBuffer; an object that writes nothing of itself is not
// recorded. The before images and the new objects are in-memory arrays held by value.
#pragma once

#include "gnx/named_transaction.h"
#include "gnx/ptr_array.h"

namespace gnx {

class CStream;

class CEnclosedTransaction : public CNamedTransaction {
 public:
  ~CEnclosedTransaction() override;

  bool IsEnclosed() const override { return true; }
  void Begin() override;
  void End() override;
  bool DoCommit() override;
  void DoRollback() override;
  // Inside another transaction of type 1, an unmarked object stored in a remote
  // database is first locked on its server; a refused lock is a conflict (0).
  int CheckModification(CAnyObject* object) override;
  bool AppendModified(CAnyObject* object) override;
  bool AdoptModified(CAnyObject* object) override;
  // Inside another transaction: takes the object and its before image out of the
  // lists (the guard's check put them there), and its database unlocks it (deferred
  // while rolling back). Alone: nothing, as in a plain transaction, whose list holds
  // only changes that ended.
  void ForgetModified(CAnyObject* object) override;
  // Also true when the enclosing transaction holds the object.
  bool HasObject(CAnyObject* object) override;
  // Sets local flag 0x0100 on the object and lists it.
  void AppendNewObject(CAnyObject* object) override;
  // Clears local flag 0x0100 of every listed new object and empties the list.
  void ClearNewObjects();

  // The transaction current at the last Begin; null when there was none. Not counted.
  CTransaction* GetEnclosing() const { return m_Enclosing; }
  uint8_t GetInheritedIdentifier() const { return m_Inherited; }
  const CAnyPtrArray& GetNewObjects() const { return m_Created; }

 protected:
  friend class CClient;
  CEnclosedTransaction(const char16_t* name, CAnyObject* owner);

 private:
  class TGuard;
  bool IsInside() const { return m_Enclosing != nullptr; }
  // Takes the object out of the changed objects, with its before image.
  void Withdraw(uint32_t index);
  // Frees the before image at index and leaves its entry empty.
  void FreeImage(uint32_t index);
  // Frees every before image and empties the list.
  void DropImages();
  // Gives the entry at index of the before images the image, growing the list.
  void SetImage(uint32_t index, CStream* image);

  CTransaction* m_Enclosing;
  // Before images (streams) by index of the changed objects; empty where none was
  // taken.
  CAnyPtrArray m_Images;
  CAnyPtrArray m_Created;
  uint8_t m_Inherited;
  uint8_t m_Inside;
  uint32_t m_Guard;
};

}  // namespace gnx
