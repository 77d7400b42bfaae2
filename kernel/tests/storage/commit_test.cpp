// The commit: the hand-off between the committing thread and the write-behind, the
// move of a transaction's objects, and what reaches the database file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "commit_fixture.h"
#include "gnx/database_files.h"
#include "gnx/lock.h"
#include "gnx/registry_host.h"
#include "gnx/running_services.h"
#include "gnx/server.h"
#include "gnx/transactor.h"
#include "gnxsys/exception.h"

namespace gnx::testing {
namespace {

bool Signalled(gnxsys::CEvent& event) { return event.WaitForEvent(1); }

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The hand-off alone, with nobody running the write-behind but the test.
using HandOffTest = ObjectStoreTest;

TEST_F(HandOffTest, ACommitBeginsOnlyOnceThePreviousOneIsWritten) {
  gnxsys::CEvent& done = m_Objects->GetCommitDoneEvent();
  ASSERT_TRUE(Signalled(done));
  uint64_t first = m_Store->BeginCommit();
  EXPECT_EQ(first, 1u);
  EXPECT_FALSE(Signalled(done));
  EXPECT_EQ(m_Store->BeginCommit(), 0u);  // one is in progress

  // Nothing is pending yet, but a commit in progress is not released by the pass.
  EXPECT_FALSE(m_Store->IsPending());
  EXPECT_FALSE(Signalled(done));
  EXPECT_FALSE(m_Store->IsWritten(first));

  m_Store->EndCommit(first);
  EXPECT_TRUE(Signalled(m_Store->GetCommitEvent()));
  EXPECT_EQ(m_Store->BeginCommit(), 0u);  // handed off, not yet written
  EXPECT_FALSE(m_Store->IsPending());     // it stored nothing: this pass completes it
  EXPECT_TRUE(m_Store->IsWritten(first));
  EXPECT_TRUE(Signalled(done));
  EXPECT_FALSE(Signalled(m_Store->GetCommitEvent()));

  uint64_t second = m_Store->BeginCommit();
  EXPECT_EQ(second, 2u);
  m_Store->EndCommit(second);
}

TEST_F(HandOffTest, ThePassWritesNothingOfACommitBetweenItsStartAndItsHandOff) {
  CPtr<CLocalDatabase> holdDatabase(m_Database);
  uint64_t generation = m_Store->BeginCommit();
  TBlob* blob = StoredBlob(100, 9);
  const CObjectID id = *blob->GetObjectID();
  EXPECT_TRUE(m_Store->Flush());  // waits a little for the hand-off, then gives up
  EXPECT_TRUE(m_Store->IsPending());
  EXPECT_TRUE(Page(id.GetPageID()).HasFlags(kPageModified));

  m_Store->EndCommit(generation);
  EXPECT_TRUE(m_Store->Flush());
  EXPECT_FALSE(m_Store->IsPending());
  EXPECT_TRUE(m_Store->IsWritten(generation));
  EXPECT_FALSE(Page(id.GetPageID()).HasFlags(kPageModified));
}

// A commit that fails drops the pages it modified: so none may hold what was stored
// outside a commit and is not written yet.
TEST_F(HandOffTest, ACommitBeginsOnlyOnceWhatWasStoredOutsideACommitIsWritten) {
  CPtr<CLocalDatabase> holdDatabase(m_Database);
  gnxsys::CEvent& done = m_Objects->GetCommitDoneEvent();
  StoredBlob(100, 9);
  ASSERT_TRUE(m_Store->IsPending());
  EXPECT_EQ(m_Store->BeginCommit(), 0u);
  EXPECT_FALSE(Signalled(done));  // the pass that writes the store signals it
  EXPECT_TRUE(m_Store->Flush());
  EXPECT_TRUE(Signalled(done));
  uint64_t generation = m_Store->BeginCommit();
  EXPECT_NE(generation, 0u);
  m_Store->EndCommit(generation);
}

TEST_F(HandOffTest, ACommitThatWouldWaitWithNoFileServerRaises) {
  uint64_t earlier = m_Store->BeginCommit();
  m_Store->EndCommit(earlier);  // handed off; nobody will write it
  EXPECT_EQ(Raised([&] { m_Client.GetDefaultTransaction()->Commit(); }),
            "internal.gnx.CCacheL1.Commit.no_file_server: No file server runs to write the committed objects");
  // A synchronous commit whose write nobody will do raises the same way.
  EXPECT_FALSE(m_Store->IsPending());  // now the earlier commit is written
  EXPECT_NE(Raised([&] { m_Client.GetDefaultTransaction()->SynchronousCommit(); }), "");
  m_Client.EndTransactions();
}

TEST_F(CommitTest, SynchronousCommitReturnsOnceTheChangedObjectsAreInTheFile) {
  CPtr<TRecord> record(StoredRecord(40));
  const CObjectID id = *record->GetObjectID();
  EXPECT_TRUE(Default()->SynchronousCommit());  // nothing changed: done within a pass

  Change(record.Get(), 1);
  EXPECT_TRUE(Default()->HasModifiedObjects());
  EXPECT_TRUE(Default()->SynchronousCommit());
  EXPECT_EQ(RoundInFile(id), 1u);
  EXPECT_FALSE(Default()->HasModifiedObjects());
  EXPECT_FALSE(record->IsModified());
  EXPECT_EQ(m_Objects->FindBlock(record.Get())->mark, 0);
  EXPECT_FALSE(std::ifstream(m_Folder.path() + "/city.bkp").good());

  // A plain commit returns at once; the next one waits for its write.
  Change(record.Get(), 2);
  EXPECT_TRUE(Default()->Commit());
  Change(record.Get(), 3);
  EXPECT_TRUE(Default()->SynchronousCommit());
  EXPECT_EQ(RoundInFile(id), 3u);
}

// What a commit asks of the disc does not grow with its objects: five syncs (the copy,
// its folder, page 0 announcing it, the pages, page 0 closing the write), page 0 twice
// and one write per run of adjacent pages, whether one object changed or a thousand.
TEST_F(CommitTest, ACommitSyncsFiveTimesAndWritesEachRunOfPagesOnce) {
  std::vector<CPtr<TRecord>> records;
  for (int i = 0; i < 1200; ++i) {
    auto* record = new TRecord;
    record->m_Size = 300;
    record->AddRef();
    record->GetObjectID()->SetBaseID(kBase);
    m_Store->StoreObject(record);
    records.emplace_back(record);
  }
  m_Store->CommitDatabase(m_Database);
  std::set<uint16_t> pages;
  for (auto& record : records) pages.insert(record->GetObjectID()->GetPageID());
  ASSERT_GE(pages.size(), 5u);
  uint64_t runs = 0;
  for (uint16_t n : pages) runs += pages.count(uint16_t(n - 1)) ? 0 : 1;

  struct TCase {
    size_t changed;  // the first records
    uint64_t runs, copyRecords;
  } cases[] = {{1, 1, 2}, {records.size(), runs, 1 + pages.size()}};
  uint32_t round = 0;
  for (const TCase& c : cases) {
    ++round;
    {
      CTransactor scope(Default());
      for (size_t i = 0; i < c.changed; ++i) records[i]->Set(round, 300);
    }
    const CDatabaseFiles::TCounts before = CDatabaseFiles::GetCounts();
    ASSERT_TRUE(Default()->SynchronousCommit());
    const CDatabaseFiles::TCounts after = CDatabaseFiles::GetCounts();
    EXPECT_EQ(after.m_FileSyncs - before.m_FileSyncs, 4u) << c.changed;
    EXPECT_EQ(after.m_FolderSyncs - before.m_FolderSyncs, 1u) << c.changed;
    EXPECT_EQ(after.m_DatabaseWrites - before.m_DatabaseWrites, 2 + c.runs) << c.changed;
    EXPECT_EQ(after.m_CopyWrites - before.m_CopyWrites, (c.copyRecords + 15) / 16) << c.changed;
    for (size_t i = 0; i < records.size(); ++i)
      ASSERT_EQ(RoundInFile(*records[i]->GetObjectID()), i < c.changed ? round : (i == 0 ? 1u : 0u)) << i;
  }
}

// A file server with a short pause between its passes.
class TQuickFileServer : public CFileServer {
 public:
  TQuickFileServer() { m_SleepMilliseconds = 1; }
};

TEST_F(CommitTest, CommitsOfTwoThreadsEachFindTheirPageInTheFileWhenTheyReturn) {
  StopFileServer();
  m_FileServer = new TQuickFileServer;
  m_FileServer->Connect();
  CPtr<TRecord> mine(StoredRecord(24));
  CPtr<TRecord> theirs(StoredRecord(3000));
  constexpr uint32_t kRounds = 150;

  std::atomic<uint32_t> theirFaults{0};
  CTransaction transaction;  // never current: the other thread lists its object itself
  std::thread other([&] {
    for (uint32_t round = 1; round <= kRounds; ++round) {
      theirs->m_Round = round;
      transaction.AppendModified(theirs.Get());
      if (!m_Objects->Commit(&transaction)) ++theirFaults;
      m_Objects->WaitForCommitDone();
      if (RoundInFile(*theirs->GetObjectID()) != round) ++theirFaults;
    }
  });
  uint32_t myFaults = 0;
  for (uint32_t round = 1; round <= kRounds; ++round) {
    Change(mine.Get(), round);
    if (!Default()->SynchronousCommit() || RoundInFile(*mine->GetObjectID()) != round) ++myFaults;
  }
  other.join();
  EXPECT_EQ(myFaults, 0u);
  EXPECT_EQ(theirFaults, 0u);
}

// A commit made while its own change guard is still open, on a database of more pages
// than the page cache has frames: it either returns or fails, within a generous bound.
TEST_F(CommitTest, ASynchronousCommitInsideItsOwnScopeReturnsOnADatabaseLargerThanTheCache) {
  std::vector<CPtr<TRecord>> records;
  for (int i = 0; i < 1200; ++i) {
    auto* record = new TRecord;
    record->m_Size = 3000;
    record->AddRef();
    record->GetObjectID()->SetBaseID(kBase);
    m_Store->StoreObject(record);
    records.emplace_back(record);
  }
  m_Store->CommitDatabase(m_Database);
  std::promise<bool> result;
  std::future<bool> returned = result.get_future();
  std::thread committer([&] {
    CTransactor scope(Default());
    for (auto& record : records) record->Set(1, 3000);
    result.set_value(Default()->SynchronousCommit());
  });
  if (returned.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
    std::fprintf(stderr, "the commit did not return within 120 s\n");
    std::_Exit(1);
  }
  committer.join();
  EXPECT_TRUE(returned.get());
  for (auto& record : records) ASSERT_EQ(RoundInFile(*record->GetObjectID()), 1u);
}

TEST_F(CommitTest, AnObjectLosingItsLastReferenceIsFreedAndWhatItsRemovalChangesIsStored) {
  CPtr<TRecord> keeper(StoredRecord(16));
  CPtr<TRecord> dropped(StoredRecord(16));
  dropped->DelRef();  // no persistent reference names it any more
  dropped->m_OnRemove = keeper.Get();
  const CObjectID old = *dropped->GetObjectID();
  const uint16_t objectsBefore = FilePage(old.GetPageID())->GetObjectCount();

  Change(dropped.Get(), 1);
  EXPECT_TRUE(Default()->SynchronousCommit());
  EXPECT_EQ(dropped->m_Removals, 1);
  EXPECT_FALSE(dropped->GetObjectID()->IsExist());
  EXPECT_EQ(dropped->GetLocalFlags(), CAnyObject::kPending);
  EXPECT_FALSE(dropped->GetHeapFlags() & CHeap::kStored);
  EXPECT_EQ(RoundInFile(*keeper->GetObjectID()), 100u);  // stored in the same commit
  EXPECT_EQ(FilePage(old.GetPageID())->GetObjectCount(), objectsBefore - 1);
  bool freed = false;
  for (auto [block, size] : FreeList(old.GetPageID())) freed |= block == old.GetBlockID();
  EXPECT_TRUE(freed);
}

// The fixture's database proxy is held by nothing but the fixture's raw pointer: a
// failed commit must not free it either.
TEST_F(CommitTest, AFailureWhileMovingLeavesTheFileUntouchedAndTheNextCommitWorks) {
  CPtr<TRecord> record(StoredRecord(64));
  const CObjectID id = *record->GetObjectID();
  const std::string before = FileBytes(DatabasePath());

  Change(record.Get(), 1);
  record->m_FailWrites = true;
  EXPECT_FALSE(Default()->SynchronousCommit());
  EXPECT_FALSE(m_Store->IsPending());
  EXPECT_FALSE(record->IsModified());
  EXPECT_EQ(record->m_Round, 0u) << "read back as the file holds it";
  EXPECT_EQ(m_Objects->FindBlock(record.Get())->mark, 0);
  EXPECT_FALSE(Default()->HasModifiedObjects());
  EXPECT_FALSE(Page(id.GetPageID()).HasFlags(kPageModified));  // dropped unwritten
  EXPECT_EQ(FileBytes(DatabasePath()), before);

  record->m_FailWrites = false;
  Change(record.Get(), 2);
  EXPECT_TRUE(Default()->SynchronousCommit());
  EXPECT_EQ(RoundInFile(id), 2u);
}

TEST_F(CommitTest, StoresOutsideACommitAreWrittenByTheNextPassOrTheLastOne) {
  CPtr<TRecord> record(StoredRecord(32));
  const CObjectID id = *record->GetObjectID();
  record->m_Round = 5;
  m_Store->StoreObject(record.Get());  // no commit hands this off
  // The file server's pass tells no one what it wrote: the file is looked at again, with
  // a bound that only ends a hung test.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (RoundInFile(id) != 5 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(RoundInFile(id), 5u);

  // Stored just before the file server stops: its last pass writes it.
  StopFileServer();
  StartFileServer();
  record->m_Round = 6;
  m_Store->StoreObject(record.Get());
  StopFileServer();
  EXPECT_EQ(RoundInFile(id), 6u);
  EXPECT_FALSE(m_Store->IsPending());
}

// The process's server lists the databases: the system database's proxy, "city" and a
// second local database "town" (base 6).
class ServerCommitTest : public CommitTest {
 protected:
  static constexpr uint16_t kTown = 6;
  void SetUp() override {
    CommitTest::SetUp();
    ASSERT_TRUE(TKernelState::StoreFolder(g_KernelState->m_SysDBDir, m_Directory.m_Folder.c_str()));
    m_Town = new CLocalDatabase;
    m_Town->SetStorageName(CString(u"town"));
    m_Town->SetBaseID(kTown);
    m_Directory.m_Proxies[kTown] = m_Town;
    ASSERT_TRUE(m_Town->Connect());
    m_Town->GetStartup()->SetBaseID(kTown);
    m_System = new CDatabaseProxy;
    g_KernelState->m_SystemDBProxy.DoSetInstance(m_System);
    CFactory<CServer> factory;
    m_Server = static_cast<CServer*>(factory.CreateInstance());
    m_Server->GetDatabaseProxies()->Append(m_System);
    m_Server->GetDatabaseProxies()->Append(m_Database);
    m_Server->GetDatabaseProxies()->Append(m_Town);
    InstallProcessServer(m_Server);
    // The records are the store's own test class, registered nowhere: without a class
    // registry the store keeps them class-less, as its readers here expect.
    SetClassRegistryHost(nullptr);
  }
  void TearDown() override {
    StopFileServer();
    InstallProcessServer(nullptr);
    delete m_Server;  // its lists name the proxies, which go first
    SetDatabaseDirectory(&m_Directory);
    SetClassRegistryHost(nullptr);
    g_KernelState->m_SystemDBProxy.DoSetInstance(nullptr);
    m_Town->Disconnect();
    m_Directory.m_Proxies.erase(kTown);
    delete m_Town;
    CommitTest::TearDown();
  }
  uint32_t RoundInTown(const CObjectID& id) const {
    std::ifstream in(m_Folder.path() + "/town.gnx", std::ios::binary);
    auto page = std::make_unique<TPage>();
    in.seekg(std::streamoff(id.GetPageID()) * kPageSize);
    in.read(reinterpret_cast<char*>(page->m_Bytes), kPageSize);
    return LoadU32(TBlock(*page, id.GetBlockID()).Data());
  }

