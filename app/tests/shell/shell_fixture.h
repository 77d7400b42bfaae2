// Fixtures of the application shell's tests.
//
// ShellKernelTest: the program folder over a copy of the test kernel's template
// (qrl/testing/app_fixture.h).
//
// ManagerTest: the light kernel with a class registry (no database), the window
// library started, and an application object with its three units made, whose
// settings folder lies in a temporary folder with capitals. Tool classes of the tests
// are registered under the names the manager looks for.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gnx/client.h"
#include "gnx/testing/registry_fixture.h"
#include "platform/testing/temp_folder.h"
#include "qrl/testing/app_fixture.h"
#include "shell/container_app.h"

namespace gnx {

struct ShellTestAccess {
  static void SetSettingDir(CContainerApp& app, const std::string& folder);
};

}  // namespace gnx

namespace shelltest {

// The file's bytes; empty when it is missing. exists says which.
std::string ReadFile(const std::string& path, bool* exists = nullptr);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

using ShellKernelTest = qrl::testing::AppKernelTest;

class ManagerTest : public gnx::testing::ClassRegistryTest {
 protected:
  ManagerTest() { m_HeapSize = 1 << 24; }
  void SetUp() override;
  void TearDown() override;

  std::string SettingFile(const std::string& name) const { return m_Settings + "/" + name; }

  std::unique_ptr<platform::testing::TempFolder> m_Temp;
  std::string m_Settings;
  std::unique_ptr<gnx::CContainerApp> m_App;
};

}  // namespace shelltest
