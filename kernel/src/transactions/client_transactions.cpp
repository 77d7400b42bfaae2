// The process client's transactions: the default one, the current one with the stack
// of those it interrupted, and the named transactions by name and owner.
#include "gnx/client.h"
#include "gnx/enclosed_transaction.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/modificator.h"
#include "named_transaction_table.h"

namespace gnx {
namespace {

constexpr char16_t kNotConnectedKey[] = u"internal.gnx.CClient.DoGetTransaction.autorization_error";
constexpr char16_t kNotConnected[] = u"Client not connected";
constexpr char16_t kNoNameKey[] = u"internal.gnx.CClient.DoGetTransaction";
constexpr char16_t kNoName[] = u"Default transaction is not enabled";
// Identifiers run out at 255; later named transactions get 0, which marks nothing.
constexpr uint32_t kIdentifierLimit = 256;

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
  if (!m_NamedTransactions) m_NamedTransactions = new CNamedTransactionTable;
  CNamedTransactionTable& table = *m_NamedTransactions;
  for (uint32_t i = table.FindFrom(name, 0); i < table.GetCount(); i = table.FindFrom(name, i + 1))
    if (table.GetAt(i)->GetOwner() == owner) return table.GetAt(i);
  CNamedTransaction* made =
      enclosed ? new CEnclosedTransaction(name, owner) : new CNamedTransaction(name, owner);
  table.Append(made);
  uint32_t identifier = table.GetCount() + 1;
  made->SetIdentifier(identifier < kIdentifierLimit ? static_cast<uint8_t>(identifier) : 0);
  return made;
}

CNamedTransaction* CClient::GetTransaction(uint8_t identifier) {
  if (!m_NamedTransactions) return nullptr;
  for (uint32_t i = 0; i < m_NamedTransactions->GetCount(); ++i)
    if (m_NamedTransactions->GetAt(i)->GetIdentifier() == identifier) return m_NamedTransactions->GetAt(i);
  return nullptr;
}

void CClient::CollectGarbage() {
  if (CHeap* heap = g_KernelState ? g_KernelState->m_ObjectCache : nullptr) heap->CollectGarbage();
}

void CClient::EndTransactions() {
  m_CurTransaction = nullptr;
  if (m_NamedTransactions) m_NamedTransactions->Clear();
  m_TransactionStack.clear();
  delete m_NamedTransactions;
  m_NamedTransactions = nullptr;
  m_CurTransaction = nullptr;
  m_Transaction.ReleaseLists();
  // Another client's end (a service's) leaves the process client's recording alone.
  CClient* process = internal::GetProcessClient();
  if (!process || process == this) CModificator::SetHook(&CModificator::DoSkipModificated);
}

}  // namespace gnx
