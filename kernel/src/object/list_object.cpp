#include "gnx/list_object.h"

namespace gnx {

void CAnyListObject::DoListAppend(CPtr<CAnyListObject>& head) {
  for (CAnyListObject* e = head.Get(); e; e = e->m_Next.Get())
    if (e == this) return;
  m_Next = head.Get();
  head = this;
}

void CAnyListObject::DoListRemove(CPtr<CAnyListObject>& head) {
  if (head.Get() == this) {
    head = m_Next.Get();
    return;
  }
  for (CAnyListObject* e = head.Get(); e; e = e->m_Next.Get()) {
    if (e->m_Next.Get() != this) continue;
    CPtr<CAnyListObject> hold(this);  // keeps this alive across the relink
    e->m_Next = m_Next.Get();
    hold.Remove();  // deletes this when the list was its only holder
    return;
  }
}

void CAnyListObject::DoListFirst(CPtr<CAnyListObject>& head) {
  if (head.Get() == this) return;
  m_Next = head.Get();
  head = this;
}

}  // namespace gnx
