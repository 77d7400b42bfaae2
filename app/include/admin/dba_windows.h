// The pages of the administration tool's tab window: the tree of servers, databases and
// maps, the database and map view properties and the layers of a map view.
//
// These are least forms until the pages are built: windows that answer no command,
// fill nothing and select nothing. The layers page reports the rows selected in its
// grid; without a grid none are.
#pragma once

#include <cstdint>

#include "gnx/window.h"

namespace gnx {

class CQuorlanDBAWnd : public CWindow {
 public:
  CQuorlanDBAWnd() = default;
  ~CQuorlanDBAWnd() override;
  // The tree's own commands; false: none handled.
  bool HandleCommand(uint32_t id);
  // Selects the item the tree remembers (none yet).
  void SelectRemembered() {}
  // Renames the map item it handled last (none yet).
  void RenameLastItem() {}
};

class CQuorlanDBPropertyWnd : public CWindow {
 public:
  CQuorlanDBPropertyWnd() = default;
  ~CQuorlanDBPropertyWnd() override;
  // Shows the selected database's properties (none yet).
  void Fill() {}
};

class CQuorlanMapviewPropertyWnd : public CWindow {
 public:
  CQuorlanMapviewPropertyWnd() = default;
  ~CQuorlanMapviewPropertyWnd() override;
  void Fill() {}
};

class CQuorlanLayersWnd : public CWindow {
 public:
  CQuorlanLayersWnd() = default;
  ~CQuorlanLayersWnd() override;
  bool HandleCommand(uint32_t id);
  void Fill() {}
  // Rows selected in the layers grid.
  int32_t GetSelectedRowCount() const { return m_SelectedRows; }

  // Stands in for the grid's selection until the grid exists.
  int32_t m_SelectedRows = 0;
};

}  // namespace gnx
