// A started kernel for one test case: a program folder of its own, copied from the
// test binary's template (gnx/testing/program_folder.h), and the process client
// connected to its system database as the program connects, with the connected user
// "system". The template has the test library's classes registered already, so the
// start opens an existing database and its connection registers nothing new.
//
// Usage (any library's tests; link with `gnx_tests(<lib> DEPS kernel_testing)`, which
// makes the template with <lib>'s classes; KERNEL_LIBRARIES and KERNEL_MODULES name
// others):
//
//   #include "gnx/testing/kernel_fixture.h"
//   class BrushStoreTest : public gnx::testing::StartedKernelTest {};
//   TEST_F(BrushStoreTest, ReadBackAfterARestart) {
//     gnx::CObjectID id;
//     {
//       gnx::CTransactor scope(Client()->GetDefaultTransaction());
//       auto* brush = static_cast<gnx::CBrush*>(Server()->FindClass(gnx::CString(u"CBrush"), true)->CreateInstance());
//       ... brush->CommitObject(0, false); id = *brush->GetObjectID();
//       scope.GetTransaction()->SynchronousCommit();
//     }
//     Restart();                       // the same folder, a new start of the kernel
//     ... read it back by id ...
//   }
//
// Everything a test stores stays in its own folder, which goes with the test. Starts
// in one process share the process's loaded modules; a test that must see a start in
// a fresh process runs it under EXPECT_EXIT on Folder().
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "gnx/client.h"
#include "gnx/server.h"
#include "platform/testing/temp_folder.h"

namespace gnx::testing {

class StartedKernelTest : public ::testing::Test {
 protected:
  // Copies the template into a new folder and starts the kernel there.
  void SetUp() override;
  // The folder SetUp copies: the test binary's template unless a fixture has another.
  virtual std::string TemplateToCopy() const;
  // Stops the kernel (when started) and removes the folder.
  void TearDown() override;

  // Connects a new process client to the folder's system database; false (with a
  // test failure) when it does not connect.
  bool Start();
  // Disconnects and deletes the process client; nothing when none is connected.
  void Stop();
  // Stop, then Start on the same folder.
  bool Restart();

  CClient* Client() const { return m_Client; }
  CServer* Server() const { return m_Client ? m_Client->GetServer() : nullptr; }
  // The test's program folder (the platform's program folder while the test runs).
  const std::string& Folder() const { return m_Folder->path(); }

 private:
  std::unique_ptr<platform::testing::TempFolder> m_Folder;
  CClient* m_Client = nullptr;
};

}  // namespace gnx::testing
