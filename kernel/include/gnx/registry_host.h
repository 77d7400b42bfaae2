// IClassRegistryHost: what the class registry asks of the server, the client, the
// system database proxy and the descriptor language: class lookup by name, the
// catalogued libraries' class lists, the cartridge lists, the databases' metadata
// roots, the class table of the start-up record and the parsing of a descriptor text.
//
// The registry installs no host of its own: the server installs one when it starts
// (tests install doubles). Without a host every lookup finds nothing, no class index is
// handed out and no descriptor can be read.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/object_id.h"
#include "gnx/string.h"

namespace gnx {

class CClass;
class CDatabase;

class IClassRegistryHost {
 public:
  // The server's class lists, in the order the filing rule tests them.
  enum TClassList : int32_t {
    kCodecContexts = 0,
    kCodecsPatterns,
    kConverters,
    kIndexes,
    kLoginsPatterns,
    kLanguages,
    kLocales,
    kProtocolsPatterns,
    kUtilities,
    kServices,
    kClassListCount
  };

  // The registered class of exactly that name among the system database's classes;
  // null when none.
  virtual CClass* FindClass(const CString& name) = 0;
  // The class list of the catalogued library of that name (compared without regard to
  // case); null when no such library is catalogued.
  virtual CArray<CClass>* GetLibraryClasses(const CString& library) = 0;
  // Loads the catalogued library of that name and registers its classes; false when it
  // is not catalogued or cannot be loaded.
  virtual bool ConnectLibrary(const CString& library) = 0;
  // The client's current library (the one being connected); false when none.
  virtual bool GetCurrentLibrary(CString& name) = 0;
  // One of the server's class lists; null when the server has none.
  virtual CArray<CClass>* GetClassList(TClassList list) = 0;
  // The metadata root of database base (0: the system database); null when none.
  virtual CDatabase* GetDatabase(uint16_t base) = 0;

  // The class table of database base's start-up record: a new index for identifier
  // (the free list's head, else count + 1); 0 when none can be given.
  virtual uint16_t AllocateClassIndex(uint16_t base, const CObjectID& identifier) = 0;
  virtual void SetClassEntry(uint16_t base, uint16_t index, const CObjectID& identifier) = 0;
  virtual void FreeClassIndex(uint16_t base, uint16_t index) = 0;
  // The identifier held in entry index; empty when none.
  virtual CObjectID GetClassEntry(uint16_t base, uint16_t index) = 0;

  // Reads a class descriptor: the first class the text describes, or null with error
  // holding the reader's message.
  virtual CClass* ParseDescriptor(const CString& descriptor, CString& error) = 0;

 protected:
  ~IClassRegistryHost() = default;
};

// Installs the host (null removes it). Not owned.
void SetClassRegistryHost(IClassRegistryHost* host);
IClassRegistryHost* GetClassRegistryHost();

}  // namespace gnx
