// CAnyLogin: the base of authentication components. The system has none of its own.
#pragma once

#include "gnx/buffer.h"
#include "gnx/cartridge.h"
#include "gnx/string.h"

namespace gnx {

class CAnyLogin : public CAnyCartridge {
 public:
  CAnyLogin() = default;
  ~CAnyLogin() override = default;

  // --- login slots ---
  // Prepares the component for the user name with its credentials; false by default.
  virtual bool Initialize(CString* name, CAnyBuffer* credentials);
};

}  // namespace gnx
