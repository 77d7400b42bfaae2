// The window procedure and the message-map walk, through the platform's SendMessageW.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "platform/common_controls.h"
#include "platform/dialog.h"
#include "platform/focus.h"
#include "platform/input.h"

namespace {

using gnx::CPoint;
using gnx::CRect;
using gnx::CWindow;

// What the handlers saw, and what they answer.
std::vector<std::string>& Calls() {
  // Built on first use, so handlers can note calls without depending on the order in which globals
  // are initialised.
  static std::vector<std::string> calls;
  return calls;
}
// The two answers are set before a send and read by whichever handler it reaches, so one handler
// can be tested with several return values. SetUp restores true and 5.
bool g_BoolAnswer = true;
LRESULT g_ValueAnswer = 5;
// Stays 0 until SetUp registers the name. The map entry names this variable instead of a constant
// because the number is known only at run time.
UINT g_Registered = 0;

// A null window is written out as "null", which lets the table check that a zero handle arrives as
// a null pointer.
std::string Name(CWindow* w) { return w ? wmtest::NameOf(w->GetHandle()) : "null"; }

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// the arguments against the format string.
void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Note(const char* format, ...) {
  // Longer text is cut to 159 characters plus the terminator, so expected strings have to stay
  // below that.
  char buffer[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Calls().push_back(buffer);
}

// Its handlers note a tag, mostly their signature code, and then the arguments as they were
// unpacked. Comparing that text with a table row shows whether the dispatcher split wParam and
// lParam correctly.
class CProbe : public CWindow {
 public:
  // The parameter is a bool, so a wParam of 7 is noted as 1.
  bool OnBoolW(bool w) { Note("2 %d", w); return g_BoolAnswer; }
  bool OnWinLoHi(CWindow* w, uint32_t lo, uint32_t hi) { Note("5 %s %u %u", Name(w).c_str(), lo, hi); return g_BoolAnswer; }
  bool OnSetCursor(CWindow* w, uint32_t lo, uint32_t hi, CPoint p) {
    Note("6 %s %u %u %d,%d", Name(w).c_str(), lo, hi, p.GetX(), p.GetY());
    return g_BoolAnswer;
  }
  LRESULT OnLoWinHi(uint32_t lo, CWindow* w, uint32_t hi) { Note("11 %u %s %u", lo, Name(w).c_str(), hi); return g_ValueAnswer; }
  LRESULT OnCreateLike(LPARAM l) { Note("14 %ld", static_cast<long>(l)); return g_ValueAnswer; }
  LRESULT OnResultWL(WPARAM w, LPARAM l) { Note("15 %lu %ld", static_cast<unsigned long>(w), static_cast<long>(l)); return g_ValueAnswer; }
  // Serves several signature codes but notes "17" under each, so for codes such as 8 or 16 an
  // empty call list shows that the handler was not run.
  void OnVoid() { Note("17"); }
  void OnMove(int x, int y) { Note("22 %d %d", x, y); }
  void OnSize(WPARAM w, uint32_t cx, uint32_t cy) { Note("24 %lu %u %u", static_cast<unsigned long>(w), cx, cy); }
  void OnFocus(CWindow* w) { Note("34 %s", Name(w).c_str()); }
  void OnActivate(uint32_t state, CWindow* w, bool minimized) { Note("40 %u %s %d", state, Name(w).c_str(), minimized); }
  void OnScroll(int code, int pos, CWindow* w) { Note("41 %d %d %s", code, pos, Name(w).c_str()); }
  void OnItem(WPARAM w, LPARAM l) { Note("45 %lu %ld", static_cast<unsigned long>(w), static_cast<long>(l)); }
  LRESULT OnPointX(CPoint p) { Note("47 %d,%d", p.GetX(), p.GetY()); return g_ValueAnswer; }
  void OnMouse(WPARAM w, CPoint p) { Note("52 %lu %d,%d", static_cast<unsigned long>(w), p.GetX(), p.GetY()); }
  void OnRect(WPARAM w, CRect r) { Note("53 %lu %d %d %d %d", static_cast<unsigned long>(w), r.GetMinX(), r.GetMinY(), r.GetMaxX(), r.GetMaxY()); }
  bool OnWheel(uint32_t keys, int delta, CPoint p) { Note("54 %u %d %d,%d", keys, delta, p.GetX(), p.GetY()); return g_BoolAnswer; }
  LRESULT OnResultZero() { Note("67"); return g_ValueAnswer; }
  LRESULT OnRegistered(WPARAM w, LPARAM l) { Note("reg %lu %ld", static_cast<unsigned long>(w), static_cast<long>(l)); return g_ValueAnswer; }
  LRESULT OnFirst(WPARAM, LPARAM) { Note("first"); return 1; }
  LRESULT OnSecond(WPARAM, LPARAM) { Note("second"); return 1; }
  void OnBaseSize(WPARAM, uint32_t, uint32_t) { Note("base size"); }
  // Listed under code 60, where the table expects no call: the "60" noted here would make that row
  // fail.
  int32_t OnNeverReached(NMHDR*, LRESULT*) { Note("60"); return 1; }

  // Overrides the notification route rather than using a map entry. The answer goes through
  // result, and true reports the notification as handled.
  bool OnNotify(WPARAM, LPARAM, LRESULT* result) override {
    Note("notify");
    *result = g_ValueAnswer;
    return true;
  }

  GNX_DECLARE_MESSAGE_MAP()
};

// Test messages: WM_USER + the code, so that the recorder traces them as "USER+code".
constexpr UINT M(int code) { return WM_USER + static_cast<UINT>(code); }
// This and kHidden lie above the highest code under test, 68, so they cannot collide with an
// M(code) message.
constexpr UINT kDuplicate = WM_USER + 200;
constexpr UINT kHidden = WM_USER + 201;

// The second argument is the signature code that decides how the parameters are unpacked, and it
// mostly equals the message's offset. The order matters for kDuplicate: OnFirst has to stay above
// OnSecond.
GNX_BEGIN_MESSAGE_MAP(CProbe, CWindow)
  GNX_ON_MESSAGE(M(2), 2, OnBoolW)
  GNX_ON_MESSAGE(M(5), 5, OnWinLoHi)
  GNX_ON_MESSAGE(M(6), 6, OnSetCursor)
  GNX_ON_MESSAGE(M(8), 8, OnVoid)
  GNX_ON_MESSAGE(M(11), 11, OnLoWinHi)
  GNX_ON_MESSAGE(M(14), 14, OnCreateLike)
  GNX_ON_MESSAGE(WM_CREATE, 14, OnCreateLike)
  GNX_ON_MESSAGE(M(15), 15, OnResultWL)
  GNX_ON_MESSAGE(M(16), 16, OnVoid)
  GNX_ON_MESSAGE(M(17), 17, OnVoid)
  GNX_ON_MESSAGE(M(22), 22, OnMove)
  GNX_ON_MESSAGE(M(24), 24, OnSize)
  GNX_ON_MESSAGE(M(31), 31, OnVoid)
  GNX_ON_MESSAGE(M(34), 34, OnFocus)
  GNX_ON_MESSAGE(M(40), 40, OnActivate)
  GNX_ON_MESSAGE(M(41), 41, OnScroll)
  GNX_ON_MESSAGE(M(45), 45, OnItem)
  GNX_ON_MESSAGE(M(47), 47, OnPointX)
  GNX_ON_MESSAGE(M(49), 49, OnVoid)
  GNX_ON_MESSAGE(M(51), 51, OnVoid)
  GNX_ON_MESSAGE(M(52), 52, OnMouse)
  GNX_ON_MESSAGE(M(53), 53, OnRect)
  GNX_ON_MESSAGE(M(54), 54, OnWheel)
  GNX_ON_MESSAGE(M(60), 60, OnNeverReached)
  GNX_ON_MESSAGE(M(67), 67, OnResultZero)
  GNX_ON_MESSAGE(M(68), 68, OnVoid)
  GNX_ON_MESSAGE(kDuplicate, 15, OnFirst)
  GNX_ON_MESSAGE(kDuplicate, 15, OnSecond)
  GNX_ON_MESSAGE(kHidden, 24, OnBaseSize)
  GNX_ON_REGISTERED_MESSAGE(g_Registered, OnRegistered)
GNX_END_MESSAGE_MAP()

class CDerivedProbe : public CProbe {
 public:
  // Uses signature 15 where the base entry for the same message uses 24, so the derived entry
  // replaces the base's unpacking along with its handler.
  LRESULT OnOwnHidden(WPARAM, LPARAM) { Note("derived"); return 1; }
  GNX_DECLARE_MESSAGE_MAP()
};

GNX_BEGIN_MESSAGE_MAP(CDerivedProbe, CProbe)
  GNX_ON_MESSAGE(kHidden, 15, OnOwnHidden)
GNX_END_MESSAGE_MAP()

// What reached the previous procedure (the recorder) and what it answered.
constexpr LRESULT kDefaultAnswer = 77;

class DispatchTest : public gnx::testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    Calls().clear();
    g_BoolAnswer = true;
    g_ValueAnswer = 5;
    g_Registered = RegisterWindowMessageW(u"gnx.tests.probe");
    // Messages from WM_USER on that reach the recorder answer kDefaultAnswer.
    wmtest::Behaviours()["R"] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* result) {
      // Messages below WM_USER are left alone, so creation, painting and the like keep their usual
      // processing.
      if (m < WM_USER) return false;
      *result = kDefaultAnswer;
      return true;
    };
    m_Window = wmtest::Make(u"R", WS_POPUP | WS_VISIBLE, 10, 20, 200, 100);
    m_Other = wmtest::Make(u"O", WS_POPUP, 0, 0, 10, 10);
    m_Probe = new CProbe;
    // Attaching subclasses a window that already exists, and the recorder becomes the previous
    // procedure. A message passed on by the object therefore shows up in the trace.
    ASSERT_TRUE(m_Probe->Attach(m_Window));
    m_OtherObject = new CWindow;
    m_OtherObject->Attach(m_Other);
    // Throws away what was traced while the windows were made and attached.
    wmtest::TakeTrace();
  }

  void TearDown() override {
    // The objects let go of their windows before the base fixture closes down.
    m_Probe = nullptr;
    m_OtherObject = nullptr;
    FormsTest::TearDown();
  }

  // Whether the message went on to the recorder.
  bool DefaultRan(UINT message) {
    const std::string line = "R USER+" + std::to_string(message - WM_USER);
    // Taking the trace empties it, so a second call for the same message would find nothing.
    for (const std::string& l : wmtest::TakeTrace())
      if (l == line) return true;
    return false;
  }

  HWND m_Window = 0, m_Other = 0;
  gnx::CPtr<CProbe> m_Probe;
  gnx::CPtr<CWindow> m_OtherObject;
};

