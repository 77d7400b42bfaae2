// Module handles, library loading, entry points and the resource calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gdi/dc.h"
#include "platform/common_controls.h"
#include "platform/gdi/object.h"
#include "platform/icons.h"
#include "platform/images.h"
#include "platform/libraries.h"
#include "platform/modules.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "platform/utf16.h"

namespace {

// Held as UTF-16 because the module calls take wide strings. As a namespace-scope constant it
// outlives each test, so the c_str() pointers passed on stay valid.
const std::u16string kFixture = platform::FromUtf8(GNX_FIXTURE_MODULE);

// The fixture's path with its file name in another case, as the handheld allowed.
std::u16string FixtureOtherCase() {
  std::u16string path = kFixture;
  // Only the part after the last slash changes case, so the folders still match on a
  // case-sensitive file system. Without a slash, rfind gives npos and slash + 1 wraps to 0, which
  // covers the whole string.
  const size_t slash = path.rfind(u'/');
  for (size_t i = slash + 1; i < path.size(); ++i)
    if (path[i] >= u'a' && path[i] <= u'z') path[i] = static_cast<char16_t>(path[i] - 32);
  return path;
}

// Casts an export to the caller's function type. Nothing checks that F matches the real signature,
// and a name that isn't exported comes back as a null pointer, so calling the result directly
// relies on the export being there.
template <class F>
F Function(HMODULE module, const char16_t* name) {
  return reinterpret_cast<F>(GetProcAddressW(module, name));
}

// Written by Sink, which the fixture module calls with its handle and the reason. It is shared
// state, so a test clears it before the steps it wants to observe.
std::vector<std::pair<HMODULE, DWORD>> g_entries;
void Sink(unsigned module, unsigned reason) { g_entries.emplace_back(module, reason); }

// Follows the load count of one module from 0 to 1, to 2, back to 1 and then to 0, and checks at
// each stage what the handle still gives access to.
TEST(Modules, HandlesByNameLoadingAndEntryPoints) {
  EXPECT_EQ(GetModuleHandleW(nullptr), platform::ProgramModule());
  EXPECT_NE(GetModuleHandleW(nullptr), 0u);
  EXPECT_EQ(GetModuleHandleW(kFixture.c_str()), 0u);  // not loaded: nothing is loaded to answer

  const HMODULE module = LoadLibraryW(kFixture.c_str());
  ASSERT_NE(module, 0u);
  EXPECT_EQ(GetModuleHandleW(kFixture.c_str()), module);
  // The upper-case file name has to find the module that was loaded under its original spelling.
  EXPECT_EQ(GetModuleHandleW(FixtureOtherCase().c_str()), module);
  // The entry point ran once, after registration, with the module's own handle.
  EXPECT_EQ(Function<unsigned (*)()>(module, u"FixtureAttachedModule")(), module);
  EXPECT_EQ(Function<unsigned (*)()>(module, u"FixtureAttachCount")(), 1u);
  EXPECT_EQ(GetProcAddressW(module, u"DllMain"), nullptr);  // bound inside the module, not exported
  EXPECT_EQ(GetProcAddressW(module, u"NoSuchFunction"), nullptr);
  // The same lookup is made again after the last FreeLibrary, where it must give 0, so this
  // success shows that the later failure comes from unloading.
  EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(7), RT_BITMAP), 0u);

  EXPECT_EQ(LoadLibraryW(kFixture.c_str()), module);  // counted, not loaded again
  EXPECT_EQ(Function<unsigned (*)()>(module, u"FixtureAttachCount")(), 1u);
  // The sink has to be set while the module is loaded, since the detach call it records happens
  // inside the last FreeLibrary. The list is cleared afterwards so that only calls made by the
  // frees are counted.
  Function<void (*)(void (*)(unsigned, unsigned))>(module, u"FixtureSetSink")(&Sink);
  g_entries.clear();
  // The count goes from 2 to 1 here, so the entry point must stay silent. The next free takes it
  // to 0 and brings the single detach call.
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(g_entries.empty());
  EXPECT_TRUE(FreeLibrary(module));
  ASSERT_EQ(g_entries.size(), 1u);  // detach, with the resources still there for it
  EXPECT_EQ(g_entries[0], std::make_pair(module, DLL_PROCESS_DETACH));
  // The count is already 0, so one free more than the number of loads is refused.
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandleW(kFixture.c_str()), 0u);
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(7), RT_BITMAP), 0u);  // a stale handle names nothing
}

