#include "gnx/backup_copy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "gnx/client.h"

namespace gnx {
namespace {

constexpr const char16_t* kWriteKey = u"internal.gnx.CPageCache.WriteDatabase";
constexpr const char16_t* kRestoreKey = u"internal.gnx.CLocalDatabase.Restore";
using TFile = IDatabaseFiles::TFile;
constexpr TFile kDatabase = IDatabaseFiles::kDatabase;
constexpr TFile kCopy = IDatabaseFiles::kCopy;

TWriteStepHook g_StepHook = nullptr;

void Step(TWriteStep step, uint32_t index = 0) {
  if (g_StepHook) g_StepHook(step, index);
}

std::u16string Text(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

std::unique_ptr<TPage> NewPage() {
  auto page = std::make_unique<TPage>();
  std::memset(page->m_Bytes, 0, kPageSize);
  return page;
}

bool IsZeroFrom(const TPage& page, uint32_t from) {
  return std::all_of(page.m_Bytes + from, page.m_Bytes + kPageSize, [](uint8_t b) { return b == 0; });
}

// A page the file holds as zeros goes into a copy as a hole record, naming its page.
void MarkHole(TPage& image, uint16_t n) {
  if (n != 0 && IsZeroFrom(image, 0)) image.SetPageNumber(n);
}

// A record standing for a page the file never held: zero but for the page number.
bool IsHoleRecord(const TPage& page) {
  return page.GetChecksum() == 0 && page.GetPageNumber() != 0 && IsZeroFrom(page, TPage::kPageNumberAt + 2);
}

bool ReadPage(IDatabaseFiles& files, TFile file, uint32_t n, TPage& page) {
  return files.Read(file, n * kPageSize, kPageSize, page.m_Bytes);
}

[[noreturn]] void Fail(const char16_t* key, const char16_t* what, uint32_t page) {
  CClient::RaiseException(nullptr, key, u"%S (page %u)", what, page);
  std::abort();  // not reached: internal errors throw
}

bool WritePage(IDatabaseFiles& files, TStartup& record, uint16_t n, TPage& page) {
  page.RemoveFlags(kPageModified);
  StampPageChecksum(page);
  if (n > record.GetStoredLastPage()) record.SetStoredLastPage(n);
  return files.Write(kDatabase, uint32_t(n) * kPageSize, kPageSize, page.m_Bytes);
}

// The copy's records, written in runs as they are given: the caller fills each record
// Next hands out before asking for the next one. Finish syncs the copy and its folder,
// since page 0 is about to announce it.
class CCopyWriter {
 public:
  explicit CCopyWriter(IDatabaseFiles& files) : m_Files(files) {
    if (!m_Files.CreateCopy()) Fail(kWriteKey, u"the copy cannot be made", 0);
  }
  CCopyWriter(const CCopyWriter&) = delete;
  CCopyWriter& operator=(const CCopyWriter&) = delete;

  // The next record's frame, zero or as an earlier record left it.
  TPage& Next() {
    if (m_Held == kRun) Flush();
    if (m_Images.size() <= m_Held) m_Images.push_back(NewPage());
    TPage& image = *m_Images[m_Held];
    m_Run[m_Held++] = image.m_Bytes;
    ++m_Records;
    return image;
  }
  // The record count.
  uint32_t Finish() {
    Flush();
    // Sync 1: the copy's records must be on the disc before page 0 points at them.
    if (!m_Files.Sync(kCopy)) Fail(kWriteKey, u"the copy cannot be synced", 0);
    m_Files.CloseCopy();
    // Sync 2: so must its name, or a restore after a power loss would find no copy.
    if (!m_Files.SyncFolder()) Fail(kWriteKey, u"the copy's folder cannot be synced", 0);
    return m_Records;
  }

 private:
  static constexpr uint32_t kRun = 16;  // records per write: 1 MB held at a time

  void Flush() {
    if (m_Held == 0) return;
    if (!m_Files.WriteRun(kCopy, (m_Records - m_Held) * kPageSize, m_Held, m_Run))
      Fail(kWriteKey, u"the copy cannot be written", 0);
    m_Held = 0;
  }

  IDatabaseFiles& m_Files;
  std::vector<std::unique_ptr<TPage>> m_Images;
  const uint8_t* m_Run[kRun] = {};
  uint32_t m_Held = 0, m_Records = 0;
};

// Step 1: the copy of page 0 and of the modified pages the file already holds.
uint32_t WriteCopy(IDatabaseFiles& files, const TStartup& record, const std::vector<uint16_t>& pages) {
  CCopyWriter copy(files);
  auto append = [&](uint16_t n) {
    TPage& image = copy.Next();
    if (!ReadPage(files, kDatabase, n, image)) {
      // A database never written before stood as an empty file, which a zero page 0
      // stands for: put back, it reads as the same empty database.
      if (n != 0 || files.GetSize(kDatabase) != 0) Fail(kWriteKey, u"a page to copy cannot be read", n);
      std::memset(image.m_Bytes, 0, kPageSize);
    }
    MarkHole(image, n);
  };
  append(0);
  for (uint16_t n : pages)
    if (n <= record.GetStoredLastPage()) append(n);
  return copy.Finish();
}

// Step 3: the modified pages, ascending, each run of adjacent page numbers with one
// write; the step hook still sees every page (index counted from first).
void WritePages(IDatabaseFiles& files, TStartup& record, const std::vector<uint16_t>& pages,
                const std::vector<TPage*>& frames, uint32_t first) {
  std::vector<const uint8_t*> run;
  for (size_t begin = 0; begin < frames.size();) {
    size_t end = begin;
    run.clear();
    do {
      TPage& page = *frames[end];
      page.RemoveFlags(kPageModified);
      StampPageChecksum(page);
      if (pages[end] > record.GetStoredLastPage()) record.SetStoredLastPage(pages[end]);
      run.push_back(page.m_Bytes);
      ++end;
    } while (end < frames.size() && pages[end] == pages[end - 1] + 1);
    if (!files.WriteRun(kDatabase, uint32_t(pages[begin]) * kPageSize, uint32_t(run.size()), run.data()))
      Fail(kWriteKey, u"a page cannot be written", pages[begin]);
    for (size_t i = begin; i < end; ++i) Step(TWriteStep::kPageWritten, first + uint32_t(i));
    begin = end;
  }
}

// Page 0 written and synced: syncs 3 and 5 of the ordered write (see WriteDatabase).
void WritePageZero(IDatabaseFiles& files, TStartup& record, TPage& page0) {
  record.CopyToPage(page0);
  if (!WritePage(files, record, 0, page0)) Fail(kWriteKey, u"page 0 cannot be written", 0);
  if (!files.Sync(kDatabase)) Fail(kWriteKey, u"the database cannot be synced", 0);
}

// What the file's page 0 says: nothing to do, a copy announced with its record count,
// or a page 0 that cannot be trusted (then the copy's length gives the count).
struct TPageZeroState {
  bool fresh = false;  // an empty file: a database not yet written
  const char16_t* fault = nullptr;
  uint32_t announced = 0;
};

TPageZeroState ReadPageZeroState(IDatabaseFiles& files) {
  TPageZeroState state;
  int64_t size = files.GetSize(kDatabase);
  if (size == 0) {
    state.fresh = true;
    return state;
  }
  auto page0 = NewPage();
  if (size < 0 || !ReadPage(files, kDatabase, 0, *page0)) {
    state.fault = u"page 0 cannot be read";
    return state;
  }
  state.fault = CheckPage(*page0, {0, 0, kMaxPageNumber});
  TStartup record;
  record.CopyFromPage(*page0);
  if (!state.fault) state.fault = CheckStartup(record, uint64_t(size));
  if (!state.fault) state.announced = record.GetBackupCount();
  return state;
}

// The whole copy is checked before either file changes; returns its page 0.
std::unique_ptr<TPage> CheckCopy(IDatabaseFiles& files, uint32_t count, uint16_t baseID) {
  if (files.GetSize(kCopy) != int64_t(count) * kPageSize) Fail(kRestoreKey, u"the copy's length is not its record count", count);
  auto original = NewPage();
  auto record = NewPage();
  if (!ReadPage(files, kCopy, 0, *original)) Fail(kRestoreKey, u"the copy is short", 0);
  if (const char16_t* fault = CheckPage(*original, {0, baseID, kMaxPageNumber})) Fail(kRestoreKey, fault, 0);
  TStartup restored;
  restored.CopyFromPage(*original);
  if (const char16_t* fault = CheckStartup(restored, ~0ull)) Fail(kRestoreKey, fault, 0);
  if (restored.GetBackupCount() != 0) Fail(kRestoreKey, u"the copy's page 0 announces a copy", 0);
  uint32_t previous = 0;
  for (uint32_t i = 1; i < count; ++i) {
    if (!ReadPage(files, kCopy, i, *record)) Fail(kRestoreKey, u"the copy is short", i);
    uint16_t n = record->GetPageNumber();
    if (n <= previous || n > restored.GetStoredLastPage()) Fail(kRestoreKey, u"the copy's pages are out of order", n);
    if (!IsHoleRecord(*record))
      if (const char16_t* fault = CheckPage(*record, {n, baseID, restored.GetLastPage()})) Fail(kRestoreKey, fault, n);
    previous = n;
  }
  return original;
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
  CDatabaseFiles files(file);
  return WritePage(files, record, n, page);
}

void SetWriteStepHook(TWriteStepHook hook) { g_StepHook = hook; }

void WriteDatabase(CFileProtocol& file, TStartup& record, TPage& page0, const std::vector<TPage*>& modified) {
  CDatabaseFiles files(file);
  WriteDatabase(files, record, page0, modified);
}

void WriteDatabase(IDatabaseFiles& files, TStartup& record, TPage& page0, const std::vector<TPage*>& modified) {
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

  // The order of writes and syncs; five syncs whatever the number of pages. A crash
  // before sync 3 leaves page 0 announcing nothing (the old state, the copy unused);
  // from sync 3 until sync 5 page 0 announces the copy, and the next open puts the old
  // state back from it; after sync 5 the file holds the new state.
  //  1. Copy page 0 and every page about to be overwritten; sync the copy (sync 1)
  //     and its folder (sync 2).
  record.SetBackupCount(WriteCopy(files, record, pages));
  Step(TWriteStep::kCopyDurable);
  //  2. Page 0 with the copy's record count; sync 3: no page may change before the
  //     announcement is durable.
  WritePageZero(files, record, page0);
  Step(TWriteStep::kAnnounced);
  //  3. The modified pages, adjacent ones in one write; sync 4: page 0 may say the
  //     write is done only once they are all durable.
  WritePages(files, record, pages, frames, 0);
  if (!files.Sync(kDatabase)) Fail(kWriteKey, u"the database cannot be synced", 0);
  Step(TWriteStep::kPagesDurable);
  //  4. Page 0 with count 0 and the new stored-last page and free head; sync 5: the
  //     commit point, after which the new state survives a power loss.
  record.SetBackupCount(0);
  record.SetStoredLastPage(record.GetLastPage());
  record.SetStoredFreePage(record.GetFreePage());
  WritePageZero(files, record, page0);
  Step(TWriteStep::kFinished);
  //  5. The copy deleted, without a sync: page 0 no longer announces it, so a copy that
  //     outlives a crash is deleted at the next open, and the next write's sync 2 makes
  //     this deletion durable together with its own copy.
  files.DeleteCopy();
  Step(TWriteStep::kCopyDeleted);
}

void WriteDatabases(std::vector<TDatabaseWrite>& writes) {
  std::vector<std::vector<uint16_t>> pages(writes.size());
  for (size_t w = 0; w < writes.size(); ++w) {
    std::vector<TPage*>& frames = writes[w].m_Modified;
    std::sort(frames.begin(), frames.end(),
              [](const TPage* a, const TPage* b) { return a->GetPageNumber() < b->GetPageNumber(); });
    for (TPage* frame : frames) {
      uint16_t n = frame->GetPageNumber();
      if (n == 0 || n > writes[w].m_Record->GetLastPage() || (!pages[w].empty() && pages[w].back() == n))
        Fail(kWriteKey, u"a modified page is outside the database", n);
      pages[w].push_back(n);
    }
  }
  // (1)-(2) everywhere before any page is written.
  for (size_t w = 0; w < writes.size(); ++w) {
    TDatabaseWrite& write = writes[w];
    write.m_Record->SetBackupCount(WriteCopy(*write.m_Files, *write.m_Record, pages[w]));
    Step(TWriteStep::kCopyDurable);
    WritePageZero(*write.m_Files, *write.m_Record, *write.m_Page0);
    Step(TWriteStep::kAnnounced);
  }
  // (3)
  uint32_t written = 0;
  for (size_t w = 0; w < writes.size(); ++w) {
    TDatabaseWrite& write = writes[w];
    WritePages(*write.m_Files, *write.m_Record, pages[w], write.m_Modified, written);
    written += uint32_t(write.m_Modified.size());
    if (!write.m_Files->Sync(kDatabase)) Fail(kWriteKey, u"the database cannot be synced", 0);
    Step(TWriteStep::kPagesDurable);
  }
  // (4)-(5)
  for (TDatabaseWrite& write : writes) {
    write.m_Record->SetBackupCount(0);
    write.m_Record->SetStoredLastPage(write.m_Record->GetLastPage());
    write.m_Record->SetStoredFreePage(write.m_Record->GetFreePage());
    WritePageZero(*write.m_Files, *write.m_Record, *write.m_Page0);
    Step(TWriteStep::kFinished);
    write.m_Files->DeleteCopy();  // not synced, as in WriteDatabase
    Step(TWriteStep::kCopyDeleted);
  }
}

bool IsCopyAnnounced(CFileProtocol& file) {
  auto page0 = NewPage();
  if (!file.Read(0, kPageSize, page0->m_Bytes)) return false;
  TStartup record;
  record.CopyFromPage(*page0);
  return record.GetBackupCount() > 0;
}

bool RestoreDatabase(CFileProtocol& file, uint16_t baseID) {
  CDatabaseFiles files(file);
  return RestoreDatabase(files, baseID);
}

bool RestoreDatabase(IDatabaseFiles& files, uint16_t baseID) {
  TPageZeroState state = ReadPageZeroState(files);
  if (state.fresh) return false;
  uint32_t count = state.announced;
  if (state.fault) {
    int64_t copySize = files.GetSize(kCopy);
    if (copySize <= 0) Fail(kRestoreKey, state.fault, 0);
    if (copySize % kPageSize != 0) Fail(kRestoreKey, u"the copy's length is not whole records", 0);
    count = uint32_t(copySize / kPageSize);
  } else if (count == 0) {
    // A copy that page 0 does not announce is left from a write that finished or never
    // began: nothing needs it, but it goes only with an open that is accepted.
    return false;
  }
  if (!files.OpenCopy()) Fail(kRestoreKey, u"the copy is missing", 0);
  std::unique_ptr<TPage> original = CheckCopy(files, count, baseID);
  TStartup restored;
  restored.CopyFromPage(*original);

  auto record = NewPage();
  for (uint32_t i = 1; i < count; ++i) {
    ReadPage(files, kCopy, i, *record);
    uint16_t n = record->GetPageNumber();
    if (IsHoleRecord(*record)) std::memset(record->m_Bytes, 0, kPageSize);
    if (!files.Write(kDatabase, uint32_t(n) * kPageSize, kPageSize, record->m_Bytes))
      Fail(kRestoreKey, u"a page cannot be put back", n);
  }
  if (!files.Sync(kDatabase)) Fail(kRestoreKey, u"the database cannot be synced", 0);
  if (!files.Write(kDatabase, 0, kPageSize, original->m_Bytes)) Fail(kRestoreKey, u"page 0 cannot be put back", 0);
  if (!files.Cut(kDatabase, uint64_t(restored.GetStoredLastPage() + 1) * kPageSize) || !files.Sync(kDatabase))
    Fail(kRestoreKey, u"the database cannot be cut", 0);
  files.DeleteCopy();
  files.SyncFolder();
  return true;
}

void PutBackDatabase(IDatabaseFiles& files, uint16_t baseID, const TFormerFile& former) {
  // The order of writes and syncs: until page 0 announces the copy (sync 3) the file
  // holds what the writes made, a whole state; from then on the next open puts the
  // former state back should this stop.
  //  0. A file that was empty is empty again; a copy a cut-off write left goes too.
  if (former.m_Size == 0) {
    if (!files.Cut(kDatabase, 0) || !files.Sync(kDatabase)) Fail(kRestoreKey, u"the database cannot be cut", 0);
    files.DeleteCopy();
    return;
  }
  //  1. A write cut off (page 0 still announcing its copy) goes back first: the copy
  //     made next replaces its copy. The restore itself leaves a file alone whose page
  //     0 announces nothing.
  RestoreDatabase(files, baseID);
  TStartup record;
  record.CopyFromPage(*former.m_Pages.at(0));
  //  2. The copy: the former page 0, then the former images ascending; syncs 1 and 2.
  //     It is checked as an open would check it before page 0 may announce it.
  uint32_t count = 0;
  {
    CCopyWriter copy(files);
    for (const auto& [n, image] : former.m_Pages) {
      if (n > record.GetStoredLastPage()) continue;
      TPage& copied = copy.Next();
      std::memcpy(copied.m_Bytes, image->m_Bytes, kPageSize);
      MarkHole(copied, n);
    }
    count = copy.Finish();
  }
  if (!files.OpenCopy()) Fail(kRestoreKey, u"the copy is missing", 0);
  try {
    CheckCopy(files, count, baseID);
  } catch (...) {
    files.DeleteCopy();
    throw;
  }
  files.CloseCopy();
  //  3. Page 0 as it stands, announcing the copy; sync 3.
  auto page0 = NewPage();
  if (!ReadPage(files, kDatabase, 0, *page0)) Fail(kWriteKey, u"page 0 cannot be read", 0);
  TStartup now;
  now.CopyFromPage(*page0);
  now.SetBackupCount(count);
  WritePageZero(files, now, *page0);
  //  4. The restore: the former pages, the former page 0, the file cut to the former
  //     stored pages, the copy deleted.
  RestoreDatabase(files, baseID);
  //  5. What the file held beyond its stored pages, which no open reads, and its length:
  //     also a file shorter than its stored pages, which the cut lengthened.
  const uint64_t stored = uint64_t(record.GetStoredLastPage() + 1) * kPageSize;
  if (former.m_Size == stored) return;
  if (former.m_Size > stored && !former.m_Tail.empty() &&
      !files.Write(kDatabase, uint32_t(stored), uint32_t(former.m_Tail.size()), former.m_Tail.data()))
    Fail(kRestoreKey, u"the bytes beyond the stored pages cannot be put back", 0);
  if (!files.Cut(kDatabase, former.m_Size) || !files.Sync(kDatabase))
    Fail(kRestoreKey, u"the database cannot be cut", 0);
}

TStartup RecordToOpen(CFileProtocol& file, bool& fromCopy) {
  CDatabaseFiles files(file);
  TPageZeroState state = ReadPageZeroState(files);
  auto page0 = NewPage();
  fromCopy =
      !state.fresh && (state.fault || state.announced != 0) && files.OpenCopy() && ReadPage(files, kCopy, 0, *page0);
  files.CloseCopy();
  if (!fromCopy && !ReadPage(files, kDatabase, 0, *page0)) std::memset(page0->m_Bytes, 0, kPageSize);
  TStartup record;
  record.CopyFromPage(*page0);
  return record;
}

bool DeleteLeftoverCopy(CFileProtocol& file) {
  CDatabaseFiles files(file);
  return DeleteLeftoverCopy(files);
}

bool DeleteLeftoverCopy(IDatabaseFiles& files) {
  if (files.GetSize(kCopy) < 0) return false;
  TPageZeroState state = ReadPageZeroState(files);
  if (state.fresh || state.fault || state.announced != 0 || !files.DeleteCopy()) return false;
  files.SyncFolder();
  return true;
}

}  // namespace gnx
