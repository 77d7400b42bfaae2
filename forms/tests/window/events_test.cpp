// Window events: attaching, the dispatch rules and order, re-entrant handlers, and the
// window's handlers that fire them before default processing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxforms/event_source.h"
#include "gnxgraphics/point.h"

namespace {

using gnx::CEventSource;
using gnx::CPoint;
using gnx::CPtr;
using gnx::CWindow;
using gnx::CWindowEventEx;

// One log is shared by the handlers and the window class below, so a single comparison proves both
// which calls came and in what order. It is static and outlives a test, which is why SetUp clears
// it.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// A handler whose answer is fixed at construction: the test decides what the dispatcher gets back
// and reads from the log who was asked.
class CHandler : public CWindowEventEx {
 public:
  CHandler(std::string name, bool answer) : m_Name(std::move(name)), m_Answer(answer) {}
  // The entry is written before m_Then runs, so the call is on record even when the hook detaches
  // handlers or frees the window. The answer is read afterwards, so the hook must not destroy this
  // handler.
  bool Note(const std::string& what) {
    Log().push_back(m_Name + " " + what);
    if (m_Then) m_Then();
    return m_Answer;
  }
  bool OnMouseDown(CWindow*, uint32_t flags, CPoint& p) override {
    return Note("down " + std::to_string(flags) + " " + std::to_string(p.GetX()) + "," + std::to_string(p.GetY()));
  }
  bool OnMouseWheel(CWindow*, uint32_t, int16_t delta, CPoint&) override { return Note("wheel " + std::to_string(delta)); }
  bool OnShowWindow(CWindow*, bool shown, uint32_t status) override {
    return Note("show " + std::to_string(shown) + " " + std::to_string(status));
  }
  bool OnCreate(CWindow*) override { return Note("create"); }
  // This event has no result, so the answer from Note is dropped and a handler cannot refuse the
  // close here.
  void OnClose(CWindow*) override { Note("close"); }
  bool OnSetFocus(CWindow* old) override { return Note("setfocus " + std::to_string(old != nullptr)); }
  std::string m_Name;
  bool m_Answer;
  std::function<void()> m_Then;
};

// Logs the number of the method reached, not the operation code, so the test sees where a code was
// routed: -101 arrives as 1 and 1026 as 3.
class CGridHandler : public gnx::CGridEvent {
 public:
  CGridHandler(std::string name, bool answer) : m_Name(std::move(name)), m_Answer(answer) {}
  bool Note(int op) {
    Log().push_back(m_Name + " " + std::to_string(op));
    return m_Answer;
  }
  bool OnGridEvent1(CWindow*, void*) override { return Note(1); }
  bool OnGridEvent3(CWindow*, void*) override { return Note(3); }
  std::string m_Name;
  bool m_Answer;
};

class EventsTest : public gnx::testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    Log().clear();
  }
};

TEST_F(EventsTest, RulesAndOrder) {
  struct Case {
    std::vector<bool> answers;  // in attach order
    bool any, all;
    std::vector<std::string> any_calls, all_calls;
  };
  // Handlers are asked from the last attached to the first. Mouse down asks them all and is true
  // if one said true; create stops at the first false. With answers true, false, true, h2 agrees
  // and h1 refuses, so create never reaches h0, while mouse down calls all three and still gives
  // true. With no handlers the results are false and true.
  const Case cases[] = {
      {{}, false, true, {}, {}},
      {{true, true}, true, true, {"h1 down 3 4,5", "h0 down 3 4,5"}, {"h1 create", "h0 create"}},
      {{false, false}, false, false, {"h1 down 3 4,5", "h0 down 3 4,5"}, {"h1 create"}},
      {{true, false, true}, true, false, {"h2 down 3 4,5", "h1 down 3 4,5", "h0 down 3 4,5"}, {"h2 create", "h1 create"}},
  };
  for (const Case& c : cases) {
    CEventSource source;
    std::vector<std::unique_ptr<CHandler>> handlers;
    for (size_t i = 0; i < c.answers.size(); ++i) {
      // The source is given raw pointers, so the handlers are allocated one by one; their
      // addresses stay the same when the vector grows.
      handlers.push_back(std::make_unique<CHandler>("h" + std::to_string(i), c.answers[i]));
      source.AttachEvent(handlers.back().get());
    }
    CPoint p(4, 5);
    Log().clear();
    EXPECT_EQ(CWindowEventEx::DoMouseDown(source.GetEvents(), nullptr, 3, p), c.any);
    EXPECT_EQ(Log(), c.any_calls);
    Log().clear();
    EXPECT_EQ(CWindowEventEx::DoCreate(source.GetEvents(), nullptr), c.all);
    EXPECT_EQ(Log(), c.all_calls);
  }
  // The argument conversions: the show flag's low byte, the wheel's sign.
  CEventSource source;
  CHandler h("h", false);
  source.AttachEvent(&h);
  CPoint p;
  Log().clear();
  // 0x100 is not zero, but its low byte is, so the handler must see false and log 0; the status 7
  // passes through unchanged.
  CWindowEventEx::DoShowWindow(source.GetEvents(), nullptr, 0x100, 7);
  // 0xFF88 is 65416 unsigned; read as a signed 16-bit value it is 65416 - 65536 = -120, one notch
  // backwards.
  CWindowEventEx::DoMouseWheel(source.GetEvents(), nullptr, 0, 0xFF88, p);
  EXPECT_EQ(Log(), (std::vector<std::string>{"h show 0 7", "h wheel -120"}));
}

