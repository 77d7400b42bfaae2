// The start journal and the put-back it drives: a start's ordered writes into a
// database file are undone byte for byte when the start ends refused, or when it was
// cut off and the next start watches the file (the file as the start found it: a
// database, one longer than its stored pages, an empty file, no file), kept when it
// succeeds; the journal on disc is checked whole before anything is put back from it;
// the put-back's writes reach the disc in an order that a writer killed at any point
// leaves for the next open to settle, never half done.
#include "storage/start_journal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gnx/backup_copy.h"
#include "gnx/database_files.h"
#include "gnx/file_protocol.h"
#include "object_fixture.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"
#include "storage_doubles.h"
#include "ten_page_database.h"
#include "test_files.h"

namespace gnx {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Exists;
using testing::ReadFile;
using testing::WriteFile;

using testing::kBase;
using testing::Open;
using testing::Page;

// One database file and the ordered writes a start makes into it.
class StartJournalTest : public testing::KernelTest {
 public:  // the table of cases makes the files
  // A database of pages 0-9, page 5 a hole of the file, as a start finds it.
  Bytes MakeDatabase(const std::string& path) {
    TStartup record;
    auto page0 = Page(0, 0);
    CFileProtocol file;
    Open(file, path);
    testing::WriteTenPageDatabase(file, record, *page0);
    return ReadFile(path);
  }

 protected:
  // Whether the journal lets an ordered write of page n reach the file.
  static bool MayWrite(const std::string& path, uint16_t n = 3) {
    CFileProtocol file;
    Open(file, path);
    CDatabaseFiles files(file);
    auto frame = Page(n, 1);
    return internal::CStartJournal::Process().BeforeWrite(CString(platform::FromUtf8(path).c_str()), files,
                                                          {frame.get()});
  }
  // Two ordered writes as a start's commits make them: the first changes pages 3 and 5
  // and adds 10; the second changes 3 again, 7 and the last stored page, 9, and adds 11
  // (a file cut short holds 7 and 9 whole only once the first has lengthened it). Each
  // is shown to the journal first, as the database proxy shows it. An empty file gets
  // a database of its own (pages 0-2).
  static void WriteAsAStart(const std::string& path, const Bytes& found) {
    CFileProtocol file;
    Open(file, path);
    TStartup record;
    auto page0 = Page(0, 0);
    if (found.size() >= kPageSize) {
      std::memcpy(page0->m_Bytes, found.data(), kPageSize);
      record.CopyFromPage(*page0);
    } else {
      record.SetBaseID(kBase);
    }
    const std::vector<std::vector<uint16_t>> writes =
        found.size() >= kPageSize ? std::vector<std::vector<uint16_t>>{{3, 5, 10}, {3, 7, 9, 11}}
                                  : std::vector<std::vector<uint16_t>>{{1, 2}, {2}};
    for (const std::vector<uint16_t>& pages : writes) {
      std::vector<std::unique_ptr<TPage>> frames;
      std::vector<TPage*> modified;
      for (uint16_t n : pages) {
        frames.push_back(Page(n, uint8_t(0x80 + n + modified.size())));
        frames.back()->AddFlags(kPageModified);
        modified.push_back(frames.back().get());
        if (n > record.GetLastPage()) record.SetLastPage(n);
      }
      CDatabaseFiles files(file);
      ASSERT_TRUE(
          internal::CStartJournal::Process().BeforeWrite(CString(platform::FromUtf8(path).c_str()), files, modified));
      WriteDatabase(files, record, *page0, modified);
    }
  }

