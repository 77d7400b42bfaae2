#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "catalogue_fixture.h"
#include "gnx/kernel_state.h"
#include "gnx/resource.h"
#include "gnx/section.h"
#include "platform/debug_output.h"
#include "platform/library_names.h"
#include "platform/message_box.h"
#include "platform/settings.h"

namespace gnx {
namespace {

using testing::FixturePath;
using testing::Lines;
using testing::Names;
using testing::Texts;
using testing::Utf8;
using testing::Words;

const std::string kUser = "libkfix_catalogue_user.so";
const std::string kBase = "libkfix_catalogue_base.so";
const std::string kSecond = "libkfix_catalogue_second.so";

class CatalogueWalk : public testing::CatalogueTest {};

// The defined dynamic symbols and their values, as readelf lists them.
std::map<std::string, uint32_t> ReadelfExports(const std::string& file) {
  std::map<std::string, uint32_t> exports;
  for (const std::string& line : Lines("readelf --dyn-syms -W " + FixturePath(file))) {
    const auto w = Words(line);
    if (w.size() < 8 || w[0].back() != ':' || w[0] == "Num:") continue;
    if (w[6] == "UND" || w[3] == "SECTION" || w[3] == "FILE") continue;
    std::string name = w[7].substr(0, w[7].find('@'));
    exports[name] = static_cast<uint32_t>(std::stoul(w[1], nullptr, 16));
  }
  return exports;
}

TEST_F(CatalogueWalk, EntryAgreesWithReadelf) {
  CLibrary* user = Refreshed(kUser);

  // Exports: names and relative addresses side by side, the module's own first.
  std::map<std::string, uint32_t> expected = ReadelfExports(kUser);
  ASSERT_TRUE(expected.count("user_total"));
  const uint32_t count = user->GetFuncPtrs()->GetCount();
  ASSERT_EQ(count, expected.size());
  std::map<std::string, uint32_t> walked;
  for (uint32_t i = 0; i < count; ++i)
    walked[Utf8(*user->GetFunctions()->GetAt(i))] = (*user->GetFuncPtrs())[i];
  EXPECT_EQ(walked, expected);

  // Imports: one entry per needed library, in the order of first import.
  std::set<std::string> needed;
  for (const std::string& line : Lines("readelf -d -W " + FixturePath(kUser))) {
    const size_t open = line.find("Shared library: [");
    if (open != std::string::npos)
      needed.insert(platform::HandheldNameOf(line.substr(open + 17, line.find(']') - open - 17)));
  }
  std::vector<std::string> libraries = Names(user->GetLibraries());
  EXPECT_EQ(std::set<std::string>(libraries.begin(), libraries.end()), needed);
  EXPECT_EQ(libraries.size(), needed.size());  // each listed once
  CLibrary* base = user->GetLibraries()->GetAt(
      static_cast<uint32_t>(std::find(libraries.begin(), libraries.end(), kBase) - libraries.begin()));
  // Two functions from one module: one entry holding both names, owned by its importer.
  std::vector<std::string> functions = Texts(base->GetFunctions());
  std::sort(functions.begin(), functions.end());
  std::vector<std::string> undefined;  // the user's symbols tied to the base's version
  for (const std::string& line : Lines("readelf --dyn-syms -W " + FixturePath(kUser))) {
    const auto w = Words(line);
    if (w.size() >= 8 && w[6] == "UND" && w[7].find("@KCAT_1.0") != std::string::npos)
      undefined.push_back(w[7].substr(0, w[7].find('@')));
  }
  std::sort(undefined.begin(), undefined.end());
  EXPECT_EQ(undefined, (std::vector<std::string>{"cat_alpha", "cat_beta"}));
  EXPECT_EQ(functions, undefined);
  EXPECT_EQ(base->GetOwner().Get(), user);
  EXPECT_EQ(m_List.m_List->GetCount(), needed.size());

  // Numbers, folder, processor.
  EXPECT_NE(user->GetCodeSize(), 0u);
  EXPECT_NE(user->GetDataSize(), 0u);
  EXPECT_EQ(Utf8(*user->GetPath()), testing::kFixtures + "/");
  EXPECT_EQ(Utf8(*user->GetVersion()->GetProcessor()), "AMD (64-bit)");

  // Sections: one per readelf row but the null section.
  size_t rows = 0;
  for (const std::string& line : Lines("readelf -S -W " + FixturePath(kUser))) {
    const size_t close = line.find(']');
    if (line.find('[') == std::string::npos || close == std::string::npos || line.find("Nr]") != std::string::npos)
      continue;
    const auto w = Words(line.substr(close + 1));
    if (w.size() < 7 || w[0] == "NULL" || w[1] == "NULL") continue;
    ++rows;
    CSection* section = user->GetSection(CString(platform::FromUtf8(w[0]).c_str()));
    ASSERT_NE(section, nullptr) << w[0];
    EXPECT_EQ(section->GetAddress(), std::stoul(w[2], nullptr, 16)) << w[0];
    EXPECT_EQ(section->GetOwner().Get(), user);
  }
  EXPECT_EQ(user->GetSections()->GetCount(), rows);
  CSection* text = user->GetSection(u".TEXT");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Utf8(*text->GetType()), "Code");
  EXPECT_EQ(text->GetSize(), 0u);  // the walk does not report sizes
  EXPECT_EQ(user->GetSection(u""), nullptr);
  EXPECT_EQ(user->GetSection(u".nothing"), nullptr);

