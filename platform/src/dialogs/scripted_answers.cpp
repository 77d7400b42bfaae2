/*
 * Answers dialogs, message boxes and popup menus from queues filled in advance, in place of a
 * user. The AnswerNext functions queue answers from any thread, and AnswerPending applies at most
 * one per call to what is open on the calling thread. An open popup goes first, then message boxes
 * matched by caption, then the topmost dialog. AnsweringIdleHook runs this when the thread is idle
 * and falls back to another hook when nothing was answered.
 */
#include "platform/scripted_answers.h"

#include <deque>
#include <mutex>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window_position.h"

namespace platform {
namespace {

struct BoxAnswer {
  std::u16string caption;
  int button;
};

struct Answers {
  // Guards all three queues. It is not recursive, so code holding it must not call the queueing
  // functions.
  std::mutex lock;
  std::deque<DialogAnswer> dialogs;
  std::deque<BoxAnswer> boxes;
  std::deque<UINT> popups;
};

Answers& All() {
  // Never deleted, so the queues stay usable while other static objects are destroyed at exit.
  static Answers* a = new Answers;
  return *a;
}

std::u16string CaptionOf(HWND hwnd) {
  char16_t buffer[256];
  GetWindowTextW(hwnd, buffer, 256);
  return buffer;
}

// The calling thread's visible dialogs, topmost first.
std::vector<HWND> OpenDialogs() {
  std::vector<HWND> all;
  // The callback captures nothing, so the vector travels through the LPARAM; returning TRUE
  // continues the enumeration.
  EnumWindows([](HWND h, LPARAM l) {
    char16_t cls[16];
    GetClassNameW(h, cls, 16);
    if (std::u16string(cls) == kDialogClassName && IsWindowVisible(h)) {
      reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    }
    return TRUE;
  }, reinterpret_cast<LPARAM>(&all));
  return all;
}

void Press(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), static_cast<LPARAM>(GetDlgItem(dialog, id)));
}

}  // namespace

void AnswerNextDialog(DialogAnswer answer) {
  std::lock_guard<std::mutex> guard(All().lock);
  All().dialogs.push_back(std::move(answer));
}

void AnswerNextMessageBox(std::u16string caption, int button) {
  std::lock_guard<std::mutex> guard(All().lock);
  All().boxes.push_back({std::move(caption), button});
}

void AnswerNextPopupMenu(UINT id) {
  std::lock_guard<std::mutex> guard(All().lock);
  All().popups.push_back(id);
}

void ClearAnswers() {
  std::lock_guard<std::mutex> guard(All().lock);
  All().dialogs.clear();
  All().boxes.clear();
  All().popups.clear();
}

bool MessageBoxAnswerWaiting() {
  std::lock_guard<std::mutex> guard(All().lock);
  return !All().boxes.empty();
}

// Set per thread: a popup open on one thread does not divert answers meant for another thread's
// dialogs.
thread_local std::function<void(UINT)> t_open_popup;

void SetOpenPopup(std::function<void(UINT)> take_answer) { t_open_popup = std::move(take_answer); }

bool AnswerPending() {
  if (t_open_popup) {
    UINT id = 0;
    {
      std::lock_guard<std::mutex> guard(All().lock);
      // While a popup is open, an empty popup queue ends the call; the dialogs behind it are not
      // answered.
      if (All().popups.empty()) return false;
      id = All().popups.front();
      All().popups.pop_front();
    }
    // Runs after the lock is released, so the callback may queue further answers without deadlock.
    t_open_popup(id);
    return true;
  }
  const std::vector<HWND> dialogs = OpenDialogs();
  for (HWND d : dialogs) {
    int button = 0;
    {
      std::lock_guard<std::mutex> guard(All().lock);
      auto& boxes = All().boxes;
      const std::u16string caption = CaptionOf(d);
      // Takes the earliest queued answer with this exact caption; answers for other captions keep
      // their places.
      for (auto it = boxes.begin(); it != boxes.end(); ++it) {
        if (it->caption == caption) {
          button = it->button;
          boxes.erase(it);
          break;
        }
      }
    }
    if (button != 0) {
      // Pressing can run the dialog's own code, so it happens outside the lock. The call then
      // returns, because the list of open dialogs may be out of date.
      Press(d, button);
      return true;
    }
  }
  if (!dialogs.empty()) {
    DialogAnswer answer;
    {
      std::lock_guard<std::mutex> guard(All().lock);
      if (All().dialogs.empty()) return false;
      answer = All().dialogs.front();
      All().dialogs.pop_front();
    }
    // A dialog answer carries no caption to match; it goes to whichever dialog is topmost.
    HWND d = dialogs.front();
    // Texts go in before the press, since the press may make the dialog read its fields and close.
    for (const auto& [id, text] : answer.texts) SetDlgItemTextW(d, id, text.c_str());
    Press(d, answer.press);
    return true;
  }
  return false;
}

IdleHook AnsweringIdleHook(IdleHook then) {
  return [then = std::move(then)]() {
    // True reports that something was done; the wrapped hook runs only when no answer applied, and
    // an empty one counts as nothing to do.
    if (AnswerPending()) return true;
    return then ? then() : false;
  };
}

}  // namespace platform
