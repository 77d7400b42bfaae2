// CQuorlanDBAStartUtility: the start utility, the first tool the utility manager runs.
// With exactly one map database it opens that map's first map view in a map window
// tool (made by class name, as any tool may replace it); otherwise the work area stays
// empty (the database administration is not here yet). It keeps the kernel utility's
// state (its style) under "qrldbastartutility".
#pragma once

#include "shell/quorlan_utility.h"

namespace gnx {
class CDatabaseProxy;
}

namespace qrl {

class CQuorlanDBAStartUtility : public CQuorlanUtility {
 public:
  static constexpr const char16_t* kMapsPackage = u"Basic Maps";

  // A tool without a window of its own.
  CQuorlanDBAStartUtility() { SetStyle(1); }
  ~CQuorlanDBAStartUtility() override;

  bool GetSettingName(gnx::CString& name) override;

  // The only map database: the proxies other than the system database, the resource
  // database and base 255; null for none or several.
  static gnx::CDatabaseProxy* SingleMapDatabase();

 protected:
  // Opens the single map; true either way.
  bool DoActivate() override;

 private:
  bool m_Opened = false;
};

}  // namespace qrl
