// The module whose resources are the program's.
#include "shell/resource_instance.h"

#include "gnx/object.h"
#include "platform/modules.h"
#include "shell/program_entry.h"

namespace qrl {

namespace {

// Written once by the entry before the application object exists.
HINSTANCE g_ResourceInstance = 0;

}  // namespace

void SetResourceInstance(HINSTANCE instance) { g_ResourceInstance = instance; }

// Code that runs without the entry (the tests) finds the resources in the running
// program, which is where the entry's instance points too.
HINSTANCE GetResourceInstance() { return g_ResourceInstance ? g_ResourceInstance : platform::ProgramModule(); }

gnx::CString LoadProgramString(uint32_t id) { return LoadProgramString(id, gnx::CAnyObject::GetLangID()); }

gnx::CString LoadProgramString(uint32_t id, int32_t language) {
  gnx::CString text;
  if (!text.Load(GetResourceInstance(), id)) return gnx::CString();
  return text.GetPartOfString(static_cast<uint32_t>(language), u";");
}

}  // namespace qrl
