// CBoolean: a true/false value.
//
// Text form: the picture is a true text and a false text separated by "/" ("yes/no");
// null or empty means "true/false". Stored form: one byte, 0 false, 1 true.
//
// Thread safety: none; a value belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "gnx/domain.h"

namespace gnx {

class CBoolean : public CAnyDomain {
 public:
  CBoolean() = default;
  explicit CBoolean(bool value) : m_Value(value) {}
  // True exactly when the text is "TRUE" in any case.
  explicit CBoolean(const CString& text);
  CBoolean(const CBoolean& other) : CAnyDomain(), m_Value(other.m_Value) {}
  ~CBoolean() override = default;

  bool GetValue() const { return m_Value; }
  bool IsEqual(bool value) const { return m_Value == value; }

  // Stores a different value under a change guard; an equal one records nothing.
  void SetValue(bool value);
  // True exactly when the whole text is "TRUE" compared without case; every other text
  // (the empty one too) is false.
  void SetValue(const CString& text);

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 1; }

  // other is read as a boolean: false before true.
  int32_t Compare(CAnyDomain* other) override;
  CAnyDomain* GetDomainValue() override;
  // REQUIRES: other is a CBoolean.
  void SetValue(CAnyDomain* other) override;
  // The text before the picture's "/" for true, after it for false; "true"/"false"
  // when the picture has no "/". Always true.
  bool ToString(CString& text, const char16_t* format) override;
  // With a "/" at position n of the picture, true when the first n units of the text
  // equal the picture's (with case); without one, true when the text begins with
  // "true". A null picture is "true/false". Always stores, under a change guard.
  void FromString(const CString& text, const char16_t* format) override;

 private:
  bool m_Value = false;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CBoolean);
};

}  // namespace gnx
