// CCacheL2ServerSide: the object store of a process that serves remote clients. It is
// the plain object store with a queue of the commits that clients sent
// (gnx/queued_transaction.h); its write-behind pass applies each queued commit straight
// to the database files, page by page, crash-safely through each database's ".bkp"
// copy, then writes what the server itself changed.
//
// A queued commit is applied whole or not at all: its records are read and checked
// first, every page it changes is read from its file (never the cache's frame, which
// may hold the server's own changes that its own ordered write has not reached yet),
// its blocks and free-block lists are applied to those images in record order, and
// then every database it touches is written as one (WriteDatabases): each copy holds
// page 0 and every page the commit overwrites in that database, and each page 0
// announces its copy's full record count before any page of any of them is written.
// A frame the cache holds for a written page then takes the same blocks and lists, so
// it keeps the server's own changes beside the commit. A commit that fails its checks, or names a database that is not a
// connected local one, changes nothing and is logged ("message" level) with what was
// wrong.
//
// Threads: AppendTransaction on any thread (the queue's mutex alone, then the
// page-cache lock to set the pending flag); Flush on the file server's thread, each
// commit under the page-cache lock.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "gnx/cache_l2.h"
#include "gnx/memory_buffer.h"
#include "gnx/queued_transaction.h"
#include "gnxsys/mutex.h"

namespace gnx {

class CCacheL2ServerSide : public CCacheL2 {
 public:
  struct TTransactionContext {
    CAnyMemoryBuffer* m_Request = nullptr;    // the commit request; owned by the queue
    CAnyMemoryBuffer* m_FreeLists = nullptr;  // its free-block lists or null; owned
    uint32_t m_TransactionNumber = 0;
    // Deletes both buffers; the number becomes 0.
    void Release();
  };

  CCacheL2ServerSide() = default;
  // Releases every context still queued.
  ~CCacheL2ServerSide() override;
  CCacheL2ServerSide(const CCacheL2ServerSide&) = delete;
  CCacheL2ServerSide& operator=(const CCacheL2ServerSide&) = delete;

  // Queues a received commit: the queue takes context's buffers (context is left
  // empty) and the pending flag is set, so the file server's next pass applies it.
  void AppendTransaction(TTransactionContext& context);
  // The server-side write-behind pass: (1) every queued commit in arrival order, each
  // between its two server-log lines; then, unless a commit of the server's own is
  // between its start and its hand-off (the pass then waits for the hand-off at most
  // kCommitWaitMs and returns), (2) every modified local database, the system database
  // among them, and the detached databases, as the plain pass writes them; (3) the
  // pending flag cleared when nothing is queued, and the hand-off's pass finished.
  // Always true; a failing file write raises as the plain pass does.
  bool Flush() override;

  // Commits waiting in the queue.
  uint32_t GetQueuedCount();

 private:
  // Takes the first queued context into context; false when the queue is empty.
  bool TakeNext(TTransactionContext& context);
  // Applies one commit; null when it was written, else why nothing was.
  const char16_t* CommitQueued(const TTransactionContext& context);
  const char16_t* Apply(const TQueuedTransaction& transaction, const uint8_t* request);
  // Copies the commit's blocks, in record order, and its free-block lists onto the pages
  // pageOf gives (null: that page is passed).
  static void ApplyTo(const TQueuedTransaction& transaction, const uint8_t* request,
                      const std::function<TPage*(uint16_t base, uint16_t page)>& pageOf);

  std::vector<TTransactionContext> m_Queue;
  gnxsys::CMutex m_QueueLock;
};

}  // namespace gnx
