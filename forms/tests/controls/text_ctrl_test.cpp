// The edit control's wrapper on the platform's real edit control: what each member
// sends and makes of the answer, the members that combine messages, and its change
// notifications.
#include "gnxforms/text_ctrl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxgraphics/rect.h"
#include "message_log.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/window_dc.h"

namespace {

using ctltest::CMessageLog;
using ctltest::TSent;
using gnx::CPtr;
using gnx::CRect;
using gnx::CString;
using gnx::CTextCtrl;
using gnx::CWindow;

// Used to create the field and in the parent's message map. If the two differed, the parent's
// count would stay at 0 whatever the field did.
constexpr int kEditId = 5;
using ctltest::kAny;

// Copies the characters, so that EXPECT_EQ compares text and not two buffer addresses.
std::u16string Text(const CString& s) { return s.GetBuffer(); }

// Counts the change notifications that travel past the edit control to its parent. Set against the
// count of a handler attached to the control, it tells whether a change was passed on or stopped.
class CEditParent : public CWindow {
 public:
  void OnEditChange() { ++m_ParentChanges; }
  int m_ParentChanges = 0;
  GNX_DECLARE_MESSAGE_MAP()
};

GNX_BEGIN_MESSAGE_MAP(CEditParent, CWindow)
  GNX_ON_CONTROL(EN_CHANGE, kEditId, OnEditChange)
GNX_END_MESSAGE_MAP()

class CChangeCounter : public gnx::CTextCtrlEvent {
 public:
  // The answer decides the way on: false lets the parent's entry run, true ends the notification
  // here. The count rises in both cases.
  bool OnChange(CWindow*) override {
    ++m_Count;
    return m_Answer;
  }
  int m_Count = 0;
  bool m_Answer = false;
};

class CTextEvents : public gnx::CWindowEventEx {
 public:
  // A string cannot be built from a null pointer, and recording "(null)" keeps a null text apart
  // from an empty one in the comparisons.
  void OnSetText(CWindow*, const char16_t* text) override { m_Texts.emplace_back(text ? text : u"(null)"); }
  std::vector<std::u16string> m_Texts;
};

// Gives each test a live edit field inside a popup parent, so styles, messages and notifications
// come from the platform's control. Tests call members through m_Edit, watch the raw window
// through Edit() with a message log, and read the parent's count for what was passed on.
class TextCtrlTest : public gnx::testing::FormsTest {
 protected:
  // The parent's window must exist before the field is created in it. A failing ASSERT leaves at
  // once, so TearDown has to cope with a half-built fixture.
  void SetUp() override {
    FormsTest::SetUp();
    m_Parent = new CEditParent;
    const CRect top(0, 0, 240, 160);
    ASSERT_TRUE(m_Parent->Create(u"Top", &top, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    m_Edit = new CTextCtrl;
    const CRect field(10, 10, 170, 34);
    ASSERT_TRUE(m_Edit->Create(&field, m_Parent.Get(), kEditId, gnx::kNoBorder));
  }
  // Undoes SetUp backwards: the field's reference goes first, then the parent's window, which
  // takes its child window with it, and the base fixture comes last.
  void TearDown() override {
    m_Edit = nullptr;
    if (m_Parent) m_Parent->DestroyWindow();
    m_Parent = nullptr;
    FormsTest::TearDown();
  }
  HWND Edit() const { return m_Edit->GetHandle(); }

  CPtr<CEditParent> m_Parent;
  CPtr<CTextCtrl> m_Edit;
};

TEST_F(TextCtrlTest, CreatesAChildEditWithItsStyleAndId) {
  EXPECT_EQ(static_cast<uint32_t>(GetWindowLongW(Edit(), GWL_STYLE)), 0x54000080u);
  EXPECT_EQ(GetDlgCtrlID(Edit()), kEditId);
  EXPECT_EQ(GetParent(Edit()), m_Parent->GetHandle());
  // Looking up the raw handle must lead to the very object that created the window.
  EXPECT_EQ(CWindow::FromHandle(Edit()), m_Edit.Get());
  EXPECT_EQ(Text(m_Edit->GetValue()), u"");
  CPtr<CTextCtrl> byHandle(new CTextCtrl);
  const CRect field(0, 40, 100, 60);
  ASSERT_TRUE(byHandle->Create(&field, m_Parent->GetHandle(), 6, gnx::kThinBorder));
  // Differs from the borderless field's 0x54000080 by 0x00800000 alone, the bit kThinBorder adds.
  EXPECT_EQ(static_cast<uint32_t>(GetWindowLongW(byHandle->GetHandle(), GWL_STYLE)), 0x54800080u);
}

// Each one-message member: the message with its parameters, and the result it makes of
// an answer that the control is not asked for.
TEST_F(TextCtrlTest, OneMessageMembersSendTheirMessageAndConvertTheAnswer) {
  // The rows below hold the addresses of start and end and a reference to at, so these locals have
  // to stay alive until the rows have run.
  int32_t start = 0, end = 0;
  CString written(u"typed");
  gnx::CPoint at(4, -1);
  // Fits members without a result into the rows, which need a number: it makes the call and
  // answers 0, hence the closing 0 of those rows.
  const auto none = [](auto f) { return [f](CTextCtrl& e) -> intptr_t { f(e); return 0; }; };
  // A row holds the name, the call, the messages expected in order, the answer handed back and the
  // result expected from it. IsModified must turn 2 into 1, and GetPasswordChar keeps the low 16
  // bits of 0x1002A, 0x2A. Margins share one number: 0x90007 is 7 on the left in the low half and
  // 9 on the right in the high half, so setting the right one to 7 sends 0x70000.
  const std::vector<ctltest::TMemberRow<CTextCtrl>> rows = {
      {"GetLineCount", [](CTextCtrl& e) { return e.GetLineCount(); }, {{0xBA, 0, 0}}, 3, 3},
      {"IsModified", [](CTextCtrl& e) { return e.IsModified(); }, {{0xB8, 0, 0}}, 2, 1},
      {"SetModified", none([](CTextCtrl& e) { e.SetModified(true); }), {{0xB9, 1, 0}}, 0, 0},
      {"GetSelection", none([&](CTextCtrl& e) { e.GetSelection(&start, &end); }),
       {{0xB0, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)}}, 0, 0},
      {"SetSelection", none([](CTextCtrl& e) { e.SetSelection(2, 5); }), {{0xB1, 2, 5}}, 0, 0},
      {"SetSelection all", none([](CTextCtrl& e) { e.SetSelection(-1, -1); }), {{0xB1, 0, -1}}, 0, 0},
      {"SetSelection to end", none([](CTextCtrl& e) { e.SetSelection(-1, 4); }),
       {{0xB1, static_cast<WPARAM>(-1), 4}}, 0, 0},
      {"EmptyUndoBuffer", none([](CTextCtrl& e) { e.EmptyUndoBuffer(); }), {{0xCD, 0, 0}}, 0, 0},
      {"LineFromChar", [](CTextCtrl& e) { return e.LineFromChar(7); }, {{0xC9, 7, 0}}, 1, 1},
      {"LineIndex", [](CTextCtrl& e) { return e.LineIndex(2); }, {{0xBB, 2, 0}}, 9, 9},
      {"LineLength", [](CTextCtrl& e) { return e.LineLength(4); }, {{0xC1, 4, 0}}, 6, 6},
      {"LineScroll", none([](CTextCtrl& e) { e.LineScroll(3, 9); }), {{0xB6, 9, 3}}, 0, 0},
      {"ReplaceSel", none([](CTextCtrl& e) { e.ReplaceSel(u"x", true); }), {{0xC2, 1, kAny}}, 0, 0},
      {"SetPasswordChar", none([](CTextCtrl& e) { e.SetPasswordChar(u'*'); }), {{0xCC, u'*', 0}}, 0, 0},
      {"GetPasswordChar", [](CTextCtrl& e) { return e.GetPasswordChar(); }, {{0xD2, 0, 0}}, 0x1002A, 0x2A},
      {"Copy", none([](CTextCtrl& e) { e.Copy(); }), {{0x301, 0, 0}}, 0, 0},
      {"Cut", none([](CTextCtrl& e) { e.Cut(); }), {{0x300, 0, 0}}, 0, 0},
      {"Paste", none([](CTextCtrl& e) { e.Paste(); }), {{0x302, 0, 0}}, 0, 0},
      {"SetEditable", none([](CTextCtrl& e) { e.SetEditable(false); }), {{0xCF, 1, 0}}, 0, 0},
      {"GetFirstVisibleLine", [](CTextCtrl& e) { return e.GetFirstVisibleLine(); }, {{0xCE, 0, 0}}, 4, 4},
      {"SetLeftMargin", none([](CTextCtrl& e) { e.SetLeftMargin(7); }), {{0xD3, 1, 7}}, 0, 0},
      {"SetRightMargin", none([](CTextCtrl& e) { e.SetRightMargin(7); }), {{0xD3, 2, 0x70000}}, 0, 0},
      {"GetLeftMargin", [](CTextCtrl& e) { return e.GetLeftMargin(); }, {{0xD4, 0, 0}}, 0x90007, 7},
      {"GetRightMargin", [](CTextCtrl& e) { return e.GetRightMargin(); }, {{0xD4, 0, 0}}, 0x90007, 9},
      {"SetLimitText", none([](CTextCtrl& e) { e.SetLimitText(100); }), {{0xC5, 100, 0}}, 0, 0},
      {"GetLimitText", [](CTextCtrl& e) { return e.GetLimitText(); }, {{0xD5, 0, 0}}, 30000, 30000},
      {"PosFromChar", [](CTextCtrl& e) {
         // Both halves of the answer are signed 16-bit numbers: 0xFFFE0005 is x = 5 and y = -2. A
         // row has room for one result, so they are folded into 5 * 1000 - 2 = 4998.
         const gnx::CPoint p = e.PosFromChar(3);
         return static_cast<intptr_t>(p.GetX()) * 1000 + p.GetY();
       }, {{0xD6, 3, 0}}, 0xFFFE0005, 5 * 1000 - 2},
      {"CharFromPos", [&](CTextCtrl& e) { return e.CharFromPos(&at); }, {{0xD7, 0, 0xFFFF0004}}, 12, 12},
      {"CanUndo", [](CTextCtrl& e) { return e.CanUndo(); }, {{0xC6, 0, 0}}, 5, 1},
      {"CanRedo", [](CTextCtrl& e) { return e.CanRedo(); }, {{0xC6, 0, 0}}, 0, 0},
      {"Undo", [](CTextCtrl& e) { return e.Undo(); }, {{0xC6, 0, 0}, {0xC7, 0, 0}}, 1, 1},
      {"Undo with nothing to undo", [](CTextCtrl& e) { return e.Undo(); }, {{0xC6, 0, 0}}, 0, 0},
      {"Redo with nothing to redo", [](CTextCtrl& e) { return e.Redo(); }, {{0xC6, 0, 0}}, 0, 0},
      {"WriteText", none([&](CTextCtrl& e) { e.WriteText(&written); }), {{0xC2, 0, kAny}}, 0, 0},
      {"GetInsertionPoint", [](CTextCtrl& e) { return e.GetInsertionPoint(); }, {{0xB0, 0, 0}}, 0x70003, 3},
      {"PositionToXY without a line", [](CTextCtrl& e) { return e.PositionToXY(-1, nullptr, nullptr); },
       {{0xC9, static_cast<WPARAM>(-1), 0}}, -1, 0},
  };
  CMessageLog log(Edit());
  // Undo asks first whether there is anything to undo: answered 1 it sends a second message,
  // answered 0 it stops after the question and returns 0. CharFromPos packs the point the way
  // PosFromChar unpacks it, so (4, -1) travels as 0xFFFF0004.
  ctltest::ExpectMemberRows(log, *m_Edit, rows);
  // Before the window exists nothing is sent and every answer is 0.
  CPtr<CTextCtrl> unmade(new CTextCtrl);
  EXPECT_EQ(unmade->GetLineCount(), 0);
  EXPECT_FALSE(unmade->Undo());
  EXPECT_EQ(Text(unmade->GetLine(0)), u"");
}

TEST_F(TextCtrlTest, SelectionLinesAndPositionsOnTheRealControl) {
  m_Edit->SetMultiline(true);
  m_Edit->SetValue(u"ab\r\n\r\ncdef");
  m_Edit->SetSelection(-1, -1);
  // -5 is no possible position, so an output left unwritten would show.
  int32_t start = -5, end = -5;
  m_Edit->GetSelection(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 10);

  EXPECT_EQ(Text(m_Edit->GetLine(0)), u"ab");
  EXPECT_EQ(Text(m_Edit->GetLine(1)), u"");
  EXPECT_EQ(Text(m_Edit->GetLine(2)), u"cdef");
  EXPECT_EQ(Text(m_Edit->GetLine(7)), u"");
  EXPECT_EQ(m_Edit->GetLastPosition(), 10);
  EXPECT_EQ(m_Edit->XYToPosition(2, 2), 8);
  EXPECT_EQ(m_Edit->GetLineLength(2), 4);
  int32_t x = -1, y = -1;
  // The way back: position 8 is on the line starting at 6, so x is 8 - 6 = 2.
  ASSERT_TRUE(m_Edit->PositionToXY(8, &x, &y));
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 2);
  // With both outputs null the call still answers whether the position exists.
  EXPECT_TRUE(m_Edit->PositionToXY(8, nullptr, nullptr));

