// CClient: the process's connection to the kernel. This first form carries what
// error raising needs: the last numeric error code, the observers told about every
// error raised by code, and the static raising and description entry points.
//
// Raising by key: the key's first dot-separated part names the level ("message",
// "notify", "warning", "system", "debug", "internal", "fatal", any case). Message,
// system, internal and fatal log the text under the key; warning and debug write it,
// with CR LF, to the debugger output; system, internal and fatal then throw the system
// exception (gnxsys::CException::Raise), which a catch (...) receives. A key with
// another first part is logged under "notify." + key and the call returns.
//
// Raising by code: the code is stored in the process client and its observers are
// told (code, text), last attached first; then 1-999 log under "MESSAGE", 3000-3999
// and 5000-5999 throw without logging, 6000-6999 log under "FATAL" and throw, and the
// other codes do nothing more. With no process client the level still acts; nothing
// is stored or told.
//
// The format is the kernel's printf-like format ("%S" a UTF-16 text, "%s" an 8-bit
// one, "I64" 64-bit integers). Callers pass literal formats only: a text from a file,
// the network or a user goes in as an argument of "%S", never as the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gnx/client_event.h"
#include "gnx/named_transaction.h"
#include "gnx/ptr.h"
#include "gnx/transaction.h"
#include "gnx/transaction_link.h"

namespace gnx {

class CAnyObject;
class CClient;
class CLibrary;
class CNamedTransactionTable;

namespace internal {
void InstallProcessClient(CClient* client);
void RemoveProcessClient();
}  // namespace internal

// The client is also the directory through which change guards find the current
// transaction and a transaction by its identifier (installed with the connection).
class CClient : public ITransactionDirectory {
 public:
  CClient();
  virtual ~CClient();
  CClient(const CClient&) = delete;
  CClient& operator=(const CClient&) = delete;

  // The client family lives outside the kernel heap: each instance made with new gets
  // a zero-filled region of virtual memory of exactly its size (the memory service
  // raises when it has none). The placement form keeps the place.
  static void* operator new(size_t size);
  static void* operator new(size_t, void* place) { return place; }
  static void operator delete(void* p, size_t size);
  static void operator delete(void*, void*) {}

  // Raise by key. Does not return at the levels system, internal and fatal.
  static void RaiseException(const CAnyObject* sender, const char16_t* key, const char16_t* format, ...);
  // Raise by code; a null or empty format takes the code's built-in description.
  // Does not return for codes 3000-3999 and 5000-6999.
  static void RaiseException(const CAnyObject* sender, uint32_t code, const char16_t* format, ...);

  // The process client's last code raised by code, whatever client it is asked of;
  // 0 when there is no process client.
  uint32_t GetLastException() const;
  // Empties both texts and returns false: raising by key keeps nothing to read back.
  static bool GetLastException(std::u16string& key, std::u16string& text);
  // True and the built-in text for 5001 and 5002; false and text untouched otherwise.
  static bool GetExceptionDesc(uint32_t code, std::u16string& text);
  // Calls sink->OnEnumerate(name, description, u"") once per level, in level order.
  void EnumExceptions(CClientEvent* sink) const;
  // Does nothing.
  void EnumStatistics(CClientEvent* sink) const;

  // Observers of errors raised by code. Attaching twice keeps one entry.
  void AttachEvent(CClientEvent* sink);
  void DetachEvent(CClientEvent* sink);

  // True from the connection (the process client's installation) to its removal.
  bool IsConnected() const { return m_IsConnected; }

  // --- transactions ---
  // The client's own transaction (identifier 1).
  CTransaction* GetDefaultTransaction() { return &m_Transaction; }
  // The transaction changes are recorded in; null when none.
  CTransaction* GetCurTransaction() override { return m_CurTransaction.Get(); }
  // The named transaction of that name (compared exactly) and owner, made on the first
  // request; several owners may share a name. Raises
  // "internal.gnx.CClient.DoGetTransaction.autorization_error" when the client is not
  // connected and "internal.gnx.CClient.DoGetTransaction" for a null name.
  CNamedTransaction* GetTransaction(const char16_t* name, CAnyObject* owner);
  // The same lookup; what it makes when absent is an enclosed transaction. An existing
  // transaction of that name and owner is answered whatever its kind.
  CNamedTransaction* GetEnclosedTransaction(const char16_t* name, CAnyObject* owner);
  // The named transaction with that identifier; null when none (the default
  // transaction is not among them).
  CNamedTransaction* GetTransaction(uint8_t identifier) override;

  // --- library connection ---
  // The catalogue entry whose classes are being registered; null outside a
  // connection. Set and restored around each AutoRegister call.
  CLibrary* GetCurrLibrary() const;
  void SetCurrLibrary(CLibrary* library);
  // Garbage collection of the object heap with the free-block rebuild.
  void CollectGarbage();

  // Ends the client's transactions as its disconnection does: no transaction current,
  // the named transactions and the stack released, the default transaction's lists
  // released. REQUIRES: the kernel heap still exists.
  void EndTransactions();

 private:
  friend struct CClientRaise;
  friend class CTransaction;
  friend void internal::InstallProcessClient(CClient* client);
  friend void internal::RemoveProcessClient();
  CNamedTransaction* DoGetTransaction(const char16_t* name, CAnyObject* owner, bool enclosed);

  uint32_t m_LastErrorCode;
  std::vector<CClientEvent*> m_Sinks;  // in attach order
  CTransaction m_Transaction;
  CPtr<CTransaction> m_CurTransaction;
  CNamedTransactionTable* m_NamedTransactions;  // made on the first named request
  std::vector<CPtr<CTransaction>> m_TransactionStack;
  CPtr<CLibrary> m_CurrLibrary;
  bool m_IsConnected;
};

namespace internal {

// The kernel's start-up stores the client that makes the process's first connection
// here; until the connection exists tests call it directly. Builds the kernel state
// when there is none. REQUIRES: client outlives its installation.
void InstallProcessClient(CClient* client);
// Tears the kernel state down; the process has no client afterwards.
void RemoveProcessClient();
// The process client, null when none.
CClient* GetProcessClient();

}  // namespace internal
}  // namespace gnx
