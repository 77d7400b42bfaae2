/*
 * Wraps one loadable module in a connection count and, separately, reads the module's ELF file
 * without running it. The first connect asks the dynamic loader for the library and falls back to
 * a plain read-only mapping; the disconnect that brings the count to zero releases whichever was
 * obtained. Function lookups need the loader handle, while image resources need just the module
 * number, so they also work on a data module. The information and enumeration calls each open a
 * temporary view of the file and pass what they find to output parameters or to an events object.
 */
#include "gnxsys/library.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "elf_image.h"
#include "gnxsys/exception.h"
#include "gnxsys/memory.h"
#include "gnxsys/string.h"
#include "platform/handles.h"
#include "platform/images.h"
#include "platform/library_names.h"
#include "platform/modules.h"
#include "platform/resource_blob.h"
#include "platform/utf16.h"

namespace gnxsys {
namespace {

constexpr char kResourceSection[] = "gnxres";

std::string Utf8(const char16_t* s) { return platform::ToUtf8(s); }

std::string RunningExecutable() {
  char buffer[4096];
  // readlink writes no terminating zero, so the string is built from the returned length; a
  // failure gives an empty path.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The file behind a loader handle: the program's own file for the main handle.
std::string FileOfHandle(void* handle) {
  link_map* map = nullptr;
  if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return {};
  // The loader keeps an empty name for the main program, so its path comes from /proc instead.
  if (map->l_name == nullptr || map->l_name[0] == 0) return RunningExecutable();
  return map->l_name;
}

// The load address is the difference between addresses in the file and in memory. It can be 0 for
// an executable linked at a fixed address, so 0 does not by itself mean failure.
uintptr_t BaseOfHandle(void* handle) {
  link_map* map = nullptr;
  if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return 0;
  return static_cast<uintptr_t>(map->l_addr);
}

// The module's own definition of name, or null. A lookup through a loader handle also
// searches the module's dependencies, while an export lookup finds only what the module
// itself exports: a module without an initializer would otherwise run the one of a
// library it links, a second time, and a module without a registration function would
// register its dependency's classes again.
void* OwnSymbol(void* handle, const char* name) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) return nullptr;
  link_map* own = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &own) != 0 || own == nullptr) return nullptr;
  Dl_info info{};
  link_map* holder = nullptr;
  // dladdr1 reports which loaded object contains the address. Comparing link maps rejects a symbol
  // that dlsym found in a dependency.
  if (dladdr1(symbol, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0 || holder != own) return nullptr;
  return symbol;
}

// The file a walk reads for the stored name.
std::string WalkPath(const char16_t* name) {
  const std::string text = Utf8(name);
  if (platform::IsProgramName(text)) return RunningExecutable();
  return platform::ResolveLibraryPath(text);
}

// A read-only mapping of a whole file.
struct Mapping {
  // MAP_FAILED, not null, marks that nothing is held. Whoever takes the mapping over must put it
  // back, or the destructor unmaps the pages under the new owner.
  void* data = MAP_FAILED;
  size_t size = 0;
  ~Mapping() {
    if (data != MAP_FAILED) ::munmap(data, size);
  }
  // 0 on success, else which step failed: 1 open, 2 size, 3 map.
  int Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    struct stat st {};
    // A directory can be opened read-only too, so the file type is checked here; anything but a
    // regular file counts as a failed step 2.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return 2;
    }
    size = static_cast<size_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file is reported as step 3 without the call. The
    // mapping outlives the descriptor, which can be closed at once.
    data = size ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    ::close(fd);
    return data == MAP_FAILED ? 3 : 0;
  }
  const uint8_t* bytes() const { return static_cast<const uint8_t*>(data); }
};

// A named type is copied into buffer and the result points there, so buffer must live as long as
// the result is used. Numbered types return constant text.
const char16_t* TypeName(const platform::ResourceKey& type, std::u16string& buffer) {
  if (type.IsName()) return (buffer = type.name).c_str();
  switch (type.id) {
    case 1: return u"Cursor";
    case 2: return u"Bitmap";
    case 3: return u"Icon";
    case 4: return u"Menu";
    case 5: return u"Dialog";
    case 6: return u"Strings";
    case 8: return u"Font";
    case 9: return u"Accelerator";
    case 10: return u"Binary";
    case 11: return u"Message Table";
    case 12: return u"Group Cursor";
    case 14: return u"Group Icon";
    case 16: return u"Version";
    default: return u"Unknown";
  }
}

