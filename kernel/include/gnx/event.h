// Events: an object keeps an event site (CEventSite) listing the sinks (CAnyEvent)
// attached to it, in attach order; firing calls a handler of every sink, the last
// attached first. Each attachment is recorded on both sides, and whichever of object
// or sink is destroyed first detaches itself from the other; sinks are never destroyed
// by the site.
//
// Firing takes the count once and counts down, so a handler that detaches its own sink
// does not disturb the sinks still to be called, and a sink attached during a firing
// is not called by it. Everything runs on the thread that owns the object; no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace gnx {

class CEventSite;

// Base of every sink; no virtual table. A sink class derives from it and adds its
// handlers.
class CAnyEvent {
 public:
  CAnyEvent() = default;
  CAnyEvent(const CAnyEvent&) = delete;
  CAnyEvent& operator=(const CAnyEvent&) = delete;

  size_t GetSiteCount() const { return m_Sites.size(); }

 protected:
  // Detaches the sink from every site it is attached to.
  ~CAnyEvent();

 private:
  friend class CEventSite;
  std::vector<CEventSite*> m_Sites;  // the sites this sink is attached to
};

// The sinks attached to one object; made with plain new on the first attachment and
// owned by the object.
class CEventSite {
 public:
  CEventSite() = default;
  CEventSite(const CEventSite&) = delete;
  CEventSite& operator=(const CEventSite&) = delete;
  // Takes this site out of every sink's list, last sink first.
  ~CEventSite();

  // Adds the sink at the end; nothing when it is already attached.
  void AttachEvent(CAnyEvent* sink);
  // Takes the first occurrence of the sink out, on both sides; nothing when absent.
  void DetachEvent(CAnyEvent* sink);

  size_t GetCount() const { return m_Sinks.size(); }
  CAnyEvent* GetSink(size_t index) const { return m_Sinks[index]; }
  // Whether a FireEvent walks the sinks now (the site must then stay).
  bool IsFiring() const { return m_Firing != 0; }

  // Calls handler on every sink, from the last attached to the first. Nothing for a
  // null site.
  template <class TSink, class R, class... P, class... A>
  static void FireEvent(CEventSite* site, R (TSink::*handler)(P...), A&&... args) {
    if (!site) return;
    TFiring firing(site);
    for (size_t i = site->m_Sinks.size(); i-- > 0;) {
      if (i >= site->m_Sinks.size()) continue;  // a handler detached more than itself
      (static_cast<TSink*>(site->m_Sinks[i])->*handler)(args...);
    }
  }

  // The same, answering the last call made (that of the sink attached first); R()
  // when there is no site or no sink.
  template <class TSink, class R, class... P, class... A>
  static R FireEventResult(CEventSite* site, R (TSink::*handler)(P...), A&&... args) {
    R answer{};
    if (!site) return answer;
    TFiring firing(site);
    for (size_t i = site->m_Sinks.size(); i-- > 0;) {
      if (i >= site->m_Sinks.size()) continue;
      answer = (static_cast<TSink*>(site->m_Sinks[i])->*handler)(args...);
    }
    return answer;
  }

 private:
  struct TFiring {
    explicit TFiring(CEventSite* site) : m_Site(site) { ++m_Site->m_Firing; }
    ~TFiring() { --m_Site->m_Firing; }
    TFiring(const TFiring&) = delete;
    TFiring& operator=(const TFiring&) = delete;
    CEventSite* m_Site;
  };

  std::vector<CAnyEvent*> m_Sinks;  // in attach order
  uint32_t m_Firing = 0;
};

}  // namespace gnx
