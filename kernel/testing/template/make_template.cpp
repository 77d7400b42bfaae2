// gnx_kernel_template: makes the template program folder of a test binary, once per
// build (see gnx/testing/program_folder.h).
//
//   gnx_kernel_template <folder> <bin> [--module <path>]... [--library <name>]...
//
// Lays the folder out over the build's program folder bin (plus the extra modules),
// starts the kernel there as the program does (which makes the system database), then
// catalogues and connects each named library (its handheld name, "GNXGraphics.dll", or
// its file name), so that its classes are registered, and disconnects. Exit code 0 on
// success; otherwise the reason goes to stderr.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gnx/client.h"
#include "gnx/library.h"
#include "gnx/library_list.h"
#include "gnx/transactor.h"
#include "gnxsys/exception.h"
#include "gnx/testing/program_folder.h"
#include "platform/settings.h"
#include "platform/utf16.h"

namespace {

int Fail(const std::string& why) {
  std::fprintf(stderr, "gnx_kernel_template: %s\n", why.c_str());
  return 1;
}

// Catalogues the library when it is new and connects it inside the registration
// transaction, as the start-up does with a new program.
void Register(gnx::CClient* client, const std::string& name) {
  const std::u16string text = platform::FromUtf8(name);
  gnx::CTransactor scope(client->GetTransaction(gnx::CLibrary::kRegistrationTransaction, nullptr));
  gnx::CLibrary* entry = gnx::FindListedLibrary(gnx::CString(text.c_str()));
  gnx::CPtr<gnx::CLibrary> hold(entry ? entry : gnx::CLibrary::NewListedEntry(text.c_str()));
  hold->Connect();
  scope.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: gnx_kernel_template <folder> <bin> [--module <path>]... [--library <name>]...");
  const std::string folder = argv[1], bin = argv[2];
  std::vector<std::string> modules, libraries;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--module") modules.push_back(argv[i + 1]);
    else if (option == "--library") libraries.push_back(argv[i + 1]);
    else return Fail("unknown option " + option);
  }

  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::string error;
  if (!gnx::testing::LayOutProgramFolder(folder, bin, modules, error)) return Fail(error);
  platform::SetProgramFolder(folder);

  auto* client = new gnx::CClient;
  try {
    if (!client->Connect(u"gnxkernel", u"gnxadmin", u"", nullptr, false)) return Fail("the kernel did not start");
    for (const std::string& library : libraries) Register(client, library);
  } catch (const gnxsys::CException& e) {
    return Fail("start in " + folder + ": " + platform::ToUtf8(e.GetText()));
  }
  client->Disconnect();
  delete client;
  if (!std::filesystem::exists(folder + "/gnxkernel.gnx")) return Fail("no system database was made");
  return 0;
}
