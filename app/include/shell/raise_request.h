// The raise request: a second start on a program folder that a running copy holds asks
// that copy to come forward, before it makes or connects anything, and then ends.
//
// The running copy listens on the local socket ".quorlanpda.sock" in its program
// folder (mode 0600, so only its user can reach it; a peer of another user is also
// refused by its credentials). A request is the one byte kRaiseRequest followed by the
// end of the stream; anything else is ignored. The listener counts requests on a
// thread of its own; the UI thread takes the count and brings the frame forward.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace qrl {

inline constexpr char kRaiseRequest = 'R';
inline constexpr const char* kRaiseSocketName = ".quorlanpda.sock";

class CRaiseListener {
 public:
  CRaiseListener() = default;
  CRaiseListener(const CRaiseListener&) = delete;
  CRaiseListener& operator=(const CRaiseListener&) = delete;
  ~CRaiseListener() { Stop(); }

  // Listens in folder, replacing a socket file a copy that ended left there (the
  // caller holds the folder's lock). False when the socket cannot be made.
  bool Start(const std::string& folder);
  // Ends the thread (it is woken, then joined) and removes the socket file.
  void Stop();
  // The requests received since the last call.
  int TakeRequests() { return m_Requests.exchange(0); }

 private:
  void Listen();

  int m_Socket = -1;
  int m_Wake = -1;
  std::string m_Path;
  std::thread m_Thread;
  std::atomic<int> m_Requests{0};
};

// Sends one raise request to the copy running in folder; false when none listens.
bool SendRaiseRequest(const std::string& folder);

}  // namespace qrl
