// CProperty: a named property of a registered class with its read and write accessor
// methods. Compared and copied by the common metadata rules only (the accessors are not
// compared or copied); no kernel code reads the accessors.
//
// Stored form: read accessor, write accessor (8-byte references each), common part.
#pragma once

#include <cstdint>

#include "gnx/method.h"

namespace gnx {

class CProperty : public CAnyMetadata {
 public:
  static constexpr uint32_t kOwnFixedSize = 16;

  CProperty() = default;
  ~CProperty() override = default;

  // The references themselves.
  CRef<CMethod>& GetOnRead() { return m_OnRead; }
  CRef<CMethod>& GetOnWrite() { return m_OnWrite; }

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

 protected:
  GNX_MEMBERS(CProperty);

 private:
  // The class registry copies whole elements when it merges classes.
  friend class CClass;

  CRef<CMethod> m_OnRead;
  CRef<CMethod> m_OnWrite;
};

}  // namespace gnx
