/*
 * Begins a transaction on construction and ends it on destruction; with a null transaction the
 * calls do nothing.
 */
#include "gnx/transactor.h"

namespace gnx {

CTransactor::CTransactor(CTransaction* transaction) : m_Transaction(transaction) {
  if (m_Transaction) m_Transaction->Begin();
}

CTransactor::~CTransactor() {
  if (m_Transaction) m_Transaction->End();
}

void CTransactor::Suspend(bool commit) {
  if (!m_Transaction) return;
  if (commit) m_Transaction->Commit();
  m_Transaction->End();
  // Keeps the destructor from ending it again.
  m_Transaction = nullptr;
}

void CTransactor::Commit() {
  if (m_Transaction) m_Transaction->Commit();
}

}  // namespace gnx
