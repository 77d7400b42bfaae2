// Receive and ReloadObject: instances from their blocks; the codec and archive forms
// of a body, which both stores and reads share.
#include <algorithm>
#include <cstring>
#include <typeinfo>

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

// The read depth for a scope, and the view detached and the frame unpinned after it,
// also when the object's reader throws.
class CReadScope {
 public:
  // A frame already pinned by an outer read of the same page stays that read's.
  CReadScope(uint32_t& depth, CViewStream* view, TPage* page)
      : m_Depth(depth), m_View(view), m_Pinned(page && !page->HasFlags(kPageLocked) ? page : nullptr) {
    ++m_Depth;
    if (m_Pinned) m_Pinned->AddFlags(kPageLocked);
  }
  ~CReadScope() {
    if (m_View) m_View->ResetView();
    if (m_Pinned) m_Pinned->RemoveFlags(kPageLocked);
    --m_Depth;
  }
  CReadScope(const CReadScope&) = delete;
  CReadScope& operator=(const CReadScope&) = delete;

 private:
  uint32_t& m_Depth;
  CViewStream* m_View;
  TPage* m_Pinned;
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

void CCacheL2::AppendChain(const CObjectID& id, CStream& stream) {
  uint16_t base = id.GetBaseID();
  uint16_t pageNumber = id.GetPageID();
  int32_t number = id.GetBlockID();
  block_checks::TChainWalk walk;
  uint32_t size = 0;
  for (bool first = true;; first = false) {
    TPage* page = PageOf(pageNumber, base);
    if (!page) RaiseBadBlock(u"a page of the chain cannot be had", pageNumber, uint32_t(number));
    TBlock block = block_checks::CheckedUsed(*page, number);
    walk.Visit(pageNumber, uint16_t(number));
    if (first) size = block.GetSize();
    stream.Write(block.Data(), block.GetCapacity());
    if (block.GetNextPage() == 0) break;
    pageNumber = block.GetNextPage();
    number = block.GetNextBlock();
  }
  if (size > stream.GetSize()) RaiseBadBlock(u"object size exceeds its chain", id.GetPageID(), id.GetBlockID());
  stream.Resize(size);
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

CAnyObject* OwnTypeInstance(uint16_t index, CAnyFactory* factory) {
  CAnyFactory* registered = index != 0 ? registry::FactoryByClassIndex(index) : nullptr;
  if (!factory || !registered || typeid(*factory) == typeid(*registered)) return nullptr;
  if (CAnyObject* made = TypedContainer<CAnyArray>(registered, factory)) return made;
  if (CAnyObject* made = TypedContainer<CAnyPtrArray>(registered, factory)) return made;
  if (CAnyObject* made = TypedContainer<CAnyDictionary>(registered, factory)) return made;
  return TypedContainer<CAnyBuffer>(registered, factory);
}

}  // namespace

CAnyObject* CCacheL2::CreateInstance(CClass* cls, uint16_t index, CAnyFactory* factory) {
  CAnyObject* instance = nullptr;
  bool shallow = m_ReadDepth < kMaxClassReadDepth;
  if (shallow && !(cls && cls->IsUserDefined())) instance = OwnTypeInstance(index, factory);
  if (instance) {
  } else if (cls && shallow) {
    instance = cls->CreateInstance();
  } else {
    CAnyFactory* registered = (index != 0 && shallow) ? registry::FactoryByClassIndex(index) : nullptr;
    CAnyFactory* maker = registered ? registered : factory;
    if (!maker) CClient::RaiseException(this, kCreationKey, kCreationText);
    instance = maker->CreateInstance();
  }
  if (!instance) CClient::RaiseException(this, kReceiveKey, kCreationText);
  return instance;
}

CAnyObject* CCacheL2::Receive(CObjectID* id, CAnyFactory* factory) {
  CLock lock(GetLock());
  uint16_t base = id->GetBaseID();
  // 1.
  TPage* page = PageOf(id->GetPageID(), base);
  if (!page) return nullptr;
  TBlock head = block_checks::CheckedUsed(*page, id->GetBlockID());
  uint8_t refCount = head.GetRefCount();
  uint16_t index = head.GetClassIndex();
  uint8_t flags = head.GetFlags();
  // 2. A chain is copied together; a single block is read where it lies.
  bool nested = m_ReadDepth > 0;
  CStream ownChain;
  CViewStream ownView;
  CStream* stream = nullptr;
  CViewStream* view = nullptr;
  if (head.GetNextPage() != 0) {
    stream = nested ? &ownChain : &m_ChainStream;
    stream->Clear();
    AppendChain(*id, *stream);
    page = nullptr;  // nothing of the frame is read any more
  } else {
    if (head.GetSize() > head.GetCapacity()) RaiseBadBlock(u"object size exceeds its block", id->GetPageID(), id->GetBlockID());
    view = nested ? &ownView : &m_ViewStream;
    view->SetView(head.Data(), head.GetSize());
    stream = view;
  }
  CReadScope scope(m_ReadDepth, view, page);

  // 3-4.
  CDatabaseProxy* proxy = FindDatabaseProxy(base);
  CClass* cls = FindClass(proxy, index, (flags & TBlock::kUserDefined) != 0);
  CAnyObject* instance = CreateInstance(cls, index, factory);
  instance->SetRefCount(refCount == kMaxStoredRefCount ? kStickyRefCount : refCount);

  // 5-6.
  if (CHeap* heap = g_KernelState ? g_KernelState->m_ObjectCache : nullptr) heap->SetBlockFlags(instance, CHeap::kStored);
  MarkStorage(*stream, base);
  CClass* reader = (cls && cls->IsUserDefined() && m_ReadDepth < 2) ? cls : nullptr;
  if (stream->GetSize() != 0) {
    stream->Seek(0);
    // A body its reader refuses is damage: handing out what the reader left (an empty
    // object, often) would pass for the stored value.
    // The instance made for the body goes with it.
    bool read = false;
    try {
      read = ReadBody(instance, reader, flags, *stream, base);
    } catch (...) {
      Discard(instance);
      throw;
    }
    if (!read) {
      Discard(instance);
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
  CLock lock(GetLock());
  CObjectID id = *object->GetObjectID();
  if (!id.IsExist() || (object->GetLocalFlags() & CAnyObject::kPending)) return;
  uint16_t base = id.GetBaseID();
  TPage* page = PageOf(id.GetPageID(), base);
  if (!page) return;
  TBlock head = block_checks::CheckedUsed(*page, id.GetBlockID());
  uint8_t refCount = head.GetRefCount();
  uint8_t flags = head.GetFlags();
  CStream stream;
  AppendChain(id, stream);
  object->SetRefCount(refCount == kMaxStoredRefCount ? kStickyRefCount : refCount);
  // Its references resolve in the object's own database, as when it was first read.
  MarkStorage(stream, base);
  CClass* cls = object->GetClass();
  CClass* reader = (cls && cls->IsUserDefined()) ? cls : nullptr;
  if (stream.GetSize() != 0) {
    stream.Seek(0);
    if (!ReadBody(object, reader, flags, stream, base)) RaiseBadBlock(kRefusedBody, id.GetPageID(), id.GetBlockID());
  }
  object->DoUnserialize(&stream);
  object->Unmodify();
}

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