  platform::testing::TempFolder m_Folder;
};

// A start refused, or cut off (its process gone, the journal of its writes left on disc
// for the next start that watches the file).
TEST_F(StartJournalTest, ARefusedOrCutOffStartIsUndoneByteForByte) {
  struct Case {
    const char* what;
    bool exists;
    void (*found)(StartJournalTest&, const std::string&);
  } cases[] = {
      {"a database", true, [](StartJournalTest& t, const std::string& p) { t.MakeDatabase(p); }},
      {"longer than its stored pages", true,
       [](StartJournalTest& t, const std::string& p) {
         Bytes bytes = t.MakeDatabase(p);
         for (uint32_t i = 0; i < kPageSize + 777; ++i) bytes.push_back(uint8_t(i * 31));
         WriteFile(p, bytes);
       }},
      // No open takes such a file, but the journal owes it the same bytes back: the
      // restore's cut to the stored pages would lengthen it. (The page it tears, 8, is
      // one no start writes: a page put back must be whole.)
      {"shorter than its stored pages", true,
       [](StartJournalTest& t, const std::string& p) {
         Bytes bytes = t.MakeDatabase(p);
         bytes.resize(8 * kPageSize + 777);
         WriteFile(p, bytes);
       }},
      {"a page it overwrites lies past its end", true,
       [](StartJournalTest& t, const std::string& p) {
         Bytes bytes = t.MakeDatabase(p);
         bytes.resize(6 * kPageSize + 100);  // page 7, which the second write changes, is gone
         WriteFile(p, bytes);
       }},
      {"an empty file", true, [](StartJournalTest&, const std::string& p) { WriteFile(p, {}); }},
      {"no file", false, nullptr},
  };
  internal::CStartJournal& journal = internal::CStartJournal::Process();
  int round = 0;
  for (const Case& c : cases) {
    for (const bool cutOff : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (cutOff ? ", cut off" : ", refused"));
      // A refused file stays refused while a kernel runs: each round has its own.
      const std::string name = "start" + std::to_string(++round);
      const std::string path = m_Folder.File(name + ".gnx");
      if (c.found) c.found(*this, path);
      const Bytes found = ReadFile(path);
      journal.Begin();
      journal.Watch(CString(platform::FromUtf8(path).c_str()));
      WriteAsAStart(path, found);
      ASSERT_NE(ReadFile(path), found);
      ASSERT_TRUE(Exists(m_Folder.File(name + ".jnl")));
      if (cutOff) {
        // What a new process knows of the start: nothing but the files.
        journal.Begin();
        journal.Watch(CString(platform::FromUtf8(path).c_str()));
        journal.Forget();
      } else {
        EXPECT_TRUE(journal.RollBack());
      }
      EXPECT_EQ(Exists(path), c.exists);
      EXPECT_TRUE(ReadFile(path) == found);
      for (const char* left : {".bkp", ".jnl", ".jnl.new"}) EXPECT_FALSE(Exists(m_Folder.File(name + left))) << left;
      // Nothing more reaches a refused file: the kernel's objects describe what it no
      // longer holds. The next start of a cut-off one writes as any start does.
      if (c.exists) { EXPECT_EQ(MayWrite(path), cutOff); }
    }
  }
}

// Refused before its first write, the start lets none through afterwards: a commit it
// handed off before the refusal would otherwise reach the file. A file that only the
// start's opening made (the file protocol creates what it connects to) goes too.
TEST_F(StartJournalTest, ARefusalBeforeAnyWriteKeepsLaterWritesOut) {
  struct Case {
    const char* what;
    bool exists;
    void (*found)(StartJournalTest&, const std::string&);
  } cases[] = {
      {"a database", true, [](StartJournalTest& t, const std::string& p) { t.MakeDatabase(p); }},
      {"no file, opened, refused before any write", false, nullptr},
  };
  internal::CStartJournal& journal = internal::CStartJournal::Process();
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = m_Folder.File("unwritten" + std::to_string(++round) + ".gnx");
    if (c.found) c.found(*this, path);
    const Bytes found = ReadFile(path);
    journal.Begin();
    journal.Watch(CString(platform::FromUtf8(path).c_str()));
    // The system database's proxy holds its file open from its first page read on.
    CFileProtocol opened;
    Open(opened, path);
    EXPECT_TRUE(journal.RollBack());
    opened.Disconnect();
    EXPECT_EQ(Exists(path), c.exists);
    EXPECT_TRUE(ReadFile(path) == found);
    EXPECT_FALSE(MayWrite(path));
  }
}

// A file the journal cannot read whole before the first write: a page at or below the
// stored ones that lies past the end is a hole of the file, kept as zero; a length
// beyond what page numbers address is refused before anything is read or written.
TEST_F(StartJournalTest, AFileItCannotReadWholeIsKeptAsAHoleOrRefused) {
  struct Case {
    const char* what;
    uint64_t size;  // the database of MakeDatabase cut or stretched to this length
    uint16_t page;  // the page the start's first write changes
    bool refused;   // the write raises
  } cases[] = {
      {"a page past the end", 6 * kPageSize + 100, 7, false},
      {"longer than page numbers address", (uint64_t(kMaxPageNumber) + 1) * kPageSize + 1, 3, true},
  };
  internal::CStartJournal& journal = internal::CStartJournal::Process();
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = m_Folder.File("whole" + std::to_string(++round) + ".gnx");
    Bytes found = MakeDatabase(path);
    ASSERT_EQ(truncate(path.c_str(), off_t(c.size)), 0);  // stretched sparse, so nothing is read
    found.resize(std::min<uint64_t>(c.size, found.size()));
    journal.Begin();
    journal.Watch(CString(platform::FromUtf8(path).c_str()));
    const std::string raised = testing::Raised([&] { EXPECT_TRUE(MayWrite(path, c.page)); });
    if (c.refused) {
      EXPECT_EQ(raised, "internal.gnx.CPageCache.WriteDatabase: the file is longer than page numbers address");
    } else {
      EXPECT_EQ(raised, "");
    }
    // Refused, the start wrote nothing. Past the end, the put-back may refuse a file
    // whose page 0 no open trusts; either way the bytes stay as they were.
    const bool undone = journal.RollBack();
    if (c.refused) { EXPECT_TRUE(undone); }
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(uint64_t(info.st_size), c.size);
    Bytes head(found.size());
    FILE* in = fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(fread(head.data(), 1, head.size(), in), head.size());
    fclose(in);
    EXPECT_TRUE(head == found);
  }
}

