// Dialogs: creation from the test program's templates, modal runs driven by scripted
// input, commands going on to the parent, pages, nested loops and the exit request.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "forms_fixture.h"
#include "gnxforms/dialog.h"
#include "gnxgraphics/rect.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "platform/scripted_answers.h"
#include "platform/timers.h"
#include "platform/window_messages.h"

namespace {

using gnx::CDialog;
using gnx::CPtr;
using gnx::CWindow;

// The id travels inside the pointer value itself, as resource calls accept it, so the result must
// never be read as a string.
const char16_t* Template(int id) { return MAKEINTRESOURCEW(id); }
constexpr int kProbe = 200;
constexpr int kPage = 201;
constexpr int kCentred = 202;
constexpr int kFiveButton = 100;
constexpr UINT kOpenInner = 104;
constexpr UINT kWorkerPost = WM_USER + 7;
// Notification codes are unsigned in NMHDR, so -900 is stored as 4294966396. The map entry and the
// header sent by the test have to use this same converted value.
constexpr UINT kNotifyCode = static_cast<UINT>(-900);

// Handlers and the timer callback append here in the order they run, so comparing the whole vector
// also checks the order. SetUp empties it before each test.
std::vector<std::string> g_Trace;
std::vector<uint32_t> g_ParentCommands;

// The test's dialog: the "Five" button ends it with 5; command 104 opens the inner
// dialog modally and then a message box, the way a real dialog's button would.
class CProbeDialog : public CDialog {
 public:
  // Counts one per window made, so two modal runs of one object give 2. The base call supplies the
  // answer that decides the initial focus.
  bool OnInitDialog() override {
    ++m_Inits;
    return CDialog::OnInitDialog();
  }
  void OnFive() { EndModal(5); }
  // Runs inside the outer dialog's command handler: ShowModal returns only when the inner loop has
  // ended, so "inner" is traced before the message box opens. m_Inner is used unchecked and must
  // be set before command 104 arrives.
  void OnOpenInner() {
    const int inner = m_Inner->ShowModal();
    g_Trace.push_back("inner " + std::to_string(inner));
    const int box = MsgBox(u"Go on?", u"Nested", GetHandle(), MB_OK);
    g_Trace.push_back("box " + std::to_string(box));
  }
  // The map has an entry for the dropped message so that one slipping through the modal loop would
  // be counted. Without it a count of 0 would prove nothing.
  LRESULT OnPrivate(WPARAM, LPARAM) {
    ++m_Private;
    return 1;
  }
  // The post goes to the outer dialog in both phases of the nested test. The text tells which loop
  // was running at that moment, and a null m_Inner counts as "outer".
  LRESULT OnWorkerPost(WPARAM, LPARAM) {
    g_Trace.push_back(std::string("post in ") + (m_Inner && m_Inner->IsModal() ? "inner" : "outer"));
    return 1;
  }
  // The handler returns nothing, so the answer 77 leaves only through the result pointer.
  void OnNotifySeen(NMHDR*, LRESULT* result) { *result = 77; }
  int m_Inits = 0;
  int m_Private = 0;
  // Not owned here. The test that sets it keeps the inner dialog in a CPtr of its own for the
  // whole outer run.
  CDialog* m_Inner = nullptr;
  GNX_DECLARE_MESSAGE_MAP()
};

// The notification entry names both a code and a control id, so a test header must carry
// kNotifyCode and IDOK together to reach OnNotifySeen.
GNX_BEGIN_MESSAGE_MAP(CProbeDialog, CDialog)
  GNX_ON_COMMAND(kFiveButton, OnFive)
  GNX_ON_COMMAND(kOpenInner, OnOpenInner)
  GNX_ON_MESSAGE(CDialog::kDroppedMessage, gnx::kSigResultWL, OnPrivate)
  GNX_ON_MESSAGE(kWorkerPost, gnx::kSigResultWL, OnWorkerPost)
  GNX_ON_NOTIFY(kNotifyCode, IDOK, OnNotifySeen)
GNX_END_MESSAGE_MAP()

// A frame that records the menu and bar commands reaching it.
class CRecordingFrame : public CWindow {
 public:
  void OnAnyCommand(uint32_t id) { g_ParentCommands.push_back(id); }
  GNX_DECLARE_MESSAGE_MAP()
};

// The range takes every nonzero 16-bit id, so an id missing from g_ParentCommands was held back by
// the dialog and not by the frame.
GNX_BEGIN_MESSAGE_MAP(CRecordingFrame, CWindow)
  GNX_ON_COMMAND_RANGE(0x0001, 0xFFFF, OnAnyCommand)
GNX_END_MESSAGE_MAP()

// Runs one step each time the thread has nothing to do; the script answers pending
// dialogs and message boxes first.
void RunScript(std::vector<std::function<void()>> steps) {
  // The position is shared because a std::function may be copied. With a plain captured counter
  // each copy would start again at step 0.
  auto next = std::make_shared<size_t>(0);
  platform::SetIdleHook(platform::AnsweringIdleHook([steps = std::move(steps), next] {
    if (*next >= steps.size()) return false;
    // The index moves on before the step runs, so a step that gets the hook called again continues
    // with the next step instead of repeating itself.
    steps[(*next)++]();
    return true;
  }));
}

// Sets up two separate top-level windows, the main frame and an unrelated one, so that tests can
// check that a modal run disables and enables both.
class DialogTest : public gnx::testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    g_Trace.clear();
    g_ParentCommands.clear();
    m_Frame = new CRecordingFrame;
    const gnx::CRect frameRect(0, 0, 200, 200), otherRect(210, 0, 300, 100);
    ASSERT_TRUE(m_Frame->Create(u"Frame", &frameRect, static_cast<HWND>(0), -1, gnx::kPopupWindow, gnx::kNoBorder));
    m_Other = new CWindow;
    ASSERT_TRUE(m_Other->Create(u"Other", &otherRect, static_cast<HWND>(0), -1, gnx::kPopupWindow, gnx::kNoBorder));
    CWindow::SetMainWnd(m_Frame);
  }
  // The script goes first: its steps capture locals of the test body by reference, and those are
  // already gone here. The window references are dropped before the base fixture closes down.
  void TearDown() override {
    platform::ClearAnswers();
    platform::SetIdleHook({});
    m_Frame = nullptr;
    m_Other = nullptr;
    FormsTest::TearDown();
  }
  // Gives the object its template but makes no window yet. That happens in ShowModal or Create,
  // which is why m_Inits counts from there.
  CPtr<CProbeDialog> MakeProbe() {
    CPtr<CProbeDialog> dialog(new CProbeDialog);
    dialog->LoadTemplate(Template(kProbe), FindResourceModuleOfProbe());
    return dialog;
  }
  // Looks up the module by the kProbe template, yet the page and centred dialogs use the result
  // too, so all three templates must live in one module.
  static HMODULE FindResourceModuleOfProbe() { return gnx::FindResourceModule(Template(kProbe), RT_DIALOG); }

  CPtr<CRecordingFrame> m_Frame;
  CPtr<CWindow> m_Other;
};

