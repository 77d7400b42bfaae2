// The registries, the object's life with its window, and the core's window services.
#include <gtest/gtest.h>

#include "forms_fixture.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/image_list.h"
#include "platform/message_box.h"
#include "platform/utf16.h"

namespace {

using gnx::CPtr;
using gnx::CWindow;

// Binds window objects to platform windows, by creation and by attaching, and checks what the
// lookups, reference counts and window procedures say afterwards. Objects live as long as
// something counts them, be it a CPtr in the test or an entry in the registries, and CCounted's
// static counter shows when one is destroyed. Other tests walk a small window tree for messages,
// frames and menus, and check the message box and the enlarged hot images. A test that shuts the
// library down or clears its maps must call InitializeLibrary again before it ends.
class CCounted : public CWindow {
 public:
  ~CCounted() override { ++s_Destroyed; }
  static int s_Destroyed;
};
int CCounted::s_Destroyed = 0;

// The frame lookups are expected to stop at this class because it answers true here, where a plain
// CWindow in the same tree is passed over.
class CFrame : public CWindow {
 public:
  bool IsFrameWindow() override { return true; }
};

class RegistryTest : public gnx::testing::FormsTest {
 protected:
  // The counter is static and outlives a test, so it goes back to 0 each time.
  void SetUp() override {
    FormsTest::SetUp();
    CCounted::s_Destroyed = 0;
  }
  // A window of the toolkit's class bound to object, as creation binds it.
  HWND MakeBound(CWindow* object, const char16_t* name, DWORD style = WS_POPUP, HWND parent = 0) {
    // CreateWindowExW already sends messages to the window procedure before it returns the handle.
    // The object must therefore be announced beforehand, and withdrawn afterwards so that the next
    // window created does not pick it up.
    gnx::SetPendingWindow(object);
    const HWND hwnd = CreateWindowExW(0, gnx::testing::kProbeClass, name, style, 0, 0, 40, 30, parent, 0,
                                      gnx::GetInstanceHandle(), nullptr);
    gnx::ClearPendingWindow();
    wmtest::Names()[hwnd] = platform::ToUtf8(name);
    return hwnd;
  }
};

TEST_F(RegistryTest, TheFirstBindingWinsAndDeadHandlesAreNotFound) {
  CPtr<CWindow> first(new CWindow), second(new CWindow);
  const HWND hwnd = wmtest::Make(u"A", WS_POPUP, 0, 0, 10, 10);
  // The two maps are filled in opposite order, so each lookup below has a different right answer:
  // first from the handles map, second from the attached map.
  CWindow::AddToHandlesMap(hwnd, first);
  CWindow::AddToHandlesMap(hwnd, second);
  CWindow::AddToAttachedMap(hwnd, second);
  CWindow::AddToAttachedMap(hwnd, first);
  EXPECT_EQ(CWindow::FromHandle(hwnd), first.Get());
  EXPECT_EQ(CWindow::AttachedFromHandle(hwnd), second.Get());
  EXPECT_EQ(first->GetPtrCount(), 2) << "the map holds a counted reference";
  DestroyWindow(hwnd);  // the entries stay: nothing detached them
  // The entry is still in the map, so the null comes from the handle being dead.
  EXPECT_EQ(CWindow::FromHandle(hwnd), nullptr);
  EXPECT_EQ(CWindow::AttachedFromHandle(hwnd), nullptr);

  CWindow::AddToTopLevelWindows(first);
  CWindow::AddToTopLevelWindows(first);
  CWindow::AddToTopLevelWindows(nullptr);
  // The three references are the test's CPtr, the handles map's entry, which outlived the window,
  // and one for the list. The second add and the null add change nothing.
  EXPECT_EQ(first->GetPtrCount(), 3) << "in the list once";
  CWindow::DeleteFromTopLevelWindows(first);
  EXPECT_FALSE(CWindow::IsInTopLevelWindows(first));
}

TEST_F(RegistryTest, NothingIsFoundBeforeTheLibraryStarts) {
  FinalizeLibrary();
  const HWND hwnd = wmtest::Make(u"A", WS_POPUP, 0, 0, 10, 10);
  CPtr<CWindow> w(new CWindow);
  // With the library shut down both adds are ignored, which is why the count stays at 1, the
  // test's own CPtr.
  CWindow::AddToHandlesMap(hwnd, w);
  CWindow::AddToTopLevelWindows(w);
  EXPECT_EQ(CWindow::FromHandle(hwnd), nullptr);
  EXPECT_EQ(w->GetPtrCount(), 1);
  EXPECT_EQ(CWindow::GetHandle(nullptr), 0u);
  w = nullptr;
  InitializeLibrary();
}

TEST_F(RegistryTest, ClearingTheMapsFreesWhatOnlyTheyHeld) {
  const HWND a = wmtest::Make(u"A", WS_POPUP, 0, 0, 10, 10);
  const HWND b = wmtest::Make(u"B", WS_POPUP, 0, 0, 10, 10);
  CPtr<CCounted> kept(new CCounted);
  {
    // No CPtr in the test holds this object, so the registries' references alone keep it alive,
    // and clearing them must destroy it exactly once.
    auto* dropped = new CCounted;
    CWindow::AddToHandlesMap(a, dropped);
    CWindow::AddToTopLevelWindows(dropped);
    CWindow::SetMainWnd(dropped);
  }
  CWindow::AddToHandlesMap(b, kept);
  CWindow::ClearWindowMaps();
  EXPECT_EQ(CCounted::s_Destroyed, 1);
  EXPECT_EQ(kept->GetPtrCount(), 1);
  EXPECT_EQ(CWindow::GetMainWnd(), nullptr);
  EXPECT_TRUE(IsWindow(a)) << "an object freed by the registries leaves its window";
  kept = nullptr;
  InitializeLibrary();
}

TEST_F(RegistryTest, ACreatedWindowGoesWithItsObjectAnAttachedOneStays) {
  const HWND foreign = wmtest::Make(u"F", WS_POPUP, 0, 0, 10, 10);
  // Kept to compare with later: attaching puts the toolkit's procedure in its place, and the end
  // of the attached object must bring this one back.
  const WNDPROC recorder = reinterpret_cast<WNDPROC>(GetWindowLongW(foreign, GWL_WNDPROC));
  HWND made = 0;
  {
    CCounted own;  // on the stack: counted by nobody, destroyed at the brace
    made = MakeBound(&own, u"M");
    ASSERT_EQ(CWindow::FromHandle(made), &own);
    CCounted attached;
    ASSERT_TRUE(attached.Attach(foreign));
    EXPECT_FALSE(attached.Attach(foreign)) << "bound to that handle already";
    EXPECT_EQ(CWindow::AttachedFromHandle(foreign), &attached);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongW(foreign, GWL_WNDPROC)), &CWindow::WndProc);
  }
  EXPECT_FALSE(IsWindow(made));
  EXPECT_TRUE(IsWindow(foreign));
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongW(foreign, GWL_WNDPROC)), recorder);
  EXPECT_EQ(CWindow::FromHandle(foreign), nullptr);

  // Attaching another object moves the binding; a parent without object gets one.
  const HWND parent = wmtest::Make(u"P", WS_POPUP, 0, 0, 100, 100);
  const HWND child = wmtest::Make(u"C", WS_CHILD, 0, 0, 10, 10, parent, 0, u"Recorder", 7);
  CPtr<CWindow> one(new CWindow), two(new CWindow);
  ASSERT_TRUE(one->Attach(child));
  EXPECT_EQ(one->GetID(), 7);
  // Nobody gave the parent an object; attaching the child did.
  ASSERT_NE(CWindow::AttachedFromHandle(parent), nullptr);
  EXPECT_EQ(one->GetParent(), CWindow::FromHandle(parent));
  ASSERT_TRUE(two->Attach(child));
  EXPECT_EQ(one->GetHandle(), 0u);
  EXPECT_EQ(CWindow::FromHandle(child), two.Get());
}

