#include "shell/resource_instance.h"

#include "gnx/object.h"
#include "platform/modules.h"

namespace qrl {

HINSTANCE GetResourceInstance() { return platform::ProgramModule(); }

gnx::CString LoadProgramString(uint32_t id) {
  gnx::CString text;
  if (!text.Load(GetResourceInstance(), id)) return gnx::CString();
  return text.GetPartOfString(static_cast<uint32_t>(gnx::CAnyObject::GetLangID()), u";");
}

}  // namespace qrl