TEST_F(DialogTest, ModalRunsEndWithTheirCodeAndGiveEverythingBack) {
  struct Case {
    const char* what;
    std::vector<std::function<void()>> input;
    int expected;
  };
  // Each row gives the input steps and the code ShowModal must return. A scripted dialog answer
  // holds control texts first, such as "typed" for control 101, then the button to press.
  const Case cases[] = {
      {"tap on Five", {[] { platform::AnswerNextDialog({{}, kFiveButton}); }}, 5},
      {"tap on OK", {[] { platform::AnswerNextDialog({{{101, u"typed"}}, IDOK}); }}, IDOK},
      {"Enter", {[] { platform::InjectKey(VK_RETURN); }}, IDOK},
      {"Escape", {[] { platform::InjectKey(VK_ESCAPE); }}, IDCANCEL},
      // With Ctrl held the dialog-message routine never sees Enter; Escape ends it.
      {"Ctrl+Enter",
       {[] {
          // Ctrl goes down in the same step as Enter and comes up only in the next one. As steps
          // wait for an idle thread, Enter is handled while Ctrl is still held.
          platform::InjectKeyDown(VK_CONTROL);
          platform::InjectKey(VK_RETURN);
        },
        [] { platform::InjectKeyUp(VK_CONTROL); }, [] { platform::InjectKey(VK_ESCAPE); }},
       IDCANCEL},
      {"close", {[] { PostMessageW(GetActiveWindow(), WM_CLOSE, 0, 0); }}, IDCANCEL},
  };
  for (const Case& c : cases) {
    CPtr<CProbeDialog> dialog = MakeProbe();
    ASSERT_NE(dialog->GetTemplate(), nullptr);
    // The three flags start opposite to what is expected, so the checks fail if the snapshot step
    // never ran.
    struct During {
      bool frameEnabled = true, otherEnabled = true, listed = false;
      HWND focus = 0, firstControl = 0;
    } during;
    std::vector<std::function<void()>> steps;
    // The snapshot must be taken from within the loop, because ShowModal has already undone this
    // state when it returns. It comes before the case's own input, while the dialog is still open.
    steps.push_back([&] {
      during.frameEnabled = IsWindowEnabled(m_Frame->GetHandle());
      during.otherEnabled = IsWindowEnabled(m_Other->GetHandle());
      during.listed = CWindow::IsInTopLevelWindows(dialog);
      during.focus = GetFocus();
      during.firstControl = GetDlgItem(dialog->GetHandle(), IDOK);
      // Dropped unseen by the modal loop.
      PostMessageW(dialog->GetHandle(), CDialog::kDroppedMessage, 0, 0);
    });
    steps.insert(steps.end(), c.input.begin(), c.input.end());
    RunScript(steps);

    EXPECT_EQ(dialog->ShowModal(), c.expected) << c.what;
    EXPECT_FALSE(during.frameEnabled) << c.what;
    EXPECT_FALSE(during.otherEnabled) << c.what;
    EXPECT_TRUE(during.listed) << c.what;
    EXPECT_EQ(during.focus, during.firstControl) << c.what << ": the first control of the tab order";
    EXPECT_EQ(dialog->m_Private, 0) << c.what;
    EXPECT_EQ(dialog->m_Inits, 1) << c.what;

    EXPECT_FALSE(dialog->IsValidWindow()) << c.what << ": the window goes";
    EXPECT_EQ(dialog->GetHandle(), 0u) << c.what;
    EXPECT_FALSE(CWindow::IsInTopLevelWindows(dialog)) << c.what;
    EXPECT_TRUE(IsWindowEnabled(m_Frame->GetHandle())) << c.what;
    EXPECT_TRUE(IsWindowEnabled(m_Other->GetHandle())) << c.what;
    EXPECT_EQ(GetFocus(), m_Frame->GetHandle()) << c.what;
    EXPECT_FALSE(dialog->IsModal()) << c.what;
    // Both bits of the mask, 0x08 and 0x10, have to be clear once the run is over.
    EXPECT_EQ(dialog->GetFlags() & 0x18u, 0u) << c.what;
    // The steps hold references to this iteration's dialog and snapshot, so the hook is removed
    // before they go out of scope.
    platform::SetIdleHook({});
  }
}

