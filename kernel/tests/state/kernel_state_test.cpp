/*
 * Checks the life of the kernel's one global record: what a new one holds, what a client
 * connection builds or reuses, and what release and teardown give back. Some tests bring the
 * kernel up and down themselves, through InstallProcessClient and RemoveProcessClient or plain new
 * and delete; those on KernelStateRegistry find it running, with its heap. The state they share is
 * process-wide (g_KernelState, CInfo::Instance() and the program folder), so a test that left any
 * of it changed would upset the ones after it. Libraries and factories are filed by hand in the
 * record's tables, as addresses turned into integers, before a release is tried on them.
 */
#include "gnx/kernel_state.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "gnx/client.h"
#include "gnx/factory.h"
#include "gnx/gnml.h"
#include "gnx/object.h"
#include "gnxsys/info.h"
#include "gnxsys/library.h"
#include "gnxsys/thread.h"
#include "platform/utf16.h"
#include "object_fixture.h"
#include "platform/settings.h"
#include "platform/testing/temp_folder.h"
#include "gnx/testing/sink_capture.h"

namespace gnx {
namespace {

// Whether the page holding p is mapped in the process.
bool IsMapped(const void* p) {
  // mincore demands the byte, but its content is ignored: only failure with ENOMEM means unmapped.
  // The address must be page-aligned, hence the mask, which turns 0x12345 into 0x12000 for pages
  // of 4096 bytes. errno is read only after a failure, so a stale value does no harm.
  unsigned char resident = 0;
  auto page = reinterpret_cast<uintptr_t>(p) & ~static_cast<uintptr_t>(4095);
  return mincore(reinterpret_cast<void*>(page), 4096, &resident) == 0 || errno != ENOMEM;
}

// Looks at every unit rather than stopping at a terminator, so text left behind a leading zero is
// found too.
bool AllZero(const char16_t* text, size_t units) {
  for (size_t i = 0; i < units; ++i)
    if (text[i]) return false;
  return true;
}

TEST(KernelStateRecord, BuiltRecordIsEmptyAndOwnsTheInformationObject) {
  // Building the record sets both globals, so a record left by an earlier test would make the
  // checks below meaningless.
  ASSERT_EQ(g_KernelState, nullptr);
  ASSERT_EQ(gnxsys::CInfo::Instance(), nullptr);
  TKernelState* state = new TKernelState;
  EXPECT_EQ(g_KernelState, state);
  EXPECT_EQ(gnxsys::CInfo::Instance(), &state->m_Info);
  int local = 0;  // the building thread's stack base is recorded
  EXPECT_TRUE(gnxsys::CThread::IsStackPtr(&local));

  // The members have different pointer types; the casts to their common base let one loop check
  // them all.
  for (const CAnyPtr* p : {static_cast<const CAnyPtr*>(&state->m_Clients), static_cast<const CAnyPtr*>(&state->m_PageCache),
                           static_cast<const CAnyPtr*>(&state->m_RunningServices), static_cast<const CAnyPtr*>(&state->m_Server),
                           static_cast<const CAnyPtr*>(&state->m_SystemDBProxy), static_cast<const CAnyPtr*>(&state->m_ActiveDBProxy),
                           static_cast<const CAnyPtr*>(&state->m_DescriptorLanguage)})
    EXPECT_FALSE(p->IsExist());
  EXPECT_EQ(state->m_ObjectCache, nullptr);
  EXPECT_EQ(state->m_Client, nullptr);
  for (const CAnyHash* table : {static_cast<const CAnyHash*>(&state->m_FactoryByClassObjID),
                                static_cast<const CAnyHash*>(&state->m_FactoryByClassIndex),
                                static_cast<const CAnyHash*>(&state->m_TypeKeyByClassObjID),
                                static_cast<const CAnyHash*>(&state->m_FactoryByTypeKey),
                                static_cast<const CAnyHash*>(&state->m_ClassIndexByTypeKey),
                                static_cast<const CAnyHash*>(&state->m_ResourceHandles),
                                static_cast<const CAnyHash*>(&state->m_ConnectedLibraries)}) {
    EXPECT_EQ(table->GetCount(), 0u);
    EXPECT_EQ(table->GetSize(), 0u);  // no entry memory until the first insert
  }
  // The table size is fixed from the start, unlike the entry memory checked above, which is still
  // zero.
  EXPECT_EQ(state->m_ConnectedLibraries.GetTableSize(), 128u);
  EXPECT_EQ(state->m_ResourceHandles.GetTableSize(), 1024u);
  EXPECT_EQ(state->m_ClassesByIndex.GetCount(), 0u);
  EXPECT_EQ(state->m_PreregisterIndex, 0);
  EXPECT_EQ(state->m_TrackNewObjects, 0);
  EXPECT_EQ(state->m_Collecting, 0);
  EXPECT_TRUE(AllZero(state->m_SysDir, TKernelState::kDirCapacity));
  EXPECT_TRUE(AllZero(state->m_SysDBDir, TKernelState::kDirCapacity));

  // The whole region goes back, and the information object with it.
  delete state;
  EXPECT_EQ(g_KernelState, nullptr);
  EXPECT_EQ(gnxsys::CInfo::Instance(), nullptr);
  // Only the address is used here; nothing is read through the deleted pointer.
  EXPECT_FALSE(IsMapped(state));
}

// The kernel's observer: threads may start; an unload request runs a pass only with a
// process client.
TEST(KernelStateRecord, ObserverAnswers) {
  // This observer stands apart from any record, so its first two answers are given with no process
  // client installed.
  CInfoEvents events;
  EXPECT_TRUE(events.OnThreadConnect());
  EXPECT_FALSE(events.OnMemoryUnload(4096));
  CClient client;
  internal::InstallProcessClient(&client);
  EXPECT_TRUE(g_KernelState->m_InfoEvents.OnMemoryUnload(4096));  // no heap: nothing to pass over
  internal::RemoveProcessClient();
}

TEST(KernelStateRecord, ConnectionAfterTeardownBuildsAFreshRecord) {
  CClient client;
  internal::InstallProcessClient(&client);
  TKernelState* first = g_KernelState;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(gnxsys::CInfo::Instance(), &first->m_Info);
  // Registered by the start-up: a second append of the same observer is refused.
  EXPECT_FALSE(gnxsys::CInfo::AppendEvents(&first->m_InfoEvents));
  // These two marks must survive the second connection and be absent after the teardown. They tell
  // a fresh record from the old one, which comparing addresses could not, as a new record may land
  // at the same place.
  first->m_ResourceHandles.Append(7, 70, false);
  first->m_PreregisterIndex = 3;

  // A second connection finds the record and changes nothing of it.
  CClient other;
  internal::InstallProcessClient(&other);
  EXPECT_EQ(g_KernelState, first);
  EXPECT_EQ(first->m_ResourceHandles.GetInstance(7), 70);
  EXPECT_EQ(first->m_PreregisterIndex, 3);
  // Installs the first client again, so that the teardown runs with it in place and its connection
  // state can be checked afterwards.
  internal::InstallProcessClient(&client);

  internal::RemoveProcessClient();
  EXPECT_EQ(g_KernelState, nullptr);
  EXPECT_EQ(gnxsys::CInfo::Instance(), nullptr);
  EXPECT_FALSE(client.IsConnected());

  internal::InstallProcessClient(&client);
  ASSERT_NE(g_KernelState, nullptr);
  EXPECT_EQ(gnxsys::CInfo::Instance(), &g_KernelState->m_Info);
  EXPECT_FALSE(gnxsys::CInfo::AppendEvents(&g_KernelState->m_InfoEvents));
  EXPECT_EQ(g_KernelState->m_ResourceHandles.GetCount(), 0u);
  EXPECT_EQ(g_KernelState->m_PreregisterIndex, 0);
  internal::RemoveProcessClient();
}

// Loads a library from the fixture folder. The caller owns the object returned, and gets it even
// when connecting failed, which is recorded as a test failure without stopping the test.
gnxsys::CLibrary* Connected(const char* file) {
  auto* module = new gnxsys::CLibrary;
  module->Connect(platform::FromUtf8(std::string(GNX_KERNEL_FIXTURES) + "/" + file).c_str());
  EXPECT_TRUE(module->IsConnected()) << file;
  return module;
}

// The tables hold 64-bit integers, so an object is filed under its address.
int64_t Value(gnxsys::CLibrary* module) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(module)); }

