/*
 * Tests CLibrary, the module resource functions and the ELF reader on fixture libraries built
 * beside the tests. Recorder collects what the enumerations report, and the cases compare it with
 * the output of readelf, which reads the same files independently. Other cases follow the
 * connection count, the library names and the resource handles. Modules stay loaded across the
 * whole process, so a case that expects a library to be gone, or its counters to be fresh, relies
 * on no other connection holding it. The last case feeds damaged images straight to the ELF
 * reader, without loading them.
 */
#include "gnxsys/library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "elf_image.h"
#include "gnxsys/module_resources.h"
#include "platform/gdi.h"
#include "platform/images.h"
#include "platform/library_names.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace {

using gnxsys::CLibrary;

// GNX_FIXTURES must come from the build as a string. This constant stays first, because the paths
// below are initialized from it in order of declaration.
const std::string kFixtures = GNX_FIXTURES;
const std::string kBase = kFixtures + "/libfixture_base.so";
const std::string kUser = kFixtures + "/libfixture_user.so";
const std::string kResources = kFixtures + "/libfixture_resources.so";

std::u16string U(const std::string& s) { return platform::FromUtf8(s); }
std::string A(const char16_t* s) { return platform::ToUtf8(s); }

// Runs a shell command and returns its output by lines, each with its line feed, which Words later
// drops. A command that cannot run gives an empty list and no error, so callers need a check that
// they got something.
std::vector<std::string> Lines(const std::string& command) {
  std::vector<std::string> out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  // A line longer than 1023 characters arrives as several entries.
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) out.emplace_back(line);
  pclose(pipe);
  return out;
}

// Splits at runs of blanks, so an empty column in a table vanishes and the words after it move
// down by one index.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Binary, so an image arrives byte for byte. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Copies each reported name to UTF-8 at once, so nothing depends on how long the caller's buffers
// live. The vectors keep order and duplicates, while the maps keep one entry for each name.
struct Recorder : gnxsys::CLibraryEvents {
  std::map<std::string, uint32_t> exports;
  std::vector<std::pair<std::string, std::string>> imports;  // function, library
  std::vector<std::pair<std::string, std::string>> resources;  // type, name
  struct Section {
    std::string kind;
    uint32_t address, alignment;
    bool not_writable;
  };
  std::map<std::string, Section> sections;
  // Counts the callbacks themselves: zero shows that nothing at all was reported, and repeated
  // names are not merged as in the maps.
  size_t calls = 0;

  void OnEnumExports(char16_t* name, uint32_t address) override {
    exports[A(name)] = address;
    ++calls;
  }
  void OnEnumImports(char16_t* function, char16_t* library, bool delayed) override {
    // Checked on each import, so a case that uses this recorder fails if one is marked as delayed.
    EXPECT_FALSE(delayed);
    imports.emplace_back(A(function), A(library));
    ++calls;
  }
  void OnEnumResources(char16_t* name, char16_t* type, uint32_t, uint32_t) override {
    resources.emplace_back(A(type), A(name));
    ++calls;
  }
  void OnEnumSections(char16_t* name, char16_t* kind, uint32_t address, uint32_t alignment, bool, bool, bool, bool,
                      bool not_writable) override {
    sections[A(name)] = {A(kind), address, alignment, not_writable};
    ++calls;
  }
};

// Connect and Disconnect pair up by count, and the library is released at the last Disconnect, not
// the first.
TEST(CLibrary, CountedConnection) {
  const std::u16string name = U(kBase);
  {
    CLibrary library;
    library.Connect(name.c_str());
    library.Connect(name.c_str());
    ASSERT_TRUE(library.IsConnected());
    EXPECT_EQ(library.GetConnections(), 2u);
    library.Disconnect();
    EXPECT_TRUE(library.IsConnected());
    EXPECT_TRUE(CLibrary::IsLoaded(name.c_str()));
    library.Disconnect();
    EXPECT_FALSE(library.IsConnected());
    EXPECT_FALSE(CLibrary::IsLoaded(name.c_str()));
  }
  CLibrary missing;
  missing.Connect(u"/nonexistent/GNXForms.dll");
  EXPECT_FALSE(missing.IsConnected());
  // A failed Connect counts as well, so callers may pair each Connect with a Disconnect without
  // looking at the result.
  EXPECT_EQ(missing.GetConnections(), 1u);
  missing.Disconnect();
  EXPECT_EQ(missing.GetConnections(), 0u);
  // The count is unsigned: going below zero would wrap to 4294967295 and make the object look
  // connected many times.
  missing.Disconnect();  // nothing left to undo
  EXPECT_EQ(missing.GetConnections(), 0u);
}

