/*
 * Implements the Win32 resource and string calls on top of the module lookup. FindResourceW turns
 * a found item into a handle and remembers it in a locked table; LoadResource hands the same
 * handle back, and LockResource and SizeofResource read the item behind it. Strings take another
 * path without handles: LoadStringW copies what FindString finds, which tries the language asked
 * for and then the neutral one.
 */
#include "platform/resources.h"

#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/handles.h"
#include "platform/modules.h"

namespace {

using platform::ResourceItem;
using platform::ResourceKey;

constexpr uint32_t kStringsPerBlock = 16;

class ResourceObject : public platform::HandleObject {
 public:
  explicit ResourceObject(const ResourceItem& item) : HandleObject(platform::HandleKind::kResource), item(item) {}
  ResourceItem item;
};

// One handle per resource, keyed by where its bytes live.
struct Found {
  std::mutex lock;
  // The size is part of the key, so two items that start at the same address but differ in length
  // get separate handles.
  std::map<std::pair<const uint8_t*, uint32_t>, HRSRC> handles;
};

Found& TheFound() {
  static Found* found = new Found;
  return *found;
}

// A null name would count as number 0, so FindResourceW turns null away before calling this.
ResourceKey KeyOf(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return ResourceKey::Number(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name)));
  return ResourceKey::Text(std::u16string(name));
}

std::shared_ptr<ResourceObject> Lookup(uint32_t handle) {
  return platform::LookupAs<ResourceObject>(handle, platform::HandleKind::kResource);
}

uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }

}  // namespace

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (name == nullptr || type == nullptr) return 0;
  // The number test comes first because a numeric id is no address and name[0] must not read
  // through it.
  if (!IS_INTRESOURCE(name) && name[0] == 0) return 0;
  if (!IS_INTRESOURCE(type) && type[0] == 0) return 0;
  ResourceItem item;
  // The caller gives the name before the type; the module lookup takes the type first.
  if (!platform::FindModuleResource(module, KeyOf(type), KeyOf(name), item)) return 0;
  Found& found = TheFound();
  // Held from the search to the insertion, so that two threads asking for one resource cannot
  // register two handles.
  std::lock_guard<std::mutex> guard(found.lock);
  const auto key = std::make_pair(item.data, item.size);
  auto it = found.handles.find(key);
  // A remembered handle that no longer resolves is replaced by a new one.
  if (it != found.handles.end() && Lookup(it->second)) return it->second;
  const HRSRC handle = platform::RegisterHandle(std::make_shared<ResourceObject>(item));
  found.handles[key] = handle;
  return handle;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) { return Lookup(resource) ? resource : 0; }

// The pointer leads to the resource's own bytes, not to a copy held by the handle object, so it
// does not depend on that object living on.
const void* LockResource(HGLOBAL loaded) {
  auto object = Lookup(loaded);
  return object ? object->item.data : nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  auto object = Lookup(resource);
  return object ? object->item.size : 0;
}

// The size counts units with the terminator: a 7-unit string and size 5 store 4 units and a zero,
// and return 4. A string not found leaves an empty buffer and returns 0.
int LoadStringW(HMODULE module, UINT id, LPWSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  std::u16string_view text;
  if (!platform::FindString(module, id, platform::kLanguageNeutral, text)) text = {};
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  for (size_t i = 0; i < n; ++i) buffer[i] = text[i];
  buffer[n] = 0;
  return static_cast<int>(n);
}

namespace platform {

bool FindStringIn(HMODULE module, uint32_t id, uint32_t language, std::u16string_view& text);

bool FindString(HMODULE module, uint32_t id, uint32_t language, std::u16string_view& text) {
  // With 16 bits the highest block number is 65535 / 16 + 1 = 4096, which fits the 16-bit resource
  // number.
  id &= 0xFFFF;
  // A language's table that lacks the string leaves it to the neutral table.
  if (FindStringIn(module, id, language, text)) return true;
  return language != kLanguageNeutral && FindStringIn(module, id, kLanguageNeutral, text);
}

// String 100 is slot 4 of block 100 / 16 + 1 = 7. On success text views the block itself, with no
// terminator; on failure it is left unchanged.
bool FindStringIn(HMODULE module, uint32_t id, uint32_t language, std::u16string_view& text) {
  ResourceItem block;
  const auto block_id = static_cast<uint16_t>(id / kStringsPerBlock + 1);
  if (!FindModuleResource(module, ResourceKey::Number(kResString), ResourceKey::Number(block_id), language, block))
    return false;
  // Sixteen strings, each a 16-bit length and that many units; walk to ours.
  size_t at = 0;
  for (uint32_t i = 0; i <= id % kStringsPerBlock; ++i) {
    // The checks of each round keep at within block.size, so this subtraction cannot wrap.
    if (block.size - at < 2) return false;
    const uint32_t length = Get16(block.data + at);
    at += 2;
    if ((block.size - at) / 2 < length) return false;
    if (i == id % kStringsPerBlock) {
      // An empty slot counts as a missing string, which lets FindString go on to the neutral
      // table.
      if (length == 0) return false;
      text = std::u16string_view(reinterpret_cast<const char16_t*>(block.data + at), length);
      return true;
    }
    at += 2 * static_cast<size_t>(length);
  }
  return false;
}

}  // namespace platform
