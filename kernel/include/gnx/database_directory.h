// IDatabaseDirectory: what the page cache and the database proxies ask of the process
// client — the proxy of a base id and the database directory. The client and server
// implement it and install it at start; until then nothing is installed: no base id
// has a proxy, and the database directory is the program folder.
//
// The process's page cache is found here too: one per process, made at start and kept
// by the kernel state; the proxies read their page 0 through it.
#pragma once

#include <cstdint>

#include "gnx/string.h"

namespace gnx {

class CDatabaseProxy;
class CPageCache;

class IDatabaseDirectory {
 public:
  // The connected or stored proxy of that base id; null when none.
  virtual CDatabaseProxy* GetDatabaseProxy(uint16_t baseID) = 0;
  // The folder of the system database, ending with '/'.
  virtual CString GetSysDBDir() = 0;

 protected:
  ~IDatabaseDirectory() = default;
};

// REQUIRES: directory outlives its installation; null removes it.
void SetDatabaseDirectory(IDatabaseDirectory* directory);
IDatabaseDirectory* GetDatabaseDirectory();

// The proxy of base id through the installed directory; null without one.
CDatabaseProxy* FindDatabaseProxy(uint16_t baseID);
// The installed directory's database directory, else the kernel state's, else the
// program folder; ends in '/'.
CString GetDatabaseFolder();

// The process's page cache: the kernel state's object store once it exists, else the
// one installed here; null before start-up made one.
CPageCache* GetProcessPageCache();
// REQUIRES: cache outlives its installation; null removes it.
void SetProcessPageCache(CPageCache* cache);

}  // namespace gnx
