// CLibrary: the persistent catalogue entry of one module of the program (a library or
// the program itself), kept in the system database. Its name is the module's file name
// with extension ("GNXForms.dll"); its owner, when set, is the entry of the module that
// imported it first.
//
// An entry records what the module's image says about itself (numbers, versions,
// folder), the modules it imports, the functions it exports and those that importing
// modules take from it, its resources and sections, and the classes it registered.
// Refresh fills it from the image through a CLibraryEvents walk.
//
// Stored form: base address, time stamp, checksum, code size, data size, stack size
// (u32 each), debugging and delay-loaded flags (1 byte each), path (8-byte reference),
// resources, libraries and classes (array forms), image, linker and system versions
// (8-byte references), common part. The function names and addresses, the sections,
// the existence mark and the connection's library object are not stored.
//
// Connection (Connect, ConnectTree, ConnectProgramFolder) loads the module, connects
// what it imports, lets it register its classes inside the client's transaction
// "RegistrationTransaction" and initialises it; each entry at most once per process.
// Only Connect raises (a failed connection).
//
// The other members do not raise.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/buffer.h"
#include "gnx/metadata.h"
#include "gnx/ptr.h"
#include "gnx/reference.h"
#include "gnx/string.h"
#include "gnx/version.h"

namespace gnxsys {
class CLibrary;
}

namespace gnx {

class CClass;
class CLibraryEvents;
class CResource;
class CSection;

class CLibrary : public CAnyMetadata {
 public:
  // Bytes of the entry's own fixed stored items.
  static constexpr uint32_t kOwnFixedSize = 58;
  // Units read from the image for a file name, a processor name or a function name.
  static constexpr uint32_t kTextCapacity = 32768;

  CLibrary() = default;
  // Deletes a library object the entry made but the connected table does not hold
  // (an entry without stored identity).
  ~CLibrary() override;

  // The referenced objects, created empty on first use.
  CString* GetPath() { return m_Path.Get(); }
  CVersion* GetVersion() { return m_Version.Get(); }
  CVersion* GetLinkerVersion() { return m_LinkerVersion.Get(); }
  CVersion* GetSystemVersion() { return m_SystemVersion.Get(); }

  uint32_t GetBaseAddress() const { return m_BaseAddress; }
  uint32_t GetTimestamp() const { return m_Timestamp; }
  uint32_t GetChecksum() const { return m_Checksum; }
  uint32_t GetCodeSize() const { return m_CodeSize; }
  uint32_t GetDataSize() const { return m_DataSize; }
  uint32_t GetStackSize() const { return m_StackSize; }

  // The export names and, for each, its address relative to the module's load base
  // (side by side: element i of one belongs to element i of the other, as far as the
  // module's own exports go; names that importers take are appended after them).
  CArray<CString>* GetFunctions() { return &m_Functions; }
  CBuffer<uint32_t>* GetFuncPtrs() { return &m_FuncPtrs; }
  CArray<CResource>* GetResources() { return &m_Resources; }
  CArray<CSection>* GetSections() { return &m_Sections; }
  CArray<CLibrary>* GetLibraries() { return &m_Libraries; }
  CArray<CClass>* GetClasses() { return &m_Classes; }

  bool IsDebugging() const { return m_IsDebugging; }
  bool IsDelayLoaded() const { return m_IsDelayLoaded; }

  // True once the module file was found or a directory pass has passed the entry in
  // this process. False for an entry never refreshed (code size 0), without looking.
  // Otherwise looks for GetPath() followed by the name and remembers what it found.
  bool IsExist();
  // Marks the entry as existing (the connection's directory pass).
  void SetExist(bool value) { m_IsExist = value; }
  // True when the connected library table holds a connected library object for the
  // entry; otherwise whether a module of the entry's name is loaded in the process.
  bool IsLoaded();
  // True when the server's library list has no entry of this name, or the one it has
  // registered no classes.
  bool IsSystem();
  // The platform module handle of the last connection's library object; 0 when there
  // is none or it is not connected.
  uint32_t GetHandle() const;
  // The library object of the last connection (not owned); the connection records it.
  gnxsys::CLibrary* GetModule() const { return m_Handle; }
  void SetModule(gnxsys::CLibrary* module) { m_Handle = module; }

