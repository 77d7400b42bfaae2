// CPromptQueue: the guidance's voice, one prompt at a time.
//
// The platform's player plays one sound and a new one cuts off the old. Guidance has
// more to say than fits between two fixes at times (a turn, then "back on the route"),
// so a prompt asked while another still plays waits for it here instead. Turn prompts
// go ahead of every event prompt still waiting: they lose their worth with each metre
// driven, and a newer one for a manoeuvre replaces one still waiting. An event prompt
// never starts at once but at the next poll, so a turn prompt asked later in the same
// handling of a fix is still heard first.
//
// Main thread only: the poll is a timer of that thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "gnxsys/timer.h"

namespace qrl {

class CPromptQueue : public gnxsys::CTimeObserver {
 public:
  enum TKind { kTurn, kEvent };
  // How often a waiting prompt asks whether the player is free.
  static constexpr uint32_t kPollMs = 50;

  CPromptQueue() = default;
  CPromptQueue(const CPromptQueue&) = delete;
  CPromptQueue& operator=(const CPromptQueue&) = delete;
  ~CPromptQueue();

  // Queues the wave file at path; a turn prompt starts at once when the player is free.
  // A file the player cannot play is dropped when its turn comes.
  void Say(const char16_t* path, TKind kind);
  // Prompts waiting (not yet started).
  size_t GetWaiting() const { return m_Waiting.size(); }
  void OnTimer(uint32_t elapsed) override;

 private:
  struct TPrompt {
    std::u16string path;
    TKind kind;
  };
  // Starts the first waiting prompt when the player is free; keeps polling while any
  // prompt waits.
  void Pump();

  // A list holds nothing while empty: the queue's owner lives in the kernel heap,
  // whose end runs no destructor.
  std::list<TPrompt> m_Waiting;
};

}  // namespace qrl
