/*
 * Builds, measures and tears down the windows that layout tests run on. MakeOwner gives an owner
 * its map and child maker, creates it, fits its client area and keeps it in m_Owners;
 * DropLastOwner undoes this from the back of that list, and TearDown repeats it until the list is
 * empty.
 */
#include "layout/layout_fixture.h"

#include "platform/testing/window_recorder.h"
#include "platform/window_position.h"

namespace gnx::testing {

GNX_BEGIN_MESSAGE_MAP(CLayoutOwner, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
GNX_END_MESSAGE_MAP()

HWND MakeControl(HWND parent, const char16_t* name, int id) {
  return wmtest::Make(name, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, 0, u"Recorder", id);
}

std::string Show(const TLongRect& r) {
  return std::to_string(r.MinX) + "," + std::to_string(r.MinY) + "," + std::to_string(r.MaxX) + "," +
         std::to_string(r.MaxY);
}

TLongRect PlaceOf(HWND child) {
  RECT w{};
  GetWindowRect(child, &w);
  POINT corners[2] = {{w.left, w.top}, {w.right, w.bottom}};
  // Both corners go from screen to parent client coordinates in one call.
  MapWindowPoints(0, GetParent(child), corners, 2);
  return TLongRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
}

void FitClient(HWND hwnd, int width, int height) {
  RECT w{}, c{};
  GetWindowRect(hwnd, &w);
  GetClientRect(hwnd, &c);
  // The frame is the window size less the client size. A client rectangle starts at 0, so its
  // right and bottom are its size.
  SetWindowPos(hwnd, 0, 0, 0, width + (w.right - w.left) - c.right, height + (w.bottom - w.top) - c.bottom,
               SWP_NOMOVE | SWP_NOZORDER);
}

void LayoutTest::TearDown() {
  while (!m_Owners.empty()) DropLastOwner();
  FormsTest::TearDown();
}

CLayoutOwner* LayoutTest::MakeOwner(std::vector<TWinrect> map, int width, int height,
                                    std::function<void(HWND)> children) {
  CPtr<CLayoutOwner> owner(new CLayoutOwner);
  // Map and child maker must be set before Create, whose WM_CREATE already uses them.
  owner->m_Map = std::move(map);
  owner->m_MakeChildren = std::move(children);
  const CRect place(10, 20, 10 + width, 20 + height);
  EXPECT_TRUE(owner->Create(u"Owner", &place, HWND{0}, -1, kPopupWindow, kNoBorder));
  // The pop-up's frame is kept out of the client size the case asks for.
  FitClient(owner->GetHandle(), width, height);
  ShowWindow(owner->GetHandle(), SW_SHOW);
  m_Owners.push_back(owner);
  return owner.Get();
}

void LayoutTest::DropLastOwner() {
  m_Owners.back()->Forget();
  m_Owners.back()->DestroyWindow();
  m_Owners.pop_back();
}

}  // namespace gnx::testing
