#include "gnx/file_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "gnx/running_services.h"
#include "gnx/write_behind.h"
#include "object_fixture.h"
#include "platform/testing/temp_folder.h"
#include "test_flag.h"

namespace gnx {
namespace {

// A write-behind whose work is a count of pending passes; it can fail its writes.
// The server's thread calls it: the test waits for its calls through Await.
class FakeWriteBehind : public IWriteBehind {
 public:
  std::atomic<int> pending{0}, flushes{0}, questions{0};
  std::atomic<bool> failing{false};

  bool IsPending() override {
    ++questions;
    const bool work = pending > 0;
    Called();
    return work;
  }
  bool Flush() override {
    if (failing) throw std::runtime_error("the disc refused a page");
    ++flushes;
    --pending;
    Called();
    return true;
  }
  // True once done() holds after a call; false when the bound runs out first.
  template <class F>
  bool Await(F done) {
    std::unique_lock<std::mutex> hold(m_Lock);
    return m_Called.wait_for(hold, testing::TestFlag::kBound, done);
  }

 private:
  void Called() {
    std::lock_guard<std::mutex> hold(m_Lock);  // a waiter between its look and its wait hears this
    m_Called.notify_all();
  }
  std::mutex m_Lock;
  std::condition_variable m_Called;
};

class ExposedFileServer : public CFileServer {
 public:
  using CFileServer::DoDisconnect;
  using CFileServer::Main;
};

class FileServerTest : public testing::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    m_Previous = SetWriteBehind(&m_WriteBehind);
  }
  void TearDown() override {
    SetWriteBehind(m_Previous);
    KernelTest::TearDown();
  }
  platform::testing::TempFolder m_Folder;  // the program folder, for the log
  FakeWriteBehind m_WriteBehind;
  IWriteBehind* m_Previous = nullptr;
};

TEST_F(FileServerTest, WritesBehindWhileWorkIsPendingAndOnceMoreWhenStopping) {
  CFileServer server;
  EXPECT_TRUE(server.IsAutoConnect());
  EXPECT_EQ(FindRunningFileServer(), nullptr);
  server.Connect();
  EXPECT_EQ(FindRunningFileServer(), &server);
  ASSERT_TRUE(m_WriteBehind.Await([&] { return m_WriteBehind.questions >= 2; }));
  EXPECT_EQ(m_WriteBehind.flushes, 0);  // nothing pending: nothing written

  m_WriteBehind.pending = 3;
  ASSERT_TRUE(m_WriteBehind.Await([&] { return m_WriteBehind.flushes == 3; }));
  EXPECT_EQ(m_WriteBehind.pending, 0);

  server.Disconnect();
  EXPECT_EQ(FindRunningFileServer(), nullptr);  // a stopping server is not a running one
  EXPECT_TRUE(server.WaitForService(10000));
  EXPECT_FALSE(IsRunningService(&server));
}

TEST_F(FileServerTest, TheLastPassWritesWhatWasStoredBeforeTheStop) {
  ExposedFileServer server;
  m_WriteBehind.pending = 2;
  server.DoDisconnect();
  EXPECT_EQ(m_WriteBehind.flushes, 2);

  SetWriteBehind(nullptr);  // no object store yet: nothing to do
  m_WriteBehind.pending = 1;
  server.Main();
  EXPECT_EQ(m_WriteBehind.questions, 3);
}

// The half-written state cannot be recovered in the process: it reports and ends it.
TEST_F(FileServerTest, AFailedWriteBehindEndsTheProcessWithAnError) {
  ExposedFileServer server;
  m_WriteBehind.pending = 1;
  m_WriteBehind.failing = true;
  EXPECT_EXIT(server.Main(), ::testing::ExitedWithCode(CFileServer::kFailureExitCode), "");
  EXPECT_NE(m_Folder.Read("Errors.txt").find("Произошел збой при выгрузке транзакции на диск"), std::string::npos);
}

}  // namespace
}  // namespace gnx