  // The capacity the platform reads from the buffer's first unit: the line's length + 1.
  CMessageLog log(Edit());
  std::vector<int> capacities;
  // The capacity shares its place with the text the control writes back, so it has to be read as
  // the message goes out; after the call the buffer holds the line.
  log.Peek([&](const TSent& s) {
    if (s.m_Message == EM_GETLINE) capacities.push_back(*reinterpret_cast<const char16_t*>(s.m_L));
  });
  m_Edit->GetLine(2);
  m_Edit->GetLine(1);
  EXPECT_EQ(capacities, (std::vector<int>{5, 1}));

  // The caret at a position, scrolled into view; appended text goes at the end.
  log.Take();
  m_Edit->SetInsertionPoint(3);
  // The log was emptied just before, so these two messages are all that SetInsertionPoint sent.
  // The selection must come first: scrolling before it would bring the old caret into view.
  const std::vector<TSent> sent = log.Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].m_Message, static_cast<UINT>(EM_SETSEL));
  EXPECT_EQ(sent[0].m_W, 3u);
  EXPECT_EQ(sent[0].m_L, 3);
  EXPECT_EQ(sent[1].m_Message, static_cast<UINT>(EM_SCROLLCARET));
  EXPECT_EQ(m_Edit->GetInsertionPoint(), 3);
  CString tail(u"!");
  // The caret stands at 3, yet the text lands behind unit 10: AppendText finds the end by itself.
  m_Edit->AppendText(&tail);
  EXPECT_EQ(Text(m_Edit->GetValue()), u"ab\r\n\r\ncdef!");

  // Remove cuts the range (to the clipboard).
  m_Edit->Remove(6, 8);
  // The end is exclusive: 6 to 8 takes units 6 and 7, "cd". Whatever the clipboard held before is
  // replaced by them.
  EXPECT_EQ(Text(m_Edit->GetValue()), u"ab\r\n\r\nef!");
  std::u16string clip;
  ASSERT_TRUE(platform::GetClipboardText(&clip));
  EXPECT_EQ(clip, u"cd");

  // The character's corner: the second line starts below the first.
  const gnx::CPoint first = m_Edit->PosFromChar(0);
  // After the removal unit 6 is the "e" that begins the last line, so it shares its x with unit 0
  // and differs only in y.
  const gnx::CPoint third = m_Edit->PosFromChar(6);
  EXPECT_EQ(third.GetX(), first.GetX());
  EXPECT_GT(third.GetY(), first.GetY());
}

