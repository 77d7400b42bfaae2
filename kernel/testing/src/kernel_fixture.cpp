/*
 * Runs a started kernel for each test in a temporary copy of the template folder. The copy must be
 * complete before Start connects, and Stop must come before the folder is removed. Restart keeps
 * the folder, so the second kernel finds what the first one left there.
 */
#include "gnx/testing/kernel_fixture.h"

#include "gnx/kernel_state.h"
#include "gnx/testing/program_folder.h"
#include "gnxsys/exception.h"
#include "platform/utf16.h"

namespace gnx::testing {

void StartedKernelTest::SetUp() {
  m_Folder = std::make_unique<platform::testing::TempFolder>();
  const std::string from = TemplateToCopy();
  std::string error;
  ASSERT_TRUE(CopyProgramFolder(from, m_Folder->path(), error)) << error;
  ASSERT_TRUE(Start());
}

std::string StartedKernelTest::TemplateToCopy() const { return TemplateFolder(); }

void StartedKernelTest::TearDown() {
  Stop();
  m_Folder.reset();
}

bool StartedKernelTest::Start() {
  if (m_Client) return true;
  auto* client = new CClient;
  bool connected = false;
  try {
    connected = client->Connect(u"gnxkernel", u"gnxadmin", u"", nullptr, false);
  } catch (const gnxsys::CException& e) {
    ADD_FAILURE() << "the test kernel did not start: " << platform::ToUtf8(e.GetText());
  }
  if (!connected) {
    // Reached after a refusal and after a raise alike. m_Client is set only once connected, so
    // Stop has nothing to do after a failed start.
    client->Disconnect();
    delete client;
    ADD_FAILURE() << "the test kernel did not connect in " << m_Folder->path();
    return false;
  }
  m_Client = client;
  return true;
}

void StartedKernelTest::Stop() {
  if (!m_Client) return;
  m_Client->Disconnect();
  delete m_Client;
  m_Client = nullptr;
}

bool StartedKernelTest::Restart() {
  Stop();
  return Start();
}

}  // namespace gnx::testing
