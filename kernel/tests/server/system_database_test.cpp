// The first system database: a fresh folder's first start makes "gnxkernel.gnx" with
// its server, users, groups and the kernel's class table; the next start finds them. A
// reader written apart from the kernel (Python's struct module) checks the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "../storage/python_reader.h"
#include "gnx/cache_l1.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database_refusal.h"
#include "gnx/group.h"
#include "gnx/kernel_state.h"
#include "gnx/library.h"
#include "gnx/local_database.h"
#include "gnx/modificator.h"
#include "gnx/page_format.h"
#include "gnx/registry_host.h"
#include "gnx/server.h"
#include "gnx/start_scope.h"
#include "gnx/startup_record.h"
#include "gnx/testing/sink_capture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnx/user.h"
#include "gnxsys/exception.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"
#include "registry/kernel_class_list.h"
#include "registry/registry_tables.h"
#include "test_files.h"

namespace gnx {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::ReadFile;
using testing::WriteFile;

bool HasPython() {
  return std::system((testing::Python() + " -c 'import struct' >/dev/null 2>&1").c_str()) == 0;
}

// What the independent reader prints about a file.
std::string ReaderSays(const std::string& path) { return testing::RunPythonReader("gnx_file_reader.py", path); }

std::vector<std::string> GroupKinds(CServer* server) {
  std::vector<std::string> kinds;
  CArray<CGroup>* groups = server->GetGroups();
  for (uint32_t i = 0; i < groups->GetCount(); ++i) {
    auto* predefined = dynamic_cast<CPredefinedGroup*>(groups->GetAt(i));
    kinds.push_back(predefined ? "kind " + std::to_string(predefined->GetType()) : "plain");
  }
  return kinds;
}

// Where the start-up record and the blocks lie in the file.
constexpr size_t kRecordAt = 32;
constexpr size_t kPageHeader = 32;
constexpr size_t kSlot = 16;
constexpr size_t kBlockHeader = 20;

const std::vector<std::string> kFirstGroups = {"kind 0", "kind 1", "kind 2", "plain", "plain"};

// One start of the process's kernel on the system database of the program folder,
// ended by the disconnection.
class Start {
 public:
  Start() : m_Client(new CClient) {}
  ~Start() {
    m_Client->Disconnect();
    delete m_Client;
  }
  // False with what the start-up raised as a failure.
  bool Connect() {
    testing::SinkCapture sink;
    try {
      return m_Client->Connect(u"gnxkernel", nullptr, nullptr, nullptr, false);
    } catch (const gnxsys::CException& e) {
      ADD_FAILURE() << e.GetCode() << " " << platform::ToUtf8(e.GetText()) << "\n" << sink.Output();
      return false;
    }
  }
  CServer* Server() { return g_KernelState ? g_KernelState->GetServer() : nullptr; }
  CClient* m_Client;
};

class SystemDatabaseTest : public ::testing::Test {
 protected:
  std::string File() const { return m_Folder.path() + "/gnxkernel.gnx"; }
  platform::testing::TempFolder m_Folder;
};

TEST_F(SystemDatabaseTest, AFreshFolderGetsItsSystemDatabaseAndTheNextStartFindsIt) {
  {
    Start start;
    ASSERT_TRUE(start.Connect());
    ASSERT_NE(start.Server(), nullptr);
    EXPECT_EQ(GroupKinds(start.Server()), kFirstGroups);
  }
  ASSERT_GE(ReadFile(File()).size(), size_t(kPageSize));
  {
    // The server's block: the class index of CServer, and the record's reference as
    // its one stored reference (a server stored with none is dropped by the next
    // commit that changes it).
    const Bytes bytes = ReadFile(File());
    auto u16 = [&](size_t at) { return unsigned(bytes[at] | (bytes[at + 1] << 8)); };
    const size_t head = size_t(u16(kRecordAt + 24)) * kPageSize + kPageHeader + kSlot * u16(kRecordAt + 26);
    ASSERT_LT(head + kBlockHeader, bytes.size());
    EXPECT_EQ(u16(head + 6), 61u);
    EXPECT_EQ(bytes[head + 12], 1);
  }
  if (HasPython()) {
    std::string said = ReaderSays(File());
    EXPECT_NE(said.find("base 0 lang"), std::string::npos) << said;
    EXPECT_EQ(said.find("server 0.0.0"), std::string::npos) << said;
    EXPECT_EQ(said.find("stamp 0\n"), std::string::npos) << said;
    // The kernel's list: 96 entries, 84 to 90 kept empty, every other one present.
    EXPECT_NE(said.find("classes free 0 used 96"), std::string::npos) << said;
    for (int index = 1; index <= 96; ++index) {
      const bool reserved = index >= 84 && index <= 90;
      EXPECT_EQ(said.find("class " + std::to_string(index) + " = ") == std::string::npos, reserved) << index;
    }
    EXPECT_EQ(said.find("sum bad"), std::string::npos) << said;
  }
  // The next start finds the same server, users and groups.
  {
    Start start;
    ASSERT_TRUE(start.Connect());
    ASSERT_NE(start.Server(), nullptr);
    EXPECT_EQ(GroupKinds(start.Server()), kFirstGroups);
    // A typed list read back is of its typed class and classed as its untyped base.
    CArray<CClass>* services = start.Server()->GetServices();
    ASSERT_NE(services, nullptr);
    EXPECT_TRUE(typeid(*services) == typeid(CArray<CClass>));
    ASSERT_NE(services->GetClass(), nullptr);
    EXPECT_TRUE(services->GetClass()->GetNameText().IsEqual(u"CAnyArray", true));
    CGroup* administrators = start.Server()->GetGroups()->GetAt(0);
    ASSERT_EQ(administrators->GetUsers()->GetCount(), 1u);
    CString name;
    administrators->GetUsers()->GetAt(0)->GetName(name);
    EXPECT_EQ(std::u16string(name.GetBuffer()), u"admin");
  }
}

// The registry host of the running kernel, counting the descriptors it is asked to read.
class CountingHost : public IClassRegistryHost {
 public:
  explicit CountingHost(IClassRegistryHost* inner) : m_Inner(inner) {}
  CClass* FindClass(const CString& name) override { return m_Inner->FindClass(name); }
  CArray<CClass>* GetLibraryClasses(const CString& library) override { return m_Inner->GetLibraryClasses(library); }
  bool ConnectLibrary(const CString& library) override { return m_Inner->ConnectLibrary(library); }
  bool GetCurrentLibrary(CString& name) override { return m_Inner->GetCurrentLibrary(name); }
  CArray<CClass>* GetClassList(TClassList list) override { return m_Inner->GetClassList(list); }
  CDatabase* GetDatabase(uint16_t base) override { return m_Inner->GetDatabase(base); }
  uint16_t AllocateClassIndex(uint16_t base, const CObjectID& id) override {
    return m_Inner->AllocateClassIndex(base, id);
  }
  void SetClassEntry(uint16_t base, uint16_t index, const CObjectID& id) override {
    m_Inner->SetClassEntry(base, index, id);
  }
  void FreeClassIndex(uint16_t base, uint16_t index) override { m_Inner->FreeClassIndex(base, index); }
  CObjectID GetClassEntry(uint16_t base, uint16_t index) override { return m_Inner->GetClassEntry(base, index); }
  CClass* ParseDescriptor(const CString& descriptor, CString& error) override {
    ++m_Parses;
    return m_Inner->ParseDescriptor(descriptor, error);
  }
  IClassRegistryHost* m_Inner;
  int m_Parses = 0;
};

// Each class of the kernel's list registered in this run, with the identifier of its
// class object as the start-up record names it at the class's index.
std::map<std::string, int64_t> KernelClassObjects() {
  std::map<std::string, int64_t> objects;
  TStartup* record = g_KernelState->m_SystemDBProxy.Get()->GetStartup();
  uint32_t count = 0;
  const TKernelClass* classes = GetKernelClasses(count);
  for (uint32_t i = 0; i < count; ++i) {
    const std::string name = platform::ToUtf8(classes[i].m_Name);
    const uint16_t index = classes[i].m_Index;
    CPtrArray<CClass>& byIndex = g_KernelState->m_ClassesByIndex;
    CClass* cls = index < byIndex.GetCount() ? byIndex.GetAt(index) : nullptr;
    if (!cls || cls->GetName()->IsEmpty()) continue;
    EXPECT_TRUE(cls->GetNameText().IsEqual(classes[i].m_Name, true)) << name;
    EXPECT_EQ(cls->GetClassIDIndex(), classes[i].m_Index) << name;
    EXPECT_EQ(record->GetClassEntry(classes[i].m_Index).GetID(), cls->GetObjectID()->GetID()) << name;
    objects[name] = cls->GetObjectID()->GetID();
  }
  return objects;
}

// The kernel's registration as its library's connection runs it, on the running
// kernel: the kernel's catalogue entry is the current library.
int RegisterKernelAgain(Start& start) {
  CLibrary* kernel = start.Server()->GetLibrary(CString(u"gnxkernel.dll"));
  EXPECT_NE(kernel, nullptr);
  CountingHost counting(GetClassRegistryHost());
  SetClassRegistryHost(&counting);
  start.m_Client->SetCurrLibrary(kernel);
  AutoRegisterKernelClasses();
  start.m_Client->SetCurrLibrary(nullptr);
  SetClassRegistryHost(counting.m_Inner);
  return counting.m_Parses;
}

// The second start registers the kernel's classes by itself, reads no kernel text again
// (the one for another platform, which the registry never keeps, is refused by its
// head), and every kernel class keeps its index and class object.
TEST_F(SystemDatabaseTest, TheSecondStartReadsNoKernelTextAndKeepsEveryIndex) {
  std::map<std::string, int64_t> first;
  {
    Start start;
    ASSERT_TRUE(start.Connect());
    first = KernelClassObjects();
    // Every listed class but the one for another platform.
    uint32_t count = 0;
    GetKernelClasses(count);
    EXPECT_EQ(first.size(), count - 1);
    EXPECT_EQ(first.count("CAnyRequestHandler"), 0u);
    CLibrary* kernel = start.Server()->GetLibrary(CString(u"gnxkernel.dll"));
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->GetClasses()->GetCount(), first.size());
  }
  {
    Start start;
    ASSERT_TRUE(start.Connect());
    // The start itself registered every kernel class on its stored class object, and
    // objects made now know their class, by which they are stored ...
    EXPECT_EQ(KernelClassObjects(), first);
    EXPECT_EQ(start.Server()->GetLibrary(CString(u"gnxkernel.dll"))->GetClasses()->GetCount(), first.size());
    CPtr<CString> text(new CString(u"made in the second start"));
    CPtr<CUser> user(new CUser);
    for (CAnyObject* made : {static_cast<CAnyObject*>(text.Get()), static_cast<CAnyObject*>(user.Get())})
      EXPECT_NE(made->GetClass(), nullptr) << typeid(*made).name();
    // ... and kept each hash sum: a further registration reads no text.
    EXPECT_EQ(RegisterKernelAgain(start), 0);
  }
}

