// CFileServer: the service that writes committed objects behind the committing
// threads. Each pass runs the installed write-behind (gnx/write_behind.h) while it has
// work; a last pass runs when the service stops, so that nothing stored before the
// stop is left unwritten.
//
// A pass works on the kernel's thread's databases inside a hand-over
// (gnx/kernel_thread.h), under the page-cache lock that thread's commits take too.
//
// A failing write-behind cannot be recovered from in the process (its pages are half
// on disc): the pass reports "Internal error" with the kFailureText and ends the
// process at once with kFailureExitCode. The next open of the database puts it back
// from its crash-recovery copy.
#pragma once

#include <cstdint>

#include "gnx/service.h"

namespace gnx {

class CFileServer : public CAnyService {
 public:
  static constexpr const char16_t* kFailureKey = u"Internal error";
  static constexpr const char16_t* kFailureText = u"Произошел збой при выгрузке транзакции на диск";
  static constexpr int kFailureExitCode = 3;

  // Stops a thread still running before the service's own part is gone.
  ~CFileServer() override { Terminate(); }

  // The file server starts with the kernel's first commit whenever it is made.
  bool IsAutoConnect() override { return true; }

 protected:
  // One write-behind pass: nothing without a kernel state or a write-behind; else
  // Flush while IsPending.
  void Main() override;
  // The last pass.
  void DoDisconnect() override;

 private:
  void WriteBehind();
};

// Ends the pause of every listed file server, so that what a commit has just handed
// off is written at once. Safe from any thread.
void WakeFileServers();

// The listed file server whose run flag is set; null when none.
CFileServer* FindRunningFileServer();

}  // namespace gnx
