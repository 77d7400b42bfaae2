// Committing processes that die: one killed at random while it commits with
// SynchronousCommit, one whose write-behind fails. A fresh connection of the database
// then finds every object whole, all as one commit left them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

#include "commit_fixture.h"
#include "gnx/backup_copy.h"

namespace gnx::testing {
namespace {

constexpr uint32_t kRecords = 6;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Sizes change from round to round, so blocks move, grow into chains across pages and
// shrink again; the last record always spans pages.
uint32_t SizeOf(uint32_t record, uint32_t round) {
  if (record == kRecords - 1) return 70000 + (round % 2) * 40000;
  return 50 + record * 7000 + ((round + record) % 3) * 15000;
}

class CommitCrashTest : public CommitTest {
 protected:
  void SetUp() override {
    ObjectStoreTest::SetUp();  // no file server: a forked child could not inherit its thread
    for (uint32_t i = 0; i < kRecords; ++i) {
      m_Records.emplace_back(StoredRecord(SizeOf(i, 0)));
      m_IDs.push_back(*m_Records.back()->GetObjectID());
    }
    m_Database->Disconnect();
    m_Before = ReadFile(DatabasePath());
  }
  void TearDown() override {
    m_Records.clear();
    CommitTest::TearDown();
  }

  // A new proxy of the database connected on a cleared cache: what a fresh process
  // sees (a copy left by a cut-off write is put back first).
  CLocalDatabase* Reconnect() {
    m_Store->Clear();
    auto* db = new CLocalDatabase;
    db->SetStorageName(CString(u"city"));
    db->SetBaseID(kBase);
    m_Directory.m_Proxies[kBase] = db;
    EXPECT_TRUE(db->Connect());
    return db;
  }
  void Release(CLocalDatabase* db) {
    db->Disconnect();
    m_Directory.m_Proxies[kBase] = m_Database;
    delete db;
  }

  // The child's work: every record changed to the next round and committed
  // synchronously, the round reported on acks once the commit returned. Never returns.
  [[noreturn]] void CommitRounds(int started, int acks) {
    Reconnect();
    StartFileServer();
    (void)!write(started, "s", 1);
    for (uint32_t round = 1; round < 100000; ++round) {
      {
        CTransactor scope(Default());
        for (uint32_t i = 0; i < kRecords; ++i) m_Records[i]->Set(round, SizeOf(i, round));
      }
      if (!Default()->SynchronousCommit()) _exit(2);
      (void)!write(acks, &round, sizeof(round));
    }
    _exit(0);
  }

  // One child killed delay seconds after it began; returns the last round it reported.
  uint32_t RunKilled(double delay) {
    WriteFile(DatabasePath(), m_Before);
    unlink((m_Folder.path() + "/city.bkp").c_str());
    int started[2], acks[2];
    EXPECT_EQ(pipe(started), 0);
    EXPECT_EQ(pipe(acks), 0);
    fcntl(acks[0], F_SETFL, O_NONBLOCK);
    pid_t child = fork();
    if (child == 0) {
      close(started[0]);
      close(acks[0]);
      CommitRounds(started[1], acks[1]);
    }
    close(started[1]);
    close(acks[1]);
    char c;
    EXPECT_EQ(read(started[0], &c, 1), 1);
    struct timespec pause = {time_t(delay), long((delay - double(time_t(delay))) * 1e9)};
    nanosleep(&pause, nullptr);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
    uint32_t last = 0, round = 0;
    while (read(acks[0], &round, sizeof(round)) == ssize_t(sizeof(round))) last = round;
    close(started[0]);
    close(acks[0]);
    return last;
  }

  // Every record read afresh: whole, and all of the same round, which is returned
  // (-1 when they differ or one is damaged).
  int64_t RoundInDatabase() {
    CLocalDatabase* db = Reconnect();
    int64_t common = -2;
    CFactory<TRecord> factory;
    for (uint32_t i = 0; i < kRecords; ++i) {
      CObjectID id = m_IDs[i];
      CPtr<TRecord> read(static_cast<TRecord*>(m_Store->Receive(&id, &factory)));
      bool whole = read.Get() && read->m_Intact && read->m_Size == SizeOf(i, read->m_Round);
      int64_t round = whole ? int64_t(read->m_Round) : -1;
      common = (common == -2 || common == round) ? round : -1;
    }
    // Every record read: the open is accepted, and a copy left by a finished write goes.
    db->DeleteLeftoverCopy();
    Release(db);
    return common;
  }

  std::vector<CPtr<TRecord>> m_Records;
  std::vector<CObjectID> m_IDs;
  std::string m_Before;
};

TEST_F(CommitCrashTest, ACommitterKilledAtRandomLeavesEveryObjectAsOneCommitLeftIt) {
  std::mt19937 random(16);
  std::uniform_real_distribution<double> moment(0, 0.35);
  for (int run = 0; run < 8; ++run) {
    double delay = moment(random);
    uint32_t acked = RunKilled(delay);
    int64_t round = RoundInDatabase();
    // The last reported commit is in the file; the one under way may be too.
    EXPECT_TRUE(round == int64_t(acked) || round == int64_t(acked) + 1)
        << "killed after " << delay << " s: reported " << acked << ", found " << round;
    EXPECT_FALSE(std::ifstream(m_Folder.path() + "/city.bkp").good());
  }
}

// Fails the ordered write after every modified page reached the file, before page 0
// closes it.
void FailAfterThePages(TWriteStep step, uint32_t) {
  if (step == TWriteStep::kPagesDurable) throw std::runtime_error("the disc is full");
}

TEST_F(CommitCrashTest, AFailedWriteBehindEndsTheProcessAndTheNextConnectionPutsTheFileBack) {
  EXPECT_EXIT(
      {
        Reconnect();
        StartFileServer();
        SetWriteStepHook(FailAfterThePages);
        {
          CTransactor scope(Default());
          for (uint32_t i = 0; i < kRecords; ++i) m_Records[i]->Set(7, SizeOf(i, 7));
        }
        Default()->SynchronousCommit();
        _exit(0);  // not reached: the file server ends the process
      },
      ::testing::ExitedWithCode(CFileServer::kFailureExitCode), "");
  EXPECT_NE(ReadFile(DatabasePath()), m_Before);  // pages of the failed write reached it
  EXPECT_EQ(RoundInDatabase(), 0);
  EXPECT_EQ(ReadFile(DatabasePath()), m_Before);
}

}  // namespace
}  // namespace gnx::testing