TEST_F(DispatchTest, SignatureCodesUnpackAndAnswer) {
  POINT cursor{60, 45};  // screen point; the window's client area starts at (10, 20)
  // The cursor signature gets no position in its message, so the pointer is moved and the queue
  // pumped first. Screen (60, 45) less the client origin (10, 20) gives the 50,25 in the rows for
  // code 6.
  platform::InjectStylusMove(cursor.x, cursor.y);
  platform::PumpMessages();
  // The right edge does not fit in 16 bits: 70000 - 65536 = 4464, which is the value the row for
  // code 53 expects.
  RECT rect{-3, 4, 70000, 9};
  const LPARAM other = static_cast<LPARAM>(m_Other);
  struct Case {
    int code;
    WPARAM w;
    LPARAM l;
    bool answer;  // g_BoolAnswer
    LRESULT value;  // g_ValueAnswer
    // Code 5 is the exception: its text depends on the handle's number, so the row leaves it empty
    // and the loop builds it.
    const char* call;  // "" when no handler runs
    LRESULT result;
    bool default_ran;
  };
  // Signatures differ in how they use the handler's answer. Code 2 returns it as it is, and code 6
  // inverts it, so true gives 0. Codes 15 and 54 pass the message on when the answer is 0 or
  // false, while code 67 passes it on when the answer is not 0. Passed-on messages end with
  // kDefaultAnswer. Signed halves keep their sign, as in -300 for code 41, and code 47 delivers
  // only x, so 99 becomes 0.
  const Case cases[] = {
      {2, 7, 0, true, 0, "2 1", 1, false},
      {2, 0, 0, false, 0, "2 0", 0, false},
      {5, 0, other, true, 0, "", 1, false},  // lo/hi of a handle as given
      {6, static_cast<WPARAM>(m_Other), MAKELPARAM(1, 0x200), true, 0, "6 O 1 512 50,25", 0, false},
      {6, 0, MAKELPARAM(2, 3), false, 0, "6 null 2 3 50,25", 1, false},
      {8, 1, 2, true, 0, "", 1, false},
      {11, MAKEWPARAM(4, 9), other, true, -2, "11 4 O 9", -2, false},
      {14, 0, 1234, true, 9, "14 1234", 9, false},
      {15, 3, 4, true, 6, "15 3 4", 6, false},
      {15, 3, 4, true, 0, "15 3 4", kDefaultAnswer, true},
      {16, 0, 0, true, 0, "", 1, false},
      {17, 0, 0, true, 0, "17", 1, false},
      {22, 0, MAKELPARAM(-5, -6), true, 0, "22 -5 -6", 1, false},
      {24, 2, MAKELPARAM(640, 480), true, 0, "24 2 640 480", 1, false},
      {31, 0, 0, true, 0, "", 1, false},
      {34, static_cast<WPARAM>(m_Other), 0, true, 0, "34 O", 1, false},
      {34, 0, 0, true, 0, "34 null", 1, false},
      {40, MAKEWPARAM(2, 1), other, true, 0, "40 2 O 1", 1, false},
      {41, MAKEWPARAM(-1, -300), other, true, 0, "41 -1 -300 O", 1, false},
      {45, 8, 9, true, 0, "45 8 9", 1, false},
      {47, 0, MAKELPARAM(-7, 99), true, 3, "47 -7,0", 3, false},
      {49, 0, 0, true, 0, "", 1, false},
      {51, 0, 0, true, 0, "", 1, false},
      {52, 1, MAKELPARAM(-2, 300), true, 0, "52 1 -2,300", 1, false},
      {53, 4, reinterpret_cast<LPARAM>(&rect), true, 0, "53 4 -3 4 4464 9", 1, false},
      {54, MAKEWPARAM(8, -120), MAKELPARAM(3, 4), true, 0, "54 8 -120 3,4", 1, false},
      {54, MAKEWPARAM(0, 240), MAKELPARAM(3, 4), false, 0, "54 0 240 3,4", kDefaultAnswer, true},
      {60, 0, 0, true, 0, "", 1, false},
      {67, 0, 0, true, 0, "67", 0, false},
      {67, 0, 0, true, 4, "67", kDefaultAnswer, true},
      {68, 0, 0, true, 0, "", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " " + c.call);
    // Set before the send, because the handler reads both globals while SendMessageW is still
    // running.
    g_BoolAnswer = c.answer;
    g_ValueAnswer = c.value;
    Calls().clear();
    const LRESULT result = SendMessageW(m_Window, M(c.code), c.w, c.l);
    EXPECT_EQ(result, c.result);
    if (c.code == 5) {
      ASSERT_EQ(Calls().size(), 1u);
      // The two numbers are the low and high halves of the handle: 0x00020005 would be noted as 5
      // and 2.
      EXPECT_EQ(Calls()[0], "5 O " + std::to_string(m_Other & 0xFFFF) + " " + std::to_string(m_Other >> 16));
    } else if (*c.call) {
      EXPECT_EQ(Calls(), std::vector<std::string>{c.call});
    } else {
      EXPECT_TRUE(Calls().empty());
    }
    // Also clears the trace for the next row, so it has to run once for every row.
    EXPECT_EQ(DefaultRan(M(c.code)), c.default_ran);
  }
}