TEST(CLibrary, InitializeFindsThePlainNameAndObjectsHaveTheirOwnMemory) {
  CLibrary* library = new CLibrary;  // the class's own allocation, zero-filled
  library->Connect(U(kBase).c_str());
  ASSERT_TRUE(library->IsConnected());
  // GetFunction finds data symbols too. These are counters inside the fixture, and the pointers
  // are valid only while it stays loaded.
  auto* initialized = static_cast<int*>(library->GetFunction(u"fixture_initialized"));
  auto* finalized = static_cast<int*>(library->GetFunction(u"fixture_finalized"));
  ASSERT_NE(initialized, nullptr);
  // One call raises the first counter to 1 and two calls raise the second to 2, so repeated calls
  // are passed on and not swallowed. The exact values need a freshly loaded library whose counters
  // start at 0.
  library->Initialize();
  library->Finalize();
  library->Finalize();
  EXPECT_EQ(*initialized, 1);
  EXPECT_EQ(*finalized, 2);
  EXPECT_EQ(library->GetFunction(u"no_such_export"), nullptr);
  char16_t full[512];
  // The returned length leaves out the terminator. It counts UTF-16 units and size() counts bytes,
  // which agree for an ASCII path.
  EXPECT_EQ(library->GetFullName(full, 512), kBase.size());
  EXPECT_EQ(A(full), kBase);
  delete library;
}

TEST(CLibrary, ExportsAgreeWithReadelfAndBecomeCallable) {
  CLibrary library;
  library.Connect(U(kBase).c_str());
  Recorder events;
  library.EnumExports(&events);
  std::map<std::string, uint32_t> expected;
  // The columns are Num, Value, Size, Type, Bind, Vis, Ndx and Name, so w[1] is the address, w[6]
  // the section index and w[7] the name. Titles, the header row and symbols without a name are
  // skipped.
  for (const std::string& line : Lines("readelf --dyn-syms -W " + kBase)) {
    const auto w = Words(line);
    if (w.size() < 8 || w[0] == "Num:" || w[0].back() != ':') continue;
    // UND marks a symbol the library needs from elsewhere, an import and not an export.
    if (w[6] == "UND" || w[3] == "SECTION" || w[3] == "FILE") continue;
    expected[w[7]] = static_cast<uint32_t>(std::stoul(w[1], nullptr, 16));
  }
  // Without this, a readelf that printed nothing could be matched by an enumeration that reported
  // nothing.
  ASSERT_GE(expected.size(), 5u);
  EXPECT_EQ(events.exports, expected);
  for (const char* name : {"zeta_value", "alpha_value", "middle_value"}) {
    ASSERT_TRUE(events.exports.count(name)) << name;
    // The void* form of GetFunction takes the reported address as an offset into the library, not
    // a real pointer, and must arrive at the same place as the lookup by name.
    void* offset = reinterpret_cast<void*>(static_cast<uintptr_t>(events.exports[name]));
    EXPECT_EQ(library.GetFunction(offset), library.GetFunction(U(name).c_str())) << name;
  }
  auto zeta = reinterpret_cast<int (*)()>(library.GetFunction(
      reinterpret_cast<void*>(static_cast<uintptr_t>(events.exports["zeta_value"]))));
  EXPECT_EQ(zeta(), 26);
}

