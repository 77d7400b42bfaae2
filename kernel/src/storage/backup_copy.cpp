#include "gnx/backup_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "gnx/client.h"
#include "gnxsys/file.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

constexpr const char16_t* kWriteKey = u"internal.gnx.CPageCache.WriteDatabase";
constexpr const char16_t* kRestoreKey = u"internal.gnx.CLocalDatabase.Restore";

TWriteStepHook g_StepHook = nullptr;

void Step(TWriteStep step, uint32_t index = 0) {
  if (g_StepHook) g_StepHook(step, index);
}

std::u16string Text(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

std::u16string FileNameOf(CFileProtocol& file) {
  auto* name = static_cast<CString*>(file.GetPropertyValue(0));
  return name ? Text(*name) : std::u16string();
}

// A rename or deletion is durable only once the folder holding the name is synced.
bool SyncFolderOf(const std::u16string& path) {
  size_t slash = path.rfind(u'/');
  std::string folder = slash == std::u16string::npos ? "." : platform::ToUtf8(path.substr(0, slash ? slash : 1));
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

std::unique_ptr<TPage> NewPage() {
  auto page = std::make_unique<TPage>();
  std::memset(page->m_Bytes, 0, kPageSize);
  return page;
}

bool IsZeroFrom(const TPage& page, uint32_t from) {
  return std::all_of(page.m_Bytes + from, page.m_Bytes + kPageSize, [](uint8_t b) { return b == 0; });
}

// A record standing for a page the file never held: zero but for the page number.
bool IsHoleRecord(const TPage& page) {
  return page.GetChecksum() == 0 && page.GetPageNumber() != 0 && IsZeroFrom(page, TPage::kPageNumberAt + 2);
}

bool ReadPage(CFileProtocol& file, uint32_t n, TPage& page) {
  return file.Read(n * kPageSize, kPageSize, page.m_Bytes);
}

[[noreturn]] void Fail(const char16_t* key, const char16_t* what, uint32_t page) {
  CClient::RaiseException(nullptr, key, u"%S (page %u)", what, page);
  std::abort();  // not reached: internal errors throw
}

// Step 1: the copy of page 0 and of the modified pages the file already holds.
uint32_t WriteCopy(CFileProtocol& file, const std::u16string& copyPath, const TStartup& record,
                   const std::vector<uint16_t>& pages) {
  gnxsys::CFile::Delete(copyPath.c_str());
  CFileProtocol copy;
  CString name(copyPath.c_str());
  copy.SetPropertyValue(0, &name);
  if (!copy.Connect()) Fail(kWriteKey, u"the copy cannot be made", 0);
  auto image = NewPage();
  uint32_t records = 0;
  auto append = [&](uint16_t n) {
    if (!ReadPage(file, n, *image)) Fail(kWriteKey, u"a page to copy cannot be read", n);
    if (n != 0 && IsZeroFrom(*image, 0)) image->SetPageNumber(n);  // a hole of the file
    if (!copy.Write(records * kPageSize, kPageSize, image->m_Bytes)) Fail(kWriteKey, u"the copy cannot be written", n);
    ++records;
  };
  append(0);
  for (uint16_t n : pages)
    if (n <= record.GetStoredLastPage()) append(n);
  if (!copy.Sync()) Fail(kWriteKey, u"the copy cannot be synced", 0);
  copy.Disconnect();
  if (!SyncFolderOf(copyPath)) Fail(kWriteKey, u"the copy's folder cannot be synced", 0);
  return records;
}

void WritePageZero(CFileProtocol& file, TStartup& record, TPage& page0) {
  record.CopyToPage(page0);
  if (!WriteDatabasePage(file, record, 0, page0)) Fail(kWriteKey, u"page 0 cannot be written", 0);
  if (!file.Sync()) Fail(kWriteKey, u"the database cannot be synced", 0);
}

}  // namespace

CString BackupCopyPath(const CString& databasePath) {
  std::u16string path = Text(databasePath);
  const std::u16string extension = u".gnx";
  if (path.size() >= extension.size() && path.compare(path.size() - extension.size(), extension.size(), extension) == 0)
    path.resize(path.size() - extension.size());
  path += u".bkp";
  return CString(path.c_str());
}

bool WriteDatabasePage(CFileProtocol& file, TStartup& record, uint16_t n, TPage& page) {
  page.RemoveFlags(kPageModified);
  StampPageChecksum(page);
  if (n > record.GetStoredLastPage()) record.SetStoredLastPage(n);
  return file.Write(uint32_t(n) * kPageSize, kPageSize, page.m_Bytes);
}

void SetWriteStepHook(TWriteStepHook hook) { g_StepHook = hook; }

void WriteDatabase(CFileProtocol& file, TStartup& record, TPage& page0, const std::vector<TPage*>& modified) {
  std::vector<TPage*> frames(modified);
  std::sort(frames.begin(), frames.end(),
            [](const TPage* a, const TPage* b) { return a->GetPageNumber() < b->GetPageNumber(); });
  std::vector<uint16_t> pages;
  for (TPage* frame : frames) {
    uint16_t n = frame->GetPageNumber();
    if (n == 0 || n > record.GetLastPage() || (!pages.empty() && pages.back() == n))
      Fail(kWriteKey, u"a modified page is outside the database", n);
    pages.push_back(n);
  }
  std::u16string copyPath = Text(BackupCopyPath(CString(FileNameOf(file).c_str())));

  record.SetBackupCount(WriteCopy(file, copyPath, record, pages));
  Step(TWriteStep::kCopyDurable);
  WritePageZero(file, record, page0);
  Step(TWriteStep::kAnnounced);
  for (uint32_t i = 0; i < frames.size(); ++i) {
    if (!WriteDatabasePage(file, record, pages[i], *frames[i])) Fail(kWriteKey, u"a page cannot be written", pages[i]);
    Step(TWriteStep::kPageWritten, i);
  }
  if (!file.Sync()) Fail(kWriteKey, u"the database cannot be synced", 0);
  Step(TWriteStep::kPagesDurable);
  record.SetBackupCount(0);
  record.SetStoredLastPage(record.GetLastPage());
  record.SetStoredFreePage(record.GetFreePage());
  WritePageZero(file, record, page0);
  Step(TWriteStep::kFinished);
  gnxsys::CFile::Delete(copyPath.c_str());
  SyncFolderOf(copyPath);  // the copy is harmless now: page 0 no longer announces it
  Step(TWriteStep::kCopyDeleted);
}

bool IsCopyAnnounced(CFileProtocol& file) {
  auto page0 = NewPage();
  if (!ReadPage(file, 0, *page0)) return false;
  TStartup record;
  record.CopyFromPage(*page0);
  return record.GetBackupCount() > 0;
}

bool RestoreDatabase(CFileProtocol& file, uint16_t baseID) {
  std::u16string copyPath = Text(BackupCopyPath(CString(FileNameOf(file).c_str())));
  if (!IsCopyAnnounced(file)) {
    // A copy that page 0 does not announce is left from a write that finished or never
    // began: nothing needs it.
    if (gnxsys::CFile::Delete(copyPath.c_str())) SyncFolderOf(copyPath);
    return false;
  }
  auto page0 = NewPage();
  ReadPage(file, 0, *page0);
  TStartup announced;
  announced.CopyFromPage(*page0);
  uint32_t count = announced.GetBackupCount();

  CString name(copyPath.c_str());
  CFileProtocol copy;
  copy.SetPropertyValue(0, &name);
  if (!gnxsys::CFile::IsExist(copyPath.c_str()) || !copy.Connect()) Fail(kRestoreKey, u"the copy is missing", 0);

  // Check the whole copy before either file changes.
  auto record = NewPage();
  auto original = NewPage();
  TStartup restored;
  if (!ReadPage(copy, 0, *original)) Fail(kRestoreKey, u"the copy is short", 0);
  if (const char16_t* fault = CheckPage(*original, {0, baseID, kMaxPageNumber})) Fail(kRestoreKey, fault, 0);
  restored.CopyFromPage(*original);
  if (const char16_t* fault = CheckStartup(restored, ~0ull)) Fail(kRestoreKey, fault, 0);
  if (restored.GetBackupCount() != 0) Fail(kRestoreKey, u"the copy's page 0 announces a copy", 0);
  uint32_t previous = 0;
  for (uint32_t i = 1; i < count; ++i) {
    if (!ReadPage(copy, i, *record)) Fail(kRestoreKey, u"the copy is short", i);
    uint16_t n = record->GetPageNumber();
    if (n <= previous || n > restored.GetStoredLastPage()) Fail(kRestoreKey, u"the copy's pages are out of order", n);
    if (!IsHoleRecord(*record))
      if (const char16_t* fault = CheckPage(*record, {n, baseID, restored.GetLastPage()})) Fail(kRestoreKey, fault, n);
    previous = n;
  }
  uint8_t probe;
  if (copy.Read(count * kPageSize, 1, &probe)) Fail(kRestoreKey, u"the copy holds more than page 0 announces", count);

  for (uint32_t i = 1; i < count; ++i) {
    ReadPage(copy, i, *record);
    uint16_t n = record->GetPageNumber();
    if (IsHoleRecord(*record)) std::memset(record->m_Bytes, 0, kPageSize);
    if (!file.Write(uint32_t(n) * kPageSize, kPageSize, record->m_Bytes)) Fail(kRestoreKey, u"a page cannot be put back", n);
  }
  if (!file.Sync()) Fail(kRestoreKey, u"the database cannot be synced", 0);
  if (!file.Write(0, kPageSize, original->m_Bytes)) Fail(kRestoreKey, u"page 0 cannot be put back", 0);
  if (!file.Seek(int64_t(restored.GetStoredLastPage() + 1) * kPageSize) || !file.SetEOF() || !file.Sync())
    Fail(kRestoreKey, u"the database cannot be cut", 0);
  copy.Disconnect();
  gnxsys::CFile::Delete(copyPath.c_str());
  SyncFolderOf(copyPath);
  return true;
}

}  // namespace gnx
