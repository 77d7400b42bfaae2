// What the builder's parts share: the failure that ends a build with its reason, and
// objects made by class name through the server, as the program makes them.
#pragma once

#include <string>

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

template <class T>
T* MakeObject(gnx::CServer* server, const char16_t* name) {
  auto* made = dynamic_cast<T*>(ClassOf(server, name)->CreateInstance());
  if (!made) throw CBuildFailure("no object of " + platform::ToUtf8(name) + " could be made");
  return made;
}

}  // namespace demomap