// Every start registers every class again. With nothing new to register it commits
// nothing: the system database is not written at all, so that damage the start meets
// later is refused with the file as it was.
TEST_F(SystemDatabaseTest, AStartWithNothingNewToRegisterWritesNothing) {
  {
    Start start;
    ASSERT_TRUE(start.Connect());
  }
  const Bytes before = ReadFile(File());
  // Any write would make the time now.
  const auto written = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  std::filesystem::last_write_time(File(), written);
  {
    Start start;
    ASSERT_TRUE(start.Connect());
    EXPECT_EQ(KernelClassObjects().count("CString"), 1u);
  }
  EXPECT_EQ(ReadFile(File()), before);
  EXPECT_EQ(std::filesystem::last_write_time(File()), written);
  EXPECT_FALSE(std::filesystem::exists(m_Folder.path() + "/gnxkernel.bkp"));
}

// In the start that makes the system database and in the next, an object made by the
// factory of each kernel class has that class, but the class for another platform,
// which is not registered here: it has none in either start. Objects of other classes
// made in the first start are not taken for it either.
TEST_F(SystemDatabaseTest, EveryKernelObjectHasItsOwnClassInEveryStart) {
  for (const char* round : {"first start", "second start"}) {
    SCOPED_TRACE(round);
    Start start;
    ASSERT_TRUE(start.Connect());
    uint32_t count = 0;
    const TKernelClass* classes = GetKernelClasses(count);
    for (uint32_t i = 0; i < count; ++i) {
      const std::string name = platform::ToUtf8(classes[i].m_Name);
      CAnyFactory* factory = registry::FactoryByClassIndex(classes[i].m_Index);
      CAnyObject* made = factory ? factory->CreateInstance() : nullptr;
      ASSERT_NE(made, nullptr) << name;
      CAnyPtr hold(made);
      CClass* cls = made->GetClass();
      if (name == "CAnyRequestHandler") {
        EXPECT_EQ(cls, nullptr) << platform::ToUtf8(cls->GetNameText().GetBuffer());
      } else {
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_EQ(platform::ToUtf8(cls->GetNameText().GetBuffer()), name);
      }
      hold.Remove();
    }
  }
}