  // path is "type.name": a chain of names separated by "."; each part is looked for
  // (without regard to case) in the current list, starting with the entry's type
  // nodes; a found part becomes the result and its resources the current list, a part
  // not found is skipped. Null for an empty path or when no part is found.
  CResource* GetResource(const CString& path);
  // The first section of that name (without regard to case); null for an empty name.
  CSection* GetSection(const CString& name);

  // Reads the image's public numbers from module. When time stamp, checksum, code size
  // or data size differ from the stored ones, takes the image's numbers, versions,
  // folder and processor, empties the function, address, library, resource and section
  // lists and walks exports, imports, resources and sections into them; returns true.
  // An unchanged image is left alone: false. Numbers that cannot be read count as 0.
  // REQUIRES: module is connected.
  bool Refresh(gnxsys::CLibrary* module);

  // --- connection ---
  // The registration function a module exports ("AutoRegister").
  using TAutoRegister = void (*)();
  // The name of the client's registration transaction.
  static constexpr const char16_t* kRegistrationTransaction = u"RegistrationTransaction";
  // Connects the entry once per process: loads the module from the program folder
  // (a plain name falls back to the loader's own search), connects its imports,
  // calls its AutoRegister with the entry as the client's current library, commits the
  // registration transaction and runs its InitializeLibrary. Nothing for an entry
  // connected or tried before, an empty name or "unicows.dll"; a name holding a
  // folder part ("/", "\\" or "..") is never loaded. A failure rolls the registration
  // transaction back and raises "internal.gnx.CLibrary.Connect.connection_fail".
  void Connect();
  // The module's AutoRegister; null when it has none. A program entry (".exe") finds
  // it only when the module is the running program, through its export list, at the
  // module's load base plus the export's offset (baseAddress, the image's preferred
  // base, plays no part here).
  TAutoRegister FindAutoRegister(gnxsys::CLibrary* module, uint32_t baseAddress);
  // The directory pass's connection: an entry not passed yet is connected unless its
  // module is loaded already (the module then stays loaded), marked as passed, and
  // its imports are passed depth first. Nothing for null.
  static void ConnectTree(CLibrary* entry);
  // The directory pass over the program folder, run once by the client's connection:
  // every catalogued library there is passed (ConnectTree), then the program: it is
  // catalogued and connected when new, then passed. Only files that the library name
  // table lists and that are images for this machine take part.
  static void ConnectProgramFolder();
  // A new entry of that name, committed into the system database and listed last in
  // the server's library list (not connected). The caller's transaction takes it.
  static CLibrary* NewListedEntry(const char16_t* name);

  bool ObjectToBuffer(CStream* stream) override;
  // False on a truncated or malformed stream.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

 protected:
  // The connection proper (Connect's body); raises whatever its steps raise.
  void DoConnect();
  GNX_MEMBERS(CLibrary);

 private:
  friend class CLibraryEvents;

  CRef<CString> m_Path;
  CRef<CVersion> m_Version;
  CRef<CVersion> m_LinkerVersion;
  CRef<CVersion> m_SystemVersion;
  CBuffer<uint32_t> m_FuncPtrs;
  CArray<CString> m_Functions;
  CArray<CResource> m_Resources;
  CArray<CSection> m_Sections;
  CArray<CLibrary> m_Libraries;
  CArray<CClass> m_Classes;
  uint32_t m_BaseAddress = 0;
  uint32_t m_Timestamp = 0;
  uint32_t m_Checksum = 0;
  uint32_t m_CodeSize = 0;
  uint32_t m_DataSize = 0;
  uint32_t m_StackSize = 0;
  gnxsys::CLibrary* m_Handle = nullptr;
  CPtr<CLibrary> m_CurrentLibrary;
  CPtr<CResource> m_CurrentResource;
  bool m_IsExist = false;
  bool m_IsDebugging = false;
  bool m_IsDelayLoaded = false;
  // m_Handle was made by this entry's connection and is not in the connected table.
  bool m_OwnsHandle = false;
};

}  // namespace gnx
