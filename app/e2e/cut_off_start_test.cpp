// A start cut off after it wrote into the system database, as the program's start is
// when it is killed between the libraries' registration and the refusal's put-back:
// here the start registers a second map database and its process is killed before the
// start ends. The next start of the real program puts the system database back from
// the journal that start left, before it reads it: it opens on the town's map (a
// second database would have sent it to its administration tool), in each language
// and at both sizes, and leaves no journal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "demomap/inventory.h"
#include "gnx/cache_l1.h"
#include "gnx/client.h"
#include "gnx/kernel_state.h"
#include "gnx/server.h"
#include "gnx/start_scope.h"
#include "gnxsys/exception.h"
#include "platform/settings.h"
#include "platform/utf16.h"
#include "program_harness.h"
#include "screen_places.h"

using namespace gnx_e2e;

namespace {

struct TCase {
  const char* language;
  TScreen screen;
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.language << "-" << c.screen.name; }

// In a child process of its own: a start that registers the database "Second" and is
// killed once that registration is on disc. True when the child died so.
bool StartCutOffAfterItWrote(const std::string& folder) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("GNX_PROGRAM_DIR", folder.c_str(), 1);
    platform::SetProgramFolder(folder);
    try {
      gnx::CStartScope start;
      auto* client = new gnx::CClient;
      if (client->Connect(u"gnxkernel", u"gnxadmin", u"", nullptr, false)) {
        gnx::CServer* server = client->GetServer();
        // Every registered database open first: the kernel reads them while it makes one.
        if (server->GetDatabase(gnx::CString(demomap::kDatabaseName)) && server->GetResourceDatabase() &&
            server->CreateDatabase(gnx::CString(u"Second"), nullptr, nullptr, 0)) {
          dynamic_cast<gnx::CCacheL1*>(gnx::g_KernelState->m_ObjectCache)->WaitForCommitDone();
          kill(getpid(), SIGKILL);
        }
      }
    } catch (const gnxsys::CException& e) {
      std::fprintf(stderr, "raised %s\n", platform::ToUtf8(e.GetText()).c_str());
    }
    std::fprintf(stderr, "the start in %s did not register its database\n", folder.c_str());
    _exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class CutOffStartTest : public ProgramTest, public ::testing::WithParamInterface<TCase> {
 protected:
  bool MakesItsOwnTown() const override { return true; }
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    MakeTown(GetParam().language, true);
    UseScreen(GetParam().screen.width, GetParam().screen.height, GetParam().screen.dpi);
  }
};

TEST_P(CutOffStartTest, TheNextStartPutsTheSystemDatabaseBackAndOpensTheMap) {
  const std::string system = m_Folder + "/gnxkernel.gnx", journal = m_Folder + "/gnxkernel.jnl";
  const std::string before = ReadText(system);
  ASSERT_TRUE(StartCutOffAfterItWrote(m_Folder));
  ASSERT_TRUE(Exists(journal)) << "the cut-off start's journal";
  ASSERT_FALSE(ReadText(system) == before) << "the registration is in the file";

  const std::string shot = m_Folder + "/after-cut-off-" + GetParam().language + "-" + GetParam().screen.name + ".png";
  const std::string errors = m_Folder + "/program.err";
  const pid_t pid = Start(CScript(GetParam().screen).Started().Shot(shot), "", errors);
  ASSERT_TRUE(WaitFor(shot, 90)) << "no picture: " << ReadText(errors);
  CheckTown(shot);
  EXPECT_FALSE(Exists(journal));
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0) << ReadText(errors);
  EXPECT_NE(ReadText(m_Folder + "/debug.log").find("was put back as a start that was cut off found it"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndScreens, CutOffStartTest,
                         ::testing::Values(TCase{"ru", kLarge}, TCase{"uk", kLarge}, TCase{"en", kLarge},
                                           TCase{"ru", kSmall}, TCase{"uk", kSmall}, TCase{"en", kSmall}),
                         [](const ::testing::TestParamInfo<TCase>& info) {
                           return std::string(info.param.language) + (info.param.screen.dpi == 192 ? "Large" : "Small");
                         });

}  // namespace
