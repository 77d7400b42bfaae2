// IMetadataRegistry: what the schema objects (types, fields) ask of the class registry:
// the structure registry, class lookup by exact name, and a few questions about a found
// class. The class registry installs itself as the source when it starts; until one is
// installed no structure and no class is known.
//
// Classes are passed as the metadata objects they are (the registry's classes derive
// from CAnyMetadata), so that types and fields need nothing of the registry's headers.
#pragma once

#include <cstdint>

#include "gnx/dictionary.h"
#include "gnx/integer.h"

namespace gnx {

class CAnyMetadata;
class CAnyObject;
class CString;

class IMetadataRegistry {
 public:
  // The dictionary of structure names to their registered sizes; null when none.
  virtual CDictionary<CInteger>* GetStructureRegistry() = 0;
  // The registered class of exactly this name (case-sensitive); null when none.
  virtual CAnyMetadata* FindClass(const CString& name) = 0;
  // Bytes of one instance of the class (its factory's instance size).
  virtual uint32_t GetInstanceSize(CAnyMetadata* classObject) = 0;
  // The class's parent class; null at the root.
  virtual CAnyMetadata* GetParent(CAnyMetadata* classObject) = 0;
  // Whether the class is, or derives from, the class of that name.
  virtual bool IsClass(CAnyMetadata* classObject, const char16_t* name) = 0;
  // A new instance of the class on the kernel heap; null when none can be made.
  virtual CAnyObject* CreateInstance(CAnyMetadata* classObject) = 0;
  // A new instance of the registered class of object; null when none can be made.
  virtual CAnyObject* CreateInstanceLike(CAnyObject* object) = 0;
  // Whether the class is user-defined (described at run time, not compiled).
  virtual bool IsUserDefined(CAnyMetadata* classObject) = 0;
  // Lays out every field of the class from offset 0 (origins, positions, sizes).
  virtual void ApplyFields(CAnyMetadata* classObject) = 0;
  // Whether some field of the class is not laid out yet (size 0).
  virtual bool HasFieldsToLayOut(CAnyMetadata* classObject) = 0;

 protected:
  ~IMetadataRegistry() = default;
};

// Installs the registry (null removes it). Not owned.
void SetMetadataRegistry(IMetadataRegistry* registry);
IMetadataRegistry* GetMetadataRegistry();

}  // namespace gnx
