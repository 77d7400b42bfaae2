// CTimer: periodic timers for objects that implement CTimeObserver.
//
// Each observer has at most one timer, a window-less platform timer whose ticks arrive
// on the thread that started it while that thread dispatches its messages. The timer
// table takes no lock: Run, Stop, IsRun and the ticks all belong to that one thread
// (the application's main thread).
#pragma once

#include <cstdint>

namespace gnxsys {

class CTimeObserver {
 public:
  // Called on every tick with the platform milliseconds since the previous tick (since
  // Run for the first). The observer may Stop its own or any other timer from here.
  virtual void OnTimer(uint32_t elapsed) = 0;

 protected:
  ~CTimeObserver() = default;
};

class CTimer {
 public:
  // Starts a timer of milliseconds for observer. An observer that has a timer keeps it
  // unchanged (interval included) and true is returned. False when the platform
  // refuses the timer. REQUIRES: observer outlives its timer (Stop before destroying).
  static bool Run(CTimeObserver* observer, uint32_t milliseconds);

  // Stops observer's timer; nothing when it has none. When the platform cannot stop the
  // timer it stays recorded and keeps ticking.
  static void Stop(CTimeObserver* observer);

  static bool IsRun(CTimeObserver* observer);
};

}  // namespace gnxsys