  // Resources of one type share one node.
  EXPECT_EQ(Names(user->GetResources()), (std::vector<std::string>{"Bitmap", "Group Icon", "Icon", "Sounds"}));
  CResource* bitmaps = user->GetResources()->GetAt(0);
  EXPECT_EQ(Names(bitmaps->GetResources()), (std::vector<std::string>{"101", "Arrow"}));
  EXPECT_EQ(bitmaps->GetOwner().Get(), user);
  EXPECT_EQ(bitmaps->GetResources()->GetAt(1)->GetOwner().Get(), bitmaps);
}

TEST_F(CatalogueWalk, UnchangedImageIsWalkedOnce) {
  CLibrary* user = Refreshed(kUser);
  const uint32_t functions = user->GetFunctions()->GetCount();
  const uint32_t listed = m_List.m_List->GetCount();
  EXPECT_FALSE(user->Refresh(m_Modules.back()));
  EXPECT_EQ(user->GetFunctions()->GetCount(), functions);
  EXPECT_EQ(m_List.m_List->GetCount(), listed);
  EXPECT_EQ(user->GetLibraries()->GetCount(), listed);
}

TEST_F(CatalogueWalk, ImportedModuleKeepsItsFirstImporterAsOwner) {
  CLibrary* user = Refreshed(kUser);
  CLibrary* second = Refreshed(kSecond);
  CLibrary* base = FindListedLibrary(CString(platform::FromUtf8(kBase).c_str()));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->GetOwner().Get(), user);
  std::vector<std::string> names = Names(m_List.m_List.Get());
  EXPECT_EQ(std::count(names.begin(), names.end(), kBase), 1);
  std::vector<std::string> seconds = Names(second->GetLibraries());
  EXPECT_NE(std::find(seconds.begin(), seconds.end(), kBase), seconds.end());
  EXPECT_EQ(Texts(base->GetFunctions()).back(), "cat_gamma");
  // The list finds names without regard to case and without a folder.
  EXPECT_EQ(FindListedLibrary(CString(u"/some/where/LIBKFIX_CATALOGUE_BASE.SO")), base);
  EXPECT_EQ(FindListedLibrary(CString(u"")), nullptr);
}

