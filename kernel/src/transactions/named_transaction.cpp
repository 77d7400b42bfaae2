#include "gnx/named_transaction.h"

namespace gnx {

CNamedTransaction::CNamedTransaction(const char16_t* name, CAnyObject* owner)
    : m_Name(name ? name : u""), m_Owner(owner) {}

}  // namespace gnx