TEST(CLibrary, ImportsNameEveryNeededLibrary) {
  CLibrary library;
  library.Connect(U(kUser).c_str());
  ASSERT_TRUE(library.IsConnected());
  Recorder events;
  library.EnumImports(&events);
  std::set<std::string> needed, reported;
  for (const std::string& line : Lines("readelf -d -W " + kUser)) {
    const size_t open = line.find("Shared library: [");
    // "Shared library: [" is 17 characters long, so the name starts at open + 17 and ends before
    // the "]".
    if (open != std::string::npos) needed.insert(line.substr(open + 17, line.find(']') - open - 17));
  }
  for (const auto& [function, library_name] : events.imports) reported.insert(library_name);
  EXPECT_EQ(reported, needed);
  EXPECT_TRUE(needed.count("libfixture_base.so"));
  // An ELF import does not say which library it comes from unless it has a version. A needed
  // library without versions is therefore reported with an empty function name.
  const std::pair<std::string, std::string> base{"", "libfixture_base.so"};
  EXPECT_EQ(std::count(events.imports.begin(), events.imports.end(), base), 1);  // unversioned: once
  // This one is versioned, and the version entry names libc.so.6, so function and library are
  // reported together.
  const std::pair<std::string, std::string> finalize{"__cxa_finalize", "libc.so.6"};
  EXPECT_EQ(std::count(events.imports.begin(), events.imports.end(), finalize), 1);
}

TEST(CLibrary, SectionsAgreeWithReadelf) {
  CLibrary library;
  library.Connect(U(kBase).c_str());
  Recorder events;
  library.EnumSections(&events);
  size_t rows = 0;
  for (const std::string& line : Lines("readelf -S -W " + kBase)) {
    const size_t close = line.find(']');
    if (line.find('[') == std::string::npos || close == std::string::npos || line.find("Nr]") != std::string::npos)
      continue;
    // Cut after the "]" because "[ 1]" holds a blank and "[10]" does not, which would shift the
    // words. Then w[0] is the name, w[1] the type and w[2] the address.
    const auto w = Words(line.substr(close + 1));
    if (w.size() < 7 || w[0] == "NULL" || w[1] == "NULL") continue;
    ++rows;
    ASSERT_TRUE(events.sections.count(w[0])) << w[0];
    const auto& s = events.sections[w[0]];
    EXPECT_EQ(s.address, std::stoul(w[2], nullptr, 16)) << w[0];
    // Taken from the end, because the flags column may be empty and so the index of the alignment
    // varies.
    const unsigned long align = std::stoul(w.back());
    // ELF gives 0 and 1 the same meaning, no alignment, and the enumeration reports both as 1.
    EXPECT_EQ(s.alignment, align == 0 ? 1 : align) << w[0];
  }
  // The loop finds sections that are missing; equal counts show that there are none too many.
  EXPECT_EQ(events.sections.size(), rows);
  EXPECT_EQ(events.sections[".text"].kind, "Code");
  EXPECT_EQ(events.sections[".data"].kind, "Initialized Data");
  EXPECT_EQ(events.sections[".bss"].kind, "Uninitialized Data");
  // A symbol table is not mapped into memory, so it is neither code nor data.
  EXPECT_EQ(events.sections[".symtab"].kind, "Unknown");
  EXPECT_FALSE(events.sections[".data"].not_writable);
  EXPECT_TRUE(events.sections[".text"].not_writable);
}

// A library the loader found by its search path is read from that file, whatever folder
// the process stands in.
TEST(CLibrary, ALoadedLibrarysImageIsReadOutsideItsFolder) {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  // From here a path relative to the starting folder no longer leads to the library, so the image
  // must be found by the path it was loaded from.
  ASSERT_EQ(chdir("/"), 0);
  CLibrary library;
  library.Connect(u"GNXSystem.dll");
  uint32_t base = 7, stamp = 0, sum = 0, code = 0, data = 0, stack = 9;
  bool debug = true;
  const bool read = library.GetPublicInfo(base, stamp, sum, code, data, stack, debug);
  // Goes back before the result is asserted: a failed ASSERT leaves the function, and the cases
  // after it would run in "/".
  ASSERT_EQ(chdir(here), 0);
  ASSERT_TRUE(read);
  EXPECT_GT(code, 0u);
}

