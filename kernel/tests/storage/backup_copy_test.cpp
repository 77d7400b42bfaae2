#include "gnx/backup_copy.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "object_fixture.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"
#include "ten_page_database.h"
#include "test_files.h"

namespace gnx {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::ReadFile;
using testing::Exists;

using testing::kBase;
using testing::Page;

// A database of pages 0-9 (page 5 a hole of the file), and a write that changes pages
// 3, 5 and 7 and adds the new pages 10 and 11.
class BackupCopyTest : public testing::KernelTest {
 public:  // the step hooks look at the fixture
  void SetUp() override {
    KernelTest::SetUp();
    m_Path = m_Folder.File("maps.gnx");
    m_CopyPath = m_Folder.File("maps.bkp");
    m_Page0 = Page(0, 0);
    m_Page0->SetFlags(kPageLockedInMemory);
    Open(m_File);
    ASSERT_NO_FATAL_FAILURE(testing::WriteTenPageDatabase(m_File, m_Record, *m_Page0));
    m_Before = ReadFile(m_Path);
    ASSERT_EQ(m_Before.size(), 10u * kPageSize);

    for (uint16_t n : {11, 3, 10, 7, 5}) {  // any order
      m_Frames.push_back(Page(n, uint8_t(0x40 + n)));
      m_Frames.back()->AddFlags(kPageModified);
    }
    m_Record.SetLastPage(11);
    m_Record.SetFreePage(11);
  }
  void TearDown() override {
    SetWriteStepHook(nullptr);
    KernelTest::TearDown();
  }
  void Open(CFileProtocol& file) { testing::Open(file, m_Path); }
  std::vector<TPage*> Modified() {
    std::vector<TPage*> out;
    for (auto& f : m_Frames) out.push_back(f.get());
    return out;
  }
  // The file as the finished write leaves it.
  Bytes After() {
    Bytes after(m_Before);
    after.resize(12u * kPageSize);
    for (auto& f : m_Frames) {
      TPage image = *f;
      image.RemoveFlags(kPageModified);
      StampPageChecksum(image);
      std::memcpy(after.data() + f->GetPageNumber() * kPageSize, image.m_Bytes, kPageSize);
    }
    TStartup record = m_Record;
    record.SetStoredLastPage(11);
    record.SetStoredFreePage(11);
    TPage page0 = *m_Page0;
    record.CopyToPage(page0);
    StampPageChecksum(page0);
    std::memcpy(after.data(), page0.m_Bytes, kPageSize);
    return after;
  }
  static uint32_t CountIn(const Bytes& file) { return LoadU32(file.data() + kStartupInPage + TStartup::kBackupCountAt); }

