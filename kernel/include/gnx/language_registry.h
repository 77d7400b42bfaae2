// ILanguageRegistry: what the languages ask of the class registry and of the server
// while they read a text: a class by name among every library's classes, the filing of
// a class a statement has described, and whether a database or a package exists. The
// class registry installs itself when it starts; until one is installed no class,
// database or package is known and nothing is filed.
#pragma once

namespace gnx {

class CClass;
class CString;

class ILanguageRegistry {
 public:
  // The first class of that name in the class lists of the server's libraries, in the
  // server's order, names compared without regard to case; null when none.
  virtual CClass* FindClass(const char16_t* name) = 0;
  // Files a class that a statement has described into its library and package and
  // answers the class that stands for it afterwards (an older class of the same name
  // when merged); null when it cannot be filed.
  virtual CClass* FileInLibrary(CClass* described) = 0;
  // Whether the server has a database of that name.
  virtual bool IsDatabase(const CString& name) = 0;
  // Whether the object package of the named database (the one with base identifier 0
  // for an empty name) has a sub-package of that name.
  virtual bool IsPackageExist(const CString& database, const CString& package) = 0;

 protected:
  ~ILanguageRegistry() = default;
};

// Installs the registry (null removes it). Not owned.
void SetLanguageRegistry(ILanguageRegistry* registry);
ILanguageRegistry* GetLanguageRegistry();

}  // namespace gnx
