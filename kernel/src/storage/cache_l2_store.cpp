// StoreObject: an object's serialised form into its chain of blocks.
#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>

#include "gnx/cache_l2.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database_directory.h"
#include "gnx/database_proxy.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/lock.h"
#include "gnx/registry_host.h"
#include "platform/utf16.h"
#include "storage/block_checks.h"

namespace gnx {

using block_checks::RaiseBadBlock;

namespace {

constexpr const char16_t* kEmbeddedKey = u"message.SetndInstance";
constexpr const char16_t* kEmbeddedText = u"Can't place ref to aggregatable object";
constexpr const char16_t* kUnregisteredKey = u"internal.gnx.CCacheL2.StoreObject.unregistered_class";
// A single block is cut only when this much of it is spare, and only by three slots or
// more, so that an object that changes size a little keeps its block.
constexpr uint32_t kMinSpareBytes = 17;
constexpr uint32_t kMinCutBytes = 33;

// Raises the depth for a scope and lowers it again, also when the object throws.
class CDepth {
 public:
  explicit CDepth(uint32_t& depth) : m_Depth(depth) { ++m_Depth; }
  ~CDepth() { --m_Depth; }
  CDepth(const CDepth&) = delete;
  CDepth& operator=(const CDepth&) = delete;

 private:
  uint32_t& m_Depth;
};

// The compiled type's readable name: an unregistered class has no other.
std::u16string TypeName(const CAnyObject& object) {
  int status = 0;
  char* readable = abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status);
  std::u16string name = platform::FromUtf8(status == 0 && readable ? readable : typeid(object).name());
  std::free(readable);
  return name;
}

uint32_t SlotsCovering(uint32_t bytes) { return (bytes + kBlockHeaderSize + kSlotSize - 1) / kSlotSize; }

}  // namespace

