// The three units of the application (main frame, windows manager, utility manager)
// know the application object as their container and tell each other about events
// through observer lists: a unit is an event source other units observe.
//
// Observers are plain pointers (no ownership, no count); the units live until the
// application object goes, so none is ever removed in the program. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/vector.h"

namespace gnx {

class CContainerApp;
class IEventSource;

class IEventObserve {
 public:
  virtual ~IEventObserve() = default;
  // The parameter carries a pointer whole (event 5 hands over the started tool).
  virtual void OnEvent(IEventSource* source, int32_t code, intptr_t parameter);
};

class IEventSource {
 public:
  // Appends observer; one already present is appended again.
  void AddObserver(IEventObserve* observer);
  // Removes the last entry equal to observer; false when there is none.
  bool RemoveObserver(IEventObserve* observer);
  // OnEvent(this, code, parameter) on every observer, the last registered first.
  void Notify(int32_t code, intptr_t parameter);

  uint32_t GetObserverCount() const { return m_Observers.GetCount(); }

 protected:
  CVector<IEventObserve*> m_Observers;
};

class IContainerUnit : public IEventObserve, public IEventSource {
 public:
  explicit IContainerUnit(CContainerApp* container) : m_Container(container) {}
  // Every unit prepares itself here once the three exist; false ends the start-up.
  virtual bool Init() = 0;
  CContainerApp* GetContainer() const { return m_Container; }

 protected:
  CContainerApp* m_Container;
};

// Event codes the windows manager sends: a tool was started (parameter: the tool),
// a tool was stopped (parameter: the tool).
constexpr int32_t kUtilityStartedEvent = 5;
constexpr int32_t kUtilityStoppedEvent = 6;

}  // namespace gnx
