#include "storage/start_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "cartridges/file_path.h"
#include "gnx/client.h"
#include "gnx/database_directory.h"
#include "gnx/file_protocol.h"
#include "gnx/kernel_state.h"
#include "gnx/lock.h"
#include "gnx/page_cache.h"
#include "gnx/startup_record.h"
#include "gnxsys/exception.h"

namespace gnx::internal {
namespace {

constexpr const char16_t* kWriteKey = u"internal.gnx.CPageCache.WriteDatabase";
constexpr IDatabaseFiles::TFile kDatabase = IDatabaseFiles::kDatabase;

std::u16string Units(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

bool FileExists(const std::u16string& path) {
  struct stat info {};
  return ::stat(FilePath(path).c_str(), &info) == 0;
}

// The longest file the database format addresses: pages 0 to kMaxPageNumber. Every
// offset below it fits the 32 bits of the files' interface.
constexpr uint64_t kMaxFileSize = (uint64_t(kMaxPageNumber) + 1) * kPageSize;

// The bytes [at, at + count) of the file, read in pieces the files' interface takes;
// false for bytes beyond what the format addresses.
bool ReadBytes(IDatabaseFiles& files, uint64_t at, uint64_t count, uint8_t* into) {
  if (at > kMaxFileSize || count > kMaxFileSize - at) return false;
  while (count > 0) {
    const uint32_t piece = uint32_t(std::min<uint64_t>(count, kPageSize));
    if (!files.Read(kDatabase, uint32_t(at), piece, into)) return false;
    at += piece;
    into += piece;
    count -= piece;
  }
  return true;
}

void Log(const std::u16string& text) { gnxsys::CException::Debug((text + u"\r\n").c_str()); }

}  // namespace

CStartJournal& CStartJournal::Process() {
  static CStartJournal* journal = new CStartJournal;  // outlives every thread's last write
  return *journal;
}

void CStartJournal::Begin() {
  std::lock_guard<std::mutex> guard(m_Lock);
  // A refused start's kernel may still run: its objects still describe the state the
  // file no longer holds.
  if (!g_KernelState) m_Refused.clear();
  Clear();
  m_Open = true;
}

void CStartJournal::Watch(const CString& path) {
  std::lock_guard<std::mutex> guard(m_Lock);
  if (!m_Open || m_Written || m_Refused.count(Units(path))) return;
  m_Path = Units(path);
  m_Existed = FileExists(m_Path);
}

bool CStartJournal::BeforeWrite(const CString& path, IDatabaseFiles& files, const std::vector<TPage*>& modified) {
  std::lock_guard<std::mutex> guard(m_Lock);
  const std::u16string file = Units(path);
  if (m_Refused.count(file)) return false;
  if (!m_Open || file != m_Path) return true;
  if (!m_Written) {
    KeepFirstImages(files);
    m_Written = true;
  }
  if (m_Former.m_Size == 0) return true;  // an empty file: every page is new
  TStartup record;
  record.CopyFromPage(*m_Former.m_Pages.at(0));
  for (const TPage* frame : modified) {
    const uint16_t n = frame->GetPageNumber();
    if (n != 0 && n <= record.GetStoredLastPage() && !m_Former.m_Pages.count(n)) KeepImage(files, n);
  }
  return true;
}

// The file as the start found it, before its first write: the length, page 0, and the
// bytes beyond the stored pages, which the restore's cut would drop.
void CStartJournal::KeepFirstImages(IDatabaseFiles& files) {
  const int64_t size = files.GetSize(kDatabase);
  // Taken for an empty file, an unmeasured one would be cut to nothing by a refusal.
  if (size < 0) CClient::RaiseException(nullptr, kWriteKey, u"%S", u"the file's length cannot be had");
  // The tail is held in memory, and its offsets are the interface's 32 bits: no file
  // the format cannot address gets that far.
  if (uint64_t(size) > kMaxFileSize)
    CClient::RaiseException(nullptr, kWriteKey, u"%S", u"the file is longer than page numbers address");
  m_Former.m_Size = uint64_t(size);
  if (m_Former.m_Size == 0) return;
  KeepImage(files, 0);
  TStartup record;
  record.CopyFromPage(*m_Former.m_Pages.at(0));
  const uint64_t stored = uint64_t(record.GetStoredLastPage() + 1) * kPageSize;
  if (m_Former.m_Size <= stored) return;
  m_Former.m_Tail.resize(m_Former.m_Size - stored);
  if (!ReadBytes(files, stored, m_Former.m_Tail.size(), m_Former.m_Tail.data()))
    CClient::RaiseException(nullptr, kWriteKey, u"%S", u"the bytes beyond the stored pages cannot be kept");
}

void CStartJournal::KeepImage(IDatabaseFiles& files, uint16_t n) {
  auto image = std::make_unique<TPage>();
  std::memset(image->m_Bytes, 0, kPageSize);
  const uint64_t at = uint64_t(n) * kPageSize;
  // A stored page the file does not reach is a hole of the file: its image stays zero,
  // and the put-back's copy keeps it as a hole record.
  const uint64_t count = at < m_Former.m_Size ? std::min<uint64_t>(kPageSize, m_Former.m_Size - at) : 0;
  if (!ReadBytes(files, at, count, image->m_Bytes))
    CClient::RaiseException(nullptr, kWriteKey, u"%S (page %u)", u"a page to keep for the start cannot be read",
                            uint32_t(n));
  m_Former.m_Pages[n] = std::move(image);
}

bool CStartJournal::RollBack() {
  CPageCache* cache = GetProcessPageCache();
  if (!cache) return RollBackLocked();
  CLock cacheLock(cache->GetLock());
  return RollBackLocked();
}

bool CStartJournal::RollBackLocked() {
  std::lock_guard<std::mutex> guard(m_Lock);
  if (!m_Open) return true;
  m_Open = false;
  // Also when nothing is written yet: a commit handed off before the refusal would be.
  if (!m_Path.empty()) m_Refused.insert(m_Path);
  // Nothing written leaves nothing to put back; but a file that only the start's
  // opening made (the file protocol creates what it connects to) still goes.
  if (!m_Written && (m_Existed || m_Path.empty() || !FileExists(m_Path))) {
    Clear();
    return true;
  }
  bool undone = true;
  try {
    PutBack();
  } catch (const gnxsys::CException& e) {
    Log(u"The system database " + m_Path + u" was not put back as the refused start found it: " +
        (e.GetText() ? e.GetText() : u""));
    undone = false;
  } catch (...) {
    Log(u"The system database " + m_Path + u" was not put back as the refused start found it");
    undone = false;
  }
  Clear();
  return undone;
}

void CStartJournal::PutBack() {
  CFileProtocol file;
  CString name(m_Path.c_str());
  file.SetPropertyValue(0, &name);
  if (!file.Connect()) CClient::RaiseException(nullptr, kWriteKey, u"%S", u"the file cannot be opened");
  CDatabaseFiles files(file);
  if (m_Written) {
    TStartup record;
    if (m_Former.m_Size > 0) record.CopyFromPage(*m_Former.m_Pages.at(0));
    PutBackDatabase(files, record.GetBaseID(), m_Former);
  }
  // A file the start made goes with it, so that the next start makes it afresh; the
  // folder's sync keeps a power loss from bringing its name back.
  if (!m_Existed) {
    if (::unlink(FilePath(m_Path).c_str()) != 0)
      CClient::RaiseException(nullptr, kWriteKey, u"%S", u"the file the start made cannot be deleted");
    files.SyncFolder();
  }
  file.Disconnect();
}

void CStartJournal::Forget() {
  std::lock_guard<std::mutex> guard(m_Lock);
  m_Open = false;
  Clear();
}

void CStartJournal::Clear() {
  m_Written = false;
  m_Existed = false;
  m_Former = TFormerFile();
  m_Path.clear();
}

}  // namespace gnx::internal
