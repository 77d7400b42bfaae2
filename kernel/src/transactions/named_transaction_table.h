// CNamedTransactionTable: the process client's named transactions by name, several
// under one name (one per owner), names compared exactly, entries kept in the order
// they were made. It holds each transaction by a counted pointer; never stored.
//
// It stands where the client's dictionary of named transactions goes, with the part
// of the dictionary's interface the client uses.
#pragma once

#include <cstdint>
#include <vector>

#include "gnx/named_transaction.h"
#include "gnx/ptr.h"

namespace gnx {

class CNamedTransactionTable {
 public:
  CNamedTransactionTable() = default;
  CNamedTransactionTable(const CNamedTransactionTable&) = delete;
  CNamedTransactionTable& operator=(const CNamedTransactionTable&) = delete;

  bool IsEmpty() const { return m_Entries.empty(); }
  uint32_t GetCount() const { return static_cast<uint32_t>(m_Entries.size()); }
  CNamedTransaction* GetAt(uint32_t index) const { return m_Entries[index].Get(); }
  // The first entry of that name at or after index from; GetCount() when none.
  uint32_t FindFrom(const char16_t* name, uint32_t from) const;
  void Reserve(uint32_t entries) { m_Entries.reserve(entries); }
  // Enters the transaction under its own name.
  void Append(CNamedTransaction* transaction) { m_Entries.emplace_back(transaction); }
  // Releases every transaction, last made first, and empties the table.
  void Clear();

 private:
  std::vector<CPtr<CNamedTransaction>> m_Entries;
};

}  // namespace gnx
