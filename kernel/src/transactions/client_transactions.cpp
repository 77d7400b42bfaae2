// The process client's transactions: the default one, the current one with the stack
// of those it interrupted, and the named transactions by name and owner.
#include <vector>

#include "gnx/array.h"
#include "gnx/client.h"
#include "gnx/enclosed_transaction.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/modificator.h"
#include "gnx/remote_server.h"
#include "gnx/server.h"
#include "platform/utf16.h"
#include "untracked.h"

namespace gnx {
namespace {

constexpr char16_t kNotConnectedKey[] = u"internal.gnx.CClient.DoGetTransaction.autorization_error";
constexpr char16_t kNotConnected[] = u"Client not connected";
constexpr char16_t kNoNameKey[] = u"internal.gnx.CClient.DoGetTransaction";
constexpr char16_t kNoName[] = u"Default transaction is not enabled";
// Identifiers run out at 255; later named transactions get 0, which marks nothing.
constexpr uint32_t kIdentifierLimit = 256;

// The remote servers of the process server's list that are in memory log off: a
// server never loaded holds no connection.
void DisconnectRemoteServers() {
  CServer* server = g_KernelState ? g_KernelState->GetServer() : nullptr;
  CArray<CRemoteServer>* list = server ? server->GetRemoteServers() : nullptr;
  if (!list) return;
  for (uint32_t i = 0; i < list->GetCount(); ++i)
    if (CRemoteServer* remote = list->GetLoaded(i)) remote->Disconnect();
}

}  // namespace

CNamedTransaction* CClient::GetTransaction(const char16_t* name, CAnyObject* owner) {
  return DoGetTransaction(name, owner, false);
}

CNamedTransaction* CClient::GetEnclosedTransaction(const char16_t* name, CAnyObject* owner) {
  return DoGetTransaction(name, owner, true);
}

CNamedTransaction* CClient::DoGetTransaction(const char16_t* name, CAnyObject* owner, bool enclosed) {
  if (!m_IsConnected) RaiseException(nullptr, kNotConnectedKey, u"%S", kNotConnected);
  if (!name) {
    RaiseException(nullptr, kNoNameKey, u"%S", kNoName);
    return nullptr;
  }
  MakeNamedTransactions();
  CDictionary<CNamedTransaction>& named = *m_NamedTransactions;
  // Every entry of the name is looked at: a bucket interleaves the entries of the
  // names it holds, so those of one name need not follow each other.
  CAnyDomain::TIterator at;
  for (CAnyObject* entry = named.DoFindFirst(at); entry; entry = named.DoFindNext(at)) {
    auto* transaction = static_cast<CNamedTransaction*>(entry);
    if (platform::Utf16Compare(transaction->GetNameText(), name) == 0 && transaction->GetOwner() == owner)
      return transaction;
  }
  CPtr<CNamedTransaction> made;
  {
    TUntracked untracked;  // the client's own bookkeeping, not an object of a transaction
    made = enclosed ? new CEnclosedTransaction(name, owner) : new CNamedTransaction(name, owner);
    named.SetAsNotSerializable(true);
    named.Append(CString(name), made);
  }
  uint32_t identifier = named.GetCount() + 1;
  made->SetIdentifier(identifier < kIdentifierLimit ? static_cast<uint8_t>(identifier) : 0);
  return made;
}

CNamedTransaction* CClient::GetTransaction(uint8_t identifier) {
  if (!m_NamedTransactions) return nullptr;
  CAnyDomain::TIterator at;
  for (CAnyObject* entry = m_NamedTransactions->DoFindFirst(at); entry; entry = m_NamedTransactions->DoFindNext(at)) {
    auto* transaction = static_cast<CNamedTransaction*>(entry);
    if (transaction->GetIdentifier() == identifier) return transaction;
  }
  return nullptr;
}

void CClient::CollectGarbage() {
  if (CHeap* heap = g_KernelState ? g_KernelState->m_ObjectCache : nullptr) heap->CollectGarbage();
}

bool CClient::CollectGarbageAfter(uint32_t bytes) {
  CHeap* heap = g_KernelState ? g_KernelState->m_ObjectCache : nullptr;
  if (!heap || heap->GetAllocatedSinceCollection() < bytes) return false;
  heap->CollectGarbage();
  return true;
}

void CClient::EndTransactions() {
  m_CurTransaction = nullptr;
  // The dictionary's entries only count on the transactions; they are freed here, once
  // the dictionary no longer lists them.
  std::vector<CPtr<CNamedTransaction>> made;
  if (m_NamedTransactions) {
    CAnyDomain::TIterator at;
    for (CAnyObject* entry = m_NamedTransactions->DoFindFirst(at); entry; entry = m_NamedTransactions->DoFindNext(at))
      made.emplace_back(static_cast<CNamedTransaction*>(entry));
    m_NamedTransactions->Clear();
  }
  // Only the process client's end closes the process's connections; a service's
  // client ending leaves them to the program.
  CClient* process = internal::GetProcessClient();
  bool processEnd = !process || process == this;
  if (processEnd) DisconnectRemoteServers();
  // Its storage goes too, not only its entries: the process client lives in a region
  // of its own that the kernel's end leaves in place, undestroyed, so a buffer kept
  // here would stay allocated to the process's end with nothing left to free it.
  std::vector<CPtr<CTransaction>>().swap(m_TransactionStack);
  for (CPtr<CNamedTransaction>& transaction : made) transaction.Remove();
  m_NamedTransactions.Remove();
  m_CurTransaction = nullptr;
  m_Transaction.ReleaseLists();
  // Another client's end (a service's) leaves the process client's recording alone.
  if (processEnd) CModificator::SetHook(&CModificator::DoSkipModificated);
}

}  // namespace gnx
