// The debugger output: the program folder's debug log always, stderr only on request.
#include "platform/debug_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/settings.h"
#include "platform/testing/temp_folder.h"

namespace {

// Checks where OutputDebugStringW sends its text. Each test makes a temporary folder, writes
// through the call and reads the log back from that folder. The log is read in binary, so the CR
// LF in the expected text is compared byte for byte.
std::string ReadLog(const std::string& folder) {
  std::ifstream in(folder + "/" + platform::kDebugLogName, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(DebugOutput, TheLogGetsEveryTextAndStderrOnlyWhatTheSettingAsksFor) {
  struct Case {
    const char* setting;  // "" none
    bool on_stderr;
  } const cases[] = {{"", false}, {"log", false}, {"stderr", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    platform::testing::TempFolder folder;
    platform::SetSetting(platform::kDebugOutputKey, c.setting);
    ::testing::internal::CaptureStderr();
    OutputDebugStringW(u"Warning:  В библиотеке 'x' номер версии не определен!\r\n");
    OutputDebugStringW(u"second");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Emptied before the checks, so that the setting of this case isn't left in force after it.
    platform::SetSetting(platform::kDebugOutputKey, "");
    const std::string written = "Warning:  В библиотеке 'x' номер версии не определен!\r\nsecond";
    EXPECT_EQ(ReadLog(folder.path()), written);
    EXPECT_EQ(err, c.on_stderr ? written : "");
  }
}

TEST(DebugOutput, ALogPastItsLimitIsBegunAnew) {
  platform::testing::TempFolder folder;
  // One byte past 1 << 20, that is 1048577 bytes, so the next text replaces the contents; the text
  // after it finds a five-byte log and is appended.
  folder.Write(platform::kDebugLogName, std::string((1 << 20) + 1, 'x'));
  OutputDebugStringW(u"fresh");
  EXPECT_EQ(ReadLog(folder.path()), "fresh");
  OutputDebugStringW(u" and kept");
  EXPECT_EQ(ReadLog(folder.path()), "fresh and kept");
}

}  // namespace
