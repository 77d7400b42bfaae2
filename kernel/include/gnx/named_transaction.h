// CNamedTransaction: a transaction the process client makes and keeps under a name
// and an owner object (gnx::CClient::GetTransaction). Each kind of work has its own
// ("TRACKS", "ROUTES", "RegistrationTransaction" ...). Its identifier, given by the
// client, is 2 to 255 for the first 254 named transactions and 0 from then on (an
// identifier 0 marks nothing and never conflicts).
#pragma once

#include "gnx/factory.h"
#include "gnx/string.h"
#include "gnx/transaction.h"

namespace gnx {

class CClient;
class CNamedTransaction;

// The client's dictionary of named transactions has a factory like every typed
// dictionary; what it would make (for an entry without a value, which the client never
// enters) is a transaction with an empty name and no owner.
template <>
struct TFactoryConstruct<CNamedTransaction> {
  static CNamedTransaction* Construct(void* place);
};

class CNamedTransaction : public CTransaction {
 public:
  bool IsNamed() const override { return true; }

  CString* GetName() { return &m_Name; }
  const char16_t* GetNameText() const override { return m_Name.GetBuffer(); }
  // The owner is not counted: it outlives the transaction or never dereferences it.
  CAnyObject* GetOwner() const { return m_Owner; }
  void SetOwner(CAnyObject* owner) { m_Owner = owner; }

 protected:
  friend class CClient;
  friend struct TFactoryConstruct<CNamedTransaction>;
  // A null name leaves the name empty.
  CNamedTransaction(const char16_t* name, CAnyObject* owner);

 private:
  CString m_Name;
  CAnyObject* m_Owner;
};

}  // namespace gnx
