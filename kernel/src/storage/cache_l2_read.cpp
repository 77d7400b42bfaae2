// Receive and ReloadObject: instances from their blocks; the codec and archive forms
// of a body, which both stores and reads share.
#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "gnx/array.h"
#include "gnx/buffer.h"
#include "gnx/cache_l2.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/codec.h"
#include "gnx/database.h"
#include "gnx/database_directory.h"
#include "gnx/database_proxy.h"
#include "gnx/dictionary.h"
#include "gnx/factory.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/lock.h"
#include "gnx/package.h"
#include "gnx/ptr_array.h"
#include "gnx/reference.h"
#include "registry/registry_tables.h"
#include "storage/block_checks.h"

namespace gnx {

using block_checks::RaiseBadBlock;

namespace {

constexpr const char16_t* kCreationKey = u"internal.gnx.CCacheL2.ReceiveInstance.creation_error";
constexpr const char16_t* kReceiveKey = u"internal.gnx.CCacheL2.Receive.creation_error";
constexpr const char16_t* kCreationText = u"Невозможно создать экземляр объекта";
constexpr const char16_t* kCodecPackage = u"gnx.codecs";
constexpr const char16_t* kCodecText = u"Codec failed";
// An in-memory count that no run of DelRef brings to 0: what a stored 255 stands for.
constexpr uint16_t kStickyRefCount = 0x8000;

// The thread variables below are asked at every read; the kernel is loaded with the
// program, so they take the static model (no look-up call per access).
// The calling thread's read depth: reads run on several threads, and a read builds its
// object outside the store's lock.
__attribute__((tls_model("initial-exec"))) thread_local uint32_t t_ReadDepth = 0;
// The instances the calling thread has built.
__attribute__((tls_model("initial-exec"))) thread_local uint64_t t_ReadCount = 0;
// The bytes of the outermost read of this thread, kept between reads for their room.
__attribute__((tls_model("initial-exec"))) thread_local std::vector<uint8_t> t_OuterBody;

// The thread's read depth for a scope, also when the object's reader throws.
class CReadScope {
 public:
  CReadScope() { ++t_ReadDepth; }
  ~CReadScope() { --t_ReadDepth; }
  CReadScope(const CReadScope&) = delete;
  CReadScope& operator=(const CReadScope&) = delete;
};

void MarkStorage(CStream& stream, uint16_t baseID) {
  stream.SetLocalFlags(CAnyObject::kStorageStream);
  stream.GetObjectID()->SetBaseID(baseID);
}

bool ReadPlain(CAnyObject* object, CClass* cls, CStream& stream) {
  return cls ? cls->ReadInstance(object, &stream) : object->ObjectFromBuffer(&stream);
}

constexpr const char16_t* kRefusedBody = u"the stored form is refused by the object's reader";

void Discard(CAnyObject* instance) {
  CAnyPtr discard(instance);
  discard.Remove();
}

void WritePlain(CAnyObject* object, CClass* cls, CStream& stream) {
  if (cls) cls->WriteInstance(object, &stream);
  else object->ObjectToBuffer(&stream);
}

void CopyIntoBuffer(CStream& stream, CAnyBuffer& buffer) {
  uint32_t size = stream.GetSize();
  buffer.Resize(size, false);
  if (size) buffer.Write(0, size, stream.GetBuffer());
}

// A body in the byte-buffer form (u32 count, then the bytes) read from stream.
bool ReadWrapped(CStream& stream, CAnyBuffer& buffer) {
  uint32_t count = 0;
  uint32_t at = stream.GetPosition();
  if (!stream.ReadU32(count) || !stream.Expect(count)) return false;
  stream.Seek(at);
  return buffer.ObjectFromBuffer(&stream);
}

}  // namespace

void CCacheL2::CopyChain(const CObjectID& id, std::vector<uint8_t>& body) {
  uint16_t base = id.GetBaseID();
  uint16_t pageNumber = id.GetPageID();
  int32_t number = id.GetBlockID();
  block_checks::TChainWalk walk;
  uint32_t size = 0;
  body.clear();
  for (bool first = true;; first = false) {
    TPage* page = PageOf(pageNumber, base);
    if (!page) RaiseBadBlock(u"a page of the chain cannot be had", pageNumber, uint32_t(number));
    TBlock block = block_checks::CheckedUsed(*page, number);
    walk.Visit(pageNumber, uint16_t(number));
    if (first) size = block.GetSize();
    const uint8_t* data = static_cast<const uint8_t*>(block.Data());
    body.insert(body.end(), data, data + block.GetCapacity());
    if (block.GetNextPage() == 0) break;
    pageNumber = block.GetNextPage();
    number = block.GetNextBlock();
  }
  if (size > body.size()) RaiseBadBlock(u"object size exceeds its chain", id.GetPageID(), id.GetBlockID());
  body.resize(size);
}

bool CCacheL2::CopyObject(const CObjectID& id, THeadCopy& head, std::vector<uint8_t>& body) {
  CLock lock(GetLock());
  TPage* page = PageOf(id.GetPageID(), id.GetBaseID());
  if (!page) return false;
  TBlock block = block_checks::CheckedUsed(*page, id.GetBlockID());
  head.refCount = block.GetRefCount();
  head.index = block.GetClassIndex();
  head.flags = block.GetFlags();
  if (block.GetNextPage() != 0) {
    CopyChain(id, body);
    return true;
  }
  if (block.GetSize() > block.GetCapacity()) RaiseBadBlock(u"object size exceeds its block", id.GetPageID(), id.GetBlockID());
  const uint8_t* data = static_cast<const uint8_t*>(block.Data());
  body.assign(data, data + block.GetSize());
  return true;
}

CClass* CCacheL2::FindClass(CDatabaseProxy* proxy, uint16_t index, bool userDefined) {
  if (index == 0) return nullptr;
  if (userDefined) return proxy ? proxy->GetClass(index) : nullptr;
  if (!g_KernelState) return nullptr;
  CPtrArray<CClass>& table = g_KernelState->m_ClassesByIndex;
  if (index < table.GetCount())
    if (CClass* cls = table.GetAt(index)) return cls;
  if (index < kFirstLoadableClass) return nullptr;
  CDatabaseProxy* system = FindDatabaseProxy(0);
  if (!system) return nullptr;
  CObjectID entry = system->GetStartup()->GetClassEntry(index);
  if (!entry.IsExist()) return nullptr;
  CAnySoftRef ref;
  CObjectID* raw = ref.GetRawID();
  *raw = entry;
  raw->SetFlags(CAbstractRef::kSoft);
  auto* cls = dynamic_cast<CClass*>(ref.DoGetInstance(nullptr, false));
  if (!cls) return nullptr;
  if (table.GetCount() < uint32_t(index) + 1) table.Resize(uint32_t(index) + 1);
  table.SetAt(index, cls);
  return cls;
}

namespace {

// A typed container (an array, pointer array, dictionary or buffer of a fixed element
// type) is stored as its untyped base's class. Read through its typed reference it is
// made by that reference's factory, so that the object is of the type the reference
// gives out: an instance of the base would not be. Null for any other object.
// The untyped container whose factory registered is, made by factory as one of its
// typed containers; null when registered makes no container, or factory another type.
template <class Base>
CAnyObject* TypedContainer(CAnyFactory* registered, CAnyFactory* factory) {
  if (typeid(*registered) != typeid(CFactory<Base>)) return nullptr;
  CAnyObject* made = factory->CreateInstance();
  if (!made || dynamic_cast<Base*>(made)) return made;
  CAnyPtr discard(made);
  discard.Remove();
  return nullptr;
}

CAnyObject* OwnTypeInstance(CAnyFactory* registered, CAnyFactory* factory) {
  if (!factory || !registered || typeid(*factory) == typeid(*registered)) return nullptr;
  if (CAnyObject* made = TypedContainer<CAnyArray>(registered, factory)) return made;
  if (CAnyObject* made = TypedContainer<CAnyPtrArray>(registered, factory)) return made;
  if (CAnyObject* made = TypedContainer<CAnyDictionary>(registered, factory)) return made;
  return TypedContainer<CAnyBuffer>(registered, factory);
}

}  // namespace

CAnyObject* CCacheL2::CreateInstance(CClass* cls, uint16_t index, CAnyFactory* factory) {
  CAnyObject* instance = nullptr;
  bool shallow = t_ReadDepth < kMaxClassReadDepth;
  bool builtIn = !(cls && cls->IsUserDefined());
  CAnyFactory* registered = (index != 0 && shallow && builtIn) ? registry::FactoryByClassIndex(index) : nullptr;
  if (shallow && builtIn) instance = OwnTypeInstance(registered, factory);
  if (instance) {
  } else if (cls && shallow) {
    // The factory a built-in class of this index would look up for itself.
    instance = registered && builtIn && cls->GetClassIDIndex() == index ? registered->CreateInstance() : cls->CreateInstance();
  } else {
    CAnyFactory* maker = registered ? registered : factory;
    if (!maker) CClient::RaiseException(this, kCreationKey, kCreationText);
    instance = maker->CreateInstance();
  }
  if (!instance) CClient::RaiseException(this, kReceiveKey, kCreationText);
  return instance;
}

// The lock is held only while the blocks are copied: building the object runs its
// class's factory and reader, which may read further objects, connect the class's
// library and commit that library's registration, and such a commit waits for the
// write-behind, which needs the lock.
CAnyObject* CCacheL2::Receive(CObjectID* id, CAnyFactory* factory) {
  // 1-2.
  std::vector<uint8_t> nestedBody;
  std::vector<uint8_t>& body = t_ReadDepth == 0 ? t_OuterBody : nestedBody;
  THeadCopy head{};
  if (!CopyObject(*id, head, body)) return nullptr;
  CViewStream view;
  view.SetView(body.data(), uint32_t(body.size()));
  return Build(id, head, view, factory);
}

void CCacheL2::CopyGroup(const CObjectID* ids, const uint32_t* which, uint32_t count, TGroupCopy* copies,
                         std::vector<uint8_t>& bodies) {
  count = std::min(count, kMaxGroup);
  bodies.clear();
  // Page order: the identifiers of one page follow each other, and each page is looked
  // up once (a later look-up may take the frame of an earlier page).
  uint32_t order[kMaxGroup];
  const auto pageKey = [&](uint32_t k) {
    const CObjectID& id = ids[which[k]];
    return (uint32_t(id.GetBaseID()) << 16) | id.GetPageID();
  };
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t at = k;
    for (; at > 0 && pageKey(order[at - 1]) > pageKey(k); --at) order[at] = order[at - 1];
    order[at] = k;
  }
  // Room for the usual records first; the copies are told by offset, so a larger one
  // that grows the buffer moves nothing kept.
  bodies.reserve(count * 128);
  CLock lock(GetLock());
  // Every block's header asked for before the first is read, so that the misses
  // overlap; only pages at hand are asked, none is loaded (a load may take the frame
  // of another page of the group). Each run of one page is looked up once.
  uint16_t blocks[kMaxGroup];
  for (uint32_t k = 0, n = 0; k < count; ++k) {
    const CObjectID& id = ids[which[order[k]]];
    blocks[n++] = uint16_t(id.GetBlockID());
    if (k + 1 == count || pageKey(order[k + 1]) != pageKey(order[k])) {
      PrefetchBlocks(id.GetPageID(), blocks, n, id.GetBaseID());
      n = 0;
    }
  }
  // Each page looked up once, for the run of its identifiers, and used for that run
  // only.
  TPage* page = nullptr;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t i = order[k];
    TGroupCopy& copy = copies[i];
    copy = TGroupCopy{};
    const CObjectID& id = ids[which[i]];
    if (k == 0 || pageKey(i) != pageKey(order[k - 1]))
      page = id.GetPageID() == 0 ? nullptr : GetPage(id.GetPageID(), id.GetBaseID());
    if (!page || !block_checks::IsSoundUsed(*page, id.GetBlockID())) continue;
    TBlock block(*page, id.GetBlockID());
    if (block.GetNextPage() != 0 || block.GetSize() > block.GetCapacity()) continue;
    const auto* data = static_cast<const uint8_t*>(block.Data());
    copy = TGroupCopy{uint32_t(bodies.size()), block.GetSize(),  block.GetClassIndex(),
                      block.GetRefCount(),     block.GetFlags(), true};
    bodies.insert(bodies.end(), data, data + block.GetSize());
  }
}

