/*
 * Implements a database whose pages, locks and class table are managed by a server. An operation
 * builds a message, sends it through Request to the CRemoteServer and reads fixed fields of the
 * reply only after Holds confirms they are there. Connect has to come first, because opening the
 * database yields the base identifier that later requests carry. Accepted replies also keep the
 * local startup record m_Startup in step with the server's class table and last page, which
 * ReadPage checks against.
 */
#include "gnx/remote_database.h"

#include <memory>
#include <vector>

#include "gnx/client.h"
#include "gnx/stream.h"
#include "gnx/database_directory.h"
#include "gnx/lock.h"
#include "gnx/page_cache.h"
#include "gnx/remote_login.h"
#include "gnx/remote_server.h"

namespace gnx {
namespace {

// Block headers follow the page header as an array, so header n begins at kSlotArea + n *
// kSlotSize.
constexpr uint32_t kSlotArea = kPageHeaderSize;
// Where a block header keeps its version counter (u16).
constexpr uint32_t kBlockVersionAt = 14;

// The view does not own its characters, so it is valid only while the text lives unchanged.
std::u16string_view View(const CString& text) { return {text.GetBuffer(), text.GetLength()}; }

}  // namespace

// The server reference is written before the proxy's part, and ObjectFromBuffer reads in the same
// order; the two must change together.
bool CRemoteDatabase::ObjectToBuffer(CStream* stream) {
  m_RemoteServer.ObjectToBuffer(stream);
  return CDatabaseProxy::ObjectToBuffer(stream);
}

bool CRemoteDatabase::ObjectFromBuffer(CStream* stream) {
  if (!m_RemoteServer.ObjectFromBuffer(stream)) return false;
  return CDatabaseProxy::ObjectFromBuffer(stream);
}

uint32_t CRemoteDatabase::GetPreferredSize() { return CDatabaseProxy::GetPreferredSize() + 8; }

CRemoteServer* CRemoteDatabase::GetServer() { return m_RemoteServer.IsExist() ? m_RemoteServer.Get() : nullptr; }

void CRemoteDatabase::SetServer(CRemoteServer* server) { m_RemoteServer = server; }

CAnyProtocol* CRemoteDatabase::OpenStorage() {
  CRemoteServer* server = GetServer();
  return server ? server->GetProtocol() : nullptr;
}

// True means only that a reply arrived. Whether the server agreed is a separate question that
// callers settle with IsAccepted.
bool CRemoteDatabase::Request(const TMessage& request, CAnyMemoryBuffer& reply) {
  CRemoteServer* server = GetServer();
  return server && server->Exchange(request, reply);
}

bool CRemoteDatabase::Connect() {
  if (m_IsConnected) return true;
  // The page cache's lock comes before the proxy's (page 0 is taken through it).
  CPageCache* cache = GetProcessPageCache();
  // Declared before the proxy's lock and therefore released after it, which keeps the two locks
  // nested.
  std::unique_ptr<CLock> cacheLock(cache ? new CLock(cache->GetLock()) : nullptr);
  CLock lock(m_Lock);
  CRemoteServer* server = GetServer();
  if (!server || !server->Connect()) return false;
  // Must precede any use of page 0: it stores the base identifier that both the cache lookup and
  // the read request need.
  if (!DoOpenDatabase()) {
    CClient::RaiseException(this, 1006u, u"notify.CRemoteDatabase::Connect. Authorization failed");
    return false;
  }
  m_IsConnected = true;
  m_IsDetached = false;
  TPage* page0 = cache ? cache->GetPage(0, m_BaseID) : nullptr;
  if (page0) {
    // With this flag set, DoLockPage reports page 0 as locked without asking the server.
    page0->AddFlags(kPageLockedInMemory);
    m_Startup.CopyFromPage(*page0);
  } else {
    // No cache holds pages for this base yet: the record comes straight from page 0.
    std::unique_ptr<TPage> frame(new TPage{});
    // Works before the startup record is filled, since page number 0 can never exceed the last
    // page that ReadPage compares it with.
    ReadPage(0, frame.get());
    m_Startup.CopyFromPage(*frame);
  }
  // Counted once per connection made, as the early return for a connected database skips it;
  // Disconnect gives the count back.
  IncPtrCount();
  return true;
}

bool CRemoteDatabase::Disconnect() {
  DecPtrCount();
  return true;
}

bool CRemoteDatabase::DoOpenDatabase() {
  CString name;
  GetName(name);
  std::u16string user = remote::GetLoginUserName(), password = remote::GetLoginPassword();
  CAnyMemoryBuffer reply;
  bool sent = Request(remote::BuildOpenDatabase(View(name), user, password), reply);
  // The password leaves this frame only inside the request.
  password.assign(password.size(), u'\0');
  TReply answer = CRemoteExchange::View(reply);
  // Requires the four bytes at offsets 36 to 39, which carry the base identifier, before they are
  // read.
  if (!sent || !answer.IsAccepted(remote::kOpenDatabase) || !answer.Holds(36, 4)) return false;
  SetBaseID(uint16_t(answer.U32(36)));
  return true;
}

// The table is parsed into a local vector first, so an unreadable reply leaves the startup record
// as it was. A count of 3 then fills entries 0, 1 and 2.
bool CRemoteDatabase::TakeClassTable(const TReply& reply) {
  uint16_t count = 0;
  std::vector<CObjectID> table;
  if (!reply.ReadClassTable(count, table)) return false;
  m_Startup.SetClassUsed(count);
  for (uint16_t i = 0; i < count; ++i) m_Startup.SetClassEntry(i, table[i]);
  return true;
}

uint16_t CRemoteDatabase::RegisterClassID(const CObjectID& classObjectID) {
  CAnyMemoryBuffer reply;
  if (!Request(remote::BuildRegisterClass(classObjectID, m_BaseID), reply)) return 0;
  TReply answer = CRemoteExchange::View(reply);
  if (!answer.IsAccepted(remote::kRegisterClass) || !answer.Holds(48, 4)) return 0;
  uint16_t index = uint16_t(answer.U32(48));
  // The index is returned only if the table sent with it was taken too, so a caller never gets an
  // index the startup record does not know; 0 means failure.
  return TakeClassTable(answer) ? index : 0;
}

void CRemoteDatabase::SetClassID(uint16_t index, const CObjectID& classObjectID) {
  CAnyMemoryBuffer reply;
  if (!Request(remote::BuildSetClass(classObjectID, m_BaseID, index), reply)) return;
  TReply answer = CRemoteExchange::View(reply);
  if (answer.IsAccepted(remote::kSetClass)) TakeClassTable(answer);
}

void CRemoteDatabase::UnregisterClassID(uint16_t index) {
  // Entry 0 is never given out, and no index beyond the table can be taken back.
  if (index == 0 || index > kMaxClassIndex) return;
  CAnyMemoryBuffer reply;
  if (!Request(remote::BuildRemoveClass(index, m_BaseID), reply)) return;
  if (!CRemoteExchange::View(reply).IsAccepted(remote::kRemoveClass)) return;
  CObjectID entry;
  // Free entries form a chain through their block identifiers. If the first free entry is 5 and
  // index 9 is removed, entry 9 points to 5 and 9 becomes the first. The old head must be read
  // before it is replaced.
  entry.SetBlockID(m_Startup.GetClassFree());
  m_Startup.SetClassEntry(index, entry);
  m_Startup.SetClassFree(index);
  m_Startup.SetClassUsed(uint16_t(m_Startup.GetClassUsed() - 1));
}

bool CRemoteDatabase::DoUnlockObject(CAnyObject* object, bool deferred) {
  CRemoteServer* server = GetServer();
  if (!object || !server) return false;
  // A deferred unlock is only queued on the server object, so true here does not mean the object
  // is unlocked yet; DoFlushUnlocks sends the queue.
  if (deferred) {
    server->AppendPendingUnlock(*object->GetObjectID());
    return true;
  }
  CAnyMemoryBuffer reply;
  return Request(remote::BuildUnlockObjects({*object->GetObjectID()}), reply) &&
         CRemoteExchange::View(reply).IsAccepted(remote::kUnlockObjects);
}

bool CRemoteDatabase::DoFlushUnlocks() {
  CRemoteServer* server = GetServer();
  return server && server->FlushUnlocks();
}

void CRemoteDatabase::SetModified(bool value) {
  // Only a real change passes, so the server object is told of changes once per switch from false
  // to true. Switching back to false does not clear its mark.
  if (value == m_IsModified) return;
  CDatabaseProxy::SetModified(value);
  if (value)
    if (CRemoteServer* server = GetServer()) server->SetHasChanges(true);
}

bool CRemoteDatabase::DoLockPage(TPage* page) {
  if (!page) return false;
  // The flag stands for a lock already held; it saves a request and keeps the page from being
  // listed twice.
  if (page->HasFlags(kPageLockedInMemory)) return true;
  CAnyMemoryBuffer reply;
  if (!Request(remote::BuildLockPage(page->GetPageNumber(), m_BaseID), reply)) return false;
  if (!CRemoteExchange::View(reply).IsAccepted(remote::kLockPage)) return false;
  page->AddFlags(kPageLockedInMemory);
  // The server cannot be null here, because Request fails without one.
  GetServer()->AppendPage(MakePageKey(page->GetPageNumber(), m_BaseID));
  return true;
}

// Replaces the caller's current page when page is given, otherwise the shared m_FreePage. If no
// page is granted, that pointer stays as it was.
void CRemoteDatabase::DoLockFreePage(TPage** page, uint32_t size, uint16_t) {
  CRemoteServer* server = GetServer();
  if (!server) return;
  TPage* current = page ? *page : m_FreePage;
  bool modified = current && current->HasFlags(kPageModified);
  // Caps the size at what the message field can hold: 70000 becomes 65535, where a bare cast would
  // wrap it to 4464.
  uint16_t needed = uint16_t(size > 0xFFFF ? 0xFFFF : size);
  TMessage request =
      remote::BuildTakeFreePage(current ? current->GetPageNumber() : remote::kNoCurrentPage, needed, m_BaseID, modified);
  // An unchanged current page goes back before the server is asked for another.
  if (current && !modified) {
    // Flag and list entry go together, as DoLockPage sets them together. A modified page keeps
    // both.
    current->RemoveFlags(kPageLockedInMemory);
    server->RemovePage(MakePageKey(current->GetPageNumber(), m_BaseID));
  }
  CAnyMemoryBuffer reply;
  if (!server->Exchange(request, reply)) return;
  TReply answer = CRemoteExchange::View(reply);
  // A page of another database is never taken as this one's free page.
  if (!answer.IsAccepted(remote::kTakeFreePage) || !answer.Holds(50, 2) || answer.U16(50) != m_BaseID) return;
  // Has to happen before the granted page is fetched: the page may be new, and ReadPage refuses a
  // number above the last page.
  m_Startup.SetLastPage(answer.U32(40));
  m_Startup.SetStoredLastPage(answer.U32(44));
  CPageCache* cache = GetProcessPageCache();
  TPage* granted = cache ? cache->GetPage(answer.U16(36), m_BaseID) : nullptr;
  if (!granted) return;
  // A page that already carries the flag is not appended to the server's list again.
  if (!granted->HasFlags(kPageLockedInMemory)) {
    granted->AddFlags(kPageLockedInMemory);
    server->AppendPage(MakePageKey(answer.U16(36), m_BaseID));
  }
  if (page)
    *page = granted;
  else
    m_FreePage = granted;
}

void CRemoteDatabase::ReadPage(uint16_t pageNumber, TPage* frame) {
  // The last page itself is still readable: with last page 7, page 7 passes and page 8 raises the
  // exception.
  if (pageNumber > uint16_t(m_Startup.GetLastPage())) {
    CClient::RaiseException(this, u"internal.CCacheL2.GetPage.bad_objectid",
                            u"Попытка чтения/записи объекта по испорченному объектному идентификатору");
    return;
  }
  if (!frame) return;
  CAnyMemoryBuffer reply;
  if (!Request(remote::BuildReadPage(m_BaseID, pageNumber), reply)) return;
  TReply answer = CRemoteExchange::View(reply);
  // The reply must hold a whole page before copying starts, so the frame is either replaced
  // completely or left untouched.
  if (!answer.IsAccepted(remote::kReadPage) || !answer.Holds(remote::kPageReplyAt, kPageSize)) return;
  const uint8_t* bytes = answer.GetData() + remote::kPageReplyAt;
  std::copy(bytes, bytes + kPageSize, frame->m_Bytes);
}

// Returns 0 on failure. The object, if given, gets an identifier reserved on the new page only
// after the last page has been updated.
uint16_t CRemoteDatabase::NewPage(CAnyObject* object) {
  CAnyMemoryBuffer reply;
  if (!Request(remote::BuildNewPage(m_BaseID), reply)) return 0;
  TReply answer = CRemoteExchange::View(reply);
  if (!answer.IsAccepted(remote::kNewPage) || !answer.Holds(44, 4)) return 0;
  m_Startup.SetLastPage(answer.U32(40));
  m_Startup.SetStoredLastPage(answer.U32(44));
  uint16_t page = uint16_t(answer.U32(36));
  if (object) object->ReserveObjectID(page, m_BaseID);
  return page;
}

TLockObject CRemoteDatabase::MakeLockRecord(CAnyObject* object) {
  TLockObject record;
  record.m_ObjectID = *object->GetObjectID();
  const CObjectID& id = record.m_ObjectID;
  CPageCache* cache = GetProcessPageCache();
  // The block number indexes the header array below, so this bound keeps the read inside it. A
  // record without a version is still returned and sent.
  if (!cache || id.GetBlockID() >= kSlotCount) return record;
  try {
    TPage* page = cache->GetPage(id.GetPageID(), id.GetBaseID());
    // For block 2 the version is read at kSlotArea + 2 * kSlotSize + 14.
    if (page) record.m_Version = LoadU16(page->m_Bytes + kSlotArea + kSlotSize * id.GetBlockID() + kBlockVersionAt);
  } catch (...) {
    // A page that cannot be read has no version to lock with: the server decides.
  }
  return record;
}

bool CRemoteDatabase::LockObject(CAnyObject* object) {
  if (!object) return false;
  CAnyMemoryBuffer reply;
  if (!Request(remote::BuildLockObjects({MakeLockRecord(object)}), reply)) return false;
  if (!CRemoteExchange::View(reply).IsAccepted(remote::kLockObjects)) return false;
  m_IsModified = true;
  return true;
}

uint32_t CRemoteDatabase::LockObjects(CAnyCollection* objects) {
  constexpr uint32_t kRefusedWithoutReason = 1;
  std::vector<TLockObject> records;
  uint32_t count = objects ? objects->GetCount() : 0;
  for (uint32_t i = 0; i < count; ++i) {
    CAnyObject* object = objects->DoGetInstance(i);
    // Objects of other databases are left out of the request without making the call fail.
    if (object && object->GetObjectID()->GetBaseID() == m_BaseID) records.push_back(MakeLockRecord(object));
  }
  CAnyMemoryBuffer reply;
  if (!Request(remote::BuildLockObjects(records), reply)) return kRefusedWithoutReason;
  TReply answer = CRemoteExchange::View(reply);
  if (answer.IsAccepted(remote::kLockObjects)) {
    m_IsModified = true;
    return 0;
  }
  // A refusal must never read as success, whatever the server put there.
  uint32_t reason = answer.Holds(36, 4) ? answer.U32(36) : 0;
  // A result of 0 is reserved for success, so a refusal carrying 0 returns 1, while a reason of 7
  // is passed on as 7.
  return reason ? reason : kRefusedWithoutReason;
}

uint32_t CRemoteDatabase::UnlockObjects(CAnyCollection* objects) {
  std::vector<CObjectID> ids;
  uint32_t count = objects ? objects->GetCount() : 0;
  for (uint32_t i = 0; i < count; ++i)
    if (CAnyObject* object = objects->DoGetInstance(i)) ids.push_back(*object->GetObjectID());
  CAnyMemoryBuffer reply;
  Request(remote::BuildUnlockObjects(ids), reply);
  return 0;
}

}  // namespace gnx
