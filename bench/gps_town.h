// The demo town the GPS side's benchmarks run on: a program folder of their own (in
// $GNX_BENCH_DIR, else /var/tmp) laid out from the build's and given the demo map, the
// kernel connected with the program's library, map view 0 shown in a town window, and
// the GPS utility activated under that window. The town takes it all down again, the
// folder too. A step that fails ends the benchmark with "<benchmark>: why" on stderr.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "demomap/builder.h"
#include "demomap/inventory.h"
#include "demomap/town_window.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/library.h"
#include "gnx/package.h"
#include "gnx/ptr.h"
#include "gnx/server.h"
#include "gnx/testing/program_folder.h"
#include "gnxgeo/map_view.h"
#include "gps/gps_utility.h"
#include "platform/settings.h"

namespace bench {

[[noreturn]] inline void Fail(const char* benchmark, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", benchmark, why.c_str());
  std::exit(1);
}

// A fresh folder named gnx_<what>_XXXXXX below the benchmarks' folder.
inline std::string MakeBenchFolder(const char* benchmark, const char* what) {
  const char* root = getenv("GNX_BENCH_DIR");
  std::string pattern = std::string(root && *root ? root : "/var/tmp") + "/gnx_" + what + "_XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) Fail(benchmark, "no folder for " + pattern);
  return buffer.data();
}

class CGpsTown {
 public:
  // benchmark names the messages; what names the folder (gnx_<what>_XXXXXX).
  CGpsTown(const char* benchmark, const char* what) {
    m_Folder = MakeBenchFolder(benchmark, what);
    std::string error;
    if (!gnx::testing::LayOutProgramFolder(m_Folder, GNX_BENCH_PROGRAM_FOLDER, {}, error)) Fail(benchmark, error);
    demomap::TBuildOptions options;
    options.folder = m_Folder;
    if (!demomap::BuildDemoMap(options, error)) Fail(benchmark, error);
    platform::SetProgramFolder(m_Folder);
    m_Client = new gnx::CClient;
    if (!m_Client->Connect(u"gnxkernel", u"gnxadmin", u"", nullptr, false)) Fail(benchmark, "the kernel did not start");
    gnx::CServer* server = m_Client->GetServer();
    gnx::CLibrary* program = server->GetLibrary(gnx::CString(u"QuorlanPDA.exe"));
    if (!program) Fail(benchmark, "the program's library is not in the catalogue");
    program->Connect();
    gnx::CDatabase* map = server->GetDatabase(gnx::CString(demomap::kDatabaseName));
    gnx::CPackage* maps =
        map ? map->GetObjectPackage()->GetPackage(gnx::CString(demomap::kMapsPackage), false) : nullptr;
    m_View = maps ? dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(0)) : nullptr;
    if (!m_View) Fail(benchmark, "no map view 0");
    gnx::CClient::SetActiveDBProxy(server->GetDatabaseProxy(gnx::CString(demomap::kDatabaseName)));
    m_Window = new demomap::CTownWindow(m_View);
    m_Gps = new qrl::CGpsUtility;
    m_Gps->SetOwner(m_Window.Get());
    if (!m_Gps->Activate()) Fail(benchmark, "the GPS utility did not activate");
  }
  ~CGpsTown() {
    m_Gps->Deactivate();
    m_Gps.Remove();
    m_Window.Remove();
    m_View = nullptr;
    m_Client->Disconnect();
    delete m_Client;
    std::error_code ec;
    std::filesystem::remove_all(m_Folder, ec);
  }
  CGpsTown(const CGpsTown&) = delete;
  CGpsTown& operator=(const CGpsTown&) = delete;

  const std::string& Folder() const { return m_Folder; }
  gnx::CClient* Client() const { return m_Client; }
  gnx::CMapView* View() const { return m_View; }
  qrl::CGpsUtility& Gps() const { return *m_Gps; }

 private:
  std::string m_Folder;
  gnx::CClient* m_Client = nullptr;
  gnx::CMapView* m_View = nullptr;
  gnx::CPtr<demomap::CTownWindow> m_Window;
  gnx::CPtr<qrl::CGpsUtility> m_Gps;
};

}  // namespace bench
