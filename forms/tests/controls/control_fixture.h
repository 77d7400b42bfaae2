// The window library's fixture with the common controls initialised and a plain
// top-level window, 300 x 300 at the screen's corner, to be the parent of the control
// under test; it is destroyed with everything in it.
#pragma once

#include "forms_fixture.h"
#include "gnxforms/window.h"
#include "gnxgraphics/rect.h"
#include "platform/common_controls.h"

namespace ctltest {

class ControlTest : public gnx::testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    InitCommonControls();
    m_Parent = new gnx::CWindow;
    const gnx::CRect top(0, 0, 300, 300);
    ASSERT_TRUE(m_Parent->Create(u"Top", &top, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  }
  void TearDown() override {
    if (m_Parent) m_Parent->DestroyWindow();
    m_Parent = nullptr;
    FormsTest::TearDown();
  }
  gnx::CPtr<gnx::CWindow> m_Parent;
};

}  // namespace ctltest