CAnyObject* CCacheL2::ReceiveCopy(CObjectID* id, const TGroupCopy& copy, const uint8_t* body, CViewStream& view,
                                  CAnyFactory* factory) {
  const THeadCopy head{copy.refCount, copy.index, copy.flags};
  view.SetView(const_cast<uint8_t*>(body), copy.size);
  return Build(id, head, view, factory);
}

uint64_t CCacheL2::GetReadCount() { return t_ReadCount; }

CAnyObject* CCacheL2::Build(CObjectID* id, const THeadCopy& head, CViewStream& view, CAnyFactory* factory) {
  const uint16_t base = id->GetBaseID();
  ++t_ReadCount;
  CReadScope scope;
  CStream* stream = &view;

  // 3-4.
  // Only a class the database defines is looked up in its proxy: a built-in one is
  // found by its index alone.
  const bool userDefined = (head.flags & TBlock::kUserDefined) != 0;
  CClass* cls = FindClass(userDefined ? FindDatabaseProxy(base) : nullptr, head.index, userDefined);
  CAnyObject* instance = CreateInstance(cls, head.index, factory);
  instance->SetRefCount(head.refCount == kMaxStoredRefCount ? kStickyRefCount : head.refCount);

  // 5-6.
  if (CHeap* heap = g_KernelState ? g_KernelState->m_ObjectCache : nullptr) heap->SetBlockFlags(instance, CHeap::kStored);
  MarkStorage(*stream, base);
  CClass* reader = (cls && cls->IsUserDefined() && t_ReadDepth < 2) ? cls : nullptr;
  if (stream->GetSize() != 0) {
    stream->Seek(0);
    // A body its reader refuses is damage: handing out what the reader left (an empty
    // object, often) would pass for the stored value.
    // The instance made for the body goes with it.
    bool read = false;
    try {
      read = ReadBody(instance, reader, head.flags, *stream, base);
    } catch (...) {
      Discard(instance);
      throw;
    }
    if (!read) {
      Discard(instance);
      block_checks::HaveBlocksOf(base);  // a nested read may have had another's blocks
      RaiseBadBlock(kRefusedBody, id->GetPageID(), id->GetBlockID());
    }
  }

  // 7-8.
  instance->ClearLocalFlags(CAnyObject::kNewInEnclosed);
  CObjectID* own = instance->GetObjectID();
  own->SetPageID(id->GetPageID());
  own->SetBlockID(id->GetBlockID());
  own->SetBaseID(base);
  instance->DoUnserialize(stream);
  instance->Unmodify();
  return instance;
}

