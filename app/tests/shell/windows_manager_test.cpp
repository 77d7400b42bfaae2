// The windows manager between the utility manager and recording tools: sequences of
// messages against the tools' calls, the events and the results; the busy flag,
// "OnCloseClick", the observers' order and the background window.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnxgraphics/rect.h"
#include "platform/focus.h"
#include "platform/window.h"
#include "recording_tools.h"
#include "shell/container_frame.h"
#include "shell/utility_manager.h"
#include "shell/windows_manager.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

using gnx::Whole;

// Left, top, right, bottom as a vector, so one comparison checks a whole rectangle and a failure
// prints all four numbers.
std::vector<int> Box(const gnx::CRect& r) { return {r.GetMinX(), r.GetMinY(), r.GetMaxX(), r.GetMaxY()}; }

// Keeps the code and parameter of each event in order of arrival. Several logs can also share one
// m_Order list, to which each adds its tag, and that shows which observer was called first. The
// list belongs to the test and must outlive the events.
class EventLog : public gnx::IEventObserve {
 public:
  explicit EventLog(std::string tag = "") : m_Tag(std::move(tag)) {}
  void OnEvent(gnx::IEventSource*, int32_t code, intptr_t parameter) override {
    m_Events.push_back({code, parameter});
    if (m_Order) m_Order->push_back(m_Tag);
  }
  std::vector<std::pair<int32_t, intptr_t>> m_Events;
  std::vector<std::string>* m_Order = nullptr;
  std::string m_Tag;
};

// A tool window that names its tool when asked by code 0x1000000.
class OwnedWindow : public gnx::CWindow {
 public:
  gnx::CAnyObject* m_Tool = nullptr;

 protected:
  bool DoMessage(gnx::CMessage* message) override {
    // With no tool set the question goes unanswered, which gives the close-click test a sender
    // that names nothing.
    if (message->GetCode() != qrl::CWindowsManager::kOwnerToolCode || !m_Tool) return false;
    message->SetResult(Whole(m_Tool));
    return true;
  }
};

