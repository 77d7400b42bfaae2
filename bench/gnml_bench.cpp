// Reading class descriptors, which every library does for every class at every start:
// the GNML cartridge reading kernel descriptors into classes against libxml2 parsing
// the same texts into a document tree (the run ends with the time ratio).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/gnml.h"
#include "gnx/kernel_state.h"
#include "gnx/language_registry.h"
#include "gnx/query.h"
#include "gnx/small_object_cache.h"
#include "gnxsys/info.h"
#include "gnxsys/thread.h"
#include "ratio_report.h"

namespace {

// Kernel-like descriptors in their one-line form.
const char* const kDescriptors[] = {
    "<class name='CVersion' title='Version' description='This class is used for version value storing' "
    "designer='d' creator='c' copyright='(c)' supportinfo='s' contactinfo='m' package='gnx.datatype' "
    "module='gnxversion' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> <parent name='CAnyDomain'/> "
    "</public> <private> <field name='m_VersionHi'> <type name='CInteger'/> </field> <field name='m_VersionLo'> "
    "<type name='CInteger'/> </field> <field name='m_VersionAuto'> <type name='CInteger'/> </field> <field "
    "name='m_Style'> <type name='int'/> </field> <field name='m_Platform'> <type name='CRef'> <type "
    "name='CString'/> </type> </field> <field name='m_Designer'> <type name='CRef'> <type name='CString'/> "
    "</type> </field> <field name='m_Creator'> <type name='CRef'> <type name='CString'/> </type> </field> "
    "</private> </class>",
    "<class name='CAnyDictionary' title='Dictionary' description='Container with quick accass by key' "
    "designer='d' creator='c' copyright='(c)' supportinfo='s' contactinfo='m' package='gnx.datatype' "
    "module='gnxdictionary' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> <parent "
    "name='CAnyDomain'/> </public> <private> <field name='m_Size'> <type name='ulong'/> </field> <field "
    "name='m_Count'> <type name='ulong'/> </field> <field name='m_CaseSensitive'> <type name='CBoolean'/> "
    "</field> <field name='m_MultySet'> <type name='CBoolean'/> </field> <field name='m_Nodes'> <type "
    "name='CMemoryBuffer'> <type name='CRef'> <type name='CNode'/> </type> </type> </field> </private> </class>",
    "<class name='CGNML' title='GNML 1.0' description='Class is used for getting metadatas from XML description' "
    "designer='d' creator='c' copyright='(c)' supportinfo='s' contactinfo='m' package='gnx.extension.language' "
    "module='gnxdefault' platform='Win9x;WinNT;WinCE' version='1.0.0'> <public> <parent name='CAnyDomain'/> "
    "</public> <private> </private> </class>",
};

// The least a CGNML run gets here in place of a started program: a client installed for the
// process and an object heap published in g_KernelState. It has no destructor that undoes this, so
// it is meant to be built once and kept; BM_Descriptors_GNML holds it as a function static.
struct BenchKernel {
  gnxsys::CInfo info;
  gnx::CClient client;
  gnx::CSmallObjectCache* cache = nullptr;
  BenchKernel() {
    gnxsys::CThread::DefineStackBase();
    gnx::internal::InstallProcessClient(&client);
    cache = new gnx::CSmallObjectCache;
    // 512u << 20 is 536,870,912, which still fits an unsigned 32-bit value.
    cache->Initialize(512u << 20);
    // Published only once initialised; Parents creates its CClass objects after this, as its
    // static follows the kernel's in BM_Descriptors_GNML.
    gnx::g_KernelState->m_ObjectCache = cache;
  }
};

// The parents the descriptors name, as the server's library lists would answer them.
class Parents final : public gnx::ILanguageRegistry {
 public:
  // Fills the list before registering itself, so a lookup through the registry finds both classes.
  // The registry is handed this object's address, so the object has to outlive every lookup.
  Parents() {
    for (const char16_t* name : {u"CAnyObject", u"CAnyDomain"}) {
      auto* c = new gnx::CClass;
      c->IncPtrCount();  // held for the whole run: a collection must not take it
      c->SetName(name);
      m_Classes.push_back(c);
    }
    gnx::SetLanguageRegistry(this);
  }
  // A linear scan over two entries. Any other name yields nullptr, so a new descriptor with a
  // different parent needs that parent added to the constructor's list.
  gnx::CClass* FindClass(const char16_t* name) override {
    for (gnx::CClass* c : m_Classes)
      if (c->GetName()->IsEqual(name, false)) return c;
    return nullptr;
  }
  bool IsDatabase(const gnx::CString&) override { return false; }
  bool IsPackageExist(const gnx::CString&, const gnx::CString&) override { return false; }
  std::vector<gnx::CClass*> m_Classes;
};

// The benchmark library may call this function several times while it settles the iteration count;
// the statics make the kernel and parents once for all of those calls.
void BM_Descriptors_GNML(benchmark::State& state) {
  static BenchKernel kernel;
  static Parents parents;
  std::vector<std::u16string> texts;
  // Widens each char to one char16_t, which is right only while the descriptors stay plain ASCII.
  // Done before the loop, so the conversion is not timed.
  for (const char* d : kDescriptors) texts.emplace_back(d, d + std::char_traits<char>::length(d));
  gnx::CGNML language;
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::u16string& text : texts) {
      // A fresh query per text, built and destroyed inside the timing; the CGNML object is shared
      // by all of them.
      gnx::CQuery query(text.c_str(), false);
      language.RunQuery(&query);
      // Each text holds one class element, so exactly one result is expected.
      if (query.GetResult()->GetCount() != 1) state.SkipWithError("a descriptor was refused");
      // Counts characters, not the two bytes each takes in UTF-16, so the throughput is on the
      // same scale as libxml2's.
      bytes += static_cast<int64_t>(text.size());
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Descriptors_GNML)->Unit(benchmark::kMicrosecond);

// Works on the 8-bit texts directly and needs neither the kernel nor the parents.
void BM_Descriptors_Libxml2(benchmark::State& state) {
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const char* text : kDescriptors) {
      int size = static_cast<int>(std::char_traits<char>::length(text));
      // The file name only labels the document, as the text comes from memory; XML_PARSE_NONET
      // forbids network access.
      xmlDocPtr doc = xmlReadMemory(text, size, "descriptor.xml", nullptr, XML_PARSE_NONET);
      if (!doc) state.SkipWithError("libxml2 refused a descriptor");
      // Freeing the tree is part of the timed work and keeps memory from growing with the
      // iterations. A null document is ignored.
      xmlFreeDoc(doc);
      bytes += size;
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Descriptors_Libxml2)->Unit(benchmark::kMicrosecond);

}  // namespace

// The two names must match the registered functions' names, so renaming a benchmark means changing
// it here too.
int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"descriptor reading: GNML / libxml2", "BM_Descriptors_GNML", "BM_Descriptors_Libxml2"}});
}
