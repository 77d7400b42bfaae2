#include "platform/handles.h"

#include <mutex>
#include <unordered_map>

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
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(handle);
  if (it == t.objects.end() || it->second->kind() != kind) return nullptr;
  return it->second;
}

HandleKind KindOfHandle(uint32_t handle) {
  if (handle == 0) return HandleKind::kOther;
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(handle);
  return it == t.objects.end() ? HandleKind::kOther : it->second->kind();
}

std::shared_ptr<HandleObject> CloseHandleEntry(uint32_t handle) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(handle);
  if (it == t.objects.end()) return nullptr;
  std::shared_ptr<HandleObject> object = std::move(it->second);
  t.objects.erase(it);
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
