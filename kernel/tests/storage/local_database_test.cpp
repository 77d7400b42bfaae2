#include "gnx/local_database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gnx/backup_copy.h"
#include "gnx/database_directory.h"
#include "gnx/stream.h"
#include "storage_doubles.h"
#include "test_files.h"

namespace gnx {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::ReadFile;
using testing::WriteFile;

constexpr uint16_t kBase = 5;

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
std::u16string Text(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

CObjectID Id(uint16_t page, uint16_t block) {
  CObjectID id;
  id.SetPageID(page);
  id.SetBlockID(block);
  id.SetBaseID(kBase);
  return id;
}

// Gives a page one free block of size bytes at slot 0 and nothing else free.
void SetFreeRoom(TPage& page, uint32_t size) {
  page.SetFirstFreeBlock(0);
  StoreU32(page.m_Bytes + 32, size);
  StoreU16(page.m_Bytes + 32 + 10, 0xFFFF);
  page.AddFlags(kPageModified);
}

class LocalDatabaseTest : public testing::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    MakeCache(16);
    m_Path = m_Folder.File("city.gnx");
    m_CopyPath = m_Folder.File("city.bkp");
  }
  // A proxy of "city" in the test's database directory, registered and connected.
  void Open(CLocalDatabase& db) {
    db.SetStorageName(CString(u"city"));
    db.SetBaseID(kBase);
    Register(db);
    ASSERT_TRUE(db.Connect());
  }
  // A database of pages 1-3 written through the ordered write: page 3 is the head of
  // the free-page chain, each page holds its number in byte 1000.
  void MakeDatabase() {
    CLocalDatabase db;
    Open(db);
    for (int i = 0; i < 3; ++i) {
      db.DoLockFreePage(nullptr, 100, 0);
      TPage* page = db.GetFreePage();
      SetFreeRoom(*page, 10);  // full: the next request needs a new page
      page->m_Bytes[1000] = uint8_t(page->GetPageNumber());
    }
    m_Cache->WriteDatabase(&db);
    db.Disconnect();
    m_Cache->Clear();
  }

  std::string m_Path, m_CopyPath;
};

TEST_F(LocalDatabaseTest, FileLiesInItsFolder) {
  m_Directory.m_Folder = u"/Storage/db/";
  struct Case {
    const char16_t* path;
    bool relative;
    const char16_t* file;
  } cases[] = {
      {u"maps", true, u"/Storage/db/maps/city.gnx"},
      {u"maps/", true, u"/Storage/db/maps/city.gnx"},
      {u"\\Card\\maps\\", false, u"/Card/maps/city.gnx"},
      {u"/Card/maps", false, u"/Card/maps/city.gnx"},
      {u"", true, u"/Storage/db/city.gnx"},
      {u"", false, u"/Storage/db/city.gnx"},
  };
  for (const Case& c : cases) {
    CLocalDatabase db;
    db.SetStorageName(CString(u"city"));
    db.SetDirectory(CString(c.path), c.relative);
    EXPECT_EQ(Text(db.GetFilePath()), c.file) << platform::ToUtf8(c.path);
  }
}

TEST_F(LocalDatabaseTest, NamesFallBackToTheStorageName) {
  CLocalDatabase db;
  db.SetStorageName(CString(u"city"));
  CString name, alias;
  db.GetName(name);
  db.GetAlias(alias);
  EXPECT_EQ(Text(name), u"city");
  EXPECT_EQ(Text(alias), u"city");
  db.SetName(CString(u"City"));
  db.GetAlias(alias);
  EXPECT_EQ(Text(alias), u"City");
  db.SetAlias(CString(u"Town"));
  db.GetAlias(alias);
  EXPECT_EQ(Text(alias), u"Town");
}

