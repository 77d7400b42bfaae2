// The application's units and the observer lists through which they tell one another.
#include "shell/container_unit.h"

namespace gnx {

void IEventObserve::OnEvent(IEventSource*, int32_t, intptr_t) {}

void IEventSource::AddObserver(IEventObserve* observer) { m_Observers.Append(observer); }

bool IEventSource::RemoveObserver(IEventObserve* observer) {
  for (uint32_t i = m_Observers.GetCount(); i-- > 0;) {
    if (m_Observers[i] == observer) {
      m_Observers.Delete(i);
      return true;
    }
  }
  return false;
}

void IEventSource::Notify(int32_t code, intptr_t parameter) {
  // An observer may register others while it is told; walk the count as it stands.
  for (uint32_t i = m_Observers.GetCount(); i-- > 0;) {
    if (i < m_Observers.GetCount()) m_Observers[i]->OnEvent(this, code, parameter);
  }
}

}  // namespace gnx