// The image's machine as the handheld's machine field would have named it.
const char16_t* ProcessorName(uint16_t machine) {
  switch (machine) {
    case EM_X86_64: return u"AMD (64-bit)";  // 0x8664
    case EM_386: return u"Intel (32-bit)";   // 0x14C
    case EM_IA_64: return u"Intel (64-bit)"; // 0x200
    case EM_ARM: return u"Intel AMR";        // 0x1C0
    case EM_PPC: return u"PowerPC";          // 0x1F0
    case EM_SH: return u"SH4";               // 0x1A6
    case EM_MIPS: return u"MIPS R4000";      // 0x166
    case EM_ALPHA: return u"DEC Alpha (64-bit)";
    default: return u"Unknown";
  }
}

// The name read as a decimal number, modulo 65536 (ids are 16 bits).
uint16_t Decimal(const char16_t* name) {
  const double value = CString::Convert(name, 10);
  // Written as a negated range test so that NaN is refused as well. The bounds lie just inside the
  // 64-bit range, which keeps the cast below defined.
  if (!(value > -9.2e18 && value < 9.2e18)) return 0;
  // For example 65537 becomes 1 and -1 becomes 65535.
  return static_cast<uint16_t>(static_cast<int64_t>(value) & 0xFFFF);
}

}  // namespace

// Members are destroyed in reverse order, so the image goes before the bytes it was built on are
// unmapped. Keep mapping declared first.
struct CLibrary::TView {
  Mapping mapping;
  std::unique_ptr<elf::Image> image;
};

CLibrary::CLibrary()
    : m_Connections(0), m_Module(0), m_Handle(nullptr), m_Base(0), m_Data(nullptr), m_DataSize(0), m_Name{} {}

CLibrary::~CLibrary() {
  // Releases every connection still held: the object is going.
  while (m_Connections > 0) Disconnect();
}

// Each object has a reservation of its own, committed and zero-filled; a failure raises.
void* CLibrary::operator new(size_t size) {
  void* memory = CMemory::Alloc(static_cast<uint32_t>(size), true);
  CMemory::Fill(memory, static_cast<uint32_t>(size));
  return memory;
}

void CLibrary::operator delete(void* object) {
  if (object == nullptr) return;
  // The destructor has already run by now, so the module is released and just the object's own
  // pages are left: first decommitted, then their reservation freed.
  CMemory::Decommit(object, sizeof(CLibrary));
  CMemory::Free(object, sizeof(CLibrary));
}

