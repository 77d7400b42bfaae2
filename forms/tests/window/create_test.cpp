// Window creation: styles of each kind and border, the toolkit's classes, the plain
// top-level window on the handheld's screen, refusals and the pending window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxgraphics/rect.h"
#include "library/seams.h"
#include "platform/debug_output.h"
#include "platform/metrics.h"
#include "platform/screen.h"

namespace {

using gnx::CPtr;
using gnx::CRect;
using gnx::CWindow;

// One log for all windows of a test. It outlives the single test, so SetUp has to empty it.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

class CShown : public CWindow {
 public:
  // Logs whether the handle already leads back to this object while WM_CREATE is being handled:
  // "create 1" if it does. The result 0 lets the creation go on; -1 would make the platform
  // destroy the window.
  LRESULT OnCreateWindow(LPARAM) {
    Events().push_back("create " + std::to_string(FromHandle(GetHandle()) == this));
    return 0;
  }
  // Replaces the window class only when a name was set; a false answer refuses the creation before
  // the platform is asked for a window.
  bool PreCreateWindow(CREATESTRUCTW& cs) override {
    if (m_ClassName) cs.lpszClass = m_ClassName;
    return m_Accept;
  }
  void PostNcDestroy() override { Events().push_back("post nc destroy"); }
  bool m_Accept = true;
  const char16_t* m_ClassName = nullptr;
  GNX_DECLARE_MESSAGE_MAP()
};

GNX_BEGIN_MESSAGE_MAP(CShown, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, 14, OnCreateWindow)
GNX_END_MESSAGE_MAP()

class COther : public CWindow {};

// Room for 128 characters and the terminator. The buffer starts zeroed, so a failed call gives an
// empty string.
std::u16string ClassOf(HWND hwnd) {
  char16_t name[129] = {};
  GetClassNameW(hwnd, name, 129);
  return name;
}

// Stands in for SHSipInfo through g_SipQuery, to reach the path in which the input panel's state
// can't be read.
BOOL FailingSipQuery(UINT, UINT, void*, UINT) { return FALSE; }

class CreateTest : public gnx::testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    Events().clear();
  }
  void TearDown() override {
    // The query pointer is global, so it is put back here, where it also happens after a test that
    // stopped at a failed assertion.
    gnx::forms::g_SipQuery = &SHSipInfo;
    FormsTest::TearDown();
  }
};

TEST_F(CreateTest, KindsAndBordersGiveTheirStyles) {
  const HWND host = wmtest::Make(u"H", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  CPtr<CWindow> parent(new CWindow);
  // With an object attached to the host, a child created through the bare handle must still find
  // the same parent object.
  parent->Attach(host);
  struct Case {
    gnx::TWindowStyle kind;
    gnx::TBorderStyle border;
    // Chooses between the two Create overloads, by object or by handle. They don't give the same
    // styles: a dialog frame on a child adds 0x00400000 through the object overload and nothing
    // through the handle one.
    bool parent_object;
    uint32_t style;
    uint32_t ex_style;
  };
  // The high digits are WS_POPUP or WS_CHILD together with WS_VISIBLE. For the first row,
  // 0x90C80000 without WS_BORDER (0x00800000) is 0x90480000. The last row is a kind outside the
  // enumeration's used values, which leaves WS_VISIBLE alone.
  const Case cases[] = {
      // 0x90C80000 and 0x90C00000, less the caption's border line that kind 0 removes
      {gnx::kPopupWindow, gnx::kNoBorder, true, 0x90480000, 0},
      {gnx::kPopupWindow, gnx::kNoBorder, false, 0x90400000, 0},
      {gnx::kPopupWindow, gnx::kThinBorder, true, 0x90C80000, 0},
      {gnx::kChildWindow, gnx::kStaticEdge, true, 0x50000000, WS_EX_STATICEDGE},
      {gnx::kChildWindow, gnx::kSizingBorder, false, 0x50840000, 0},
      {gnx::kChildWindow, gnx::kThinBorder, true, 0x50800000, 0},
      {gnx::kChildWindow, gnx::kDialogFrame, true, 0x50400000, 0},
      {gnx::kChildWindow, gnx::kDialogFrame, false, 0x50000000, 0},
      {gnx::kPopupWindow, gnx::kSizingBorder, false, 0x90C40000, 0},
      {static_cast<gnx::TWindowStyle>(7), gnx::kNoBorder, false, 0x10000000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.border) + " " + std::to_string(c.parent_object));
    CPtr<CShown> w(new CShown);
    const CRect rect(10, 20, 60, 50);
    const bool child = c.kind == gnx::kChildWindow;
    // The null parent of a pop-up still has the type CWindow* here and HWND in the other branch,
    // so the overload is settled even when there is no parent.
    const bool made = c.parent_object ? w->Create(u"W", &rect, child ? parent.Get() : nullptr, 5, c.kind, c.border)
                                      : w->Create(u"W", &rect, child ? host : HWND{0}, 5, c.kind, c.border);
    ASSERT_TRUE(made);
    EXPECT_EQ(w->GetStyle(), c.style);
    // Only the static edge bit is compared; other extended bits may be set without failing the
    // case.
    EXPECT_EQ(w->GetExtendedStyle() & WS_EX_STATICEDGE, c.ex_style);
    EXPECT_EQ(CWindow::FromHandle(w->GetHandle()), w.Get());
    // The list takes in pop-ups, while children and the unknown kind stay out of it.
    EXPECT_EQ(CWindow::IsInTopLevelWindows(w), c.kind == gnx::kPopupWindow);
    EXPECT_EQ(w->GetWindowStyle(), c.kind);
    EXPECT_EQ(w->GetBorderStyle(), c.border);
    if (child) {
      EXPECT_EQ(GetDlgCtrlID(w->GetHandle()), 5);
      EXPECT_EQ(w->GetParent(), parent.Get());
    }
    w->DestroyWindow();
  }
}