TEST_F(DialogTest, TheObjectOutlivesItsWindowAndShowsAgain) {
  CPtr<CProbeDialog> dialog = MakeProbe();
  RunScript({[] { platform::InjectKey(VK_ESCAPE); }});
  EXPECT_EQ(dialog->ShowModal(), IDCANCEL);
  // The first script is used up after its single step, so the second run needs a new one.
  RunScript({[] { platform::AnswerNextDialog({{}, kFiveButton}); }});
  EXPECT_EQ(dialog->ShowModal(), 5) << "a new window from the template";
  EXPECT_EQ(dialog->m_Inits, 2);
}

TEST_F(DialogTest, ModalNeedsATopLevelParentAndAWindow) {
  CPtr<CWindow> child(new CWindow);
  const gnx::CRect rect(0, 0, 50, 50);
  ASSERT_TRUE(child->Create(u"Child", &rect, m_Frame.Get(), 3, gnx::kChildWindow, gnx::kNoBorder));
  CPtr<CProbeDialog> dialog = MakeProbe();
  // The dialog itself is created as top-level, but its parent is a child of the frame. That parent
  // is what makes ShowModal answer -1 below.
  ASSERT_TRUE(dialog->Create(Template(kProbe), child.Get(), 0, CDialog::kTopLevelDialog, 0));
  EXPECT_EQ(dialog->ShowModal(), -1);
  EXPECT_FALSE(dialog->IsVisible()) << "nothing shown";
  EXPECT_TRUE(IsWindowEnabled(m_Frame->GetHandle()));
  // The refused run leaves the window in place, so the test removes it itself.
  dialog->DestroyWindow();

  // No template and no window: nothing could end a loop, so there is none.
  CPtr<CDialog> empty(new CDialog);
  EXPECT_EQ(empty->ShowModal(), -1);
  EXPECT_FALSE(empty->Show(true));
}