TEST_F(TextCtrlTest, ClearEmptiesThroughTheTextEventOnlyWithoutASelection) {
  CTextEvents events;
  m_Edit->GetEventSource()->AttachEvent(&events);
  m_Edit->SetValue(u"hello world");
  EXPECT_TRUE(events.m_Texts.empty()) << "SetValue fires no text event";

  m_Edit->SetSelection(0, 6);
  {
    CMessageLog log(Edit());
    // Units 0 to 6 are "hello ", so the control's own WM_CLEAR leaves "world". Text changed this
    // way is not announced as a text event, which the empty list below confirms.
    m_Edit->Clear();
    bool cleared = false;
    // Other messages may be logged along with it, so the loop looks for WM_CLEAR and does not
    // compare the whole list.
    for (const TSent& s : log.Take()) cleared = cleared || s.m_Message == WM_CLEAR;
    EXPECT_TRUE(cleared);
  }
  EXPECT_EQ(Text(m_Edit->GetValue()), u"world");
  EXPECT_TRUE(events.m_Texts.empty());

  // Both ends at 2 select nothing, and Clear takes its other path: the whole text is set to empty,
  // and the handlers see one event with an empty string.
  m_Edit->SetSelection(2, 2);
  m_Edit->Clear();
  EXPECT_EQ(Text(m_Edit->GetValue()), u"");
  EXPECT_EQ(events.m_Texts, std::vector<std::u16string>{u""});
  // The field lives on until TearDown while events is a local, so it must be detached before the
  // test returns.
  m_Edit->GetEventSource()->DetachEvent(&events);
}

