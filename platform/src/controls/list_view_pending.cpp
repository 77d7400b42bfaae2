/*
 * Defines RegisterListViewClass with an empty body, so calling it registers nothing.
 */
#include "controls/control_state.h"
namespace platform {
void RegisterListViewClass() {}
}  // namespace platform