TEST(Modules, CommonControlsLibraryIsThePlatform) {
  // The address of LoadLibraryW lies in the platform's own code, so this gives the platform's
  // module handle without relying on a name.
  const HMODULE platform_module = platform::ModuleOfAddress(reinterpret_cast<const void*>(&LoadLibraryW));
  // Upper case, lower case and a name with a folder in front must all lead to the same module.
  for (const char16_t* name : {u"COMMCTRL.DLL", u"commctrl.dll", u"\\Windows\\CommCtrl.dll"})
    EXPECT_EQ(GetModuleHandleW(name), platform_module) << platform::ToUtf8(name);
  EXPECT_EQ(GetModuleHandleW(u"GNXForms.dll"), 0u);  // in the table, but not loaded here
  EXPECT_EQ(LoadLibraryW(u"NoSuchLibrary.dll"), 0u);

  const HMODULE library = LoadLibraryW(u"COMMCTRL.DLL");
  ASSERT_EQ(library, platform_module);
  auto init = Function<BOOL (*)(const INITCOMMONCONTROLSEX*)>(library, u"InitCommonControlsEx");
  // Comparing addresses shows that the export lookup leads to the very function this test links
  // against, not merely to one that behaves alike.
  ASSERT_EQ(init, &InitCommonControlsEx);
  INITCOMMONCONTROLSEX record{sizeof(INITCOMMONCONTROLSEX), ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES};
  EXPECT_TRUE(init(&record));
  // The two classes asked for are the bits 0x2 and 0x4, together 0x6. The mask leaves out other
  // groups that may already be on.
  EXPECT_EQ(platform::InitialisedControlGroups() & 0x6, 0x6u);
  // dwSize must equal the size of the record. With 12 in it the call fails, although the class
  // bits are the same as before.
  record.dwSize = 12;
  EXPECT_FALSE(init(&record));
  EXPECT_FALSE(init(nullptr));
  EXPECT_NE(GetProcAddressW(library, u"InitCommonControls"), nullptr);
  EXPECT_EQ(GetProcAddressW(library, u"CreateWindowExW"), nullptr);  // only its handheld exports
  EXPECT_TRUE(FreeLibrary(library));
  EXPECT_EQ(GetModuleHandleW(u"COMMCTRL.DLL"), platform_module);  // the platform stays
}

// One table: module x type x id or name, and what the lookup finds.
TEST(Modules, ResourceLookupTable) {
  const HMODULE library = LoadLibraryW(kFixture.c_str());
  ASSERT_NE(library, 0u);
  const HMODULE program = GetModuleHandleW(nullptr);
  // A handle value that must belong to no loaded module, for the row that expects a lookup in an
  // unknown module to fail.
  const HMODULE not_loaded = 0x7FFFFFF0;
  // Sizes are spelled out as header plus data. A 24-bit bitmap row is padded to 4 bytes: 13 pixels
  // take 39 bytes, stored as 40, so the box is 40 + 13 * 40 = 560 bytes. The 64 x 64 icon has 4
  // bytes a pixel and then a one-bit mask of 8 bytes a row. A size of 0xFFFFFFFF means that the
  // resource must exist but its size isn't compared.
  struct Case {
    HMODULE module;
    LPCWSTR type;
    LPCWSTR name;
    DWORD size;  // 0: not found
  } cases[] = {
      {0, RT_BITMAP, MAKEINTRESOURCEW(7), 40 + 13 * 40},     // the program's 13 x 13 box, 24 bits a pixel
      {program, RT_BITMAP, MAKEINTRESOURCEW(7), 40 + 13 * 40},
      {library, RT_BITMAP, MAKEINTRESOURCEW(7), 40 + 11 * 36},  // the library's 11 x 11 check
      {library, RT_BITMAP, u"obm_dnarrow", 40 + 16 * 48},       // names without regard to case
      {library, RT_BITMAP, u"OBM_DNARROW32", 0},
      {library, RT_GROUP_ICON, MAKEINTRESOURCEW(31234), 6 + 2 * 14},
      {library, RT_ICON, MAKEINTRESOURCEW(2), 40 + 64 * 64 * 4 + 64 * 8},
      {library, RT_GROUP_CURSOR, MAKEINTRESOURCEW(105), 6 + 14},
      {library, RT_CURSOR, MAKEINTRESOURCEW(1), 4 + 40 + 32 * 32 * 4 + 32 * 4},
      {library, RT_DIALOG, MAKEINTRESOURCEW(465), 0xFFFFFFFF},
      {library, RT_MENU, MAKEINTRESOURCEW(28700), 4 + 2 + 12 + 2 + 2 + 8},
      {library, RT_RCDATA, MAKEINTRESOURCEW(28700), 4 + 12},
      {library, RT_TOOLBAR, MAKEINTRESOURCEW(300), 10},
      {library, RT_ACCELERATOR, MAKEINTRESOURCEW(2), 0xFFFFFFFF},
      {library, RT_STRING, MAKEINTRESOURCEW(1), 0xFFFFFFFF},
      {library, RT_MENU, MAKEINTRESOURCEW(300), 0},  // right id, wrong type
      {library, u"#241", MAKEINTRESOURCEW(300), 0},  // a text type is a name, not a number
      {0, RT_DIALOG, MAKEINTRESOURCEW(465), 0},      // the program has no such dialog
      {not_loaded, RT_BITMAP, MAKEINTRESOURCEW(7), 0},
      {library, RT_BITMAP, u"", 0},
  };
  for (const Case& c : cases) {
    // FindResourceW takes the name before the type, the reverse of the order in Case.
    const HRSRC found = FindResourceW(c.module, c.name, c.type);
    // A name may be a number stored in the pointer itself. It is printed as a number then, because
    // reading it as text would dereference a tiny address.
    const std::string what = std::to_string(c.module) + "/" +
                             (IS_INTRESOURCE(c.name) ? std::to_string(reinterpret_cast<uintptr_t>(c.name))
                                                     : platform::ToUtf8(c.name));
    // Rows that expect nothing end here, since there is no resource to load, lock or measure.
    if (c.size == 0) {
      EXPECT_EQ(found, 0u) << what;
      continue;
    }
    ASSERT_NE(found, 0u) << what;
    EXPECT_EQ(FindResourceW(c.module, c.name, c.type), found) << what;  // one handle per resource
    const HGLOBAL loaded = LoadResource(c.module, found);
    ASSERT_NE(LockResource(loaded), nullptr) << what;
    if (c.size != 0xFFFFFFFF) {
      EXPECT_EQ(SizeofResource(c.module, found), c.size) << what;
    }
  }
  EXPECT_EQ(LockResource(0), nullptr);
  // 12345 stands for a resource handle that no lookup returned, and its size must be reported as
  // 0.
  EXPECT_EQ(SizeofResource(library, 12345), 0u);

  // The dialog's bytes are the compiled template: style first.
  const auto* dialog = static_cast<const uint8_t*>(
      LockResource(LoadResource(library, FindResourceW(library, MAKEINTRESOURCEW(465), RT_DIALOG))));
  uint32_t style = 0;
  // Copied byte by byte because resource data has no promised alignment for a 32-bit read through
  // a cast pointer.
  std::memcpy(&style, dialog, 4);
  EXPECT_EQ(style, 0x80800040u);
  FreeLibrary(library);
}