TEST_F(DialogTest, CreationFindsTheTemplateAndAFailureLeavesTheList) {
  CPtr<CProbeDialog> dialog(new CProbeDialog);
  // A failed creation must leave no trace: neither a list entry nor a pending window that a later
  // creation could pick up. The same object is then created successfully below.
  EXPECT_FALSE(dialog->Create(Template(999), m_Frame.Get(), 0, CDialog::kTopLevelDialog, 0));
  EXPECT_FALSE(CWindow::IsInTopLevelWindows(dialog)) << "no window, not listed";
  EXPECT_FALSE(dialog->Create(u"", static_cast<const gnx::CRect*>(nullptr), m_Frame.Get(), 0, gnx::kPopupWindow,
                              gnx::kNoBorder))
      << "the generic form needs a template";
  EXPECT_EQ(gnx::GetPendingWindow(), nullptr);

  ASSERT_TRUE(dialog->Create(Template(kProbe), m_Frame.Get(), 0, CDialog::kTopLevelDialog, 0));
  EXPECT_TRUE(dialog->IsDialog());
  EXPECT_NE(dialog->GetTemplateModule(), 0u) << "found by FindResourceModule";
  EXPECT_EQ(dialog->m_Inits, 1) << "WM_INITDIALOG reached the object while it was made";
  EXPECT_EQ(CWindow::FromHandle(dialog->GetHandle()), dialog.Get());
  EXPECT_EQ(dialog->GetParent(), m_Frame.Get());
  EXPECT_TRUE(CWindow::IsInTopLevelWindows(dialog));
  EXPECT_EQ(gnx::GetPendingWindow(), nullptr);
  EXPECT_EQ(dialog->GetModalResult(), -1);
  EXPECT_EQ(dialog->GetBackgroundColor(), 0x4000000Fu) << "button face, as a system colour";
  // The qualified call names the base version directly and skips virtual dispatch, so the dialog's
  // own answer is compared with the base class's.
  EXPECT_EQ(dialog->GetFont(), static_cast<CWindow*>(dialog.Get())->CWindow::GetFont()) << "the font member";

  // A handled WM_NOTIFY's result is the dialog's message result.
  NMHDR header{GetDlgItem(dialog->GetHandle(), IDOK), IDOK, kNotifyCode};
  EXPECT_EQ(dialog->SendMessageW(WM_NOTIFY, IDOK, reinterpret_cast<LPARAM>(&header)), 77);
  // The 77 set by OnNotifySeen must show up in both places: as the return value of the send and in
  // the dialog's result slot.
  EXPECT_EQ(GetWindowLongW(dialog->GetHandle(), DWL_MSGRESULT), 77);

  // Modeless: OK and closing destroy the window.
  dialog->Show(true);
  EXPECT_TRUE(dialog->IsVisible());
  dialog->SendMessageW(WM_COMMAND, IDOK, 0);
  EXPECT_FALSE(dialog->IsValidWindow());
  ASSERT_TRUE(dialog->Show(true)) << "made again from the template";
  dialog->SendMessageW(WM_CLOSE);
  EXPECT_FALSE(dialog->IsValidWindow());
}