TEST_F(DispatchTest, RegisteredMessagesFindTheirVariable) {
  g_ValueAnswer = 12;
  EXPECT_EQ(SendMessageW(m_Window, g_Registered, 1, 2), 12);
  EXPECT_EQ(Calls(), std::vector<std::string>{"reg 1 2"});
  // Another registered number reaches no entry.
  Calls().clear();
  // A different name gets a different number, and the map holds no entry for it.
  const UINT other = RegisterWindowMessageW(u"gnx.tests.other");
  SendMessageW(m_Window, other, 0, 0);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(DispatchTest, FirstEntryWinsAndDerivedEntriesHideTheBase) {
  SendMessageW(m_Window, kDuplicate, 0, 0);
  EXPECT_EQ(Calls(), std::vector<std::string>{"first"});
  Calls().clear();
  // On the plain probe the base entry answers. The same message sent to the derived object below
  // must reach only the derived handler.
  SendMessageW(m_Window, kHidden, 0, 0);
  EXPECT_EQ(Calls(), std::vector<std::string>{"base size"});

  gnx::CPtr<CDerivedProbe> derived(new CDerivedProbe);
  const HWND d = wmtest::Make(u"D", WS_POPUP, 0, 0, 10, 10);
  ASSERT_TRUE(derived->Attach(d));
  Calls().clear();
  SendMessageW(d, kHidden, 0, 0);
  SendMessageW(d, M(17), 0, 0);  // base entries still serve the rest
  EXPECT_EQ(Calls(), (std::vector<std::string>{"derived", "17"}));
}

TEST_F(DispatchTest, CommandsAndNotificationsTakeTheirRoutes) {
  // Nothing routes commands here: default processing.
  EXPECT_EQ(SendMessageW(m_Window, WM_COMMAND, 1, 0), 0);
  // The source handle is 0 at first, and OnNotify must not be called. The same header with only
  // hwndFrom filled in then returns 3, the answer OnNotify writes.
  NMHDR header{0, 5, 1};
  EXPECT_EQ(SendMessageW(m_Window, WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&header)), 0);
  EXPECT_TRUE(Calls().empty()) << "a notification without a source is not handled";
  header.hwndFrom = m_Other;
  g_ValueAnswer = 3;
  EXPECT_EQ(SendMessageW(m_Window, WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&header)), 3);
  EXPECT_EQ(Calls(), std::vector<std::string>{"notify"});
}

