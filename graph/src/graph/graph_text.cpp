/*
 * Forwards text requests to the string table of the module GraphModule names, or does nothing
 * without one.
 */
#include "graph_text.h"

#include "library/entry.h"

namespace gnx {

void LoadGraphText(CString& text, uint32_t id) {
  if (const uint32_t module = GraphModule()) text.Load(module, id);
}

}  // namespace gnx