TEST_F(EventsTest, GridOperationsChooseTheirRule) {
  CEventSource source;
  CGridHandler first("g0", true), last("g1", true);
  source.AttachEvent(&first);
  source.AttachEvent(&last);
  EXPECT_TRUE(gnx::CGridEvent::DoGridEvent(source.GetEvents(), nullptr, -101, nullptr));
  EXPECT_EQ(Log(), (std::vector<std::string>{"g1 1", "g0 1"})) << "any: all called";
  Log().clear();
  EXPECT_TRUE(gnx::CGridEvent::DoGridEvent(source.GetEvents(), nullptr, 1026, nullptr));
  EXPECT_EQ(Log(), std::vector<std::string>{"g1 3"}) << "first: stops at the first true";
  Log().clear();
  // A code that maps to no method gives false and reaches no handler, although both would have
  // answered true.
  EXPECT_FALSE(gnx::CGridEvent::DoGridEvent(source.GetEvents(), nullptr, 12345, nullptr));
  EXPECT_TRUE(Log().empty());
}

TEST_F(EventsTest, AttachmentLastsUntilEitherSideGoes) {
  auto a = std::make_unique<CWindowEventEx>();
  CPtr<CWindow> one(new CWindow), two(new CWindow);
  one->GetEventSource()->AttachEvent(a.get());
  // Attaching the same handler again, or attaching null, adds nothing: the count below stays 1,
  // and the handler lists two sources, one for each window.
  one->GetEventSource()->AttachEvent(a.get());
  one->GetEventSource()->AttachEvent(nullptr);
  two->GetEventSource()->AttachEvent(a.get());
  EXPECT_EQ(one->GetEventSource()->GetCount(), 1u);
  EXPECT_EQ(a->GetSources().size(), 2u);
  a.reset();  // a destroyed handler leaves both windows
  EXPECT_EQ(one->GetEventSource()->GetCount(), 0u);
  EXPECT_EQ(two->GetEventSource()->GetCount(), 0u);

  CWindowEventEx kept;
  {
    // The inner scope ends the source while the handler lives on, the reverse of the case above.
    CEventSource gone;
    gone.AttachEvent(&kept);
    one->GetEventSource()->AttachEvent(&kept);
    EXPECT_EQ(gone.GetEvents(), &kept);
    // The current source is still the first one, although the handler has since been attached to a
    // second.
    EXPECT_EQ(kept.GetCurrentSource(), &gone);
  }
  EXPECT_EQ(kept.GetSources(), std::vector<CEventSource*>{one->GetEventSource()});
  // The destroyed source was the current one, so the handler must have cleared that pointer
  // instead of keeping a dangling one.
  EXPECT_EQ(kept.GetCurrentSource(), nullptr);
  one->GetEventSource()->DetachEvent(&kept);
  // A second detach finds nothing to remove and leaves the list empty.
  one->GetEventSource()->DetachEvent(&kept);
  EXPECT_TRUE(kept.GetSources().empty());
}

TEST_F(EventsTest, HandlersThatDetachOrReleaseDuringTheWalk) {
  CPtr<CWindow> window(new CWindow);
  CEventSource* source = window->GetEventSource();
  CHandler h0("h0", true), h1("h1", true), h2("h2", true);
  source->AttachEvent(&h0);
  source->AttachEvent(&h1);
  source->AttachEvent(&h2);
  CPoint p;
  // The last attached detaches itself and the next one: only h0 is called after it.
  h2.m_Then = [&] {
    // The walk stands on h2 when h2 unlinks both itself and h1, the next in line. A walk that had
    // saved its next handler beforehand would still call h1.
    source->DetachEvent(&h2);
    source->DetachEvent(&h1);
  };
  EXPECT_TRUE(CWindowEventEx::DoMouseDown(window->GetEventHandlers(), window, 0, p));
  EXPECT_EQ(Log(), (std::vector<std::string>{"h2 down 0 0,0", "h0 down 0 0,0"}));

  // A handler that drops the last reference to the window: the walk holds it, so the
  // source and its handlers stay valid to the end.
  Log().clear();
  // h1 was detached above and is now the newest, so it is asked first; h2 stays detached, which
  // leaves h1 and then h0.
  source->AttachEvent(&h1);
  h2.m_Then = nullptr;
  h1.m_Then = [&] { window.Remove(); };
  // The hook empties the smart pointer in the middle of the call, so the arguments come from a raw
  // pointer. It must not be used once the walk has returned, because the window is then gone.
  CWindow* raw = window.Get();
  EXPECT_TRUE(CWindowEventEx::DoMouseDown(raw->GetEventHandlers(), raw, 0, p));
  EXPECT_EQ(Log(), (std::vector<std::string>{"h1 down 0 0,0", "h0 down 0 0,0"}));
  EXPECT_FALSE(window.IsExist());
  // h0 lives on the stack and outlasts the window, so its list can still be read here.
  EXPECT_TRUE(h0.GetSources().empty()) << "the freed window's source let its handlers go";
}

