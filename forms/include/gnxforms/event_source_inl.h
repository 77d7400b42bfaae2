// The dispatch rules of gnxforms/event_source.h.
#pragma once

#include <vector>

#include "gnx/ptr.h"
#include "gnxforms/event_source.h"

namespace gnx {

namespace events {

// Holds the window around a walk (a handler may release it); lets go as the
// registries do.
class TWindowHold {
 public:
  explicit TWindowHold(CWindow* window);
  ~TWindowHold();
  TWindowHold(const TWindowHold&) = delete;
  TWindowHold& operator=(const TWindowHold&) = delete;

 private:
  CAnyPtr m_Hold;
};

template <class H, class F>
bool Walk(CUIEventHandler* first, CWindow* window, F call) {
  if (!first || !first->GetCurrentSource()) return false;
  CEventSource* source = first->GetCurrentSource();
  const std::vector<CUIEventHandler*> snapshot = source->Handlers();
  const TWindowHold hold(window);
  bool stopped = false;
  for (size_t i = snapshot.size(); i-- > 0;) {
    // A handler detached (or destroyed) by an earlier one is not called.
    if (!source->IsAttached(snapshot[i])) continue;
    if (!call(static_cast<H*>(snapshot[i]))) {
      stopped = true;
      break;
    }
  }
  return stopped;
}

template <class H, class F>
void ForEach(CUIEventHandler* first, CWindow* window, F call) {
  Walk<H>(first, window, [&](H* h) {
    call(h);
    return true;
  });
}

template <class H, class F>
bool Any(CUIEventHandler* first, CWindow* window, F call) {
  bool any = false;
  Walk<H>(first, window, [&](H* h) {
    if (call(h)) any = true;
    return true;
  });
  return any;
}

template <class H, class F>
bool All(CUIEventHandler* first, CWindow* window, F call) {
  return !Walk<H>(first, window, [&](H* h) { return call(h); });
}

template <class H, class F>
bool First(CUIEventHandler* first, CWindow* window, F call) {
  return Walk<H>(first, window, [&](H* h) { return !call(h); });
}

}  // namespace events
}  // namespace gnx
