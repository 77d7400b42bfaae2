// Starts after the first, each a process of its own on one program folder: the first
// makes the system database, the second adds a user, a database and objects to it, the
// third logs in as that user and reads everything back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "gnx/buffer.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/package.h"
#include "gnx/ptr_array.h"
#include "gnx/server.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxsys/exception.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"
#include "server/child_start.h"

namespace gnx {
namespace {

using testing::InChild;
using testing::kDone;
using testing::kRaised;
using testing::kRefused;

constexpr char16_t kUser[] = u"anna";
constexpr char16_t kSecret[] = u"s3cret";
constexpr char16_t kDatabase[] = u"city";
const char16_t* const kTexts[] = {u"Main street", u"", u"Вулиця Шевченка"};

void FillSecret(CAnyBuffer& buffer) { buffer.Write(0, sizeof(kSecret), kSecret); }

// A user, a database and texts in its object package, each step committed
// synchronously; with killed, the process dies as the last commit returns.
bool CreateUserDatabaseAndTexts(CClient& client, bool killed) {
  CServer* server = client.GetServer();
  CAnyBuffer secret;
  FillSecret(secret);
  if (!server->CreateUser(CString(kUser), secret)) return false;
  if (!client.GetDefaultTransaction()->SynchronousCommit()) return false;
  if (!server->CreateDatabase(CString(kDatabase), nullptr, nullptr, 0)) return false;
  CDatabase* database = server->GetDatabase(CString(kDatabase));
  if (!database) return false;
  {
    CTransactor scope(client.GetDefaultTransaction());
    for (const char16_t* text : kTexts) database->GetObjectPackage()->GetObjects()->Append(new CString(text));
  }
  const bool committed = client.GetDefaultTransaction()->SynchronousCommit();
  if (killed) kill(getpid(), SIGKILL);
  return committed;
}

// The user logs in and is listed; every text reads back in its order.
bool LogInAndRead(CClient& client) {
  CServer* server = client.GetServer();
  const CString name(kUser);
  CAnyBuffer secret;
  FillSecret(secret);
  if (!server->Login(name, secret)) return false;
  CPtrArray<CString> users;
  if (!server->EnumUsers(users)) return false;
  bool listed = false;
  for (uint32_t i = 0; i < users.GetCount(); ++i) listed = listed || users.GetAt(i)->IsEqual(name, true);
  if (!listed) return false;
  CDatabase* database = server->GetDatabase(CString(kDatabase));
  if (!database) return false;
  CArray<CAnyObject>* objects = database->GetObjectPackage()->GetObjects();
  if (objects->GetCount() != std::size(kTexts)) return false;
  for (uint32_t i = 0; i < objects->GetCount(); ++i) {
    auto* text = dynamic_cast<CString*>(objects->GetAt(i));
    if (!text || !text->IsEqual(kTexts[i], true)) return false;
  }
  return true;
}

// Each ending of the second start, in a process of its own: shut down, or killed as its
// last synchronous commit returned.
class LaterStartTest : public ::testing::TestWithParam<bool> {};

TEST_P(LaterStartTest, WhatTheSecondStartMadeReadsBackInTheThird) {
  const bool killed = GetParam();
  platform::testing::TempFolder folder;
  EXPECT_EQ(InChild([](CClient&) { return true; }), kDone);
  EXPECT_EQ(InChild([killed](CClient& client) { return CreateUserDatabaseAndTexts(client, killed); }),
            killed ? 100 + SIGKILL : kDone);
  EXPECT_EQ(InChild(LogInAndRead), kDone);
}

INSTANTIATE_TEST_SUITE_P(Endings, LaterStartTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Killed" : "ShutDown";
                         });

// Inside a transaction the caller holds open a database is refused with the kernel's
// error, and nothing of it is left behind: made right after on its own, under the same
// name, it reads back with its texts in the next start.
TEST(LaterStartRefusalTest, ADatabaseIsNotCreatedInsideTheCallersOpenTransaction) {
  platform::testing::TempFolder folder;
  EXPECT_EQ(InChild([](CClient&) { return true; }), kDone);
  EXPECT_EQ(InChild([](CClient& client) {
              bool raised = false;
              {
                CTransactor callers(client.GetDefaultTransaction());
                try {
                  client.GetServer()->CreateDatabase(CString(kDatabase), nullptr, nullptr, 0);
                } catch (const gnxsys::CException&) {
                  raised = true;
                }
              }
              const bool refused = raised && !client.GetServer()->GetDatabase(CString(kDatabase));
              return client.GetDefaultTransaction()->SynchronousCommit() && refused &&
                     CreateUserDatabaseAndTexts(client, false);
            }),
            kDone);
  EXPECT_EQ(InChild(LogInAndRead), kDone);
}

// A database made on its own in a later start and left by a clean disconnect: the
// next start opens it and reads its root and its package. Whether the file server
// writes the new database's first commit while it is still being connected is a race
// that some folders lose and others win: hence many fresh folders, one case each.
class LaterStartCreationTest : public ::testing::TestWithParam<int> {};

TEST_P(LaterStartCreationTest, ADatabaseMadeAndLeftAtOnceOpensInTheNextStart) {
  platform::testing::TempFolder folder;
  ASSERT_EQ(InChild([](CClient&) { return true; }), kDone);
  ASSERT_EQ(InChild([](CClient& client) {
              return client.GetServer()->CreateDatabase(CString(kDatabase), nullptr, nullptr, 0);
            }),
            kDone);
  std::error_code ec;
  const auto size = std::filesystem::file_size(folder.File(platform::ToUtf8(kDatabase) + ".gnx"), ec);
  EXPECT_FALSE(ec);
  EXPECT_GT(size, 0u);
  EXPECT_EQ(InChild([](CClient& client) {
              CDatabase* database = client.GetServer()->GetDatabase(CString(kDatabase));
              CPackage* package = database ? database->GetObjectPackage() : nullptr;
              return database && database->GetName()->IsEqual(kDatabase, true) && package && package->GetObjects() &&
                     package->GetObjects()->GetCount() == 0;
            }),
            kDone);
}

INSTANTIATE_TEST_SUITE_P(Folders, LaterStartCreationTest, ::testing::Range(0, 16));

}  // namespace
}  // namespace gnx