void CCacheL2::ReloadObject(CAnyObject* object) {
  CObjectID id = *object->GetObjectID();
  if (!id.IsExist() || (object->GetLocalFlags() & CAnyObject::kPending)) return;
  uint16_t base = id.GetBaseID();
  THeadCopy head{};
  std::vector<uint8_t> body;
  if (!CopyObject(id, head, body)) return;
  CViewStream stream;
  stream.SetView(body.data(), uint32_t(body.size()));
  object->SetRefCount(head.refCount == kMaxStoredRefCount ? kStickyRefCount : head.refCount);
  // Its references resolve in the object's own database, as when it was first read.
  MarkStorage(stream, base);
  CClass* cls = object->GetClass();
  CClass* reader = (cls && cls->IsUserDefined()) ? cls : nullptr;
  if (stream.GetSize() != 0) {
    stream.Seek(0);
    if (!ReadBody(object, reader, head.flags, stream, base)) {
      block_checks::HaveBlocksOf(base);  // a nested read may have had another's blocks
      RaiseBadBlock(kRefusedBody, id.GetPageID(), id.GetBlockID());
    }
  }
  object->DoUnserialize(&stream);
  object->Unmodify();
}

uint32_t CCacheL2::GetReadDepth() const { return t_ReadDepth; }

