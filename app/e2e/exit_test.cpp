// The program's end with the leak checker on: what the kernel and the tools hold is
// given back before the process goes, so a sanitized build that leaks at exit fails
// here with the checker's report.
#include "program_harness.h"

namespace gnx_e2e {
namespace {

TEST_F(ProgramTest, EndedBySigtermTheProgramLeavesNothingAllocated) {
  const std::string shown = m_Folder + "/shown.png", errors = m_Folder + "/program.err";
  // Leak checking is on only where the build has a checker; elsewhere the setting is
  // not read.
  m_Environment = {{"ASAN_OPTIONS", "detect_leaks=1"}};
  const pid_t pid = Start("wait_idle\nshot " + shown + "\n", "", errors);
  ASSERT_TRUE(WaitFor(shown, 90)) << "no picture";
  CheckTown(shown);
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0) << ReadText(errors);
  EXPECT_EQ(ReadText(errors).find("LeakSanitizer"), std::string::npos) << ReadText(errors);
}

}  // namespace
}  // namespace gnx_e2e
