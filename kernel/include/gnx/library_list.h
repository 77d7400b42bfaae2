// ILibraryList: the server's persistent list of catalogue entries, as the catalogue
// sees it. The in-process server installs its list when it exists; until one is
// installed no entry is listed anywhere but in its importers' lists.
#pragma once

#include "gnx/array.h"

namespace gnx {

class CLibrary;
class CString;

class ILibraryList {
 public:
  // The list itself; null when the server has none.
  virtual CArray<CLibrary>* GetLibraries() = 0;

 protected:
  ~ILibraryList() = default;
};

// Installs the list (null removes it). Not owned.
void SetLibraryList(ILibraryList* list);
ILibraryList* GetLibraryList();

// The first listed entry whose name equals the file part of name (its name and
// extension, without folder) without regard to case; null for an empty name or when
// no list is installed.
CLibrary* FindListedLibrary(const CString& name);

}  // namespace gnx