// A system database written by a build without the filter class holds the class list's
// place 77 as a kept empty entry. This build's filter class takes that index and fills
// the entry; the table does not grow.
TEST_F(SystemDatabaseTest, AKernelClassWhosePlaceWasKeptEmptyTakesItsListedIndex) {
  {
    Start start;
    ASSERT_TRUE(start.Connect());
    CClass* filter = GetClassRegistryHost()->FindClass(CString(u"CFilter"));
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->GetClassIDIndex(), 77);
    // The older build's table: the class gone, its entry empty, counted as used and on
    // no free chain.
    CTransactor scope(start.m_Client->GetTransaction(CLibrary::kRegistrationTransaction, nullptr));
    CClass::Unregister(filter);
    TStartup* record = g_KernelState->m_SystemDBProxy.Get()->GetStartup();
    ASSERT_EQ(record->GetClassFree(), 77);
    record->SetClassFree(record->GetClassEntry(77).GetBlockID());
    record->SetClassEntry(77, CObjectID());
    record->SetClassUsed(static_cast<uint16_t>(record->GetClassUsed() + 1));
    ASSERT_NE(scope.GetTransaction(), nullptr);
    scope.GetTransaction()->SynchronousCommit();
  }
  ASSERT_TRUE(HasPython());
  std::string said = ReaderSays(File());
  ASSERT_NE(said.find("classes free 0 used 96"), std::string::npos) << said;
  ASSERT_EQ(said.find("class 77 = "), std::string::npos) << said;
  {
    Start start;
    ASSERT_TRUE(start.Connect());
    CClass* filter = GetClassRegistryHost()->FindClass(CString(u"CFilter"));
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetClassIDIndex(), 77);
    TStartup* record = g_KernelState->m_SystemDBProxy.Get()->GetStartup();
    EXPECT_EQ(record->GetClassEntry(77).GetID(), filter->GetObjectID()->GetID());
    EXPECT_EQ(record->GetClassUsed(), 96);
  }
  said = ReaderSays(File());
  EXPECT_NE(said.find("classes free 0 used 96"), std::string::npos) << said;
  EXPECT_NE(said.find("class 77 = "), std::string::npos) << said;
}

