/*
 * Defines the list view and tree view registrations as functions that do nothing.
 */
#include "controls/control_state.h"
namespace platform {
void RegisterListViewClass() {}
void RegisterTreeViewClass() {}
}  // namespace platform
