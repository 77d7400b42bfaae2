// Small helpers the selected-objects manager's sources share: class tests by name,
// element access that never raises on a hole, and whole-pointer parameters.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/message_param.h"
#include "gnx/object.h"

namespace qrl::selection {

using gnx::PointerParam;
using gnx::Whole;

// Whether the object's registered class, or an ancestor, bears the name (case ignored).
inline bool IsOf(const gnx::CAnyObject* object, const char16_t* name) {
  if (!object) return false;
  gnx::CClass* cls = object->GetClass();
  return cls && cls->IsClass(name);
}

// A key of a table pair: a table (layers and subtables are tables) or a filter.
inline bool IsTableKey(const gnx::CAnyObject* object) { return IsOf(object, u"CTable") || IsOf(object, u"CFilter"); }

// Element i of an array; null past the end and for a hole.
inline gnx::CAnyObject* At(const gnx::CAnyArray* array, uint32_t i) {
  auto* a = const_cast<gnx::CAnyArray*>(array);
  return a && a->IsExist(i) ? a->DoGetInstance(i) : nullptr;
}

// The first position of object in array; the count when it is not there.
inline uint32_t PositionOf(const gnx::CAnyArray* array, const gnx::CAnyObject* object) {
  const uint32_t count = array->GetCount();
  for (uint32_t i = 0; i < count; ++i)
    if (At(array, i) == object) return i;
  return count;
}

template <class T>
T* AtAs(const gnx::CAnyArray* array, uint32_t i) {
  return dynamic_cast<T*>(At(array, i));
}

}  // namespace qrl::selection
