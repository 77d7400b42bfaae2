#include "gnx/cache_l2_server_side.h"

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "gnx/backup_copy.h"
#include "gnx/client.h"
#include "gnx/database_directory.h"
#include "gnx/database_files.h"
#include "gnx/local_database.h"
#include "gnx/lock.h"
#include "gnx/remote_server.h"
#include "gnx/string.h"
#include "gnx/timestamp.h"

namespace gnx {
namespace {

constexpr const char16_t* kRefusedKey = u"message.gnx.CCacheL2ServerSide.Commit";
// Block flags a queued block loses when it is applied: its lock and in-commit marks.
constexpr uint8_t kAppliedClearedFlags = 0x01 | TBlock::kVersionRaised | 0x40;
// Header bytes 16-18 are cleared in an applied block (18 marks it in the queue).
constexpr uint32_t kClearedHeaderBytes = 3;
// The duration line: seconds in decimal with up to four fraction digits.
constexpr uint32_t kDurationRadix = 10;
constexpr uint32_t kDurationFractionDigits = 4;

std::u16string Decimal(uint32_t value) {
  std::u16string text;
  for (char c : std::to_string(value)) text += char16_t(c);
  return text;
}

void WriteServerLog(const std::u16string& line) { CRemoteServer::WriteServerLog(line.c_str(), false, nullptr); }

// One database a queued commit touches: its proxy, files and the images of the pages
// the commit changes, in the order the commit first reaches them.
struct TShare {
  CLocalDatabase* m_Proxy = nullptr;
  std::unique_ptr<CDatabaseFiles> m_Files;
  std::map<uint16_t, std::unique_ptr<TPage>> m_Images;
  std::set<uint16_t> m_Cached;  // pages whose frame the cache held
};

// A free block's header as the object store makes one.
void WriteFreeHeader(TPage& page, uint16_t block, const TPageFreeList::TFreeBlock& free) {
  TBlock header(page, block);
  std::memset(header.Header(), 0, kBlockHeaderSize);
  header.SetSize(free.m_FreeSize);
  header.SetCapacity(free.m_FreeSize);
  header.SetNextBlock(free.m_Next);
}

}  // namespace

void CCacheL2ServerSide::TTransactionContext::Release() {
  delete m_Request;
  delete m_FreeLists;
  m_Request = nullptr;
  m_FreeLists = nullptr;
  m_TransactionNumber = 0;
}

CCacheL2ServerSide::~CCacheL2ServerSide() {
  CLock lock(m_QueueLock);
  for (TTransactionContext& context : m_Queue) context.Release();
  m_Queue.clear();
}

void CCacheL2ServerSide::AppendTransaction(TTransactionContext& context) {
  {
    CLock lock(m_QueueLock);
    m_Queue.push_back(context);
  }
  context.m_Request = nullptr;
  context.m_FreeLists = nullptr;
  // Without it the file server would leave the queue until something else is pending.
  CLock cache(GetLock());
  SetPending(true);
}

uint32_t CCacheL2ServerSide::GetQueuedCount() {
  CLock lock(m_QueueLock);
  return uint32_t(m_Queue.size());
}

bool CCacheL2ServerSide::TakeNext(TTransactionContext& context) {
  CLock lock(m_QueueLock);
  if (m_Queue.empty()) return false;
  context = m_Queue.front();
  m_Queue.erase(m_Queue.begin());
  return true;
}

bool CCacheL2ServerSide::Flush() {
  // 1. The queued commits, in arrival order.
  TTransactionContext context;
  while (TakeNext(context)) {
    // The context is released however its commit ends.
    struct TRelease {
      TTransactionContext& c;
      ~TRelease() { c.Release(); }
    } release{context};
    const auto* request = context.m_Request ? static_cast<const uint8_t*>(context.m_Request->GetBuffer()) : nullptr;
    const uint32_t size = context.m_Request ? context.m_Request->GetSize() : 0;
    WriteServerLog(u"\nCCacheL2ServerSide::Commit:\n  TransactionNumber: " + Decimal(context.m_TransactionNumber) +
                   u"\n  Objects count: " + Decimal(QueuedObjectCount(request, size)) + u"\n");
    const int64_t start = CTimestamp::GetTimestamp();
    if (const char16_t* fault = CommitQueued(context))
      CClient::RaiseException(nullptr, kRefusedKey, u"Transaction %u is not committed: %S", context.m_TransactionNumber,
                              fault);
    CString duration(u"  Commit duration:");
    duration += CString::Format(CTimestamp::GetInterval(start), kDurationRadix, 0, kDurationFractionDigits, false);
    CRemoteServer::WriteServerLog(duration.GetBuffer(), false, nullptr);
  }
  // 2. What the server itself changed, once no commit of its own is half stored.
  {
    CLock cache(GetLock());
    if (!IsCommitInProgress()) {
      WriteModifiedDatabases();
      WriteDetachedDatabases();
      // 3. A commit queued meanwhile keeps the flag for the next pass.
      if (GetQueuedCount() == 0) SetPending(false);
      FinishPass();
      return true;
    }
  }
  // The server's own commit hands off soon; the file server asks again.
  GetCommitEvent().WaitForEvent(kCommitWaitMs);
  return true;
}

const char16_t* CCacheL2ServerSide::CommitQueued(const TTransactionContext& context) {
  if (!context.m_Request) return u"no request was queued";
  TQueuedTransaction transaction;
  // An empty buffer of lists stands for none.
  const CAnyMemoryBuffer* lists = context.m_FreeLists;
  const auto* listBytes = lists ? static_cast<const uint8_t*>(lists->GetBuffer()) : nullptr;
  const char16_t* fault =
      ReadQueuedTransaction(static_cast<const uint8_t*>(context.m_Request->GetBuffer()), context.m_Request->GetSize(),
                            listBytes, listBytes ? lists->GetSize() : 0, transaction);
  if (fault) return fault;
  CLock cache(GetLock());
  return Apply(transaction, static_cast<const uint8_t*>(context.m_Request->GetBuffer()));
}

const char16_t* CCacheL2ServerSide::Apply(const TQueuedTransaction& transaction, const uint8_t* request) {
  // The databases in the order the commit first reaches them, and their page images.
  std::vector<uint16_t> order;
  std::map<uint16_t, TShare> shares;
  for (const TQueuedObject& object : transaction.m_Objects) {
    const uint16_t base = object.m_ID.GetBaseID();
    auto [found, added] = shares.try_emplace(base);
    TShare& share = found->second;
    if (added) {
      order.push_back(base);
      share.m_Proxy = dynamic_cast<CLocalDatabase*>(FindDatabaseProxy(base));
      if (!share.m_Proxy || share.m_Proxy->IsRemote()) return u"an object names a database this server does not keep";
      if (!share.m_Proxy->IsConnected()) return u"an object names a database that is not connected";
      auto* file = dynamic_cast<CFileProtocol*>(share.m_Proxy->OpenStorage());
      if (!file || !file->IsConnected()) return u"a database file cannot be opened";
      share.m_Files = std::make_unique<CDatabaseFiles>(*file);
    }
    const uint32_t last = share.m_Proxy->GetStartupCopy()->GetLastPage();
    for (const TQueuedBlock& block : object.m_Blocks) {
      if (block.m_PageID > last) return u"a block lies beyond its database's last page";
      std::unique_ptr<TPage>& image = share.m_Images[block.m_PageID];
      if (image) continue;
      image = std::make_unique<TPage>();
      // The file's page, never the cache's frame: the frame may hold what the server's
      // own commit changed, which reaches the disc only with the rest of that commit
      // through its own ordered write.
      share.m_Proxy->ReadPage(block.m_PageID, image.get());
      if (IsPageLoaded(block.m_PageID, base)) share.m_Cached.insert(block.m_PageID);
      image->SetPageNumber(block.m_PageID);
      image->SetBaseID(base);
    }
  }

  ApplyTo(transaction, request, [&](uint16_t base, uint16_t pageID) { return shares[base].m_Images[pageID].get(); });

  std::vector<TDatabaseWrite> writes;
  for (uint16_t base : order) {
    TShare& share = shares[base];
    TPage* page0 = GetPage(0, base);
    if (!page0) return u"page 0 of a database cannot be had";
    TDatabaseWrite write{share.m_Files.get(), share.m_Proxy->GetStartupCopy(), page0, {}};
    for (auto& [pageID, image] : share.m_Images) write.m_Modified.push_back(image.get());
    writes.push_back(std::move(write));
  }
  WriteDatabases(writes);

  // The cached frames of the written pages take the same blocks and lists, so they hold
  // the commit beside whatever the server itself has changed there and not yet written.
  ApplyTo(transaction, request, [&](uint16_t base, uint16_t pageID) -> TPage* {
    return shares[base].m_Cached.count(pageID) ? GetPage(pageID, base) : nullptr;
  });
  return nullptr;
}

void CCacheL2ServerSide::ApplyTo(const TQueuedTransaction& transaction, const uint8_t* request,
                                 const std::function<TPage*(uint16_t base, uint16_t page)>& pageOf) {
  // Every block in record order, so a later copy of a block wins.
  std::set<std::pair<uint16_t, uint16_t>> pages;
  for (const TQueuedObject& object : transaction.m_Objects) {
    const uint16_t base = object.m_ID.GetBaseID();
    for (const TQueuedBlock& block : object.m_Blocks) {
      TPage* page = pageOf(base, block.m_PageID);
      if (!page) continue;
      pages.emplace(base, block.m_PageID);
      TBlock target(*page, block.m_BlockID);
      std::memcpy(target.Header(), request + block.m_At, kBlockHeaderSize + block.m_Capacity);
      target.RemoveFlags(kAppliedClearedFlags);
      std::memset(target.Header() + TBlock::kReservedAt, 0, kClearedHeaderBytes);
    }
  }
  // The free-block lists of the changed pages.
  for (auto [base, pageID] : pages) {
    const TPageFreeList* entry = transaction.FindFreeList(pageID, base);
    if (!entry) continue;
    TPage* page = pageOf(base, pageID);
    page->SetFirstFreeBlock(entry->m_FirstFree);
    int32_t block = entry->m_FirstFree;
    for (const TPageFreeList::TFreeBlock& free : entry->m_Blocks) {
      WriteFreeHeader(*page, uint16_t(block), free);
      block = free.m_Next;
    }
  }
}

}  // namespace gnx
