// A class registered after the system database was made (as a program's own classes
// are on its first start), each start in a process of its own: the next start finds the
// class through the class table of the file, at the index after the kernel's classes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database_proxy.h"
#include "gnx/factory.h"
#include "gnx/kernel_state.h"
#include "gnx/library.h"
#include "gnx/server.h"
#include "gnx/transactor.h"
#include "platform/testing/temp_folder.h"

namespace gnx {

class CLaterTrack : public CAnyObject {
 public:
  int32_t m_Length = 0;
  GNX_MEMBERS(CLaterTrack);
};
GNX_MEMBER_TABLE(CLaterTrack) {
  static const TMemberOffset k[] = {GNX_MEMBER(CLaterTrack, m_Length)};
  return {k, 1};
}

namespace {

constexpr const char16_t* kTrackDescriptor =
    u"<class name='CLaterTrack' title='Track' package='gnx.tests' module='tracks' version='1.0.0'> "
    u"<public> <parent name='CAnyObject'/> </public> <private> <field name='m_Length'> <type "
    u"name='long'/> </field> </private> </class>";

// Registers the class as a library's registration does: the library is the client's
// current one (here the kernel's own entry) and the registration's transaction commits.
void RegisterTrack(CClient* client, CServer* server) {
  CPtr<CLibrary> previous(client->GetCurrLibrary());
  client->SetCurrLibrary(server->GetLibraries()->GetAt(0));
  {
    CTransactor scope(client->GetTransaction(CLibrary::kRegistrationTransaction, nullptr));
    CClass::Register(new CFactory<CLaterTrack>, CString(kTrackDescriptor));
    if (CTransaction* transaction = scope.GetTransaction()) transaction->SynchronousCommit();
  }
  client->SetCurrLibrary(previous.Get());
}

// One start: the first registers the class, every start then looks it up by name (the
// lookup walks the system database's class table) and reports its index and whether
// the table's entry there names the class object.
[[noreturn]] void StartOnce(bool registers) {
  CClient* client = new CClient;
  std::string report = "connect=" + std::to_string(client->Connect(u"gnxkernel", u"gnxadmin", u"", nullptr, false));
  CServer* server = client->GetServer();
  if (registers && server) RegisterTrack(client, server);
  CClass* found = server ? server->FindClass(CString(u"CLaterTrack"), true) : nullptr;
  report += " found=" + std::to_string(found != nullptr);
  if (found) {
    const uint16_t index = found->GetClassIDIndex();
    const CObjectID entry = g_KernelState->m_SystemDBProxy.Get()->GetStartup()->GetClassEntry(index);
    report += " index=" + std::to_string(index) + " named=" + std::to_string(entry.IsEqual(*found->GetObjectID()));
  }
  client->Disconnect();
  delete client;
  std::fprintf(stderr, "%s\n", report.c_str());
  std::exit(0);
}

TEST(LaterClassStartDeathTest, AClassRegisteredOnTheFirstStartIsInTheClassTableOfTheNext) {
  platform::testing::TempFolder folder;
  // The kernel's table holds 96 entries: the first later class takes the next.
  const char* expected = "connect=1 found=1 index=97 named=1";
  EXPECT_EXIT(StartOnce(true), ::testing::ExitedWithCode(0), expected);
  EXPECT_EXIT(StartOnce(false), ::testing::ExitedWithCode(0), expected);
}

}  // namespace
}  // namespace gnx
