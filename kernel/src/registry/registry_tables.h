// The class registry's view of the kernel state's tables: factories by class index, by
// class identifier and by type key, class indices by type key, classes by index; and
// the factory of the class being registered, which the layout needs before the tables
// know it.
#pragma once

#include <cstdint>

#include "gnx/factory.h"
#include "gnx/object_id.h"
#include "gnx/string.h"

namespace gnx {

class CClass;

namespace registry {

// The type key of a compiled object: the address of its virtual table.
int64_t TypeKeyOf(const CAnyObject* object);

// The factory of a compiled class: the one being registered under its name, else by
// class index, else by class identifier; null when none is known.
CAnyFactory* FactoryOf(CClass* cls);
CAnyFactory* FactoryByClassIndex(uint16_t index);
CAnyFactory* FactoryByClassObjID(const CObjectID& id);

// The entry of a member table whose name equals name; null when none.
const TMemberOffset* FindMember(const TMemberTable& table, const CString& name);

// The class of an object through the tables: the class index of its type key, or for
// an instance of a user-defined class the class of the identifier its block carries
// (userDefinedClass); null when none is known.
CClass* ClassOfObject(const CAnyObject* object, const CObjectID& userDefinedClass);
// The identifier of a compiled object's class through the tables; empty when none.
CObjectID ClassObjIDOfCompiled(const CAnyObject* object);
// The registered class whose object has that identifier (among the classes by index,
// then the loaded objects); null when none.
CClass* ClassByObjID(const CObjectID& id);
// The identifier of the class object of the registered class of that name; 0 when
// none. The untyped containers' source for the class query of their typed instances.
int64_t RegisteredClassObjID(const char16_t* name);

// Whether an object was built at place: the zero-filled block of a new instance holds
// none there until someone constructs one, and a call through its empty virtual table
// would crash.
bool IsBuilt(const void* place);
// Ends the objects that the fields of a user-defined instance hold by value, which the
// class built when it made the instance; nothing for any other object.
void DestroyValueMembers(CAnyObject* instance);

// Registration names the factory of the class it registers (by the class's name) so
// that the layout finds it before the tables know it; null clears.
void SetRegisteringFactory(CAnyFactory* factory, const char16_t* name);

}  // namespace registry
}  // namespace gnx
