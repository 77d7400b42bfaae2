// ILanguageRegistry: what the languages ask of the server while they read a text: a
// class by name among every library's classes, and whether a database or a package
// exists. The server installs itself when it starts; until one is installed classes
// are looked up in the class registry alone (exact names) and no database, package or
// table is known.
#pragma once

namespace gnx {

class CClass;
class CDatabase;
class CString;

class ILanguageRegistry {
 public:
  // The first class of that name in the class lists of the server's libraries, in the
  // server's order, names compared without regard to case; null when none.
  virtual CClass* FindClass(const char16_t* name) = 0;
  // Whether the server has a database of that name.
  virtual bool IsDatabase(const CString& name) = 0;
  // Whether the object package of the named database (the one with base identifier 0
  // for an empty name) has a sub-package of that name.
  virtual bool IsPackageExist(const CString& database, const CString& package) = 0;
  // The server's database of that name (without regard to case), or for an empty name
  // the client's database with base identifier 0; null when none. A registry that
  // knows no databases answers null.
  virtual CDatabase* FindDatabase(const CString& name);

 protected:
  ~ILanguageRegistry() = default;
};

// Installs the registry (null removes it). Not owned.
void SetLanguageRegistry(ILanguageRegistry* registry);
ILanguageRegistry* GetLanguageRegistry();

}  // namespace gnx
