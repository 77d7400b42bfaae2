// The kernel's class list (kernel_class_list.cpp) and the two passes that hand it to
// the class registry: pre-registration, which fixes every kernel class's index, and
// registration with the descriptor texts.
#pragma once

#include <cstdint>

namespace gnx {

class CAnyFactory;

// One kernel class: its class index, its name, a maker of a new factory (null while
// this build lacks the class: its index stays taken) and its descriptor text.
struct TKernelClass {
  uint16_t m_Index;
  const char16_t* m_Name;
  CAnyFactory* (*m_NewFactory)();
  const char16_t* m_Descriptor;
};

// Indices kept free in the class table: no kernel class has them.
constexpr uint16_t kFirstReservedClassIndex = 84;
constexpr uint16_t kLastReservedClassIndex = 90;

// The 88 kernel classes in registration order (indices 1-83 and 91-95); count receives
// their number. Every class stands after its parent.
const TKernelClass* GetKernelClasses(uint32_t& count);

// Pre-registration: one new factory per class, in list order, to CClass::Preregister.
// With the kernel state's pre-registration counter set (an existing system database)
// each index takes the class of that entry of the stored class table; reserved indices
// and classes this build lacks only advance the counter. With the counter at 0 (a new
// system database) they take an entry with an empty identifier each, so that the
// table's indices agree with the list.
void PreRegisterKernelClasses();

// Registration: one new factory per class, in list order, with its descriptor text to
// CClass::Register. Raises what the registry raises.
void AutoRegisterKernelClasses();

}  // namespace gnx
