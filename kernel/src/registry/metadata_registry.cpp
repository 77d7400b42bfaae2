// The class registry as the metadata objects' source of classes and structures.
#include "gnx/class.h"
#include "gnx/class_query.h"
#include "gnx/metadata_link.h"
#include "gnx/registry_host.h"
#include "registry_tables.h"

namespace gnx {
namespace {

// Null until SetClassRegistryHost is called, so users of GetClassRegistryHost must test the result
// as FindClass does here.
IClassRegistryHost* g_Host = nullptr;

// Gives null both for a null pointer and for metadata that is not a class, so the methods below
// answer such input with 0, null or false.
CClass* AsClass(CAnyMetadata* metadata) { return dynamic_cast<CClass*>(metadata); }

class CClassMetadataRegistry final : public IMetadataRegistry {
 public:
  CDictionary<CInteger>* GetStructureRegistry() override { return CClass::GetStructureRegistry(); }
  CAnyMetadata* FindClass(const CString& name) override {
    return g_Host ? g_Host->FindClass(name) : nullptr;
  }
  uint32_t GetInstanceSize(CAnyMetadata* c) override {
    CClass* cls = AsClass(c);
    return cls ? cls->GetSize() : 0;
  }
  CAnyMetadata* GetParent(CAnyMetadata* c) override {
    CClass* cls = AsClass(c);
    return cls ? cls->GetParent() : nullptr;
  }
  bool IsClass(CAnyMetadata* c, const char16_t* name) override {
    CClass* cls = AsClass(c);
    return cls && cls->IsClass(name);
  }
  CAnyObject* CreateInstance(CAnyMetadata* c) override {
    CClass* cls = AsClass(c);
    return cls ? cls->CreateInstance() : nullptr;
  }
  // Takes the class from the object itself, so it needs no cast; a null object or one without a
  // class gives null.
  CAnyObject* CreateInstanceLike(CAnyObject* object) override {
    CClass* cls = object ? object->GetClass() : nullptr;
    return cls ? cls->CreateInstance() : nullptr;
  }
  bool IsUserDefined(CAnyMetadata* c) override {
    CClass* cls = AsClass(c);
    return cls && cls->IsUserDefined();
  }
  void ApplyFields(CAnyMetadata* c) override {
    if (CClass* cls = AsClass(c)) cls->ApplyFields();
  }
  // One field with slot size 0 is enough for true. Null entries are passed over, and a class
  // without fields gives false.
  bool HasFieldsToLayOut(CAnyMetadata* c) override {
    CClass* cls = AsClass(c);
    if (!cls) return false;
    for (uint32_t i = 0; i < cls->GetFieldCount(); ++i)
      if (CField* field = cls->GetFieldAt(i); field && field->GetSlotSize() == 0) return true;
    return false;
  }
};

CClassMetadataRegistry g_Registry;

}  // namespace

void SetClassRegistryHost(IClassRegistryHost* host) { g_Host = host; }
IClassRegistryHost* GetClassRegistryHost() { return g_Host; }

// The untyped containers learn their classes' identifiers from the registry, so that
// a typed instance not registered itself is an instance of its untyped base's class.
void CClass::InstallMetadataRegistry() {
  // Both calls hand over something that lasts as long as the program, a static object and a plain
  // function, so there is nothing to release later.
  SetMetadataRegistry(&g_Registry);
  SetClassObjectIDSource(&registry::RegisteredClassObjID);
}

}  // namespace gnx
