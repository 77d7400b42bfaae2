/*
 * Checks how the server finds libraries by file name, service and protocol classes by class name,
 * and stored classes through the class table. The first two tests fill the server's own lists by
 * hand and query them. The third hangs a database proxy on the global kernel state, fills the
 * class table in its startup record and enters the classes in the reference cache, so that a table
 * entry's id leads to a class. That global state outlives the server, so the test takes its
 * entries out again at its end.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "gnx/class.h"
#include "gnx/database_proxy.h"
#include "gnx/kernel_state.h"
#include "gnx/library.h"
#include "gnx/reference_cache.h"
#include "gnx/server.h"
#include "gnx/startup_record.h"
#include "metadata/metadata_fixture.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

class ServerClasses : public testing::MetadataTest {
 protected:
  // The server lives strictly inside the base fixture's set-up and tear-down: made after the one,
  // deleted before the other.
  void SetUp() override {
    MetadataTest::SetUp();
    m_Server = new CServer;
  }
  void TearDown() override {
    delete m_Server;
    MetadataTest::TearDown();
  }

  static CClass* MakeClass(const char16_t* name, CClass* parent = nullptr) {
    auto* c = new CClass;
    c->SetName(name);
    if (parent) c->SetParent(parent);
    return c;
  }
  static CLibrary* MakeLibrary(const char16_t* name) {
    auto* library = new CLibrary;
    *library->GetName() = name;
    return library;
  }

  CServer* m_Server = nullptr;
};

TEST_F(ServerClasses, LibrariesByFileNameAndExtension) {
  CLibrary* graph = m_Server->GetLibraries()->Append(MakeLibrary(u"GNXGraph.dll"));
  CLibrary* forms = m_Server->GetLibraries()->Append(MakeLibrary(u"GNXForms.dll"));
  // Either slash ends the folder part, and case is ignored, but the extension must match:
  // "GNXForms" and "GNXForms.exe" both miss GNXForms.dll.
  struct Case {
    const char16_t* name;
    CLibrary* found;
  } cases[] = {{u"..\\x\\GNXFORMS.DLL", forms},
               {u"/opt/quorlan/gnxforms.dll", forms},
               {u"GNXGraph.dll", graph},
               {u"GNXForms", nullptr},
               {u"GNXForms.exe", nullptr},
               {u"", nullptr}};
  for (const Case& c : cases)
    EXPECT_EQ(m_Server->GetLibrary(CString(c.name)), c.found) << platform::ToUtf8(c.name);
}

TEST_F(ServerClasses, KindListsAnswerTheFirstDescendant) {
  CClass* anyService = MakeClass(u"CAnyService");
  CClass* fileServer = MakeClass(u"CFileServer", anyService);
  CClass* ownServer = MakeClass(u"COwnFileServer", fileServer);
  CClass* gps = MakeClass(u"CGpsService", anyService);
  CClass* protocol = MakeClass(u"CAnyProtocol");
  CClass* fileProtocol = MakeClass(u"CFileProtocol", protocol);

  EXPECT_EQ(m_Server->GetService(CString(u"CFileServer")), nullptr);  // an empty list
  m_Server->GetServices()->Append(fileServer);
  EXPECT_EQ(m_Server->GetService(CString(u"cfileserver")), fileServer);  // names without regard to case
  // The list is now COwnFileServer, CFileServer, CGpsService. A search for CFileServer stops at
  // position 0, whose parent matches, before it reaches the exact match at position 1.
  m_Server->GetServices()->Insert(0, ownServer);
  m_Server->GetServices()->Append(gps);
  m_Server->GetProtocolsPatterns()->Append(fileProtocol);

  CServer& s = *m_Server;
  auto service = [&](const char16_t* name) { return s.GetService(CString(name)); };
  auto protocolOf = [&](const char16_t* name) { return s.GetProtocol(CString(name)); };
  EXPECT_EQ(service(u"CFileServer"), ownServer);  // a derived class standing first
  EXPECT_EQ(service(u"CAnyService"), ownServer);  // the base gives the first service
  EXPECT_EQ(service(u"CGpsService"), gps);
  EXPECT_EQ(service(u"CFileProtocol"), nullptr);
  EXPECT_EQ(protocolOf(u"CTCPSocket"), nullptr);
  EXPECT_EQ(protocolOf(u"CAnyProtocol"), fileProtocol);
  EXPECT_EQ(s.GetCodec(CString(u"CFileProtocol")), nullptr);  // each kind has its own list
  EXPECT_EQ(s.GetUtility(CString(u"CGpsService")), nullptr);
  EXPECT_EQ(s.EnumServices(0), nullptr);  // no service runs
}

TEST_F(ServerClasses, FindClassWalksTheCountedEntriesOfTheClassTable) {
  auto* proxy = new CDatabaseProxy;
  g_KernelState->m_SystemDBProxy = proxy;
  TStartup* record = proxy->GetStartup();
  CClass* road = MakeClass(u"CRoad");
  CClass* street = MakeClass(u"CStreet");
  CClass* late = MakeClass(u"CLate");
  // Entries 3 and 7 are used (2 counted) between freed ones on the free chain; 8 is a
  // reserved index (empty, off the chain) and 9 lies past the count.
  const uint16_t freed[] = {1, 2, 4, 5, 6};
  record->SetClassFree(freed[0]);
  // A freed entry holds the next freed index as its block id, and 0 ends the chain: 1, 2, 4, 5, 6,
  // 0.
  for (size_t k = 0; k < std::size(freed); ++k) {
    CObjectID link;
    link.SetBlockID(k + 1 < std::size(freed) ? freed[k + 1] : 0);
    record->SetClassEntry(freed[k], link);
  }
  int index = 0;
  // Each class gets an id of its own (pages 40, 41 and 42, block 1), set before the class enters
  // the cache and then copied into the table.
  for (auto [cls, entry] : {std::pair{road, 3}, std::pair{street, 7}, std::pair{late, 9}}) {
    CObjectID* id = cls->GetObjectID();
    id->SetPageID(uint16_t(40 + index++));
    id->SetBlockID(1);
    GetReferenceCache()->EnterInstance(cls);
    record->SetClassEntry(uint16_t(entry), *id);
  }
  // With five entries freed, the walk counts 3 as the first used entry and 7 as the second, then
  // stops; CLate at 9 is not reached.
  record->SetClassUsed(2);

  struct Case {
    const char16_t* name;
    bool caseSensitive;
    CClass* found;
  } cases[] = {{u"CRoad", true, road},    {u"CStreet", true, street}, {u"cstreet", true, nullptr},
               {u"cstreet", false, street}, {u"CLate", false, nullptr}, {u"CNone", false, nullptr}};
  for (const Case& c : cases)
    EXPECT_EQ(m_Server->FindClass(CString(c.name), c.caseSensitive), c.found) << platform::ToUtf8(c.name);

  // The reserved entry counts as used: a count of 3 ends before 9, one of 4 reaches it.
  record->SetClassUsed(3);
  EXPECT_EQ(m_Server->FindClass(CString(u"CLate"), true), nullptr);
  record->SetClassUsed(4);
  EXPECT_EQ(m_Server->FindClass(CString(u"CLate"), true), late);
  // A count that the table cannot hold stops at its last entry; a looping free chain
  // is walked once.
  record->SetClassUsed(0xFFFF);
  // Entry 6 now links back to 1, so a walk that waited for the closing 0 would never end.
  CObjectID loop;
  loop.SetBlockID(freed[0]);
  record->SetClassEntry(freed[std::size(freed) - 1], loop);
  EXPECT_EQ(m_Server->FindClass(CString(u"CLate"), true), late);
  EXPECT_EQ(m_Server->FindClass(CString(u"CNone"), true), nullptr);
  // The count alone rules: CRoad still stands in entry 3, yet a count of 0 finds nothing.
  record->SetClassUsed(0);
  EXPECT_EQ(m_Server->FindClass(CString(u"CRoad"), true), nullptr);

  // Each class leaves the cache while it still carries the id it was entered with; only then is
  // the id cleared.
  for (CClass* cls : {road, street, late}) {
    GetReferenceCache()->ForgetInstance(cls);
    cls->GetObjectID()->Clear();
  }
  g_KernelState->m_SystemDBProxy = nullptr;
}

}  // namespace
}  // namespace gnx
