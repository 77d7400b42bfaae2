#include "gnx/local_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cartridges/file_path.h"
#include "gnx/backup_copy.h"
#include "gnx/client.h"
#include "gnx/database_directory.h"
#include "gnx/database_files.h"
#include "gnx/database_refusal.h"
#include "gnx/file_protocol.h"
#include "gnx/kernel_state.h"
#include "gnx/little_endian.h"
#include "gnx/lock.h"
#include "gnx/page_cache.h"
#include "gnx/reference_cache.h"
#include "gnx/server.h"
#include "gnx/stream.h"
#include "storage/free_page_chain.h"
#include "storage/start_journal.h"

namespace gnx {
namespace {

constexpr const char16_t* kOpenKey = u"internal.gnx.CLocalDatabase.OpenStorage";
constexpr const char16_t* kConnectKey = u"internal.gnx.CLocalDatabase.Connect";
constexpr const char16_t* kReadKey = u"internal.gnx.CLocalDatabase.ReadPage";
constexpr const char16_t* kBadPageKey = u"internal.CCacheL2.GetPage.bad_objectid";
constexpr const char16_t* kUnlockKey = u"internal.gnx.CLocalDatabase.DoUnlockFreePage";
constexpr const char16_t* kNewPageKey = u"internal.gnx.CLocalDatabase.NewPage";
constexpr const char16_t* kClassKey = u"internal.gnx.CLocalDatabase.RegisterClassID";
constexpr uint32_t kNoSystemDatabase = 5005;
// A page whose room cannot take an object this small leaves the free-page chain.
constexpr uint32_t kSmallObject = 80;

// Block header fields of a free block (the object store's layout).
constexpr uint32_t kBlockSizeAt = 0;
constexpr uint32_t kBlockCapacityAt = 4;
constexpr uint32_t kBlockNextAt = 10;

std::u16string Units(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

[[noreturn]] void Fail(const CAnyObject* sender, const char16_t* key, const char16_t* what, uint32_t page) {
  CClient::RaiseException(sender, key, u"%S (page %u)", what, page);
  std::abort();  // not reached: internal errors throw
}

uint8_t* BlockAt(TPage& page, int32_t block) { return page.m_Bytes + kPageHeaderSize + kSlotSize * uint32_t(block); }

// First fit along the page's free list; the walk stops at a link that does not lead
// onwards (the list ascends), so a damaged page ends it.
bool HasFreeBlock(TPage& page, uint32_t size) {
  int32_t previous = -1;
  for (int32_t block = page.GetFirstFreeBlock(); block > previous && block < int32_t(kSlotCount);) {
    const uint8_t* header = BlockAt(page, block);
    if (LoadU32(header + kBlockSizeAt) >= size) return true;
    previous = block;
    block = int16_t(LoadU16(header + kBlockNextAt));
  }
  return false;
}

// The objects the database file holds: the object counts of its pages' headers, read
// header by header (a few bytes a page) rather than the pages themselves.
uint32_t StoredObjectCount(IDatabaseFiles& files) {
  const int64_t size = files.GetSize(IDatabaseFiles::kDatabase);
  const uint32_t pages = size > 0 ? static_cast<uint32_t>(std::min<int64_t>(size / kPageSize, UINT16_MAX)) : 0;
  uint64_t count = 0;
  for (uint32_t page = 1; page < pages; ++page) {
    uint8_t bytes[2];
    if (!files.Read(IDatabaseFiles::kDatabase, page * kPageSize + TPage::kObjectCountAt, 2, bytes)) break;
    count += LoadU16(bytes);
  }
  return static_cast<uint32_t>(std::min<uint64_t>(count, UINT32_MAX));
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

CPageCache& Cache(const CAnyObject* sender) {
  CPageCache* cache = GetProcessPageCache();
  if (!cache) Fail(sender, kConnectKey, u"the process has no page cache", 0);
  return *cache;
}

}  // namespace

CLocalDatabase::CLocalDatabase()
    : m_IsTemporary(false), m_IsPathRelative(false), m_MadeFile(false), m_MadeFolder(false) {}

CLocalDatabase::~CLocalDatabase() {
  auto* file = dynamic_cast<CFileProtocol*>(m_Protocol.DoGetInstance());
  if (m_IsTemporary && file && file->IsConnected()) {
    file->Disconnect();
    std::string path = internal::FilePath(Units(GetFilePath()));
    if (m_MadeFile && !path.empty()) {
      ::unlink(path.c_str());
      ::unlink(internal::FilePath(Units(BackupCopyPath(GetFilePath()))).c_str());
    }
    size_t slash = path.rfind('/');
    // rmdir removes only an empty folder: nothing else in it is ever deleted.
    if (m_MadeFolder && slash != std::string::npos && slash > 0) ::rmdir(path.substr(0, slash).c_str());
  }
  m_Protocol.Remove();
}

bool CLocalDatabase::ObjectToBuffer(CStream* stream) {
  m_Path.ObjectToBuffer(stream);
  stream->WriteU8(m_IsPathRelative ? 1 : 0);
  return CDatabaseProxy::ObjectToBuffer(stream);
}

bool CLocalDatabase::ObjectFromBuffer(CStream* stream) {
  uint8_t relative = 0;
  if (!m_Path.ObjectFromBuffer(stream) || !stream->ReadU8(relative)) return false;
  m_IsPathRelative = relative != 0;
  return CDatabaseProxy::ObjectFromBuffer(stream);
}

uint32_t CLocalDatabase::GetPreferredSize() { return CDatabaseProxy::GetPreferredSize() + m_Path.GetPreferredSize() + 1; }

void CLocalDatabase::SetDirectory(const CString& path, bool relative) {
  m_Path.SetBuffer(path);
  m_IsPathRelative = relative;
}

void CLocalDatabase::MarkMadeForIt(bool file, bool folder) {
  m_MadeFile = m_MadeFile || file;
  m_MadeFolder = m_MadeFolder || folder;
}

// Names are written with '/' here; a folder stored with '\' separators means the same.
CString CLocalDatabase::GetFilePath() {
  std::u16string folder = Units(GetDatabaseFolder());
  std::u16string path = Units(m_Path);
  for (char16_t& c : path)
    if (c == u'\\') c = u'/';
  if (path.empty()) {
    path = folder;
  } else if (m_IsPathRelative) {
    if (!folder.empty() && folder.back() != u'/') folder += u'/';
    path = folder + (path.front() == u'/' ? path.substr(1) : path);
  }
  if (!path.empty() && path.back() != u'/') path += u'/';
  path += Units(m_StorageName);
  path += u".gnx";
  return CString(path.c_str());
}

CAnyProtocol* CLocalDatabase::OpenStorage() {
  if (!m_Protocol.IsExist()) {
    CString path = GetFilePath();
    bool existed = FileExists(internal::FilePath(Units(path)));
    auto* file = new CFileProtocol;
    file->SetPropertyValue(0, &path);
    m_Protocol = file;
    if (file->Connect() && !existed) m_MadeFile = true;
  }
  return static_cast<CAnyProtocol*>(m_Protocol.DoGetInstance());
}

CFileProtocol& CLocalDatabase::File() {
  auto* file = dynamic_cast<CFileProtocol*>(OpenStorage());
  if (!file) Fail(this, kOpenKey, u"the database has no file protocol", 0);
  if (!file->IsConnected() && !file->Connect()) Fail(this, kOpenKey, u"the database file cannot be opened", 0);
  return *file;
}

bool CLocalDatabase::Connect() {
  if (m_IsConnected) return false;
  CPageCache& cache = Cache(this);
  CLock cacheLock(cache.GetLock());
  CLock lock(m_Lock);
  CFileProtocol& file = File();
  if (m_BaseID == 0 && g_KernelState) g_KernelState->m_SystemDBProxy.DoSetInstance(this);
  // Whoever made the proxy, a file whose write was cut off goes back first.
  CDatabaseFiles files(file);
  bool restored = false;
  try {
    restored = RestoreDatabase(files, m_BaseID);
  } catch (...) {
    internal::NoteDatabaseRefusal(m_BaseID, TRefusalKind::kDamaged);
    throw;
  }
  if (restored) {
    cache.DropDatabase(m_BaseID);
  } else {
    m_LeftoverCopyUnchecked = true;
  }

  m_IsConnected = true;  // so that reading page 0 does not connect again
  m_IsDetached = false;
  TPage* page0 = nullptr;
  try {
    page0 = cache.GetPage(0, m_BaseID);
  } catch (...) {
    m_IsConnected = false;
    throw;
  }
  m_IsConnected = false;
  if (!page0) Fail(this, kConnectKey, u"no proxy of the base id reaches the page cache", 0);
  page0->AddFlags(kPageLockedInMemory);
  if (m_BaseID == 0 && g_KernelState) {
    g_KernelState->m_ActiveDBProxy.DoSetInstance(this);
    TStartup record;
    record.CopyFromPage(*page0);
    g_KernelState->m_ClassesByIndex.Resize(uint32_t(record.GetClassUsed()) + 1);
  }
  IncPtrCount();  // the connection pins the proxy; Disconnect lets it go
  m_Startup.CopyFromPage(*page0);
  // The objects about to be read get their room in the instance table at once.
  GetReferenceCache()->ReserveInstances(StoredObjectCount(files));
  if (m_BaseID != 0) {
    m_IsConnected = true;
    return true;
  }
  // The system database: its server object must be there; the server's side loads it
  // with the database object.
  if (!m_Startup.GetServerRef().IsExist()) {
    DecPtrCount();
    internal::NoteDatabaseRefusal(m_BaseID, TRefusalKind::kDamaged);
    CClient::RaiseException(this, kNoSystemDatabase, u"%S",
                            u"internal.CLocalDatabase::Connect - не знайдена системна база даних");
    return false;
  }
  m_IsConnected = true;
  ConnectSystemServer(*this);
  DeleteLeftoverCopy();
  return true;
}

void CLocalDatabase::DeleteLeftoverCopy() {
  if (!m_LeftoverCopyUnchecked.load()) return;
  // The write-behind makes and deletes the copy under these locks.
  CLock cacheLock(Cache(this).GetLock());
  CLock lock(m_Lock);
  if (!m_IsConnected || !m_LeftoverCopyUnchecked.exchange(false)) return;
  gnx::DeleteLeftoverCopy(File());
}

// The connection ends with the file: a proxy that still said connected would neither
// connect again nor be skipped by the write-behind, and would read a closed file.
bool CLocalDatabase::Disconnect() {
  if (auto* protocol = static_cast<CAnyProtocol*>(m_Protocol.DoGetInstance())) protocol->Disconnect();
  if (!m_IsConnected) return false;
  m_IsConnected = false;
  if (GetPtrCount() > 0) DecPtrCount();
  return false;
}

uint16_t CLocalDatabase::RegisterClassID(const CObjectID& classObjectID) {
  uint16_t index = m_Startup.GetClassFree();
  if (index != 0 && index <= kMaxClassIndex) {
    m_Startup.SetClassFree(m_Startup.GetClassEntry(index).GetBlockID());
  } else {
    index = uint16_t(m_Startup.GetClassUsed() + 1);
    if (m_Startup.GetClassUsed() >= kMaxClassIndex)
      CClient::RaiseException(this, kClassKey, u"%S", u"the class table is full (4,095 entries)");
  }
  m_Startup.SetClassEntry(index, classObjectID);
  m_Startup.SetClassUsed(uint16_t(m_Startup.GetClassUsed() + 1));
  // The table lives in page 0's record: the write-behind writes it with the database.
  SetModified(true);
  return index;
}

// A live entry names a class object, whose page is never 0; a free entry is zero but
// for its link to the next free one. An entry the kernel's class list kept empty (a
// place for a class the writing build lacked) is zero too, but counted as used and on
// no free chain: it may be filled.
namespace {
bool IsKeptClassEntry(const TStartup& record, uint16_t index) {
  uint32_t free = 0;
  for (uint16_t n = record.GetClassFree(); n != 0 && n <= kMaxClassIndex && free <= kMaxClassIndex;
       n = record.GetClassEntry(n).GetBlockID(), ++free)
    if (n == index) return false;
  return index <= uint32_t(record.GetClassUsed()) + free;
}
}  // namespace

void CLocalDatabase::SetClassID(uint16_t index, const CObjectID& classObjectID) {
  if (index == 0 || index > kMaxClassIndex) return;
  bool empty = m_Startup.GetClassEntry(index).GetPageID() == 0;
  if (empty && (classObjectID.GetPageID() == 0 || !IsKeptClassEntry(m_Startup, index))) return;
  const CObjectID entry = m_Startup.GetClassEntry(index);
  if (entry.IsEqual(classObjectID) && entry.GetFlags() == classObjectID.GetFlags()) return;
  m_Startup.SetClassEntry(index, classObjectID);
  SetModified(true);
}

void CLocalDatabase::UnregisterClassID(uint16_t index) {
  if (index == 0 || index > kMaxClassIndex || m_Startup.GetClassEntry(index).GetPageID() == 0) return;
  CObjectID entry;
  entry.SetBlockID(m_Startup.GetClassFree());
  m_Startup.SetClassEntry(index, entry);
  m_Startup.SetClassFree(index);
  if (m_Startup.GetClassUsed() > 0) m_Startup.SetClassUsed(uint16_t(m_Startup.GetClassUsed() - 1));
  SetModified(true);
}

// The write-behind asks the process's server whether any database was marked.
void CLocalDatabase::SetModified(bool value) {
  if (value == m_IsModified) return;
  m_IsModified = value;
  if (!value || !g_KernelState) return;
  if (CServer* server = g_KernelState->GetServer()) server->MarkDatabaseModified();
}

bool CLocalDatabase::DoLockPage(TPage* page) {
  if (page->GetFirstFreeBlock() >= 0) return true;  // already in the chain
  // A cluster page's next-page field links its cluster: the room freed in it stays with
  // the cluster, which looks for room along that link, and the field is not rewritten.
  if (page->HasFlags(kPageCluster)) return true;
  CPageCache& cache = Cache(this);
  uint16_t number = page->GetPageNumber();
  uint32_t last = m_Startup.GetLastPage();
  TPage* passed = nullptr;
  uint16_t n = m_Startup.GetFreePage();
  for (uint32_t steps = 0; n != 0 && n > number; ++steps) {
    if (n > last || steps > last) Fail(this, kUnlockKey, u"the free-page chain leaves the database", n);
    passed = cache.GetPage(n, m_BaseID);
    if (!passed) Fail(this, kUnlockKey, u"a page of the free-page chain cannot be had", n);
    n = passed->GetNextPage();
  }
  if (n == number) return true;
  page->SetNextPage(n);
  page->AddFlags(kPageModified);
  if (passed) {
    passed->SetNextPage(number);
    passed->AddFlags(kPageModified);
  } else {
    m_Startup.SetFreePage(number);
  }
  return true;
}

void CLocalDatabase::DoLockFreePage(TPage** page, uint32_t size, uint16_t skipPage) {
  CPageCache& cache = Cache(this);
  CLock cacheLock(cache.GetLock());
  CLock lock(m_Lock);
  TPage** slot = page ? page : &m_FreePage;
  TPage* current = *slot;
  uint32_t last = m_Startup.GetLastPage();
  // The chain page before the next one walked; null stands for the chain's head.
  TPage* before = nullptr;
  uint16_t n = m_Startup.GetFreePage();
  if (current) {
    n = current->GetNextPage();
    if (size < kSmallObject) {
      // The current page was too full for a small object: it leaves the chain, and
      // its predecessor becomes the predecessor of the first page walked.
      uint16_t walk = m_Startup.GetFreePage();
      for (uint32_t steps = 0; walk != current->GetPageNumber(); ++steps) {
        if (walk == 0 || walk > last || steps > last) internal::RaisePageNotInChain(kUnlockKey);
        before = cache.GetPage(walk, m_BaseID);
        if (!before) internal::RaisePageNotInChain(kUnlockKey);
        walk = before->GetNextPage();
      }
      TPage* leaving = current;
      DoUnlockFreePage(&leaving);
    } else {
      current->RemoveFlags(kPageLockedInMemory);
      before = current;
    }
  }
  for (uint32_t steps = 0; n != 0; ++steps) {
    if (n > last || steps > last) Fail(this, kUnlockKey, u"the free-page chain leaves the database", n);
    TPage* candidate = cache.GetPage(n, m_BaseID);
    if (!candidate) Fail(this, kUnlockKey, u"a page of the free-page chain cannot be had", n);
    if (n != skipPage && !candidate->HasFlags(kPageLockedInMemory)) {
      if (HasFreeBlock(*candidate, size)) {
        candidate->AddFlags(kPageLockedInMemory);
        *slot = candidate;
        return;
      }
      if (size < kSmallObject) {
        // Too full for the smallest objects: it leaves the chain for good.
        if (before) {
          before->SetNextPage(candidate->GetNextPage());
          before->AddFlags(kPageModified);
        } else {
          m_Startup.SetFreePage(candidate->GetNextPage());
        }
        candidate->SetNextPage(0);
        candidate->SetFirstFreeBlock(kNoFreeBlock);
        candidate->AddFlags(kPageModified);
        n = candidate->GetNextPage();
        continue;
      }
    }
    before = candidate;
    n = candidate->GetNextPage();
  }

  // No page with room: a new one at the head of the chain.
  if (last >= kMaxPageNumber) Fail(this, kNewPageKey, u"the database has no page numbers left", last);
  uint16_t number = uint16_t(last + 1);
  m_Startup.SetLastPage(number);
  TPage* fresh = cache.GetPage(number, m_BaseID);
  if (!fresh) Fail(this, kNewPageKey, u"the new page cannot be had", number);
  std::memset(fresh->m_Bytes, 0, kPageSize);
  fresh->SetPageNumber(number);
  fresh->SetBaseID(m_BaseID);
  fresh->SetNextPage(m_Startup.GetFreePage());
  fresh->SetFirstFreeBlock(0);
  uint8_t* block = BlockAt(*fresh, 0);
  StoreU32(block + kBlockSizeAt, kFreshFreeBlockSize);
  StoreU16(block + kBlockCapacityAt, kFreshFreeBlockSize);
  StoreU16(block + kBlockNextAt, uint16_t(kNoFreeBlock));
  fresh->AddFlags(kPageModified | kPageLockedInMemory);
  m_Startup.SetFreePage(number);
  *slot = fresh;
}

void CLocalDatabase::DoUnlockFreePage(TPage** page) {
  CPageCache& cache = Cache(this);
  CLock cacheLock(cache.GetLock());
  CLock lock(m_Lock);
  TPage** slot = page ? page : &m_FreePage;
  if (!*slot) internal::RaisePageNotInChain(kUnlockKey);
  internal::UnlinkFreePage(cache, m_Startup, m_BaseID, *slot, kUnlockKey);
  *slot = nullptr;
}

void CLocalDatabase::ReadPage(uint16_t pageNumber, TPage* frame) {
  if (pageNumber == 0) {
    std::memset(frame->m_Bytes, 0, kPageSize);
  } else if (pageNumber > uint16_t(m_Startup.GetStoredLastPage())) {
    if (pageNumber > uint16_t(m_Startup.GetLastPage())) {
      // A file that holds nothing (a database the system database lists, made empty or
      // lost) is told apart from a damaged one. Before its record is read a proxy knows
      // no last page: the reference that led here is what is damaged, elsewhere.
      if (m_IsConnected) {
        const bool empty = CDatabaseFiles(File()).GetSize(IDatabaseFiles::kDatabase) == 0;
        internal::NoteDatabaseRefusal(m_BaseID, empty ? TRefusalKind::kEmpty : TRefusalKind::kDamaged);
      }
      CClient::RaiseException(this, kBadPageKey, u"%S (page %u of database %u beyond its last page %u)",
                              u"Попытка чтения/записи объекта по испорченному объектному идентификатору",
                              uint32_t(pageNumber), uint32_t(m_BaseID), uint32_t(m_Startup.GetLastPage()));
    }
    std::memset(frame->m_Bytes, 0, kPageSize);  // a page that exists only in memory
    return;
  }
  CFileProtocol& file = File();
  if (!file.Read(uint32_t(pageNumber) * kPageSize, kPageSize, frame->m_Bytes)) {
    // Page 0 of a database not yet written: the file is empty, the frame stays zero.
    if (pageNumber == 0 && CDatabaseFiles(file).GetSize(IDatabaseFiles::kDatabase) == 0) return;
    internal::NoteDatabaseRefusal(m_BaseID, TRefusalKind::kDamaged);
    Fail(this, kReadKey, u"the page cannot be read", pageNumber);
  }
  CheckReadPage(pageNumber, *frame);
}

// What the file gave is checked before anything of it is used.
void CLocalDatabase::CheckReadPage(uint16_t pageNumber, const TPage& frame) {
  const char16_t* fault = nullptr;
  if (pageNumber == 0) {
    fault = CheckPage(frame, {0, 0, kMaxPageNumber});
    if (!fault) {
      TStartup record;
      record.CopyFromPage(frame);
      int64_t size = CDatabaseFiles(File()).GetSize(IDatabaseFiles::kDatabase);
      fault = CheckStartup(record, size < 0 ? 0 : uint64_t(size));
    }
  } else {
    fault = CheckPage(frame, {pageNumber, m_BaseID, m_Startup.GetLastPage()});
  }
  if (!fault) return;
  internal::NoteDatabaseRefusal(m_BaseID, TRefusalKind::kDamaged);
  Fail(this, kReadKey, fault, pageNumber);
}

bool CLocalDatabase::WritePage(uint16_t pageNumber, TPage* frame) {
  return WriteDatabasePage(File(), m_Startup, pageNumber, *frame);
}

void CLocalDatabase::WriteDatabase(TPage& page0, const std::vector<TPage*>& modified) {
  CDatabaseFiles files(File());
  // A start keeps what it overwrites, so that its refusal can put it back; after that
  // refusal the kernel's objects no longer describe the file, and nothing reaches it.
  if (!internal::CStartJournal::Process().BeforeWrite(GetFilePath(), files, modified)) {
    for (TPage* frame : modified) frame->RemoveFlags(kPageModified);
    page0.RemoveFlags(kPageModified);
    return;
  }
  gnx::WriteDatabase(files, m_Startup, page0, modified);
}

}  // namespace gnx