class CClosing : public CWindow {
 public:
  bool OnClose() override { return m_MayClose; }
  // Logs before calling the base handler, which is where the event fires; "map down" ahead of "h
  // down" therefore proves that the message map gets the message first.
  void OnLButtonDown(WPARAM flags, CPoint point) {
    Log().push_back("map down");
    CWindow::OnLButtonDown(flags, point);
  }
  void PostNcDestroy() override { Log().push_back("post nc destroy"); }
  bool m_MayClose = true;
  GNX_DECLARE_MESSAGE_MAP()
};

// The mouse move entry leads straight to the inherited handler, so that path is tested without an
// override.
GNX_BEGIN_MESSAGE_MAP(CClosing, CWindow)
  GNX_ON_MESSAGE(WM_LBUTTONDOWN, gnx::kSigMouse, OnLButtonDown)
  GNX_ON_MESSAGE(WM_MOUSEMOVE, gnx::kSigMouse, OnMouseMove)
GNX_END_MESSAGE_MAP()

TEST_F(EventsTest, TheWindowFiresItsEventsBeforeDefaultProcessing) {
  const HWND hwnd = wmtest::Make(u"R", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  CPtr<CClosing> window(new CClosing);
  ASSERT_TRUE(window->Attach(hwnd));
  CHandler h("h", false);
  // Writes into the same trace as the window's default processing, which makes the order of the
  // two comparable.
  h.m_Then = [] { wmtest::Trace().push_back("event"); };
  window->GetEventSource()->AttachEvent(&h);
  // Drops what creating and attaching the window left in the trace, since the comparisons below
  // expect exact contents.
  wmtest::TakeTrace();
  SendMessageW(hwnd, WM_LBUTTONDOWN, 1, MAKELPARAM(7, 8));
  EXPECT_EQ(Log(), (std::vector<std::string>{"map down", "h down 1 7,8"}));
  EXPECT_EQ(wmtest::TakeTrace(), (std::vector<std::string>{"event", "R DOWN 7,8 mk1"}));
  window->GetEventSource()->DetachEvent(&h);
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(1, 2));
  EXPECT_EQ(wmtest::TakeTrace(), std::vector<std::string>{"R MOVE_ 1,2 mk0"});

  // Closing: refused keeps the window and fires nothing; agreed fires, then destroys,
  // and the destroy handler detaches the object.
  window->GetEventSource()->AttachEvent(&h);
  h.m_Then = nullptr;
  Log().clear();
  window->m_MayClose = false;
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_TRUE(Log().empty());
  window->m_MayClose = true;
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  // The handler's fixed answer is false, yet the window was destroyed: agreement comes from the
  // window's own OnClose, and the event merely reports it.
  EXPECT_EQ(Log(), (std::vector<std::string>{"h close", "post nc destroy"}));
  EXPECT_EQ(CWindow::FromHandle(hwnd), nullptr);
  // The one reference left is the test's own smart pointer.
  EXPECT_EQ(window->GetPtrCount(), 1) << "out of every registry";
}

TEST_F(EventsTest, FocusEventsCarryTheOtherWindow) {
  const HWND top = wmtest::Make(u"T", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  const HWND a = wmtest::Make(u"A", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
  const HWND b = wmtest::Make(u"B", WS_CHILD | WS_VISIBLE, 50, 0, 50, 50, top);
  CPtr<CWindow> wa(new CWindow), wb(new CWindow);
  wa->Attach(a);
  wb->Attach(b);
  CHandler h("h", true);
  wa->GetEventSource()->AttachEvent(&h);
  // B takes the focus first, so that A's focus event has a previous window to report. B is
  // attached to an object, which makes the pointer non-null and the logged flag 1.
  SetFocus(b);
  Log().clear();
  SetFocus(a);
  EXPECT_EQ(Log(), std::vector<std::string>{"h setfocus 1"});
  wa->GetEventSource()->DetachEvent(&h);
}

}  // namespace