TEST(KernelStateTeardown, FinalisesEachConnectedLibraryOnceAndLeavesItLoaded) {
  CClient client;
  internal::InstallProcessClient(&client);
  gnxsys::CLibrary* counted = Connected("libkfix_counted.so");
  gnxsys::CLibrary* base = Connected("libkfix_catalogue_base.so");
  // Fetched while the kernel is up and called after its teardown, which works only because the
  // library stays loaded.
  auto finalized = reinterpret_cast<int (*)()>(counted->GetFunction(u"counted_finalized"));
  ASSERT_NE(finalized, nullptr);
  g_KernelState->m_ConnectedLibraries.Append(10, Value(counted), false);
  g_KernelState->m_ConnectedLibraries.Append(20, Value(base), false);

  internal::RemoveProcessClient();  // the release after it must not delete them either
  EXPECT_EQ(finalized(), 1);
  EXPECT_TRUE(counted->IsConnected());
  EXPECT_TRUE(base->IsConnected());
  // The teardown left both objects alone, so they are still the test's to delete.
  delete counted;
  delete base;
}

// Library objects still listed when the registry goes are deleted and forgotten.
TEST(KernelStateTeardown, RegistryReleaseDeletesLibrariesStillListed) {
  CClient client;
  internal::InstallProcessClient(&client);
  // The table gets the only pointer to this object, so nothing but the release can delete it.
  g_KernelState->m_ConnectedLibraries.Append(10, Value(Connected("libkfix_counted.so")), false);
  g_KernelState->ReleaseRegistry();  // the leak check sees a library object not deleted
  EXPECT_EQ(g_KernelState->m_ConnectedLibraries.GetCount(), 0u);
  internal::RemoveProcessClient();
}