// A window of the toolkit's procedure that gets a new object (attached itself, or as the
// parent of an attached child when no object is known for it) leaves what the object does
// not handle to the default processing, and keeps the toolkit's procedure afterwards.
TEST_F(RegistryTest, ANewObjectOnAWindowOfTheToolkitsProcedureFallsBackOnTheDefault) {
  CCounted own;
  const HWND made = MakeBound(&own, u"Made");
  const HWND child = wmtest::Make(u"C", WS_CHILD, 0, 0, 10, 10, made, 0, u"Recorder", 7);
  // After this the window has no object but keeps the toolkit's procedure. It also no longer goes
  // with own, so the test destroys it at the end.
  own.Detach();
  ASSERT_EQ(CWindow::FromHandle(made), nullptr);
  CPtr<CWindow> inner(new CWindow);
  ASSERT_TRUE(inner->Attach(child));
  CWindow* wrapper = CWindow::FromHandle(made);
  ASSERT_NE(wrapper, nullptr) << "the parent got an object";
  // The 4 is the length of "Made". CWindow::WndProc was already the window's procedure when the
  // wrapper was attached, so passing the message to that previous procedure would only lead back
  // to the wrapper.
  EXPECT_EQ(SendMessageW(made, WM_GETTEXTLENGTH, 0, 0), 4);
  inner->Detach();
  wrapper->Detach();
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongW(made, GWL_WNDPROC)), &CWindow::WndProc);
  CPtr<CWindow> again(new CWindow);
  ASSERT_TRUE(again->Attach(made));
  EXPECT_EQ(SendMessageW(made, WM_GETTEXTLENGTH, 0, 0), 4);
  again->Detach();
  DestroyWindow(made);
}

