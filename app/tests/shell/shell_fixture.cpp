// Fixtures of the application shell's tests.
#include "shell_fixture.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "gnx/class_table.h"
#include "gnx/testing/program_folder.h"
#include "gnxforms/window.h"
#include "gnxforms/window_library.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/testing/window_recorder.h"
#include "recording_tools.h"
#include "shell/container_frame.h"

namespace gnx {

void ShellTestAccess::SetSettingDir(CContainerApp& app, const std::string& folder) {
  app.m_SettingDir = new CString(folder.c_str());
}

}  // namespace gnx

namespace shelltest {

std::string ReadFile(const std::string& path, bool* exists) {
  std::ifstream in(path, std::ios::binary);
  // Taken right after the open, so an existing empty file gives true with an empty string, and
  // only a missing one gives false.
  if (exists) *exists = static_cast<bool>(in);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return in ? bytes.str() : std::string();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // Truncation drops any longer old content, so no tail of it survives.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool FileExists(const std::string& path) {
  // stat succeeds for folders too, and the tests also use this to check the settings folder.
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

void ManagerTest::SetUp() {
  ClassRegistryTest::SetUp();
  RegisterTestTools(m_Host);
  wmtest::BeginWindowTest();
  ::InitializeLibrary();
  m_Temp = std::make_unique<platform::testing::TempFolder>();
  m_Settings = m_Temp->path() + "/Program Folder";
  ASSERT_EQ(mkdir(m_Settings.c_str(), 0755), 0);
  // mkdir makes one level at a time, so the path first names the parent and only then grows to its
  // final value.
  m_Settings += "/setting";
  ASSERT_EQ(mkdir(m_Settings.c_str(), 0755), 0);
  m_App = std::make_unique<gnx::CContainerApp>();
  // Set before CreateUnits, so the units are made with the folder in place.
  gnx::ShellTestAccess::SetSettingDir(*m_App, m_Settings);
  ASSERT_TRUE(m_App->CreateUnits());
}

void ManagerTest::TearDown() {
  // The application goes before the window library it uses and before its settings folder.
  m_App.reset();
  ::FinalizeLibrary();
  wmtest::EndWindowTest();
  m_Temp.reset();
  ClassRegistryTest::TearDown();
}

}  // namespace shelltest
