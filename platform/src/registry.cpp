/*
 * Keeps a registry in memory, filled through SetRegistryValue and read through the Win32 calls.
 * Keys lie in one flat map under their full, case-folded path, so a subkey is found by joining
 * paths and not by walking a tree. An open handle holds such a path and is resolved again at each
 * use. One lock guards the store.
 */
#include "platform/registry.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/handles.h"
#include "platform/utf16.h"

namespace {

struct Value {
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
};

struct Key {
  std::map<std::u16string, Value> values;  // by folded name
};

// A path as the store keys it: root, then the folded parts, "\\" between them.
using Path = std::u16string;

struct Store {
  std::mutex lock;
  std::map<Path, Key> keys;
  uint64_t generation = 0;  // ClearRegistry makes older handles name nothing
};

Store& TheStore() {
  static Store* store = new Store;
  return *store;
}

// Holds the path and not a pointer to the Key, so clearing the store leaves nothing dangling.
class KeyHandle : public platform::HandleObject {
 public:
  KeyHandle(Path path, uint64_t generation)
      : HandleObject(platform::HandleKind::kOther), path(std::move(path)), generation(generation) {}
  Path path;
  uint64_t generation;
};

// Upper-cases ASCII, Latin-1 and basic Cyrillic letters and leaves the rest alone: 0xE9 becomes
// 0xC9, 0x430 becomes 0x410 and 0x451 becomes 0x401. 0xF7 is the division sign, which has no case.
char16_t Fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  return c;
}

// Folds case, turns "/" into "\\", drops empty parts.
std::u16string Normal(std::u16string_view text) {
  // "/Software//My App/" becomes "SOFTWARE\MY APP". Value names pass through here too, so both
  // sides of a lookup must use it.
  std::u16string out;
  for (char16_t c : text) {
    if (c == u'/') c = u'\\';
    if (c == u'\\' && (out.empty() || out.back() == u'\\')) continue;
    out += Fold(c);
  }
  while (!out.empty() && out.back() == u'\\') out.pop_back();
  return out;
}

bool IsRoot(HKEY key) { return key >= HKEY_CLASSES_ROOT && key <= HKEY_USERS; }

// The root's low digit names it: HKEY_LOCAL_MACHINE, 0x80000002, gives "2", and its subkey
// "Software" gives "2\SOFTWARE".
Path RootPath(HKEY root) { return std::u16string(1, static_cast<char16_t>(u'0' + (root & 0xF))); }

Path Join(const Path& base, std::u16string_view sub) {
  const std::u16string part = Normal(sub);
  return part.empty() ? base : base + u'\\' + part;
}

// The path a key handle or root stands for; false for an unknown or stale handle.
bool PathOf(HKEY key, Path& path) {
  if (IsRoot(key)) {
    path = RootPath(key);
    return true;
  }
  auto handle = platform::LookupAs<KeyHandle>(key, platform::HandleKind::kOther);
  // kOther is not a kind of its own for registry keys, so the cast must confirm that the object
  // really is one.
  if (!handle || dynamic_cast<KeyHandle*>(handle.get()) == nullptr) return false;
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  // A handle from before ClearRegistry is refused, even if the same path has been set again since.
  if (handle->generation != store.generation) return false;
  path = handle->path;
  return true;
}

}  // namespace

LONG RegOpenKeyExW(HKEY root, LPCWSTR subkey, DWORD, REGSAM, HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = 0;
  Path base;
  if (!PathOf(root, base)) return ERROR_INVALID_HANDLE;
  const Path path = subkey ? Join(base, subkey) : base;
  uint64_t generation = 0;
  {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    // A bare root can be opened even while the store is empty; any other key must exist.
    if (path != base || !IsRoot(root)) {
      if (store.keys.find(path) == store.keys.end()) return ERROR_FILE_NOT_FOUND;
    }
    generation = store.generation;
  }
  *result = platform::RegisterHandle(std::make_shared<KeyHandle>(path, generation));
  return ERROR_SUCCESS;
}

// Null data with a size asks only for the length. A buffer that is too small gets ERROR_MORE_DATA
// with the needed size and no bytes, though the type is already filled in.
LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
  if (reserved != nullptr && *reserved != 0) return ERROR_INVALID_PARAMETER;
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  Path path;
  if (!PathOf(key, path)) return ERROR_INVALID_HANDLE;
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  auto k = store.keys.find(path);
  if (k == store.keys.end()) return ERROR_FILE_NOT_FOUND;
  // A null name means the key's unnamed value, stored under the empty string.
  auto v = k->second.values.find(Normal(name ? std::u16string_view(name) : std::u16string_view()));
  if (v == k->second.values.end()) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v->second.type;
  const auto needed = static_cast<DWORD>(v->second.data.size());
  if (data != nullptr && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (data != nullptr) std::copy(v->second.data.begin(), v->second.data.end(), data);
  if (size) *size = needed;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  // Roots are never registered as handles, so there is nothing to close.
  if (IsRoot(key)) return ERROR_SUCCESS;
  auto handle = platform::LookupAs<KeyHandle>(key, platform::HandleKind::kOther);
  // The generation is not checked, so a handle made stale by ClearRegistry can still be closed.
  if (!handle || dynamic_cast<KeyHandle*>(handle.get()) == nullptr) return ERROR_INVALID_HANDLE;
  platform::CloseHandleEntry(key);
  return ERROR_SUCCESS;
}

namespace platform {

void SetRegistryValue(HKEY root, const std::u16string& path, const std::u16string& name, DWORD type,
                      const std::vector<uint8_t>& data) {
  // For "2\A\B" the loop below makes "2" and "2\A", and the last line makes the key itself. An
  // existing value of that name is replaced.
  const Path full = Join(RootPath(root), path);
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  // Every key on the way exists, as making a key makes its parents.
  for (size_t at = full.find(u'\\'); at != Path::npos; at = full.find(u'\\', at + 1)) store.keys[full.substr(0, at)];
  store.keys[full].values[Normal(name)] = Value{type, data};
}

void SetRegistryDword(HKEY root, const std::u16string& path, const std::u16string& name, DWORD value) {
  // Stored with the low byte first, as REG_DWORD requires: 0x12345678 becomes 78 56 34 12.
  SetRegistryValue(root, path, name, REG_DWORD,
                   {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                    static_cast<uint8_t>(value >> 24)});
}

void ClearRegistry() {
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  store.keys.clear();
  // Raised under the same lock as the clear, so no handle can be opened between the two.
  ++store.generation;
}

}  // namespace platform