// Tests drive both managers with short text steps and compare short text summaries. Step finds or
// makes the tool behind a letter and sends the message; States, Events and Listed then turn the
// tools, the event log and the running list back into letters. Expected values in the case table
// are therefore plain strings.
class WindowsManagerTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    // The log is never detached: it is a member of the fixture, and the base TearDown destroys the
    // application before the members go.
    Windows()->AddObserver(&m_Log);
  }
  qrl::CWindowsManager* Windows() { return m_App->GetWindowsManager(); }
  qrl::CUtilityManager* Manager() { return m_App->GetUtilityManager(); }

  // Tools by letter: A, B windowed; W windowless; X of style 5; F a window that cannot
  // be created; R a window that refuses to close; M the map window tool (windowed).
  RecordingTool* Tool(char letter) {
    // The lookup adds a null entry for a new letter. It is filled before this function returns,
    // because States follows every pointer in the map.
    if (RecordingTool* tool = m_Tools[letter]) return tool;
    RecordingTool* tool = letter == 'M' ? new MapTool : new RecordingTool;
    // X gets no window as well as its odd style, so a refused run shows as "X-." in the states.
    if (letter != 'W' && letter != 'X') tool->GiveWindow();
    if (letter == 'X') tool->SetStyle(5);
    if (letter == 'F') tool->Window()->m_RefuseCreate = true;
    if (letter == 'R') tool->Window()->m_RefuseClose = true;
    static const char16_t* const names[] = {u"A", u"B", u"F", u"M", u"R", u"W", u"X"};
    for (const char16_t* name : names)
      if (name[0] == letter) tool->m_Name = name;
    tool->SetOwner(Manager());
    m_Tools[letter] = tool;
    return tool;
  }
  // Compares pointer values only and does not touch the tool; a value that matches no known tool
  // gives '?', which makes an unexpected event visible in the result string.
  char Letter(intptr_t tool) const {
    for (const auto& [letter, t] : m_Tools)
      if (Whole(t) == tool) return letter;
    return '?';
  }

  // One step: "run T" / "stop T p3" through the utility manager, as tools send them;
  // "wrun T" / "wstop T p3" straight to the windows manager; "name <text> T" and
  // "code <n> T" messages to the windows manager; "busy" / "idle" its events 3 and 4.
  bool Step(const std::string& step) {
    std::istringstream in(step);
    std::string verb, text;
    in >> verb;
    int64_t result = 0;
    if (verb == "busy" || verb == "idle") {
      // Calls the observer method directly, so no real event source is needed to set or clear the
      // busy flag.
      Windows()->OnEvent(nullptr, verb == "busy" ? 3 : 4, 0);
      return true;
    }
    if (verb == "name" || verb == "code") in >> text;
    char letter = 0;
    // Stays 0 when the step has no number, so "stop A" and "stop A 0" mean the same.
    int64_t close = 0;
    in >> letter >> close;
    // The tool is made even if the message is then refused, so it still appears in States.
    const intptr_t tool = Whole(Tool(letter));
    if (verb == "run") return Manager()->RunMessage(u"RunUtility", nullptr, &result, tool);
    if (verb == "stop") return Manager()->RunMessage(u"StopUtility", nullptr, &result, tool, 0, close, 0);
    if (verb == "wrun") return Windows()->RunMessage(u"RunUtility", nullptr, &result, tool);
    if (verb == "wstop") return Windows()->RunMessage(u"StopUtility", nullptr, &result, tool, 0, close, 0);
    if (verb == "code") return Windows()->RunMessage(std::stoi(text), nullptr, &result, tool);
    // Widening each char on its own is enough because the message names are plain ASCII.
    const std::u16string name(text.begin(), text.end());
    return Windows()->RunMessage(name.c_str(), nullptr, &result, tool);
  }

  // Each tool used: letter, + active / - not, then its window: v shown, h hidden,
  // x none made (or destroyed), . windowless.
  std::string States() {
    std::string out;
    // The map is sorted by letter, so the order is alphabetical and not the order of use: running
    // B and then A still gives "A+v B-h".
    for (const auto& [letter, tool] : m_Tools) {
      if (!out.empty()) out += ' ';
      out += letter;
      out += tool->m_Active ? '+' : '-';
      ToolWindow* window = tool->Window();
      // The order of the tests matters: a windowless tool has no pointer to ask, and only a window
      // that exists is asked whether it is visible.
      out += !window ? '.' : !window->IsValidWindow() ? 'x' : window->IsVisible() ? 'v' : 'h';
    }
    return out;
  }
  std::string Events() {
    std::string out;
    for (const auto& [code, tool] : m_Log.m_Events) {
      if (!out.empty()) out += ' ';
      out += std::to_string(code) + Letter(tool);
    }
    return out;
  }
  std::string Listed() {
    std::string out;
    // Front of the list first: "BA" means that B was run or moved to the front last.
    for (uint32_t i = 0; i < Manager()->GetRunningCount(); ++i) out += Letter(Whole(Manager()->GetRunning(i)));
    return out;
  }

  EventLog m_Log;
  std::map<char, RecordingTool*> m_Tools;
};

