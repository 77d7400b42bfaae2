// A writer that dies in the middle of a database's ordered write: the next open of the
// database, through a proxy read back from its stored form, finds the file as it stood
// before the write, or as the write left it once the writer said it was done.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "gnx/backup_copy.h"
#include "gnx/local_database.h"
#include "gnx/stream.h"
#include "storage_doubles.h"
#include "test_files.h"

namespace gnx {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::ReadFile;
using testing::WriteFile;
using testing::Exists;

constexpr uint16_t kBase = 6;

class CrashRecoveryTest : public testing::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    MakeCache(32);
    m_Path = m_Folder.File("roads.gnx");
    m_CopyPath = m_Folder.File("roads.bkp");
    // The stored proxy the server would keep for the database.
    CLocalDatabase db;
    db.SetStorageName(CString(u"roads"));
    db.SetBaseID(kBase);
    db.ObjectToBuffer(&m_StoredProxy);
    // Pages 1-4, then written.
    Connect(db);
    for (int i = 0; i < 4; ++i) NewFullPage(db, uint8_t(0x10 + i));
    m_Cache->WriteDatabase(&db);
    db.Disconnect();
    m_Before = ReadFile(m_Path);
    ASSERT_EQ(m_Before.size(), 5u * kPageSize);
  }
  void Connect(CLocalDatabase& db) {
    Register(db);
    ASSERT_TRUE(db.Connect());
  }
  // A proxy read back from the stored form.
  void Reconnect(CLocalDatabase& db) {
    m_Cache->Clear();
    m_StoredProxy.Seek(0);
    ASSERT_TRUE(db.ObjectFromBuffer(&m_StoredProxy));
    Connect(db);
  }
  // A new page of the database filled with fill, without room left.
  static void NewFullPage(CLocalDatabase& db, uint8_t fill) {
    db.DoLockFreePage(nullptr, 100, 0);
    TPage* page = db.GetFreePage();
    std::memset(page->m_Bytes + 64, fill, kPageSize - 64);
    StoreU32(page->m_Bytes + 32, 10);  // the free block: too small for the next page
  }
  // The writer: changes pages 1-4, adds 5 and 6 and writes them; writes 'd' to done
  // once the write returned. REQUIRES: runs in a child process.
  [[noreturn]] void Writer(int started, int done) {
    CLocalDatabase db;
    Reconnect(db);
    for (uint16_t n = 1; n <= 4; ++n) {
      TPage* page = m_Cache->GetPage(n, kBase);
      std::memset(page->m_Bytes + 64, 0x60 + n, kPageSize - 64);
      page->AddFlags(kPageModified);
    }
    NewFullPage(db, 0x75);
    NewFullPage(db, 0x76);
    (void)!write(started, "s", 1);
    m_Cache->WriteDatabase(&db);
    (void)!write(done, "d", 1);
    _exit(0);
  }
  struct TRun {
    bool done;
    double seconds;  // from the writer's start of the write to its end
  };
  // One writer, killed delay seconds after it began writing (never when negative).
  TRun Run(double delay, TWriteStepHook hook = nullptr) {
    WriteFile(m_Path, m_Before);
    unlink(m_CopyPath.c_str());
    int started[2], done[2];
    EXPECT_EQ(pipe(started), 0);
    EXPECT_EQ(pipe(done), 0);
    pid_t child = fork();
    if (child == 0) {
      SetWriteStepHook(hook);
      Writer(started[1], done[1]);
    }
    close(started[1]);
    close(done[1]);
    char c;
    EXPECT_EQ(read(started[0], &c, 1), 1);
    auto begin = std::chrono::steady_clock::now();
    if (delay >= 0) {
      struct timespec pause = {time_t(delay), long((delay - double(time_t(delay))) * 1e9)};
      nanosleep(&pause, nullptr);
      kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    TRun run{read(done[0], &c, 1) == 1,
             std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count()};
    close(started[0]);
    close(done[0]);
    return run;
  }
  // After a run: the file is whole, before or after, and the copy is gone once the
  // open is accepted.
  void ExpectWhole(const TRun& run, const std::string& what) {
    CLocalDatabase db;
    Reconnect(db);
    db.DeleteLeftoverCopy();
    db.Disconnect();
    Bytes now = ReadFile(m_Path);
    if (run.done) {
      EXPECT_EQ(now, m_After) << what;
    } else {
      EXPECT_TRUE(now == m_Before || now == m_After) << what;
    }
    EXPECT_FALSE(Exists(m_CopyPath)) << what;
    EXPECT_EQ(LoadU32(now.data() + kStartupInPage + TStartup::kBackupCountAt), 0u) << what;
  }

  std::string m_Path, m_CopyPath;
  CStream m_StoredProxy;
  Bytes m_Before, m_After;
};

TEST_F(CrashRecoveryTest, WriterKilledAtRandomMomentsLeavesAWholeDatabase) {
  TRun whole = Run(-1);
  ASSERT_TRUE(whole.done);
  m_After = ReadFile(m_Path);
  ASSERT_EQ(m_After.size(), 7u * kPageSize);
  std::mt19937 random(14);
  std::uniform_real_distribution<double> moment(0, whole.seconds * 1.2);
  for (int i = 0; i < 5; ++i) {
    double delay = moment(random);
    TRun run = Run(delay);
    ExpectWhole(run, "killed after " + std::to_string(delay) + " s");
  }
}

// A page 0 torn by a power loss while it was written fails its checksum: it cannot say
// whether a copy is under way, so an existing copy decides, and the file goes back.
TEST_F(CrashRecoveryTest, TornPageZeroIsPutBackFromTheCopy) {
  for (TWriteStep stop : {TWriteStep::kAnnounced, TWriteStep::kPagesDurable, TWriteStep::kFinished}) {
    static TWriteStep s_Stop;
    s_Stop = stop;
    TRun run = Run(-1, [](TWriteStep step, uint32_t) {
      if (step == s_Stop) kill(getpid(), SIGKILL);
    });
    ASSERT_FALSE(run.done);
    ASSERT_TRUE(Exists(m_CopyPath));
    Bytes torn = ReadFile(m_Path);
    std::memcpy(torn.data() + kPageSize / 2, m_Before.data() + kPageSize / 2, kPageSize / 2);  // half old
    std::memset(torn.data() + 40000, 0x5A, 4096);                                               // half garbage
    WriteFile(m_Path, torn);
    CLocalDatabase db;
    Reconnect(db);
    db.Disconnect();
    EXPECT_EQ(ReadFile(m_Path), m_Before) << int(stop);
    EXPECT_FALSE(Exists(m_CopyPath)) << int(stop);
  }
}

}  // namespace
}  // namespace gnx
