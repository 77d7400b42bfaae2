// Structure registration: a library names the plain record types its classes embed by
// value (without registering them as classes), so that descriptor fields of those
// types get the record's size in this build.
#pragma once

#include "gnx/class.h"
#include "gnx/integer.h"
#include "gnx/string.h"

namespace gnx {

// Enters T's size in bytes under name into the class registry's structure registry
// (made on first use). A name already entered keeps its first size: a library
// connected again adds nothing. The size object lives on the kernel heap and belongs
// to the registry.
template <class T>
void RegisterStructure(const char16_t* name) {
  CDictionary<CInteger>* structures = CClass::GetStructureRegistry();
  const CString key(name);
  if (structures->IsExist(key)) return;
  structures->Append(key, new CInteger(static_cast<int64_t>(sizeof(T))));
}

}  // namespace gnx
