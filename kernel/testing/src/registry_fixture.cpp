#include "gnx/testing/registry_fixture.h"

#include <dlfcn.h>

#include "gnx/testing/sink_capture.h"
#include "gnxsys/exception.h"
#include "platform/utf16.h"

namespace gnx::testing {
namespace {

using TRegister = void (*)();

// The kernel's exported name for its registration functions: the module that holds
// the class registry itself, found from one of its functions.
TRegister KernelExport(const char* name) {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&CClass::InstallMetadataRegistry), &info) || !info.dli_fname) return nullptr;
  void* kernel = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (!kernel) return nullptr;
  auto function = reinterpret_cast<TRegister>(dlsym(kernel, name));
  dlclose(kernel);  // it stays loaded: the test binary links it
  return function;
}

// Runs a registration inside the catalogued library name; false with the raised text.
bool RunRegistration(HostDouble& host, const char16_t* name, TRegister function) {
  host.AddLibrary(name);
  const std::u16string previous = host.m_Current;
  host.m_Current = name;
  SinkCapture sink;
  bool ok = true;
  try {
    function();
  } catch (const gnxsys::CException& e) {
    ADD_FAILURE() << "registering " << platform::ToUtf8(name) << ": " << platform::ToUtf8(e.GetText()) << "\n"
                  << sink.Output();
    ok = false;
  }
  host.m_Current = previous;
  return ok;
}

}  // namespace

void InstallRegistryDouble(HostDouble& host) {
  SetClassRegistryHost(&host);
  CClass::InstallMetadataRegistry();
  for (auto*& list : host.m_Lists) list = new CArray<CClass>;
  host.m_Database = new CDatabase;
  host.m_Database->DoInitialize();
}

void RemoveRegistryDouble(HostDouble&) {
  // The tables point into the kernel heap, which goes first.
  TKernelState* state = g_KernelState;
  for (CAnyHash* table :
       {static_cast<CAnyHash*>(&state->m_FactoryByClassObjID), static_cast<CAnyHash*>(&state->m_FactoryByClassIndex),
        static_cast<CAnyHash*>(&state->m_TypeKeyByClassObjID), static_cast<CAnyHash*>(&state->m_FactoryByTypeKey),
        static_cast<CAnyHash*>(&state->m_ClassIndexByTypeKey)})
    table->Clear();
  state->m_ClassesByIndex.Clear();
  state->m_PreregisterIndex = 0;
  state->m_DescriptorLanguage.Remove();  // a reading made it on the kernel heap
  CClass::ReleaseStructureRegistry();
  SetMetadataRegistry(nullptr);
  SetClassRegistryHost(nullptr);
}

void ClassRegistryTest::SetUp() {
  LanguageHeapTest::SetUp();
  InstallRegistryDouble(m_Host);
  m_Host.m_ReadTexts = true;
  TRegister preRegister = KernelExport("PreRegister");
  TRegister autoRegister = KernelExport("AutoRegister");
  ASSERT_TRUE(preRegister && autoRegister) << "the kernel's registration functions are not exported";
  preRegister();
  ASSERT_TRUE(RunRegistration(m_Host, u"gnxkernel.dll", autoRegister));
}

void ClassRegistryTest::TearDown() {
  RemoveRegistryDouble(m_Host);
  LanguageHeapTest::TearDown();
}

bool ClassRegistryTest::RegisterLibrary(const char* module, const char16_t* name) {
  // Kept loaded: the registered factories and their classes' code live in it.
  void* handle = dlopen(module, RTLD_NOW);
  if (!handle) {
    ADD_FAILURE() << module << " cannot be loaded: " << dlerror();
    return false;
  }
  auto function = reinterpret_cast<TRegister>(dlsym(handle, "AutoRegister"));
  if (!function) {
    ADD_FAILURE() << module << " exports no AutoRegister";
    return false;
  }
  return RunRegistration(m_Host, name, function);
}

}  // namespace gnx::testing
