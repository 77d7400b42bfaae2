#include "platform/handles.h"

#include <mutex>
#include <utility>
#include <vector>

namespace platform {
namespace {

// The open handles by id: open addressing with linear probing over a power-of-two
// table kept at most half full; id 0 (never handed out) marks a free slot. Every GDI
// call looks up a few handles, so a look-up is one masked index and a short probe
// instead of a hash bucket's node.
class HandleMap {
 public:
  HandleMap() : slots_(kFirstCapacity) {}

  void insert(uint32_t id, std::shared_ptr<HandleObject> object) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    place(id, std::move(object));
    ++count_;
  }

  HandleObject* find(uint32_t id) const {
    for (size_t i = id & mask(); slots_[i].id != 0; i = (i + 1) & mask())
      if (slots_[i].id == id) return slots_[i].object.get();
    return nullptr;
  }
  const std::shared_ptr<HandleObject>* find_shared(uint32_t id) const {
    for (size_t i = id & mask(); slots_[i].id != 0; i = (i + 1) & mask())
      if (slots_[i].id == id) return &slots_[i].object;
    return nullptr;
  }

  // Removes id; answers its object (null when unknown).
  std::shared_ptr<HandleObject> erase(uint32_t id) {
    size_t i = id & mask();
    while (slots_[i].id != id) {
      if (slots_[i].id == 0) return nullptr;
      i = (i + 1) & mask();
    }
    std::shared_ptr<HandleObject> object = std::move(slots_[i].object);
    slots_[i].id = 0;
    --count_;
    // Backward shift: later entries of the probe run move up into the hole when their
    // home slot lies at or before it, so that no look-up stops at the hole early.
    for (size_t j = (i + 1) & mask(); slots_[j].id != 0; j = (j + 1) & mask()) {
      const size_t home = slots_[j].id & mask();
      const bool movable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
      if (!movable) continue;
      slots_[i] = std::move(slots_[j]);
      slots_[j].id = 0;
      i = j;
    }
    return object;
  }

  template <class Fn>
  void for_each(Fn&& fn) const {
    for (const Slot& s : slots_)
      if (s.id != 0) fn(*s.object);
  }

 private:
  static constexpr size_t kFirstCapacity = 1024;
  struct Slot {
    uint32_t id = 0;
    std::shared_ptr<HandleObject> object;
  };

  size_t mask() const { return slots_.size() - 1; }
  void place(uint32_t id, std::shared_ptr<HandleObject> object) {
    size_t i = id & mask();
    while (slots_[i].id != 0) i = (i + 1) & mask();
    slots_[i].id = id;
    slots_[i].object = std::move(object);
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (Slot& s : old)
      if (s.id != 0) place(s.id, std::move(s.object));
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
};

struct Table {
  std::mutex lock;
  uint32_t next = 1;
  HandleMap objects;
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
  t.objects.insert(id, std::move(object));
  return id;
}

std::shared_ptr<HandleObject> LookupHandle(uint32_t handle, HandleKind kind) {
  if (handle == 0) return nullptr;
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  const std::shared_ptr<HandleObject>* found = t.objects.find_shared(handle);
  if (!found || (*found)->kind() != kind) return nullptr;
  return *found;
}

HandleKind KindOfHandle(uint32_t handle) {
  if (handle == 0) return HandleKind::kOther;
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  const HandleObject* found = t.objects.find(handle);
  return found ? found->kind() : HandleKind::kOther;
}

std::shared_ptr<HandleObject> CloseHandleEntry(uint32_t handle) {
  if (handle == 0) return nullptr;
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.objects.erase(handle);
}

size_t CountHandles(HandleKind kind) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  size_t count = 0;
  t.objects.for_each([&](const HandleObject& object) { count += object.kind() == kind; });
  return count;
}

}  // namespace platform
