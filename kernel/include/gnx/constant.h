// CConstant: a named constant (or alias) of a registered class: a type and a numeric
// value. Copied by the common metadata rules only. There are no setters: the value
// arrives through the stored form.
//
// Stored form: type form, value (8 bytes, the double's bits), common part. The alias
// mark is not stored.
#pragma once

#include <cstdint>

#include "gnx/type.h"

namespace gnx {

class CConstant : public CAnyMetadata {
 public:
  static constexpr uint32_t kOwnFixedSize = 8;

  CConstant() = default;
  ~CConstant() override = default;

  CType* GetType() { return &m_Type; }
  double GetValue() const { return m_Value; }
  bool IsAlias() const { return m_IsAlias; }

  // Common part, then identical types, equal values (NaN is never equal) and alias marks.
  bool IsIdentical(CAnyMetadata* other, bool strict) override;
  bool ObjectToBuffer(CStream* stream) override;
  // The alias mark reads back false. False on a truncated stream.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

 protected:
  GNX_MEMBERS(CConstant);

 private:
  // The class registry copies whole elements when it merges classes.
  friend class CClass;

  CType m_Type;
  double m_Value = 0.0;
  bool m_IsAlias = false;
};

}  // namespace gnx