void CCacheL2::StoreObject(CAnyObject* object) {
  CLock lock(GetLock());
  CObjectID* id = object->GetObjectID();
  uint16_t base = id->GetBaseID();
  CDatabaseProxy* proxy = FindDatabaseProxy(base);
  if (!proxy) RaiseBadBlock(u"no database has the object's base id", id->GetPageID(), id->GetBlockID());
  // With classes registered, a block without its class could never be read back by
  // reference: the object is refused before anything of it is written, and the commit
  // fails. The store used on its own has no classes; its readers bring the factory.
  CClass* cls = object->GetClass();
  if ((!cls || cls->GetClassIDIndex() == 0) && GetClassRegistryHost())
    CClient::RaiseException(object, kUnregisteredKey, u"An object of the unregistered class '%S' cannot be stored",
                            TypeName(*object).c_str());
  // 1. The database will have to be written.
  proxy->SetModified(true);

  // 2. An object without its place gets one.
  const bool placedNow = !id->IsExist() || (object->GetLocalFlags() & CAnyObject::kPending);
  if (placedNow) {
    if (!(object->GetLocalFlags() & CAnyObject::kOwnBlock)) CClient::RaiseException(object, kEmbeddedKey, kEmbeddedText);
    CObjectID fresh;
    ReserveObjectID(&fresh, object, proxy, 0);
    if (!fresh.IsExist()) RaiseBadBlock(u"no block can be reserved", 0, 0);
    id->SetPageID(fresh.GetPageID());
    id->SetBlockID(fresh.GetBlockID());
    id->SetBaseID(fresh.GetBaseID());
    object->ClearLocalFlags(CAnyObject::kPending);
  }
  const CObjectID where = *id;

  // 3-4. The head learns the object's class and how its body is wrapped.
  TPage* page = PageOf(where.GetPageID(), base);
  if (!page) RaiseBadBlock(u"the object's page cannot be had", where.GetPageID(), where.GetBlockID());
  TBlock head = block_checks::CheckedUsed(*page, where.GetBlockID());
  // Written before: its head names its class or leads a chain. A block reserved ahead
  // of the object's first store holds neither.
  const bool storedBefore = !placedNow && (head.GetClassIndex() != 0 || head.GetNextPage() != 0);
  if (head.GetClassIndex() == 0 && cls && cls->GetClassIDIndex() != 0) {
    head.SetClassIndex(cls->GetClassIDIndex());
    if (cls->IsUserDefined()) head.AddFlags(TBlock::kUserDefined);
  }
  // The marks follow the object's present state, so that a body stored plain after
  // being archived is not unwrapped on reading.
  if (object->GetLocalFlags() & CAnyObject::kEncoded) head.AddFlags(TBlock::kEncoded);
  else head.RemoveFlags(TBlock::kEncoded);
  if (object->IsArchived()) head.AddFlags(TBlock::kArchived);
  else head.RemoveFlags(TBlock::kArchived);
  page->AddFlags(kPageModified);
  uint8_t flags = head.GetFlags();
  CClass* writer = (flags & TBlock::kUserDefined) ? cls : nullptr;

  // 5-7. The body into the stream.
  CStream nested;
  CStream& stream = m_WriteDepth == 0 ? m_WriteStream : nested;
  CDepth depth(m_WriteDepth);
  stream.Clear();
  stream.SetLocalFlags(CAnyObject::kStorageStream);
  stream.GetObjectID()->SetBaseID(base);
  if (CHeap* heap = g_KernelState ? g_KernelState->m_ObjectCache : nullptr) heap->SetBlockFlags(object, CHeap::kStored);
  object->DoSerialize(&stream);
  WriteBody(object, writer, flags, stream);
  object->Unmodify();
  if ((flags & TBlock::kArchived) && !(flags & TBlock::kEncoded)) Archive(stream);

  // 8. Serialising may have read other pages: the frame is asked for again.
  stream.Seek(0);
  uint32_t size = stream.GetSize();
  page = PageOf(where.GetPageID(), base);
  if (!page) RaiseBadBlock(u"the object's page cannot be had", where.GetPageID(), where.GetBlockID());
  head = block_checks::CheckedUsed(*page, where.GetBlockID());
  head.SetRefCount(uint8_t(std::min<uint32_t>(object->GetRefCount(), kMaxStoredRefCount)));

  CObjectID rest = where;
  if (size > 0 && size <= head.GetCapacity() && head.GetNextPage() == 0) {
    // 9. One block: written in place, its spare end cut off when it is large.
    page->AddFlags(kPageModified);
    head.SetSize(size);
    stream.Read(head.Data(), size);
    uint32_t capacity = head.GetCapacity();
    if (capacity - size >= kMinSpareBytes && !head.HasFlags(TBlock::kReservedRoom)) {
      uint32_t had = SlotsCovering(capacity);
      uint32_t keep = SlotsCovering(size);
      if (had != keep && (had - keep) * kSlotSize >= kMinCutBytes) {
        head.SetCapacity(uint16_t(capacity - (had - keep) * kSlotSize));
        TBlock tail(*page, uint16_t(where.GetBlockID() + keep));
        std::memset(tail.Header(), 0, 32);
        uint32_t tailCapacity = CapacityOfSlots(had - keep);
        tail.SetCapacity(uint16_t(tailCapacity));
        tail.SetSize(tailCapacity);
        rest.SetBlockID(tail.Number());
      }
    }
  } else {
    // 10. A chain; one that was stored before and must now grow is re-placed first.
    if (storedBefore) CutChainToGrow(where, size);
    page = PageOf(where.GetPageID(), base);
    if (!page) RaiseBadBlock(u"the object's page cannot be had", where.GetPageID(), where.GetBlockID());
    WriteChain(page, where, proxy, stream, size, rest, storedBefore);
  }

  // 11-12.
  SetPending(true);
  proxy->SetModified(true);
  if (!rest.IsEqual(where)) FreeChain(rest, false);
}