// A system database written before the table layer's classes existed kept their twelve
// places empty. This build's classes take exactly those indices; the table keeps its
// size.
TEST_F(SystemDatabaseTest, TheTableLayersClassesFillThePlacesAnOlderDatabaseKeptEmpty) {
  const uint16_t kLater[] = {70, 71, 72, 73, 77, 80, 81, 82, 83, 92, 93, 94};
  {
    Start start;
    ASSERT_TRUE(start.Connect());
    CTransactor scope(start.m_Client->GetTransaction(CLibrary::kRegistrationTransaction, nullptr));
    TStartup* record = g_KernelState->m_SystemDBProxy.Get()->GetStartup();
    // Children first, so that no class is withdrawn under a registered child.
    for (auto it = std::rbegin(kLater); it != std::rend(kLater); ++it) {
      const uint16_t index = *it;
      CClass* cls = g_KernelState->m_ClassesByIndex.GetAt(index);
      ASSERT_NE(cls, nullptr) << index;
      ASSERT_EQ(cls->GetClassIDIndex(), index);
      CClass::Unregister(cls);
      // The older build's table: the entry empty, counted as used and on no free chain.
      ASSERT_EQ(record->GetClassFree(), index);
      record->SetClassFree(record->GetClassEntry(index).GetBlockID());
      record->SetClassEntry(index, CObjectID());
      record->SetClassUsed(static_cast<uint16_t>(record->GetClassUsed() + 1));
    }
    ASSERT_NE(scope.GetTransaction(), nullptr);
    scope.GetTransaction()->SynchronousCommit();
  }
  ASSERT_TRUE(HasPython());
  std::string said = ReaderSays(File());
  ASSERT_NE(said.find("classes free 0 used 96"), std::string::npos) << said;
  for (uint16_t index : kLater) ASSERT_EQ(said.find("class " + std::to_string(index) + " = "), std::string::npos);
  {
    Start start;
    ASSERT_TRUE(start.Connect());
    TStartup* record = g_KernelState->m_SystemDBProxy.Get()->GetStartup();
    uint32_t count = 0;
    const TKernelClass* classes = GetKernelClasses(count);
    for (uint32_t i = 0; i < count; ++i) {
      if (std::find(std::begin(kLater), std::end(kLater), classes[i].m_Index) == std::end(kLater)) continue;
      CClass* cls = GetClassRegistryHost()->FindClass(CString(classes[i].m_Name));
      ASSERT_NE(cls, nullptr) << platform::ToUtf8(classes[i].m_Name);
      EXPECT_EQ(cls->GetClassIDIndex(), classes[i].m_Index);
      EXPECT_EQ(record->GetClassEntry(classes[i].m_Index).GetID(), cls->GetObjectID()->GetID());
    }
    EXPECT_EQ(record->GetClassUsed(), 96);
  }
  said = ReaderSays(File());
  EXPECT_NE(said.find("classes free 0 used 96"), std::string::npos) << said;
  for (uint16_t index : kLater) EXPECT_NE(said.find("class " + std::to_string(index) + " = "), std::string::npos);
}

