// ITransaction: the side of a transaction that the object model talks to.
//
// The change guard (gnx/modificator.h) asks the current transaction whether an object
// may change and records it; the object constructor reports new objects while new
// objects are tracked. CTransaction implements this interface; ITransactionDirectory
// is how the guard finds the current transaction and one by its number (the process
// client's transaction stack and named transactions).
#pragma once

#include <cstdint>

namespace gnx {

class CAnyObject;

class ITransaction {
 public:
  // Answers of CheckModification.
  static constexpr int kConflict = 0;
  static constexpr int kRecord = 1;
  static constexpr int kNothing = 2;

  // The number written into the transaction mark of the blocks it records.
  virtual uint8_t GetTransactionNumber() const = 0;
  // True only while Rollback runs; guards record nothing then.
  virtual bool IsRollingBack() const = 0;
  // Named and enclosed transactions have a name; the default one has none.
  virtual bool IsNamed() const = 0;
  virtual bool IsEnclosed() const = 0;
  // The name of a named transaction (UTF-16, never null for a named one).
  virtual const char16_t* GetNameText() const = 0;

  // kConflict, kRecord or kNothing for an object with its own heap block.
  virtual int CheckModification(CAnyObject* object) = 0;
  // The change of a recorded object is complete.
  virtual bool AppendModified(CAnyObject* object) = 0;
  // A recorded object is withdrawn again.
  virtual void ForgetModified(CAnyObject* object) = 0;
  // Undoes every recorded change.
  virtual void Rollback() = 0;
  // An object whose last stored reference became an in-memory pointer: deleted at
  // commit when nothing refers to it any more.
  virtual void AppendDropped(CAnyObject* object) = 0;
  // An object constructed while new objects are tracked (enclosed transactions only).
  virtual void AppendNewObject(CAnyObject* object) = 0;

 protected:
  ~ITransaction() = default;
};

class ITransactionDirectory {
 public:
  // The current transaction, null when none.
  virtual ITransaction* GetCurTransaction() = 0;
  // The transaction with that number, null when none is live.
  virtual ITransaction* GetTransaction(uint8_t number) = 0;

 protected:
  ~ITransactionDirectory() = default;
};

// Installs the directory the guard asks (the process client, or a test's); null
// removes it. Returns the previous one.
ITransactionDirectory* SetTransactionDirectory(ITransactionDirectory* directory);
// The installed directory, null when none.
ITransactionDirectory* GetTransactionDirectory();

}  // namespace gnx