// A start that succeeds deletes its journal, so that no later start undoes it.
TEST_F(StartJournalTest, AStartThatSucceedsKeepsItsWrites) {
  const std::string path = m_Folder.File("kept.gnx");
  const Bytes found = MakeDatabase(path);
  internal::CStartJournal& journal = internal::CStartJournal::Process();
  journal.Begin();
  journal.Watch(CString(platform::FromUtf8(path).c_str()));
  WriteAsAStart(path, found);
  const Bytes written = ReadFile(path);
  journal.Forget();
  EXPECT_FALSE(Exists(m_Folder.File("kept.jnl")));
  EXPECT_TRUE(journal.RollBack());  // nothing left to undo
  journal.Begin();
  journal.Watch(CString(platform::FromUtf8(path).c_str()));
  journal.Forget();
  EXPECT_EQ(ReadFile(path), written);
}

// The journal a cut-off start leaves: a database's writes, and the files as the
// process left them.
class LeftJournalTest : public StartJournalTest {
 protected:
  void SetUp() override {
    StartJournalTest::SetUp();
    m_Path = m_Folder.File("left.gnx");
    m_JournalPath = m_Folder.File("left.jnl");
    m_Found = MakeDatabase(m_Path);
    internal::CStartJournal& journal = internal::CStartJournal::Process();
    journal.Begin();
    journal.Watch(Name());
    WriteAsAStart(m_Path, m_Found);
    journal.Begin();  // the process is gone: what it kept in memory with it
    journal.Forget();
    m_Written = ReadFile(m_Path);
    m_Journal = ReadFile(m_JournalPath);
  }
  CString Name() const { return CString(platform::FromUtf8(m_Path).c_str()); }
  // What the next start's watch raises, the start ended at once.
  std::string NextWatch() {
    internal::CStartJournal& journal = internal::CStartJournal::Process();
    journal.Begin();
    const std::string raised = testing::Raised([&] { journal.Watch(Name()); });
    journal.Forget();
    return raised;
  }

  std::string m_Path, m_JournalPath;
  Bytes m_Found, m_Written, m_Journal;
};

// The header, the page numbers, the images as the file held them, nothing beyond: the
// pages the two writes overwrote (the last stored one, 9, and the hole 5 among them).
TEST_F(LeftJournalTest, TheJournalHoldsTheOverwrittenPagesAsFound) {
  const std::vector<uint16_t> pages = {0, 3, 5, 7, 9};
  const Bytes head = {'G', 'N', 'X', 'S', 'T', 'A', 'R', 'T', 1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0x0A, 0, 0,
                      0,   0,   0,   0,   0,   0,   0,   0,   0, 0, 0, 0, 0, 3, 0, 5, 0, 7, 0,    9, 0};
  ASSERT_EQ(m_Journal.size(), head.size() + pages.size() * kPageSize);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), m_Journal.begin()));
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(pages[i]);
    const auto image = m_Journal.begin() + long(head.size() + i * kPageSize);
    EXPECT_TRUE(std::equal(image, image + kPageSize, m_Found.begin() + long(pages[i]) * kPageSize));
  }
}

