#include "named_transaction_table.h"

#include "platform/utf16.h"

namespace gnx {

uint32_t CNamedTransactionTable::FindFrom(const char16_t* name, uint32_t from) const {
  for (uint32_t i = from; i < m_Entries.size(); ++i)
    if (platform::Utf16Compare(m_Entries[i]->GetNameText(), name) == 0) return i;
  return GetCount();
}

void CNamedTransactionTable::Clear() {
  // Released one at a time from the back, so a destructor run by a release finds the
  // table whole apart from the entries already gone.
  while (!m_Entries.empty()) {
    CPtr<CNamedTransaction> last = m_Entries.back();
    m_Entries.pop_back();
    last.Remove();
  }
}

}  // namespace gnx
