/*
 * Holds one list pointer shared by the whole program and finds entries in it by bare file name,
 * ignoring case.
 */
#include "gnx/library_list.h"

#include "gnx/library.h"
#include "gnx/string.h"

namespace gnx {

namespace {
ILibraryList* g_List = nullptr;
}  // namespace

void SetLibraryList(ILibraryList* list) { g_List = list; }
ILibraryList* GetLibraryList() { return g_List; }

CLibrary* FindListedLibrary(const CString& name) {
  if (name.GetLength() == 0 || !g_List) return nullptr;
  CArray<CLibrary>* list = g_List->GetLibraries();
  if (!list) return nullptr;
  const char16_t* file = name.GetBuffer();
  // Moves past the last separator of either kind: "C:\bin/a.dll" is looked up as "a.dll".
  for (const char16_t* p = file; *p; ++p)
    if (*p == u'/' || *p == u'\\') file = p + 1;
  for (uint32_t i = 0; i < list->GetCount(); ++i) {
    CLibrary* entry = list->GetAt(i);
    if (entry && entry->GetNameText().IsEqual(file, false)) return entry;
  }
  return nullptr;
}

}  // namespace gnx