bool CLibrary::IsLoaded(const char16_t* name) {
  if (name == nullptr || *name == 0) return false;
  const std::string text = Utf8(name);
  if (platform::IsProgramName(text)) return true;
  // RTLD_NOLOAD gives a handle only if the library is already in the process, but that handle
  // still counts as a reference, hence the dlclose below.
  void* handle = dlopen(platform::ResolveLibraryPath(text).c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

// Checks the file alone, without loading it. Shared libraries and position-independent executables
// both carry ET_DYN, so a true result does not tell them apart.
bool CLibrary::IsValidImage(const char16_t* name) {
  if (name == nullptr || *name == 0) return false;
  Mapping mapping;
  if (mapping.Open(WalkPath(name)) != 0) return false;
  const elf::Image image(mapping.bytes(), mapping.size);
  return image.IsValid() && image.Machine() == EM_X86_64 && (image.Type() == ET_EXEC || image.Type() == ET_DYN);
}

void CLibrary::GetFunctionName(char16_t* target, const char16_t* source, uint32_t max) {
  if (target == nullptr || source == nullptr) return;
  // max leaves out the terminator, so target needs room for max + 1 units. The sum is made in
  // size_t, so 0xFFFFFFFF does not wrap to 0.
  platform::Utf16Copy(target, static_cast<size_t>(max) + 1, source);
}

// Each call is counted, even one that loads nothing, and needs its own Disconnect. While a module
// is held the name is ignored; after a failed attempt the next call tries again with its own name.
// Success shows in m_Module, as nothing is returned.
void CLibrary::Connect(const char16_t* name) {
  ++m_Connections;
  if (m_Module != 0) return;
  platform::Utf16Copy(m_Name, kNameCapacity, name ? name : u"");
  if (m_Name[0] == 0) return;
  const std::string text = Utf8(m_Name);
  if (platform::IsProgramName(text)) {
    m_Handle = dlopen(nullptr, RTLD_NOW);
  } else {
    const std::string path = platform::ResolveLibraryPath(text);
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the library's symbols out of lookups made for libraries loaded later.
    m_Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_Handle == nullptr) {
      // Not loadable as code: keep it as a read-only data module.
      Mapping mapping;
      if (mapping.Open(path) != 0) return;
      m_Data = mapping.data;
      m_DataSize = mapping.size;
      // Ownership passes to m_Data, and Disconnect unmaps it. Without this reset the local object
      // would unmap the pages on return.
      mapping.data = MAP_FAILED;  // kept
      m_Module = platform::RegisterDataModule();
      return;
    }
  }
  if (m_Handle == nullptr) return;
  m_Base = BaseOfHandle(m_Handle);
  m_Module = platform::ModuleOfDlHandle(m_Handle);
}

void CLibrary::Disconnect() {
  if (m_Connections == 0) return;
  // After three connects, the first two disconnects just lower the count and the third releases.
  // With no module held there is nothing more to undo.
  if (--m_Connections > 0 || m_Module == 0) return;
  if (m_Handle != nullptr) {
    // A refusal is shown but does not stop the release: the module number is still forgotten and
    // the fields below are cleared.
    if (dlclose(m_Handle) != 0) {
      const char* error = dlerror();
      CException::ShowMessage(u"system.gnx.CLibrary.Disconnect",
                              platform::FromUtf8(error ? error : "dlclose failed").c_str());
    }
    platform::ForgetModule(m_Module);
  } else {
    ::munmap(m_Data, m_DataSize);
    platform::ForgetModule(m_Module);
  }
  // Cleared so that a later Connect loads afresh. m_Name stays, so the calls that read the file
  // can still find it.
  m_Module = 0;
  m_Handle = nullptr;
  m_Data = nullptr;
  m_DataSize = 0;
  m_Base = 0;
}

// Runs the first name the module itself defines and ignores the rest; a module with none of them
// is left alone. Finalize uses it too, and must come before the last Disconnect, which clears the
// handle.
void CLibrary::InitializeNamed(const char* const names[3]) {
  if (m_Handle == nullptr) return;
  for (int i = 0; i < 3; ++i) {
    if (void* entry = OwnSymbol(m_Handle, names[i])) {
      reinterpret_cast<void (*)()>(entry)();
      return;
    }
  }
}

void CLibrary::Initialize() {
  static const char* const kNames[3] = {"?InitializeLibrary@@YAXXZ", "?InitializeLibrary@@YGXXZ", "InitializeLibrary"};
  InitializeNamed(kNames);
}

void CLibrary::Finalize() {
  static const char* const kNames[3] = {"?FinalizeLibrary@@YAXXZ", "?FinalizeLibrary@@YGXXZ", "FinalizeLibrary"};
  InitializeNamed(kNames);
}

void* CLibrary::GetFunction(const char16_t* name) const {
  if (m_Handle == nullptr || name == nullptr) return nullptr;
  return OwnSymbol(m_Handle, Utf8(name).c_str());
}

// Adds the offset to the load address: base 0x7f0000000000 and offset 0x1000 give 0x7f0000001000.
// Without a loader handle the base is 0 and the offset comes back unchanged.
void* CLibrary::GetFunction(void* offset) const {
  return reinterpret_cast<void*>(m_Base + reinterpret_cast<uintptr_t>(offset));
}

uint32_t CLibrary::GetFullName(char16_t* buffer, uint32_t size) const {
  if (buffer == nullptr || size == 0) return 0;
  buffer[0] = 0;
  if (m_Module == 0) return 0;
  // A data module has no loader handle to ask, so its path is resolved again from the stored name.
  const std::string file = m_Handle ? FileOfHandle(m_Handle) : platform::ResolveLibraryPath(Utf8(m_Name));
  return static_cast<uint32_t>(platform::Utf16Copy(buffer, size, platform::FromUtf8(file).c_str()));
}

bool CLibrary::OpenView(TView& view) const {
  // A connected library is read from the file the loader took: the stored name resolves
  // against the current folder only, which is the program's folder in the program but not
  // in a tool that runs elsewhere (the demo-map builder).
  std::string path = m_Handle && !platform::IsProgramName(Utf8(m_Name)) ? FileOfHandle(m_Handle) : std::string();
  // Reached for the program itself, for data modules, for an object that is not connected, and
  // when the loader gives no path.
  if (path.empty()) path = WalkPath(m_Name);
  switch (view.mapping.Open(path)) {
    case 0: break;
    case 1: CException::Debug(u"Cannot open file\n"); return false;
    case 2: CException::Debug(u"Couldn't open file mapping with CreateFileMapping()\n"); return false;
    default: CException::Debug(u"Couldn't map view of file with MapViewOfFile()\n"); return false;
  }
  view.image = std::make_unique<elf::Image>(view.mapping.bytes(), view.mapping.size);
  // A file that opens but is not a valid image fails without a debug message.
  return view.image->IsValid();
}

bool CLibrary::GetPublicInfo(uint32_t& imageBase, uint32_t& timeDateStamp, uint32_t& checkSum, uint32_t& codeSize,
                             uint32_t& dataSize, uint32_t& stackReserve, bool& hasDebugInfo) {
  TView view;
  if (!OpenView(view)) return false;
  const elf::Image& image = *view.image;
  imageBase = static_cast<uint32_t>(image.ImageBase());
  // The build id changes whenever the image does: its first eight bytes stand in for
  // the link time stamp and the checksum that the catalogue compares.
  const std::vector<uint8_t> id = image.BuildId();
  // Reads four bytes, lowest first: 01 02 03 04 gives 0x04030201. Bytes past the end of a short id
  // count as zero, and an empty id gives 0 for both words.
  auto word = [&id](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && at + i < id.size(); ++i) v |= static_cast<uint32_t>(id[at + i]) << (8 * i);
    return v;
  };
  timeDateStamp = word(0);
  checkSum = word(4);
  uint64_t code = 0, data = 0;
  hasDebugInfo = false;
  for (const elf::Section& s : image.Sections()) {
    // Must come before the SHF_ALLOC test, since debug sections normally are not loaded and would
    // be skipped. rfind with position 0 tests for a prefix.
    if (s.name.rfind(".debug_", 0) == 0) hasDebugInfo = true;
    if (!(s.flags & SHF_ALLOC)) continue;
    // Executable sections count as code whatever their type. Loaded sections of other types, such
    // as symbol tables and notes, count as neither code nor data.
    if (s.flags & SHF_EXECINSTR) code += s.size;
    else if (s.type == SHT_PROGBITS || s.type == SHT_NOBITS) data += s.size;
  }
  codeSize = static_cast<uint32_t>(code);
  dataSize = static_cast<uint32_t>(data);
  stackReserve = static_cast<uint32_t>(image.StackSize());
  return true;
}

