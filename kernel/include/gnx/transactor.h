// CTransactor: a scope over a transaction. The constructor begins the transaction,
// the destructor ends it; neither commits. A null transaction makes an empty scope.
//
//   {
//     CTransactor scope(client->GetTransaction(u"ROUTES", nullptr));
//     ... changes ...
//     scope.Commit();
//   }
#pragma once

#include "gnx/ptr.h"
#include "gnx/transaction.h"

namespace gnx {

class CTransactor {
 public:
  explicit CTransactor(CTransaction* transaction);
  ~CTransactor();
  CTransactor(const CTransactor&) = delete;
  CTransactor& operator=(const CTransactor&) = delete;

  // When a transaction is held: commits it when commit is true, ends it and holds
  // nothing any more.
  void Suspend(bool commit);
  // Commit of the held transaction, when one is held.
  void Commit();

  CTransaction* GetTransaction() const { return m_Transaction.Get(); }

 private:
  CPtr<CTransaction> m_Transaction;
};

}  // namespace gnx
