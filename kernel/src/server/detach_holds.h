// Detached databases whose detaching transaction has not been committed yet. The
// write pass writes a detached database once more and lets it go; until the
// transaction that detached it has moved its changes, the pass leaves it on the list,
// or that commit would find no database for the objects it changed there (the commit
// may itself wait for a pass before it begins). A hold belongs to the thread that
// detached (the transaction's thread) and ends with that thread's next commit, also
// when the detaching transaction is enclosed in the caller's.
//
// REQUIRES of every call: the page-cache lock, which also guards the detached list.
#pragma once

namespace gnx {

class CDatabaseProxy;

namespace internal {

void HoldDetached(const CDatabaseProxy* proxy);
// Ends the calling thread's holds; whether it had any.
bool ReleaseDetachedOfThisThread();
bool IsDetachedHeld(const CDatabaseProxy* proxy);

}  // namespace internal
}  // namespace gnx
