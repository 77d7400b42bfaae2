#include "gnxsys/mutex.h"

namespace gnxsys {

void CMutex::Lock() {
  ++m_Count;
  m_Section.lock();
}

void CMutex::Unlock() {
  m_Section.unlock();
  --m_Count;
}

}  // namespace gnxsys