TEST(CLibrary, ImageNumbers) {
  CLibrary library;
  library.Connect(U(kBase).c_str());
  // base and stack start at values other than 0, so the zeros expected below must have been
  // written by the call.
  uint32_t base = 7, stamp = 0, sum = 0, code = 0, data = 0, stack = 9;
  bool debug = true;
  ASSERT_TRUE(library.GetPublicInfo(base, stamp, sum, code, data, stack, debug));
  EXPECT_EQ(base, 0u);  // position-independent
  std::string id;
  for (const std::string& line : Lines("readelf -n " + kBase))
    if (line.find("Build ID:") != std::string::npos) id = Words(line).back();
  // 40 hex digits are a build ID of 20 bytes; the words read below need the first 8 bytes.
  ASSERT_EQ(id.size(), 40u);
  // Reads four bytes of the ID as a little-endian number, starting at byte "at". The loop takes
  // the highest byte first: an ID starting a1b2c3d4 gives 0xd4c3b2a1 for word(0).
  auto word = [&id](int at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | std::stoul(id.substr(2 * (at + i), 2), nullptr, 16);
    return v;
  };
  // An ELF file has no time stamp or checksum of the kind asked for, so bytes 0 to 3 of the build
  // ID serve as the stamp and bytes 4 to 7 as the sum.
  EXPECT_EQ(stamp, word(0));
  EXPECT_EQ(sum, word(4));
  EXPECT_GT(code, 0u);
  EXPECT_GT(data, 0u);
  EXPECT_EQ(stack, 0u);
  // Filled with 9 so that each of the five zeros is known to be set by the call.
  uint32_t v[6] = {9, 9, 9, 9, 9, 9};
  ASSERT_TRUE(library.GetVersionInfo(v[0], v[1], v[2], v[3], v[4], v[5]));
  EXPECT_EQ(std::vector<uint32_t>(v, v + 6), std::vector<uint32_t>({1, 0, 0, 0, 0, 0}));
  char16_t cpu[8];
  // 7 leaves room for the terminator in a buffer of 8, and the text is cut there.
  ASSERT_TRUE(library.GetProcessorInfo(cpu, 7));
  EXPECT_EQ(A(cpu), "AMD (64");
  EXPECT_TRUE(CLibrary::IsValidImage(U(kBase).c_str()));
}

// A library that links another finds only its own exports: the one it links keeps its
// initializer to itself (it ran once, when that library was connected).
TEST(CLibrary, ALibrarysExportsAreItsOwnNotThoseOfTheLibrariesItLinks) {
  CLibrary base;
  base.Connect(U(kBase).c_str());
  ASSERT_TRUE(base.IsConnected());
  auto* initialized = static_cast<int*>(base.GetFunction(u"fixture_initialized"));
  auto* finalized = static_cast<int*>(base.GetFunction(u"fixture_finalized"));
  ASSERT_NE(initialized, nullptr);
  // Other connections may already have moved the counters, so the case compares with their values
  // now and not with 0.
  const int initializedBefore = *initialized, finalizedBefore = *finalized;
  CLibrary user;
  user.Connect(U(kUser).c_str());
  ASSERT_TRUE(user.IsConnected());
  EXPECT_NE(user.GetFunction(u"user_value"), nullptr);
  // The system's lookup through a library handle also searches the libraries it links. GetFunction
  // has to leave those matches out, or Initialize on this library would run the other one's
  // initializer a second time.
  for (const char16_t* name : {u"alpha_value", u"fixture_initialized", u"InitializeLibrary", u"FinalizeLibrary"})
    EXPECT_EQ(user.GetFunction(name), nullptr) << A(name);
  // The fixture exports neither function, so both calls must do nothing.
  user.Initialize();
  user.Finalize();
  EXPECT_EQ(*initialized, initializedBefore);
  EXPECT_EQ(*finalized, finalizedBefore);
  user.Disconnect();
  base.Disconnect();
}

