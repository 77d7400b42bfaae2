// Fixtures of the application's tests that run the program's own start-up.
#include "qrl/testing/app_fixture.h"

#include <sys/stat.h>

#include "demomap/inventory.h"
#include "gnx/database.h"
#include "gnx/database_proxy.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/testing/program_folder.h"
#include "platform/settings.h"
#include "platform/testing/window_recorder.h"
#include "shell/container_frame.h"

namespace qrl::testing {

// Copies a program folder to a temporary place, starts the application's kernel on it and, for the
// town, opens the demo database and finds its first map view. SourceFolder is virtual, so a
// derived fixture changes the data without repeating the start-up. TearDown releases the
// application first, then the client, and the folder last.
std::string AppKernelTest::SourceFolder() const { return gnx::testing::TemplateFolder(); }

void AppKernelTest::SetUp() {
  m_Temp = std::make_unique<platform::testing::TempFolder>();
  m_Folder = m_Temp->path() + "/Quorlan Program";
  ASSERT_EQ(mkdir(m_Folder.c_str(), 0755), 0);
  std::string error;
  ASSERT_TRUE(gnx::testing::CopyProgramFolder(SourceFolder(), m_Folder, error)) << error;
  // The folder has to be filled and set before ConnectKernel, which starts the kernel there.
  platform::SetProgramFolder(m_Folder);
  wmtest::BeginWindowTest();
  m_App = std::make_unique<gnx::CContainerApp>();
  ASSERT_TRUE(m_App->ConnectKernel());
  m_Client = gnx::CAnyObject::GetClient();
  ASSERT_NE(m_Client, nullptr);
}

void AppKernelTest::TearDown() {
  m_App.reset();
  // The pointer is still null if SetUp stopped before the kernel was connected.
  if (m_Client) {
    m_Client->Disconnect();
    delete m_Client;
  }
  wmtest::EndWindowTest();
  platform::SetProgramFolder("");
  m_Temp.reset();
}

std::string TownTemplateFolder() { return gnx::testing::TemplateFolder() + ".town"; }

void TownAppTest::SetUp() {
  AppKernelTest::SetUp();
  // A failed ASSERT in the base SetUp returns only from that function, so without this test the
  // code below could use a null client.
  if (HasFatalFailure()) return;
  ASSERT_TRUE(m_App->CreateUnits());
  m_App->GetMainFrame()->Show(true);
  gnx::CServer* server = m_Client->GetServer();
  gnx::CDatabaseProxy* proxy = server->GetDatabaseProxy(gnx::CString(demomap::kDatabaseName));
  ASSERT_NE(proxy, nullptr) << "no demo town in " << SourceFolder();
  gnx::CClient::SetActiveDBProxy(proxy);
  ASSERT_NE(server->GetResourceDatabase(), nullptr);
  gnx::CDatabase* map = Map();
  ASSERT_NE(map, nullptr);
  gnx::CPackage* maps = map->GetObjectPackage()->GetPackage(gnx::CString(demomap::kMapsPackage), false);
  ASSERT_NE(maps, nullptr);
  // The cast gives null if the first object is not a map view, and the assertion below then stops
  // the test.
  m_View = dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(0));
  ASSERT_NE(m_View, nullptr);
}

gnx::CDatabase* TownAppTest::Map() {
  return m_Client->GetServer()->GetDatabase(gnx::CString(demomap::kDatabaseName));
}

}  // namespace qrl::testing