bool CCacheL2::ReadBody(CAnyObject* object, CClass* cls, uint8_t blockFlags, CStream& stream, uint16_t baseID) {
  if (blockFlags & TBlock::kEncoded) {
    CAnyCodec* codec = FindCodec();
    CAnyBuffer buffer;
    if (!ReadWrapped(stream, buffer)) RaiseBadBlock(u"encoded body shorter than its length", object->GetObjectID()->GetPageID(), 0);
    codec->Unwrap(&buffer);
    CStream plain;
    MarkStorage(plain, baseID);
    plain.Write(buffer.GetBuffer(), buffer.GetSize());
    plain.Seek(0);
    if (!ReadPlain(object, cls, plain)) return false;
    object->SetLocalFlags(CAnyObject::kEncoded);
    return true;
  }
  if ((blockFlags & TBlock::kArchived) && m_Archiver.IsExist()) {
    CAnyBuffer buffer;
    if (!ReadWrapped(stream, buffer)) RaiseBadBlock(u"archived body shorter than its length", object->GetObjectID()->GetPageID(), 0);
    m_Archiver->Unwrap(&buffer);
    CStream plain;
    MarkStorage(plain, baseID);
    plain.Write(buffer.GetBuffer(), buffer.GetSize());
    plain.Seek(0);
    if (!ReadPlain(object, cls, plain)) return false;
    // The mark only: this is no change of the object.
    object->SetLocalFlags(CAnyObject::kArchived);
    return true;
  }
  return ReadPlain(object, cls, stream);
}