TEST(CLibrary, DataModulesAndInvalidImages) {
  platform::testing::TempFolder folder;
  folder.Write("notes.dll", "just text, no image");
  // 200 bytes keep the ELF header, which takes 64, but lose most of what its offsets point to, so
  // a check of the header alone would accept this file.
  folder.Write("cut.so", ReadAll(kBase).substr(0, 200));
  const std::u16string text = U(folder.File("notes.dll"));
  CLibrary library;
  library.Connect(text.c_str());
  EXPECT_TRUE(library.IsConnected());  // kept as data
  EXPECT_EQ(library.GetFunction(u"InitializeLibrary"), nullptr);
  // On a data module, lookups give null or 0 and Initialize does nothing, so callers need no
  // separate check for the kind of module.
  EXPECT_EQ(library.ConnectBitmap(u"101"), 0u);
  char16_t text_buffer[8];
  EXPECT_EQ(gnxsys::_LoadString(library.GetModule(), 1, text_buffer, 8, 2), 0u);
  library.Initialize();
  Recorder events;
  library.EnumExports(&events);
  library.EnumSections(&events);
  // One recorder serves both enumerations, so this covers the two together.
  EXPECT_EQ(events.calls, 0u);
  char16_t cpu[32];
  EXPECT_FALSE(library.GetProcessorInfo(cpu, 31));
  library.Disconnect();
  EXPECT_FALSE(library.IsConnected());
  EXPECT_FALSE(CLibrary::IsValidImage(text.c_str()));
  EXPECT_FALSE(CLibrary::IsValidImage(U(folder.File("cut.so")).c_str()));
  EXPECT_FALSE(CLibrary::IsValidImage(u"/nonexistent"));
  EXPECT_FALSE(CLibrary::IsValidImage(U(kFixtures).c_str()));  // a folder
}

TEST(CLibrary, HandheldNamesFindOurFilesWithoutRegardToCase) {
  platform::testing::TempFolder folder;
  folder.Write("libGNXForms.so", ReadAll(kBase));
  // The extension is dropped, "lib" and ".so" are added and the name is matched without case, so
  // "gnxforms.DLL" finds libGNXForms.so in the temporary folder.
  EXPECT_EQ(platform::ResolveLibraryPath("gnxforms.DLL"), folder.File("libGNXForms.so"));
  // A folder in the name is kept, with its backslashes turned into slashes, and GNXKERNEL comes
  // back in its usual spelling, GNXKernel.
  EXPECT_EQ(platform::ResolveLibraryPath("\\any\\GNXKERNEL.dll"), "/any/libGNXKernel.so");
  // The way back gives the lower-case name with ".dll". A name outside this scheme, such as
  // libc.so.6, is returned unchanged.
  EXPECT_EQ(platform::HandheldNameOf("libGNXKernel.so"), "gnxkernel.dll");
  EXPECT_EQ(platform::HandheldNameOf("libc.so.6"), "libc.so.6");
  CLibrary forms;
  forms.Connect(u"gnxforms.DLL");
  ASSERT_TRUE(forms.IsConnected());
  EXPECT_NE(forms.GetFunction(u"alpha_value"), nullptr);
  EXPECT_TRUE(CLibrary::IsLoaded(u"GNXFORMS.dll"));
  forms.Disconnect();

  // The program is the running executable, reached without loading it again.
  CLibrary program;
  program.Connect(u"quorlanpda.EXE");
  ASSERT_TRUE(program.IsConnected());
  EXPECT_TRUE(CLibrary::IsLoaded(u"QuorlanPDA.exe"));
  char16_t full[1024];
  program.GetFullName(full, 1024);
  // With a null buffer realpath allocates the result with malloc, so it is released with free
  // below.
  char* self = realpath("/proc/self/exe", nullptr);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(A(full), self);
  free(self);
  EXPECT_TRUE(CLibrary::IsValidImage(u"QuorlanPDA.exe"));
  program.Disconnect();
}

