// CSection: one section of a module's image, as the catalogue entry of the module
// lists it (not stored with the entry; the image walk makes them afresh).
//
// Stored form: size, address, alignment (u32 each), kind text (string form), the five
// flags shared, cached, pageable, readable, writeable (1 byte each), common part.
#pragma once

#include <cstdint>

#include "gnx/metadata.h"
#include "gnx/string.h"

namespace gnx {

class CSection : public CAnyMetadata {
 public:
  // Bytes of the section's own fixed stored items.
  static constexpr uint32_t kOwnFixedSize = 17;

  CSection() = default;
  ~CSection() override = default;

  uint32_t GetSize() const { return m_Size; }
  uint32_t GetAddress() const { return m_Address; }
  uint32_t GetAlignment() const { return m_Alignment; }
  // The walker's kind text ("Code", "Initialized Data", "Uninitialized Data", "Unknown").
  CString* GetType() { return &m_Type; }
  bool IsShared() const { return m_IsShared; }
  bool IsCached() const { return m_IsCached; }
  bool IsPageable() const { return m_IsPageable; }
  // The two access flags as the image walker reported them.
  bool IsReadable() const { return m_IsReadable; }
  bool IsWriteable() const { return m_IsWriteable; }

  // Each setter stores under a change guard, only when the value differs.
  void SetSize(uint32_t value);
  void SetAddress(uint32_t value);
  void SetAlignment(uint32_t value);
  void SetShared(bool value);
  void SetCached(bool value);
  void SetPageable(bool value);
  void SetReadable(bool value);
  void SetWriteable(bool value);

  bool ObjectToBuffer(CStream* stream) override;
  // False on a truncated stream.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

 protected:
  GNX_MEMBERS(CSection);

 private:
  uint32_t m_Size = 0;
  uint32_t m_Address = 0;
  uint32_t m_Alignment = 0;
  CString m_Type;
  bool m_IsShared = false;
  bool m_IsCached = false;
  bool m_IsPageable = false;
  bool m_IsReadable = false;
  bool m_IsWriteable = false;
};

}  // namespace gnx
