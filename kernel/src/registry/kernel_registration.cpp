// The kernel's PreRegister and AutoRegister: its class list handed to the class
// registry.
#include "gnx/class.h"
#include "gnx/kernel_state.h"
#include "gnx/memory_buffer.h"
#include "gnx/object_id.h"
#include "gnx/registry_host.h"
#include "gnx/string.h"
#include "gnx/structure.h"
#include "kernel_class_list.h"

namespace gnx {
namespace {

// An index of the list that no class of this build takes.
void KeepIndex() {
  TKernelState* state = g_KernelState;
  if (!state) return;
  if (state->m_PreregisterIndex != 0) {
    state->m_PreregisterIndex = static_cast<uint16_t>(state->m_PreregisterIndex + 1);
    return;
  }
  if (IClassRegistryHost* host = GetClassRegistryHost()) host->AllocateClassIndex(0, CObjectID());
}

}  // namespace

void PreRegisterKernelClasses() {
  uint32_t count = 0;
  const TKernelClass* classes = GetKernelClasses(count);
  uint16_t next = 1;
  for (uint32_t i = 0; i < count; ++i) {
    const TKernelClass& entry = classes[i];
    for (; next < entry.m_Index; ++next) KeepIndex();  // the reserved indices
    if (entry.m_NewFactory)
      CClass::Preregister(entry.m_NewFactory());
    else
      KeepIndex();
    next = static_cast<uint16_t>(entry.m_Index + 1);
  }
}

void AutoRegisterKernelClasses() {
  // The byte buffer every buffer, array and dictionary embeds: its descriptor fields
  // are typed by this record before the first text is read.
  RegisterStructure<CAnyMemoryBuffer>(u"CAnyMemoryBuffer");
  uint32_t count = 0;
  const TKernelClass* classes = GetKernelClasses(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!classes[i].m_NewFactory) continue;
    const CString text(classes[i].m_Descriptor);
    CClass::Register(classes[i].m_NewFactory(), text);
  }
}

}  // namespace gnx

// The kernel's exports, found by the system database's connection (PreRegister) and by
// the library connection (AutoRegister) under their plain names.
extern "C" void PreRegister() { gnx::PreRegisterKernelClasses(); }
extern "C" void AutoRegister() { gnx::AutoRegisterKernelClasses(); }
