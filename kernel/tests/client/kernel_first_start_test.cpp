// The kernel's start end to end, each start in a process of its own (as the program
// runs): the first start on an empty program folder makes the system database, later
// starts on the same folder open it; the user is "system" every time and is stored
// once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gnx/client.h"
#include "gnx/kernel_state.h"
#include "gnx/server.h"
#include "gnx/user.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

// How many of the server's users carry the name.
int UsersNamed(CServer* server, const char16_t* name) {
  int found = 0;
  CPtrArray<CString> names;
  if (!server->EnumUsers(names)) return -1;
  for (uint32_t i = 0; i < names.GetCount(); ++i)
    if (platform::Utf16Compare(names.GetAt(i)->GetBuffer(), name) == 0) ++found;
  return found;
}

// One start of the process: connects as the program does, reports on stderr what it
// found, disconnects and ends the process (the sanitiser's leak check runs at its end).
[[noreturn]] void StartOnce(const std::string& folder) {
  CClient* client = new CClient;
  const bool connected = client->Connect(u"gnxkernel", u"gnxadmin", u"", nullptr, false);
  std::string report = "connect=" + std::to_string(connected);
  if (connected) {
    auto* user = dynamic_cast<CPredefinedUser*>(client->GetUser());
    CString name;
    if (user) user->GetName(name);
    CServer* server = client->GetServer();
    report += " user=" + (user ? platform::ToUtf8(name.GetBuffer()) : std::string("none"));
    report += " type=" + std::to_string(user ? int(user->GetType()) : -1);
    report += " stored=" + std::to_string(server ? UsersNamed(server, u"system") : -1);
    report += " file=" + std::to_string(std::filesystem::exists(folder + "/gnxkernel.gnx"));
  }
  client->Disconnect();
  report += " ended=" + std::to_string(g_KernelState == nullptr);
  delete client;
  std::fprintf(stderr, "%s\n", report.c_str());
  std::exit(0);
}

TEST(KernelFirstStartDeathTest, FirstStartMakesTheSystemDatabaseAndLaterOnesOpenIt) {
  platform::testing::TempFolder folder;
  const char* expected = "connect=1 user=system type=0 stored=1 file=1 ended=1";
  EXPECT_EXIT(StartOnce(folder.path()), ::testing::ExitedWithCode(0), expected);
  EXPECT_TRUE(std::filesystem::exists(folder.File("gnxkernel.gnx")));
  EXPECT_EXIT(StartOnce(folder.path()), ::testing::ExitedWithCode(0), expected);
  // What the second start stored (nothing, when the first start's user was kept) reads
  // back on a third.
  EXPECT_EXIT(StartOnce(folder.path()), ::testing::ExitedWithCode(0), expected);
}

}  // namespace
}  // namespace gnx