// Only an absent or empty file is made: a damaged one is refused and never written.
TEST_F(SystemDatabaseTest, AnEmptyFileIsFilledAndADamagedOneIsNeverOverwritten) {
  { std::ofstream(File(), std::ios::binary); }
  {
    Start start;
    ASSERT_TRUE(start.Connect());
    ASSERT_NE(start.Server(), nullptr);
    EXPECT_EQ(GroupKinds(start.Server()), kFirstGroups);
  }
  Bytes damaged = ReadFile(File());
  ASSERT_GE(damaged.size(), size_t(kPageSize));
  damaged[32 + 4] ^= 0x40;  // a bit of the start-up record: the page sum fails
  WriteFile(File(), damaged);
  {
    Start start;
    testing::SinkCapture sink;
    bool raised = false;
    try {
      start.m_Client->Connect(u"gnxkernel", nullptr, nullptr, nullptr, false);
    } catch (const gnxsys::CException&) {
      raised = true;
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(start.Server(), nullptr);
    EXPECT_NE(sink.Output().find("checksum does not match (page 0)"), std::string::npos) << sink.Output();
  }
  EXPECT_EQ(ReadFile(File()), damaged);
}

// The file as another language's start leaves it: the record names another language,
// so the next start reads every class's descriptor again and stores it anew.
Bytes InAnotherLanguage(Bytes file) {
  file[kRecordAt + TStartup::kLanguageAt] = file[kRecordAt + TStartup::kLanguageAt] == 2 ? 0 : 2;
  TPage stamp;
  std::memcpy(stamp.m_Bytes, file.data(), kPageSize);
  StampPageChecksum(stamp);
  std::memcpy(file.data(), stamp.m_Bytes, kPageSize);
  return file;
}

// A start that goes on after the kernel's connection (the program connects its own
// libraries) and ends refused there: the kernel's registration has written into the
// system database by then, and the refusal puts every byte back; a file the start made
// (none, or an empty one) is as it was. After the refusal nothing more reaches the
// file; the next start, once the kernel has gone, writes as any start does.
TEST_F(SystemDatabaseTest, AStartRefusedAfterItsRegistrationWroteLeavesTheFileAsFound) {
  {
    Start start;
    ASSERT_TRUE(start.Connect());
  }
  const Bytes left = ReadFile(File());
  struct Case {
    const char* what;
    bool exists;
    Bytes bytes;
  } cases[] = {
      {"another language's file", true, InAnotherLanguage(left)},
      {"an empty file", true, {}},
      {"no file", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(File());
    if (c.exists) WriteFile(File(), c.bytes);
    {
      CStartScope program;
      Start start;
      ASSERT_TRUE(start.Connect());
      // The registration's commit is written by now.
      dynamic_cast<CCacheL1*>(g_KernelState->m_ObjectCache)->WaitForCommitDone();
      ASSERT_FALSE(ReadFile(File()) == c.bytes);
      EXPECT_TRUE(program.Refuse());
      EXPECT_EQ(std::filesystem::exists(File()), c.exists);
      EXPECT_TRUE(ReadFile(File()) == c.bytes);
      // A commit after the refusal, and the disconnection's last writes, write nothing.
      CTransactor scope(start.m_Client->GetDefaultTransaction());
      CGroup* group = start.Server()->GetGroups()->GetAt(4);  // a plain group
      {
        CModificator guard(group);
        group->SetDescription(CString(u"changed after the refusal"));
      }
      group->CommitObject(0, false);
      scope.GetTransaction()->SynchronousCommit();
    }
    EXPECT_EQ(std::filesystem::exists(File()), c.exists);
    EXPECT_TRUE(ReadFile(File()) == c.bytes);
    EXPECT_FALSE(std::filesystem::exists(m_Folder.path() + "/gnxkernel.bkp"));
    {
      Start start;
      ASSERT_TRUE(start.Connect());
    }
    EXPECT_FALSE(ReadFile(File()) == c.bytes);
  }
}

// Each kind of damage the damaged-file tests give a database, on the system database: a
// start the kernel refuses fails with its reason and leaves the file byte for byte as it
// was; only a missing (or empty) file is made afresh.
TEST_F(SystemDatabaseTest, ARefusedSystemDatabaseKeepsEveryByte) {
  {
    Start start;
    ASSERT_TRUE(start.Connect());
  }
  const Bytes sound = ReadFile(File());
  ASSERT_EQ(sound.size() % kPageSize, 0u);
  const size_t pages = sound.size() / kPageSize;
  ASSERT_GE(pages, 3u);
  std::mt19937 random(214);
  // bits bits of one page's data changed, with its sum made right when stamped.
  auto flip = [&](Bytes& f, size_t page, int bits, bool stamped) {
    uint8_t* frame = f.data() + page * kPageSize;
    uint32_t used = kPageSize;
    while (used > kPageHeader + 1 && frame[used - 1] == 0) --used;
    for (int i = 0; i < bits; ++i)
      frame[kPageHeader + random() % (used - kPageHeader)] ^= uint8_t(1u << (random() % 8));
    if (!stamped) return;
    TPage stamp;
    std::memcpy(stamp.m_Bytes, frame, kPageSize);
    StampPageChecksum(stamp);
    std::memcpy(frame, stamp.m_Bytes, kPageSize);
  };
  struct Case {
    std::string what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  auto add = [&](std::string what, const std::function<void(Bytes&)>& damage) {
    Bytes bytes = sound;
    damage(bytes);
    cases.push_back({std::move(what), std::move(bytes)});
  };
  add("short page 0", [](Bytes& f) { f.resize(100); });
  add("page 0 bit flip", [](Bytes& f) { f[kRecordAt + 4] ^= 0x40; });
  add("last page beyond the file", [](Bytes& f) { f.resize(2 * kPageSize); });
  for (size_t page = 0; page < pages; ++page) {
    add("page " + std::to_string(page) + " sum wrong", [&](Bytes& f) { flip(f, page, 1, false); });
    for (int bits : {3, 6})
      add("page " + std::to_string(page) + " " + std::to_string(bits) + " bits, sum right",
          [&](Bytes& f) { flip(f, page, bits, true); });
  }
  for (int round = 0; round < 24; ++round)
    add("record fields, round " + std::to_string(round), [&](Bytes& f) {
      for (int flips = 1 + random() % 3; flips > 0; --flips)
        f[kRecordAt + random() % 64] ^= uint8_t(1u << (random() % 8));
      TPage stamp;
      std::memcpy(stamp.m_Bytes, f.data(), kPageSize);
      StampPageChecksum(stamp);
      std::memcpy(f.data(), stamp.m_Bytes, kPageSize);
    });
  int refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(File(), c.bytes);
    std::string reason;
    TDatabaseRefusal noted;
    {
      Start start;
      testing::SinkCapture sink;
      try {
        if (!start.m_Client->Connect(u"gnxkernel", nullptr, nullptr, nullptr, false)) reason = "refused";
      } catch (const gnxsys::CException& e) {
        reason = platform::ToUtf8(e.GetText());
        if (reason.empty()) reason = std::to_string(e.GetCode());
      }
      noted = GetDatabaseRefusal();
    }
    if (reason.empty()) continue;  // taken: what it reads of the damage is its own
    ++refused;
    // Whoever tells a person can name the file.
    EXPECT_EQ(noted.m_Kind, TRefusalKind::kDamaged) << reason;
    EXPECT_TRUE(noted.m_System) << reason;
    EXPECT_EQ(platform::ToUtf8(noted.m_File.c_str()), File()) << reason;
    EXPECT_EQ(ReadFile(File()), c.bytes) << reason;
    EXPECT_FALSE(std::filesystem::exists(m_Folder.path() + "/gnxkernel.bkp")) << reason;
  }
  EXPECT_GT(refused, 3);
}

}  // namespace
}  // namespace gnx
