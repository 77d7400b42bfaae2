// A kernel started as the program starts it, for benchmarks that need registered
// classes (tables over records of a compiled class): a program folder of its own laid
// out over the build's program folder (links to its libraries, so that the kernel loads
// the modules the benchmark has loaded already), the process client connected to the
// fresh system database made there, and the folder removed at the end.
//
// A class is registered as a library's connection registers it: inside the
// registration transaction, with the kernel's library as the current one. A library of
// the system (the geographic library's geometry, say) is connected as the start-up
// connects a new program's libraries, which registers its classes. Extra modules
// (libraries the build makes elsewhere) are linked into the folder, and a "memory.ini"
// text, when given, sizes the object heap and the page cache of every start.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/factory.h"
#include "gnx/library.h"
#include "gnx/library_list.h"
#include "gnx/server.h"
#include "gnx/testing/program_folder.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxsys/exception.h"
#include "platform/settings.h"
#include "platform/utf16.h"

namespace bench {

// Ends the process with the reason: a run that cannot set up, or whose two sides
// disagree, has no figure worth printing.
[[noreturn]] inline void Fail(const std::string& why) {
  std::fprintf(stderr, "bench: %s\n", why.c_str());
  std::exit(1);
}

class TStartedKernel {
 public:
  // Ends the process with a message when the kernel does not start: no figure is
  // worth anything then.
  explicit TStartedKernel(const std::string& bin, const std::vector<std::string>& modules = {},
                          const std::string& memory = {}) {
    char name[] = "/tmp/gnx_bench_XXXXXX";
    if (!mkdtemp(name)) Fail("no temporary folder");
    folder_ = name;
    std::string error;
    if (!gnx::testing::LayOutProgramFolder(folder_, bin, modules, error)) Fail(error);
    if (!memory.empty()) {
      std::filesystem::remove(folder_ + "/memory.ini");  // a copy, never the build's own
      std::ofstream(folder_ + "/memory.ini") << memory;
    }
    platform::SetProgramFolder(folder_);
    Start();
  }
  ~TStartedKernel() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  TStartedKernel(const TStartedKernel&) = delete;
  TStartedKernel& operator=(const TStartedKernel&) = delete;

  gnx::CServer* Server() { return client_->GetServer(); }
  gnx::CClient* Client() { return client_; }

  // A new start on the same folder: every object of the last one is gone.
  void Restart() {
    Stop();
    Start();
  }

  // Catalogues the library by its handheld name (u"GNXGeoObject.dll") when it is new
  // and connects it inside the registration transaction.
  void ConnectLibrary(const char16_t* name) {
    try {
      gnx::CTransactor scope(client_->GetTransaction(gnx::CLibrary::kRegistrationTransaction, nullptr));
      gnx::CLibrary* entry = gnx::FindListedLibrary(gnx::CString(name));
      gnx::CPtr<gnx::CLibrary> hold(entry ? entry : gnx::CLibrary::NewListedEntry(name));
      hold->Connect();
      scope.Commit();
    } catch (const gnxsys::CException& e) {
      Fail("library " + platform::ToUtf8(name) + ": " + platform::ToUtf8(e.GetText()));
    }
  }
  // The class registered under name; ends the process when there is none.
  gnx::CClass* FindClass(const char16_t* name) {
    gnx::CClass* cls = Server()->FindClass(gnx::CString(name), true);
    if (!cls) Fail("no class " + platform::ToUtf8(name));
    return cls;
  }

  // Registers the compiled class T from its descriptor text; its class object.
  template <class T>
  gnx::CClass* Register(const char16_t* descriptor, const char16_t* name) {
    gnx::CPtr<gnx::CLibrary> previous(client_->GetCurrLibrary());
    client_->SetCurrLibrary(Server()->GetLibraries()->GetAt(0));
    {
      gnx::CTransactor scope(client_->GetTransaction(gnx::CLibrary::kRegistrationTransaction, nullptr));
      gnx::CClass::Register(new gnx::CFactory<T>, gnx::CString(descriptor));
      if (gnx::CTransaction* transaction = scope.GetTransaction()) transaction->SynchronousCommit();
    }
    client_->SetCurrLibrary(previous.Get());
    return FindClass(name);
  }

 private:
  void Start() {
    client_ = new gnx::CClient;
    try {
      if (!client_->Connect(u"gnxkernel", u"gnxadmin", u"", nullptr, false)) Fail("the kernel did not start");
    } catch (const gnxsys::CException& e) {
      Fail(platform::ToUtf8(e.GetText()));
    }
  }
  void Stop() {
    client_->Disconnect();
    delete client_;
    client_ = nullptr;
  }

  std::string folder_;
  gnx::CClient* client_ = nullptr;
};

}  // namespace bench
