// A recording subclass procedure for the control wrappers' tests: it sits outermost on
// a real platform control, writes down the control messages sent to it and passes them
// on, or answers them itself with a chosen value so that a test can check how a
// wrapper turns an answer into its result.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window.h"

namespace ctltest {

struct TSent {
  UINT m_Message;
  WPARAM m_W;
  LPARAM m_L;
};

// A parameter that ExpectSent does not compare (an address).
constexpr uintptr_t kAny = 0xA11A11A1;

// Checks that sent holds the expected messages in order, each parameter equal unless
// the expected one is kAny.
void ExpectSent(const std::vector<TSent>& sent, const std::vector<TSent>& expected);

class CMessageLog;

// One row of a wrapper's member table: the call, the messages it must send, the answer
// the log gives them and what the member must make of that answer.
template <class C>
struct TMemberRow {
  const char* m_Name;
  std::function<intptr_t(C&)> m_Call;
  std::vector<TSent> m_Sent;
  LRESULT m_Answer;
  intptr_t m_Result;
};

// Runs each row against control through log (which answers in its place).
template <class C>
void ExpectMemberRows(CMessageLog& log, std::type_identity_t<C>& control, const std::vector<TMemberRow<C>>& rows);

class CMessageLog {
 public:
  // Only one log at a time.
  explicit CMessageLog(HWND hwnd);
  ~CMessageLog();
  CMessageLog(const CMessageLog&) = delete;
  CMessageLog& operator=(const CMessageLog&) = delete;

  // The control messages since the last call (edit, scroll bar, combo box, list box,
  // progress bar, list view and tree view messages, the clipboard messages and the text
  // messages), which clears them.
  std::vector<TSent> Take();
  // From now on control messages get this answer and do not reach the control; nullopt
  // passes them on again.
  void Answer(std::optional<LRESULT> answer) { m_Answer = answer; }
  // Called with each control message before it is passed on or answered.
  void Peek(std::function<void(const TSent&)> peek) { m_Peek = std::move(peek); }

 private:
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_Hwnd;
  WNDPROC m_Previous;
  std::vector<TSent> m_Sent;
  std::optional<LRESULT> m_Answer;
  std::function<void(const TSent&)> m_Peek;
};

template <class C>
void ExpectMemberRows(CMessageLog& log, std::type_identity_t<C>& control, const std::vector<TMemberRow<C>>& rows) {
  for (const TMemberRow<C>& row : rows) {
    SCOPED_TRACE(row.m_Name);
    log.Answer(row.m_Answer);
    EXPECT_EQ(row.m_Call(control), row.m_Result);
    ExpectSent(log.Take(), row.m_Sent);
  }
  log.Answer(std::nullopt);
}

}  // namespace ctltest