bool CLibrary::GetVersionInfo(uint32_t& imageMajor, uint32_t& imageMinor, uint32_t& linkerMajor,
                              uint32_t& linkerMinor, uint32_t& systemMajor, uint32_t& systemMinor) {
  TView view;
  if (!OpenView(view)) return false;
  // Just the image version is read from the file; the linker and system numbers stay 0. If the
  // view cannot be opened, the outputs keep their old values.
  imageMajor = imageMinor = linkerMajor = linkerMinor = systemMajor = systemMinor = 0;
  return view.image->ImageVersion(imageMajor, imageMinor);
}

bool CLibrary::GetProcessorInfo(char16_t* buffer, uint32_t size) {
  TView view;
  if (buffer == nullptr || !OpenView(view)) return false;
  // Here size leaves out the terminator, so the buffer needs size + 1 units, unlike GetFullName,
  // where size is the whole buffer.
  platform::Utf16Copy(buffer, static_cast<size_t>(size) + 1, ProcessorName(view.image->Machine()));
  return true;
}

void CLibrary::EnumExports(CLibraryEvents* events) {
  TView view;
  if (events == nullptr || !OpenView(view)) return;
  view.image->Exports([events](const std::string& name, uint64_t value) {
    // The callback gets a pointer into this local string, so it must copy the name if it wants to
    // keep it.
    std::u16string text = platform::FromUtf8(name);
    events->OnEnumExports(text.data(), static_cast<uint32_t>(value));
  });
}