// The language asked for is tried first and the neutral table second. String 1 has its own Russian
// and English texts, while Ukrainian gets "neutral one". String 40 is in neither the Russian nor
// the neutral table, so it is missing.
TEST(Modules, StringsByLanguageWithTheNeutralFallback) {
  const HMODULE library = LoadLibraryW(kFixture.c_str());
  ASSERT_NE(library, 0u);
  // The row with 20 + 65536 expects the same text as 20, so only the low 16 bits of an id count.
  struct Case {
    uint32_t id, language;
    const char16_t* text;  // null: missing
  } cases[] = {
      {1, platform::kLanguageRussian, u"один"},    {1, platform::kLanguageEnglish, u"one"},
      {1, platform::kLanguageUkrainian, u"neutral one"}, {1, platform::kLanguageNeutral, u"neutral one"},
      {5, platform::kLanguageRussian, u"neutral five"},  // the Russian table lacks it
      {20, platform::kLanguageEnglish, u"Нейтр"},  {20 + 65536, platform::kLanguageNeutral, u"Нейтр"},
      {2, platform::kLanguageNeutral, nullptr},    {40, platform::kLanguageRussian, nullptr},
  };
  for (const Case& c : cases) {
    std::u16string_view text;
    const bool found = platform::FindString(library, c.id, c.language, text);
    EXPECT_EQ(found, c.text != nullptr) << c.id;
    // A string_view can't be built from a null pointer, so the text is compared only for rows that
    // expect one.
    if (c.text) {
      EXPECT_EQ(text, std::u16string_view(c.text)) << c.id;
    }
  }
  char16_t buffer[8];
  // Eight units hold seven characters and the terminator, so "neutral one" becomes "neutral". The
  // returned count leaves the terminator out.
  EXPECT_EQ(LoadStringW(library, 1, buffer, 8), 7);  // cut to the buffer, terminated
  EXPECT_EQ(std::u16string(buffer), u"neutral");
  EXPECT_EQ(LoadStringW(library, 20, buffer, 8), 5);
  EXPECT_EQ(LoadStringW(library, 2, buffer, 8), 0);
  // A missing string still writes a terminator, which replaces the text left by the call before.
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(LoadStringW(0, 1, buffer, 8), 7);  // module 0: the program's table
  EXPECT_EQ(std::u16string(buffer), u"program");
  // With no room even for a terminator the call returns 0.
  EXPECT_EQ(LoadStringW(library, 1, buffer, 0), 0);
  FreeLibrary(library);
}