TEST_F(DispatchTest, PresetsAndDefaultProcessing) {
  // The window procedure presets 1, a direct dispatch 0.
  EXPECT_EQ(SendMessageW(m_Window, M(17), 0, 0), 1);
  EXPECT_EQ(m_Probe->DirectWindowProc(M(17), 0, 0), 0);
  // Unhandled by the map: a direct dispatch goes to the platform's default, not to
  // the previous procedure.
  EXPECT_EQ(m_Probe->DirectWindowProc(M(99), 0, 0), 0);
  EXPECT_FALSE(DefaultRan(M(99)));
  // The answer 77 can only come from the recorder, so this call does reach the previous procedure,
  // unlike the direct dispatch above.
  EXPECT_EQ(m_Probe->MSWDefWindowProc(M(99), 0, 0), kDefaultAnswer);
  // Default() outside any message: the record holds no window message of ours.
  CWindow unbound;
  EXPECT_EQ(unbound.Default(), 0);
}

TEST_F(DispatchTest, ADeadHandleAnswersZero) {
  const HWND gone = wmtest::Make(u"G", WS_POPUP, 0, 0, 10, 10);
  DestroyWindow(gone);
  EXPECT_EQ(CWindow::WndProc(gone, M(17), 0, 0), 0);
  // The same call on a living handle gives 1, so the 0 above is due to the destroyed window. Only
  // this call adds an entry to the list.
  EXPECT_EQ(CWindow::WndProc(m_Window, M(17), 0, 0), 1);
  EXPECT_EQ(Calls(), std::vector<std::string>{"17"});
}