void CLibrary::EnumImports(CLibraryEvents* events) {
  TView view;
  if (events == nullptr || !OpenView(view)) return;
  view.image->Imports([events](const std::string& function, const std::string& library) {
    std::u16string f = platform::FromUtf8(function);
    std::u16string l = platform::FromUtf8(platform::HandheldNameOf(library));
    events->OnEnumImports(f.data(), l.data(), false);
  });
}

void CLibrary::EnumResources(CLibraryEvents* events) {
  TView view;
  if (events == nullptr || !OpenView(view)) return;
  const elf::Section* section = view.image->FindSection(kResourceSection);
  const uint8_t* data;
  size_t size;
  if (section == nullptr || !view.image->Bytes(*section, data, size)) return;
  std::vector<platform::ResourceItem> items;
  platform::ParseResourceBlobs(data, size, items);
  for (const platform::ResourceItem& item : items) {
    std::u16string type_buffer;
    std::u16string type = TypeName(item.type, type_buffer);
    // A numbered resource is reported as decimal text, for example 101 as "101". ConnectImage
    // accepts that form through its second lookup.
    std::u16string name = item.name.IsName() ? item.name.name
                                             : (item.name.id ? platform::FromUtf8(std::to_string(item.name.id)) : u"");
    events->OnEnumResources(name.data(), type.data(), 0, 0);
  }
}

void CLibrary::EnumSections(CLibraryEvents* events) {
  TView view;
  if (events == nullptr || !OpenView(view)) return;
  const auto& sections = view.image->Sections();
  // Entry 0 of an ELF section table is the reserved null entry, so the walk starts at 1.
  for (size_t i = 1; i < sections.size(); ++i) {
    const elf::Section& s = sections[i];
    const char16_t* kind = u"Unknown";
    // The order decides: executable wins over the type, and a .bss section is uninitialized data
    // even though it is also loaded. A loaded symbol table stays "Unknown".
    if (s.flags & SHF_EXECINSTR) kind = u"Code";
    else if (s.type == SHT_NOBITS) kind = u"Uninitialized Data";
    else if ((s.flags & SHF_ALLOC) && s.type == SHT_PROGBITS) kind = u"Initialized Data";
    std::u16string name = platform::FromUtf8(s.name);
    std::u16string kind_text = kind;
    // ELF uses both 0 and 1 for no alignment constraint; both are reported as 1.
    const uint32_t alignment = s.alignment == 0 ? 1 : static_cast<uint32_t>(s.alignment);
    events->OnEnumSections(name.data(), kind_text.data(), static_cast<uint32_t>(s.address), alignment,
                           /*shared=*/false, /*cached=*/true, /*paged=*/true,
                           /*notReadable=*/!(s.flags & SHF_ALLOC), /*notWritable=*/!(s.flags & SHF_WRITE));
  }
}

uint32_t CLibrary::ConnectImage(uint16_t type, const char16_t* name) {
  if (m_Module == 0 || name == nullptr) return 0;
  // The name is tried as text first, so a resource really named "101" wins over the one with id
  // 101. Just when that gives 0 is the name read as a number.
  if (const uint32_t handle = platform::LoadModuleImage(m_Module, type, platform::ResourceKey::Text(name)))
    return handle;
  return platform::LoadModuleImage(m_Module, type,
                                   platform::ResourceKey::Number(Decimal(name)));
}

uint32_t CLibrary::ConnectCursor(const char16_t* name) { return ConnectImage(platform::kResGroupCursor, name); }
uint32_t CLibrary::ConnectIcon(const char16_t* name) { return ConnectImage(platform::kResGroupIcon, name); }
uint32_t CLibrary::ConnectBitmap(const char16_t* name) { return ConnectImage(platform::kResBitmap, name); }

void CLibrary::DisconnectIcon(uint32_t icon) { platform::DestroyImage(icon, platform::HandleKind::kIcon); }
void CLibrary::DisconnectBitmap(uint32_t bitmap) { platform::DestroyImage(bitmap, platform::HandleKind::kBitmap); }
void CLibrary::DisconnectCursor(uint32_t) {}

}  // namespace gnxsys
