// CLibraryEvents: turns the reports of a module's image walk into the content of the
// catalogue entry being filled (held counted for the walk's length).
//
// Exports become names and addresses of the entry; each import finds or makes the
// entry of the imported module (the entry's own import list, then the server's
// library list; a new one is owned by the entry being filled, committed and listed at
// the end of the server's list) and appends the function to it; resources of one
// type share one type node; each section becomes a CSection.
#pragma once

#include <cstdint>

#include "gnx/library.h"
#include "gnx/ptr.h"
#include "gnxsys/library.h"

namespace gnx {

class CLibraryEvents : public gnxsys::CLibraryEvents {
 public:
  explicit CLibraryEvents(CLibrary* library) : m_Library(library) {}
  virtual ~CLibraryEvents() = default;
  CLibraryEvents(const CLibraryEvents&) = delete;
  CLibraryEvents& operator=(const CLibraryEvents&) = delete;

  void OnEnumExports(char16_t* name, uint32_t address) override;
  void OnEnumImports(char16_t* function, char16_t* library, bool delayLoaded) override;
  void OnEnumResources(char16_t* name, char16_t* type, uint32_t offset, uint32_t size) override;
  void OnEnumSections(char16_t* name, char16_t* type, uint32_t address, uint32_t alignment, bool shared,
                      bool cached, bool pageable, bool readable, bool writeable) override;

 private:
  CPtr<CLibrary> m_Library;
};

}  // namespace gnx