  CLocalDatabase* m_Town = nullptr;
  CDatabaseProxy* m_System = nullptr;
  CServer* m_Server = nullptr;
};

TEST_F(ServerCommitTest, TheServersModifiedDatabasesAreWrittenAndADetachedOneOnceMoreBeforeItGoes) {
  CPtr<CLocalDatabase> holdTown(m_Town);
  CPtr<TRecord> inCity(StoredRecord(20));
  auto* record = new TRecord;
  record->m_Size = 20;
  record->AddRef();
  record->GetObjectID()->SetBaseID(kTown);
  CPtr<TRecord> inTown(record);
  m_Store->StoreObject(record);
  {
    CTransactor scope(Default());
    inCity->Set(1, 20);
    inTown->Set(1, 20);
  }
  EXPECT_TRUE(Default()->SynchronousCommit());
  EXPECT_EQ(RoundInFile(*inCity->GetObjectID()), 1u);
  EXPECT_EQ(RoundInTown(*inTown->GetObjectID()), 1u);
  EXPECT_FALSE(m_Town->IsModified());

  // A change stored and the database detached with no pass in between (the pass
  // needs the page-cache lock): the next pass writes it from the detached list and
  // lets the database go.
  {
    CLock noPass(m_Store->GetLock());
    inTown->m_Round = 2;
    m_Store->StoreObject(inTown.Get());
    ASSERT_TRUE(m_Server->DetachDatabase(CString(u"town")));
    EXPECT_EQ(m_Server->GetDetachedDatabases()->GetCount(), 1u);
    EXPECT_EQ(RoundInTown(*inTown->GetObjectID()), 1u);
  }
  EXPECT_TRUE(Default()->SynchronousCommit());
  EXPECT_EQ(RoundInTown(*inTown->GetObjectID()), 2u);
  CLock lock(m_Store->GetLock());
  EXPECT_EQ(m_Server->GetDetachedDatabases()->GetCount(), 0u);
}


// A commit that fails in one database leaves the rest alone: what another database
// had stored and not yet written still reaches its file, and an object in memory that
// the transaction never held (here held only by a raw pointer) is still there.
TEST_F(ServerCommitTest, AFailedCommitLeavesOtherDatabasesWritesAndOtherObjectsAlone) {
  CPtr<TRecord> inCity(StoredRecord(20));
  auto* record = new TRecord;
  record->m_Size = 40;
  record->m_Round = 3;
  record->AddRef();
  record->GetObjectID()->SetBaseID(kTown);
  CPtr<TRecord> inTown(record);
  auto* loose = new TRecord;
  loose->m_Round = 7;

  m_Store->StoreObject(inTown.Get());  // outside a commit: the write-behind's to write
  Change(inCity.Get(), 1);
  inCity->m_FailWrites = true;
  EXPECT_FALSE(Default()->SynchronousCommit());
  EXPECT_EQ(RoundInTown(*inTown->GetObjectID()), 3u);
  EXPECT_EQ(m_Town->GetStartup()->GetStoredLastPage(), m_Town->GetStartup()->GetLastPage());
  ASSERT_NE(m_Objects->FindBlock(loose), nullptr) << "the loose record's block was freed";
  EXPECT_EQ(loose->m_Round, 7u);
  EXPECT_EQ(inCity->m_Round, 0u);
  EXPECT_EQ(RoundInFile(*inCity->GetObjectID()), 0u);

  inCity->m_FailWrites = false;
  Change(inCity.Get(), 2);
  {
    CTransactor scope(Default());
    inTown->Set(4, 40);
  }
  EXPECT_TRUE(Default()->SynchronousCommit());
  EXPECT_EQ(RoundInFile(*inCity->GetObjectID()), 2u);
  EXPECT_EQ(RoundInTown(*inTown->GetObjectID()), 4u);
  delete loose;
}


// The commit of the transaction that detached a database may wait for a pass first
// (here for a store made outside a commit): that pass leaves the detached database to
// the pass after the commit, which writes the transaction's change into it.
TEST_F(ServerCommitTest, ADetachedDatabaseWaitsForTheCommitOfTheTransactionThatDetachedIt) {
  CPtr<CLocalDatabase> holdTown(m_Town);
  auto* record = new TRecord;
  record->m_Size = 20;
  record->AddRef();
  record->GetObjectID()->SetBaseID(kTown);
  CPtr<TRecord> inTown(record);
  m_Store->StoreObject(record);
  ASSERT_TRUE(Default()->SynchronousCommit());
  CPtr<TRecord> inCity(StoredRecord(20));
  inCity->m_Round = 8;
  m_Store->StoreObject(inCity.Get());  // pending, outside a commit
  {
    CTransactor scope(Default());
    inTown->Set(5, 20);
    ASSERT_TRUE(m_Server->DetachDatabase(CString(u"town")));
  }
  EXPECT_TRUE(Default()->SynchronousCommit());
  EXPECT_EQ(RoundInTown(*inTown->GetObjectID()), 5u);
  EXPECT_EQ(RoundInFile(*inCity->GetObjectID()), 8u);
  CLock lock(m_Store->GetLock());
  EXPECT_EQ(m_Server->GetDetachedDatabases()->GetCount(), 0u);
}

}  // namespace
}  // namespace gnx::testing