TEST_F(DialogTest, OnlyMenuAndBarCommandsGoOnToTheParent) {
  CPtr<CProbeDialog> dialog = MakeProbe();
  ASSERT_TRUE(dialog->Create(Template(kProbe), m_Frame.Get(), 0, CDialog::kTopLevelDialog, 0));
  // The ids probe both edges: 0x8000 and 0xEFFF are forwarded, while their neighbours 0x7FFF and
  // 0xF000 are not. The expected vector keeps the order of sending.
  for (const uint32_t id : {0x8001u, 0xF001u, 0x0123u, 0xEFFFu, 0x7FFFu, 0xF000u, 0x8000u}) {
    dialog->SendMessageW(WM_COMMAND, id, 0);
  }
  EXPECT_EQ(g_ParentCommands, (std::vector<uint32_t>{0x8001, 0xEFFF, 0x8000}));
  dialog->DestroyWindow();
}

TEST_F(DialogTest, PagesIgnoreEndingAndStayOutOfModalLoops) {
  CPtr<CDialog> page(new CDialog);
  ASSERT_TRUE(page->Create(Template(kPage), m_Frame.Get(), 0, CDialog::kChildDialog, 0));
  EXPECT_FALSE(CWindow::IsInTopLevelWindows(page));
  // All three ways of ending are called directly. Each would have to leave the page's window alive
  // for the check after them to hold.
  page->OnCancel();
  page->EndDialog(3);
  page->OnOK();
  EXPECT_TRUE(page->IsValidWindow()) << "a child window ignores ending";
  EXPECT_TRUE(IsChild(m_Frame->GetHandle(), page->GetHandle()));

  CPtr<CProbeDialog> dialog = MakeProbe();
  bool pageEnabled = false;
  RunScript({[&] {
    // Read during the other dialog's loop, since a value taken after ShowModal could not show a
    // temporary disabling. Escape then ends that loop in the same step.
    pageEnabled = IsWindowEnabled(page->GetHandle());
    platform::InjectKey(VK_ESCAPE);
  }});
  EXPECT_EQ(dialog->ShowModal(), IDCANCEL);
  EXPECT_TRUE(pageEnabled) << "never disabled by another dialog's loop";
  page->DestroyWindow();
}

