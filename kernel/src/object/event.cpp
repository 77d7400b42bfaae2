#include "gnx/event.h"

#include <algorithm>

namespace gnx {
namespace {

template <class T>
bool EraseFirst(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

}  // namespace

CAnyEvent::~CAnyEvent() {
  while (!m_Sites.empty()) {
    size_t before = m_Sites.size();
    m_Sites.front()->DetachEvent(this);
    if (m_Sites.size() == before) m_Sites.erase(m_Sites.begin());  // lists disagree
  }
}

CEventSite::~CEventSite() {
  for (size_t i = m_Sinks.size(); i-- > 0;) EraseFirst(m_Sinks[i]->m_Sites, this);
}

void CEventSite::AttachEvent(CAnyEvent* sink) {
  if (!sink || std::find(m_Sinks.begin(), m_Sinks.end(), sink) != m_Sinks.end()) return;
  sink->m_Sites.push_back(this);
  m_Sinks.push_back(sink);
}

void CEventSite::DetachEvent(CAnyEvent* sink) {
  if (!sink || !EraseFirst(m_Sinks, sink)) return;
  EraseFirst(sink->m_Sites, this);
  // Sinks and sources may live on the kernel heap, whose objects are not always
  // destroyed: an emptied list keeps no storage of its own.
  if (sink->m_Sites.empty()) std::vector<CEventSite*>().swap(sink->m_Sites);
  if (m_Sinks.empty()) std::vector<CAnyEvent*>().swap(m_Sinks);
}

}  // namespace gnx
