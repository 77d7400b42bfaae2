// Fixtures of the application's tests that run the program's own start-up.
//
// AppKernelTest: a program folder whose path has capitals, holding a fresh copy of a
// source folder (by default the test kernel's template), made the platform's program
// folder; the application object then connects the kernel there as the program does
// (ConnectKernel), on the driven clock.
//
// TownAppTest: the same on a copy of the demo town (the template with the builder run
// in it, made at build time), the application's units made and its main frame shown,
// the town made the active database with the resource database attached, as the
// start-up opens it; MapView0() is the town's first map view.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gnx/client.h"
#include "gnxgeo/map_view.h"
#include "platform/testing/temp_folder.h"
#include "shell/container_app.h"

namespace qrl::testing {

class AppKernelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The folder copied into the program folder.
  virtual std::string SourceFolder() const;

  // The program folder (with capitals) and its settings folder.
  const std::string& Folder() const { return m_Folder; }
  std::string SettingFile(const std::string& name) const { return m_Folder + "/setting/" + name; }

  std::unique_ptr<platform::testing::TempFolder> m_Temp;
  std::string m_Folder;
  std::unique_ptr<gnx::CContainerApp> m_App;
  gnx::CClient* m_Client = nullptr;
};

// The folder the demo town's tests copy: the test kernel's template with the town in it.
std::string TownTemplateFolder();

class TownAppTest : public AppKernelTest {
 protected:
  void SetUp() override;
  std::string SourceFolder() const override { return TownTemplateFolder(); }

  gnx::CDatabase* Map();
  gnx::CMapView* MapView0() const { return m_View; }

  gnx::CMapView* m_View = nullptr;
};

}  // namespace qrl::testing
