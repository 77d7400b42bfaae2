// CAnyListObject: an object kept in a singly linked in-memory list through the counted
// pointer m_Next. The list operations work on a head pointer held by the caller.
#pragma once

#include "gnx/object.h"
#include "gnx/ptr.h"

namespace gnx {

class CAnyListObject : public CAnyObject {
 public:
  CAnyListObject() = default;
  ~CAnyListObject() override = default;  // m_Next releases the next element

  // Makes this object the head, the old head following it; nothing when this object
  // is already in the list.
  void DoListAppend(CPtr<CAnyListObject>& head);
  // Unlinks this object. Not the head: its hold is dropped with Remove, so an element
  // nothing else holds is deleted. The head: the head moves to m_Next and the object
  // stays. This object's own m_Next is kept either way; absent: nothing changes.
  void DoListRemove(CPtr<CAnyListObject>& head);
  // Makes this object the head. REQUIRES: the object is not further down the list.
  void DoListFirst(CPtr<CAnyListObject>& head);

  CAnyListObject* GetNext() const { return m_Next.Get(); }

 private:
  CPtr<CAnyListObject> m_Next;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CAnyListObject);
};

}  // namespace gnx