// Serves only as the type argument for CFactory; no object of it is made here.
class Plain : public CAnyObject {};

using KernelStateRegistry = testing::KernelTest;

TEST_F(KernelStateRegistry, DescriptorLanguageIsMadeOnceOnTheKernelHeap) {
  CGNML* language = g_KernelState->GetDescriptorLanguage();
  ASSERT_NE(language, nullptr);
  EXPECT_TRUE(Heap()->IsValidObject(language));
  EXPECT_EQ(g_KernelState->GetDescriptorLanguage(), language);
  // Asking twice added no count: the one left is the record's own, given up when its pointer is
  // cleared below.
  EXPECT_EQ(language->GetPtrCount(), 1);
  g_KernelState->m_DescriptorLanguage.DoSetInstance(nullptr);  // the teardown's step, while the heap exists
}

TEST_F(KernelStateRegistry, ReleaseGivesEveryFactoryBackOnceAndEmptiesTheTables) {
  TKernelState* state = g_KernelState;
  auto* shared = new CFactory<Plain>;  // filed under two type keys
  auto* single = new CFactory<Plain>;
  // Shows that a live block carries the flag, so that zero flags after the release mean the block
  // was freed.
  ASSERT_NE(Heap()->GetBlockFlags(shared) & CHeap::kAllocated, 0);
  auto value = [](CAnyFactory* f) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(f)); };
  // One factory is filed twice, under keys 11 and 12; the other three times, under key 13, class
  // index 1 and object ID 500. A release that deleted per entry would free each more than once.
  state->m_FactoryByTypeKey.Append(11, value(shared), false);
  state->m_FactoryByTypeKey.Append(12, value(shared), false);
  state->m_FactoryByTypeKey.Append(13, value(single), false);
  state->m_FactoryByClassIndex.Append(1, value(single), false);
  state->m_ClassIndexByTypeKey.Append(13, 1, false);
  state->m_FactoryByClassObjID.Append(500, value(single), false);
  state->m_TypeKeyByClassObjID.Append(500, 13, false);
  // Gives the array memory of its own, so that the limit of zero below proves the memory was
  // released and not just the count reset.
  state->m_ClassesByIndex.Resize(4);
  ASSERT_NE(state->m_ClassesByIndex.GetMemoryBuffer().GetLimit(), 0u);

  state->ReleaseRegistry();

  EXPECT_EQ(Heap()->GetBlockFlags(shared), 0);
  EXPECT_EQ(Heap()->GetBlockFlags(single), 0);
  EXPECT_EQ(state->m_FactoryByTypeKey.GetCount(), 0u);
  EXPECT_EQ(state->m_FactoryByClassIndex.GetCount(), 0u);
  EXPECT_EQ(state->m_ClassIndexByTypeKey.GetCount(), 0u);
  EXPECT_EQ(state->m_ClassesByIndex.GetCount(), 0u);
  EXPECT_EQ(state->m_ClassesByIndex.GetMemoryBuffer().GetLimit(), 0u);
  // The teardown clears these two itself.
  EXPECT_EQ(state->m_FactoryByClassObjID.GetInstance(500), value(single));
  EXPECT_EQ(state->m_TypeKeyByClassObjID.GetInstance(500), 13);
}

}  // namespace
}  // namespace gnx