TEST_F(WindowsManagerTest, SequencesOfRunsAndStops) {
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    // results has one digit for each step, 1 for accepted. current is "-" when no tool holds the
    // work area, which is also the case while only a windowless tool runs.
    std::string results, events, states, current, listed;
  };
  // Example: "run A" sends 5A. "run B" first stops A, giving 6A, and then shows B, giving 5B. No
  // map tool runs, so A is hidden and stays listed behind B: "A-h B+v", current B, list "BA". In
  // the busy case the first "run B" gives 0 and no event, and the same step succeeds after "idle".
  const Case cases[] = {
      {"an active tool runs again without an event", {"run A", "run A"}, "11", "5A", "A+v", "A", "A"},
      {"a windowless tool is activated, its stop sends event 6", {"run W", "stop W 0"}, "11", "6W", "W-.", "-", "W"},
      {"another style is refused", {"run X"}, "0", "", "X-.", "-", ""},
      {"a second windowed tool stops the first through the manager",
       {"run A", "run B"}, "11", "5A 6A 5B", "A-h B+v", "B", "BA"},
      {"a windowed tool that is not current is not deactivated by a stop",
       {"run A", "run B", "run W", "wstop A 1"}, "1111", "5A 6A 5B 6A", "A-h B+v W+.", "B", "WBA"},
      {"a window that cannot be made leaves the tool active and not current",
       {"run A", "run F"}, "10", "5A 6A", "A-h F+x", "-", "A"},
      {"a window that refuses to close: the stop fails, the tool deactivated, its window open",
       {"run R", "stop R 1"}, "10", "5R", "R-v", "R", "R"},
      {"a tool closed directly while the map tool waits: the map tool comes back",
       {"run M", "run A", "stop A 0", "run M"}, "1111", "5M 6M 5A 6A 5M", "A-x M+v", "M", "M"},
      {"busy: the current tool is not replaced until idle",
       {"run A", "busy", "run B", "idle", "run B"}, "11011", "5A 6A 5B", "A-h B+v", "B", "BA"},
      {"code 20 is the run, code 25 the stop; names compare exactly",
       {"name runUtility A", "code 20 A", "name stopUtility A", "code 25 A", "name StopUtility A"}, "01011",
       "5A 6A 6A", "A-h", "-", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string results;
    for (const std::string& step : c.steps) results += Step(step) ? '1' : '0';
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(Events(), c.events);
    EXPECT_EQ(States(), c.states);
    gnx::CAnyUtility* current = Windows()->GetCurrentUtility();
    EXPECT_EQ(current ? std::string(1, Letter(Whole(current))) : "-", c.current);
    EXPECT_EQ(Listed(), c.listed);

    // Next case from a clean slate.
    for (auto& [letter, tool] : m_Tools) {
      // Lifted first, as a window that still refuses would make StopAllUtilities fail below.
      if (ToolWindow* window = tool->Window()) window->m_RefuseClose = false;
    }
    // Event 4 clears the busy flag, so a case may end while busy without blocking the next one.
    Windows()->OnEvent(nullptr, 4, 0);
    EXPECT_TRUE(Manager()->StopAllUtilities());
    // Stopping everything can leave hidden windows of tools that were not current, so those are
    // destroyed here.
    for (auto& [letter, tool] : m_Tools)
      if (ToolWindow* window = tool->Window(); window && window->IsValidWindow()) window->DestroyWindow();
    int64_t result = 0;
    // Covers tools the windows manager still holds though the utility manager no longer lists
    // them. The results are ignored, and only the empty current tool below counts.
    for (auto& [letter, tool] : m_Tools) Windows()->RunMessage(u"StopUtility", nullptr, &result, Whole(tool), 0, 1, 0);
    EXPECT_EQ(Windows()->GetCurrentUtility(), nullptr);
    // Forgetting the letters makes the next case start with new tools, with no state carried over.
    m_Tools.clear();
    // Comes last because the clean-up above sends events of its own.
    m_Log.m_Events.clear();
  }
}

TEST_F(WindowsManagerTest, AWindowedToolFillsTheWorkAreaAndNamesTheFrame) {
  gnx::CBackgroundWnd* background = Windows()->GetBackgroundWnd();
  ASSERT_TRUE(background->IsValidWindow());
  EXPECT_EQ(background->GetID(), qrl::CWindowsManager::kBackgroundID);
  char16_t cls[64] = {};
  ::GetClassNameW(background->GetHandle(), cls, 64);
  EXPECT_EQ(std::u16string(cls), u"CBackgroundWnd");
  EXPECT_EQ(::GetClassLongW(background->GetHandle(), GCL_STYLE), 8);
  const uint32_t style = background->GetStyle();
  EXPECT_EQ(style & 0x00800000u, 0u);
  EXPECT_NE(style & 0x02000000u, 0u);
  EXPECT_EQ(background->GetBackgroundColor(), 0xC0C0C0u);

  gnx::CRect area;
  // Nothing has run yet, so there is no current window and the call reports failure.
  EXPECT_FALSE(Windows()->GetUtilityRect(area));
  ASSERT_TRUE(Step("run W"));
  EXPECT_FALSE(Windows()->GetUtilityRect(area)) << "a windowless tool has no rectangle";
  gnx::CString before;
  m_App->GetMainFrame()->GetTitle(before);
  ASSERT_TRUE(Step("run A"));
  gnx::CString caption;
  m_App->GetMainFrame()->GetTitle(caption);
  EXPECT_EQ(std::u16string(caption.GetBuffer()), u"A");
  ASSERT_TRUE(Windows()->GetUtilityRect(area));
  gnx::CRect client, window;
  background->GetClientRect(&client);
  // The rectangle is the whole client area of the background window, and the checks below show
  // that the tool's window has the same box.
  EXPECT_EQ(Box(area), Box(client));
  ToolWindow* a = Tool('A')->Window();
  EXPECT_EQ(a->GetID(), qrl::CWindowsManager::kToolWindowID);
  EXPECT_EQ(a->GetParent(), background);
  a->GetClientRect(&window);
  EXPECT_EQ(Box(window), Box(client));
  EXPECT_EQ(Windows()->GetCurrentWindow(), a);
  // Two empty rectangles would also be equal, so this makes sure the comparisons above had a real
  // area to work on.
  EXPECT_GT(client.GetMaxX() - client.GetMinX(), 100);
}