  platform::testing::TempFolder m_Folder;
  std::string m_Path, m_CopyPath;
  CFileProtocol m_File;
  TStartup m_Record;
  std::unique_ptr<TPage> m_Page0;
  std::vector<std::unique_ptr<TPage>> m_Frames;
  Bytes m_Before;
};

BackupCopyTest* g_Test = nullptr;
std::vector<std::string> g_Steps;

TEST_F(BackupCopyTest, CopyHoldsPageZeroAndTheOverwrittenPagesInOrder) {
  g_Test = this;
  g_Steps.clear();
  SetWriteStepHook([](TWriteStep step, uint32_t index) {
    BackupCopyTest& t = *g_Test;
    Bytes file = ReadFile(t.m_Path);
    Bytes copy = ReadFile(t.m_CopyPath);
    switch (step) {
      case TWriteStep::kCopyDurable:
        g_Steps.push_back("copy");
        EXPECT_EQ(file, t.m_Before);  // nothing of the database written yet
        break;
      case TWriteStep::kAnnounced: {
        g_Steps.push_back("announced");
        // Pages 3, 5 and 7 are overwritten; 10 and 11 are new and not copied.
        ASSERT_EQ(copy.size(), 4u * kPageSize);
        EXPECT_EQ(0, std::memcmp(copy.data(), t.m_Before.data(), kPageSize));
        EXPECT_EQ(0, std::memcmp(copy.data() + kPageSize, t.m_Before.data() + 3 * kPageSize, kPageSize));
        EXPECT_EQ(LoadU16(copy.data() + 2 * kPageSize + 8), 5);  // the hole keeps its place
        EXPECT_EQ(0, std::memcmp(copy.data() + 3 * kPageSize, t.m_Before.data() + 7 * kPageSize, kPageSize));
        EXPECT_EQ(CountIn(file), 4u);
        EXPECT_EQ(0, std::memcmp(file.data() + kPageSize, t.m_Before.data() + kPageSize, 9 * kPageSize));
        break;
      }
      case TWriteStep::kPageWritten:
        g_Steps.push_back("page" + std::to_string(index));
        EXPECT_EQ(CountIn(file), 4u);
        break;
      case TWriteStep::kPagesDurable:
        g_Steps.push_back("pages");
        EXPECT_EQ(CountIn(file), 4u);
        break;
      case TWriteStep::kFinished:
        g_Steps.push_back("finished");
        EXPECT_EQ(CountIn(file), 0u);
        EXPECT_TRUE(Exists(t.m_CopyPath));
        break;
      case TWriteStep::kCopyDeleted:
        g_Steps.push_back("deleted");
        EXPECT_FALSE(Exists(t.m_CopyPath));
        break;
    }
  });
  WriteDatabase(m_File, m_Record, *m_Page0, Modified());
  EXPECT_EQ(g_Steps, (std::vector<std::string>{"copy", "announced", "page0", "page1", "page2", "page3", "page4",
                                               "pages", "finished", "deleted"}));
  EXPECT_EQ(ReadFile(m_Path), After());
  EXPECT_EQ(m_Record.GetBackupCount(), 0u);
  EXPECT_EQ(m_Record.GetStoredLastPage(), 11u);
  for (auto& f : m_Frames) EXPECT_FALSE(f->HasFlags(kPageModified));
}

// Every step the two files and their folder see, in order: writes of the database
// by page or run of pages ("write db 10-11"), the copy's writes folded into one entry.
class RecordingFiles : public CDatabaseFiles {
 public:
  using CDatabaseFiles::CDatabaseFiles;
  bool Write(TFile file, uint32_t offset, uint32_t size, const void* buffer) override {
    if (file == kCopy) {
      if (m_Log.empty() || m_Log.back() != "write copy") m_Log.push_back("write copy");
    } else {
      m_Log.push_back("write db " + std::to_string(offset / kPageSize));
    }
    return CDatabaseFiles::Write(file, offset, size, buffer);
  }
  bool WriteRun(TFile file, uint32_t offset, uint32_t count, const uint8_t* const* pages) override {
    if (file == kCopy) {
      if (m_Log.empty() || m_Log.back() != "write copy") m_Log.push_back("write copy");
    } else {
      uint32_t first = offset / kPageSize;
      m_Log.push_back("write db " + std::to_string(first) +
                      (count > 1 ? "-" + std::to_string(first + count - 1) : std::string()));
    }
    return CDatabaseFiles::WriteRun(file, offset, count, pages);
  }
  bool Sync(TFile file) override { return Note(file == kCopy ? "sync copy" : "sync db"), CDatabaseFiles::Sync(file); }
  bool Cut(TFile file, uint64_t size) override {
    return Note(file == kCopy ? "cut copy" : "cut db " + std::to_string(size / kPageSize)), CDatabaseFiles::Cut(file, size);
  }
  bool CreateCopy() override { return Note("create copy"), CDatabaseFiles::CreateCopy(); }
  bool OpenCopy() override { return Note("open copy"), CDatabaseFiles::OpenCopy(); }
  bool DeleteCopy() override { return Note("delete copy"), CDatabaseFiles::DeleteCopy(); }
  bool SyncFolder() override { return Note("sync folder"), CDatabaseFiles::SyncFolder(); }
  void Note(const std::string& step) { m_Log.push_back(step); }
  std::vector<std::string> m_Log;
};

// No page of the database is written before its copy and the copy's folder are
// durable; the pages only after page 0 announcing the copy is durable, adjacent ones
// in one write; the final page 0 only after the pages are; the copy goes only after
// that, unsynced: five syncs in all. The restore puts the
// pages back before page 0, and cuts and syncs before the copy goes.
TEST_F(BackupCopyTest, StepsReachTheDiscInOrder) {
  {
    RecordingFiles files(m_File);
    WriteDatabase(files, m_Record, *m_Page0, Modified());
    EXPECT_EQ(files.m_Log, (std::vector<std::string>{"create copy", "delete copy", "write copy", "sync copy",
                                                    "sync folder", "write db 0", "sync db", "write db 3",
                                                    "write db 5", "write db 7", "write db 10-11", "sync db",
                                                    "write db 0", "sync db", "delete copy"}));
  }
  // A write cut off after its second page, then the restore.
  Bytes after = ReadFile(m_Path);
  SetWriteStepHook([](TWriteStep step, uint32_t index) {
    if (step == TWriteStep::kPageWritten && index == 1) throw 1;
  });
  m_Record.SetLastPage(12);
  for (auto& f : m_Frames) f->AddFlags(kPageModified);
  m_Frames.push_back(Page(12, 1));
  {
    RecordingFiles files(m_File);
    EXPECT_ANY_THROW(WriteDatabase(files, m_Record, *m_Page0, Modified()));
  }
  SetWriteStepHook(nullptr);
  RecordingFiles files(m_File);
  EXPECT_TRUE(RestoreDatabase(files, kBase));
  EXPECT_EQ(files.m_Log, (std::vector<std::string>{"open copy", "write db 3", "write db 5", "write db 7",
                                                  "write db 10", "write db 11", "sync db", "write db 0",
                                                  "cut db 12", "sync db", "delete copy", "sync folder"}));
  EXPECT_EQ(ReadFile(m_Path), after);
}

TEST_F(BackupCopyTest, WritePageRaisesStoredLastOnlyUpwards) {
  TStartup record;
  record.SetStoredLastPage(3);
  CFileProtocol file;
  Open(file);
  ASSERT_TRUE(WriteDatabasePage(file, record, 5, *Page(5, 1)));
  EXPECT_EQ(record.GetStoredLastPage(), 5u);
  ASSERT_TRUE(WriteDatabasePage(file, record, 2, *Page(2, 1)));
  EXPECT_EQ(record.GetStoredLastPage(), 5u);
  EXPECT_EQ(ReadFile(m_Path).size(), 10u * kPageSize);  // the fixture's pages, rewritten in place
}

TEST_F(BackupCopyTest, ModifiedPageOutsideTheDatabaseIsRefusedBeforeAnything) {
  m_Frames.push_back(Page(12, 1));  // above the last page
  EXPECT_ANY_THROW(WriteDatabase(m_File, m_Record, *m_Page0, Modified()));
  EXPECT_EQ(ReadFile(m_Path), m_Before);
  EXPECT_FALSE(Exists(m_CopyPath));
}

// A writer killed at every boundary of the write: reopening puts the file back, byte
// for byte, as it stood before, or leaves it as after once page 0 said the write was
// finished; either way the copy is gone once the open is accepted, and page 0 announces
// none.
TEST_F(BackupCopyTest, WriterKilledAtEveryStepLeavesBeforeOrAfter) {
  const Bytes after = After();
  m_File.Disconnect();
  constexpr int kBoundaries = 10;  // copy, announced, 5 pages, pages, finished, deleted
  for (int stop = 0; stop <= kBoundaries; ++stop) {
    {
      std::ofstream out(m_Path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(m_Before.data()), std::streamsize(m_Before.size()));
    }
    static int s_Stop, s_Calls;
    s_Stop = stop;
    s_Calls = 0;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SetWriteStepHook([](TWriteStep, uint32_t) {
        if (s_Calls++ == s_Stop) kill(getpid(), SIGKILL);
      });
      CFileProtocol file;
      CString name(platform::FromUtf8(m_Path).c_str());
      file.SetPropertyValue(0, &name);
      file.Connect();
      WriteDatabase(file, m_Record, *m_Page0, Modified());
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    bool finished = stop >= 8;  // killed at or after "finished", or never
    EXPECT_EQ(stop < kBoundaries, WIFSIGNALED(status)) << stop;

    CFileProtocol file;
    Open(file);
    EXPECT_EQ(RestoreDatabase(file, kBase), stop >= 1 && stop < 8) << stop;
    // A copy page 0 does not announce waits for the open to be accepted.
    EXPECT_EQ(Exists(m_CopyPath), stop == 0 || stop == 8) << stop;
    EXPECT_EQ(DeleteLeftoverCopy(file), stop == 0 || stop == 8) << stop;
    file.Disconnect();
    Bytes now = ReadFile(m_Path);
    EXPECT_TRUE(now == (finished ? after : m_Before)) << "stopped at boundary " << stop;
    EXPECT_FALSE(Exists(m_CopyPath)) << stop;
    EXPECT_EQ(CountIn(now), 0u) << stop;
  }
}

// Copies that cannot be trusted are refused with both files left as they are.
TEST_F(BackupCopyTest, DamagedCopyIsRefusedAndTouchesNothing) {
  SetWriteStepHook([](TWriteStep step, uint32_t index) {
    if (step == TWriteStep::kPageWritten && index == 1) throw 1;  // cut off mid write
  });
  EXPECT_ANY_THROW(WriteDatabase(m_File, m_Record, *m_Page0, Modified()));
  SetWriteStepHook(nullptr);
  const Bytes file = ReadFile(m_Path);
  const Bytes copy = ReadFile(m_CopyPath);
  ASSERT_EQ(copy.size(), 4u * kPageSize);

  struct Case {
    const char* what;
    void (*damage)(Bytes&);
  } cases[] = {
      {"missing", nullptr},
      {"one byte short", [](Bytes& c) { c.pop_back(); }},
      {"a record short", [](Bytes& c) { c.resize(3 * kPageSize); }},
      {"a record more", [](Bytes& c) { c.resize(5 * kPageSize); }},
      {"empty", [](Bytes& c) { c.clear(); }},
      {"record 0 not page 0", [](Bytes& c) { StoreU16(c.data() + 8, 3); }},
      {"records descend", [](Bytes& c) { std::swap_ranges(c.begin() + kPageSize, c.begin() + 2 * kPageSize, c.begin() + 3 * kPageSize); }},
      {"flipped bit in a record", [](Bytes& c) { c[kPageSize + 5000] ^= 4; }},
      {"flipped bit in page 0", [](Bytes& c) { c[100] ^= 4; }},
      {"record above stored-last", [](Bytes& c) { StoreU16(c.data() + 3 * kPageSize + 8, 10); }},
      {"garbage", [](Bytes& c) { for (size_t i = 0; i < c.size(); ++i) c[i] = uint8_t(i * 7919 >> 3); }},
  };
  for (const Case& c : cases) {
    Bytes damaged = copy;
    if (c.damage) c.damage(damaged);
    unlink(m_CopyPath.c_str());
    if (c.damage) {
      std::ofstream out(m_CopyPath, std::ios::binary);
      out.write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
    }
    CFileProtocol db;
    Open(db);
    EXPECT_ANY_THROW(RestoreDatabase(db, kBase)) << c.what;
    db.Disconnect();
    EXPECT_EQ(ReadFile(m_Path), file) << c.what;
    EXPECT_EQ(Exists(m_CopyPath), c.damage != nullptr) << c.what;
    if (c.damage) {
      EXPECT_EQ(ReadFile(m_CopyPath), damaged) << c.what;
    }
  }
  // The sound copy still puts the file back.
  {
    std::ofstream out(m_CopyPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(copy.data()), std::streamsize(copy.size()));
  }
  CFileProtocol db;
  Open(db);
  EXPECT_TRUE(RestoreDatabase(db, kBase));
  db.Disconnect();
  EXPECT_EQ(ReadFile(m_Path), m_Before);
}

TEST_F(BackupCopyTest, CopyLiesBesideItsDatabase) {
  auto text = [](const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); };
  EXPECT_EQ(text(BackupCopyPath(CString(u"/Storage/db/maps/city.gnx"))), u"/Storage/db/maps/city.bkp");
  EXPECT_EQ(text(BackupCopyPath(CString(u"/Card/city"))), u"/Card/city.bkp");
}

}  // namespace
}  // namespace gnx
