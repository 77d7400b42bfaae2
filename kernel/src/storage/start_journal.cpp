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
#include "platform/utf16.h"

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
  if (m_Refused.count(Units(path))) return;
  PutBackLeftJournal(path);
  if (!m_Open || m_Written) return;
  m_Path = Units(path);
  m_JournalPath = StartJournalPath(path);
  m_Found.m_Existed = FileExists(m_Path);
  // Before anything opens or makes the file: a file the start makes goes again should
  // the start be cut off at any point after this.
  if (!m_Found.m_Existed) WriteJournal();
}

void CStartJournal::PutBackLeftJournal(const CString& path) {
  const std::string journalPath = StartJournalPath(path);
  TStartJournal left;
  if (!ReadStartJournal(journalPath, left)) {
    // A journal's write cut off before its rename: the file holds nothing it covers.
    if (FileExists(platform::FromUtf8(journalPath + ".new")) && !DeleteStartJournal(journalPath))
      CClient::RaiseException(nullptr, kWriteKey, u"%S", u"a start journal's unfinished write cannot be deleted");
    return;
  }
  // A file moved away since (to begin anew) leaves nothing to put back.
  if (!left.m_Existed || FileExists(Units(path))) PutBackFile(path, left);
  // Left, it would undo this start and whatever follows at the next open.
  if (!DeleteStartJournal(journalPath))
    CClient::RaiseException(nullptr, kWriteKey, u"%S", u"the start journal cannot be deleted once applied");
  Log(u"The system database " + Units(path) + u" was put back as a start that was cut off found it");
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
  TFormerFile& former = m_Found.m_Former;
  if (former.m_Size > 0) {
    TStartup record;
    record.CopyFromPage(*former.m_Pages.at(0));
    for (const TPage* frame : modified) {
      const uint16_t n = frame->GetPageNumber();
      if (n != 0 && n <= record.GetStoredLastPage() && !former.m_Pages.count(n)) KeepImage(files, n);
    }
  }
  // An empty or absent file needs its journal once: every page written is new.
  if (m_JournalBehind || !m_Journaled) WriteJournal();
  return true;
}

void CStartJournal::WriteJournal() {
  WriteStartJournal(m_JournalPath, m_Found);
  m_Journaled = true;
  m_JournalBehind = false;
}

// The file as the start found it, before its first write: the length, page 0, and the
// bytes beyond the stored pages, which the restore's cut would drop.
void CStartJournal::KeepFirstImages(IDatabaseFiles& files) {
  TFormerFile& former = m_Found.m_Former;
  const int64_t size = files.GetSize(kDatabase);
  // Taken for an empty file, an unmeasured one would be cut to nothing by a refusal.
  if (size < 0) CClient::RaiseException(nullptr, kWriteKey, u"%S", u"the file's length cannot be had");
  // The tail is held in memory, and its offsets are the interface's 32 bits: no file
  // the format cannot address gets that far.
  if (uint64_t(size) > kMaxFileSize)
    CClient::RaiseException(nullptr, kWriteKey, u"%S", u"the file is longer than page numbers address");
  // A file the start made (absent when watched) is deleted, whatever it holds now.
  if (!m_Found.m_Existed) return;
  former.m_Size = uint64_t(size);
  if (former.m_Size == 0) return;
  KeepImage(files, 0);
  TStartup record;
  record.CopyFromPage(*former.m_Pages.at(0));
  const uint64_t stored = uint64_t(record.GetStoredLastPage() + 1) * kPageSize;
  if (former.m_Size <= stored) return;
  former.m_Tail.resize(former.m_Size - stored);
  if (!ReadBytes(files, stored, former.m_Tail.size(), former.m_Tail.data()))
    CClient::RaiseException(nullptr, kWriteKey, u"%S", u"the bytes beyond the stored pages cannot be kept");
}

void CStartJournal::KeepImage(IDatabaseFiles& files, uint16_t n) {
  TFormerFile& former = m_Found.m_Former;
  auto image = std::make_unique<TPage>();
  std::memset(image->m_Bytes, 0, kPageSize);
  const uint64_t at = uint64_t(n) * kPageSize;
  // A stored page the file does not reach is a hole of the file: its image stays zero,
  // and the put-back's copy keeps it as a hole record.
  const uint64_t count = at < former.m_Size ? std::min<uint64_t>(kPageSize, former.m_Size - at) : 0;
  if (!ReadBytes(files, at, count, image->m_Bytes))
    CClient::RaiseException(nullptr, kWriteKey, u"%S (page %u)", u"a page to keep for the start cannot be read",
                            uint32_t(n));
  former.m_Pages[n] = std::move(image);
  m_JournalBehind = true;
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
  const bool made = !m_Found.m_Existed && !m_Path.empty() && FileExists(m_Path);
  bool undone = true;
  try {
    if (m_Written || made) PutBackFile(CString(m_Path.c_str()), m_Found);
    // Left after the put-back, the journal would only put back the same again.
    if (m_Journaled) DeleteStartJournal(m_JournalPath);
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

void CStartJournal::Forget() {
  std::lock_guard<std::mutex> guard(m_Lock);
  m_Open = false;
  if (m_Journaled && !DeleteStartJournal(m_JournalPath)) {
    // The writes that follow would be undone with the start's at the next open, the
    // file left a mix of both: none follows, and the next open puts back what the
    // start found.
    Log(u"The start journal beside the system database " + m_Path +
        u" cannot be deleted: nothing more is written into the database");
    m_Refused.insert(m_Path);
  }
  Clear();
}

void CStartJournal::Clear() {
  m_Written = false;
  m_Journaled = false;
  m_JournalBehind = false;
  m_Found = TStartJournal();
  m_Path.clear();
  m_JournalPath.clear();
}

}  // namespace gnx::internal