TEST_F(TextCtrlTest, AdjustSpaceLimitGrowsAFullField) {
  // A new limit is sent once the length has reached the old one, and is the length plus 32768: 100
  // gives 32868, 120 gives 32888, 32767 gives 65535. For 40000 the sum would be 72768, above
  // 65535, and 0 is sent instead.
  struct Case {
    uint32_t length;
    uint32_t limit;
    std::vector<uintptr_t> set;  // the limits sent
  };
  const Case cases[] = {
      {50, 100, {}},            // room left: nothing
      {100, 100, {32868}},      // full
      {120, 100, {32888}},      // over (the limit was lowered under the text)
      {32767, 32767, {65535}},  // the largest explicit limit
      {40000, 30000, {0}},      // past it: the platform's largest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // Text first, limit second: this is how a row gets a text longer than its limit, as with 120
    // units under 100.
    m_Edit->SetValue(std::u16string(c.length, u'x').c_str());
    m_Edit->SetLimitText(c.limit);
    // Started only now, so that the EM_SETLIMITTEXT from SetLimitText itself is not counted.
    CMessageLog log(Edit());
    m_Edit->AdjustSpaceLimit();
    std::vector<uintptr_t> set;
    for (const TSent& s : log.Take()) {
      if (s.m_Message == EM_SETLIMITTEXT) set.push_back(s.m_W);
    }
    EXPECT_EQ(set, c.set);
  }
}

