#include "gnx/file_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "gnx/running_services.h"
#include "gnx/write_behind.h"
#include "object_fixture.h"
#include "platform/testing/temp_folder.h"

namespace gnx {
namespace {

// A write-behind whose work is a count of pending passes; it can fail its writes.
class FakeWriteBehind : public IWriteBehind {
 public:
  std::atomic<int> pending{0}, flushes{0}, questions{0};
  std::atomic<bool> failing{false};

  bool IsPending() override {
    ++questions;
    return pending > 0;
  }
  bool Flush() override {
    if (failing) throw std::runtime_error("the disc refused a page");
    ++flushes;
    --pending;
    return true;
  }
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

template <class F>
bool Eventually(F done) {
  for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

TEST_F(FileServerTest, WritesBehindWhileWorkIsPendingAndOnceMoreWhenStopping) {
  CFileServer server;
  EXPECT_TRUE(server.IsAutoConnect());
  EXPECT_EQ(FindRunningFileServer(), nullptr);
  server.Connect();
  EXPECT_EQ(FindRunningFileServer(), &server);
  ASSERT_TRUE(Eventually([&] { return m_WriteBehind.questions >= 2; }));
  EXPECT_EQ(m_WriteBehind.flushes, 0);  // nothing pending: nothing written

  m_WriteBehind.pending = 3;
  ASSERT_TRUE(Eventually([&] { return m_WriteBehind.flushes == 3; }));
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