TEST_F(RegistryTest, DescendantsFramesAndMenus) {
  const HWND top = wmtest::Make(u"T", WS_POPUP, 0, 0, 100, 100);
  CPtr<CFrame> frame(new CFrame);
  frame->Attach(top);
  CPtr<CWindow> a(new CWindow), a1(new CWindow);
  const HWND ha = wmtest::Make(u"A", WS_CHILD, 0, 0, 50, 50, top);
  const HWND hb = wmtest::Make(u"B", WS_CHILD, 0, 0, 50, 50, top);
  const HWND ha1 = wmtest::Make(u"A1", WS_CHILD, 0, 0, 10, 10, ha);
  a->Attach(ha);
  a1->Attach(ha1);
  (void)hb;
  // Drops what creating and attaching the windows left in the trace, so the comparisons below see
  // the sent messages only.
  wmtest::TakeTrace();
  // The last two arguments select going deeper than the direct children and skipping windows
  // without an object. With both true, A and A1 are reached and B, which has no object, is left
  // out; with both false, B is reached and A1 is not.
  frame->SendMessageToDescendants(WM_USER + 5, 0, 0, true, true);
  EXPECT_EQ(wmtest::TakeTrace(), (std::vector<std::string>{"A USER+5", "A1 USER+5"}));
  frame->SendMessageToDescendants(WM_USER + 6, 0, 0, false, false);
  EXPECT_EQ(wmtest::TakeTrace(), (std::vector<std::string>{"A USER+6", "B USER+6"}));

  EXPECT_EQ(a1->GetParentFrame(), frame.Get());
  EXPECT_EQ(a1->GetTopLevelFrame(), frame.Get());
  CPtr<CWindow> loose(new CWindow);
  loose->SetParent(frame);
  EXPECT_EQ(loose->GetParent(), frame.Get());
  EXPECT_EQ(loose->GetParentFrame(), nullptr) << "no handle, no frame";
  EXPECT_EQ(CWindow::GetTopLevelParent(ha1), top);

  a->SetMenu(42);
  EXPECT_EQ(a->GetMenu(), 42u);
  // A1 has an object but no menu of its own, and its parent's 42 is not handed down.
  EXPECT_EQ(gnx::CeGetMenu(ha1), 0u);
  EXPECT_FALSE(gnx::CeSetMenu(hb, 3)) << "no object is bound to it";
  int value = 9;
  a->SetClientData(&value);
  // Null does not clear the stored pointer; the earlier one stays.
  a->SetClientData(nullptr);
  EXPECT_EQ(a->GetClientData(), &value);
}

TEST_F(RegistryTest, MessageBoxWithoutCaption) {
  platform::ClearRecentMessageBoxes();
  EXPECT_EQ(CWindow::MsgBox(u"Text", nullptr, 0, MB_OK), IDOK);
  ASSERT_EQ(platform::RecentMessageBoxes().size(), 1u);
  EXPECT_EQ(platform::RecentMessageBoxes()[0].caption, u"");
  EXPECT_EQ(platform::RecentMessageBoxes()[0].text, u"Text");
}

TEST_F(RegistryTest, HotImagesAreLargerWithAShadow) {
  EXPECT_EQ(CWindow::CreateHotImages(0), 0u);
  // One 4 x 4 image: a red 2 x 2 square at (1, 1), the rest masked out.
  const HIMAGELIST list = ImageList_Create(4, 4, ILC_MASK | ILC_COLOR32, 1, 0);
  const HDC dc = CreateCompatibleDC(0);
  const HBITMAP bitmap = CreateCompatibleBitmap(0, 4, 4);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) SetPixel(dc, x, y, (x == 1 || x == 2) && (y == 1 || y == 2) ? 0x0000FF : 0x00FF00);
  // A bitmap must not be selected into a device context while an image list takes it in.
  SelectObject(dc, old);
  ImageList_AddMasked(list, bitmap, 0x00FF00);
  // Added twice so that the count and the drawing of image 1 show that images after the first are
  // converted too.
  ImageList_AddMasked(list, bitmap, 0x00FF00);

  const HIMAGELIST hot = CWindow::CreateHotImages(list);
  ASSERT_NE(hot, 0u);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(hot, &cx, &cy);
  EXPECT_EQ(cx, 6);
  EXPECT_EQ(cy, 6);
  EXPECT_EQ(ImageList_GetImageCount(hot), 2);
  const HBITMAP canvas = CreateCompatibleBitmap(0, 6, 6);
  old = SelectObject(dc, canvas);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) SetPixel(dc, x, y, 0xFF0000);
  ImageList_Draw(hot, 1, dc, 0, 0, ILD_TRANSPARENT);
  struct Case {
    int x, y;
    COLORREF colour;
  };
  // Colours are written blue, green, red, so 0x0000FF is red and 0xFF0000 the blue canvas. The
  // square at 1 to 2 moves by one to 2 to 3 in the 6 x 6 image, and the grey shadow shows at (4,
  // 4) and (5, 5). Blue at (3, 4) and (5, 2) shows that the shadow does not surround the square.
  const Case cases[] = {{2, 2, 0x0000FF}, {3, 3, 0x0000FF}, {4, 4, 0x7F7F7F}, {5, 5, 0x7F7F7F},
                        {0, 0, 0xFF0000}, {1, 1, 0xFF0000}, {3, 4, 0xFF0000}, {5, 2, 0xFF0000}};
  for (const Case& c : cases) EXPECT_EQ(GetPixel(dc, c.x, c.y), c.colour) << c.x << "," << c.y;
  // The canvas has to leave the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ImageList_Destroy(hot);
  ImageList_Destroy(list);
}

}  // namespace
