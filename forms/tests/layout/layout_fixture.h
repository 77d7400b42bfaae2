// Test support for window layouts (their maps are built with gnxforms/layout_map.h): an
// owner window that makes its child controls when it is created (before the window
// core reads its map, as the program's windows do) and may answer size queries for them.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxforms/layout_map.h"
#include "gnxforms/win_layout.h"
#include "gnxforms/window.h"
#include "gnxgraphics/rect.h"
#include "platform/common_controls.h"

namespace gnx::testing {

class CLayoutOwner : public CWindow {
 public:
  const TWinrect* GetLayoutMap() override { return m_Map.empty() ? nullptr : m_Map.data(); }
  bool GetSizeInfo(TSizeinfo& info, int32_t id) override {
    const auto it = m_Minimums.find(id);
    if (it == m_Minimums.end()) return false;
    info.m_Minimum = it->second;
    return true;
  }
  // The answer given to notifications, when not 0.
  bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (m_NotifyAnswer == 0) return CWindow::OnNotify(wParam, lParam, result);
    m_Notified = reinterpret_cast<const NMHDR*>(lParam)->code;
    *result = m_NotifyAnswer;
    return true;
  }
  LRESULT OnCreate(LPARAM createStruct) {
    if (m_MakeChildren) m_MakeChildren(GetHandle());
    return CWindow::OnCreate(createStruct);
  }
  // Lets go of what the test gave it, so that nothing outlives the test on the heap.
  void Forget() {
    std::vector<TWinrect>().swap(m_Map);
    std::map<int32_t, TSize>().swap(m_Minimums);
    m_MakeChildren = nullptr;
  }
  GNX_DECLARE_MESSAGE_MAP()

  std::vector<TWinrect> m_Map;
  std::map<int32_t, TSize> m_Minimums;  // the limits the owner gives for its controls
  std::function<void(HWND)> m_MakeChildren;
  LRESULT m_NotifyAnswer = 0;
  UINT m_Notified = 0;
};

// A recording child control ("Recorder") with the id, named by its text.
HWND MakeControl(HWND parent, const char16_t* name, int id);
// "minX,minY,maxX,maxY".
std::string Show(const TLongRect& r);
// A control's rectangle in its parent's client coordinates.
TLongRect PlaceOf(HWND child);
// Sizes the window so that its client area has the size.
void FitClient(HWND hwnd, int width, int height);

// Owners made by MakeOwner are destroyed after the test, their test data let go first.
class LayoutTest : public FormsTest {
 protected:
  void TearDown() override;
  // A shown pop-up at (10, 20) with the client size, the map and the children.
  CLayoutOwner* MakeOwner(std::vector<TWinrect> map, int width, int height,
                          std::function<void(HWND)> children = nullptr);
  // Destroys the last owner made.
  void DropLastOwner();
  std::vector<CPtr<CLayoutOwner>> m_Owners;
};

}  // namespace gnx::testing