void CCacheL2::WriteBody(CAnyObject* object, CClass* cls, uint8_t blockFlags, CStream& stream) {
  if (!(blockFlags & TBlock::kEncoded)) {
    WritePlain(object, cls, stream);
    return;
  }
  CAnyCodec* codec = FindCodec();
  CStream plain;
  MarkStorage(plain, stream.GetObjectID()->GetBaseID());
  WritePlain(object, cls, plain);
  CAnyBuffer buffer;
  CopyIntoBuffer(plain, buffer);
  codec->Wrap(&buffer);
  buffer.ObjectToBuffer(&stream);
  codec->CommitObject(0, false);
}

void CCacheL2::Archive(CStream& stream) {
  if (!m_Archiver.IsExist()) return;
  CAnyBuffer buffer;
  CopyIntoBuffer(stream, buffer);
  m_Archiver->Wrap(&buffer);
  stream.Clear();
  buffer.ObjectToBuffer(&stream);
}

CAnyCodec* CCacheL2::FindCodec() {
  CAnyCodec* codec = nullptr;
  CDatabaseProxy* system = FindDatabaseProxy(0);
  CAnyRef* root = system ? system->GetDatabaseRef() : nullptr;
  auto* database = root && root->IsExist() ? dynamic_cast<CDatabase*>(root->DoGetInstance(nullptr, false)) : nullptr;
  CPackage* objects = database ? database->GetObjectPackage() : nullptr;
  CPackage* codecs = objects ? objects->GetPackage(CString(kCodecPackage), true) : nullptr;
  CArray<CAnyObject>* list = codecs ? codecs->GetObjects() : nullptr;
  if (list && list->GetCount() > 0) codec = dynamic_cast<CAnyCodec*>(list->GetAt(0));
  if (!codec || codec->GetInitializers()->GetCount() == 0) CClient::RaiseException(this, kCodecFailed, kCodecText);
  return codec;
}

}  // namespace gnx