TEST(CLibrary, ResourcesAreReportedAndLoaded) {
  CLibrary library;
  library.Connect(U(kResources).c_str());
  ASSERT_TRUE(library.IsConnected());
  Recorder events;
  library.EnumResources(&events);
  // Compared as a vector, so the order of the reports counts too. The same name may occur under
  // different types, as "1" does for Icon, Cursor, Sounds and Strings.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Bitmap", "101"}, {"Bitmap", "Arrow"}, {"Group Icon", "111"}, {"Icon", "1"},   {"Group Cursor", "129"},
      {"Cursor", "1"},   {"Sounds", "1"},     {"Sounds", "2"},       {"Strings", "1"}, {"Strings", "2"},
      {"Strings", "3"}};
  EXPECT_EQ(events.resources, expected);

  const uint32_t bitmap = library.ConnectBitmap(u"101");  // no resource is named "101": id 101
  ASSERT_NE(bitmap, 0u);
  // Resource bitmaps are GDI bitmaps: read them back through a memory DC.
  BITMAP bm;
  ASSERT_EQ(GetObjectW(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  std::vector<COLORREF> pixels;
  HDC dc = CreateCompatibleDC(0);
  // The previous object is kept and selected again before DeleteDC, so the bitmap is in no DC when
  // it is released further down.
  HGDIOBJ old = SelectObject(dc, bitmap);
  // Row by row from the top, which is the order of the four colours expected below.
  for (int y = 0; y < bm.bmHeight; ++y)
    for (int x = 0; x < bm.bmWidth; ++x) pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_EQ(pixels, std::vector<COLORREF>({RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)}));
  // Names are matched without case: the resource is stored as "Arrow".
  EXPECT_NE(library.ConnectBitmap(u"arrow"), 0u);
  EXPECT_EQ(library.ConnectBitmap(u"102"), 0u);
  const uint32_t icon = library.ConnectIcon(u"111");
  const uint32_t cursor = library.ConnectCursor(u"129");
  ASSERT_NE(icon, 0u);
  ASSERT_NE(cursor, 0u);
  // The hot spot must survive loading; it is read from the decoded image behind the handle.
  EXPECT_EQ(platform::LookupAs<platform::DecodedImage>(cursor, platform::HandleKind::kCursor)->hot_x, 1);
  CLibrary::DisconnectBitmap(bitmap);
  CLibrary::DisconnectIcon(icon);
  // Releasing a resource also removes its handle from the table, so a later lookup finds nothing.
  EXPECT_FALSE(platform::LookupHandle(bitmap, platform::HandleKind::kBitmap));
  EXPECT_FALSE(platform::LookupHandle(icon, platform::HandleKind::kIcon));
}