// Runs its tests once for each resolution in the list below. The setting is changed before the
// screen surface is reset, so that whatever is built after the reset sees the new value. TearDown
// goes through the same two steps.
class ScreenDpi : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    platform::SetSetting("Dpi", std::to_string(GetParam()));
    platform::ResetScreenSurface();
  }
  void TearDown() override {
    platform::SetSetting("Dpi", "");
    platform::ResetScreenSurface();
  }
  // Integer division: 96 gives 1 and 192 gives 2. A value such as 144 would also give 1, so the
  // parameters must be multiples of 96 for the expected sizes to hold.
  int scale() const { return GetParam() / 96; }
};

TEST_P(ScreenDpi, IconsCursorsAndSystemImagesFollowTheResolution) {
  const HMODULE library = LoadLibraryW(kFixture.c_str());
  ASSERT_NE(library, 0u);
  EXPECT_EQ(platform::SystemIconSize(), 32 * scale());
  const HICON icon = LoadIconW(library, MAKEINTRESOURCEW(31234));
  auto image = platform::LookupAs<platform::DecodedImage>(icon, platform::HandleKind::kIcon);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 32 * scale());  // the group's picture nearest the icon size
  EXPECT_EQ(image->pixels[0] >> 24, 0u);  // transparent corner
  EXPECT_TRUE(DestroyIcon(icon));
  // A loaded icon belongs to the caller and its handle is spent after one destroy, unlike the
  // shared system cursors further down.
  EXPECT_FALSE(DestroyIcon(icon));

  const HCURSOR cursor = LoadCursorW(library, MAKEINTRESOURCEW(105));
  auto picture = platform::LookupAs<platform::DecodedImage>(cursor, platform::HandleKind::kCursor);
  ASSERT_TRUE(picture);
  // The hot spot is expected at 16, 16 for both resolutions, so it isn't multiplied by scale().
  EXPECT_EQ(picture->hot_x, 16);
  EXPECT_EQ(picture->hot_y, 16);
  EXPECT_TRUE(DestroyCursor(cursor));

  for (uint16_t id : {32512, 32514, 32644, 32645, 32649}) {
    const HCURSOR system = LoadCursorW(0, MAKEINTRESOURCEW(id));
    ASSERT_NE(system, 0u) << id;
    EXPECT_EQ(LoadCursorW(0, MAKEINTRESOURCEW(id)), system) << id;  // shared
    // Reports success but must leave the shared cursor alive, which the lookup after it proves.
    EXPECT_TRUE(DestroyCursor(system));
    auto drawn = platform::LookupAs<platform::DecodedImage>(system, platform::HandleKind::kCursor);
    ASSERT_TRUE(drawn) << id;  // outlives DestroyCursor
    EXPECT_EQ(drawn->width, 32 * scale());
  }
  EXPECT_EQ(LoadCursorW(0, MAKEINTRESOURCEW(32000)), 0u);
  // IDC_ARROW is the number 32512, so both calls must return the one shared handle.
  EXPECT_EQ(LoadCursorW(0, IDC_ARROW), LoadCursorW(0, MAKEINTRESOURCEW(32512)));

  // Width and height are the sizes at 96 dots per inch, and scale() doubles them at 192.
  struct Bitmap {
    uint16_t id;
    int width, height;
  } bitmaps[] = {{OBM_SIZE, 13, 13}, {OBM_DNARROW_SMALL, 9, 6}};
  for (const Bitmap& b : bitmaps) {
    const HBITMAP bitmap = LoadBitmapW(0, MAKEINTRESOURCEW(b.id));
    ASSERT_NE(bitmap, 0u) << b.id;
    BITMAP info{};
    ASSERT_NE(GetObjectW(bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, b.width * scale());
    EXPECT_EQ(info.bmHeight, b.height * scale());
    // Unlike the system cursors, each loaded bitmap is the caller's to delete.
    EXPECT_TRUE(DeleteObject(bitmap));
  }
  // Module 0 with another number is the program's own bitmap.
  const HBITMAP own = LoadBitmapW(0, MAKEINTRESOURCEW(7));
  ASSERT_NE(own, 0u);
  DeleteObject(own);
  FreeLibrary(library);
}

INSTANTIATE_TEST_SUITE_P(Dpi, ScreenDpi, ::testing::Values(96, 192));

}  // namespace
