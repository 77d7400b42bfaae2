// Owner-drawn lists' ordering and deletion requests reflected to their control, and the
// window region kept by the platform.
#include <gtest/gtest.h>

#include "forms_fixture.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/region.h"
#include "platform/controls.h"
#include "platform/gdi/region.h"
#include "platform/window_messages.h"

namespace {

using gnx::CPtr;
using gnx::CWindow;

// Drives an owner window with WM_COMPAREITEM and WM_DELETEITEM and checks that the control named
// in the record answers, then sets, reads back and removes a window region. A request enters
// through COwner's map, runs the core's handler and reaches the control as a reflected message,
// which COwnList's map picks up. The list's delete handler raises g_Deleted and the test reads it,
// so the test sets it to 0 before the first request.
int g_Deleted = 0;

// A list that orders and forgets its own items through its reflected entries.
class COwnList : public CWindow {
 public:
  // The keys are compared as unsigned numbers and 0 is not among the answers, so equal keys give
  // 1. Keys 1 and 2 give -1, keys 9 and 2 give 1.
  LRESULT OnOwnCompare(WPARAM, LPARAM item) {
    const auto* record = reinterpret_cast<const COMPAREITEMSTRUCT*>(item);
    return record->itemData1 < record->itemData2 ? -1 : 1;
  }
  void OnOwnDelete(WPARAM, LPARAM) { ++g_Deleted; }
  GNX_DECLARE_MESSAGE_MAP()
};

GNX_BEGIN_MESSAGE_MAP(COwnList, CWindow)
  GNX_ON_MESSAGE(gnx::kReflectBase + WM_COMPAREITEM, gnx::kSigResultWL2, OnOwnCompare)
  GNX_ON_MESSAGE(gnx::kReflectBase + WM_DELETEITEM, gnx::kSigItem, OnOwnDelete)
GNX_END_MESSAGE_MAP()

// A parent whose map sends the two requests to the window core's handlers.
class COwner : public CWindow {
 public:
  GNX_DECLARE_MESSAGE_MAP()
};

GNX_BEGIN_MESSAGE_MAP(COwner, CWindow)
  GNX_ON_MESSAGE(WM_COMPAREITEM, gnx::kSigResultWL2, OnCompareItem)
  GNX_ON_MESSAGE(WM_DELETEITEM, gnx::kSigItem, OnDeleteItem)
GNX_END_MESSAGE_MAP()

class OwnerItemsTest : public gnx::testing::FormsTest {};

TEST_F(OwnerItemsTest, CompareAndDeleteRequestsGoToTheNamedControl) {
  g_Deleted = 0;
  CPtr<COwner> owner(new COwner);
  const gnx::CRect rect(0, 0, 100, 100), inner(5, 5, 60, 60);
  ASSERT_TRUE(owner->Create(u"Owner", &rect, static_cast<HWND>(0), -1, gnx::kPopupWindow, gnx::kNoBorder));
  CPtr<COwnList> list(new COwnList);
  ASSERT_TRUE(list->Create(u"List", &inner, owner.Get(), 4, gnx::kChildWindow, gnx::kNoBorder));
  CPtr<CWindow> plain(new CWindow);
  ASSERT_TRUE(plain->Create(u"Plain", &inner, owner.Get(), 5, gnx::kChildWindow, gnx::kNoBorder));

  struct Case {
    HWND item;
    ULONG_PTR first, second;
    LRESULT expected;
  };
  const Case cases[] = {
      {list->GetHandle(), 1, 2, -1},
      {list->GetHandle(), 9, 2, 1},
      {plain->GetHandle(), 1, 2, 0},  // no reflected entry: the default processing's 0
      {0, 1, 2, 0},
  };
  for (const Case& c : cases) {
    // Id 4 stays in the record and in wParam even where the handle is the plain window's, whose id
    // is 5. A lookup by id would find the list and answer -1 for that row instead of 0.
    COMPAREITEMSTRUCT record{ODT_LISTBOX, 4, c.item, 0, c.first, 1, c.second, 0};
    EXPECT_EQ(owner->SendMessageW(WM_COMPAREITEM, 4, reinterpret_cast<LPARAM>(&record)), c.expected)
        << c.first << " " << c.second;
  }

  DELETEITEMSTRUCT gone{ODT_LISTBOX, 4, 0, list->GetHandle(), 0};
  owner->SendMessageW(WM_DELETEITEM, 4, reinterpret_cast<LPARAM>(&gone));
  // CtlID is still 4 here, so the count stays at 1 only if the handle, not the id, picks the
  // control.
  gone.hwndItem = plain->GetHandle();
  owner->SendMessageW(WM_DELETEITEM, 5, reinterpret_cast<LPARAM>(&gone));
  EXPECT_EQ(g_Deleted, 1);
  owner->DestroyWindow();
}

TEST_F(OwnerItemsTest, TheWindowRegionIsThePlatformsCopy) {
  CPtr<CWindow> window(new CWindow);
  const gnx::CRect rect(0, 0, 100, 100);
  ASSERT_TRUE(window->Create(u"W", &rect, static_cast<HWND>(0), -1, gnx::kPopupWindow, gnx::kNoBorder));
  CPtr<gnx::CRegion> shape(new gnx::CRegion), read(new gnx::CRegion);
  // The four numbers are edges, not origin and size: the box read back has its bottom at 20, where
  // a height of 20 would put it at 30.
  shape->Create(10, 10, 30, 20, nullptr);
  read->Create(0, 0, 1, 1, nullptr);
  EXPECT_EQ(window->GetWindowRegion(read), ERROR) << "none yet";
  EXPECT_TRUE(window->SetWindowRegion(shape, true));
  EXPECT_EQ(window->GetWindowRegion(read), SIMPLEREGION);
  RECT box{};
  GetRgnBox(read->GetHandle(), &box);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.bottom, 20);
  EXPECT_TRUE(window->SetWindowRegion(nullptr, false)) << "null removes it";
  EXPECT_EQ(window->GetWindowRegion(read), ERROR);
  EXPECT_EQ(window->GetWindowRegion(nullptr), ERROR);
  window->DestroyWindow();
}

}  // namespace
