// The quick substring search of CString: Sunday's variant of Boyer-Moore over a shift
// table of one 8-byte entry per 16-bit code unit, kept in a buffer of the caller.
#include <cstring>

#include "gnx/buffer.h"
#include "gnx/string.h"

namespace gnx {
namespace {

constexpr uint32_t kTableEntries = 0x10000;
constexpr uint32_t kEntryBytes = 8;
constexpr uint32_t kTableBytes = kTableEntries * kEntryBytes;

// The shift after a window followed by unit. A table too small to hold the unit's entry
// (never prepared), or an entry of 0, shifts by one place: slower, never wrong, and
// never an endless loop or a read outside the buffer.
uint32_t ShiftOf(const CAnyBuffer* table, char16_t unit) {
  if (!table || table->GetSize() < kTableBytes) return 1;
  uint64_t entry;
  std::memcpy(&entry, static_cast<const uint8_t*>(table->GetBuffer()) + size_t(unit) * kEntryBytes,
              sizeof entry);
  uint32_t shift = static_cast<uint32_t>(entry);
  return shift ? shift : 1;
}

}  // namespace

void CString::Preprocess(const char16_t* pattern, uint32_t length, CAnyBuffer& table) {
  if (table.GetSize() < kTableBytes) table.Resize(kTableBytes, true);
  auto* entries = static_cast<uint8_t*>(table.GetBuffer());
  auto store = [entries](char16_t unit, uint64_t shift) {
    std::memcpy(entries + size_t(unit) * kEntryBytes, &shift, sizeof shift);
  };
  for (uint32_t u = 0; u < kTableEntries; ++u) store(char16_t(u), uint64_t(length) + 1);
  for (uint32_t k = 0; k < length; ++k) store(pattern[k], length - k);
}

bool CString::FindFirstEx(TIterator& it, const char16_t* pattern, CAnyBuffer* table) const {
  it.m_Position = 0;
  it.m_Size = 0;
  if (table) {
    table->Clear();
    table->Resize(kTableBytes, true);
    Preprocess(pattern, GetLength(pattern), *table);
  }
  return FindNextEx(it, pattern, table);
}

bool CString::FindNextEx(TIterator& it, const char16_t* pattern, CAnyBuffer* table) const {
  it.m_Position += it.m_Size;
  it.m_Size = 0;
  if (IsEmpty(pattern)) return false;
  uint32_t m = GetLength(pattern);
  const char16_t* text = GetBuffer();  // text[m_Length] is the terminator
  uint64_t i = it.m_Position;
  while (i + m <= m_Length) {
    if (std::memcmp(text + i, pattern, size_t(m) * 2) == 0) {
      it.m_Position = uint32_t(i);
      it.m_Size = m;
      return true;
    }
    i += ShiftOf(table, text[i + m]);
  }
  return false;
}

}  // namespace gnx
