// CClient: the process's connection to the kernel. There is one client per process:
// the application makes it and connects it to the system database; the first
// connection builds the kernel state, which from then on holds the client, and every
// library reaches it through CAnyObject::GetClient. It holds the client's user, the
// default transaction, the current transaction with the stack of those it interrupted,
// the named transactions, the last numeric error code and the replication state; its
// static members give the system folders, the active database and the error entry
// points.
//
// The kernel is single-user and in-process: whatever user name and password Connect is
// given, the client works as the predefined user "system", which passes every rights
// check. The password is neither stored nor logged.
//
// Background services derive from the client for its fields and hooks; they are not
// connections of their own: only the client the kernel state holds is connected. The
// thread of that client's first Connect is the kernel's thread (gnx/kernel_thread.h):
// the databases, their tables and indexes and the object cache belong to it.
//
// Memory: a client made with new gets a zero-filled region of virtual memory of exactly
// its size; delete gives an address the kernel heap holds (a client-derived object a
// factory made) back to the heap, any other back as a region.
//
// Errors:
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

#include "gnx/boolean.h"
#include "gnx/client_event.h"
#include "gnx/dictionary.h"
#include "gnx/float.h"
#include "gnx/integer.h"
#include "gnx/list_object.h"
#include "gnx/memory_buffer.h"
#include "gnx/named_transaction.h"
#include "gnx/object_id.h"
#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnx/transaction.h"
#include "gnx/transaction_link.h"
#include "gnxsys/mutex.h"

namespace gnx {

class CAnyObject;
class CCacheL2;
class CClient;
class CDatabase;
class CDatabaseProxy;
class CHeap;
class CLibrary;
class CServer;
class CUser;
struct TKernelState;

namespace internal {
void InstallProcessClient(CClient* client);
void RemoveProcessClient();
}  // namespace internal

// The client is also the directory through which change guards find the current
// transaction and a transaction by its identifier (installed with the connection).
class CClient : public CAnyListObject, public ITransactionDirectory {
 public:
  CClient();
  // Releases the client's library and user, then disconnects it.
  ~CClient() override;
  CClient(const CClient&) = delete;
  CClient& operator=(const CClient&) = delete;

  // A zero-filled region of exactly size bytes (the memory service raises when it has
  // none). The placement form keeps the place.
  static void* operator new(size_t size);
  static void* operator new(size_t, void* place) { return place; }
  // An address the process's kernel heap holds goes back to the heap; any other is a
  // region of size bytes.
  static void operator delete(void* p, size_t size);
  static void operator delete(void*, void*) {}
  // Whether client is a region that operator new handed out and delete has not taken
  // back (a client made with new).
  static bool IsRegionClient(const CClient* client);

  // --- connection ---
  // Connects the process to the system database: the first connection of the process
  // builds the kernel state and starts the kernel on it (a server-side object store
  // first when serverSide is on); then the client takes the user "system", made and
  // committed in the system database when missing, and is announced to the server.
  // user and password are not used (see above). False, with the client not connected
  // and without a user, when taking the user or the announcement fails; a failure of
  // the start-up passes to the caller. A first connection that fails either way leaves
  // the system database as it found it, whatever the start wrote (gnx/start_scope.h).
  // A second Connect while the state exists only takes the user and announces the
  // client.
  bool Connect(const char16_t* database, const char16_t* user, const char16_t* password,
               const char16_t* directory, bool serverSide);
  // Connects without a database: the short start-up, a new empty in-process server and
  // the predefined user "system", nothing stored. False as above.
  bool Connect();
  // DoDisconnect. The process client's disconnection ends the kernel for the process;
  // a second call finds no kernel state and does nothing more.
  void Disconnect() { DoDisconnect(); }
  bool IsConnected() const { return m_IsConnected; }

  // The client's user. Raises "internal.gnx.CClient.GetUser.autorization_error"
  // ("Client not connected") when the process client is not connected.
  CUser* GetUser();
  // Replaces the client's user (the connection always takes "system"; tests and the
  // server's own checks may set another).
  void SetUser(CUser* user);
  // The in-process server the kernel state holds. Raises
  // "internal.gnx.CClient.GetServer.autorization_error" ("Client not connected") when
  // the process client is not connected.
  CServer* GetServer();

  // The object heap's dump file: header, then the image. Nothing without a heap.
  void MakeMemoryDump();
  // Garbage collection of the object heap with the free-block rebuild.
  void CollectGarbage();
  // The same once at least bytes were allocated since the last collection; true when
  // it ran. For a caller at a moment when nothing but a pointer holds a kernel object
  // of its thread (the message loop gone idle), as a commit's pass needs.
  bool CollectGarbageAfter(uint32_t bytes);

  // --- replication state (the replication service's thread fills it) ---
  bool IsCachesObsolete();
  // Under the client lock: takes the buffer of objects to update (null when none),
  // leaving none, and clears the caches-obsolete flag. The caller owns the buffer.
  CMemoryBuffer<CObjectID>* GetObjectsToUpdate();
  // Under the client lock: hands a buffer to the client (which owns it from then on;
  // a buffer it held before is deleted) and marks the caches obsolete.
  void SetObjectsToUpdate(CMemoryBuffer<CObjectID>* objects);
  void SetCachesObsolete();
  gnxsys::CMutex& GetClientLock() { return m_ClientLock; }

  // The library being connected; set and read by the library loader.
  CLibrary* GetCurrLibrary() const;
  void SetCurrLibrary(CLibrary* library);

