// The stored forms of the address and settlement records mix fixed fields, strings
// and references; a reader first walks the whole form with HoldsForm, so that a form
// cut short is refused before any field of the record changes.
#pragma once

#include <initializer_list>

#include "gnx/reference.h"
#include "gnx/stream.h"
#include "gnxsys/exception.h"

namespace gnx::records {

enum class TItem { kString, kReference, kU16, kU32 };

// Whether the stream holds the items in order from its position; the position is put
// back either way.
bool HoldsForm(CStream* stream, std::initializer_list<TItem> items);

// The forms made of references alone: written in order (true), read in order when the
// stream holds them all (false, nothing read, otherwise).
bool WriteReferences(CStream* stream, std::initializer_list<CAnyRef*> references);
bool ReadReferences(CStream* stream, std::initializer_list<CAnyRef*> references);

// The target of a kept reference for a question its record answers; null when the
// identifier resolves to nothing or to an object of another class. That is damage: the
// kernel has logged its error with the reason, and the record answers as if it had
// nothing to give.
template <class T>
T* Resolved(CRef<T>& reference) {
  try {
    return reference.operator->();
  } catch (const gnxsys::CException&) {
    return nullptr;
  }
}

}  // namespace gnx::records
