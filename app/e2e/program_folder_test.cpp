// The program's folder when nothing names it: a folder of links to the build's program
// and libraries, the program started through its link there without GNX_PROGRAM_DIR,
// is a program folder of its own. It opens the town beside the link and keeps its
// system database, settings, lock and socket there; the build's folder gets none of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "program_harness.h"

using namespace gnx_e2e;

namespace {

class LinkedProgramTest : public ProgramTest {
 protected:
  // Starts the program by the link in the folder, from the folder's parent, with nothing
  // naming its folder.
  pid_t StartByLink(const std::string& script) {
    const std::string path = m_Folder + "/linked-script.txt";
    std::ofstream(path) << script;
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(m_Temp->path().c_str()) != 0) _exit(126);
      unsetenv("GNX_PROGRAM_DIR");
      setenv("GNX_TEST_SCRIPT", path.c_str(), 1);
      setenv("GNX_DISPLAY_BACKEND", "headless", 1);
      unsetenv("DISPLAY");
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      execl("Program/QuorlanPDA", "QuorlanPDA", static_cast<char*>(nullptr));
      _exit(127);
    }
    m_Started.push_back(pid);
    return pid;
  }
};

TEST_F(LinkedProgramTest, AProgramStartedByALinkKeepsItsStateInTheLinksFolder) {
  struct stat link {};
  ASSERT_EQ(lstat((m_Folder + "/QuorlanPDA").c_str(), &link), 0);
  ASSERT_TRUE(S_ISLNK(link.st_mode)) << "the layout links the program";
  const std::string bin = GNX_PROGRAM_BIN;
  const std::string shot = m_Folder + "/linked.png";
  const pid_t pid = StartByLink("wait_idle\nshot " + shot + "\n");
  ASSERT_TRUE(WaitFor(shot, 90)) << "no picture";
  // The town made beside the link, opened with the system database there.
  CheckTown(shot);
  for (const char* state : {".quorlanpda.lock", ".quorlanpda.sock", "setting"})
    EXPECT_TRUE(Exists(m_Folder + "/" + state)) << state;
  for (const char* state : {".quorlanpda.lock", ".quorlanpda.sock", "setting", "gnxkernel.gnx", "gpstraces"})
    EXPECT_FALSE(Exists(bin + "/" + state)) << "in the build's folder: " << state;
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
}

}  // namespace