  // --- the kernel's folders and databases (REQUIRES: the kernel state exists) ---
  // The program folder, with its closing "/".
  static void GetSysDir(CString& folder);
  // The system database's folder, with its closing "/".
  static void GetSysDBDir(CString& folder);
  // The active database's proxy; null when none.
  static CDatabaseProxy* GetActiveDBProxy();
  // The database the active proxy refers to; null without an active database.
  static CDatabase* GetActiveDB();
  // A null proxy is ignored. Otherwise the proxy becomes the active database and its
  // language is handed to the system layer's thread locale.
  static void SetActiveDBProxy(CDatabaseProxy* proxy);
  // The in-process server's database and proxy of that base identifier.
  static CDatabase* GetDatabase(uint16_t baseID);
  static CDatabaseProxy* GetDatabaseProxy(uint16_t baseID);

  // --- the object heap's statistics, forwarded to the process's heap (which logs the
  // query's name and answers a fixed value); without a heap false, 0 or nothing ---
  static bool GetCacheL1Status();
  static void GetCacheL1Info();
  static bool GetCacheL1Location();
  static bool GetCacheL1Buffer();
  static uint32_t GetCacheL1Size();
  static uint32_t GetCacheL1Limit();
  static uint32_t GetCacheL1Allocated();
  static uint32_t GetCacheL1Flags();
  static void GetCacheL1Owners();
  static void SetCacheL1Marker();

  // --- errors ---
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

  // Ends the client's transactions as its disconnection does: no transaction current,
  // the named transactions and the stack released, the default transaction's lists
  // released. The process client's end also disconnects every remote server of the
  // process server's list that is in memory. REQUIRES: the kernel heap still exists.
  void EndTransactions();

  // --- hooks, in slot order ---
  // When this client is connected and is the process client, clears the calling
  // thread's value; then the client is no longer connected.
  virtual void DoTerminate();

 protected:
  // Releases the default transaction's lists; the process client's disconnection then
  // destroys the kernel state (services stopped, libraries finalised, server
  // disconnected, caches released).
  virtual void DoDisconnect();
  // No statistics and no exception entries: false.
  virtual bool DoGetStatistics(int32_t index, CString& name, CString& description, double& value);
  virtual bool DoGetExceptions(int32_t index, CString& name, CString& description);

  GNX_MEMBERS(CClient);

 private:
  friend struct CClientRaise;
  friend struct TKernelState;
  friend class CTransaction;
  friend void internal::InstallProcessClient(CClient* client);
  friend void internal::RemoveProcessClient();
  CNamedTransaction* DoGetTransaction(const char16_t* name, CAnyObject* owner, bool enclosed);
  // The start-up's step for this client: connected, an object cache, the calling
  // thread's value.
  void Attach();
  // The parts of the connection the kernel state's teardown releases while the kernel
  // heap exists: the library, the user and the transactions.
  void ReleaseConnection();
  // Then, after the class registry: the object cache this client made.
  void ReleaseCaches();
  // In place of ReleaseCaches when a service thread was left running: the caches stay
  // allocated until the process ends (the thread's service lives on their heap), and
  // this client holds them no more.
  void KeepCaches();
  // The page cache stops being the kernel state's.
  void WithdrawPageCache();
  // Steps 2-6 of Connect with a database; false when the user or the announcement
  // failed.
  bool TakeSystemUser();
  // The named-transaction dictionary, made when missing (not serializable, sized for
  // 128 entries).
  void MakeNamedTransactions();
  // A new predefined user "system" becomes the client's user; nothing is stored.
  void TakePredefinedUser();
  // No user any more; the user's language is no longer the texts' language.
  void ReleaseUser();
  // The failure path of Connect: not connected, no user, the thread's value this client.
  void FailConnection();
  // The active database's language becomes the kernel's interface language while the
  // client is attached, unless another source (a test's) is installed already.
  static void InstallLanguageSource();
  static void RemoveLanguageSource();

  // The object cache and the object store of the process when this client made them;
  // null otherwise. The store lives on the cache's heap, so it goes first.
  CHeap* m_CacheL1;
  CCacheL2* m_CacheL2;
  CPtr<CLibrary> m_CurrLibrary;
  CPtr<CUser> m_User;
  CTransaction m_Transaction;
  CPtr<CTransaction> m_CurTransaction;
  // By name, several under one name (one per owner); made by the start-up or the first
  // named request. Never stored.
  CPtr<CDictionary<CNamedTransaction>> m_NamedTransactions;
  std::vector<CPtr<CTransaction>> m_TransactionStack;
  // Fields of the class descriptor; the kernel keeps no value in them.
  CInteger m_IntField;
  CBoolean m_BoolField;
  CFloat m_FloatField;
  bool m_IsConnected;
  uint32_t m_LastErrorCode;
  bool m_CachesObsolete;
  CMemoryBuffer<CObjectID>* m_ObjectsToUpdate;
  gnxsys::CMutex m_ClientLock;  // guards the two fields above
  std::vector<CClientEvent*> m_Sinks;  // in attach order
};

namespace internal {

// The kernel's start-up stores the client that makes the process's first connection
// here; tests that build their own heap call it directly. Builds the kernel state
// when there is none. REQUIRES: client outlives its installation.
void InstallProcessClient(CClient* client);
// Tears the kernel state down; the process has no client afterwards.
void RemoveProcessClient();
// The process client, null when none.
CClient* GetProcessClient();

}  // namespace internal
}  // namespace gnx