TEST_F(WindowsManagerTest, ObserversHearTheLastAttachedFirst) {
  std::vector<std::string> order;
  EventLog first("first"), second("second");
  // m_Log was attached earlier, in SetUp, but has no m_Order and so adds no tag to the list.
  first.m_Order = second.m_Order = &order;
  Windows()->AddObserver(&first);
  Windows()->AddObserver(&second);
  ASSERT_TRUE(Step("run A"));
  EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
  // Both logs are locals, while the manager lives on until TearDown, so they must be detached
  // before they go out of scope.
  Windows()->RemoveObserver(&second);
  Windows()->RemoveObserver(&first);
}

TEST_F(WindowsManagerTest, CloseClickStopsTheToolItsWindowNamesButNotTheStartUtility) {
  // Never created as a real window: it serves only as the sender, which the manager asks for its
  // tool.
  gnx::CPtr<OwnedWindow> window(new OwnedWindow);
  int64_t result = 0;
  // A sender that does not answer the question: nothing stops, still true.
  ASSERT_TRUE(Step("run A"));
  EXPECT_TRUE(Windows()->RunMessage(u"OnCloseClick", window.Get(), &result));
  EXPECT_TRUE(Tool('A')->m_Active);
  EXPECT_TRUE(Windows()->RunMessage(u"OnCloseClick", nullptr, &result));

  window->m_Tool = Tool('A');
  EXPECT_TRUE(Windows()->RunMessage(u"OnCloseClick", window.Get(), &result));
  EXPECT_FALSE(Tool('A')->m_Active);
  EXPECT_EQ(Windows()->GetCurrentUtility(), nullptr);
  // A single 6A shows that the two clicks without an answer sent no event.
  EXPECT_EQ(Events(), "5A 6A");
  // The focus is back on the work area.
  EXPECT_EQ(::GetFocus(), Windows()->GetBackgroundWnd()->GetHandle());

  // The start utility is never stopped this way (the manager made none here: one is
  // put in its place through the manager's own run).
  EXPECT_EQ(Manager()->GetStartUtility(), nullptr);
  // The sender names no tool again, so the click is accepted and the log stays as it was.
  window->m_Tool = nullptr;
  EXPECT_TRUE(Windows()->RunMessage(u"OnCloseClick", window.Get(), &result));
  EXPECT_EQ(Events(), "5A 6A");
  EXPECT_EQ(result, 0) << "the manager sets no result";
  window.Remove();
}

TEST_F(WindowsManagerTest, TheWorkAreaPassesItsFocusToItsChildWhileItCan) {
  gnx::CBackgroundWnd* background = Windows()->GetBackgroundWnd();
  EXPECT_EQ(background->m_FocusID, 0);
  m_App->GetMainFrame()->Show(true);
  // No child 257 yet: the focus stays, the id becomes 257.
  background->SetFocus();
  EXPECT_EQ(::GetFocus(), background->GetHandle());
  EXPECT_EQ(background->m_FocusID, gnx::CBackgroundWnd::kDefaultFocusID);

  gnx::CPtr<ToolWindow> child(new ToolWindow);
  ASSERT_TRUE(background->CreateChild(child.Get(), 257));
  EXPECT_TRUE(child->IsVisible());
  struct Case {
    const char* what;
    bool enabled, shown;
    bool childGetsFocus;
  };
  // Each later case changes one condition of the first, so a failure points to the enabled check
  // or the visible check.
  for (const Case& c : {Case{"enabled child of a shown area", true, true, true},
                        Case{"disabled child", false, true, false},
                        Case{"hidden area", true, false, false}}) {
    SCOPED_TRACE(c.what);
    ::SetFocus(0);
    ::EnableWindow(child->GetHandle(), c.enabled);
    background->Show(c.shown);
    // Sent by hand so that the handler runs in each case, even when the area is hidden. The focus
    // was cleared before, so the child can hold it only if the handler passed it on.
    background->SendMessageW(WM_SETFOCUS, 0, 0);
    EXPECT_EQ(::GetFocus() == child->GetHandle(), c.childGetsFocus);
    // The id is kept even when the child could not take the focus.
    EXPECT_EQ(background->m_FocusID, 257);
    ::EnableWindow(child->GetHandle(), TRUE);
    // Shown again, as the next case and the check after the loop use the same area.
    background->Show(true);
  }
  // Another id that names no child falls back to 257.
  background->m_FocusID = 999;
  // 999 names no child, so the handler must replace the id and not keep it.
  background->SendMessageW(WM_SETFOCUS, 0, 0);
  EXPECT_EQ(background->m_FocusID, 257);
  child->DestroyWindow();
  child.Remove();
}

}  // namespace
}  // namespace shelltest
