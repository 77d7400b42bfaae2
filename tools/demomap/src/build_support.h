// What the builder's parts share: the failure that ends a build with its reason, and
// objects made by class name through the server, as the program makes them.
#pragma once

#include <string>
#include <vector>

#include "demomap/inventory.h"

#include "gnx/class.h"
#include "gnx/server.h"
#include "gnx/string.h"
#include "platform/utf16.h"

namespace demomap {

class CBuildFailure {
 public:
  explicit CBuildFailure(std::string why) : m_Why(std::move(why)) {}
  const std::string& Why() const { return m_Why; }

 private:
  std::string m_Why;
};

inline gnx::CClass* ClassOf(gnx::CServer* server, const char16_t* name) {
  gnx::CClass* cls = server->FindClass(gnx::CString(name), true);
  if (!cls) throw CBuildFailure("the class " + platform::ToUtf8(name) + " is not registered");
  return cls;
}

// The points of a street's line in the order it runs: every intersection of its column
// or row, or a free street's two points. The road graph's nodes lie on them.
inline std::vector<TIntersection> StreetCorners(const TStreet& s) {
  std::vector<TIntersection> points;
  switch (s.axis) {
    case TAxis::kColumn:
      for (size_t r = 0; r < kRows; ++r) points.push_back(Intersection(s.line, r));
      break;
    case TAxis::kRow:
      for (size_t c = 0; c < kColumns; ++c) points.push_back(Intersection(c, s.line));
      break;
    case TAxis::kFree:
      points = {s.from, s.to};
      break;
  }
  return points;
}

template <class T>
T* MakeObject(gnx::CServer* server, const char16_t* name) {
  auto* made = dynamic_cast<T*>(ClassOf(server, name)->CreateInstance());
  if (!made) throw CBuildFailure("no object of " + platform::ToUtf8(name) + " could be made");
  return made;
}

}  // namespace demomap
