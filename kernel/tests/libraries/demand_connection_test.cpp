// A class made by name whose library is catalogued but not connected: the test kernel
// has the toy library catalogued (its class registered when the template was made),
// and no start connects it, so making its class connects it first, once; a library
// whose registration fails raises the connection's error and leaves nothing for the
// registration transaction's next commit.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <unistd.h>

#include "gnx/class.h"
#include "gnx/library.h"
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

}  // namespace
}  // namespace gnx::testing