// A probe whose handlers send, release and watch the current message.
class CNester : public CWindow {
 public:
  // The nested send runs OnInner to its end before returning. The current-message record must then
  // describe the outer message again, since Default() works from it.
  void OnOuter(WPARAM, LPARAM) {
    ::SendMessageW(GetHandle(), WM_USER + 2, 0, 0);
    const MSG after = GetLastSentMessage();
    Note("outer sees %u after the nested send", after.message - WM_USER);
    Note("default %ld", static_cast<long>(Default()));
  }
  void OnInner(WPARAM, LPARAM) { Note("inner %u", GetLastSentMessage().message - WM_USER); }
  // Remove drops the test's reference and Detach the window's binding. The lines after them still
  // use this object, which works only while the running dispatch holds a reference of its own.
  void OnRelease(WPARAM, LPARAM) {
    m_Holder->Remove();
    Detach();
    Note("released, handle %u", GetHandle());
  }
  // Checks that the handle already leads to this object during WM_CREATE. Returning 0 lets
  // creation continue, whereas -1 would abort it.
  LRESULT OnCreateWindow(LPARAM) {
    Note("create bound %d", FromHandle(GetHandle()) == this);
    return 0;
  }
  // Counting here lets the test check that the object went exactly once.
  ~CNester() override { ++s_Destroyed; }
  static int s_Destroyed;
  // Points at the test's own CPtr. It is used without a check, so it must be set before WM_USER +
  // 3 is sent.
  gnx::CAnyPtr* m_Holder = nullptr;
  GNX_DECLARE_MESSAGE_MAP()
};
int CNester::s_Destroyed = 0;

