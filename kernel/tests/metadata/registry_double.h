// A small class registry for the metadata tests: named classes with parents and sizes,
// a structure dictionary, and value instances made by the value's own kind.
#pragma once

#include <map>
#include <string>
#include <typeinfo>

#include "gnx/boolean.h"
#include "gnx/float.h"
#include "gnx/integer.h"
#include "gnx/metadata.h"
#include "gnx/metadata_link.h"

namespace gnx::testing {

// Answers the kernel's questions about classes from a small table that a test fills with AddClass
// and AddStructure. Constructing the object installs it as the current registry. Lookups go
// through m_Classes, by name in FindClass or by class pointer in Entry, and the other answers are
// built on these two. Tests steer and observe field layout through the public members at the end.
class RegistryDouble final : public IMetadataRegistry {
 public:
  RegistryDouble() : m_Structures(new CDictionary<CInteger>) { SetMetadataRegistry(this); }
  ~RegistryDouble() {
    // The registry is withdrawn before its classes are deleted, so that no lookup can reach a
    // class already gone.
    SetMetadataRegistry(nullptr);
    for (auto& [name, entry] : m_Classes) delete entry.m_Class;
  }

  void AddStructure(const char16_t* name, int64_t size) {
    m_Structures->Append(CString(name), new CInteger(size));
  }
  CAnyMetadata* AddClass(const char16_t* name, const char16_t* parent, uint32_t size,
                         bool userDefined = false) {
    auto* c = new CAnyMetadata;
    *c->GetName() = name;
    // Names must be distinct: the map keeps one entry per name, and the destructor deletes just
    // the classes it finds there. A null parent is stored as an empty name.
    m_Classes[name] = {c, parent ? parent : u"", size, userDefined};
    return c;
  }

  CDictionary<CInteger>* GetStructureRegistry() override { return m_Structures; }
  CAnyMetadata* FindClass(const CString& name) override {
    auto it = m_Classes.find(std::u16string(name.GetBuffer(), name.GetLength()));
    return it == m_Classes.end() ? nullptr : it->second.m_Class;
  }
  uint32_t GetInstanceSize(CAnyMetadata* c) override { return Entry(c)->m_Size; }
  CAnyMetadata* GetParent(CAnyMetadata* c) override {
    TEntry* e = Entry(c);
    // The parent is kept as a name and looked up on each call, so a child may be added before its
    // parent. The empty name of a root class finds nothing, which ends the climb in IsClass.
    return e ? FindClass(CString(e->m_Parent.c_str())) : nullptr;
  }
  bool IsClass(CAnyMetadata* c, const char16_t* name) override {
    for (; c; c = GetParent(c))
      if (c->GetNameText().IsEqual(name, true)) return true;
    return false;
  }
  CAnyObject* CreateInstance(CAnyMetadata* c) override {
    const CString& name = c->GetNameText();
    if (name.IsEqual(u"CInteger", true)) return new CInteger;
    if (name.IsEqual(u"CFloat", true)) return new CFloat;
    if (name.IsEqual(u"CString", true)) return new CString;
    if (name.IsEqual(u"CBoolean", true)) return new CBoolean;
    return nullptr;
  }
  CAnyObject* CreateInstanceLike(CAnyObject* object) override {
    // The exact dynamic type is compared, so an object of a class derived from CInteger gets null.
    if (typeid(*object) == typeid(CInteger)) return new CInteger;
    if (typeid(*object) == typeid(CFloat)) return new CFloat;
    if (typeid(*object) == typeid(CString)) return new CString;
    return nullptr;
  }
  bool IsUserDefined(CAnyMetadata* c) override {
    TEntry* e = Entry(c);
    return e && e->m_UserDefined;
  }
  void ApplyFields(CAnyMetadata* c) override {
    // Counts the call even when no layout function is set.
    ++m_Layouts;
    if (m_Layout) m_Layout(c);
  }
  bool HasFieldsToLayOut(CAnyMetadata*) override { return m_Unlaid; }

  struct TEntry {
    CAnyMetadata* m_Class;
    std::u16string m_Parent;
    uint32_t m_Size;
    bool m_UserDefined;
  };
  TEntry* Entry(CAnyMetadata* c) {
    for (auto& [name, entry] : m_Classes)
      if (entry.m_Class == c) return &entry;
    return nullptr;
  }

  CDictionary<CInteger>* m_Structures;  // left to the test heap
  std::map<std::u16string, TEntry> m_Classes;
  void (*m_Layout)(CAnyMetadata*) = nullptr;
  bool m_Unlaid = false;
  int m_Layouts = 0;
};

}  // namespace gnx::testing
