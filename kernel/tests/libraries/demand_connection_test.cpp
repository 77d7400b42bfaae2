// A class made by name whose library is catalogued but not connected: the test kernel
// has the toy library catalogued (its class registered when the template was made),
// and no start connects it, so making its class connects it first, once; a library
// whose registration fails raises the connection's error and leaves nothing for the
// registration transaction's next commit. A fresh process that reads a stored object
// of the library connects it on the way, also while the write-behind is behind.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/database.h"
#include "gnx/library.h"
#include "gnx/package.h"
#include "gnx/write_behind.h"
#include "gnxsys/exception.h"
#include "platform/utf16.h"
#include "gnx/named_transaction.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/testing/sink_capture.h"
#include "gnx/transactor.h"

namespace gnx::testing {
namespace {

constexpr const char* kToyModule = GNX_KERNEL_FIXTURES "/libkfix_toy.so";

class DemandConnection : public StartedKernelTest {
 protected:
  void TearDown() override {
    StartedKernelTest::TearDown();
    if (m_Toy) dlclose(m_Toy);
  }
  CClass* Track() { return Server()->FindClass(CString(u"CToyTrack"), true); }
  // The toy module as loaded in the process; null when nobody loaded it.
  void* LoadedToy() {
    if (!m_Toy) m_Toy = dlopen(kToyModule, RTLD_NOW | RTLD_NOLOAD);
    return m_Toy;
  }
  int InitializeCount() {
    auto count = reinterpret_cast<int (*)()>(dlsym(LoadedToy(), "ToyInitializeCount"));
    return count ? count() : -1;
  }
  bool RegistrationPending() {
    return Client()->GetTransaction(CLibrary::kRegistrationTransaction, nullptr)->HasModifiedObjects();
  }

  void* m_Toy = nullptr;
};

TEST_F(DemandConnection, MakingAClassByNameConnectsItsLibraryOnce) {
  ASSERT_EQ(LoadedToy(), nullptr) << "no start connects the toy library";
  CClass* track = Track();
  ASSERT_NE(track, nullptr);
  CTransactor scope(Client()->GetDefaultTransaction());

  CAnyObject* first = track->CreateInstance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetClass(), track);
  CAnyObject* second = track->CreateInstance();
  ASSERT_NE(second, nullptr);

