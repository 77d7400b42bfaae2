/*
 * Ties module handles to the objects the dynamic loader has loaded, and keeps the resources each
 * one registers. The loader's link map is the key throughout: an address, a dl handle or a module
 * handle is first turned into a link map, which then leads to the handle or the resource list.
 * Blobs register themselves under the object that contains them and are dropped again when
 * unregistered. One lock guards all the tables.
 */
#include "platform/modules.h"

#include <dlfcn.h>
#include <link.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/handles.h"

namespace platform {
namespace {

// A null link map marks a data module, with no loaded object behind it. The path is copied because
// ForgetModule needs it after the loader may have freed the link map; from then on the pointer
// serves only as a key and must not be read through.
class ModuleObject : public HandleObject {
 public:
  explicit ModuleObject(const void* map)
      : HandleObject(HandleKind::kModule), link_map_(map),
        path_(map && static_cast<const ::link_map*>(map)->l_name ? static_cast<const ::link_map*>(map)->l_name : "") {}
  const void* link_map() const { return link_map_; }
  // The object's file as the loader named it; empty for the program.
  const std::string& path() const { return path_; }

 private:
  const void* link_map_;
  std::string path_;
};

struct Registry {
  std::mutex lock;
  std::map<const void*, HMODULE> handles;                       // link map -> handle
  std::map<const void*, std::vector<ResourceItem>> resources;   // link map -> its items
  std::map<const unsigned char*, const void*> blobs;            // registered blob -> link map
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // modules unload during static destruction
  return *registry;
}

// Null when the address lies in no loaded object.
const void* LinkMapOf(const void* address) {
  Dl_info info{};
  void* extra = nullptr;
  if (dladdr1(address, &info, &extra, RTLD_DL_LINKMAP) == 0) return nullptr;
  return extra;
}

const void* ProgramLinkMap() {
  void* self = dlopen(nullptr, RTLD_NOW);
  link_map* map = nullptr;
  if (self != nullptr) dlinfo(self, RTLD_DI_LINKMAP, &map);
  return map;
}

// The caller must hold r.lock. A link map gets one handle, made at the first request and then
// reused, so handles for the same module compare equal.
HMODULE HandleOfLocked(Registry& r, const void* link_map) {
  if (link_map == nullptr) return 0;
  auto it = r.handles.find(link_map);
  if (it != r.handles.end()) return it->second;
  const HMODULE handle = RegisterHandle(std::make_shared<ModuleObject>(link_map));
  r.handles.emplace(link_map, handle);
  return handle;
}

// Handle 0 stands for the program, as a null HMODULE does in Win32. An unknown handle and a data
// module both give null.
const void* LinkMapOfHandle(HMODULE module) {
  if (module == 0) return ProgramLinkMap();
  auto object = LookupAs<ModuleObject>(module, HandleKind::kModule);
  return object ? object->link_map() : nullptr;
}

bool IsStillLoaded(const std::string& path) {
  if (path.empty()) return true;  // the program
  // RTLD_NOLOAD loads nothing and succeeds only if the object is already there. Success adds a
  // reference, which dlclose gives back; without that the object could never unload.
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

}  // namespace

HMODULE ModuleOfAddress(const void* address) {
  const void* map = LinkMapOf(address);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  return HandleOfLocked(r, map);
}

HMODULE ModuleOfDlHandle(void* dl_handle) {
  if (dl_handle == nullptr) return 0;
  link_map* map = nullptr;
  if (dlinfo(dl_handle, RTLD_DI_LINKMAP, &map) != 0) return 0;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  return HandleOfLocked(r, map);
}

HMODULE ProgramModule() {
  const void* map = ProgramLinkMap();
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  return HandleOfLocked(r, map);
}

// Each call makes a new handle, and none goes into the tables, as there is no link map to file it
// under.
HMODULE RegisterDataModule() { return RegisterHandle(std::make_shared<ModuleObject>(nullptr)); }

void ForgetModule(HMODULE module) {
  auto object = LookupAs<ModuleObject>(module, HandleKind::kModule);
  // The handle may be gone already if the object's own GnxUnregisterResources call closed it
  // during unloading.
  if (!object) return;
  if (object->link_map() == nullptr) {  // a data module: nothing is loaded behind it
    CloseHandleEntry(module);
    return;
  }
  // Another reference may still hold the object after one is closed; then its handle and resources
  // must stay.
  if (IsStillLoaded(object->path())) return;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  // Both entries go together: the loader may later reuse this address for another object, which
  // would inherit them.
  r.handles.erase(object->link_map());
  r.resources.erase(object->link_map());
  CloseHandleEntry(module);
}

bool FindModuleResource(HMODULE module, const ResourceKey& type, const ResourceKey& name, ResourceItem& item) {
  const void* map = LinkMapOfHandle(module);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.resources.find(map);
  // Null is refused even if the table has an entry for it: a blob found in no loaded object is
  // filed under null, and a data module must not see its items.
  if (map == nullptr || it == r.resources.end()) return false;
  for (const ResourceItem& candidate : it->second) {
    if (candidate.type.Matches(type) && candidate.name.Matches(name)) {
      item = candidate;
      return true;
    }
  }
  return false;
}

// Picks the exact language first, then language 0, then the first item that matches type and name.
// With items in 0x409, 0 and 0x407, asking for 0x407 gives the third and 0x40C the second; without
// the neutral item, 0x40C gives 0x409.
bool FindModuleResource(HMODULE module, const ResourceKey& type, const ResourceKey& name, uint32_t language,
                        ResourceItem& item) {
  const void* map = LinkMapOfHandle(module);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.resources.find(map);
  if (map == nullptr || it == r.resources.end()) return false;
  const ResourceItem* neutral = nullptr;
  const ResourceItem* any = nullptr;
  for (const ResourceItem& candidate : it->second) {
    if (!candidate.type.Matches(type) || !candidate.name.Matches(name)) continue;
    if (candidate.language == language) {
      item = candidate;
      return true;
    }
    if (candidate.language == 0 && neutral == nullptr) neutral = &candidate;
    if (any == nullptr) any = &candidate;
  }
  const ResourceItem* chosen = neutral ? neutral : any;
  if (chosen == nullptr) return false;
  item = *chosen;
  return true;
}

std::string ModuleFilePath(HMODULE module) {
  auto object = LookupAs<ModuleObject>(module, HandleKind::kModule);
  return object ? object->path() : std::string();
}

std::vector<ResourceItem> ModuleResources(HMODULE module) {
  const void* map = LinkMapOfHandle(module);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.resources.find(map);
  return map != nullptr && it != r.resources.end() ? it->second : std::vector<ResourceItem>();
}

}  // namespace platform

extern "C" void GnxRegisterResources(const unsigned char* blob, size_t size) {
  using namespace platform;
  const void* map = LinkMapOf(blob);
  std::vector<ResourceItem> items;
  ParseResourceBlobs(blob, size, items);  // the compiler wrote it; a bad blob keeps what parsed
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  // Items are appended, since one object may register several blobs.
  auto& list = r.resources[map];
  list.insert(list.end(), items.begin(), items.end());
  // Remembered so that unregistering needs no loader lookup while the object is being taken down.
  r.blobs[blob] = map;
}

extern "C" void GnxUnregisterResources(const unsigned char* blob) {
  using namespace platform;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.blobs.find(blob);
  if (it == r.blobs.end()) return;
  const void* map = it->second;
  r.blobs.erase(it);
  // This drops the whole list of the object, not just this blob's items; for its further blobs the
  // erase then finds nothing.
  r.resources.erase(map);
  auto handle = r.handles.find(map);
  if (handle != r.handles.end()) {
    CloseHandleEntry(handle->second);  // the module is going: its handle names nothing now
    r.handles.erase(handle);
  }
}