// Every continuation's size field counts the object's bytes from that block on, so a
// chain is written whole, every block of it, whenever the object changes length. A
// chain that grew by a block just large enough for the bytes that did not fit would
// have a small block in each page the database filled since (a table's list of
// records grows by one reference per record appended, and its records fill the
// pages): every record stored would write all those pages again. So a chain that must
// grow keeps its head and the whole-page blocks after it and gives up the rest, which
// WriteChain places again in one block with room to grow: the chain stays within a few
// pages, and the pages it touches do not depend on how long it has been growing.
void CCacheL2::CutChainToGrow(const CObjectID& id, uint32_t size) {
  block_checks::TChainWalk walk;
  CObjectID at = id, keep = id, cut;
  uint32_t room = 0;
  for (bool first = true;; first = false) {
    TPage* page = PageOf(at.GetPageID(), at.GetBaseID());
    if (!page) RaiseBadBlock(u"a page of the chain cannot be had", at.GetPageID(), at.GetBlockID());
    TBlock block = block_checks::CheckedUsed(*page, at.GetBlockID());
    walk.Visit(at.GetPageID(), at.GetBlockID());
    room += block.GetCapacity();
    if (!cut.IsExist()) {
      if (first || block.GetCapacity() >= kMaxBlockCapacity) keep = at;
      else cut = at;
    }
    if (block.GetNextPage() == 0) break;
    at.SetPageID(block.GetNextPage());
    at.SetBlockID(uint16_t(block.GetNextBlock()));
  }
  if (room >= size || !cut.IsExist()) return;
  TPage* page = PageOf(keep.GetPageID(), keep.GetBaseID());
  if (!page) RaiseBadBlock(u"a page of the chain cannot be had", keep.GetPageID(), keep.GetBlockID());
  TBlock last = block_checks::CheckedUsed(*page, keep.GetBlockID());
  last.SetNextPage(0);
  last.SetNextBlock(0);
  page->AddFlags(kPageModified);
  if (!FreeChain(cut, false)) RaiseBadBlock(u"the chain's tail cannot be released", cut.GetPageID(), cut.GetBlockID());
}

void CCacheL2::WriteChain(TPage* page, const CObjectID& id, CDatabaseProxy* proxy, CStream& stream, uint32_t size,
                          CObjectID& rest, bool growing) {
  uint16_t base = id.GetBaseID();
  uint16_t pageNumber = id.GetPageID();
  int32_t number = id.GetBlockID();
  block_checks::TChainWalk walk;
  TBlock block = block_checks::CheckedUsed(*page, number);
  block.SetSize(size);
  TBlock last = block;
  while (true) {
    block = block_checks::CheckedUsed(*page, number);
    walk.Visit(pageNumber, uint16_t(number));
    last = block;
    stream.Read(block.Data(), std::min<uint32_t>(block.GetCapacity(), block.GetSize()));
    rest.SetPageID(block.GetNextPage());
    rest.SetBlockID(uint16_t(block.GetNextBlock()));
    page->AddFlags(kPageModified);
    if (stream.GetPosition() >= size) break;
    uint32_t remaining = size - stream.GetPosition();
    if (block.GetNextPage() == 0) {
      // An object that has grown once is likely to grow again: its new block has half
      // as much again as it needs, so that the next few growths stay in it.
      const uint32_t wanted = growing ? std::min(kMaxBlockCapacity, remaining + remaining / 2) : remaining;
      CObjectID more;
      if (page->HasFlags(kPageCluster)) ReserveObjectIDInPage(&more, nullptr, base, pageNumber, wanted);
      else ReserveObjectID(&more, nullptr, proxy, wanted);
      if (!more.IsExist()) RaiseBadBlock(u"no block can be reserved for the chain", pageNumber, uint32_t(number));
      // The reservation may have moved frames; this one is dirty and stays.
      block.SetNextPage(more.GetPageID());
      block.SetNextBlock(int16_t(more.GetBlockID()));
      rest.SetPageID(0);
      rest.SetBlockID(0);
    }
    pageNumber = block.GetNextPage();
    number = block.GetNextBlock();
    page = PageOf(pageNumber, base);
    if (!page) RaiseBadBlock(u"a page of the chain cannot be had", pageNumber, uint32_t(number));
    block_checks::CheckedUsed(*page, number).SetSize(remaining);
  }
  // The old chain went on: it ends here, and its surplus is released.
  if (rest.GetPageID() != 0) {
    last.SetNextPage(0);
    last.SetNextBlock(0);
  } else {
    rest.SetBlockID(0);
  }
}

}  // namespace gnx
