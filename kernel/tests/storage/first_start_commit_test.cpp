// The first start on a machine makes the system database and commits into it before
// the kernel's classes are filed into the server's lists: its commits still get their
// file server, and the shutdown stops it and leaves no crash-recovery copy behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include "gnx/client.h"
#include "gnx/file_server.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

TEST(FirstStartCommitTest, TheStartUpsCommitsAreWrittenByAFileServerThatTheShutdownStops) {
  platform::testing::TempFolder folder;
  const std::u16string directory = platform::FromUtf8(folder.path() + "/");
  {
    CClient client;
    ASSERT_TRUE(client.Connect(nullptr, nullptr, nullptr, directory.c_str(), false));
    EXPECT_NE(FindRunningFileServer(), nullptr);
    client.Disconnect();
  }
  EXPECT_EQ(FindRunningFileServer(), nullptr);
  EXPECT_EQ(access(folder.File("gnxkernel.gnx").c_str(), F_OK), 0);
  EXPECT_NE(access(folder.File("gnxkernel.bkp").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace gnx