// The walk of a long export list can fill the heap, and the collection the miss runs
// frees whatever nothing counts: what the list holds stays listed.
TEST_F(CatalogueWalk, ListedEntriesOutliveACollection) {
  CPtr<CLibrary> user = Refreshed(kUser);
  const CString baseName(platform::FromUtf8(kBase).c_str());
  CLibrary* base = FindListedLibrary(baseName);
  ASSERT_NE(base, nullptr);
  const std::vector<std::string> listed = Names(GetLibraryList()->GetLibraries());
  Heap()->CollectGarbage();
  EXPECT_EQ(Names(GetLibraryList()->GetLibraries()), listed);
  EXPECT_EQ(FindListedLibrary(baseName), base);
  EXPECT_EQ(Names(user->GetLibraries()).size(), listed.size());
}

// The version check is about our own modules: one whose note says 0.0 gets one debug
// message (and no message box); an image without the note, as every system library
// is, gets none.
TEST_F(CatalogueWalk, OnlyOurModuleWithoutAVersionGivesADebugMessage) {
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&strlen), &info), 0);
  const std::string libc = info.dli_fname;
  ASSERT_EQ(libc.front(), '/') << libc;
  const struct {
    std::string path;  // a fixture's file name or a full path
    int messages;
  } cases[] = {{kUser, 1}, {kSecond, 0}, {libc, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    platform::ClearRecentDebugOutput();
    platform::ClearRecentMessageBoxes();
    auto* module = new gnxsys::CLibrary;
    module->Connect(platform::FromUtf8(c.path.front() == '/' ? c.path : FixturePath(c.path)).c_str());
    m_Modules.push_back(module);
    ASSERT_TRUE(module->IsConnected());
    auto* entry = new CLibrary;
    const std::string name = c.path.substr(c.path.rfind('/') + 1);
    entry->GetName()->SetBuffer(platform::FromUtf8(name).c_str());
    EXPECT_TRUE(entry->Refresh(module));
    const std::u16string expected = u"Warning:  В библиотеке '" + platform::FromUtf8(name) + u"' номер версии не определен!";
    std::vector<std::u16string> out = platform::RecentDebugOutput();
    EXPECT_EQ(std::count_if(out.begin(), out.end(),
                            [&](const std::u16string& line) { return line.find(expected) != std::u16string::npos; }),
              c.messages);
    for (const std::u16string& line : out) EXPECT_EQ(line.find(u"базовый адрес"), std::u16string::npos);
    EXPECT_TRUE(platform::RecentMessageBoxes().empty());
    EXPECT_EQ(entry->GetVersion()->GetVersionHi()->GetValue(), 0);
  }
}

TEST_F(CatalogueWalk, VersionedImageGivesNoMessage) {
  platform::ClearRecentDebugOutput();
  CLibrary* base = Refreshed(kBase);
  EXPECT_GE(base->GetVersion()->GetVersionHi()->GetValue(), 1);
  EXPECT_EQ(base->GetLinkerVersion()->GetVersionHi()->GetValue(), 0);
  EXPECT_EQ(base->GetBaseAddress(), 0u);  // position-independent: no preferred base
  for (const std::u16string& line : platform::RecentDebugOutput())
    EXPECT_EQ(line.find(u"libkfix_catalogue_base.so"), std::u16string::npos);
}

TEST_F(CatalogueWalk, ResourcePaths) {
  CLibrary* user = Refreshed(kUser);
  CResource* bitmaps = user->GetResources()->GetAt(0);
  CResource* arrow = bitmaps->GetResources()->GetAt(1);
  CResource* sounds = user->GetResources()->GetAt(3);
  const struct {
    const char16_t* path;
    CResource* found;
  } cases[] = {
      {u"Bitmap.Arrow", arrow},     {u"BITMAP.arrow", arrow},  {u"bitmap", bitmaps},
      {u"Bitmap.Missing", bitmaps}, {u"Nothing.Sounds", sounds}, {u"Nothing.Arrow", nullptr},
      {u"", nullptr},               {u"Sounds.1", sounds->GetResources()->GetAt(0)},
  };
  for (const auto& c : cases) EXPECT_EQ(user->GetResource(CString(c.path)), c.found) << Utf8(CString(c.path));
}

