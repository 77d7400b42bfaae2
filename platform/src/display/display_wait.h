// The message queue's hooks into the display backend (internal to the platform).
#pragma once

namespace platform {
class ThreadQueue;

namespace display {

// Called by GetMessageW on entry: starts the display on first use and reads X events
// that are waiting (without waiting), so a busy queue does not starve the window.
void OnGetMessage();

// Called when q's thread has nothing to do on the real clock. When the X window lives
// on this thread, waits on the X socket, the queue's wake-up and q's next timer, handles
// what came and answers true; false otherwise (the caller waits as usual).
bool WaitWithDisplay(ThreadQueue& q);

}  // namespace display
}  // namespace platform