TEST_F(CreateTest, ClassesPerCppClassAndFromPreCreateWindow) {
  CPtr<CShown> a(new CShown), b(new CShown);
  CPtr<COther> c(new COther);
  const CRect rect(0, 0, 10, 10);
  ASSERT_TRUE(a->Create(u"A", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  ASSERT_TRUE(b->Create(u"B", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  ASSERT_TRUE(c->Create(u"C", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  const std::u16string cls = ClassOf(a->GetHandle());
  EXPECT_EQ(cls.rfind(u"GNX:", 0), 0u);
  // The prefix has no letter from A to F, so the whole name can be searched for upper-case
  // hexadecimal digits.
  EXPECT_EQ(cls.find_first_of(u"ABCDEF"), std::u16string::npos) << "lower-case digits";
  // Two objects of one C++ class share a window class, and an object of another C++ class gets a
  // different one.
  EXPECT_EQ(ClassOf(b->GetHandle()), cls);
  EXPECT_NE(ClassOf(c->GetHandle()), cls);
  WNDCLASSW wc{};
  ASSERT_TRUE(GetClassInfoW(gnx::GetInstanceHandle(), cls.c_str(), &wc));
  EXPECT_EQ(wc.style, static_cast<UINT>(CS_DBLCLKS));
  EXPECT_EQ(wc.lpfnWndProc, &CWindow::WndProc);
  // The object remembers the id it was given, while the platform's window shows 0: a window that
  // is no child doesn't take the id.
  EXPECT_EQ(a->GetID(), -1);
  EXPECT_EQ(GetWindowLongW(a->GetHandle(), GWL_ID), 0);

  CPtr<CShown> named(new CShown);
  // The name reaches the creation through PreCreateWindow and takes the place of the generated
  // one.
  named->m_ClassName = u"GNXTestNamed";
  ASSERT_TRUE(named->Create(u"N", &rect, HWND{0}, 1, gnx::kPopupWindow, gnx::kNoBorder));
  EXPECT_EQ(ClassOf(named->GetHandle()), u"GNXTestNamed");
}

TEST_F(CreateTest, WmCreateReachesTheObjectAndASecondCreateFails) {
  CPtr<CShown> w(new CShown);
  const CRect rect(0, 0, 10, 10);
  ASSERT_TRUE(w->Create(u"W", &rect, HWND{0}, 1, gnx::kPopupWindow, gnx::kNoBorder));
  EXPECT_EQ(Events(), std::vector<std::string>{"create 1"});
  EXPECT_EQ(gnx::GetPendingWindow(), nullptr);
  const HWND first = w->GetHandle();
  // The object already has a window, so the call fails before anything is logged: the handle stays
  // the same, and the log still has its one entry, with no second create and no PostNcDestroy.
  EXPECT_FALSE(w->Create(u"W", &rect, HWND{0}, 1, gnx::kPopupWindow, gnx::kNoBorder));
  EXPECT_EQ(w->GetHandle(), first);
  EXPECT_EQ(Events().size(), 1u);
}

TEST_F(CreateTest, ARefusedCreationCallsPostNcDestroyAndLeavesNoTrace) {
  CPtr<CShown> w(new CShown);
  w->m_Accept = false;
  const CRect rect(0, 0, 10, 10);
  EXPECT_FALSE(w->Create(u"W", &rect, HWND{0}, 1, gnx::kPopupWindow, gnx::kNoBorder));
  EXPECT_EQ(Events(), std::vector<std::string>{"post nc destroy"});
  EXPECT_FALSE(CWindow::IsInTopLevelWindows(w)) << "a failed pop-up leaves the top-level list";
  // The test's own pointer is the single reference left, so the failed creation kept none.
  EXPECT_EQ(w->GetPtrCount(), 1);
  // The platform makes no window (a child of a dead parent): no PostNcDestroy.
  Events().clear();
  w->m_Accept = true;
  // Created and destroyed at once to get a handle that is no longer valid, which makes the
  // platform itself refuse the child.
  const HWND gone = wmtest::Make(u"G", WS_POPUP, 0, 0, 10, 10);
  DestroyWindow(gone);
  // Calls the inner step directly, with its own style and the dead parent. PreCreateWindow accepts
  // this time, so the failure comes from the platform.
  EXPECT_FALSE(w->DoCreateWnd(WS_CHILD, 0, nullptr, u"W", &rect, gone, 1, gnx::kNoBorder));
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(gnx::GetPendingWindow(), nullptr);
  EXPECT_EQ(w->GetHandle(), 0u);
}

TEST_F(CreateTest, PlainTopLevelWindowsFillTheFreeScreen) {
  for (const bool panel_up : {false, true}) {
    platform::SetInputPanelUp(panel_up);
    CPtr<CShown> w(new CShown);
    // This rectangle is 45 by 35 and must be overridden as long as the panel query works; the last
    // part of the test shows it being used.
    const CRect rect(5, 5, 50, 40);
    ASSERT_TRUE(w->Create(u"T", &rect, HWND{0}, 1, gnx::kTopLevelWindow, gnx::kNoBorder));
    RECT r{};
    GetWindowRect(w->GetHandle(), &r);
    const RECT desktop = platform::VisibleDesktopRect();
    EXPECT_EQ(r.right - r.left, desktop.right - desktop.left);
    // The menu bar's height is taken off only while the input panel is down.
    const int menu = panel_up ? 0 : GetSystemMetrics(SM_CYMENU);
    EXPECT_EQ(r.bottom - r.top, desktop.bottom - desktop.top - menu) << "panel up " << panel_up;
    EXPECT_EQ(r.top, desktop.top);
    w->DestroyWindow();
  }
  platform::SetInputPanelUp(false);
  // From here on the query fails, and the window has to fall back to the rectangle it was given.
  gnx::forms::g_SipQuery = &FailingSipQuery;
  platform::ClearRecentDebugOutput();
  CPtr<CShown> w(new CShown);
  const CRect rect(5, 5, 50, 40);
  ASSERT_TRUE(w->Create(u"T", &rect, HWND{0}, 1, gnx::kTopLevelWindow, gnx::kNoBorder));
  ASSERT_FALSE(platform::RecentDebugOutput().empty());
  EXPECT_EQ(platform::RecentDebugOutput().back(), u"Warning: Can't get the SIP Info.");
  RECT r{};
  GetWindowRect(w->GetHandle(), &r);
  // The given rectangle's own size: 50 - 5 is 45 and 40 - 5 is 35.
  EXPECT_EQ(r.right - r.left, 45);
  EXPECT_EQ(r.bottom - r.top, 35);
}

}  // namespace
