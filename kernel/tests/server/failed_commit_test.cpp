// A commit that fails, in a process of its own on one program folder: what the same
// process stored beside it outside a commit still reaches its file, the transaction's
// objects return to their stored state, objects the transaction never held are left
// alone, and the next start finds everything the process did commit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gnx/array.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/database_proxy.h"
#include "gnx/factory.h"
#include "gnx/package.h"
#include "gnx/reference.h"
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

constexpr char16_t kCity[] = u"city";

// A compiled class no library hands to the registry: storing one fails the commit.
class CUnlisted : public CAnyObject {};

CArray<CAnyObject>* Objects(CClient& client, uint16_t base) {
  CDatabase* database = client.GetServer()->GetDatabase(base);
  return database ? database->GetObjectPackage()->GetObjects() : nullptr;
}

uint16_t CityBase(CClient& client) {
  CDatabaseProxy* proxy = client.GetServer()->GetDatabaseProxy(CString(kCity));
  return proxy ? proxy->GetBaseID() : 0;
}

std::vector<std::string> Texts(CArray<CAnyObject>* objects) {
  std::vector<std::string> texts;
  for (uint32_t i = 0; objects && i < objects->GetCount(); ++i)
    if (auto* text = dynamic_cast<CString*>(objects->GetAt(i))) texts.push_back(platform::ToUtf8(text->GetBuffer()));
  return texts;
}

bool Commits(CClient& client) { return client.GetDefaultTransaction()->SynchronousCommit(); }

// The second start: a text stored into the city outside any commit (not yet written
// when the commit begins), then a commit that fails in the system database, then one
// that works. The stored text's identifier goes to the file noteFile.
bool StoreBesideAFailingCommit(CClient& client, const std::string& noteFile) {
  const uint16_t city = CityBase(client);
  CArray<CAnyObject>* system = Objects(client, 0);
  CArray<CAnyObject>* cityObjects = Objects(client, city);
  if (!city || !system || !cityObjects) return false;
  const uint32_t systemCount = system->GetCount();

  auto* note = new CString(u"beside");
  note->AddRef();
  note->CommitObject(city, false);
  const CObjectID id = *note->GetObjectID();
  std::ofstream(noteFile) << id.GetID();
  // Held by nothing the kernel counts: only this pointer.
  auto* loose = new CString(u"loose");

  {
    CTransactor scope(client.GetDefaultTransaction());
    system->Append(new CUnlisted);
    cityObjects->Append(new CString(u"lost"));
  }
  if (Commits(client)) return false;
  const bool rolledBack = system->GetCount() == systemCount &&
                          Texts(cityObjects) == std::vector<std::string>{"first"} &&
                          !client.GetDefaultTransaction()->HasModifiedObjects();
  const bool untouched = loose->IsEqual(u"loose", true) && note->IsEqual(u"beside", true);
  delete loose;
  if (!rolledBack || !untouched) return false;

  {
    CTransactor scope(client.GetDefaultTransaction());
    cityObjects->Append(new CString(u"after"));
  }
  return Commits(client);
}

// The third start: the city attaches with what was committed and the text stored
// beside the failure, and the system database holds nothing of the failed commit.
bool ReadBack(CClient& client, const std::string& noteFile, uint32_t systemCount) {
  const uint16_t city = CityBase(client);
  if (!city) return false;
  if (Texts(Objects(client, city)) != std::vector<std::string>{"first", "after"}) return false;
  if (!Objects(client, 0) || Objects(client, 0)->GetCount() != systemCount) return false;
  int64_t stored = 0;
  std::ifstream(noteFile) >> stored;
  CAbstractRef reference;
  reference.GetRawID()->SetID(stored);
  reference.GetRawID()->SetFlags(CAbstractRef::kSoft);
  CFactory<CString> factory;
  auto* note = dynamic_cast<CString*>(reference.DoGetInstance(&factory, false));
  return note && note->IsEqual(u"beside", true);
}

TEST(FailedCommitTest, OtherWorkOfTheProcessReachesTheFilesAndTheNextStartFindsIt) {
  platform::testing::TempFolder folder;
  const std::string noteFile = folder.File("note.txt");
  uint32_t systemCount = 0;
  ASSERT_EQ(InChild([](CClient& client) {
              if (!client.GetServer()->CreateDatabase(CString(kCity), nullptr, nullptr, 0)) return false;
              {
                CTransactor scope(client.GetDefaultTransaction());
                Objects(client, CityBase(client))->Append(new CString(u"first"));
              }
              return Commits(client);
            }),
            kDone);
  ASSERT_EQ(InChild([&](CClient& client) {
              std::ofstream(noteFile + ".count") << Objects(client, 0)->GetCount();
              return true;
            }),
            kDone);
  std::ifstream(noteFile + ".count") >> systemCount;
  EXPECT_EQ(InChild([&](CClient& client) { return StoreBesideAFailingCommit(client, noteFile); }), kDone);
  EXPECT_EQ(InChild([&](CClient& client) { return ReadBack(client, noteFile, systemCount); }), kDone);
}

}  // namespace
}  // namespace gnx
