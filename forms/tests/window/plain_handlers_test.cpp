// The plain default handlers: each runs the window's default processing once and
// answers as its kind says. Every handler sits in a map with the signature code its
// kind of message uses, so a handler typed for another code would not compile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxgraphics/rect.h"

namespace {

using gnx::CPtr;
using gnx::CWindow;

// Runs the window core's default handlers one by one through a message map and checks both the
// call they pass on and the answer that comes back. CPlain gives each handler a number from WM_APP
// upwards, and the test sends those numbers in turn to a platform window that a CPlain is attached
// to. A message goes from the toolkit's procedure to the handler, and from there to the window's
// previous procedure, where a recording function notes it and supplies the answer. The map and the
// test's table are tied together by position alone, so they must keep the same order.
class CPlain : public CWindow {
 public:
  // The window's bool handler for non-client creation, in an entry of the 32-bit code
  // its message uses.
  LRESULT NcCreate(LPARAM createStruct) { return OnNcCreate(createStruct) ? 1 : 0; }
  GNX_DECLARE_MESSAGE_MAP()
};

// The offset from WM_APP is the row number in the test's table, so an entry added or moved here
// needs the same change there. Numbers in the WM_APP range are not sent by the platform itself, so
// a handler runs only when the test asks for it, whatever its real message would be.
GNX_BEGIN_MESSAGE_MAP(CPlain, CWindow)
  GNX_ON_MESSAGE(WM_APP + 0, gnx::kSigSettingChange, OnActivateApp)
  GNX_ON_MESSAGE(WM_APP + 1, gnx::kSigVoid, OnChildActivate)
  GNX_ON_MESSAGE(WM_APP + 2, gnx::kSigTimer, OnEnable)
  GNX_ON_MESSAGE(WM_APP + 3, gnx::kSigTimer, OnEndSession)
  GNX_ON_MESSAGE(WM_APP + 4, gnx::kSigTimer, OnIconEraseBkgnd)
  GNX_ON_MESSAGE(WM_APP + 5, gnx::kSigSettingChange, OnMenuSelect)
  GNX_ON_MESSAGE(WM_APP + 6, gnx::kSigSettingChange, OnTCard)
  GNX_ON_MESSAGE(WM_APP + 7, gnx::kSigVoidL, OnWindowPosChanging)
  GNX_ON_MESSAGE(WM_APP + 8, gnx::kSigVoidL, OnWindowPosChanged)
  GNX_ON_MESSAGE(WM_APP + 9, gnx::kSigFocus, OnPaletteIsChanging)
  GNX_ON_MESSAGE(WM_APP + 10, gnx::kSigMouse, OnNcLButtonDblClk)
  GNX_ON_MESSAGE(WM_APP + 11, gnx::kSigMouse, OnNcLButtonDown)
  GNX_ON_MESSAGE(WM_APP + 12, gnx::kSigMouse, OnNcLButtonUp)
  GNX_ON_MESSAGE(WM_APP + 13, gnx::kSigMouse, OnNcMButtonDblClk)
  GNX_ON_MESSAGE(WM_APP + 14, gnx::kSigMouse, OnNcMButtonDown)
  GNX_ON_MESSAGE(WM_APP + 15, gnx::kSigMouse, OnNcMButtonUp)
  GNX_ON_MESSAGE(WM_APP + 16, gnx::kSigMouse, OnNcMouseMove)
  GNX_ON_MESSAGE(WM_APP + 17, gnx::kSigVoid, OnNcPaint)
  GNX_ON_MESSAGE(WM_APP + 18, gnx::kSigMouse, OnNcRButtonDblClk)
  GNX_ON_MESSAGE(WM_APP + 19, gnx::kSigMouse, OnNcRButtonDown)
  GNX_ON_MESSAGE(WM_APP + 20, gnx::kSigMouse, OnNcRButtonUp)
  GNX_ON_MESSAGE(WM_APP + 21, gnx::kSigKey, OnSysChar)
  GNX_ON_MESSAGE(WM_APP + 22, gnx::kSigKey, OnSysDeadChar)
  GNX_ON_MESSAGE(WM_APP + 23, gnx::kSigKey, OnSysKeyUp)
  GNX_ON_MESSAGE(WM_APP + 24, gnx::kSigTimer, OnCompacting)
  GNX_ON_MESSAGE(WM_APP + 25, gnx::kSigVoid, OnFontChange)
  GNX_ON_MESSAGE(WM_APP + 26, gnx::kSigFocus, OnPaletteChanged)
  GNX_ON_MESSAGE(WM_APP + 27, gnx::kSigSettingChange, OnSpoolerStatus)
  GNX_ON_MESSAGE(WM_APP + 28, gnx::kSigVoid, OnTimeChange)
  GNX_ON_MESSAGE(WM_APP + 29, gnx::kSigKey, OnDeadChar)
  GNX_ON_MESSAGE(WM_APP + 30, gnx::kSigMouse, OnMButtonDblClk)
  GNX_ON_MESSAGE(WM_APP + 31, gnx::kSigMouse, OnMButtonDown)
  GNX_ON_MESSAGE(WM_APP + 32, gnx::kSigMouse, OnMButtonUp)
  GNX_ON_MESSAGE(WM_APP + 33, gnx::kSigMouse, OnMouseHover)
  GNX_ON_MESSAGE(WM_APP + 34, gnx::kSigMenu, OnInitMenu)
  GNX_ON_MESSAGE(WM_APP + 35, gnx::kSigInitMenuPopup, OnInitMenuPopup)
  GNX_ON_MESSAGE(WM_APP + 36, gnx::kSigSettingChange, OnAskCbFormatName)
  GNX_ON_MESSAGE(WM_APP + 37, gnx::kSigSettingChange, OnChangeCbChain)
  GNX_ON_MESSAGE(WM_APP + 38, gnx::kSigVoid, OnDestroyClipboard)
  GNX_ON_MESSAGE(WM_APP + 39, gnx::kSigVoid, OnDrawClipboard)
  GNX_ON_MESSAGE(WM_APP + 40, gnx::kSigSettingChange, OnHScrollClipboard)
  GNX_ON_MESSAGE(WM_APP + 41, gnx::kSigSettingChange, OnPaintClipboard)
  GNX_ON_MESSAGE(WM_APP + 42, gnx::kSigVoid, OnRenderAllFormats)
  GNX_ON_MESSAGE(WM_APP + 43, gnx::kSigTimer, OnRenderFormat)
  GNX_ON_MESSAGE(WM_APP + 44, gnx::kSigSettingChange, OnSizeClipboard)
  GNX_ON_MESSAGE(WM_APP + 45, gnx::kSigSettingChange, OnVScrollClipboard)
  GNX_ON_MESSAGE(WM_APP + 46, gnx::kSigMdiActivate, OnMDIActivate)
  GNX_ON_MESSAGE(WM_APP + 47, gnx::kSigTimer, OnEnterMenuLoop)
  GNX_ON_MESSAGE(WM_APP + 48, gnx::kSigSettingChange, OnStyleChanged)
  GNX_ON_MESSAGE(WM_APP + 49, gnx::kSigSettingChange, OnStyleChanging)
  GNX_ON_MESSAGE(WM_APP + 50, gnx::kSigRect, OnSizing)
  GNX_ON_MESSAGE(WM_APP + 51, gnx::kSigRect, OnMoving)
  GNX_ON_MESSAGE(WM_APP + 52, gnx::kSigVoidLoHi, OnChangeUIState)
  GNX_ON_MESSAGE(WM_APP + 53, gnx::kSigVoidLoHi, OnUpdateUIState)
  GNX_ON_MESSAGE(WM_APP + 54, gnx::kSigResultWL2, OnCopyData)
  GNX_ON_MESSAGE(WM_APP + 55, gnx::kSigResultWL2, OnMenuChar)
  GNX_ON_MESSAGE(WM_APP + 56, gnx::kSigResult, OnQueryDragIcon)
  GNX_ON_MESSAGE(WM_APP + 57, gnx::kSigPointX, OnNcHitTest)
  GNX_ON_MESSAGE(WM_APP + 58, gnx::kSigResultWL2, OnMouseActivate)
  GNX_ON_MESSAGE(WM_APP + 59, gnx::kSigResultWL2, OnRegisteredMouseWheel)
  GNX_ON_MESSAGE(WM_APP + 60, gnx::kSigResult, OnQueryUIState)
  GNX_ON_MESSAGE(WM_APP + 61, gnx::kSigBool, OnQueryEndSession)
  GNX_ON_MESSAGE(WM_APP + 62, gnx::kSigBool, OnQueryNewPalette)
  GNX_ON_MESSAGE(WM_APP + 63, gnx::kSigBool, OnQueryOpen)
  GNX_ON_MESSAGE(WM_APP + 64, gnx::kSigBoolW, OnNcActivate)
  GNX_ON_MESSAGE(WM_APP + 65, gnx::kSigBoolWord, OnDeviceChange)
  GNX_ON_MESSAGE(WM_APP + 66, gnx::kSigCreate, NcCreate)
GNX_END_MESSAGE_MAP()

// What the window procedure answers for a handler: the preset 1 (nothing returned), the
// default processing's value, whether that value is not 0, or 1 (rectangle handlers).
enum TKind { kNone, kValue, kBool, kItemResult };

class PlainHandlersTest : public gnx::testing::FormsTest {};

// Two answers are needed to tell the kinds apart. With 42, a value handler gives 42 while a bool
// handler gives 1, the same as the preset. With 0, the bool handler drops to 0 while the preset
// stays 1.
TEST_F(PlainHandlersTest, EachRunsTheDefaultProcessingOnceAndAnswersByItsKind) {
  // The name serves the failure text only; the row's position decides which handler runs.
  struct Case {
    const char* handler;
    TKind kind;
  };
  // Row i is sent as WM_APP + i: OnSizing is row 50 and so must be entry WM_APP + 50 in the map.
  // The last row, 66, reaches OnNcCreate by way of CPlain's NcCreate, which turns the bool into 1
  // or 0.
  const Case cases[] = {
    {"OnActivateApp", kNone},
    {"OnChildActivate", kNone},
    {"OnEnable", kNone},
    {"OnEndSession", kNone},
    {"OnIconEraseBkgnd", kNone},
    {"OnMenuSelect", kNone},
    {"OnTCard", kNone},
    {"OnWindowPosChanging", kNone},
    {"OnWindowPosChanged", kNone},
    {"OnPaletteIsChanging", kNone},
    {"OnNcLButtonDblClk", kNone},
    {"OnNcLButtonDown", kNone},
    {"OnNcLButtonUp", kNone},
    {"OnNcMButtonDblClk", kNone},
    {"OnNcMButtonDown", kNone},
    {"OnNcMButtonUp", kNone},
    {"OnNcMouseMove", kNone},
    {"OnNcPaint", kNone},
    {"OnNcRButtonDblClk", kNone},
    {"OnNcRButtonDown", kNone},
    {"OnNcRButtonUp", kNone},
    {"OnSysChar", kNone},
    {"OnSysDeadChar", kNone},
    {"OnSysKeyUp", kNone},
    {"OnCompacting", kNone},
    {"OnFontChange", kNone},
    {"OnPaletteChanged", kNone},
    {"OnSpoolerStatus", kNone},
    {"OnTimeChange", kNone},
    {"OnDeadChar", kNone},
    {"OnMButtonDblClk", kNone},
    {"OnMButtonDown", kNone},
    {"OnMButtonUp", kNone},
    {"OnMouseHover", kNone},
    {"OnInitMenu", kNone},
    {"OnInitMenuPopup", kNone},
    {"OnAskCbFormatName", kNone},
    {"OnChangeCbChain", kNone},
    {"OnDestroyClipboard", kNone},
    {"OnDrawClipboard", kNone},
    {"OnHScrollClipboard", kNone},
    {"OnPaintClipboard", kNone},
    {"OnRenderAllFormats", kNone},
    {"OnRenderFormat", kNone},
    {"OnSizeClipboard", kNone},
    {"OnVScrollClipboard", kNone},
    {"OnMDIActivate", kNone},
    {"OnEnterMenuLoop", kNone},
    {"OnStyleChanged", kNone},
    {"OnStyleChanging", kNone},
    {"OnSizing", kItemResult},
    {"OnMoving", kItemResult},
    {"OnChangeUIState", kNone},
    {"OnUpdateUIState", kNone},
    {"OnCopyData", kValue},
    {"OnMenuChar", kValue},
    {"OnQueryDragIcon", kValue},
    {"OnNcHitTest", kValue},
    {"OnMouseActivate", kValue},
    {"OnRegisteredMouseWheel", kValue},
    {"OnQueryUIState", kValue},
    {"OnQueryEndSession", kBool},
    {"OnQueryNewPalette", kBool},
    {"OnQueryOpen", kBool},
    {"OnNcActivate", kBool},
    {"OnDeviceChange", kBool},
    {"OnNcCreate", kBool},
  };
  const HWND hwnd = wmtest::Make(u"R", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  CPtr<CPlain> window(new CPlain);
  ASSERT_TRUE(window->Attach(hwnd));
  // The previous procedure (the default processing here) records what reaches it and
  // answers `answer`.
  std::vector<UINT> reached;
  // The recording function captures this by reference, so a new value set in the loop below takes
  // effect without installing the function again.
  LRESULT answer = 0;
  wmtest::Behaviours()["R"] = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    // Messages below WM_APP, such as those for painting or activation, are left to their usual
    // course and stay out of the record; otherwise they could break the exact comparison below.
    if (message < WM_APP) return false;
    reached.push_back(message);
    *result = answer;
    return true;
  };
  // Its address is the lParam of every message sent below. The rectangle handlers need a real RECT
  // there.
  RECT rect{1, 2, 3, 4};
  for (const LRESULT given : {LRESULT{0}, LRESULT{42}}) {
    answer = given;
    for (UINT i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      // Emptied before each send, so the record holds what this one message caused and nothing
      // from the row before.
      reached.clear();
      const LRESULT got = SendMessageW(hwnd, WM_APP + i, 0, reinterpret_cast<LPARAM>(&rect));
      // Comparing with a one-element list catches a handler that skips the default processing, one
      // that runs it twice, and one that passes on a different message number.
      EXPECT_EQ(reached, std::vector<UINT>{WM_APP + i}) << c.handler << ": default processing once";
      // Rows of kind kNone and kItemResult both end at the final 1, whatever the default
      // processing said. For a given 42 the results are 42 for kValue and 1 for the rest; for 0
      // they are 0 for kValue and kBool and 1 for the other two.
      const LRESULT expected = c.kind == kValue ? given : c.kind == kBool ? (given != 0 ? 1 : 0) : 1;
      EXPECT_EQ(got, expected) << c.handler << " with " << given;
    }
  }
  // The function refers to this test's locals, so it has to be gone before they are. Removing it
  // first also keeps it out of the messages that destroying the window sends.
  wmtest::Behaviours().clear();
  // The test made this window itself, so the object lets go of it first and the test then destroys
  // it.
  window->Detach();
  DestroyWindow(hwnd);
}

}  // namespace
