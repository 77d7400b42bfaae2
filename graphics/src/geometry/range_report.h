// Range reports of the coordinate arithmetic: a result that leaves the TCoord range is
// reported with error type 5, which the kernel ignores, and the operation goes on to
// store its saturated result.
#pragma once

namespace gnx::graphics {

// RunError with error type 5 and the text.
void ReportRange(const char16_t* text);

// A watcher sees every report before it goes to RunError (tests count them); null
// removes it. Returns the previous one. Not for concurrent use.
using TRangeWatch = void (*)(const char16_t* text);
TRangeWatch SetRangeWatch(TRangeWatch watch);

}  // namespace gnx::graphics
