// Instances of registered classes: creation through the factory of a compiled class or
// of a user-defined class's compiled parent, and the field-by-field stored form of
// instances of user-defined classes.
#include <cstring>
#include <vector>

#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/metadata_link.h"
#include "gnx/registry_host.h"
#include "gnx/stream.h"
#include "heap/object_heap.h"
#include "registry_tables.h"

namespace gnx {
namespace {

constexpr const char16_t* kInvalidClass = u"internal.gnx.CClass.CreateInstance.invalid_class";
constexpr const char16_t* kMissingLibrary = u"debug.gnx.CClass.CreateInstance.invalid_class";
// Bytes of the class identifier kept at the end of a user-defined instance's block.
constexpr uint32_t kClassIDSize = 8;
// The stored frame of an object embedded by value: its length and as many zero bytes.
// The object's own bytes (its virtual table, its event list) are never stored.
constexpr uint32_t kEmbeddedFrame = 20;

// A compiled class's factory, connecting its library once when none is known yet.
CAnyFactory* FactoryConnecting(CClass* cls, bool byIndexFirst) {
  CAnyFactory* factory = byIndexFirst ? registry::FactoryByClassIndex(cls->GetClassIDIndex())
                                      : registry::FactoryByClassObjID(*cls->GetObjectID());
  if (factory) return factory;
  if (IClassRegistryHost* host = GetClassRegistryHost())
    if (cls->HasLibrary()) host->ConnectLibrary(*cls->GetLibrary());
  factory = registry::FactoryByClassObjID(*cls->GetObjectID());
  return factory ? factory : registry::FactoryByClassIndex(cls->GetClassIDIndex());
}

using registry::IsBuilt;

// Bytes a number of this origin takes, in the instance and in the stored form alike;
// 0 for every other origin.
uint32_t NumberWidth(CType::TOriginal origin) {
  switch (origin) {
    case CType::kInt8:
    case CType::kBool:
      return 1;
    case CType::kInt16:
    case CType::kCoord:
      return 2;
    case CType::kInt32:
    case CType::kFloat:
      return 4;
    case CType::kInt64:
    case CType::kDouble:
      return 8;
    default:
      return 0;
  }
}

void WriteField(CField* field, uint8_t* place, CStream* stream) {
  if (uint32_t width = NumberWidth(field->GetLaidOutOriginal())) {
    stream->Write(place, width);
    return;
  }
  switch (field->GetLaidOutOriginal()) {
    case CType::kObject: {
      static const uint8_t kZeros[kEmbeddedFrame] = {};
      stream->WriteU32(kEmbeddedFrame);
      stream->Write(kZeros, kEmbeddedFrame);
      break;
    }
    case CType::kReference:
    case CType::kSoftReference:
      reinterpret_cast<CAnyRef*>(place)->ObjectToBuffer(stream);
      break;
    case CType::kValueObject:
    case CType::kStringValue:
      if (IsBuilt(place)) reinterpret_cast<CAnyObject*>(place)->ObjectToBuffer(stream);
      break;
    default:
      break;  // addresses, pointers, structures, unions, buffers and enums are not stored
  }
}

void ReadField(CField* field, uint8_t* place, CStream* stream) {
  if (uint32_t width = NumberWidth(field->GetLaidOutOriginal())) {
    stream->Read(place, width);
    return;
  }
  switch (field->GetLaidOutOriginal()) {
    case CType::kObject: {
      // The live object stays as built; the stored bytes are skipped, never more than
      // the stream holds.
      uint32_t length = 0;
      if (!stream->ReadU32(length)) break;
      uint32_t size = stream->GetSize(), position = stream->GetPosition();
      uint32_t left = position <= size ? size - position : 0;
      stream->Seek(position + (length < left ? length : left));
      break;
    }
    case CType::kReference:
    case CType::kSoftReference:
      reinterpret_cast<CAnyRef*>(place)->ObjectFromBuffer(stream);
      break;
    case CType::kValueObject:
    case CType::kStringValue:
      if (IsBuilt(place)) reinterpret_cast<CAnyObject*>(place)->ObjectFromBuffer(stream);
      break;
    default:
      break;
  }
}

// Whether a field's slot holds an object by value: a typed value, a text or an
// embedded object.
bool HoldsObject(CField* field) {
  switch (field->GetLaidOutOriginal()) {
    case CType::kObject:
    case CType::kValueObject:
    case CType::kStringValue:
      return true;
    default:
      return false;
  }
}

// The factory of the compiled class a field's type names, when an instance of it fits
// the field's slot; null otherwise (an unknown or user-defined class, a slot laid out
// before the class was known).
CAnyFactory* ValueFactory(CField* field) {
  IMetadataRegistry* registry = GetMetadataRegistry();
  const CString& name = field->GetType()->GetNameText();
  auto* cls = registry && !name.IsEmpty() ? dynamic_cast<CClass*>(registry->FindClass(name)) : nullptr;
  if (!cls || cls->IsUserDefined()) return nullptr;
  CAnyFactory* factory = FactoryConnecting(cls, true);
  uint32_t size = factory ? factory->GetInstanceSize() : 0;
  return size != 0 && size <= field->GetSlotSize() ? factory : nullptr;
}

// The objects a user-defined instance holds by value are built when it is made and
// ended with it. Which slots hold one is written into the instance's own block, in
// front of the class identifier: the offsets (u32 each), then a word of kBuiltTag and
// their count. The destructor thus needs neither the class nor its fields, which a
// collector pass may have freed or unloaded before the instance.
constexpr uint32_t kBuiltTag = 0xB17D0000;
constexpr uint32_t kBuiltTagMask = 0xFFFF0000;
constexpr uint32_t kBuiltWord = 4;

struct TValueSlot {
  uint32_t m_Offset;
  CAnyFactory* m_Factory;
};

// The slots of cls's fields that hold an object of a known class, within size bytes.
std::vector<TValueSlot> ValueSlots(CClass* cls, uint32_t size) {
  std::vector<TValueSlot> slots;
  for (uint32_t i = 0; i < cls->GetFieldCount() && slots.size() < 0xFFFF; ++i) {
    CField* field = cls->GetFieldAt(i);
    if (!field || !HoldsObject(field) || field->GetPosition() + field->GetSlotSize() > size) continue;
    if (field->GetPosition() % alignof(CAnyObject) != 0) continue;
    if (CAnyFactory* factory = ValueFactory(field)) slots.push_back({field->GetPosition(), factory});
  }
  return slots;
}

uint32_t ReadWord(const uint8_t* at) {
  uint32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void WriteWord(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

// Builds the slots' objects in the zero-filled block of a new instance (as a compiled
// class's constructor builds its members) and lists them in front of the identifier.
void BuildValueMembers(CAnyObject* instance, uint32_t blockSize, const std::vector<TValueSlot>& slots) {
  auto* base = reinterpret_cast<uint8_t*>(instance);
  uint8_t* word = base + blockSize - kClassIDSize - kBuiltWord;
  std::vector<uint32_t> built;
  for (const TValueSlot& slot : slots) {
    if (reinterpret_cast<uintptr_t>(base + slot.m_Offset) % alignof(CAnyObject) != 0) continue;
    if (slot.m_Factory->CreateInstance(base + slot.m_Offset)) built.push_back(slot.m_Offset);
  }
  // The list ends at the tag word whatever was skipped: the destructor finds it by the
  // count alone.
  uint8_t* list = word - kBuiltWord * built.size();
  for (size_t i = 0; i < built.size(); ++i) WriteWord(list + kBuiltWord * i, built[i]);
  WriteWord(word, kBuiltTag | static_cast<uint32_t>(built.size()));
}

}  // namespace

namespace registry {

bool IsBuilt(const void* place) {
  const void* table = nullptr;
  std::memcpy(&table, place, sizeof(table));
  return table != nullptr;
}

void DestroyValueMembers(CAnyObject* instance) {
  if (!instance || !object_heap::IsObjectStart(instance)) return;
  CHeap* heap = object_heap::Heap();
  const uint32_t blockSize = heap ? heap->GetBlockSize(instance) : 0;
  if (blockSize < kClassIDSize + kBuiltWord) return;
  auto* base = reinterpret_cast<uint8_t*>(instance);
  uint8_t* word = base + blockSize - kClassIDSize - kBuiltWord;
  const uint32_t tagged = ReadWord(word);
  if ((tagged & kBuiltTagMask) != kBuiltTag) return;  // made otherwise: nothing listed
  const uint32_t count = tagged & ~kBuiltTagMask;
  const uint32_t listEnd = static_cast<uint32_t>(word - base);
  if (count > listEnd / kBuiltWord) return;
  const uint8_t* list = word - kBuiltWord * count;
  const uint32_t listStart = listEnd - kBuiltWord * count;
  WriteWord(word, 0);  // ended once
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = ReadWord(list + kBuiltWord * i);
    if (offset > listStart || listStart - offset < sizeof(void*) || !IsBuilt(base + offset)) continue;
    reinterpret_cast<CAnyObject*>(base + offset)->~CAnyObject();
    std::memset(base + offset, 0, sizeof(void*));
  }
}

}  // namespace registry

CAnyObject* CClass::CreateInstance() {
  if (!m_UserDefined) {
    CAnyFactory* factory = FactoryConnecting(this, true);
    if (factory) return factory->CreateInstance();
    const char16_t* library = HasLibrary() ? m_Library.Get()->GetBuffer() : u"";
    CClient::RaiseException(this, kMissingLibrary,
                            u"Невозможно создать экземпляр объекта данного класса. Библиотека '%S' отсутствует",
                            library);
    return nullptr;
  }
  CClass* parent = GetParent();
  if (!parent || parent->IsUserDefined()) {
    CClient::RaiseException(this, kInvalidClass, u"Невозможно создать экземпляр объекта данного класса");
    return nullptr;
  }
  CAnyFactory* factory = FactoryConnecting(parent, false);
  if (!factory) {
    CClient::RaiseException(this, kInvalidClass, u"Невозможно создать экземпляр объекта данного класса");
    return nullptr;
  }
  uint32_t size = GetSize();
  if (GetLocalFlags() & kPending) CommitObject(GetBaseID(), false);
  const std::vector<TValueSlot> slots = ValueSlots(this, size);
  const uint32_t listed = kBuiltWord * static_cast<uint32_t>(slots.size() + 1);
  CHeap* heap = g_KernelState ? g_KernelState->m_ObjectCache : nullptr;
  void* block = heap ? heap->Alloc(size + listed + kClassIDSize, true, true) : nullptr;
  if (!block) return nullptr;
  CAnyObject* instance = factory->CreateInstance(block);
  if (!instance) return nullptr;
  instance->SetLocalFlags(kUserDefined);
  // The class identifier rides at the end of the block, little-endian.
  uint32_t blockSize = heap->GetBlockSize(block);
  uint64_t id = static_cast<uint64_t>(GetObjectID()->GetID());
  auto* tail = static_cast<uint8_t*>(block) + blockSize - kClassIDSize;
  for (uint32_t i = 0; i < kClassIDSize; ++i) tail[i] = static_cast<uint8_t>(id >> (8 * i));
  BuildValueMembers(instance, blockSize, slots);
  return instance;
}

bool CClass::WriteInstance(CAnyObject* object, CStream* stream) {
  if (!m_UserDefined || !object || !stream) return false;
  object->DoSerialize(stream);
  auto* base = reinterpret_cast<uint8_t*>(object);
  uint32_t limit = GetSize();
  CClass* c = this;
  // Bounded: a damaged chain that loops must still end.
  for (int depth = 0; c && depth < 1024; ++depth) {
    for (uint32_t i = 0; i < c->GetFieldCount(); ++i) {
      CField* field = c->GetFieldAt(i);
      if (!field) continue;
      if (field->GetSlotSize() == 0) {
        uint32_t offset = 0;
        c->DoApplyFields(offset);
      }
      // A damaged stored layout must not reach past the instance.
      if (field->GetPosition() + field->GetSlotSize() > limit) continue;
      WriteField(field, base + field->GetPosition(), stream);
    }
    CClass* parent = c->GetParent();
    if (!parent || parent->GetName()->IsEmpty()) return true;
    if (!parent->IsUserDefined()) {
      object->ObjectToBuffer(stream);
      return true;
    }
    c = parent;
  }
  return true;
}

bool CClass::ReadInstance(CAnyObject* object, CStream* stream) {
  if (!m_UserDefined || !object || !stream) return false;
  object->DoUnserialize(stream);
  auto* base = reinterpret_cast<uint8_t*>(object);
  uint32_t limit = GetSize();
  CClass* c = this;
  for (int depth = 0; c && depth < 1024; ++depth) {
    for (uint32_t i = 0; i < c->GetFieldCount(); ++i) {
      CField* field = c->GetFieldAt(i);
      if (!field) continue;
      if (c->m_Size == 0) {
        uint32_t offset = 0;
        c->DoApplyFields(offset);
        c->GetSize();
      }
      // A damaged stored layout must not reach past the instance.
      if (field->GetPosition() + field->GetSlotSize() > limit) continue;
      ReadField(field, base + field->GetPosition(), stream);
    }
    CClass* parent = c->GetParent();
    if (!parent || parent->GetName()->IsEmpty()) break;
    if (!parent->IsUserDefined()) {
      object->ObjectFromBuffer(stream);
      break;
    }
    c = parent;
  }
  object->SetLocalFlags(kUserDefined);
  return true;
}

}  // namespace gnx
