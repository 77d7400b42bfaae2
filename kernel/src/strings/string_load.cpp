// Loading a string resource into a CString, in the interface language of the user
// connected through the process client.
#include <cstring>
#include <vector>

#include "gnx/client.h"
#include "gnx/language_link.h"
#include "gnx/modificator.h"
#include "gnx/string.h"
#include "gnxsys/module_resources.h"

namespace gnx {
namespace {
IUserLanguage* g_UserLanguage = nullptr;
}  // namespace

void SetUserLanguage(IUserLanguage* user) { g_UserLanguage = user; }
IUserLanguage* GetUserLanguage() { return g_UserLanguage; }

bool CString::Load(uint32_t module, uint32_t id) {
  if (!g_UserLanguage) {
    // As the client answers a request for its user while it is not connected.
    CClient::RaiseException(nullptr, u"internal.gnx.CClient.GetUser.autorization_error",
                            u"Client not connected");
    return false;  // reached only if the raise is ever turned into a plain report
  }
  TLangID language = g_UserLanguage->GetGUILangID();
  uint32_t length = gnxsys::_GetStringSize(module, id, language);
  if (length == 0) return false;
  // Copied aside first: a failed copy leaves the text as it was.
  std::vector<char16_t> units(size_t(length) + 1);
  if (gnxsys::_LoadString(module, id, units.data(), length + 1, language) == 0) return false;
  CModificator guard(this);
  Resize(length);
  std::memcpy(m_Buffer, units.data(), size_t(length) * 2);
  return true;
}

}  // namespace gnx