// A new database: the file is made empty, page 0 reads as zeros and stays in memory;
// pages made for the free-page chain reach the file only through the ordered write,
// and a second proxy reads back what the first wrote.
TEST_F(LocalDatabaseTest, NewDatabaseIsMadeWrittenAndReadBack) {
  {
    CLocalDatabase db;
    Open(db);
    EXPECT_FALSE(db.Connect());  // already connected
    EXPECT_EQ(ReadFile(m_Path).size(), 0u);
    EXPECT_TRUE(m_Cache->GetPage(0, kBase)->HasFlags(kPageLockedInMemory));
    EXPECT_EQ(db.GetStartup()->GetLastPage(), 0u);
    db.GetStartup()->SetBaseID(kBase);
    db.SetLangID(2);
    db.DoLockFreePage(nullptr, 100, 0);
    TPage* page = db.GetFreePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPageNumber(), 1);
    EXPECT_EQ(page->GetBaseID(), kBase);
    EXPECT_TRUE(page->HasFlags(kPageModified | kPageLockedInMemory));
    EXPECT_EQ(LoadU32(page->m_Bytes + 32), 0xFFCCu);  // one free block of the whole page
    EXPECT_EQ(int16_t(LoadU16(page->m_Bytes + 32 + 10)), -1);
    page->m_Bytes[1000] = 42;
    EXPECT_EQ(ReadFile(m_Path).size(), 0u);  // nothing written before the commit
    m_Cache->WriteDatabase(&db);
    EXPECT_FALSE(page->HasFlags(kPageModified));
    EXPECT_FALSE(Exists(m_CopyPath));
    db.Disconnect();
  }
  Bytes file = ReadFile(m_Path);
  ASSERT_EQ(file.size(), 2u * kPageSize);
  EXPECT_EQ(file[kPageSize + 1000], 42);

  m_Cache->Clear();
  CLocalDatabase again;
  Open(again);
  const TStartup& record = *again.GetStartup();
  EXPECT_EQ(record.GetLastPage(), 1u);
  EXPECT_EQ(record.GetStoredLastPage(), 1u);
  EXPECT_EQ(record.GetFreePage(), 1);
  EXPECT_EQ(record.GetStoredFreePage(), 1);
  EXPECT_EQ(record.GetBaseID(), kBase);
  EXPECT_EQ(again.GetLangID(), 2);
  EXPECT_EQ(m_Cache->GetPage(1, kBase)->m_Bytes[1000], 42);
}

