#include "platform/handles.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "thread_owned.h"

namespace platform {
namespace {

struct Table {
  std::mutex lock;
  uint32_t next = 1;
  std::unordered_map<uint32_t, std::shared_ptr<HandleObject>> objects;
};

Table& TheTable() {
  static Table* table = new Table;  // handles may be closed from static destructors
  return *table;
}

// Each thread remembers the objects it found last: a redraw asks for the same DC, font
// and bitmap many thousand times. Ids are never reused, so only a close can make a
// remembered answer wrong, and every close counts itself (inside the table's lock,
// after the entry is gone): an answer holds while the count is what it was when the
// answer was found. Weak, so a closed handle's object does not live on in here.
std::atomic<uint64_t> g_Closes{0};

struct Recent {
  uint32_t id = 0;
  uint64_t closes = 0;
  std::weak_ptr<HandleObject> object;
};
constexpr size_t kRecent = 16;
struct Recents {
  Recent entries[kRecent];
};

// Look-ups on a thread whose memo is gone (at its end) go to the table.
Recent* RecentFor(uint32_t handle) {
  Recents* recents = ThreadOwned<Recents>::Get();
  return recents ? &recents->entries[handle % kRecent] : nullptr;
}

std::shared_ptr<HandleObject> Find(uint32_t handle) {
  Recent* recent = RecentFor(handle);
  if (recent && recent->id == handle && recent->closes == g_Closes.load(std::memory_order_acquire))
    if (auto object = recent->object.lock()) return object;
  Table& t = TheTable();
  std::shared_ptr<HandleObject> object;
  uint64_t closes = 0;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(handle);
    if (it == t.objects.end()) return nullptr;
    object = it->second;
    closes = g_Closes.load(std::memory_order_relaxed);
  }
  if (recent) {
    recent->id = handle;
    recent->closes = closes;
    recent->object = object;
  }
  return object;
}

}  // namespace

uint32_t RegisterHandle(std::shared_ptr<HandleObject> object) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  const uint32_t id = t.next++;
  t.objects.emplace(id, std::move(object));
  return id;
}

std::shared_ptr<HandleObject> LookupHandle(uint32_t handle, HandleKind kind) {
  if (handle == 0) return nullptr;
  std::shared_ptr<HandleObject> object = Find(handle);
  if (!object || object->kind() != kind) return nullptr;
  return object;
}

std::shared_ptr<HandleObject> LookupAnyHandle(uint32_t handle) { return handle == 0 ? nullptr : Find(handle); }

HandleKind KindOfHandle(uint32_t handle) {
  if (handle == 0) return HandleKind::kOther;
  std::shared_ptr<HandleObject> object = Find(handle);
  return object ? object->kind() : HandleKind::kOther;
}

std::shared_ptr<HandleObject> CloseHandleEntry(uint32_t handle) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(handle);
  if (it == t.objects.end()) return nullptr;
  std::shared_ptr<HandleObject> object = std::move(it->second);
  t.objects.erase(it);
  g_Closes.fetch_add(1, std::memory_order_release);
  return object;
}

size_t CountHandles(HandleKind kind) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  size_t count = 0;
  for (const auto& [id, object] : t.objects)
    if (object->kind() == kind) ++count;
  return count;
}

}  // namespace platform
