// The guidance's voice prompts, one at a time, turn prompts first.
#include "guidance/prompt_queue.h"

#include <cerrno>

#include "platform/sound.h"

namespace qrl {

CPromptQueue::~CPromptQueue() { gnxsys::CTimer::Stop(this); }

void CPromptQueue::Say(const char16_t* path, TKind kind) {
  if (!path || !*path) return;
  if (kind == kEvent) {
    m_Waiting.push_back({path, kind});
    gnxsys::CTimer::Run(this, kPollMs);
    return;
  }
  // Only the latest distance of a manoeuvre is worth saying.
  while (!m_Waiting.empty() && m_Waiting.front().kind == kTurn) m_Waiting.pop_front();
  m_Waiting.push_front({path, kind});
  Pump();
}

void CPromptQueue::OnTimer(uint32_t) { Pump(); }

void CPromptQueue::Pump() {
  while (!m_Waiting.empty()) {
    errno = 0;
    if (PlaySoundW(m_Waiting.front().path.c_str(), 0, SND_FILENAME | SND_ASYNC | SND_NOSTOP)) {
      m_Waiting.pop_front();
      break;
    }
    if (errno == EBUSY) break;
    // Missing or unplayable: the platform's business; the next one need not wait for it.
    m_Waiting.pop_front();
  }
  if (m_Waiting.empty())
    gnxsys::CTimer::Stop(this);
  else
    gnxsys::CTimer::Run(this, kPollMs);
}

}  // namespace qrl