TEST_F(LocalDatabaseTest, PagesBeyondTheFileAreZeroOrRefused) {
  MakeDatabase();
  CLocalDatabase db;
  Open(db);
  TStartup& record = *db.GetStartup();
  record.SetLastPage(5);  // pages 4 and 5 exist only in memory
  auto frame = std::make_unique<TPage>();
  std::memset(frame->m_Bytes, 0xAA, kPageSize);
  db.ReadPage(4, frame.get());
  EXPECT_TRUE(std::all_of(frame->m_Bytes, frame->m_Bytes + kPageSize, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(testing::Raised([&] { db.ReadPage(6, frame.get()); }),
            "internal.CCacheL2.GetPage.bad_objectid: "
            "Попытка чтения/записи объекта по испорченному объектному идентификатору (page 6 of database " +
                std::to_string(kBase) + " beyond its last page 5)");
  EXPECT_ANY_THROW(m_Cache->GetPage(6, kBase));
  EXPECT_FALSE(m_Cache->IsPageLoaded(6, kBase));
  db.ReadPage(2, frame.get());
  EXPECT_EQ(frame->m_Bytes[1000], 2);
}

TEST_F(LocalDatabaseTest, FreePagesAreTakenAsTheirRoomAllows) {
  MakeDatabase();  // chain 3 -> 2 -> 1
  CLocalDatabase db;
  Open(db);
  for (uint16_t n = 1; n <= 3; ++n) SetFreeRoom(*m_Cache->GetPage(n, kBase), 90);

  // 100 bytes: no page has room, a new one is made and the old pages stay chained.
  db.DoLockFreePage(nullptr, 100, 0);
  EXPECT_EQ(db.GetFreePage()->GetPageNumber(), 4);
  EXPECT_EQ(db.GetStartup()->GetFreePage(), 4);
  EXPECT_EQ(db.GetFreePage()->GetNextPage(), 3);
  EXPECT_EQ(m_Cache->GetPage(3, kBase)->GetNextPage(), 2);

  // 85 bytes fit page 3, which becomes current; 4 only loses its lock.
  db.DoLockFreePage(nullptr, 85, 0);
  EXPECT_EQ(db.GetFreePage()->GetPageNumber(), 3);
  EXPECT_FALSE(m_Cache->GetPage(4, kBase)->HasFlags(kPageLockedInMemory));
  EXPECT_TRUE(m_Cache->GetPage(3, kBase)->HasFlags(kPageLockedInMemory));

  // 40 bytes, page 3 too full for that: 3 leaves the chain, then page 2 is too full
  // too and leaves it (first free -1), and a new page is made.
  SetFreeRoom(*m_Cache->GetPage(3, kBase), 30);
  SetFreeRoom(*m_Cache->GetPage(2, kBase), 30);
  db.DoLockFreePage(nullptr, 40, 0);
  EXPECT_EQ(db.GetFreePage()->GetPageNumber(), 5);
  TPage* two = m_Cache->GetPage(2, kBase);
  EXPECT_EQ(two->GetFirstFreeBlock(), -1);
  EXPECT_EQ(two->GetNextPage(), 0);
  // The chain is now 5 -> 4 -> 1.
  EXPECT_EQ(db.GetStartup()->GetFreePage(), 5);
  EXPECT_EQ(m_Cache->GetPage(5, kBase)->GetNextPage(), 4);
  EXPECT_EQ(m_Cache->GetPage(4, kBase)->GetNextPage(), 1);

  // A page whose block is freed joins the chain at its place.
  db.DoLockPage(two);
  EXPECT_EQ(m_Cache->GetPage(4, kBase)->GetNextPage(), 2);
  EXPECT_EQ(two->GetNextPage(), 1);
  // A full cluster page whose block is freed keeps its link in the cluster chain: its
  // room is for its cluster, and the free-page chain is not led into the cluster.
  TPage* cluster = m_Cache->GetPage(3, kBase);
  cluster->SetFirstFreeBlock(-1);
  cluster->AddFlags(kPageCluster);
  cluster->SetNextPage(6);
  db.DoLockPage(cluster);
  EXPECT_EQ(cluster->GetNextPage(), 6);
  EXPECT_EQ(m_Cache->GetPage(4, kBase)->GetNextPage(), 2);

  // Unlocking a page the chain does not hold.
  TPage* three = m_Cache->GetPage(3, kBase);
  EXPECT_EQ(testing::Raised([&] { db.DoUnlockFreePage(&three); }),
            "internal.gnx.CLocalDatabase.DoUnlockFreePage: Не найдена страница для удаления");
  EXPECT_EQ(testing::Raised([&] { m_Cache->DoUnlockFreePage(&db, &three); }),
            "internal.gnx.CCacheL2.DoUnlockFreePage: Не найдена страница для удаления");
  TPage* four = m_Cache->GetPage(4, kBase);
  m_Cache->DoUnlockFreePage(&db, &four);
  EXPECT_EQ(four, nullptr);
  EXPECT_EQ(m_Cache->GetPage(5, kBase)->GetNextPage(), 2);
}

// Damaged chains end in an error, never in a hang; so does the last page number.
TEST_F(LocalDatabaseTest, DamagedChainsAndFullDatabasesRaise) {
  MakeDatabase();
  CLocalDatabase db;
  Open(db);
  for (uint16_t n = 1; n <= 3; ++n) SetFreeRoom(*m_Cache->GetPage(n, kBase), 10);
  m_Cache->GetPage(1, kBase)->SetNextPage(3);  // 3 -> 2 -> 1 -> 3 ...
  EXPECT_NE(testing::Raised([&] { db.DoLockFreePage(nullptr, 100, 0); }), "");
  m_Cache->GetPage(1, kBase)->SetNextPage(9);  // beyond the last page
  EXPECT_NE(testing::Raised([&] { db.DoLockFreePage(nullptr, 100, 0); }), "");
  m_Cache->GetPage(3, kBase)->SetNextPage(3);  // a chain that never comes down to page 2
  TPage* lone = m_Cache->GetPage(2, kBase);
  lone->SetFirstFreeBlock(-1);
  EXPECT_NE(testing::Raised([&] { db.DoLockPage(lone); }), "");

  db.GetStartup()->SetFreePage(0);
  db.GetStartup()->SetLastPage(65535);
  EXPECT_EQ(testing::Raised([&] { db.DoLockFreePage(nullptr, 100, 0); }),
            "internal.gnx.CLocalDatabase.NewPage: the database has no page numbers left (page 65535)");
}

TEST_F(LocalDatabaseTest, ClassTableReusesFreedEntries) {
  CLocalDatabase db;
  Open(db);
  TStartup& record = *db.GetStartup();
  EXPECT_EQ(db.RegisterClassID(Id(7, 1)), 1);
  EXPECT_EQ(db.RegisterClassID(Id(7, 2)), 2);
  db.UnregisterClassID(1);
  EXPECT_EQ(record.GetClassUsed(), 1);
  EXPECT_EQ(record.GetClassFree(), 1);
  db.UnregisterClassID(1);  // already free: nothing
  EXPECT_EQ(record.GetClassUsed(), 1);
  db.SetClassID(1, Id(9, 9));  // a free entry is not overwritten
  EXPECT_EQ(record.GetClassEntry(1).GetPageID(), 0);
  EXPECT_EQ(db.RegisterClassID(Id(7, 3)), 1);
  EXPECT_EQ(record.GetClassFree(), 0);
  EXPECT_EQ(db.RegisterClassID(Id(7, 4)), 3);
  db.SetClassID(2, Id(8, 2));  // a live entry is
  EXPECT_TRUE(record.GetClassEntry(2).IsEqual(Id(8, 2)));

  // Unregistering lowers the count below live indexes; the table stays consistent and
  // ends at entry 4,095.
  db.UnregisterClassID(1);
  db.UnregisterClassID(2);
  for (uint16_t expected : {2, 1, 4}) EXPECT_EQ(db.RegisterClassID(Id(7, 5)), expected);
  record.SetClassUsed(4095);
  EXPECT_EQ(testing::Raised([&] { db.RegisterClassID(Id(7, 6)); }),
            "internal.gnx.CLocalDatabase.RegisterClassID: the class table is full (4,095 entries)");
  db.SetClassID(4096, Id(1, 1));  // beyond the table: nothing
}

// The table is written with page 0 only when the database counts as modified.
TEST_F(LocalDatabaseTest, ClassTableChangesMarkTheDatabaseModified) {
  CLocalDatabase db;
  Open(db);
  const struct {
    const char* what;
    std::function<void()> change;
    bool modified;
  } cases[] = {
      {"a new entry", [&] { db.RegisterClassID(Id(7, 1)); }, true},
      {"the same identifier again", [&] { db.SetClassID(1, Id(7, 1)); }, false},
      {"another identifier", [&] { db.SetClassID(1, Id(7, 2)); }, true},
      {"a freed entry", [&] { db.UnregisterClassID(1); }, true},
      {"an entry already free", [&] { db.UnregisterClassID(1); }, false},
      {"a free entry named", [&] { db.SetClassID(1, Id(9, 9)); }, false},
  };
  for (const auto& c : cases) {
    db.SetModified(false);
    c.change();
    EXPECT_EQ(db.IsModified(), c.modified) << c.what;
  }
}

TEST_F(LocalDatabaseTest, LanguageChangesOnlyWhenItDiffers) {
  CLocalDatabase db;
  Open(db);
  db.SetLangID(0);
  EXPECT_FALSE(db.IsModified());
  db.SetLangID(1);
  EXPECT_TRUE(db.IsModified());
  EXPECT_EQ(db.GetLangID(), 1);
}

TEST_F(LocalDatabaseTest, StoredFormRoundTripsAndRefusesTruncation) {
  CLocalDatabase db;
  db.SetDirectory(CString(u"maps"), true);
  db.SetStorageName(CString(u"city"));
  db.SetName(CString(u"City"));
  db.SetAlias(CString(u"Town"));
  db.SetBaseID(kBase);
  CStream stream;
  ASSERT_TRUE(db.ObjectToBuffer(&stream));
  EXPECT_EQ(stream.GetSize(), db.GetPreferredSize());
  stream.Seek(0);
  CLocalDatabase back;
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_EQ(Text(back.GetFilePath()), Text(db.GetFilePath()));
  EXPECT_EQ(back.GetBaseID(), kBase);
  CString alias;
  back.GetAlias(alias);
  EXPECT_EQ(Text(alias), u"Town");

  const Bytes whole(static_cast<uint8_t*>(stream.GetBuffer()), static_cast<uint8_t*>(stream.GetBuffer()) + stream.GetSize());
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    CStream shorter;
    shorter.Write(whole.data(), uint32_t(cut));
    shorter.Seek(0);
    CLocalDatabase truncated;
    EXPECT_FALSE(truncated.ObjectFromBuffer(&shorter)) << cut;
  }
}

// A damaged file is refused when it is opened: nothing of it is used.
TEST_F(LocalDatabaseTest, DamagedFilesAreRefused) {
  MakeDatabase();
  const Bytes sound = ReadFile(m_Path);
  struct Case {
    const char* what;
    void (*damage)(Bytes&);
  } cases[] = {
      {"short page 0", [](Bytes& f) { f.resize(100); }},
      {"page 0 bit flip", [](Bytes& f) { f[kStartupInPage + 4] ^= 0x40; }},
      {"last page beyond the file", [](Bytes& f) { f.resize(2 * kPageSize); }},
  };
  for (const Case& c : cases) {
    Bytes damaged = sound;
    c.damage(damaged);
    WriteFile(m_Path, damaged);
    m_Cache->Clear();
    CLocalDatabase db;
    db.SetStorageName(CString(u"city"));
    db.SetBaseID(kBase);
    Register(db);
    EXPECT_NE(testing::Raised([&] { db.Connect(); }), "") << c.what;
    EXPECT_FALSE(db.IsConnected()) << c.what;
    EXPECT_EQ(ReadFile(m_Path), damaged) << c.what;
  }
  // A damaged page other than page 0 is refused when it is read.
  Bytes damaged = sound;
  damaged[2 * kPageSize + 500] ^= 1;
  WriteFile(m_Path, damaged);
  m_Cache->Clear();
  CLocalDatabase db;
  Open(db);
  EXPECT_EQ(testing::Raised([&] { m_Cache->GetPage(2, kBase); }),
            "internal.gnx.CLocalDatabase.ReadPage: checksum does not match (page 2)");
  EXPECT_FALSE(m_Cache->IsPageLoaded(2, kBase));
  EXPECT_EQ(m_Cache->GetPage(3, kBase)->m_Bytes[1000], 3);
}

// Disconnecting ends the connection once: the pin goes once, and the proxy connects
// again and reads its file.
TEST_F(LocalDatabaseTest, DisconnectEndsTheConnection) {
  MakeDatabase();
  CLocalDatabase db;
  Open(db);
  const int16_t pinned = db.GetPtrCount();
  db.Disconnect();
  EXPECT_FALSE(db.IsConnected());
  EXPECT_EQ(db.GetPtrCount(), pinned - 1);
  db.Disconnect();
  EXPECT_EQ(db.GetPtrCount(), pinned - 1);
  ASSERT_TRUE(db.Connect());
  EXPECT_EQ(m_Cache->GetPage(2, kBase)->m_Bytes[1000], 2);
  db.Disconnect();
}

TEST_F(LocalDatabaseTest, TemporaryDatabaseDeletesOnlyWhatItMade) {
  m_Folder.Write("other.gnx", "keep");
  {
    CLocalDatabase db;
    db.SetAsTemporary();
    Open(db);
    EXPECT_TRUE(Exists(m_Path));
  }
  EXPECT_FALSE(Exists(m_Path));
  EXPECT_EQ(m_Folder.Read("other.gnx"), "keep");

  // A file that was there before is not this proxy's to delete.
  m_Folder.Write("city.gnx", "");
  {
    CLocalDatabase db;
    db.SetAsTemporary();
    Open(db);
  }
  EXPECT_TRUE(Exists(m_Path));
}

TEST_F(LocalDatabaseTest, SystemDatabaseNeedsItsServerObject) {
  CLocalDatabase db;
  db.SetStorageName(CString(u"gnxkernel"));
  Register(db);
  EXPECT_ANY_THROW(db.Connect());
  EXPECT_EQ(m_Client.GetLastException(), 5005u);
  EXPECT_FALSE(db.IsConnected());
  EXPECT_TRUE(g_KernelState->m_SystemDBProxy.IsEqual(&db));
  EXPECT_TRUE(g_KernelState->m_ActiveDBProxy.IsEqual(&db));
  g_KernelState->m_SystemDBProxy.DoSetInstance(nullptr);
  g_KernelState->m_ActiveDBProxy.DoSetInstance(nullptr);
  EXPECT_EQ(g_KernelState->m_ClassesByIndex.GetCount(), 1u);  // the class table's used count + 1
  g_KernelState->ReleaseRegistry();  // while this fixture's heap still exists
}

// Before any server exists nothing lists the system database, yet its pages must be read
// (the server is stored in it): the kernel state's proxy answers for base 0, so the
// connection gets as far as the missing server object.
TEST_F(LocalDatabaseTest, SystemDatabaseIsReadBeforeAnyDirectoryListsIt) {
  CLocalDatabase db;
  db.SetStorageName(CString(u"gnxkernel"));
  EXPECT_ANY_THROW(db.Connect());
  EXPECT_EQ(m_Client.GetLastException(), 5005u);
  EXPECT_EQ(FindDatabaseProxy(0), &db);
  EXPECT_EQ(FindDatabaseProxy(kBase), nullptr);
  g_KernelState->m_SystemDBProxy.DoSetInstance(nullptr);
  g_KernelState->m_ActiveDBProxy.DoSetInstance(nullptr);
  EXPECT_EQ(FindDatabaseProxy(0), nullptr);
  g_KernelState->ReleaseRegistry();  // while this fixture's heap still exists
}

// Page 0 with fields damaged under a valid checksum (what a bug or a foreign file would
// give): each open either refuses or yields a database whose pages and free-page chain
// can be walked, with errors but no crash or hang.
TEST_F(LocalDatabaseTest, DamagedRecordFieldsGiveErrorsNeverHangs) {
  MakeDatabase();
  const Bytes sound = ReadFile(m_Path);
  uint32_t seed = 14;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 120; ++round) {
    Bytes damaged = sound;
    for (int flips = 1 + next() % 3; flips > 0; --flips) {
      uint32_t at = kStartupInPage + next() % 64;  // the record's fields and the first class entries
      damaged[at] ^= uint8_t(1u << (next() % 8));
    }
    TPage page0;
    std::memcpy(page0.m_Bytes, damaged.data(), kPageSize);
    StampPageChecksum(page0);
    std::memcpy(damaged.data(), page0.m_Bytes, kPageSize);
    WriteFile(m_Path, damaged);
    m_Cache->Clear();
    CLocalDatabase db;
    db.SetStorageName(CString(u"city"));
    db.SetBaseID(kBase);
    Register(db);
    try {
      if (!db.Connect()) continue;
    } catch (...) {
      EXPECT_EQ(ReadFile(m_Path), damaged) << round;
      continue;
    }
    try {
      uint32_t last = std::min(db.GetStartup()->GetLastPage(), 8u);  // beyond the file: zero pages
      for (uint32_t n = 1; n <= last; ++n) m_Cache->GetPage(int32_t(n), kBase);
      db.DoLockFreePage(nullptr, 40, 0);
    } catch (...) {
    }
  }
}

}  // namespace
}  // namespace gnx
