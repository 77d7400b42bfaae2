// The server-side object store: commits that remote clients sent are applied to two
// local databases through one ".bkp" copy per database, crash-safely, whole or not at
// all. The commits are made the way a client makes them: objects stored into cached
// pages, their commit stream from Send and their pages' free-block lists, after which
// the client's pages are dropped so the files hold the state before the commit.
#include "gnx/cache_l2_server_side.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "gnx/backup_copy.h"
#include "gnx/cache_l1.h"
#include "gnx/client.h"
#include "gnx/factory.h"
#include "gnx/kernel_state.h"
#include "gnx/local_database.h"
#include "gnx/remote_protocol.h"
#include "gnx/little_endian.h"
#include "gnx/stream.h"
#include "gnxsys/info.h"
#include "gnxsys/message_record.h"
#include "gnxsys/thread.h"
#include "object_store_fixture.h"
#include "platform/utf16.h"
#include "test_files.h"

namespace gnx {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::ReadFile;
using testing::Exists;
using testing::TBlob;

constexpr uint16_t kNorth = 5;
constexpr uint16_t kSouth = 6;
constexpr uint32_t kTransactionNumber = 41;

CAnyMemoryBuffer* Buffer(const TMessage& bytes) {
  auto* buffer = new CAnyMemoryBuffer;
  buffer->AppendBuffer(bytes.data(), uint32_t(bytes.size()));
  return buffer;
}

// What the copies held whenever a database's page 0 announced one.
struct TCopySizes {
  static inline std::string s_North, s_South;
  static inline std::vector<std::pair<int64_t, int64_t>> s_Seen;
  static int64_t Records(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? int64_t(info.st_size) / kPageSize : -1;
  }
  static void Hook(TWriteStep step, uint32_t) {
    if (step == TWriteStep::kAnnounced) s_Seen.emplace_back(Records(s_North), Records(s_South));
  }
};

class ServerSideCommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gnxsys::CThread::DefineStackBase();
    internal::InstallProcessClient(&m_Client);
    std::u16string folder = platform::FromUtf8(m_Folder.path() + "/");
    platform::Utf16Copy(g_KernelState->m_SysDir, TKernelState::kDirCapacity, folder.c_str());
    ASSERT_EQ(mkdir(m_Folder.File("Log").c_str(), 0700), 0);
    m_Objects = new CCacheL1;
    ASSERT_TRUE(m_Objects->Initialize(8 << 20));
    m_Directory.m_Folder = folder;
    SetDatabaseDirectory(&m_Directory);
    m_Store = new CCacheL2ServerSide;
    g_KernelState->m_PageCache = m_Store;
    m_Store->Initialize(nullptr, 32);
    m_North = Open(u"north", kNorth);
    m_South = Open(u"south", kSouth);
    TCopySizes::s_North = m_Folder.File("north.bkp");
    TCopySizes::s_South = m_Folder.File("south.bkp");

