#include "geometry/range_report.h"

#include "gnx/object.h"

namespace gnx::graphics {
namespace {

// The range-check error type: passed through RunError, which takes no action on it.
constexpr auto kRangeError = static_cast<CAnyObject::TErrorType>(5);

TRangeWatch g_Watch = nullptr;

}  // namespace

void ReportRange(const char16_t* text) {
  if (g_Watch) g_Watch(text);
  CAnyObject::RunError(kRangeError, text, nullptr);
}

TRangeWatch SetRangeWatch(TRangeWatch watch) {
  TRangeWatch before = g_Watch;
  g_Watch = watch;
  return before;
}

}  // namespace gnx::graphics
