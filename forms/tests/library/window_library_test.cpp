// The library's start, its window classes and control groups, and the shared wrappers.
#include <gtest/gtest.h>

#include "forms_fixture.h"
#include "gnx/library.h"
#include "gnx/testing/kernel_fixture.h"
#include "library/seams.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/window_dc.h"
#include "platform/modules.h"

namespace {

using gnx::CWindow;

// Counts the export lookups and can stand for a platform without the extended call.
int g_Lookups = 0;
// While true, the lookup below answers null, as if the export did not exist.
bool g_WithoutEx = false;
// Counts before it decides, so a refused lookup is counted as well. Otherwise it passes the
// request on to the platform unchanged.
FARPROC CountingLookup(HMODULE module, LPCWSTR name) {
  ++g_Lookups;
  return g_WithoutEx ? nullptr : GetProcAddressW(module, name);
}

class LibraryTest : public gnx::testing::FormsTest {
 protected:
  void SetUp() override {
    // The base set-up runs first and the counter is cleared after it, so the tests count only
    // lookups made in their own bodies.
    FormsTest::SetUp();
    g_Lookups = 0;
    g_WithoutEx = false;
    gnx::forms::g_ExportLookup = &CountingLookup;
  }
  void TearDown() override {
    // The hook is a global that outlives the fixture; left in place, it would go on counting, or
    // refusing, for tests that come later.
    gnx::forms::g_ExportLookup = &GetProcAddressW;
    FormsTest::TearDown();
  }
};

TEST_F(LibraryTest, StartLoadsCursorsAndTheResolution) {
  // Loading a predefined cursor from module 0 gives the system's shared handle, so comparing
  // handles is enough.
  EXPECT_EQ(gnx::GetArrowCursor(), LoadCursorW(0, IDC_ARROW));
  EXPECT_EQ(gnx::GetSizeWECursor(), LoadCursorW(0, IDC_SIZEWE));
  EXPECT_EQ(gnx::GetSizeNSCursor(), LoadCursorW(0, IDC_SIZENS));
  // Guards the comparisons above against passing merely because every load gave the same handle,
  // such as zero.
  EXPECT_NE(gnx::GetArrowCursor(), gnx::GetSizeWECursor());
  int w = 0, h = 0;
  CWindow::DisplaySize(w, h);
  // The expected values are read from the screen's own device context, so the test holds at
  // whatever resolution it runs. The context is released at the end.
  const HDC screen = GetDC(0);
  EXPECT_EQ(w, GetDeviceCaps(screen, HORZRES));
  EXPECT_EQ(h, GetDeviceCaps(screen, VERTRES));
  EXPECT_EQ(gnx::GetScreenResolution(), GetDeviceCaps(screen, LOGPIXELSX));
  int x = 0, y = 0;
  CWindow::GetDisplayResolution(x, y);
  EXPECT_EQ(y, GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(0, screen);
}

TEST_F(LibraryTest, WindowClassesAsTheLibraryRegistersThem) {
  // Both classes are asked for in one call by joining their flags.
  ASSERT_TRUE(gnx::RegisterFormsWindowClasses(gnx::kWndReg | gnx::kControlBarReg));
  WNDCLASSW wc{};
  ASSERT_TRUE(GetClassInfoW(gnx::GetInstanceHandle(), u"GNXWindow", &wc));
  EXPECT_EQ(wc.style, 11u);
  EXPECT_EQ(wc.lpfnWndProc, &DefWindowProcW);
  EXPECT_EQ(wc.hCursor, gnx::GetArrowCursor());
  ASSERT_TRUE(GetClassInfoW(gnx::GetInstanceHandle(), u"GNXControlBar", &wc));
  EXPECT_EQ(wc.style, 0u);
  EXPECT_EQ(wc.hbrBackground, GetSysColorBrush(COLOR_BTNFACE));
  // Only the two low bits are compared, as other groups may have been registered too.
  EXPECT_EQ(gnx::GetRegisteredFormsClasses() & 0x3, 0x3u);
  // Asking for a class that already exists counts as success, so callers need not check first.
  EXPECT_TRUE(gnx::RegisterFormsWindowClasses(gnx::kWndReg)) << "registered already";
  // Plain window classes do not involve the common controls, so the export is not looked up for
  // them.
  EXPECT_EQ(g_Lookups, 0);
}

TEST_F(LibraryTest, ControlGroupsAreAskedOnce) {
  ASSERT_TRUE(gnx::RegisterFormsWindowClasses(gnx::kCommonControlsReg));
  EXPECT_EQ(g_Lookups, 1);
  EXPECT_EQ(platform::InitialisedControlGroups() & ICC_WIN95_CLASSES, ICC_WIN95_CLASSES);
  EXPECT_TRUE(gnx::RegisterFormsWindowClasses(gnx::kListViewReg));
  EXPECT_EQ(g_Lookups, 1) << "the list view came with the standard groups";
  // The mask covers 0x10 and bits 6 to 13 (0x3FC0 + 0x10 = 0x3FD0): the one request for the
  // standard groups marks the separate controls as registered as well.
  EXPECT_EQ(gnx::GetRegisteredFormsClasses() & 0x3FD0, 0x3FD0u);
  // This group is not covered by the standard ones, so it costs a second lookup and the count goes
  // from 1 to 2.
  EXPECT_TRUE(gnx::RegisterFormsWindowClasses(gnx::kFeReg));
  EXPECT_EQ(g_Lookups, 2);
}

TEST_F(LibraryTest, WithoutTheExtendedCallOnlyTheStandardRangeFallsBack) {
  g_WithoutEx = true;
  INITCOMMONCONTROLSEX record{sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
  // The result is the set of flags obtained. Date controls lie outside the standard range, so
  // without the extended call nothing is obtained and the result is 0.
  EXPECT_EQ(gnx::InitCommonControlsByFlags(&record, gnx::kDateReg), 0u);
  record.dwICC = ICC_WIN95_CLASSES;
  EXPECT_EQ(gnx::InitCommonControlsByFlags(&record, gnx::kStandardControlsMask), gnx::kStandardControlsMask);
  // The same rule seen through the registering function: the date group fails while the standard
  // range succeeds.
  EXPECT_FALSE(gnx::RegisterFormsWindowClasses(gnx::kDateReg));
  EXPECT_TRUE(gnx::RegisterFormsWindowClasses(gnx::kStandardControlsMask));
  EXPECT_NE(gnx::GetRegisteredFormsClasses() & gnx::kCommonControlsReg, 0u) << "the whole range stands for 0x10";
}

TEST_F(LibraryTest, ModifyStyleWritesOnlyAChange) {
  const HWND hwnd = wmtest::Make(u"A", WS_POPUP | WS_BORDER, 0, 0, 10, 10);
  struct Case {
    int index;
    uint32_t remove, add;
    bool changed;
    uint32_t after;
  };
  // The cases run in order on one window, so each starts from the style the previous one left. In
  // the third, removing and adding the same bit gives the old value again, which counts as no
  // change. The last two work on the extended style, which starts at 0 and returns to it.
  const Case cases[] = {
      {GWL_STYLE, 0, WS_BORDER, false, WS_POPUP | WS_BORDER},
      {GWL_STYLE, WS_VSCROLL, 0, false, WS_POPUP | WS_BORDER},
      {GWL_STYLE, WS_BORDER, WS_BORDER, false, WS_POPUP | WS_BORDER},
      {GWL_STYLE, WS_BORDER, WS_TABSTOP, true, WS_POPUP | WS_TABSTOP},
      {GWL_EXSTYLE, 0, WS_EX_STATICEDGE, true, WS_EX_STATICEDGE},
      {GWL_EXSTYLE, WS_EX_STATICEDGE, 0, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gnx::MSWModifyStyle(hwnd, c.index, c.remove, c.add, 0xFF), c.changed) << c.remove << " " << c.add;
    // Visibility is masked out, as no case is about it.
    EXPECT_EQ(static_cast<uint32_t>(GetWindowLongW(hwnd, c.index)) & ~WS_VISIBLE, c.after);
  }
  EXPECT_TRUE(gnx::MSWIsWindow(hwnd));
  EXPECT_EQ(gnx::GetResourceHandle(), 0u);
}

// The frame icon lives only in the library's own resources, so only the catalogue's
// walk finds it.
class ResourceModuleTest : public gnx::testing::StartedKernelTest {};

TEST_F(ResourceModuleTest, TheCatalogueWalkFindsLoadedLibrariesOnly) {
  const LPCWSTR icon = MAKEINTRESOURCEW(gnx::kFrameIconID);
  const HMODULE forms = gnx::GetFormsModule();
  // Must hold before the comparisons below, because a failed search also gives 0 and would then
  // look like a match.
  ASSERT_NE(forms, 0u);
  EXPECT_EQ(gnx::FindResourceModule(icon, RT_GROUP_ICON), forms);
  // An id that is not found in any library ends the walk with 0.
  EXPECT_EQ(gnx::FindResourceModule(MAKEINTRESOURCEW(31999), RT_GROUP_ICON), 0u);
  // A catalogued library that is not loaded holds nothing here.
  gnx::CArray<gnx::CLibrary>* libraries = Server()->GetLibraries();
  ASSERT_NE(libraries, nullptr);
  bool forms_catalogued = false;
  for (uint32_t i = 0; i < libraries->GetCount(); ++i) {
    // Path and name are joined in a local string to get the full file name.
    gnx::CString file(*libraries->GetAt(i)->GetPath());
    file += libraries->GetAt(i)->GetName()->GetBuffer();
    // GetModuleHandleW finds only modules already in the process and loads nothing. For a library
    // that is not loaded it gives 0, which cannot equal the non-zero forms handle.
    if (GetModuleHandleW(file.GetBuffer()) == forms) forms_catalogued = true;
  }
  EXPECT_TRUE(forms_catalogued);
}

}  // namespace
