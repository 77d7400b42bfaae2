// Scripted answers for tests: the next dialog, message box or pop-up menu is answered
// by the script instead of a person.
//
// Answers wait in a queue; the thread's idle script (platform/message_queue.h) calls
// AnswerPending, or runs through AnsweringIdleHook, so a modal loop that has nothing
// left to do gets its answer. A message box with no answer waiting stays headless: it
// writes its caption and text to stderr and answers its default button.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/message_queue.h"
#include "platform/types.h"

namespace platform {

struct DialogAnswer {
  std::vector<std::pair<int, std::u16string>> texts;  // item id, text to set first
  int press = 1;                                     // the item whose click ends it
};
// The next visible dialog of the thread: its items get the texts, then press is clicked.
void AnswerNextDialog(DialogAnswer answer);
// The next message box with that caption gets button (IDOK ...). Queuing one makes
// message boxes real windows until the queue is empty.
void AnswerNextMessageBox(std::u16string caption, int button);
// The next pop-up menu chooses id; 0 closes it without a choice.
void AnswerNextPopupMenu(UINT id);

// Applies the first answer that fits what is open now; answers whether it did.
bool AnswerPending();
// An idle hook that answers first and otherwise runs then (which may be empty: the
// script is over when nothing is left to answer).
IdleHook AnsweringIdleHook(IdleHook then);
// Forgets the answers not used.
void ClearAnswers();

// What the pop-up menu and message box code ask of the script (internal).
bool MessageBoxAnswerWaiting();
// The pop-up menu open on this thread registers how it takes an answer (empty: none
// open any more).
void SetOpenPopup(std::function<void(UINT)> take_answer);

}  // namespace platform
