/*
 * Turns class names into identifiers through one replaceable, atomically held source function;
 * without a source or a name the answer is 0.
 */
#include "gnx/class_query.h"

#include <atomic>

namespace gnx {
namespace {
std::atomic<TClassObjectIDSource> g_Source{nullptr};
}  // namespace

TClassObjectIDSource SetClassObjectIDSource(TClassObjectIDSource source) {
  return g_Source.exchange(source);
}

int64_t ClassObjectIDByName(const char16_t* className) {
  TClassObjectIDSource source = g_Source.load();
  return source && className ? source(className) : 0;
}

}  // namespace gnx
