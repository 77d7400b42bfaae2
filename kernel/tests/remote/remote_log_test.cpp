/*
 * Checks the bytes that remote::WriteLogText leaves in a log file and the path that DefaultLogPath
 * gives. The tests write into a temporary folder and read the file back raw, so the encoding, the
 * cut and the line ends show as they are. WriteLogText does not create the "Log" folder: the tests
 * that expect success make it first, and the failure test leaves it out.
 */
#include "gnx/remote_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "object_fixture.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

class RemoteLogTest : public testing::KernelTest {
 protected:
  platform::testing::TempFolder m_Folder;
};

TEST_F(RemoteLogTest, LinesAreEightBitWithoutStampAndANewFileStartsEmpty) {
  ASSERT_EQ(mkdir(m_Folder.File("Log").c_str(), 0700), 0);
  std::u16string path = platform::FromUtf8(m_Folder.File("Log/ClientLog.log"));
  m_Folder.Write("Log/ClientLog.log", "old contents\n");
  // The flag true drops the old contents; the false on the next call appends.
  EXPECT_TRUE(remote::WriteLogText(u"Client connected successfuly.\n", true, path.c_str()));
  EXPECT_TRUE(remote::WriteLogText(u"Сервер\n", false, path.c_str()));
  // Each Cyrillic letter becomes one Windows-1251 byte, so six letters give six bytes.
  EXPECT_EQ(m_Folder.Read("Log/ClientLog.log"), "Client connected successfuly.\n\xD1\xE5\xF0\xE2\xE5\xF0\n");
}

TEST_F(RemoteLogTest, ALongTextIsCutAtTheLimit) {
  ASSERT_EQ(mkdir(m_Folder.File("Log").c_str(), 0700), 0);
  std::u16string path = platform::FromUtf8(m_Folder.File("Log/ServerLog.log"));
  std::u16string text(remote::kMaxLogWrite + 10, u'a');
  // The mark sits on the last unit that fits; the ten units after it must be dropped.
  text[remote::kMaxLogWrite - 1] = u'z';
  EXPECT_TRUE(remote::WriteLogText(text.c_str(), false, path.c_str()));
  std::string written = m_Folder.Read("Log/ServerLog.log");
  ASSERT_EQ(written.size(), remote::kMaxLogWrite);
  EXPECT_EQ(written.back(), 'z');
}

TEST_F(RemoteLogTest, TheDefaultPathIsTheSystemDirectorysLogFolder) {
  std::u16string expected = g_KernelState->m_SysDir;
  // No separator is added between m_SysDir and "Log".
  EXPECT_EQ(remote::DefaultLogPath(u"ClientLog.log"), expected + u"Log/ClientLog.log");
}

TEST_F(RemoteLogTest, AFileThatCannotBeOpenedLosesTheLineAndNothingElse) {
  // No "Log" folder: the line is lost, the caller learns it and goes on.
  std::u16string path = platform::FromUtf8(m_Folder.File("Log/ClientLog.log"));
  EXPECT_FALSE(remote::WriteLogText(u"Client disconnected.\n", false, path.c_str()));
  EXPECT_FALSE(remote::WriteLogText(nullptr, false, path.c_str()));
  EXPECT_FALSE(remote::WriteLogText(u"x", false, nullptr));
}

}  // namespace
}  // namespace gnx
