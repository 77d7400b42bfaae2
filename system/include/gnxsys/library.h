// CLibrary: the system's counted handle to one shared library or to the program, and a
// walker over its image.
//
// Libraries are named as on the handheld ("GNXForms.dll", "gnxkernel.dll", the program
// "QuorlanPDA.exe"); platform/library_names.h maps them to our files, without regard to
// case. The running program is reached through the main program's handle, never loaded
// a second time. A file that cannot be loaded as code is mapped read-only as a data
// module: connected, but with nothing to call.
//
// The walks read the file by name through a read-only mapping, whether the module is
// loaded or not, and report what they find through CLibraryEvents: exports (the defined
// dynamic symbols, addresses relative to the load base), imports (the needed libraries,
// under their handheld names where the table has them), resources (the module's
// compiled resource table) and sections. A malformed file reports nothing.
//
// No locking: the kernel connects, walks and disconnects on one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gnxsys {

class CLibraryEvents {
 public:
  // An exported name and its address relative to the load base.
  virtual void OnEnumExports(char16_t* /*name*/, uint32_t /*address*/) {}
  // An imported function (empty when none can be tied to the library), the library's
  // name, and false (nothing is delay-loaded here).
  virtual void OnEnumImports(char16_t* /*function*/, char16_t* /*library*/, bool /*delayLoaded*/) {}
  // A resource's name (its text, or its id in decimal), its type's name, 0, 0.
  virtual void OnEnumResources(char16_t* /*name*/, char16_t* /*type*/, uint32_t /*offset*/,
                               uint32_t /*size*/) {}
  // One section: name, "Code", "Initialized Data", "Uninitialized Data" or "Unknown",
  // address, alignment in bytes, and the five attribute flags.
  virtual void OnEnumSections(char16_t* /*name*/, char16_t* /*kind*/, uint32_t /*address*/,
                              uint32_t /*alignment*/, bool /*shared*/, bool /*cached*/, bool /*paged*/,
                              bool /*notReadable*/, bool /*notWritable*/) {}

 protected:
  ~CLibraryEvents() = default;
};

class CLibrary {
 public:
  static constexpr uint32_t kNameCapacity = 256;  // units, terminator included

  CLibrary();
  ~CLibrary();  // Disconnect()
  CLibrary(const CLibrary&) = delete;
  CLibrary& operator=(const CLibrary&) = delete;

  // Each object gets zero-filled memory of its own; failure ends the operation with
  // CException::Raise.
  static void* operator new(size_t size);
  static void operator delete(void* object);

  // Whether a module of that name is loaded in the process.
  static bool IsLoaded(const char16_t* name);
  // Whether the file is an ELF executable or shared object for this machine.
  static bool IsValidImage(const char16_t* name);
  // Copies at most max units of source and terminates target (which holds max + 1).
  // Nothing happens when either is null.
  static void GetFunctionName(char16_t* target, const char16_t* source, uint32_t max);

  bool IsConnected() const { return m_Module != 0; }
  // Loads the module when none is loaded (as code, else as data) and stores the name
  // (at most 255 units). The count grows by one in every case: test IsConnected.
  void Connect(const char16_t* name);
  // Undoes one Connect; the last one unloads the module.
  void Disconnect();

  // Call the module's own InitializeLibrary / FinalizeLibrary export, found under its
  // three name forms; nothing when the module has none.
  void Initialize();
  void Finalize();

  // The address of the module's own export, or null: never one of a library the module
  // links (always null for a data module).
  void* GetFunction(const char16_t* name) const;
  // The load base plus offset: an address relative to the base made callable.
  void* GetFunction(void* offset) const;

  // The loaded module's file, at most size - 1 units and a terminator; returns the
  // units written without the terminator (0 when not connected).
  uint32_t GetFullName(char16_t* buffer, uint32_t size) const;

  // The image's numbers (ELF stands in for the handheld's image format): the lowest
  // load address, a time stamp and a checksum taken from the build id, the sizes of
  // code and data sections, the stack size asked for, and whether debug sections are
  // present. False when the file cannot be mapped or is no valid image.
  bool GetPublicInfo(uint32_t& imageBase, uint32_t& timeDateStamp, uint32_t& checkSum, uint32_t& codeSize,
                     uint32_t& dataSize, uint32_t& stackReserve, bool& hasDebugInfo);
  // The image version from the note our build adds; linker and system versions are 0.
  // False, with every number 0, when the image has no such note (it is not one of our
  // modules: every system library) or cannot be mapped.
  bool GetVersionInfo(uint32_t& imageMajor, uint32_t& imageMinor, uint32_t& linkerMajor, uint32_t& linkerMinor,
                      uint32_t& systemMajor, uint32_t& systemMinor);
  // The processor name of the image's machine, at most size units and a terminator.
  bool GetProcessorInfo(char16_t* buffer, uint32_t size);

  void EnumExports(CLibraryEvents* events);
  void EnumImports(CLibraryEvents* events);
  void EnumResources(CLibraryEvents* events);
  void EnumSections(CLibraryEvents* events);

  // Loads the module's cursor, icon or bitmap named name, or when there is none, the
  // one whose id is name read as a decimal number (modulo 65536). The handle, or 0.
  uint32_t ConnectCursor(const char16_t* name);
  uint32_t ConnectIcon(const char16_t* name);
  uint32_t ConnectBitmap(const char16_t* name);
  static void DisconnectIcon(uint32_t icon);
  static void DisconnectBitmap(uint32_t bitmap);
  static void DisconnectCursor(uint32_t cursor);  // cursors are shared: nothing to do

  // The platform module handle (resource lookups take it); 0 while not connected.
  uint32_t GetModule() const { return m_Module; }
  uint32_t GetConnections() const { return m_Connections; }

 private:
  struct TView;
  bool OpenView(TView& view) const;
  void InitializeNamed(const char* const names[3]);
  uint32_t ConnectImage(uint16_t type, const char16_t* name);

  uint32_t m_Connections;
  uint32_t m_Module;     // platform module handle
  void* m_Handle;        // the loader's handle; null for a data module
  uintptr_t m_Base;      // load base: exports' relative addresses start here
  void* m_Data;          // a data module's read-only mapping
  size_t m_DataSize;
  char16_t m_Name[kNameCapacity];
};

}  // namespace gnxsys