// A journal that fails its checks (cut, stretched, a field changed, an image damaged)
// is refused with its reason before anything is put back: both files stay as they are,
// for the user to copy away.
TEST_F(LeftJournalTest, ADamagedJournalIsRefusedAndTouchesNothing) {
  const size_t images = 32 + 5 * 2;
  auto set = [](size_t at, std::vector<uint8_t> bytes) {
    return [at, bytes](Bytes& j) { std::copy(bytes.begin(), bytes.end(), j.begin() + long(at)); };
  };
  const struct {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* reason;
  } cases[] = {
      {"empty", [](Bytes& j) { j.clear(); }, "the journal's header is cut short"},
      {"a header cut short", [](Bytes& j) { j.resize(31); }, "the journal's header is cut short"},
      {"the header alone", [](Bytes& j) { j.resize(32); }, "the journal's length is not what its header says"},
      {"a page number cut", [](Bytes& j) { j.resize(images - 1); }, "the journal's length is not what its header says"},
      {"an image cut", [](Bytes& j) { j.resize(j.size() - 1); }, "the journal's length is not what its header says"},
      {"a byte beyond", [](Bytes& j) { j.push_back(0); }, "the journal's length is not what its header says"},
      {"another tag", set(3, {'Y'}), "the journal does not begin with its tag"},
      {"existed 2", set(8, {2}), "the journal's header holds stray bytes"},
      {"a stray pad byte", set(10, {1}), "the journal's header holds stray bytes"},
      {"a stray last word", set(28, {1}), "the journal's header holds stray bytes"},
      {"one image more", set(12, {6}), "the journal's length is not what its header says"},
      {"an absent file with pages", set(8, {0}), "the journal's lengths do not fit together"},
      {"longer than pages address", set(20, {1}), "the journal names a file longer than page numbers address"},
      {"more pages than a file has", set(12, {1, 0, 1, 0}), "the journal holds more pages than a file has"},
      {"a tail beyond the length", set(24, {0, 0, 0x0B, 0}), "the journal's lengths do not fit together"},
      {"pages out of order", set(34, {7}), "the journal's pages are out of order"},
      {"a first page other than 0", set(32, {1}), "the journal's pages are out of order"},
      {"a page beyond the stored ones", set(40, {10}), "the journal holds a page beyond its stored pages"},
      {"a length the stored pages do not leave", set(16, {1}),
       "the journal's bytes beyond the stored pages are not what its length leaves"},
      {"an image's byte changed", [=](Bytes& j) { j[images + kPageSize + 100] ^= 1; },
       "checksum does not match (page 3)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = m_Journal;
    c.damage(damaged);
    WriteFile(m_JournalPath, damaged);
    const std::string raised = NextWatch();
    EXPECT_EQ(raised.find("internal.gnx.CLocalDatabase.Restore: "), 0u) << raised;
    EXPECT_NE(raised.find(c.reason), std::string::npos) << raised;
    EXPECT_TRUE(ReadFile(m_Path) == m_Written);
    EXPECT_TRUE(ReadFile(m_JournalPath) == damaged);
    EXPECT_FALSE(Exists(m_Folder.File("left.bkp")));
  }
  // Put right, the journal is applied.
  WriteFile(m_JournalPath, m_Journal);
  EXPECT_EQ(NextWatch(), "");
  EXPECT_TRUE(ReadFile(m_Path) == m_Found);
}

// What is not a journal of the file goes without a put-back: a journal's write cut off
// before its rename (the file holds nothing it covers), and the journal of a file moved
// away since (to begin anew), which is not made again.
TEST_F(LeftJournalTest, AnUnfinishedJournalOrOneOfAFileMovedAwayGoesAlone) {
  ASSERT_EQ(rename(m_JournalPath.c_str(), (m_JournalPath + ".new").c_str()), 0);
  EXPECT_EQ(NextWatch(), "");
  EXPECT_TRUE(ReadFile(m_Path) == m_Written);
  EXPECT_FALSE(Exists(m_JournalPath + ".new"));

  WriteFile(m_JournalPath, m_Journal);
  ASSERT_EQ(unlink(m_Path.c_str()), 0);
  EXPECT_EQ(NextWatch(), "");
  EXPECT_FALSE(Exists(m_Path));
  EXPECT_FALSE(Exists(m_JournalPath));
}

// What a put-back asks of the disc, and the copy it goes through.
class PutBackTest : public StartJournalTest {
 protected:
  void SetUp() override {
    StartJournalTest::SetUp();
    m_Path = m_Folder.File("maps.gnx");
    m_CopyPath = m_Folder.File("maps.bkp");
    m_Before = MakeDatabase(m_Path);
    m_Former.m_Size = m_Before.size();
    for (uint16_t n : {0, 3, 5, 7, 9}) {
      m_Former.m_Pages[n] = std::make_unique<TPage>();
      std::memcpy(m_Former.m_Pages[n]->m_Bytes, m_Before.data() + n * kPageSize, kPageSize);
    }
    internal::CStartJournal::Process().Forget();
    WriteAsAStart(m_Path, m_Before);
    m_After = ReadFile(m_Path);
  }

  std::string m_Path, m_CopyPath;
  Bytes m_Before, m_After;
  TFormerFile m_Former;
};

// Every call that changes a file or its folder, noted; with a stop, the process dies at
// that call before it reaches the disc.
class StepFiles : public CDatabaseFiles {
 public:
  StepFiles(CFileProtocol& file, int stop) : CDatabaseFiles(file), m_Stop(stop) {}
  bool Write(TFile f, uint32_t at, uint32_t size, const void* b) override {
    return Step(Name("write", f, at)), CDatabaseFiles::Write(f, at, size, b);
  }
  bool WriteRun(TFile f, uint32_t at, uint32_t count, const uint8_t* const* p) override {
    return Step(Name("write", f, at)), CDatabaseFiles::WriteRun(f, at, count, p);
  }
  bool Sync(TFile f) override { return Step(f == kCopy ? "sync copy" : "sync db"), CDatabaseFiles::Sync(f); }
  bool Cut(TFile f, uint64_t size) override {
    return Step("cut db " + std::to_string(size / kPageSize)), CDatabaseFiles::Cut(f, size);
  }
  bool CreateCopy() override { return Step("create copy"), CDatabaseFiles::CreateCopy(); }
  bool DeleteCopy() override { return Step("delete copy"), CDatabaseFiles::DeleteCopy(); }
  bool SyncFolder() override { return Step("sync folder"), CDatabaseFiles::SyncFolder(); }

  std::vector<std::string> m_Log;

 private:
  static std::string Name(const char* what, TFile f, uint32_t at) {
    return std::string(what) + (f == kCopy ? " copy" : " db " + std::to_string(at / kPageSize));
  }
  void Step(const std::string& name) {
    if (int(m_Log.size()) == m_Stop) kill(getpid(), SIGKILL);
    m_Log.push_back(name);
  }
  int m_Stop;
};

// The copy first, durable with its folder, checked; page 0 announcing it, durable; the
// restore's own order (pages, sync, page 0, cut, sync, copy gone, folder synced).
TEST_F(PutBackTest, ThePutBackReachesTheDiscInOrder) {
  CFileProtocol file;
  Open(file, m_Path);
  StepFiles files(file, -1);
  PutBackDatabase(files, kBase, m_Former);
  EXPECT_EQ(files.m_Log,
            (std::vector<std::string>{"create copy", "delete copy", "write copy", "sync copy", "sync folder",
                                      "write db 0", "sync db", "write db 3", "write db 5", "write db 7", "write db 9",
                                      "sync db", "write db 0", "cut db 10", "sync db", "delete copy", "sync folder"}));
  EXPECT_EQ(ReadFile(m_Path), m_Before);
  EXPECT_FALSE(Exists(m_CopyPath));
}

// A put-back killed at each of its calls: the next open (the restore, then the
// leftover copy deleted) finds the state the start wrote or the one it found, whole.
// Killed between page 0 put back and the cut, the file keeps the start's added pages
// beyond its stored ones, which no open reads (as after a restore cut off there).
TEST_F(PutBackTest, APutBackKilledAtEveryStepLeavesOneWholeState) {
  constexpr int kSteps = 17;     // as the order above
  constexpr int kAnnounced = 6;  // page 0 announcing the copy is written by then
  for (int stop = 0; stop <= kSteps; ++stop) {
    WriteFile(m_Path, m_After);
    unlink(m_CopyPath.c_str());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CFileProtocol file;
      CString name(platform::FromUtf8(m_Path).c_str());
      file.SetPropertyValue(0, &name);
      file.Connect();
      StepFiles files(file, stop);
      PutBackDatabase(files, kBase, m_Former);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(stop < kSteps, WIFSIGNALED(status)) << stop;
    CFileProtocol file;
    Open(file, m_Path);
    RestoreDatabase(file, kBase);
    DeleteLeftoverCopy(file);
    file.Disconnect();
    const Bytes now = ReadFile(m_Path);
    const bool former = now.size() >= m_Before.size() && std::equal(m_Before.begin(), m_Before.end(), now.begin());
    if (stop >= kAnnounced) {
      EXPECT_TRUE(former) << "stopped at call " << stop;
      EXPECT_EQ(now.size() == m_Before.size(), stop != 13) << stop;
    } else {
      EXPECT_TRUE(now == m_After) << "stopped at call " << stop;
    }
    EXPECT_FALSE(Exists(m_CopyPath)) << stop;
  }
}

}  // namespace
}  // namespace gnx
