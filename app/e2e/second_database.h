// A second map database registered in a program folder, as the kernel makes one: with
// two map databases the program starts in its administration tool instead of the map.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "demomap/inventory.h"
#include "gnx/client.h"
#include "gnx/server.h"
#include "platform/settings.h"

namespace gnx_e2e {

// In a child process of its own, so that the test's process keeps no kernel; true when
// the database "Second" is registered beside the town.
inline bool RegisterSecondDatabase(const std::string& folder) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("GNX_PROGRAM_DIR", folder.c_str(), 1);
    platform::SetProgramFolder(folder);
    auto* client = new gnx::CClient;
    bool ok = client->Connect(u"gnxkernel", u"gnxadmin", u"", nullptr, false);
    if (ok) {
      gnx::CServer* server = client->GetServer();
      // Every registered database open first: the kernel reads them while it makes one.
      const bool town = server->GetDatabase(gnx::CString(demomap::kDatabaseName)) != nullptr;
      const bool resource = server->GetResourceDatabase() != nullptr;
      ok = town && resource && server->CreateDatabase(gnx::CString(u"Second"), nullptr, nullptr, 0);
    }
    if (!ok) std::fprintf(stderr, "the second database could not be registered in %s\n", folder.c_str());
    client->Disconnect();
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace gnx_e2e