// Strings lie in blocks of 16, and id / 16 + 1 is the block: 20, 21 and 22 are in block 2, 35 in
// block 3 and 50 in block 4.
TEST(ModuleResources, StringsBitmapsAndStubs) {
  CLibrary library;
  library.Connect(U(kResources).c_str());
  const uint32_t module = library.GetModule();
  ASSERT_NE(module, 0u);
  char16_t buffer[100];
  // _GetStringSize leaves out the terminator and _LoadString counts it: the same string gives 10
  // here and 11 below. A buffer of 4 gives 4, three characters and the terminator.
  EXPECT_EQ(gnxsys::_GetStringSize(module, 20, 2), 10u);
  EXPECT_EQ(gnxsys::_LoadString(module, 20, buffer, 4, 2), 4u);
  EXPECT_EQ(std::u16string(buffer), u"012");
  EXPECT_EQ(gnxsys::_LoadString(module, 20, buffer, 100, 2), 11u);
  EXPECT_EQ(std::u16string(buffer), u"0123456789");
  // 65537 becomes id 1. Its text has 7 + 1 + 8 + 1 + 4 = 21 characters, and the terminator makes
  // 22.
  EXPECT_EQ(gnxsys::_LoadString(module, 1 + 65536, buffer, 100, 0), 22u);  // ids modulo 65536
  EXPECT_EQ(std::u16string(buffer), u"Открыть;Відкрити;Open");
  EXPECT_EQ(gnxsys::_LoadString(module, 21, buffer, 100, 2), 0u);
  // A string that is not found still leaves the buffer as an empty text, not with the content of
  // the call before.
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(gnxsys::_LoadString(module, 22, buffer, 100, 2), 0u);  // in a block, never set
  EXPECT_EQ(gnxsys::_LoadString(module, 35, buffer, 100, 2), 16u);
  EXPECT_EQ(gnxsys::_LoadString(module, 50, buffer, 100, 2), 0u);  // no block 4
  EXPECT_EQ(gnxsys::_GetStringSize(module, 50, 2), 0u);
  EXPECT_EQ(gnxsys::_LoadString(module, 20, nullptr, 100, 2), 0u);
  // Menus and dialog templates give 0 and null even for a module that has resources.
  EXPECT_EQ(gnxsys::_LoadMenu(module, 1, 2), 0u);
  EXPECT_EQ(gnxsys::_LoadDialogTemplate(module, 1, 2), nullptr);
  const uint32_t bitmap = gnxsys::_LoadBitmap(module, 101);
  EXPECT_NE(bitmap, 0u);
  CLibrary::DisconnectBitmap(bitmap);
  EXPECT_EQ(gnxsys::_LoadBitmap(module, 7), 0u);
  library.Disconnect();
  EXPECT_EQ(gnxsys::_GetStringSize(module, 20, 2), 0u);  // the module and its resources are gone
}

// Truncated and bit-flipped copies of real images: every walk reports nothing or less,
// and never reads outside the file.
TEST(ElfImage, DamagedImagesAreWalkedSafely) {
  // A fixed seed gives the same damage on each run, so a failure can be repeated.
  std::mt19937 random(11);
  for (const std::string& path : {kBase, kUser, kResources}) {
    const std::string original = ReadAll(path);
    ASSERT_GT(original.size(), 1000u);
    for (int round = 0; round < 400; ++round) {
      std::string bytes = original;
      // The remainder is below the original size, so the copy is at least one byte shorter and may
      // be empty. Every third round cuts; the others keep the size and flip 1 to 8 bits.
      if (round % 3 == 0) bytes.resize(random() % original.size());
      const int flips = round % 3 == 0 ? 0 : 1 + random() % 8;
      for (int i = 0; i < flips; ++i) {
        // Aim most flips at the headers and tables, where offsets and counts live.
        const size_t span = (random() % 4 == 0) ? bytes.size() : std::min<size_t>(bytes.size(), 1024);
        const size_t at = random() % span;
        // XOR with a single bit changes exactly that bit. Two flips may meet on the same bit and
        // cancel out, which is harmless here.
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
      }
      std::vector<uint8_t> data(bytes.begin(), bytes.end());  // exact size: ASan sees any overrun
      const gnxsys::elf::Image image(data.data(), data.size());
      size_t reports = 0;
      image.Exports([&](const std::string&, uint64_t) { ++reports; });
      image.Imports([&](const std::string&, const std::string&) { ++reports; });
      reports += image.Needed().size() + image.BuildId().size() + image.Sections().size();
      uint32_t major, minor;
      image.ImageVersion(major, minor);
      image.ImageBase();
      image.StackSize();
      // Damage may rename or lose the section, so null is an ordinary result. The resource parser
      // runs only if Bytes accepts the section, since p and n have no value before that.
      if (const gnxsys::elf::Section* s = image.FindSection("gnxres")) {
        const uint8_t* p;
        size_t n;
        std::vector<platform::ResourceItem> items;
        if (image.Bytes(*s, p, n)) platform::ParseResourceBlobs(p, n, items);
      }
      // The exact number depends on the damage. The bound catches a corrupted count that keeps a
      // walk reporting far beyond what files of this size could hold.
      EXPECT_LT(reports, 1000000u);
    }
  }
  // No data at all must give an invalid image and not a read through the null pointer.
  const gnxsys::elf::Image empty(nullptr, 0);
  EXPECT_FALSE(empty.IsValid());
}

}  // namespace