  ASSERT_NE(LoadedToy(), nullptr);
  EXPECT_EQ(InitializeCount(), 1);
  EXPECT_TRUE(Server()->GetLibrary(CString(u"libkfix_toy.so"))->IsLoaded());
  EXPECT_FALSE(RegistrationPending());
  delete first;
  delete second;
}

TEST_F(DemandConnection, AFailedConnectionRaisesAndLeavesNothingRegistered) {
  m_Toy = dlopen(kToyModule, RTLD_NOW);
  ASSERT_NE(m_Toy, nullptr) << dlerror();
  reinterpret_cast<void (*)(int)>(dlsym(m_Toy, "ToyFailRegistration"))(1);
  CClass* track = Track();
  ASSERT_NE(track, nullptr);

  SinkCapture sink;
  EXPECT_ANY_THROW(track->CreateInstance());
  EXPECT_NE(sink.Output().find("internal.gnx.CLibrary.Connect.connection_fail: Library 'libkfix_toy.so'"),
            std::string::npos)
      << sink.Output();
  EXPECT_FALSE(RegistrationPending());
  EXPECT_EQ(InitializeCount(), 0);
  EXPECT_EQ(Client()->GetCurTransaction(), nullptr);
}

// A class whose library is not in the program folder: no instance, and the message
// names the library.
TEST_F(DemandConnection, AMissingLibraryGivesNoInstanceAndNamesIt) {
  CClass* track = Track();
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(unlink((Folder() + "/libkfix_toy.so").c_str()), 0);
  SinkCapture sink;
  EXPECT_EQ(track->CreateInstance(), nullptr);
  EXPECT_NE(sink.Output().find("Библиотека 'libkfix_toy.so' отсутствует"), std::string::npos) << sink.Output();
  EXPECT_EQ(LoadedToy(), nullptr);
}

constexpr char16_t kMap[] = u"map";
constexpr int kStoredLength = 4711;
// A start that hangs is ended by this alarm; a good one takes well under a second.
constexpr unsigned kLimitSeconds = 30;

template <class F>
F ToyFunction(const char* name) {
  void* module = dlopen(kToyModule, RTLD_NOW | RTLD_NOLOAD);
  F function = module ? reinterpret_cast<F>(dlsym(module, name)) : nullptr;
  if (module) dlclose(module);
  return function;
}

// AutoRegister calls of the toy library in this process; 0 while it is not loaded.
int RegisterCount() {
  auto count = ToyFunction<int (*)()>("ToyRegisterCount");
  return count ? count() : 0;
}

// The file server's write-behind, held at its next pass until the test lets it go: a
// commit handed off meanwhile stays unwritten.
class CHeldWriteBehind : public IWriteBehind {
 public:
  explicit CHeldWriteBehind(IWriteBehind* inner) : m_Inner(inner) {}
  bool IsPending() override {
    m_Entered = true;
    while (!m_Released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_Inner->IsPending();
  }
  bool Flush() override { return m_Inner->Flush(); }
  IWriteBehind* Inner() const { return m_Inner; }

  std::atomic<bool> m_Entered{false};
  std::atomic<bool> m_Released{false};

 private:
  IWriteBehind* m_Inner;
};

// A fresh start on the folder: with a commit handed off and the write-behind held, it
// reads the map's first object, whose class's library no start has connected yet. The
// write-behind is let go once the library registers, that is while the read commits
// the registration. Prints the object's class and length.
[[noreturn]] void ReadWhileTheWriteBehindIsHeld() {
  alarm(kLimitSeconds);
  auto* client = new CClient;
  std::string report = "no connection";
  try {
    if (client->Connect(nullptr, nullptr, nullptr, nullptr, false)) {
      CDatabase* map = client->GetServer()->GetDatabase(CString(kMap));
      CTransaction* transaction = client->GetDefaultTransaction();
      transaction->SynchronousCommit();  // nothing of the start is left to write
      auto* held = new CHeldWriteBehind(GetWriteBehind());  // kept: the file server may still hold it
      SetWriteBehind(held);
      while (!held->m_Entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      {
        CTransactor scope(transaction);
        map->GetObjectPackage()->GetObjects()->Append(new CString(u"handed off"));
      }
      transaction->Commit();
      const int before = RegisterCount();
      std::thread release([held, before] {
        while (RegisterCount() == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        held->m_Released = true;
      });
      CAnyObject* track = map->GetObjectPackage()->GetObjects()->GetAt(0);
      held->m_Released = true;  // also when the read failed before the library registered
      release.join();
      SetWriteBehind(held->Inner());
      CClass* cls = track ? track->GetClass() : nullptr;
      auto length = ToyFunction<int (*)(CAnyObject*)>("ToyTrackLength");
      report = (cls ? platform::ToUtf8(cls->GetName()->GetBuffer()) : std::string("no class")) + " " +
               std::to_string(length ? length(track) : -2);
      if (!transaction->SynchronousCommit()) report += " not committed";
    }
  } catch (const gnxsys::CException& e) {
    report = "raised " + std::to_string(e.GetCode()) + " " + platform::ToUtf8(e.GetText());
  }
  client->Disconnect();
  delete client;
  std::fprintf(stderr, "[%s]\n", report.c_str());
  std::exit(0);
}

TEST_F(DemandConnection, AFreshReadConnectsTheLibraryWhileTheWriteBehindIsBehind) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(kMap), nullptr, nullptr, 0));
  CDatabase* map = Server()->GetDatabase(CString(kMap));
  ASSERT_NE(map, nullptr);
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    CAnyObject* track = Track()->CreateInstance();
    ASSERT_NE(track, nullptr);
    ToyFunction<void (*)(CAnyObject*, int)>("ToySetTrackLength")(track, kStoredLength);
    map->GetObjectPackage()->GetObjects()->Append(track);
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  Stop();
  EXPECT_EXIT(ReadWhileTheWriteBehindIsHeld(), ::testing::ExitedWithCode(0),
              "\\[CToyTrack " + std::to_string(kStoredLength) + "\\]");
}

}  // namespace
}  // namespace gnx::testing