    // The databases as the server holds them before the client's commit: one small
    // object in north, one of two pages in south.
    m_A = Stored(kNorth, 100, 1);
    m_B = Stored(kSouth, 70000, 2);
    m_Store->CommitDatabase(m_North);
    m_Store->CommitDatabase(m_South);
    m_NorthBefore = ReadFile(m_Folder.File("north.gnx"));
    m_SouthBefore = ReadFile(m_Folder.File("south.gnx"));
  }
  void TearDown() override {
    SetWriteStepHook(nullptr);
    for (CLocalDatabase* db : {m_North, m_South}) db->Disconnect();
    m_Directory.m_Proxies.clear();
    delete m_North;
    delete m_South;
    m_A = m_B = m_D = nullptr;
    delete m_Store;
    SetDatabaseDirectory(nullptr);
    delete m_Objects;
    internal::RemoveProcessClient();
  }

  CLocalDatabase* Open(const char16_t* name, uint16_t base) {
    auto* db = new CLocalDatabase;
    db->SetStorageName(CString(name));
    db->SetBaseID(base);
    m_Directory.m_Proxies[base] = db;
    EXPECT_TRUE(db->Connect());
    db->GetStartup()->SetBaseID(base);
    return db;
  }
  TBlob* Stored(uint16_t base, uint32_t count, uint8_t seed) {
    auto* blob = new TBlob;
    blob->Fill(count, seed);
    blob->GetObjectID()->SetBaseID(base);
    m_Store->StoreObject(blob);
    return blob;
  }
  Bytes ReadBack(const CObjectID& id) {
    CFactory<TBlob> factory;
    CObjectID copy = id;
    CPtr<TBlob> blob(static_cast<TBlob*>(m_Store->Receive(&copy, &factory)));
    return blob.IsExist() ? blob->m_Bytes : Bytes();
  }
  TPageFreeList FreeListOf(uint16_t page, uint16_t base) {
    TPageFreeList entry;
    entry.m_PageKey = MakePageKey(page, base);
    TPage* frame = m_Store->GetPage(page, base);
    entry.m_FirstFree = frame->GetFirstFreeBlock();
    for (int16_t b = entry.m_FirstFree; b >= 0;) {
      TBlock block(*frame, uint16_t(b));
      entry.m_Blocks.push_back({uint16_t(block.GetSize()), block.GetNextBlock()});
      b = block.GetNextBlock();
    }
    return entry;
  }

  // The client's commit: a and b changed, d new in north beside a; its request and
  // free-block lists are made, and the client's pages dropped again.
  void MakeClientCommit(TMessage& request, TMessage& lists) {
    m_A->Fill(100, 11);
    m_Store->StoreObject(m_A);
    m_B->Fill(70000, 12);
    m_Store->StoreObject(m_B);
    m_D = Stored(kNorth, 300, 13);
    ASSERT_EQ(m_D->GetObjectID()->GetPageID(), m_A->GetObjectID()->GetPageID());
    std::vector<TLockObject> records(3);
    records[0].m_ObjectID = *m_A->GetObjectID();
    records[1].m_ObjectID = *m_B->GetObjectID();
    records[2].m_ObjectID = *m_D->GetObjectID();
    CStream stream;
    ASSERT_TRUE(m_Store->Send(records.data(), 3, &stream));
    std::vector<TPageFreeList> pages;
    for (uint16_t page = 1; page <= 2; ++page) pages.push_back(FreeListOf(page, kSouth));
    pages.push_back(FreeListOf(m_A->GetObjectID()->GetPageID(), kNorth));
    m_SentNorthList = pages.back();
    m_Store->DiscardModified();
    request = remote::BuildCommitObjects(1, 3, static_cast<const uint8_t*>(stream.GetBuffer()), stream.GetSize());
    lists = remote::BuildUpdatePages(pages);
  }
  void Queue(const TMessage* request, const TMessage* lists) {
    CCacheL2ServerSide::TTransactionContext context;
    context.m_Request = request ? Buffer(*request) : nullptr;
    context.m_FreeLists = lists ? Buffer(*lists) : nullptr;
    context.m_TransactionNumber = kTransactionNumber;
    m_Store->AppendTransaction(context);
    EXPECT_EQ(context.m_Request, nullptr);  // the queue owns the buffers now
    EXPECT_EQ(context.m_FreeLists, nullptr);
  }
  void QueueClientCommit() {
    TMessage request, lists;
    MakeClientCommit(request, lists);
    Queue(&request, &lists);
  }
  std::string ServerLog() {
    std::ifstream in(m_Folder.File("Log/ServerLog.log"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void ExpectFilesBefore(const std::string& what) {
    EXPECT_EQ(ReadFile(m_Folder.File("north.gnx")), m_NorthBefore) << what;
    EXPECT_EQ(ReadFile(m_Folder.File("south.gnx")), m_SouthBefore) << what;
  }

  gnxsys::CInfo m_Info;
  CClient m_Client;
  platform::testing::TempFolder m_Folder;
  testing::FakeDatabaseDirectory m_Directory;
  CCacheL1* m_Objects = nullptr;
  CCacheL2ServerSide* m_Store = nullptr;
  CLocalDatabase* m_North = nullptr;
  CLocalDatabase* m_South = nullptr;
  TBlob* m_A = nullptr;
  TBlob* m_B = nullptr;
  TBlob* m_D = nullptr;
  TPageFreeList m_SentNorthList;
  Bytes m_NorthBefore, m_SouthBefore;
};

TEST_F(ServerSideCommitTest, AQueuedCommitOverTwoDatabasesCopiesEachAndDeletesBoth) {
  QueueClientCommit();
  const Bytes a = m_A->m_Bytes, b = m_B->m_Bytes, d = m_D->m_Bytes;
  // The server has b's head page cached, as it stood before the commit.
  const CObjectID bID = *m_B->GetObjectID();
  ASSERT_NE(m_Store->GetPage(bID.GetPageID(), kSouth), nullptr);
  EXPECT_TRUE(m_Store->IsPending());

  TCopySizes::s_Seen.clear();
  SetWriteStepHook(&TCopySizes::Hook);
  EXPECT_TRUE(m_Store->Flush());
  SetWriteStepHook(nullptr);

  // Both copies were made before either database changed: north holds page 0 and a's
  // page, south page 0 and b's two pages; and both are gone.
  ASSERT_EQ(TCopySizes::s_Seen.size(), 2u);
  EXPECT_EQ(TCopySizes::s_Seen[1], std::make_pair(int64_t(2), int64_t(3)));
  EXPECT_FALSE(Exists(TCopySizes::s_North));
  EXPECT_FALSE(Exists(TCopySizes::s_South));
  EXPECT_FALSE(m_Store->IsPending());
  EXPECT_EQ(m_Store->GetQueuedCount(), 0u);

  // The cached frame took the written page; the files hold the commit.
  EXPECT_EQ(ReadBack(bID), b);
  m_Store->Clear();
  EXPECT_EQ(ReadBack(*m_A->GetObjectID()), a);
  EXPECT_EQ(ReadBack(bID), b);
  EXPECT_EQ(ReadBack(*m_D->GetObjectID()), d);
  TPageFreeList north = FreeListOf(m_A->GetObjectID()->GetPageID(), kNorth);
  EXPECT_EQ(north.m_FirstFree, m_SentNorthList.m_FirstFree);
  ASSERT_EQ(north.m_Blocks.size(), m_SentNorthList.m_Blocks.size());
  for (size_t i = 0; i < north.m_Blocks.size(); ++i) {
    EXPECT_EQ(north.m_Blocks[i].m_FreeSize, m_SentNorthList.m_Blocks[i].m_FreeSize);
    EXPECT_EQ(north.m_Blocks[i].m_Next, m_SentNorthList.m_Blocks[i].m_Next);
  }
  for (uint16_t base : {kNorth, kSouth}) {
    const TStartup* record = m_Directory.m_Proxies[base]->GetStartupCopy();
    EXPECT_EQ(record->GetBackupCount(), 0u);
    EXPECT_EQ(record->GetStoredLastPage(), record->GetLastPage());
  }

  EXPECT_TRUE(std::regex_match(ServerLog(), std::regex("\nCCacheL2ServerSide::Commit:\n  TransactionNumber: 41\n"
                                                       "  Objects count: 3\n  Commit duration:[0-9]+(\\.[0-9]+)?")))
      << ServerLog();
}

// The server's own change to a page a queued commit also changes stays in the cache
// until the server's own write: the queued commit writes the file's page with its
// blocks, and the cached frame keeps both.
TEST_F(ServerSideCommitTest, TheServersOwnChangeReachesTheDiscOnlyWithItsOwnWrite) {
  TBlob* own = Stored(kNorth, 100, 30);
  m_Store->CommitDatabase(m_North);
  TMessage request, lists;
  MakeClientCommit(request, lists);
  ASSERT_EQ(own->GetObjectID()->GetPageID(), m_A->GetObjectID()->GetPageID());
  const Bytes a = m_A->m_Bytes, d = m_D->m_Bytes;

  const uint64_t generation = m_Store->BeginCommit();  // the server's own commit, not yet written
  ASSERT_NE(generation, 0u);
  own->Fill(100, 31);
  m_Store->StoreObject(own);
  Queue(&request, &lists);
  EXPECT_TRUE(m_Store->Flush());
  const Bytes north = ReadFile(m_Folder.File("north.gnx"));
  EXPECT_EQ(std::search(north.begin(), north.end(), own->m_Bytes.begin(), own->m_Bytes.end()), north.end());
  EXPECT_NE(std::search(north.begin(), north.end(), d.begin(), d.end()), north.end());
  EXPECT_EQ(ReadBack(*own->GetObjectID()), own->m_Bytes);
  EXPECT_EQ(ReadBack(*m_D->GetObjectID()), d);

  m_Store->EndCommit(generation);
  EXPECT_TRUE(m_Store->Flush());
  m_Store->Clear();
  EXPECT_EQ(ReadBack(*own->GetObjectID()), own->m_Bytes);
  EXPECT_EQ(ReadBack(*m_A->GetObjectID()), a);
  EXPECT_EQ(ReadBack(*m_D->GetObjectID()), d);
}

// A queued commit that cannot be applied changes no file and leaves no copy; the
// reason is logged, and the commits queued after it are applied.
TEST_F(ServerSideCommitTest, ACommitThatFailsItsChecksChangesNothing) {
  TMessage request, lists;
  MakeClientCommit(request, lists);
  constexpr uint32_t kFirstID = 44;  // the first object's identifier in the request
  auto patched = [&](uint32_t at, uint16_t value) {
    TMessage copy = request;
    StoreU16(copy.data() + at, value);
    return copy;
  };
  TMessage cut(request.begin(), request.end() - 1);
  TMessage unknownBase = patched(kFirstID + 4, 9);
  TMessage beyondLast = patched(kFirstID, 900);
  TMessage badLists = lists;
  StoreU16(badLists.data() + 36, 999);
  struct Case {
    const char* what;
    const TMessage* request;
    const TMessage* lists;
  } cases[] = {{"cut by a byte", &cut, &lists},
               {"a database the server does not keep", &unknownBase, &lists},
               {"a page beyond the last", &beyondLast, &lists},
               {"damaged free-block lists", &request, &badLists},
               {"no request", nullptr, &lists}};
  for (const Case& c : cases) {
    gnxsys::ClearRecentMessages();
    Queue(c.request, c.lists);
    EXPECT_TRUE(m_Store->Flush());
    ExpectFilesBefore(c.what);
    EXPECT_FALSE(Exists(TCopySizes::s_North) || Exists(TCopySizes::s_South)) << c.what;
    auto messages = gnxsys::RecentMessages();
    ASSERT_FALSE(messages.empty()) << c.what;
    EXPECT_EQ(platform::ToUtf8(messages.back().key), "message.gnx.CCacheL2ServerSide.Commit") << c.what;
    EXPECT_FALSE(m_Store->IsPending()) << c.what;
  }
  Queue(&request, &lists);
  m_Store->Flush();
  m_Store->Clear();
  EXPECT_EQ(ReadBack(*m_D->GetObjectID()), m_D->m_Bytes);
}

// A server killed in the middle of a commit over two databases: the restore of each
// file from its copy brings both back as they were before the commit.
TEST_F(ServerSideCommitTest, AServerKilledMidwayLeavesBothDatabasesToBePutBack) {
  QueueClientCommit();
  struct TStop {
    TWriteStep step;
    uint32_t nth;  // which time the step comes (kPageWritten: the page's index)
  };
  static TStop s_Stop;
  static uint32_t s_Count;
  const TStop stops[] = {{TWriteStep::kAnnounced, 0},   // north announced, south not copied yet
                         {TWriteStep::kPageWritten, 0},  // the first page of north written
                         {TWriteStep::kPageWritten, 2},  // every page written, none finished
                         {TWriteStep::kPagesDurable, 1}};
  for (const TStop& stop : stops) {
    s_Stop = stop;
    s_Count = 0;
    pid_t child = fork();
    if (child == 0) {
      SetWriteStepHook([](TWriteStep step, uint32_t index) {
        if (step != s_Stop.step) return;
        uint32_t nth = step == TWriteStep::kPageWritten ? index : s_Count++;
        if (nth == s_Stop.nth) kill(getpid(), SIGKILL);
      });
      m_Store->Flush();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << int(stop.step) << "/" << stop.nth;
    for (CLocalDatabase* db : {m_North, m_South}) {
      auto* file = dynamic_cast<CFileProtocol*>(db->OpenStorage());
      ASSERT_NE(file, nullptr);
      RestoreDatabase(*file, db->GetBaseID());
    }
    ExpectFilesBefore("killed at step " + std::to_string(int(stop.step)) + "/" + std::to_string(stop.nth));
    EXPECT_FALSE(Exists(TCopySizes::s_North) || Exists(TCopySizes::s_South));
  }
}

}  // namespace
}  // namespace gnx