TEST_F(CatalogueWalk, ExistenceLoadingAndHandle) {
  auto* fresh = new CLibrary;
  fresh->GetName()->SetBuffer(platform::FromUtf8(kUser).c_str());
  EXPECT_FALSE(fresh->IsExist());  // never refreshed: no search at all
  EXPECT_EQ(fresh->GetHandle(), 0u);

  CLibrary* user = Refreshed(kUser);
  EXPECT_TRUE(user->IsExist());
  CLibrary* gone = Refreshed(kUser);  // same numbers, same folder, another name
  gone->GetName()->SetBuffer(u"libkfix_missing.so");
  EXPECT_FALSE(gone->IsExist());
  gone->SetExist(true);
  EXPECT_TRUE(gone->IsExist());

  // A catalogued name stands for the file the name table gives it: "COMMCTRL.DLL" is
  // libplatform.so here.
  Dl_info where{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&platform::ProgramFolder), &where), 0);
  std::string folder = where.dli_fname;
  folder.erase(folder.rfind('/') + 1);
  CLibrary* commctrl = Refreshed(kUser);  // refreshed numbers, then another module's place
  commctrl->GetName()->SetBuffer(u"COMMCTRL.DLL");
  commctrl->GetPath()->SetBuffer(platform::FromUtf8(folder).c_str());
  EXPECT_TRUE(commctrl->IsExist());

  EXPECT_TRUE(user->IsLoaded());  // the process has it loaded
  EXPECT_FALSE(gone->IsLoaded());
  gnxsys::CLibrary* module = m_Modules.back();
  user->SetModule(module);
  EXPECT_EQ(user->GetHandle(), module->GetModule());
  EXPECT_NE(user->GetHandle(), 0u);
}

TEST_F(CatalogueWalk, SystemEntriesAreThoseWithoutClasses) {
  CLibrary* user = Refreshed(kUser);
  EXPECT_TRUE(user->IsSystem());  // not listed
  m_List.m_List->Append(user);
  EXPECT_TRUE(user->IsSystem());  // listed, no classes
  auto* registered = new CString(u"a class stands here");
  user->GetClasses()->DoAppend(registered);
  EXPECT_FALSE(user->IsSystem());
}

TEST_F(CatalogueWalk, ResourceConnection) {
  CLibrary* user = Refreshed(kUser);
  CResource* bitmaps = user->GetResources()->GetAt(0);
  CResource* arrow = bitmaps->GetResources()->GetAt(1);
  CResource* sound = user->GetResources()->GetAt(3)->GetResources()->GetAt(0);
  // Identities as the system database would give them.
  uint16_t page = 1;
  for (CAnyObject* o : std::initializer_list<CAnyObject*>{user, bitmaps, arrow, sound}) o->GetObjectID()->SetPageID(page++);
  auto* loose = new CResource;

  EXPECT_EQ(bitmaps->Connect(), 0);  // a type node
  EXPECT_EQ(loose->Connect(), 0);    // no owner
  // The resource's entry is connected first, which loads its module.
  const int32_t handle = arrow->Connect();
  EXPECT_NE(handle, 0);
  EXPECT_NE(g_KernelState->m_ConnectedLibraries.GetInstance(user->GetObjectID()->GetID()), 0);
  EXPECT_EQ(g_KernelState->m_ResourceHandles.GetInstance(arrow->GetObjectID()->GetID()), handle);
  EXPECT_EQ(arrow->Connect(), handle);  // kept, not loaded again
  EXPECT_EQ(sound->Connect(), 0);       // no loader for that type
  gnxsys::CLibrary::DisconnectBitmap(static_cast<uint32_t>(handle));
  g_KernelState->m_ConnectedLibraries.Clear();
  g_KernelState->m_ResourceHandles.Clear();
}

}  // namespace
}  // namespace gnx