namespace gnx {
namespace {

TEST(KernelStateFolders, StoredWithAClosingSlashWithinTheCapacity) {
  char16_t dir[TKernelState::kDirCapacity] = {};
  // Backslashes become slashes, and a closing slash is added only where none stands. The long
  // cases mark the edge: 1022 units, a slash and the terminator take 1024, while 1023 units would
  // need 1025 and are refused.
  const struct {
    std::u16string folder;
    bool fits;
    std::u16string stored;
  } cases[] = {
      {u"/opt/gnx", true, u"/opt/gnx/"},
      {u"/opt/gnx/", true, u"/opt/gnx/"},
      {u"\\Storage Card\\Maps", true, u"/Storage Card/Maps/"},
      {u"", true, u"/"},
      {std::u16string(1022, u'a'), true, std::u16string(1022, u'a') + u"/"},
      {std::u16string(1022, u'a') + u"/", true, std::u16string(1022, u'a') + u"/"},
      {std::u16string(1023, u'a'), false, u""},
  };
  for (const auto& c : cases) {
    // Wipes the previous case's text, which could otherwise be taken for the result of the refused
    // one.
    std::fill(std::begin(dir), std::end(dir), 0);
    EXPECT_EQ(TKernelState::StoreFolder(dir, c.folder.c_str()), c.fits) << c.folder.size();
    EXPECT_EQ(std::u16string(dir), c.stored) << c.folder.size();
  }
}

TEST(KernelStateFolders, StartUpRecordsTheProgramFolderOrStops) {
  CClient client;
  internal::InstallProcessClient(&client);
  EXPECT_EQ(platform::ToUtf8(g_KernelState->m_SysDir), platform::ProgramFolder() + "/");
  internal::RemoveProcessClient();

  const std::string before = platform::ProgramFolder();
  {
    platform::testing::TempFolder temp;
    // Each step adds 201 characters: a path of 20 stands at 1025 after five and at 1226 after six,
    // beyond what the record can store. Names of 200 stay below the usual limit of 255 for one
    // path component.
    std::string deep = temp.path();
    while (deep.size() < 1100) deep += "/" + std::string(200, 'd');
    std::filesystem::create_directories(deep);
    platform::SetProgramFolder(deep);
    // Must be in place before the connection fails, since the message is written during that call.
    testing::SinkCapture capture;
    EXPECT_ANY_THROW(internal::InstallProcessClient(&client));
    // A refused start must leave no half-built record, or the next connection would find and reuse
    // it.
    EXPECT_EQ(g_KernelState, nullptr);
    EXPECT_NE(capture.Output().find("internal.gnx.CClient.Connect.sys_dir"), std::string::npos);
  }
  // The setting outlives the test and names a folder that goes with the temporary one; left so,
  // later start-ups would be refused as well.
  platform::SetProgramFolder(before);
}

}  // namespace
}  // namespace gnx
