/*
 * Sets up a transaction's name and owner; the factory builds one in given memory, nameless and
 * ownerless.
 */
#include "gnx/named_transaction.h"

#include <new>

namespace gnx {

CNamedTransaction::CNamedTransaction(const char16_t* name, CAnyObject* owner)
    : m_Name(name ? name : u""), m_Owner(owner) {}

CNamedTransaction* TFactoryConstruct<CNamedTransaction>::Construct(void* place) {
  return ::new (place) CNamedTransaction(nullptr, nullptr);
}

}  // namespace gnx