TEST_F(DialogTest, TheGenericCreateMakesPagesAndCentredDialogs) {
  CPtr<CDialog> page(new CDialog);
  page->LoadTemplate(Template(kPage), FindResourceModuleOfProbe());
  const gnx::CRect rect(10, 20, 90, 70);
  ASSERT_TRUE(page->Create(u"", &rect, m_Frame.Get(), 7, gnx::kChildWindow, gnx::kNoBorder));
  // The dialog style follows from the window style passed in: kChildWindow gives kChildDialog
  // here, and kPopupWindow gives kPopupDialog below.
  EXPECT_EQ(page->GetDialogStyle(), CDialog::kChildDialog);
  int x = 0, y = 0;
  page->GetPosition(&x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(page->GetWindowWidth(), 80);
  EXPECT_FALSE(CWindow::IsInTopLevelWindows(page));

  CPtr<CDialog> centred(new CDialog);
  centred->LoadTemplate(Template(kCentred), FindResourceModuleOfProbe());
  // No rectangle is given, so the position has to come from centring on the screen.
  ASSERT_TRUE(centred->Create(u"", nullptr, m_Frame.Get(), 0, gnx::kPopupWindow, gnx::kNoBorder));
  EXPECT_EQ(centred->GetDialogStyle(), CDialog::kPopupDialog);
  int screenWidth = 0, screenHeight = 0;
  CWindow::DisplaySize(screenWidth, screenHeight);
  centred->GetPosition(&x, &y);
  // Integer division drops the half pixel: with 101 spare pixels the left side gets 50 and the
  // right side 51.
  EXPECT_EQ(x, (screenWidth - centred->GetWindowWidth()) / 2);
  EXPECT_EQ(y, (screenHeight - centred->GetWindowHeight()) / 2);
  EXPECT_TRUE(CWindow::IsInTopLevelWindows(centred));
  page->DestroyWindow();
  centred->DestroyWindow();
}

// A timer callback receives no object of the caller's, so the inner dialog is reached through this
// global. Null counts as "outer", and the test resets it after the run.
CProbeDialog* g_Inner = nullptr;
void RecordTimer(HWND, UINT, UINT_PTR, DWORD) {
  g_Trace.push_back(std::string("timer in ") + (g_Inner && g_Inner->IsModal() ? "inner" : "outer"));
}

TEST_F(DialogTest, NestedModalLoopsKeepTimersAndPostsGoing) {
  CPtr<CProbeDialog> outer = MakeProbe();
  CPtr<CProbeDialog> inner = MakeProbe();
  outer->m_Inner = inner;
  g_Inner = inner;
  // The timer belongs to the frame, which is disabled during the modal runs, and must fire all the
  // same. Its period equals the 10 that each tick advances, so each tick gives one trace entry.
  SetTimer(m_Frame->GetHandle(), 9, 10, &RecordTimer);
  auto tick = [] { platform::AdvanceClock(10); };
  // The handle is read on the test's own thread. The join makes sure the message is queued before
  // the step returns, so its place in the trace is fixed.
  auto workerPost = [&] {
    const HWND target = outer->GetHandle();
    std::thread([target] { PostMessageW(target, kWorkerPost, 0, 0); }).join();
  };
  // Queued before the run starts and matched by the title "Nested", which OnOpenInner gives its
  // box.
  platform::AnswerNextMessageBox(u"Nested", IDOK);
  // The opening command is posted, not sent: sending would run the whole inner loop inside this
  // step. After "Five" closes the inner dialog and the box is answered, the remaining three steps
  // run in the outer loop.
  RunScript({
      [&] { PostMessageW(outer->GetHandle(), WM_COMMAND, kOpenInner, 0); },
      // Inside the inner loop.
      tick,
      workerPost,
      [] { platform::AnswerNextDialog({{}, kFiveButton}); },
      // The message box's loop answers itself; back in the outer loop.
      tick,
      workerPost,
      [] { platform::InjectKey(VK_RETURN); },
  });
  EXPECT_EQ(outer->ShowModal(), IDOK);
  KillTimer(m_Frame->GetHandle(), 9);
  g_Inner = nullptr;
  // "inner 5" is the code from OnFive, and "box 1" is the value of IDOK. The "timer" and "post"
  // pairs show that both loops kept serving timers and posts.
  EXPECT_EQ(g_Trace, (std::vector<std::string>{"timer in inner", "post in inner", "inner 5", "box 1",
                                               "timer in outer", "post in outer"}));
  EXPECT_TRUE(IsWindowEnabled(m_Frame->GetHandle()));
  EXPECT_TRUE(IsWindowEnabled(m_Other->GetHandle()));
}

TEST_F(DialogTest, AnExitRequestEndsTheModalLoopAndReachesTheOuterLoop) {
  CPtr<CProbeDialog> dialog = MakeProbe();
  RunScript({[] { PostQuitMessage(3); }});
  // The quit request carries code 3, yet ShowModal answers -1: the code belongs to the program's
  // loop and is not a dialog result.
  EXPECT_EQ(dialog->ShowModal(), -1) << "nothing ended it";
  EXPECT_TRUE(IsWindowEnabled(m_Frame->GetHandle()));
  EXPECT_TRUE(IsWindowEnabled(m_Other->GetHandle()));
  EXPECT_FALSE(dialog->IsModal());
  // The program's own loop gets the request with its code.
  platform::SetIdleHook({});
  MSG msg{};
  // GetMessageW answers 0 only for WM_QUIT, so this shows that the modal loop passed the request
  // on instead of swallowing it.
  EXPECT_EQ(GetMessageW(&msg, 0, 0, 0), 0);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  dialog->DestroyWindow();
}

}  // namespace
