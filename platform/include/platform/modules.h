// Modules and their resources.
//
// Every loaded object (the program, each shared library) that has code of ours gets a
// 32-bit module handle from the handle table, kind kModule. Each module's compiled
// resource table (the "gnxres" blob, resource_blob.h) registers itself when the module
// is loaded and leaves when it is unloaded, so resources are found by (module, type,
// id or name) while their module is loaded, and their data lives as long as it. Module
// 0 in a lookup is the program. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/resource_blob.h"
#include "platform/types.h"

// Called by the code that the resource compiler emits, from the module's constructor
// and destructor. blob points into the module's own image.
extern "C" void GnxRegisterResources(const unsigned char* blob, size_t size);
extern "C" void GnxUnregisterResources(const unsigned char* blob);

namespace platform {

// The handle of the loaded object that contains address (a function or a variable of
// it), made on first use; 0 when address lies in no loaded object.
HMODULE ModuleOfAddress(const void* address);

// The handle of the loaded object behind a dlopen handle; 0 for null.
HMODULE ModuleOfDlHandle(void* dl_handle);

// The running program's handle.
HMODULE ProgramModule();

// A handle for a file mapped as data: a module with no code and no resources.
HMODULE RegisterDataModule();

// Drops the handle of a data module, or of a module that is no longer loaded (its resources left already).
// Nothing happens while the object is still loaded.
void ForgetModule(HMODULE module);

// The resource of type and name in module (0: the program). Without a match, false and
// item untouched. item.data stays valid while the module is loaded.
bool FindModuleResource(HMODULE module, const ResourceKey& type, const ResourceKey& name, ResourceItem& item);

// The same, choosing among entries of several languages: the entry of language, else
// the neutral one (language 0), else the first of any language.
bool FindModuleResource(HMODULE module, const ResourceKey& type, const ResourceKey& name, uint32_t language,
                        ResourceItem& item);

// The file of a loaded library as the loader named it; empty for the program, a data
// module or an unknown handle.
std::string ModuleFilePath(HMODULE module);

// Every resource of module, in its table's order.
std::vector<ResourceItem> ModuleResources(HMODULE module);

}  // namespace platform