TEST_F(TextCtrlTest, CanCopyCutPasteAndUndoFollowTheControl) {
  m_Edit->SetValue(u"abc");
  m_Edit->SetSelection(1, 1);
  EXPECT_FALSE(m_Edit->CanCopy());
  EXPECT_FALSE(m_Edit->CanCut());
  // This selection lasts through the clipboard cases below, where CanCut therefore depends on the
  // editable switch alone.
  m_Edit->SetSelection(0, 2);
  EXPECT_TRUE(m_Edit->CanCopy());
  EXPECT_TRUE(m_Edit->CanCut());

  // Paste: the control's own format, the 8-bit one, none, and a read-only field.
  struct Case {
    const char* name;
    std::function<void()> fill;
    bool editable;
    bool canPaste;
  };
  const Case cases[] = {
      {"unicode text", [] { platform::SetClipboardText(u"x"); }, true, true},
      {"8-bit text",
       [] {
         // Emptied first, so the unicode text from the row before cannot be what makes CanPaste
         // answer true.
         OpenClipboard(0);
         EmptyClipboard();
         SetClipboardData(CF_TEXT, 1);
         CloseClipboard();
       },
       true, true},
      {"empty",
       [] {
         OpenClipboard(0);
         EmptyClipboard();
         CloseClipboard();
       },
       true, false},
      {"read-only", [] { platform::SetClipboardText(u"x"); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.fill();
    m_Edit->SetEditable(c.editable);
    EXPECT_EQ(m_Edit->IsEditable(), c.editable);
    EXPECT_EQ(m_Edit->CanPaste(), c.canPaste);
    EXPECT_EQ(m_Edit->CanCut(), c.editable);
  }
  // Held open by another window: nothing can be pasted, and it stays that window's.
  m_Edit->SetEditable(true);
  platform::SetClipboardText(u"x");
  ASSERT_TRUE(OpenClipboard(m_Parent->GetHandle()));
  EXPECT_FALSE(m_Edit->CanPaste());
  // EmptyClipboard works only while the clipboard is open, so its success shows that CanPaste did
  // not close what the parent had opened.
  EXPECT_TRUE(EmptyClipboard());
  CloseClipboard();
  // And a paste the clipboard allows works.
  platform::SetClipboardText(u"Z");
  ASSERT_TRUE(m_Edit->CanPaste());
  // All three units of "abc" are selected, so the paste replaces them in a single step that one
  // undo can take back.
  m_Edit->SetSelection(0, 3);
  m_Edit->Paste();
  EXPECT_EQ(Text(m_Edit->GetValue()), u"Z");

  // One undo step, and redo undoes the undo.
  ASSERT_TRUE(m_Edit->CanUndo());
  EXPECT_TRUE(m_Edit->Undo());
  EXPECT_EQ(Text(m_Edit->GetValue()), u"abc");
  // There is one level only: the undo is itself the step that can be undone, so Redo swaps "Z"
  // back in. Emptying the buffer ends this, and Undo then fails without touching the text.
  EXPECT_TRUE(m_Edit->Redo());
  EXPECT_EQ(Text(m_Edit->GetValue()), u"Z");
  m_Edit->EmptyUndoBuffer();
  EXPECT_FALSE(m_Edit->Undo());
  EXPECT_EQ(Text(m_Edit->GetValue()), u"Z");
}

TEST_F(TextCtrlTest, ChangesReachTheHandlersAndAnsweredOnesStopThere) {
  CChangeCounter counter;
  m_Edit->GetChangeEvents()->AttachEvent(&counter);
  m_Edit->SetValue(u"one");
  EXPECT_EQ(counter.m_Count, 1);
  EXPECT_EQ(m_Parent->m_ParentChanges, 1) << "not handled: the parent's entry runs";
  counter.m_Answer = true;
  m_Edit->SetValue(u"two");
  EXPECT_EQ(counter.m_Count, 2);
  EXPECT_EQ(m_Parent->m_ParentChanges, 1) << "handled by the control";
  // Other notifications are not changes.
  SetFocus(Edit());
  EXPECT_EQ(counter.m_Count, 2);
  // The counter would still answer true, so the parent's count reaching 2 shows that a detached
  // handler is no longer asked. Detaching is also needed because counter is a local and the field
  // outlives it.
  m_Edit->GetChangeEvents()->DetachEvent(&counter);
  m_Edit->SetValue(u"three");
  EXPECT_EQ(m_Parent->m_ParentChanges, 2);
}

TEST_F(TextCtrlTest, SwitchesFollowTheStyleAndThePlatformKeepsItsColours) {
  struct Case {
    std::function<void(bool)> set;
    std::function<bool()> get;
    uint32_t bit;
  };
  const Case cases[] = {
      {[&](bool on) { m_Edit->SetMultiline(on); }, [&] { return m_Edit->IsMultiline(); }, ES_MULTILINE},
      {[&](bool on) { m_Edit->SetWantReturn(on); }, [&] { return m_Edit->IsWantReturn(); }, ES_WANTRETURN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bit);
    EXPECT_FALSE(c.get());
    c.set(true);
    EXPECT_TRUE(c.get());
    EXPECT_EQ(m_Edit->GetStyle() & c.bit, c.bit);
    // The bits given at creation must survive both switches.
    EXPECT_EQ(m_Edit->GetStyle() & 0x54000080u, 0x54000080u);
    c.set(false);
    EXPECT_FALSE(c.get());
    EXPECT_EQ(m_Edit->GetStyle() & c.bit, 0u);
  }

  // The field paints in the platform's window colour, whatever colour it is given.
  m_Edit->SetBackgroundColor(0x0000FF);
  // The colour passed in is not taken up: the getter still answers 0.
  EXPECT_EQ(m_Edit->GetBackgroundColor(), 0u);
  // Painting is forced now, as the pixel read below needs a field already drawn. (150, 20) lies
  // inside the 160 by 24 field, which has no text in this test.
  UpdateWindow(Edit());
  const HDC dc = GetDC(Edit());
  EXPECT_EQ(GetPixel(dc, 150, 20), GetSysColor(COLOR_WINDOW));
  ReleaseDC(Edit(), dc);
}

}  // namespace