GNX_BEGIN_MESSAGE_MAP(CNester, CWindow)
  GNX_ON_MESSAGE(WM_USER + 1, 20, OnOuter)
  GNX_ON_MESSAGE(WM_USER + 2, 20, OnInner)
  GNX_ON_MESSAGE(WM_USER + 3, 20, OnRelease)
  GNX_ON_MESSAGE(WM_CREATE, 14, OnCreateWindow)
GNX_END_MESSAGE_MAP()

TEST_F(DispatchTest, CreationNestedSendsAndAHandlerReleasingItsWindow) {
  CNester::s_Destroyed = 0;
  gnx::CPtr<CNester> nester(new CNester);
  // Has to come before CreateWindowExW: messages arrive during that call, and the pending object
  // is what the new window gets bound to.
  gnx::SetPendingWindow(nester);
  const HWND hwnd = CreateWindowExW(0, gnx::testing::kProbeClass, u"N", WS_POPUP, 0, 0, 50, 50, 0, 0,
                                    gnx::GetInstanceHandle(), nullptr);
  ASSERT_NE(hwnd, 0u);
  EXPECT_EQ(nester->GetHandle(), hwnd);
  EXPECT_EQ(CWindow::FromHandle(hwnd), nester.Get());
  EXPECT_TRUE(gnx::ClearPendingWindow()) << "the creation call clears the pending window, not its binding";
  // The first call reported that something was pending and cleared it, so the second has nothing
  // left to report.
  EXPECT_FALSE(gnx::ClearPendingWindow());
  EXPECT_EQ(Calls(), std::vector<std::string>{"create bound 1"});

  Calls().clear();
  SendMessageW(hwnd, WM_USER + 1, 0, 0);
  // The middle entry shows the record restored to 1 after the inner message 2, and the last one is
  // what Default() returned for the outer message.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"inner 2", "outer sees 1 after the nested send", "default 0"}));

  // The handler drops the last references: the object lives until the dispatch ends.
  Calls().clear();
  nester->m_Holder = &nester;
  SendMessageW(hwnd, WM_USER + 3, 0, 0);
  EXPECT_EQ(Calls(), std::vector<std::string>{"released, handle 0"});
  // The handler could still note its text, and the count is already 1 here, so the object was
  // destroyed between the end of the handler and the return of the send.
  EXPECT_EQ(CNester::s_Destroyed, 1);
  EXPECT_FALSE(nester.IsExist());
  EXPECT_TRUE(IsWindow(hwnd)) << "a released object was detached, so its window stays";
  EXPECT_EQ(CWindow::FromHandle(hwnd), nullptr);
  // Unbound now: default processing, no object reached.
  EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 0, 0), 0);
}

TEST_F(DispatchTest, DialogWindowsGetTheDialogProcedure) {
  const HWND dialog = CreateWindowExW(0, kDialogClassName, u"Dlg", WS_POPUP, 0, 0, 50, 50, 0, 0, 0, nullptr);
  ASSERT_NE(dialog, 0u);
  gnx::CPtr<CWindow> object(new CWindow);
  ASSERT_TRUE(object->Attach(dialog));
  // Attaching keeps the window's former procedure, which for the system's dialog class is
  // DefDlgProcW.
  EXPECT_EQ(object->GetPrevWndProc(), &DefDlgProcW);
  // The dialog manager does the default processing of dialogs.
  EXPECT_EQ(object->MSWDefWindowProc(WM_USER + 5, 0, 0), 1);
  CREATESTRUCTW cs{};
  // WM_CREATE carries a pointer to a CREATESTRUCTW, so an empty one is supplied. Handling it on a
  // dialog window puts DefDlgProcW back as the window's procedure and clears the stored previous
  // one, as the next two checks show.
  CWindow::WndProc(dialog, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongW(dialog, GWL_WNDPROC)), &DefDlgProcW);
  EXPECT_EQ(object->GetPrevWndProc(), nullptr);
}

}  // namespace
